"use strict";
// Web processes that end without being asked to. A runaway page meets the
// web processes' memory ceiling (set low here): the engine ends its process,
// its tab comes back once, and when it runs away again it stays asleep until
// the person asks; the window's other tab and its top bar go on working. Our
// own pages (dashboard, top bars) come back when their process is killed.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { engineProcesses, running } = require("./lib/engine");

const PAGES = {
  "/calm": "<!doctype html><title>Calm</title><p>calm</p>",
  // Takes 40 MB more every 50 ms and keeps it.
  "/hog": `<!doctype html><title>Hog</title><script>
    const kept = [];
    setInterval(() => kept.push(new Uint8Array(40 * 1024 * 1024).fill(kept.length + 1)), 50);
  </script>`,
};

let talvio;
let site;

let localProcesses;

before(async () => {
  site = await startSite(PAGES);
  talvio = await launch({ env: { TALVIO_TEST_WEB_MEMORY_LIMIT_MB: "300" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // Before any site opens, the web processes are our own pages'.
  localProcesses = engineProcesses(talvio.child.pid).web;
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const tabsOf = async (window) => (await talvio.request({ op: "state" })).chrome[window].tabs;
// How many times the engine ended the runaway page's process.
const ended = () => talvio.stderr.split("tool-hog-tab-site-2 used more memory than allowed").length - 1;

test("a page past the memory ceiling is ended, comes back once, then waits for the person", async () => {
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id: "hog", name: "Hog", url: site.url("/calm") } });
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage("tool-hog-tab-site-1", site.url("/calm"));
  await talvio.waitForPage("tool-hog-bar", "talvio://localhost/chrome_bar.html");
  const bar = "tool-hog-bar";
  assert.ok("ok" in await talvio.invoke(bar, "chrome_tab_new", { kind: "site", url: site.url("/hog") }));

  // Ended, loaded again in front, ended again: then it stays asleep.
  await waitFor(() => ended() === 2, { what: "the runaway page ended twice", timeout: 60000 });
  await waitFor(async () => (await tabsOf("tool-hog")).find((tab) => tab.label === "tool-hog-tab-site-2").asleep,
                { what: "the runaway tab asleep", timeout: 60000 });
  const hog = (await tabsOf("tool-hog")).find((tab) => tab.label === "tool-hog-tab-site-2");
  assert.equal(hog.url, site.url("/hog"));
  assert.equal(hog.title, "Hog");

  // The rest of the window works: the bar lists the tab as asleep, the other
  // tab wakes into its own page.
  const listed = (await talvio.invoke(bar, "chrome_tabs")).ok;
  assert.deepEqual(listed.map((tab) => [tab.url, tab.asleep]), [[site.url("/calm"), false], [site.url("/hog"), true]]);
  assert.deepEqual(await talvio.invoke(bar, "chrome_tab_activate", { label: "tool-hog-tab-site-1" }), { ok: null });
  assert.equal(await talvio.eval("tool-hog-tab-site-1", "return document.title"), "Calm");
  assert.equal(ended(), 2, "not loaded a third time on its own");
  assert.equal((await tabsOf("tool-hog")).find((tab) => tab.label === "tool-hog-tab-site-2").asleep, true);
});

test("our own pages come back when their web process is killed", async () => {
  assert.ok(localProcesses.length >= 1, JSON.stringify(localProcesses));
  const marked = "window.__before = true; return 1";
  await talvio.eval("main", marked);
  await talvio.eval("tool-hog-bar", marked);
  for (const pid of localProcesses) process.kill(pid, "SIGKILL");
  await waitFor(() => localProcesses.every((pid) => !running(pid)), { what: "the local pages' process gone" });
  // Loaded afresh: the mark is gone and the bridge answers again. The new
  // process shows an empty document (complete, unmarked) before our page
  // commits, so the address says which page answered.
  const pages = { "main": "talvio://localhost/index.html", "tool-hog-bar": "talvio://localhost/chrome_bar.html" };
  for (const [view, uri] of Object.entries(pages)) {
    await waitFor(async () => {
      const seen = (await talvio.eval(view, "return [document.readyState, location.href, !!window.__before]")).join();
      if (seen === `complete,${uri},false`) return true;
      // Said if it times out: what the view showed, and what the program said of its pages.
      throw new Error(`${view} shows ${seen}; the program's last words: ${talvio.stderr.slice(-500)}`);
    }, { what: `${view} back` });
  }
  assert.equal(typeof (await talvio.invoke("main", "store_read")).ok, "string");
  assert.equal((await talvio.invoke("tool-hog-bar", "chrome_tabs")).ok.length, 2);
});
