"use strict";
// Sign-in pop-ups in a site tab: a click opens the pop-up as a new active tab
// whose page keeps its opener; messages go both ways; the pop-up's
// window.close() closes its tab and brings the opener's back. noopener pages
// open without an opener, pages without a click open nothing, and a pop-up
// its opener sends elsewhere, or one that never closes, leaves a usable window.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow } = require("./lib/keys");

const OPENER = "browser-tab-site-1";
const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="margin: 0; font: 16px sans-serif">${body}</body></html>`;
// Buttons in one row, 100 px apart, so a test clicks each at a known point.
const button = (id, index, onclick) =>
  `<button id="${id}" style="position: absolute; left: ${index * 100}px; top: 0; width: 90px; height: 40px" ` +
  `onclick="${onclick}">${id}</button>`;

const SIGN_IN = page("Chat", `
  ${button("signin", 0, "window.signin = window.open('/login', 'signin', 'width=480,height=600')")}
  ${button("noopener", 1, "window.open('/alone', '_blank', 'noopener'); window.clicks = (window.clicks || 0) + 1")}
  <a id="link" href="/alone" target="_blank" rel="noopener"
     style="position: absolute; left: 200px; top: 0; width: 90px; height: 40px; display: block">link</a>
  ${button("stays", 3, "window.stays = window.open('/stays', '_blank')")}
  <p id="token" style="position: absolute; top: 60px">none</p>
  <script>
    // The pop-up says it is there; the opener answers with a challenge (once
    // the test has looked at the pop-up); the pop-up sends the token for it,
    // then closes itself.
    window.challenge = () => window.signin.postMessage({ challenge: "c-42" }, location.origin);
    window.addEventListener("message", (event) => {
      if (event.origin !== location.origin || event.source !== window.signin) return;
      if (event.data.ready) document.getElementById("token").textContent = "pop-up ready";
      if (event.data.token) document.getElementById("token").textContent = event.data.token;
    });
    // Opening windows without a click: none may open.
    if (location.hash === "#spam") for (let i = 0; i < 30; i++) window.open("/alone?spam=" + i, "_blank");
  </script>`);

const LOGIN = page("Sign in", `<p>Signing in…</p><script>
  window.addEventListener("message", (event) => {
    if (event.origin !== location.origin || !event.data.challenge) return;
    window.opener.postMessage({ token: "token-for-" + event.data.challenge }, location.origin);
    window.close();
  });
  window.opener.postMessage({ ready: true }, location.origin);
</script>`);

let talvio;
let site;
let elsewhere;
before(async () => {
  site = await startSite({
    "/": SIGN_IN,
    "/login": LOGIN,
    "/alone": page("Alone", `<script>document.title = window.opener === null ? "no opener" : "has opener";</script>`),
    "/stays": page("Stays", "<p>never closes</p>"),
  });
  elsewhere = await startSite({ "/": page("Elsewhere", "<p>another site</p>") });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage(OPENER, site.url("/"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  if (elsewhere) await elsewhere.close();
});

const tabs = async () => (await talvio.invoke("browser-bar", "chrome_tabs")).ok;
const active = async () => (await tabs()).find((t) => t.active).label;

async function click(id) {
  await talvio.invoke("browser-bar", "chrome_tab_activate", { label: OPENER });
  await focusWindow(talvio, "browser");
  const at = await talvio.eval(OPENER, `
    const r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect();
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  await clickIn(talvio, "browser", OPENER, at[0], at[1]);
}

// The tab that opened after `before` tabs, once there is one.
async function newTab(before) {
  const list = await waitFor(async () => {
    const now = await tabs();
    return now.length > before.length && now;
  }, { what: "a new tab" });
  return list.find((t) => !before.some((b) => b.label === t.label));
}

test("a click opens the sign-in pop-up as the active tab; its token reaches the opener and its tab goes", async () => {
  const before = await tabs();
  await click("signin");
  const popup = await newTab(before);
  assert.match(popup.label, /^browser-tab-site-\d+$/);
  const token = () => talvio.eval(OPENER, "return document.getElementById('token').textContent");
  await waitFor(async () => (await token()) === "pop-up ready", { what: "the pop-up's first message" });
  await waitFor(async () => (await active()) === popup.label, { what: "the pop-up's tab in front" });
  assert.deepEqual((await talvio.views("browser")).filter((v) => v.visible).map((v) => v.label),
                   ["browser-bar", popup.label]);
  await talvio.eval(OPENER, "window.challenge(); return null");
  // The pop-up did its work and closed itself: the token is on the opener's page.
  await waitFor(async () => (await talvio.eval(OPENER, "return document.getElementById('token').textContent")) ===
                "token-for-c-42", { what: "the token on the opener" });
  await waitFor(async () => !(await tabs()).some((t) => t.label === popup.label), { what: "the pop-up's tab to go" });
  assert.equal(await active(), OPENER);
  assert.deepEqual((await talvio.views("browser")).filter((v) => v.visible).map((v) => v.label),
                   ["browser-bar", OPENER]);
  assert.equal((await tabs()).length, before.length);
});

test("noopener: a button's window.open and a link each open a tab whose page has no opener", async () => {
  for (const id of ["noopener", "link"]) {
    const before = await tabs();
    await click(id);
    const opened = await newTab(before);
    await waitFor(async () => (await talvio.eval(opened.label, "return document.title")) === "no opener",
                  { what: `the page opened by ${id}` });
    assert.equal(await active(), opened.label);
    assert.equal((await tabs()).length, before.length + 1, "one tab per click");
    await talvio.invoke("browser-bar", "chrome_tab_close", { label: opened.label });
  }
});

test("a page that opens windows without a click opens none; one click on it then opens one tab", async () => {
  const before = await tabs();
  await talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url: site.url("/#spam") });
  await waitFor(async () => (await talvio.eval(OPENER, "return location.hash")) === "#spam", { what: "the page" });
  // Going to the hash only scrolled the page: reload it, and wait for the new
  // document (the old one is complete at the same address until the reload commits).
  await talvio.eval(OPENER, "window.beforeReload = true; return null");
  await talvio.invoke("browser-bar", "chrome_site_nav", { action: "reload" });
  await waitFor(async () => (await talvio.eval(OPENER, "return [document.readyState, location.href, !!window.beforeReload]"))
                  .join() === `complete,${site.url("/#spam")},false`, { what: "the page reloaded" });
  // The script ran all 30 calls before "load"; a tab they opened would be listed by now.
  assert.deepEqual((await tabs()).map((t) => t.label), before.map((t) => t.label));
  // One click on the same page opens one tab: it is listed once the click's
  // handler has run.
  await click("noopener");
  await waitFor(async () => (await talvio.eval(OPENER, "return window.clicks")) === 1, { what: "the click handled" });
  const after = await tabs();
  assert.equal(after.length, before.length + 1, JSON.stringify(after.map((t) => t.label)));
  const opened = after.find((t) => !before.some((b) => b.label === t.label));
  await waitFor(async () => (await talvio.eval(opened.label, "return document.title")) === "no opener",
                { what: "the page the click opened" });
  await talvio.invoke("browser-bar", "chrome_tab_close", { label: opened.label });
  await talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url: site.url("/") });
  // "/" begins "/#spam" too: wait for the page without the hash itself.
  await waitFor(async () => (await talvio.eval(OPENER, "return [document.readyState, location.href]")).join() ===
                `complete,${site.url("/")}`, { what: "the page without its hash" });
});

test("a pop-up that never closes, sent elsewhere by its opener, stays a tab the person can close", async () => {
  const before = await tabs();
  await click("stays");
  const popup = await newTab(before);
  await waitFor(async () => (await talvio.eval(popup.label, "return document.title")) === "Stays", { what: "it" });
  await talvio.eval(OPENER, `window.stays.location = ${JSON.stringify(elsewhere.url("/"))}; return null`);
  await talvio.waitForPage(popup.label, elsewhere.url("/"));
  await waitFor(async () => (await tabs()).find((t) => t.label === popup.label).url === elsewhere.url("/"),
                { what: "its tab to show the other address" });
  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_tab_close", { label: popup.label }), { ok: null });
  assert.deepEqual((await tabs()).map((t) => t.label), before.map((t) => t.label));
  // The opener goes on working, and may open its sign-in again.
  assert.equal(await talvio.eval(OPENER, "return window.stays.closed"), true);
});
