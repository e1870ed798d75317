// Removing tools from view and adding them back: only the person's two id
// lists change, each without duplicates, and a save follows every change.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { addBackTool, hideTool, isMainPageHidden, isToolHidden } from '../../frontend/dashboard/hidden-tools.js';

function world(state) {
  const saves = [];
  return { state, saves, opts: { state, save: () => saves.push(JSON.stringify(state)) } };
}

const HIDE_CASES = [
  { name: 'first removal creates the list', before: {}, id: 'canva', hidden: ['canva'], main: undefined, saves: 1 },
  { name: 'appends without duplicates', before: { hiddenTools: ['figma'] }, id: 'canva', hidden: ['figma', 'canva'], saves: 1 },
  { name: 'already removed: nothing to save', before: { hiddenTools: ['canva'] }, id: 'canva', hidden: ['canva'], saves: 0 },
  { name: 'takes the id out of mainPageHidden', before: { hiddenTools: [], mainPageHidden: ['canva', 'figma'] },
    id: 'canva', hidden: ['canva'], main: ['figma'], saves: 1 },
  { name: 'a list of the wrong type is replaced', before: { hiddenTools: 'canva' }, id: 'canva', hidden: ['canva'], saves: 1 },
  { name: 'an empty id changes nothing', before: {}, id: '', hidden: undefined, saves: 0 },
];

for (const c of HIDE_CASES) {
  test(`hideTool: ${c.name}`, () => {
    const w = world(structuredClone(c.before));
    hideTool(c.id, w.opts);
    assert.deepEqual(w.state.hiddenTools, c.hidden);
    if ('main' in c) assert.deepEqual(w.state.mainPageHidden, c.main);
    assert.equal(w.saves.length, c.saves);
    if (c.saves) assert.deepEqual(JSON.parse(w.saves[0]), w.state, 'the save sees the changed document');
  });
}

const ADD_BACK_CASES = [
  { name: 'moves the id to mainPageHidden', before: { hiddenTools: ['canva', 'figma'] },
    after: { hiddenTools: ['figma'], mainPageHidden: ['canva'] }, saves: 1 },
  { name: 'no duplicate in mainPageHidden', before: { hiddenTools: ['canva'], mainPageHidden: ['canva'] },
    after: { hiddenTools: [], mainPageHidden: ['canva'] }, saves: 1 },
  { name: 'not removed: nothing changes', before: { hiddenTools: ['figma'] }, after: { hiddenTools: ['figma'] }, saves: 0 },
  { name: 'no lists at all: nothing changes', before: {}, after: {}, saves: 0 },
];

for (const c of ADD_BACK_CASES) {
  test(`addBackTool: ${c.name}`, () => {
    const w = world(structuredClone(c.before));
    addBackTool('canva', w.opts);
    assert.deepEqual(w.state, c.after);
    assert.equal(w.saves.length, c.saves);
  });
}

test('remove, add back, remove again: the lists come back to where they started', () => {
  const w = world({});
  hideTool('elevenlabs', w.opts);
  assert.equal(isToolHidden('elevenlabs', w.state), true);
  addBackTool('elevenlabs', w.opts);
  assert.equal(isToolHidden('elevenlabs', w.state), false);
  assert.equal(isMainPageHidden('elevenlabs', w.state), true);
  hideTool('elevenlabs', w.opts);
  assert.deepEqual(w.state, { hiddenTools: ['elevenlabs'], mainPageHidden: [] });
  assert.equal(isMainPageHidden('elevenlabs', w.state), false);
  assert.equal(w.saves.length, 3);
});

test('the questions read only arrays', () => {
  assert.equal(isToolHidden('canva', { hiddenTools: 'canva' }), false);
  assert.equal(isMainPageHidden('canva', { mainPageHidden: { canva: true } }), false);
  assert.equal(isToolHidden('canva', { hiddenTools: ['canva'] }), true);
});
