// The dashboard's save protocol: every change writes the local safety copy
// and runs (or queues) a merge-save pass: store_read, a three-way merge of the
// page's base, its document and the file, store_write of the result.
//
// The write passes `expected` (the text the pass read), so a pass whose read
// went stale because another window saved in between is refused and run again
// from store_read instead of undoing that window's save. A pass that cannot
// read the store writes nothing: it keeps its changes (in the document, the
// base and the safety copy) and tries again on the next save or after a wait.
import {
  SAFETY_COPY_KEY,
  createReadRetry,
  createSaveLoop,
  defaultStorage,
  isStaleRefusal,
  isValidAppState,
  retryWhileStale,
  writeArgs,
} from '../store-sync.js';

const READ_FAILED = "Talvio store_read failed during merge-save; this window's changes wait until it can be read:";
const NOT_APP_STATE =
  "[Talvio] store holds data that is not real app state -- it is kept aside and replaced by this window's state:";
const MERGE_INVALID = "[Talvio] merge produced an invalid state -- keeping this window's state as-is.";
const WRITE_FAILED = 'Talvio store_write failed:';
const KEPT_REFUSED =
  '[Talvio] store_write kept being refused because other windows saved at the same time; the next save tries again.';

// getState: returns the live appState (the page replaces it only when loading).
// resolveInvoke: returns the command bridge's invoke, or null outside the program.
// onUnreadable(bool): the store has failed to read several passes in a row / reads again.
// onReadAgain(): a pass read the store after failed ones and merged what it
// holds into the document (which the page may then redraw).
export function createDashboardStoreSync({
  getState,
  resolveInvoke,
  storeMerge = globalThis.TalvioStoreMerge,
  storage = defaultStorage(),
  logger = console,
  onUnreadable = () => {},
  onReadAgain = () => {},
  setTimer = setTimeout,
  clearTimer = clearTimeout,
}) {
  let storeBase = null;
  let held = false;
  let requestedWhileHeld = false;
  const loop = createSaveLoop((err) => logger.error('[Talvio] merge-save failed:', err));
  const reads = createReadRetry({
    retry: () => {
      const invoke = resolveInvoke();
      if (invoke) runMergeSave(invoke);
    },
    onUnreadable,
    setTimer,
    clearTimer,
  });

  function writeSafetyCopy(text) {
    try {
      storage?.setItem(SAFETY_COPY_KEY, text);
    } catch (_) {
      // the store is the real copy; a full or denied local storage changes nothing
    }
  }

  // hold: no pass runs until the base is marked again without it. For a
  // page that could not read the store at start: its start-up values are
  // not the person's changes, so they must not count as such against the
  // file once it can be read.
  function markStoreBase({ hold = false } = {}) {
    storeBase = storeMerge.clone(getState());
    held = hold;
    if (!held && requestedWhileHeld) {
      requestedWhileHeld = false;
      const invoke = resolveInvoke();
      if (invoke) runMergeSave(invoke);
    }
  }

  function saveState() {
    try {
      writeSafetyCopy(JSON.stringify(getState()));
    } catch (_) {
      // an unserialisable document is reported by the pass itself
    }
    const invoke = resolveInvoke();
    if (!invoke) return;
    if (held) {
      requestedWhileHeld = true;
      return;
    }
    runMergeSave(invoke);
  }

  function runMergeSave(invoke) {
    return loop.request(() => mergeSaveOnce(invoke));
  }

  function mergeSaveOnce(invoke) {
    return retryWhileStale(() => attemptMergeSave(invoke), () => logger.error(KEPT_REFUSED));
  }

  // null when the store could not be read; else { remote: app state or null, expected: the text read }.
  async function readRemote(invoke) {
    let text;
    try {
      text = await invoke('store_read');
    } catch (err) {
      logger.error(READ_FAILED, err);
      return null;
    }
    if (typeof text !== 'string') text = '';
    if (text === '') return { remote: null, expected: text };
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (err) {
      logger.error(NOT_APP_STATE, err, text);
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
    const read = await readRemote(invoke);
    if (!read) {
      reads.failed();
      return false;
    }
    const readAgain = reads.failures > 0;
    reads.succeeded();
    const { remote, expected } = read;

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
    if (readAgain) onReadAgain();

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
    get failedReads() {
      return reads.failures;
    },
    // Settles when no merge-save is running (for unload and tests).
    whenSaved() {
      return loop.idle();
    },
  };
}
