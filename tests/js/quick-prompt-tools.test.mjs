// The tools the quick prompt offers: the person's tools and copies of
// catalog tools from their rows, each once, in row order, the last used first;
// websites (which open in the browser window) are not among them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CATALOG, installShippedCatalog } from './dashboard-catalog-fixture.mjs';
import { promptTools, promptTarget } from '../../frontend/quick_prompt/tools.js';

installShippedCatalog();
const record = (id) => CATALOG.find((r) => r.id === id);
const row = (slots) => ({ id: 'r' + Math.random(), name: 'Row', collapsed: false, slots });
const mine = { id: 'mine', name: 'My Chat', url: 'https://chat.example/' };

const doc = {
  layout: {
    v: 2,
    left: [row([record('chatgpt'), null, mine, { ...record('claude-ai') }]), 'not a row', row('not slots')],
    right: [row([{ id: 'yt', name: 'YouTube', url: 'https://www.youtube.com/', type: 'website' }, record('chatgpt'),
                 { name: 'No Id Chat', url: 'https://noid.example/' }, { id: 'nourl', name: 'No address' }])],
  },
};

test('the rows give each tool once, in order, without websites or tiles that open nothing', () => {
  assert.deepEqual(promptTools(doc).map((t) => t.id), ['chatgpt', 'mine', 'claude-ai', 'no-id-chat']);
});

test('the last used tool comes first; an unknown one changes nothing', () => {
  assert.deepEqual(promptTools(doc, 'claude-ai').map((t) => t.id), ['claude-ai', 'chatgpt', 'mine', 'no-id-chat']);
  assert.deepEqual(promptTools(doc, 'gone').map((t) => t.id), ['chatgpt', 'mine', 'claude-ai', 'no-id-chat']);
});

test('a catalog copy opens at the catalog\'s live address, and a prompt address comes only as a string', () => {
  const stale = { ...record('chatgpt'), url: 'https://chatgpt.com/old' };
  assert.equal(promptTarget(stale).url, record('chatgpt').url);
  assert.equal(promptTarget({ ...mine, promptUrl: 'https://chat.example/?q={prompt}' }).promptUrl,
               'https://chat.example/?q={prompt}');
  assert.equal('promptUrl' in promptTarget({ ...mine, promptUrl: 42 }), false);
});

test('documents without rows offer nothing', () => {
  for (const bad of [null, {}, { layout: null }, { layout: { left: 'x', right: 3 } }, []]) {
    assert.deepEqual(promptTools(bad), []);
  }
});
