// Loading the document at start (store first, the local safety copy as the
// fallback) and saving it through the pages' one save path (state-save.js).
// No DOM here.
//
// A page that could read neither the store nor a safety copy starts from the
// initial object. Its start-up values (default rows, accent) are then not the
// person's choices: the base is held until start-up is over and marked after
// it, so that once the store reads again its rows win over those defaults.
import { createStateSave, defaultStorage, readAppState, readSafetyCopy, writeArgs } from '../state-save.js';
import { appState, initialAppState, setAppState } from './state.js';

// What the dashboard owns of the save path: every key but the panel's, the
// safety copy, and its own document written as it is over a file that holds
// no app state.
export const DASHBOARD_PAGE = Object.freeze({
  role: 'dashboard',
  keepsSafetyCopy: true,
  standIn: false,
  skipsBadMerge: false,
  texts: Object.freeze({
    readFailed: "Talvio store_read failed during merge-save; this window's changes wait until it can be read:",
    notAppState:
      "[Talvio] store holds data that is not real app state -- it is kept aside and replaced by this window's state:",
    mergeInvalid: "[Talvio] merge produced an invalid state -- keeping this window's state as-is.",
    writeFailed: 'Talvio store_write failed:',
    keptRefused:
      '[Talvio] store_write kept being refused because other windows saved at the same time; the next save tries again.',
    passFailed: '[Talvio] merge-save failed:',
  }),
});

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
  const saves = createStateSave(DASHBOARD_PAGE, {
    getState: () => appState, resolveInvoke, storeMerge, storage, logger, onUnreadable, onReadAgain, setTimer, clearTimer,
  });
  let startedBlind = false;

  function parseState(text, where) {
    const read = readAppState(text);
    if (read.problem === 'not app state') logger.warn(`[Talvio] ${where} is not app state:`, text);
    else if (read.problem) logger.warn(`[Talvio] ${where} is not JSON:`, read.error, text);
    return read.state ?? null;
  }

  function localCopy() {
    let text;
    try {
      text = readSafetyCopy(storage);
    } catch (err) {
      logger.warn('[Talvio] local state copy unreadable:', err);
      return null;
    }
    if (text === null) return null;
    const state = parseState(text, 'local state copy');
    return state ? { state, text } : null;
  }

  // True when there was a usable copy.
  function useSafetyCopy() {
    const copy = localCopy();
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
    const local = localCopy();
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
    saveState: () => {
      saves.save();
    },
    markStoreBase: () => saves.markBase(appState, { hold: startedBlind }),
    // Start-up is over: a held base becomes what the page shows now.
    startUpDone() {
      if (!startedBlind) return;
      startedBlind = false;
      saves.markBase(appState);
    },
    runMergeSave: (invoke) => saves.runMergeSave(invoke),
    mergeSaveOnce: (invoke) => saves.mergeSaveOnce(invoke),
    whenSaved: () => saves.idle(),
  };
}
