// Checks the data files shipped beside the dashboard: the tool catalog, the AI
// agents directory, the built-in icons and the bundled fonts.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { buildAgentsData } from '../../tools/make-ai-agents.mjs';
import { DEFAULT_RIGHT_SITES } from '../../frontend/dashboard/settings.js';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
const FRONTEND = join(ROOT, 'frontend');
const readJson = (path) => JSON.parse(readFileSync(join(FRONTEND, path), 'utf8'));

const catalog = readJson('categories.json');
const agentsData = readJson('ai-agents.json');
const agents = agentsData.categories.flatMap((category) => category.agents.map((agent) => ({ ...agent, task: category.id })));
const iconIndex = readJson('favicons/index.json');

// The Popular AI Tools list is kept in the dashboard script; its one entry.
const POPULAR_TOOL_HOSTS = ['callhippo.com'];

// Categories and ids in file order; * marks a partner link.
const CATALOG_TABLE = [
  ['L.L.M (Large Language Models)', 'chatgpt claude-ai gemini copilot perplexity z-ai*'],
  ['VIDEO & MULTIMEDIA A.I. TOOLS', 'invideo capcut synthesia* hailuo-ai* tripo3d* elevenlabs descript vozo*'],
  ['AUTOMATION & WORKFLOW A.I. TOOLS', 'zapier make pabbly* n8n notion airia* manychat*'],
  ['CODING & DEVELOPMENT A.I. TOOLS', 'github cursor vercel emergent* replit lovable netlify*'],
  ['AI WRITING & CONTENT A.I. TOOLS', 'copy-ai jasper grammarly essaydone*'],
  ['VOICE AND AUDIO AI TOOLS', 'elevenlabs suno wisperflow'],
  ['DESIGN & CREATIVE A.I. TOOLS', 'canva adobe-creative figma hi3d* hyper3d* corel*'],
  ['SEO MARKETING TOOLS', 'semrush frase rank-math campaign-monitor* socialbee* kartra*'],
  ['PRODUCTIVITY & WORKFLOW A.I. TOOLS', 'jotform systeme-io* getresponse beautiful-ai* plansom* quicksigner* lightpdf* reclaim-ai* mindmanager*'],
  ['WEBSITE & APP BUILDING', 'wix shopify stan-store'],
  ['ANALYTICS & DATA INTELLIGENCE', 'semrush hubspot browse-ai* databox* bitscale* snowfire-ai*'],
];
const EXPECTED_RECORDS = CATALOG_TABLE.flatMap(([category, ids]) => ids.split(' ').map((mark) => ({
  category, id: mark.replace('*', ''), partner: mark.endsWith('*'),
})));
const RECORD_KEYS = ['affiliateUrl', 'category', 'icon', 'id', 'isNew', 'name', 'talvioPick', 'url'];

// Tasks in file order, agents in rank order; * marks a popular choice.
const AGENT_TABLE = [
  [1, 'Support', 'Customer Support & Tier-1 Ticket Resolution',
    'Intercom Fin*|Zendesk AI Agents*|Decagon*|Sierra|Gorgias AI Agent|Ada|Salesforce Agentforce|Freshdesk Freddy AI Agent|HubSpot Customer Agent|Pluno'],
  [2, 'Outbound Sales', 'Outbound Sales & Lead Prospecting',
    'Apollo.io*|Clay*|11x (Alice)*|Artisan (Ava)|AiSDR (Ami)|Regie.ai|Salesforge (Agent Frank)|Amplemarket|Lindy|Relevance AI'],
  [3, 'Executive Admin', 'Executive Admin, Inbox & General Workflow Automation',
    'Lindy*|Zapier Agents*|Manus*|Claude|ChatGPT agent|n8n|Fyxer|Microsoft 365 Copilot|Superhuman|Motion'],
  [4, 'Coding & QA', 'Software Coding & QA Debugging',
    'Claude Code*|Cursor*|GitHub Copilot*|OpenAI Codex|Devin Desktop (ex-Windsurf)|OpenCode|Aider|Cline|Replit Agent|Amazon Q Developer'],
  [5, 'Content', 'Content Creation & Asset Repurposing',
    'Opus Clip*|Descript*|Canva (Magic Studio)*|Jasper|Castmagic|Repurpose.io|Blotato|Vizard|Submagic|Manus'],
  [6, 'Research', 'Market Research & Competitor Monitoring',
    'Perplexity*|ChatGPT Deep Research*|Crayon*|Klue|Kompyte|AlphaSense|Similarweb|Competely|KeepTabz|IndustryLens'],
  [7, 'Finance Ops', 'Bookkeeping, Invoicing & Finance Ops',
    'QuickBooks (Intuit Intelligence)*|Xero*|Dext*|Ramp|Booke AI|Docyt|Vic.ai|BILL|Zeni|Finaloop'],
  [8, 'E-Commerce', 'E-Commerce & Supply Chain Operations',
    'Shopify Sidekick*|Gorgias AI Agent*|Prediko (Pia)*|Triple Whale (Moby Agents)|Nosto (Huginn)|Klaviyo|Tidio Lyro|Zapier Agents|Allo|Yuma'],
  [9, 'HR & Recruiting', 'HR Recruiting & Employee Onboarding',
    'Paradox (Olivia)*|HireVue*|Eightfold AI*|SmartRecruiters|Juicebox|Perfect (GoPerfect)|Alex|Rippling|Lindy|Zapier Agents'],
  [10, 'Meetings & CRM', 'Meeting Prep, Notes & CRM Sync',
    'Fireflies.ai*|Fathom*|Otter.ai*|Granola|tl;dv|Circleback|Read AI|Gong|Lindy|Zapier Agents'],
];
const AGENT_KEYS = ['autonomy', 'confidence', 'id', 'job', 'name', 'permission', 'popular', 'price', 'rank', 'url'];
const SHARED_PRODUCTS = [
  ['Gorgias AI Agent', [1, 8]],
  ['Lindy', [2, 3, 9, 10]],
  ['Zapier Agents', [3, 8, 9, 10]],
  ['Manus', [3, 5]],
];
const SHARED_FIELDS = ['id', 'name', 'url', 'price', 'confidence', 'autonomy', 'permission'];
const VALUE_COUNTS = [
  ['confidence', { checked: 60, reported: 20, unverified: 13, quote: 7 }],
  ['autonomy', { Assisted: 52, Autonomous: 48 }],
  ['permission', { 'App Access': 50, 'Read-Only': 28, 'Full Control': 22 }],
];

function httpsUrl(text) {
  const url = new URL(text);
  assert.equal(url.protocol, 'https:', `${text} is not https`);
  return url;
}
const hostOf = (text) => new URL(text).hostname.toLowerCase().replace(/^www\./, '');
const registrableHost = (text) => hostOf(text).split('.').slice(-2).join('.');
const matchKey = (text) => { const url = new URL(text); return hostOf(text) + url.pathname.replace(/\/+$/, ''); };
const countBy = (items, key) => items.reduce((counts, item) => ({ ...counts, [item[key]]: (counts[item[key]] ?? 0) + 1 }), {});

describe('tool catalog', () => {
  test('holds the 65 records in order with their categories and ids', () => {
    assert.deepEqual(catalog.map(({ category, id }) => ({ category, id })),
      EXPECTED_RECORDS.map(({ category, id }) => ({ category, id })));
  });

  test('every record has exactly the eight members with the right types', () => {
    for (const record of catalog) {
      assert.deepEqual(Object.keys(record).sort(), RECORD_KEYS, record.id);
      assert.match(record.id, /^[a-z0-9]+(-[a-z0-9]+)*$/);
      assert.ok(typeof record.name === 'string' && record.name.trim(), `${record.id} name`);
      assert.ok(typeof record.icon === 'string' && record.icon.length > 0, `${record.id} icon`);
      assert.equal(typeof record.isNew, 'boolean', `${record.id} isNew`);
      assert.equal(record.talvioPick, null, `${record.id} talvioPick`);
    }
  });

  test('every address is the https site root of the tool', () => {
    for (const record of catalog) {
      const url = httpsUrl(record.url);
      assert.equal(url.pathname, '/', `${record.id}: ${record.url} is not a site root`);
      assert.equal(url.search + url.hash, '', record.id);
    }
  });

  test('exactly the starred records carry a partner link, on the tool\'s own host with a referral query', () => {
    const starred = EXPECTED_RECORDS.filter((r) => r.partner).map((r) => r.id);
    assert.equal(starred.length, 28);
    assert.deepEqual(catalog.filter((r) => r.affiliateUrl !== null).map((r) => r.id), starred);
    for (const record of catalog.filter((r) => r.affiliateUrl !== null)) {
      const link = httpsUrl(record.affiliateUrl);
      assert.equal(link.hostname, new URL(record.url).hostname, `${record.id} partner link leaves the tool's host`);
      assert.ok([...link.searchParams.values()].includes('talvio'), `${record.id} partner link does not name the product`);
    }
  });

  test('19 records are new, and the counts and names the catalog promises hold', () => {
    assert.equal(catalog.filter((r) => r.isNew).length, 19);
    assert.equal(new Set(catalog.map((r) => r.id)).size, 63);
    const perCategory = countBy(catalog, 'category');
    assert.equal(Object.keys(perCategory).length, 11);
    assert.ok(Math.max(...Object.values(perCategory)) <= 9);
    const names = Object.fromEntries(catalog.map((r) => [r.id, r.name]));
    assert.deepEqual([names.chatgpt, names['claude-ai'], names.elevenlabs, names.semrush],
      ['ChatGPT', 'Claude AI', 'ElevenLabs', 'SEMrush']);
  });

  test('a cross-listed tool differs between its records only in category', () => {
    for (const id of ['elevenlabs', 'semrush']) {
      const [first, second, ...rest] = catalog.filter((r) => r.id === id);
      assert.equal(rest.length, 0, id);
      assert.notEqual(first.category, second.category);
      assert.deepEqual({ ...first, category: '' }, { ...second, category: '' }, id);
    }
  });
});

describe('AI agents directory', () => {
  test('is the JSON that the agents table generates, stamped with the table digest', () => {
    const table = readFileSync(join(ROOT, 'tools/ai-agents/agents.csv'), 'utf8');
    assert.equal(agentsData.version, 1);
    assert.ok(typeof agentsData.dataset === 'string' && agentsData.dataset.length > 0);
    assert.equal(agentsData.sourceCsvSha256, createHash('sha256').update(table).digest('hex'));
    assert.deepEqual(agentsData, buildAgentsData(table));
  });

  test('has the ten tasks in order with their agents in rank order', () => {
    assert.deepEqual(agentsData.categories.map(({ id, short, name }) => [id, short, name]),
      AGENT_TABLE.map(([id, short, name]) => [id, short, name]));
    for (const [id, , , list] of AGENT_TABLE) {
      const category = agentsData.categories.find((c) => c.id === id);
      const expected = list.split('|');
      assert.deepEqual(category.agents.map((a) => a.name + (a.popular ? '*' : '')), expected, `task ${id}`);
      assert.deepEqual(category.agents.map((a) => a.rank), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], `task ${id}`);
    }
  });

  test('every entry has the ten fields with valid values', () => {
    assert.equal(agents.length, 100);
    for (const agent of agents) {
      assert.deepEqual(Object.keys(agent).filter((k) => k !== 'task').sort(), AGENT_KEYS, agent.id);
      assert.match(agent.id, /^agent-[a-z0-9]+(-[a-z0-9]+)*$/);
      assert.ok(agent.name.length >= 1 && agent.name.length <= 32, agent.id);
      assert.ok(agent.job.trim() && agent.price.trim(), agent.id);
      assert.equal(agent.popular, agent.rank <= 3, `${agent.id} popular`);
      httpsUrl(agent.url);
    }
  });

  test('value counts are as published', () => {
    for (const [key, expected] of VALUE_COUNTS) assert.deepEqual(countBy(agents, key), expected, key);
  });

  test('a product listed under several tasks shares one id and its shared fields', () => {
    assert.equal(new Set(agents.map((a) => a.id)).size, 92);
    for (const [name, tasks] of SHARED_PRODUCTS) {
      const entries = agents.filter((a) => a.name === name);
      assert.deepEqual(entries.map((a) => a.task), tasks, name);
      for (const entry of entries.slice(1)) {
        for (const key of SHARED_FIELDS) assert.equal(entry[key], entries[0][key], `${name} ${key}`);
      }
    }
    const repeated = Object.entries(countBy(agents, 'id')).filter(([, n]) => n > 1).map(([id]) => id).sort();
    assert.equal(repeated.length, SHARED_PRODUCTS.length);
  });

  test('ChatGPT agent and ChatGPT Deep Research are two ids with one address', () => {
    const [agent, research] = ['ChatGPT agent', 'ChatGPT Deep Research'].map((n) => agents.find((a) => a.name === n));
    assert.notEqual(agent.id, research.id);
    assert.equal(agent.url, research.url);
  });

  test('the top three of task 1 all act on their own', () => {
    assert.deepEqual(agents.filter((a) => a.task === 1 && a.popular).map((a) => a.autonomy),
      ['Autonomous', 'Autonomous', 'Autonomous']);
  });

  test('nine entries share their address with a catalog tool, and no vendor matches a partnered tool', () => {
    const catalogKeys = new Set(catalog.map((r) => matchKey(r.url)));
    const sharing = agents.filter((a) => catalogKeys.has(matchKey(a.url))).map((a) => a.name);
    assert.equal(sharing.length, 9);
    for (const name of ['Cursor', 'Perplexity', 'ChatGPT agent', 'ChatGPT Deep Research']) assert.ok(sharing.includes(name), name);
    const partnered = new Set(catalog.filter((r) => r.affiliateUrl).map((r) => registrableHost(r.url)));
    assert.deepEqual(agents.filter((a) => partnered.has(registrableHost(a.url))).map((a) => a.name), []);
  });
});

// Minimal PNG reader: signature, chunk CRCs, IHDR first and IEND last.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function readPng(buffer) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (buffer.length < 8 || !buffer.subarray(0, 8).equals(signature)) throw new Error('no PNG signature');
  const types = [];
  let offset = 8;
  while (offset + 12 <= buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const typeAndData = buffer.subarray(offset + 4, offset + 8 + length);
    if (typeAndData.length !== length + 4) throw new Error('truncated chunk');
    if (crc32(typeAndData) !== buffer.readUInt32BE(offset + 8 + length)) throw new Error('bad chunk CRC');
    types.push(typeAndData.subarray(0, 4).toString('latin1'));
    offset += 12 + length;
  }
  if (types[0] !== 'IHDR' || types.at(-1) !== 'IEND' || !types.includes('IDAT')) throw new Error(`bad chunk order ${types}`);
  return { width: buffer.readUInt32BE(16), height: buffer.readUInt32BE(20) };
}

describe('built-in icons', () => {
  const hosts = new Set([
    ...catalog.map((r) => hostOf(r.url)),
    ...agents.map((a) => hostOf(a.url)),
    ...POPULAR_TOOL_HOSTS,
    ...DEFAULT_RIGHT_SITES.map((site) => hostOf(site.url)),
  ]);

  test('the index has one entry per catalog, agent, popular and default own-link host, and nothing else', () => {
    assert.deepEqual(Object.keys(iconIndex).sort(), [...hosts].sort());
    assert.equal(hosts.size, 144);
    for (const [host, file] of Object.entries(iconIndex)) {
      assert.equal(host, host.toLowerCase());
      assert.ok(!host.startsWith('www.'), host);
      assert.equal(file, `${host}.png`);
    }
  });

  test('every indexed file is a valid 64 by 64 PNG', () => {
    for (const file of Object.values(iconIndex)) {
      const png = readPng(readFileSync(join(FRONTEND, 'favicons', file)));
      assert.deepEqual([png.width, png.height], [64, 64], file);
    }
  });

  test('no icon file sits in the folder without an index entry', () => {
    const indexed = new Set(Object.values(iconIndex));
    const pngs = readdirSync(join(FRONTEND, 'favicons')).filter((name) => name.endsWith('.png'));
    assert.deepEqual(pngs.filter((name) => !indexed.has(name)), []);
  });

  test('the PNG reader rejects what is not a sound PNG', () => {
    const good = readFileSync(join(FRONTEND, 'favicons', Object.values(iconIndex)[0]));
    const flipped = Buffer.from(good);
    flipped[20] ^= 1;
    const cases = [
      ['empty file', Buffer.alloc(0), /signature/],
      ['text file', Buffer.from('<svg/>'), /signature/],
      ['changed IHDR byte', flipped, /CRC/],
      ['cut short', good.subarray(0, good.length - 20), /chunk/],
    ];
    for (const [name, bytes, error] of cases) assert.throws(() => readPng(bytes), error, name);
  });

  test('every icon names its source and license', () => {
    const sources = readFileSync(join(FRONTEND, 'favicons/SOURCES.md'), 'utf8');
    for (const host of hosts) assert.match(sources, new RegExp(`^\\| ${host.replace(/\./g, '\\.')} \\|`, 'm'), host);
    for (const license of ['CC0-1.0.txt', 'MIT-lobe-icons.txt']) {
      assert.ok(existsSync(join(FRONTEND, 'favicons/LICENSES', license)), license);
    }
  });
});

describe('bundled fonts', () => {
  const css = readFileSync(join(FRONTEND, 'fonts/fonts.css'), 'utf8');
  const faces = [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map((m) => m[1]);

  test('declares both families from local woff2 files only', () => {
    const families = new Set(faces.map((body) => /font-family:\s*'([^']+)'/.exec(body)?.[1]));
    assert.deepEqual([...families].sort(), ['Bricolage Grotesque', 'Figtree']);
    assert.doesNotMatch(css, /https?:|\/\//);
    for (const body of faces) {
      const urls = [...body.matchAll(/url\('?([^')]+)'?\)/g)].map((m) => m[1]);
      assert.equal(urls.length, 1, body);
      const bytes = readFileSync(join(FRONTEND, 'fonts', urls[0]));
      assert.equal(bytes.subarray(0, 4).toString('latin1'), 'wOF2', urls[0]);
    }
  });

  test('covers every weight the pages use and ships the license', () => {
    for (const family of ['Bricolage Grotesque', 'Figtree']) {
      const ranges = faces.filter((body) => body.includes(`'${family}'`) && /font-style:\s*normal/.test(body))
        .map((body) => /font-weight:\s*(\d+)\s+(\d+)/.exec(body).slice(1).map(Number));
      assert.ok(ranges.length > 0, family);
      for (const [low, high] of ranges) assert.ok(low <= 400 && high >= 800, `${family} ${low}-${high}`);
    }
    for (const license of ['OFL-BricolageGrotesque.txt', 'OFL-Figtree.txt']) {
      assert.match(readFileSync(join(FRONTEND, 'fonts', license), 'utf8'), /SIL OPEN FONT LICENSE Version 1\.1/);
    }
  });
});

describe('font stacks of the dashboard and the panel', () => {
  // Each family the engine has to look up beyond the bundled ones costs
  // fontconfig work for every style at start.
  const STACKS = [
    ['dashboard/dashboard.css', '--font-display', "'Bricolage Grotesque', sans-serif"],
    ['dashboard/dashboard.css', '--font-body', "'Figtree', sans-serif"],
    ['panel/panel.css', '--display', "'Bricolage Grotesque', 'Figtree', sans-serif"],
    ['panel/panel.css', '--text', "'Figtree', sans-serif"],
  ];

  test('name the bundled families, then the generic sans-serif only', () => {
    for (const [file, name, stack] of STACKS) {
      const css = readFileSync(join(FRONTEND, file), 'utf8');
      const declared = new RegExp(`${name}:\\s*([^;]+);`).exec(css);
      assert.ok(declared, `${file} ${name}`);
      assert.equal(declared[1].trim(), stack, `${file} ${name}`);
    }
  });

  test('every font-family rule of their style sheets uses one of those stacks', () => {
    const sheets = ['dashboard/dashboard.css', 'dashboard/frame.css', 'dashboard/search.css', 'dashboard/agents.css',
                    'dashboard/state.css', 'dashboard/games/games.css', 'panel/panel.css'];
    for (const file of sheets) {
      const css = readFileSync(join(FRONTEND, file), 'utf8');
      for (const [, value] of css.matchAll(/(?<![-\w])font-family:\s*([^;]+);/g)) {
        assert.match(value.trim(), /^(var\(--(font-display|font-body|display|text)\)|inherit)$/, `${file}: ${value}`);
      }
    }
  });
});
