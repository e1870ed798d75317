"use strict";
// Web processes run sandboxed when a session bus is there; without one the
// program says so and runs on.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { launch } = require("./lib/talvio");

// The command lines of a process's ancestors.
function ancestors(pid) {
  const out = [];
  while (pid > 1) {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    pid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    try {
      out.push(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0]);
    } catch {
      break;
    }
  }
  return out;
}

function webProcesses() {
  return fs.readdirSync("/proc").filter((e) => /^\d+$/.test(e)).filter((pid) => {
    try {
      // The program itself, not the sandbox launcher that names it.
      return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0].endsWith("/WebKitWebProcess");
    } catch {
      return false;
    }
  });
}

function descendantOf(pid, root) {
  for (;;) {
    if (pid === root) return true;
    if (pid <= 1) return false;
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    pid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  }
}

test("with a session bus the web process runs inside the sandbox", async () => {
  const talvio = await launch();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    const mine = webProcesses().map(Number).filter((pid) => descendantOf(pid, talvio.child.pid));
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
