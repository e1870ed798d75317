// Test doubles for the store tests: the merge script loaded as the pages load
// it, a store with the native command rules, a bridge, storage and a logger.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

import { STATE_CHANGED_REFUSAL } from '../../frontend/native-texts.js';

const MERGE_SCRIPT = fileURLToPath(new URL('../../frontend/store-merge.js', import.meta.url));

// Runs store-merge.js as a classic script in this realm, as a page does.
export function loadStoreMerge() {
  if (!globalThis.TalvioStoreMerge) {
    vm.runInThisContext(readFileSync(MERGE_SCRIPT, 'utf8'), { filename: MERGE_SCRIPT });
  }
  return globalThis.TalvioStoreMerge;
}

export const CHANGED = STATE_CHANGED_REFUSAL;
const NOT_APP_STATE = 'store_write refused: contents do not look like app state (missing/invalid "favorites")';

const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

// The state file and the rules of store_read / store_write. With
// honorExpected false it ignores `expected`, as a store without the check would.
export class FakeStore {
  constructor({ text = null, honorExpected = true } = {}) {
    this.text = text; // null: no file yet
    this.honorExpected = honorExpected;
    this.writes = 0;
    this.refusals = 0;
  }

  read() {
    return this.text ?? '';
  }

  write(args) {
    if (typeof args?.contents !== 'string') throw 'store_write: missing "contents"';
    let parsed;
    try {
      parsed = JSON.parse(args.contents);
    } catch (err) {
      throw `store_write refused: contents are not valid JSON (${err.message})`;
    }
    if (!isPlain(parsed) || !isPlain(parsed.favorites)) throw NOT_APP_STATE;
    if (this.honorExpected && typeof args.expected === 'string' && args.expected !== (this.text ?? '')) {
      this.refusals++;
      throw CHANGED;
    }
    this.text = args.contents;
    this.writes++;
    return null;
  }

  json() {
    return this.text === null ? null : JSON.parse(this.text);
  }
}

// invoke() as the bridge gives it: always asynchronous, rejects with a string.
// `before(name, args, n)` may wait or throw before the command runs (n counts calls of that name).
export function fakeBridge(store, before = async () => {}) {
  const calls = [];
  const counts = {};
  async function invoke(name, args) {
    calls.push({ name, args });
    counts[name] = (counts[name] ?? 0) + 1;
    await before(name, args, counts[name]);
    await Promise.resolve();
    if (name === 'store_read') return store.read();
    if (name === 'store_write') return store.write(args);
    throw `unknown command ${name}`;
  }
  const count = (name) => calls.filter((c) => c.name === name).length;
  return { invoke, calls, count };
}

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    sets: 0,
    getItem(k) {
      return items.has(k) ? items.get(k) : null;
    },
    setItem(k, v) {
      this.sets++;
      items.set(k, String(v));
    },
  };
}

export function recordingLogger() {
  const lines = [];
  const record = (...args) => lines.push(args.map(String).join(' '));
  return { lines, error: record, warn: record, log: record, has: (start) => lines.some((l) => l.startsWith(start)) };
}

// Lets every pending promise job run.
export function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

// Seeded virtual time, for tests that interleave several pages' saves.
export function seededRandom(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0; // mulberry32
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Virtual time: events run in time order, each followed by every promise job it caused.
export class Clock {
  constructor() {
    this.now = 0;
    this.events = [];
    this.seq = 0;
  }
  at(time, fn) {
    this.events.push({ time, seq: this.seq++, fn });
  }
  after(delay, fn) {
    this.at(this.now + delay, fn);
  }
  async run() {
    while (this.events.length) {
      this.events.sort((a, b) => a.time - b.time || a.seq - b.seq);
      const event = this.events.shift();
      this.now = event.time;
      event.fn();
      await settle();
    }
  }
}

// A bridge whose commands take 1-15 ms of virtual time; the store acts when the command completes.
export function slowBridge(store, clock, random) {
  return (name, args) =>
    new Promise((resolve, reject) => {
      clock.after(1 + Math.floor(random() * 15), () => {
        try {
          resolve(name === 'store_read' ? store.read() : store.write(args));
        } catch (err) {
          reject(err);
        }
      });
    });
}
