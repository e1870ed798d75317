"use strict";
// Our pages run scripts only from our files: a script element slipped into
// the dashboard, a home tab, the panel or a top bar does not run, while their
// own modules and bridge go on working.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { openLocalViews } = require("./lib/local_views");

let talvio;
let site;
let home;
before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Site</title>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  home = await openLocalViews(talvio, site.url("/"));
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

// Adds an inline script and an inline handler to the page; says which ran
// and which directives refused them.
const INJECT = `
  const refused = [];
  document.addEventListener("securitypolicyviolation", (e) => refused.push(e.effectiveDirective));
  window.ran = [];
  const script = document.createElement("script");
  script.textContent = "window.ran.push('script')";
  document.body.append(script);
  const img = document.createElement("img");
  img.setAttribute("onerror", "window.ran.push('handler')");
  img.src = "no-such-image.png";
  document.body.append(img);
  await new Promise((resolve) => { img.addEventListener("error", () => setTimeout(resolve, 50)); });
  return { ran: window.ran, refused: [...new Set(refused)].sort() };`;

// Each page's own command that shows its bridge answers.
const OWN_CALL = { main: "store_read", panel: "store_read", "browser-bar": "chrome_tabs" };

test("inline scripts do not run on the dashboard, a home tab, the panel or a top bar; their own scripts do", async () => {
  for (const view of ["main", home, "panel", "browser-bar"]) {
    assert.deepEqual(await talvio.eval(view, INJECT), { ran: [], refused: ["script-src-attr", "script-src-elem"] }, view);
    // Their own bundle ran and their bridge answers.
    const reply = await talvio.invoke(view, OWN_CALL[view] || "store_read");
    assert.ok("ok" in reply, `${view}'s bridge: ${JSON.stringify(reply)}`);
  }
  assert.ok(await talvio.eval("main", "return document.querySelectorAll('#categoriesContainer .tool-box').length > 0"),
            "the dashboard drew its rows");
  assert.ok(await talvio.eval("browser-bar", "return document.querySelectorAll('#tabs .tab').length > 0"),
            "the top bar drew its tabs");
});
