"use strict";
// A compare window nobody looks at gives back its panes' memory like a tool
// window; seen again, the pane with the keyboard wakes and every other pane
// shows a still placeholder with its tool's name, never a blank column,
// until it is clicked.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { focusWindow, xdotool } = require("./lib/keys");
const { startReplica } = require("./sites/replica_tools");

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-compare-sleep-"));
let talvio;
let tools;

before(async () => {
  tools = [await startReplica("north", "North"), await startReplica("south", "South")];
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome, TALVIO_SLEEP_DELAY: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const tool of tools || []) await tool.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

const panes = async () => (await talvio.invoke("compare-bar", "compare_panes")).ok.panes;

test("unseen, the panes sleep; seen again, the others wait as placeholders until clicked", async () => {
  const opened = await talvio.invoke("main", "open_compare_window", { tools: tools.map((t) => t.tool) });
  assert.deepEqual(opened, { ok: { leftOut: [] } });
  for (const n of [1, 2]) await talvio.waitForPage(`compare-tab-site-${n}`, "http://127.0.0.1");
  await talvio.act("compare", "minimize");
  await waitFor(async () => (await panes()).every((p) => p.asleep), { what: "both panes asleep" });

  await talvio.act("compare", "restore");
  await focusWindow(talvio, "compare");
  await waitFor(async () => {
    const now = await panes();
    return !now[0].asleep && now[1].asleep;
  }, { what: "the first pane awake, the second still asleep" });
  await talvio.waitForPage("compare-tab-site-1", tools[0].url("/"));
  const views = await talvio.views("compare");
  const second = views.find((v) => v.label === "compare-tab-site-2");
  assert.equal(second.visible, false);
  // Its column holds the placeholder, with the tool's name.
  const still = await talvio.shown("compare-bar", `
    const el = document.querySelector('.pane-asleep[data-label="compare-tab-site-2"]');
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { text: el.textContent, x: r.x, width: r.width, top: r.y, height: r.height };`, Boolean, "the second pane's placeholder");
  assert.match(still.text, /South/);
  assert.equal(still.x, second.x);
  assert.equal(still.width, second.width);
  assert.ok(still.height > 300, JSON.stringify(still));

  const win = await talvio.window("compare");
  xdotool("mousemove", win.x + still.x + still.width / 2, win.y + still.top + still.height / 2);
  xdotool("click", 1);
  await waitFor(async () => !(await panes())[1].asleep, { what: "the second pane woken by its click" });
  await talvio.waitForPage("compare-tab-site-2", tools[1].url("/"));
  assert.equal((await talvio.views("compare")).find((v) => v.label === "compare-tab-site-2").visible, true);
});
