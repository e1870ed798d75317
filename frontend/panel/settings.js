// Every fixed outside address and every timing the panel uses, in one place so
// a build can change them without touching the code that uses them.

// ExchangeRate-API's open endpoint: the latest rates against the US dollar.
export const ER_API_URL = 'https://open.er-api.com/v6/latest/USD';
export const ER_API_HOME = 'https://www.exchangerate-api.com/';
// Frankfurter, version 2: European Central Bank rates against the US dollar.
export const FRANKFURTER_URL = 'https://api.frankfurter.dev/v2/rates?base=USD&providers=ECB';
export const FRANKFURTER_HOME = 'https://frankfurter.dev/';

export const DEBOUNCE_MS = 500;
export const PREF_SAVE_MS = 400;
export const REFRESH_TICK_MS = 15 * 60 * 1000;
export const STALE_AFTER_MS = 60 * 60 * 1000;
export const MIN_TICK_FETCH_MS = 15 * 60 * 1000;
export const MIN_RETRY_MS = 5 * 60 * 1000;
export const NO_RATES_RETRY_MS = 30 * 1000;
export const FETCH_TIMEOUT_MS = 9000;
export const UNDO_MS = 6000;

export const DEFAULT_ACCENT = 'green-dark';
export const LOG_PREFIX = 'Talvio panel: ';
