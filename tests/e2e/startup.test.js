"use strict";
// The program starts with its main window and ends with its last window.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

let talvio;
let site;
before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Plain site</title><p>site</p>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

test("the main window shows index.html at 1440 x 900 with the native frame", async () => {
  const main = await waitFor(async () => {
    const w = await talvio.window("main");
    return w && w.visible && w;
  }, { what: "a visible main window" });
  assert.equal(main.title, "Talvio Browser");
  assert.equal(main.width, 1440);
  assert.equal(main.height, 900);
  assert.equal(main.decorated, true);
  const views = await talvio.views("main");
  assert.deepEqual(views.map((v) => [v.label, v.uri, v.width, v.height]),
                   [["main", "talvio://localhost/index.html", 1440, 900]]);

  // The window manager draws a title bar around it (once it has taken the window in).
  const id = execFileSync("xdotool", ["search", "--name", "^Talvio Browser$"]).toString().trim().split("\n")[0];
  const extents = await waitFor(() => {
    const text = execFileSync("xprop", ["-id", id, "_NET_FRAME_EXTENTS"]).toString();
    return text.includes("=") && text;
  }, { what: "the window manager's frame" });
  const [, , top] = extents.split("=")[1].split(",").map(Number);
  assert.ok(top > 0, `frame extents: ${extents}`);
});

test("a first start asks no outside host for anything: both default rows draw built-in icons", async () => {
  // Every icon of the drawn rows has loaded or failed, so any request one made
  // has reached the recording proxy by now.
  const icons = await waitFor(() => talvio.eval("main", `
    const imgs = [...document.querySelectorAll('#categoriesContainer img, #favoritesContainer img')];
    const drawn = document.querySelectorAll('#favoritesContainer .favorite-slot.filled').length === 3;
    return drawn && imgs.length > 0 && imgs.every((img) => img.complete) && imgs.map((img) => img.src);`),
  { what: "the default rows' icons" });
  assert.ok(icons.every((src) => src.startsWith("talvio://localhost/favicons/")), icons.join("\n"));
  assert.deepEqual(talvio.proxy.requests, []);
});

// Types `key` (an xdotool key name) into the window titled `title` as a
// person would, once it is the active window, and waits until the page of
// view `view` has seen it as `seen` (the page's name of the key).
async function typeInto(view, title, key, seen = key) {
  await talvio.eval(view, "window.keysSeen = []; addEventListener('keydown', (e) => keysSeen.push(e.key)); return true");
  const id = await waitFor(() => execFileSync("xdotool", ["search", "--onlyvisible", "--name", title])
    .toString().trim().split("\n")[0], { what: `the window "${title}"` });
  execFileSync("xdotool", ["windowactivate", "--sync", id, "key", "--clearmodifiers", key]);
  await waitFor(() => talvio.eval(view, `return keysSeen.includes(${JSON.stringify(seen)})`),
                { what: `${key} to reach ${view}` });
}

test("keys reach the dashboard without a click: Return takes the welcome's Get Started", async () => {
  await waitFor(() => talvio.eval("main", `
    return document.getElementById("welcomeModal").classList.contains("show") &&
           document.activeElement && document.activeElement.id === "welcomeModalClose"`),
  { what: "the welcome dialog with Get Started focused" });
  await typeInto("main", "^Talvio Browser$", "Return", "Enter");
  await waitFor(() => talvio.eval("main", `
    return !document.getElementById("welcomeModal").classList.contains("show")`),
  { what: "the welcome dialog closed by Return" });
});

test("keys reach the dashboard of a main window the home button made again", async () => {
  const site = await startSite({ "/": "<!doctype html><title>Keeps running</title><p>open</p>" });
  try {
    assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
    await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
    await talvio.act("main", "close");
    await waitFor(async () => !(await talvio.window("main")), { what: "main to close" });
    assert.deepEqual(await talvio.invoke("browser-bar", "chrome_home"), { ok: null });
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await typeInto("main", "^Talvio Browser$", "k");
  } finally {
    await talvio.act("browser", "close").catch(() => {});
    await waitFor(async () => !(await talvio.window("browser")), { what: "browser to close" });
    await site.close();
  }
});

test("the main window keeps its minimum size", async () => {
  await talvio.act("main", "resize", { width: 600, height: 400 });
  const main = await waitFor(async () => {
    const w = await talvio.window("main");
    return w.width !== 1440 && w;
  }, { what: "the resize" });
  assert.deepEqual([main.width, main.height], [1024, 640]);
});

test("a site tab and a home tab load in their own views; only the home tab has the bridge", async () => {
  const half = { width: 400, height: 600 };
  await talvio.addView("extra", "extra-tab-site-1", { url: site.url("/"), bounds: { x: 0, y: 0, ...half } });
  await talvio.addView("extra", "extra-tab-home-1", { page: "index.html", bounds: { x: 400, y: 0, ...half } });
  await talvio.waitForPage("extra-tab-site-1", site.url("/"));
  await talvio.waitForPage("extra-tab-home-1", "talvio://localhost/index.html");
  const look = "return [document.title, typeof window.__TALVIO__]";
  assert.deepEqual(await talvio.eval("extra-tab-site-1", look), ["Plain site", "undefined"]);
  assert.deepEqual(await talvio.eval("extra-tab-home-1", look), ["Talvio Browser", "object"]);
  assert.deepEqual((await talvio.views("extra")).map((v) => [v.label, v.uri]), [
    ["extra-tab-site-1", site.url("/")],
    ["extra-tab-home-1", "talvio://localhost/index.html"],
  ]);
  await talvio.act("extra", "close");
  await waitFor(async () => !(await talvio.window("extra")), { what: "extra to close" });
});

test("closing windows ends the program only with the last one", async () => {
  await talvio.addView("other", "other-tab-home-1", { page: "index.html" });
  await waitFor(() => talvio.window("other"), { what: "a second window" });
  await talvio.act("main", "close");
  await waitFor(async () => !(await talvio.window("main")), { what: "main to close" });
  assert.equal(talvio.child.exitCode, null, "still running while a window is open");
  await talvio.act("other", "close");
  const { code } = await talvio.exited;
  assert.equal(code, 0);
});
