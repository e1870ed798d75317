'use strict';
// The shipped build: the games page does not exist and nothing is ever asked
// of a game service.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { GAME_HOSTS } = require('./games-fixture');

const openDashboard = useDashboard();

test('no games entries, no games page, no request to any game host', async (t) => {
  // The games module is called directly, so the page loads as module files.
  const dash = await openDashboard(t, { store: FakeStore.holding({ favorites: {}, welcomeSeen: true }), pages: 'sources' });
  assert.equal(await dash.page.locator('#gamesBtn, #gamesItem').count(), 0);
  // Even a direct call opens nothing and fetches nothing.
  await dash.page.evaluate(async () => (await import('./dashboard/games/page.js')).showGames());
  await dash.page.click('#sidebarToggle');
  await dash.settle();
  assert.equal(await dash.page.evaluate(() => document.getElementById('gamesView').classList.contains('show')), false);
  assert.equal(await dash.page.evaluate(() => document.getElementById('gamesView').childElementCount), 0);
  assert.equal(await dash.page.locator('link[href$="games.css"]').count(), 0);
  const games = dash.outside.filter((url) => GAME_HOSTS.includes(new URL(url).hostname));
  assert.deepEqual(games, []);
  assert.equal(await dash.page.evaluate(() => localStorage.getItem('talvio_games_cache_v2')), null);
});
