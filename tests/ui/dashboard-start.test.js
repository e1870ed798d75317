'use strict';
// The dashboard's start: what the first start stores, what it draws, which
// copy of the state it trusts, and how it copes with state that is broken or
// hostile.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');

const openDashboard = useDashboard();

const LLM = 'L.L.M (Large Language Models)';
const DEFAULT_LEFT_IDS = ['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai'];
const ids = (row) => row.slots.map((s) => (s ? s.id : null));

test('the first start stores the default state and shows one real and ten ghost rows per panel', async (t) => {
  const dash = await openDashboard(t);
  const state = dash.state();
  assert.deepEqual(Object.keys(state), ['favorites', 'welcomeSeen', 'accent', 'revertedToLegacyFavorites', 'layout']);
  assert.deepEqual([state.favorites, state.welcomeSeen, state.accent, state.revertedToLegacyFavorites],
    [{}, false, 'green-dark', true]);
  assert.equal(state.layout.v, 2);
  assert.deepEqual(state.layout.left.map((r) => [r.name, r.collapsed, ids(r)]), [[LLM, false, DEFAULT_LEFT_IDS]]);
  assert.deepEqual(state.layout.right.map((r) => [r.name, ids(r)]),
    [['Social', ['youtube-default', 'facebook-default', 'instagram-default', null, null]]]);
  assert.equal(await dash.localCopy(), dash.store.text, 'the local safety copy matches the file');
  assert.equal(await dash.page.getAttribute('html', 'data-accent'), 'green-dark');

  for (const side of ['left', 'right']) {
    const rows = await dash.rows(side);
    assert.equal(rows.length, 11, side);
    assert.deepEqual(rows.map((r) => r.ghost), [false, ...new Array(10).fill(true)], side);
    assert.ok(rows.slice(1).every((r) => r.name === '' && r.slots.every((s) => s === null)), side);
  }
  assert.deepEqual((await dash.rows('left'))[0].slots, ['ChatGPT', 'Claude AI', 'Gemini', 'Copilot', 'Z.ai']);
  assert.deepEqual((await dash.rows('right'))[0].slots, ['YouTube', 'Facebook', 'Instagram', null, null]);
  assert.equal(await dash.page.title(), 'Talvio Browser');
  // Both default rows draw built-in icons: a first start asks no outside host for anything.
  const icons = (selector) => dash.page.$$eval(selector, (imgs) => imgs.map((i) => new URL(i.src).pathname));
  assert.deepEqual(await icons('#categoriesContainer .category-section:first-child img'),
    ['chatgpt.com', 'claude.ai', 'gemini.google.com', 'copilot.microsoft.com', 'z.ai'].map((h) => `/favicons/${h}.png`));
  assert.deepEqual(await icons('#favoritesContainer .favorite-slot.filled img'),
    ['youtube.com', 'facebook.com', 'instagram.com'].map((h) => `/favicons/${h}.png`));
  await dash.page.waitForFunction(() => [...document.images].every((i) => i.complete));
  assert.deepEqual(dash.outside, []);
  assert.deepEqual(dash.bridge.callsOf('fetch_icon'), []);
});

test('a file that is not app state is not loaded; the valid local copy is, and the start-up save replaces the file',
  async (t) => {
    const local = JSON.stringify({ favorites: {}, accent: 'navy-light', revertedToLegacyFavorites: true,
      layout: { v: 2, left: [{ id: 'row-a', name: 'From local', collapsed: false, slots: [] }], right: [] } });
    const dash = await openDashboard(t, { store: new FakeStore({ text: '[{"favorites":{}}]' }), local });
    assert.equal((await dash.rows('left'))[0].name, 'From local');
    const state = dash.state();
    assert.equal(state.accent, 'navy-light');
    assert.deepEqual(state.layout.left.map((r) => r.id), ['row-a']);
    assert.ok(dash.logs.some((l) => l.text.includes('not app state')), 'the bad file is logged');
  });

test('without the bridge the page keeps its state in local storage and opens links in a new tab', async (t) => {
  const dash = await openDashboard(t, { withBridge: false });
  const local = JSON.parse(await dash.localCopy());
  assert.equal(local.accent, 'green-dark');
  assert.equal(local.layout.left[0].name, LLM);
  assert.equal(dash.bridge.calls.length, 0);
  assert.equal(await dash.page.locator('#windowSwitcherStrip.visible').count(), 0);
  await dash.slot('left', 0, 0).click();
  await waitFor(() => dash.outside.includes('https://chatgpt.com/'), { what: 'the new tab' });
});

test('a catalog that cannot load shows the banner and draws nothing', async (t) => {
  // From the sources: the shipped bundle carries the data files, so only they fetch them.
  const dash = await openDashboard(t, { ready: false, pages: 'sources' });
  await dash.context.route('**/categories.json', (route) => route.fulfill({ status: 404, body: 'gone' }));
  await dash.page.reload();
  await dash.ready();
  assert.equal(await dash.banner(), 'Talvio: Could not load the tool list -- categories.json fetch failed: 404');
  assert.equal(await dash.page.locator('#categoriesContainer > *, #favoritesContainer > *').count(), 0);
});

const EVIL = '<img src=x onerror="window.__pwned=1">';

function hostileState() {
  const left = [];
  for (let i = 0; i < 10000; i++) {
    left.push({ id: `row-${i}`, name: i === 0 ? EVIL : `R${i}`, collapsed: i % 2 === 0, slots: i === 0
      ? [{ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' }, 'text', [1, 2], 7,
        { id: EVIL, name: EVIL, url: `https://x.example/${EVIL}`, emoji: EVIL }]
      : [] });
  }
  const right = [
    { id: 'row-r1', name: 'x'.repeat(200000), slots: [{ name: EVIL, url: `javascript:window.__pwned=2`, type: 'website' },
      { name: 5, url: { a: 1 }, id: [] }, null, { affiliateUrl: 7, name: 'A' }, { name: 'B', emoji: 12 }] },
    'not a row', null, [1], { slots: 'none', name: { a: 1 }, collapsed: 'yes' },
  ];
  return { favorites: { x: [1, 'a', null] }, revertedToLegacyFavorites: 'yes', hiddenTools: 'none',
    layout: { v: 2, left, right } };
}

test('hostile state: nothing runs, nothing crashes, the valid parts are drawn', async (t) => {
  const started = Date.now();
  const dash = await openDashboard(t, { store: FakeStore.holding(hostileState()), readyTimeout: 60000 });
  t.diagnostic(`10 000 rows drawn in ${Date.now() - started} ms`);
  assert.equal(await dash.page.evaluate(() => window.__pwned), undefined);
  assert.equal(await dash.page.locator('img[src="x"], #mainView script').count(), 0);
  assert.equal(await dash.page.locator('#categoriesContainer > .category-section').count(), 10000);
  assert.equal(await dash.page.locator('#categoriesContainer > .row-ghost').count(), 0);
  const first = (await dash.rows('left'))[0];
  assert.deepEqual([first.name, first.slots], [EVIL, ['ChatGPT', null, null, null, EVIL]]);
  const right = await dash.rows('right');
  assert.deepEqual(right.map((r) => r.ghost), [false, false, ...new Array(9).fill(true)]);
  assert.equal(right[0].name.length, 200000);
  assert.deepEqual(right[0].slots, [EVIL, '', null, 'A', 'B']);
  // The emoji holds text only.
  assert.equal(await dash.slot('left', 0, 4).locator('.tool-icon-emoji').textContent(), EVIL);
  // A tile whose address is not a web address asks the program to open it (the program refuses), never runs it.
  await dash.act(() => dash.slot('right', 0, 0).click());
  assert.deepEqual(dash.bridge.callsOf('open_browser'), [{ url: 'javascript:window.__pwned=2' }]);
  assert.equal(await dash.page.evaluate(() => window.__pwned), undefined);
  // The first save wrote back every row, cleaned.
  await waitFor(() => dash.state().layout.left.length === 10000 && dash.state().accent === 'green-dark',
    { what: 'the start-up save' });
  assert.deepEqual(dash.state().layout.right.map((r) => r.slots.length), [5, 5]);
});
