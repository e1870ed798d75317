// Shared pieces of the games tests: build switches, fake feeds answering
// through real Response objects, a fake local storage, and feed items.
import { register } from 'node:module';

export const TOKEN = '0123456789abcdefghijklmnopqrstuv';

// Must run before any dashboard module is imported (use dynamic import after).
export function useSwitches(values) {
  register('./games-switch-hooks.mjs', import.meta.url, { data: values });
}

export class MemoryStorage {
  constructor() {
    this.map = new Map();
    this.failWrites = false;
  }
  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null;
  }
  setItem(key, value) {
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.map.set(key, String(value));
  }
  removeItem(key) {
    this.map.delete(key);
  }
}

// Answers fetch by host with handlers (url: URL) => body | Response | Error;
// a host without a handler fails like an unreachable network.
export class FakeFeeds {
  constructor() {
    this.handlers = new Map();
    this.requests = [];
    this.fetch = this.fetch.bind(this);
  }
  on(host, handler) {
    this.handlers.set(host, handler);
    return this;
  }
  off(host) {
    this.handlers.delete(host);
    return this;
  }
  urls(host) {
    return this.requests.filter((r) => !host || new URL(r.url).hostname === host).map((r) => r.url);
  }
  async fetch(url, options = {}) {
    this.requests.push({ url, options });
    const parsed = new URL(url);
    const handler = this.handlers.get(parsed.hostname);
    if (!handler) throw new TypeError('fetch failed');
    const answer = await handler(parsed, options);
    if (answer instanceof Error) throw answer;
    if (answer instanceof Response) return answer;
    return new Response(JSON.stringify(answer), { status: 200, headers: { 'content-type': 'application/json' } });
  }
}

export function installGlobals() {
  const feeds = new FakeFeeds();
  const storage = new MemoryStorage();
  globalThis.fetch = feeds.fetch;
  globalThis.localStorage = storage;
  return { feeds, storage };
}

export function gpItem(n, extra = {}) {
  return {
    namespace: `gp-game-${n}`,
    title: `GamePix ${n}`,
    url: `https://play.gamepix.com/gp-game-${n}/embed`,
    image: `https://img.gamepix.com/games/${n}.png`,
    category: 'arcade',
    orientation: 'landscape',
    quality_score: 0.8,
    ...extra,
  };
}

// A 32-character token unique to n.
export function gmToken(n) {
  return String(n).padStart(32, 'a');
}

export function gmItem(n, extra = {}) {
  return {
    title: `GameMonetize ${n}`,
    url: `https://html5.gamemonetize.co/${gmToken(n)}/`,
    thumb: `https://img.gamemonetize.com/${gmToken(n)}/512x384.jpg`,
    category: 'Arcade',
    width: '800',
    height: '600',
    ...extra,
  };
}

export function gaItem(n, extra = {}) {
  return {
    slug: `arter-${n}`,
    name: `GameArter ${n}`,
    thumbnail: `https://www.gamearter.com/thumbs/${n}.jpg`,
    categories: ['puzzle'],
    tags: ['fun'],
    platforms: { desktop: true, mobile: true },
    ...extra,
  };
}

export function range(from, count) {
  return Array.from({ length: count }, (_, i) => from + i);
}
