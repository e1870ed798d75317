// The currency converter as data: the cached rates and preferences, when to
// fetch, reading the two services' answers, parsing amounts and formatting
// results. No DOM and no network here.
import {
  MIN_RETRY_MS, MIN_TICK_FETCH_MS, NO_RATES_RETRY_MS, STALE_AFTER_MS,
} from './settings.js';

export const DEFAULT_PREFS = Object.freeze({ amount: '100', from: 'USD', to: 'INR' });
export const SOURCE_ER_API = 'er-api';
export const SOURCE_FRANKFURTER = 'frankfurter';

// Codes reach Intl's currency formatter, which throws on anything but three letters.
const CODE_SHAPE = /^[A-Z]{3}$/;
const AMOUNT_SHAPE = /^-?\d*\.?\d*$/;

function isPlainObject(v) {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function finiteOr0(v) {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

// Keeps well-formed codes with finite rates; USD is 1 by definition. Null when
// nothing but USD is left: such an answer carries no rates worth keeping.
export function cleanRates(value) {
  if (!isPlainObject(value)) return null;
  const rates = {};
  let count = 0;
  for (const [code, rate] of Object.entries(value)) {
    if (!CODE_SHAPE.test(code) || code === 'USD') continue;
    if (typeof rate !== 'number' || !Number.isFinite(rate)) continue;
    rates[code] = rate;
    count++;
  }
  if (count === 0) return null;
  rates.USD = 1;
  return rates;
}

// A stored fxCache of any shape becomes { prefs, data (or null), lastAttemptAt }.
export function readFxCache(value) {
  const cache = isPlainObject(value) ? value : {};
  const stored = isPlainObject(cache.prefs) ? cache.prefs : {};
  const prefs = { ...DEFAULT_PREFS };
  for (const key of ['amount', 'from', 'to']) {
    if (typeof stored[key] === 'string') prefs[key] = stored[key];
  }
  return { prefs, data: readData(cache.data), lastAttemptAt: finiteOr0(cache.lastAttemptAt) };
}

function readData(value) {
  if (!isPlainObject(value)) return null;
  const rates = cleanRates(value.rates);
  if (!rates) return null;
  return {
    source: value.source === SOURCE_FRANKFURTER ? SOURCE_FRANKFURTER : SOURCE_ER_API,
    base: 'USD',
    rates,
    fetchedAt: finiteOr0(value.fetchedAt),
    providerUpdatedAt: finiteOr0(value.providerUpdatedAt),
    nextUpdateAt: finiteOr0(value.nextUpdateAt),
  };
}

// The fxCache value to store; `data` is left out when no rates are known.
export function fxCacheValue(prefs, data, lastAttemptAt) {
  const value = { prefs: { amount: prefs.amount, from: prefs.from, to: prefs.to } };
  if (data) value.data = { ...data, rates: { ...data.rates } };
  value.lastAttemptAt = lastAttemptAt;
  return value;
}

// How long ago t was; a time in the future (a changed clock, a bad store)
// counts as long ago, so it can never hold fetching off.
function ageOf(t, now) {
  const age = now - t;
  return age < 0 ? Infinity : age;
}

export function shouldFetch({ data, lastAttemptAt }, now) {
  const sinceAttempt = lastAttemptAt > 0 ? ageOf(lastAttemptAt, now) : Infinity;
  if (!data) return sinceAttempt >= NO_RATES_RETRY_MS;
  if (sinceAttempt < MIN_RETRY_MS) return false;
  const age = ageOf(data.fetchedAt, now);
  if (age >= STALE_AFTER_MS) return true;
  return data.nextUpdateAt > 0 && now >= data.nextUpdateAt && age >= MIN_TICK_FETCH_MS;
}

// ExchangeRate-API: { result: "success", rates, time_last_update_unix, time_next_update_unix }.
export function readErApiAnswer(json) {
  if (!isPlainObject(json) || json.result !== 'success') return null;
  const rates = cleanRates(json.rates);
  if (!rates) return null;
  return {
    source: SOURCE_ER_API,
    rates,
    providerUpdatedAt: finiteOr0(json.time_last_update_unix) * 1000,
    nextUpdateAt: finiteOr0(json.time_next_update_unix) * 1000,
  };
}

// Frankfurter: [{ date, base, quote, rate }, …].
export function readFrankfurterAnswer(json) {
  if (!Array.isArray(json) || json.length === 0) return null;
  const collected = {};
  let providerUpdatedAt = 0;
  for (const entry of json) {
    if (!isPlainObject(entry)) continue;
    if (typeof entry.quote === 'string' && typeof entry.rate === 'number' && Number.isFinite(entry.rate)) {
      collected[entry.quote] = entry.rate;
    }
    const date = typeof entry.date === 'string' ? Date.parse(entry.date) : NaN;
    if (Number.isFinite(date)) providerUpdatedAt = date;
  }
  const rates = cleanRates(collected);
  if (!rates) return null;
  return { source: SOURCE_FRANKFURTER, rates, providerUpdatedAt, nextUpdateAt: 0 };
}

// After new rates: a "from" they lack becomes USD, a "to" INR (or EUR).
export function fixChoices(prefs, rates) {
  const from = Object.hasOwn(rates, prefs.from) ? prefs.from : 'USD';
  let to = prefs.to;
  if (!Object.hasOwn(rates, to)) to = Object.hasOwn(rates, 'INR') ? 'INR' : 'EUR';
  return { ...prefs, from, to };
}

// Commas and white space are separators; the rest must be a plain decimal.
export function parseAmount(text) {
  const compact = String(text).replace(/[,\s]/g, '');
  if (compact === '' || compact === '.' || compact === '-' || !AMOUNT_SHAPE.test(compact)) return NaN;
  const value = Number(compact);
  return Number.isFinite(value) ? value : NaN;
}

export function convert(amount, rates, from, to) {
  const rateFrom = Object.hasOwn(rates, from) ? rates[from] : 0;
  const rateTo = Object.hasOwn(rates, to) ? rates[to] : 0;
  if (!rateFrom || !rateTo || !Number.isFinite(amount)) return NaN;
  const value = (amount * rateTo) / rateFrom;
  return Number.isFinite(value) ? value : NaN;
}

export function formatPlain(value, locale, maxDecimals = 6) {
  return new Intl.NumberFormat(locale, { maximumFractionDigits: maxDecimals }).format(value);
}

// Intl formats any three letters as a currency, putting the code itself where
// it knows neither symbol nor name ("FOK 12.50"); only a currency with a name
// counts as known.
export function formatterKnowsCurrency(code, locale) {
  for (const names of [locale, 'en']) {
    try {
      if (new Intl.DisplayNames(names, { type: 'currency', fallback: 'none' }).of(code)) return true;
    } catch (_) {
      // not a well-formed code, or no such locale
    }
  }
  return false;
}

// The result in the "to" currency with its narrow symbol; small amounts keep
// 2 to 6 decimals so they do not round to zero. A currency the formatter does
// not know gets the plain number (its code follows in the view anyway).
export function formatMoney(value, code, locale) {
  if (!Number.isFinite(value)) return '—';
  const small = value !== 0 && Math.abs(value) < 1;
  if (!formatterKnowsCurrency(code, locale)) return formatPlain(value, locale, small ? 6 : 2);
  const digits = small ? { minimumFractionDigits: 2, maximumFractionDigits: 6 } : {};
  try {
    return new Intl.NumberFormat(locale, {
      style: 'currency', currency: code, currencyDisplay: 'narrowSymbol', ...digits,
    }).format(value);
  } catch (_) {
    return formatPlain(value, locale, small ? 6 : 2);
  }
}

export function currencyName(code, locale) {
  try {
    const name = new Intl.DisplayNames(locale, { type: 'currency', fallback: 'none' }).of(code);
    return name || code;
  } catch (_) {
    return code;
  }
}

// Codes whose code or name contains the query; codes starting with it first.
export function filterCodes(codes, query, nameOf) {
  const q = query.trim().toLowerCase();
  const hits = codes.filter((code) => code.toLowerCase().includes(q) || nameOf(code).toLowerCase().includes(q));
  const starts = (code) => (code.toLowerCase().startsWith(q) ? 0 : 1);
  return hits.sort((a, b) => starts(a) - starts(b) || (a < b ? -1 : a > b ? 1 : 0));
}

export function ratesAsOf(data, locale) {
  const t = data.providerUpdatedAt || data.fetchedAt;
  if (!Number.isFinite(new Date(t).getTime())) return 'Rates as of —';
  return 'Rates as of ' + new Intl.DateTimeFormat(locale, {
    day: 'numeric', month: 'long', year: 'numeric', hour: 'numeric', minute: '2-digit', timeZoneName: 'short',
  }).format(t);
}
