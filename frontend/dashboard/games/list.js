// The games list: what the page shows, where the next page starts, and the
// loading of pages with the first-page fallback and the saved lists.
import { gamesCacheGet, gamesCacheWrite } from './cache.js';
import { gamesCursorMore, gamesPageGameArter, gamesPageMixed } from './feeds.js';
import { GAMEMONETIZE_ENABLED, GAMES_CACHE_FRESH_MS, GAMES_MAX_PASSES } from './settings.js';

export const SAVED_LIST_NOTICE = 'Could not reach the games list just now — showing your last saved list.';
export const FIRST_PAGE_ERROR = 'Could not load games. Check your connection and try again.';
export const MORE_PAGES_ERROR = 'Could not load more games. Try again.';

export const gamesState = {
  cat: 'all',
  srcFilter: 'all',
  source: 'mixed',
  items: [],
  seen: new Set(),
  cursor: { gp: 'start', gm: GAMEMONETIZE_ENABLED ? 1 : null },
  started: false,
  loading: false,
  error: '',
  notice: '',
  req: 0,
};

let renderAction = () => {};
export function setGamesRenderer(action) {
  renderAction = action;
}
function render() {
  renderAction();
}

export function gamesStartCursor() {
  return {
    gp: gamesState.srcFilter === 'gamemonetize' ? null : 'start',
    gm: !GAMEMONETIZE_ENABLED || gamesState.srcFilter === 'gamepix' ? null : 1,
  };
}

function primaryCacheSource() {
  return gamesState.srcFilter === 'all' ? 'mixed' : gamesState.srcFilter;
}

export function gamesCacheSource() {
  return gamesState.source === 'gamearter' ? 'gamearter' : primaryCacheSource();
}

// Adds the games not yet in the list, in order; gives how many were added.
function appendGames(items) {
  let added = 0;
  for (const game of items) {
    if (gamesState.seen.has(game.id)) continue;
    gamesState.seen.add(game.id);
    gamesState.items.push(game);
    added += 1;
  }
  return added;
}

function isFresh(saved) {
  const age = Date.now() - saved.ts;
  return age >= 0 && age < GAMES_CACHE_FRESH_MS;
}

export function gamesStart() {
  const s = gamesState;
  s.source = 'mixed';
  s.req += 1;
  s.items = [];
  s.seen = new Set();
  s.cursor = gamesStartCursor();
  s.started = false;
  s.error = '';
  s.notice = '';
  s.loading = false;
  const saved = gamesCacheGet(primaryCacheSource(), s.cat);
  if (saved && isFresh(saved)) {
    appendGames(saved.items);
    s.cursor = saved.cursor;
    s.started = true;
    render();
    return Promise.resolve();
  }
  return gamesLoad();
}

// One page of the current list: { items, cursor }. On the very first page of
// a mixed list with every source, a failure switches to the backup list.
async function fetchNextPage(req, category) {
  const s = gamesState;
  if (s.source === 'gamearter') {
    const page = await gamesPageGameArter(category, s.cursor);
    return { items: page.items, cursor: page.next };
  }
  try {
    return await gamesPageMixed(category, s.cursor);
  } catch (err) {
    if (s.req !== req || s.started || s.srcFilter !== 'all') throw err;
    s.source = 'gamearter';
    s.cursor = null;
    const page = await gamesPageGameArter(category, null);
    return { items: page.items, cursor: page.next };
  }
}

// Shows a saved list of any age when nothing could be fetched at all.
function fallBackToSavedList(category) {
  const s = gamesState;
  let saved = gamesCacheGet(primaryCacheSource(), category);
  if (!saved && s.srcFilter === 'all') saved = gamesCacheGet('gamearter', category);
  if (!saved) {
    s.error = FIRST_PAGE_ERROR;
    return;
  }
  appendGames(saved.items);
  s.source = saved.items[0].src === 'gamearter' ? 'gamearter' : 'mixed';
  s.cursor = s.source === 'gamearter' ? null : { gp: null, gm: null };
  s.started = true;
  s.notice = SAVED_LIST_NOTICE;
}

export async function gamesLoad() {
  const s = gamesState;
  if (s.loading) return;
  s.loading = true;
  s.error = '';
  const req = s.req;
  const category = s.cat;
  const firstLoad = !s.started;
  render();
  let added = 0;
  let passes = 0;
  let more = true;
  let failed = false;
  while (added === 0 && more && passes < GAMES_MAX_PASSES) {
    passes += 1;
    let page;
    try {
      page = await fetchNextPage(req, category);
    } catch (_) {
      failed = true;
      break;
    }
    if (s.req !== req) return;
    added += appendGames(page.items);
    s.cursor = page.cursor;
    s.started = true;
    more = gamesCursorMore(s.source, s.cursor);
    if (firstLoad && passes === 1 && s.items.length > 0) {
      gamesCacheWrite(gamesCacheSource(), category, s.items, s.cursor);
    }
  }
  if (s.req !== req) return;
  if (failed) {
    if (s.items.length === 0) fallBackToSavedList(category);
    else s.error = MORE_PAGES_ERROR;
  }
  s.loading = false;
  render();
}
