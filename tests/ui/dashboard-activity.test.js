'use strict';
// What each tool is doing, on the dashboard: the marks and title counts on
// tiles and in the strip of open windows, the tile menu's "Notify when done"
// and the side bar's "Do not disturb", both kept in the app state.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const tool = (id) => CATALOG.find((r) => r.id === id);
const OWN_LINK = { id: 'my-notes-k3x9q', name: 'My notes', url: 'https://notes.example/', type: 'website' };
const slots = (list) => [...list, null, null, null, null, null].slice(0, 5);

// An old state: neither notice key is in it.
function oldState() {
  return {
    favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: {
      v: 2,
      left: [{ id: 'row-a', name: 'Tools', collapsed: false, slots: slots([tool('chatgpt'), tool('claude-ai'), OWN_LINK]) }],
      right: [{ id: 'row-b', name: 'Mine', collapsed: false, slots: slots([tool('chatgpt'), OWN_LINK]) }],
    },
  };
}

function openTools(dash) {
  dash.windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
  dash.windows.openTool({ id: 'claude-ai', name: 'Claude AI', url: 'https://claude.ai/' });
  dash.windows.openBrowser(OWN_LINK.url);
}

// Each tile as [name as spoken, the marks' classes, the count shown].
const tileMarks = (dash, side, row) => dash.section(side, row)
  .locator(side === 'left' ? '.tools-grid > :has(.tile-open)' : '.favorite-slots > :has(.tile-open)')
  .evaluateAll((tiles) => tiles.map((tile) => {
    const marks = tile.querySelector(':scope > .tile-marks');
    return [tile.querySelector('.tile-open').textContent,
      marks ? [...marks.querySelectorAll('.activity-mark')].map((m) => m.className) : [],
      marks?.querySelector('.title-count')?.textContent ?? null,
      marks ? marks.closest('[aria-hidden="true"]') === null && [...marks.children].every((c) => c.getAttribute('aria-hidden') === 'true') : null];
  }));

const pills = (dash) => dash.page.locator('#windowSwitcherStrip .window-switcher-tab').evaluateAll((els) =>
  els.map((e) => [e.textContent, e.querySelector('.wst-dot').className, e.querySelector('.wst-count')?.textContent ?? null]));

test('a working tool\'s tile and pill turn a ring, a finished one shows a dot; titles\' counts show beside them', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(oldState()) });
  openTools(dash);
  await waitFor(async () => (await pills(dash)).length === 3, { what: 'the strip' });
  assert.deepEqual(await tileMarks(dash, 'left', 0), [
    ['ChatGPT', [], null, null], ['Claude AI', [], null, null], ['My notes', [], null, null]]);
  assert.deepEqual(await pills(dash), [['Browser', 'wst-dot', null], ['ChatGPT', 'wst-dot', null], ['Claude AI', 'wst-dot', null]]);

  dash.windows.setActivity('tool-chatgpt', { activity: 'working', title: '(3) New chat' });
  dash.windows.setActivity('tool-claude-ai', { activity: 'done' });
  // The browser's tabs are not the own link's: its tile stays as it is.
  dash.windows.setActivity('browser', { activity: 'done', title: '(99+) Notes' });
  await dash.settle();
  assert.deepEqual(await tileMarks(dash, 'left', 0), [
    ['ChatGPT (3 new, working)', ['activity-mark working'], '3', true],
    ['Claude AI (finished)', ['activity-mark done'], null, true],
    ['My notes', [], null, null],
  ]);
  assert.deepEqual(await tileMarks(dash, 'right', 0), [
    ['ChatGPT (3 new, working)', ['activity-mark working'], '3', true], ['My notes', [], null, null]]);
  assert.deepEqual(await pills(dash), [
    ['Browser99+ (99+ new, finished)', 'activity-mark done wst-dot', '99+'],
    ['ChatGPT3 (3 new, working)', 'activity-mark working wst-dot', '3'],
    ['Claude AI (finished)', 'activity-mark done wst-dot', null],
  ]);
  // As a screen reader hears them.
  for (const name of ['ChatGPT (3 new, working)', 'Claude AI (finished)']) {
    assert.equal(await dash.section('left', 0).getByRole('button', { name, exact: true }).count(), 1, name);
  }
  for (const name of ['Browser (99+ new, finished)', 'ChatGPT (3 new, working)', 'Claude AI (finished)']) {
    assert.equal(await dash.page.locator('#windowSwitcherStrip').getByRole('button', { name, exact: true }).count(), 1, name);
  }
  const turning = () => dash.page.$$eval('.tile-marks .working, .wst-dot.working', (marks) =>
    marks.map((m) => getComputedStyle(m).animationName));
  assert.deepEqual(await turning(), ['activity-turn', 'activity-turn', 'activity-turn']);
  await dash.page.emulateMedia({ reducedMotion: 'reduce' });
  assert.deepEqual(await turning(), ['none', 'none', 'none']);

  // Rows drawn again (a tile moved to the Trash) draw their tiles with the marks they have.
  await dash.slot('left', 0, 0).evaluate((tile) => { tile.dataset.before = 'yes'; });
  await dash.act(() => dash.slot('left', 0, 2).locator('.context-menu-btn').click());
  await dash.chooseMenu('Move to Trash');
  assert.equal(await dash.page.locator('[data-before]').count(), 0, 'drawn again');
  assert.deepEqual(await tileMarks(dash, 'left', 0), [
    ['ChatGPT (3 new, working)', ['activity-mark working'], '3', true],
    ['Claude AI (finished)', ['activity-mark done'], null, true],
  ]);

  // Seen: idle again, and the count gone with the title's; a closed window leaves nothing.
  dash.windows.setActivity('tool-chatgpt', { activity: 'idle', title: 'New chat' });
  dash.windows.close('tool-claude-ai');
  await dash.settle();
  assert.deepEqual(await tileMarks(dash, 'left', 0), [['ChatGPT', [], null, null], ['Claude AI', [], null, null]]);
});

const notifyItem = (dash) => dash.page.$$eval('#contextMenu.show .context-menu-item', (items) =>
  items.filter((i) => i.textContent.includes('Notify when done'))
    .map((i) => [i.getAttribute('role'), i.getAttribute('aria-checked'), i.textContent]));

test('"Notify when done": on for tools, off for own links, each choice kept under notifyWhenDone', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(oldState()) });
  const openMenu = (side, slot) => dash.act(() => dash.slot(side, 0, slot).locator('.context-menu-btn').click());
  const ON = ['menuitemcheckbox', 'true', '🔔Notify when done✓'];
  const OFF = ['menuitemcheckbox', 'false', '🔔Notify when done'];

  await openMenu('left', 0);
  assert.deepEqual(await notifyItem(dash), [ON]);
  await openMenu('left', 2);
  assert.deepEqual(await notifyItem(dash), [OFF], 'an own link');
  assert.equal('notifyWhenDone' in dash.state(), false, 'an old state has no such key');

  await openMenu('left', 0);
  await dash.chooseMenu('Notify when done');
  await waitFor(() => dash.state().notifyWhenDone?.chatgpt === false, { what: 'the tool\'s choice saved' });
  await openMenu('left', 2);
  await dash.chooseMenu('Notify when done');
  await waitFor(() => dash.state().notifyWhenDone?.['my-notes-k3x9q'] === true, { what: 'the own link\'s choice saved' });
  assert.deepEqual(dash.state().notifyWhenDone, { chatgpt: false, 'my-notes-k3x9q': true });

  // The same tool in the other row is the same choice; another tool keeps its default.
  await openMenu('right', 0);
  assert.deepEqual(await notifyItem(dash), [OFF]);
  await openMenu('left', 1);
  assert.deepEqual(await notifyItem(dash), [ON]);
  await dash.act((page) => page.keyboard.press('Escape'));
  await openMenu('right', 0);
  await dash.chooseMenu('Notify when done');
  await waitFor(() => dash.state().notifyWhenDone?.chatgpt === true, { what: 'turned on again' });
  assert.equal(dash.state().keepAwake, undefined, 'Keep awake is another choice');
});

test('"Do not disturb" in the side bar: a switch kept under doNotDisturb, merged with another window\'s change', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(oldState()) });
  const toggle = dash.page.getByRole('switch', { name: '🔕 Do not disturb', exact: true });
  await dash.act((page) => page.click('#sidebarToggle'));
  assert.equal(await toggle.getAttribute('aria-checked'), 'false');

  // Meanwhile another window turned a tool's notices off.
  dash.store.text = JSON.stringify({ ...oldState(), notifyWhenDone: { 'claude-ai': false } });
  await dash.act(() => toggle.click());
  await waitFor(() => dash.state().doNotDisturb === true, { what: 'the switch saved' });
  assert.deepEqual(dash.state().notifyWhenDone, { 'claude-ai': false }, 'the other window\'s change kept');
  assert.equal(await toggle.getAttribute('aria-checked'), 'true');
  assert.equal(await dash.page.locator('#sidebarDrawer.open').count(), 1, 'the side bar stays open');

  await dash.act(() => toggle.press('Space'));
  await waitFor(() => dash.state().doNotDisturb === false, { what: 'the switch turned off' });
  assert.equal(await toggle.getAttribute('aria-checked'), 'false');
});
