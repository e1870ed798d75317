"use strict";
// Sites that try to make the bar name another site, or to keep the person on
// them: an address with user information in front of the real host, a host
// longer than the field, a redirect to a server that never answers, a flood
// of pushState without a click; and a page that used too much memory.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const net = require("node:net");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow, press } = require("./lib/keys");
const { ADDRESS_VIEW_JS, hostEndInView } = require("./lib/address_view");

const BAR = "browser-bar";
const page = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="margin: 0; font: 16px sans-serif">${body}</body></html>`;

const SPOOF_USER = "accounts.google.com.signin.session-check.account-verify";
const LONG_HOST = "accounts.google.com.signin.session-check.account-verify.evil.test";
// Pushes `count` entries as soon as it loads, with no click, and says how far
// it got (the engine refuses pushState past its own rate limit).
const flood = (count) => page("Flood", `<p>flood</p><script>
  let pushed = 0;
  for (let i = 1; i <= ${count}; i++) {
    try { history.pushState({ i }, "", "?n=" + i); pushed = i; } catch (_) { break; }
  }
  document.body.dataset.pushed = String(pushed);
</script>`);
const LINK = (to) => page("Before", `<a id="go" href="${to}"
  style="position: absolute; left: 0; top: 0; width: 300px; height: 80px; display: block">go on</a>`);

let talvio;
let site;
let hanging;     // accepts connections and never answers
let longHost;    // stands in for every outside host, as a proxy
let hogLoads = 0;

// A server on 127.0.0.1 that takes every request and answers none of them.
async function startHangingServer() {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on("error", () => {});
    socket.on("data", () => server.emit("asked"));
  });
  let asked = 0;
  server.on("asked", () => { asked += 1; });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: (p) => `http://127.0.0.1:${server.address().port}${p}`,
    asked: () => asked,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      for (const socket of sockets) socket.destroy();
    }),
  };
}

// A proxy on 127.0.0.1 that answers every http request for another host with
// a page of its own, so a site can have a long host name and still be local.
async function startHostProxy() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(page("Sign in", "<p>sign in</p>"));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}

before(async () => {
  hanging = await startHangingServer();
  longHost = await startHostProxy();
  site = await startSite({
    "/": page("Start", "<p>start</p>"),
    "/signin": page("Sign in", "<p>sign in</p>"),
    // A page that sends itself on to a user-information address on load.
    "/spoof": page("Spoof", `<script>
      location.href = "http://${SPOOF_USER}@" + location.host + "/signin";
    </script>`),
    "/redirect": (req, res) => {
      res.writeHead(302, { location: hanging.url("/never") });
      res.end();
    },
    "/flood": flood(100),
    "/before-flood": LINK("/flood-after-click"),
    "/flood-after-click": flood(100),
    // Runs away with memory twice, then behaves (a fix the site shipped).
    "/hog": (req, res) => {
      hogLoads += 1;
      // Never from the cache: each load is one the site sees.
      res.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
      res.end(hogLoads <= 2 ? page("Hog", `<script>
        const kept = [];
        setInterval(() => kept.push(new Uint8Array(40 * 1024 * 1024).fill(kept.length + 1)), 50);
      </script>`) : page("Hog", `<p id="calm">calm now</p>`));
    },
  });
  talvio = await launch({
    env: {
      TALVIO_TEST_WEB_MEMORY_LIMIT_MB: "300",
      http_proxy: longHost.address, HTTP_PROXY: longHost.address,
    },
  });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  await talvio.waitForPage(BAR, "talvio://localhost/chrome_bar.html");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const server of [site, hanging, longHost]) if (server) await server.close();
});

const tabs = async () => (await talvio.invoke(BAR, "chrome_tabs")).ok;
const activeTab = async () => (await tabs()).find((tab) => tab.active);
// Waits for view `view` to have loaded `uri`; a timeout says where it was instead.
async function exactly(view, uri) {
  let seen = "";
  await waitFor(async () => {
    seen = (await talvio.eval(view, "return [document.readyState, location.href]")).join();
    return seen === `complete,${uri}`;
  }, { what: `${view} on ${uri}` }).catch((error) => {
    throw new Error(`${error.message}; it was ${seen}`);
  });
}

// A new site tab of the browser window, in front, on `url`; gives its label.
async function newTab(url) {
  const reply = await talvio.invoke(BAR, "chrome_tab_new", { kind: "site", url });
  assert.ok("ok" in reply, JSON.stringify(reply));
  return reply.ok;
}

// The field as the bar draws it after a read of its own, with the focus
// elsewhere: the action Ctrl+L sends it reads the tabs, then focuses the field.
const field = () => talvio.eval(BAR, `
  document.activeElement.blur();
  window.__TALVIO__.event.__emit({ event: "chrome-key", payload: { action: "focus-address" } });
  while (document.activeElement.id !== "addr") await new Promise((r) => setTimeout(r, 20));
  document.activeElement.blur();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  ${ADDRESS_VIEW_JS}`);

// The screen once the bar has painted, for a person to look at.
async function screenshot(name) {
  if (!process.env.TALVIO_SCREENSHOT_DIR) return;
  await talvio.eval(BAR, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true");
  execFileSync("import", ["-window", "root", path.join(process.env.TALVIO_SCREENSHOT_DIR, name)]);
}

async function clickBarButton(id) {
  await focusWindow(talvio, "browser");
  const box = await talvio.eval(BAR, `const r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  await clickIn(talvio, "browser", BAR, Math.round(box.x), Math.round(box.y));
}

test("the field names the host the page is on, never user information or a host cut short", async (t) => {
  const rows = [
    // The page itself never sees the user information; the engine's address has it.
    { name: "user information before the real host", open: site.url("/spoof"), page: site.url("/signin"),
      engine: `http://${SPOOF_USER}@${site.url("/signin").slice("http://".length)}`, shown: site.url("/signin"),
      host: new URL(site.url("/")).host, shot: "site-address-user-information.png" },
    { name: "a host longer than the field", open: `http://${LONG_HOST}/login?next=%2Faccount`,
      page: `http://${LONG_HOST}/login?next=%2Faccount`, engine: `http://${LONG_HOST}/login?next=%2Faccount`,
      shown: `http://${LONG_HOST}/login?next=%2Faccount`, host: LONG_HOST, shot: "site-address-long-host.png" },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const label = await newTab(row.open);
      await exactly(label, row.page);
      assert.equal((await talvio.views("browser")).find((v) => v.label === label).uri, row.engine);
      await waitFor(async () => (await activeTab()).url === row.shown, { what: "chrome_tabs on the page" });
      const view = await field();
      assert.equal(view.value, row.shown);
      assert.equal(view.host, row.host);
      assert.ok(hostEndInView(view), `the host's end is in view: ${JSON.stringify(view)}`);
      await screenshot(row.shot);
      assert.deepEqual(await talvio.invoke(BAR, "chrome_tab_close", { label }), { ok: null });
    });
  }
});

test("through a redirect to a server that never answers, the bar shows the page still there", async () => {
  const label = await newTab(site.url("/"));
  await exactly(label, site.url("/"));
  const askedBefore = hanging.asked();
  // The page sends itself on; its server redirects to one that never answers.
  await talvio.eval(label, `location.href = "/redirect"; return true`);
  await waitFor(() => hanging.asked() > askedBefore, { what: "the redirect's target asked" });
  // The engine's address is already the hanging one.
  await waitFor(async () => (await talvio.views("browser")).find((v) => v.label === label).uri === hanging.url("/never"),
                { what: "the engine on its way to the hanging address" });
  assert.equal((await activeTab()).url, site.url("/"));
  const view = await field();
  assert.equal(view.value, site.url("/"));
  assert.ok(hostEndInView(view), JSON.stringify(view));
  await screenshot("site-address-hanging-redirect.png");
  assert.equal(await talvio.eval(label, "return document.title"), "Start", "the old page is the one shown");
  assert.deepEqual(await talvio.invoke(BAR, "chrome_tab_close", { label }), { ok: null });
});

test("Back goes past the entries a page pushed without a click, to the page before them", async (t) => {
  const rows = [
    // The engine keeps a hundred entries: the page before is gone from its
    // history by then, and comes back by its address. (With fewer, the
    // engine's own Back already skips entries made without a click.)
    { name: "a hundred entries after a typed address, Back on the bar", open: site.url("/"), flood: site.url("/flood"),
      to: () => talvio.invoke(BAR, "chrome_site_nav", { action: "go", url: site.url("/flood") }),
      back: () => clickBarButton("backBtn"), lands: site.url("/") },
    { name: "a hundred entries after a click, Alt+Left", open: site.url("/before-flood"),
      flood: site.url("/flood-after-click"),
      to: async () => { await focusWindow(talvio, "browser"); await clickIn(talvio, "browser", label, 100, 40); },
      back: async () => { await focusWindow(talvio, "browser"); press("alt+Left"); }, lands: site.url("/before-flood") },
  ];
  let label;
  for (const row of rows) {
    await t.test(row.name, async () => {
      label = await newTab(row.open);
      await exactly(label, row.open);
      await row.to();
      await waitFor(async () => Number(await talvio.eval(label, "return document.body.dataset.pushed || 0")) > 20,
                    { what: "the flood" });
      const pushed = Number(await talvio.eval(label, "return document.body.dataset.pushed"));
      await exactly(label, `${row.flood}?n=${pushed}`);
      await waitFor(async () => (await activeTab()).url === `${row.flood}?n=${pushed}`, { what: "the bar on the flood" });
      await row.back();
      await exactly(label, row.lands);
      await waitFor(async () => (await activeTab()).url === row.lands, { what: "the bar back before the flood" });
      assert.deepEqual(await talvio.invoke(BAR, "chrome_tab_close", { label }), { ok: null });
    });
  }
});

test("a page ended for its memory says so under its address, and Reload brings it back", async () => {
  const ended = () => talvio.stderr.split("used more memory than allowed").length - 1;
  const endedBefore = ended();
  const label = await newTab(site.url("/hog"));
  // Ended, loaded again in front, ended again: then it stays, with our page.
  await waitFor(() => ended() === endedBefore + 2, { what: "the runaway page ended twice", timeout: 60000 });
  const shown = () => talvio.eval(label, `const what = document.getElementById("what");
    return what && [what.textContent, document.getElementById("address").textContent,
                    document.getElementById("retry").textContent, location.href];`);
  await waitFor(async () => (await shown()) !== null, { what: "the memory page", timeout: 30000 });
  assert.deepEqual(await shown(), ["This page used too much memory", site.url("/hog"), "Reload", site.url("/hog")]);
  const tab = await activeTab();
  assert.deepEqual([tab.url, tab.title, tab.asleep], [site.url("/hog"), "Hog", true]);
  await screenshot("site-address-memory-page.png");

  // The person presses Reload on the page.
  const box = await talvio.eval(label, `const r = document.getElementById("retry").getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  await focusWindow(talvio, "browser");
  await clickIn(talvio, "browser", label, Math.round(box.x), Math.round(box.y));
  await waitFor(async () => await talvio.eval(label, `return !!document.getElementById("calm")`),
                { what: "the page loaded again" });
  await waitFor(async () => (await activeTab()).asleep === false, { what: "the tab awake" });
  assert.equal(hogLoads, 3);
  assert.equal((await activeTab()).url, site.url("/hog"));
  assert.deepEqual(await talvio.invoke(BAR, "chrome_tab_close", { label }), { ok: null });
});
