// The compare window as the dashboard keeps it: the layout news it takes,
// and what a restart opens again when the dashboard has changed meanwhile.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import {
  compareCandidates, compareClosed, rememberCompare, restorePlan, storedCompare,
} from '../../frontend/dashboard/compare-state.js';
import { makeRow } from '../../frontend/dashboard/state.js';
import { installShippedCatalog } from './dashboard-catalog-fixture.mjs';

beforeEach(installShippedCatalog);

const tool = (id) => ({ id, name: id.toUpperCase(), url: `https://${id}.example/`, type: 'tool' });
const site = (id) => ({ id, name: id, url: `https://${id}.example/`, type: 'website' });

function stateWith(ids, compare) {
  const slots = ids.map((id) => (id.startsWith('site:') ? site(id.slice(5)) : tool(id)));
  const state = {
    favorites: {},
    layout: { v: 2, left: [makeRow('A', slots.slice(0, 5))], right: [makeRow('B', slots.slice(5))] },
  };
  if (compare !== undefined) state.compare = compare;
  return state;
}

const names = (plan) => plan && plan.tools.map((t) => t.id);

// [name, dashboard, stored compare, expected tools, expected widths, expected left out]
const RESTORES = [
  ['open with its widths', ['a', 'b', 'c'], { tools: ['c', 'a'], widths: [0.6, 0.4], open: true },
    ['c', 'a'], [0.6, 0.4], []],
  ['closed: nothing opens', ['a', 'b'], { tools: ['a', 'b'], widths: [0.5, 0.5], open: false }, null],
  ['a tool no longer on the dashboard is left out, and the widths with it', ['a', 'b', 'c'],
    { tools: ['a', 'gone', 'c'], widths: [0.2, 0.3, 0.5], open: true },
    ['a', 'c'], undefined, ['gone is no longer on your dashboard.']],
  ['fewer than two left: nothing opens', ['a'], { tools: ['a', 'gone'], open: true }, null],
  ['widths of another count are not used', ['a', 'b'], { tools: ['a', 'b'], widths: [1], open: true },
    ['a', 'b'], undefined, []],
  ['a website tile is not a tool window', ['a', 'site:b'], { tools: ['a', 'b'], open: true }, null],
  ['five stored tools go to the program, which shows four', ['a', 'b', 'c', 'd', 'e'],
    { tools: ['a', 'b', 'c', 'd', 'e'], open: true }, ['a', 'b', 'c', 'd', 'e'], undefined, []],
  ['ids that are not text are dropped', ['a', 'b'], { tools: ['a', 7, null, 'b'], open: true },
    ['a', 'b'], undefined, []],
  ['no stored layout', ['a', 'b'], undefined, null],
  ['a stored layout that is not an object', ['a', 'b'], 'compare', null],
];

test('what a restart opens again', () => {
  for (const [name, ids, compare, tools, widths, leftOut] of RESTORES) {
    const plan = restorePlan(stateWith(ids, compare));
    assert.deepEqual(names(plan), tools, name);
    if (!plan) continue;
    assert.deepEqual(plan.widths, widths, name);
    assert.deepEqual(plan.leftOut, leftOut, name);
    for (const request of plan.tools) assert.equal(request.url, `https://${request.id}.example/`, name);
  }
});

test('layout news is kept, and a closed window stays closed after a restart', () => {
  const state = stateWith(['a', 'b', 'c']);
  assert.equal(rememberCompare({ tools: ['b', 'c'], widths: [0.7, 0.3], open: true }, state), true);
  assert.deepEqual(storedCompare(state), { tools: ['b', 'c'], widths: [0.7, 0.3], open: true });
  assert.equal(rememberCompare({ tools: ['b', 'c'], widths: [0.7, 0.3], open: true }, state), false, 'same news');
  // The window's last pane closed: the program names no tools, the last ones stay.
  assert.equal(rememberCompare({ open: false }, state), true);
  assert.deepEqual(storedCompare(state), { tools: ['b', 'c'], widths: [0.7, 0.3], open: false });
  assert.equal(restorePlan(state), null);
  assert.equal(rememberCompare({ tools: ['a', 'b'], widths: [0.5, 0.5], open: true }, state), true);
  assert.equal(compareClosed(state), true);
  assert.equal(compareClosed(state), false, 'already closed');
  assert.equal(restorePlan(state), null);
  assert.equal(rememberCompare('not news', state), false);
});

test('the chooser offers the other tool windows once each, in row order, with their prompt addresses', () => {
  const state = stateWith(['a', 'b', 'site:w', 'a', 'c', 'd']);
  state.layout.left[0].slots[0].promptUrl = 'https://a.example/?q={prompt}';
  const offered = compareCandidates('b', state);
  assert.deepEqual(offered.map((t) => t.id), ['a', 'c', 'd']);
  assert.equal(offered[0].promptUrl, 'https://a.example/?q={prompt}');
  assert.equal('promptUrl' in offered[1], false);
});
