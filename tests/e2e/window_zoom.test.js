"use strict";
// Zoom is remembered across a restart: for one tool alone in its profile
// folder, and per site for the browser window; the bar shows it while it is
// not 100 % and a click on the badge resets it.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { press, focusWindow, clickIn } = require("./lib/keys");
const { PAGES } = require("./sites/window_tools");

let site;
let dataHome;
before(async () => {
  site = await startSite(PAGES);
  dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-zoom-"));
});
after(async () => {
  if (site) await site.close();
  if (dataHome) fs.rmSync(dataHome, { recursive: true, force: true });
});

// The program on the same data folder each time.
const start = () => launch({ env: { XDG_DATA_HOME: dataHome } });

async function openTool(talvio, id) {
  assert.deepEqual(await talvio.invoke("main", "open_tool_window", { tool: { id, name: id, url: site.url("/a") } }),
                   { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/a"));
  await talvio.waitForPage(`tool-${id}-bar`, "talvio://localhost/chrome_bar.html");
}

const zoomOf = async (talvio, window, label) => (await talvio.views(window)).find((v) => v.label === label).zoom;
const badge = (talvio, bar) => talvio.eval(bar, `const b = document.getElementById("zoomBadge");
  return b.hidden ? null : b.textContent`);

test("a tool's zoom survives a restart for that tool only", async () => {
  let talvio = await start();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await openTool(talvio, "zoomy");
    await openTool(talvio, "plain");
    await focusWindow(talvio, "tool-zoomy");
    await clickIn(talvio, "tool-zoomy", "tool-zoomy-tab-site-1", 500, 300);
    press("ctrl+plus");
    press("ctrl+plus");
    await waitFor(async () => (await zoomOf(talvio, "tool-zoomy", "tool-zoomy-tab-site-1")) === 1.25,
                  { what: "125 %" });
    await waitFor(async () => (await badge(talvio, "tool-zoomy-bar")) === "125%", { what: "the badge" });
    // A second tab of the tool, even on another site, has the tool's level.
    const second = (await talvio.invoke("tool-zoomy-bar", "chrome_tab_new", { kind: "site", url: site.url("/b") })).ok;
    await talvio.waitForPage(second, site.url("/b"));
    await waitFor(async () => (await zoomOf(talvio, "tool-zoomy", second)) === 1.25, { what: "the second tab's level" });
    assert.equal(await zoomOf(talvio, "tool-plain", "tool-plain-tab-site-1"), 1);
    assert.equal(await badge(talvio, "tool-plain-bar"), null);
  } finally {
    await talvio.close();
  }
  const saved = JSON.parse(fs.readFileSync(path.join(dataHome, "app.talvio.Talvio", "profiles", "zoomy",
                                                     "zoom-levels.json"), "utf8"));
  assert.deepEqual(saved.levels, { "*": 1.25 });
  assert.equal(fs.existsSync(path.join(dataHome, "app.talvio.Talvio", "profiles", "plain", "zoom-levels.json")), false);

  talvio = await start();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await openTool(talvio, "zoomy");
    await openTool(talvio, "plain");
    await waitFor(async () => (await zoomOf(talvio, "tool-zoomy", "tool-zoomy-tab-site-1")) === 1.25,
                  { what: "the remembered level" });
    await waitFor(async () => (await badge(talvio, "tool-zoomy-bar")) === "125%", { what: "the badge again" });
    assert.equal(await zoomOf(talvio, "tool-plain", "tool-plain-tab-site-1"), 1);
    // A click on the badge resets the tool to 100 % and forgets the level.
    await talvio.eval("tool-zoomy-bar", "document.getElementById('zoomBadge').click(); return true");
    await waitFor(async () => (await zoomOf(talvio, "tool-zoomy", "tool-zoomy-tab-site-1")) === 1, { what: "100 %" });
    await waitFor(async () => (await badge(talvio, "tool-zoomy-bar")) === null, { what: "the badge to go" });
  } finally {
    await talvio.close();
  }
});

test("the browser window remembers zoom per site", async () => {
  const talvio = await start();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await talvio.invoke("main", "open_browser", { url: site.url("/a") });
    await talvio.waitForPage("browser-tab-site-1", site.url("/a"));
    await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
    assert.deepEqual(await talvio.invoke("browser-bar", "chrome_zoom", { action: "out" }), { ok: 90 });
    // Another page of the same site opens at that level; another site at 100 %.
    const other = site.url("/b").replace("127.0.0.1", "localhost");
    await talvio.invoke("main", "open_browser", { url: site.url("/c") });
    await talvio.invoke("main", "open_browser", { url: other });
    await talvio.waitForPage("browser-tab-site-2", site.url("/c"));
    await talvio.waitForPage("browser-tab-site-3", other);
    await waitFor(async () => (await zoomOf(talvio, "browser", "browser-tab-site-2")) === 0.9, { what: "the site's level" });
    assert.equal(await zoomOf(talvio, "browser", "browser-tab-site-3"), 1);
    assert.deepEqual(await talvio.invoke("browser-bar", "chrome_zoom", { action: "get" }), { ok: 100 });
    assert.deepEqual(await talvio.invoke("browser-bar", "chrome_zoom", { action: "sideways" }),
                     { rejected: "unknown zoom action" });
  } finally {
    await talvio.close();
  }
  const saved = JSON.parse(fs.readFileSync(path.join(dataHome, "app.talvio.Talvio", "default-profile",
                                                     "zoom-levels.json"), "utf8"));
  assert.deepEqual(saved.levels, { "127.0.0.1": 0.9 });
});
