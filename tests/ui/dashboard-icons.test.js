'use strict';
// Icons of own links in the page: the site's own icon first, the favicon
// service once as fallback, its 16-pixel globe counted as a failure, and a
// remembered outcome that spares requests on the next redraw.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');

const openDashboard = useDashboard();

const svg = (px) => `<svg xmlns="http://www.w3.org/2000/svg" width="${px}" height="${px}"><rect width="${px}" height="${px}" fill="#369"/></svg>`;
const own = (id, url) => ({ id, name: id, url, type: 'website' });

test('own-link icons fall back once and remember what the favicon service answered', async (t) => {
  const state = { favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: { v: 2, left: [], right: [{ id: 'row-r', name: 'Mine', collapsed: false, slots: [
      own('globe', 'https://globe.example/'), own('svc', 'https://svc.example/'), own('bin', 'https://bin.example/'),
    ] }] } };
  // The sites' own /favicon.ico requests bypass routing in Chromium; no host
  // resolves here, so each of them fails, and the page's timing entries show them.
  // The route is in place before the page's first request, so each is seen once.
  const asked = [];
  const answer = (route) => {
    const url = new URL(route.request().url());
    asked.push(url.hostname === 'www.google.com' ? 'service:' + url.searchParams.get('domain') : url.hostname + url.pathname);
    if (url.hostname === 'www.google.com') {
      // The service's generic globe is 16 pixels wide.
      const domain = url.searchParams.get('domain');
      if (domain === 'bin.example') return route.fulfill({ status: 404, body: '' });
      return route.fulfill({ contentType: 'image/svg+xml', body: svg(domain === 'globe.example' ? 16 : 64) });
    }
    return route.fulfill({ status: 404, body: '' });
  };
  const dash = await openDashboard(t, { store: FakeStore.holding(state),
                                        beforeLoad: (context) => context.route(/^https:\/\//, answer) });

  const icons = () => dash.page.$$eval('.favorite-slot.filled .favorite-icon', (els) => els.map((el) => {
    const img = el.querySelector('img');
    const letter = el.querySelector('.tool-icon-fallback');
    return img && img.complete && img.naturalWidth > 0 ? new URL(img.src).hostname : `letter ${letter.textContent}:${letter.style.display}`;
  }));
  await dash.page.waitForFunction(() => document.querySelectorAll('.favorite-slot.filled .tool-icon-img').length === 1);
  assert.deepEqual(await icons(), ['letter G:', 'www.google.com', 'letter B:']);
  assert.deepEqual(asked.sort(), ['service:bin.example', 'service:globe.example', 'service:svc.example']);
  // Chromium may fetch the test server's own /favicon.ico for the tab; only
  // the page's requests to other sites count here.
  const ownTries = await dash.page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => e.name).filter((n) => !n.startsWith(location.origin) && n.endsWith('/favicon.ico')).sort());
  assert.deepEqual(ownTries, ['https://bin.example/favicon.ico', 'https://globe.example/favicon.ico',
    'https://svc.example/favicon.ico']);

  // A redraw asks nothing of hosts that failed, and only the service for the host it answered.
  asked.length = 0;
  await dash.page.evaluate(() => performance.clearResourceTimings());
  await dash.act(() => dash.slot('right', 0, 2).locator('.remove-btn-fav').click({ force: true }));
  await dash.page.waitForFunction(() => document.querySelectorAll('.favorite-slot.filled .tool-icon-img').length === 1);
  assert.deepEqual(await icons(), ['letter G:', 'www.google.com']);
  assert.deepEqual(asked.filter((a) => a !== 'service:svc.example'), []);
  const again = await dash.page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => e.name).filter((n) => !n.startsWith(location.origin)));
  assert.deepEqual(again.filter((n) => !n.includes('domain=svc.example')), []);
});
