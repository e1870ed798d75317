'use strict';
// Further accounts of a tool on the dashboard page: "Add another account"
// beside the tile, names and markers, the question on removal, the tool's
// Settings… dialog; and saved states with bad or missing parts of copies.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');
const { axeViolations, describeViolations } = require('./lib/axe');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const CHATGPT = CATALOG.find((r) => r.id === 'chatgpt');
const GEMINI = CATALOG.find((r) => r.id === 'gemini');
const SHOTS = process.env.TALVIO_SCREENSHOT_DIR;

function stateWith({ left = [], ...rest } = {}) {
  const row = (id, name, slots) => ({ id, name, collapsed: false, slots: [...slots, null, null, null, null, null].slice(0, 5) });
  return {
    favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true, ...rest,
    layout: { v: 2, left: left.map((r) => row(...r)), right: [] },
  };
}

// Folders "on disk" for make_copy_profile: a set of ids.
function folders(onDisk = []) {
  const made = new Set(onDisk);
  return {
    made,
    handlers: {
      make_copy_profile: ({ id }) => (made.has(id) ? false : (made.add(id), true)),
      delete_copy_profile: ({ id }) => { made.delete(id); return null; },
      tool_data_size: () => 12_345_678,
      clear_tool_data: () => null,
      reset_tool_zoom: () => null,
    },
  };
}

async function tileMenu(dash, rowIndex, slotIndex, label) {
  await dash.act(() => dash.slot('left', rowIndex, slotIndex).locator('.context-menu-btn').click());
  await dash.chooseMenu(label);
}

test('two more accounts beside ChatGPT: own ids, names and markers, skipping a folder on disk', async (t) => {
  const disk = folders(['chatgpt_3']);
  const dash = await openDashboard(t, { handlers: disk.handlers, store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT, null, null, GEMINI]]],
  })) });
  await tileMenu(dash, 0, 0, 'Add another account');
  await waitFor(async () => (await dash.rows('left'))[0].slots[1] === 'ChatGPT (2)', { what: 'the first copy' });
  await tileMenu(dash, 0, 0, 'Add another account');
  await waitFor(async () => (await dash.rows('left'))[0].slots[2] !== null, { what: 'the second copy' });
  const rows = await dash.rows('left');
  assert.deepEqual(rows[0].slots, ['ChatGPT', 'ChatGPT (2)', 'ChatGPT (4)', 'Gemini', null]);
  assert.deepEqual(dash.bridge.callsOf('make_copy_profile').map((a) => a.id), ['chatgpt_2', 'chatgpt_3', 'chatgpt_4']);
  const state = dash.state();
  assert.deepEqual(Object.keys(state.toolCopies), ['chatgpt_2', 'chatgpt_4']);
  assert.notDeepEqual(state.toolMarkers.chatgpt_2, state.toolMarkers.chatgpt_4, 'two markers told apart');
  const markers = await dash.page.$$eval('.tools-grid .tool-box', (tiles) =>
    tiles.map((t) => t.querySelector('.tile-marker')?.style.backgroundColor ?? null));
  assert.equal(markers[0], null, 'the original has none');
  assert.ok(markers[1] && markers[2] && markers[1] !== markers[2]);
  // Opening a copy asks for its own window and profile.
  await dash.act(() => dash.slot('left', 0, 1).locator('.tool-name').click());
  assert.deepEqual(dash.bridge.callsOf('open_tool_window').at(-1).tool,
    { id: 'chatgpt_2', name: 'ChatGPT (2)', url: CHATGPT.affiliateUrl || CHATGPT.url, marker: state.toolMarkers.chatgpt_2.color });
  if (SHOTS) await dash.section('left', 0).screenshot({ path: path.join(SHOTS, 'accounts-row.png') });
});

test('removing a copy asks about its data: No keeps the folder, Yes deletes it with the window closed', async (t) => {
  const disk = folders(['chatgpt_2', 'chatgpt_3']);
  const dash = await openDashboard(t, { handlers: disk.handlers, store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT, { ...CHATGPT, id: 'chatgpt_2' }, { ...CHATGPT, id: 'chatgpt_3' }]]],
    toolCopies: { chatgpt_2: { of: 'chatgpt', name: 'Work' }, chatgpt_3: { of: 'chatgpt', name: 'Home' } },
    toolMarkers: { chatgpt_2: { emoji: '💼' } },
  })) });
  assert.deepEqual((await dash.rows('left'))[0].slots.slice(0, 3), ['ChatGPT', 'Work', 'Home']);
  await tileMenu(dash, 0, 1, 'Move to Trash');
  const question = await dash.page.locator('#stateDialogText').textContent();
  const found = await axeViolations(dash.page, { include: '#stateDialog' });
  assert.deepEqual(found, [], describeViolations(found));
  assert.equal(question, 'Also sign out of this account and delete its data on this computer?');
  await dash.act((page) => page.locator('#questionNo').click());
  assert.equal(dash.bridge.countOf('delete_copy_profile'), 0);
  assert.ok(!('chatgpt_2' in dash.state().toolCopies) && !('chatgpt_2' in dash.state().toolMarkers));
  await tileMenu(dash, 0, 2, 'Move to Trash');
  await dash.act((page) => page.locator('#questionYes').click());
  assert.deepEqual(dash.bridge.callsOf('delete_copy_profile'), [{ id: 'chatgpt_3', closeWindow: true }]);
  assert.deepEqual(dash.state().toolCopies, {});
  assert.deepEqual((await dash.rows('left'))[0].slots.slice(0, 3), ['ChatGPT', null, null]);
});

test('Settings… renames, marks and switches a tool, resets its zoom and signs it out after a question', async (t) => {
  const disk = folders(['chatgpt_2']);
  const dash = await openDashboard(t, { handlers: disk.handlers, store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT, { ...CHATGPT, id: 'chatgpt_2', name: 'ChatGPT (2)' }]]],
    toolCopies: { chatgpt_2: { of: 'chatgpt', name: 'ChatGPT (2)' } },
    toolMarkers: { chatgpt_2: { color: '#2f7fd8' } },
  })) });
  await tileMenu(dash, 0, 1, 'Settings…');
  const page = dash.page;
  await waitFor(async () => (await page.locator('#toolSettingsSize').textContent()).endsWith('12 MB'), { what: 'the size' });
  assert.equal(await page.locator('#toolSettingsName').inputValue(), 'ChatGPT (2)');
  assert.equal(await page.locator('.settings-swatch[aria-checked="true"]').getAttribute('aria-label'), 'Colour #2f7fd8');
  if (SHOTS) await page.locator('.state-card').screenshot({ path: path.join(SHOTS, 'accounts-settings.png') });
  const found = await axeViolations(page, { include: '#stateDialog' });
  assert.deepEqual(found, [], describeViolations(found));

  await dash.act(async () => {
    await page.locator('#toolSettingsName').fill('Work');
    await page.locator('#toolSettingsEmoji').fill('💼');
    await page.locator('#toolSettingsKeepAwake').check();
    await page.locator('#toolSettingsNotify').uncheck();
    await page.locator('#toolSettingsZoom').click();
  });
  assert.deepEqual(dash.bridge.callsOf('reset_tool_zoom'), [{ id: 'chatgpt_2' }]);
  await dash.act(() => page.locator('#toolSettingsSignOut').click());
  assert.equal(dash.bridge.countOf('clear_tool_data'), 0, 'nothing cleared before the answer');
  await dash.act(() => page.locator('#toolSettingsSignOutYes').click());
  assert.deepEqual(dash.bridge.callsOf('clear_tool_data'), [{ id: 'chatgpt_2' }]);
  await dash.act(() => page.locator('#toolSettingsSave').click());
  const state = dash.state();
  assert.equal(state.toolCopies.chatgpt_2.name, 'Work');
  assert.equal(state.layout.left[0].slots[1].name, 'ChatGPT (2)', "a copy's name lives in its record, not its tile");
  assert.deepEqual(state.toolMarkers.chatgpt_2, { emoji: '💼' });
  assert.equal(state.keepAwake.chatgpt_2, true);
  assert.equal(state.notifyWhenDone.chatgpt_2, false);
  assert.equal((await dash.rows('left'))[0].slots[1], 'Work');

  // The original's settings rename its tile and leave the copy alone.
  await tileMenu(dash, 0, 0, 'Settings…');
  await dash.act(async () => {
    await page.locator('#toolSettingsName').fill('ChatGPT Team');
    await page.locator('#toolSettingsCancel').click();
  });
  assert.equal(dash.state().layout.left[0].slots[0].name, CHATGPT.name, 'Cancel keeps everything');
});

test('bad copies load, show and open cleanly', async (t) => {
  const long = 'N'.repeat(20000) + '<img src=x onerror=alert(1)>';
  const dash = await openDashboard(t, { handlers: folders().handlers, store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [
      { id: 'gone-tool_2', name: 'Gone (2)', url: 'https://gone.example/' },
      { ...CHATGPT, id: 'chatgpt_5', name: 'ChatGPT (5)' },
      { ...CHATGPT, id: 'chatgpt_6', name: 'ChatGPT (6)' },
    ]]],
    toolCopies: { 'gone-tool_2': { of: 'gone-tool', name: 'Gone (2)' }, chatgpt_5: { of: 'chatgpt', name: long },
      chatgpt_6: 'not a record', chatgpt_9: { of: 'chatgpt', name: 'no tile' } },
    toolMarkers: { 'gone-tool_2': { color: 'url(javascript:alert(1))' }, chatgpt_5: { emoji: long } },
  })) });
  const slots = (await dash.rows('left'))[0].slots;
  assert.equal(slots[0], 'Gone (2)');
  assert.equal(slots[1], long, 'any name shows as text');
  assert.equal(slots[2], 'ChatGPT (6)');
  assert.equal(await dash.page.locator('img[src="x"]').count(), 0);
  assert.equal(await dash.slot('left', 0, 0).locator('.tile-marker').count(), 0, 'a colour not of the palette is none');
  assert.equal((await dash.slot('left', 0, 1).locator('.tile-marker').textContent()).length <= 'NNN'.length, true);
  await dash.act(() => dash.slot('left', 0, 0).locator('.tool-name').click());
  assert.deepEqual(dash.bridge.callsOf('open_tool_window').at(-1).tool,
    { id: 'gone-tool_2', name: 'Gone (2)', url: 'https://gone.example/' }, 'a copy whose original left the catalog opens');
  await dash.act(() => dash.slot('left', 0, 2).locator('.tool-name').click());
  assert.equal(dash.bridge.callsOf('open_tool_window').at(-1).tool.id, 'chatgpt_6');
  assert.equal(dash.bridge.countOf('delete_copy_profile'), 0, 'nothing deleted that nobody asked to delete');
});

test("the tile's Edit renames a copy in its record, so a move elsewhere cannot undo it", async (t) => {
  const dash = await openDashboard(t, { handlers: folders(['chatgpt_2']).handlers, store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT, { ...CHATGPT, id: 'chatgpt_2', name: 'ChatGPT (2)' }]]],
    toolCopies: { chatgpt_2: { of: 'chatgpt', name: 'ChatGPT (2)' } },
  })) });
  dash.answer({ value: 'Personal' }, { value: '' });
  await tileMenu(dash, 0, 1, 'Edit');
  assert.deepEqual(dash.dialogs.map((d) => [d.message, d.initial]),
    [['Talvio: Edit name:', 'ChatGPT (2)'], ['Talvio: Edit URL:', CHATGPT.url]]);
  const state = dash.state();
  assert.equal(state.toolCopies.chatgpt_2.name, 'Personal');
  assert.equal(state.layout.left[0].slots[1].name, 'ChatGPT (2)');
  assert.equal((await dash.rows('left'))[0].slots[1], 'Personal');
});

test('a copy is named after the original as the person named it, also when added from another copy', async (t) => {
  const dash = await openDashboard(t, { handlers: folders().handlers, store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [{ ...CHATGPT, name: 'Team GPT' }]]],
  })) });
  await tileMenu(dash, 0, 0, 'Add another account');
  await waitFor(async () => (await dash.rows('left'))[0].slots[1] === 'Team GPT (2)', { what: 'the first copy' });
  await tileMenu(dash, 0, 1, 'Add another account');
  await waitFor(async () => (await dash.rows('left'))[0].slots[2] === 'Team GPT (3)', { what: 'a copy of the copy' });
  assert.deepEqual(dash.state().toolCopies.chatgpt_3, { of: 'chatgpt', name: 'Team GPT (3)' });
});
