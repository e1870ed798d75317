"use strict";
// Pages that turn on the person: a title of twenty million characters, a page
// that replaces history.back and history.go, a click that calls window.open
// thirty times. The bar keeps answering, keeps only a short title, goes Back
// through the engine, and a click opens a handful of tabs at most.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow } = require("./lib/keys");

const TAB = "browser-tab-site-1";
const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="margin: 0; font: 16px sans-serif">${body}</body></html>`;

// 999 plain characters, then one of three bytes: a cut by bytes would split it.
const TITLE_START = "a".repeat(999) + "€";
const HUGE_TITLE = page("Loading", `<script>
  document.title = ${JSON.stringify(TITLE_START)} + "x".repeat(20000000 - 1000);
  document.body.dataset.titled = String(document.title.length);
</script>`);
// Back and go do nothing here, and say so.
const TRAP = page("Trap", `<p>no way back</p><script>
  history.back = function trapped() { document.body.dataset.tried = "back"; };
  history.go = function trapped() { document.body.dataset.tried = "go"; };
</script>`);
const FLOOD = page("Flood", `
  <button id="flood" style="position: absolute; left: 0; top: 0; width: 200px; height: 60px"
    onclick="for (let i = 0; i < 30; i++) window.open('/opened?' + i, '_blank'); document.body.dataset.flooded = 'yes'"
  >flood</button>`);

let talvio;
let site;
before(async () => {
  site = await startSite({
    "/": page("Start", "<p>start</p>"),
    "/huge-title": HUGE_TITLE,
    "/trap": TRAP,
    "/flood": FLOOD,
    "/opened": page("Opened", "<p>opened</p>"),
  });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage(TAB, site.url("/"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const tabs = async () => (await talvio.invoke("browser-bar", "chrome_tabs")).ok;
const go = (url) => talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url });
const exactly = (view, uri) => waitFor(async () =>
  (await talvio.eval(view, "return [document.readyState, location.href]")).join() === `complete,${uri}`,
{ what: `${view} on ${uri}` });

// Clicks the element `id` of view `view` of the browser window, as a person would.
async function clickElement(view, id) {
  await focusWindow(talvio, "browser");
  const at = await talvio.eval(view, `
    const r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect();
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  await clickIn(talvio, "browser", view, at[0], at[1]);
}

test("a twenty-million-character title: the bar keeps answering and keeps at most 1,000 characters of it", async () => {
  assert.deepEqual(await go(site.url("/huge-title")), { ok: null });
  await exactly(TAB, site.url("/huge-title"));
  assert.equal(await talvio.eval(TAB, "return document.body.dataset.titled"), "20000000");
  // The tab's title, as the bar is sent it and as the chrome state keeps it:
  // cut to 1,000 characters on a character boundary.
  await waitFor(async () => (await tabs()).find((t) => t.label === TAB).title === TITLE_START,
                { what: "the cut title in the bar's answer" });
  const kept = (await talvio.request({ op: "state" })).chrome.browser.tabs.find((t) => t.label === TAB).title;
  assert.equal(kept, TITLE_START);
  // The bar draws it, and goes on answering its own calls.
  await waitFor(async () => (await talvio.eval("browser-bar",
    `return document.querySelector('.tab[data-label="${TAB}"]')?.title`)) === TITLE_START,
  { what: "the bar drawing the cut title" });
  for (let i = 0; i < 3; i++) assert.equal((await tabs()).length, 1);
});

test("a page that replaces history.back and history.go cannot stop the bar's Back", async () => {
  assert.deepEqual(await go(site.url("/")), { ok: null });
  await exactly(TAB, site.url("/"));
  assert.deepEqual(await go(site.url("/trap")), { ok: null });
  await exactly(TAB, site.url("/trap"));
  // The trap is set: the page's own Back does nothing.
  assert.equal(await talvio.eval(TAB, "history.back(); history.go(-1); return document.body.dataset.tried"), "go");
  await waitFor(async () => !(await talvio.eval("browser-bar", "return document.getElementById('backBtn').disabled")),
                { what: "the bar's Back enabled" });
  await clickElement("browser-bar", "backBtn");
  await exactly(TAB, site.url("/"));
  assert.equal((await tabs()).find((t) => t.label === TAB).url, site.url("/"));
});

test("one click that calls window.open thirty times opens a handful of tabs at most", async () => {
  assert.deepEqual(await go(site.url("/flood")), { ok: null });
  await exactly(TAB, site.url("/flood"));
  const before = await tabs();
  await clickElement(TAB, "flood");
  // The handler ran all thirty calls; a tab they opened is listed by then.
  await waitFor(async () => (await talvio.eval(TAB, "return document.body.dataset.flooded")) === "yes",
                { what: "the click's handler to have run" });
  const opened = (await tabs()).length - before.length;
  assert.ok(opened >= 1 && opened <= 5, `tabs opened by one click: ${opened}`);
});
