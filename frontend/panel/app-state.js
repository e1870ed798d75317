// The panel's copy of the app state: loading it from the store (with the
// dashboard's safety copy and a minimal document as fallbacks) and saving it
// through the pages' one save path (state-save.js). The page writes only
// `notes`, `deletedNotes` and `fxCache`.
import { createStateSave, defaultStorage, parseAppState, readSafetyCopy } from '../state-save.js';
import { normalizeDeletedNotes, normalizeNotes } from './notes-model.js';
import { DEFAULT_ACCENT, LOG_PREFIX } from './settings.js';

// What the panel owns of the save path: its own keys only, every other key
// taken from the file. It never writes blind: over a file that is empty or not
// app state it merges against the dashboard's safety copy, or a minimal
// document, so `favorites` is always kept; without a base (nothing could be
// loaded) it merges with none, so the stored notes survive a panel that started empty.
export const PANEL_PAGE = Object.freeze({
  role: 'panel',
  keepsSafetyCopy: false,
  standIn: true,
  skipsBadMerge: true,
  texts: Object.freeze({
    readFailed: LOG_PREFIX + 'store_read failed during save',
    mergeInvalid: LOG_PREFIX + 'merge produced invalid state; not saving.',
    writeFailed: LOG_PREFIX + 'store_write failed',
    keptRefused: LOG_PREFIX +
      'store_write kept being refused because other windows saved at the same time; the next save tries again.',
    passFailed: LOG_PREFIX + 'save failed',
  }),
});

function safetyCopy(storage) {
  try {
    return readSafetyCopy(storage);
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
  return parseAppState(text) ?? parseAppState(safetyCopy(storage));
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
  const sync = createStateSave(PANEL_PAGE, {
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
    sync.markBase(loaded);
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
    saveNow: () => sync.save(),
    get doc() {
      return state;
    },
    get sync() {
      return sync;
    },
  };
}
