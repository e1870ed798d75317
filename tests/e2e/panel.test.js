"use strict";
// The panel and the top bar on the real program: the bar's Notes and Currency
// buttons open, switch and close the panel under the window's top right; a
// lost focus hides it; the tab strip follows tabs opened from the dashboard;
// the window buttons act on the window.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const page = (title) => `<!doctype html><title>${title}</title><p>${title}</p>`;

let talvio;
let site;
// Every test works on the browser window made here, with the first site's tab.
before(async () => {
  site = await startSite({ "/one": page("First site"), "/two": page("Second site"), "/three": page("Third site") });
  talvio = await launch();
  await pageLoaded("main", "talvio://localhost/index.html");
  assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/one") }), { ok: null });
  await pageLoaded("browser-bar", "talvio://localhost/chrome_bar.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const invoke = (view, name, args) => talvio.invoke(view, name, args);

// A first page load can take long on a busy machine: wait generously.
function pageLoaded(view, prefix) {
  return waitFor(async () => {
    const [state, href] = await talvio.eval(view, "return [document.readyState, location.href]");
    return state === "complete" && href.startsWith(prefix);
  }, { what: `page of ${view}`, timeout: 60000 });
}

const click = (view, id) => talvio.eval(view, `document.getElementById(${JSON.stringify(id)}).click(); return null`);
const panelState = async () => (await talvio.request({ op: "state" })).panel;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const threads = async () => (await talvio.request({ op: "state" })).threads;

async function waitForPanel(visible) {
  return waitFor(async () => {
    const panel = await talvio.window("panel");
    return panel && panel.visible === visible && panel;
  }, { what: `the panel to be ${visible ? "shown" : "hidden"}` });
}

// The bar's tab strip: one entry per tab, in order, with the active one marked.
function strip(window) {
  return talvio.eval(`${window}-bar`, `
    return [...document.querySelectorAll("#tabs .tab")].map((t) => ({
      label: t.dataset.label, title: t.querySelector(".tab-title").textContent, active: t.classList.contains("active"),
    }));`);
}

// The panel window exists (it is made on first use) and is hidden.
async function panelMadeAndHidden() {
  if (!(await talvio.window("panel"))) {
    await click("browser-bar", "notesBtn");
    await waitForPanel(true);
    await pageLoaded("panel", "talvio://localhost/panel.html");
  }
  if ((await talvio.window("panel")).visible) {
    assert.deepEqual(await invoke("panel", "close_panel"), { ok: null });
    await waitForPanel(false);
  }
}

// From now on the panel page keeps the events it hears in window.__seen.
async function recordPanelEvents() {
  await pageLoaded("panel", "talvio://localhost/panel.html");
  await talvio.eval("panel", `
    window.__seen = [];
    if (!window.__recording) {
      window.__recording = true;
      for (const name of ["panel-show", "panel-hidden"]) {
        window.__TALVIO__.event.listen(name, (message) => window.__seen.push(message));
      }
    }
    return null`);
}

test("the bar's tab strip follows tabs opened from the dashboard", async () => {
  await waitFor(async () => (await strip("browser"))[0]?.title === "First site", { what: "the first tab's title" });

  for (const path of ["/two", "/three"]) {
    assert.deepEqual(await invoke("main", "open_browser", { url: site.url(path) }), { ok: null });
  }
  const expected = [
    { label: "browser-tab-site-1", title: "First site", active: false },
    { label: "browser-tab-site-2", title: "Second site", active: false },
    { label: "browser-tab-site-3", title: "Third site", active: true },
  ];
  let last;
  await waitFor(async () => JSON.stringify(last = await strip("browser")) === JSON.stringify(expected),
                { what: "the strip to show three tabs", timeout: 30000 }).catch((error) => {
    assert.deepEqual(last, expected, error.message);
  });
});

test("Notes opens the panel under the window's top right; Notes again closes it", async () => {
  await talvio.act("browser", "focus");
  const clickedAt = Date.now();
  await click("browser-bar", "notesBtn");
  await waitForPanel(true);
  const browser = await talvio.window("browser");
  // The window manager may report the new window at 0,0 until it has placed it.
  const spot = [browser.x + browser.width - 6 - 380, browser.y + 52];
  let panel;
  await waitFor(async () => {
    panel = await talvio.window("panel");
    return panel.x === spot[0] && panel.y === spot[1];
  }, { what: "the panel to be placed", timeout: 5000 }).catch(() => {});
  assert.equal(panel.scale, 1);
  assert.deepEqual([panel.width, panel.height], [380, 580]);
  assert.equal(panel.x, browser.x + browser.width - 6 - 380, "6 px in from the right edge");
  assert.equal(panel.y, browser.y + 52, "52 px down");
  assert.equal(panel.title, "Talvio panel");
  assert.equal(panel.decorated, false);
  assert.equal(panel.keepAbove, true);
  assert.equal(panel.skipTaskbar, true);
  const [view] = await talvio.views("panel");
  assert.equal(view.uri, "talvio://localhost/panel.html?kind=notes&from=browser");
  const state = await panelState();
  assert.deepEqual(state, {
    kind: "notes", opener: "browser", visible: true, shownAt: state.shownAt, blurHiddenKind: "", blurHiddenAt: 0,
  });
  assert.ok(state.shownAt >= clickedAt && state.shownAt <= Date.now(), `shown at ${state.shownAt}, clicked ${clickedAt}`);

  await recordPanelEvents();
  await click("browser-bar", "notesBtn");
  await waitForPanel(false);
  assert.equal((await panelState()).visible, false);
  assert.equal((await panelState()).blurHiddenKind, "", "closed by the button, not by a lost focus");
  assert.deepEqual(await talvio.eval("panel", "return window.__seen"), [{ event: "panel-hidden", payload: null }]);
});

test("Currency resizes the open panel to 380 x 440 and its page hears panel-show", async () => {
  await panelMadeAndHidden();
  await click("browser-bar", "notesBtn");
  await waitForPanel(true);
  await recordPanelEvents();
  await click("browser-bar", "fxBtn");
  await waitFor(async () => {
    const panel = await talvio.window("panel");
    return panel.visible && panel.width === 380 && panel.height === 440;
  }, { what: "the panel at 380 x 440" });
  assert.equal((await panelState()).kind, "fx");
  assert.deepEqual(await talvio.eval("panel", "return window.__seen"),
                   [{ event: "panel-show", payload: { kind: "fx", from: "browser" } }]);
  assert.equal((await talvio.views("panel"))[0].uri, "talvio://localhost/panel.html?kind=notes&from=browser",
               "the page is not reloaded");
  // The panel page's own close button path: close_panel from the panel.
  assert.deepEqual(await invoke("panel", "close_panel"), { ok: null });
  await waitForPanel(false);
  assert.deepEqual(await invoke("panel", "close_panel"), { ok: null });
  assert.deepEqual(await talvio.eval("panel", "return window.__seen"), [
    { event: "panel-show", payload: { kind: "fx", from: "browser" } },
    { event: "panel-hidden", payload: null },
  ], "a second close sends nothing more");
});

test("losing the focus hides the panel as a blur hide", async () => {
  await panelMadeAndHidden();
  await click("browser-bar", "notesBtn");
  await waitForPanel(true);
  // A panel shown a moment ago stays through a focus loss (the unit tests
  // cover that guard with a set clock), so the focus goes back and forth until
  // a loss hides it. Each round waits for the focus watcher to finish.
  await waitFor(async () => {
    await talvio.act("panel", "focus");
    await waitFor(async () => (await talvio.window("panel")).focused, { what: "the panel to take the focus" });
    await talvio.act("browser", "focus");
    await waitFor(async () => !(await talvio.window("panel")).focused, { what: "the panel to lose the focus" });
    await waitFor(async () => (await threads()).focusWatch === 0, { what: "the focus watcher to finish" });
    return !(await talvio.window("panel")).visible;
  }, { what: "a focus loss to hide the panel", interval: 0 });
  const state = await panelState();
  assert.equal(state.visible, false);
  assert.equal(state.blurHiddenKind, "notes");
  assert.ok(state.blurHiddenAt >= state.shownAt, JSON.stringify(state));
});

test("open_panel refuses unknown kinds and anchors; the panel's own page cannot open it", async () => {
  assert.deepEqual(await invoke("browser-bar", "open_panel", { kind: "Notes", anchor: "top" }),
                   { rejected: "open_panel: unknown panel kind" });
  assert.deepEqual(await invoke("browser-bar", "open_panel", { kind: "notes", anchor: "left" }),
                   { rejected: "open_panel: unknown anchor" });
  await panelMadeAndHidden();
  assert.deepEqual(await invoke("panel", "open_panel", { kind: "notes", anchor: "top" }),
                   { rejected: "command 'open_panel' is not allowed for this page" });
  assert.equal((await talvio.window("panel")).visible, false);
});

test("the window buttons minimise, maximise and close the window", async () => {
  await click("browser-bar", "minBtn");
  await waitFor(async () => (await talvio.window("browser")).minimized, { what: "the minimised window" });
  await talvio.act("browser", "restore");
  await waitFor(async () => !(await talvio.window("browser")).minimized, { what: "the restored window" });

  await click("browser-bar", "maxBtn");
  await waitFor(async () => (await talvio.window("browser")).maximized, { what: "the maximised window" });
  await click("browser-bar", "maxBtn");
  await waitFor(async () => !(await talvio.window("browser")).maximized, { what: "the window back to its size" });

  await click("browser-bar", "closeBtn").catch(() => {});  // the page may go before it answers
  await waitFor(async () => !(await talvio.window("browser")), { what: "the window to close" });
  assert.equal((await talvio.request({ op: "state" })).chrome.browser, undefined);
});

test("the program ends with its last window even though the hidden panel remains", async () => {
  await panelMadeAndHidden();
  if (await talvio.window("browser")) await talvio.act("browser", "close");
  await waitFor(async () => !(await talvio.window("browser")), { what: "the browser window to close" });
  await talvio.act("main", "close");
  const exit = await Promise.race([talvio.exited, sleep(10000).then(() => "still running")]);
  assert.deepEqual(exit, { code: 0, signal: null });
});
