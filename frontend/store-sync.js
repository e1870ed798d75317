// Pieces of the save protocol that the dashboard and the panel share: the
// one-pass-at-a-time loop, the app state test, and the retry of a write that
// the store refused because another window saved in between.

export const SAFETY_COPY_KEY = 'talvioState';
export const STATE_CHANGED_REFUSAL = 'store_write refused: the state file changed since it was read';
// Passes that meet a newer file read and merge again; past this many the
// changes wait for the next save (the base still marks them as this page's).
export const MAX_WRITE_TRIES = 5;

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

export function defaultStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch (_) {
    return null; // storage can be denied to the page
  }
}
