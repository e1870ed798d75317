// Restoring an earlier version, exporting and importing the whole saved state,
// as data and commands (no DOM here). The program does the file work; the
// page says what a version holds and waits for its own saves first, so that
// nothing it still has to write lands on top of what replaces it.
import { parseAppState } from '../state-save.js';

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

function countRows(doc) {
  const layout = doc.layout;
  if (isObject(layout) && Array.isArray(layout.left) && Array.isArray(layout.right)) {
    const rows = [...layout.left, ...layout.right].filter(isObject);
    const tools = rows.reduce((n, row) => n + (Array.isArray(row.slots) ? row.slots.filter(isObject).length : 0), 0);
    return { rows: rows.length, tools };
  }
  // A state from before rows: one row per category holding something.
  const lists = Object.values(isObject(doc.favorites) ? doc.favorites : {}).filter(Array.isArray);
  const filled = lists.map((list) => list.filter(isObject).length).filter((n) => n > 0);
  return { rows: filled.length, tools: filled.reduce((a, b) => a + b, 0) };
}

// { rows, tools, notes } of a document that is app state.
export function summarizeState(doc) {
  const notes = Array.isArray(doc.notes)
    ? doc.notes.filter((n) => isObject(n) && typeof n.id === 'string' && n.id !== '' && typeof n.text === 'string').length
    : 0;
  return { ...countRows(doc), notes };
}

const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;

export function summaryLine({ rows, tools, notes }) {
  return [counted(rows, 'row', 'rows'), counted(tools, 'tool', 'tools'), counted(notes, 'note', 'notes')].join(' · ');
}

// invoke: the command bridge. whenSaved(): settles when this page's saves are done.
export function createStateTransfer({ invoke, whenSaved = () => Promise.resolve() }) {
  // Newest first: { name, time, summary } or { name, time, error } for one that cannot be used.
  async function listVersions() {
    const backups = await invoke('store_backup_list');
    return Promise.all(backups.map(async ({ name, time }) => {
      try {
        const doc = parseAppState(await invoke('store_backup_read', { name }));
        return doc ? { name, time, summary: summarizeState(doc) } : { name, time, error: 'not Talvio saved state' };
      } catch (err) {
        return { name, time, error: String(err) };
      }
    }));
  }

  async function restore(name) {
    await whenSaved();
    await invoke('store_backup_restore', { name });
  }

  // { file } where it was saved, or null when the person cancelled.
  async function exportState() {
    await whenSaved();
    return invoke('store_export');
  }

  // { file, contents, summary } of the chosen file, or null when the person cancelled.
  async function chooseImport() {
    const chosen = await invoke('store_import_read');
    if (!chosen) return null;
    const doc = parseAppState(chosen.contents);
    if (!doc) throw `"${chosen.file}" is not Talvio saved state.`;
    return { file: chosen.file, contents: chosen.contents, summary: summarizeState(doc) };
  }

  async function importState(contents) {
    await whenSaved();
    await invoke('store_import', { contents });
  }

  return { listVersions, restore, exportState, chooseImport, importState };
}
