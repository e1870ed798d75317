"use strict";
// A closed tool gives its engine processes back: once the last view of a
// tool's profile is gone, its web and network processes end; opening the tool
// again starts them afresh from the profile folder, still logged in.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { engineProcesses, started, running } = require("./lib/engine");

const TOOLS = ["one", "two", "three", "four", "five"];
let talvio;
let site;

before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Tool</title><p>a tool</p>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

async function openTool(id) {
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id, name: id, url: site.url("/") } });
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/"));
}

const cookieOf = (id) => talvio.eval(`tool-${id}-tab-site-1`, "return document.cookie");

test("closing five tool windows ends their web and network processes; reopening finds the cookie", async () => {
  const before = engineProcesses(talvio.child.pid);
  for (const id of TOOLS) {
    await openTool(id);
    // A cookie that outlives the session: kept in the profile's folder.
    await talvio.eval(`tool-${id}-tab-site-1`, `document.cookie = "login=${id}; max-age=86400; path=/"; return true`);
  }
  const theirs = started(before, engineProcesses(talvio.child.pid));
  assert.ok(theirs.web.length >= TOOLS.length, `a web process per tool window: ${JSON.stringify(theirs)}`);
  assert.ok(theirs.network.length >= TOOLS.length, `a network process per tool profile: ${JSON.stringify(theirs)}`);

  for (const id of TOOLS) {
    await talvio.act(`tool-${id}`, "close");
    await waitFor(async () => !(await talvio.window(`tool-${id}`)), { what: `tool-${id} to close` });
  }
  await waitFor(() => [...theirs.web, ...theirs.network].every((pid) => !running(pid)),
                { what: "the closed tools' processes to end" });
  // The dashboard's own processes stay.
  const now = engineProcesses(talvio.child.pid);
  assert.deepEqual(now.network.sort(), before.network.sort());
  assert.ok(before.web.every((pid) => now.web.includes(pid)), "the local pages' web process stays");

  await openTool("three");
  assert.equal(await cookieOf("three"), "login=three");
  const reopened = started(before, engineProcesses(talvio.child.pid));
  assert.equal(reopened.network.length, 1, "one network process for the reopened tool");
});

test("a tool whose profile folder cannot be made still opens, and the program says its logins will not be kept", async () => {
  const fs = require("node:fs");
  const path = require("node:path");
  const folder = path.join(talvio.dataHome, "app.talvio.Talvio", "profiles", "walled");
  fs.mkdirSync(path.dirname(folder), { recursive: true });
  fs.writeFileSync(folder, "a file where the folder should be");
  try {
    await openTool("walled");
    assert.match(talvio.stderr, new RegExp(`could not create the profile folder ${folder}: .+; ` +
      "its logins and site data will not be kept"));
    assert.equal(fs.readFileSync(folder, "utf8"), "a file where the folder should be", "the file is left alone");
    await talvio.act("tool-walled", "close");
  } finally {
    fs.rmSync(folder, { force: true });
  }
});
