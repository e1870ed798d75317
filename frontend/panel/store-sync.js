// The panel's save protocol. The panel writes only its own keys (`notes`,
// `deletedNotes`, `fxCache`): every other key is taken from the file. It
// never writes blind: when the store cannot be read it skips the pass and
// tries again after a wait, and when the file is empty or not app state it
// merges against the dashboard's safety copy, or a minimal document, so
// `favorites` is always kept. Without a base (nothing could be loaded) it
// merges with none, so that keys its document lacks are not taken as
// removed: the stored notes survive a panel that started empty.
//
// Writes pass `expected`; a pass that met a newer file runs again from store_read.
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

const KEPT_REFUSED =
  'Talvio panel: store_write kept being refused because other windows saved at the same time; the next save tries again.';

// getState: the panel's live document (replaced whole on every load).
// afterMerge(doc): normalises notes and re-points the note open in the editor.
export function createPanelStoreSync({
  getState,
  resolveInvoke,
  storeMerge = globalThis.TalvioStoreMerge,
  storage = defaultStorage(),
  logger = console,
  afterMerge = () => {},
  setTimer = setTimeout,
  clearTimer = clearTimeout,
}) {
  let base = null;
  const loop = createSaveLoop((err) => logger.error('Talvio panel: save failed', err));
  const reads = createReadRetry({ retry: () => saveNow(), setTimer, clearTimer });

  // Called by every load from the store: a deep copy of what was loaded, or null.
  function setBase(doc) {
    base = doc == null ? null : storeMerge.clone(doc);
  }

  function parseAppState(text) {
    if (typeof text !== 'string' || text === '') return null;
    try {
      const value = JSON.parse(text);
      return isValidAppState(value) ? value : null;
    } catch (_) {
      return null;
    }
  }

  function readSafetyCopy() {
    try {
      return storage?.getItem(SAFETY_COPY_KEY) ?? null;
    } catch (_) {
      return null;
    }
  }

  // Resolves when the loop has stopped; a request during a pass asks for one more.
  function saveNow() {
    const invoke = resolveInvoke();
    if (!invoke) return Promise.resolve();
    return loop.request(() => mergeSaveOnce(invoke));
  }

  function mergeSaveOnce(invoke = resolveInvoke()) {
    if (!invoke) return Promise.resolve();
    return retryWhileStale(() => attemptSave(invoke), () => logger.error(KEPT_REFUSED));
  }

  // Resolves true when the write met a newer file and the pass should run again.
  async function attemptSave(invoke) {
    let text;
    try {
      text = await invoke('store_read');
    } catch (err) {
      logger.error('Talvio panel: store_read failed during save', err);
      reads.failed();
      return false;
    }
    reads.succeeded();
    const expected = typeof text === 'string' ? text : '';
    const remote = parseAppState(text) ?? parseAppState(readSafetyCopy()) ?? { favorites: {} };

    const doc = getState();
    const result = storeMerge.merge(base, doc, remote, 'panel');
    if (!isValidAppState(result)) {
      logger.error('Talvio panel: merge produced invalid state; not saving.');
      return false;
    }
    storeMerge.applyInPlace(doc, result);
    afterMerge(doc);
    const snapshot = storeMerge.clone(doc);

    try {
      await invoke('store_write', writeArgs(JSON.stringify(snapshot), expected));
      base = snapshot;
      return false;
    } catch (err) {
      base = remote; // what the document now carries of other windows' keys
      if (isStaleRefusal(err)) return true;
      logger.error('Talvio panel: store_write failed', err);
      return false;
    }
  }

  return {
    setBase,
    saveNow,
    mergeSaveOnce,
    // Settles when no pass is running (a load must not race a write in flight).
    idle: () => loop.idle(),
    get base() {
      return base;
    },
    get saving() {
      return loop.running;
    },
    get queued() {
      return loop.queued;
    },
    get failedReads() {
      return reads.failures;
    },
  };
}
