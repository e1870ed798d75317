// The panel's copy of the app state: loading it from the store (with the
// dashboard's safety copy and a minimal document as fallbacks) and saving it
// through the merge. The page writes only `notes` and `fxCache`.
import { SAFETY_COPY_KEY, defaultStorage, isValidAppState } from '../store-sync.js';
import { normalizeNotes } from './notes-model.js';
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

// onMerged(doc): runs after every merge, once notes are normalised.
export function createAppState({
  resolveInvoke, storeMerge = globalThis.TalvioStoreMerge, storage = defaultStorage(), logger = console, onMerged = () => {},
}) {
  let state = { favorites: {} };
  const sync = createPanelStoreSync({
    getState: () => state,
    resolveInvoke,
    storeMerge,
    storage,
    logger,
    afterMerge: (doc) => {
      doc.notes = normalizeNotes(doc.notes);
      onMerged(doc);
    },
  });

  async function load() {
    await sync.idle();
    const loaded = await readStartingDocument(resolveInvoke(), storage, logger);
    state = storeMerge.clone(loaded ?? { favorites: {} });
    sync.setBase(loaded);
    state.notes = normalizeNotes(state.notes);
    return state;
  }

  return {
    load,
    saveNow: () => sync.saveNow(),
    get doc() {
      return state;
    },
    get sync() {
      return sync;
    },
  };
}
