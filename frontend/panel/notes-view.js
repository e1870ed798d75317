// The Notes view: the list, the editor, the debounced save and the undo bar.
// Notes live in the app state's `notes`; the note open in the editor is one of
// its objects (re-pointed after every merge), or a new one not yet listed.
import {
  composeNote, countLine, fullDate, isBlank, moveTitleOverflow, newNoteId, newestFirst,
  rowPreview, rowTitle, shortDate, splitNote,
} from './notes-model.js';
import { DEBOUNCE_MS, UNDO_MS } from './settings.js';

const byId = (id) => document.getElementById(id);

export function createNotesView({ app, clock = () => Date.now(), locale = undefined }) {
  const el = {
    listView: byId('notesListView'),
    count: byId('notesCount'),
    empty: byId('notesEmpty'),
    items: byId('notesItems'),
    editor: byId('noteEditor'),
    date: byId('noteDate'),
    title: byId('noteTitle'),
    body: byId('noteBody'),
    undoBar: byId('undoBar'),
  };
  let editing = null;
  let isNew = false;
  let dirty = false;
  let saveTimer = null;
  let lastDeleted = null;
  let undoTimer = null;

  const notes = () => app.doc.notes;

  // ---- list ----

  function drawList() {
    const sorted = newestFirst(notes());
    el.count.textContent = countLine(sorted.length);
    el.empty.hidden = sorted.length > 0;
    el.items.replaceChildren(...sorted.map(rowFor));
  }

  function rowFor(note) {
    const row = document.createElement('li');
    row.className = 'note-row';
    row.dataset.id = note.id;

    const open = document.createElement('button');
    open.type = 'button';
    open.className = 'note-open';
    const title = document.createElement('div');
    title.className = 'note-row-title';
    const titleText = rowTitle(note.text);
    title.textContent = titleText || 'New note';
    title.classList.toggle('untitled', titleText === '');
    const meta = document.createElement('div');
    meta.className = 'note-row-meta';
    const date = document.createElement('strong');
    date.textContent = shortDate(note.updatedAt, clock(), locale);
    const preview = document.createElement('span');
    preview.className = 'note-row-preview';
    preview.textContent = rowPreview(note.text);
    meta.append(date, ' ', preview);
    open.append(title, meta);
    open.addEventListener('click', () => openNote(note.id));

    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'note-delete';
    remove.title = 'Delete note';
    remove.setAttribute('aria-label', 'Delete note');
    remove.textContent = '×';
    remove.addEventListener('click', () => deleteNote(note.id));

    row.append(open, remove);
    return row;
  }

  function showList() {
    editing = null;
    isNew = false;
    el.editor.hidden = true;
    el.listView.hidden = false;
    drawList();
  }

  // ---- editor ----

  function showEditor() {
    const { title, body } = splitNote(editing.text);
    el.title.value = title;
    el.body.value = body;
    drawDate();
    el.listView.hidden = true;
    el.editor.hidden = false;
    fitFields();
    const field = isNew || title.trim() === '' ? el.title : el.body;
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  }

  function drawDate() {
    el.date.textContent = fullDate(editing.updatedAt, locale);
  }

  function fitFields() {
    for (const field of [el.title, el.body]) {
      field.style.height = 'auto';
      field.style.height = field.scrollHeight + 'px';
    }
  }

  function openNote(id) {
    const note = notes().find((n) => n.id === id);
    if (!note) return;
    hideUndo();
    editing = note;
    isNew = false;
    showEditor();
  }

  function newNote() {
    hideUndo();
    const now = clock();
    editing = { id: newNoteId(now), text: '', updatedAt: now };
    isNew = true;
    showEditor();
  }

  function onEdit() {
    fitFields();
    const text = composeNote(el.title.value, el.body.value);
    if (text === editing.text) return;
    editing.text = text;
    editing.updatedAt = clock();
    drawDate();
    if (isNew) {
      if (isBlank(text)) return; // nothing is kept until there is something to keep
      notes().push(editing);
      isNew = false;
    }
    dirty = true;
    clearTimeout(saveTimer);
    saveTimer = setTimeout(onSaveTimer, DEBOUNCE_MS);
  }

  function onSaveTimer() {
    saveTimer = null;
    if (!dirty) return;
    dirty = false;
    app.saveNow();
  }

  function onTitleInput() {
    const moved = moveTitleOverflow(el.title.value, el.body.value);
    if (moved) {
      el.title.value = moved.title;
      el.body.value = moved.body;
      el.body.focus();
      el.body.setSelectionRange(moved.caret, moved.caret);
    }
    onEdit();
  }

  function onTitleKey(event) {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    el.body.focus();
    el.body.setSelectionRange(0, 0);
  }

  function onBodyKey(event) {
    if (event.key !== 'Backspace' || el.body.selectionStart !== 0 || el.body.selectionEnd !== 0) return;
    event.preventDefault();
    el.title.focus();
    el.title.setSelectionRange(el.title.value.length, el.title.value.length);
  }

  async function back() {
    if (editing && !isNew && isBlank(editing.text)) {
      app.deleteNote(editing.id);
      dirty = true;
    }
    showList();
    await flushPending();
  }

  function deleteFromEditor() {
    if (!editing) return;
    if (isNew) showList();
    else deleteNote(editing.id);
  }

  // ---- deleting and undo ----

  function deleteNote(id) {
    const note = app.deleteNote(id);
    if (!note) return;
    lastDeleted = note; // a newer delete replaces what undo restores
    clearTimeout(saveTimer);
    saveTimer = null;
    dirty = false;
    app.saveNow();
    showList();
    el.undoBar.hidden = false;
    clearTimeout(undoTimer);
    undoTimer = setTimeout(hideUndo, UNDO_MS);
  }

  function undo() {
    const note = lastDeleted;
    hideUndo();
    if (!note || !app.restoreNote(note)) return;
    app.saveNow();
    if (!el.listView.hidden) drawList();
  }

  function hideUndo() {
    clearTimeout(undoTimer);
    undoTimer = null;
    lastDeleted = null;
    el.undoBar.hidden = true;
  }

  // ---- saving ----

  async function flushPending() {
    clearTimeout(saveTimer);
    saveTimer = null;
    if (!dirty) return;
    dirty = false;
    await app.saveNow();
  }

  // The state was replaced as a whole: what was being typed belongs to the
  // state that is gone, and must not be saved into the new one.
  function discardPending() {
    clearTimeout(saveTimer);
    saveTimer = null;
    dirty = false;
    hideUndo();
    editing = null;
    isNew = false;
  }

  // After a merge the list holds fresh objects: keep typing on the live one.
  function repoint(doc) {
    if (!editing || isNew) return;
    const live = Array.isArray(doc.notes) ? doc.notes.find((n) => n.id === editing.id) : null;
    if (live) editing = live;
  }

  byId('notesNewBtn').addEventListener('click', newNote);
  byId('noteBackBtn').addEventListener('click', back);
  byId('noteDeleteBtn').addEventListener('click', deleteFromEditor);
  byId('undoBtn').addEventListener('click', undo);
  el.title.addEventListener('input', onTitleInput);
  el.title.addEventListener('keydown', onTitleKey);
  el.body.addEventListener('input', onEdit);
  el.body.addEventListener('keydown', onBodyKey);

  return {
    showList,
    back,
    flushPending,
    discardPending,
    hideUndo,
    repoint,
    get editorOpen() {
      return editing !== null;
    },
  };
}
