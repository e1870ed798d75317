"use strict";
// Sleeping tools on the real program, with a one-second sleep delay: an
// unseen tool window's site processes end, and with them its profile's
// network process, and its tabs stay listed; showing
// it loads the page again in the same profile, logged in and scrolled where
// it was; a tab playing sound or holding the microphone stays awake; the
// person's "Put to sleep now" and "Keep awake"; the window lists mark it.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { engineProcesses, started, running } = require("./lib/engine");
const { clickIn, focusWindow, press, xdotool } = require("./lib/keys");
const { PAGES } = require("./sites/sleepy");
const { restingPlace } = require("./lib/dashboard_clicks");

// Kept across a restart: the state file with the Keep awake choice.
const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-sleep-data-"));
let talvio;
let site;

const start = async () => {
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome, TALVIO_SLEEP_DELAY: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
};

before(async () => {
  site = await startSite(PAGES);
  await start();
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

async function openTool(id, page) {
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id, name: `Tool ${id}`, url: site.url(page) } });
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url(page));
  await talvio.waitForPage(`tool-${id}-bar`, "talvio://localhost/chrome_bar.html");
}

const chromeState = async () => (await talvio.request({ op: "state" })).chrome;
const tabsOf = async (window) => (await chromeState())[window].tabs;
const tabOf = async (window, label) => (await tabsOf(window)).find((tab) => tab.label === label);
const asleep = async (window, label) => (await tabOf(window, label)).asleep;

async function minimise(window) {
  await talvio.act(window, "minimize");
  await waitFor(async () => (await talvio.window(window)).minimized, { what: `${window} minimised` });
}

// The web and network processes a step started, once its pages have loaded.
async function processesOf(step) {
  const before = engineProcesses(talvio.child.pid);
  await step();
  return started(before, engineProcesses(talvio.child.pid));
}

test("an unseen tool window sleeps, its profile's processes end, and it comes back where it was, logged in", async () => {
  const opened = await processesOf(() => openTool("sleepy", "/long"));
  const first = opened.web;
  // The tool's own profile: its network process came with the window.
  assert.equal(opened.network.length, 1, JSON.stringify(opened));
  const bar = "tool-sleepy-bar";
  const one = "tool-sleepy-tab-site-1";
  await talvio.eval(one, `document.cookie = "login=yes; max-age=86400; path=/"; location.href = "/long?2"; return 1`);
  await talvio.waitForPage(one, site.url("/long?2"));
  await talvio.eval(one, "window.scrollTo(0, 1500); return 1");
  const second = (await processesOf(async () => {
    const added = await talvio.invoke(bar, "chrome_tab_new", { kind: "site", url: site.url("/second") });
    assert.ok("ok" in added, JSON.stringify(added));
    await talvio.waitForPage("tool-sleepy-tab-site-2", site.url("/second"));
  })).web;
  assert.ok(first.length >= 1 && second.length >= 1, JSON.stringify({ first, second }));

  await minimise("tool-sleepy");
  await waitFor(async () => (await tabsOf("tool-sleepy")).every((tab) => tab.asleep), { what: "both tabs asleep" });
  await waitFor(() => [...first, ...second].every((pid) => !running(pid)), { what: "their web processes to end" });
  // With every tab asleep nothing holds the profile: its network process ends too.
  await waitFor(() => !running(opened.network[0]), { what: "the profile's network process to end" });
  const tabs = await tabsOf("tool-sleepy");
  assert.deepEqual(tabs.map((tab) => [tab.label, tab.title, tab.url]), [
    [one, "Long page", site.url("/long?2")],
    ["tool-sleepy-tab-site-2", "Second", site.url("/second")],
  ]);
  assert.equal(tabs[0].scroll.y, 1500);
  assert.deepEqual(tabs[0].history, { back: 1, forward: 0 });
  const barTabs = (await talvio.invoke(bar, "chrome_tabs")).ok;
  assert.deepEqual(barTabs.map((tab) => [tab.url, tab.asleep]), [[site.url("/long?2"), true], [site.url("/second"), true]]);

  // Shown again: the tab in front loads again, with the profile's cookie.
  // (The engine loads a history entry as it does going back: from its cache
  // when the site allows it.)
  const served = site.requests.length;
  const sleeping = engineProcesses(talvio.child.pid);
  await talvio.act("tool-sleepy", "restore");
  await waitFor(async () => !(await asleep("tool-sleepy", "tool-sleepy-tab-site-2")), { what: "the front tab awake" });
  await waitFor(() => {
    const woke = started(sleeping, engineProcesses(talvio.child.pid));
    return woke.web.length === 1 && woke.network.length === 1;
  }, { what: "one new web process and the profile's network process" });
  await waitFor(() => talvio.eval("tool-sleepy-tab-site-2",
    `return document.readyState === "complete" && document.title === "Second"`), { what: "the page drawn again" });
  assert.equal(await talvio.eval("tool-sleepy-tab-site-2", "return document.cookie"), "login=yes");
  assert.equal(await asleep("tool-sleepy", one), true, "the tab behind stays asleep");
  assert.ok(!site.requests.slice(served).includes("/long?2"));

  // Switching to it wakes it: same history, scrolled back.
  assert.deepEqual(await talvio.invoke(bar, "chrome_tab_activate", { label: one }), { ok: null });
  await talvio.waitForPage(one, site.url("/long?2"));
  await waitFor(() => talvio.eval(one, "return window.scrollY === 1500"), { what: "the old scroll position" });
  assert.equal(await talvio.eval(one, "return document.cookie"), "login=yes");
  assert.equal(await talvio.eval(one, "return history.length"), 2);
  // Its history came back with it: Back, as a person presses it, goes to
  // the page it came from.
  await focusWindow(talvio, "tool-sleepy");
  press("alt+Left");
  // The whole address: "/long" is also the start of the page it leaves.
  const back = await waitFor(() => talvio.eval(one, `return document.readyState === "complete" &&
    location.href === ${JSON.stringify(site.url("/long"))} && document.cookie`), { what: "the page before" });
  assert.equal(back, "login=yes");
  await talvio.act("tool-sleepy", "close");
  await waitFor(async () => !(await talvio.window("tool-sleepy")), { what: "the window to close" });
});

test("an address given to a sleeping tab loads there, in its profile and after its history", async () => {
  const opened = await processesOf(() => openTool("typed", "/second"));
  const tab = "tool-typed-tab-site-1";
  await talvio.eval(tab, `document.cookie = "login=typed; max-age=86400; path=/"; return 1`);
  await minimise("tool-typed");
  await waitFor(async () => (await tabsOf("tool-typed")).every((t) => t.asleep), { what: "the tab asleep" });
  await waitFor(() => !running(opened.network[0]), { what: "the profile's network process to end" });

  // The bar's address field sends this for the tab in front.
  const reply = await talvio.invoke("tool-typed-bar", "chrome_site_nav", { action: "go", url: site.url("/long") });
  assert.deepEqual(reply, { ok: null });
  const page = await waitFor(() => talvio.eval(tab, `return document.readyState === "complete" &&
    location.href === ${JSON.stringify(site.url("/long"))} && [document.cookie, history.length]`), { what: "the address loaded" });
  assert.deepEqual(page, ["login=typed", 2]);
  assert.equal((await tabsOf("tool-typed"))[0].asleep, false);
  await talvio.act("tool-typed", "close");
  await waitFor(async () => !(await talvio.window("tool-typed")), { what: "the window to close" });
});

test("a tab playing sound or holding the microphone stays awake", async () => {
  await openTool("radio", "/audio");
  // Sound starts from a click, as the engine lets pages play only then.
  await focusWindow(talvio, "tool-radio");
  await clickIn(talvio, "tool-radio", "tool-radio-tab-site-1", 100, 100);
  await waitFor(() => talvio.eval("tool-radio-tab-site-1", "return window.playing === true"), { what: "the sound" });
  await openTool("caller", "/mic");
  await talvio.eval("tool-caller-tab-site-1", "window.call(); return 1");
  await waitFor(async () => (await talvio.request({ op: "permission_questions" })).some((q) => q.pending),
                { what: "the microphone question" });
  await talvio.request({ op: "permission_answer", allow: true });
  await waitFor(() => talvio.eval("tool-caller-tab-site-1", "return window.calling === true"), { what: "the call" });
  // Minimised last and sorted last, so that once it sleeps the others were
  // looked at past their delay.
  await openTool("zquiet", "/second");

  await minimise("tool-radio");
  await minimise("tool-caller");
  await minimise("tool-zquiet");
  await waitFor(() => asleep("tool-zquiet", "tool-zquiet-tab-site-1"), { what: "the quiet tool asleep" });
  assert.equal(await asleep("tool-radio", "tool-radio-tab-site-1"), false);
  assert.equal(await asleep("tool-caller", "tool-caller-tab-site-1"), false);
  assert.equal(await talvio.eval("tool-radio-tab-site-1", "return window.playing"), true);
  assert.equal(await talvio.eval("tool-caller-tab-site-1", "return window.calling"), true);
  for (const id of ["radio", "caller", "zquiet"]) await talvio.act(`tool-${id}`, "close");
});

test("Put to sleep now, from a tab's menu in the top bar", async () => {
  await openTool("menu", "/second");
  const bar = "tool-menu-bar";
  const added = await talvio.invoke(bar, "chrome_tab_new", { kind: "site", url: site.url("/long") });
  assert.ok("ok" in added, JSON.stringify(added));
  await talvio.waitForPage("tool-menu-tab-site-2", site.url("/long"));
  await talvio.act("tool-menu", "focus");
  await waitFor(async () => (await talvio.window("tool-menu")).focused, { what: "the window focused" });
  // Measured once the bar shows both tabs, the new one in front.
  await waitFor(() => talvio.eval(bar,
    `return document.querySelector('.tab.active[data-label="tool-menu-tab-site-2"]') !== null`), { what: "the bar's tabs" });
  const box = await talvio.eval(bar, `
    const r = document.querySelector('.tab[data-label="tool-menu-tab-site-1"]').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  await clickIn(talvio, "tool-menu", bar, box.x, box.y, 3);
  const item = await waitFor(() => talvio.eval(bar, `
    const b = document.querySelector('#tabMenu:not([hidden]) button');
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return { text: b.textContent, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`),
  { what: "the tab menu" });
  assert.equal(item.text, "☾Put to sleep now");
  await clickIn(talvio, "tool-menu", bar, item.x, item.y);
  await waitFor(() => asleep("tool-menu", "tool-menu-tab-site-1"), { what: "the tab asleep" });
  assert.equal(await asleep("tool-menu", "tool-menu-tab-site-2"), false, "the tab in front stays awake");
  await waitFor(() => talvio.eval(bar,
    `return document.querySelector('.tab[data-label="tool-menu-tab-site-1"]').classList.contains("asleep")`),
  { what: "the bar's mark" });
  await talvio.act("tool-menu", "close");
});

test("the window strip and the Windows view list a sleeping window", async () => {
  await openTool("listed", "/second");
  await minimise("tool-listed");
  await waitFor(() => asleep("tool-listed", "tool-listed-tab-site-1"), { what: "the tool asleep" });
  const pill = await waitFor(() => talvio.eval("main", `
    const pill = [...document.querySelectorAll(".window-switcher-tab")].find((p) => p.textContent.includes("Tool listed"));
    return pill && pill.classList.contains("asleep") ? pill.textContent : null;`), { what: "the sleeping pill" });
  assert.equal(pill, "Tool listed☾");
  assert.deepEqual(await talvio.invoke("main", "open_panel", { kind: "windows", anchor: "top" }), { ok: null });
  const row = await waitFor(() => talvio.eval("panel", `
    const row = document.querySelector('.window-row[data-label="tool-listed"]');
    return row && row.classList.contains("asleep") ? row.textContent : null;`), { what: "the sleeping row" });
  assert.equal(row, "Tool listed☾ AsleepTool");
  // Switching from the list wakes it.
  await talvio.eval("panel", `document.querySelector('.window-row[data-label="tool-listed"]').click(); return 1`);
  await waitFor(async () => !(await asleep("tool-listed", "tool-listed-tab-site-1")), { what: "the tool awake" });
  await talvio.act("tool-listed", "close");
});

test("Keep awake, chosen on a tile, keeps an unseen tool awake, also after a restart", async () => {
  // A first start greets the person first; "Get Started" clears the way.
  await focusWindow(talvio, "main");
  const welcome = await waitFor(() => talvio.eval("main", `
    const b = document.querySelector("#welcomeModal.show #welcomeModalClose");
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`), { what: "the welcome" });
  await clickIn(talvio, "main", "main", welcome.x, welcome.y);
  await waitFor(() => talvio.eval("main", `return !document.querySelector("#welcomeModal.show")`),
                { what: "the welcome closed" });
  // The tile menu of the first default tool, ChatGPT, with the pointer. The
  // dashboard may still be laying itself out after the welcome: the button is
  // clicked where it has come to rest, and again should the click have landed
  // before it did.
  const findItem = () => talvio.eval("main", `
    const row = [...document.querySelectorAll("#contextMenu.show .context-menu-item")]
      .find((r) => r.textContent.includes("Keep awake"));
    if (!row) return null;
    const r = row.getBoundingClientRect();
    return { checked: row.getAttribute("aria-checked"), x: Math.round(r.left + 20), y: Math.round(r.top + r.height / 2) };`);
  let item = null;
  for (let attempt = 1; attempt <= 3 && !item; attempt++) {
    const more = await restingPlace(talvio, "main", `
      const tile = [...document.querySelectorAll(".tool-box")].find((t) => t.textContent.includes("ChatGPT"));
      const button = tile && tile.querySelector(".context-menu-btn");
      if (!button) return null;
      button.scrollIntoView({ block: "center" });
      const r = button.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, "the ChatGPT tile");
    await clickIn(talvio, "main", "main", more.x, more.y);
    item = await waitFor(findItem, { what: "the Keep awake item", timeout: 5000 }).catch(() => null);
  }
  assert.ok(item, "the tile menu with Keep awake opened");
  assert.equal(item.checked, "false");
  await clickIn(talvio, "main", "main", item.x, item.y);
  const stateFile = path.join(dataHome, "app.talvio.Talvio", "store", "app_state.json");
  await waitFor(() => fs.existsSync(stateFile) && JSON.parse(fs.readFileSync(stateFile, "utf8")).keepAwake?.chatgpt === true,
                { what: "the choice saved" });

  await talvio.close();
  await start();
  await openTool("chatgpt", "/second");
  await openTool("control", "/second");
  await minimise("tool-chatgpt");
  await minimise("tool-control");
  // Minimised after it and sorted after it: once this sleeps, it was looked at.
  await waitFor(() => asleep("tool-control", "tool-control-tab-site-1"), { what: "the control tool asleep" });
  assert.equal(await asleep("tool-chatgpt", "tool-chatgpt-tab-site-1"), false);
  assert.equal(JSON.parse(fs.readFileSync(stateFile, "utf8")).keepAwake.chatgpt, true);
  xdotool("mousemove", 0, 0);
});
