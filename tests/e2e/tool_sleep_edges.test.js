"use strict";
// Sleeping tools when things go wrong, on the real program with a one-second
// sleep delay: a page that never finishes loading on wake, a tab closed while
// asleep, a window closed while it wakes. Each leaves the chrome state
// consistent and the window (or the program) usable.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const { launch, waitFor } = require("./lib/talvio");
const { engineProcesses, started, running } = require("./lib/engine");

let talvio;
let site;

// A loopback site whose /slow page can be told to never answer.
async function startHangingSite() {
  const held = [];
  const requests = [];
  let hang = false;
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const [pathname] = req.url.split("?");
    if (pathname === "/slow" && hang) {
      held.push(res);
      return;
    }
    const title = pathname === "/slow" ? "Slow" : "Other";
    res.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
    res.end(`<!doctype html><title>${title}</title><p>${title}</p>`);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: (p) => `http://127.0.0.1:${port}${p}`,
    requests,
    hang: (on) => { hang = on; },
    close: () => new Promise((resolve) => {
      for (const res of held) res.destroy();
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

before(async () => {
  site = await startHangingSite();
  talvio = await launch({ env: { TALVIO_SLEEP_DELAY: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const chromeState = async () => (await talvio.request({ op: "state" })).chrome;
const tabsOf = async (window) => ((await chromeState())[window] || { tabs: [] }).tabs;

// A tool window with a tab on `first` and, in front, one on `second`.
async function openTwoTabs(id, first, second) {
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id, name: id, url: site.url(first) } });
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url(first));
  await talvio.waitForPage(`tool-${id}-bar`, "talvio://localhost/chrome_bar.html");
  const added = await talvio.invoke(`tool-${id}-bar`, "chrome_tab_new", { kind: "site", url: site.url(second) });
  assert.ok("ok" in added, JSON.stringify(added));
  await talvio.waitForPage(`tool-${id}-tab-site-2`, site.url(second));
}

async function sleepWindow(id) {
  await talvio.act(`tool-${id}`, "minimize");
  await waitFor(async () => (await tabsOf(`tool-${id}`)).every((tab) => tab.asleep), { what: `tool-${id} asleep` });
}

test("a page that never finishes loading on wake leaves the window usable", async () => {
  await openTwoTabs("hang", "/other", "/slow");
  await sleepWindow("hang");
  site.hang(true);
  const asked = site.requests.length;
  await talvio.act("tool-hang", "restore");
  await waitFor(() => site.requests.slice(asked).includes("/slow"), { what: "the wake's request" });
  const tabs = await tabsOf("tool-hang");
  assert.deepEqual(tabs.map((tab) => [tab.label, tab.asleep]),
                   [["tool-hang-tab-site-1", true], ["tool-hang-tab-site-2", false]]);

  // The bar answers and the other tab wakes and draws while the first still loads.
  const bar = "tool-hang-bar";
  const listed = (await talvio.invoke(bar, "chrome_tabs")).ok;
  assert.deepEqual(listed.map((tab) => [tab.url, tab.asleep, tab.active]),
                   [[site.url("/other"), true, false], [site.url("/slow"), false, true]]);
  assert.deepEqual(await talvio.invoke(bar, "chrome_tab_activate", { label: "tool-hang-tab-site-1" }), { ok: null });
  await waitFor(() => talvio.eval("tool-hang-tab-site-1", `return document.title === "Other"`), { what: "the other tab" });
  assert.deepEqual(await talvio.invoke(bar, "chrome_tab_close", { label: "tool-hang-tab-site-2" }), { ok: null });
  assert.deepEqual((await tabsOf("tool-hang")).map((tab) => [tab.label, tab.asleep]),
                   [["tool-hang-tab-site-1", false]]);
  site.hang(false);
  await talvio.act("tool-hang", "close");
  await waitFor(async () => !(await talvio.window("tool-hang")), { what: "the window to close" });
});

test("a tab closed while asleep, then the window closed as it wakes", async () => {
  const before = engineProcesses(talvio.child.pid);
  await openTwoTabs("gone", "/other", "/slow");
  await talvio.eval("tool-gone-tab-site-2", `document.cookie = "login=gone; max-age=86400; path=/"; return 1`);
  const theirs = started(before, engineProcesses(talvio.child.pid));
  await sleepWindow("gone");

  const bar = "tool-gone-bar";
  assert.deepEqual(await talvio.invoke(bar, "chrome_tab_close", { label: "tool-gone-tab-site-1" }), { ok: null });
  const left = await tabsOf("tool-gone");
  assert.deepEqual(left.map((tab) => [tab.label, tab.asleep, tab.url]),
                   [["tool-gone-tab-site-2", true, site.url("/slow")]]);
  assert.deepEqual((await talvio.invoke(bar, "chrome_tabs")).ok.map((tab) => [tab.url, tab.asleep]),
                   [[site.url("/slow"), true]]);

  // Shown and closed at once: the wake meets a window on its way out.
  await talvio.act("tool-gone", "restore");
  await talvio.act("tool-gone", "close");
  await waitFor(async () => !(await talvio.window("tool-gone")), { what: "the window to close" });
  assert.equal((await chromeState())["tool-gone"], undefined);
  await waitFor(() => [...theirs.web, ...theirs.network].every((pid) => !running(pid)),
                { what: "the closed tool's processes to end" });

  // The program goes on: the tool opens again, still signed in.
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id: "gone", name: "gone", url: site.url("/other") } });
  assert.deepEqual(reply, { ok: null });
  await waitFor(() => talvio.eval("tool-gone-tab-site-1", `return document.title === "Other" && document.cookie`),
                { what: "the reopened tool" });
  assert.equal(await talvio.eval("tool-gone-tab-site-1", "return document.cookie"), "login=gone");
  await talvio.act("tool-gone", "close");
});
