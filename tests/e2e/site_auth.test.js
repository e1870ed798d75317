"use strict";
// HTTP authentication in a site tab: the native dialog owned by the tab's
// window, typed into as a person would; Cancel ends a site's endless asking.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { focusWindow, visibleWindows } = require("./lib/keys");

const TAB = "browser-tab-site-1";
const GOOD = "Basic " + Buffer.from("ada:open sesame").toString("base64");
const asked = { private: 0, endless: 0 };

function refuse(res) {
  res.writeHead(401, { "www-authenticate": 'Basic realm="Members <b>only</b>"', "content-type": "text/html" });
  res.end("<!doctype html><title>Not signed in</title><p>no entry");
}

let talvio;
let site;
let browserWindow;  // the X window of the browser window
before(async () => {
  site = await startSite({
    "/private": (req, res) => {
      asked.private += 1;
      if (req.headers.authorization !== GOOD) return refuse(res);
      res.writeHead(200, { "content-type": "text/html" });
      res.end("<!doctype html><title>Members</title><p>welcome");
    },
    // Accepts nothing, ever.
    "/endless": (req, res) => {
      asked.endless += 1;
      refuse(res);
    },
    "/": "<!doctype html><title>Open</title><p>open to all",
  });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage(TAB, site.url("/"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  await focusWindow(talvio, "browser");
  browserWindow = x("xdotool", "getactivewindow");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: "utf8" }).trim();
const dialogs = () => visibleWindows(talvio, "^Sign in$");
const oneDialog = (what) => waitFor(() => dialogs().length === 1 && dialogs()[0], { what, timeout: 30000 });
const inDialog = (dialog, ...keys) => x("xdotool", "windowactivate", "--sync", dialog, ...keys);
const go = (path) => talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url: site.url(path) });
const title = () => talvio.eval(TAB, "return document.readyState === 'complete' && document.title");

test("the dialog belongs to the browser window; the page loads once the person signs in", async () => {
  assert.deepEqual(await go("/private"), { ok: null });
  const dialog = await oneDialog("the sign-in dialog");
  const owner = x("xprop", "-id", dialog, "WM_TRANSIENT_FOR");
  assert.equal(Number.parseInt(owner.split("#").pop(), 16), Number(browserWindow), owner);
  inDialog(dialog, "type", "--delay", "5", "ada");
  inDialog(dialog, "key", "--clearmodifiers", "Tab");
  inDialog(dialog, "type", "--delay", "5", "open sesame");
  inDialog(dialog, "key", "--clearmodifiers", "Return");
  await waitFor(async () => (await title()) === "Members", { what: "the page behind the sign-in" });
  await waitFor(() => dialogs().length === 0, { what: "the dialog to close" });
});

test("a site that accepts nothing asks again after a wrong answer, and Cancel ends it with the site's refusal",
     async () => {
  assert.deepEqual(await go("/endless"), { ok: null });
  let dialog = await oneDialog("the first question");
  inDialog(dialog, "type", "--delay", "5", "ada");
  inDialog(dialog, "key", "--clearmodifiers", "Return");
  await waitFor(() => asked.endless === 2 && dialogs().length === 1, { what: "the question asked again" });
  dialog = dialogs()[0];
  inDialog(dialog, "key", "--clearmodifiers", "Escape");
  await waitFor(async () => (await title()) === "Not signed in", { what: "the site's refusal" });
  assert.deepEqual(dialogs(), []);
  assert.equal(asked.endless, 2, "nothing asked the site again");
  // The window goes on working.
  assert.deepEqual(await go("/"), { ok: null });
  await waitFor(async () => (await title()) === "Open", { what: "the next page" });
});
