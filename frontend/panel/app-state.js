// The panel's copy of the app state: loading it from the store (with the
// dashboard's safety copy and a minimal document as fallbacks) and saving it
// through the merge. The page writes only `notes`, `deletedNotes` and `fxCache`.
import { SAFETY_COPY_KEY, defaultStorage, isValidAppState } from '../store-sync.js';
import { normalizeDeletedNotes, normalizeNotes } from './notes-model.js';
import { DEFAULT_ACCENT, LOG_PREFIX } from './settings.js';
import { createPanelStoreSync } from './store-sync.js';

function parsedAppState(text) {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const value = JSON.parse(text);
    return isValidAppState(value) ? value : null;
  } catch (_) {
    return null;
  }
}

// The document to start from: the store's, else the safety copy, else null.
export async function readStartingDocument(invoke, storage, logger = console) {
  let text = '';
  if (invoke) {
    try {
      text = await invoke('store_read');
    } catch (err) {
      logger.error(LOG_PREFIX + 'store_read failed', err);
    }
  }
  const fromStore = parsedAppState(text);
  if (fromStore) return fromStore;
  let copy = null;
  try {
    copy = storage?.getItem(SAFETY_COPY_KEY) ?? null;
  } catch (_) {
    copy = null;
  }
  return parsedAppState(copy);
}

export function accentOf(doc) {
  return typeof doc.accent === 'string' ? doc.accent : DEFAULT_ACCENT;
}

// Notes and deletions as the page uses them; `deletedNotes` appears at the first deletion.
export function normalizeNoteKeys(doc, now) {
  doc.notes = normalizeNotes(doc.notes);
  if (Object.prototype.hasOwnProperty.call(doc, 'deletedNotes')) {
    doc.deletedNotes = normalizeDeletedNotes(doc.deletedNotes, now);
  }
}

// onMerged(doc): runs after every merge, once notes are normalised.
export function createAppState({
  resolveInvoke, storeMerge = globalThis.TalvioStoreMerge, storage = defaultStorage(), logger = console, onMerged = () => {},
  clock = () => Date.now(),
}) {
  let state = { favorites: {} };
  const sync = createPanelStoreSync({
    getState: () => state,
    resolveInvoke,
    storeMerge,
    storage,
    logger,
    afterMerge: (doc) => {
      normalizeNoteKeys(doc, clock());
      onMerged(doc);
    },
  });

  async function load() {
    await sync.idle();
    const loaded = await readStartingDocument(resolveInvoke(), storage, logger);
    state = storeMerge.clone(loaded ?? { favorites: {} });
    sync.setBase(loaded);
    normalizeNoteKeys(state, clock());
    return state;
  }

  // Removes a note and remembers when, so that no other copy brings it back.
  function deleteNote(id) {
    const list = state.notes;
    const index = list.findIndex((n) => n.id === id);
    if (index < 0) return null;
    const [note] = list.splice(index, 1);
    if (!Object.prototype.hasOwnProperty.call(state, 'deletedNotes')) state.deletedNotes = {};
    state.deletedNotes[id] = Math.max(clock(), note.updatedAt);
    return note;
  }

  // Puts a deleted note back as it was; forgetting the deletion is what the merge carries over.
  function restoreNote(note) {
    if (state.notes.some((n) => n.id === note.id)) return false;
    if (state.deletedNotes) delete state.deletedNotes[note.id];
    state.notes.push(note);
    return true;
  }

  return {
    load,
    deleteNote,
    restoreNote,
    saveNow: () => sync.saveNow(),
    get doc() {
      return state;
    },
    get sync() {
      return sync;
    },
  };
}
