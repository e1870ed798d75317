import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadStoreMerge } from './store-fakes.mjs';

const M = loadStoreMerge();

const note = (id, updatedAt, text = id) => ({ id, text, updatedAt });
const N1 = note('n1', 10);
const N2 = note('n2', 20);
const N3 = note('n3', 30);

// [name, base, local, remote, role, expected result]
const MERGE_CASES = [
  ['only local changed', { a: 1 }, { a: 2 }, { a: 1 }, undefined, { a: 2 }],
  ['only remote changed', { a: 1 }, { a: 1 }, { a: 3 }, undefined, { a: 3 }],
  ['local removed a key', { a: 1, b: 1 }, { a: 1 }, { a: 1, b: 1 }, undefined, { a: 1 }],
  ['remote removed a key', { a: 1, b: 1 }, { a: 1, b: 1 }, { a: 1 }, undefined, { a: 1 }],
  ['both removed a key', { a: 1, b: 1 }, { a: 1 }, { a: 1 }, undefined, { a: 1 }],
  ['both changed alike', { a: 1 }, { a: 2 }, { a: 2 }, undefined, { a: 2 }],
  ['true conflict: local wins', { a: 1 }, { a: 2 }, { a: 3 }, undefined, { a: 2 }],
  ['local changed, remote removed: local wins', { a: 1 }, { a: 2 }, {}, undefined, { a: 2 }],
  ['local removed, remote changed: removal wins', { a: 1 }, {}, { a: 3 }, undefined, {}],
  ['objects merge one level deeper',
    { f: { x: 1, y: 1 } }, { f: { x: 2, y: 1 } }, { f: { x: 1, y: 3 } }, undefined, { f: { x: 2, y: 3 } }],
  ['below the depth limit local wins',
    { f: { x: { p: 1 } } }, { f: { x: { p: 2 } } }, { f: { x: { q: 1 } } }, undefined, { f: { x: { p: 2 } } }],
  ['arrays compare whole', { n: [1] }, { n: [1, 2] }, { n: [1, 3] }, undefined, { n: [1, 2] }],
  ['arrays inside objects compare whole',
    { f: { n: [1] } }, { f: { n: [1, 2] } }, { f: { n: [1, 3] } }, undefined, { f: { n: [1, 2] } }],
  ['absent base treated as empty object at depth',
    {}, { f: { x: 1 } }, { f: { y: 2 } }, undefined, { f: { x: 1, y: 2 } }],
  ['base not an object: no deeper merge', { f: 5 }, { f: { x: 1 } }, { f: { y: 2 } }, undefined, { f: { x: 1 } }],
  ['nested removal by local', { f: { x: 1, y: 1 } }, { f: { x: 1 } }, { f: { x: 1, y: 1, z: 1 } }, undefined,
    { f: { x: 1, z: 1 } }],
  ['null is not absent: local removed a null', { a: null }, {}, { a: null }, undefined, {}],
  ['null is not absent: local added a null', {}, { a: null }, {}, undefined, { a: null }],
  ['base not an object reads as absent', [1], { a: 1, k: 1 }, { a: 2 }, undefined, { a: 1, k: 1 }],
  ['remote that is an array: copy of local', { a: 1 }, { a: 2 }, [1, 2], undefined, { a: 2 }],
  ['remote that is null: copy of local', { a: 1 }, { a: 2 }, null, undefined, { a: 2 }],
  ['local that is not an object: copy of remote', { a: 1 }, 'text', { a: 3 }, undefined, { a: 3 }],
  ['dashboard: stored notes win', {}, { notes: ['mine'] }, { notes: ['stored'] }, 'dashboard', { notes: ['stored'] }],
  ['dashboard: local notes kept when the store has none', { notes: ['x'] }, { notes: ['mine'] }, {}, 'dashboard',
    { notes: ['mine'] }],
  ['dashboard: stored fxCache wins over a local change', { fxCache: { a: 1 } }, { fxCache: { a: 2 } },
    { fxCache: { a: 1 } }, 'dashboard', { fxCache: { a: 1 } }],
  ['missing role is the dashboard', {}, { notes: [1] }, { notes: [2] }, undefined, { notes: [2] }],
  ['empty role is the dashboard', {}, { notes: [1] }, { notes: [2] }, '', { notes: [2] }],
  ['compare merges whole: the tools of one save never meet the widths of another',
    { compare: { tools: ['a', 'b'], widths: [0.5, 0.5] } },
    { compare: { tools: ['a', 'b'], widths: [0.7, 0.3] } },
    { compare: { tools: ['a', 'b', 'c'], widths: [0.34, 0.33, 0.33] } }, 'dashboard',
    { compare: { tools: ['a', 'b'], widths: [0.7, 0.3] } }],
  ['compare changed only in the store: the stored layout', { compare: { tools: ['a', 'b'], widths: [0.5, 0.5] } },
    { compare: { tools: ['a', 'b'], widths: [0.5, 0.5] } }, { compare: { tools: ['b', 'a'], widths: [0.6, 0.4] } },
    'dashboard', { compare: { tools: ['b', 'a'], widths: [0.6, 0.4] } }],
  ['panel never writes compare', { compare: { tools: ['a', 'b'] } }, { compare: { tools: ['x', 'y'] } },
    { compare: { tools: ['a', 'b'], widths: [0.6, 0.4] } }, 'panel', { compare: { tools: ['a', 'b'], widths: [0.6, 0.4] } }],
  ['panel: key the store lacks is dropped', { favorites: {} }, { favorites: {}, accent: 'red' }, { favorites: {} },
    'panel', { favorites: {} }],
  ['panel: dashboard keys always from the store', { accent: 'a' }, { accent: 'b' }, { accent: 'c' }, 'panel',
    { accent: 'c' }],
  ['panel: its own new note is kept', { notes: [N1] }, { notes: [N1, N2] }, { notes: [N1] }, 'panel',
    { notes: [N1, N2] }],
  ['panel: another window\'s new note is taken', { notes: [N1] }, { notes: [N1] }, { notes: [N1, N3] }, 'panel',
    { notes: [N1, N3] }],
  ['panel: fxCache merges one level deeper', { fxCache: { prefs: 1, data: 1 } }, { fxCache: { prefs: 2, data: 1 } },
    { fxCache: { prefs: 1, data: 3 } }, 'panel', { fxCache: { prefs: 2, data: 3 } }],
];

test('merge: every edge case', () => {
  for (const [name, base, local, remote, role, expected] of MERGE_CASES) {
    assert.deepStrictEqual(M.merge(base, local, remote, role), expected, name);
  }
});

test('merge: equal values in different key order are no conflict; the local value is taken', () => {
  const local = { o: { x: 1, y: { p: 1, q: 2 } } };
  const remote = { o: { y: { q: 2, p: 1 }, x: 1 } };
  const result = M.merge({ o: { x: 0 } }, local, remote);
  assert.deepStrictEqual(Object.keys(result.o), ['x', 'y']);
  assert.deepStrictEqual(Object.keys(result.o.y), ['p', 'q']);
});

test('merge: key order is the base\'s, then new local keys, then new remote keys', () => {
  const base = { b: 1, a: 1, favorites: {} };
  const local = { favorites: {}, c: 1, a: 1, b: 1 };
  const remote = { d: 1, a: 1, b: 1, favorites: {} };
  assert.deepStrictEqual(Object.keys(M.merge(base, local, remote)), ['b', 'a', 'favorites', 'c', 'd']);
  const deeper = M.merge({ f: { y: 0 } }, { f: { z: 1, y: 1 } }, { f: { x: 1, y: 0 } });
  assert.deepStrictEqual(Object.keys(deeper.f), ['y', 'z', 'x']);
});

test('merge: never changes its arguments and shares nothing with them', () => {
  const freeze = (v) => {
    if (typeof v === 'object' && v !== null) {
      Object.values(v).forEach(freeze);
      Object.freeze(v);
    }
    return v;
  };
  const base = freeze({ favorites: {}, f: { x: 1 }, n: [1], notes: [{ id: 'a' }] });
  const local = freeze({ favorites: {}, f: { x: 2 }, n: [1], notes: [{ id: 'a' }] });
  const remote = freeze({ favorites: { AI: [null] }, f: { x: 1, y: 1 }, n: [1, 2], notes: [{ id: 'b' }] });
  for (const role of ['dashboard', 'panel']) {
    const result = M.merge(base, local, remote, role);
    for (const [k, v] of Object.entries(result)) {
      if (typeof v === 'object') {
        assert.notStrictEqual(v, local[k], `${role}: ${k} is a copy`);
        assert.notStrictEqual(v, remote[k], `${role}: ${k} is a copy`);
      }
    }
  }
});

test('same: by value, key order ignored, null differs from absent', () => {
  const CASES = [
    [{ a: 1, b: [1, { c: 2, d: 3 }] }, { b: [1, { d: 3, c: 2 }], a: 1 }, true],
    [[1, 2], [2, 1], false],
    [null, undefined, false],
    [{ a: null }, {}, false],
    [{ a: undefined }, {}, false], // an own key, even without a value
    [undefined, undefined, true],
    ['1', 1, false],
    [{}, [], false],
    [{ '\u0000absent': 1 }, { '\u0000absent': 1 }, true],
    ['\u0000absent', undefined, false],
  ];
  for (const [a, b, expected] of CASES) {
    assert.equal(M.same(a, b), expected, `${JSON.stringify(a)} vs ${JSON.stringify(b)}`);
  }
});

test('clone: a deep copy through JSON; undefined stays undefined', () => {
  const v = { a: [1, { b: 2 }], c: null };
  const c = M.clone(v);
  assert.deepStrictEqual(c, v);
  assert.notStrictEqual(c.a[1], v.a[1]);
  assert.equal(M.clone(undefined), undefined);
  assert.equal(M.clone(null), null);
});

test('PANEL_OWNED_KEYS lists the panel\'s keys', () => {
  assert.deepStrictEqual([...M.PANEL_OWNED_KEYS], ['notes', 'fxCache', 'deletedNotes']);
});

// [name, base, local, remote, expected notes, expected deletedNotes (undefined: absent)]
const NOTE_CASES = [
  ['a note only the store has is kept, also without a base', null, [N1], [N1, N2], [N1, N2], undefined],
  ['a window that lost its notes takes none away', { notes: [N1, N2] }, [], [N1, N2], [N1, N2], undefined],
  ['the newer version of a note wins, from either side', null,
    [note('n1', 50, 'mine'), note('n2', 5, 'mine')], [note('n1', 40, 'theirs'), note('n2', 6, 'theirs')],
    [note('n1', 50, 'mine'), note('n2', 6, 'theirs')], undefined],
  ['equal times: this page\'s version', null, [note('n1', 9, 'mine')], [note('n1', 9, 'theirs')],
    [note('n1', 9, 'mine')], undefined],
  ['a deletion at or after the last change removes the note', { notes: [N1, N2] },
    { list: [N2], deleted: { n1: 10 } }, [N1, N2], [N2], { n1: 10 }],
  ['a deletion from the store removes this page\'s copy', { notes: [N1, N2] },
    [N1, N2], { list: [N2], deleted: { n1: 15 } }, [N2], { n1: 15 }],
  ['an edit made after the deletion keeps the note', null,
    [note('n1', 99, 'edited later')], { list: [], deleted: { n1: 50 } }, [note('n1', 99, 'edited later')], { n1: 50 }],
  ['delete here while the other window edits a different note', { notes: [N1, N2], deletedNotes: {} },
    { list: [N2], deleted: { n1: 70 } }, { list: [N1, note('n2', 80, 'edited')], deleted: {} },
    [note('n2', 80, 'edited')], { n1: 70 }],
  ['deletions from both sides are all kept', { deletedNotes: {} },
    { list: [N3], deleted: { n1: 70 } }, { list: [N3], deleted: { n2: 71 } }, [N3], { n1: 70, n2: 71 }],
  ['undo: a deletion this page took back is dropped and the note returns', { notes: [N2], deletedNotes: { n1: 60 } },
    { list: [N2, N1], deleted: {} }, { list: [N2], deleted: { n1: 60 } }, [N2, N1], {}],
  ['entries that are not notes are left out', null, [N1, 7, { text: 'no id' }, { id: '' }], ['x', N2], [N1, N2],
    undefined],
  ['a stored value that is not a list counts as none', null, [N1], { not: 'a list' }, [N1], undefined],
  ['a note the file no longer holds and this page left as it was is gone (a restore)', { notes: [N1, N2, N3] },
    [N1, N2, N3], [N1], [N1], undefined],
  ['one this page changed since its base stays', { notes: [N1, N2] }, [N1, note('n2', 25, 'typed')], [N1],
    [N1, note('n2', 25, 'typed')], undefined],
  ['one this page added stays, the one it left as it was goes', { notes: [N1] }, [N1, N2], [], [N2], undefined],
];

function withNotes(value) {
  if (value === undefined) return { favorites: {} };
  if (Array.isArray(value) || !('list' in value)) return { favorites: {}, notes: value };
  return { favorites: {}, notes: value.list, deletedNotes: value.deleted };
}

test('merge, panel: notes merge one by one; a remembered deletion or the file\'s removal of an unchanged note removes one', () => {
  for (const [name, base, local, remote, notes, deleted] of NOTE_CASES) {
    const result = M.merge(base && { favorites: {}, ...base }, withNotes(local), withNotes(remote), 'panel');
    assert.deepStrictEqual(result.notes, notes, name);
    assert.deepStrictEqual(result.deletedNotes, deleted, name);
  }
});

test('merge, panel: no notes on either side stays without notes', () => {
  assert.equal('notes' in M.merge({ favorites: {}, notes: [N1] }, { favorites: {} }, { favorites: {} }, 'panel'),
    false);
});

test('merge, dashboard: notes and deletions pass through as the store has them', () => {
  const stored = { favorites: {}, notes: [N2], deletedNotes: { n1: 5 } };
  const result = M.merge({ favorites: {}, notes: [N1] }, { favorites: {}, notes: [N1, N3], deletedNotes: {} },
    stored, 'dashboard');
  assert.deepStrictEqual(result, stored);
});

test('applyInPlace: changes the target without replacing it and keeps unchanged values\' identity', () => {
  const row = { id: 'row-1', slots: [null] };
  const target = { layout: { left: [row] }, hidden: ['a'], accent: 'red', gone: 1 };
  const layout = target.layout;
  const merged = { layout: { left: [{ slots: [null], id: 'row-1' }] }, hidden: ['a', 'b'], accent: 'red', added: true };
  const result = M.applyInPlace(target, merged);
  assert.strictEqual(result, target);
  assert.strictEqual(target.layout, layout, 'an equal value keeps its object');
  assert.strictEqual(target.layout.left[0], row);
  assert.deepStrictEqual(target.hidden, ['a', 'b']);
  assert.equal('gone' in target, false);
  assert.deepStrictEqual(Object.keys(target), ['layout', 'hidden', 'accent', 'added']);
  assert.equal(M.same(target, merged), true);
});
