// Opens a view of each kind of our local pages beside the dashboard: the
// browser window (on `url`) with its top bar, a home tab in it, and the panel.
"use strict";

const assert = require("node:assert/strict");

// Gives the home tab's label.
async function openLocalViews(talvio, url) {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url }), { ok: null });
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  await talvio.waitForPage("browser-tab-site-1", url);
  const home = (await talvio.invoke("browser-bar", "chrome_tab_new", { kind: "home" })).ok;
  await talvio.waitForPage(home, "talvio://localhost/index.html");
  assert.deepEqual(await talvio.invoke("main", "open_panel", { kind: "notes", anchor: "top" }), { ok: null });
  await talvio.waitForPage("panel", "talvio://localhost/panel.html");
  return home;
}

module.exports = { openLocalViews };
