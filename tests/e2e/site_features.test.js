"use strict";
// What websites in site tabs may use of the engine: calls (WebRTC) and the
// clipboard. Local pages get none of it.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow } = require("./lib/keys");

const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif">${body}</body></html>`;

let talvio;
let site;
before(async () => {
  site = await startSite({
    "/": page("Features", "<p>features</p>"),
    // A copy button as chat sites have: it copies the answer and says how that went.
    "/copy": page("Copy", `<button id="copy" style="width: 200px; height: 60px">Copy</button>
      <script>
        // A page may not write the clipboard on its own, without a click.
        window.unasked = navigator.clipboard.writeText("written without a click")
          .then(() => "written", (e) => e.name);
        document.getElementById("copy").addEventListener("click", () => {
          navigator.clipboard.writeText("the answer, copied " + location.hash.slice(1))
            .then(() => { document.title = "copied"; }, (e) => { document.title = "refused: " + e.name; });
        });
      </script>`),
  });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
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

const xClipboard = () => {
  try {
    return execFileSync("xclip", ["-o", "-selection", "clipboard"], { timeout: 5000, stdio: ["ignore", "pipe", "ignore"] })
      .toString();
  } catch {
    return null;  // nothing on the clipboard yet
  }
};

test("a copy button puts its text on the X clipboard; a script without a click cannot", async () => {
  const stamp = String(Date.now());
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url: site.url(`/copy#${stamp}`) }),
                   { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/copy"));
  // No click, no copy.
  assert.equal(await talvio.eval("browser-tab-site-1", "return await window.unasked"), "NotAllowedError");
  assert.notEqual(xClipboard(), "written without a click");

  await focusWindow(talvio, "browser");
  await clickIn(talvio, "browser", "browser-tab-site-1", 100, 30);
  await waitFor(async () => (await talvio.eval("browser-tab-site-1", "return document.title")) !== "Copy",
                { what: "the copy button's answer" });
  assert.equal(await talvio.eval("browser-tab-site-1", "return document.title"), "copied");
  await waitFor(() => xClipboard() === `the answer, copied ${stamp}`, { what: "the text on the X clipboard" });
});
