'use strict';
// Icons of own links in the page: asked of the program (fetch_icon, which
// sends no cookie or referrer), the site's own icon first, the favicon
// service once as fallback, its 16-pixel globe counted as a failure, a
// remembered outcome that spares requests on the next redraw, a loaded icon
// kept in local storage so that a later start asks nobody, icons out of view
// asked for only when they come near it, and a few at a time.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');

const openDashboard = useDashboard();

const svg = (px) => `<svg xmlns="http://www.w3.org/2000/svg" width="${px}" height="${px}"><rect width="${px}" height="${px}" fill="#369"/></svg>`;
const svgData = (px) => 'data:image/svg+xml;base64,' + Buffer.from(svg(px)).toString('base64');
const own = (id, url) => ({ id, name: id, url, type: 'website' });
const SERVICE = 'https://www.google.com/s2/favicons';

const state = { favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
  layout: { v: 2, left: [], right: [{ id: 'row-r', name: 'Mine', collapsed: false, slots: [
    own('globe', 'https://globe.example/'), own('svc', 'https://svc.example/'), own('bin', 'https://bin.example/'),
  ] }] } };

// What the program answers: no site has its own icon; the service has a real
// one for svc.example, its 16-pixel globe for globe.example, nothing for bin.
const answerIcons = { fetch_icon: ({ url }) => {
  const address = new URL(url);
  if (url.startsWith(SERVICE)) {
    const domain = address.searchParams.get('domain');
    if (domain === 'bin.example') throw 'fetch_icon: HTTP 404';
    return svgData(domain === 'globe.example' ? 16 : 64);
  }
  throw 'fetch_icon: HTTP 404';
} };

const asked = (dash) => dash.bridge.callsOf('fetch_icon').map(({ url }) => {
  const address = new URL(url);
  return url.startsWith(SERVICE) ? 'service:' + address.searchParams.get('domain') : address.hostname + address.pathname;
});

const icons = (dash) => dash.page.$$eval('.favorite-slot.filled .favorite-icon', (els) => els.map((el) => {
  const img = el.querySelector('img');
  const letter = el.querySelector('.tool-icon-fallback');
  if (img && img.complete && img.naturalWidth > 0) return img.src.startsWith('data:') ? `data ${img.naturalWidth}` : img.src;
  return `letter ${letter.textContent}:${letter.style.display}`;
}));

const settled = (dash, count) => dash.page.waitForFunction((n) =>
  [...document.querySelectorAll('.favorite-slot.filled .tool-icon-img')].filter((i) => i.complete && i.naturalWidth).length === n
  && document.querySelectorAll('.favorite-slot.filled .tool-icon-img').length === n, count);

test('own-link icons come through the program, fall back once and remember what the service answered', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(state), handlers: answerIcons });
  await settled(dash, 1);

  assert.deepEqual(await icons(dash), ['letter G:', 'data 64', 'letter B:']);
  assert.deepEqual(asked(dash).sort(), ['bin.example/favicon.ico', 'globe.example/favicon.ico', 'service:bin.example',
    'service:globe.example', 'service:svc.example', 'svc.example/favicon.ico']);
  assert.deepEqual(dash.outside, [], 'the page itself asked no site for anything');

  // A redraw asks nothing: the failed hosts are remembered, the loaded icon is kept.
  dash.bridge.clearCalls();
  await dash.act(() => dash.slot('right', 0, 2).locator('.remove-btn-fav').click({ force: true }));
  await settled(dash, 1);
  assert.deepEqual(await icons(dash), ['letter G:', 'data 64']);
  assert.deepEqual(asked(dash), []);
});

test('a loaded own-link icon is kept, so a later start asks nobody for it', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(state), handlers: answerIcons });
  await settled(dash, 1);
  const kept = await dash.page.evaluate(() => JSON.parse(localStorage.getItem('talvioIconCache')));
  assert.deepEqual(Object.keys(kept), ['svc.example']);
  assert.match(kept['svc.example'], /^data:image\/svg\+xml;base64,/);

  // The next start of the page: svc.example's icon shows at once; only the
  // hosts that had none are asked again.
  dash.bridge.clearCalls();
  await dash.page.reload();
  await dash.ready();
  await settled(dash, 1);
  assert.deepEqual(await icons(dash), ['letter G:', 'data 64', 'letter B:']);
  assert.ok(!asked(dash).some((what) => what.includes('svc.example')), asked(dash).join());
  assert.deepEqual(dash.outside, []);
});

test('outside the program a page loads own-link icons itself', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(state), withBridge: false, local: JSON.stringify(state) });
  await dash.page.waitForFunction(() => document.querySelectorAll('.favorite-slot.filled .tool-icon-fallback').length === 3);
  await dash.page.waitForFunction(() => [...document.images].every((i) => i.complete));
  // (Chromium reports the sites' own /favicon.ico tries only in its timing
  // entries; the service fallback that follows each shows as a request.)
  assert.ok(dash.outside.includes(`${SERVICE}?domain=svc.example&sz=64`), dash.outside.join('\n'));
  assert.deepEqual(dash.bridge.calls, []);
});

test('an own link further down is asked for only when it comes near the view', async (t) => {
  const rows = [{ id: 'row-0', name: 'Near', collapsed: false, slots: [own('svc', 'https://svc.example/')] }];
  for (let i = 1; i <= 12; i++) rows.push({ id: `row-${i}`, name: `Row ${i}`, collapsed: false, slots: [null] });
  rows.push({ id: 'row-far', name: 'Far', collapsed: false, slots: [own('far', 'https://far.example/')] });
  const far = { ...state, layout: { v: 2, left: [], right: rows } };
  const dash = await openDashboard(t, { store: FakeStore.holding(far), handlers: answerIcons });
  // svc.example's icon took two answers and a load, frames after every tile
  // was first checked against the view.
  await dash.page.waitForFunction(() => [...document.querySelectorAll('.favorite-slot.filled .tool-icon-img')]
    .some((i) => i.complete && i.naturalWidth > 0));
  assert.deepEqual(asked(dash).sort(), ['service:svc.example', 'svc.example/favicon.ico']);
  const farTile = dash.page.locator('.favorite-slot.filled', { hasText: 'far' });
  assert.equal(await farTile.evaluate((slot) => slot.getBoundingClientRect().top > innerHeight + 200), true,
    'the far row starts out of view');

  await farTile.scrollIntoViewIfNeeded();
  await dash.page.waitForFunction(() => {
    const slot = [...document.querySelectorAll('.favorite-slot.filled')].find((s) => s.textContent.includes('far'));
    const img = slot && slot.querySelector('img');
    return img && img.complete && img.naturalWidth === 64;
  });
  assert.deepEqual(asked(dash).filter((what) => what.includes('far.example')), ['far.example/favicon.ico', 'service:far.example']);
});

test('a few icons are asked for at a time, the next when one is answered', async (t) => {
  const links = Array.from({ length: 10 }, (_, i) => own(`s${i}`, `https://s${i}.example/`));
  const many = { ...state, layout: { v: 2, left: [], right: [
    { id: 'row-a', name: 'A', collapsed: false, slots: links.slice(0, 5) },
    { id: 'row-b', name: 'B', collapsed: false, slots: links.slice(5) },
  ] } };
  const held = [];
  const hold = () => new Promise((resolve, reject) => held.push(() => reject('fetch_icon: HTTP 404')));
  // (Not ready: that waits for every call to be answered.)
  const dash = await openDashboard(t, { store: FakeStore.holding(many), handlers: { fetch_icon: hold }, ready: false });
  await waitFor(() => dash.bridge.countOf('fetch_icon') >= 6, { what: 'the first icons asked for' });
  // Answering one lets exactly one more start; without a limit all ten were asked at once.
  held.shift()();
  await waitFor(() => dash.bridge.countOf('fetch_icon') >= 7, { what: 'the next icon asked for' });
  assert.equal(dash.bridge.countOf('fetch_icon'), 7);
  // The rest fail at once: every tile ends as its letter, no call left open.
  dash.bridge.handle('fetch_icon', () => { throw 'fetch_icon: HTTP 404'; });
  while (held.length) held.shift()();
  await dash.page.waitForFunction(() => document.querySelectorAll('.favorite-slot.filled img').length === 0);
  assert.equal(dash.bridge.countOf('fetch_icon'), 20);
});

test('a redraw while an icon is on its way waits for the same answer', async (t) => {
  const two = { ...state, layout: { v: 2, left: [], right: [{ id: 'row-r', name: 'Mine', collapsed: false, slots: [
    own('svc', 'https://svc.example/'), own('other', 'https://other.example/'),
  ] }] } };
  const held = new Map();
  const hold = ({ url }) => new Promise((resolve) => held.set(url, resolve));
  const dash = await openDashboard(t, { store: FakeStore.holding(two), handlers: { fetch_icon: hold }, ready: false });
  const svcIcon = 'https://svc.example/favicon.ico';
  await waitFor(() => held.has(svcIcon), { what: 'the icon asked for' });
  // The person removes the other link: the row is drawn again, svc.example's tile anew.
  // (Not dash.act: that waits for every call to be answered.)
  await dash.slot('right', 0, 1).locator('.remove-btn-fav').click({ force: true });
  await dash.page.waitForFunction(() => document.querySelectorAll('.favorite-slot.filled').length === 1);
  await dash.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  held.get(svcIcon)(svgData(64));
  for (const [url, answer] of held) if (url !== svcIcon) answer(svgData(64));
  await settled(dash, 1);
  assert.deepEqual(asked(dash).filter((what) => what.startsWith('svc.example')), ['svc.example/favicon.ico']);
});
