// A restore replaces the state file while the panel keeps saving a note the
// person is typing. The store's commands take random (seeded) virtual time, so
// a panel pass reads the file before the restore and writes after it; the
// program's "store-replaced" reaches the panel a little later, and the panel
// loads the restored state as its page does. The notes the restored version
// does not hold must stay gone, and the typing must land.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createAppState } from '../../frontend/panel/app-state.js';
import {
  Clock, FakeStore, loadStoreMerge, memoryStorage, recordingLogger, seededRandom, settle, slowBridge,
} from './store-fakes.mjs';

const storeMerge = loadStoreMerge();

const note = (id, text, updatedAt) => ({ id, text, updatedAt });
// The version restored: one note; the notes written since are what the restore takes away.
const BACKUP = { favorites: {}, notes: [note('kept', 'kept', 10)], deletedNotes: {} };
const NOW = { ...BACKUP, notes: [note('kept', 'kept', 10), note('later-1', 'later 1', 20), note('later-2', 'later 2', 30)] };

// Runs the clock until `promise` has settled.
async function drive(clock, promise) {
  let settled = false;
  promise.finally(() => { settled = true; });
  while (!settled) {
    await settle();
    await clock.run();
  }
  return promise;
}

async function simulate(seed) {
  const random = seededRandom(seed);
  const clock = new Clock();
  const store = new FakeStore({ text: JSON.stringify(NOW) });
  const invoke = slowBridge(store, clock, random);
  const app = createAppState({
    resolveInvoke: () => invoke, storeMerge, storage: memoryStorage(), logger: recordingLogger(), clock: () => clock.now,
  });
  await drive(clock, app.load());

  // Typing into the kept note: a save at every key, as the note timer would at its end.
  let typed = '';
  for (let t = 100; t < 400; t += 3 + Math.floor(random() * 10)) {
    clock.at(t, () => {
      typed += 'x';
      const live = app.doc.notes.find((n) => n.id === 'kept');
      live.text = 'kept ' + typed;
      live.updatedAt = clock.now;
      app.saveNow();
    });
  }
  const restoreAt = 150 + Math.floor(random() * 150);
  let refusalsBefore = 0;
  clock.at(restoreAt, () => {
    refusalsBefore = store.refusals;
    store.write({ contents: JSON.stringify(BACKUP) }); // the program's restore: a write without `expected`
    clock.after(1 + Math.floor(random() * 15), () => app.load()); // "store-replaced" arrives
  });
  await clock.run();
  await drive(clock, app.saveNow());
  return { file: store.json(), typed, overlapped: store.refusals > refusalsBefore };
}

test('a restore while the panel saves: the notes it took away stay gone and the typing lands', async (t) => {
  let overlapped = 0;
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
    const { file, typed, overlapped: raced } = await simulate(seed);
    if (raced) overlapped++;
    t.diagnostic(`seed ${seed}: ${typed.length} keys, a pass in flight at the restore: ${raced}`);
    assert.deepStrictEqual(file.notes.map((n) => n.id), ['kept'], `seed ${seed}: the restored notes`);
    assert.equal(file.notes[0].text, 'kept ' + typed, `seed ${seed}: the last key typed`);
  }
  assert.ok(overlapped > 0, 'no panel pass was in flight at a restore');
});
