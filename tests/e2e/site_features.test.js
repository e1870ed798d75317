"use strict";
// What websites in site tabs may use of the engine: calls (WebRTC), the
// clipboard and its PDF viewer. Local pages get no WebRTC.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow } = require("./lib/keys");

const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif">${body}</body></html>`;

// One page saying "Hello PDF".
const PDF = `%PDF-1.1
1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj
2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj
3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 144]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj
4 0 obj<</Length 44>>stream
BT /F1 24 Tf 20 60 Td (Hello PDF) Tj ET
endstream endobj
5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj
trailer<</Root 1 0 R>>
%%EOF`;

let talvio;
let site;
before(async () => {
  site = await startSite({
    "/": page("Features", "<p>features</p>"),
    "/doc.pdf": (req, res) => {
      res.writeHead(200, { "content-type": "application/pdf" });
      res.end(PDF);
    },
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

test("a PDF link opens in the tab with the engine's own viewer, and nothing is downloaded", async () => {
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url: site.url("/doc.pdf") }),
                   { ok: null });
  const shown = await waitFor(async () => {
    const seen = await talvio.eval("browser-tab-site-1", `return [location.href, document.contentType,
      !!document.querySelector('iframe[src^="webkit-pdfjs-viewer:"]')]`);
    return seen[2] && seen;
  }, { what: "the PDF in the tab" });
  assert.deepEqual(shown, [site.url("/doc.pdf"), "application/pdf", true]);
  const downloads = path.join(process.env.HOME, "Downloads");
  assert.deepEqual(fs.existsSync(downloads) ? fs.readdirSync(downloads) : [], []);
});
