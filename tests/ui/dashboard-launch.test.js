'use strict';
// Opening tiles (tool windows for curated tools, the browser window for own
// links), the error banner, and the strip of open windows.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const ZAI = CATALOG.find((r) => r.id === 'z-ai');

const DEFAULT_LEFT = ['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai'].map((id) => CATALOG.find((r) => r.id === id));

function stateWithRight(slots) {
  return { favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: 'row-l', name: 'L', collapsed: false, slots: DEFAULT_LEFT }],
      right: [{ id: 'row-r', name: 'Mine', collapsed: false, slots }] } };
}

test('each tile opens the way its type asks, by click and by "Open" alike', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWithRight([
    { id: 'mine-1', name: 'My ChatGPT', url: 'https://chatgpt.com/', type: 'website', affiliateUrl: 'https://x.example/' },
    { id: 'agent-intercom-fin', name: 'Intercom Fin', url: 'https://fin.ai/', type: 'agent' },
    { name: 'A+B Tool!', url: 'https://ab.example/' },
    { id: 'z-ai', name: 'Z.ai', url: 'https://z.ai/', affiliateUrl: null, category: ZAI.category },
    null,
  ])) });
  const clickLeft = (i) => dash.act(() => dash.slot('left', 0, i).click());
  await clickLeft(0);
  await clickLeft(4);
  for (let i = 0; i < 4; i++) await dash.act(() => dash.slot('right', 0, i).click());
  assert.deepEqual(dash.bridge.calls.filter((c) => c.name.startsWith('open_')), [
    { name: 'open_tool_window', args: { tool: { id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' } } },
    { name: 'open_tool_window', args: { tool: { id: 'z-ai', name: 'Z.ai', url: ZAI.affiliateUrl } } },
    { name: 'open_browser', args: { url: 'https://x.example/' } },
    { name: 'open_tool_window', args: { tool: { id: 'agent-intercom-fin', name: 'Intercom Fin', url: 'https://fin.ai/' } } },
    { name: 'open_tool_window', args: { tool: { id: 'a-b-tool', name: 'A+B Tool!', url: 'https://ab.example/' } } },
    { name: 'open_tool_window', args: { tool: { id: 'z-ai', name: 'Z.ai', url: ZAI.affiliateUrl } } },
  ]);
  // A tile saved before its partner link existed still shows the badge.
  assert.equal(await dash.slot('right', 0, 3).locator('.partner-badge').getAttribute('title'),
    'Talvio may earn a commission from signups through this link — a share goes to social causes.');
  // The own link never shows one, and its saved partner link is ignored by its icon too.
  assert.equal(await dash.slot('right', 0, 0).locator('.partner-badge').count(), 0);

  dash.bridge.clearCalls();
  await dash.act(() => dash.slot('right', 0, 0).locator('.context-menu-btn').click({ force: true }));
  await dash.chooseMenu('Open');
  assert.deepEqual(dash.bridge.callsOf('open_browser'), [{ url: 'https://x.example/' }]);
});

test('a refused launch shows the banner and opens nothing else', async (t) => {
  const dash = await openDashboard(t);
  // Time moves only when the test says; clicks are then settled without waiting for a frame.
  await dash.page.clock.install();
  await dash.page.clock.pauseAt(Date.now() + 60000);
  const click = async (locator) => {
    await locator.click();
    await dash.bridge.idle(dash.page);
  };
  dash.bridge.rejectNext('open_tool_window', 'tool window: could not create the web view');
  await click(dash.slot('left', 0, 0));
  assert.equal(await dash.banner(), 'Talvio: Could not open ChatGPT -- tool window: could not create the web view');
  assert.ok(dash.logs.some((l) => l.type === 'error' && l.text.startsWith('open_tool_window failed:')));
  assert.deepEqual(dash.bridge.names().filter((n) => n.startsWith('open_')), ['open_tool_window']);
  assert.equal(dash.outside.filter((u) => u.includes('chatgpt')).length, 0, 'no new browser tab');

  await dash.page.clock.runFor(5000);
  dash.bridge.rejectNext('open_browser', 'No URL was provided.');
  await click(dash.slot('right', 0, 0));
  assert.equal(await dash.page.locator('#talvio-dashboard-error').count(), 1);
  assert.equal(await dash.banner(), 'Talvio: Could not open that page -- No URL was provided.');
  assert.equal(await dash.page.getAttribute('#talvio-dashboard-error', 'title'), 'Click to dismiss');
  await dash.page.clock.runFor(7900);
  assert.notEqual(await dash.banner(), null, 'eight seconds count from the second message');
  await dash.page.clock.runFor(200);
  assert.equal(await dash.banner(), null);

  dash.bridge.rejectNext('open_tool_window', 'x');
  await click(dash.slot('left', 0, 1));
  await dash.page.click('#talvio-dashboard-error');
  assert.equal(await dash.banner(), null, 'a click dismisses it');
});

test('the window strip lists Browser first, then tools by id, and hides when empty', async (t) => {
  const dash = await openDashboard(t);
  const strip = dash.page.locator('#windowSwitcherStrip');
  const pills = () => strip.locator('.window-switcher-tab').evaluateAll((els) =>
    els.map((e) => [e.textContent, e.title, e.querySelectorAll('.wst-dot').length]));
  const shown = () => strip.evaluate((el) => [el.classList.contains('visible'), el.getBoundingClientRect().height].join());
  assert.equal(await shown(), 'false,0');

  dash.windows.openTool({ id: 'zeta', name: 'Zeta <b>bold</b>', url: 'https://zeta.example/' });
  dash.windows.openTool({ id: 'alpha', name: 'Alpha', url: 'https://alpha.example/' });
  dash.windows.openBrowser('https://example.com/');
  await waitFor(async () => (await pills()).length === 3, { what: 'the read after the news' });
  assert.equal((await shown()).startsWith('true,'), true);
  assert.deepEqual(await pills(), [
    ['Browser', 'Bring "Browser" forward', 1],
    ['Alpha', 'Bring "Alpha" forward', 1],
    ['Zeta <b>bold</b>', 'Bring "Zeta <b>bold</b>" forward', 1],
  ]);
  assert.equal(await strip.locator('b').count(), 0);

  await dash.act(() => strip.locator('.window-switcher-tab', { hasText: 'Alpha' }).click());
  assert.deepEqual(dash.bridge.callsOf('focus_window'), [{ label: 'tool-alpha' }]);
  assert.equal(dash.windows.focused, 'tool-alpha');

  // A failed read keeps the strip as it was.
  dash.bridge.rejectNext('list_open_windows', 'window list: broken');
  await dash.bridge.emit(dash.page, 'windows-changed', {});
  await waitFor(() => dash.logs.some((l) => l.text.startsWith('Talvio list_open_windows failed:')), { what: 'a failed read' });
  assert.equal((await pills()).length, 3);

  // Closed between the read and the click: only logged.
  dash.bridge.rejectNext('focus_window', 'window not found');
  await dash.act(() => strip.locator('.window-switcher-tab', { hasText: 'Zeta' }).click());
  assert.ok(dash.logs.some((l) => l.text.startsWith('Talvio focus_window failed:') && l.text.includes('window not found')));
  assert.equal(await dash.banner(), null);

  dash.windows.close('tool-zeta');
  dash.windows.close('tool-alpha');
  dash.windows.close('browser');
  await waitFor(async () => (await pills()).length === 0, { what: 'the strip to empty' });
  assert.equal(await shown(), 'false,0');
});

test('the window strip reads the list on news and on coming into sight, never on a timer', async (t) => {
  // The clock is the page's from its start, so any timer the strip sets is under it.
  const dash = await openDashboard(t, { beforeLoad: (context) => context.clock.install() });
  await dash.ready();
  await dash.page.clock.pauseAt(Date.now() + 60000);
  const pills = () => dash.page.locator('#windowSwitcherStrip .window-switcher-tab').allTextContents();
  await waitFor(() => dash.bridge.countOf('list_open_windows') > 0, { what: 'the first read' });
  await dash.bridge.idle(dash.page);
  dash.bridge.clearCalls();
  await dash.page.clock.runFor(5 * 60_000);
  await dash.bridge.idle(dash.page);
  assert.equal(dash.bridge.countOf('list_open_windows'), 0, 'five minutes without news');

  dash.windows.openTool({ id: 'alpha', name: 'Alpha', url: 'https://alpha.example/' });
  await waitFor(async () => (await pills()).length === 1, { what: 'the read after the news' });
  assert.equal(dash.bridge.countOf('list_open_windows'), 1);

  // Unseen, the page hears nothing it would miss: coming into sight reads again.
  dash.windows.windows.set('browser', { title: 'Talvio', tabs: ['https://example.com/'] });
  await dash.page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await waitFor(async () => (await pills()).length === 2, { what: 'the read on coming into sight' });
  assert.deepEqual(await pills(), ['Browser', 'Alpha']);
});
