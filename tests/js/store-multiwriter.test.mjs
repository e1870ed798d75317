// Three dashboards and a panel edit different keys at random moments and
// save with overlapping passes against one store. The store's commands take
// random (seeded) virtual time, so reads and writes of different pages
// interleave. With the `expected` check no edit is ever lost; without it the
// lost update between windows shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { DASHBOARD_PAGE } from '../../frontend/dashboard/persistence.js';
import { PANEL_PAGE } from '../../frontend/panel/app-state.js';
import { createStateSave } from '../../frontend/state-save.js';
import {
  Clock, FakeStore, loadStoreMerge, memoryStorage, recordingLogger, seededRandom, slowBridge,
} from './store-fakes.mjs';

const storeMerge = loadStoreMerge();

const INITIAL = '{"favorites":{},"layout":{"v":2,"left":[],"right":[]},"counters":{}}';

function makeDashboard(i, store, clock, random) {
  const invoke = slowBridge(store, clock, random);
  const page = { doc: JSON.parse(store.read()), made: [] };
  const sync = createStateSave(DASHBOARD_PAGE, {
    getState: () => page.doc,
    resolveInvoke: () => invoke,
    storeMerge,
    storage: memoryStorage(),
    logger: recordingLogger(),
  });
  sync.markBase();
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
      sync.save();
    },
    save: () => (sync.save(), sync.idle()),
    savedIds: (doc) => [...(doc.counters?.[mine] ?? []), ...(doc[`own_${mine}`] ?? [])],
  };
}

function makePanel(store, clock, random) {
  const invoke = slowBridge(store, clock, random);
  const page = { doc: JSON.parse(store.read()), made: [] };
  const sync = createStateSave(PANEL_PAGE, {
    getState: () => page.doc,
    resolveInvoke: () => invoke,
    storeMerge,
    storage: memoryStorage(),
    logger: recordingLogger(),
  });
  sync.markBase(page.doc);
  return {
    name: 'panel',
    made: page.made,
    edit(id) {
      page.made.push(id);
      (page.doc.notes ??= []).push({ id, text: id, updatedAt: clock.now });
      sync.save();
    },
    save: () => sync.save(),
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
