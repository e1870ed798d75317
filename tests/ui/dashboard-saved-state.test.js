'use strict';
// The side bar's "Your data" entries in Chromium against a fake bridge: the
// restore list with what each version holds, export, import with its check
// and question, the texts of refusals, and the page starting again when the
// program says the state was replaced.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');

const openDashboard = useDashboard();
const SHOTS = process.env.TALVIO_SCREENSHOT_DIR;

const row = (name, tools) => ({ id: 'row-' + name, name, collapsed: false,
  slots: [...tools.map((id) => ({ id, name: id, url: 'https://example.com/' + id })), null, null, null, null, null].slice(0, 5) });
const stateWith = (rows, notes) => ({ favorites: {}, welcomeSeen: true, revertedToLegacyFavorites: true,
  layout: { v: 2, left: rows, right: [] }, notes });

const MAY_1 = Date.UTC(2026, 4, 1, 12, 30, 0);
const VERSIONS = [
  { name: 'app_state.20260501T123000.000Z.json', time: MAY_1,
    text: JSON.stringify(stateWith([row('A', ['x', 'y']), row('B', ['z'])], [{ id: 'n1', text: 'hi', updatedAt: 1 }])) },
  { name: 'app_state.20260501T120000.000Z.json', time: MAY_1 - 1800e3, text: '[1,2]' },
  { name: 'app_state.20260430T090000.000Z.json', time: MAY_1 - 27 * 3600e3, text: JSON.stringify(stateWith([row('Solo', ['x'])], [])) },
];

function withVersions(dash, versions = VERSIONS) {
  dash.bridge.handle('store_backup_list', () => versions.map(({ name, time }) => ({ name, time, size: 10 })));
  dash.bridge.handle('store_backup_read', ({ name }) => {
    const found = versions.find((v) => v.name === name);
    if (!found) throw `"${name}" is not the name of a backup`;
    return found.text;
  });
  dash.bridge.handle('store_backup_restore', () => null);
}

async function openEntry(dash, id) {
  await dash.act((page) => page.click('#sidebarToggle'));
  await dash.act((page) => page.click('#' + id));
}

const dialog = (dash) => dash.page.evaluate(() => {
  const root = document.getElementById('stateDialog');
  if (!root) return null;
  const text = (id) => document.getElementById(id)?.textContent ?? null;
  return {
    title: text('stateDialogTitle'),
    text: text('stateDialogText'),
    error: document.getElementById('stateDialogError').hidden ? null : text('stateDialogError'),
    versions: [...root.querySelectorAll('.state-version')].map((b) => ({
      time: b.querySelector('.state-version-time').textContent,
      summary: b.querySelector('.state-version-summary').textContent,
      disabled: b.disabled,
    })),
    buttons: [...root.querySelectorAll('.state-btn')].map((b) => b.textContent),
  };
});

test('the side bar offers the saved state\'s entries, in words the person reads', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
  assert.deepEqual(await dash.page.$$eval('#stateSection .sidebar-item', (items) => items.map((i) => i.textContent)),
    ['Restore an earlier version…', 'Export…', 'Import…']);
});

test('restore: every version with what it holds, the unusable one greyed, then a question before anything happens', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
  withVersions(dash);
  await openEntry(dash, 'restoreItem');
  await waitFor(async () => (await dialog(dash))?.versions.length === 3, { what: 'the list of versions' });
  const shown = await dialog(dash);
  assert.equal(shown.title, 'Restore an earlier version');
  assert.deepEqual(shown.versions.map((v) => [v.summary, v.disabled]), [
    ['2 rows · 3 tools · 1 note', false],
    ["Can't be used: not Talvio saved state", true],
    ['1 row · 1 tool · 0 notes', false],
  ]);
  const times = await dash.page.evaluate((ms) => ms.map((t) => new Intl.DateTimeFormat(undefined, {
    day: 'numeric', month: 'long', year: 'numeric', hour: 'numeric', minute: '2-digit', second: '2-digit' }).format(t)),
  VERSIONS.map((v) => v.time));
  assert.deepEqual(shown.versions.map((v) => v.time), times, 'newest first, by date and time');
  if (SHOTS) await dash.page.screenshot({ path: path.join(SHOTS, 'ui-restore-list.png') });

  await dash.act((page) => page.click('.state-version >> nth=0'));
  const asked = await dialog(dash);
  assert.equal(asked.text, `Restore the version of ${times[0]}? It holds 2 rows · 3 tools · 1 note. ` +
    'What Talvio holds now is kept as an earlier version first.');
  assert.deepEqual(asked.buttons, ['Cancel', 'Restore']);
  assert.equal(dash.bridge.countOf('store_backup_restore'), 0, 'nothing before the person agrees');
  await dash.act((page) => page.click('#stateDialogConfirm'));
  assert.deepEqual(dash.bridge.callsOf('store_backup_restore'), [{ name: VERSIONS[0].name }]);
  assert.equal((await dialog(dash)).text, 'Restored. Loading it…');
});

test('restore: no versions yet, a refused restore, and Escape', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
  withVersions(dash, []);
  await openEntry(dash, 'restoreItem');
  await waitFor(async () => (await dialog(dash))?.text.startsWith('There are no earlier versions yet.'), { what: 'the empty text' });
  await dash.act((page) => page.keyboard.press('Escape'));
  assert.equal(await dialog(dash), null);

  withVersions(dash);
  dash.bridge.handle('store_backup_restore', () => { throw 'The backup "app_state.20260501T123000.000Z.json" is no longer there.'; });
  await openEntry(dash, 'restoreItem');
  await waitFor(async () => (await dialog(dash))?.versions.length === 3, { what: 'the list' });
  await dash.act((page) => page.click('.state-version >> nth=0'));
  await dash.act((page) => page.click('#stateDialogConfirm'));
  assert.equal((await dialog(dash)).error, 'The backup "app_state.20260501T123000.000Z.json" is no longer there.');
});

test('export: the place it was saved, or the reason it was not', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
  dash.bridge.script('store_export', { value: { file: '/home/me/talvio-state-2026-05-01.json' } }, { value: null },
    { error: 'There is no saved state to export yet.' });
  await openEntry(dash, 'exportItem');
  await waitFor(async () => (await dash.toasts()).includes('Saved to /home/me/talvio-state-2026-05-01.json'), { what: 'the toast' });
  await openEntry(dash, 'exportItem'); // cancelled: nothing said
  await openEntry(dash, 'exportItem');
  await waitFor(() => dash.banner(), { what: 'the banner' });
  assert.equal(await dash.banner(), 'Talvio: Could not export -- There is no saved state to export yet.');
  assert.equal((await dash.toasts()).length, 1);
});

test('import: what the file holds, asked before it replaces anything; refusals change nothing', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
  dash.bridge.handle('store_import', () => null);
  const contents = VERSIONS[0].text;
  dash.bridge.script('store_import_read',
    { error: '"notes.txt" is not Talvio saved state: it is not valid JSON (syntax error while parsing value - invalid literal; last read: \'h\')' },
    { value: null },
    { value: { file: '<img src=x onerror=alert(1)>.json', contents } });

  await openEntry(dash, 'importItem');
  let shown = await dialog(dash);
  assert.equal(shown.title, 'Import');
  assert.match(shown.error, /^"notes\.txt" is not Talvio saved state: it is not valid JSON/);
  assert.deepEqual(shown.buttons, ['Close']);
  await dash.act((page) => page.click('#stateDialogCancel'));

  await openEntry(dash, 'importItem'); // cancelled in the file dialog
  assert.equal(await dialog(dash), null);

  await openEntry(dash, 'importItem');
  shown = await dialog(dash);
  assert.equal(shown.text, '"<img src=x onerror=alert(1)>.json" holds 2 rows · 3 tools · 1 note. ' +
    'Importing it replaces what Talvio holds now, which is kept as an earlier version first.');
  assert.equal(await dash.page.$$eval('#stateDialog img', (imgs) => imgs.length), 0, 'a file name stays text');
  if (SHOTS) await dash.page.screenshot({ path: path.join(SHOTS, 'ui-import-question.png') });
  assert.equal(dash.bridge.countOf('store_import'), 0);
  await dash.act((page) => page.click('#stateDialogConfirm'));
  assert.deepEqual(dash.bridge.callsOf('store_import'), [{ contents }]);
});

test('when the program says the state was replaced, the page starts again from it', async (t) => {
  const store = FakeStore.holding(stateWith([row('Before', ['x'])], []));
  const dash = await openDashboard(t, { store });
  await dash.page.evaluate(() => { window.__beforeReplace = true; });
  store.text = JSON.stringify(stateWith([row('After', ['y']), row('Also', [])], []));
  await dash.bridge.emit(dash.page, 'store-replaced', { reason: 'restore' });
  await waitFor(async () => (await dash.page.evaluate(() => window.__beforeReplace !== true).catch(() => false)),
    { what: 'the page to reload' });
  await dash.ready();
  assert.deepEqual((await dash.rows('left')).filter((r) => !r.ghost).map((r) => r.name), ['After', 'Also']);
});

test('outside the program there is no saved state to restore, export or import', async (t) => {
  const dash = await openDashboard(t, { withBridge: false, ready: false });
  await waitFor(() => dash.page.evaluate(() => document.readyState === 'complete'), { what: 'the page' });
  await waitFor(() => dash.page.evaluate(() => !document.getElementById('stateSection')), { what: 'the section to go' });
});

test('a Return as the question appears replaces nothing; Tab reaches Cancel first', async (t) => {
  const cases = [
    { entry: 'restoreItem', call: 'store_backup_restore',
      ask: async (dash) => {
        await waitFor(async () => (await dialog(dash))?.versions.length === 3, { what: 'the list' });
        await dash.act((page) => page.keyboard.press('Enter')); // picks the focused, newest version
      } },
    { entry: 'importItem', call: 'store_import', ask: async () => {} },
  ];
  for (const { entry, call, ask } of cases) {
    const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
    withVersions(dash);
    dash.bridge.handle('store_import', () => null);
    dash.bridge.script('store_import_read', { value: { file: 'mine.json', contents: VERSIONS[0].text } });
    await openEntry(dash, entry);
    await ask(dash);
    await waitFor(async () => (await dialog(dash))?.buttons.length === 2, { what: `the question (${entry})` });
    await dash.act((page) => page.keyboard.press('Enter'));
    await dash.act((page) => page.keyboard.press('Enter'));
    assert.equal(dash.bridge.countOf(call), 0, entry);
    assert.deepEqual((await dialog(dash)).buttons, ['Cancel', entry === 'importItem' ? 'Import' : 'Restore']);
    await dash.act((page) => page.keyboard.press('Tab'));
    assert.equal(await dash.page.evaluate(() => document.activeElement?.id), 'stateDialogCancel', entry);
  }
});

test('a dialog that takes another one\'s place leaves no Escape handler behind', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith([], [])) });
  withVersions(dash);
  dash.bridge.script('store_import_read', { value: { file: 'mine.json', contents: VERSIONS[0].text } });
  await openEntry(dash, 'restoreItem');
  await waitFor(async () => (await dialog(dash))?.versions.length === 3, { what: 'the list' });
  // The side bar's entry behind the open dialog: the import's question replaces the list.
  await dash.act((page) => page.$eval('#importItem', (item) => item.click()));
  await waitFor(async () => (await dialog(dash))?.title === 'Import', { what: 'the import question' });
  await dash.act((page) => page.click('#stateDialogCancel'));
  assert.equal(await dialog(dash), null);

  // The next Escape reaches the page: it closes the category list.
  const listShown = () => dash.page.evaluate(() => document.getElementById('toolSearchDropdown').classList.contains('show'));
  await dash.act((page) => page.focus('#toolSearch'));
  await waitFor(listShown, { what: 'the category list' });
  await dash.act((page) => page.keyboard.press('Escape'));
  assert.equal(await listShown(), false, 'Escape closed the list');
});
