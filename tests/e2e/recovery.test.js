"use strict";
// A web process that ends unasked (here: killed) is recovered. Our local
// pages share one: when it goes, the dashboard comes back with its rows and
// its bridge, and every top bar comes back answering, so a window can always
// be closed. A site tab whose process goes loads its page again once on its
// own; if it goes again soon after, the tab stays listed and the bar's Reload
// brings the page back.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { engineProcesses, started, running } = require("./lib/engine");

let talvio;
let site;
let localProcesses;
before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Site</title><p>a site</p>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // Nothing but our own pages runs yet.
  localProcesses = engineProcesses(talvio.child.pid).web;
  assert.ok(localProcesses.length > 0);
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const LOCAL_VIEWS = {
  "main": "talvio://localhost/index.html",
  "browser-bar": "talvio://localhost/chrome_bar.html",
  "tool-one-bar": "talvio://localhost/chrome_bar.html",
};
const chrome = async () => (await talvio.request({ op: "state" })).chrome;
const panelsDrawn = (view) => talvio.eval(view, `
  return document.querySelectorAll('#categoriesContainer .tool-box').length > 0 &&
         document.querySelectorAll('#favoritesContainer .favorite-slot.filled').length > 0;`);

// Marks a page, so that the same address loaded afresh is told from it.
const mark = (view) => talvio.eval(view, "window.marked = true; return true");
const loadedAfresh = async (view, uri) => {
  try {
    return (await talvio.eval(view, "return [location.href, window.marked === true]")).join() === `${uri},false`;
  } catch {
    return false;  // no page there yet
  }
};

function kill(pids) {
  for (const pid of pids) process.kill(pid, "SIGKILL");
  return waitFor(() => pids.every((pid) => !running(pid)), { what: `${pids} to end` });
}

let siteProcess;
test("the local pages' process killed: the dashboard and every top bar come back, bridge and all", async () => {
  const before = engineProcesses(talvio.child.pid);
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  assert.deepEqual(await talvio.invoke("main", "open_tool_window", { tool: { id: "one", name: "One", url: site.url("/?one") } }),
                   { ok: null });
  for (const [view, uri] of Object.entries(LOCAL_VIEWS)) await talvio.waitForPage(view, uri);
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  siteProcess = started(before, engineProcesses(talvio.child.pid)).web;
  await mark("browser-tab-site-1");

  // Twice: a second end soon after the first is recovered as well.
  for (let round = 1; round <= 2; round++) {
    for (const view of Object.keys(LOCAL_VIEWS)) await mark(view);
    const local = engineProcesses(talvio.child.pid).web.filter((pid) => !siteProcess.includes(pid));
    assert.ok(local.length > 0);
    await kill(local);
    for (const [view, uri] of Object.entries(LOCAL_VIEWS)) {
      await waitFor(() => loadedAfresh(view, uri), { what: `${view} back, round ${round}` });
    }
    await waitFor(() => panelsDrawn("main"), { what: `the dashboard's tiles and rows, round ${round}` });
    assert.equal(typeof (await talvio.invoke("main", "store_read")).ok, "string", "the dashboard's bridge");
    for (const bar of ["browser-bar", "tool-one-bar"]) {
      const tabs = (await talvio.invoke(bar, "chrome_tabs")).ok;
      assert.ok(Array.isArray(tabs) && tabs.length === 1, `${bar} answers: ${JSON.stringify(tabs)}`);
    }
  }
  // The site tab has a process of its own and was left alone.
  assert.equal(await talvio.eval("browser-tab-site-1", "return window.marked === true"), true);
  assert.match(talvio.stderr, /web process of main crashed; loading its page again/);
  // The top bar still closes its window.
  await talvio.eval("tool-one-bar", "document.getElementById('closeBtn').click(); return null");
  await waitFor(async () => !(await talvio.window("tool-one")), { what: "tool-one to close" });
});

test("a site tab's process killed: loaded again once on its own, then left for the person's Reload", async () => {
  const tab = "browser-tab-site-1";
  const uri = site.url("/");
  // Of the processes the two windows started, the tool's goes with its window
  // (the engine ends it a moment after the window closed).
  const mine = await waitFor(() => {
    const left = siteProcess.filter(running);
    return left.length === 1 && left;
  }, { what: `only the site tab's process of ${JSON.stringify(siteProcess)} left` });
  await talvio.invoke("browser-bar", "chrome_tab_activate", { label: tab });
  const before = engineProcesses(talvio.child.pid);
  await kill(mine);
  await waitFor(() => loadedAfresh(tab, uri), { what: "the tab to load its page again" });
  const again = started(before, engineProcesses(talvio.child.pid)).web;
  assert.ok(again.length > 0);

  // Ended again soon after: the tab stays, asleep, and the bar answers.
  await mark(tab);
  await kill(again);
  await waitFor(async () => (await chrome()).browser.tabs.find((t) => t.label === tab)?.asleep === true,
                { what: "the tab left asleep" });
  assert.ok((await chrome()).browser.tabs.some((t) => t.label === tab));

  assert.deepEqual(await talvio.invoke("browser-bar", "chrome_site_nav", { action: "reload" }), { ok: null });
  await waitFor(() => loadedAfresh(tab, uri), { what: "the page back after Reload" });
  assert.equal((await chrome()).browser.tabs.find((t) => t.label === tab).asleep, false);
});
