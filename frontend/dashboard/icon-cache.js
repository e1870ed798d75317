// Icons of the person's own links, kept in the page's local storage once they
// have loaded, so a later start shows them without asking any site again.
// Only images travel here, as data: addresses; nothing else is stored.

export const ICON_CACHE_KEY = 'talvioIconCache';
export const ICON_CACHE_MAX_ENTRIES = 150;
// A data address longer than this is not kept (an icon is a few kilobytes).
export const ICON_CACHE_MAX_CHARS = 96 * 1024;

const IMAGE_DATA = /^data:image\/[a-z0-9.+-]+;base64,[A-Za-z0-9+/]+=*$/;

function storage() {
  try {
    return globalThis.localStorage || null;
  } catch (_) {
    return null; // storage switched off
  }
}

// host -> data address, oldest first; anything malformed is dropped.
function readAll() {
  const store = storage();
  if (!store) return new Map();
  let parsed;
  try {
    parsed = JSON.parse(store.getItem(ICON_CACHE_KEY) || '{}');
  } catch (_) {
    return new Map();
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return new Map();
  return new Map(Object.entries(parsed).filter(([, src]) => isKeptIcon(src)));
}

function writeAll(entries) {
  const store = storage();
  if (!store) return;
  try {
    store.setItem(ICON_CACHE_KEY, JSON.stringify(Object.fromEntries(entries)));
  } catch (_) {
    // Storage full: the icons are only a convenience.
  }
}

export function isKeptIcon(src) {
  return typeof src === 'string' && src.length <= ICON_CACHE_MAX_CHARS && IMAGE_DATA.test(src);
}

// The kept icon of `host`, or null.
export function cachedIcon(host) {
  return readAll().get(String(host)) || null;
}

// Keeps `src` (a data address) as the icon of `host`; the oldest entries go
// when there are too many.
export function rememberIcon(host, src) {
  if (!host || !isKeptIcon(src)) return;
  const entries = readAll();
  entries.delete(host);
  entries.set(host, src);
  while (entries.size > ICON_CACHE_MAX_ENTRIES) entries.delete(entries.keys().next().value);
  writeAll(entries);
}
