// The one save path of the pages that keep the app state (the dashboard and
// the panel): reading the state text, the local safety copy, and the
// merge-save pass. What differs between the pages is said by the `page`
// description each passes (see DASHBOARD_PAGE in dashboard/persistence.js and
// PANEL_PAGE in panel/app-state.js): its merge role, its log texts, whether it
// keeps the safety copy, and what it merges against when the file holds no
// app state.
//
// A pass: store_read, a three-way merge (store-merge.js) of the page's base,
// its document and the file, applied in place, then store_write of the result
// with `expected` (the text read), so a write that meets another window's
// newer save is refused and the pass runs again from store_read. A pass that
// cannot read the store writes nothing (it cannot know what other windows
// saved) and tries again after a growing wait.
//
// The base: what this page last loaded or wrote. After a failed write it
// becomes the file's document the pass merged against. The page's document
// now carries that document's values for every key the page did not change,
// so against it exactly the page's own changes still differ and are written
// by the next pass; an older base would take those carried values for the
// page's own changes and write them over whatever replaced them since (a
// restore, another window's later change).
import { STATE_CHANGED_REFUSAL } from './native-texts.js';

export { STATE_CHANGED_REFUSAL };
export const SAFETY_COPY_KEY = 'talvioState';
// Passes that meet a newer file read and merge again; past this many the
// changes wait for the next save (the base still marks them as this page's).
export const MAX_WRITE_TRIES = 5;
// A pass that cannot read the store tries again after these waits, the last repeated.
export const READ_RETRY_MS = Object.freeze([1000, 2000, 4000, 8000, 15000, 30000]);
// This many failed passes in a row mean the store stays unreadable.
export const UNREADABLE_AFTER = 3;

export function isPlainObject(v) {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

// The only shape test a page applies before trusting a document; store_write applies the same.
export function isValidAppState(obj) {
  return isPlainObject(obj) && isPlainObject(obj.favorites);
}

// { state } when `text` is app state; else { problem: 'empty' | 'not JSON' | 'not app state', error }.
export function readAppState(text) {
  if (typeof text !== 'string' || text === '') return { problem: 'empty' };
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { problem: 'not JSON', error };
  }
  return isValidAppState(parsed) ? { state: parsed } : { problem: 'not app state' };
}

// The parsed document when `text` is app state; else null.
export function parseAppState(text) {
  return readAppState(text).state ?? null;
}

export function defaultStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch (_) {
    return null; // storage can be denied to the page
  }
}

// The safety copy's text, or null; throws when storage refuses to be read.
export function readSafetyCopy(storage) {
  return storage?.getItem(SAFETY_COPY_KEY) ?? null;
}

export function writeSafetyCopy(storage, text) {
  try {
    storage?.setItem(SAFETY_COPY_KEY, text);
  } catch (_) {
    // the store is the real copy; a full or denied local storage changes nothing
  }
}

// store_write's arguments; `expected` is left out when the file could not be read.
export function writeArgs(contents, expected) {
  return expected === undefined ? { contents } : { contents, expected };
}

export function isStaleRefusal(err) {
  return err === STATE_CHANGED_REFUSAL || (err instanceof Error && err.message === STATE_CHANGED_REFUSAL);
}

// At most one pass in flight; however many requests arrive during a pass,
// exactly one more pass follows it.
function createSaveLoop(onError) {
  let running = false;
  let queued = false;
  let current = Promise.resolve();

  async function loop(pass) {
    running = true;
    try {
      do {
        queued = false;
        await pass();
      } while (queued);
    } catch (err) {
      onError(err);
    } finally {
      running = false;
    }
  }

  return {
    get running() {
      return running;
    },
    get queued() {
      return queued;
    },
    // The promise settles (never rejects) when the loop has stopped.
    request(pass) {
      if (running) queued = true;
      else current = loop(pass);
      return current;
    },
    idle: () => current,
  };
}

// Counts passes that could not read the store and runs `retry` after a
// growing wait. onUnreadable(true) once the failures reach UNREADABLE_AFTER,
// onUnreadable(false) at the first read that works again.
function createReadRetry({ retry, onUnreadable, setTimer, clearTimer }) {
  let failures = 0;
  let timer = null;

  function cancel() {
    if (timer !== null) clearTimer(timer);
    timer = null;
  }

  return {
    failed() {
      failures++;
      if (failures === UNREADABLE_AFTER) onUnreadable(true);
      cancel();
      const wait = READ_RETRY_MS[Math.min(failures, READ_RETRY_MS.length) - 1];
      timer = setTimer(() => {
        timer = null;
        retry();
      }, wait);
    },
    succeeded() {
      cancel();
      if (failures >= UNREADABLE_AFTER) onUnreadable(false);
      failures = 0;
    },
    get failures() {
      return failures;
    },
  };
}

// page: { role, keepsSafetyCopy, standIn, skipsBadMerge, texts }, where
//   role: the merge role ("dashboard" or "panel");
//   keepsSafetyCopy: the safety copy is written at every request and every pass;
//   standIn: when the file is empty or not app state, merge against the
//     safety copy, else a minimal document (without it the page's document is
//     written unmerged); such a page also merges when it has no base, with
//     none, so that keys its document lacks are not taken as removed;
//   skipsBadMerge: a merge that fails the app state test ends the pass
//     (otherwise the page's document is written as it is);
//   texts: { readFailed, notAppState?, mergeInvalid, writeFailed, keptRefused, passFailed }.
// getState(): the page's live document (changed in place by the merge).
// afterMerge(doc): runs after the merge is applied, before the snapshot.
// onUnreadable(bool) / onReadAgain(): see createReadRetry; onReadAgain runs
// when a pass read the store after failed ones and merged what it holds.
export function createStateSave(page, {
  getState,
  resolveInvoke,
  storeMerge = globalThis.TalvioStoreMerge,
  storage = defaultStorage(),
  logger = console,
  afterMerge = () => {},
  onUnreadable = () => {},
  onReadAgain = () => {},
  setTimer = setTimeout,
  clearTimer = clearTimeout,
}) {
  const { texts } = page;
  let base = null;
  let held = false;
  let requestedWhileHeld = false;
  const loop = createSaveLoop((err) => logger.error(texts.passFailed, err));
  const reads = createReadRetry({ retry: () => save({ copy: false }), onUnreadable, setTimer, clearTimer });

  // doc: what was loaded (null: nothing could be). hold: no pass runs until
  // the base is marked again without it; for a page whose start-up values
  // are not the person's changes and must not count as such against the file.
  function markBase(doc = getState(), { hold = false } = {}) {
    base = doc == null ? null : storeMerge.clone(doc);
    held = hold;
    if (!held && requestedWhileHeld) {
      requestedWhileHeld = false;
      save({ copy: false });
    }
  }

  // Resolves when the loop has stopped; a request during a pass asks for one more.
  function save({ copy = true } = {}) {
    if (copy && page.keepsSafetyCopy) {
      try {
        writeSafetyCopy(storage, JSON.stringify(getState()));
      } catch (_) {
        // an unserialisable document is reported by the pass itself
      }
    }
    const invoke = resolveInvoke();
    if (!invoke) return Promise.resolve();
    if (held) {
      requestedWhileHeld = true;
      return Promise.resolve();
    }
    return runMergeSave(invoke);
  }

  function runMergeSave(invoke) {
    return loop.request(() => mergeSaveOnce(invoke));
  }

  async function mergeSaveOnce(invoke = resolveInvoke()) {
    if (!invoke) return;
    for (let i = 0; i < MAX_WRITE_TRIES; i++) {
      if (!(await attempt(invoke))) return;
    }
    logger.error(texts.keptRefused);
  }

  // null when the store could not be read; else { remote: the file's app state or null, expected: the text read }.
  async function readFile(invoke) {
    let text;
    try {
      text = await invoke('store_read');
    } catch (err) {
      logger.error(texts.readFailed, err);
      return null;
    }
    if (typeof text !== 'string') text = '';
    const read = readAppState(text);
    if (read.problem && read.problem !== 'empty' && texts.notAppState) {
      if (read.error) logger.error(texts.notAppState, read.error, text);
      else logger.error(texts.notAppState, text);
    }
    return { remote: read.state ?? null, expected: text };
  }

  function standInDocument() {
    let copy = null;
    try {
      copy = parseAppState(readSafetyCopy(storage));
    } catch (_) {
      copy = null;
    }
    return copy ?? { favorites: {} };
  }

  // What the pass merges against and with which base, or null for no merge.
  // Nothing in a stand-in is another window's change, so it gets no base.
  function mergeSides(remote) {
    if (remote) return base || page.standIn ? { against: remote, base } : null;
    return page.standIn ? { against: standInDocument(), base: null } : null;
  }

  // Resolves true when the write met a newer file and the pass should run again.
  async function attempt(invoke) {
    const read = await readFile(invoke);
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
    const sides = mergeSides(remote);
    let mergedWith = null;
    if (sides) {
      const result = storeMerge.merge(sides.base, doc, sides.against, page.role);
      if (isValidAppState(result)) {
        storeMerge.applyInPlace(doc, result);
        afterMerge(doc);
        mergedWith = remote;
      } else {
        logger.error(texts.mergeInvalid);
        if (page.skipsBadMerge) return false;
      }
    }
    const snapshot = storeMerge.clone(doc);
    const text = JSON.stringify(snapshot);
    if (page.keepsSafetyCopy) writeSafetyCopy(storage, text);
    if (readAgain) onReadAgain();

    try {
      await invoke('store_write', writeArgs(text, expected));
      base = snapshot;
      return false;
    } catch (err) {
      if (mergedWith) base = mergedWith;
      if (isStaleRefusal(err)) return true;
      logger.error(texts.writeFailed, err);
      return false;
    }
  }

  return {
    markBase,
    save,
    runMergeSave,
    mergeSaveOnce,
    // Settles when no pass is running (a load must not race a write in flight).
    idle: () => loop.idle(),
    get base() {
      return base;
    },
    get running() {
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
