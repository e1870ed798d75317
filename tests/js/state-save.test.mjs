// The pages' one save path, as the dashboard and as the panel use it, against a fake bridge.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, test } from 'node:test';

import { DASHBOARD_PAGE } from '../../frontend/dashboard/persistence.js';
import { PANEL_PAGE } from '../../frontend/panel/app-state.js';
import {
  MAX_WRITE_TRIES, READ_RETRY_MS, STATE_CHANGED_REFUSAL, UNREADABLE_AFTER, createStateSave,
} from '../../frontend/state-save.js';
import {
  CHANGED,
  FakeStore,
  deferred,
  fakeBridge,
  loadStoreMerge,
  memoryStorage,
  recordingLogger,
} from './store-fakes.mjs';

const storeMerge = loadStoreMerge();

// Timers the test runs by hand: one pending wait at a time, as the retry keeps.
function manualTimers() {
  const pending = new Map();
  let next = 1;
  return {
    setTimer: (fn, ms) => {
      pending.set(next, { fn, ms });
      return next++;
    },
    clearTimer: (id) => pending.delete(id),
    get waits() {
      return [...pending.values()].map((t) => t.ms);
    },
    // Runs every pending wait once.
    fire() {
      const due = [...pending.values()];
      pending.clear();
      for (const t of due) t.fn();
    },
  };
}

function dashboard(store, { before, storage = memoryStorage(), doc, bridge = true, hold = false } = {}) {
  const b = fakeBridge(store, before);
  const page = { doc: doc ?? JSON.parse(store.read() || '{"favorites":{}}'), unreadable: [] };
  const logger = recordingLogger();
  const timers = manualTimers();
  const sync = createStateSave(DASHBOARD_PAGE, {
    getState: () => page.doc,
    resolveInvoke: () => (bridge ? b.invoke : null),
    storeMerge,
    storage,
    logger,
    onUnreadable: (flag) => page.unreadable.push(flag),
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
  });
  sync.markBase(page.doc, { hold });
  return { page, sync, bridge: b, logger, storage, timers };
}

function panel(store, { before, storage = memoryStorage(), doc, base = null, afterMerge } = {}) {
  const b = fakeBridge(store, before);
  const page = { doc: doc ?? { favorites: {} } };
  const logger = recordingLogger();
  const timers = manualTimers();
  const sync = createStateSave(PANEL_PAGE, {
    getState: () => page.doc,
    resolveInvoke: () => b.invoke,
    storeMerge,
    storage,
    logger,
    afterMerge,
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
  });
  sync.markBase(base);
  return { page, sync, bridge: b, logger, timers };
}

// Another window's save: changes the file as a whole.
function otherWindowWrites(store, change) {
  const doc = store.json();
  change(doc);
  store.text = JSON.stringify(doc);
}

describe('dashboard save protocol', () => {
  test('ten save requests during one pass lead to exactly one more pass', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"n":0}' });
    const gate = deferred();
    const d = dashboard(store, { before: (name, _args, n) => (name === 'store_read' && n === 1 ? gate.promise : null) });
    d.page.doc.n = 1;
    d.sync.save();
    assert.equal(d.sync.running, true);
    for (let i = 2; i <= 11; i++) {
      d.page.doc.n = i;
      d.sync.save();
    }
    assert.equal(d.sync.queued, true);
    gate.resolve();
    await d.sync.idle();
    assert.equal(d.bridge.count('store_read'), 2);
    assert.equal(d.bridge.count('store_write'), 2);
    assert.equal(store.json().n, 11);
    assert.equal(d.sync.running, false);
    assert.equal(d.storage.sets, 11 + 2, 'the safety copy on every request and every pass');
    assert.deepStrictEqual(JSON.parse(d.storage.getItem('talvioState')), d.page.doc);
  });

  test('a failed write and a later successful one: the file gets the earlier changes', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"a":1}' });
    const d = dashboard(store, { before: (name, _a, n) => { if (name === 'store_write' && n === 1) throw 'disk full'; } });
    d.page.doc.a = 2;
    d.sync.save();
    await d.sync.idle();
    assert.equal(store.json().a, 1);
    assert.ok(d.logger.has('Talvio store_write failed: disk full'));
    assert.equal(d.sync.base.a, 1, 'the base did not move');

    otherWindowWrites(store, (doc) => { doc.b = 5; });
    d.page.doc.c = 3;
    d.sync.save();
    await d.sync.idle();
    assert.deepStrictEqual(store.json(), { favorites: {}, a: 2, c: 3, b: 5 });
    assert.deepStrictEqual(d.sync.base, store.json());
  });

  test('merges another window\'s change in place, keeping untouched objects', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"layout":{"left":[1]},"accent":"red"}' });
    const d = dashboard(store);
    const layout = d.page.doc.layout;
    otherWindowWrites(store, (doc) => { doc.accent = 'blue'; doc.notes = [{ id: 'n1' }]; });
    d.page.doc.hiddenTools = ['x'];
    d.sync.save();
    await d.sync.idle();
    assert.strictEqual(d.page.doc.layout, layout);
    assert.deepStrictEqual(d.page.doc, store.json());
    assert.deepStrictEqual(store.json(),
      { favorites: {}, layout: { left: [1] }, accent: 'blue', hiddenTools: ['x'], notes: [{ id: 'n1' }] });
  });

  test('a write refused as stale runs the pass again from store_read', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"a":1,"b":1}' });
    const d = dashboard(store, {
      before: (name, _a, n) => {
        if (name === 'store_write' && n === 1) otherWindowWrites(store, (doc) => { doc.b = 2; });
      },
    });
    d.page.doc.a = 2;
    d.sync.save();
    await d.sync.idle();
    assert.equal(d.bridge.count('store_read'), 2);
    assert.deepStrictEqual(store.json(), { favorites: {}, a: 2, b: 2 });
    assert.equal(d.logger.lines.length, 0);
    const writes = d.bridge.calls.filter((c) => c.name === 'store_write');
    assert.equal(writes[0].args.expected, '{"favorites":{},"a":1,"b":1}');
  });

  test('refused every time: gives up after the bounded tries, and the next save still carries the change', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"a":1,"b":0}' });
    let interfere = true;
    const d = dashboard(store, {
      before: (name) => {
        if (name === 'store_write' && interfere) otherWindowWrites(store, (doc) => { doc.b += 1; });
      },
    });
    d.page.doc.a = 2;
    d.sync.save();
    await d.sync.idle();
    assert.equal(d.bridge.count('store_read'), MAX_WRITE_TRIES);
    assert.equal(store.refusals, MAX_WRITE_TRIES);
    assert.ok(d.logger.has('[Talvio] store_write kept being refused'));
    assert.equal(store.json().a, 1);
    assert.equal(d.sync.base.a, 1, 'the change still counts as this window\'s');

    interfere = false;
    d.sync.save();
    await d.sync.idle();
    assert.deepStrictEqual(store.json(), { favorites: {}, a: 2, b: MAX_WRITE_TRIES });
  });

  test('store_read failing: nothing is written, and the panel\'s newer note survives', async () => {
    // The page loaded the file with the old note; the panel then saved a new one.
    const loaded = { favorites: {}, notes: [{ id: 'n1', text: 'old', updatedAt: 1 }] };
    const store = new FakeStore({ text: JSON.stringify(loaded) });
    let readable = false;
    const d = dashboard(store, { before: (name) => { if (name === 'store_read' && !readable) throw 'could not read app_state.json: Permission denied'; } });
    const panelSaved = { ...loaded, notes: [{ id: 'n1', text: 'old', updatedAt: 1 }, { id: 'n2', text: 'new', updatedAt: 2 }] };
    store.text = JSON.stringify(panelSaved);
    d.page.doc.accent = 'navy-light';
    d.sync.save();
    await d.sync.idle();
    assert.ok(d.logger.has("Talvio store_read failed during merge-save; this window's changes wait until it can be read: could not read"));
    assert.equal(d.bridge.count('store_write'), 0, 'a pass that could not read never writes');
    assert.deepStrictEqual(store.json(), panelSaved);
    assert.equal(JSON.parse(d.storage.getItem('talvioState')).accent, 'navy-light', 'the change is in the safety copy');
    assert.deepStrictEqual(d.timers.waits, [READ_RETRY_MS[0]], 'and tries again after a wait');

    readable = true;
    d.timers.fire();
    await d.sync.idle();
    assert.deepStrictEqual(store.json(), { ...panelSaved, accent: 'navy-light' });
    assert.deepStrictEqual(d.timers.waits, [], 'a read that works ends the retries');
  });

  test('store_read failing pass after pass: waits grow, the banner comes at the third and goes when it reads', async () => {
    const store = new FakeStore({ text: '{"favorites":{}}' });
    let failing = true;
    const d = dashboard(store, { before: (name) => { if (name === 'store_read' && failing) throw 'EIO'; } });
    d.page.doc.x = 1;
    d.sync.save();
    await d.sync.idle();
    const waits = [];
    for (let pass = 2; pass <= 8; pass++) {
      waits.push(...d.timers.waits);
      d.timers.fire();
      await d.sync.idle();
      if (pass === UNREADABLE_AFTER - 1) assert.deepStrictEqual(d.page.unreadable, []);
      if (pass === UNREADABLE_AFTER) assert.deepStrictEqual(d.page.unreadable, [true]);
    }
    assert.deepStrictEqual(waits, [1000, 2000, 4000, 8000, 15000, 30000, 30000]);
    assert.equal(d.sync.failedReads, 8);
    assert.deepStrictEqual(d.page.unreadable, [true], 'said once, however long it lasts');
    assert.equal(d.bridge.count('store_write'), 0);

    failing = false;
    d.page.doc.y = 2;
    d.sync.save(); // a save request retries at once, without waiting for the timer
    await d.sync.idle();
    assert.deepStrictEqual(d.page.unreadable, [true, false]);
    assert.deepStrictEqual(store.json(), { favorites: {}, x: 1, y: 2 });
    assert.deepStrictEqual(d.timers.waits, []);
  });

  test('store holding something else: logged and replaced by this window\'s state', async () => {
    const NOT_APP_STATE = "[Talvio] store holds data that is not real app state -- it is kept aside and replaced by this window's state:";
    for (const text of ['[1,2]', '{"favorites":null}', '{oops']) {
      const store = new FakeStore({ text });
      const d = dashboard(store, { doc: { favorites: {}, mine: 1 } });
      d.sync.save();
      await d.sync.idle();
      assert.ok(d.logger.has(NOT_APP_STATE), text);
      assert.deepStrictEqual(store.json(), { favorites: {}, mine: 1 }, text);
      assert.equal(d.bridge.calls.at(-1).args.expected, text, 'still guarded against a concurrent writer');
    }
  });

  test('a base held at start: no pass until it is marked again, then only later changes count as this window\'s', async () => {
    const real = { favorites: {}, layout: { v: 2, left: ['the person\'s rows'] }, accent: 'amber-dark' };
    const store = new FakeStore({ text: JSON.stringify(real) });
    // Started from the initial object because the store could not be read then.
    const d = dashboard(store, { doc: { favorites: {}, welcomeSeen: false }, hold: true });
    d.page.doc.accent = 'green-dark'; // start-up defaults
    d.page.doc.layout = { v: 2, left: ['default rows'] };
    d.sync.save();
    d.sync.save();
    await d.sync.idle();
    assert.equal(d.bridge.calls.length, 0, 'nothing runs while held');
    d.sync.markBase();
    await d.sync.idle();
    assert.equal(d.bridge.count('store_read'), 1, 'one pass for the held requests');
    assert.deepStrictEqual(store.json(), real, 'the file keeps what it held; the start-up defaults do not win');
    d.page.doc.welcomeSeen = true; // the person's own change after start
    d.sync.save();
    await d.sync.idle();
    assert.deepStrictEqual(store.json(), { ...real, welcomeSeen: true });
  });

  test('a merge that would produce an invalid state keeps this window\'s document', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"a":1}' });
    const d = dashboard(store);
    delete d.page.doc.favorites; // a faulty change; the store refuses the result
    otherWindowWrites(store, (doc) => { doc.a = 2; });
    d.sync.save();
    await d.sync.idle();
    assert.ok(d.logger.has("[Talvio] merge produced an invalid state -- keeping this window's state as-is."));
    assert.deepStrictEqual(d.page.doc, { a: 1 });
    assert.ok(d.logger.has('Talvio store_write failed: store_write refused: contents do not look like app state'));
    assert.deepStrictEqual(store.json(), { favorites: {}, a: 2 });
  });

  test('without the command bridge: only the safety copy is written', async () => {
    const store = new FakeStore({ text: '{"favorites":{}}' });
    const d = dashboard(store, { bridge: false });
    d.page.doc.x = 1;
    d.sync.save();
    await d.sync.idle();
    assert.equal(d.bridge.calls.length, 0);
    assert.equal(d.storage.getItem('talvioState'), '{"favorites":{},"x":1}');
  });

  test('the safety copy failing changes nothing', async () => {
    const store = new FakeStore({ text: '{"favorites":{}}' });
    const storage = { setItem() { throw new Error('QuotaExceededError'); }, getItem: () => null };
    const d = dashboard(store, { storage });
    d.page.doc.x = 1;
    d.sync.save();
    await d.sync.idle();
    assert.deepStrictEqual(store.json(), { favorites: {}, x: 1 });
    assert.equal(d.logger.lines.length, 0);
  });

  test('the panel\'s keys pass through the dashboard unchanged', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"notes":[{"id":"a"}]}' });
    const d = dashboard(store);
    d.page.doc.notes.push({ id: 'written by mistake' });
    otherWindowWrites(store, (doc) => { doc.notes = [{ id: 'b' }]; doc.fxCache = { prefs: {} }; });
    d.sync.save();
    await d.sync.idle();
    assert.deepStrictEqual(store.json(), { favorites: {}, notes: [{ id: 'b' }], fxCache: { prefs: {} } });
  });
});

describe('panel save protocol', () => {
  test('store_read failing: nothing is written in this pass, and a later try saves', async () => {
    const store = new FakeStore({ text: '{"favorites":{}}' });
    let failing = true;
    const p = panel(store, { before: (name) => { if (name === 'store_read' && failing) throw 'denied'; } });
    p.page.doc.notes = [{ id: 'n' }];
    await p.sync.save();
    assert.ok(p.logger.has('Talvio panel: store_read failed during save denied'));
    assert.equal(p.bridge.count('store_write'), 0);
    assert.deepStrictEqual(p.timers.waits, [READ_RETRY_MS[0]]);
    failing = false;
    p.timers.fire();
    await p.sync.idle();
    assert.deepStrictEqual(store.json().notes, [{ id: 'n' }]);
  });

  test('a panel that started empty (nothing readable at load) keeps the stored notes when it saves one', async () => {
    const stored = { favorites: { AI: [] }, notes: [{ id: 'a', text: 'first', updatedAt: 1 }], fxCache: { prefs: { to: 'EUR' } } };
    const store = new FakeStore({ text: JSON.stringify(stored) });
    const p = panel(store, { doc: { favorites: {}, notes: [{ id: 'b', text: 'new', updatedAt: 5 }] }, base: null });
    await p.sync.save();
    assert.deepStrictEqual(store.json(), { ...stored, notes: [{ id: 'b', text: 'new', updatedAt: 5 }, ...stored.notes] });
  });

  test('store empty or not app state: merges against the safety copy, else a minimal document', async () => {
    const safety = '{"favorites":{"AI":[]},"accent":"blue","notes":[{"id":"old"}]}';
    const CASES = [
      ['', { talvioState: safety }, { favorites: { AI: [] }, accent: 'blue', notes: [{ id: 'mine' }, { id: 'old' }] }],
      ['[1]', { talvioState: safety }, { favorites: { AI: [] }, accent: 'blue', notes: [{ id: 'mine' }, { id: 'old' }] }],
      ['', { talvioState: '{"favorites":null}' }, { favorites: {}, notes: [{ id: 'mine' }] }],
      ['{bad', {}, { favorites: {}, notes: [{ id: 'mine' }] }],
    ];
    for (const [file, local, expected] of CASES) {
      const store = new FakeStore({ text: file || null });
      const p = panel(store, { storage: memoryStorage(local), doc: { favorites: {}, notes: [{ id: 'mine' }] } });
      await p.sync.save();
      assert.deepStrictEqual(store.json(), expected, `file ${JSON.stringify(file)}`);
      assert.equal(p.bridge.calls.at(-1).args.expected, file);
      assert.deepStrictEqual(p.sync.base, expected);
    }
  });

  test('writes only its own keys and takes every other key from the store', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"accent":"red","notes":[]}' });
    const p = panel(store, { doc: JSON.parse(store.text) });
    p.sync.markBase(p.page.doc);
    otherWindowWrites(store, (doc) => { doc.layout = { v: 2 }; delete doc.accent; });
    p.page.doc.notes.push({ id: 'n1' });
    p.page.doc.accent = 'stale';
    await p.sync.save();
    assert.deepStrictEqual(store.json(), { favorites: {}, notes: [{ id: 'n1' }], layout: { v: 2 } });
    assert.deepStrictEqual(p.page.doc, store.json());
  });

  test('after the merge the page normalises its document before the snapshot', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"notes":[{"id":"x","text":"t","junk":1}]}' });
    const seen = [];
    const p = panel(store, {
      doc: JSON.parse(store.text),
      afterMerge: (doc) => {
        seen.push(doc);
        doc.notes = doc.notes.map(({ id, text }) => ({ id, text, updatedAt: 0 }));
      },
    });
    await p.sync.save();
    assert.strictEqual(seen[0], p.page.doc);
    assert.deepStrictEqual(store.json().notes, [{ id: 'x', text: 't', updatedAt: 0 }]);
  });

  test('requests during a pass lead to exactly one more pass; saveNow resolves when all are saved', async () => {
    const store = new FakeStore({ text: '{"favorites":{}}' });
    const gate = deferred();
    const p = panel(store, { before: (name, _a, n) => (name === 'store_read' && n === 1 ? gate.promise : null) });
    const first = p.sync.save();
    const waits = [];
    for (let i = 0; i < 10; i++) {
      p.page.doc.notes = [{ id: String(i) }];
      waits.push(p.sync.save());
    }
    gate.resolve();
    await Promise.all([first, ...waits]);
    assert.equal(p.bridge.count('store_read'), 2);
    assert.deepStrictEqual(store.json().notes, [{ id: '9' }]);
    assert.equal(p.sync.running, false);
  });

  test('a stale write runs again and keeps the other window\'s newer notes', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"fxCache":{"prefs":1},"notes":[]}' });
    const p = panel(store, {
      doc: JSON.parse(store.text),
      base: JSON.parse(store.text),
      before: (name, _a, n) => {
        if (name === 'store_write' && n === 1) otherWindowWrites(store, (doc) => { doc.notes = [{ id: 'other' }]; });
      },
    });
    p.page.doc.fxCache.prefs = 2;
    await p.sync.save();
    assert.equal(store.refusals, 1);
    assert.deepStrictEqual(store.json(), { favorites: {}, fxCache: { prefs: 2 }, notes: [{ id: 'other' }] });
  });

  test('a retry does not undo a change it merged in on the refused try', async () => {
    const n = (id) => ({ id, text: id, updatedAt: 1 });
    const store = new FakeStore({ text: JSON.stringify({ favorites: {}, notes: [n('1')], deletedNotes: {} }) });
    const p = panel(store, {
      doc: { favorites: {}, notes: [n('1')], deletedNotes: {}, fxCache: {} },
      base: JSON.parse(store.text),
      before: (name, _a, count) => {
        if (name === 'store_read' && count === 1) {
          otherWindowWrites(store, (doc) => { doc.notes = [n('1'), n('3')]; doc.deletedNotes = { 2: 5 }; });
        }
        if (name === 'store_write' && count === 1) {
          otherWindowWrites(store, (doc) => { doc.notes = [n('1'), n('3'), n('4')]; doc.deletedNotes = { 2: 5, 5: 6 }; });
        }
      },
    });
    await p.sync.save();
    assert.deepStrictEqual(store.json(),
      { favorites: {}, notes: [n('1'), n('3'), n('4')], deletedNotes: { 2: 5, 5: 6 }, fxCache: {} });
  });

  test('a failed write is logged and the next save writes the change', async () => {
    const store = new FakeStore({ text: '{"favorites":{},"notes":[]}' });
    const p = panel(store, {
      doc: JSON.parse(store.text),
      base: JSON.parse(store.text),
      before: (name, _a, n) => { if (name === 'store_write' && n === 1) throw 'could not write: No space left on device'; },
    });
    p.page.doc.notes.push({ id: 'kept' });
    await p.sync.save();
    assert.ok(p.logger.has('Talvio panel: store_write failed could not write'));
    assert.deepStrictEqual(store.json().notes, []);
    await p.sync.save();
    assert.deepStrictEqual(store.json().notes, [{ id: 'kept' }]);
  });

  test('the pages and the fake stores know the native refusal text', () => {
    const header = readFileSync(new URL('../../src/store/state_store.h', import.meta.url), 'utf8');
    const native = /kChangedRefusal =\s*"([^"]+)";/.exec(header)[1];
    assert.equal(STATE_CHANGED_REFUSAL, native);
    assert.equal(CHANGED, native);
    assert.equal(createRequire(import.meta.url)('../ui/lib/fake-store.js').STATE_CHANGED_REFUSAL, native);
  });
});
