"use strict";
// The panel in the real program: a note typed into the panel reaches the state
// file after the save delay while the dashboard adds a row at the same time,
// and both changes are kept; the Currency view draws saved rates, and the
// Windows view switches to a tool window and closes the panel. Screenshots of
// the three views go to TALVIO_SCREENSHOT_DIR when set.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");

let talvio;

before(async () => {
  // Even the tool window's loopback site goes to the refusing proxy.
  talvio = await launch({ proxy: { direct: "" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
});

const stateFile = () => path.join(talvio.dataHome, "app.talvio.Talvio", "store", "app_state.json");
const readState = () => JSON.parse(fs.readFileSync(stateFile(), "utf8"));

async function screenshot(name) {
  const dir = process.env.TALVIO_SCREENSHOT_DIR;
  if (!dir) return;
  await new Promise((resolve) => setTimeout(resolve, 400)); // let the page paint
  const panel = await talvio.window("panel");
  const crop = `${panel.width}x${panel.height}+${panel.x}+${panel.y}`;
  execFileSync("import", ["-window", "root", "-crop", crop, path.join(dir, name)]);
}

function openPanel(kind) {
  return talvio.eval("main", `
    return await window.__TALVIO__.core.invoke('open_panel', { kind: ${JSON.stringify(kind)}, anchor: 'top' })
      .then(() => true, (e) => String(e));`);
}

async function panelView() {
  return waitFor(async () => (await talvio.views("panel").catch(() => []))[0]?.label, { what: "the panel's view" });
}

const shownView = (view) => talvio.eval(view, `
  return ['notesView', 'fxView', 'windowsView'].filter((id) => !document.getElementById(id).hidden);`);

test("a note typed in the panel and a row added in the dashboard are both kept", async () => {
  await waitFor(() => fs.existsSync(stateFile()) && readState().layout, { what: "the dashboard's first save" });
  assert.equal(await openPanel("notes"), true);
  const view = await panelView();
  await talvio.waitForPage(view, "talvio://localhost/panel.html");
  await waitFor(async () => (await shownView(view)).join() === "notesView", { what: "the Notes view" });
  await screenshot("e2e-panel-notes-empty.png");

  // Typing in the panel and naming a row in the dashboard, without waiting in between.
  const typed = talvio.eval(view, `
    document.getElementById('notesNewBtn').click();
    const title = document.getElementById('noteTitle');
    title.focus();
    document.execCommand('insertText', false, 'Buy milk');
    const body = document.getElementById('noteBody');
    body.focus();
    document.execCommand('insertText', false, 'and bread');
    return title.value + '|' + body.value;`);
  // As a person would: past the first start's welcome, which holds the focus while it shows.
  const named = talvio.eval("main", `
    const welcome = document.getElementById('welcomeModal');
    if (welcome && welcome.classList.contains('show')) document.getElementById('welcomeModalClose').click();
    const field = document.querySelector('#categoriesContainer .row-ghost [role=textbox]');
    if (!field) return false;
    field.focus();
    field.textContent = 'Added while noting';
    field.blur();
    return true;`);
  assert.deepEqual(await Promise.all([typed, named]), ["Buy milk|and bread", true]);

  const both = (state) => state.notes?.some((n) => n.text === "Buy milk\nand bread") &&
    state.layout.left.some((row) => row.name === "Added while noting");
  await waitFor(() => both(readState()), { what: "the note and the row in the state file" });
  await screenshot("e2e-panel-notes-editor.png");

  // Both windows save again: neither undoes the other's change.
  await talvio.eval(view, `
    document.getElementById('noteBody').focus();
    document.execCommand('insertText', false, ' and eggs');
    return true;`);
  await waitFor(() => readState().notes?.some((n) => n.text === "Buy milk\nand bread and eggs"),
                { what: "the longer note" });
  await talvio.eval("main", "document.querySelector('.accent-swatch[data-swatch=\"navy-light\"]')?.click(); return true;");
  await waitFor(() => readState().accent === "navy-light", { what: "the dashboard's next save" });
  const state = readState();
  assert.ok(both({ ...state, notes: state.notes.map((n) => ({ ...n, text: n.text.replace(" and eggs", "") })) }));
  assert.equal(state.notes.length, 1);
  assert.equal(state.notes[0].text, "Buy milk\nand bread and eggs");
});

test("Currency from saved rates; Windows switches to a tool window and closes the panel", async () => {
  // Rates saved a moment ago, written the way a page writes: nothing is fetched.
  const now = Date.now();
  const written = await talvio.eval("main", `
    const text = await window.__TALVIO__.core.invoke('store_read');
    const doc = JSON.parse(text);
    doc.fxCache = {
      prefs: { amount: '250', from: 'EUR', to: 'INR' },
      data: { source: 'er-api', base: 'USD', rates: { USD: 1, EUR: 0.92, INR: 83.12, GBP: 0.79 },
              fetchedAt: ${now}, providerUpdatedAt: ${now - 3600e3}, nextUpdateAt: ${now + 20 * 3600e3} },
      lastAttemptAt: ${now},
    };
    await window.__TALVIO__.core.invoke('store_write', { contents: JSON.stringify(doc), expected: text });
    return true;`);
  assert.equal(written, true);

  assert.equal(await openPanel("fx"), true);
  const view = await panelView();
  await waitFor(async () => (await shownView(view)).join() === "fxView", { what: "the Currency view" });
  const result = await waitFor(() => talvio.eval(view, "return document.getElementById('fxResult').textContent"),
                               { what: "a result" });
  // 250 EUR at 83.12 INR / 0.92 EUR per dollar, in whatever grouping the locale uses.
  assert.match(result, /^₹\s?22[,.\s\u202f\u00a0]?586[.,]96$/);
  await waitFor(async () => (await talvio.window("panel")).height === 440, { what: "the panel at the Currency height" });
  await screenshot("e2e-panel-fx.png");

  // A tool window to switch to; its site goes to the refusing proxy.
  const opened = await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke('open_tool_window',
      { tool: { id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' } }).then(() => true, (e) => String(e));`);
  assert.equal(opened, true);
  await waitFor(() => talvio.window("tool-chatgpt"), { what: "window tool-chatgpt" });

  assert.equal(await openPanel("windows"), true);
  await waitFor(async () => (await shownView(view)).join() === "windowsView", { what: "the Windows view" });
  const rows = await waitFor(() => talvio.eval(view, `
    const rows = [...document.querySelectorAll('#windowsList .window-row')];
    return rows.length ? rows.map((r) => [r.dataset.label, r.textContent]) : null;`), { what: "the window list" });
  assert.deepEqual(rows, [["tool-chatgpt", "ChatGPTTool"]]);
  await screenshot("e2e-panel-windows.png");

  await talvio.eval(view, "document.querySelector('#windowsList .window-row').click(); return true;");
  await waitFor(async () => (await talvio.window("panel")).visible === false, { what: "the panel to close" });
});
