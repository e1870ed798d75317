"use strict";
// A hostile site's HTTP sign-in on the real program: the dialog names who
// asks by scheme, host and port, warns that the password goes unencrypted
// over http and never shows the site's own realm text; the window's Ctrl+W
// closes the tab while its dialog is open; a site whose page reloads after
// every Cancel is refused without asking after the third.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { focusWindow, press, visibleWindows } = require("./lib/keys");

// A realm that lies about who asks, with markup and a right-to-left override.
const REALM = "Your bank \u202e<b>secure</b> login";
// The refusal page reloads itself after every Cancel, a few times in all.
const RELOADING_REFUSAL = `<!doctype html><title>Not signed in</title><p>no entry<script>
  const loads = Number(sessionStorage.getItem("loads") || 0) + 1;
  sessionStorage.setItem("loads", loads);
  if (loads < 7) setTimeout(() => location.reload(), 0); else document.title = "done";
</script>`;

const refuse = (body) => (req, res) => {
  // Header text goes out as latin1: the realm's UTF-8 bytes, as a site would send them.
  const realm = Buffer.from(REALM, "utf8").toString("latin1");
  res.writeHead(401, { "www-authenticate": `Basic realm="${realm}"`, "content-type": "text/html; charset=utf-8" });
  res.end(body);
};

let talvio;
let site;     // asks once per load, for the dialog's text and Ctrl+W
let nagging;  // another origin, whose refusal page asks again and again
before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Open</title><p>open", "/private": refuse("no entry") });
  nagging = await startSite({ "/endless": refuse(RELOADING_REFUSAL) });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  await focusWindow(talvio, "browser");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  if (nagging) await nagging.close();
});

const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: "utf8" }).trim();
const dialogWindows = () => visibleWindows(talvio, "^Sign in$");
// The texts each open sign-in dialog shows, read from its widgets.
const dialogTexts = () => talvio.request({ op: "sign_in_dialogs" });
// Says what it saw when it times out: the dialogs the program has open and
// the X windows named like them.
const oneDialog = (what) => waitFor(async () => {
  const texts = await dialogTexts();
  const shown = dialogWindows();
  if (texts.length === 1 && shown.length === 1) return shown[0];
  throw new Error(`dialogs ${JSON.stringify(texts)}, windows ${JSON.stringify(shown)}, tabs ${JSON.stringify(await tabs())}; ` +
                  `the program's last words: ${talvio.stderr.slice(-600)}`);
}, { what, timeout: 30000 });
const tabs = async () => (await talvio.invoke("browser-bar", "chrome_tabs")).ok.map((t) => t.label);
const title = (view) => talvio.eval(view, "return document.readyState === 'complete' && document.title");

test("the dialog names the origin with its scheme, warns over http and shows no realm", async () => {
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_tab_new", { kind: "site", url: site.url("/private") }),
                   { ok: "browser-tab-site-2" });
  await oneDialog("the sign-in dialog");
  const [texts] = await dialogTexts();
  const origin = site.url("/").slice(0, -1);
  assert.equal(texts[0], `Sign in to ${origin}`, JSON.stringify(texts));
  assert.ok(texts.includes("Your password will be sent unencrypted."), JSON.stringify(texts));
  for (const text of texts) {
    assert.ok(!/bank|secure|login|\u202e/.test(text), `the site's realm shown: ${JSON.stringify(texts)}`);
  }
});

test("Ctrl+W in the open sign-in dialog closes its tab, and the dialog with it", async () => {
  assert.deepEqual(await tabs(), ["browser-tab-site-1", "browser-tab-site-2"]);
  const dialog = await oneDialog("the sign-in dialog");
  x("xdotool", "windowactivate", "--sync", dialog);
  await waitFor(() => x("xdotool", "getactivewindow") === dialog, { what: "the dialog to have the keyboard" });
  press("ctrl+w");
  await waitFor(async () => (await tabs()).length === 1, { what: "the tab closed", timeout: 30000 });
  assert.deepEqual(await tabs(), ["browser-tab-site-1"]);
  await waitFor(async () => (await dialogTexts()).length === 0 && dialogWindows().length === 0,
                { what: "the dialog gone with its tab" });
  assert.equal(await title("browser-tab-site-1"), "Open", "the other tab stays");
});

test("after the third Cancel the site is refused without asking, and its pages get the refusal", async () => {
  const endless = () => nagging.requests.filter((r) => r === "/endless").length;
  const go = { action: "go", url: nagging.url("/endless") };
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_site_nav", go), { ok: null });
  for (let cancel = 1; cancel <= 3; cancel++) {
    await waitFor(async () => endless() === cancel && (await dialogTexts()).length === 1,
                  { what: `question ${cancel}` });
    const [dialog] = dialogWindows();
    x("xdotool", "windowactivate", "--sync", dialog, "key", "--clearmodifiers", "Escape");
  }
  // The page goes on reloading; each load would bring a dialog that waits.
  const outcome = await waitFor(async () => {
    if ((await dialogTexts()).length > 0) return "asked again";
    return (await title("browser-tab-site-1")) === "done" && "refused";
  }, { what: "the reloads to end", timeout: 30000 });
  assert.equal(outcome, "refused");
  assert.equal(endless(), 7, "every load reached the site and got its refusal");
  assert.deepEqual(dialogWindows(), []);
  assert.match(talvio.stderr, new RegExp(`${nagging.url("/").slice(0, -1)} was turned away 3 times for sign-in`));
});
