"use strict";
// Shortcut presses that come at once (a key held down, fast fingers) are
// carried out in the order pressed, each from what the one before it left.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { xdotool, focusPage } = require("./lib/keys");
const { PAGES } = require("./sites/window_tools");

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

const BAR = "browser-bar";
const PATHS = ["/a", "/b", "/c", "/find"];

async function tabs() {
  const reply = await talvio.invoke(BAR, "chrome_tabs");
  assert.ok("ok" in reply, JSON.stringify(reply));
  return reply.ok;
}
const activeIndex = async () => (await tabs()).findIndex((t) => t.active);
const zoomOf = async (label) => (await talvio.views("browser")).find((v) => v.label === label).zoom;

// Sends `keys` in one xdotool command with no delay between them, with the
// keyboard in the page in front.
async function sendAtOnce(keys) {
  const label = (await tabs()).find((t) => t.active).label;
  await focusPage(talvio, "browser", label);
  xdotool("key", "--clearmodifiers", "--delay", 0, ...keys);
}

test("set-up: a browser window with four site tabs, the last in front", async () => {
  for (const path of PATHS) {
    assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url(path) }), { ok: null });
  }
  for (const [i, path] of PATHS.entries()) await talvio.waitForPage(`browser-tab-site-${i + 1}`, site.url(path));
  assert.equal(await activeIndex(), 3);
});

test("ten ctrl+Tab sent at once move the active tab exactly ten places, each of three times", async () => {
  for (let round = 1; round <= 3; round++) {
    const start = await activeIndex();
    // ctrl+plus last: its zoom shows once every press before it was carried
    // out. Every tab of the site follows the zoom, so the tab in front is read
    // after it, not beside it (an earlier tab in front would pass for it).
    await sendAtOnce([...Array(10).fill("ctrl+Tab"), "ctrl+plus"]);
    await waitFor(async () => (await talvio.views("browser")).some((v) => v.label.includes("-tab-site-") && v.zoom > 1),
                  { what: `ten ctrl+Tab and the zoom after them, round ${round}` });
    const shown = (await tabs()).find((t) => t.active);
    assert.ok((await zoomOf(shown.label)) > 1, `the tab in front was zoomed, round ${round}`);
    assert.equal(await activeIndex(), (start + 10) % PATHS.length, `round ${round}`);
    await focusPage(talvio, "browser", shown.label);
    xdotool("key", "--clearmodifiers", "ctrl+0");
    await waitFor(async () => (await zoomOf(shown.label)) === 1, { what: "the zoom back" });
  }
});

test("ctrl+w then ctrl+shift+t sent at once, three times over, leave the same tabs", async () => {
  await talvio.invoke(BAR, "chrome_tab_activate", { label: "browser-tab-site-2" });
  const urlsBefore = (await tabs()).map((t) => t.url);
  // ctrl+t last, a key no page sees first: its home tab shows once every
  // press before it was carried out.
  await sendAtOnce([...Array(3).fill(["ctrl+w", "ctrl+shift+t"]).flat(), "ctrl+t"]);
  const home = await waitFor(async () => (await tabs()).find((t) => t.kind === "home"),
                             { what: "the presses and the home tab after them" });
  const siteTabs = async () => (await tabs()).filter((t) => t.kind === "site");
  const sites = await siteTabs();
  assert.equal(sites.length, urlsBefore.length, JSON.stringify(sites));
  // A reopened view reports its address once its load has begun.
  await waitFor(async () => JSON.stringify((await siteTabs()).map((t) => t.url)) === JSON.stringify(urlsBefore),
                { what: `the tabs back at ${urlsBefore.join(" ")}` });
  assert.ok(!sites.some((t) => t.label === "browser-tab-site-2"), "it was closed and opened again");
  assert.deepEqual(await talvio.invoke(BAR, "chrome_tab_close", { label: home.label }), { ok: null });
});
