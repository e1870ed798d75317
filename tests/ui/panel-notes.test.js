'use strict';
// The panel's Notes view in Chromium against a fake state file: what reaches
// the file, when, and what the list and editor show.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePanel, FakeStore, START_TIME } = require('./lib/panel-fixture');

const openPanel = usePanel();
const HOUR = 3600e3;

const note = (id, text, updatedAt) => ({ id, text, updatedAt });
const withNotes = (notes, extra = {}) => FakeStore.holding({ favorites: { keep: 1 }, notes, ...extra });
const storedNotes = (panel) => panel.state()?.notes;

async function typeInto(panel, selector, text) {
  await panel.act((page) => page.locator(selector).pressSequentially(text));
}

test('a new note that is left without typing leaves no trace', async (t) => {
  const panel = await openPanel(t, { store: withNotes([note('a', 'Old', START_TIME - HOUR)]) });
  const writesBefore = panel.store.writes.length;
  await panel.act((page) => page.click('#notesNewBtn'));
  assert.equal(await panel.page.evaluate(() => document.activeElement.id), 'noteTitle');
  await panel.tick(5000);
  await panel.act((page) => page.click('#noteBackBtn'));
  await panel.tick(5000);
  assert.equal(panel.store.writes.length, writesBefore, 'nothing written');
  assert.deepEqual((await panel.noteRows()).map((r) => r.title), ['Old']);
});

test('a note typed into the panel is saved 500 ms after the last keystroke', async (t) => {
  const panel = await openPanel(t, { store: withNotes([]) });
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'Call Anna');
  await panel.tick(499);
  assert.equal(panel.store.writes.length, 0, 'not before the debounce');
  await typeInto(panel, '#noteBody', 'about the trip');
  await panel.tick(499);
  assert.equal(panel.store.writes.length, 0, 'a keystroke restarts the wait');
  await panel.tick(1);
  assert.equal(panel.store.writes.length, 1);
  const [saved] = storedNotes(panel);
  assert.equal(saved.text, 'Call Anna\nabout the trip');
  assert.match(saved.id, new RegExp('^n' + (START_TIME + 1000).toString(36).slice(0, 5) + '[0-9a-z]+$'));
  assert.deepEqual(panel.state().favorites, { keep: 1 }, 'the dashboard\'s keys are kept');
});

test('a note with only spaces is removed on Back', async (t) => {
  const panel = await openPanel(t, { store: withNotes([]) });
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'x');
  await panel.tick(500);
  assert.equal(storedNotes(panel).length, 1);
  await panel.act(async (page) => {
    await page.fill('#noteTitle', '   ');
    await page.fill('#noteBody', '  ');
  });
  await panel.act((page) => page.click('#noteBackBtn'));
  assert.deepEqual(storedNotes(panel), [], 'removed from the file at once');
  assert.deepEqual(await panel.noteRows(), []);
  assert.deepEqual(await panel.page.$$eval('#notesEmpty p', (ps) => ps.map((p) => p.textContent)),
    ['No notes yet.', 'Tap the pencil to jot something down.']);
});

test('pasting two lines into the empty title puts the second into the body', async (t) => {
  const panel = await openPanel(t, { store: withNotes([]) });
  await panel.act((page) => page.click('#notesNewBtn'));
  await panel.act(async (page) => {
    await page.fill('#noteBody', 'existing');
    await page.focus('#noteTitle');
    // What a paste does to a text field: one insertion of the whole text.
    await page.keyboard.insertText('Shopping\nmilk and bread');
  });
  const fields = await panel.page.evaluate(() => ({
    title: document.getElementById('noteTitle').value,
    body: document.getElementById('noteBody').value,
    focus: document.activeElement.id,
    caret: document.getElementById('noteBody').selectionStart,
  }));
  assert.deepEqual(fields, { title: 'Shopping', body: 'milk and bread\nexisting', focus: 'noteBody', caret: 'milk and bread'.length });
  await panel.tick(500);
  assert.equal(storedNotes(panel)[0].text, 'Shopping\nmilk and bread\nexisting');
});

test('Enter in the title and Backspace at the start of the body move the caret', async (t) => {
  const panel = await openPanel(t, { store: withNotes([note('a', 'Title\nBody', START_TIME - HOUR)]) });
  await panel.act((page) => page.click('#notesItems .note-open'));
  const caret = () => panel.page.evaluate(() => {
    const el = document.activeElement;
    return [el.id, el.selectionStart, el.selectionEnd];
  });
  assert.deepEqual(await caret(), ['noteBody', 4, 4], 'a titled note opens in the body');
  await panel.act(async (page) => {
    await page.focus('#noteTitle');
    await page.keyboard.press('Enter');
  });
  assert.deepEqual(await caret(), ['noteBody', 0, 0]);
  await panel.act((page) => page.keyboard.press('Backspace'));
  assert.deepEqual(await caret(), ['noteTitle', 5, 5]);
  assert.deepEqual(await panel.page.evaluate(() => [noteTitle.value, noteBody.value]), ['Title', 'Body'], 'no text changed');
  await panel.tick(1000);
  assert.equal(panel.store.writes.length, 0);
});

test('two deletions in a row, then Undo, restore only the second', async (t) => {
  const panel = await openPanel(t, {
    store: withNotes([note('a', 'First', START_TIME - 3 * HOUR), note('b', 'Second', START_TIME - 2 * HOUR), note('c', 'Third', START_TIME - HOUR)]),
  });
  const remove = (title) => panel.act(async (page) => {
    const row = page.locator('#notesItems .note-row', { hasText: title });
    await row.hover();
    await row.locator('.note-delete').click();
  });
  await remove('First');
  assert.deepEqual(storedNotes(panel).map((n) => n.id), ['b', 'c'], 'saved at once');
  assert.equal(await panel.page.isVisible('#undoBar'), true);
  await remove('Second');
  await panel.act((page) => page.click('#undoBtn'));
  assert.deepEqual(storedNotes(panel).map((n) => [n.id, n.updatedAt]).sort(), [['b', START_TIME - 2 * HOUR], ['c', START_TIME - HOUR]]);
  assert.deepEqual((await panel.noteRows()).map((r) => r.title), ['Third', 'Second']);
  assert.equal(await panel.page.isVisible('#undoBar'), false);
});

test('the undo bar stays 6000 ms', async (t) => {
  const panel = await openPanel(t, { store: withNotes([note('a', 'Only', START_TIME - HOUR)]) });
  await panel.act((page) => page.click('#notesItems .note-open'));
  await panel.act((page) => page.click('#noteDeleteBtn'));
  assert.equal(await panel.text('#undoBar span'), 'Note deleted');
  await panel.tick(5999);
  assert.equal(await panel.page.isVisible('#undoBar'), true);
  await panel.tick(1);
  assert.equal(await panel.page.isVisible('#undoBar'), false);
  assert.deepEqual(storedNotes(panel), []);
});

test('the list: newest first, count, titles, dates and previews', async (t) => {
  const day = (d, h, m) => Date.UTC(2026, 2, d, h, m);
  const panel = await openPanel(t, {
    store: withNotes([
      note('old', '  \nbody only', Date.UTC(2025, 11, 24, 8, 0)),
      note('y', 'Yesterday’s <b>note</b>', day(9, 18, 30)),
      note('t', 'Today\n\n  first line  \nsecond', day(10, 9, 5)),
      note('m', 'March', day(2, 7, 0)),
    ]),
  });
  assert.equal(await panel.text('#notesCount'), '4 notes');
  assert.deepEqual(await panel.noteRows(), [
    { title: 'Today', untitled: false, date: '9:05 AM', preview: 'first line' },
    { title: 'Yesterday’s <b>note</b>', untitled: false, date: 'Yesterday', preview: 'No additional text' },
    { title: 'March', untitled: false, date: 'Mar 2', preview: 'No additional text' },
    { title: 'New note', untitled: true, date: 'Dec 24, 2025', preview: 'body only' },
  ]);
  assert.equal(await panel.page.$$eval('#notesItems b, #notesItems img', (n) => n.length), 0, 'markup stays text');
  assert.equal(await panel.page.isVisible('#notesEmpty'), false);
});

test('a stored notes value of {} shows no notes and is written back as an empty array', async (t) => {
  const panel = await openPanel(t, { store: FakeStore.holding({ favorites: {}, notes: {} }) });
  assert.equal(await panel.text('#notesCount'), '');
  assert.equal(await panel.page.isVisible('#notesEmpty'), true);
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'a');
  await panel.act((page) => page.fill('#noteTitle', ''));
  await panel.act((page) => page.click('#noteBackBtn'));
  assert.deepEqual(storedNotes(panel), []);
});

test('typing during a save continues on the merged note and reaches the file', async (t) => {
  const store = withNotes([note('a', 'Plan', START_TIME - HOUR)]);
  const panel = await openPanel(t, { store });
  await panel.act((page) => page.click('#notesItems .note-open'));
  // Hold the next store_read until the test lets it go.
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  panel.bridge.handle('store_read', async () => {
    await gate;
    return store.read();
  });
  await panel.page.focus('#noteBody');
  await panel.page.keyboard.type('one');
  await panel.page.clock.runFor(500);
  await panel.page.keyboard.type(' two');
  // Meanwhile the dashboard renames something.
  const doc = store.json();
  doc.favorites.other = 2;
  store.text = JSON.stringify(doc);
  release();
  await panel.settle();
  await panel.page.keyboard.type(' three');
  await panel.tick(500);
  assert.equal(storedNotes(panel)[0].text, 'Plan\none two three');
  assert.deepEqual(panel.state().favorites, { keep: 1, other: 2 });
  assert.equal(await panel.page.inputValue('#noteBody'), 'one two three');
});

test('leaving the editor with Escape, then Escape closes the panel', async (t) => {
  const panel = await openPanel(t, { store: withNotes([note('a', 'Keep', START_TIME - HOUR)]) });
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'Fresh');
  await panel.act((page) => page.keyboard.press('Escape'));
  assert.equal(await panel.page.isVisible('#notesListView'), true);
  assert.deepEqual(storedNotes(panel).map((n) => n.text).sort(), ['Fresh', 'Keep'], 'pending edits saved on leaving');
  assert.equal(panel.closes.length, 0);
  await panel.act((page) => page.keyboard.press('Escape'));
  assert.equal(panel.closes.length, 1);
});

test('hiding the panel and losing the focus save pending edits at once', async (t) => {
  const panel = await openPanel(t, { store: withNotes([]) });
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'Hidden');
  await panel.hidden();
  assert.equal(storedNotes(panel)[0].text, 'Hidden');
  await typeInto(panel, '#noteTitle', ' blur');
  await panel.act((page) => page.evaluate(() => window.dispatchEvent(new Event('blur'))));
  assert.equal(storedNotes(panel)[0].text, 'Hidden blur');
});

test('each showing reloads the store, takes the accent, and keeps a store without the panel\'s keys', async (t) => {
  const store = FakeStore.holding({ favorites: {}, accent: 'navy-light' });
  const panel = await openPanel(t, { store });
  assert.equal(await panel.page.evaluate(() => document.documentElement.dataset.accent), 'navy-light');
  const pin = await panel.page.evaluate(() => getComputedStyle(document.querySelector('.note-pin')).backgroundColor);
  assert.equal(pin, 'rgb(47, 95, 176)');
  store.text = JSON.stringify({ favorites: {}, accent: 42, notes: [note('x', 'From elsewhere', START_TIME)] });
  await panel.show('notes', 'browser');
  assert.equal(await panel.page.evaluate(() => document.documentElement.dataset.accent), 'green-dark');
  assert.deepEqual((await panel.noteRows()).map((r) => r.title), ['From elsewhere']);
  assert.equal(panel.store.writes.length, 0, 'showing writes nothing');
});

test('a store that cannot be read: the safety copy is used, and nothing is written blind', async (t) => {
  const store = new FakeStore();
  const local = JSON.stringify({ favorites: { f: 1 }, notes: [note('s', 'From the copy', START_TIME - HOUR)] });
  const panel = await openPanel(t, {
    store,
    local,
    beforeLoad: (p) => p.bridge.rejectNext('store_read', 'store: disk on fire'),
  });
  assert.deepEqual((await panel.noteRows()).map((r) => r.title), ['From the copy']);
  assert.ok(panel.panelLogs().some((l) => l.startsWith('Talvio panel: store_read failed')), JSON.stringify(panel.panelLogs()));
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'New');
  await panel.tick(500);
  // The file was empty: the pass merged against the copy and kept its favorites.
  assert.deepEqual(panel.state().favorites, { f: 1 });
  assert.deepEqual(storedNotes(panel).map((n) => n.text).sort(), ['From the copy', 'New']);
});

test('reopening while a deletion is still being written does not bring the note back', async (t) => {
  const store = withNotes([note('a', 'Gone', START_TIME - 2 * 3600e3), note('b', 'Stays', START_TIME - HOUR)]);
  const panel = await openPanel(t, { store });
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  panel.bridge.handle('store_write', async (args) => {
    await gate;
    return store.write(args);
  });
  const row = panel.page.locator('#notesItems .note-row', { hasText: 'Gone' });
  await row.hover();
  await row.locator('.note-delete').click();
  await panel.bridge.emit(panel.page, 'panel-hidden', null);
  await panel.bridge.emit(panel.page, 'panel-show', { kind: 'notes', from: 'main' });
  release();
  await panel.settle();
  assert.deepEqual((await panel.noteRows()).map((r) => r.title), ['Stays']);
  await panel.act((page) => page.click('#notesNewBtn'));
  await typeInto(panel, '#noteTitle', 'Later');
  await panel.tick(500);
  assert.deepEqual(storedNotes(panel).map((n) => n.text).sort(), ['Later', 'Stays']);
});
