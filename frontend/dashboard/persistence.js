// Loading the document at start (store first, the local safety copy as the
// fallback) and saving it through the merge-save protocol. No DOM here.
//
// A page that could read neither the store nor a safety copy starts from the
// initial object. Its start-up values (default rows, accent) are then not the
// person's choices: the base is held until start-up is over and marked after
// it, so that once the store reads again its rows win over those defaults.
import { createDashboardStoreSync } from './store-sync.js';
import { SAFETY_COPY_KEY, defaultStorage, writeArgs } from '../store-sync.js';
import { appState, initialAppState, isValidAppState, setAppState } from './state.js';

export function createPersistence({
  resolveInvoke,
  storage = defaultStorage(),
  logger = console,
  storeMerge = globalThis.TalvioStoreMerge,
  onUnreadable = () => {},
  onReadAgain = () => {},
  setTimer,
  clearTimer,
}) {
  const sync = createDashboardStoreSync({
    getState: () => appState, resolveInvoke, storeMerge, storage, logger, onUnreadable, onReadAgain, setTimer, clearTimer,
  });
  let startedBlind = false;

  function readSafetyCopy() {
    let text;
    try {
      text = storage?.getItem(SAFETY_COPY_KEY) ?? null;
    } catch (err) {
      logger.warn('[Talvio] local state copy unreadable:', err);
      return null;
    }
    if (text === null) return null;
    const state = parseState(text, 'local state copy');
    return state ? { state, text } : null;
  }

  function parseState(text, where) {
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (err) {
      logger.warn(`[Talvio] ${where} is not JSON:`, err, text);
      return null;
    }
    if (!isValidAppState(parsed)) {
      logger.warn(`[Talvio] ${where} is not app state:`, text);
      return null;
    }
    return parsed;
  }

  // True when there was a usable copy.
  function useSafetyCopy() {
    const copy = readSafetyCopy();
    setAppState(copy?.state ?? initialAppState());
    return copy !== null;
  }

  // Never rejects; a bad store is left alone here and replaced by the next save.
  async function loadState() {
    startedBlind = false;
    setAppState(initialAppState());
    const invoke = resolveInvoke();
    if (!invoke) {
      useSafetyCopy();
      return;
    }
    let text;
    try {
      text = await invoke('store_read');
    } catch (err) {
      logger.error('[Talvio] store_read failed; using the local copy for this run:', err);
      startedBlind = !useSafetyCopy();
      return;
    }
    if (typeof text !== 'string') text = '';
    if (text !== '') {
      const stored = parseState(text, 'state file');
      if (stored) {
        setAppState(stored);
        return;
      }
    }
    const local = readSafetyCopy();
    if (!local) return;
    setAppState(local.state);
    // A file that holds something unusable is left for the first save to replace.
    if (text !== '') return;
    try {
      await invoke('store_write', writeArgs(local.text, text));
    } catch (err) {
      logger.error('[Talvio] copying the local state into the store failed:', err);
    }
  }

  return {
    loadState,
    saveState: () => sync.saveState(),
    markStoreBase: () => sync.markStoreBase({ hold: startedBlind }),
    // Start-up is over: a held base becomes what the page shows now.
    startUpDone() {
      if (!startedBlind) return;
      startedBlind = false;
      sync.markStoreBase();
    },
    runMergeSave: (invoke) => sync.runMergeSave(invoke),
    mergeSaveOnce: (invoke) => sync.mergeSaveOnce(invoke),
    whenSaved: () => sync.whenSaved(),
  };
}
