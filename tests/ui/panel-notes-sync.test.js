'use strict';
// Two panel pages saving notes into one state file, and a panel that starts
// without the store: notes merge one by one, a deletion is remembered so no
// other copy brings the note back, and nobody's notes are replaced wholesale.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePanel, FakeStore, START_TIME } = require('./lib/panel-fixture');

const openPanel = usePanel();
const HOUR = 3600e3;
const note = (id, text, updatedAt) => ({ id, text, updatedAt });

async function deleteRow(panel, title) {
  await panel.act(async (page) => {
    const row = page.locator('#notesItems .note-row', { hasText: title });
    await row.hover();
    await row.locator('.note-delete').click();
  });
}

async function editNote(panel, title, extra) {
  await panel.act((page) => page.locator('#notesItems .note-open', { hasText: title }).click());
  await panel.act((page) => page.locator('#noteBody').pressSequentially(extra));
}

test('a delete in one window while the other edits a different note: both are kept', async (t) => {
  const store = FakeStore.holding({
    favorites: { keep: 1 },
    notes: [note('a', 'Groceries', START_TIME - 2 * HOUR), note('b', 'Trip\nbook train', START_TIME - HOUR)],
  });
  const one = await openPanel(t, { store });
  const two = await openPanel(t, { store });

  // Window two starts an edit of "Trip"; before its save, window one deletes "Groceries".
  await editNote(two, 'Trip', ' and hotel');
  await deleteRow(one, 'Groceries');
  assert.deepEqual(store.json().notes.map((n) => n.id), ['b']);
  await two.tick(500); // two's save: its copy still holds "Groceries"

  const file = store.json();
  assert.deepEqual(file.notes.map((n) => [n.id, n.text]), [['b', 'Trip\nbook train and hotel']]);
  assert.deepEqual(Object.keys(file.deletedNotes), ['a'], 'the deletion is remembered');
  assert.deepEqual(file.favorites, { keep: 1 });

  await one.show('notes', 'main');
  assert.deepEqual((await one.noteRows()).map((r) => r.preview), ['book train and hotel']);
});

test('both windows add notes at the same time: the file holds both', async (t) => {
  const store = FakeStore.holding({ favorites: {}, notes: [] });
  const one = await openPanel(t, { store });
  const two = await openPanel(t, { store });
  for (const [panel, title] of [[one, 'From one'], [two, 'From two']]) {
    await panel.act((page) => page.click('#notesNewBtn'));
    await panel.act((page) => page.locator('#noteTitle').pressSequentially(title));
  }
  await one.tick(500);
  await two.tick(500);
  assert.deepEqual(store.json().notes.map((n) => n.text).sort(), ['From one', 'From two']);
});

test('undo after the deletion was saved brings the note back into the file', async (t) => {
  const store = FakeStore.holding({ favorites: {}, notes: [note('a', 'Keep', START_TIME - HOUR), note('b', 'Other', START_TIME - 2 * HOUR)] });
  const panel = await openPanel(t, { store });
  await deleteRow(panel, 'Keep');
  assert.equal(typeof store.json().deletedNotes.a, 'number');
  await panel.act((page) => page.click('#undoBtn'));
  const file = store.json();
  assert.deepEqual(file.notes.map((n) => [n.id, n.updatedAt]).sort(),
    [['a', START_TIME - HOUR], ['b', START_TIME - 2 * HOUR]]);
  assert.deepEqual(file.deletedNotes, {});
});

test('a panel that could not read the store at start saves a note without losing the stored ones', async (t) => {
  const stored = { favorites: { AI: [] }, notes: [note('a', 'Stored one', START_TIME - HOUR)], fxCache: { prefs: { amount: '5', from: 'USD', to: 'EUR' } } };
  const store = FakeStore.holding(stored);
  let failing = true;
  const read = store.read.bind(store);
  store.read = () => {
    if (failing) throw 'could not read app_state.json: Input/output error';
    return read();
  };
  const panel = await openPanel(t, { store }); // no safety copy: it starts empty
  assert.deepEqual(await panel.noteRows(), []);
  failing = false;
  await panel.act((page) => page.click('#notesNewBtn'));
  await panel.act((page) => page.locator('#noteTitle').pressSequentially('Written meanwhile'));
  await panel.tick(500);
  const file = store.json();
  assert.deepEqual(file.notes.map((n) => n.text).sort(), ['Stored one', 'Written meanwhile']);
  assert.deepEqual(file.fxCache, stored.fxCache);
  assert.deepEqual(file.favorites, stored.favorites);
});

test('a save whose read fails writes nothing and tries again after a wait', async (t) => {
  const store = FakeStore.holding({ favorites: {}, notes: [note('a', 'Old', START_TIME - HOUR)] });
  const panel = await openPanel(t, { store });
  let failing = true;
  const read = store.read.bind(store);
  store.read = () => {
    if (failing) throw 'EIO';
    return read();
  };
  await panel.act((page) => page.click('#notesNewBtn'));
  await panel.act((page) => page.locator('#noteTitle').pressSequentially('New'));
  await panel.tick(500);
  assert.equal(store.writes.length, 0);
  assert.ok(panel.panelLogs().some((l) => l.startsWith('Talvio panel: store_read failed during save')));
  failing = false;
  await panel.tick(1000);
  assert.deepEqual(store.json().notes.map((n) => n.text).sort(), ['New', 'Old']);
  panel.logs.length = 0; // the failures were expected
});

test('a replaced state: the panel shows it and drops the edit that belonged to the old one', async (t) => {
  const store = FakeStore.holding({ favorites: {}, notes: [note('a', 'Before', START_TIME - HOUR)] });
  const panel = await openPanel(t, { store });
  await editNote(panel, 'Before', ' typing'); // not yet saved (the 500 ms wait runs)
  store.text = JSON.stringify({ favorites: {}, notes: [note('r', 'Restored', START_TIME - 5 * HOUR)] });
  await panel.bridge.emit(panel.page, 'store-replaced', { reason: 'restore' });
  await panel.settle();
  await panel.tick(2000);
  assert.deepEqual((await panel.noteRows()).map((r) => r.title), ['Restored']);
  assert.deepEqual(store.json().notes.map((n) => n.id), ['r'], 'the old edit was not saved into it');
  assert.equal(await panel.page.isVisible('#noteEditor'), false);
});
