"use strict";
// Who may call what, checked in the real program: labels, origins, and that
// a refused call never reaches its handler.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

let talvio;
let site;
before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Site</title><p>a website</p>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // Two local views under labels of other kinds: a home tab of a tool window
  // and a top bar (showing the dashboard, so only the label decides).
  await talvio.addView("tool-chat", "tool-chat-tab-home-3", { page: "index.html" });
  await talvio.addView("tool-mail", "tool-mail-bar", { page: "index.html" });
  await talvio.waitForPage("tool-chat-tab-home-3", "talvio://localhost/index.html");
  await talvio.waitForPage("tool-mail-bar", "talvio://localhost/");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

function invoke(view, name, args = {}) {
  return talvio.eval(view, `
    try { return { ok: await window.__TALVIO__.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
    catch (e) { return { rejected: e }; }`);
}

function stateFile() {
  return path.join(talvio.dataHome, "app.talvio.Talvio", "store", "app_state.json");
}

test("a script in a site tab finds no bridge", async () => {
  await talvio.addView("browser", "browser-tab-site-1", { url: site.url("/") });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  const seen = await talvio.eval("browser-tab-site-1", `
    const handlers = window.webkit && window.webkit.messageHandlers;
    return [typeof window.__TALVIO__, typeof (handlers && handlers.talvio)];`);
  assert.deepEqual(seen, ["undefined", "undefined"]);
});

test("a home-tab-labelled view may call what home tabs may, and nothing else", async () => {
  const read = await invoke("tool-chat-tab-home-3", "store_read");
  assert.equal(typeof read.ok, "string", JSON.stringify(read));
  assert.deepEqual(await invoke("tool-chat-tab-home-3", "chrome_tabs"),
                   { rejected: "command 'chrome_tabs' is not allowed for this page" });
  assert.deepEqual(await invoke("tool-chat-tab-home-3", "close_panel"),
                   { rejected: "command 'close_panel' is not allowed for this page" });
});

test("a refused call never reaches its handler", async () => {
  // The dashboards save their own state meanwhile; the marker tells our write apart.
  const refusedDoc = JSON.stringify({ favorites: {}, marker: "written-by-the-top-bar" });
  const refused = await invoke("tool-mail-bar", "store_write", { contents: refusedDoc });
  assert.deepEqual(refused, { rejected: "command 'store_write' is not allowed for this page" });
  const onDisk = () => (fs.existsSync(stateFile()) ? fs.readFileSync(stateFile(), "utf8") : "");
  assert.ok(!onDisk().includes("written-by-the-top-bar"), "the store was not written");
  // The same call from a home tab does reach it.
  const allowedDoc = JSON.stringify({ favorites: {}, marker: "written-by-a-home-tab" });
  assert.deepEqual(await invoke("tool-chat-tab-home-3", "store_write", { contents: allowedDoc }), { ok: null });
  assert.ok(onDisk().includes("written-by-a-home-tab"));
});

test("window buttons work for top bars only", async () => {
  assert.equal(await talvio.eval("tool-mail-bar", "return await window.__TALVIO__.window.isMaximized()"), false);
  assert.deepEqual(await talvio.eval("main", `
    try { await window.__TALVIO__.window.minimize(); return "minimised"; } catch (e) { return e; }`),
                   "window operation 'minimize' is not allowed for this page");
  assert.equal((await talvio.window("main")).minimized, false);
  await talvio.eval("tool-mail-bar", "await window.__TALVIO__.window.toggleMaximize(); return null");
  await waitFor(async () => (await talvio.window("tool-mail")).maximized, { what: "the maximised window" });
  assert.equal(await talvio.eval("tool-mail-bar", "return await window.__TALVIO__.window.isMaximized()"), true);
  await talvio.eval("tool-mail-bar", "await window.__TALVIO__.window.minimize(); return null");
  await waitFor(async () => (await talvio.window("tool-mail")).minimized, { what: "the minimised window" });
  await talvio.eval("tool-mail-bar", "await window.__TALVIO__.window.close(); return null").catch(() => {});
  await waitFor(async () => !(await talvio.window("tool-mail")), { what: "the window to close" });
});

test("a local view asked to go to a website stays on its page, bridge and all; the website is never asked", async () => {
  const requestsBefore = site.requests.length;
  await talvio.eval("tool-chat-tab-home-3", `window.stillHere = true;
    location.href = ${JSON.stringify(site.url("/"))}; return null`);
  const refused = await waitFor(async () => (await talvio.request({ op: "navigations" }))
    .find((n) => n.view === "tool-chat-tab-home-3" && n.uri === site.url("/")), { what: "the decision" });
  assert.equal(refused.allowed, false);
  const seen = await talvio.eval("tool-chat-tab-home-3", `
    const raw = await window.webkit.messageHandlers.talvio.postMessage({ kind: "command", name: "store_read", args: "" });
    return [location.href, window.stillHere, typeof JSON.parse(raw).value];`);
  assert.deepEqual(seen, ["talvio://localhost/index.html", true, "string"]);
  assert.equal(site.requests.length, requestsBefore);
});
