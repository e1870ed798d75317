// The kept icons of own links: only image data addresses, at most so many,
// the oldest going first, and a broken store read as empty.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import {
  ICON_CACHE_KEY, ICON_CACHE_MAX_CHARS, ICON_CACHE_MAX_ENTRIES, cachedIcon, isKeptIcon, rememberIcon,
} from '../../frontend/dashboard/icon-cache.js';

class MemoryStorage {
  constructor() { this.items = new Map(); }
  getItem(key) { return this.items.has(key) ? this.items.get(key) : null; }
  setItem(key, value) { this.items.set(key, String(value)); }
}

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

beforeEach(() => {
  globalThis.localStorage = new MemoryStorage();
});

test('an icon kept for a host comes back on a later read', () => {
  assert.equal(cachedIcon('example.com'), null);
  rememberIcon('example.com', PNG);
  assert.equal(cachedIcon('example.com'), PNG);
  assert.deepEqual(JSON.parse(localStorage.getItem(ICON_CACHE_KEY)), { 'example.com': PNG });
});

test('only image data addresses are kept', () => {
  const cases = [
    [PNG, true],
    ['data:;base64,AAAA', false],
    ['data:image/svg+xml;base64,PHN2Zy8+', true],
    ['https://example.com/favicon.ico', false],
    ['data:text/html;base64,PGI+', false],
    ['data:image/png,<svg onload=alert(1)>', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,' + 'A'.repeat(ICON_CACHE_MAX_CHARS), false],
    [42, false],
  ];
  for (const [src, kept] of cases) assert.equal(isKeptIcon(src), kept, String(src).slice(0, 40));
  rememberIcon('example.com', 'https://example.com/favicon.ico');
  assert.equal(localStorage.getItem(ICON_CACHE_KEY), null, 'nothing written for a refused address');
});

test('the oldest icons go when too many are kept', () => {
  for (let i = 0; i <= ICON_CACHE_MAX_ENTRIES; i++) rememberIcon(`h${i}.example`, PNG);
  assert.equal(cachedIcon('h0.example'), null);
  assert.equal(cachedIcon('h1.example'), PNG);
  assert.equal(Object.keys(JSON.parse(localStorage.getItem(ICON_CACHE_KEY))).length, ICON_CACHE_MAX_ENTRIES);
  // Keeping one again makes it the newest.
  rememberIcon('h1.example', PNG);
  rememberIcon('one-more.example', PNG);
  assert.equal(cachedIcon('h1.example'), PNG);
  assert.equal(cachedIcon('h2.example'), null);
});

test('a store that is not ours to read counts as empty, and bad entries are dropped', () => {
  for (const text of ['not json', '[1,2]', 'null', '"text"']) {
    localStorage.setItem(ICON_CACHE_KEY, text);
    assert.equal(cachedIcon('example.com'), null, text);
  }
  localStorage.setItem(ICON_CACHE_KEY, JSON.stringify({ 'bad.example': 'javascript:alert(1)', 'good.example': PNG }));
  assert.equal(cachedIcon('bad.example'), null);
  rememberIcon('new.example', PNG);
  assert.deepEqual(Object.keys(JSON.parse(localStorage.getItem(ICON_CACHE_KEY))), ['good.example', 'new.example']);
});

test('without local storage nothing is kept and nothing breaks', () => {
  delete globalThis.localStorage;
  rememberIcon('example.com', PNG);
  assert.equal(cachedIcon('example.com'), null);
});
