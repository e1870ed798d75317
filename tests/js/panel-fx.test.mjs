// The currency converter as data: the fetch rule, the services' answers,
// amounts, conversion and formatting; and the order in which the services are asked.
import assert from 'node:assert/strict';
import { describe, mock, test } from 'node:test';

import {
  DEFAULT_PREFS, cleanRates, convert, currencyName, filterCodes, fixChoices, formatMoney, formatPlain,
  fxCacheValue, parseAmount, ratesAsOf, readErApiAnswer, readFrankfurterAnswer, readFxCache, shouldFetch,
} from '../../frontend/panel/fx-model.js';
import { fetchLatestRates } from '../../frontend/panel/rates.js';
import {
  ER_API_URL, FETCH_TIMEOUT_MS, FRANKFURTER_URL, MIN_RETRY_MS, MIN_TICK_FETCH_MS, NO_RATES_RETRY_MS, STALE_AFTER_MS,
} from '../../frontend/panel/settings.js';

const MIN = 60 * 1000;
const NOW = Date.UTC(2026, 2, 10, 12, 0);

describe('fetch rule', () => {
  test('the constants are the documented gaps', () => {
    assert.deepEqual(
      [NO_RATES_RETRY_MS, MIN_RETRY_MS, MIN_TICK_FETCH_MS, STALE_AFTER_MS],
      [30 * 1000, 5 * MIN, 15 * MIN, 60 * MIN],
    );
  });

  const rates = (fetchedAgo, nextUpdateAt = 0) => ({ fetchedAt: NOW - fetchedAgo, nextUpdateAt, rates: { USD: 1, EUR: 0.9 } });
  const cases = [
    { name: 'no rates, never tried', data: null, lastAgo: null, fetch: true },
    { name: 'no rates, tried 29.999 s ago', data: null, lastAgo: 29999, fetch: false },
    { name: 'no rates, tried exactly 30 s ago', data: null, lastAgo: 30000, fetch: true },
    { name: 'rates, tried 4:59.999 ago, very old', data: rates(5 * 60 * MIN), lastAgo: 5 * MIN - 1, fetch: false },
    { name: 'rates, tried exactly 5 min ago, 60 min old', data: rates(60 * MIN), lastAgo: 5 * MIN, fetch: true },
    { name: 'rates 59:59.999 old, no next update', data: rates(60 * MIN - 1), lastAgo: 10 * MIN, fetch: false },
    { name: 'next update reached, rates exactly 15 min old', data: rates(15 * MIN, NOW), lastAgo: 15 * MIN, fetch: true },
    { name: 'next update reached, rates 14:59.999 old', data: rates(15 * MIN - 1, NOW - 1), lastAgo: 15 * MIN, fetch: false },
    { name: 'next update 1 ms ahead, rates 30 min old', data: rates(30 * MIN, NOW + 1), lastAgo: 30 * MIN, fetch: false },
    { name: 'next update unknown (0), rates 30 min old', data: rates(30 * MIN, 0), lastAgo: 30 * MIN, fetch: false },
    { name: 'an attempt time in the future does not hold fetching off', data: null, lastAgo: -3600e3, fetch: true },
    { name: 'rates fetched "in the future" count as old', data: rates(-3600e3), lastAgo: 10 * MIN, fetch: true },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const lastAttemptAt = c.lastAgo === null ? 0 : NOW - c.lastAgo;
      assert.equal(shouldFetch({ data: c.data, lastAttemptAt }, NOW), c.fetch);
    });
  }
});

describe('the services\' answers', () => {
  const erCases = [
    {
      name: 'success: rates copied, USD set to 1, times in ms',
      json: { result: 'success', rates: { USD: 2, EUR: 0.9, INR: 83 }, time_last_update_unix: 1773100000, time_next_update_unix: 1773186400 },
      expected: { source: 'er-api', rates: { EUR: 0.9, INR: 83, USD: 1 }, providerUpdatedAt: 1773100000000, nextUpdateAt: 1773186400000 },
    },
    {
      name: 'missing times become 0',
      json: { result: 'success', rates: { EUR: 0.9 } },
      expected: { source: 'er-api', rates: { EUR: 0.9, USD: 1 }, providerUpdatedAt: 0, nextUpdateAt: 0 },
    },
    {
      name: 'bad codes and rates are left out',
      json: { result: 'success', rates: { EUR: 0.9, eur: 1, 'GB<P': 2, JPY: '150', XAU: null, NAN: NaN, '__proto__': 3 } },
      expected: { source: 'er-api', rates: { EUR: 0.9, USD: 1 }, providerUpdatedAt: 0, nextUpdateAt: 0 },
    },
    { name: 'an error result', json: { result: 'error', 'error-type': 'unsupported-code' }, expected: null },
    { name: 'rates not an object', json: { result: 'success', rates: [1, 2] }, expected: null },
    { name: 'nothing but USD', json: { result: 'success', rates: { USD: 1 } }, expected: null },
    { name: 'not an object', json: 'success', expected: null },
  ];
  for (const c of erCases) {
    test(`ExchangeRate-API: ${c.name}`, () => assert.deepEqual(readErApiAnswer(c.json), c.expected));
  }

  const frCases = [
    {
      name: 'quotes and rates, provider time from the last parseable date',
      json: [
        { date: '2026-03-06', base: 'USD', quote: 'EUR', rate: 0.91 },
        { date: 'someday', base: 'USD', quote: 'INR', rate: 83.2 },
        { date: '2026-03-09', base: 'USD', quote: 'GBP', rate: 0.78 },
        { date: 'never', base: 'USD', quote: 'JPY', rate: 150 },
      ],
      expected: {
        source: 'frankfurter', rates: { EUR: 0.91, INR: 83.2, GBP: 0.78, JPY: 150, USD: 1 },
        providerUpdatedAt: Date.UTC(2026, 2, 9), nextUpdateAt: 0,
      },
    },
    {
      name: 'elements without a string quote or a finite rate add nothing',
      json: [{ quote: 'EUR', rate: 0.9 }, { quote: 7, rate: 1 }, { quote: 'INR', rate: 'x' }, null, { quote: 'GBP', rate: Infinity }],
      expected: { source: 'frankfurter', rates: { EUR: 0.9, USD: 1 }, providerUpdatedAt: 0, nextUpdateAt: 0 },
    },
    { name: 'an empty array', json: [], expected: null },
    { name: 'an object in the older shape', json: { base: 'USD', rates: { EUR: 0.9 } }, expected: null },
    { name: 'no usable element', json: [{ quote: 'EUR' }], expected: null },
  ];
  for (const c of frCases) {
    test(`Frankfurter: ${c.name}`, () => assert.deepEqual(readFrankfurterAnswer(c.json), c.expected));
  }
});

describe('stored fxCache', () => {
  const cases = [
    { name: 'missing', value: undefined, expected: { prefs: { ...DEFAULT_PREFS }, data: null, lastAttemptAt: 0 } },
    { name: 'an array', value: [1], expected: { prefs: { ...DEFAULT_PREFS }, data: null, lastAttemptAt: 0 } },
    {
      name: 'preferences replaced only by strings',
      value: { prefs: { amount: 250, from: 'EUR', to: null }, lastAttemptAt: '5' },
      expected: { prefs: { amount: '100', from: 'EUR', to: 'INR' }, data: null, lastAttemptAt: 0 },
    },
    {
      name: 'data with bad times and a foreign source is repaired',
      value: { data: { source: 'other', rates: { EUR: 0.9 }, fetchedAt: 'x', providerUpdatedAt: 7, nextUpdateAt: NaN }, lastAttemptAt: 9 },
      expected: {
        prefs: { ...DEFAULT_PREFS },
        data: { source: 'er-api', base: 'USD', rates: { EUR: 0.9, USD: 1 }, fetchedAt: 0, providerUpdatedAt: 7, nextUpdateAt: 0 },
        lastAttemptAt: 9,
      },
    },
    { name: 'data without rates', value: { data: { source: 'frankfurter', rates: 'lots' } }, expected: { prefs: { ...DEFAULT_PREFS }, data: null, lastAttemptAt: 0 } },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(readFxCache(c.value), c.expected));
  }

  test('the stored value leaves out data when no rates are known', () => {
    assert.deepEqual(fxCacheValue({ amount: '5', from: 'USD', to: 'EUR' }, null, 11), {
      prefs: { amount: '5', from: 'USD', to: 'EUR' }, lastAttemptAt: 11,
    });
    const data = { source: 'er-api', base: 'USD', rates: { USD: 1, EUR: 0.9 }, fetchedAt: 1, providerUpdatedAt: 2, nextUpdateAt: 3 };
    const stored = fxCacheValue(DEFAULT_PREFS, data, 4);
    assert.deepEqual(readFxCache(stored), { prefs: { ...DEFAULT_PREFS }, data, lastAttemptAt: 4 });
    assert.notEqual(stored.data.rates, data.rates, 'a copy, not the live rates');
  });
});

describe('choices after new rates', () => {
  const cases = [
    { name: 'both known', rates: { USD: 1, EUR: 0.9, GBP: 0.8 }, prefs: { from: 'EUR', to: 'GBP' }, expected: { from: 'EUR', to: 'GBP' } },
    { name: 'unknown from becomes USD', rates: { USD: 1, INR: 83 }, prefs: { from: 'XAF', to: 'INR' }, expected: { from: 'USD', to: 'INR' } },
    { name: 'unknown to becomes INR', rates: { USD: 1, INR: 83, EUR: 0.9 }, prefs: { from: 'USD', to: 'XAF' }, expected: { from: 'USD', to: 'INR' } },
    { name: 'unknown to without INR becomes EUR', rates: { USD: 1, EUR: 0.9 }, prefs: { from: 'USD', to: 'XAF' }, expected: { from: 'USD', to: 'EUR' } },
    { name: 'inherited names are not codes', rates: { USD: 1, EUR: 0.9 }, prefs: { from: 'toString', to: 'constructor' }, expected: { from: 'USD', to: 'EUR' } },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(fixChoices({ amount: '1', ...c.prefs }, c.rates), { amount: '1', ...c.expected }));
  }
});

describe('amounts and conversion', () => {
  const amounts = [
    ['100', 100], ['1,000', 1000], ['1 000 000', 1e6], ['1,2,3', 123], ['  -12.5 ', -12.5], ['.5', 0.5], ['5.', 5],
    ['0', 0], ['1.2.3', NaN], ['', NaN], ['.', NaN], ['-', NaN], ['-.', NaN], ['1e5', NaN], ['+5', NaN],
    ['12abc', NaN], ['0x10', NaN], ['--1', NaN], ['Infinity', NaN], ['9'.repeat(400), NaN], ['1\u00a0000', 1000],
  ];
  for (const [text, expected] of amounts) {
    test(`parse ${JSON.stringify(text.length > 20 ? text.slice(0, 12) + '…' : text)}`, () => assert.equal(parseAmount(text), expected));
  }

  const rates = { USD: 1, EUR: 0.8, INR: 80, ZER: 0 };
  const conversions = [
    { amount: 100, from: 'USD', to: 'INR', expected: 8000 },
    { amount: 100, from: 'EUR', to: 'INR', expected: 10000 },
    { amount: 40, from: 'INR', to: 'EUR', expected: 0.4 },
    { amount: 1, from: 'USD', to: 'XXX', expected: NaN },
    { amount: 1, from: 'ZER', to: 'USD', expected: NaN },
    { amount: 1, from: 'USD', to: 'ZER', expected: NaN },
    { amount: NaN, from: 'USD', to: 'EUR', expected: NaN },
    { amount: 1e308, from: 'USD', to: 'INR', expected: NaN },
    { amount: 1, from: 'hasOwnProperty', to: 'USD', expected: NaN },
  ];
  for (const c of conversions) {
    test(`convert ${c.amount} ${c.from} to ${c.to}`, () => {
      const value = convert(c.amount, rates, c.from, c.to);
      if (Number.isNaN(c.expected)) assert.ok(Number.isNaN(value), `got ${value}`);
      else assert.ok(Math.abs(value - c.expected) < 1e-9, `got ${value}`);
    });
  }
});

describe('formatting', () => {
  const money = [
    { value: 8312.3456, code: 'INR', expected: '₹8,312.35' },
    { value: 1234.5, code: 'USD', expected: '$1,234.50' },
    { value: 1500.4, code: 'JPY', expected: '¥1,500' },
    { value: 0.5, code: 'USD', expected: '$0.50' },
    { value: 0.0123456789, code: 'EUR', expected: '€0.012346' },
    { value: -0.25, code: 'GBP', expected: '-£0.25' },
    { value: 0, code: 'USD', expected: '$0.00' },
    { value: 1, code: 'KWD', expected: 'KWD 1.000' },
    { value: NaN, code: 'USD', expected: '—' },
    { value: 12.345678, code: 'no code', expected: '12.35' },
    { value: 0.12345678, code: '<b>', expected: '0.123457' },
    // Codes the rate service lists but the formatter has no name for.
    ...['FOK', 'KID', 'TVD', 'GGP', 'IMP', 'JEP'].map((code) => ({ value: 12.5, code, expected: '12.5' })),
    { value: 1234.5678, code: 'FOK', expected: '1,234.57' },
    { value: 0.0123456789, code: 'JEP', expected: '0.012346' },
  ];
  for (const c of money) {
    test(`${c.value} ${c.code}`, () => assert.equal(formatMoney(c.value, c.code, 'en-US').replace(/\u00a0/g, ' '), c.expected));
  }

  test('amounts and rates show up to 6 decimals', () => {
    assert.equal(formatPlain(1000, 'en-US'), '1,000');
    assert.equal(formatPlain(0.123456789, 'en-US'), '0.123457');
    assert.equal(formatPlain(83.1, 'en-US'), '83.1');
  });

  test('currency names come from the locale, unknown codes show the code', () => {
    assert.equal(currencyName('INR', 'en-US'), 'Indian Rupee');
    assert.equal(currencyName('EUR', 'de-DE'), 'Euro');
    assert.equal(currencyName('QQQ', 'en-US'), 'QQQ');
    assert.equal(currencyName('not a code', 'en-US'), 'not a code');
  });

  test('"Rates as of" the provider time, else the fetch time', () => {
    const t = Date.UTC(2026, 2, 9, 16, 0);
    const line = (data) => ratesAsOf(data, 'en-US').replace(/\u202f/g, ' ');
    // The zone name follows the machine's zone; the rest must match.
    assert.match(line({ providerUpdatedAt: t, fetchedAt: 5 }), /^Rates as of March 9, 2026 at \d{1,2}:00 [AP]M \S+$/);
    assert.equal(line({ providerUpdatedAt: 0, fetchedAt: t }), line({ providerUpdatedAt: t, fetchedAt: 0 }));
  });
});

describe('currency search', () => {
  const codes = ['AUD', 'EUR', 'GBP', 'INR', 'SEK', 'USD'];
  const nameOf = (code) => currencyName(code, 'en-US');
  const cases = [
    { query: '', expected: codes },
    { query: '  ', expected: codes },
    // Starts with u first, then code order; the others by name (Dollar, Euro, Pound, Rupee).
    { query: 'u', expected: ['USD', 'AUD', 'EUR', 'GBP', 'INR'] },
    { query: 'EU', expected: ['EUR'] },
    { query: 'dollar', expected: ['AUD', 'USD'] },
    { query: ' Rupee ', expected: ['INR'] },
    { query: 'krona', expected: ['SEK'] },
    { query: 'zzz', expected: [] },
  ];
  for (const c of cases) {
    test(JSON.stringify(c.query), () => assert.deepEqual(filterCodes(codes, c.query, nameOf), c.expected));
  }
});

describe('asking the services', () => {
  const ok = (json) => ({ ok: true, status: 200, json: async () => json });
  const erJson = { result: 'success', rates: { EUR: 0.9 }, time_last_update_unix: 100 };
  const frJson = [{ date: '2026-03-09', quote: 'EUR', rate: 0.91 }];
  const quietLogger = () => {
    const lines = [];
    return { lines, warn: (...a) => lines.push(a.join(' ')), error: (...a) => lines.push(a.join(' ')) };
  };

  const cases = [
    { name: 'the first service answers', er: ok(erJson), fr: ok(frJson), source: 'er-api', asked: [ER_API_URL], warnings: 0 },
    { name: 'an error status from the first', er: { ok: false, status: 503, json: async () => erJson }, fr: ok(frJson), source: 'frankfurter', asked: [ER_API_URL, FRANKFURTER_URL], warnings: 1 },
    { name: 'garbage from the first', er: { ok: true, status: 200, json: async () => { throw new SyntaxError('bad json'); } }, fr: ok(frJson), source: 'frankfurter', asked: [ER_API_URL, FRANKFURTER_URL], warnings: 1 },
    { name: 'a refused connection, then garbage', er: new TypeError('Failed to fetch'), fr: ok({ nope: 1 }), source: null, asked: [ER_API_URL, FRANKFURTER_URL], warnings: 2 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const asked = [];
      const fetchImpl = async (url, init) => {
        asked.push(url);
        assert.equal(init.cache, 'no-store');
        const reply = url === ER_API_URL ? c.er : c.fr;
        if (reply instanceof Error) throw reply;
        return reply;
      };
      const logger = quietLogger();
      const answer = await fetchLatestRates({ fetchImpl, logger });
      assert.equal(answer?.source ?? null, c.source);
      assert.deepEqual(asked, c.asked);
      assert.equal(logger.lines.length, c.warnings);
      if (c.warnings === 2) assert.match(logger.lines[1], /^Talvio panel: Frankfurter failed too:/);
    });
  }

  test('a service that does not answer is given up after the time-out', async () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    try {
      const aborted = [];
      const fetchImpl = (url, init) => new Promise((resolve, reject) => {
        if (url === FRANKFURTER_URL) return resolve(ok(frJson));
        init.signal.addEventListener('abort', () => {
          aborted.push(url);
          reject(new DOMException('aborted', 'AbortError'));
        });
      });
      const logger = quietLogger();
      const pending = fetchLatestRates({ fetchImpl, logger });
      await Promise.resolve();
      mock.timers.tick(FETCH_TIMEOUT_MS - 1);
      assert.deepEqual(aborted, []);
      mock.timers.tick(1);
      const answer = await pending;
      assert.deepEqual(aborted, [ER_API_URL]);
      assert.equal(answer.source, 'frankfurter');
    } finally {
      mock.timers.reset();
    }
  });
});

test('cleanRates keeps USD at 1 and drops everything unusable', () => {
  assert.deepEqual(cleanRates({ USD: 7, EUR: 0.9 }), { EUR: 0.9, USD: 1 });
  assert.equal(cleanRates({ USD: 1 }), null);
  assert.equal(cleanRates('x'), null);
});
