'use strict';
// The games page with the games switched on and the three feeds answered by
// the test: drawing, chips, status texts, paging, saved lists, opening games.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  useGamesDashboard, gamesIdle, gamesView, gpItem, gmItem, gaItem, token, HOSTS, PIXEL,
} = require('./games-fixture');

const { waitFor } = require('./lib/harness');

const openGamesDashboard = useGamesDashboard();
const range = (from, count) => Array.from({ length: count }, (_, i) => from + i);
const gpNext = (page) => `https://${HOSTS.gamepixFeed}/v2/json?sid=TLV7Q&order=quality&pagination=24&page=${page}`;

async function openGames(dash, how = '#gamesBtn') {
  await dash.page.click(how);
  await gamesIdle(dash);
  return gamesView(dash);
}

async function press(dash, selector) {
  await dash.page.click(selector);
  await gamesIdle(dash);
  return gamesView(dash);
}

function bothFeeds(dash, { gp = [1, 2], gm = range(1, 3), next = null } = {}) {
  dash.feeds
    .on(HOSTS.gamepixFeed, () => ({ items: gp.map((n) => gpItem(n)), next_url: next }))
    .on(HOSTS.gamemonetize, () => gm.map((n) => gmItem(n)))
    .on(HOSTS.gamepixImages, () => PIXEL)
    .on(HOSTS.gamemonetizeImages, () => PIXEL);
}

test('the page draws the mixed list with chips, the source row and tiles', async (t) => {
  const dash = await openGamesDashboard(t);
  bothFeeds(dash, { gp: [1, 2], gm: [1] });
  dash.feeds.on(HOSTS.gamepixFeed, () => ({
    items: [gpItem(1, { title: '<img src=x onerror="window.__hacked=1">', category: 'board-game' }), gpItem(2, { image: 'https://img.gamepix.com/broken.png' })],
  }));
  dash.feeds.on(HOSTS.gamepixImages, (url) => (url.pathname === '/broken.png' ? { status: 404 } : PIXEL));
  const view = await openGames(dash);
  assert.equal(view.shown, true);
  assert.equal(await dash.page.locator('.content-wrapper').isVisible(), false);
  assert.equal(view.note, 'Games are provided by GamePix and GameMonetize and may show ads.');
  assert.deepEqual(view.chips, ['all*', 'arcade', 'puzzle', 'action', 'adventure', 'sports', 'racing', 'strategy', 'casual', 'simulation']);
  assert.deepEqual(view.sources, ['all*', 'gamepix', 'gamemonetize']);
  assert.equal(await dash.page.textContent('.games-source-label'), 'Source');
  assert.deepEqual(view.tiles.map((tile) => tile.name), ['<img src=x onerror="window.__hacked=1">', 'Monetize 1', 'Pix 2']);
  assert.deepEqual(view.tiles[0], {
    title: '<img src=x onerror="window.__hacked=1"> (GamePix)', src: 'GamePix', letter: '<',
    img: 'https://img.gamepix.com/1.png', name: '<img src=x onerror="window.__hacked=1">', cat: 'board game',
  });
  assert.equal(view.tiles[1].src, 'GameMonetize');
  assert.equal(await dash.page.evaluate(() => window.__hacked), undefined);
  // Images load lazily, without a referrer; a broken one leaves the letter.
  const img = await dash.page.$eval('#gamesGrid .game-tile img', (el) => [el.loading, el.referrerPolicy, el.alt]);
  assert.deepEqual(img, ['lazy', 'no-referrer', '']);
  await dash.page.waitForFunction(() => document.querySelectorAll('#gamesGrid .game-tile')[2].querySelector('img') === null);
  assert.equal(await dash.page.textContent('#gamesGrid .game-tile:nth-child(3) .game-icon'), 'P');
  const images = dash.feeds.requests.filter((r) => new URL(r.url).hostname.startsWith('img.'));
  assert.ok(images.length >= 2);
  assert.deepEqual(images.map((r) => r.referer), images.map(() => null));
  const feedRequests = dash.feeds.requests.filter((r) => !new URL(r.url).hostname.startsWith('img.'));
  assert.deepEqual(feedRequests.map((r) => r.referer), feedRequests.map(() => null));
  // Back to the dashboard; the side bar item opens the page again.
  await dash.page.click('#gamesBackBtn');
  assert.equal((await gamesView(dash)).shown, false);
  assert.equal(await dash.page.locator('.content-wrapper').isVisible(), true);
  await dash.page.click('#sidebarToggle');
  const again = await openGames(dash, '#gamesItem');
  assert.equal(again.shown, true);
});

test('source chips, the GameMonetize empty category text, and the current chip doing nothing', async (t) => {
  const dash = await openGamesDashboard(t);
  bothFeeds(dash);
  await openGames(dash);
  // Tile images may still be arriving; only feed requests count here.
  const feedCalls = () => dash.feeds.requests.filter((r) => r.type !== 'image').length;
  const before = feedCalls();
  await press(dash, '.games-chip[data-cat="all"]');
  await press(dash, '.games-srcchip[data-src="all"]');
  assert.equal(feedCalls(), before);

  let view = await press(dash, '.games-srcchip[data-src="gamemonetize"]');
  assert.deepEqual(view.sources, ['all', 'gamepix', 'gamemonetize*']);
  assert.ok(view.tiles.every((tile) => tile.src === 'GameMonetize'));
  const gmAsked = dash.feeds.feedRequests(HOSTS.gamemonetize).length;
  view = await press(dash, '.games-chip[data-cat="strategy"]');
  assert.equal(view.status, 'GameMonetize has no games in this category. Try All sources.');
  assert.equal(view.more, null);
  assert.deepEqual(view.tiles, []);
  assert.equal(view.note, 'Games are provided by GameMonetize and may show ads.');
  assert.equal(dash.feeds.feedRequests(HOSTS.gamemonetize).length, gmAsked);

  dash.feeds.on(HOSTS.gamepixFeed, () => ({ items: [] }));
  view = await press(dash, '.games-srcchip[data-src="gamepix"]');
  assert.equal(view.status, 'No games to show here yet.');
});

test('a later page that fails keeps the games; Try again asks for the same page', async (t) => {
  const dash = await openGamesDashboard(t);
  bothFeeds(dash, { gp: [1, 2], gm: [], next: gpNext(2) });
  let view = await openGames(dash);
  assert.equal(view.more, 'Load more');
  dash.feeds.off(HOSTS.gamepixFeed);
  view = await press(dash, '#gamesMore');
  assert.equal(view.status, 'Could not load more games. Try again.');
  assert.equal(view.statusError, true);
  assert.equal(view.retry, 'Try again');
  assert.deepEqual(view.tiles.map((tile) => tile.name), ['Pix 1', 'Pix 2']);
  const failed = dash.feeds.feedRequests(HOSTS.gamepixFeed).at(-1).url;
  assert.equal(failed, gpNext(2));
  dash.feeds.on(HOSTS.gamepixFeed, () => ({ items: [gpItem(3)] }));
  view = await press(dash, '#gamesRetry');
  assert.equal(dash.feeds.feedRequests(HOSTS.gamepixFeed).at(-1).url, failed);
  assert.deepEqual(view.tiles.map((tile) => tile.name), ['Pix 1', 'Pix 2', 'Pix 3']);
  assert.equal(view.more, null);
  assert.equal(view.status, '');
});

test('a first page that cannot be had: the error, then Try again starts the list', async (t) => {
  const dash = await openGamesDashboard(t);
  let view = await openGames(dash);
  assert.equal(view.status, 'Could not load games. Check your connection and try again.');
  assert.equal(dash.feeds.feedRequests(HOSTS.gamearter).length, 1);  // the backup was tried
  dash.feeds.on(HOSTS.gamearter, () => ({ games: [gaItem(1)], next_offset: 48, total: 96 }));
  view = await press(dash, '#gamesRetry');
  assert.deepEqual(view.tiles.map((tile) => [tile.name, tile.src, tile.cat]), [['Arter 1', 'GameArter', 'board game']]);
  assert.equal(view.note, 'Games are provided by GameArter and may show ads.');
  assert.equal(view.more, 'Load more');
});

test('reopening shows the first page again, from the fresh saved list', async (t) => {
  const dash = await openGamesDashboard(t);
  bothFeeds(dash, { gp: [1], gm: [], next: gpNext(2) });
  await openGames(dash);
  dash.feeds.on(HOSTS.gamepixFeed, () => ({ items: [gpItem(2)] }));
  let view = await press(dash, '#gamesMore');
  assert.equal(view.tiles.length, 2);
  await dash.page.click('#gamesBackBtn');
  const asked = dash.feeds.feedRequests(HOSTS.gamepixFeed).length;
  view = await openGames(dash);
  assert.deepEqual(view.tiles.map((tile) => tile.name), ['Pix 1']);
  assert.equal(view.more, 'Load more');
  assert.equal(dash.feeds.feedRequests(HOSTS.gamepixFeed).length, asked);
});

test('an old saved list is shown with the notice when nothing answers', async (t) => {
  const items = [
    { id: 'gp-1', name: 'Saved Pix', category: 'arcade', url: 'https://play.gamepix.com/gp-1/' },
    { id: 'gm-' + token(1), name: 'Saved Monetize', url: 'https://talvio.app/play/?g=' + token(1) },
    { id: 'ga-x', name: 'Saved Arter', url: 'https://www.gamearter.com/game/x/' },
    { id: 'evil', name: 'Evil', url: 'javascript:alert(1)' },
  ];
  const cache = JSON.stringify({ entries: { 'mixed:all': { ts: Date.now() - 7 * 3600e3, items, cursor: { gp: null, gm: null } } } });
  const dash = await openGamesDashboard(t, { cache });
  const view = await openGames(dash);
  assert.equal(view.notice, 'Could not reach the games list just now — showing your last saved list.');
  assert.deepEqual(view.tiles.map((tile) => tile.name), ['Saved Pix', 'Saved Monetize', 'Saved Arter']);
  assert.equal(view.note, 'Games are provided by GamePix, GameMonetize and GameArter and may show ads.');
  assert.equal(view.more, null);
  assert.equal(view.status, '');
});

test('a tile opens its game through the program; a refusal shows in the banner', async (t) => {
  const dash = await openGamesDashboard(t);
  bothFeeds(dash, { gp: [1], gm: [1] });
  dash.bridge.handle('open_game_window', () => null);
  await openGames(dash);
  await dash.page.click('#gamesGrid .game-tile:nth-child(2)');
  await dash.settle();
  assert.deepEqual(dash.bridge.callsOf('open_game_window'), [
    { game: { id: 'gm-' + token(1), name: 'Monetize 1', url: 'https://talvio.app/play/?g=' + token(1) } },
  ]);
  dash.bridge.rejectNext('open_game_window', "'evil.example' is not a known game host.");
  await dash.page.click('#gamesGrid .game-tile:nth-child(1)');
  await dash.settle();
  assert.equal(await dash.banner(), "Talvio: Could not open that game -- 'evil.example' is not a known game host.");
  assert.ok(dash.logs.some((l) => l.type === 'error' && l.text.startsWith('open_game_window failed:')));
  assert.equal((await gamesView(dash)).tiles.length, 2);
});

test('with GameMonetize off: GamePix alone, no source row, nothing asked of GameMonetize', async (t) => {
  const dash = await openGamesDashboard(t, { gamemonetize: false });
  dash.feeds.on(HOSTS.gamepixFeed, () => new Promise(() => {}));  // never answers
  await dash.page.click('#gamesBtn');
  let view = await gamesView(dash);
  assert.equal(view.status, 'Loading games…');
  assert.equal(view.note, 'Games are provided by GamePix and may show ads.');
  assert.equal(view.sourceRow, false);
  assert.deepEqual(view.sources, []);
  bothFeeds(dash, { gp: [1, 2] });
  view = await press(dash, '.games-chip[data-cat="puzzle"]');
  assert.deepEqual(view.tiles.map((tile) => tile.name), ['Pix 1', 'Pix 2']);
  assert.deepEqual(dash.feeds.feedRequests(HOSTS.gamemonetize), []);
  assert.ok(dash.outside.every((url) => !url.includes('gamemonetize')));
});

test('outside the program a tile opens its game in a new browser tab', async (t) => {
  const dash = await openGamesDashboard(t, { withBridge: false });
  bothFeeds(dash, { gp: [1], gm: [] });
  dash.feeds.on('play.gamepix.com', () => ({ status: 204 }));
  await openGames(dash);
  await dash.page.click('#gamesGrid .game-tile');
  const opened = await waitFor(() => dash.feeds.requests.find((r) => r.type === 'document'), { what: 'the game tab' });
  assert.equal(opened.url, 'https://play.gamepix.com/gp-1/');
  assert.equal(opened.referer, null);
  assert.equal(await dash.page.evaluate(() => location.pathname), '/index.html');
  assert.deepEqual(dash.bridge.calls, []);
});
