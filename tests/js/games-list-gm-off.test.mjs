// The games list with GameMonetize switched off: GamePix alone, the GameArter
// backup still, and nothing of GameMonetize from saved lists.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { TOKEN, gaItem, gpItem, installGlobals, useSwitches } from './games-fixture.mjs';

useSwitches({ GAMES_ENABLED: true, GAMEMONETIZE_ENABLED: false });
const { gamesState: s, gamesStart, gamesStartCursor } = await import('../../frontend/dashboard/games/list.js');
const { gamesCacheGet } = await import('../../frontend/dashboard/games/cache.js');

const GP = 'feeds.gamepix.com';
const GA = 'www.gamearter.com';
const KEY = 'talvio_games_cache_v2';
const gpPage = (page) => `https://${GP}/v2/json?sid=TLV7Q&order=quality&pagination=24&page=${page}`;
const gmSaved = { id: 'gm-' + TOKEN, name: 'M', category: 'Arcade', url: 'https://talvio.app/play/?g=' + TOKEN };
const gpSaved = { id: 'snake', name: 'Snake', category: 'arcade', url: 'https://play.gamepix.com/snake' };

let net;
let storage;
beforeEach(() => {
  ({ feeds: net, storage } = installGlobals());
  s.cat = 'all';
  s.srcFilter = 'all';
});

test('only GamePix is asked, and its failure brings GameArter\'s first page', async () => {
  assert.deepEqual(gamesStartCursor(), { gp: 'start', gm: null });
  net.on(GP, () => ({ items: [gpItem(1)] }));
  await gamesStart();
  assert.deepEqual(net.urls(), [gpPage(1)]);
  assert.deepEqual(s.items.map((g) => g.src), ['gamepix']);

  net.off(GP).on(GA, () => ({ games: [gaItem(1)] }));
  net.requests.length = 0;
  s.cat = 'puzzle';
  await gamesStart();
  assert.deepEqual(net.urls().map((u) => new URL(u).hostname), [GP, GA]);
  assert.equal(s.source, 'gamearter');
  assert.deepEqual(s.items.map((g) => g.id), ['ga-arter-1']);
  assert.equal(net.urls().some((u) => u.includes('gamemonetize')), false);
});

test('saved GameMonetize lists and items are ignored', () => {
  const cache = { entries: {
    'gamemonetize:all': { ts: Date.now(), items: [gmSaved], cursor: { gp: null, gm: 2 } },
    'mixed:all': { ts: Date.now(), items: [gmSaved, gpSaved], cursor: { gp: gpPage(2), gm: 2 } },
    'mixed:puzzle': { ts: Date.now(), items: [gmSaved], cursor: { gp: null, gm: 2 } },
  } };
  storage.setItem(KEY, JSON.stringify(cache));
  assert.equal(gamesCacheGet('gamemonetize', 'all'), null);
  assert.equal(gamesCacheGet('mixed', 'puzzle'), null);
  const mixed = gamesCacheGet('mixed', 'all');
  assert.deepEqual(mixed.items.map((g) => g.id), ['snake']);
  assert.deepEqual(mixed.cursor, { gp: gpPage(2), gm: null });
});
