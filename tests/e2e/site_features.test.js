"use strict";
// What websites in site tabs may use of the engine: calls (WebRTC) and the
// clipboard. Local pages get none of it.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif">${body}</body></html>`;

let talvio;
let site;
before(async () => {
  site = await startSite({ "/": page("Features", "<p>features</p>") });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

test("WebRTC is switched on for site tabs and off for the top bar", async (t) => {
  const views = await talvio.views("browser");
  const setting = Object.fromEntries(views.map((v) => [v.label, v.webrtc]));
  assert.deepEqual(setting, { "browser-bar": false, "browser-tab-site-1": true });
  // Whether the engine was built with WebRTC at all is its own business;
  // the call test needs it.
  const engine = await talvio.eval("browser-tab-site-1", "return typeof RTCPeerConnection");
  t.diagnostic(`RTCPeerConnection in this engine: ${engine}`);
});
