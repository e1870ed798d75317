#!/usr/bin/env node
// Builds frontend/ai-agents.json from the table tools/ai-agents/agents.csv.
// The table is the one place the agent data is edited; this script checks it
// (ids, ranks, shared products, value sets, https addresses) and writes the
// JSON the dashboard reads, stamped with the table's SHA-256.
//
// Usage: node tools/make-ai-agents.mjs [--check]
//   --check  exits non-zero when the JSON on disk differs from what the table gives.

import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const TABLE_PATH = join(ROOT, 'tools/ai-agents/agents.csv');
const OUTPUT_PATH = join(ROOT, 'frontend/ai-agents.json');

// Frozen with the table; bump both when the table is re-surveyed.
const DATASET = 'Talvio AI agents by task: 10 tasks x 10 agents, frozen 2026-12-14';

const TASKS = [
  [1, 'Support', 'Customer Support & Tier-1 Ticket Resolution'],
  [2, 'Outbound Sales', 'Outbound Sales & Lead Prospecting'],
  [3, 'Executive Admin', 'Executive Admin, Inbox & General Workflow Automation'],
  [4, 'Coding & QA', 'Software Coding & QA Debugging'],
  [5, 'Content', 'Content Creation & Asset Repurposing'],
  [6, 'Research', 'Market Research & Competitor Monitoring'],
  [7, 'Finance Ops', 'Bookkeeping, Invoicing & Finance Ops'],
  [8, 'E-Commerce', 'E-Commerce & Supply Chain Operations'],
  [9, 'HR & Recruiting', 'HR Recruiting & Employee Onboarding'],
  [10, 'Meetings & CRM', 'Meeting Prep, Notes & CRM Sync'],
];

const COLUMNS = ['task', 'rank', 'id', 'name', 'job', 'price', 'confidence', 'autonomy', 'permission', 'popular', 'url'];
const CONFIDENCE = new Set(['checked', 'reported', 'unverified', 'quote']);
const AUTONOMY = new Set(['Assisted', 'Autonomous']);
const PERMISSION = new Set(['Read-Only', 'App Access', 'Full Control']);
const SHARED_FIELDS = ['name', 'url', 'price', 'confidence', 'autonomy', 'permission'];
const ID_PATTERN = /^agent-[a-z0-9]+(-[a-z0-9]+)*$/;
const NAME_MAX = 32;

// RFC 4180 reader: quoted fields may hold commas, quotes ("") and line breaks.
export function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') i++;
      row.push(field); rows.push(row); row = []; field = '';
    } else field += c;
  }
  if (quoted) throw new Error('unterminated quoted field');
  if (field !== '' || row.length) { row.push(field); rows.push(row); }
  return rows;
}

function fail(line, message) {
  throw new Error(`agents.csv line ${line}: ${message}`);
}

function recordFromRow(cells, line) {
  if (cells.length !== COLUMNS.length) fail(line, `expected ${COLUMNS.length} fields, got ${cells.length}`);
  const raw = Object.fromEntries(COLUMNS.map((c, i) => [c, cells[i].trim()]));
  const task = Number(raw.task);
  const rank = Number(raw.rank);
  if (!TASKS.some(([id]) => id === task)) fail(line, `unknown task ${raw.task}`);
  if (!Number.isInteger(rank) || rank < 1 || rank > 10) fail(line, `rank ${raw.rank} is not 1 to 10`);
  if (!ID_PATTERN.test(raw.id)) fail(line, `bad id ${raw.id}`);
  if (!raw.name || raw.name.length > NAME_MAX) fail(line, `name must have 1 to ${NAME_MAX} characters`);
  if (!raw.job || !raw.price) fail(line, 'job and price must not be empty');
  if (!CONFIDENCE.has(raw.confidence)) fail(line, `bad confidence ${raw.confidence}`);
  if (!AUTONOMY.has(raw.autonomy)) fail(line, `bad autonomy ${raw.autonomy}`);
  if (!PERMISSION.has(raw.permission)) fail(line, `bad permission ${raw.permission}`);
  if (raw.popular !== 'yes' && raw.popular !== 'no') fail(line, `popular must be yes or no`);
  let url;
  try { url = new URL(raw.url); } catch { fail(line, `address does not parse: ${raw.url}`); }
  if (url.protocol !== 'https:') fail(line, `address is not https: ${raw.url}`);
  return {
    task,
    agent: {
      id: raw.id, rank, name: raw.name, job: raw.job, price: raw.price,
      confidence: raw.confidence, autonomy: raw.autonomy, permission: raw.permission,
      popular: raw.popular === 'yes', url: raw.url,
    },
  };
}

function checkSharedProducts(categories) {
  const firstById = new Map();
  for (const category of categories) {
    for (const agent of category.agents) {
      const first = firstById.get(agent.id);
      if (!first) { firstById.set(agent.id, agent); continue; }
      for (const key of SHARED_FIELDS) {
        if (first[key] !== agent[key]) {
          throw new Error(`${agent.id}: "${key}" differs between its entries`);
        }
      }
    }
  }
}

export function buildAgentsData(tableText) {
  const rows = parseCsv(tableText).filter((cells) => !(cells.length === 1 && cells[0] === ''));
  const header = rows.shift();
  if (!header || header.join(',') !== COLUMNS.join(',')) {
    throw new Error(`agents.csv: header must be ${COLUMNS.join(',')}`);
  }
  const categories = TASKS.map(([id, short, name]) => ({ id, short, name, agents: [] }));
  rows.forEach((cells, i) => {
    const { task, agent } = recordFromRow(cells, i + 2);
    categories[task - 1].agents.push(agent);
  });
  for (const category of categories) {
    category.agents.forEach((agent, i) => {
      if (agent.rank !== i + 1) throw new Error(`task ${category.id}: ranks must run 1, 2, 3, ... in table order`);
    });
  }
  checkSharedProducts(categories);
  return {
    version: 1,
    dataset: DATASET,
    sourceCsvSha256: createHash('sha256').update(tableText).digest('hex'),
    categories,
  };
}

function main() {
  const table = readFileSync(TABLE_PATH, 'utf8');
  const json = JSON.stringify(buildAgentsData(table), null, 2) + '\n';
  if (process.argv.includes('--check')) {
    const current = readFileSync(OUTPUT_PATH, 'utf8');
    if (current !== json) {
      console.error('frontend/ai-agents.json is out of date: run node tools/make-ai-agents.mjs');
      process.exit(1);
    }
    console.log('frontend/ai-agents.json matches tools/ai-agents/agents.csv');
    return;
  }
  writeFileSync(OUTPUT_PATH, json);
  const count = JSON.parse(json).categories.reduce((n, c) => n + c.agents.length, 0);
  console.log(`wrote frontend/ai-agents.json: ${count} agents`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
