"use strict";
// A page in its own full screen (a video player's button) whose tab or window
// is closed: the tab or window goes, the program stays up and answers through
// the while the engine takes to finish the full screen, and a window that
// stays comes back from full screen with its bar. Another tab coming to the
// front ends the page's full screen the same way.
const { test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { press, focusWindow, clickIn } = require("./lib/keys");
const { PAGES, READY } = require("./sites/window_tools");

// Opens the player in a pop-up, which shares the opener's web process.
const OPENER = `<!doctype html><html><head><meta charset="utf-8"><title>Opener</title></head><body>
  <button id="open" style="position: absolute; left: 0; top: 0; width: 300px; height: 100px"
    onclick="window.player = window.open('/video', '_blank')">open the player</button>
  <script>${READY}</script></body></html>`;

let talvio;
let site;
before(async () => {
  site = await startSite({ ...PAGES, "/opener": OPENER });
});
after(async () => {
  if (site) await site.close();
});
// A program of its own for each case: one that crashed would take the next
// cases with it.
beforeEach(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
afterEach(async () => {
  if (talvio) await talvio.close();
  talvio = undefined;
});

const chromeOf = async (window) => (await talvio.request({ op: "state" })).chrome[window];
const viewOf = async (window, label) => (await talvio.views(window)).find((v) => v.label === label);
const tabLabels = async (window) => (await talvio.invoke(`${window}-bar`, "chrome_tabs")).ok.map((t) => t.label);

// A tool window on the player page; gives the window's label and its tab's.
async function openPlayer(id) {
  const reply = await talvio.invoke("main", "open_tool_window",
                                    { tool: { id, name: `Player ${id}`, url: site.url("/video") } });
  assert.deepEqual(reply, { ok: null });
  const window = `tool-${id}`;
  const tab = `${window}-tab-site-1`;
  await talvio.waitForPage(tab, site.url("/video"));
  await talvio.waitForPage(`${window}-bar`, "talvio://localhost/chrome_bar.html");
  return { window, tab };
}

async function addTab(window, path) {
  const reply = await talvio.invoke(`${window}-bar`, "chrome_tab_new", { kind: "site", url: site.url(path) });
  assert.ok("ok" in reply, JSON.stringify(reply));
  await talvio.waitForPage(reply.ok, site.url(path));
  return reply.ok;
}

// Under load a first click can come before the window is raised: the
// keyboard goes to the page first, by a click away from its buttons.
async function focusPage(window, tab) {
  await focusWindow(talvio, window);
  await waitFor(async () => {
    if (await talvio.eval(tab, "return document.hasFocus()")) return true;
    await clickIn(talvio, window, tab, 700, 400);
    return false;
  }, { what: `${tab} to have the focus`, interval: 200 });
}

// Clicks a button of `tab`'s page as a person does: once the page shows it
// drawn and listening, and again when nothing follows in a few seconds (a
// click that came before the window was ready to take it).
async function clickButton(window, tab, x, y, taken, what) {
  await waitFor(() => talvio.eval(tab, "return document.body.dataset.ready === '1'"), { what: `${tab}'s page drawn` });
  for (let tries = 1; ; tries++) {
    await clickIn(talvio, window, tab, x, y);
    try {
      return await waitFor(taken, { what, timeout: 4000 });
    } catch (error) {
      if (tries === 4) throw error;
      await focusPage(window, tab);
    }
  }
}

// The player's button, clicked as a person does: the engine fills the screen
// with the window and the page's element fills the window.
async function enterPageFullScreen(window, tab) {
  await focusPage(window, tab);
  await clickButton(window, tab, 100, 80, () => talvio.eval(tab, "return document.fullscreenElement !== null"),
                    `${tab}'s page to take the click`);
  let seen;
  await waitFor(async () => {
    const w = await talvio.window(window);
    const view = await viewOf(window, tab);
    const element = await talvio.eval(tab, "return [document.fullscreenElement?.id ?? null, document.hasFocus()]");
    seen = { w, view, element, state: (await chromeOf(window)).fullScreen };
    return w.fullscreen && seen.state === "page" && view.width === 1920 && element[0] === "player";
  }, { what: `${tab} in full screen` }).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The engine finishes its full screen over a while after a close: the program
// must still be running and answering through all of it.
async function staysUp(ms = 4000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    assert.ok((await talvio.windows()).some((w) => w.label === "main"));
    assert.equal(await talvio.eval("main", "return 6 * 7"), 42);
    await sleep(100);
  }
  assert.equal(talvio.child.signalCode, null, "the program was not ended by a signal");
  assert.equal(talvio.child.exitCode, null, "the program is still running");
}

// What is left of a window whose page's full screen ended, by a close or,
// as in Chromium, by another tab coming to the front: out of full screen, its
// 44 px bar back and `tab` in front below it.
async function barBack(window, tab) {
  let seen;
  await waitFor(async () => {
    const w = await talvio.window(window);
    const bar = await viewOf(window, `${window}-bar`);
    const shown = await viewOf(window, tab);
    const active = (await talvio.invoke(`${window}-bar`, "chrome_tabs")).ok.find((t) => t.active)?.label;
    seen = { w, bar, shown, active, state: (await chromeOf(window)).fullScreen };
    return !w.fullscreen && seen.state === "none" && bar.visible && bar.height === 44 && shown.visible &&
      shown.y === 44 && active === tab;
  }, { what: `${window} back from full screen with ${tab} in front`, timeout: 8000 }).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
}

// A tool window on the player page and a second tab, the player in front
// and in its own full screen.
async function playerInFullScreen(id, otherPath) {
  const { window, tab } = await openPlayer(id);
  const other = await addTab(window, otherPath);
  await talvio.invoke(`${window}-bar`, "chrome_tab_activate", { label: tab });
  await enterPageFullScreen(window, tab);
  return { window, tab, other };
}

async function otherTabInFront(window, tab, other) {
  press("ctrl+Tab");
  await waitFor(async () => (await viewOf(window, other)).visible && !(await viewOf(window, tab)).visible,
                { what: "the other tab in front" });
}

// The pop-up's tab, once `opener`'s page has opened one and it is in front.
function popupTab(window, opener) {
  return waitFor(async () => {
    const list = (await talvio.invoke(`${window}-bar`, "chrome_tabs")).ok;
    return list.length === 2 && list.find((t) => t.active && t.label !== opener)?.label;
  }, { what: "the pop-up's tab" });
}

test("ctrl+w on the tab in full screen closes it; the window comes back with its other tab", async () => {
  const { window, tab, other } = await playerInFullScreen("a", "/a");
  press("ctrl+w");
  await waitFor(async () => !(await tabLabels(window)).includes(tab), { what: "the tab to close" });
  await staysUp();
  assert.equal(await talvio.eval(other, "return document.title"), "Page A");
  await barBack(window, other);
});

test("ctrl+tab away from the tab in full screen, back, and ctrl+w closes it", async () => {
  const { window, tab, other } = await playerInFullScreen("b", "/b");
  await otherTabInFront(window, tab, other);
  press("ctrl+Tab");
  await waitFor(async () => (await viewOf(window, tab)).visible, { what: "the full-screen tab in front again" });
  press("ctrl+w");
  await waitFor(async () => !(await tabLabels(window)).includes(tab), { what: "the tab to close" });
  await staysUp();
  await barBack(window, other);
});

test("a tab in full screen closed while another tab is in front", async () => {
  const { window, tab, other } = await playerInFullScreen("c", "/c");
  await otherTabInFront(window, tab, other);
  // As the tab's close button in the bar does.
  assert.deepEqual(await talvio.invoke(`${window}-bar`, "chrome_tab_close", { label: tab }), { ok: null });
  await waitFor(async () => !(await tabLabels(window)).includes(tab), { what: "the tab to close" });
  await staysUp();
  await barBack(window, other);
});

test("alt+f4 on a tool window whose page is in full screen closes the window", async () => {
  const { window, tab } = await openPlayer("d");
  await enterPageFullScreen(window, tab);
  press("alt+F4");
  await waitFor(async () => !(await talvio.window(window)), { what: "the window to go" });
  await staysUp();
  // Nothing of it lingers: a new window for the same tool opens and plays.
  const again = await openPlayer("d");
  await enterPageFullScreen(again.window, again.tab);
  press("Escape");
  await barBack(again.window, again.tab);
});

// A tool window on the opener page whose button opened the player in a
// pop-up, which shares the opener's web process; `prepare` runs in the pop-up
// before its page fills the screen.
async function popupPlayerInFullScreen(id, prepare = async () => {}) {
  const { window, tab } = await openPlayer(id);
  await talvio.invoke(`${window}-bar`, "chrome_site_nav", { action: "go", url: site.url("/opener") });
  await talvio.waitForPage(tab, site.url("/opener"));
  await focusPage(window, tab);
  await clickButton(window, tab, 100, 50, () => talvio.eval(tab, "return window.player !== undefined"),
                    "the opener to take the click");
  const popup = await popupTab(window, tab);
  await talvio.waitForPage(popup, site.url("/video"));
  await prepare(popup);
  await enterPageFullScreen(window, popup);
  return { window, tab, popup };
}

test("ctrl+w on a pop-up in full screen, whose opener's tab shares its web process, leaves the opener working", async () => {
  const { window, tab, popup } = await popupPlayerInFullScreen("e", async (popup) => {
    assert.equal(await talvio.eval(popup, "return window.opener !== null"), true);
  });
  press("ctrl+w");
  await waitFor(async () => !(await tabLabels(window)).includes(popup), { what: "the pop-up's tab to close" });
  await staysUp();
  await barBack(window, tab);
  // The opener's page is the same page, not a new one after an ended process.
  assert.equal(await talvio.eval(tab, "return typeof window.player"), "object");
  // Its view does go, a while later.
  await waitFor(async () => !(await viewOf(window, popup)), { what: "the pop-up's view to go" });
});

// A closing view whose process other pages share goes once the engine has
// closed its page; a page that asks to be left open is not asked about it.
test("a pop-up in full screen that asks to stay open still goes when ctrl+w closes its tab, asking nothing", async () => {
  const { window, tab, popup } = await popupPlayerInFullScreen("h", (popup) => talvio.eval(popup, `
    window.addEventListener("beforeunload", (event) => {
      event.preventDefault();
      event.returnValue = "stay";
    }); return true`));
  press("ctrl+w");
  await waitFor(async () => !(await tabLabels(window)).includes(popup), { what: "the pop-up's tab to close" });
  await barBack(window, tab);
  await waitFor(async () => !(await viewOf(window, popup)), { what: "the pop-up's view to go" });
  assert.equal(await talvio.eval(tab, "return typeof window.player"), "object");
  await staysUp(1000);
});

for (const key of ["ctrl+Tab", "ctrl+Page_Down", "ctrl+2"]) {
  test(`${key} away from a page in full screen ends its full screen and shows the bar`, async () => {
    const { window, tab, other } = await playerInFullScreen("f", "/a");
    press(key);
    await barBack(window, other);
    assert.equal(await talvio.eval(other, "return document.title"), "Page A");
    press("ctrl+1");
    await barBack(window, tab);
    assert.equal(await talvio.eval(tab, "return document.fullscreenElement"), null);
    // Nothing is left to end: Escape changes nothing, F11 fills the screen
    // with the window and leaves it again.
    press("Escape");
    await sleep(500);
    await barBack(window, tab);
    press("F11");
    await waitFor(async () => (await talvio.window(window)).fullscreen && (await chromeOf(window)).fullScreen === "window",
                  { what: "F11's full screen" });
    press("F11");
    await barBack(window, tab);
    assert.equal(await talvio.eval(tab, "return document.fullscreenElement"), null);
    await staysUp(1000);
  });
}

test("a pop-up that comes to the front ends its opener's full screen", async () => {
  const { window, tab } = await openPlayer("g");
  // The player's button opens a pop-up once the page fills the screen.
  await talvio.eval(tab, `document.getElementById("full").addEventListener("click", () => {
      if (document.fullscreenElement) window.player = window.open("/a", "_blank");
    }); return true`);
  await enterPageFullScreen(window, tab);
  await clickButton(window, tab, 100, 80, () => talvio.eval(tab, "return window.player !== undefined"),
                    "the page in full screen to take the click");
  const popup = await popupTab(window, tab);
  await talvio.waitForPage(popup, site.url("/a"));
  await barBack(window, popup);
  press("ctrl+1");
  await barBack(window, tab);
  assert.equal(await talvio.eval(tab, "return document.fullscreenElement"), null);
  assert.equal(await talvio.eval(tab, "return typeof window.player"), "object");
  await staysUp(1000);
});
