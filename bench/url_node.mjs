// Times Node.js's own `new URL(input, base)` on the URL conformance table's
// inputs, as bench/url_parse_bench does for ours. Prints one JSON object:
// {"valid": {"urls": N, "ns_per_url": T}, "failing": {...}}.
import { readFileSync } from 'node:fs';

const TABLE_PATH = process.argv[2];
const MIN_SECONDS = Number(process.argv[3] ?? 1);

const table = JSON.parse(readFileSync(TABLE_PATH, 'utf8')).filter((e) => typeof e === 'object');

function entriesOf(failing) {
  return table
    .filter((e) => Boolean(e.failure) === failing)
    .map((e) => ({ input: e.input, base: e.base ?? undefined }));
}

function parseAll(entries) {
  let hrefLength = 0;
  for (const { input, base } of entries) {
    try {
      hrefLength += new URL(input, base).href.length;
    } catch {
      hrefLength += 1;
    }
  }
  return hrefLength;
}

// CPU time of this process, in nanoseconds: steadier than wall time on a
// shared machine, and what the Google Benchmark side reports as "CPU".
function cpuNow() {
  const { user, system } = process.cpuUsage();
  return (user + system) * 1000;
}

function nsPerUrl(entries) {
  for (let i = 0; i < 200; i++) parseAll(entries);  // warm up the JIT
  let rounds = 0;
  let sink = 0;
  const start = cpuNow();
  let elapsed = 0;
  while (elapsed < MIN_SECONDS * 1e9) {
    sink += parseAll(entries);
    rounds++;
    elapsed = cpuNow() - start;
  }
  if (sink === 0) throw new Error('nothing parsed');
  return elapsed / rounds / entries.length;
}

const result = {};
for (const [name, failing] of [['valid', false], ['failing', true]]) {
  const entries = entriesOf(failing);
  result[name] = { urls: entries.length, ns_per_url: nsPerUrl(entries) };
}
console.log(JSON.stringify(result));
