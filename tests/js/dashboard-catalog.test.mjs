// The catalog as the dashboard loads it, and the resolution of saved tiles
// and pasted addresses against it.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import {
  catalog,
  knownToolForKey,
  loadCategories,
  resolveCatalogRecord,
  resolveFavorite,
  setAgentDirectory,
} from '../../frontend/dashboard/catalog.js';
import { urlMatchKey } from '../../frontend/dashboard/urls.js';
import { CATALOG, ICON_INDEX, installShippedCatalog } from './dashboard-catalog-fixture.mjs';

const byId = (id, category) => CATALOG.find((r) => r.id === id && (!category || r.category === category));

beforeEach(() => {
  installShippedCatalog();
  setAgentDirectory();
});

function fakeFetch(files) {
  return async (path) => {
    const body = files[path];
    if (body === undefined) return { ok: false, status: 404, json: async () => { throw new Error('no body'); } };
    return { ok: true, status: 200, json: async () => JSON.parse(body) };
  };
}

test('loading groups the records and indexes ids, names, hosts and icons', async () => {
  await loadCategories({ fetchFn: fakeFetch({
    'categories.json': JSON.stringify(CATALOG),
    'favicons/index.json': JSON.stringify(ICON_INDEX),
  }) });
  assert.equal(catalog.categories.length, 11);
  assert.equal(catalog.categories.reduce((n, g) => n + g.tools.length, 0), 65);
  assert.equal(catalog.catalogRecordsById.size, 63);
  assert.equal(catalog.catalogRecordsById.get('elevenlabs').length, 2);
  assert.equal(catalog.catalogHostById.get('callhippo'), 'callhippo.com');
  assert.equal(catalog.catalogRecordsById.has('callhippo'), false);
  assert.equal(catalog.builtinIcons.get('chatgpt.com'), 'favicons/chatgpt.com.png');
  assert.deepEqual(catalog.categories.map((g) => g.tools.length), [6, 8, 7, 7, 4, 3, 6, 6, 9, 3, 6]);
});

test('a missing catalog rejects with its status; a broken icon index only empties the icons', async () => {
  await assert.rejects(loadCategories({ fetchFn: fakeFetch({}) }), { message: 'categories.json fetch failed: 404' });
  await assert.rejects(loadCategories({ fetchFn: fakeFetch({ 'categories.json': '{not json' }) }), SyntaxError);
  await loadCategories({ fetchFn: fakeFetch({ 'categories.json': JSON.stringify(CATALOG), 'favicons/index.json': '[' }),
    loadAgents: async () => { throw new Error('agents missing'); } });
  assert.equal(catalog.builtinIcons.size, 0);
  assert.equal(catalog.categories.length, 11);
});

test('resolveFavorite', () => {
  const zai = byId('z-ai');
  assert.ok(zai.affiliateUrl, 'z-ai carries a partner link');
  const cases = [
    ['old address on the same host takes the live address and partner link',
      { id: 'z-ai', name: 'Z', url: 'https://www.z.ai/old', affiliateUrl: null },
      { id: 'z-ai', name: 'Z', url: zai.url, affiliateUrl: zai.affiliateUrl }],
    ['another host keeps its own address',
      { id: 'z-ai', name: 'Z', url: 'https://elsewhere.example/' }, 'same'],
    ['urlOverride keeps the address on the same host',
      { id: 'z-ai', name: 'Z', url: 'https://z.ai/mine', urlOverride: true }, 'same'],
    ['an own link is never resolved',
      { id: 'z-ai', type: 'website', name: 'Z', url: zai.url }, 'same'],
    ['no id: found by the trimmed name',
      { name: '  Claude AI  ', url: 'https://claude.ai/' },
      { name: '  Claude AI  ', url: byId('claude-ai').url, affiliateUrl: null }],
    ['unknown id', { id: 'nope', name: 'Nope', url: 'https://nope.example/' }, 'same'],
    ['an agent is never resolved', { id: 'agent-chatgpt', type: 'agent', name: 'ChatGPT', url: 'https://chatgpt.com/' }, 'same'],
  ];
  for (const [what, tool, expected] of cases) {
    const saved = JSON.parse(JSON.stringify(tool));
    const result = resolveFavorite(tool);
    if (expected === 'same') assert.equal(result, tool, what);
    else assert.deepEqual(result, expected, what);
    assert.deepEqual(tool, saved, `${what}: the saved record is unchanged`);
  }
});

test('a cross-listed id resolves to the record of its category, else the first', () => {
  const voice = 'VOICE AND AUDIO AI TOOLS';
  assert.equal(resolveCatalogRecord({ id: 'elevenlabs', category: voice }), byId('elevenlabs', voice));
  assert.equal(resolveCatalogRecord({ id: 'elevenlabs', category: 'Other' }), CATALOG.find((r) => r.id === 'elevenlabs'));
  assert.notEqual(byId('elevenlabs', voice), CATALOG.find((r) => r.id === 'elevenlabs'));
});

test('knownToolForKey finds catalog tools by address or partner link, then popular tools, then agents', () => {
  const zai = byId('z-ai');
  const agent = { id: 'agent-intercom-fin', name: 'Intercom Fin', url: 'https://fin.ai/', type: 'agent' };
  setAgentDirectory({ hosts: ['fin.ai'], toolForKey: (key) => (key === 'fin.ai' ? agent : null) });
  const cases = [
    [zai.affiliateUrl, 'z-ai'],
    ['http://www.z.ai/?utm=1', 'z-ai'],
    ['https://chatgpt.com', 'chatgpt'],
    ['https://callhippo.com/?ref=someone', 'callhippo'],
    ['https://fin.ai', 'agent-intercom-fin'],
    ['https://chatgpt.com/some/page', null],
    ['https://unknown.example/', null],
  ];
  for (const [url, id] of cases) assert.equal(knownToolForKey(urlMatchKey(url))?.id ?? null, id, url);
  const copy = knownToolForKey('chatgpt.com');
  copy.name = 'changed';
  assert.equal(byId('chatgpt').name, 'ChatGPT', 'a copy is returned');
  assert.equal(knownToolForKey(null), null);
});
