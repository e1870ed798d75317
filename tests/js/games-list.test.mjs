// Starting and loading the games list with GameMonetize switched on: saved
// lists and their freshness, fallbacks, request numbers and passes.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { gaItem, gmItem, gmToken, gpItem, installGlobals, range, useSwitches } from './games-fixture.mjs';

useSwitches({ GAMES_ENABLED: true, GAMEMONETIZE_ENABLED: true });
const list = await import('../../frontend/dashboard/games/list.js');
const { gamesState: s, gamesStart, gamesLoad, setGamesRenderer, SAVED_LIST_NOTICE, FIRST_PAGE_ERROR, MORE_PAGES_ERROR } = list;

const GP = 'feeds.gamepix.com';
const GM = 'gamemonetize.com';
const GA = 'www.gamearter.com';
const KEY = 'talvio_games_cache_v2';
const HOUR = 3600 * 1000;
const gpPage = (page) => `https://${GP}/v2/json?sid=TLV7Q&order=quality&pagination=24&page=${page}`;

let net;
let storage;
let renders;

beforeEach(() => {
  ({ feeds: net, storage } = installGlobals());
  renders = [];
  setGamesRenderer(() => renders.push({ loading: s.loading, count: s.items.length }));
  s.cat = 'all';
  s.srcFilter = 'all';
});

function gpFeed(numbers, next = null) {
  return () => ({ items: numbers.map((n) => gpItem(n)), next_url: next });
}

function gmFeed(numbers) {
  return () => numbers.map((n) => gmItem(n));
}

function saved() {
  return JSON.parse(storage.getItem(KEY));
}

function saveList(key, ageMs, items, cursor) {
  const cache = JSON.parse(storage.getItem(KEY) ?? '{"entries":{}}');
  cache.entries[key] = { ts: Date.now() - ageMs, items, cursor };
  storage.setItem(KEY, JSON.stringify(cache));
}

const savedGp = (n) => ({ id: `gp-game-${n}`, name: `Saved ${n}`, category: 'arcade', src: 'gamepix',
  img: '', url: `https://play.gamepix.com/gp-game-${n}/embed` });

test('a first page mixes both sources and is saved with its cursor', async () => {
  net.on(GP, gpFeed([1, 2], gpPage(2))).on(GM, gmFeed(range(1, 24)));
  await gamesStart();
  assert.deepEqual(s.items.slice(0, 4).map((g) => g.id), ['gp-game-1', 'gm-' + gmToken(1), 'gp-game-2', 'gm-' + gmToken(2)]);
  assert.deepEqual(s.cursor, { gp: gpPage(2), gm: 2 });
  assert.equal(s.started, true);
  assert.equal(s.loading, false);
  assert.deepEqual(renders, [{ loading: true, count: 0 }, { loading: false, count: 26 }]);
  const entry = saved().entries['mixed:all'];
  assert.equal(entry.items.length, 26);
  assert.deepEqual(entry.cursor, { gp: gpPage(2), gm: 2 });
  assert.ok(Date.now() - entry.ts < 5000);
});

test('a saved list 5 hours old is shown without a request; at 7 hours it is fetched', async () => {
  saveList('mixed:all', 5 * HOUR, [savedGp(1)], { gp: gpPage(2), gm: 3 });
  await gamesStart();
  assert.deepEqual(net.urls(), []);
  assert.deepEqual(s.items.map((g) => g.name), ['Saved 1']);
  assert.deepEqual(s.cursor, { gp: gpPage(2), gm: 3 });
  assert.equal(renders.length, 1);

  saveList('mixed:all', 7 * HOUR, [savedGp(1)], { gp: gpPage(2), gm: 3 });
  net.on(GP, gpFeed([5]));
  net.on(GM, gmFeed([]));
  await gamesStart();
  assert.deepEqual(net.urls(), [gpPage(1), `https://${GM}/feed.php?format=0&num=24&page=1`]);
  assert.deepEqual(s.items.map((g) => g.id), ['gp-game-5']);
  assert.equal(s.notice, '');
});

test('when the first page fails everywhere, a saved list of any age is shown with the notice', async () => {
  saveList('mixed:all', 7 * HOUR, [savedGp(1), savedGp(2)], { gp: gpPage(2), gm: 3 });
  await gamesStart();  // no feed answers at all, GameArter included
  assert.deepEqual(net.urls(GA).length, 1);
  assert.deepEqual(s.items.map((g) => g.name), ['Saved 1', 'Saved 2']);
  assert.equal(s.notice, SAVED_LIST_NOTICE);
  assert.equal(s.error, '');
  assert.equal(s.source, 'mixed');
  assert.deepEqual(s.cursor, { gp: null, gm: null });
});

test('with nothing saved and every source down the first page fails', async () => {
  await gamesStart();
  assert.equal(s.error, FIRST_PAGE_ERROR);
  assert.deepEqual(s.items, []);
  assert.equal(s.loading, false);
});

test('a saved list is unusable when its GamePix cursor is not a feed address with our sid', async () => {
  const cursors = [
    { gp: gpPage(2).replace('TLV7Q', 'OTHER'), gm: 1 },
    { gp: 'https://evil.example/v2/json?sid=TLV7Q&page=2', gm: 1 },
    { gp: gpPage(0), gm: 1 },
    { gp: 'start', gm: 2001 },
    { gp: 'start', gm: 1.5 },
    { gm: 1 },
    'start',
  ];
  for (const cursor of cursors) {
    storage.removeItem(KEY);
    saveList('mixed:all', HOUR, [savedGp(1)], cursor);
    await gamesStart();
    assert.equal(s.error, FIRST_PAGE_ERROR, JSON.stringify(cursor));
    assert.ok(net.urls(GP).length > 0);
  }
});

test('all sources failing on the first page switch to GameArter, which is saved as the backup', async () => {
  net.on(GA, () => ({ games: [gaItem(1), gaItem(2)], next_offset: 48, total: 200 }));
  await gamesStart();
  assert.equal(s.source, 'gamearter');
  assert.deepEqual(s.items.map((g) => g.id), ['ga-arter-1', 'ga-arter-2']);
  assert.equal(s.cursor, 48);
  assert.deepEqual(Object.keys(saved().entries), ['gamearter:all']);
  // The backup list is not shown at start; it serves when loading fails.
  net.on(GP, gpFeed([1]));
  await gamesStart();
  assert.equal(s.source, 'mixed');
  net.off(GP);
  storage.removeItem(KEY);
  saveList('gamearter:all', 7 * HOUR, [{ id: 'ga-arter-9', name: 'Nine', url: 'https://www.gamearter.com/game/arter-9/' }], 96);
  net.off(GA);
  await gamesStart();
  assert.equal(s.source, 'gamearter');
  assert.equal(s.cursor, null);
  assert.equal(s.notice, SAVED_LIST_NOTICE);
});

test('a later page that fails keeps the games and asks for the same page again', async () => {
  net.on(GP, gpFeed([1], gpPage(2))).on(GM, gmFeed(range(1, 24)));
  await gamesStart();
  const shown = s.items.length;
  net.off(GP).off(GM);
  await gamesLoad();
  assert.equal(s.error, MORE_PAGES_ERROR);
  assert.equal(s.items.length, shown);
  assert.deepEqual(s.cursor, { gp: gpPage(2), gm: 2 });
  net.on(GP, gpFeed([2])).on(GM, gmFeed([30]));
  net.requests.length = 0;
  await gamesLoad();
  assert.deepEqual(net.urls(), [gpPage(2), `https://${GM}/feed.php?format=0&num=24&page=2`]);
  assert.equal(s.error, '');
  assert.deepEqual(s.cursor, { gp: null, gm: null });
});

test('a game already in the list is not added again', async () => {
  net.on(GP, gpFeed([1, 2], gpPage(2))).on(GM, gmFeed([]));
  await gamesStart();
  net.on(GP, gpFeed([2, 3, 1]));
  await gamesLoad();
  assert.deepEqual(s.items.map((g) => g.id), ['gp-game-1', 'gp-game-2', 'gp-game-3']);
});

test('pages of dropped items lead to the next page, four passes at most, and are not saved', async () => {
  let page = 0;
  net.on(GP, () => {
    page += 1;
    return { items: [gpItem(page, { orientation: 'portrait' })], next_url: gpPage(page + 1) };
  });
  net.on(GM, () => []);
  await gamesStart();
  assert.equal(net.urls(GP).length, 4);
  assert.deepEqual(s.items, []);
  assert.equal(storage.getItem(KEY), null);
  assert.equal(s.error, '');
  assert.deepEqual(s.cursor, { gp: gpPage(5), gm: null });
});

test('a late answer for a category left behind changes nothing', async () => {
  let release;
  net.on(GP, (url) => (url.searchParams.get('category') === 'puzzle'
    ? { items: [gpItem(7)] }
    : new Promise((resolve) => { release = () => resolve({ items: [gpItem(1)], next_url: gpPage(2) }); })));
  net.on(GM, () => []);
  const first = gamesStart();
  s.cat = 'puzzle';
  await gamesStart();
  assert.deepEqual(s.items.map((g) => g.id), ['gp-game-7']);
  const rendersBefore = renders.length;
  release();
  await first;
  assert.deepEqual(s.items.map((g) => g.id), ['gp-game-7']);
  assert.equal(s.cat, 'puzzle');
  assert.equal(renders.length, rendersBefore);
  assert.deepEqual(Object.keys(saved().entries), ['mixed:puzzle']);
});

test('a load asked for while one runs is ignored', async () => {
  let release;
  net.on(GP, () => new Promise((resolve) => { release = () => resolve({ items: [gpItem(1)] }); }));
  net.on(GM, () => []);
  const running = gamesStart();
  await gamesLoad();
  await new Promise((r) => setImmediate(r));
  assert.equal(net.urls(GP).length, 1);
  release();
  await running;
  assert.equal(s.items.length, 1);
});

test('source filters: one source asked, its own saved list, no GameArter fallback', async () => {
  s.srcFilter = 'gamemonetize';
  s.cat = 'strategy';
  await gamesStart();
  assert.deepEqual(net.urls(), []);
  assert.deepEqual(s.items, []);
  assert.equal(s.error, '');
  assert.deepEqual(s.cursor, { gp: null, gm: null });

  s.srcFilter = 'gamepix';
  s.cat = 'all';
  await gamesStart();
  assert.deepEqual(net.urls(), [gpPage(1)]);
  assert.equal(s.error, FIRST_PAGE_ERROR);
  net.on(GP, gpFeed([1]));
  await gamesStart();
  assert.deepEqual(Object.keys(saved().entries), ['gamepix:all']);
});

test('a damaged or foreign cache counts as empty, and a full storage is skipped', async () => {
  for (const text of ['{', '[]', '{"entries":[]}', '{"entries":{"mixed:all":"x"}}', 'null']) {
    storage.setItem(KEY, text);
    net.on(GP, gpFeed([1])).on(GM, gmFeed([]));
    await gamesStart();
    assert.deepEqual(s.items.map((g) => g.id), ['gp-game-1'], text);
  }
  storage.removeItem(KEY);
  storage.setItem('talvio_games_cache_v1', JSON.stringify({ entries: { 'mixed:all': { ts: Date.now(), items: [savedGp(1)], cursor: { gp: null, gm: null } } } }));
  storage.failWrites = true;
  net.on(GP, gpFeed([3]));
  await gamesStart();
  assert.deepEqual(s.items.map((g) => g.id), ['gp-game-3']);
  assert.equal(storage.getItem(KEY), null);
  assert.ok(storage.getItem('talvio_games_cache_v1'));
});
