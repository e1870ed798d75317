// The AI agents directory: its data file, the partner-link match by vendor,
// the agents' tool records and the lookup of pasted addresses. No DOM here.
import { AI_AGENTS_PARTNER_BADGES } from './settings.js';
import { catalog, hasPartnerLink, setAgentDirectory } from './catalog.js';
import { isPlainObject, str } from './text.js';
import { urlMatchKey, webHostOf, stripWww } from './urls.js';

// The month in which the shipped prices were read; the page names it twice.
export const AGENTS_PRICE_SURVEY = Object.freeze({ month: 'December', year: 2026 });

export const AGENT_PRICE_SUBLINE = Object.freeze({
  checked: null,
  reported: 'Reported estimate',
  unverified: 'Confirm on vendor site',
  quote: 'Confirm on vendor site',
});

export const AG_PERMISSION_CLASS = Object.freeze({
  'Read-Only': 'ro',
  'App Access': 'app',
  'Full Control': 'full',
});

const DATA_URL = 'ai-agents.json';

// Page state, memory only.
export const agents = {
  aiAgentsData: null,
  aiAgentsPromise: null,
  agentsFilter: { popular: false, assisted: false },
  agentsCurrentCat: null,
  agentHostSet: new Set(),
};

export function agentsPriceNote(survey = AGENTS_PRICE_SURVEY) {
  return `Read from the vendor's own pricing or a ${survey.year} review source in ${survey.month} ${survey.year}. ` +
    "Plans and promotions change, so confirm on the vendor's site.";
}

export function agentHostOf(address) {
  const web = webHostOf(address);
  return web ? stripWww(web.host) : '';
}

export function agentRegistrableHost(address) {
  const host = agentHostOf(address);
  if (!host) return '';
  const labels = host.split('.');
  return labels.length <= 2 ? host : labels.slice(-2).join('.');
}

function cleanAgent(raw) {
  return {
    id: str(raw.id),
    rank: Number.isFinite(raw.rank) ? raw.rank : 0,
    name: str(raw.name),
    job: str(raw.job),
    price: str(raw.price),
    confidence: str(raw.confidence),
    autonomy: str(raw.autonomy),
    permission: str(raw.permission),
    popular: raw.popular === true,
    url: str(raw.url),
  };
}

// Keeps what can be drawn: tasks with a numeric id and their well-formed agents.
export function normalizeAgentsData(parsed) {
  if (!isPlainObject(parsed) || !Array.isArray(parsed.categories)) {
    throw new Error('ai-agents.json holds no list of tasks');
  }
  const categories = parsed.categories
    .filter((c) => isPlainObject(c) && Number.isFinite(c.id))
    .map((c) => ({
      id: c.id,
      short: str(c.short),
      name: str(c.name),
      agents: (Array.isArray(c.agents) ? c.agents : []).filter(isPlainObject).map(cleanAgent).filter((a) => a.id),
    }));
  if (categories.length === 0) throw new Error('ai-agents.json lists no tasks');
  return { categories };
}

function installAgentsData(data) {
  agents.aiAgentsData = data;
  for (const category of data.categories) {
    for (const agent of category.agents) {
      const host = agentHostOf(agent.url);
      if (host) agents.agentHostSet.add(host);
    }
  }
  setAgentDirectory({ hosts: agents.agentHostSet, toolForKey: agentToolForKey });
}

// One fetch per page run; a failed load is forgotten so the next call retries.
export function loadAiAgents(fetchFn = globalThis.fetch) {
  if (agents.aiAgentsPromise) return agents.aiAgentsPromise;
  const load = (async () => {
    const response = await fetchFn(DATA_URL);
    if (!response.ok) throw new Error(DATA_URL + ' fetch failed: ' + response.status);
    installAgentsData(normalizeAgentsData(await response.json()));
    return agents.aiAgentsData;
  })();
  agents.aiAgentsPromise = load;
  load.catch(() => {
    if (agents.aiAgentsPromise === load) agents.aiAgentsPromise = null;
  });
  return load;
}

export function agentPartnerLinkFor(agent) {
  if (!AI_AGENTS_PARTNER_BADGES || !isPlainObject(agent)) return null;
  const vendor = agentRegistrableHost(agent.url);
  if (!vendor) return null;
  for (const group of catalog.categories) {
    for (const tool of group.tools) {
      if (hasPartnerLink(tool) && agentRegistrableHost(tool.url) === vendor) return tool.affiliateUrl;
    }
  }
  return null;
}

export function agentToolRecord(agent) {
  const record = { id: agent.id, name: agent.name, url: agent.url, type: 'agent' };
  const link = agentPartnerLinkFor(agent);
  if (link) record.affiliateUrl = link;
  return record;
}

export function agentForPastedUrl(key) {
  if (!key || !agents.aiAgentsData) return null;
  for (const category of agents.aiAgentsData.categories) {
    for (const agent of category.agents) {
      if (urlMatchKey(agent.url) === key) return agent;
      const link = agentPartnerLinkFor(agent);
      if (link && urlMatchKey(link) === key) return agent;
    }
  }
  return null;
}

function agentToolForKey(key) {
  const agent = agentForPastedUrl(key);
  return agent ? agentToolRecord(agent) : null;
}

export function categoryById(id) {
  const categories = agents.aiAgentsData ? agents.aiAgentsData.categories : [];
  return categories.find((c) => c.id === Number(id)) || categories[0] || null;
}

// The category's agents in file order that pass both filters.
export function filteredAgents(category, filter = agents.agentsFilter) {
  return category.agents.filter((a) => (!filter.popular || a.popular) && (!filter.assisted || a.autonomy === 'Assisted'));
}
