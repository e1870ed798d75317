// Checks and normalisers for everything that arrives from a game feed or a
// saved list. Nothing here touches the page; every function gives a plain
// value or null and never throws on odd input.
import {
  GAME_BLOCKED_WORDS, GAME_IMG_HOSTS, GAME_MIN_QUALITY, GAME_PLAYER_HOST, GAME_PLAYER_PAGE, GAMEARTER_WEB_HOST,
  GAMEMONETIZE_GAME_HOST, GAMEPIX_PLAY_HOST, GM_ALL_CATEGORIES,
} from './settings.js';

const ID_RUNS = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const GAME_TOKEN = /^[a-z0-9]{32}$/;
const GM_PLAY_ADDRESS = new RegExp('^https://' + GAMEMONETIZE_GAME_HOST.replace(/\./g, '\\.') + '/([a-z0-9]{32})/$');

const NAME_MAX = 80;
const CATEGORY_MAX = 32;
const ID_MAX = 64;

// Feed values "as a string": text stays, finite numbers are written out,
// anything else counts as missing.
export function asString(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

// Cuts by characters, never inside a surrogate pair.
export function cutChars(text, max) {
  if (text.length <= max) return text;
  return Array.from(text).slice(0, max).join('');
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function parseUrl(raw) {
  if (typeof raw !== 'string' && typeof raw !== 'number') return null;
  try {
    return new URL(String(raw));
  } catch (_) {
    return null;
  }
}

// https, no user name, password or port, and a host from the list.
function plainHttpsOn(url, hosts) {
  return Boolean(url) && url.protocol === 'https:' && url.username === '' && url.password === '' &&
    url.port === '' && hosts.includes(url.hostname);
}

export function gameSafeUrl(raw, hosts) {
  const url = parseUrl(raw);
  return plainHttpsOn(url, hosts) ? url.href : null;
}

export function gamePlayerUrlOk(raw) {
  const url = parseUrl(raw);
  if (!plainHttpsOn(url, [GAME_PLAYER_HOST]) || url.pathname !== '/play/') return null;
  // An empty fragment ("#") leaves url.hash empty but is still a fragment.
  if (url.href.includes('#')) return null;
  const params = [...url.searchParams];
  if (params.length !== 1 || params[0][0] !== 'g' || !GAME_TOKEN.test(params[0][1])) return null;
  return url.href;
}

// A play address the game window will open: GamePix's play host (not its
// bare root), a GameArter game page, or the player page.
export function gameUrlOk(raw) {
  const url = parseUrl(raw);
  if (plainHttpsOn(url, [GAMEPIX_PLAY_HOST]) && url.pathname !== '/') return url.href;
  if (plainHttpsOn(url, [GAMEARTER_WEB_HOST]) && url.pathname.startsWith('/game/') && url.pathname.length > 6) {
    return url.href;
  }
  return gamePlayerUrlOk(raw);
}

export function gameIdOk(value) {
  if (typeof value !== 'string' || value.length < 1 || value.length > ID_MAX || !ID_RUNS.test(value)) return false;
  // A site tab of the game's window must never carry a home tab's label.
  return !('tool-game-' + value + '-tab-site-99').includes('-tab-home-');
}

export function gameBlocked(...values) {
  const text = values.filter((v) => typeof v === 'string').join(' ');
  return GAME_BLOCKED_WORDS.test(text);
}

function record(id, name, category, src, img, url) {
  return { id, name, category: cutChars(category, CATEGORY_MAX), src, img: gameSafeUrl(img, GAME_IMG_HOSTS) || '', url };
}

function joinedStrings(value) {
  return Array.isArray(value) ? value.map(asString).join(' ') : undefined;
}

export function normalizeGamePixItem(item) {
  if (!isObject(item)) return null;
  const id = asString(item.namespace).toLowerCase();
  if (!gameIdOk(id)) return null;
  if (item.orientation === 'portrait') return null;
  if (typeof item.quality_score === 'number' && item.quality_score < GAME_MIN_QUALITY) return null;
  const url = gameSafeUrl(item.url, [GAMEPIX_PLAY_HOST]);
  const name = cutChars(asString(item.title).trim(), NAME_MAX);
  if (!url || new URL(url).pathname === '/' || !name) return null;
  if (gameBlocked(name, item.category, item.description)) return null;
  return record(id, name, asString(item.category), 'gamepix', item.image, url);
}

export function normalizeGameArterItem(item) {
  if (!isObject(item)) return null;
  const slug = asString(item.slug).toLowerCase();
  if (!ID_RUNS.test(slug)) return null;
  const id = 'ga-' + slug;
  if (!gameIdOk(id)) return null;
  if (!isObject(item.platforms) || item.platforms.desktop !== true) return null;
  const name = cutChars(asString(item.name).trim(), NAME_MAX);
  if (!name) return null;
  if (gameBlocked(name, joinedStrings(item.categories), joinedStrings(item.tags))) return null;
  const first = Array.isArray(item.categories) && item.categories.length > 0 ? asString(item.categories[0]) : '';
  return record(id, name, first, 'gamearter', item.thumbnail, `https://${GAMEARTER_WEB_HOST}/game/${slug}/`);
}

export function normalizeGameMonetizeItem(item, categoryKey) {
  if (!isObject(item)) return null;
  const match = GM_PLAY_ADDRESS.exec(typeof item.url === 'string' ? item.url : '');
  if (!match) return null;
  const token = match[1];
  const id = 'gm-' + token;
  if (!gameIdOk(id)) return null;
  const w = Number(item.width);
  const h = Number(item.height);
  if (w > 0 && h > 0 && h > w) return null;
  const name = cutChars(asString(item.title).trim(), NAME_MAX);
  const category = asString(item.category).trim();
  if (!name) return null;
  if (categoryKey === 'all' && !GM_ALL_CATEGORIES.includes(category)) return null;
  if (gameBlocked(name, category, item.tags, item.description)) return null;
  return record(id, name, category, 'gamemonetize', item.thumb, GAME_PLAYER_PAGE + '?g=' + token);
}

function sourceOfId(id) {
  if (id.startsWith('gm-')) return 'gamemonetize';
  if (id.startsWith('ga-')) return 'gamearter';
  return 'gamepix';
}

function savedItemOk(item) {
  if (!isObject(item) || !gameIdOk(item.id)) return false;
  if (typeof item.name !== 'string' || item.name === '' || !gameUrlOk(item.url)) return false;
  return !item.id.startsWith('gm-') || item.url === GAME_PLAYER_PAGE + '?g=' + item.id.slice(3);
}

// A saved list is as untrusted as a feed: every item is checked again and
// rebuilt; its source always follows from its id.
export function gamesRevalidate(items) {
  if (!Array.isArray(items)) return [];
  return items.filter(savedItemOk).map((item) =>
    record(item.id, cutChars(item.name, NAME_MAX), asString(item.category), sourceOfId(item.id), item.img, item.url));
}
