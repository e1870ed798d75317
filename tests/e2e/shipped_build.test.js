"use strict";
// The program as shipped has no test hooks: started with TALVIO_TEST_SOCKET
// set, it runs as usual and makes nothing at that path.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { endProcesses, processTree, waitFor } = require("./lib/talvio");
const { proxyEnvironment, startRecordingProxy } = require("./lib/proxy");

const SHIPPED = process.env.TALVIO_SHIPPED_BINARY ||
  path.join(path.dirname(process.env.TALVIO_BINARY || "."), "talvio_shipped");

// The ids of the X windows a process owns.
function windowsOf(pid) {
  try {
    return execFileSync("xdotool", ["search", "--pid", String(pid)], { stdio: ["ignore", "pipe", "ignore"] })
      .toString().trim().split("\n").filter(Boolean);
  } catch {
    return [];  // none yet: xdotool fails when nothing matches
  }
}

test("the shipped build makes no test socket", async () => {
  assert.ok(fs.existsSync(SHIPPED), `the shipped build at ${SHIPPED}`);
  assert.ok(!fs.readFileSync(SHIPPED).includes("TALVIO_TEST_SOCKET"), "the shipped build never reads the variable");

  const proxy = await startRecordingProxy();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-shipped-"));
  const socketPath = path.join(folder, "control.sock");
  const dataHome = path.join(folder, "data");
  const child = spawn(SHIPPED, [], {
    env: { ...process.env, ...proxyEnvironment(proxy), XDG_DATA_HOME: dataHome, TALVIO_TEST_SOCKET: socketPath },
    stdio: "ignore",
  });
  try {
    // Running for real: its main window is up and the dashboard has written
    // the first state file.
    const stateFile = path.join(dataHome, "app.talvio.Talvio", "store", "app_state.json");
    await waitFor(() => child.exitCode === null && windowsOf(child.pid).length > 0 && fs.existsSync(stateFile),
                  { what: "the shipped program's window and state file", timeout: 60000 });
    assert.equal(child.exitCode, null);
    assert.equal(fs.existsSync(socketPath), false);
    assert.deepEqual(fs.readdirSync(folder), ["data"]);
  } finally {
    const tree = new Set(processTree(child.pid));
    child.kill("SIGTERM");
    await endProcesses(tree, folder);
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    await proxy.close();
  }
});
