// Fetching feed pages: addresses asked, shapes accepted, next pages, the
// mixed page of two sources and the time-out.
import assert from 'node:assert/strict';
import { mock, test } from 'node:test';

import { gaItem, gmItem, gpItem, installGlobals, range, useSwitches } from './games-fixture.mjs';

useSwitches({ GAMES_ENABLED: true, GAMEMONETIZE_ENABLED: true });
const feeds = await import('../../frontend/dashboard/games/feeds.js');
const {
  gamePixNextUrl, gamesCursorMore, gamesFetchJson, gamesPageGameArter, gamesPageGameMonetize, gamesPageGamePix,
  gamesPageMixed,
} = feeds;

const GP = 'feeds.gamepix.com';
const GM = 'gamemonetize.com';
const GA = 'www.gamearter.com';
const SID = 'TLV7Q';
const feedPage = (page, sid = SID) => `https://${GP}/v2/json?sid=${sid}&order=quality&pagination=24&page=${page}`;

test('gamePixNextUrl', () => {
  const current = feedPage(3);
  const cases = [
    [feedPage(4), feedPage(4)],
    [feedPage(3), null],
    [feedPage(1), null],
    [feedPage(4, 'OTHER'), null],
    [feedPage(4).replace(GP, 'evil.example'), null],
    [feedPage(4).replace('https:', 'http:'), null],
    [feedPage(4).replace(GP, GP + ':8443'), null],
    [feedPage(4).replace('/v2/json', '/v1/json'), null],
    [feedPage(4).replace('page=4', 'page=four'), null],
    [feedPage(4).replace('&page=4', ''), null],
    [`https://${GP}/v2/json?page=5&sid=${SID}`, `https://${GP}/v2/json?page=5&sid=${SID}`],
    [null, null], [42, null], ['', null],
  ];
  for (const [next, expected] of cases) assert.equal(gamePixNextUrl(next, current), expected, String(next));
  // An address without a page counts as page 1.
  assert.equal(gamePixNextUrl(feedPage(2), `https://${GP}/v2/json?sid=${SID}`), feedPage(2));
  assert.equal(gamePixNextUrl(feedPage(1), `https://${GP}/v2/json?sid=${SID}`), null);
});

test('GamePix pages: first address, items, next page, wrong shapes', async () => {
  const { feeds: net } = installGlobals();
  net.on(GP, () => ({ items: [gpItem(1), gpItem(2, { orientation: 'portrait' }), 'junk'], next_url: feedPage(2) }));
  const page = await gamesPageGamePix('puzzle', null, 24);
  assert.deepEqual(page.items.map((g) => g.id), ['gp-game-1']);
  assert.equal(page.next, feedPage(2));
  assert.deepEqual(net.urls(), [feedPage(1) + '&category=puzzle']);
  assert.deepEqual(net.requests[0].options.credentials, 'omit');
  assert.deepEqual(net.requests[0].options.referrerPolicy, 'no-referrer');
  await gamesPageGamePix('all', feedPage(2), 24);
  assert.equal(net.urls()[1], feedPage(2));
  for (const body of [[], { items: 'x' }, null, 'text', { next_url: feedPage(2) }]) {
    net.on(GP, () => body);
    await assert.rejects(gamesPageGamePix('all', null, 24), /unexpected feed/, JSON.stringify(body));
  }
  net.on(GP, () => new Response('nope', { status: 503 }));
  await assert.rejects(gamesPageGamePix('all', null, 24), /HTTP 503/);
  net.on(GP, () => new Response('{not json', { status: 200 }));
  await assert.rejects(gamesPageGamePix('all', null, 24));
});

test('a giant feed is read only as far as asked', async () => {
  const { feeds: net } = installGlobals();
  net.on(GP, () => ({ items: range(1, 5000).map((n) => gpItem(n)) }));
  const page = await gamesPageGamePix('all', null, 24);
  assert.equal(page.items.length, 24);
  assert.equal(page.next, null);
});

test('GameMonetize pages: address, 24 continue, 23 end, page 2000 is the last', async () => {
  const { feeds: net } = installGlobals();
  const cases = [
    // [category, page, items answered, next]
    ['all', 1, 24, 2], ['all', 1, 23, null], ['puzzle', 7, 24, 8], ['all', 1999, 24, 2000], ['all', 2000, 24, null],
    ['all', 1, 0, null],
  ];
  for (const [category, pageNo, count, next] of cases) {
    net.requests.length = 0;
    net.on(GM, () => range(1, count).map((n) => gmItem(n, { category: 'Girls' })));
    const page = await gamesPageGameMonetize(category, pageNo);
    assert.equal(page.next, next, `${category} ${pageNo} ${count}`);
    // "Girls" is listed only when a category is asked.
    assert.equal(page.items.length, category === 'all' ? 0 : count);
    const expected = `https://${GM}/feed.php?format=0&num=24&page=${pageNo}` +
      (category === 'all' ? '' : '&category=13');
    assert.deepEqual(net.urls(), [expected]);
  }
  net.requests.length = 0;
  for (const category of ['strategy', 'simulation']) {
    assert.deepEqual(await gamesPageGameMonetize(category, 1), { items: [], next: null });
  }
  assert.deepEqual(net.urls(), []);
  net.on(GM, () => ({ items: [] }));
  await assert.rejects(gamesPageGameMonetize('all', 1), /unexpected feed/);
  net.on(GM, () => new Response('slow down', { status: 429 }));
  await assert.rejects(gamesPageGameMonetize('all', 1), /HTTP 429/);
  net.on(GM, () => range(1, 24).map((n) => gmItem(n)));
  await gamesPageGameMonetize('action', 1);  // GameMonetize's id of "action" is 0
  assert.match(net.urls().at(-1), /&category=0$/);
});

test('GameArter pages: offset, next offset rule', async () => {
  const { feeds: net } = installGlobals();
  const cases = [
    // [cursor, answer, next]
    [null, { next_offset: 48, total: 100 }, 48],
    [48, { next_offset: 96, total: 100 }, 96],
    [48, { next_offset: 100, total: 100 }, null],
    [48, { next_offset: 48, total: 100 }, null],
    [48, { next_offset: '96', total: 100 }, null],
    [0, { next_offset: 48 }, null],
    [0, { next_offset: 48, total: '200' }, 48],
  ];
  for (const [cursor, answer, next] of cases) {
    net.on(GA, () => ({ games: [gaItem(1)], ...answer }));
    const page = await gamesPageGameArter('puzzle', cursor);
    assert.equal(page.next, next, JSON.stringify([cursor, answer]));
    assert.equal(net.urls().at(-1), `https://${GA}/api/v1/catalog/games?limit=48&offset=${cursor ?? 0}&category=puzzle`);
  }
  net.on(GA, () => ({ items: [] }));
  await assert.rejects(gamesPageGameArter('all', null), /unexpected feed/);
});

test('mixed pages interleave one for one and keep a failed source\'s cursor', async () => {
  const { feeds: net } = installGlobals();
  net.on(GP, () => ({ items: range(1, 3).map((n) => gpItem(n)), next_url: feedPage(2) }));
  net.on(GM, () => range(1, 24).map((n) => gmItem(n)));
  const both = await gamesPageMixed('all', { gp: 'start', gm: 1 });
  assert.deepEqual(both.items.slice(0, 8).map((g) => g.name), [
    'GamePix 1', 'GameMonetize 1', 'GamePix 2', 'GameMonetize 2', 'GamePix 3', 'GameMonetize 3', 'GameMonetize 4',
    'GameMonetize 5',
  ]);
  assert.equal(both.items.length, 27);
  assert.deepEqual(both.cursor, { gp: feedPage(2), gm: 2 });

  net.off(GP);
  const gmOnly = await gamesPageMixed('all', { gp: feedPage(2), gm: 2 });
  assert.equal(gmOnly.items.every((g) => g.src === 'gamemonetize'), true);
  assert.deepEqual(gmOnly.cursor, { gp: feedPage(2), gm: 3 });

  net.requests.length = 0;
  const unwanted = await gamesPageMixed('all', { gp: null, gm: 3 });
  assert.deepEqual(net.urls(GP), []);
  assert.deepEqual(unwanted.cursor, { gp: null, gm: 4 });

  net.off(GM);
  await assert.rejects(gamesPageMixed('all', { gp: 'start', gm: 1 }), /fetch failed/);
  net.on(GP, () => new Response('', { status: 500 }));
  await assert.rejects(gamesPageMixed('all', { gp: 'start', gm: 1 }), /HTTP 500/);  // GamePix's failure is told
  net.requests.length = 0;
  await gamesPageMixed('strategy', { gp: 'start', gm: 1 }).catch(() => {});
  assert.deepEqual(net.urls(GM), []);
});

test('gamesCursorMore', () => {
  const cases = [
    ['gamearter', 48, true], ['gamearter', 0, true], ['gamearter', null, false], ['gamearter', undefined, false],
    ['mixed', { gp: null, gm: null }, false], ['mixed', { gp: 'start', gm: null }, true],
    ['mixed', { gp: null, gm: 5 }, true], ['mixed', null, false],
  ];
  for (const [source, cursor, more] of cases) assert.equal(gamesCursorMore(source, cursor), more, JSON.stringify(cursor));
});

test('a feed request is aborted after 12 seconds and its timer always cleared', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { feeds: net } = installGlobals();
  let signal = null;
  net.on(GP, (url, options) => new Promise((_, reject) => {
    signal = options.signal;
    options.signal.addEventListener('abort', () => reject(options.signal.reason));
  }));
  const pending = gamesFetchJson(feedPage(1));
  let settled = false;
  pending.catch(() => {}).finally(() => { settled = true; });
  const drainMicrotasks = () => new Promise((resolve) => setImmediate(resolve));
  await drainMicrotasks();
  assert.ok(signal, 'the request was made with a signal');
  t.mock.timers.tick(11999);
  await drainMicrotasks();
  assert.equal(signal.aborted, false, 'not aborted before 12 s');
  assert.equal(settled, false);
  t.mock.timers.tick(1);
  assert.equal(signal.aborted, true, 'aborted at 12 s');
  await assert.rejects(pending, { name: 'AbortError' });

  const cleared = mock.method(globalThis, 'clearTimeout');
  net.on(GP, () => ({ items: [] }));
  await gamesFetchJson(feedPage(1));
  net.on(GP, () => new Response('', { status: 404 }));
  await assert.rejects(gamesFetchJson(feedPage(1)), /HTTP 404/);
  assert.equal(cleared.mock.callCount(), 2);
});
