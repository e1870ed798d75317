// The games cache in the page's local storage: the first page of each list,
// by cache source and category. Reading never fails; writing fails silently.
import { gamePixNextAfterPage } from './feeds.js';
import { gamesRevalidate } from './rules.js';
import { GAMEMONETIZE_ENABLED, GAMES_CACHE_KEY, GM_MAX_PAGE } from './settings.js';

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function gamesCacheRead() {
  try {
    const cache = JSON.parse(globalThis.localStorage.getItem(GAMES_CACHE_KEY));
    if (isObject(cache) && isObject(cache.entries)) return cache;
  } catch (_) {
    // unavailable storage or a damaged value: an empty cache
  }
  return { entries: {} };
}

export function gamesCacheWrite(cacheSource, category, items, cursor) {
  try {
    const cache = gamesCacheRead();
    cache.entries[cacheSource + ':' + category] = {
      ts: Date.now(),
      items: items.map((item) => ({ ...item })),
      cursor: isObject(cursor) ? { ...cursor } : cursor,
    };
    globalThis.localStorage.setItem(GAMES_CACHE_KEY, JSON.stringify(cache));
  } catch (_) {
    // storage full or unavailable: the list simply is not saved
  }
}

function gpCursorOk(gp) {
  return gp === null || gp === 'start' || gamePixNextAfterPage(gp, 0) !== null;
}

function gmCursorOk(gm) {
  return gm === null || (Number.isInteger(gm) && gm >= 1 && gm <= GM_MAX_PAGE);
}

// { ts, items, cursor } of a usable saved list, or null. Age is the caller's
// business.
export function gamesCacheGet(cacheSource, category) {
  const { entries } = gamesCacheRead();
  const key = cacheSource + ':' + category;
  const entry = Object.hasOwn(entries, key) ? entries[key] : null;
  if (!isObject(entry) || typeof entry.ts !== 'number' || !Number.isFinite(entry.ts)) return null;
  if (cacheSource === 'gamemonetize' && !GAMEMONETIZE_ENABLED) return null;
  let items = gamesRevalidate(entry.items);
  if (!GAMEMONETIZE_ENABLED) items = items.filter((item) => item.src !== 'gamemonetize');
  if (items.length === 0) return null;
  if (cacheSource === 'gamearter') {
    const offset = entry.cursor;
    return { ts: entry.ts, items, cursor: typeof offset === 'number' && offset > 0 ? offset : null };
  }
  const cursor = entry.cursor;
  if (!isObject(cursor) || !gpCursorOk(cursor.gp) || !gmCursorOk(cursor.gm)) return null;
  return { ts: entry.ts, items, cursor: { gp: cursor.gp, gm: GAMEMONETIZE_ENABLED ? cursor.gm : null } };
}
