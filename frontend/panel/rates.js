// Asking the rate services: ExchangeRate-API first, Frankfurter when that
// fails. Each request is uncached and given up after FETCH_TIMEOUT_MS.
import { readErApiAnswer, readFrankfurterAnswer } from './fx-model.js';
import { ER_API_URL, FETCH_TIMEOUT_MS, FRANKFURTER_URL, LOG_PREFIX } from './settings.js';

async function getJson(url, fetchImpl) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), FETCH_TIMEOUT_MS);
  try {
    const response = await fetchImpl(url, { cache: 'no-store', signal: abort.signal });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return await response.json();
  } finally {
    clearTimeout(timer);
  }
}

async function ask(url, read, fetchImpl) {
  const answer = read(await getJson(url, fetchImpl));
  if (!answer) throw new Error('unexpected answer');
  return answer;
}

function messageOf(err) {
  return err instanceof Error ? err.message : String(err);
}

// Resolves with { source, rates, providerUpdatedAt, nextUpdateAt }, or null
// when neither service gave usable rates.
export async function fetchLatestRates({ fetchImpl = globalThis.fetch.bind(globalThis), logger = console } = {}) {
  try {
    return await ask(ER_API_URL, readErApiAnswer, fetchImpl);
  } catch (err) {
    logger.warn(LOG_PREFIX + 'ExchangeRate-API failed, trying Frankfurter:', messageOf(err));
  }
  try {
    return await ask(FRANKFURTER_URL, readFrankfurterAnswer, fetchImpl);
  } catch (err) {
    logger.warn(LOG_PREFIX + 'Frankfurter failed too:', messageOf(err));
    return null;
  }
}
