"use strict";
// Resize bands of frameless windows, pulled with the pointer as a person does.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { PAGES } = require("./sites/links");

let talvio;
let site;
before(async () => {
  site = await startSite(PAGES);
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const xdotool = (...args) => execFileSync("xdotool", args.map(String));

// Presses at (x, y) and moves the pointer to (x + dx, y + dy) until the window
// reports `done` (the window manager takes over the pointer a moment after the
// press, and follows it from then on), then lets go.
async function drag(x, y, dx, dy, done) {
  xdotool("mousemove", x, y);
  xdotool("mousedown", 1);
  try {
    let wiggle = 0;
    return await waitFor(async () => {
      wiggle = 1 - wiggle;
      xdotool("mousemove", x + dx + wiggle, y + dy);
      return done(await talvio.window("tool-edges"));
    }, { what: "the drag's effect", interval: 100 });
  } finally {
    xdotool("mouseup", 1);
  }
}

async function openTool() {
  const reply = await talvio.invoke("main", "open_tool_window",
                                    { tool: { id: "edges", name: "Edges", url: site.url("/") } });
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage("tool-edges-tab-site-1", site.url("/"));
  return waitFor(async () => {
    const w = await talvio.window("tool-edges");
    return w && w.visible && w.resizeEdges && w;
  }, { what: "the tool window with its resize bands" });
}

test("a drag from the bottom-right corner grows a tool window and stops at the minimum size", async () => {
  await openTool();
  await talvio.act("tool-edges", "move", { x: 200, y: 100 });
  const start = await waitFor(async () => {
    const w = await talvio.window("tool-edges");
    return w.x === 200 && w.y === 100 && w;
  }, { what: "the window at (200, 100)" });
  assert.deepEqual([start.width, start.height], [1200, 800]);
  const grown = await drag(start.x + start.width - 2, start.y + start.height - 2, 150, 90,
                           (w) => w.width >= 1349 && w.height >= 889 && w);
  assert.ok(grown.width <= 1351 && grown.height <= 891, JSON.stringify(grown));
  assert.deepEqual([grown.x, grown.y], [start.x, start.y], "the top-left corner stays put");
  // The layout follows: the bar keeps 44 pixels, the tab takes the rest.
  await waitFor(async () => {
    const views = await talvio.views("tool-edges");
    const tab = views.find((v) => v.label === "tool-edges-tab-site-1");
    const bar = views.find((v) => v.label === "tool-edges-bar");
    return bar.height === 44 && tab.y === 44 && tab.width === grown.width && tab.height === grown.height - 44;
  }, { what: "the layout of the grown window" });
  // …and so does the page's own viewport.
  await waitFor(async () => {
    const [w, h] = await talvio.eval("tool-edges-tab-site-1", "return [innerWidth, innerHeight]");
    return w === grown.width && h === grown.height - 44;
  }, { what: "the page's viewport to follow" });

  // Far past the minimum: the window manager holds it at 760 × 400.
  const least = await drag(grown.x + grown.width - 2, grown.y + grown.height - 2, -900, -700,
                           (w) => w.width === 760 && w.height === 400 && w);
  assert.deepEqual([least.x, least.y], [start.x, start.y]);
});

test("the left edge pulls too; a maximised window has no bands and does not resize", async () => {
  const start = await talvio.window("tool-edges");
  const wider = await drag(start.x + 2, start.y + Math.round(start.height / 2), -120, 0,
                           (w) => w.width >= start.width + 119 && w);
  assert.equal(wider.height, start.height);
  assert.equal(wider.x + wider.width, start.x + start.width, "the right edge stays put");

  await talvio.act("tool-edges", "maximize");
  await waitFor(async () => {
    const w = await talvio.window("tool-edges");
    return w.maximized && !w.resizeEdges && w;
  }, { what: "maximised without bands" });
  // A press where the corner band was goes to the page instead (once the
  // page fills the maximised window). The window manager may still settle the
  // maximised size after setting the state, so the window is read again with
  // every look at the page.
  const tab = "tool-edges-tab-site-1";
  const max = await waitFor(async () => {
    const w = await talvio.window("tool-edges");
    const inner = await talvio.eval(tab, "return [innerWidth, innerHeight]");
    return w.maximized && inner.join() === `${w.width},${w.height - 44}` && w;
  }, { what: "the page to fill the maximised window" });
  await talvio.eval(tab, "window.downs = 0; addEventListener('mousedown', () => window.downs++, true); return true");
  xdotool("mousemove", max.x + max.width - 2, max.y + max.height - 2);
  xdotool("click", 1);
  await waitFor(() => talvio.eval(tab, "return window.downs > 0"), { what: "the page to get the press" });
  const after = await talvio.window("tool-edges");
  assert.deepEqual([after.maximized, after.width, after.height], [true, max.width, max.height]);
});

test("the main window keeps its system frame: no bands", async () => {
  assert.equal((await talvio.window("main")).resizeEdges, false);
});
