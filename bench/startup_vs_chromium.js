// Start-up side by side with Chromium; see startup_vs_chromium.sh. Prints
// figures only.
//
// Each round starts, in an order that turns from round to round:
//   talvio          the program, exec -> first frame with both panels drawn
//                   (its start-up trace), a fresh data folder
//   talvio-full     the program with a person's full state (60 rows, 20 of
//                   the tiles own links, 50 notes)
//   talvio-huge / -bad / -foreign / -missing
//                   a 10 MB state file that is not JSON, one it cannot read,
//                   one that is JSON but not app state, no data folder at all
//   engine-line     bench/bare_engine (one GTK window, one web view, the
//                   program's engine settings), exec -> load event of a
//                   one-line page on 127.0.0.1: the engine's floor
//   chromium-line   chromium --app on the same page, a fresh --user-data-dir
//   chromium-ship   chromium --app, exec -> the panels mark on the dashboard
//                   as the program ships it (bundled), over 127.0.0.1
//   chromium-dash   the same on the dashboard's module sources
// and then the warm starts: talvio, engine-line, chromium-line and
// chromium-dash again on their same folders.
// With TALVIO_BEFORE_BINARY set, each round also starts that build on each of
// the program's folders (<name>-before), for a before/after pair.
// The pages report their times through a small observer script that the
// server puts into them. Outside hosts go to a closed loopback port.
// TALVIO_BENCH_ONLY (names, comma-separated) runs only those variants, for a
// quicker pair. For every variant it also prints the processor time its whole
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
const BARE_ENGINE = process.env.TALVIO_BARE_ENGINE;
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
    const at = await withTimeout(reported.then((t) => ({ t, cpu: cpuMs(processTree(child.pid)) })),
                                 `report from ${pagePath}`);
    return { ms: at.t - started, cpu: at.cpu };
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

// A full state: 30 rows a side, every slot filled, 20 of the tiles the
// person's own links; and 50 notes of the panel's.
function fullState() {
  const catalog = JSON.parse(fs.readFileSync(path.join(FRONTEND, "categories.json"), "utf8"));
  let ownLinks = 0;
  const tile = (n) => {
    if (n % 15 === 7 && ownLinks < 20) {
      ownLinks += 1;
      return { id: `own-${ownLinks}`, name: `My link ${ownLinks}`, url: `https://link-${ownLinks}.example/`, type: "website" };
    }
    const tool = catalog[n % catalog.length];
    return { id: tool.id, name: tool.name, url: tool.url, category: tool.category };
  };
  const rows = (side, first) => Array.from({ length: 30 }, (_, r) => ({
    id: `${side}-${r}`, name: `Row ${r + 1}`, collapsed: false,
    slots: Array.from({ length: 5 }, (_, s) => tile(first + r * 5 + s)),
  }));
  const notes = Array.from({ length: 50 }, (_, i) => ({
    id: `n${(1700000000000 + i).toString(36)}abcd`, text: `Note ${i + 1}\n` + "A line of a note. ".repeat(20),
    updatedAt: 1700000000000 + i,
  }));
  return JSON.stringify({ favorites: {}, welcomeSeen: true, accent: "green-dark", revertedToLegacyFavorites: true,
                          layout: { v: 2, left: rows("l", 0), right: rows("r", 150) }, notes });
}

const stateFile = (store, text) => fs.writeFileSync(path.join(store, "app_state.json"), text);

// How each start of the program finds its data folder.
const SEEDS = {
  full: (store) => stateFile(store, fullState()),
  // 10 MB of text that is not JSON: read whole, then the fallbacks.
  huge: (store) => stateFile(store, "x".repeat(10 * 1024 * 1024)),
  // A folder where the file should be: opening works, reading fails (also for root).
  bad: (store) => fs.mkdirSync(path.join(store, "app_state.json")),
  // JSON, but not app state: kept aside, then the fallbacks.
  foreign: (store) => stateFile(store, JSON.stringify({ rows: [1, 2, 3], favorites: [] })),
};

// A data folder for a start: made and seeded, or (missing) only named.
function dataFolder(scratch, seed) {
  const data = fs.mkdtempSync(path.join(scratch, `talvio-${seed}-`));
  if (seed === "fresh") return data;
  if (seed === "missing") return path.join(data, "not-there");
  fs.mkdirSync(storeDir(data), { recursive: true });
  SEEDS[seed](storeDir(data));
  return data;
}

// The program's cold starts: variant name -> how its data folder is made.
const PROGRAM_STARTS = [
  ["talvio", "fresh"], ["talvio-full", "full"], ["talvio-huge", "huge"], ["talvio-bad", "bad"],
  ["talvio-foreign", "foreign"], ["talvio-missing", "missing"],
];

// ---- the bare engine ----

async function bareEngine(server, profile) {
  const run = String(++runCounter);
  const reported = server.report(run);
  const started = epochNow();
  const child = spawn(BARE_ENGINE, [`${server.base}/one-line.html?run=${run}`, profile], {
    env: { ...process.env, http_proxy: CLOSED_PORT, https_proxy: CLOSED_PORT, no_proxy: "127.0.0.1" },
    stdio: "ignore",
  });
  try {
    const at = await withTimeout(reported.then((t) => ({ t, cpu: cpuMs(processTree(child.pid)) })), "report from the bare engine");
    return { ms: at.t - started, cpu: at.cpu };
  } finally {
    await stop(child, profile);
  }
}

// ---- one round ----

async function round(server, scratch, index) {
  const fresh = (name) => fs.mkdtempSync(path.join(scratch, name + "-"));
  const folders = { talvio: dataFolder(scratch, "fresh"), line: fresh("chromium-line"), dash: fresh("chromium-dash"),
                    engine: fresh("engine-line") };
  const programs = PROGRAM_STARTS.flatMap(([name, seed]) => [
    [name, async () => talvio(name === "talvio" ? folders.talvio : dataFolder(scratch, seed))],
    ...(BEFORE_BINARY ? [[`${name}-before`, async () => talvio(dataFolder(scratch, seed), BEFORE_BINARY)]] : []),
  ]);
  const cold = [
    ...programs,
    ["engine-line", async () => bareEngine(server, folders.engine)],
    ["chromium-line", async () => chromium(server, "one-line.html", folders.line)],
    ["chromium-dash", async () => chromium(server, "index.html", folders.dash)],
    ["chromium-ship", async () => chromium(server, "shipped/index.html", fresh("chromium-ship"))],
  ];
  const warm = [
    ["talvio-warm", async () => talvio(folders.talvio)],
    ["engine-line-warm", async () => bareEngine(server, folders.engine)],
    ["chromium-line-warm", async () => chromium(server, "one-line.html", folders.line)],
    ["chromium-dash-warm", async () => chromium(server, "index.html", folders.dash)],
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
  "talvio-full": "talvio, full state (60 rows, 20 own links, 50 notes)",
  "talvio-warm": "talvio, warm (same folder) -> both panels drawn",
  "talvio-huge": "talvio, 10 MB state file (not JSON)",
  "talvio-bad": "talvio, unreadable state file",
  "talvio-foreign": "talvio, state file that is not app state",
  "talvio-missing": "talvio, no data folder",
  "engine-line": "bare engine, one-line page -> load event",
  "engine-line-warm": "bare engine, warm, one-line page -> load event",
  "chromium-line": "chromium --app, one-line page -> load event",
  "chromium-line-warm": "chromium --app, warm, one-line page -> load event",
  "chromium-ship": "chromium --app, dashboard as shipped -> both panels drawn",
  "chromium-dash": "chromium --app, dashboard sources -> both panels drawn",
  "chromium-dash-warm": "chromium --app, warm, dashboard sources -> panels",
  ...Object.fromEntries(PROGRAM_STARTS.map(([name]) => [`${name}-before`, `before: ${name}`])),
};

const RATIOS = [
  ["talvio", "engine-line", "first start / bare engine one-line", "goal <= 1.15"],
  ["talvio", "chromium-ship", "first start / chromium shipped dash", "goal <= 0.80"],
  ["talvio-full", "talvio", "full state / first start", "goal <= 1.10"],
  ["talvio", "chromium-line", "first start / chromium one-line", ""],
  ["talvio", "chromium-dash", "first start / chromium dash sources", ""],
  ["engine-line", "chromium-line", "bare engine / chromium one-line", ""],
  ["talvio-warm", "engine-line-warm", "warm / bare engine warm", ""],
  ["talvio-warm", "chromium-line-warm", "warm / chromium warm one-line", ""],
  ["talvio-huge", "talvio", "10 MB state file / first start", ""],
  ["talvio-bad", "talvio", "unreadable state file / first start", ""],
  ["talvio-foreign", "talvio", "not app state / first start", ""],
  ["talvio-missing", "talvio", "no data folder / first start", ""],
  ...PROGRAM_STARTS.map(([name]) => [name, `${name}-before`, `${name} / before`, ""]),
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
  const table = (title, field) => {
    console.log(`\n${pad(title, 62)}  median      min      max`);
    for (const [key, label] of names) {
      const values = rounds.map((r) => r[key][field]);
      if (!values.every(Number.isFinite)) continue;
      console.log(`${pad(label, 62)}${fmt(median(values))} ${fmt(Math.min(...values))} ${fmt(Math.max(...values))}`);
    }
  };
  table("elapsed, exec -> mark", "ms");
  table("processor time of the whole process tree by the mark", "cpu");
  for (const [title, field] of [["paired ratios, elapsed", "ms"], ["paired ratios, processor time", "cpu"]]) {
    console.log(`\n${title} (median of the per-round ratios; per round):`);
    for (const [a, b, label, goal] of RATIOS) {
      if (!ran(a) || !ran(b)) continue;
      const ratios = rounds.map((r) => r[a][field] / r[b][field]);
      console.log(`  ${pad(label, 40)} ${median(ratios).toFixed(2)}  ${pad(field === "ms" ? goal : "", 13)} ` +
                  `[${ratios.map((x) => x.toFixed(2)).join(" ")}]`);
    }
  }
  for (const key of ["talvio", "talvio-full", "talvio-warm", "talvio-before"].filter(ran)) {
    console.log(`\nstart-up trace, ${key} (median ms after exec):`);
    const points = Object.keys(rounds[0][key].points);
    const trace = points.map((p) => [p, median(rounds.map((r) => r[key].points[p]).filter(Number.isFinite))])
      .sort((x, y) => x[1] - y[1]);
    for (const [point, ms] of trace) console.log(`  ${pad(point, 30)} ${ms.toFixed(0).padStart(6)}`);
  }
}

async function main() {
  if (!BINARY || !fs.existsSync(BINARY)) throw new Error(`no program at ${BINARY}`);
  if (!BARE_ENGINE || !fs.existsSync(BARE_ENGINE)) throw new Error(`no bare engine at ${BARE_ENGINE}`);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-vs-chromium-"));
  const server = await startServer(await shippedPages());
  try {
    console.log(`start-up side by side: ${ROUNDS} interleaved rounds after one warm-up round; ` +
                `${os.cpus().length} cores; load average at start ${loadAverage()}`);
    console.log(`program: ${BINARY}${BEFORE_BINARY ? `\nbefore: ${BEFORE_BINARY}` : ""}\n` +
                `bare engine: ${BARE_ENGINE}\nchromium: ${CHROMIUM_PATH}`);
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
