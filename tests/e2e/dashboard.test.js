"use strict";
// The dashboard in the real program: the state file it writes on first start,
// a tool tile that asks the native side for the tool's own window, and a
// second dashboard (a home tab) that picks up rows added in the main window.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { PAGES } = require("./sites/links");

const CATALOG = JSON.parse(fs.readFileSync(path.join(__dirname, "../../frontend/categories.json"), "utf8"));
const catalogRecord = (id) => CATALOG.find((record) => record.id === id);

let talvio;

before(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
});

const invoke = (view, name, args) => talvio.invoke(view, name, args);

const stateFile = () => path.join(talvio.dataHome, "app.talvio.Talvio", "store", "app_state.json");
const readState = () => JSON.parse(fs.readFileSync(stateFile(), "utf8"));

// The dashboard has drawn both panels: tiles on the left, rows on the right.
const panelsDrawn = (view) => talvio.eval(view, `
  return document.querySelectorAll('#categoriesContainer .tool-box').length > 0 &&
         document.querySelectorAll('#favoritesContainer .favorite-slot.filled').length > 0;`);

test("first start writes the default state to the state file", async () => {
  await waitFor(() => panelsDrawn("main"), { what: "both panels" });
  const state = await waitFor(() => fs.existsSync(stateFile()) && readState().layout && readState(),
                              { what: "the state file" });
  assert.deepEqual(state.favorites, {});
  assert.equal(state.accent, "green-dark");
  assert.equal(state.revertedToLegacyFavorites, true);
  assert.equal(state.layout.v, 2);
  const names = (row) => row.slots.map((slot) => slot && slot.name);
  assert.equal(state.layout.left.length, 1);
  assert.equal(state.layout.left[0].name, "L.L.M (Large Language Models)");
  const defaultIds = ["chatgpt", "claude-ai", "gemini", "copilot", "z-ai"];
  assert.deepEqual(state.layout.left[0].slots.map((slot) => slot && slot.id), defaultIds);
  assert.deepEqual(names(state.layout.left[0]), defaultIds.map((id) => catalogRecord(id).name));
  assert.equal(state.layout.right.length, 1);
  assert.equal(state.layout.right[0].name, "Social");
  assert.deepEqual(names(state.layout.right[0]), ["YouTube", "Facebook", "Instagram", null, null]);
});

test("the ChatGPT tile opens tool window tool-chatgpt on the catalog address", async () => {
  await waitFor(() => panelsDrawn("main"), { what: "both panels" });
  const clicked = await talvio.eval("main", `
    const tile = [...document.querySelectorAll('#categoriesContainer .tool-box')]
      .find((box) => box.querySelector('.tool-name')?.textContent === 'ChatGPT');
    if (!tile) return false;
    tile.click();
    return true;`);
  assert.equal(clicked, true);
  const win = await waitFor(() => talvio.window("tool-chatgpt"), { what: "window tool-chatgpt" });
  assert.equal(win.title, "Talvio \u2014 ChatGPT");
  const expected = catalogRecord("chatgpt").url;
  const site = await waitFor(async () => (await talvio.views("tool-chatgpt")).find((v) => v.label.includes("-tab-site-")),
                             { what: "the tool's site tab" });
  assert.equal(site.label, "tool-chatgpt-tab-site-1");
  // The tab either still names the address or shows the engine's error page for it.
  assert.ok(site.uri === expected || site.uri.startsWith(expected), `site tab at ${site.uri}`);
  const host = new URL(expected).host;
  await waitFor(() => talvio.proxy.requests.some((line) => line.startsWith(`CONNECT ${host}:443 `)),
                { what: `a request for ${host} through the proxy` });
});

test("a home tab's dashboard sees a row added in the main window after its next load", async () => {
  await waitFor(() => panelsDrawn("main"), { what: "both panels" });
  // The browser window's top bar opens a home tab, as its "+" button does.
  const site = await startSite(PAGES);
  try {
    assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  } finally {
    await site.close();
  }
  await waitFor(() => talvio.window("browser"), { what: "the browser window" });
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  const homeView = (await invoke("browser-bar", "chrome_tab_new", { kind: "home", url: null })).ok;
  assert.match(homeView, /^browser-tab-home-\d+$/);
  await talvio.waitForPage(homeView, "talvio://localhost/index.html");
  await waitFor(() => panelsDrawn(homeView), { what: "the home tab's panels" });

  // Add a row in the main window the way a person does: name a ghost row.
  const rowName = "Added in main";
  await nameFirstGhostRow("main", rowName);
  await waitFor(() => readState().layout.left.some((row) => row.name === rowName), { what: "the row in the file" });

  // The home tab has not reloaded: its page still shows the old rows.
  assert.equal(await rowShown(homeView, rowName), false);
  await talvio.eval(homeView, "location.reload(); return true;");
  await talvio.waitForPage(homeView, "talvio://localhost/index.html");
  await waitFor(() => rowShown(homeView, rowName), { what: "the new row in the home tab" });
});

function rowShown(view, name) {
  return talvio.eval(view, `
    return [...document.querySelectorAll('#categoriesContainer [data-row-id] [role=textbox]')]
      .some((field) => field.textContent === ${JSON.stringify(name)});`);
}

// Types a name into the first ghost row of the left panel and leaves the field.
// As a person would: past the first start's welcome, which holds the focus while it shows.
async function nameFirstGhostRow(view, name) {
  const done = await talvio.eval(view, `
    const welcome = document.getElementById('welcomeModal');
    if (welcome && welcome.classList.contains('show')) document.getElementById('welcomeModalClose').click();
    const field = document.querySelector('#categoriesContainer .row-ghost [role=textbox]');
    if (!field) return false;
    field.focus();
    field.textContent = ${JSON.stringify(name)};
    field.blur();
    return true;`);
  assert.equal(done, true, "a ghost row to name");
}
