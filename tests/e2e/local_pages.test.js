"use strict";
// Local pages: served from memory with content types, 404 for unknown files,
// and no frames inside them.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

let talvio;
let site;
before(async () => {
  site = await startSite({ "/frame": "<!doctype html><p>framed</p>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

test("files are fetched with their content type; unknown paths answer 404", async () => {
  const seen = await talvio.eval("main", `
    const get = async (p) => { const r = await fetch(p); return [r.status, r.headers.get("content-type")]; };
    return [await get("index.html"), await get("categories.json"), await get("store-merge.js"),
            await get("favicons/SOURCES.md"), await get("no-such-file.html"), await get("favicons/")];`);
  assert.deepEqual(seen, [
    [200, "text/html; charset=utf-8"],
    [200, "application/json; charset=utf-8"],
    [200, "text/javascript; charset=utf-8"],
    [200, "text/markdown; charset=utf-8"],
    [404, "text/plain; charset=utf-8"],
    [404, "text/plain; charset=utf-8"],
  ]);
});

test("data files parse and module scripts load", async () => {
  const seen = await talvio.eval("main", `
    const data = await (await fetch("categories.json")).json();
    // The page's own module: the one already loaded, so nothing runs twice.
    const module = await import("./dashboard/main.js");
    return [typeof data, Object.prototype.toString.call(module)];`);
  assert.deepEqual(seen, ["object", "[object Module]"]);
});

test("each page's modules ship as one script with its source map, not as module files", async () => {
  const seen = await talvio.eval("main", `
    const status = async (p) => (await fetch(p)).status;
    const script = await (await fetch("dashboard/main.js")).text();
    const map = await (await fetch("dashboard/main.js.map")).json();
    return {
      statuses: await Promise.all(["dashboard/main.js", "panel/main.js", "dashboard/main.js.map", "panel/main.js.map",
                                   "dashboard/bridge.js", "dashboard/state.js", "panel/notes-view.js", "state-save.js",
                                   "store-merge.js"].map(status)),
      imports: /^\\s*import\\b/m.test(script),
      mapped: ["bridge.js", "state.js", "../state-save.js"].every((s) => map.sources.includes(s)),
      withText: map.sourcesContent.every((text) => typeof text === "string" && text.length > 0),
    };`);
  assert.deepEqual(seen.statuses, [200, 200, 200, 200, 404, 404, 404, 404, 200]);
  assert.equal(seen.imports, false);
  assert.equal(seen.mapped, true);
  assert.equal(seen.withText, true);
});

test("an iframe added to a local page cannot load", async () => {
  const outcome = await talvio.eval("main", `
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
    const frames = [${JSON.stringify(site.url("/frame"))}, "talvio://localhost/index.html"].map((src) => {
      const frame = document.createElement("iframe");
      frame.src = src;
      document.body.appendChild(frame);
      return frame;
    });
    for (let i = 0; i < 250 && violations.length < frames.length; i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const reached = frames.map((f) => {
      try { return f.contentWindow && f.contentWindow.__TALVIO__ ? "bridge" : "none"; } catch (e) { return "blocked"; }
    });
    return { violations, reached };`);
  assert.deepEqual(outcome.violations, ["frame-src", "frame-src"]);
  assert.ok(!outcome.reached.includes("bridge"), JSON.stringify(outcome.reached));
  assert.deepEqual(site.requests, [], "the framed site was never asked for");
});
