// Measures start-up of the program; see startup.sh. Prints figures only.
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const BINARY = process.env.TALVIO_BINARY;
const RUNS = Number(process.argv[2] || 10);
const MARKER = "talvio: main page loaded";
const SETTLE_MS = 1500;  // memory keeps being sampled this long after the load

function children() {
  const byParent = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return byParent;
}

// The process and everything it started (web, network processes, sandboxes).
function tree(pid) {
  const byParent = children();
  const out = [];
  const stack = [pid];
  while (stack.length) {
    const next = stack.pop();
    out.push(next);
    stack.push(...(byParent.get(next) || []));
  }
  return out;
}

function pssKiB(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const match = /^Pss:\s+(\d+) kB/m.exec(text);
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function totalPssKiB(pid) {
  return tree(pid).reduce((sum, p) => sum + pssKiB(p), 0);
}

function once() {
  return new Promise((resolve, reject) => {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-bench-"));
    const started = process.hrtime.bigint();
    const child = spawn(BINARY, [], { env: { ...process.env, XDG_DATA_HOME: data }, stdio: ["ignore", "ignore", "pipe"] });
    let loadedMs = null;
    let peak = 0;
    let stderr = "";
    const sampler = setInterval(() => (peak = Math.max(peak, totalPssKiB(child.pid))), 50);
    const finish = (error) => {
      clearInterval(sampler);
      child.kill("SIGTERM");
      child.once("exit", () => {
        fs.rmSync(data, { recursive: true, force: true });
        error ? reject(error) : resolve({ loadedMs, peakMiB: peak / 1024 });
      });
    };
    const timeout = setTimeout(() => finish(new Error("no page load within 60 s\n" + stderr)), 60000);
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => {
      stderr += chunk;
      if (loadedMs === null && stderr.includes(MARKER)) {
        loadedMs = Number(process.hrtime.bigint() - started) / 1e6;
        clearTimeout(timeout);
        setTimeout(() => {
          peak = Math.max(peak, totalPssKiB(child.pid));
          finish();
        }, SETTLE_MS);
      }
    });
    child.once("error", (error) => finish(error));
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function main() {
  if (!BINARY || !fs.existsSync(BINARY)) throw new Error(`no program at ${BINARY} (build with -DTALVIO_TEST_HOOKS=ON)`);
  const results = [];
  await once();  // the first start pays for loading libraries from disk; not counted
  for (let i = 0; i < RUNS; i++) results.push(await once());
  const times = results.map((r) => r.loadedMs);
  const peaks = results.map((r) => r.peakMiB);
  const fmt = (v) => v.toFixed(0);
  console.log(`start-up to main page loaded, ${RUNS} cold starts (fresh data folder each):`);
  console.log(`  median ${fmt(median(times))} ms   min ${fmt(Math.min(...times))} ms   max ${fmt(Math.max(...times))} ms`);
  console.log(`peak memory, program + web and network processes (PSS):`);
  console.log(`  median ${fmt(median(peaks))} MiB   min ${fmt(Math.min(...peaks))} MiB   max ${fmt(Math.max(...peaks))} MiB`);
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
