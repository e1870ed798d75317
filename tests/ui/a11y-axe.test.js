'use strict';
// axe-core over the dashboard and the panel in the states a person meets:
// no violation of impact serious or critical, in every accent preset. Every
// rule is on; one element is left out of one rule (LOGOTYPE below). Then the bad names: very long,
// right to left, empty — each keeps a name to speak and a layout that holds.
// Screenshots of those go to TALVIO_SCREENSHOT_DIR when set.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { usePanel, FakeWindows, erApiAnswer } = require('./lib/panel-fixture');
const { axeViolations, describeViolations } = require('./lib/axe');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const openPanel = usePanel();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const tool = (id) => CATALOG.find((r) => r.id === id);
const row = (id, name, slots, collapsed = false) => ({ id, name, collapsed, slots: [...slots, null, null, null, null, null].slice(0, 5) });
const own = (id, name, url) => ({ id, name, url, type: 'website' });
const PRESETS = ['green-light', 'green-dark', 'amber-light', 'amber-dark', 'navy-light', 'navy-dark'];

function fullState(accent = 'green-dark') {
  return {
    favorites: {}, welcomeSeen: true, accent, revertedToLegacyFavorites: true,
    layout: {
      v: 2,
      left: [
        row('row-l1', 'L.L.M (Large Language Models)', ['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai'].map(tool)),
        row('row-l2', 'Folded', ['github', 'cursor'].map(tool), true),
        row('row-l3', 'Build', [tool('github'), null, tool('cursor')]),
      ],
      right: [
        row('row-r1', 'Social', [own('yt', 'YouTube', 'https://www.youtube.com/'), tool('pabbly'), own('n', 'My notes', 'https://notes.example/')]),
        row('row-r2', '', [null, own('x', 'Another', 'https://another.example/')]),
      ],
    },
  };
}

// The "T’VO" mark is the product's logotype (an image named "Talvio" to
// assistive technology): WCAG's contrast rule exempts text that is part of a
// logo, and the mark keeps the accent fill and white letters of every preset.
const LOGOTYPE = { 'color-contrast': { '.logo-mark': 'a logotype, which the contrast minimum exempts' } };

async function assertClean(page, what, options = {}) {
  const found = await axeViolations(page, { exempt: LOGOTYPE, ...options });
  assert.deepEqual(found.map((v) => v.id), [], `${what}:\n${describeViolations(found)}`);
}

// Each step brings the dashboard into one state from the one before, as a person would.
const DASHBOARD_STATES = [
  ['a full state', async () => {}],
  ['tools at work and finished, with their titles\' counts', async (dash) => {
    dash.windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
    dash.windows.openTool({ id: 'gemini', name: 'Gemini', url: 'https://gemini.google.com/' });
    dash.windows.openBrowser('https://example.com/');
    dash.windows.setActivity('tool-chatgpt', { activity: 'working', title: '(3) New chat' });
    dash.windows.setActivity('tool-gemini', { activity: 'done', title: '(99+) Gemini' });
    dash.windows.setActivity('browser', { activity: 'done' });
    await waitFor(() => dash.page.locator('.tile-marks .done').count(), { what: 'the marks' });
  }],
  ['an open tile menu', (dash) => dash.act(() => dash.slot('left', 0, 0).locator('.context-menu-btn').click())],
  ['the open category list', async (dash) => {
    await dash.act((page) => page.keyboard.press('Escape'));
    await dash.act((page) => page.focus('#toolSearch'));
  }],
  ['a category page', (dash) => dash.act((page) => page.locator('.tool-search-dropdown-item').nth(1).dispatchEvent('mousedown'))],
  ['the list menu on a category page', (dash) =>
    dash.act((page) => page.locator('#categoryDetailView .tool-box .context-menu-btn').first().click())],
  ['the open agents list', async (dash) => {
    await dash.act((page) => page.click('#agentsDropdownBtn'));
    await waitFor(() => dash.page.locator('#agentsDropdown .agents-dropdown-item').count(), { what: 'the task list' });
  }],
  ['the agents page', (dash) => dash.act((page) => page.click('#agentsOpt-3'))],
  ['an agent\'s price pop-over', (dash) => dash.act((page) => page.locator('.ag-info').first().click())],
  ['the open side bar', (dash) => dash.act((page) => page.click('#sidebarToggle'))],
  ['the restore dialog', async (dash) => {
    await dash.act((page) => page.click('#restoreItem'));
    await waitFor(() => dash.page.locator('.state-version').count(), { what: 'the versions' });
  }],
  ['the restore question', (dash) => dash.act((page) => page.locator('.state-version').first().click())],
];

function withVersions(dash) {
  dash.bridge.handle('store_backup_list', () => [{ name: 'app_state.20260501T123000.000Z.json', time: Date.UTC(2026, 4, 1), size: 10 }]);
  dash.bridge.handle('store_backup_read', () => JSON.stringify(fullState()));
}

test('the first launch with its welcome dialog, and the page after it', async (t) => {
  const dash = await openDashboard(t, { showWelcome: true });
  await waitFor(() => dash.page.locator('#welcomeModal').isVisible(), { what: 'the welcome' });
  await assertClean(dash.page, 'the welcome');
  await dash.act((page) => page.click('#welcomeModalClose'));
  await assertClean(dash.page, 'the first page');
});

for (const accent of PRESETS) {
  test(`the dashboard's states in the ${accent} preset`, async (t) => {
    const dash = await openDashboard(t, { store: FakeStore.holding(fullState(accent)) });
    withVersions(dash);
    for (const [what, reach] of DASHBOARD_STATES) {
      await reach(dash);
      await assertClean(dash.page, `${accent}: ${what}`);
    }
  });
}

test('the import question and an import refused are clean dialogs too', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(fullState()) });
  dash.bridge.script('store_import_read', { value: { file: 'mine.json', contents: JSON.stringify(fullState()) } });
  await dash.act((page) => page.click('#sidebarToggle'));
  await dash.act((page) => page.click('#importItem'));
  await waitFor(() => dash.page.locator('#stateDialog').count(), { what: 'the import dialog' });
  await assertClean(dash.page, 'the import question');
  await dash.act((page) => page.keyboard.press('Escape'));
  dash.bridge.rejectNext('store_import_read', 'the file is not JSON');
  await dash.act((page) => page.click('#sidebarToggle'));
  await dash.act((page) => page.click('#importItem'));
  await waitFor(() => dash.page.locator('#stateDialogError:not([hidden])').count(), { what: 'the refusal' });
  await assertClean(dash.page, 'the import refusal');
});

test('the error banner and toasts are live regions', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(fullState()) });
  assert.deepEqual(await dash.page.$eval('#toastRegion', (el) => [el.getAttribute('role'), el.getAttribute('aria-live')]),
    ['status', 'polite'], 'the toast region is there from the start');
  dash.bridge.rejectNext('open_tool_window', 'no window for you');
  await dash.act(() => dash.slot('left', 0, 0).click());
  assert.equal(await dash.page.getAttribute('#talvio-dashboard-error', 'role'), 'alert');
  await dash.act(() => dash.slot('left', 0, 1).locator('.context-menu-btn').click());
  await dash.chooseMenu('Copy link');
  await waitFor(async () => (await dash.toasts()).length, { what: 'the toast' });
  assert.equal(await dash.page.evaluate(() => document.querySelector('.talvio-toast')?.closest('[aria-live]')?.id ?? null),
    'toastRegion');
  await assertClean(dash.page, 'with a banner and a toast');
});

// Names of tiles and rows a person or a merge can bring in.
const LONG = 'Q'.repeat(250) + ' ' + 'w'.repeat(249);
const RTL = 'מחולל תמונות חכם';
const BAD_NAMES = [
  { case: 'a name of 500 characters', name: LONG, spoken: LONG },
  { case: 'a right-to-left name', name: RTL, spoken: RTL },
  { case: 'an empty name', name: '', spoken: 'Untitled' },
];

for (const { case: label, name, spoken } of BAD_NAMES) {
  test(`${label} on a tile and a row keeps a spoken name and a layout that holds`, async (t) => {
    const state = fullState();
    state.layout.left.unshift(row('row-bad', name, [own('bad-l', name, 'https://bad.example/'), tool('chatgpt')]));
    state.layout.right.unshift(row('row-bad-r', name, [own('bad-r', name, 'https://bad.example/'), own('yt', 'YouTube', 'https://www.youtube.com/')]));
    const dash = await openDashboard(t, { store: FakeStore.holding(state) });
    const page = dash.page;
    for (const side of ['left', 'right']) {
      const slot = dash.slot(side, 0, 0);
      assert.equal(await slot.getByRole('button', { name: spoken, exact: true }).count(), 1, `${side}: the tile's name`);
      assert.equal(await slot.getByRole('button', { name: `More options for ${spoken}`, exact: true }).count(), 1, side);
      assert.equal(await dash.section(side, 0).getByRole('button', { name: `Remove the section ${spoken}`, exact: true }).count(), 1, side);
    }
    assert.equal(await dash.slot('right', 0, 0).getByRole('button', { name: `Move ${spoken} to Trash`, exact: true }).count(), 1);
    const layout = await page.evaluate(() => {
      const box = (el) => el.getBoundingClientRect();
      const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
        inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
      const problems = [];
      for (const grid of document.querySelectorAll('.tools-grid, .favorite-slots')) {
        const cells = [...grid.children].map(box);
        for (let i = 1; i < cells.length; i++) if (cells[i].left < cells[i - 1].right - 0.5) problems.push('cells overlap');
        if (cells.some((c) => Math.round(c.height) !== 97)) problems.push('a tile changed height');
      }
      for (const name of document.querySelectorAll('.tile-open')) {
        if (!inside(box(name), box(name.parentElement))) problems.push('a name leaves its tile');
      }
      for (const header of document.querySelectorAll('.category-header, .favorite-category-title')) {
        for (const part of header.children) if (!inside(box(part), box(header))) problems.push('a header part leaves its header');
      }
      const left = box(document.getElementById('leftPanel'));
      const right = box(document.getElementById('rightPanel'));
      if (Math.abs(left.width - right.width) > 1) problems.push('the panels lost their equal widths');
      return problems;
    });
    assert.deepEqual(layout, []);
    assert.equal(await page.evaluate(() => document.querySelector('.tile-open').dir), 'auto', 'names take their own direction');
    if (process.env.TALVIO_SCREENSHOT_DIR) {
      await page.screenshot({ path: path.join(process.env.TALVIO_SCREENSHOT_DIR, `bad-name-${BAD_NAMES.findIndex((b) => b.case === label)}.png`) });
    }
    await assertClean(page, label);
  });
}

const NOTES = [{ id: 'n1', text: 'Shopping\nmilk and bread', updatedAt: Date.UTC(2026, 2, 10, 9) }, { id: 'n2', text: '', updatedAt: 1 }];

for (const accent of PRESETS) {
  test(`the panel's three views in the ${accent} preset`, async (t) => {
    const state = { favorites: {}, accent, notes: NOTES };
    const windows = new FakeWindows();
    windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
    windows.openBrowser('https://example.com/');
    windows.setActivity('tool-chatgpt', { activity: 'working', title: '(3) New chat' });
    windows.setActivity('browser', { activity: 'done', title: '(12) Inbox' });
    const panel = await openPanel(t, {
      store: FakeStore.holding(state), windows, kind: 'notes',
      beforeLoad: (p) => p.rates.erApi.answer(erApiAnswer({ INR: 83.1, EUR: 0.92 })),
    });
    const clean = (what) => assertClean(panel.page, `${accent}: ${what}`, { fakeClock: true });
    await clean('the notes list');
    await panel.act((page) => page.click('.note-row .note-open'));
    await clean('a note open');
    await panel.show('fx', 'main');
    await clean('the currency view');
    await panel.act((page) => page.click('#fxFromBtn'));
    await clean('a currency list open');
    await panel.show('windows', 'main');
    await waitFor(() => panel.page.locator('#windowsList .window-row .activity-mark').count().then((n) => n === 2), { what: 'the window rows with their marks' });
    await clean('the windows view');
  });
}

test('the panel\'s currency buttons say what they choose and what is chosen', async (t) => {
  const panel = await openPanel(t, { kind: 'fx', beforeLoad: (p) => p.rates.erApi.answer(erApiAnswer({ INR: 83.1, EUR: 0.92 })) });
  assert.equal(await panel.page.getByRole('button', { name: /^From currency: ?USD ?US Dollar$/ }).count(), 1);
  assert.equal(await panel.page.getByRole('button', { name: /^To currency: ?INR ?Indian Rupee$/ }).count(), 1);
});
