"use strict";
// Custom-chrome windows on the real program: the browser window, its tabs,
// website requests for new windows, navigation, home and the user agent.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { PAGES } = require("./sites/links");

let talvio;
let site;
// What the first open_browser calls answered; every test starts from the
// browser window they make, with the site's home and its second page.
let opened;
before(async () => {
  site = await startSite(PAGES);
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  opened = [await invoke("main", "open_browser", { url: site.url("/") })];
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  opened.push(await invoke("main", "open_browser", { url: `  ${site.url("/second")}  ` }));
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  await talvio.waitForPage("browser-tab-site-2", site.url("/second"));
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const invoke = (view, name, args) => talvio.invoke(view, name, args);

async function chromeState() {
  return (await talvio.request({ op: "state" })).chrome;
}

async function tabs(window) {
  const reply = await invoke(`${window}-bar`, "chrome_tabs");
  assert.ok("ok" in reply, JSON.stringify(reply));
  return reply.ok;
}

const visibleTabs = async (window) =>
  (await talvio.views(window)).filter((v) => v.visible && v.label.includes("-tab-")).map((v) => v.label);

test("open_browser twice: one window, two site tabs, the second active and in front", async () => {
  assert.deepEqual(opened, [{ ok: null }, { ok: null }]);

  const browsers = (await talvio.windows()).filter((w) => w.label === "browser");
  assert.equal(browsers.length, 1);
  assert.equal(browsers[0].title, "Talvio");
  assert.equal(browsers[0].decorated, false);
  assert.deepEqual([browsers[0].width, browsers[0].height], [1200, 800]);
  const views = await talvio.views("browser");
  assert.deepEqual(views.map((v) => v.label), ["browser-bar", "browser-tab-site-1", "browser-tab-site-2"]);
  assert.deepEqual(await visibleTabs("browser"), ["browser-tab-site-2"]);
  const bar = views.find((v) => v.label === "browser-bar");
  assert.deepEqual([bar.x, bar.y, bar.width, bar.height], [0, 0, 1200, 44]);
  const second = views.find((v) => v.label === "browser-tab-site-2");
  assert.deepEqual([second.x, second.y, second.width, second.height], [0, 44, 1200, 756]);
  assert.equal((await chromeState()).browser.active, "browser-tab-site-2");

  await waitFor(async () => (await tabs("browser"))[1].title === "Second page", { what: "the tab's title" });
  assert.deepEqual(await tabs("browser"), [
    { label: "browser-tab-site-1", kind: "site", title: "Test site home", url: site.url("/"), active: false, asleep: false, activity: "idle" },
    { label: "browser-tab-site-2", kind: "site", title: "Second page", url: site.url("/second"), active: true, asleep: false, activity: "idle" },
  ]);
});

test("bad addresses are refused with their texts", async () => {
  const before = await tabs("browser");
  assert.deepEqual(await invoke("main", "open_browser", { url: "  example.com " }),
                   { rejected: "'example.com' is not a valid URL (relative URL without a base)." });
  assert.deepEqual(await invoke("main", "open_browser", { url: "ftp://127.0.0.1/" }), {
    rejected: "Refusing to open 'ftp://127.0.0.1/': only http and https links are allowed here, not 'ftp:'.",
  });
  assert.deepEqual(await invoke("browser-bar", "chrome_tab_new", { kind: "Site", url: site.url("/") }),
                   { rejected: "unknown tab kind" });
  assert.deepEqual(await invoke("browser-bar", "chrome_tab_new", { kind: "site", url: null }),
                   { rejected: "no address" });
  assert.deepEqual(await invoke("browser-bar", "chrome_tab_new", { kind: "site" }), { rejected: "no address" });
  assert.deepEqual(await invoke("browser-bar", "chrome_tabs", { ignored: 1 }), { ok: before });
  assert.deepEqual(await invoke("browser-bar", "chrome_tab_activate", { label: "browser-tab-site-99" }),
                   { rejected: "no such tab" });
  assert.deepEqual(await invoke("browser-bar", "chrome_tab_close", { label: "main" }), { rejected: "no such tab" });
  assert.deepEqual(await tabs("browser"), before);
});

test("a site tab names the engine truly, with the program's name and version; the top bar keeps the engine's own",
     async () => {
  const [agent, platform, vendor] = await talvio.eval("browser-tab-site-1",
    "return [navigator.userAgent, navigator.platform, navigator.vendor]");
  const engineOwn = await talvio.eval("browser-bar", "return navigator.userAgent");
  assert.equal(await talvio.eval("main", "return navigator.userAgent"), engineOwn);
  const { version } = require("../../package.json");
  // The engine's standard agent, the program named the engine's usual way after it.
  assert.equal(agent, `${engineOwn} Talvio/${version}`);
  // Agent, platform and vendor tell one story: WebKit on this system, no other browser.
  assert.equal(vendor, "Apple Computer, Inc.");
  assert.ok(agent.includes(`(X11; ${platform})`), `${agent} / ${platform}`);
  assert.match(agent, /AppleWebKit\/[\d.]+ \(KHTML, like Gecko\).* Safari\/[\d.]+/);
  assert.doesNotMatch(agent, /Windows|Chrome|Edg\//);
  // The site hears the same agent the page reports.
  assert.equal(await talvio.eval("browser-tab-site-1", "return (await fetch('/agent')).text()"), agent);
});

test("a target=_blank link opens a new active site tab; javascript: and ftp: ones open nothing", async () => {
  await invoke("browser-bar", "chrome_tab_activate", { label: "browser-tab-site-1" });
  const before = (await tabs("browser")).length;
  await talvio.eval("browser-tab-site-1", `document.getElementById("js").click();
                                            document.getElementById("ftp").click();`);
  await talvio.eval("browser-tab-site-1", `document.getElementById("blank").click();`);
  await waitFor(async () => (await tabs("browser")).length > before, { what: "a new tab" });
  // The clicks reach the program in order, so the javascript: and ftp: requests
  // were handed to their threads before the good one; once no such thread is
  // left running, no other tab can still appear.
  await waitFor(async () => (await talvio.request({ op: "state" })).threads.newWindow === 0,
                { what: "the new-window threads to finish" });
  const list = await tabs("browser");
  assert.equal(list.length, before + 1, JSON.stringify(list));
  const added = list[list.length - 1];
  assert.match(added.label, /^browser-tab-site-\d+$/);
  assert.equal(added.active, true);
  assert.deepEqual(await visibleTabs("browser"), [added.label]);
  await talvio.waitForPage(added.label, site.url("/second"));
});

test("chrome_site_nav: go, back, forward and reload act on the active site tab", async () => {
  const active = (await tabs("browser")).find((t) => t.active).label;
  const at = async () => talvio.eval(active, "return location.href");
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "go", url: ` ${site.url("/third")} ` }),
                   { ok: null });
  await waitFor(async () => (await at()) === site.url("/third"), { what: "go" });
  await talvio.waitForPage(active, site.url("/third"));
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "back" }), { ok: null });
  await waitFor(async () => (await at()) === site.url("/second"), { what: "back" });
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "forward" }), { ok: null });
  await waitFor(async () => (await at()) === site.url("/third"), { what: "forward" });
  await talvio.waitForPage(active, site.url("/third"));
  await talvio.eval(active, "window.beforeReload = true; return true");
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "reload" }), { ok: null });
  await waitFor(async () => (await talvio.eval(active, "return window.beforeReload === undefined")),
                { what: "reload" });
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "jump" }), { rejected: "unknown action" });
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "go" }),
                   { rejected: "No URL was provided." });
});

test("a home tab shows the dashboard; site navigation then refuses", async () => {
  const reply = await invoke("browser-bar", "chrome_tab_new", { kind: "home", url: null });
  assert.match(reply.ok, /^browser-tab-home-\d+$/);
  await talvio.waitForPage(reply.ok, "talvio://localhost/index.html");
  assert.deepEqual(await invoke("browser-bar", "chrome_site_nav", { action: "reload" }),
                   { rejected: "the active tab is not a website" });
  const home = (await tabs("browser")).find((t) => t.label === reply.ok);
  assert.deepEqual([home.kind, home.url, home.active], ["home", "", true]);
});

test("resizing lays out the bar and the tabs again", async () => {
  await talvio.act("browser", "resize", { width: 900, height: 500 });
  await waitFor(async () => {
    const views = await talvio.views("browser");
    return views.every((v) => v.width === 900) &&
      views.filter((v) => v.label.includes("-tab-")).every((v) => v.y === 44 && v.height === 456) &&
      views.find((v) => v.label === "browser-bar").height === 44;
  }, { what: "the new layout" });
});

test("chrome_home after the main window was closed makes it again and minimises the caller", async () => {
  await talvio.act("main", "close");
  await waitFor(async () => !(await talvio.window("main")), { what: "main to close" });
  assert.ok(await talvio.window("browser"), "the program runs on without its main window");
  assert.deepEqual(await invoke("browser-bar", "chrome_home"), { ok: null });
  const main = await waitFor(async () => {
    const w = await talvio.window("main");
    return w && w.visible && w;
  }, { what: "a new main window" });
  assert.deepEqual([main.width, main.height, main.title, main.decorated], [1440, 900, "Talvio Browser", true]);
  await waitFor(async () => (await talvio.window("browser")).minimized, { what: "the browser to minimise" });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});

test("closing the last tab closes the window and drops its entry", async () => {
  for (const tab of await tabs("browser")) {
    await invoke("browser-bar", "chrome_tab_close", { label: tab.label });
  }
  await waitFor(async () => !(await talvio.window("browser")), { what: "the browser window to close" });
  assert.equal((await chromeState()).browser, undefined);
  assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  assert.deepEqual((await chromeState()).browser.tabs.map((t) => t.label), ["browser-tab-site-1"]);
});
