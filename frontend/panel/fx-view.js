// The Currency view: cached and fetched rates, the amount and the two
// currencies, drawing, the preference save and the refresh timer.
import { createCurrencyList } from './currency-list.js';
import {
  SOURCE_FRANKFURTER, convert, currencyName, fixChoices, formatMoney, formatPlain, fxCacheValue,
  parseAmount, ratesAsOf, readFxCache, shouldFetch,
} from './fx-model.js';
import { fetchLatestRates } from './rates.js';
import {
  ER_API_HOME, FRANKFURTER_HOME, LOG_PREFIX, PREF_SAVE_MS, REFRESH_TICK_MS,
} from './settings.js';

const byId = (id) => document.getElementById(id);
const CANT_REACH = "Can't reach the rate service. Check your connection and reopen this panel.";
const OFFLINE_SUFFIX = ' · offline, showing saved rates';

export function createFxView({
  app, resolveInvoke, clock = () => Date.now(), locale = undefined, logger = console,
  fetchRates = () => fetchLatestRates({ logger }),
}) {
  const el = {
    amount: byId('fxAmount'),
    label: byId('fxLabel'),
    result: byId('fxResult'),
    resultCode: byId('fxResultCode'),
    rateLine: byId('fxRateLine'),
    asOf: byId('fxAsOf'),
    credit: byId('fxCredit'),
  };
  const fx = { prefs: readFxCache(null).prefs, data: null, lastAttemptAt: 0, offline: false, fetching: false };
  let codes = [];
  let prefTimer = null;
  let tickTimer = null;
  const names = new Map();

  function nameOf(code) {
    if (!names.has(code)) names.set(code, currencyName(code, locale));
    return names.get(code);
  }

  const lists = {};
  const closeOtherLists = (except) => Object.values(lists).forEach((l) => l !== except && l.close());
  lists.from = createCurrencyList({
    root: byId('fxFromPicker'), codes: () => codes, nameOf,
    onOpen: () => closeOtherLists(lists.from), onPick: (code) => setPref('from', code),
  });
  lists.to = createCurrencyList({
    root: byId('fxToPicker'), codes: () => codes, nameOf,
    onOpen: () => closeOtherLists(lists.to), onPick: (code) => setPref('to', code),
  });

  function useData(data) {
    fx.data = data;
    codes = data ? Object.keys(data.rates).sort() : [];
  }

  // ---- drawing ----

  function draw() {
    lists.from.draw(fx.prefs.from);
    lists.to.draw(fx.prefs.to);
    if (!fx.data) {
      drawWithoutRates();
      return;
    }
    const { rates } = fx.data;
    const { from, to } = fx.prefs;
    const amount = parseAmount(fx.prefs.amount);
    el.label.textContent = Number.isNaN(amount) ? 'Enter an amount' : `${formatPlain(amount, locale)} ${from} =`;
    el.result.textContent = formatMoney(convert(amount, rates, from, to), to, locale);
    el.resultCode.textContent = to;
    const rate = convert(1, rates, from, to);
    el.rateLine.textContent = `1 ${from} = ${Number.isNaN(rate) ? '—' : formatPlain(rate, locale)} ${to}`;
    el.asOf.textContent = ratesAsOf(fx.data, locale);
    if (fx.offline) {
      const warn = document.createElement('span');
      warn.className = 'fx-offline';
      warn.textContent = OFFLINE_SUFFIX;
      el.asOf.append(warn);
    }
    const frankfurter = fx.data.source === SOURCE_FRANKFURTER;
    el.credit.textContent = frankfurter ? 'Rates by Frankfurter (ECB)' : 'Rates By Exchange Rate API';
    el.credit.dataset.href = frankfurter ? FRANKFURTER_HOME : ER_API_HOME;
    el.credit.hidden = false;
  }

  function drawWithoutRates() {
    el.label.textContent = '';
    el.result.textContent = '—';
    el.resultCode.textContent = '';
    el.rateLine.textContent = fx.offline && !fx.fetching ? CANT_REACH : 'Loading rates…';
    el.asOf.textContent = '';
    el.credit.hidden = true;
  }

  // ---- rates ----

  async function fetchNow() {
    if (fx.fetching) return;
    fx.fetching = true;
    fx.lastAttemptAt = clock();
    draw();
    let answer = null;
    try {
      answer = await fetchRates();
    } catch (err) {
      logger.warn(LOG_PREFIX + 'fetching rates failed:', err);
    }
    fx.fetching = false;
    if (answer) {
      useData({
        source: answer.source,
        base: 'USD',
        rates: answer.rates,
        fetchedAt: clock(),
        providerUpdatedAt: answer.providerUpdatedAt,
        nextUpdateAt: answer.nextUpdateAt,
      });
      fx.offline = false;
      fx.prefs = fixChoices(fx.prefs, fx.data.rates);
    } else {
      fx.offline = true;
    }
    storeCurrencyData();
    draw();
  }

  function fetchIfDue() {
    if (shouldFetch(fx, clock())) fetchNow();
    else draw();
  }

  // ---- preferences ----

  function storeCurrencyData() {
    app.doc.fxCache = fxCacheValue(fx.prefs, fx.data, fx.lastAttemptAt);
    return app.saveNow();
  }

  function schedulePrefSave() {
    clearTimeout(prefTimer);
    prefTimer = setTimeout(() => {
      prefTimer = null;
      storeCurrencyData();
    }, PREF_SAVE_MS);
  }

  function setPref(key, value) {
    fx.prefs = { ...fx.prefs, [key]: value };
    draw();
    schedulePrefSave();
  }

  function swap() {
    fx.prefs = { ...fx.prefs, from: fx.prefs.to, to: fx.prefs.from };
    draw();
    schedulePrefSave();
  }

  function openCredit(event) {
    event.preventDefault();
    const invoke = resolveInvoke();
    const url = el.credit.dataset.href;
    if (!invoke || !url) return;
    invoke('open_browser', { url }).catch((err) => logger.error(LOG_PREFIX + 'open_browser failed', err));
  }

  el.amount.addEventListener('input', () => setPref('amount', el.amount.value));
  byId('fxSwapBtn').addEventListener('click', swap);
  el.credit.addEventListener('click', openCredit);
  document.addEventListener('mousedown', (event) => {
    if (!(event.target instanceof Element) || !event.target.closest('.fx-picker')) closeLists();
  });

  function closeLists() {
    lists.from.close();
    lists.to.close();
  }

  return {
    // Reads the cache from the freshly loaded document and starts the timer.
    start() {
      const cached = readFxCache(app.doc.fxCache);
      fx.prefs = cached.prefs;
      fx.lastAttemptAt = cached.lastAttemptAt;
      useData(cached.data);
      el.amount.value = fx.prefs.amount;
      draw();
      if (shouldFetch(fx, clock())) fetchNow();
      stopTimer();
      tickTimer = setInterval(fetchIfDue, REFRESH_TICK_MS);
    },
    stopTimer,
    closeLists,
    // Escape: true when it closed an open list.
    dismissList() {
      const open = Object.values(lists).find((l) => l.isOpen);
      if (!open) return false;
      open.dismiss();
      return true;
    },
    // A preference save still waiting: cancel it; store now when `storeNow`.
    flushPrefs(storeNow) {
      if (prefTimer === null) return;
      clearTimeout(prefTimer);
      prefTimer = null;
      if (storeNow) storeCurrencyData();
    },
  };

  function stopTimer() {
    clearInterval(tickTimer);
    tickTimer = null;
  }
}
