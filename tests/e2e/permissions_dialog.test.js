"use strict";
// The native site permission dialog itself: it belongs to the asking tool's
// window, a person's key press answers the page, and the window's Ctrl+W
// still closes the asking tab while it is open. (Every other test
// answers through the test hooks instead.)
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { visibleWindows } = require("./lib/keys");
const { startEverydaySite } = require("./sites/everyday");

let talvio;
let site;

before(async () => {
  site = await startEverydaySite();
  talvio = await launch({ env: { TALVIO_TEST_REAL_DIALOGS: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: "utf8" }).trim();
const visibleNamed = (name) => visibleWindows(talvio, name);

test("the dialog belongs to the tool window, and Return denies without remembering", async () => {
  const tool = { id: "gamma", name: "<b>Gamma</b>", url: site.url("/media") };
  assert.equal(await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke("open_tool_window", ${JSON.stringify({ tool })});`), null);
  await talvio.waitForPage("tool-gamma-tab-site-1", site.url("/media"));
  await talvio.eval("tool-gamma-tab-site-1", `
    window.outcome = null;
    navigator.mediaDevices.getUserMedia({ audio: true }).then(
      () => { window.outcome = "granted"; }, (error) => { window.outcome = error.name; });
    return true;`);

  const [dialog] = await waitFor(() => visibleNamed("^Talvio$").length === 1 && visibleNamed("^Talvio$"),
                                 { what: "the permission dialog", timeout: 30000 });
  const [toolWindow] = visibleNamed("^Talvio \u2014 ");
  const owner = x("xprop", "-id", dialog, "WM_TRANSIENT_FOR");
  assert.equal(Number.parseInt(owner.split("#").pop(), 16), Number(toolWindow), owner);
  assert.equal(await talvio.eval("tool-gamma-tab-site-1", "return window.outcome"), null, "the page waits");

  x("xdotool", "windowactivate", "--sync", dialog, "key", "--clearmodifiers", "Return");
  assert.equal(await waitFor(() => talvio.eval("tool-gamma-tab-site-1", "return window.outcome"),
                             { what: "the answer" }), "NotAllowedError");
  await waitFor(() => visibleNamed("^Talvio$").length === 0, { what: "the dialog to close" });
  const remembered = path.join(talvio.dataHome, "app.talvio.Talvio", "profiles", "gamma", "site-permissions.json");
  assert.equal(fs.existsSync(remembered), false);
});

test("Ctrl+W in the open dialog closes the asking tab, and the dialog goes with it", async () => {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_tab_new", { kind: "site", url: site.url("/media") }),
                   { ok: "browser-tab-site-2" });
  await talvio.waitForPage("browser-tab-site-2", site.url("/media"));
  await talvio.eval("browser-tab-site-2", `
    navigator.mediaDevices.getUserMedia({ audio: true }).catch(() => {});
    return true;`);
  // The browser window has the dialog's title too; the dialog is the one owned by a window.
  const dialogs = () => visibleNamed("^Talvio$")
    .filter((id) => /window id/.test(x("xprop", "-id", id, "WM_TRANSIENT_FOR")));
  const [dialog] = await waitFor(() => dialogs().length === 1 && dialogs(),
                                 { what: "the permission dialog", timeout: 30000 });
  x("xdotool", "windowactivate", "--sync", dialog);
  await waitFor(() => x("xdotool", "getactivewindow") === dialog, { what: "the dialog to have the keyboard" });
  x("xdotool", "key", "--clearmodifiers", "ctrl+w");
  const tabs = async () => (await talvio.invoke("browser-bar", "chrome_tabs")).ok.map((t) => t.label);
  await waitFor(async () => (await tabs()).length === 1, { what: "the tab closed", timeout: 30000 });
  assert.deepEqual(await tabs(), ["browser-tab-site-1"]);
  await waitFor(() => dialogs().length === 0, { what: "the dialog gone with its tab" });
});
