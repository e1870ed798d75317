// The agents directory's data logic: hosts and registrable hosts, the
// partner-link match by vendor, the tool record, pasted addresses, the price
// texts and the one shared load with its retry.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { beforeEach, test } from 'node:test';

import {
  AGENTS_PRICE_SURVEY,
  agentForPastedUrl,
  agentHostOf,
  agentPartnerLinkFor,
  agentRegistrableHost,
  agentToolRecord,
  agents,
  agentsPriceNote,
  categoryById,
  filteredAgents,
  loadAiAgents,
  normalizeAgentsData,
} from '../../frontend/dashboard/agents-data.js';
import { catalog, installCatalog, knownToolForKey } from '../../frontend/dashboard/catalog.js';
import { urlMatchKey } from '../../frontend/dashboard/urls.js';
import { CATALOG, installShippedCatalog } from './dashboard-catalog-fixture.mjs';

const DATA_TEXT = readFileSync(new URL('../../frontend/ai-agents.json', import.meta.url), 'utf8');
const DATA = JSON.parse(DATA_TEXT);
const ALL = DATA.categories.flatMap((c) => c.agents);
const named = (name) => ALL.find((a) => a.name === name);

function counting(files) {
  const fetchFn = async (path) => {
    fetchFn.calls.push(path);
    const body = files[path];
    if (body === undefined) return { ok: false, status: 404, json: async () => null };
    return { ok: true, status: 200, json: async () => JSON.parse(body) };
  };
  fetchFn.calls = [];
  return fetchFn;
}

function forgetLoad() {
  Object.assign(agents, { aiAgentsData: null, aiAgentsPromise: null, agentHostSet: new Set() });
}

beforeEach(() => {
  installShippedCatalog();
  forgetLoad();
});

test('hosts drop a leading www label; the registrable host is the last two labels', () => {
  const cases = [
    ['https://www.lindy.ai/', 'lindy.ai', 'lindy.ai'],
    ['https://fin.ai/pricing', 'fin.ai', 'fin.ai'],
    ['https://WWW.Zendesk.com/service/ai/', 'zendesk.com', 'zendesk.com'],
    ['https://app.getpluno.eu.example/x', 'app.getpluno.eu.example', 'eu.example'],
    ['http://localhost:8080/', 'localhost', 'localhost'],
    ['https://wwwx.example.com/', 'wwwx.example.com', 'example.com'],
    ['ftp://files.example.com/', '', ''],
    ['javascript:alert(1)', '', ''],
    ['not an address', '', ''],
    [42, '', ''],
  ];
  for (const [address, host, registrable] of cases) {
    assert.equal(agentHostOf(address), host, String(address));
    assert.equal(agentRegistrableHost(address), registrable, String(address));
  }
});

test('the price note and the survey date are one setting', () => {
  assert.equal(agentsPriceNote({ month: 'March', year: 2031 }),
    "Read from the vendor's own pricing or a 2031 review source in March 2031. Plans and promotions change, so confirm on the vendor's site.");
  assert.ok(agentsPriceNote().includes(`${AGENTS_PRICE_SURVEY.month} ${AGENTS_PRICE_SURVEY.year}`));
});

test('the partner link comes from the first partnered catalog tool of the same vendor, in catalog order', () => {
  const agent = { id: 'agent-x', name: 'X', url: 'https://agents.vendor.example/x' };
  const tool = (id, url, affiliateUrl, category = 'A') => ({ id, name: id, url, category, ...(affiliateUrl ? { affiliateUrl } : {}) });
  installCatalog([
    tool('plain', 'https://vendor.example/', null),
    tool('other', 'https://other.example/', 'https://other.example/?ref=t'),
    tool('first', 'https://www.vendor.example/', 'https://www.vendor.example/?ref=first', 'B'),
    tool('second', 'https://app.vendor.example/', 'https://app.vendor.example/?ref=second', 'B'),
  ]);
  assert.equal(agentPartnerLinkFor(agent), 'https://www.vendor.example/?ref=first');
  assert.deepEqual(agentToolRecord(agent),
    { id: 'agent-x', name: 'X', url: 'https://agents.vendor.example/x', type: 'agent', affiliateUrl: 'https://www.vendor.example/?ref=first' });
  assert.equal(agentPartnerLinkFor({ ...agent, url: 'https://vendor.example.net/' }), null);
  assert.equal(agentPartnerLinkFor({ ...agent, url: 'mailto:a@vendor.example' }), null);
  // Before the catalog loads there is never a partner link.
  catalog.categories = [];
  assert.equal(agentPartnerLinkFor(agent), null);
  assert.deepEqual(agentToolRecord(agent), { id: 'agent-x', name: 'X', url: 'https://agents.vendor.example/x', type: 'agent' });
});

test('with the shipped data no agent has a partner link', () => {
  assert.ok(CATALOG.some((r) => r.affiliateUrl), 'the shipped catalog has partner links');
  assert.deepEqual(ALL.filter((a) => agentPartnerLinkFor(a)).map((a) => a.name), []);
});

test('one load per page run: concurrent callers share the fetch; a failure is forgotten and retried', async () => {
  const broken = counting({});
  await assert.rejects(loadAiAgents(broken), /^Error: ai-agents.json fetch failed: 404$/);
  assert.equal(agents.aiAgentsPromise, null);
  assert.equal(agents.aiAgentsData, null);

  const good = counting({ 'ai-agents.json': DATA_TEXT });
  const [a, b] = await Promise.all([loadAiAgents(good), loadAiAgents(good)]);
  assert.equal(a, b);
  assert.deepEqual(good.calls, ['ai-agents.json']);
  await loadAiAgents(good);
  assert.equal(good.calls.length, 1);
  assert.equal(agents.aiAgentsData.categories.length, 10);
  assert.equal(agents.agentHostSet.size, new Set(ALL.map((x) => new URL(x.url).hostname.replace(/^www\./, ''))).size);
  assert.ok(agents.agentHostSet.has('lindy.ai') && !agents.agentHostSet.has('www.lindy.ai'));
  // The catalog now knows the agent hosts for its icon choice.
  assert.ok(catalog.agentHostSet.has('lindy.ai'));
});

test('malformed data is refused with a message; drawable parts of odd data are kept', async () => {
  const cases = [
    ['{"categories": [', SyntaxError],
    ['[1, 2]', /holds no list of tasks/],
    ['{"categories": {}}', /holds no list of tasks/],
    ['{"categories": [{"id": "1", "agents": []}]}', /lists no tasks/],
  ];
  for (const [text, error] of cases) {
    forgetLoad();
    await assert.rejects(loadAiAgents(counting({ 'ai-agents.json': text })), error, text);
    assert.equal(agents.aiAgentsPromise, null, text);
  }
  const odd = normalizeAgentsData({ categories: [null, { id: 2, name: 7, agents: [null, 'x', { id: 'agent-a', name: ['n'], popular: 'yes' }, { name: 'no id' }] }] });
  assert.deepEqual(odd.categories, [{ id: 2, short: '', name: '', agents: [{ id: 'agent-a', rank: 0, name: '', job: '', price: '',
    confidence: '', autonomy: '', permission: '', popular: false, url: '' }] }]);
});

test('pasted addresses: the first agent in file order, partner links too, nothing before the data loads', async () => {
  const chatgptAgent = named('ChatGPT agent');
  const lindy = named('Lindy');
  assert.equal(agentForPastedUrl(urlMatchKey(lindy.url)), null, 'not loaded yet');
  await loadAiAgents(counting({ 'ai-agents.json': DATA_TEXT }));
  assert.equal(agentForPastedUrl(urlMatchKey(chatgptAgent.url)).id, chatgptAgent.id);
  assert.equal(agentForPastedUrl(urlMatchKey(lindy.url + '/?q=1')).id, 'agent-lindy');
  assert.equal(agentForPastedUrl(''), null);
  assert.equal(agentForPastedUrl(null), null);
  assert.equal(agentForPastedUrl('nowhere.example'), null);
  // Through the catalog's lookup: an agent-only address gives the agent's record,
  // an address shared with the catalog gives the catalog tool.
  assert.deepEqual(knownToolForKey(urlMatchKey(lindy.url)), { id: 'agent-lindy', name: 'Lindy', url: lindy.url, type: 'agent' });
  assert.equal(knownToolForKey(urlMatchKey(named('Cursor').url)).type, undefined);
  const sharing = ALL.filter((a) => knownToolForKey(urlMatchKey(a.url))?.type !== 'agent');
  assert.equal(sharing.length, 9);

  // A vendor's partner link, pasted, finds its agent.
  installCatalog([{ id: 'lindy-tool', name: 'Lindy', url: 'https://lindy.ai/', category: 'A', affiliateUrl: 'https://go.lindy.ai/t?ref=x' }]);
  assert.equal(agentForPastedUrl(urlMatchKey('https://go.lindy.ai/t')).id, 'agent-lindy');
});

test('filters and category lookup', async () => {
  await loadAiAgents(counting({ 'ai-agents.json': DATA_TEXT }));
  const cases = [
    [1, { popular: false, assisted: false }, 10],
    [1, { popular: true, assisted: false }, 3],
    [1, { popular: true, assisted: true }, 0],
    [3, { popular: false, assisted: true }, DATA.categories[2].agents.filter((a) => a.autonomy === 'Assisted').length],
  ];
  for (const [id, filter, count] of cases) assert.equal(filteredAgents(categoryById(id), filter).length, count, JSON.stringify([id, filter]));
  assert.equal(categoryById(99).id, 1);
  assert.equal(categoryById('4').id, 4);
});
