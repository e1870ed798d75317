"use strict";
// The installed program, started the way the desktop starts it, reaches its
// dashboard. The shipped build has no test hooks, so everything is seen from
// outside: the window through the window system, the page through its
// start-up trace on stderr and a screenshot, and the page's scripts through
// the state file they save.
// Run by tests/package/check_package.sh through tests/e2e/run (Xvfb, openbox,
// a session bus); TALVIO_PACKAGE_DATA is the data folder to use and keep,
// TALVIO_PACKAGE_SHOTS where the screenshots go.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { waitFor, processTree, endProcesses } = require("../e2e/lib/talvio");

const ENTRY = "/usr/share/applications/app.talvio.Talvio.desktop";
const DATA_HOME = process.env.TALVIO_PACKAGE_DATA;
const SHOTS = process.env.TALVIO_PACKAGE_SHOTS;
const STATE_FILE = path.join(DATA_HOME || "", "app.talvio.Talvio", "store", "app_state.json");

const run = (command, ...args) => execFileSync(command, args, { encoding: "utf8" }).trim();

// The command of the desktop entry's Exec line, without field codes.
function entryCommand() {
  const exec = fs.readFileSync(ENTRY, "utf8").match(/^Exec=(.*)$/m);
  assert.ok(exec, `no Exec line in ${ENTRY}`);
  return exec[1].split(/\s+/).filter((word) => !/^%[a-zA-Z]$/.test(word));
}

function visibleWindows() {
  try {
    return run("xdotool", "search", "--onlyvisible", "--class", "^app\\.talvio\\.Talvio$").split("\n").filter(Boolean);
  } catch {
    return [];  // xdotool fails when nothing matches
  }
}

function savedState() {
  try {
    return JSON.parse(fs.readFileSync(STATE_FILE, "utf8"));
  } catch {
    return null;
  }
}

async function withTimeout(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms); });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Screenshots of `window` until two in a row show the same pixels: the page
// has finished drawing. Returns the distinct colours of the settled picture.
async function settledScreenshot(window, name) {
  const file = path.join(SHOTS, name);
  let previous = null;
  return waitFor(() => {
    run("import", "-window", window, file);
    const [signature, colours] = run("identify", "-format", "%# %k", file).split(" ");
    const settled = signature === previous;
    previous = signature;
    return settled && Number(colours);
  }, { timeout: 20000, interval: 300, what: "the page to finish drawing" });
}

test("the installed program starts from its desktop entry and shows the dashboard", async () => {
  assert.ok(DATA_HOME && SHOTS, "TALVIO_PACKAGE_DATA and TALVIO_PACKAGE_SHOTS must be set");
  const [command, ...args] = entryCommand();
  // As a launcher would: the entry's command looked up on the system path.
  const child = spawn(command, args, {
    env: { ...process.env, PATH: "/usr/local/bin:/usr/bin:/bin", XDG_DATA_HOME: DATA_HOME, TALVIO_TRACE_STARTUP: "1" },
    cwd: "/",
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  try {
    assert.equal(fs.realpathSync(`/proc/${child.pid}/exe`), "/usr/bin/talvio");

    const window = await waitFor(() => child.exitCode === null ? visibleWindows()[0] : Promise.reject(new Error(stderr)),
                                 { what: "a visible app.talvio.Talvio window" });
    assert.equal(run("xdotool", "getwindowname", window), "Talvio Browser");
    assert.match(run("xprop", "-id", window, "WM_CLASS"), /"app\.talvio\.Talvio", "app\.talvio\.Talvio"/);

    // The dashboard page marks the first frame with both of its panels.
    await waitFor(() => stderr.includes(" both panels drawn\n"), { timeout: 30000, what: "both panels drawn" });
    // On a first start the dashboard migrates its empty state to rows and
    // saves it: the page's scripts ran and reached the store through the bridge.
    const state = await waitFor(() => { const saved = savedState(); return saved?.layout?.v === 2 && saved; },
                                { timeout: 30000, what: "the dashboard to save its rows" });
    assert.ok(state.layout.left.length > 0 && state.layout.right.length > 0, "rows in both panels");
    // A picture for people to look at; an empty window would have one colour.
    const colours = await settledScreenshot(window, "installed-dashboard.png");
    assert.ok(colours > 100, `${colours} colours`);

    run("xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4");
    const code = await withTimeout(exited, 15000, "the program to end after its last window closed");
    assert.equal(code, 0, stderr);
    assert.doesNotMatch(stderr, /^talvio: (?!startup )|CRITICAL/m);
  } finally {
    // Whatever the program started carries its data folder in its environment.
    await endProcesses(new Set(processTree(child.pid)), `XDG_DATA_HOME=${DATA_HOME}`);
  }
});
