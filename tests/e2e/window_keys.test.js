"use strict";
// The everyday keys of custom-chrome windows, pressed with xdotool wherever the
// focus is, each checked by its effect: active tab, address, history, zoom,
// full screen.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { press, focusWindow, clickIn } = require("./lib/keys");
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

async function tabs() {
  const reply = await talvio.invoke(BAR, "chrome_tabs");
  assert.ok("ok" in reply, JSON.stringify(reply));
  return reply.ok;
}
const activeLabel = async () => (await tabs()).find((t) => t.active).label;
const viewOf = async (label) => (await talvio.views("browser")).find((v) => v.label === label);
const uriOf = async (label) => (await viewOf(label)).uri;

// Puts the keyboard in the active tab's page, as a click there does.
async function focusPage() {
  await focusWindow(talvio, "browser");
  const label = await activeLabel();
  await clickIn(talvio, "browser", label, 600, 300);
  // Under load the first click can come before the window is raised: again.
  await waitFor(async () => {
    if (await talvio.eval(label, "return document.hasFocus()")) return true;
    await clickIn(talvio, "browser", label, 600, 300);
    return false;
  }, { what: "the page to have the focus", interval: 200 });
  return label;
}

const addressFocused = () => talvio.eval(BAR, `
  const addr = document.getElementById("addr");
  return document.hasFocus() && document.activeElement === addr &&
    addr.selectionStart === 0 && addr.selectionEnd === addr.value.length && addr.value.length > 0;`);

test("set-up: a browser window with three site tabs, the last with a history of three pages", async () => {
  for (const path of ["/a", "/b", "/c"]) {
    assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url(path) }), { ok: null });
  }
  await talvio.waitForPage("browser-tab-site-3", site.url("/c"));
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/a") });
  await talvio.waitForPage("browser-tab-site-3", site.url("/a"));
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/b") });
  await talvio.waitForPage("browser-tab-site-3", site.url("/b"));
});

// key → what it does, checked through the hooks; each row starts with the
// keyboard in the active page.
const ROWS = [
  { keys: ["ctrl+l", "F6", "alt+d"], what: "focus and select the address field", check: addressFocused },
  { keys: ["alt+Left"], what: "go back", check: async () => (await uriOf("browser-tab-site-3")) === site.url("/a") },
  { keys: ["alt+Right"], what: "go forward", check: async () => (await uriOf("browser-tab-site-3")) === site.url("/b") },
  { keys: ["ctrl+Tab", "ctrl+Page_Down"], what: "the next tab, round the end",
    expect: ["browser-tab-site-1", "browser-tab-site-2"] },
  { keys: ["ctrl+shift+Tab", "ctrl+Page_Up"], what: "the previous tab, round the start",
    expect: ["browser-tab-site-1", "browser-tab-site-3"] },
  { keys: ["ctrl+1"], what: "the first tab", expect: ["browser-tab-site-1"] },
  { keys: ["ctrl+9"], what: "the last tab", expect: ["browser-tab-site-3"] },
  { keys: ["ctrl+2"], what: "the second tab", expect: ["browser-tab-site-2"] },
  // ctrl+8 first: had it switched tabs, ctrl+3 would find a different tab active.
  { keys: ["ctrl+8", "ctrl+3"], what: "nothing for a tab that is not there", expect: ["browser-tab-site-2", "browser-tab-site-3"] },
];

for (const row of ROWS) {
  test(`${row.keys.join(", ")}: ${row.what}`, async () => {
    for (const [i, key] of row.keys.entries()) {
      await focusPage();
      press(key);
      if (row.check) {
        await waitFor(row.check, { what: `${key} to ${row.what}` });
      } else {
        const expected = row.expect[Math.min(i, row.expect.length - 1)];
        await waitFor(async () => (await activeLabel()) === expected, { what: `${key} to select ${expected}` });
        // The tab shown is the tab made active.
        assert.equal((await viewOf(expected)).visible, true);
      }
    }
  });
}

test("ctrl+r, F5 and ctrl+shift+r reload the active page", async () => {
  await talvio.invoke(BAR, "chrome_tab_activate", { label: "browser-tab-site-3" });
  for (const key of ["ctrl+r", "F5", "ctrl+shift+r"]) {
    const label = await focusPage();
    await talvio.eval(label, "window.unreloaded = true; return true");
    press(key);
    await waitFor(() => talvio.eval(label, "return window.unreloaded === undefined && document.readyState === 'complete'"),
                  { what: `${key} to reload` });
  }
});

test("Escape in the address field gives back the page's address", async () => {
  await focusPage();
  press("ctrl+l");
  await waitFor(addressFocused, { what: "the address field" });
  press("x");
  press("y");
  await waitFor(() => talvio.eval(BAR, "return document.getElementById('addr').value === 'xy'"), { what: "typing" });
  press("Escape");
  await waitFor(async () => (await talvio.eval(BAR, "return document.getElementById('addr').value")) ===
                             site.url("/b"), { what: "the address back" });
});

test("ctrl+t, ctrl+w and ctrl+shift+t: a new tab, closing, and the closed site tab back in its place", async () => {
  await focusPage();
  const before = (await tabs()).map((t) => t.label);
  press("ctrl+t");
  const added = await waitFor(async () => {
    const list = await tabs();
    return list.length === before.length + 1 && list.find((t) => t.active);
  }, { what: "a new home tab" });
  assert.equal(added.kind, "home");
  // The keys work from a home tab too.
  await talvio.waitForPage(added.label, "talvio://localhost/index.html");
  press("ctrl+w");
  await waitFor(async () => (await tabs()).length === before.length, { what: "the home tab to close" });

  await talvio.invoke(BAR, "chrome_tab_activate", { label: "browser-tab-site-2" });
  await focusPage();
  press("ctrl+w");
  await waitFor(async () => !(await tabs()).some((t) => t.label === "browser-tab-site-2"), { what: "tab 2 to close" });
  press("ctrl+shift+t");
  const back = await waitFor(async () => {
    const list = await tabs();
    return list.length === before.length && list[1].active && list[1];
  }, { what: "the closed tab back at place 2" });
  assert.equal(back.kind, "site");
  await talvio.waitForPage(back.label, site.url("/b"));
  press("ctrl+shift+t");  // nothing more was closed: nothing happens, nothing breaks
  await focusPage();
  press("ctrl+1");
  await waitFor(async () => (await activeLabel()) === "browser-tab-site-1", { what: "ctrl+1 after all that" });
  assert.equal((await tabs()).length, before.length);
});

test("ctrl+plus, ctrl+minus and ctrl+0 zoom the site in Chromium's steps and clamp at the ends", async () => {
  const label = await focusPage();
  const zoom = async () => (await viewOf(label)).zoom;
  const expectZoom = (level, key) => waitFor(async () => Math.abs((await zoom()) - level) < 0.001,
                                             { what: `${key} to zoom to ${level}` });
  const steps = [["ctrl+plus", 1.1], ["ctrl+equal", 1.25], ["ctrl+minus", 1.1], ["ctrl+minus", 1], ["ctrl+minus", 0.9],
                 ["ctrl+0", 1]];
  for (const [key, level] of steps) {
    press(key);
    await expectZoom(level, key);
  }
  for (let i = 0; i < 12; i++) press("ctrl+plus");
  await expectZoom(5, "ctrl+plus twelve times");
  press("ctrl+plus");
  press("ctrl+0");  // an ordered sentinel: once this is seen, the extra step was clamped
  await expectZoom(1, "ctrl+0");
  for (let i = 0; i < 10; i++) press("ctrl+minus");
  await expectZoom(0.25, "ctrl+minus ten times");
  press("ctrl+0");
  await expectZoom(1, "ctrl+0");
});

test("F11 fills the screen with the window, the bar hidden; F11 again brings it back", async () => {
  await focusPage();
  press("F11");
  let seen;
  await waitFor(async () => {
    const w = await talvio.window("browser");
    const bar = await viewOf(BAR);
    const tab = await viewOf(await activeLabel());
    seen = { window: w, bar, tab, state: (await talvio.request({ op: "state" })).chrome.browser.fullScreen };
    // The window's size arrives before the page's bounds follow it in the next layout pass.
    return w.fullscreen && w.width === 1920 && !bar.visible && tab.width === 1920;
  }, { what: "full screen" }).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
  assert.equal((await talvio.request({ op: "state" })).chrome.browser.fullScreen, "window");
  const tab = await viewOf(await activeLabel());
  assert.deepEqual([tab.x, tab.y, tab.width, tab.height], [0, 0, 1920, 1080]);
  press("F11");
  await waitFor(async () => {
    const w = await talvio.window("browser");
    const bar = await viewOf(BAR);
    const active = await viewOf(await activeLabel());
    return !w.fullscreen && w.width === 1200 && bar.visible && bar.height === 44 && active.y === 44;
  }, { what: "the window back with its bar" });
  assert.equal((await talvio.request({ op: "state" })).chrome.browser.fullScreen, "none");
});

test("a page keeps the keys it handles itself; the tab keys stay the browser's", async () => {
  await talvio.invoke(BAR, "chrome_tab_activate", { label: "browser-tab-site-1" });
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/keeper") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/keeper"));
  const label = await focusPage();
  press("ctrl+l");
  press("F5");
  await waitFor(async () => (await talvio.eval(label, "return kept.join(' ')")) === "ctrl+l F5", { what: "the page's keys" });
  assert.equal(await talvio.eval(label, "return window.kept.length"), 2, "F5 did not reload the page");
  assert.equal(await talvio.eval(BAR, "return document.hasFocus()"), false, "the bar never took the focus");
  const next = (await tabs())[1].label;
  press("ctrl+Tab");
  await waitFor(async () => (await activeLabel()) === next, { what: "ctrl+Tab despite the page" });
  assert.equal(await talvio.eval(label, "return kept.length"), 2, "the page never saw ctrl+Tab");
});

test("with a home tab active the keys act on what is there or do nothing, and no window appears", async () => {
  const home = (await talvio.invoke(BAR, "chrome_tab_new", { kind: "home" })).ok;
  await talvio.waitForPage(home, "talvio://localhost/index.html");
  const windowsBefore = (await talvio.windows()).map((w) => w.label);
  const label = await focusPage();
  assert.equal(label, home);
  await talvio.eval(home, "window.unreloaded = true; return true");
  for (const key of ["ctrl+plus", "alt+Left", "alt+Right", "ctrl+shift+t", "ctrl+g", "F3"]) press(key);
  press("F5");  // the dashboard reloads: after it, every key before it has been handled
  await waitFor(() => talvio.eval(home, "return window.unreloaded === undefined && document.readyState === 'complete'"),
                { what: "F5 to reload the dashboard" });
  assert.equal((await viewOf(home)).zoom, 1, "a home tab is not zoomed");
  assert.equal(await activeLabel(), home);
  assert.deepEqual((await talvio.windows()).map((w) => w.label), windowsBefore, "no dialog or window appeared");
});
