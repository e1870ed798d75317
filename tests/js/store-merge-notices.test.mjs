// The notice choices are the dashboard's keys: two dashboards that change
// them at once both keep their change, the panel never writes them, and an
// old file without them loses nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadStoreMerge } from './store-fakes.mjs';

const M = loadStoreMerge();
const ROWS = { layout: { left: [], right: [] } };

// [name, base, local (the saving page), remote (the file now), role, expected]
const CASES = [
  ['different tools toggled in two windows',
    { ...ROWS, notifyWhenDone: { chatgpt: true } },
    { ...ROWS, notifyWhenDone: { chatgpt: false } },
    { ...ROWS, notifyWhenDone: { chatgpt: true, claude: false } },
    'dashboard', { ...ROWS, notifyWhenDone: { chatgpt: false, claude: false } }],
  ['the same tool toggled both ways: the saving window wins',
    { ...ROWS, notifyWhenDone: {} },
    { ...ROWS, notifyWhenDone: { chatgpt: false } },
    { ...ROWS, notifyWhenDone: { chatgpt: true } },
    'dashboard', { ...ROWS, notifyWhenDone: { chatgpt: false } }],
  ['the same tool toggled alike',
    { ...ROWS },
    { ...ROWS, notifyWhenDone: { chatgpt: false } },
    { ...ROWS, notifyWhenDone: { chatgpt: false } },
    'dashboard', { ...ROWS, notifyWhenDone: { chatgpt: false } }],
  ['first choices made in two windows of an old file',
    { ...ROWS },
    { ...ROWS, notifyWhenDone: { chatgpt: false } },
    { ...ROWS, notifyWhenDone: { 'my-notes-k3x9q': true } },
    'dashboard', { ...ROWS, notifyWhenDone: { chatgpt: false, 'my-notes-k3x9q': true } }],
  ['an old file without the keys keeps this window\'s choices',
    { ...ROWS },
    { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true },
    { ...ROWS, accent: 'amber' },
    'dashboard', { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true, accent: 'amber' }],
  ['an old file and an unchanged window: no keys appear',
    { ...ROWS }, { ...ROWS }, { ...ROWS, accent: 'amber' },
    'dashboard', { ...ROWS, accent: 'amber' }],
  ['a file replaced by one without the keys (a restore) takes them away',
    { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true },
    { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true },
    { ...ROWS },
    'dashboard', { ...ROWS }],
  ['Do not disturb turned on while another window toggles a tool',
    { ...ROWS, notifyWhenDone: {} },
    { ...ROWS, notifyWhenDone: {}, doNotDisturb: true },
    { ...ROWS, notifyWhenDone: { claude: false } },
    'dashboard', { ...ROWS, notifyWhenDone: { claude: false }, doNotDisturb: true }],
  ['Do not disturb turned both ways: the saving window wins',
    { ...ROWS, doNotDisturb: false },
    { ...ROWS, doNotDisturb: true },
    { ...ROWS },
    'dashboard', { ...ROWS, doNotDisturb: true }],
  ['the panel saving keeps the file\'s choices, whatever its copy says',
    { ...ROWS, notifyWhenDone: { chatgpt: true }, doNotDisturb: false },
    { ...ROWS, notifyWhenDone: { chatgpt: true }, doNotDisturb: false, notes: [] },
    { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true },
    'panel', { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true, notes: [] }],
  ['the panel never writes the keys itself',
    { ...ROWS },
    { ...ROWS, notifyWhenDone: { chatgpt: false }, doNotDisturb: true },
    { ...ROWS },
    'panel', { ...ROWS }],
];

for (const [name, base, local, remote, role, expected] of CASES) {
  test(`merge of the notice choices: ${name}`, () => {
    assert.deepEqual(M.merge(base, local, remote, role), expected);
  });
}

test('the notice choices are not the panel\'s keys', () => {
  for (const key of ['notifyWhenDone', 'doNotDisturb']) assert.equal(M.PANEL_OWNED_KEYS.includes(key), false, key);
});
