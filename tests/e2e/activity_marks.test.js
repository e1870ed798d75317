"use strict";
// The marks of a tool at work and finished, where the person looks: on its
// tab in the top bar, on its tile and its pill on the dashboard, and beside
// its name in the panel's Windows view; and the count its title begins with.
// The person types a question with xdotool into a replica of an AI chat page
// and looks at the dashboard while the answer comes.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { isDeepStrictEqual } = require("node:util");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { focusWindow } = require("./lib/keys");
const { aiChats, ask } = require("./sites/ai_chats");

const TOOL = { id: "chat-sse", name: "Chat SSE" };
const WINDOW = `tool-${TOOL.id}`;
const TAB = `${WINDOW}-tab-site-1`;
const BAR = `${WINDOW}-bar`;

let talvio;
let site;
const chats = aiChats();

// A data folder whose state file holds the tool's tile, as an earlier run left it.
function folderWithTile(url) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-marks-"));
  const slots = [{ id: TOOL.id, name: TOOL.name, url }, null, null, null, null];
  const state = { favorites: {}, welcomeSeen: true, accent: "green-dark", revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: "row-a", name: "Chats", collapsed: false, slots }], right: [] } };
  fs.mkdirSync(path.join(folder, "app.talvio.Talvio", "store"), { recursive: true });
  fs.writeFileSync(path.join(folder, "app.talvio.Talvio", "store", "app_state.json"), JSON.stringify(state));
  return folder;
}

before(async () => {
  site = await startSite(chats.pages, { upgrade: chats.upgrade });
  talvio = await launch({ env: { XDG_DATA_HOME: folderWithTile(site.url("/sse")) } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

// Where each surface draws the tool: its page, the tool's element there, and
// within it the mark, the count and the words a screen reader says after the name.
const SURFACES = {
  bar: { view: BAR, item: `#tabs .tab[data-label="${TAB}"]`, count: null, spoken: ".tab-title .visually-hidden" },
  tile: { view: "main", item: `.tool-box[data-window="${WINDOW}"]`, count: ".tile-marks .title-count",
          spoken: ".tile-open .tile-state" },
  strip: { view: "main", item: "#windowSwitcherStrip .window-switcher-tab", count: ".wst-count",
           spoken: ".visually-hidden", name: TOOL.name },
  windows: { view: "panel", item: `#windowsList .window-row[data-label="${WINDOW}"]`, count: ".window-count",
             spoken: ".window-name .visually-hidden" },
};

// What a surface shows of the tool: { mark ("none", "working", "done"), count, spoken }.
function shown(surface) {
  const { view, ...where } = SURFACES[surface];
  return talvio.eval(view, `
    const where = ${JSON.stringify(where)};
    const item = [...document.querySelectorAll(where.item)]
      .find((el) => !where.name || el.textContent.startsWith(where.name));
    if (!item) return null;
    const mark = item.querySelector(".activity-mark");
    return { mark: mark ? mark.classList[1] : "none",
      count: where.count ? item.querySelector(where.count)?.textContent ?? null : null,
      spoken: item.querySelector(where.spoken)?.textContent ?? "" };`);
}

// Waits until every surface shows `expected` ({ mark, count, spoken }; the
// bar shows no count, its title being the page's own).
async function waitForMarks(expected, surfaces = Object.keys(SURFACES)) {
  for (const surface of surfaces) {
    const want = surface === "bar" ? { ...expected, count: null, spoken: expected.spoken.replace(/\d+\+? new, /, "") } : expected;
    await waitFor(async () => isDeepStrictEqual(await shown(surface), want),
                  { what: `${surface} showing ${JSON.stringify(want)}`, timeout: 30000 })
      .catch(async (err) => { throw new Error(`${err.message}; it shows ${JSON.stringify(await shown(surface))}`); });
  }
}

// The tab's activity as the top bar reads it.
const activityOf = () => talvio.eval(BAR, `
  const tabs = await window.__TALVIO__.core.invoke("chrome_tabs");
  return tabs.find((t) => t.label === ${JSON.stringify(TAB)})?.activity ?? "gone";`);


// The panel's Windows view, opened from the browser window's bar as its
// Windows button does, so that the tool's window is listed.
async function openWindowsView() {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/clock") }), { ok: null });
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  await talvio.eval("browser-bar", `document.getElementById("winBtn").click(); return null`);
  await waitFor(async () => (await talvio.window("panel"))?.visible, { what: "the panel shown" });
  await talvio.waitForPage("panel", "talvio://localhost/panel.html?kind=windows&from=browser");
}

test("working, then finished: the mark on the tab, the tile, the pill and the Windows view; gone once seen", async () => {
  chats.hold("sse");
  const opened = await talvio.invoke("main", "open_tool_window", { tool: { ...TOOL, url: site.url("/sse") } });
  assert.deepEqual(opened, { ok: null });
  await talvio.waitForPage(TAB, site.url("/sse"));
  await talvio.waitForPage(BAR, "talvio://localhost/chrome_bar.html");
  await waitForMarks({ mark: "none", count: null, spoken: "" }, ["bar", "tile", "strip"]);

  await ask(talvio, WINDOW, TAB);
  await waitFor(async () => (await activityOf()) === "working", { what: "the tab working", timeout: 30000 });
  // The person looks elsewhere: the dashboard, then the list of windows.
  await focusWindow(talvio, "main");
  await openWindowsView();
  await waitForMarks({ mark: "working", count: null, spoken: " (working)" });

  // The site counts something in its title, as messaging sites do.
  await talvio.eval(TAB, `document.title = "(3) SSE chat"; return null`);
  await waitForMarks({ mark: "working", count: "3", spoken: " (3 new, working)" });

  chats.release("sse");
  await waitFor(async () => (await activityOf()) === "done", { what: "the tab done", timeout: 30000 });
  // The page's own title once it finished has no count.
  await waitForMarks({ mark: "done", count: null, spoken: " (finished)" });

  // Seen: its window focused with the tab in front.
  await focusWindow(talvio, WINDOW);
  await waitFor(async () => (await activityOf()) === "idle", { what: "the tab idle" });
  await waitForMarks({ mark: "none", count: null, spoken: "" }, ["bar", "tile", "strip"]);
});
