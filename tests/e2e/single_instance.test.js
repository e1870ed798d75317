"use strict";
// Desktop identity on the real program: every window carries the application
// id as its class and the program's icon; one running copy per data folder,
// where a second start brings the running copy's main window forward (making
// it again if it was closed) and exits; another data folder runs a copy of
// its own; without a session bus each start runs.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

let talvio;
let site;

before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Stay</title><p>keeps the program open</p>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

// Starts the program again on the first copy's data folder; resolves with
// its exit code and how long it ran.
function secondStart() {
  const started = Date.now();
  const child = spawn(process.env.TALVIO_BINARY, [], {
    env: { ...process.env, XDG_DATA_HOME: talvio.dataHome, TALVIO_TEST_SOCKET: "" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const timer = setTimeout(() => child.kill("SIGKILL"), 30000);
  return new Promise((resolve) => child.once("exit", (code, signal) => {
    clearTimeout(timer);
    resolve({ code, signal, output, ms: Date.now() - started });
  }));
}

test("a second start exits and the first copy's minimised main window comes forward", async () => {
  await talvio.act("main", "minimize");
  await waitFor(async () => (await talvio.window("main")).minimized, { what: "main minimised" });
  const second = await secondStart();
  console.log(`second start ran ${second.ms} ms`);
  assert.deepEqual([second.code, second.signal, second.output], [0, null, ""]);
  await waitFor(async () => {
    const main = await talvio.window("main");
    return main.visible && !main.minimized;
  }, { what: "main restored" });
  assert.deepEqual((await talvio.windows()).map((w) => w.label), ["main"], "no second main window");
});

test("a second start makes the main window again when it was closed", async () => {
  const opened = await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke("open_browser", { url: ${JSON.stringify(site.url("/"))} });`);
  assert.equal(opened, null);
  await talvio.act("main", "close");
  await waitFor(async () => !(await talvio.window("main")), { what: "main closed" });

  const second = await secondStart();
  assert.deepEqual([second.code, second.output], [0, ""]);
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  const main = await talvio.window("main");
  assert.deepEqual([main.title, main.width, main.height, main.minimized], ["Talvio Browser", 1440, 900, false]);
  assert.deepEqual((await talvio.windows()).map((w) => w.label).sort(), ["browser", "main"]);
});

const busNames = () => execFileSync("gdbus", ["call", "--session", "--dest", "org.freedesktop.DBus",
  "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"], { encoding: "utf8" })
  .match(/'[^']*'/g).map((n) => n.slice(1, -1)).filter((n) => n.startsWith("app.talvio."));

test("another data folder runs its own copy, and so does a start without a session bus", async () => {
  // The usual data folder holds the application id itself; any other folder an id of its own.
  const other = await launch({ env: { XDG_DATA_HOME: `${process.env.HOME}/.local/share/` } });
  try {
    await other.waitForPage("main", "talvio://localhost/index.html");
    assert.equal(other.child.exitCode, null);
    const names = busNames();
    assert.equal(names.length, 2, names.join(" "));
    assert.ok(names.includes("app.talvio.Talvio"), names.join(" "));
    assert.match(names.find((n) => n !== "app.talvio.Talvio"), /^app\.talvio\.Talvio\.D[0-9a-f]{16}$/);
  } finally {
    await other.close();
  }
  const alone = await launch({ env: { DBUS_SESSION_BUS_ADDRESS: "", XDG_RUNTIME_DIR: "/nonexistent" } });
  try {
    await alone.waitForPage("main", "talvio://localhost/index.html");
    assert.match(alone.stderr, /no session bus is reachable; running without the one-copy check/);
  } finally {
    await alone.close();
  }
  assert.ok(await talvio.window("main"), "the first copy is untouched");
});

test("windows carry the application id as their class and the program's icon", async () => {
  // Retried: windows of other programs closing meanwhile make xdotool fail.
  const main = await waitFor(() => {
    const ids = execFileSync("xdotool", ["search", "--pid", String(talvio.child.pid)], { encoding: "utf8" })
      .trim().split("\n").filter(Boolean);
    return ids.map((id) => execFileSync("xprop", ["-id", id, "WM_NAME", "WM_CLASS", "_NET_WM_ICON"],
                                        { encoding: "utf8" }))
      .find((p) => p.includes('WM_NAME(STRING) = "Talvio Browser"'));
  }, { what: "the main window on the display" });
  assert.match(main, /WM_CLASS\(STRING\) = "app\.talvio\.Talvio", "app\.talvio\.Talvio"/);
  assert.match(main, /_NET_WM_ICON\(CARDINAL\) = /);
});
