"use strict";
// Tool windows on the real program: one profile per tool that keeps cookies
// and local storage across closing and restarting, the window list and
// switching, and ids or addresses that must leave nothing on disk.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { storedOnDisk } = require("./lib/disk");
const { startSite } = require("./lib/site");
const { PAGES } = require("./sites/links");

// Kept across restarts of the program: the profiles live here.
const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-tools-data-"));
let talvio;
let site;

async function start() {
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
}

before(async () => {
  site = await startSite(PAGES);
  await start();
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

const invoke = (view, name, args) => talvio.invoke(view, name, args);

// The application identifier names the application data folder.
const appData = () => path.join(dataHome, "app.talvio.Talvio");
const profiles = () => {
  const folder = path.join(appData(), "profiles");
  return fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
};

async function openTool(id, name = id.toUpperCase()) {
  const reply = await invoke("main", "open_tool_window", { tool: { id, name, url: site.url("/") } });
  assert.deepEqual(reply, { ok: null }, `open ${id}`);
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/"));
}

// The tool's window, opened now unless an earlier test left it open.
async function ensureTool(id) {
  if (!(await talvio.window(`tool-${id}`))) await openTool(id);
}

async function closeWindow(label) {
  await talvio.act(label, "close");
  await waitFor(async () => !(await talvio.window(label)), { what: `${label} to close` });
}

const storedIn = (id) => talvio.eval(`tool-${id}-tab-site-1`,
  "return { cookie: document.cookie, stored: localStorage.getItem('who') }");

test("two tools never share cookies or storage; a tool finds its own again after close and restart", async () => {
  await openTool("alpha");
  const win = await talvio.window("tool-alpha");
  assert.deepEqual([win.title, win.decorated, win.width, win.height], ["Talvio \u2014 ALPHA", false, 1200, 800]);
  await talvio.eval("tool-alpha-tab-site-1", `
    document.cookie = "who=alpha; max-age=86400; path=/";
    localStorage.setItem("who", "alpha");
    return true;`);
  await openTool("beta");
  assert.deepEqual(await storedIn("beta"), { cookie: "", stored: null });
  await talvio.eval("tool-beta-tab-site-1", `
    document.cookie = "who=beta; max-age=86400; path=/"; localStorage.setItem("who", "beta"); return true;`);
  assert.deepEqual(await storedIn("alpha"), { cookie: "who=alpha", stored: "alpha" });
  assert.deepEqual(profiles(), ["alpha", "beta"]);

  // The browser window's site tabs use the default profile: neither tool's.
  assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  assert.deepEqual(await talvio.eval("browser-tab-site-1",
    "return { cookie: document.cookie, stored: localStorage.getItem('who') }"), { cookie: "", stored: null });

  await closeWindow("tool-alpha");
  await openTool("alpha");
  assert.deepEqual(await storedIn("alpha"), { cookie: "who=alpha", stored: "alpha" });
  await talvio.eval("main", "localStorage.setItem('talvioE2E', 'kept-for-the-restart'); return true");

  // Restart on the same data folder once the engine has written that value to disk.
  await waitFor(() => storedOnDisk(path.join(appData(), "default-profile"), "kept-for-the-restart"),
                { what: "local storage on disk", timeout: 30000 });
  await talvio.close();
  for (const id of ["alpha", "beta"]) {
    assert.ok(fs.existsSync(path.join(appData(), "profiles", id, "cookies.sqlite")), `cookies of ${id} on disk`);
  }
  await start();
  assert.equal(await talvio.eval("main", "return localStorage.getItem('talvioE2E')"), "kept-for-the-restart");
  await openTool("alpha");
  await openTool("beta");
  assert.deepEqual(await storedIn("alpha"), { cookie: "who=alpha", stored: "alpha" });
  assert.deepEqual(await storedIn("beta"), { cookie: "who=beta", stored: "beta" });
  if (process.env.TALVIO_SCREENSHOT) {
    await talvio.eval("main", "return true");
    execFileSync("import", ["-window", "root", process.env.TALVIO_SCREENSHOT]);
  }
});

test("opening an open tool only brings it forward", async () => {
  await ensureTool("alpha");
  await talvio.act("tool-alpha", "minimize");
  await waitFor(async () => (await talvio.window("tool-alpha")).minimized, { what: "minimised" });
  const reply = await invoke("main", "open_tool_window", { tool: { id: "alpha", name: "Other", url: "nonsense" } });
  assert.deepEqual(reply, { ok: null });
  const win = await waitFor(async () => {
    const w = await talvio.window("tool-alpha");
    return !w.minimized && w;
  }, { what: "restored" });
  assert.equal(win.title, "Talvio \u2014 ALPHA");
  assert.deepEqual((await talvio.views("tool-alpha")).map((v) => v.label), ["tool-alpha-bar", "tool-alpha-tab-site-1"]);
});

test("refused ids and addresses leave nothing on disk", async () => {
  const before = profiles();
  const toolWindows = async () => (await talvio.windows()).map((w) => w.label).filter((l) => l.startsWith("tool-")).sort();
  const windowsBefore = await toolWindows();
  const charset = "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'.";
  const home = "The tool id would give the tool's tabs a home tab's label.";
  const cases = [
    [{ id: "../escape", name: "x", url: site.url("/") }, charset],
    [{ id: "a/b", name: "x", url: site.url("/") }, charset],
    [{ id: "a\\b", name: "x", url: site.url("/") }, charset],
    [{ id: "a\u0000b", name: "x", url: site.url("/") }, charset],
    [{ id: "x".repeat(10 * 1024), name: "x", url: site.url("/") }, charset],
    [{ id: "x-tab-home-1", name: "x", url: site.url("/") }, home],
    [{ id: "tab-home-1", name: "x", url: site.url("/") }, home],
    [{ id: "", name: "x", url: site.url("/") }, "The tool id is empty."],
    [{ id: "fresh", name: "x", url: "127.0.0.1" }, "'127.0.0.1' is not a valid URL (relative URL without a base)."],
    [{ id: "fresh", name: "x", url: "file:///etc/passwd" },
      "Refusing to open 'file:///etc/passwd': only http and https links are allowed here, not 'file:'."],
  ];
  for (const [tool, error] of cases) {
    assert.deepEqual(await invoke("main", "open_tool_window", { tool }), { rejected: error });
  }
  assert.deepEqual(await invoke("main", "open_tool_window", { tool: { id: "x", name: "x" } }),
                   { rejected: "open_tool_window: missing required argument 'tool.url'" });
  assert.deepEqual(profiles(), before);
  assert.ok(!fs.existsSync(path.join(appData(), "escape")));
  assert.deepEqual(await toolWindows(), windowsBefore);
});

test("the window list shows the others' windows in label order; focus_window switches", async () => {
  await ensureTool("alpha");
  await ensureTool("beta");
  assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  // Each entry carries its front tab's title once the page has given it.
  const list = await waitFor(async () => {
    const reply = await invoke("main", "list_open_windows");
    return reply.ok?.every((e) => e.title !== "") && reply;
  }, { what: "the pages' titles in the list" });
  const TITLE = "Test site home";
  assert.deepEqual(list.ok, [
    { label: "browser", displayName: "Browser", kind: "browser", asleep: false, activity: "idle", title: TITLE },
    { label: "tool-alpha", displayName: "ALPHA", kind: "tool", asleep: false, activity: "idle", title: TITLE },
    { label: "tool-beta", displayName: "BETA", kind: "tool", asleep: false, activity: "idle", title: TITLE },
  ]);
  // From a home tab of the browser window the browser itself is left out.
  const home = (await invoke("browser-bar", "chrome_tab_new", { kind: "home" })).ok;
  await talvio.waitForPage(home, "talvio://localhost/index.html");
  assert.deepEqual((await invoke(home, "list_open_windows")).ok.map((e) => e.label), ["tool-alpha", "tool-beta"]);

  await talvio.act("tool-beta", "minimize");
  await waitFor(async () => (await talvio.window("tool-beta")).minimized, { what: "minimised" });
  assert.deepEqual(await invoke("main", "focus_window", { label: "tool-beta" }), { ok: null });
  await waitFor(async () => {
    const w = await talvio.window("tool-beta");
    return !w.minimized && w.focused;
  }, { what: "tool-beta in front" });
  assert.deepEqual(await invoke("main", "focus_window", { label: "main" }), { rejected: "not a switchable window" });
  assert.deepEqual(await invoke("main", "focus_window", { label: "tool-gone" }), { rejected: "window not found" });
});
