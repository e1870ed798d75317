'use strict';
// The panel's Currency view in Chromium. The two rate services are faked by
// routing the page's own settings addresses; the fake clock decides when the
// refresh tick and the preference save run.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePanel, FakeStore, erApiAnswer, frankfurterAnswer, START_TIME, waitFor } = require('./lib/panel-fixture');

const openPanel = usePanel();
const MIN = 60e3;
const RATES = { INR: 80, EUR: 0.8, GBP: 0.75, JPY: 150 };
const OFFLINE = ' · offline, showing saved rates';
const nbsp = (s) => s.replace(/[\u00a0\u202f]/g, ' ');

function cached({ rates = { USD: 1, ...RATES }, fetchedAgo = 10 * MIN, attemptAgo = fetchedAgo, source = 'er-api', prefs } = {}) {
  return {
    ...(prefs ? { prefs } : {}),
    data: {
      source, base: 'USD', rates, fetchedAt: START_TIME - fetchedAgo,
      providerUpdatedAt: Date.UTC(2026, 2, 9, 16, 0), nextUpdateAt: 0,
    },
    lastAttemptAt: START_TIME - attemptAgo,
  };
}

const storeWith = (fxCache, extra = {}) => FakeStore.holding({ favorites: { keep: 1 }, ...(fxCache ? { fxCache } : {}), ...extra });

async function openFx(t, { store = storeWith(null), er, fr, ...rest } = {}) {
  return openPanel(t, {
    store,
    kind: 'fx',
    beforeLoad: (p) => {
      if (er) p.rates.erApi.answer(...er);
      if (fr) p.rates.frankfurter.answer(...fr);
    },
    ...rest,
  });
}

test('first start: rates from ExchangeRate-API, converted, stored with the preferences', async (t) => {
  const panel = await openFx(t, { er: [erApiAnswer(RATES)] });
  assert.equal(panel.rates.erApi.requests, 1);
  assert.equal(panel.rates.frankfurter.requests, 0);
  const shown = await panel.fxShown();
  assert.deepEqual({ ...shown, asOf: nbsp(shown.asOf), result: nbsp(shown.result) }, {
    label: '100 USD =', result: '₹8,000.00', code: 'INR', rateLine: '1 USD = 80 INR',
    asOf: 'Rates as of March 10, 2026 at 11:00 AM UTC', credit: 'Rates By Exchange Rate API', from: 'USD', to: 'INR',
  });
  const cache = panel.state().fxCache;
  assert.deepEqual(cache.prefs, { amount: '100', from: 'USD', to: 'INR' });
  assert.equal(cache.data.source, 'er-api');
  assert.equal(cache.data.rates.INR, 80);
  assert.equal(cache.lastAttemptAt, START_TIME + 1000);
  assert.deepEqual(panel.state().favorites, { keep: 1 });
});

test('an error status from the first service: Frankfurter\'s rates and credit', async (t) => {
  const panel = await openFx(t, { er: [{ result: 'error' }, 503], fr: [frankfurterAnswer({ INR: 82, EUR: 0.9 })] });
  assert.equal(panel.rates.frankfurter.requests, 1);
  const shown = await panel.fxShown();
  assert.equal(shown.credit, 'Rates by Frankfurter (ECB)');
  assert.equal(nbsp(shown.result), '₹8,200.00');
  assert.match(nbsp(shown.asOf), /^Rates as of March 9, 2026 at 12:00 AM UTC$/);
  assert.ok(panel.logs.some((l) => l.type === 'warning' && l.text.startsWith('Talvio panel: ')), 'a warning is logged');
  await panel.act((page) => page.click('#fxCredit'));
  assert.deepEqual(panel.bridge.callsOf('open_browser'), [{ url: 'https://frankfurter.dev/' }]);
});

test('both services failing with saved rates: the rates stay, marked offline', async (t) => {
  const panel = await openFx(t, { store: storeWith(cached({ fetchedAgo: 2 * 60 * MIN })) });
  assert.equal(panel.rates.erApi.requests, 1);
  assert.equal(panel.rates.frankfurter.requests, 1);
  const shown = await panel.fxShown();
  assert.equal(nbsp(shown.result), '₹8,000.00');
  assert.ok(shown.asOf.endsWith(OFFLINE), shown.asOf);
  assert.equal(await panel.page.evaluate(() => getComputedStyle(document.querySelector('.fx-offline')).color), 'rgb(180, 83, 9)');
  assert.ok(panel.panelLogs().some((l) => l.startsWith('Talvio panel: Frankfurter failed too:')));
  const cache = panel.state().fxCache;
  assert.equal(cache.data.fetchedAt, START_TIME - 2 * 60 * MIN, 'old rates kept');
  assert.equal(cache.lastAttemptAt, START_TIME + 1000);
});

test('both failing with no saved rates, and garbage answers: the connection text', async (t) => {
  const panel = await openFx(t, { er: ['{"result":"success","rates":{"USD":"one"}}'], fr: ['<html>not json</html>'] });
  const shown = await panel.fxShown();
  assert.deepEqual(shown, {
    label: '', result: '—', code: '',
    rateLine: "Can't reach the rate service. Check your connection and reopen this panel.",
    asOf: '', credit: null, from: 'USD', to: 'INR',
  });
  assert.equal('data' in panel.state().fxCache, false);
});

test('opening Currency again within 5 minutes of a fetch makes no second request', async (t) => {
  const panel = await openFx(t, { er: [erApiAnswer(RATES)] });
  assert.equal(panel.rates.erApi.requests, 1);
  await panel.show('notes', 'main');
  await panel.tick(4 * MIN);
  await panel.show('fx', 'main');
  assert.equal(panel.rates.erApi.requests, 1);
  assert.equal(nbsp((await panel.fxShown()).result), '₹8,000.00', 'drawn from the cache');
});

test('the refresh tick: every 15 minutes while shown, never while hidden', async (t) => {
  const panel = await openFx(t, { store: storeWith(cached({ fetchedAgo: 40 * MIN })), er: [erApiAnswer(RATES)] });
  assert.equal(panel.rates.erApi.requests, 0, 'rates 40 min old are fresh enough');
  await panel.tick(15 * MIN);
  assert.equal(panel.rates.erApi.requests, 0, '55 min old');
  await panel.tick(15 * MIN);
  assert.equal(panel.rates.erApi.requests, 1, '70 min old');
  await panel.hidden();
  await panel.tick(3 * 60 * MIN);
  assert.equal(panel.rates.erApi.requests, 1, 'no ticks while hidden');
});

test('a hide while a Currency show still reads the store cancels that show: no timer, no fetch', async (t) => {
  const store = storeWith(cached({ fetchedAgo: 3 * 60 * MIN }));
  const panel = await openPanel(t, { store, kind: 'notes', beforeLoad: (p) => p.rates.erApi.answer(erApiAnswer(RATES)) });
  let release;
  panel.bridge.handle('store_read', () => new Promise((resolve) => { release = () => resolve(store.read()); }));
  const reads = panel.bridge.countOf('store_read');
  await panel.bridge.emit(panel.page, 'panel-show', { kind: 'fx', from: 'browser' });
  await waitFor(() => panel.bridge.countOf('store_read') > reads && release);
  await panel.bridge.emit(panel.page, 'panel-hidden', null);
  release();
  await panel.settle();
  await panel.tick(3 * 60 * MIN);
  assert.equal(panel.rates.erApi.requests, 0, 'stale rates, yet nothing fetched behind the hidden panel');
  assert.deepEqual(await panel.visibleView(), ['notesView']);

  // Shown for real, the same view fetches at once.
  store.install(panel.bridge);
  await panel.show('fx', 'browser');
  assert.equal(panel.rates.erApi.requests, 1);
  assert.deepEqual(await panel.visibleView(), ['fxView']);
});

test('a stored "to" that the new rates lack, without INR, becomes EUR', async (t) => {
  const store = storeWith(cached({ fetchedAgo: 3 * 60 * MIN, prefs: { amount: '10', from: 'GBP', to: 'XAF' } }));
  const panel = await openFx(t, { store, er: [erApiAnswer({ EUR: 0.8, GBP: 0.5 })] });
  const shown = await panel.fxShown();
  assert.equal(shown.from, 'GBP');
  assert.equal(shown.to, 'EUR');
  assert.equal(nbsp(shown.result), '€16.00');
  assert.deepEqual(panel.state().fxCache.prefs, { amount: '10', from: 'GBP', to: 'EUR' });
});

test('amounts: a thousands comma, two decimal points, a huge number, small results', async (t) => {
  const panel = await openFx(t, { store: storeWith(cached()) });
  const cases = [
    { amount: '1,000', label: '1,000 USD =', result: '₹80,000.00' },
    { amount: '1.2.3', label: 'Enter an amount', result: '—' },
    { amount: '9'.repeat(400), label: 'Enter an amount', result: '—' },
    { amount: '<img src=x onerror=alert(1)>', label: 'Enter an amount', result: '—' },
    { amount: '0.001', label: '0.001 USD =', result: '₹0.08' },
  ];
  for (const c of cases) {
    await panel.act((page) => page.fill('#fxAmount', c.amount));
    const shown = await panel.fxShown();
    assert.deepEqual([shown.label, nbsp(shown.result)], [c.label, c.result], c.amount.slice(0, 20));
  }
  await panel.act((page) => page.fill('#fxAmount', '0.5'));
  await panel.act((page) => page.click('#fxSwapBtn'));
  assert.deepEqual(await panel.fxShown().then((s) => [s.label, nbsp(s.result), s.rateLine]), ['0.5 INR =', '$0.00625', '1 INR = 0.0125 USD']);
});

test('preferences are saved 400 ms after the last change, or at once when hidden', async (t) => {
  const panel = await openFx(t, { store: storeWith(cached()) });
  const writes = panel.store.writes.length;
  await panel.act((page) => page.fill('#fxAmount', '25'));
  await panel.tick(399);
  assert.equal(panel.store.writes.length, writes);
  await panel.tick(1);
  assert.equal(panel.state().fxCache.prefs.amount, '25');
  await panel.act((page) => page.click('#fxSwapBtn'));
  await panel.hidden();
  assert.deepEqual(panel.state().fxCache.prefs, { amount: '25', from: 'INR', to: 'USD' });
  const count = panel.store.writes.length;
  await panel.tick(1000);
  assert.equal(panel.store.writes.length, count, 'the cancelled timer does not save again');
});

test('the searchable currency list and its keys', async (t) => {
  const panel = await openFx(t, { store: storeWith(cached()) });
  await panel.act((page) => page.click('#fxFromBtn'));
  const options = () => panel.page.$$eval('#fxFromPicker .fx-options li', (items) =>
    items.map((i) => (i.classList.contains('highlighted') ? '*' : '') + i.textContent));
  assert.deepEqual(await options(), ['*EUREuro', 'GBPBritish Pound', 'INRIndian Rupee', 'JPYJapanese Yen', 'USDUS Dollar']);
  assert.equal(await panel.page.evaluate(() => document.activeElement.classList.contains('fx-search')), true);
  await panel.act((page) => page.keyboard.type('pound'));
  assert.deepEqual(await options(), ['*GBPBritish Pound']);
  await panel.act((page) => page.fill('#fxFromPicker .fx-search', 'zz'));
  assert.deepEqual(await options(), ['No match']);
  await panel.act((page) => page.fill('#fxFromPicker .fx-search', 'e'));
  assert.deepEqual(await options(), ['*EUREuro', 'INRIndian Rupee', 'JPYJapanese Yen']);
  await panel.act(async (page) => {
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
  });
  assert.equal((await panel.fxShown()).from, 'INR');
  assert.equal(await panel.page.isVisible('#fxFromPicker .fx-dropdown'), false);
  assert.equal(await panel.page.evaluate(() => document.activeElement.id), 'fxFromBtn');
  await panel.tick(400);
  assert.equal(panel.state().fxCache.prefs.from, 'INR');

  // Opening one list closes the other; Escape closes a list before anything else.
  await panel.act((page) => page.click('#fxFromBtn'));
  await panel.act((page) => page.click('#fxToBtn'));
  assert.deepEqual(await panel.page.$$eval('.fx-dropdown', (d) => d.map((x) => !x.hidden)), [false, true]);
  await panel.act((page) => page.keyboard.press('Escape'));
  assert.deepEqual(await panel.page.$$eval('.fx-dropdown', (d) => d.map((x) => !x.hidden)), [false, false]);
  assert.equal(await panel.page.evaluate(() => document.activeElement.id), 'fxToBtn');
  assert.equal(panel.closes.length, 0);
  await panel.act((page) => page.click('#fxToBtn'));
  await panel.act((page) => page.mouse.click(5, 5));
  assert.equal(await panel.page.isVisible('#fxToPicker .fx-dropdown'), false, 'a click outside closes it');
  await panel.act((page) => page.keyboard.press('Escape'));
  assert.equal(panel.closes.length, 1, 'then Escape closes the panel');
});

test('a malformed fxCache is repaired silently', async (t) => {
  const store = storeWith({ prefs: 'x', data: { rates: { EUR: 'a lot', '<b>': 2 } }, lastAttemptAt: START_TIME + 3600e3 });
  const panel = await openFx(t, { store, er: [erApiAnswer(RATES)] });
  assert.equal(panel.rates.erApi.requests, 1, 'an attempt time in the future does not block fetching');
  assert.equal(nbsp((await panel.fxShown()).result), '₹8,000.00');
  assert.deepEqual(panel.state().fxCache.prefs, { amount: '100', from: 'USD', to: 'INR' });
});
