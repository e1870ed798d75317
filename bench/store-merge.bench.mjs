// Time of TalvioStoreMerge.merge (and applyInPlace) on a realistic state:
// 30 rows of five tools on the two panels, the old favorites, hidden tools,
// 20 notes and cached rates, with a few changes on each side.
// Run: node bench/store-merge.bench.mjs
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const script = fileURLToPath(new URL('../frontend/store-merge.js', import.meta.url));
vm.runInThisContext(readFileSync(script, 'utf8'), { filename: script });
const M = globalThis.TalvioStoreMerge;

const tool = (r, s) => ({
  id: `tool-${r}-${s}`,
  name: `Tool ${r}.${s}`,
  url: `https://tool-${r}-${s}.example.com/`,
  category: 'Writing',
  emoji: '✍️',
});
const row = (side, r) => ({
  id: `row-${side}${r}`,
  name: `Row ${r}`,
  collapsed: false,
  slots: [0, 1, 2, 3, 4].map((s) => (s === 4 && r % 3 ? null : tool(r, s))),
});

function baseState() {
  const favorites = {};
  for (let c = 0; c < 11; c++) favorites[`Category ${c}`] = [0, 1, 2, 3, 4].map((s) => (s < 2 ? tool(c, s) : null));
  const rates = {};
  for (let i = 0; i < 160; i++) rates[`C${String(i).padStart(2, '0')}`] = 1 + i / 7;
  return {
    favorites,
    welcomeSeen: true,
    accent: 'green-dark',
    revertedToLegacyFavorites: true,
    hiddenTools: Array.from({ length: 20 }, (_, i) => `hidden-${i}`),
    layout: {
      v: 2,
      left: Array.from({ length: 15 }, (_, r) => row('l', r)),
      right: Array.from({ length: 15 }, (_, r) => row('r', r)),
    },
    notes: Array.from({ length: 20 }, (_, i) => ({ id: `n${i}`, text: `Note ${i}\n${'text '.repeat(40)}`, updatedAt: 1.7e12 + i })),
    fxCache: { prefs: { amount: '100', from: 'USD', to: 'INR' }, data: { source: 'er-api', base: 'USD', rates }, lastAttemptAt: 1.7e12 },
  };
}

const base = baseState();
const local = M.clone(base);
local.layout.left[3].name = 'Renamed here';
local.layout.right[7].slots[4] = tool(99, 4);
local.hiddenTools.push('hidden-new');
const remote = M.clone(base);
remote.accent = 'blue-light';
remote.notes.push({ id: 'n-new', text: 'from the panel', updatedAt: 1.8e12 });
remote.layout.left[10].collapsed = true;

function timeIt(label, iterations, fn) {
  for (let i = 0; i < 50; i++) fn(); // warm up
  // Wall time and this process's CPU time: on a busy machine the CPU figure is the steadier one.
  const wall = [];
  const cpu = [];
  for (let rep = 0; rep < 15; rep++) {
    const start = process.hrtime.bigint();
    const cpuStart = process.cpuUsage();
    for (let i = 0; i < iterations; i++) fn();
    const used = process.cpuUsage(cpuStart);
    wall.push(Number(process.hrtime.bigint() - start) / 1e3 / iterations);
    cpu.push((used.user + used.system) / iterations);
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`${label.padEnd(36)} median ${median(wall).toFixed(1).padStart(7)} µs wall, ${median(cpu).toFixed(1).padStart(7)} µs CPU per call`);
}

console.log(`state: ${JSON.stringify(base).length} bytes of JSON, ${base.layout.left.length + base.layout.right.length} rows`);
timeIt('merge, dashboard role', 200, () => M.merge(base, local, remote, 'dashboard'));
timeIt('merge, panel role', 200, () => M.merge(base, local, remote, 'panel'));
timeIt('merge, nothing changed', 200, () => M.merge(base, base, base, 'dashboard'));
const merged = M.merge(base, local, remote, 'dashboard');
timeIt('applyInPlace of the merged state', 200, () => M.applyInPlace(M.clone(local), merged));
timeIt('clone (for reference)', 200, () => M.clone(local));
