'use strict';
// The dashboard with the games page switched on for a test: the page's
// settings module is served with the build switches turned on (the shipped
// file stays as it is), and the three game feeds and their image hosts are
// answered by the test. Every request that leaves the static server is
// recorded.

const assert = require('node:assert/strict');
const { useServedBrowser } = require('./lib/browser');
const { FakeBridge } = require('./lib/fake-bridge');
const { FakeStore } = require('./lib/fake-store');
const { FakeWindows } = require('./lib/fake-windows');
const { Dashboard } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');

const HOSTS = {
  gamepixFeed: 'feeds.gamepix.com',
  gamepixImages: 'img.gamepix.com',
  gamemonetize: 'gamemonetize.com',
  gamemonetizeImages: 'img.gamemonetize.com',
  gamearter: 'www.gamearter.com',
};
const GAME_HOSTS = [...Object.values(HOSTS), 'play.gamepix.com', 'html5.gamemonetize.co', 'talvio.app'];

// A 1 x 1 PNG for thumbnails that load.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

function token(n) {
  return String(n).padStart(32, 'a');
}

function gpItem(n, extra = {}) {
  return {
    namespace: `gp-${n}`, title: `Pix ${n}`, url: `https://play.gamepix.com/gp-${n}/`, category: 'arcade',
    image: `https://img.gamepix.com/${n}.png`, orientation: 'landscape', quality_score: 0.9, ...extra,
  };
}

function gmItem(n, extra = {}) {
  return {
    title: `Monetize ${n}`, url: `https://html5.gamemonetize.co/${token(n)}/`, category: 'Arcade',
    thumb: `https://img.gamemonetize.com/${n}.jpg`, width: 800, height: 600, ...extra,
  };
}

function gaItem(n, extra = {}) {
  return { slug: `arter-${n}`, name: `Arter ${n}`, categories: ['board-game'], platforms: { desktop: true }, ...extra };
}

// Answers of the feeds, by host: (url: URL) => JSON body, { status }, or
// 'fail' (the connection fails). Unset hosts fail.
class FakeGameFeeds {
  constructor() {
    this.handlers = new Map();
    this.requests = [];
  }
  on(host, handler) {
    this.handlers.set(host, handler);
    return this;
  }
  off(host) {
    this.handlers.delete(host);
    return this;
  }
  feedRequests(host) {
    return this.requests.filter((r) => new URL(r.url).hostname === host);
  }
  async answer(route) {
    const request = route.request();
    const url = new URL(request.url());
    this.requests.push({ url: url.href, referer: request.headers().referer ?? null, type: request.resourceType() });
    const handler = this.handlers.get(url.hostname);
    const answer = handler ? await handler(url) : 'fail';
    if (answer === 'fail') return route.abort('connectionrefused');
    const headers = { 'access-control-allow-origin': '*' };
    if (Buffer.isBuffer(answer)) return route.fulfill({ status: 200, headers, contentType: 'image/png', body: answer });
    if (answer && answer.status) return route.fulfill({ status: answer.status, headers, body: '' });
    return route.fulfill({ status: 200, headers, contentType: 'application/json', body: JSON.stringify(answer) });
  }
}

function useGamesDashboard() {
  const env = useServedBrowser();

  // options: gamemonetize (switch, default true), cache (text stored under
  // the games cache key before the page loads), withBridge (default true).
  return async function openGamesDashboard(t, options = {}) {
    const { gamemonetize = true, cache = null, withBridge = true } = options;
    const bridge = new FakeBridge();
    const store = FakeStore.holding({ favorites: {}, welcomeSeen: true });
    store.install(bridge);
    new FakeWindows().install(bridge);
    const feeds = new FakeGameFeeds();
    const context = await env.browser.newContext({ viewport: { width: 1440, height: 900 } });
    // The games switch is flipped in its module, so these pages load as module files.
    const server = env.sourceServer;
    const outside = [];
    context.on('request', (request) => {
      if (!request.url().startsWith(server.url)) outside.push(request.url());
    });
    await context.route(new URL('dashboard/settings.js', server.url).href, async (route) => {
      const response = await route.fetch();
      const source = (await response.text())
        .replace('export const GAMES_ENABLED = false;', 'export const GAMES_ENABLED = true;')
        .replace('export const GAMEMONETIZE_ENABLED = false;', `export const GAMEMONETIZE_ENABLED = ${gamemonetize};`);
      assert.match(source, /export const GAMES_ENABLED = true;/, 'the games switch was not found');
      await route.fulfill({ response, body: source });
    });
    for (const host of GAME_HOSTS) await context.route(`https://${host}/**`, (route) => feeds.answer(route));
    if (cache !== null) {
      await context.addInitScript((text) => {
        if (!sessionStorage.getItem('gamesCacheSeeded')) {
          localStorage.setItem('talvio_games_cache_v2', text);
          sessionStorage.setItem('gamesCacheSeeded', '1');
        }
      }, cache);
    }
    const page = await context.newPage();
    const dash = new Dashboard({ env, server, context, page, bridge, store, windows: null, outside });
    dash.feeds = feeds;
    if (withBridge) await bridge.attach(page);
    else await page.addInitScript(() => localStorage.setItem('talvioWelcomeSeen', '1'));
    await page.goto(new URL('index.html', server.url).href);
    t.after(async () => {
      await context.close();
      assert.deepEqual(dash.errors.map(String), [], 'uncaught errors in the page');
    });
    await dash.ready();
    return dash;
  };
}

// Waits until the games page has finished loading.
async function gamesIdle(dash) {
  await waitFor(() => dash.page.evaluate(() => {
    const status = document.getElementById('gamesStatus');
    return status && status.textContent !== 'Loading games…';
  }), { what: 'the games list to load' });
}

function gamesView(dash) {
  return dash.page.evaluate(() => {
    const text = (sel) => document.querySelector(sel)?.textContent ?? null;
    const tiles = [...document.querySelectorAll('#gamesGrid .game-tile')].map((tile) => ({
      title: tile.title,
      src: tile.querySelector('.game-src').textContent,
      letter: tile.querySelector('.game-icon').textContent,
      img: tile.querySelector('.game-icon img')?.getAttribute('src') ?? null,
      name: tile.querySelector('.game-name').textContent,
      cat: tile.querySelector('.game-cat').textContent,
    }));
    return {
      shown: document.getElementById('gamesView').classList.contains('show'),
      note: text('#gamesNote'),
      notice: text('#gamesNotice'),
      status: text('#gamesStatus'),
      statusError: Boolean(document.querySelector('#gamesStatus.error')),
      more: text('#gamesMore'),
      retry: text('#gamesRetry'),
      chips: [...document.querySelectorAll('.games-chip')].map((c) => c.dataset.cat + (c.classList.contains('active') ? '*' : '')),
      sources: [...document.querySelectorAll('.games-srcchip')].map((c) => c.dataset.src + (c.classList.contains('active') ? '*' : '')),
      sourceRow: Boolean(document.querySelector('.games-source-row')),
      tiles,
    };
  });
}

module.exports = { useGamesDashboard, gamesIdle, gamesView, gpItem, gmItem, gaItem, token, HOSTS, GAME_HOSTS, PIXEL };
