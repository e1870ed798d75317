// Further accounts of a tool: their ids and numbers, where their tiles go, and
// how two windows' changes to them merge.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadStoreMerge } from './store-fakes.mjs';
import { cleanMarker, markerOf, markerOfWindow } from '../../frontend/dashboard/account-marker.js';
import { addCopy, claimCopyId, copyIdParts, originalIdOf } from '../../frontend/dashboard/tool-copies.js';

const M = loadStoreMerge();

const tile = (id, name = id) => ({ id, name, url: `https://${id}.example/` });
const row = (id, slots) => ({ id, name: id, collapsed: false, slots: [...slots, null, null, null, null, null].slice(0, 5) });
const layout = (left, right = []) => ({ v: 2, left, right });
const rec = (of, name) => ({ of, name });

test('copy ids: an original without "_", then a number from 2', () => {
  const cases = [
    ['chatgpt_2', { of: 'chatgpt', number: 2 }], ['claude-ai_12', { of: 'claude-ai', number: 12 }],
    ['chatgpt', null], ['chatgpt_1', null], ['chatgpt_02', null], ['a_b_2', null], ['_2', null], ['x_2/..', null],
  ];
  for (const [id, parts] of cases) assert.deepEqual(copyIdParts(id), parts, id);
  assert.equal(originalIdOf('chatgpt_3', { toolCopies: { chatgpt_3: rec('chatgpt', 'x') } }), 'chatgpt');
  assert.equal(originalIdOf('chatgpt_3', {}), 'chatgpt', 'a copy without a record still knows its original');
});

test('numbering skips numbers in the state and folders already on disk', async () => {
  const cases = [
    { name: 'first copy', state: {}, onDisk: [], id: 'chatgpt_2' },
    { name: 'a copy in the state', state: { toolCopies: { chatgpt_2: rec('chatgpt', 'A') } }, onDisk: [], id: 'chatgpt_3' },
    { name: 'a tile without a record', state: { layout: layout([row('r', [tile('chatgpt_2')])]) }, onDisk: [], id: 'chatgpt_3' },
    { name: 'an old folder kept after "No"', state: {}, onDisk: ['chatgpt_2', 'chatgpt_3'], id: 'chatgpt_4' },
    { name: 'another tool\'s copies do not count', state: { toolCopies: { gemini_2: rec('gemini', 'G') } }, onDisk: ['gemini_3'], id: 'chatgpt_2' },
  ];
  for (const c of cases) {
    const asked = [];
    const makeFolder = async (id) => (asked.push(id), !c.onDisk.includes(id));
    const claimed = await claimCopyId('chatgpt', { state: c.state, makeFolder });
    assert.equal(claimed.id, c.id, c.name);
    assert.ok(!asked.some((id) => Object.hasOwn(c.state.toolCopies ?? {}, id)), `${c.name}: no folder asked for a used id`);
  }
});

test('a copy goes to the next free slot after its original, else the first free slot, else a new row', () => {
  const cases = [
    { name: 'next slot in the row', rows: [row('a', [tile('chatgpt'), null, tile('x')])], at: ['a', 1] },
    { name: 'after a full stretch', rows: [row('a', [tile('chatgpt'), tile('x'), null, tile('y')])], at: ['a', 2] },
    { name: 'row full: first free of the dashboard',
      rows: [row('b', [tile('p'), null]), row('a', [tile('chatgpt'), tile('1'), tile('2'), tile('3'), tile('4')])],
      at: ['b', 1], index: 0, rowId: 'a' },
  ];
  for (const c of cases) {
    const state = { layout: layout(c.rows) };
    const rowId = c.rowId ?? 'a';
    const original = state.layout.left.find((r) => r.id === rowId).slots[0];
    assert.ok(addCopy(state, { side: 'left', rowId, index: 0, tile: original, id: 'chatgpt_2', number: 2, name: 'ChatGPT' }));
    const [rid, index] = c.at;
    const placed = state.layout.left.find((r) => r.id === rid).slots[index];
    assert.equal(placed.id, 'chatgpt_2', c.name);
    assert.equal(placed.url, original.url, `${c.name}: the original's address`);
    assert.deepEqual(state.toolCopies.chatgpt_2, { of: 'chatgpt', name: 'ChatGPT (2)' }, c.name);
    assert.ok(markerOf('chatgpt_2', state).color, `${c.name}: a marker`);
  }
  const full = { layout: layout([row('a', [1, 2, 3, 4, 5].map((n) => tile('t' + n)))]) };
  assert.ok(addCopy(full, { side: 'left', rowId: 'a', index: 0, tile: tile('t1'), id: 't1_2', number: 2, name: 'T' }));
  assert.equal(full.layout.left[1].slots[0].id, 't1_2', 'a full dashboard gets a new row');
});

test('markers of any length or content show as a palette colour, a short emoji, or nothing', () => {
  const cases = [
    [{ color: '#D9534F' }, { color: '#d9534f' }], [{ color: 'red; background:url(x)' }, null],
    [{ emoji: '🏢' }, { emoji: '🏢' }], [{ emoji: '<img src=x onerror=alert(1)>' }, { emoji: '<im' }],
    [{ emoji: '🏢'.repeat(5000) }, { emoji: '🏢🏢🏢' }], ['#d9534f', null], [null, null], [{ color: 7 }, null],
    [{ emoji: 'a\u0001b\u007f' }, { emoji: 'ab' }], [{ emoji: 'Z' + '\u0301'.repeat(100) }, null],
    [{ emoji: 'x' + 'Z' + '\u0301'.repeat(100) }, { emoji: 'x' }],
  ];
  for (const [marker, shown] of cases) assert.deepEqual(cleanMarker(marker), shown, JSON.stringify(marker).slice(0, 40));
  // Whatever it holds, the program takes it for the window (at most 128 bytes, no control characters).
  const utf8 = (text) => new TextEncoder().encode(text).length;
  for (const [marker] of cases) {
    const emoji = cleanMarker(marker)?.emoji;
    if (emoji) assert.ok(utf8(emoji) <= 128 && !/[\u0000-\u001f\u007f]/.test(emoji), JSON.stringify(marker).slice(0, 40));
  }
  const state = { toolMarkers: { chatgpt_2: { color: '#2f7fd8' }, __proto__x: 1 } };
  assert.deepEqual(markerOfWindow('tool-chatgpt_2', state), { color: '#2f7fd8' });
  assert.equal(markerOfWindow('browser', state), null);
  assert.equal(markerOf('constructor', state), null);
});

// Two windows change the same base; each case is merged with both as the saving page.
const BASE = {
  layout: layout([row('a', [tile('chatgpt'), tile('chatgpt_2', 'ChatGPT (2)')]), row('b', [])]),
  toolCopies: { chatgpt_2: rec('chatgpt', 'ChatGPT (2)') },
};

function changed(fn) {
  const doc = structuredClone(BASE);
  fn(doc);
  return doc;
}
const addAt = (rowIndex, slot, id, name) => (doc) => {
  doc.layout.left[rowIndex].slots[slot] = tile(id, name);
  doc.toolCopies[id] = rec('chatgpt', name);
};
const tilesNamed = (doc) => doc.layout.left.flatMap((r) => r.slots).filter(Boolean).map((t) => t.id);

const COPY_MERGES = [
  {
    name: 'concurrent adds keep both copies and both tiles',
    one: changed(addAt(0, 2, 'chatgpt_3', 'ChatGPT (3)')),
    other: changed(addAt(0, 2, 'chatgpt_4', 'ChatGPT (4)')),
    check(out) {
      assert.deepEqual(Object.keys(out.toolCopies).sort(), ['chatgpt_2', 'chatgpt_3', 'chatgpt_4']);
      assert.deepEqual(tilesNamed(out).sort(), ['chatgpt', 'chatgpt_2', 'chatgpt_3', 'chatgpt_4']);
    },
  },
  {
    name: 'a rename against a move keeps both changes',
    one: changed((doc) => (doc.toolCopies.chatgpt_2.name = 'Work')),
    other: changed((doc) => {
      doc.layout.left[1].slots[0] = doc.layout.left[0].slots[1];
      doc.layout.left[0].slots[1] = null;
    }),
    check(out) {
      assert.equal(out.toolCopies.chatgpt_2.name, 'Work');
      assert.equal(out.layout.left[1].slots[0].id, 'chatgpt_2');
      assert.deepEqual(tilesNamed(out).filter((id) => id === 'chatgpt_2'), ['chatgpt_2'], 'one tile');
    },
  },
  {
    name: 'a removal against a rename removes the copy and its tile',
    one: changed((doc) => {
      delete doc.toolCopies.chatgpt_2;
      doc.layout.left[0].slots[1] = null;
    }),
    other: changed((doc) => (doc.toolCopies.chatgpt_2.name = 'Work')),
    check(out) {
      assert.deepEqual(out.toolCopies, {});
      assert.deepEqual(tilesNamed(out), ['chatgpt']);
    },
  },
  {
    name: 'a removal against a move removes the tile wherever it went',
    one: changed((doc) => {
      delete doc.toolCopies.chatgpt_2;
      doc.layout.left[0].slots[1] = null;
    }),
    other: changed((doc) => {
      doc.layout.left[1].slots[3] = doc.layout.left[0].slots[1];
      doc.layout.left[0].slots[1] = null;
    }),
    check(out) {
      assert.deepEqual(out.toolCopies, {});
      assert.deepEqual(tilesNamed(out), ['chatgpt']);
    },
  },
];

test('two windows changing copies at once: the merge keeps what each meant', () => {
  for (const c of COPY_MERGES) {
    for (const [local, remote, saver] of [[c.one, c.other, 'one'], [c.other, c.one, 'other']]) {
      const out = M.merge(BASE, local, remote, 'dashboard');
      try {
        c.check(out);
      } catch (err) {
        err.message = `${c.name} (${saver} saves): ${err.message}`;
        throw err;
      }
    }
  }
});

test('a state without the new keys merges as before, and the panel never writes them', () => {
  const base = { layout: BASE.layout, favorites: {} };
  const local = { ...structuredClone(base), welcomeSeen: true };
  assert.deepEqual(M.merge(base, local, base, 'dashboard'), local);
  const panel = M.merge(BASE, { ...BASE, toolCopies: {} }, BASE, 'panel');
  assert.deepEqual(panel.toolCopies, BASE.toolCopies);
});

test('no catalog tool, agent or popular tool has an id an added account could take', async () => {
  const { readFileSync } = await import('node:fs');
  const { POPULAR_AI_TOOLS } = await import('../../frontend/dashboard/settings.js');
  const read = (file) => JSON.parse(readFileSync(new URL(`../../frontend/${file}`, import.meta.url), 'utf8'));
  const ids = [
    ...read('categories.json').map((t) => t.id),
    ...read('ai-agents.json').categories.flatMap((c) => c.agents.map((a) => a.id)),
    ...POPULAR_AI_TOOLS.map((t) => t.id),
  ];
  assert.ok(ids.length > 100);
  assert.deepEqual(ids.filter((id) => String(id).includes('_') || copyIdParts(id)), []);
});
