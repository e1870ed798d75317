"use strict";
// What the benchmarks of the dashboard with 5 tool windows share: the
// dashboard's sources served with a beacon that tells the server it loaded,
// and one Chromium with that dashboard and an app window per tool, each in a
// profile of its own, as the program gives each tool a profile.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { processTree, endProcesses } = require("../tests/e2e/lib/talvio");
const { CHROMIUM_ARGS, CHROMIUM_PATH } = require("../tests/ui/lib/browser");

const FRONTEND = path.resolve(__dirname, "../frontend");
const RUNNING_AS_ROOT = process.getuid() === 0;
const CLOSED_PORT = "http://127.0.0.1:9";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const timed = async (what, promise, ms = 60000) => {
  let timer;
  const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`no ${what} in ${ms} ms`)), ms)));
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
};

// The bytes of a dashboard file under frontend/; index.html tells
// /__drawn?tool=dashboard once it has loaded. Null when there is none.
function dashboardFile(relative) {
  const file = path.resolve(FRONTEND, relative);
  if (!file.startsWith(FRONTEND + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return null;
  let body = fs.readFileSync(file);
  if (relative === "index.html") {
    const loaded = `<script>addEventListener("load",()=>navigator.sendBeacon("/__drawn?tool=dashboard","1"))</script>`;
    body = Buffer.from(body.toString("utf8").replace("<head>", "<head>" + loaded));
  }
  return body;
}

// Starts Chromium on `${server.base}/dash/index.html`, then an app window per
// tool (server.toolUrl(tool)), each once the one before has drawn
// (server.drawn(tool)). Gives the browser's process, how long each tool took
// to draw, and close() to end it all.
async function openChromiumTools(server, tools, { windowSize = "1440,900" } = {}) {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-bench-chromium-"));
  const args = (extra) => [
    ...(RUNNING_AS_ROOT ? ["--no-sandbox"] : []), ...CHROMIUM_ARGS, "--password-store=basic",
    `--user-data-dir=${userData}`, `--proxy-server=${CLOSED_PORT}`, `--window-size=${windowSize}`, ...extra,
  ];
  const dashboardDrawn = server.drawn("dashboard");
  const browser = spawn(CHROMIUM_PATH, args([`--app=${server.base}/dash/index.html`]), { stdio: "ignore" });
  const close = async () => {
    const tree = new Set(processTree(browser.pid));
    browser.kill("SIGTERM");
    await endProcesses(tree);
    fs.rmSync(userData, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  try {
    await timed("Chromium's dashboard", dashboardDrawn);
    const firstOpen = [];
    for (const [i, id] of tools.entries()) {
      const drawn = server.drawn(id);
      const t0 = Date.now();
      // A second start hands its request to the running instance and ends.
      const handed = spawn(CHROMIUM_PATH, args([`--profile-directory=Profile ${i + 1}`, `--app=${server.toolUrl(id)}`]),
                           { stdio: "ignore" });
      firstOpen.push((await timed(`Chromium's ${id}`, drawn)) - t0);
      await timed("the handing-over start to end", new Promise((done) => {
        if (handed.exitCode !== null || handed.signalCode !== null) done();
        else handed.once("exit", done);
      }));
    }
    return { pid: browser.pid, firstOpen, close };
  } catch (error) {
    await close();
    throw error;
  }
}

module.exports = { sleep, loadAverage, median, timed, dashboardFile, openChromiumTools };
