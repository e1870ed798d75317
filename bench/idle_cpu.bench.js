"use strict";
// The figures of bench/idle_cpu.sh (run it, not this file).
//
// Both programs show the same pages from one loopback server: the dashboard's
// sources and a still tool page (no timers of its own, so that what is
// measured is the program's own idle work). Each is opened, left to settle,
// then the processor time of its whole process tree (user + system, from
// /proc/PID/stat) is taken over a 30 s window in which nothing happens.
const fs = require("node:fs");
const http = require("node:http");
const { launch, processTree } = require("../tests/e2e/lib/talvio");
const { contentTypeOf } = require("../tests/ui/lib/static-server");
const { dashboardFile, loadAverage, median, openChromiumTools, sleep, timed } = require("./tool_windows");

const ROUNDS = Math.max(1, Number(process.argv[2] || 3));
const BEFORE = process.env.TALVIO_BEFORE_BINARY || "";
const TOOLS = ["one", "two", "three", "four", "five"];
const IDLE_MS = 30000;
const SETTLE_MS = 8000;
// /proc/PID/stat counts in clock ticks; Linux gives user space 100 a second.
const TICKS_PER_SECOND = 100;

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
      if (resolve) resolve(Date.now());
      return;
    }
    let body = null;
    let type = "text/html; charset=utf-8";
    if (url.pathname === "/tool") {
      body = toolPage(url.searchParams.get("tool") || "");
    } else if (url.pathname.startsWith("/dash/")) {
      const relative = decodeURIComponent(url.pathname).slice("/dash/".length);
      body = dashboardFile(relative);
      type = contentTypeOf(relative);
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
  const chromium = await openChromiumTools(server, TOOLS, { windowSize: "1200,800" });
  try {
    await sleep(SETTLE_MS);
    return await idleCpu(chromium.pid);
  } finally {
    await chromium.close();
  }
}

// ---- the run ----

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
