"use strict";
// News instead of polling on the real program: what the top bar, the
// dashboard's window strip and the panel's Windows view show follows changes
// the program makes or sees on its own: a site changing its title or its
// address by itself, windows closed from outside and with Alt+F4.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { focusWindow, press } = require("./lib/keys");

// The title the page asks its server for, held until the test says.
let releaseTitle;
const heldTitle = new Promise((resolve) => { releaseTitle = resolve; });

const PAGES = {
  "/": "<!doctype html><title>Home</title><p>home</p>",
  // A mail page: its title comes from the server once it answers, and it
  // counts what the address's fragment says, as web mail does.
  "/inbox": `<!doctype html><title>Loading</title><p>inbox</p><script>
    fetch("/inbox/title").then((r) => r.text()).then((t) => { document.title = t; });
    addEventListener("hashchange", () => { document.title = "Inbox (" + location.hash.slice(1) + ")"; });
  </script>`,
  "/inbox/title": async (req, res) => {
    const title = await heldTitle;
    res.writeHead(200, { "content-type": "text/plain; charset=utf-8" });
    res.end(title);
  },
};

let talvio;
let site;
before(async () => {
  site = await startSite(PAGES);
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const invoke = (view, name, args) => talvio.invoke(view, name, args);

// What the bar shows: each tab's title, and the address field.
const barShows = (window) => talvio.eval(`${window}-bar`, `
  return { tabs: [...document.querySelectorAll("#tabs .tab .tab-title")].map((t) => t.textContent),
           address: document.getElementById("addr").value };`);

const stripPills = () => talvio.eval("main",
  `return [...document.querySelectorAll("#windowSwitcherStrip .window-switcher-tab")].map((p) => p.textContent);`);

const panelRows = () => talvio.eval("panel",
  `return [...document.querySelectorAll("#windowsList .window-row .window-name")].map((n) => n.textContent);`);

async function waitUntil(read, expected, what) {
  let last;
  try {
    await waitFor(async () => {
      last = await read();
      return JSON.stringify(last) === JSON.stringify(expected);
    }, { what });
  } catch (error) {
    assert.deepEqual(last, expected, error.message);
  }
}

async function openTool(id, name) {
  assert.deepEqual(await invoke("main", "open_tool_window", { tool: { id, name, url: site.url("/") } }), { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/"));
}

test("a site that changes its title or its address by itself shows it in the bar", async () => {
  assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/inbox") }), { ok: null });
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  await talvio.waitForPage("browser-tab-site-1", site.url("/inbox"));
  await waitUntil(() => barShows("browser"), { tabs: ["Loading"], address: site.url("/inbox") }, "the page's first title");

  releaseTitle("Inbox (2) \u2014 mail");
  await waitUntil(() => barShows("browser"), { tabs: ["Inbox (2) \u2014 mail"], address: site.url("/inbox") },
                  "the title the page set later");

  // The page moves within itself: a new address and, from the page, a new title.
  await talvio.eval("browser-tab-site-1", `location.hash = "5"; return true;`);
  await waitUntil(() => barShows("browser"), { tabs: ["Inbox (5)"], address: site.url("/inbox#5") },
                  "the moved address and its title");
});

test("windows closed from outside and with Alt+F4 leave the strip and the Windows view", async () => {
  await openTool("alpha", "Alpha");
  await openTool("beta", "Beta");
  if (!(await talvio.window("browser"))) {
    assert.deepEqual(await invoke("main", "open_browser", { url: site.url("/") }), { ok: null });
  }
  await waitUntil(stripPills, ["Browser", "Alpha", "Beta"], "the strip with every window");

  assert.deepEqual(await invoke("browser-bar", "open_panel", { kind: "windows", anchor: "top" }), { ok: null });
  await waitUntil(panelRows, ["Alpha", "Beta"], "the Windows view");

  // Closed by the window manager while the panel is in sight: both lists follow.
  await talvio.act("tool-beta", "close");
  await waitFor(async () => !(await talvio.window("tool-beta")), { what: "tool-beta to close" });
  await waitUntil(stripPills, ["Browser", "Alpha"], "the strip without Beta");
  if ((await talvio.window("panel")).visible) await waitUntil(panelRows, ["Alpha"], "the Windows view without Beta");

  // Alt+F4 on the window itself, as a person closes it.
  await focusWindow(talvio, "tool-alpha");
  press("alt+F4");
  await waitFor(async () => !(await talvio.window("tool-alpha")), { what: "tool-alpha to close" });
  await waitUntil(stripPills, ["Browser"], "the strip without Alpha");
  assert.deepEqual(await invoke("main", "open_panel", { kind: "windows", anchor: "top" }), { ok: null });
  await waitUntil(panelRows, ["Browser"], "the Windows view without Alpha");
});
