// The dashboard's save protocol: every change writes the local safety copy
// and runs (or queues) a merge-save pass: store_read, a three-way merge of the
// page's base, its document and the file, store_write of the result.
//
// The write passes `expected` (the text the pass read), so a pass whose read
// went stale because another window saved in between is refused and run again
// from store_read instead of undoing that window's save.
import {
  SAFETY_COPY_KEY,
  createSaveLoop,
  defaultStorage,
  isStaleRefusal,
  isValidAppState,
  retryWhileStale,
  writeArgs,
} from '../store-sync.js';

const READ_FAILED = "Talvio store_read failed during merge-save; writing this window's state as-is:";
const NOT_APP_STATE = "[Talvio] store holds data that is not real app state -- it will be replaced by this window's state";
const MERGE_INVALID = "[Talvio] merge produced an invalid state -- keeping this window's state as-is.";
const WRITE_FAILED = 'Talvio store_write failed:';
const KEPT_REFUSED =
  '[Talvio] store_write kept being refused because other windows saved at the same time; the next save tries again.';

// getState: returns the live appState (the page replaces it only when loading).
// resolveInvoke: returns the command bridge's invoke, or null outside the program.
export function createDashboardStoreSync({
  getState,
  resolveInvoke,
  storeMerge = globalThis.TalvioStoreMerge,
  storage = defaultStorage(),
  logger = console,
}) {
  let storeBase = null;
  const loop = createSaveLoop((err) => logger.error('[Talvio] merge-save failed:', err));

  function writeSafetyCopy(text) {
    try {
      storage?.setItem(SAFETY_COPY_KEY, text);
    } catch (_) {
      // the store is the real copy; a full or denied local storage changes nothing
    }
  }

  function markStoreBase() {
    storeBase = storeMerge.clone(getState());
  }

  function saveState() {
    try {
      writeSafetyCopy(JSON.stringify(getState()));
    } catch (_) {
      // an unserialisable document is reported by the pass itself
    }
    const invoke = resolveInvoke();
    if (!invoke) return;
    runMergeSave(invoke);
  }

  function runMergeSave(invoke) {
    return loop.request(() => mergeSaveOnce(invoke));
  }

  function mergeSaveOnce(invoke) {
    return retryWhileStale(() => attemptMergeSave(invoke), () => logger.error(KEPT_REFUSED));
  }

  // { remote: app state or null, expected: the text read, or undefined when unreadable }
  async function readRemote(invoke) {
    let text;
    try {
      text = await invoke('store_read');
    } catch (err) {
      logger.error(READ_FAILED, err);
      return { remote: null, expected: undefined };
    }
    if (typeof text !== 'string') text = '';
    if (text === '') return { remote: null, expected: text };
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (err) {
      logger.error(READ_FAILED, err);
      return { remote: null, expected: text };
    }
    if (!isValidAppState(parsed)) {
      logger.error(NOT_APP_STATE, text);
      return { remote: null, expected: text };
    }
    return { remote: parsed, expected: text };
  }

  // Resolves true when the write met a newer file and the pass should run again.
  async function attemptMergeSave(invoke) {
    const { remote, expected } = await readRemote(invoke);

    // No waiting from here to the snapshot: the merge, the in-place apply and
    // the snapshot all see one document.
    const doc = getState();
    let mergedRemote = null;
    if (remote && storeBase) {
      const result = storeMerge.merge(storeBase, doc, remote, 'dashboard');
      if (isValidAppState(result)) {
        storeMerge.applyInPlace(doc, result);
        mergedRemote = remote;
      } else {
        logger.error(MERGE_INVALID);
      }
    }
    const snapshot = storeMerge.clone(doc);
    const text = JSON.stringify(snapshot);
    writeSafetyCopy(text);

    try {
      await invoke('store_write', writeArgs(text, expected));
      storeBase = snapshot;
      return false;
    } catch (err) {
      // The document now carries the file's values; as base they stay the
      // store's, so a later pass neither drops this page's changes nor undoes
      // newer changes of other windows to keys this page never touched.
      if (mergedRemote) storeBase = mergedRemote;
      if (isStaleRefusal(err)) return true;
      logger.error(WRITE_FAILED, err);
      return false;
    }
  }

  return {
    markStoreBase,
    saveState,
    runMergeSave,
    mergeSaveOnce,
    get storeBase() {
      return storeBase;
    },
    get saveRunning() {
      return loop.running;
    },
    get saveQueued() {
      return loop.queued;
    },
    // Settles when no merge-save is running (for unload and tests).
    whenSaved() {
      return loop.idle();
    },
  };
}
