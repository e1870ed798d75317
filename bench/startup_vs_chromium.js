// Start-up side by side with Chromium; see startup_vs_chromium.sh. Prints
// figures only.
//
// Each round starts, in an order that turns from round to round:
//   talvio          the program, exec -> first frame with both panels drawn
//                   (its start-up trace), a fresh data folder
//   chromium-line   chromium --app, exec -> load event of a one-line page on
//                   127.0.0.1, a fresh --user-data-dir
//   chromium-dash   chromium --app, exec -> the same mark on the dashboard
//                   served from frontend/ over 127.0.0.1
//   chromium-ship   the same, on the pages as the program ships them (each
//                   page's modules as one bundled script)
//   talvio-full     the program with a full state (60 rows, 300 tiles)
//   talvio-huge     the program with a 10 MB state file that is not JSON
//   talvio-bad      the program with a state file it cannot read
// and then the warm starts: the first three again on their same folders.
// With TALVIO_BEFORE_BINARY set, each round also starts that build of the
// program (talvio-before, a fresh folder; talvio-huge-before, the 10 MB
// file), for a before/after pair.
// Chromium's pages report their times through a small observer script that
// the server puts into them. Outside hosts go to a closed loopback port.
// TALVIO_BENCH_ONLY (names, comma-separated) runs only those variants, for a
// quicker pair. For the program it also prints the processor time its whole
// process tree (engine processes included) had used by the mark: on a shared
// machine that figure moves far less than the elapsed time.
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { performance } = require("node:perf_hooks");
const { endProcesses, processTree } = require("../tests/e2e/lib/talvio");
const { CHROMIUM_ARGS, CHROMIUM_PATH } = require("../tests/ui/lib/browser");
const { contentTypeOf } = require("../tests/ui/lib/static-server");
const { pathToFileURL } = require("node:url");
const BUNDLER = path.resolve(__dirname, "../tools/bundle-pages.mjs");

const BINARY = process.env.TALVIO_BINARY;
const BEFORE_BINARY = process.env.TALVIO_BEFORE_BINARY || "";
const ONLY = new Set((process.env.TALVIO_BENCH_ONLY || "").split(",").map((name) => name.trim()).filter(Boolean));
const wanted = ([name]) => ONLY.size === 0 || ONLY.has(name);
const ROUNDS = Number(process.argv[2] || 5);
const FRONTEND = path.resolve(__dirname, "../frontend");
const APP_ID = "app.talvio.Talvio";
const MARK = "talvio:panels-drawn";
const CLOSED_PORT = "http://127.0.0.1:9";
const TIMEOUT_MS = 60000;
const RUNNING_AS_ROOT = process.getuid() === 0;

const epochNow = () => performance.timeOrigin + performance.now();
const monotonicNow = () => Number(process.hrtime.bigint()) / 1e6;  // CLOCK_MONOTONIC, as the trace
const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the loopback server: Chromium's pages and their reports ----

const reportScript = (run, what, body) =>
  `<script>(()=>{const send=(t)=>navigator.sendBeacon("/__report?run=${run}&what=${what}",String(t));${body}})()</script>`;

const LOAD_OBSERVER = (run) => reportScript(run, "load",
  `addEventListener("load",()=>send(performance.timeOrigin+performance.getEntriesByType("navigation")[0].loadEventStart));`);
const MARK_OBSERVER = (run) => reportScript(run, "mark",
  `new PerformanceObserver((l)=>{for(const e of l.getEntries())if(e.name===${JSON.stringify(MARK)})send(performance.timeOrigin+e.startTime)}).observe({type:"mark",buffered:true});`);

// The pages as shipped: { files: Map(path -> Buffer), modules: Set(path) }.
async function shippedPages() {
  const { bundlePages } = await import(pathToFileURL(BUNDLER).href);
  const { files, modules } = await bundlePages(FRONTEND);
  return { files, modules: new Set(modules) };
}

// The bytes of a frontend path, from the sources or as shipped; null for none.
function pageFile(relative, shipped) {
  if (shipped && shipped.files.has(relative)) return shipped.files.get(relative);
  if (shipped && shipped.modules.has(relative)) return null;
  const file = path.resolve(FRONTEND, relative);
  if (!file.startsWith(FRONTEND + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return null;
  return fs.readFileSync(file);
}

function startServer(shipped) {
  const waiting = new Map();  // run id -> resolve
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const run = url.searchParams.get("run") || "";
    if (req.method === "POST" && url.pathname === "/__report") {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        res.writeHead(204).end();
        const resolve = waiting.get(run);
        if (resolve) resolve(Number(body));
      });
      return;
    }
    if (url.pathname === "/one-line.html") {
      const page = `<!doctype html><html><head><meta charset="utf-8"><title>One line</title>${LOAD_OBSERVER(run)}</head><body>One line.</body></html>`;
      return send(res, 200, "text/html; charset=utf-8", Buffer.from(page));
    }
    // /shipped/… is the frontend as the program ships it, the rest its sources.
    const asShipped = url.pathname.startsWith("/shipped/");
    const relative = decodeURIComponent(url.pathname).slice(asShipped ? "/shipped/".length : 1);
    let body = pageFile(relative, asShipped ? shipped : null);
    if (!body) return send(res, 404, "text/plain", Buffer.from("not found"));
    if (relative === "index.html") {
      body = Buffer.from(body.toString("utf8").replace("<head>", "<head>" + MARK_OBSERVER(run)));
    }
    send(res, 200, contentTypeOf(relative), body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    base: `http://127.0.0.1:${server.address().port}`,
    report: (run) => new Promise((done) => waiting.set(run, done)),
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

function send(res, status, type, body) {
  res.writeHead(status, { "Content-Type": type, "Content-Length": body.length, "Cache-Control": "no-store" });
  res.end(body);
}

// ---- ending a started program and everything it started ----

async function stop(child, marker) {
  const tree = new Set(processTree(child.pid));
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    await exited;
    clearTimeout(timer);
  }
  await endProcesses(tree, marker);
}

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`no ${what} within 60 s`)), TIMEOUT_MS)));
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// ---- Chromium ----

let runCounter = 0;

async function chromium(server, pagePath, profile) {
  const run = String(++runCounter);
  const reported = server.report(run);
  const args = [
    ...(RUNNING_AS_ROOT ? ["--no-sandbox"] : []), ...CHROMIUM_ARGS,
    "--password-store=basic", `--user-data-dir=${profile}`, `--proxy-server=${CLOSED_PORT}`,
    "--window-position=0,0", "--window-size=1440,900", `--app=${server.base}/${pagePath}?run=${run}`,
  ];
  const started = epochNow();
  const child = spawn(CHROMIUM_PATH, args, { stdio: "ignore" });
  try {
    return (await withTimeout(reported, `report from ${pagePath}`)) - started;
  } finally {
    await stop(child, profile);
  }
}

// ---- the program ----

const TICKS_PER_SECOND = 100;  // USER_HZ on Linux

// Processor milliseconds used so far by these processes and the children
// they have already reaped.
function cpuMs(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      // utime, stime, cutime, cstime are fields 14-17 of the whole line.
      for (let i = 11; i <= 14; i++) ticks += Number(fields[i]);
    } catch { /* gone meanwhile */ }
  }
  return (ticks * 1000) / TICKS_PER_SECOND;
}

const storeDir = (data) => path.join(data, APP_ID, "store");

async function talvio(data, binary = BINARY) {
  const started = monotonicNow();
  const child = spawn(binary, [], {
    env: {
      ...process.env, XDG_DATA_HOME: data, TALVIO_TRACE_STARTUP: "1",
      http_proxy: CLOSED_PORT, https_proxy: CLOSED_PORT, no_proxy: "127.0.0.1",
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const points = {};
  let stderr = "";
  let cpu = NaN;
  const drawn = new Promise((resolve, reject) => {
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => {
      stderr += chunk;
      for (const match of chunk.matchAll(/^talvio: startup ([\d.]+) (.+)$/gm)) {
        points[match[2]] = Number(match[1]) - started;
        if (match[2] === "both panels drawn") {
          cpu = cpuMs(processTree(child.pid));
          resolve();
        }
      }
    });
    child.once("exit", () => reject(new Error("the program ended early\n" + stderr)));
  });
  try {
    await withTimeout(drawn, "both panels drawn");
    // The start's own save (the accent) has reached the store, so a warm start finds it.
    const deadline = Date.now() + 10000;
    while (!fs.existsSync(path.join(storeDir(data), "app_state.json")) && Date.now() < deadline) await sleep(20);
    return { ms: points["both panels drawn"], cpu, points };
  } finally {
    await stop(child, data);
  }
}

// A full layout: 30 rows a side, every slot filled with a catalog tool.
function fullState() {
  const catalog = JSON.parse(fs.readFileSync(path.join(FRONTEND, "categories.json"), "utf8"));
  const rows = (side) => Array.from({ length: 30 }, (_, r) => ({
    id: `${side}-${r}`, name: `Row ${r + 1}`, collapsed: false,
    slots: Array.from({ length: 5 }, (_, s) => {
      const tool = catalog[(r * 5 + s) % catalog.length];
      return { id: tool.id, name: tool.name, url: tool.url, category: tool.category };
    }),
  }));
  return JSON.stringify({ favorites: {}, welcomeSeen: true, accent: "green-dark", revertedToLegacyFavorites: true,
                          layout: { v: 2, left: rows("l"), right: rows("r") } });
}

const SEEDS = {
  full: (store) => fs.writeFileSync(path.join(store, "app_state.json"), fullState()),
  // 10 MB of text that is not JSON: read whole, then the fallbacks.
  huge: (store) => fs.writeFileSync(path.join(store, "app_state.json"), "x".repeat(10 * 1024 * 1024)),
  // A folder where the file should be: opening works, reading fails (also for root).
  bad: (store) => fs.mkdirSync(path.join(store, "app_state.json")),
};

function seeded(scratch, name) {
  const data = fs.mkdtempSync(path.join(scratch, `talvio-${name}-`));
  fs.mkdirSync(storeDir(data), { recursive: true });
  SEEDS[name](storeDir(data));
  return data;
}

// ---- one round ----

async function round(server, scratch, index) {
  const fresh = (name) => fs.mkdtempSync(path.join(scratch, name + "-"));
  const folders = { talvio: fresh("talvio"), line: fresh("chromium-line"), dash: fresh("chromium-dash") };
  const cold = [
    ["talvio", async () => talvio(folders.talvio)],
    ["chromium-line", async () => ({ ms: await chromium(server, "one-line.html", folders.line) })],
    ["chromium-dash", async () => ({ ms: await chromium(server, "index.html", folders.dash) })],
    ["chromium-ship", async () => ({ ms: await chromium(server, "shipped/index.html", fresh("chromium-ship")) })],
    ...(BEFORE_BINARY ? [["talvio-before", async () => talvio(fresh("talvio-before"), BEFORE_BINARY)],
                         ["talvio-huge-before", async () => talvio(seeded(scratch, "huge"), BEFORE_BINARY)]] : []),
    ["talvio-full", async () => talvio(seeded(scratch, "full"))],
    ["talvio-huge", async () => talvio(seeded(scratch, "huge"))],
    ["talvio-bad", async () => talvio(seeded(scratch, "bad"))],
  ];
  const warm = [
    ["talvio-warm", async () => talvio(folders.talvio)],
    ["chromium-line-warm", async () => ({ ms: await chromium(server, "one-line.html", folders.line) })],
    ["chromium-dash-warm", async () => ({ ms: await chromium(server, "index.html", folders.dash) })],
  ];
  // Turn the order each round so no variant always runs first or last.
  const turn = (all) => {
    const list = all.filter(wanted);
    return list.map((_, i) => list[(i + index) % list.length]);
  };
  const results = { load: loadAverage() };
  for (const [name, start] of [...turn(cold), ...turn(warm)]) results[name] = await start();
  return results;
}

// ---- figures ----

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const NAMES = {
  "talvio": "talvio, first start -> both panels drawn",
  "talvio-full": "talvio, 60 rows / 300 tiles -> both panels drawn",
  "talvio-huge": "talvio, 10 MB state file (not JSON) -> both panels drawn",
  "talvio-bad": "talvio, unreadable state file -> both panels drawn",
  "talvio-warm": "talvio, warm (same folder) -> both panels drawn",
  "chromium-line": "chromium --app, one-line page -> load event",
  "chromium-line-warm": "chromium --app, warm, one-line page -> load event",
  "chromium-dash": "chromium --app, dashboard over loopback -> both panels drawn",
  "chromium-dash-warm": "chromium --app, warm, dashboard -> both panels drawn",
  "chromium-ship": "chromium --app, dashboard as shipped -> both panels drawn",
  ...(BEFORE_BINARY ? { "talvio-before": "talvio before (TALVIO_BEFORE_BINARY), first start",
                        "talvio-huge-before": "talvio before, 10 MB state file" } : {}),
};

const RATIOS = [
  ["talvio", "chromium-line", "first start / chromium one-line load", "goal <= 0.60"],
  ["talvio", "chromium-dash", "first start / chromium dashboard", "goal <= 0.50"],
  ["talvio-full", "talvio", "full state / first start", "goal <= 1.20"],
  ["talvio-warm", "chromium-line-warm", "warm / chromium warm one-line load", ""],
  ["talvio-warm", "chromium-dash-warm", "warm / chromium warm dashboard", ""],
  ["talvio-huge", "talvio", "10 MB state file / first start", ""],
  ["talvio-bad", "talvio", "unreadable state file / first start", ""],
  ["talvio", "chromium-ship", "first start / chromium shipped dashboard", ""],
  ...(BEFORE_BINARY ? [["talvio", "talvio-before", "first start / before", ""],
                       ["talvio-huge", "talvio-huge-before", "10 MB state file / before", ""],
                       ["talvio-before", "chromium-line", "before: first start / chromium one-line", ""],
                       ["talvio-before", "chromium-dash", "before: first start / chromium dashboard", ""]] : []),
];

function report(rounds) {
  const pad = (text, width) => String(text).padEnd(width);
  const fmt = (ms) => `${ms.toFixed(0)} ms`.padStart(8);
  const ran = (key) => key in rounds[0];
  const names = Object.entries(NAMES).filter(([key]) => ran(key));
  console.log(`\nper round (ms; load average at the round's start):`);
  for (const [i, r] of rounds.entries()) {
    const cells = names.map(([k]) => `${k}=${r[k].ms.toFixed(0)}`).join(" ");
    console.log(`  ${i + 1}: load ${r.load}  ${cells}`);
  }
  console.log(`\n${pad("", 62)}  median      min      max`);
  for (const [key, label] of names) {
    const values = rounds.map((r) => r[key].ms);
    console.log(`${pad(label, 62)}${fmt(median(values))} ${fmt(Math.min(...values))} ${fmt(Math.max(...values))}`);
  }
  const programs = names.map(([key]) => key).filter((key) => Number.isFinite(rounds[0][key].cpu));
  console.log(`\nprocessor time of the program's process tree by the mark (ms):`);
  for (const key of programs) {
    const values = rounds.map((r) => r[key].cpu);
    console.log(`  ${pad(key, 60)}${fmt(median(values))} ${fmt(Math.min(...values))} ${fmt(Math.max(...values))}`);
  }
  console.log(`\npaired ratios (median of the per-round ratios; per round):`);
  const pairs = [...RATIOS.map(([a, b, label, goal]) => [a, b, label, goal, "ms"]),
                 ["talvio", "talvio-before", "processor time / before", "", "cpu"],
                 ["talvio-huge", "talvio-huge-before", "processor time, 10 MB file / before", "", "cpu"],
                 ["talvio-huge", "talvio", "processor time, 10 MB file / first start", "", "cpu"]];
  for (const [a, b, label, goal, field] of pairs) {
    if (!ran(a) || !ran(b)) continue;
    const ratios = rounds.map((r) => r[a][field] / r[b][field]);
    console.log(`  ${pad(label, 40)} ${median(ratios).toFixed(2)}  ${pad(goal, 13)} ` +
                `[${ratios.map((x) => x.toFixed(2)).join(" ")}]`);
  }
  for (const key of ["talvio", "talvio-full", "talvio-huge", "talvio-warm", "talvio-before"].filter(ran)) {
    console.log(`\nstart-up trace, ${key} (median ms after exec):`);
    const points = Object.keys(rounds[0][key].points);
    const trace = points.map((p) => [p, median(rounds.map((r) => r[key].points[p]).filter(Number.isFinite))])
      .sort((x, y) => x[1] - y[1]);
    for (const [point, ms] of trace) console.log(`  ${pad(point, 30)} ${ms.toFixed(0).padStart(6)}`);
  }
}

async function main() {
  if (!BINARY || !fs.existsSync(BINARY)) throw new Error(`no program at ${BINARY}`);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-vs-chromium-"));
  const server = await startServer(await shippedPages());
  try {
    console.log(`start-up side by side: ${ROUNDS} interleaved rounds after one warm-up round; ` +
                `${os.cpus().length} cores; load average at start ${loadAverage()}`);
    console.log(`program: ${BINARY}${BEFORE_BINARY ? `\nbefore: ${BEFORE_BINARY}` : ""}\nchromium: ${CHROMIUM_PATH}`);
    await round(server, scratch, 0);  // loads both programs' files from disk once; not counted
    const rounds = [];
    for (let i = 0; i < ROUNDS; i++) rounds.push(await round(server, scratch, i));
    report(rounds);
    console.log(`\nload average at the end ${loadAverage()}`);
  } finally {
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
