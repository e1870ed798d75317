// The tool catalog (categories.json) with its lookup maps, the built-in icon
// index, and the resolution of saved tiles against the live catalog. No DOM.
import { POPULAR_AI_TOOLS } from './settings.js';
import { isPlainObject, str } from './text.js';
import { stripWww, urlMatchKey, webHostOf } from './urls.js';

// Rebuilt by each catalog load, never saved.
export const catalog = {
  loaded: false,
  categories: [], // [{ name, tools: [record] }] in order of first appearance
  catalogHostById: new Map(),
  catalogRecordsById: new Map(),
  catalogRecordsByName: new Map(),
  builtinIcons: new Map(), // host -> "favicons/<file>"
  agentHostSet: new Set(),
};

// The agents directory plugs in here when it loads: the set of agent hosts and
// a lookup from an address's match key to the agent's tool record.
let agentDirectory = { toolForKey: () => null };

export function setAgentDirectory({ hosts = [], toolForKey = () => null } = {}) {
  catalog.agentHostSet = new Set([...hosts].map((h) => stripWww(str(h).toLowerCase())));
  agentDirectory = { toolForKey };
}

// Added accounts plug in here: the tool a copy's id is an account of, and the
// name the person gave the copy (null: the tile's own).
let copyDirectory = { originalOf: (id) => id, nameOf: () => null };

export function setCopyDirectory({ originalOf = (id) => id, nameOf = () => null } = {}) {
  copyDirectory = { originalOf, nameOf };
}

function nameKey(name) {
  return str(name).trim().toLowerCase();
}

export function indexCatalogHosts(flat) {
  catalog.catalogHostById = new Map();
  catalog.catalogRecordsById = new Map();
  catalog.catalogRecordsByName = new Map();
  for (const record of flat) {
    const id = str(record.id);
    if (id) {
      if (!catalog.catalogRecordsById.has(id)) catalog.catalogRecordsById.set(id, []);
      catalog.catalogRecordsById.get(id).push(record);
      const web = webHostOf(record.url);
      if (web && !catalog.catalogHostById.has(id)) catalog.catalogHostById.set(id, web.host);
    }
    const key = nameKey(record.name);
    if (key && !catalog.catalogRecordsByName.has(key)) catalog.catalogRecordsByName.set(key, [record]);
  }
}

export function setBuiltinIcons(index) {
  catalog.builtinIcons = new Map();
  if (!isPlainObject(index)) return;
  for (const [host, file] of Object.entries(index)) {
    if (typeof file === 'string' && file) catalog.builtinIcons.set(host.toLowerCase(), 'favicons/' + file);
  }
}

// Installs a parsed catalog (an array of tool records) and groups it.
export function installCatalog(flat, iconIndex) {
  if (!Array.isArray(flat)) throw new Error('categories.json is not a list of tools');
  const records = flat.filter(isPlainObject);
  if (iconIndex !== undefined) setBuiltinIcons(iconIndex);
  indexCatalogHosts(records);
  for (const tool of POPULAR_AI_TOOLS) {
    const web = webHostOf(tool.url);
    if (web && !catalog.catalogHostById.has(tool.id)) catalog.catalogHostById.set(tool.id, web.host);
  }
  const groups = new Map();
  for (const record of records) {
    const name = str(record.category);
    if (!groups.has(name)) groups.set(name, { name, tools: [] });
    groups.get(name).tools.push(record);
  }
  catalog.categories = [...groups.values()];
  catalog.loaded = true;
}

async function fetchIconIndex(fetchFn) {
  try {
    const response = await fetchFn('favicons/index.json');
    return response.ok ? await response.json() : null;
  } catch (_) {
    return null; // no built-in icons; the remote sources take over
  }
}

async function fetchCatalogList(fetchFn) {
  const response = await fetchFn('categories.json');
  if (!response.ok) throw new Error('categories.json fetch failed: ' + response.status);
  return response.json();
}

// Asks for the catalog and the icon index at once, so that the page can start
// both before it needs them; loadCategories takes the answers.
export function fetchCatalogFiles(fetchFn = globalThis.fetch) {
  const list = fetchCatalogList(fetchFn);
  list.catch(() => {}); // reported where loadCategories awaits it
  return { list, iconIndex: fetchIconIndex(fetchFn) };
}

// loadAgents: the agents directory's loader; its failure is not the catalog's.
// files: the answers of fetchCatalogFiles, when the page asked early.
export async function loadCategories({
  fetchFn = globalThis.fetch,
  files = fetchCatalogFiles(fetchFn),
  loadAgents = async () => {},
} = {}) {
  const flat = await files.list;
  setBuiltinIcons(await files.iconIndex);
  try {
    await loadAgents();
  } catch (_) {
    // tiles with agent addresses then behave like other own links
  }
  installCatalog(flat);
}

export function catalogIds() {
  return new Set(catalog.catalogRecordsById.keys());
}

export function catalogToolById(id) {
  for (const group of catalog.categories) {
    const found = group.tools.find((t) => t.id === id);
    if (found) return found;
  }
  return null;
}

export function builtinIconFor(host) {
  return catalog.builtinIcons.get(stripWww(str(host).toLowerCase())) || null;
}

export function hasPartnerLink(tool) {
  return isPlainObject(tool) && typeof tool.affiliateUrl === 'string' && tool.affiliateUrl.trim() !== '';
}

export function resolveCatalogRecord(tool) {
  if (!isPlainObject(tool) || tool.type === 'website') return null;
  let candidates;
  if (str(tool.id)) candidates = catalog.catalogRecordsById.get(copyDirectory.originalOf(tool.id));
  else if (typeof tool.name === 'string') candidates = catalog.catalogRecordsByName.get(nameKey(tool.name));
  if (!candidates || candidates.length === 0) return null;
  return candidates.find((c) => c.category === tool.category) || candidates[0];
}

// The record to draw, open or copy: a copy carrying the catalog's live address
// and partner link, or the tool itself. The saved record is never changed.
export function resolveFavorite(saved) {
  const tool = namedAsCopy(saved);
  const record = resolveCatalogRecord(tool);
  if (!record || tool.urlOverride === true) return tool;
  const own = webHostOf(tool.url);
  const live = webHostOf(record.url);
  if (own && live && stripWww(own.host) !== stripWww(live.host)) return tool;
  return { ...tool, url: record.url, affiliateUrl: record.affiliateUrl ?? null };
}

function namedAsCopy(tool) {
  const name = isPlainObject(tool) && str(tool.id) ? copyDirectory.nameOf(tool.id) : null;
  return typeof name === 'string' && name !== tool.name ? { ...tool, name } : tool;
}

function keyMatches(tool, key) {
  if (urlMatchKey(tool.url) === key) return true;
  return hasPartnerLink(tool) && urlMatchKey(tool.affiliateUrl) === key;
}

export function knownToolForKey(key) {
  if (!key) return null;
  for (const group of catalog.categories) {
    for (const tool of group.tools) {
      if (keyMatches(tool, key)) return { ...tool };
    }
  }
  for (const tool of POPULAR_AI_TOOLS) {
    if (keyMatches(tool, key)) return { ...tool };
  }
  const agent = agentDirectory.toolForKey(key);
  return isPlainObject(agent) ? { ...agent } : null;
}
