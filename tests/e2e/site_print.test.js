"use strict";
// Pages that call print() in a loop. Without a click none of them opens a
// print dialog, and the program goes on answering. After a click its tab gets
// one dialog, modal to nothing: other windows take clicks and keys meanwhile,
// the page's further print() calls are turned away, and Ctrl+W on its tab
// closes the tab and the dialog. After each Cancel the next dialog waits for
// a quiet time that doubles; Ctrl+W in the dialog closes its tab too. The
// person's Ctrl+P still prints, to a file here. In a tool window, the browser
// window and a pop-up alike; every window closes with its dialog open, and
// the program quits when asked.
const { test, before, after } = require("node:test");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow, press, typeText, xdotool } = require("./lib/keys");

const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="margin: 0; font: 16px sans-serif">${body}</body></html>`;
// print() twenty times a turn, every few milliseconds, from the moment it has
// loaded; it counts the calls that came back, and the presses it saw.
const LOOP = page("Loop", `<div style="position: fixed; inset: 0"></div><script>
  window.calls = 0;
  window.presses = 0;
  addEventListener("mousedown", () => window.presses++, true);
  addEventListener("keydown", () => window.presses++, true);
  function loop() {
    for (let i = 0; i < 20; i++) {
      print();
      window.calls++;
    }
    setTimeout(loop, 5);
  }
  addEventListener("load", () => setTimeout(loop, 0));
</script>`);
const OPENER = page("Opener", `<button id="open" style="position: absolute; left: 0; top: 0; width: 200px; height: 60px"
  onclick="window.open('/loop', '_blank')">open</button>`);
const FIELD = page("Notes", `<input id="field" style="position: absolute; left: 20px; top: 20px; width: 300px; height: 40px">`);

const NOTES = "tool-notes";
const NOTES_TAB = "tool-notes-tab-site-1";
const INKWELL = "tool-inkwell";
const INKWELL_TAB = "tool-inkwell-tab-site-1";
const QUIET = "too soon after the last Cancel";
const IGNORED_OPEN = "a print dialog of the tab is open";
const NO_GESTURE = "not from a click or key press";

let talvio;
let site;
// Where the print dialog's Print to File puts its file: a folder of this test's own.
const folders = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-print-"));
const documents = path.join(folders, "documents");
before(async () => {
  site = await startSite({ "/loop": LOOP, "/opener": OPENER, "/field": FIELD });
  fs.mkdirSync(documents);
  fs.mkdirSync(path.join(folders, "config"));
  fs.writeFileSync(path.join(folders, "config", "user-dirs.dirs"),
                   `XDG_DOWNLOAD_DIR="$HOME/Downloads"\nXDG_DOCUMENTS_DIR=${JSON.stringify(documents)}\n`);
  talvio = await launch({ env: { XDG_CONFIG_HOME: path.join(folders, "config") } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the windows that are clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_tool_window", { tool: { id: "notes", name: "Notes", url: site.url("/field") } }),
                   { ok: null });
  await talvio.waitForPage(NOTES_TAB, site.url("/field"));
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/field") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/field"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  // Side by side, dialogs included, so that every click lands where it is aimed.
  await place(NOTES, { x: 960, y: 0, width: 760, height: 400 });
  await place("browser", { x: 0, y: 300, width: 900, height: 700 });
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(folders, { recursive: true, force: true });
});

async function place(label, { x, y, width, height }) {
  await talvio.act(label, "resize", { width, height });
  await talvio.act(label, "move", { x, y });
  await waitFor(async () => {
    const w = await talvio.window(label);
    return w.x === x && w.y === y && w.width === width && w.height === height;
  }, { what: `${label} in its place` });
}

// A page blocked in the engine's own dialog never answers: give up on it.
const soon = (promise, what) => Promise.race([promise, new Promise((resolve, reject) =>
  setTimeout(() => reject(new Error(`no answer from ${what}`)), 15000))]);
const evalIn = (view, js) => soon(talvio.eval(view, js), view);
const dialogs = () => soon(talvio.request({ op: "print_dialogs" }), "print_dialogs");
const openDialogs = async () => (await dialogs()).filter((d) => d.open);
const verdicts = async (view) => (await soon(talvio.request({ op: "print_requests" }), "print_requests"))[view] || {};
const count = async (view, verdict) => (await verdicts(view))[verdict] || 0;
const tabs = async (bar) => (await talvio.invoke(bar, "chrome_tabs")).ok;
// The X windows titled as the print dialog, as the window system has them.
function printWindows() {
  try {
    return xdotool("search", "--onlyvisible", "--name", "^Print$").trim().split("\n").filter(Boolean);
  } catch {
    return [];  // xdotool fails when it finds none
  }
}

// Waits until the page of `view` has made `more` print() calls beyond now.
async function morePrints(view, more) {
  const from = await evalIn(view, "return window.calls");
  await waitFor(async () => (await evalIn(view, "return window.calls")) >= from + more,
                { what: `${more} more print() calls in ${view}` });
}

async function openTab(url) {
  const before = await tabs("browser-bar");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url }), { ok: null });
  const list = await waitFor(async () => {
    const now = await tabs("browser-bar");
    return now.length > before.length && now;
  }, { what: "the new tab" });
  const label = list.find((t) => !before.some((b) => b.label === t.label)).label;
  await talvio.waitForPage(label, url);
  return label;
}

// A click near the bottom right corner of the view, away from the dialog in
// the middle of the window; waits until the page has seen it.
async function clickPage(window, view) {
  await focusWindow(talvio, window);
  const presses = await evalIn(view, "return window.presses");
  const box = (await talvio.views(window)).find((v) => v.label === view);
  await clickIn(talvio, window, view, box.width - 30, box.height - 30);
  await waitFor(async () => (await evalIn(view, "return window.presses")) > presses, { what: `the click in ${view}` });
}

const dialogOf = async (view) => (await openDialogs()).filter((d) => d.view === view);
const waitForDialog = (view) => waitFor(async () => {
  const open = await dialogOf(view);
  return open.length > 0 && open;
}, { what: `a print dialog for ${view}` });

test("a print() loop without a click opens no dialog, and the program goes on answering", async () => {
  const tab = await openTab(site.url("/loop"));
  await morePrints(tab, 500);
  assert.deepEqual(await dialogs(), []);
  assert.deepEqual(printWindows(), []);
  assert.ok((await count(tab, NO_GESTURE)) >= 500, JSON.stringify(await verdicts(tab)));
  // The dashboard's bridge and the window list answer.
  const listed = (await talvio.invoke("main", "list_open_windows")).ok;
  assert.ok(Array.isArray(listed) && listed.length > 0, JSON.stringify(listed));
  assert.ok((await talvio.windows()).some((w) => w.label === "browser"));
});

test("after a click one dialog, modal to nothing; elsewhere keys land; Ctrl+W on its tab closes tab and dialog", async () => {
  const tab = (await tabs("browser-bar")).find((t) => t.active).label;
  assert.equal(await evalIn(tab, "return location.pathname"), "/loop");
  await clickPage("browser", tab);
  const [shown] = await waitForDialog(tab);
  assert.deepEqual(shown, { view: tab, window: "browser", byPerson: false, open: true, modal: false });
  const [x11] = await waitFor(() => printWindows().length > 0 && printWindows(), { what: "the dialog on screen" });
  assert.doesNotMatch(execFileSync("xprop", ["-id", x11, "_NET_WM_STATE"]).toString(), /_NET_WM_STATE_MODAL/);
  // The loop goes on; its calls are turned away while the dialog is open.
  await morePrints(tab, 300);
  assert.ok((await count(tab, IGNORED_OPEN)) >= 300, JSON.stringify(await verdicts(tab)));
  assert.equal((await dialogs()).length, 1);

  // Another window takes a click and keys, the dashboard's bridge answers.
  await focusWindow(talvio, NOTES);
  await clickIn(talvio, NOTES, NOTES_TAB, 100, 40);
  await waitFor(async () => (await evalIn(NOTES_TAB, "return document.activeElement.id")) === "field",
                { what: "the field to take the click" });
  typeText("typed while printing");
  await waitFor(async () => (await evalIn(NOTES_TAB, "return document.getElementById('field').value")) ===
                "typed while printing", { what: "the keys in the other window's field" });
  assert.ok(Array.isArray((await talvio.invoke("main", "list_open_windows")).ok));

  // Back to the tab, as a person: a click on it, then Ctrl+W.
  await clickPage("browser", tab);
  press("ctrl+w");
  await waitFor(async () => !(await tabs("browser-bar")).some((t) => t.label === tab), { what: "the tab to close" });
  await waitFor(async () => (await openDialogs()).length === 0, { what: "its dialog to go" });
  await waitFor(() => printWindows().length === 0, { what: "the dialog off the screen" });
  assert.ok((await tabs("browser-bar")).length >= 1, "the window keeps its other tab");
});

// A click in the page, then as many of its print() calls as it takes for the
// decision to have seen them: a dialog, or one more call held back as too soon.
async function clickExpecting(tab, outcome) {
  const quiet = await count(tab, QUIET);
  await clickPage("browser", tab);
  if (outcome === "shown") {
    await waitForDialog(tab);
    return;
  }
  await waitFor(async () => (await count(tab, QUIET)) > quiet, { what: "a print() held back as too soon" });
  await morePrints(tab, 100);
  assert.deepEqual(await dialogOf(tab), [], "no dialog in the quiet time");
}

async function cancel(tab) {
  await soon(talvio.request({ op: "print_dialog_cancel", view: tab }), "print_dialog_cancel");
  await waitFor(async () => (await dialogOf(tab)).length === 0, { what: "the cancelled dialog to go" });
}

test("after each Cancel the page's next dialog waits for a quiet time that doubles; Ctrl+P is the person's", async () => {
  const tab = await openTab(site.url("/loop"));
  const at = (ms) => soon(talvio.request({ op: "print_clock", ms: 1e9 + ms }), "print_clock");
  try {
    await at(0);
    await clickExpecting(tab, "shown");
    await cancel(tab);
    await clickExpecting(tab, "quiet");
    await at(1999);
    await clickExpecting(tab, "quiet");
    await at(2000);
    await clickExpecting(tab, "shown");
    await cancel(tab);  // the second Cancel: four seconds
    await at(5999);
    await clickExpecting(tab, "quiet");
    await at(6000);
    await clickExpecting(tab, "shown");
    await cancel(tab);  // the third: eight seconds
    await at(6001);
    await clickExpecting(tab, "quiet");
    // The person's own print is no page's: it shows in the quiet time.
    press("ctrl+p");
    const [mine] = await waitForDialog(tab);
    assert.equal(mine.byPerson, true);
  } finally {
    await soon(talvio.request({ op: "print_clock", ms: null }), "print_clock");
  }
  // Ctrl+W in the dialog itself is the window's: the tab closes, the dialog with it.
  const [id] = await waitFor(() => printWindows().length > 0 && printWindows(), { what: "the dialog on screen" });
  xdotool("windowactivate", "--sync", id);
  press("ctrl+w");
  await waitFor(async () => !(await tabs("browser-bar")).some((t) => t.label === tab), { what: "the tab to close" });
  await waitFor(async () => (await dialogOf(tab)).length === 0 && printWindows().length === 0, { what: "its dialog to go" });
});

test("Ctrl+P opens the person's print dialog, and Print in it writes the page to a file", async () => {
  const tab = "browser-tab-site-1";
  await talvio.invoke("browser-bar", "chrome_tab_activate", { label: tab });
  await focusWindow(talvio, "browser");
  press("ctrl+p");
  const [mine] = await waitForDialog(tab);
  assert.equal(mine.byPerson, true);
  // As a person: into the dialog, the one printer (Print to File) chosen, Print.
  await waitFor(async () => {
    if ((await dialogOf(tab)).length === 0) return true;
    const [id] = printWindows();
    if (id) {
      xdotool("windowactivate", "--sync", id);
      press("Down");
      press("Return");
    }
    return false;
  }, { what: "Print pressed in the dialog", interval: 500 });
  const file = path.join(documents, "output.pdf");
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 1000 &&
                fs.readFileSync(file, "latin1").includes("/Title (Notes)"), { what: "the printed page in its file" });
  assert.equal(fs.readFileSync(file, "latin1").slice(0, 5), "%PDF-");
});

test("a tool window closed after a Cancel and opened again starts afresh: a click there shows a dialog at once", async () => {
  const open = async () => {
    assert.deepEqual(await talvio.invoke("main", "open_tool_window", { tool: { id: "quill", name: "Quill", url: site.url("/loop") } }),
                     { ok: null });
    await talvio.waitForPage("tool-quill-tab-site-1", site.url("/loop"));
    await place("tool-quill", { x: 960, y: 460, width: 900, height: 600 });
  };
  await open();
  await clickPage("tool-quill", "tool-quill-tab-site-1");
  await waitForDialog("tool-quill-tab-site-1");
  await cancel("tool-quill-tab-site-1");
  await talvio.act("tool-quill", "close");
  await waitFor(async () => !(await talvio.windows()).some((w) => w.label === "tool-quill"), { what: "it to close" });
  await open();  // a tab of the same label as the one before
  const quiet = await count("tool-quill-tab-site-1", QUIET);
  await clickPage("tool-quill", "tool-quill-tab-site-1");
  await waitForDialog("tool-quill-tab-site-1");
  assert.equal(await count("tool-quill-tab-site-1", QUIET), quiet);
  await cancel("tool-quill-tab-site-1");
  await talvio.act("tool-quill", "close");
  await waitFor(async () => !(await talvio.windows()).some((w) => w.label === "tool-quill"), { what: "it to close again" });
});

test("print loops in a tool window and a pop-up: a dialog each after a click in it; every window closes; quit", async () => {
  assert.deepEqual(await talvio.invoke("main", "open_tool_window", { tool: { id: "inkwell", name: "Inkwell", url: site.url("/loop") } }),
                   { ok: null });
  await talvio.waitForPage(INKWELL_TAB, site.url("/loop"));
  await place(INKWELL, { x: 960, y: 460, width: 900, height: 600 });
  await morePrints(INKWELL_TAB, 300);
  assert.deepEqual(await dialogOf(INKWELL_TAB), []);
  await clickPage(INKWELL, INKWELL_TAB);
  const [tool] = await waitForDialog(INKWELL_TAB);
  assert.equal(tool.window, INKWELL);
  assert.equal(tool.modal, false);

  // A pop-up the opener's click opened has had no click of its own.
  const opener = await openTab(site.url("/opener"));
  const before = await tabs("browser-bar");
  await focusWindow(talvio, "browser");
  await clickIn(talvio, "browser", opener, 100, 30);
  const popup = await waitFor(async () => {
    const now = await tabs("browser-bar");
    const added = now.find((t) => !before.some((b) => b.label === t.label));
    return added && added.label;
  }, { what: "the pop-up's tab" });
  await talvio.waitForPage(popup, site.url("/loop"));
  await morePrints(popup, 300);
  assert.deepEqual(await dialogOf(popup), []);
  assert.deepEqual(await dialogOf(opener), []);
  await clickPage("browser", popup);
  const [shown] = await waitForDialog(popup);
  assert.equal(shown.window, "browser");
  assert.equal((await openDialogs()).length, 2);

  // Each window closes as its close button closes it, its dialog with it.
  for (const [window, view] of [[INKWELL, INKWELL_TAB], ["browser", popup]]) {
    await talvio.act(window, "close");
    await waitFor(async () => !(await talvio.windows()).some((w) => w.label === window), { what: `${window} to close` });
    await waitFor(async () => (await dialogOf(view)).length === 0, { what: `the dialog of ${window} to go` });
  }
  await waitFor(() => printWindows().length === 0, { what: "no dialog left on the screen" });
  await talvio.act(NOTES, "close");
  await waitFor(async () => !(await talvio.windows()).some((w) => w.label === NOTES), { what: "the notes window to close" });

  talvio.send({ op: "quit" }).catch(() => {});
  const exit = await Promise.race([talvio.exited, new Promise((resolve) => setTimeout(() => resolve("still running"), 20000))]);
  assert.deepEqual(exit, { code: 0, signal: null });
});
