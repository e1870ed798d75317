"use strict";
// The figures of bench/tool_sleep_memory.sh (run it, not this file).
//
// Both programs show the same pages from one loopback server: the dashboard's
// sources, and a tool page (a chat-like page of a few hundred messages, served
// with no-store so that a page loaded again reaches the server) that signs
// its profile in with a cookie on the first visit. Every tool page tells the
// server once it has drawn; the server's clock times opening and waking.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor, processTree, endProcesses } = require("../tests/e2e/lib/talvio");
const { contentTypeOf } = require("../tests/ui/lib/static-server");
const { dashboardFile, loadAverage, median, openChromiumTools, sleep, timed } = require("./tool_windows");

const ROUNDS = Math.max(1, Number(process.argv[2] || 3));
// A build before a change, run in every round beside the current one.
const BEFORE = process.env.TALVIO_BEFORE_BINARY || "";
// bench/bare_engine: the engine's floor for the same windows and profiles.
const BARE_ENGINE = process.env.TALVIO_BARE_ENGINE || "";
const CLOSED_PORT = "http://127.0.0.1:9";
const TOOLS = ["one", "two", "three", "four", "five"];

const settle = () => sleep(2000);

// ---- the loopback site ----

const DRAWN = `<script>
  addEventListener("load", () => requestAnimationFrame(() => setTimeout(() =>
    navigator.sendBeacon("/__drawn?tool=" + new URLSearchParams(location.search).get("tool"), "1"))));
</script>`;

function toolPage(tool, signedIn) {
  const messages = [];
  for (let i = 0; i < 300; i++) {
    messages.push(`<div class="m"><b>${i % 2 ? "You" : "Assistant"}</b><p>Message ${i}: ` +
      "a few lines of an answer that a chat page would show, with some words to lay out. ".repeat(3) + "</p></div>");
  }
  return `<!doctype html><html><head><meta charset="utf-8"><title>Tool ${tool}</title>
<style>body{font:15px sans-serif;margin:0;display:flex}nav{width:240px;background:#eee}main{flex:1;padding:16px}
.m{border-bottom:1px solid #ddd;padding:8px}</style>${DRAWN}</head>
<body><nav><p>${signedIn ? "Signed in" : "Signed in just now"}</p></nav><main>${messages.join("")}</main>
<script>window.history_ = Array.from({ length: 2000 }, (_, i) => ({ id: i, text: "entry " + i }));</script>
</body></html>`;
}

function startServer() {
  const waiting = new Map();  // tool -> [resolve]
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const send = (type, body, headers = {}) => {
      res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store", ...headers });
      res.end(body);
    };
    if (url.pathname === "/__drawn") {
      const at = Date.now();
      req.resume();
      res.writeHead(204).end();
      const tool = url.searchParams.get("tool");
      for (const resolve of waiting.get(tool) || []) resolve(at);
      waiting.delete(tool);
      return;
    }
    if (url.pathname === "/one-line") return send("text/html; charset=utf-8", "<!doctype html><title>Talvio</title><p>Talvio</p>");
    if (url.pathname === "/tool") {
      const tool = url.searchParams.get("tool") || "";
      const signedIn = /(^|;\s*)login=/.test(req.headers.cookie || "");
      const headers = signedIn ? {} : { "Set-Cookie": `login=${tool}; Max-Age=86400; Path=/` };
      server.signedIn.set(tool, signedIn);
      return send("text/html; charset=utf-8", toolPage(tool, signedIn), headers);
    }
    const relative = decodeURIComponent(url.pathname).slice("/dash/".length);
    const body = url.pathname.startsWith("/dash/") ? dashboardFile(relative) : null;
    if (!body) {
      res.writeHead(404).end();
      return;
    }
    send(contentTypeOf(relative), body);
  });
  server.signedIn = new Map();
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    const base = `http://127.0.0.1:${server.address().port}`;
    resolve({
      base,
      toolUrl: (tool) => `${base}/tool?tool=${tool}`,
      oneLineUrl: `${base}/one-line`,
      // When the next page of `tool` reports it has drawn (server clock, ms).
      drawn: (tool) => new Promise((done) => waiting.set(tool, [...(waiting.get(tool) || []), done])),
      signedIn: (tool) => server.signedIn.get(tool),
      close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    });
  }));
}

// ---- memory ----

// What a process is, for the breakdown: its program's name, or Chromium's
// --type of process.
// --type of process (Chromium rewrites its command line, spaces and all).
function kindOf(pid) {
  const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
  const type = /--type=([\w-]+)/.exec(cmdline);
  return type ? type[1] : path.basename(cmdline.split(/[\0 ]/)[0]);
}

// PSS of a process and all its descendants, in MB, also by kind of process.
function pssTree(rootPid) {
  let kb = 0;
  let processes = 0;
  const kinds = {};
  for (const pid of processTree(rootPid)) {
    try {
      const pss = Number(/^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
      const kind = kindOf(pid);
      kinds[kind] = (kinds[kind] || 0) + pss / 1024;
      kb += pss;
      processes += 1;
    } catch { /* gone meanwhile, or a zombie */ }
  }
  return { mb: kb / 1024, processes, kinds };
}

const breakdown = (memory) => Object.entries(memory.kinds).sort((a, b) => b[1] - a[1])
  .map(([kind, value]) => `${kind} ${value.toFixed(0)}`).join(", ");

// ---- Talvio ----

async function talvioRound(server, binary = undefined) {
  // Long enough that no window covered by the next ones sleeps before the
  // awake figure is taken.
  const talvio = await launch({ env: { TALVIO_SLEEP_DELAY: "20" }, binary });
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    const firstOpen = [];
    for (const id of TOOLS) {
      const drawn = server.drawn(id);
      const t0 = Date.now();
      const reply = await talvio.invoke("main", "open_tool_window", { tool: { id, name: id, url: server.toolUrl(id) } });
      if (!("ok" in reply)) throw new Error(`open_tool_window: ${JSON.stringify(reply)}`);
      firstOpen.push((await timed(`first draw of ${id}`, drawn)) - t0);
    }
    await settle();
    const state = async () => (await talvio.request({ op: "state" })).chrome;
    const asleepIn = (chrome, id) => chrome[`tool-${id}`].tabs.every((tab) => tab.asleep);
    const awake = pssTree(talvio.child.pid);
    const atAwake = await state();
    const sleptEarly = TOOLS.filter((id) => asleepIn(atAwake, id)).length;

    const sleepers = TOOLS.slice(1);
    for (const id of sleepers) await talvio.act(`tool-${id}`, "minimize");
    await waitFor(async () => {
      const chrome = await state();
      return sleepers.every((id) => asleepIn(chrome, id));
    }, { timeout: 60000, what: "four tools asleep" });
    await settle();
    const asleep = pssTree(talvio.child.pid);

    const wake = [];
    const signedIn = [];
    for (const id of sleepers) {
      const drawn = server.drawn(id);
      const t0 = Date.now();
      await talvio.act(`tool-${id}`, "restore");
      wake.push((await timed(`wake of ${id}`, drawn)) - t0);
      signedIn.push(server.signedIn(id));
    }
    return { awake, asleep, firstOpen, wake, signedIn, sleptEarly };
  } finally {
    await talvio.close();
  }
}

// ---- Chromium: one instance, the dashboard, then 5 app windows in 5 profiles ----

async function chromiumRound(server) {
  const chromium = await openChromiumTools(server, TOOLS);
  try {
    await settle();
    return { memory: pssTree(chromium.pid), firstOpen: chromium.firstOpen };
  } finally {
    await chromium.close();
  }
}

// ---- the engine's floor: bench/bare_engine with the same windows ----

// One GTK program with a window per profile, as the program's: a one-line
// page where the dashboard is, and the same tool pages, every window awake
// (the layout of all 5 awake) or only the first tool's (the layout of 4 asleep,
// whose web and network processes have ended).
async function floorRound(server, tools) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-bench-floor-"));
  const drawn = tools.map((id) => server.drawn(id));
  const args = [server.oneLineUrl, path.join(folder, "main"),
    ...tools.flatMap((id) => [server.toolUrl(id), path.join(folder, id)])];
  const child = spawn(BARE_ENGINE, args, {
    env: { ...process.env, http_proxy: CLOSED_PORT, https_proxy: CLOSED_PORT, no_proxy: "127.0.0.1" },
    stdio: "ignore",
  });
  try {
    await timed("the bare engine's tool pages", Promise.all(drawn));
    await settle();
    return pssTree(child.pid);
  } finally {
    const tree = new Set(processTree(child.pid));
    child.kill("SIGTERM");
    await endProcesses(tree);
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// ---- the run ----

const mb = (value) => `${value.toFixed(0)} MB`;

async function main() {
  if (!BARE_ENGINE || !fs.existsSync(BARE_ENGINE)) throw new Error(`no bare engine at ${BARE_ENGINE}`);
  console.log(`load average at start: ${loadAverage()}`);
  const server = await startServer();
  const rows = [];
  try {
    for (let round = 1; round <= ROUNDS; round++) {
      const before = BEFORE ? await talvioRound(server, BEFORE) : null;
      const ours = await talvioRound(server);
      const theirs = await chromiumRound(server);
      const floor = { awake: await floorRound(server, TOOLS), asleep: await floorRound(server, TOOLS.slice(0, 1)) };
      rows.push({ ours, theirs, before, floor });
      if (before) {
        console.log(`round ${round}, build before: awake ${mb(before.awake.mb)} (${before.awake.processes} processes), ` +
          `4 asleep ${mb(before.asleep.mb)} (${before.asleep.processes}); wake ${before.wake.map((ms) => ms.toFixed(0)).join("/")} ms`);
        console.log(`  MB by process kind: before awake: ${breakdown(before.awake)}`);
        console.log(`                      before asleep: ${breakdown(before.asleep)}`);
      }
      console.log(`round ${round}: Talvio awake ${mb(ours.awake.mb)} (${ours.awake.processes} processes), ` +
        `4 asleep ${mb(ours.asleep.mb)} (${ours.asleep.processes}); Chromium ${mb(theirs.memory.mb)} ` +
        `(${theirs.memory.processes}); wake ${ours.wake.map((ms) => ms.toFixed(0)).join("/")} ms, ` +
        `first open ${ours.firstOpen.map((ms) => ms.toFixed(0)).join("/")} ms, ` +
        `signed in on wake: ${ours.signedIn.every(Boolean) ? "all" : ours.signedIn.join("/")}; load ${loadAverage()}`);
      console.log(`  MB by process kind: Talvio awake: ${breakdown(ours.awake)}`);
      console.log(`                      Talvio asleep: ${breakdown(ours.asleep)}`);
      console.log(`                      Chromium: ${breakdown(theirs.memory)}`);
      console.log(`  engine floor (bare engine, same windows and profiles): awake ${mb(floor.awake.mb)} ` +
        `(${floor.awake.processes}), as 4 asleep ${mb(floor.asleep.mb)} (${floor.asleep.processes}); ` +
        `by kind: ${breakdown(floor.awake)}`);
    }
  } finally {
    await server.close();
  }
  const awake = median(rows.map((r) => r.ours.awake.mb));
  const asleep = median(rows.map((r) => r.ours.asleep.mb));
  const chromium = median(rows.map((r) => r.theirs.memory.mb));
  const wake = median(rows.flatMap((r) => r.ours.wake));
  // The same tools' first opens: the four that later slept.
  const first = median(rows.flatMap((r) => r.ours.firstOpen.slice(1)));
  const chromiumFirst = median(rows.flatMap((r) => r.theirs.firstOpen));
  console.log("");
  console.log(`total PSS, median of ${ROUNDS} rounds (dashboard + 5 tool windows on loopback pages):`);
  console.log(`  Talvio, all 5 awake:   ${mb(awake)}   ratio to Chromium ${(awake / chromium).toFixed(2)}x`);
  console.log(`  Talvio, 4 of 5 asleep: ${mb(asleep)}   ratio to Chromium ${(asleep / chromium).toFixed(2)}x`);
  console.log(`  Chromium, 5 app windows in 5 profiles: ${mb(chromium)}`);
  const floorAwake = median(rows.map((r) => r.floor.awake.mb));
  const floorAsleep = median(rows.map((r) => r.floor.asleep.mb));
  console.log(`  engine floor, the same windows awake:   ${mb(floorAwake)}   ratio to Chromium ${(floorAwake / chromium).toFixed(2)}x; ` +
    `Talvio above it ${mb(awake - floorAwake)} (${(awake / floorAwake).toFixed(2)}x)`);
  console.log(`  engine floor, the windows awake as 4 asleep: ${mb(floorAsleep)}   ratio to Chromium ${(floorAsleep / chromium).toFixed(2)}x; ` +
    `Talvio above it ${mb(asleep - floorAsleep)} (${(asleep / floorAsleep).toFixed(2)}x)`);
  if (BEFORE) {
    const beforeAwake = median(rows.map((r) => r.before.awake.mb));
    const beforeAsleep = median(rows.map((r) => r.before.asleep.mb));
    const beforeWake = median(rows.flatMap((r) => r.before.wake));
    const beforeFirst = median(rows.flatMap((r) => r.before.firstOpen.slice(1)));
    console.log(`  build before, all 5 awake:   ${mb(beforeAwake)}   ratio to Chromium ${(beforeAwake / chromium).toFixed(2)}x`);
    console.log(`  build before, 4 of 5 asleep: ${mb(beforeAsleep)}   ratio to Chromium ${(beforeAsleep / chromium).toFixed(2)}x`);
    console.log(`  build before, wake / first open ${(beforeWake / beforeFirst).toFixed(2)}x`);
  }
  console.log(`time until drawn, median: Talvio wake ${wake.toFixed(0)} ms, first open ${first.toFixed(0)} ms ` +
    `(wake / first open ${(wake / first).toFixed(2)}x); Chromium first open ${chromiumFirst.toFixed(0)} ms`);
  const early = rows.reduce((n, r) => n + r.ours.sleptEarly, 0);
  if (early) console.log(`note: ${early} tool(s) had fallen asleep before the awake figure was taken`);
  console.log(`load average at end: ${loadAverage()}`);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
