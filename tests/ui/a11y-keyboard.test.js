'use strict';
// The dashboard from the keyboard alone: Tab from the page's first focus
// through every control in reading order, each showing a focus ring; a tile
// opened with Enter; its menu from Shift+F10 and the context-menu key, walked
// with the arrows and closed with Escape back onto the tile; the modal layers
// holding the focus while open and giving it back when closed.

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
const row = (id, name, slots) => ({ id, name, collapsed: false, slots: [...slots, null, null, null, null, null].slice(0, 5) });

// One real row a side, so the table stays readable; each side then draws ten ghost rows.
function smallState(extra = {}) {
  return {
    favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: {
      v: 2,
      left: [row('row-work', 'Work', [tool('chatgpt'), null, tool('claude-ai')])],
      right: [row('row-mine', 'Mine', [{ id: 'yt', name: 'YouTube', url: 'https://www.youtube.com/', type: 'website' }])],
    },
    ...extra,
  };
}

// Names each focus stop the way the table below spells it.
function describeFocus() {
  const el = document.activeElement;
  if (!el || el === document.body) return 'body';
  if (el.id) return '#' + el.id;
  if (el.classList.contains('accent-swatch')) return 'swatch ' + el.dataset.swatch;
  const section = el.closest('.category-section, .favorite-category-section');
  if (!section) return el.outerHTML.slice(0, 80);
  const side = section.classList.contains('category-section') ? 'left' : 'right';
  const index = [...section.parentElement.children].indexOf(section);
  const where = `${side}${index}`;
  if (el.matches('.category-toggle, .favorite-category-toggle')) return `${where} fold`;
  if (el.matches('.category-name-text, .favorite-category-name')) return `${where} name`;
  if (el.matches('.row-remove-btn')) return `${where} remove`;
  const slot = el.closest('.tools-grid > *, .favorite-slots > *');
  const at = [...slot.parentElement.children].indexOf(slot);
  const kind = el.matches('.tile-open') ? 'open' : el.matches('.remove-btn-fav') ? 'trash' : el.matches('.context-menu-btn') ? 'more' : '?';
  return `${where} slot${at} ${kind}`;
}

// True when the focused control, or the tile or bar it belongs to, draws a ring.
function focusRingShows() {
  const el = document.activeElement;
  const rings = (node) => {
    const s = getComputedStyle(node);
    return (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2) || s.boxShadow.includes('inset');
  };
  if (rings(el)) return true;
  const tile = el.closest('.tool-box, .favorite-slot');
  if (el.matches('.tile-open') && tile) return rings(tile);
  const bar = el.closest('.search-box');
  return Boolean(bar) && getComputedStyle(bar).boxShadow !== 'none';
}

const HEADER_STOPS = [
  '#sidebarToggle', '#notesBtn', '#fxBtn', '#translateBtn', '#rimsaBtn', '#giftingBtn', '#tradingviewBtn',
  '#courseraBtn', '#nordvpnBtn', '#bingeBtn', '#total360Btn',
  'swatch green-light', 'swatch green-dark', 'swatch amber-light', 'swatch amber-dark', 'swatch navy-light', 'swatch navy-dark',
  '#rankingsBtn', '#aiNewsBtn', '#aiPromptsBtn',
  '#toolSearch', '#toolSearchDropdownArrow', '#agentsDropdownBtn', '#googleSearch',
];

// slots: per slot 'tile' (a left tile: open, more), 'link' (a right tile:
// open, trash, more) or null (an empty slot: its ⋮ only).
function rowStops(side, index, real, slots = []) {
  const at = `${side}${index}`;
  const stops = real ? [`${at} fold`, `${at} name`, `${at} remove`] : [`${at} name`];
  for (let i = 0; i < 5; i++) {
    const kinds = { tile: ['open', 'more'], link: ['open', 'trash', 'more'] }[slots[i]] ?? ['more'];
    for (const kind of kinds) stops.push(`${at} slot${i} ${kind}`);
  }
  return stops;
}

function sideStops(side, realSlots) {
  const stops = rowStops(side, 0, true, realSlots);
  for (let i = 1; i <= 10; i++) stops.push(...rowStops(side, i, false));
  return stops;
}

const EXPECTED_STOPS = [
  ...HEADER_STOPS,
  ...sideStops('left', ['tile', null, 'tile']),
  ...sideStops('right', ['link']),
];

test('Tab from the first focus reaches every control in reading order, each with a focus ring, and back', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
  const page = dash.page;
  assert.equal(await page.evaluate(describeFocus), 'body', 'nothing is focused at start');
  const seen = [];
  const ringless = [];
  for (let i = 0; i < EXPECTED_STOPS.length; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(describeFocus);
    seen.push(stop);
    if (!(await page.evaluate(focusRingShows))) ringless.push(stop);
  }
  assert.deepEqual(seen, EXPECTED_STOPS);
  assert.deepEqual(ringless, [], 'stops without a visible focus ring');
  // Shift+Tab walks back the same way.
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(describeFocus), EXPECTED_STOPS.at(-2));
});

test('a folded row keeps its tiles out of the Tab order until it is unfolded from the keyboard', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
  const page = dash.page;
  const fold = page.locator('#categoriesContainer .category-toggle').first();
  await fold.focus();
  assert.equal(await fold.getAttribute('aria-expanded'), 'true');
  await dash.act(() => page.keyboard.press('Enter'));
  assert.equal(await fold.getAttribute('aria-expanded'), 'false');
  assert.equal(dash.state().layout.left[0].collapsed, true);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(describeFocus), 'left1 name', 'the folded tiles are skipped');
  await fold.focus();
  await dash.act(() => page.keyboard.press(' '));
  assert.equal(await fold.getAttribute('aria-expanded'), 'true');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(describeFocus), 'left0 slot0 open');
});

test('Enter and Space on a focused tile open it', async (t) => {
  for (const key of ['Enter', ' ']) {
    const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
    await dash.page.getByRole('button', { name: 'ChatGPT', exact: true }).focus();
    await dash.act((page) => page.keyboard.press(key));
    assert.deepEqual(dash.bridge.callsOf('open_tool_window').map((c) => c.tool.id), ['chatgpt'], key);
  }
});

const MENU_KEYS = [
  { name: 'Shift+F10', press: 'Shift+F10' },
  { name: 'the context-menu key', press: 'ContextMenu' },
];

for (const { name, press } of MENU_KEYS) {
  test(`${name} opens the tile menu on its first item; arrows walk it; Escape closes it onto the tile`, async (t) => {
    const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
    const page = dash.page;
    const tile = page.getByRole('button', { name: 'ChatGPT', exact: true });
    await tile.focus();
    await dash.act(() => page.keyboard.press(press));
    assert.deepEqual(await dash.menuItems(),
      ['🪟Open', '🔗Copy link', '✏️Edit', '🗑️Move to Trash', '⧉Compare…', '☀️Keep awake', '🔔Notify when done✓',
        '👥Add another account', '⚙️Settings…']);
    const focused = () => page.evaluate(() => document.activeElement.textContent);
    assert.equal(await focused(), '🪟Open');
    assert.equal(await page.getAttribute('#categoriesContainer .tool-box .context-menu-btn >> nth=0', 'aria-expanded'), 'true');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(), '🔗Copy link');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(await focused(), '⚙️Settings…', 'Up from the first item wraps to the last');
    await page.keyboard.press('Home');
    assert.equal(await focused(), '🪟Open');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#contextMenu.show').count(), 0);
    assert.equal(await page.evaluate(describeFocus), 'left0 slot0 open');
    assert.equal(await page.getAttribute('#categoriesContainer .tool-box .context-menu-btn >> nth=0', 'aria-expanded'), 'false');
    assert.equal(dash.bridge.callsOf('open_tool_window').length, 0, 'nothing was opened');
  });
}

test('Enter on a menu item runs it: Open from the keyboard opens the tile', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
  const page = dash.page;
  await page.getByRole('button', { name: tool('claude-ai').name, exact: true }).focus();
  await page.keyboard.press('Shift+F10');
  await dash.act(() => page.keyboard.press('Enter'));
  assert.deepEqual(dash.bridge.callsOf('open_tool_window').map((c) => c.tool.id), ['claude-ai']);
  assert.equal(await page.locator('#contextMenu.show').count(), 0);
  assert.equal(await page.evaluate(describeFocus), 'left0 slot2 open');
});

test('an empty slot\'s menu opens from its ⋮ with Enter and closes with Escape onto it', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
  const page = dash.page;
  await page.locator('#categoriesContainer .category-section >> nth=0').locator('.tools-grid > * >> nth=1')
    .getByRole('button', { name: 'Add a tool to this slot' }).focus();
  await dash.act(() => page.keyboard.press('Enter'));
  assert.deepEqual(await dash.menuItems(), ['🔗Paste URL']);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(describeFocus), 'left0 slot1 more');
});

async function tabCycle(page, count) {
  const stops = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
  }
  return stops;
}

test('the welcome dialog takes the focus, keeps it on its one button and gives it to the page when closed', async (t) => {
  const dash = await openDashboard(t, { showWelcome: true });
  const page = dash.page;
  await waitFor(() => page.locator('#welcomeModal').isVisible(), { what: 'the welcome' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'welcomeModalClose');
  assert.deepEqual(await tabCycle(page, 3), ['welcomeModalClose', 'welcomeModalClose', 'welcomeModalClose']);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'welcomeModalClose');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#welcomeModal').isVisible(), true, 'Escape does not close the welcome');
  await dash.act(() => page.keyboard.press('Enter'));
  assert.equal(await page.locator('#welcomeModal').isVisible(), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sidebarToggle');
});

test('the side bar and the restore dialog hold the focus while open and give it back, Escape closing the last opened',
  async (t) => {
    const dash = await openDashboard(t, { store: FakeStore.holding(smallState()) });
    const page = dash.page;
    dash.bridge.handle('store_backup_list', () => [{ name: 'app_state.20260501T123000.000Z.json', time: Date.UTC(2026, 4, 1), size: 10 }]);
    dash.bridge.handle('store_backup_read', () => JSON.stringify(smallState()));
    await page.keyboard.press('Tab');
    await dash.act(() => page.keyboard.press('Enter'));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sidebarClose');
    assert.equal(await page.getAttribute('#sidebarToggle', 'aria-expanded'), 'true');
    const inside = await page.evaluate(() =>
      [...document.querySelectorAll('#sidebarDrawer button, #sidebarDrawer [tabindex="0"]')].map((el) => el.id));
    const cycle = await tabCycle(page, inside.length);
    assert.deepEqual(cycle, [...inside.slice(1), inside[0]], 'Tab goes round the side bar');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#sidebarDrawer.open').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sidebarToggle');

    await dash.act(() => page.keyboard.press('Enter'));
    await page.focus('#restoreItem');
    await dash.act(() => page.keyboard.press('Enter'));
    await waitFor(() => page.locator('.state-version').count(), { what: 'the versions' });
    assert.equal(await page.evaluate(() => document.activeElement.className), 'state-version');
    assert.deepEqual(await tabCycle(page, 3), ['stateDialogCancel', 'state-version', 'stateDialogCancel']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stateDialogCancel', 'Shift+Tab wraps too');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#stateDialog').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sidebarToggle');
  });
