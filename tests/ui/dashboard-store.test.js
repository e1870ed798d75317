'use strict';
// The dashboard in Chromium when the state file misbehaves: a store that
// cannot be read is never written blind (another window's notes survive), the
// person is told when it lasts and when it ends, a page that started without
// it does not put its defaults over the file, and a file kept aside by the
// program is named once.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');

const openDashboard = useDashboard();
const UNREADABLE = "Talvio can't read its saved state; your changes are kept in this window until it can.";

const note = (id, text, updatedAt) => ({ id, text, updatedAt });

// store_read fails while `failing.now` is set; everything else works.
function sometimesUnreadable(store) {
  const failing = { now: false, reads: 0 };
  const read = store.read.bind(store);
  store.read = () => {
    failing.reads++;
    if (failing.now) throw 'could not read app_state.json: Input/output error';
    return read();
  };
  return failing;
}

const notices = (dash) => dash.page.$$eval('#storeNotices .store-notice', (els) => els.map((e) => e.textContent));

function rowsOf(names) {
  return { v: 2, left: names.map((name, i) => ({ id: `row-${i}`, name, collapsed: false, slots: [null, null, null, null, null] })), right: [] };
}

test('a store that cannot be read is never written; the panel\'s note survives and the change follows', async (t) => {
  const store = FakeStore.holding({
    favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true, layout: rowsOf(['Mine']),
    notes: [note('n1', 'old', 1)],
  });
  const failing = sometimesUnreadable(store);
  const dash = await openDashboard(t, { store });
  const writes = store.writes.length;

  failing.now = true;
  // Meanwhile the panel saves a new note.
  const withPanelNote = { ...store.json(), notes: [note('n1', 'old', 1), note('n2', 'new', 2)] };
  store.text = JSON.stringify(withPanelNote);
  await dash.act((page) => page.click('[data-swatch="navy-light"]'));

  // The first pass and two retries after 1 s and 2 s: then the person is told.
  await waitFor(async () => (await notices(dash)).includes(UNREADABLE), { timeout: 8000, what: 'the notice' });
  assert.ok(failing.reads >= 3);
  assert.equal(store.writes.length, writes, 'nothing written while the file cannot be read');
  assert.deepEqual(store.json(), withPanelNote);
  assert.equal(JSON.parse(await dash.localCopy()).accent, 'navy-light', 'the change is in the safety copy');
  assert.equal(await dash.page.getAttribute('html', 'data-accent'), 'navy-light', 'and in the window');

  failing.now = false;
  await waitFor(async () => (await notices(dash)).length === 0, { timeout: 10000, what: 'the notice to go' });
  await dash.settle();
  assert.deepEqual(store.json(), { ...withPanelNote, accent: 'navy-light' });
});

test('a page that started without the store keeps its defaults off the file once it reads', async (t) => {
  const stored = {
    favorites: {}, welcomeSeen: true, accent: 'amber-dark', revertedToLegacyFavorites: true,
    layout: rowsOf(['Research', 'Writing']), notes: [note('n1', 'keep me', 1)],
  };
  const store = FakeStore.holding(stored);
  const failing = sometimesUnreadable(store);
  failing.now = true;
  const dash = await openDashboard(t, { store }); // no safety copy either
  assert.deepEqual((await dash.rows('left')).filter((r) => !r.ghost).map((r) => r.name),
    ['L.L.M (Large Language Models)'], 'the defaults show meanwhile');
  assert.equal(store.writes.length, 0);

  failing.now = false;
  await waitFor(async () => store.writes.length > 0 || failing.reads >= 3, { timeout: 8000, what: 'a pass that reads' });
  await waitFor(async () => (await dash.rows('left')).some((r) => r.name === 'Research'),
    { timeout: 8000, what: 'the file\'s rows to show' });
  await dash.settle();
  const file = store.json();
  assert.deepEqual(file.layout, stored.layout, 'the person\'s rows, not the defaults');
  assert.equal(file.accent, 'amber-dark');
  assert.deepEqual(file.notes, stored.notes);
});

test('a file kept aside by the program is named once in the notice strip', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding({ favorites: {}, welcomeSeen: true }) });
  const name = 'app_state.broken-20260310T120000.000Z.json';
  await dash.bridge.emit(dash.page, 'store-notice', { brokenKept: name });
  await dash.bridge.emit(dash.page, 'store-notice', { brokenKept: name });
  const text = `Talvio found saved state it could not use and kept it as ${name} in its store folder.`;
  assert.deepEqual(await notices(dash), [text]);
  await dash.bridge.emit(dash.page, 'store-notice', { backupProblem: 'could not create folder /x/backups: Read-only file system' });
  await dash.bridge.emit(dash.page, 'store-notice', { backupProblem: 'again' });
  assert.deepEqual(await notices(dash), [
    text, "Talvio can't keep backups of your saved state: could not create folder /x/backups: Read-only file system"]);
  await dash.page.click('#storeNotices .store-notice >> nth=0');
  assert.equal((await notices(dash)).length, 1, 'a click closes a notice');
  // Markup in a file name stays text.
  await dash.bridge.emit(dash.page, 'store-notice', { brokenKept: '<img src=x onerror=alert(1)>.json' });
  assert.equal(await dash.page.$$eval('#storeNotices img', (els) => els.length), 0);
});
