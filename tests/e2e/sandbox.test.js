"use strict";
// Web processes run sandboxed when a session bus is there; without one the
// program says so and runs on.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { launch } = require("./lib/talvio");
const { engineProcesses } = require("./lib/engine");

// The command lines of a process's ancestors, as far as they can be read (a
// process may end while we look).
function ancestors(pid) {
  const out = [];
  while (pid > 1) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      pid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      out.push(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0]);
    } catch {
      break;
    }
  }
  return out;
}

test("with a session bus the web process runs inside the sandbox", async () => {
  const talvio = await launch();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    // This program's own: other programs on the machine may run WebKit too.
    const mine = engineProcesses(talvio.child.pid).web;
    assert.ok(mine.length > 0, "a web process of this program");
    for (const pid of mine) assert.ok(ancestors(pid).some((cmd) => cmd.endsWith("bwrap")), `web process ${pid}`);
    assert.ok(!talvio.stderr.includes("without the web process sandbox"));
  } finally {
    await talvio.close();
  }
});

test("without a session bus it says so and still shows its pages", async () => {
  const talvio = await launch({ env: { DBUS_SESSION_BUS_ADDRESS: "", XDG_RUNTIME_DIR: "/nonexistent" } });
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    assert.match(talvio.stderr, /no session bus is reachable; web pages run without the web process sandbox/);
    assert.equal(await talvio.eval("main", "return location.href"), "talvio://localhost/index.html");
  } finally {
    await talvio.close();
  }
});
