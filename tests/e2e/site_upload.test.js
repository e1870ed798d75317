"use strict";
// Uploads from a site tab through the system's file chooser: a person clicks
// the page's file field, types the path into the real dialog, and the file's
// bytes reach the site. Cancel chooses nothing and leaves the tab working.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow } = require("./lib/keys");

const TAB = "browser-tab-site-1";
const received = [];

const FORM = `<!doctype html><html><head><meta charset="utf-8"><title>Upload</title></head><body style="margin: 0">
  <form id="form" method="post" action="/upload" enctype="multipart/form-data">
    <input id="file" name="file" type="file" style="position: absolute; left: 0; top: 0; width: 300px; height: 80px">
  </form>
  <script>
    const field = document.getElementById("file");
    field.addEventListener("change", () => { if (field.files.length) document.getElementById("form").submit(); });
    field.addEventListener("cancel", () => { document.title = "cancelled"; });
  </script></body></html>`;

let talvio;
let site;
let browserWindow;
before(async () => {
  site = await startSite({
    "/": FORM,
    "/upload": (req, res) => {
      const chunks = [];
      req.on("data", (chunk) => chunks.push(chunk));
      req.on("end", () => {
        received.push(Buffer.concat(chunks));
        res.writeHead(200, { "content-type": "text/html" });
        res.end("<!doctype html><title>Received</title>");
      });
    },
  });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage(TAB, site.url("/"));
  await focusWindow(talvio, "browser");
  browserWindow = execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim();
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: "utf8" }).trim();
// The program's visible windows other than its own labelled ones: the chooser.
async function chooser() {
  const ours = new Set();
  let all = [];
  try {
    all = x("xdotool", "search", "--all", "--onlyvisible", "--pid", String(talvio.child.pid), "--name", ".").split("\n");
  } catch {
    return null;
  }
  for (const w of await talvio.windows()) ours.add(w.title);
  const others = all.filter((id) => !ours.has(x("xdotool", "getwindowname", id)));
  return others.length === 1 ? others[0] : null;
}

// Return, until the chooser takes it: it ignores one that comes while it
// still looks the typed path up. Only ever while the chooser has the
// keyboard, so that no Return reaches the page (which would open it again).
function confirm(dialog) {
  return waitFor(async () => {
    if ((await chooser()) !== dialog) return true;
    try {
      x("xdotool", "windowactivate", "--sync", dialog);
      if (x("xdotool", "getactivewindow") !== dialog) return false;
      x("xdotool", "key", "--clearmodifiers", "Return");
    } catch {
      return true;  // closed meanwhile
    }
    return false;
  }, { what: "the chooser to take the path", interval: 1000 });
}

// Clicks the file field, again if a click went nowhere (the window was still
// coming to the front); while the chooser is up it holds the window's input.
async function openChooser() {
  let clicked = 0;
  return waitFor(async () => {
    const open = await chooser();
    if (open) return open;
    if (clicked++ % 10 === 0) {
      await focusWindow(talvio, "browser");
      await clickIn(talvio, "browser", TAB, 60, 40);
    }
    return null;
  }, { what: "the file chooser", timeout: 30000, interval: 300 });
}

test("a file typed into the real chooser reaches the site byte for byte", async () => {
  const file = path.join(talvio.folder, "notes for the chat.pdf");
  const bytes = Buffer.concat([Buffer.from("%PDF-1.4\n"), crypto.randomBytes(3000)]);
  fs.writeFileSync(file, bytes);

  const dialog = await openChooser();
  const owner = x("xprop", "-id", dialog, "WM_TRANSIENT_FOR");
  assert.equal(Number.parseInt(owner.split("#").pop(), 16), Number(browserWindow), owner);
  x("xdotool", "windowactivate", "--sync", dialog, "key", "--clearmodifiers", "ctrl+l");
  x("xdotool", "type", "--delay", "5", file);
  await confirm(dialog);

  await waitFor(async () => (await talvio.eval(TAB, "return document.title")) === "Received", { what: "the upload" });
  assert.equal(received.length, 1);
  const body = received[0];
  assert.ok(body.includes(Buffer.from('filename="notes for the chat.pdf"')), body.subarray(0, 300).toString());
  assert.ok(body.includes(bytes), "the file's bytes are in the request");
  await waitFor(async () => (await chooser()) === null, { what: "the chooser to close" });
});

test("Cancel in the chooser sends nothing and leaves the tab working", async () => {
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url: site.url("/") }),
                   { ok: null });
  await talvio.waitForPage(TAB, site.url("/"));
  const dialog = await openChooser();
  x("xdotool", "windowactivate", "--sync", dialog, "key", "--clearmodifiers", "Escape");
  await waitFor(async () => (await chooser()) === null, { what: "the chooser to close" });
  assert.equal(await talvio.eval(TAB, "return document.getElementById('file').files.length"), 0);
  assert.equal(received.length, 1, "nothing more was sent");
  await openChooser().then((again) => x("xdotool", "windowactivate", "--sync", again, "key", "Escape"));
  await waitFor(async () => (await chooser()) === null, { what: "the second chooser to close" });
});
