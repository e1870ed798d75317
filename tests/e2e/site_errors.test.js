"use strict";
// A page a site tab cannot load: our error page under the failed address,
// "Try again" that loads it once the site is up, markup in the address shown
// as text, and no way past a certificate that is not valid.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const https = require("node:https");
const net = require("node:net");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { clickIn, focusWindow } = require("./lib/keys");

const TAB = "browser-tab-site-1";
const page = (title) => `<!doctype html><html><head><title>${title}</title></head><body><h1>${title}</h1></body></html>`;

let talvio;
const servers = [];
before(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // The dashboard would cover part of the browser window that is clicked in.
  await talvio.act("main", "minimize");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const server of servers) await server.close();
});

// A port nothing listens on (for now).
async function closedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

const go = (url) => talvio.invoke("browser-bar", "chrome_site_nav", { action: "go", url });

// What the tab shows once it shows the error page for `url`.
function errorPageFor(url) {
  return waitFor(async () => {
    const shown = await talvio.eval(TAB, `
      const what = document.getElementById("what");
      return what && { what: what.textContent, address: document.getElementById("address").textContent,
                       detail: document.getElementById("detail").textContent, href: location.href,
                       title: document.title, buttons: [...document.querySelectorAll("button")].map((b) => b.textContent),
                       scripts: document.scripts.length, elements: document.body.querySelectorAll("*").length };`);
    if (shown && shown.href === url) return shown;
    // Said if it times out: what the tab showed instead.
    throw new Error(`the tab shows ${JSON.stringify(shown)} at ${await talvio.eval(TAB, "return location.href")}`);
  }, { what: `the error page of ${url}` });
}

async function barAddress() {
  return talvio.eval("browser-bar", `return document.getElementById("addr").value`);
}

test("a refused port shows the error page under its address; Try again loads it once the site is up", async () => {
  const port = await closedPort();
  const url = `http://127.0.0.1:${port}/hello`;
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url }), { ok: null });
  const shown = await errorPageFor(url);
  assert.equal(shown.what, "The site refused the connection.");
  assert.equal(shown.address, url);
  assert.equal(shown.title, "Page not opened");
  assert.deepEqual(shown.buttons, ["Try again"]);
  // The top bar names the address that failed, not the error page's.
  await waitFor(async () => {
    const tabs = (await talvio.invoke("browser-bar", "chrome_tabs")).ok;
    return JSON.stringify(tabs.map((t) => [t.url, t.title])) === JSON.stringify([[url, "Page not opened"]]);
  }, { what: "the tab's address and title" });
  await waitFor(async () => (await barAddress()) === url, { what: "the address in the top bar" });

  servers.push(await startSite({ "/hello": page("Hello again") }, { port }));
  await focusWindow(talvio, "browser");
  const button = await talvio.eval(TAB, `
    const r = document.getElementById("retry").getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`);
  await clickIn(talvio, "browser", TAB, Math.round(button.x), Math.round(button.y));
  await waitFor(async () => (await talvio.eval(TAB, "return document.title")) === "Hello again",
                { what: "the page after Try again" });
  assert.equal(await talvio.eval(TAB, "return location.href"), url);
});

test("markup in a failed address is shown as text and never runs", async () => {
  const port = await closedPort();
  const typed = `http://127.0.0.1:${port}/<img src=x onerror="document.title='ran'">` +
    `?q=<script>document.title='ran'</script>&a="'><b>bold</b>#<svg onload=alert(1)>`;
  assert.deepEqual(await go(typed), { ok: null });
  const url = await waitFor(async () => {
    const href = await talvio.eval(TAB, "return location.href");
    return href.startsWith(`http://127.0.0.1:${port}/`) && href;
  }, { what: "the hostile address to be tried" });
  const shown = await errorPageFor(url);
  assert.equal(shown.address, url);
  assert.ok(shown.address.includes("document.title="), shown.address);
  assert.equal(shown.title, "Page not opened");
  assert.equal(shown.scripts, 1);  // the page's own
  // h1, two paragraphs, the button and the script: nothing from the address.
  assert.equal(shown.elements, 5);
  // The window stays usable: the tab goes on to a page that works.
  assert.deepEqual(await go(servers[0].url("/hello")), { ok: null });
  await talvio.waitForPage(TAB, servers[0].url("/hello"));
  assert.equal(await talvio.eval(TAB, "return document.title"), "Hello again");
});

test("a certificate nobody vouches for shows the error page, and Try again does not get past it", async () => {
  const folder = fs.mkdtempSync(path.join(talvio.folder, "tls-"));
  const [key, cert] = [path.join(folder, "key.pem"), path.join(folder, "cert.pem")];
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                           "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
               { stdio: "ignore" });
  let served = 0;
  const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, (req, res) => {
    served += 1;
    res.end(page("Secret"));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  servers.push({ close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }) });
  const url = `https://127.0.0.1:${server.address().port}/`;

  assert.deepEqual(await go(url), { ok: null });
  const shown = await errorPageFor(url);
  assert.equal(shown.what, "The site's certificate is not valid, so the page was not opened.", shown.detail);
  assert.equal(shown.detail, "It is not signed by an authority this computer trusts.");
  assert.deepEqual(shown.buttons, ["Try again"]);
  // The page shown now is marked; Try again must bring a new one, and only that.
  await talvio.eval(TAB, `document.body.dataset.tried = "yes"; document.getElementById("retry").click(); return null`)
    .catch(() => {});
  await waitFor(async () => (await talvio.eval(TAB, "return document.body && !document.body.dataset.tried")),
                { what: "the page to be tried again" });
  assert.equal((await errorPageFor(url)).what, shown.what);
  assert.equal(served, 0, "no page was ever served over the bad certificate");
});
