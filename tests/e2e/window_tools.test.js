"use strict";
// Find in page, a page's own full screen, printing, spell checking and links
// opened in a new tab, in the real program with keys and pointer from xdotool.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { xdotool, press, typeText, focusWindow, clickIn } = require("./lib/keys");
const { PAGES } = require("./sites/window_tools");

let talvio;
let site;
before(async () => {
  site = await startSite(PAGES);
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/find") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/find"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const BAR = "browser-bar";
const state = async () => (await talvio.request({ op: "state" })).chrome.browser;
const viewOf = async (label) => (await talvio.views("browser")).find((v) => v.label === label);
const tabs = async () => (await talvio.invoke(BAR, "chrome_tabs")).ok;
const findCount = () => talvio.eval(BAR, "return document.getElementById('findCount').textContent");

async function focusPage(label) {
  await focusWindow(talvio, "browser");
  await waitFor(async () => {
    if (await talvio.eval(label, "return document.hasFocus()")) return true;
    await clickIn(talvio, "browser", label, 700, 400);
    return false;
  }, { what: "the page to have the focus", interval: 200 });
}

test("ctrl+f finds three matches: 1 of 3, Enter 2 of 3, Escape closes and clears", async () => {
  await focusPage("browser-tab-site-1");
  press("ctrl+f");
  await waitFor(() => talvio.eval(BAR, `return document.hasFocus() &&
      document.activeElement.id === "findText" && !document.getElementById("findBar").hidden`),
  { what: "the find field" });
  typeText("needle");
  await waitFor(async () => (await findCount()) === "1 of 3", { what: "1 of 3" });
  press("Return");
  await waitFor(async () => (await findCount()) === "2 of 3", { what: "2 of 3" });
  assert.deepEqual((await state()).find, { view: "browser-tab-site-1", text: "needle", index: 2, matches: 3 });
  press("shift+Return");
  await waitFor(async () => (await findCount()) === "1 of 3", { what: "back to 1 of 3" });
  press("F3");
  await waitFor(async () => (await findCount()) === "2 of 3", { what: "F3 to 2 of 3" });
  press("Escape");
  await waitFor(() => talvio.eval(BAR, "return document.getElementById('findBar').hidden"), { what: "the bar to close" });
  await waitFor(async () => (await state()).find.view === "", { what: "the search to end" });
  assert.equal(await findCount(), "");
});

test("a find for 10,000 characters or for nothing is harmless", async () => {
  await focusPage("browser-tab-site-1");
  press("ctrl+f");
  await waitFor(() => talvio.eval(BAR, "return document.activeElement.id === 'findText' && document.hasFocus()"),
                { what: "the find field" });
  await talvio.eval(BAR, `const field = document.getElementById("findText");
    field.value = "needle ".repeat(1429); field.dispatchEvent(new Event("input")); return true`);
  await waitFor(async () => (await findCount()) === "0 of 0", { what: "0 of 0 for the long text" });
  await talvio.eval(BAR, `const field = document.getElementById("findText");
    field.value = ""; field.dispatchEvent(new Event("input")); return true`);
  await waitFor(async () => (await findCount()) === "", { what: "nothing shown for nothing" });
  assert.equal((await state()).find.view, "");
  const reply = await talvio.invoke(BAR, "chrome_find", { action: "next", text: "" });
  assert.deepEqual(reply, { ok: { index: 0, matches: 0 } });
  press("Escape");
  assert.equal(await talvio.eval("browser-tab-site-1", "return document.title"), "Find", "the page is unharmed");
});

test("a page's full-screen request hides the bar; Escape brings back the 44 px bar and the tab below", async () => {
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/video") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/video"));
  await focusWindow(talvio, "browser");
  await clickIn(talvio, "browser", "browser-tab-site-1", 100, 80);  // the player's button: a real click
  await waitFor(async () => {
    const w = await talvio.window("browser");
    const bar = await viewOf(BAR);
    const tab = await viewOf("browser-tab-site-1");
    return w.fullscreen && !bar.visible && tab.x === 0 && tab.y === 0 && tab.width === 1920 && tab.height === 1080;
  }, { what: "the page alone on the screen" });
  assert.equal((await state()).fullScreen, "page");
  press("Escape");
  await waitFor(async () => {
    const w = await talvio.window("browser");
    const bar = await viewOf(BAR);
    const tab = await viewOf("browser-tab-site-1");
    return !w.fullscreen && w.width === 1200 && w.height === 800 && bar.visible && bar.height === 44 &&
      tab.y === 44 && tab.height === 756;
  }, { what: "the window as it was" });
  assert.equal((await state()).fullScreen, "none");
  await waitFor(async () => (await talvio.eval("browser-tab-site-1", "return [innerWidth, innerHeight]")).join() ===
                "1200,756", { what: "the page's viewport back" });

  // F11 ends a page's full screen too, whatever the page's scripts say.
  await talvio.eval("browser-tab-site-1", "document.exitFullscreen = () => Promise.resolve(); return true");
  await clickIn(talvio, "browser", "browser-tab-site-1", 100, 80);
  await waitFor(async () => (await state()).fullScreen === "page", { what: "full screen again" });
  press("F11");
  await waitFor(async () => (await state()).fullScreen === "none" && !(await talvio.window("browser")).fullscreen,
                { what: "F11 to leave" });
  assert.equal((await viewOf(BAR)).visible, true);
});

test("ctrl+p opens the system print dialog for the page", async () => {
  await focusPage("browser-tab-site-1");
  press("ctrl+p");
  const dialog = await waitFor(() => {
    try {
      return xdotool("search", "--onlyvisible", "--name", "^Print$").trim().split("\n")[0];
    } catch {
      return null;  // none yet
    }
  }, { what: "the print dialog" });
  xdotool("windowactivate", "--sync", dialog);
  press("Escape");
  await waitFor(() => {
    try {
      xdotool("search", "--onlyvisible", "--name", "^Print$");
      return false;
    } catch {
      return true;
    }
  }, { what: "the dialog to close" });
  assert.equal(await talvio.eval("browser-tab-site-1", "return document.title"), "Video");
});

test("spell checking marks a misspelt word: the context menu offers corrections", async () => {
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/type") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/type"));
  await focusWindow(talvio, "browser");
  await clickIn(talvio, "browser", "browser-tab-site-1", 300, 100);
  await waitFor(() => talvio.eval("browser-tab-site-1", "return document.activeElement.id === 'box'"),
                { what: "the text field's focus" });
  typeText("Thiss ");
  await waitFor(() => talvio.eval("browser-tab-site-1", "return document.getElementById('box').value.includes('Thiss ')"),
                { what: "the typing" });
  const menusBefore = (await talvio.request({ op: "context_menus" })).length;
  await talvio.eval("browser-tab-site-1", "document.getElementById('box').setSelectionRange(2, 2); return true");
  const box = await talvio.eval("browser-tab-site-1", `const r = document.getElementById("box").getBoundingClientRect();
    return [r.left, r.top]`);
  await clickIn(talvio, "browser", "browser-tab-site-1", Math.round(box[0] + 25), Math.round(box[1] + 16), 3);
  const menu = await waitFor(async () => {
    const menus = await talvio.request({ op: "context_menus" });
    return menus.length > menusBefore && menus[menus.length - 1];
  }, { what: "the context menu" });
  press("Escape");
  assert.equal(menu.view, "browser-tab-site-1");
  assert.ok(menu.entries.includes("This"), JSON.stringify(menu.entries));
  assert.ok(menu.entries.some((e) => /ignore spelling/i.test(e.replace(/_/g, ""))), JSON.stringify(menu.entries));
});

test("links: the context menu opens one in a new tab of this window and copies its address, and offers nothing else", async () => {
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/links") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/links"));
  await focusWindow(talvio, "browser");
  const linkAt = async (id) => talvio.eval("browser-tab-site-1", `const r = document.getElementById(${JSON.stringify(id)})
    .getBoundingClientRect(); return [Math.round(r.left + 10), Math.round(r.top + r.height / 2)]`);
  const menus = async () => talvio.request({ op: "context_menus" });
  const before = (await tabs()).length;

  const [x, y] = await linkAt("link");
  const count = (await menus()).length;
  await clickIn(talvio, "browser", "browser-tab-site-1", x, y, 3);
  const menu = await waitFor(async () => {
    const all = await menus();
    return all.length > count && all[all.length - 1];
  }, { what: "the link's menu" });
  assert.equal(menu.entries[0], "Open link in new tab");
  assert.ok(menu.entries.includes("Copy link address"), JSON.stringify(menu.entries));
  for (const entry of menu.entries) {
    assert.doesNotMatch(entry.replace(/_/g, ""), /window|download|open link$|inspect/i, JSON.stringify(menu.entries));
  }
  press("Down");
  press("Return");
  const opened = await waitFor(async () => {
    const list = await tabs();
    return list.length === before + 1 && list[list.length - 1];
  }, { what: "a new tab" });
  assert.equal(opened.active, false, "it opens behind the page");
  assert.equal((await tabs()).find((t) => t.active).label, "browser-tab-site-1");
  await waitFor(async () => (await viewOf(opened.label)).uri === site.url("/b"), { what: "the link's page" });
  assert.equal((await viewOf(opened.label)).visible, false);
  await talvio.invoke(BAR, "chrome_tab_close", { label: opened.label });
});

test("middle-click opens a link behind the page; file:, local-page and scripted clicks open nothing", async () => {
  await focusWindow(talvio, "browser");
  const before = (await tabs()).length;
  const at = async (id) => talvio.eval("browser-tab-site-1", `const r = document.getElementById(${JSON.stringify(id)})
    .getBoundingClientRect(); return [Math.round(r.left + 10), Math.round(r.top + r.height / 2)]`);
  // Attacks first: a script's own "middle click" (no new tab; the page may
  // only follow the link itself, as it always could)…
  await talvio.eval("browser-tab-site-1", `document.getElementById("link").dispatchEvent(
    new MouseEvent("click", { button: 1, bubbles: true, cancelable: true })); return true`);
  await talvio.waitForPage("browser-tab-site-1", site.url("/b"));
  await talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/links") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/links"));
  // …and links the tab machinery refuses.
  for (const id of ["file", "local"]) {
    const [x, y] = await at(id);
    await clickIn(talvio, "browser", "browser-tab-site-1", x, y, 2);
  }
  // Then the real one; once its tab is there the others had their chance.
  const [x, y] = await at("link");
  await clickIn(talvio, "browser", "browser-tab-site-1", x, y, 2);
  const opened = await waitFor(async () => {
    const list = await tabs();
    return list.length > before && list;
  }, { what: "the middle-clicked link's tab" });
  assert.equal(opened.length, before + 1, JSON.stringify(opened));
  const added = opened[opened.length - 1];
  assert.equal(added.active, false);
  await waitFor(async () => (await viewOf(added.label)).uri === site.url("/b"), { what: "its page" });
  assert.equal(await talvio.eval("browser-tab-site-1", "return location.pathname"), "/links", "the page stayed");
});
