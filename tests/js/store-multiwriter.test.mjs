// Three dashboards and a panel edit different keys at random moments and
// save with overlapping passes against one store. The store's commands take
// random (seeded) virtual time, so reads and writes of different pages
// interleave. With the `expected` check no edit is ever lost; without it the
// lost update between windows shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createDashboardStoreSync } from '../../frontend/dashboard/store-sync.js';
import { createPanelStoreSync } from '../../frontend/panel/store-sync.js';
import { FakeStore, loadStoreMerge, memoryStorage, recordingLogger, settle } from './store-fakes.mjs';

const storeMerge = loadStoreMerge();

function seededRandom(seed) {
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
class Clock {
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
function slowBridge(store, clock, random) {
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

const INITIAL = '{"favorites":{},"layout":{"v":2,"left":[],"right":[]},"counters":{}}';

function makeDashboard(i, store, clock, random) {
  const invoke = slowBridge(store, clock, random);
  const page = { doc: JSON.parse(store.read()), made: [] };
  const sync = createDashboardStoreSync({
    getState: () => page.doc,
    resolveInvoke: () => invoke,
    storeMerge,
    storage: memoryStorage(),
    logger: recordingLogger(),
  });
  sync.markStoreBase();
  const mine = `d${i}`;
  return {
    name: mine,
    made: page.made,
    // Alternates between a member of a shared object (merged one level deep) and a key of its own.
    edit(id) {
      page.made.push(id);
      if (page.made.length % 2) {
        (page.doc.counters[mine] ??= []).push(id);
      } else {
        (page.doc[`own_${mine}`] ??= []).push(id);
      }
      sync.saveState();
    },
    save: () => (sync.saveState(), sync.whenSaved()),
    savedIds: (doc) => [...(doc.counters?.[mine] ?? []), ...(doc[`own_${mine}`] ?? [])],
  };
}

function makePanel(store, clock, random) {
  const invoke = slowBridge(store, clock, random);
  const page = { doc: JSON.parse(store.read()), made: [] };
  const sync = createPanelStoreSync({
    getState: () => page.doc,
    resolveInvoke: () => invoke,
    storeMerge,
    storage: memoryStorage(),
    logger: recordingLogger(),
  });
  sync.setBase(page.doc);
  return {
    name: 'panel',
    made: page.made,
    edit(id) {
      page.made.push(id);
      (page.doc.notes ??= []).push({ id, text: id, updatedAt: clock.now });
      sync.saveNow();
    },
    save: () => sync.saveNow(),
    savedIds: (doc) => (doc.notes ?? []).map((n) => n.id),
  };
}

async function simulate({ honorExpected, seed = 7, editsPerPage = 40, span = 1500 }) {
  const random = seededRandom(seed);
  const clock = new Clock();
  const store = new FakeStore({ text: INITIAL, honorExpected });
  const pages = [0, 1, 2].map((i) => makeDashboard(i, store, clock, random));
  pages.push(makePanel(store, clock, random));
  for (const page of pages) {
    for (let e = 0; e < editsPerPage; e++) {
      clock.at(Math.floor(random() * span), () => page.edit(`${page.name}-${e}`));
    }
  }
  await clock.run();
  // Afterwards every page saves once more, one at a time, so nothing is merely pending.
  for (const page of pages) {
    const done = page.save();
    await clock.run();
    await done;
  }
  const file = store.json();
  let lost = 0;
  for (const page of pages) {
    const saved = new Set(page.savedIds(file));
    lost += page.made.filter((id) => !saved.has(id)).length;
  }
  return { lost, edits: pages.length * editsPerPage, writes: store.writes, refusals: store.refusals, file, pages };
}

test('with expected, no edit of any window is lost', async (t) => {
  for (const seed of [7, 8, 9]) {
    const r = await simulate({ honorExpected: true, seed });
    t.diagnostic(`seed ${seed}: ${r.edits} edits, ${r.writes} writes, ${r.refusals} stale writes refused, ${r.lost} lost`);
    assert.ok(r.refusals > 0, 'passes did overlap');
    assert.equal(r.lost, 0);
    for (const page of r.pages) {
      assert.deepStrictEqual(page.savedIds(r.file).sort(), [...page.made].sort(), `${page.name}: every edit`);
    }
  }
});

test('without expected, overlapping passes lose edits', async (t) => {
  const r = await simulate({ honorExpected: false });
  t.diagnostic(`${r.edits} edits, ${r.writes} writes, ${r.lost} lost`);
  assert.ok(r.lost > 0, 'the lost update between windows did not show');
});
