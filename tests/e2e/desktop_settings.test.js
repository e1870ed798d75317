"use strict";
// The desktop's own settings reach the program's pages: the text size GTK
// draws at (GDK_DPI_SCALE here; a GNOME desktop's text scaling factor reaches
// it as Xft/DPI), GTK's animations switch and a high-contrast theme (in the
// desktop's GTK settings file). With large text the
// engine draws every page larger, and the bar's view grows to keep its 44 page
// pixels, the tabs below it; with no animations and a high-contrast theme the pages' reduced-motion and
// more-contrast rules apply. The same checks on a plain desktop are the
// control.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const DESKTOPS = [
  { name: "a plain desktop", env: {}, settings: null, scale: 1, barHeight: 44, reduced: false, contrast: false },
  {
    name: "150 % text, no animations, a high-contrast theme",
    env: { GDK_DPI_SCALE: "1.5" },
    settings: "[Settings]\ngtk-enable-animations=false\ngtk-theme-name=HighContrast\n",
    scale: 1.5, barHeight: 66, reduced: true, contrast: true,
  },
  {
    name: "the inverse high-contrast theme", env: {}, settings: "[Settings]\ngtk-theme-name=HighContrastInverse\n",
    scale: 1, barHeight: 44, reduced: false, contrast: true,
  },
];

// A GTK settings folder of its own for one run (GTK reads
// $XDG_CONFIG_HOME/gtk-3.0/settings.ini where no settings daemon speaks).
function configFolder(settings) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-desktop-"));
  if (settings !== null) {
    fs.mkdirSync(path.join(folder, "gtk-3.0"));
    fs.writeFileSync(path.join(folder, "gtk-3.0", "settings.ini"), settings);
  }
  return folder;
}

const viewIn = async (talvio, window, label) => (await talvio.views(window)).find((v) => v.label === label);

for (const desktop of DESKTOPS) {
  test(`on ${desktop.name} the pages follow the desktop's text size, motion and contrast`, async (t) => {
    const config = configFolder(desktop.settings);
    const site = await startSite({ "/": "<!doctype html><title>Plain</title><p>Plain page</p>" });
    const talvio = await launch({ env: { XDG_CONFIG_HOME: config, ...desktop.env } });
    t.after(async () => {
      await talvio.close();
      await site.close();
      fs.rmSync(config, { recursive: true, force: true });
    });
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
    await talvio.waitForPage("browser-tab-site-1", site.url("/"));
    await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");

    // Pages see the window in page pixels: 1440 × 900 at 150 % is 960 × 600.
    const mainPage = await talvio.eval("main", "return [innerWidth, innerHeight]");
    assert.deepEqual(mainPage, [1440, 900].map((px) => Math.round(px / desktop.scale)), "the dashboard's page");
    const bar = await viewIn(talvio, "browser", "browser-bar");
    const tab = await viewIn(talvio, "browser", "browser-tab-site-1");
    assert.equal(bar.height, desktop.barHeight, "the bar's view");
    assert.deepEqual([tab.y, tab.y + tab.height], [desktop.barHeight, bar.height + tab.height], "the tab under the bar");
    // The bar's page keeps its 44 pixels and its one row of whole controls.
    const page = await waitFor(async () => {
      const seen = await talvio.eval("browser-bar", `return {
        height: innerHeight,
        tabs: document.querySelectorAll('#tabs [role="tab"]').length,
        rowHeight: document.body.getBoundingClientRect().height,
        closeBottom: document.getElementById('closeBtn').getBoundingClientRect().bottom,
      }`);
      return seen.tabs === 1 && seen;
    }, { what: "the bar's tab" });
    assert.deepEqual(page, { height: 44, tabs: 1, rowHeight: 44, closeBottom: 44 });

    // The panel opened from the bar grows with its page, which keeps its size.
    assert.deepEqual(await talvio.invoke("browser-bar", "open_panel", { kind: "fx", anchor: "top" }), { ok: null });
    await talvio.waitForPage("panel", "talvio://localhost/panel.html");
    const panel = await waitFor(async () => {
      const w = await talvio.window("panel");
      return w.visible && w;
    }, { what: "the panel" });
    assert.deepEqual([panel.width, panel.height], [380, 440].map((px) => Math.round(px * desktop.scale)), "the panel window");
    assert.deepEqual(await talvio.eval("panel", "return [innerWidth, innerHeight]"), [380, 440], "the panel's page");

    const media = `return [matchMedia('(prefers-reduced-motion: reduce)').matches, matchMedia('(prefers-contrast: more)').matches]`;
    assert.deepEqual(await talvio.eval("main", media), [desktop.reduced, desktop.contrast], "the dashboard's media");
    assert.deepEqual(await talvio.eval("browser-bar", media), [desktop.reduced, desktop.contrast], "the bar's media");
    // What the pages' rules make of them: tiles that do not fade in, a ✕ at full strength.
    const tiles = await waitFor(() => talvio.eval("main", `const tile = document.querySelector('.tool-box');
      return tile && getComputedStyle(tile).animationName`), { what: "a tile" });
    assert.equal(tiles === "none", desktop.reduced, `the tiles' animation: ${tiles}`);
    const close = await talvio.eval("browser-bar", "return getComputedStyle(document.querySelector('.tab-close')).opacity");
    assert.equal(close, desktop.contrast ? "1" : "0.7");
  });
}
