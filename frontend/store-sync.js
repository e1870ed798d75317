// Pieces of the save protocol that the dashboard and the panel share: the
// one-pass-at-a-time loop, the app state test, the retry of a write that
// the store refused because another window saved in between, and the retry
// of a pass that could not read the store.

export const SAFETY_COPY_KEY = 'talvioState';
export const STATE_CHANGED_REFUSAL = 'store_write refused: the state file changed since it was read';
// Passes that meet a newer file read and merge again; past this many the
// changes wait for the next save (the base still marks them as this page's).
export const MAX_WRITE_TRIES = 5;

// A pass that cannot read the store writes nothing (it cannot know what
// other windows saved); it tries again after these waits, the last repeated.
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

// store_write's arguments; `expected` is left out when the file could not be read.
export function writeArgs(contents, expected) {
  return expected === undefined ? { contents } : { contents, expected };
}

export function isStaleRefusal(err) {
  return err === STATE_CHANGED_REFUSAL || (err instanceof Error && err.message === STATE_CHANGED_REFUSAL);
}

// Runs `attempt` again while it reports that its write met a newer file.
export async function retryWhileStale(attempt, onGiveUp) {
  for (let i = 0; i < MAX_WRITE_TRIES; i++) {
    if (!(await attempt())) return;
  }
  onGiveUp();
}

// At most one pass in flight; however many requests arrive during a pass,
// exactly one more pass follows it.
export function createSaveLoop(onError) {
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
    // Starts the loop with `pass`, or marks one more pass for the running loop.
    // The promise settles (never rejects) when the loop has stopped.
    request(pass) {
      if (running) {
        queued = true;
      } else {
        current = loop(pass);
      }
      return current;
    },
    idle() {
      return current;
    },
  };
}

// Counts passes that could not read the store and runs `retry` after a
// growing wait. onUnreadable(true) once the failures reach UNREADABLE_AFTER,
// onUnreadable(false) at the first read that works again.
export function createReadRetry({ retry, onUnreadable = () => {}, setTimer = setTimeout, clearTimer = clearTimeout }) {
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
    get waiting() {
      return timer !== null;
    },
  };
}

export function defaultStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch (_) {
    return null; // storage can be denied to the page
  }
}
