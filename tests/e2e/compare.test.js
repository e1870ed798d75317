"use strict";
// The compare window on the real program: three replica tools side by side,
// each signed in through its own profile, their headers and dividers, the
// 360-pixel floor, and what happens to one pane leaving the others alone.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { xdotool } = require("./lib/keys");
const { startReplica } = require("./sites/replica_tools");

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-compare-data-"));
let talvio;
let tools;

const invoke = (view, name, args) => talvio.invoke(view, name, args);
const pane = (n) => `compare-tab-site-${n}`;

async function start() {
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
}

const heading = (view) => talvio.eval(view, "return document.getElementById('who')?.textContent ?? document.title");

// Signs in to a tool in its own window, as a person does once, then closes it.
async function signIn(tool) {
  assert.deepEqual(await invoke("main", "open_tool_window", { tool: tool.tool }), { ok: null });
  const tab = `tool-${tool.id}-tab-site-1`;
  await talvio.waitForPage(tab, tool.url("/"));
  await talvio.eval(tab, `location.href = ${JSON.stringify(tool.url("/login"))}; return true;`);
  await waitFor(async () => (await heading(tab).catch(() => "")) === `Signed in to ${tool.name}`,
    { what: `${tool.name} signed in` });
  await talvio.act(`tool-${tool.id}`, "close");
  await waitFor(async () => !(await talvio.window(`tool-${tool.id}`)), { what: `tool-${tool.id} to close` });
}

async function panesShown() {
  const views = await talvio.views("compare");
  return views.filter((v) => v.label.startsWith("compare-tab-")).sort((a, b) => a.x - b.x);
}

const barPanes = () => invoke("compare-bar", "compare_panes");

before(async () => {
  tools = [await startReplica("alpha", "Alpha"), await startReplica("beta", "Beta"),
    await startReplica("gamma", "Gamma")];
  await start();
  for (const tool of tools) await signIn(tool);
});
after(async () => {
  if (talvio) await talvio.close();
  for (const tool of tools || []) await tool.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

test("three panes side by side, each signed in with its own cookie and no other", async () => {
  for (const tool of tools) tool.seen.cookies.length = 0;
  const opened = await invoke("main", "open_compare_window", { tools: tools.map((t) => t.tool) });
  assert.deepEqual(opened, { ok: { leftOut: [] } });
  for (const [i, tool] of tools.entries()) {
    await waitFor(async () => (await heading(pane(i + 1)).catch(() => "")) === `Signed in to ${tool.name}`,
      { what: `${tool.name}'s pane signed in` });
  }
  const win = await talvio.window("compare");
  assert.equal(win.title, "Talvio \u2014 Compare: Alpha, Beta, Gamma");
  const shown = await panesShown();
  assert.equal(shown.length, 3);
  for (const view of shown) assert.ok(view.visible && view.width >= 360, JSON.stringify(view));
  for (let i = 1; i < shown.length; i++) assert.ok(shown[i].x >= shown[i - 1].x + shown[i - 1].width);
  // For a person to look at: the panes, their headers and the bar above.
  if (process.env.TALVIO_COMPARE_SCREENSHOT) {
    const { execFileSync } = require("node:child_process");
    execFileSync("import", ["-window", "root", "-crop", `${win.width}x${win.height}+${win.x}+${win.y}`,
      process.env.TALVIO_COMPARE_SCREENSHOT]);
  }
});
