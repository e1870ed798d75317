// Fetching one page of a game feed, and the mixed page of the two primary
// sources. Each page function gives { items, next } or fails; a failure
// never changes anything.
import {
  normalizeGameArterItem, normalizeGameMonetizeItem, normalizeGamePixItem,
} from './rules.js';
import {
  GAMEARTER_API, GAMEMONETIZE_FEED, GAMEPIX_FEED, GAMEPIX_FEED_HOST, GAMEPIX_SID, GAMES_FALLBACK_PAGE_SIZE,
  GAMES_FETCH_TIMEOUT_MS, GAMES_MIXED_PAGE_SIZE, GM_CATEGORY_IDS, GM_MAX_PAGE,
} from './settings.js';

export async function gamesFetchJson(address) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), GAMES_FETCH_TIMEOUT_MS);
  try {
    const response = await fetch(address, {
      credentials: 'omit',
      referrerPolicy: 'no-referrer',
      signal: controller.signal,
    });
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return await response.json();
  } finally {
    clearTimeout(timer);
  }
}

function unexpectedFeed() {
  return new Error('unexpected feed');
}

// A feed that sends more than was asked for is read only as far as asked.
function normalizeAll(items, limit, normalize) {
  const out = [];
  for (const item of items.slice(0, limit)) {
    const game = normalize(item);
    if (game) out.push(game);
  }
  return out;
}

function pageNumber(text) {
  if (typeof text !== 'string' || !/^\s*[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?\s*$/i.test(text)) return NaN;
  return Number(text);
}

// The next-page rule against a known current page number.
export function gamePixNextAfterPage(value, currentPage) {
  if (typeof value !== 'string') return null;
  let url;
  try {
    url = new URL(value);
  } catch (_) {
    return null;
  }
  if (url.protocol !== 'https:' || url.host !== GAMEPIX_FEED_HOST || url.username || url.password) return null;
  if (!url.pathname.startsWith('/v2/json') || url.searchParams.get('sid') !== GAMEPIX_SID) return null;
  const page = pageNumber(url.searchParams.get('page'));
  return page > currentPage ? url.href : null;
}

export function gamePixNextUrl(value, fetched) {
  let current = 1;
  try {
    const page = new URL(fetched).searchParams.get('page');
    if (page !== null) current = pageNumber(page);
  } catch (_) {
    return null;
  }
  return gamePixNextAfterPage(value, current);
}

export function gamePixFirstPageUrl(category, size) {
  const url = new URL(GAMEPIX_FEED);
  url.searchParams.set('sid', GAMEPIX_SID);
  url.searchParams.set('order', 'quality');
  url.searchParams.set('pagination', String(size));
  url.searchParams.set('page', '1');
  if (category !== 'all') url.searchParams.set('category', category);
  return url.href;
}

export async function gamesPageGamePix(category, next, size) {
  const address = next || gamePixFirstPageUrl(category, size);
  const data = await gamesFetchJson(address);
  if (data === null || typeof data !== 'object' || !Array.isArray(data.items)) throw unexpectedFeed();
  return {
    items: normalizeAll(data.items, size, normalizeGamePixItem),
    next: gamePixNextUrl(data.next_url, address),
  };
}

export async function gamesPageGameMonetize(category, page) {
  const hasId = Object.hasOwn(GM_CATEGORY_IDS, category);
  if (category !== 'all' && !hasId) return { items: [], next: null };
  const url = new URL(GAMEMONETIZE_FEED);
  url.searchParams.set('format', '0');
  url.searchParams.set('num', String(GAMES_MIXED_PAGE_SIZE));
  url.searchParams.set('page', String(page));
  if (category !== 'all') url.searchParams.set('category', String(GM_CATEGORY_IDS[category]));
  const data = await gamesFetchJson(url.href);
  if (!Array.isArray(data)) throw unexpectedFeed();
  const full = data.length >= GAMES_MIXED_PAGE_SIZE && page < GM_MAX_PAGE;
  return {
    items: normalizeAll(data, GAMES_MIXED_PAGE_SIZE, (item) => normalizeGameMonetizeItem(item, category)),
    next: full ? page + 1 : null,
  };
}

export async function gamesPageGameArter(category, cursor) {
  const offset = typeof cursor === 'number' && Number.isFinite(cursor) ? cursor : 0;
  const url = new URL(GAMEARTER_API);
  url.searchParams.set('limit', String(GAMES_FALLBACK_PAGE_SIZE));
  url.searchParams.set('offset', String(offset));
  if (category !== 'all') url.searchParams.set('category', category);
  const data = await gamesFetchJson(url.href);
  if (data === null || typeof data !== 'object' || !Array.isArray(data.games)) throw unexpectedFeed();
  const total = data.total === undefined ? 0 : Number(data.total);
  const next = data.next_offset;
  return {
    items: normalizeAll(data.games, GAMES_FALLBACK_PAGE_SIZE, normalizeGameArterItem),
    next: typeof next === 'number' && next > offset && next < total ? next : null,
  };
}

// One for one, GamePix first; the longer list's rest follows.
export function interleaveGames(first, second) {
  const out = [];
  for (let i = 0; i < Math.max(first.length, second.length); i += 1) {
    if (i < first.length) out.push(first[i]);
    if (i < second.length) out.push(second[i]);
  }
  return out;
}

// Gives { items, cursor }. A source that fails keeps its cursor and is asked
// again next time; only when every wanted source fails does the page fail.
export async function gamesPageMixed(category, cursor) {
  const wantGp = cursor.gp !== null;
  const wantGm = cursor.gm !== null;
  const [gp, gm] = await Promise.allSettled([
    wantGp ? gamesPageGamePix(category, cursor.gp === 'start' ? null : cursor.gp, GAMES_MIXED_PAGE_SIZE) : null,
    wantGm ? gamesPageGameMonetize(category, cursor.gm) : null,
  ]);
  const gpOk = wantGp && gp.status === 'fulfilled';
  const gmOk = wantGm && gm.status === 'fulfilled';
  if ((wantGp || wantGm) && !gpOk && !gmOk) throw wantGp ? gp.reason : gm.reason;
  return {
    items: interleaveGames(gpOk ? gp.value.items : [], gmOk ? gm.value.items : []),
    cursor: {
      gp: gpOk ? gp.value.next : cursor.gp,
      gm: gmOk ? gm.value.next : cursor.gm,
    },
  };
}

export function gamesCursorMore(source, cursor) {
  if (source === 'gamearter') return cursor !== null && cursor !== undefined;
  return Boolean(cursor) && (cursor.gp !== null || cursor.gm !== null);
}
