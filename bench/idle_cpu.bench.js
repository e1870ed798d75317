"use strict";
// The figures of bench/idle_cpu.sh (run it, not this file).
//
// Both programs show the same pages from one loopback server: the dashboard's
// sources and a still tool page (no timers of its own, so that what is
// measured is the program's own idle work). Each is opened, left to settle,
// then the processor time of its whole process tree (user + system, from
// /proc/PID/stat) is taken over a 30 s window in which nothing happens.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { launch, processTree, endProcesses } = require("../tests/e2e/lib/talvio");
const { CHROMIUM_ARGS, CHROMIUM_PATH } = require("../tests/ui/lib/browser");
const { contentTypeOf } = require("../tests/ui/lib/static-server");

const ROUNDS = Math.max(1, Number(process.argv[2] || 3));
const BEFORE = process.env.TALVIO_BEFORE_BINARY || "";
const TOOLS = ["one", "two", "three", "four", "five"];
const FRONTEND = path.resolve(__dirname, "../frontend");
const RUNNING_AS_ROOT = process.getuid() === 0;
const CLOSED_PORT = "http://127.0.0.1:9";
const IDLE_MS = 30000;
const SETTLE_MS = 8000;
// /proc/PID/stat counts in clock ticks; Linux gives user space 100 a second.
const TICKS_PER_SECOND = 100;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

// ---- the loopback site ----

const toolPage = (tool) => `<!doctype html><html><head><meta charset="utf-8"><title>Tool ${tool}</title>
<style>body{font:15px sans-serif;margin:0;padding:16px}</style></head>
<body><h1>Tool ${tool}</h1>${"<p>A page that has finished loading and now waits for the person.</p>".repeat(40)}
<script>addEventListener("load", () => navigator.sendBeacon("/__drawn?tool=${tool}", "1"));</script></body></html>`;

function startServer() {
  const waiting = new Map();  // tool -> resolve
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname === "/__drawn") {
      req.resume();
      res.writeHead(204).end();
      const resolve = waiting.get(url.searchParams.get("tool"));
      if (resolve) resolve();
      return;
    }
    let body = null;
    let type = "text/html; charset=utf-8";
    if (url.pathname === "/tool") {
      body = toolPage(url.searchParams.get("tool") || "");
    } else if (url.pathname.startsWith("/dash/")) {
      const relative = decodeURIComponent(url.pathname).slice("/dash/".length);
      const file = path.resolve(FRONTEND, relative);
      if (file.startsWith(FRONTEND + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile()) {
        body = fs.readFileSync(file);
        type = contentTypeOf(relative);
      }
      if (relative === "index.html" && body) {
        const loaded = `<script>addEventListener("load",()=>navigator.sendBeacon("/__drawn?tool=dashboard","1"))</script>`;
        body = body.toString("utf8").replace("<head>", "<head>" + loaded);
      }
    }
    if (body === null) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    const base = `http://127.0.0.1:${server.address().port}`;
    resolve({
      base,
      toolUrl: (tool) => `${base}/tool?tool=${tool}`,
      drawn: (tool) => new Promise((done) => waiting.set(tool, done)),
      close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    });
  }));
}

const timed = async (what, promise, ms = 60000) => {
  let timer;
  const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`no ${what} in ${ms} ms`)), ms)));
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
};

// ---- processor time ----

// Ticks of user and system time used so far by each process of the tree.
function ticksByProcess(rootPid) {
  const ticks = new Map();
  for (const pid of processTree(rootPid)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      // The name in parentheses may hold spaces: the fields start after it.
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    } catch { /* gone meanwhile */ }
  }
  return ticks;
}

// Seconds of processor time per minute the tree used while left alone.
async function idleCpu(rootPid) {
  const start = ticksByProcess(rootPid);
  await sleep(IDLE_MS);
  const end = ticksByProcess(rootPid);
  let ticks = 0;
  for (const [pid, used] of end) ticks += used - (start.get(pid) || 0);
  return { perMinute: (ticks / TICKS_PER_SECOND) * (60000 / IDLE_MS), processes: end.size };
}

// ---- the two programs ----

async function talvioRound(server, binary = undefined) {
  const talvio = await launch({ binary });
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    for (const id of TOOLS) {
      const drawn = server.drawn(id);
      const reply = await talvio.invoke("main", "open_tool_window", { tool: { id, name: id, url: server.toolUrl(id) } });
      if (!("ok" in reply)) throw new Error(`open_tool_window: ${JSON.stringify(reply)}`);
      await timed(`first draw of ${id}`, drawn);
    }
    await sleep(SETTLE_MS);
    return await idleCpu(talvio.child.pid);
  } finally {
    await talvio.close();
  }
}

async function chromiumRound(server) {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-bench-chromium-"));
  const args = (extra) => [
    ...(RUNNING_AS_ROOT ? ["--no-sandbox"] : []), ...CHROMIUM_ARGS, "--password-store=basic",
    `--user-data-dir=${userData}`, `--proxy-server=${CLOSED_PORT}`, "--window-size=1200,800", ...extra,
  ];
  const dashboardDrawn = server.drawn("dashboard");
  const browser = spawn(CHROMIUM_PATH, args([`--app=${server.base}/dash/index.html`]), { stdio: "ignore" });
  try {
    await timed("Chromium's dashboard", dashboardDrawn);
    for (const [i, id] of TOOLS.entries()) {
      const drawn = server.drawn(id);
      // A second start hands its request to the running instance and ends.
      const handed = spawn(CHROMIUM_PATH, args([`--profile-directory=Profile ${i + 1}`, `--app=${server.toolUrl(id)}`]),
                           { stdio: "ignore" });
      await timed(`Chromium's ${id}`, drawn);
      await timed("the handing-over start to end", new Promise((done) => {
        if (handed.exitCode !== null || handed.signalCode !== null) done();
        else handed.once("exit", done);
      }));
    }
    await sleep(SETTLE_MS);
    return await idleCpu(browser.pid);
  } finally {
    const tree = new Set(processTree(browser.pid));
    browser.kill("SIGTERM");
    await endProcesses(tree);
    fs.rmSync(userData, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// ---- the run ----

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const seconds = (figure) => `${figure.perMinute.toFixed(2)} s (${figure.processes} processes)`;

async function main() {
  console.log(`load average at start: ${loadAverage()}`);
  const server = await startServer();
  const rows = [];
  try {
    for (let round = 1; round <= ROUNDS; round++) {
      // The order turns from round to round, so that neither side always runs first.
      const runs = [["chromium", () => chromiumRound(server)], ["talvio", () => talvioRound(server)]];
      if (BEFORE) runs.push(["before", () => talvioRound(server, BEFORE)]);
      for (let i = 0; i < round % runs.length; i++) runs.push(runs.shift());
      const row = {};
      for (const [name, run] of runs) row[name] = await run();
      rows.push(row);
      console.log(`round ${round}: Talvio ${seconds(row.talvio)}` + (BEFORE ? `, build before ${seconds(row.before)}` : "") +
        `, Chromium ${seconds(row.chromium)} per idle minute; load ${loadAverage()}`);
    }
  } finally {
    await server.close();
  }
  const of = (name) => median(rows.map((row) => row[name].perMinute));
  const chromium = of("chromium");
  console.log("");
  console.log(`processor time per idle minute, median of ${ROUNDS} rounds (dashboard + 5 tool windows, ${IDLE_MS / 1000} s idle):`);
  console.log(`  Talvio:       ${of("talvio").toFixed(2)} s   ratio to Chromium ${(of("talvio") / chromium).toFixed(2)}x`);
  if (BEFORE) {
    console.log(`  build before: ${of("before").toFixed(2)} s   ratio to Chromium ${(of("before") / chromium).toFixed(2)}x`);
    console.log(`  Talvio / build before: ${(of("talvio") / of("before")).toFixed(2)}x`);
  }
  console.log(`  Chromium:     ${chromium.toFixed(2)} s (one instance, the dashboard and 5 app windows in 5 profiles)`);
  console.log(`load average at end: ${loadAverage()}`);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
