"use strict";
// What a screen reader gets from the real program: the program runs with the
// accessibility bridge on (the other end-to-end files switch it off), and the
// tree it shows on the session's accessibility bus is read with pyatspi. The
// dashboard's controls are push buttons under their spoken names; the welcome
// dialog is a dialog named by its heading; a tool window's top bar is a tab
// list whose tab says the page's title.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFile } = require("node:child_process");
const path = require("node:path");
const { promisify } = require("node:util");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const run = promisify(execFile);
const TREE_SCRIPT = path.join(__dirname, "lib", "atspi_tree.py");
// Debian's own interpreter, which has Debian's pyatspi (a python3 earlier on PATH may not).
const PYTHON = "/usr/bin/python3";

const PAGE_TITLE = "Atlas quarterly report";
// Bad names for a tool and its page: the window keeps the tool's name, the tab
// a name to speak (a page without a title is named by its host).
const LONG = "Quarterly figures ".repeat(28).slice(0, 500);
const BAD_NAMES = [
  { id: "long", name: LONG, title: LONG, tab: LONG.trim() },
  { id: "rtl", name: "أداة الأخبار", title: "صفحة الأخبار اليومية", tab: "صفحة الأخبار اليومية" },
  { id: "empty", name: "", title: "", tab: "127.0.0.1" },
];

let talvio;
let site;

before(async () => {
  const pages = { "/": `<!doctype html><title>${PAGE_TITLE}</title><p>Figures</p>` };
  for (const c of BAD_NAMES) pages[`/${c.id}`] = `<!doctype html><title>${c.title}</title><p>${c.id}</p>`;
  site = await startSite(pages);
  // The bridge on: GTK and WebKit then register with the accessibility bus,
  // which the session bus starts on demand.
  talvio = await launch({ env: { NO_AT_BRIDGE: "0", GTK_A11Y: "atk" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

async function tree() {
  const { stdout } = await run(PYTHON, [TREE_SCRIPT, String(talvio.child.pid)], { maxBuffer: 64 << 20, timeout: 60000 });
  return JSON.parse(stdout);
}

const named = (nodes, role, name) => nodes.filter((n) => n.role === role && n.name === name);

// Waits until the tree holds every [role, name] pair (the engine fills it in as it draws).
async function treeHolding(pairs) {
  let last = [];
  try {
    return await waitFor(async () => {
      last = await tree();
      return pairs.every(([role, name]) => named(last, role, name).length > 0) && last;
    }, { timeout: 60000, interval: 500, what: "the accessibility tree" });
  } catch (error) {
    const seen = last.filter((n) => /button|dialog|heading|menu|combo|tab/.test(n.role) || /^(More|AI Agents)/.test(n.name)).map((n) => `${n.role} "${n.name}"`);
    throw new Error(`${error.message}; it holds: ${seen.slice(0, 80).join(", ")}`);
  }
}

test("the first start's tree holds the welcome dialog with its heading and its Get Started button", async () => {
  const nodes = await treeHolding([["push button", "Get Started"]]);
  const dialogs = nodes.filter((n) => n.role === "dialog");
  assert.ok(dialogs.some((d) => d.name === "TALVIO"), `a dialog named by its heading: ${JSON.stringify(dialogs)}`);
  assert.ok(named(nodes, "heading", "TALVIO").length > 0, "the dialog's heading");
});

test("after Get Started the main window's tree holds the dashboard's push buttons by name", async () => {
  await talvio.eval("main", "document.getElementById('welcomeModalClose').click(); return true;");
  const nodes = await treeHolding([
    ["push button", "ChatGPT"],
    ["push button", "Open the side bar"],
    // WebKit reports a button that opens a menu (aria-haspopup) as a combo box.
    ["combo box", "More options for ChatGPT"],
    ["push button", "Light Amber accent"],
  ]);
  const main = named(nodes, "push button", "ChatGPT")[0].window;
  assert.equal(named(nodes, "push button", "Open the side bar")[0].window, main, "the toggle is in the main window");
  assert.equal(named(nodes, "push button", "Get Started").length, 0, "the closed welcome is gone from the tree");
  // No control is left without a name for a screen reader to speak.
  const unnamed = nodes.filter((n) => /^push button/.test(n.role) && n.name.trim() === "" && n.window === main);
  assert.deepEqual(unnamed, []);
});

test("a tool window's tree holds its bar's tab list with the page's title, and the tab's close button", async () => {
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id: "atlas", name: "Atlas", url: site.url("/") } });
  assert.ok(!reply.error, JSON.stringify(reply));
  await talvio.waitForPage("tool-atlas-tab-site-1", site.url("/"));
  await talvio.waitForPage("tool-atlas-bar", "talvio://localhost/chrome_bar.html");
  const nodes = await treeHolding([["page tab", PAGE_TITLE], ["push button", `Close ${PAGE_TITLE}`]]);
  const tab = named(nodes, "page tab", PAGE_TITLE)[0];
  assert.ok(tab.states.includes("selected"), `the tab in front is selected: ${tab.states}`);
  // The tab sits in a tab list of the same window, one level up.
  const at = nodes.indexOf(tab);
  const list = nodes.slice(0, at).reverse().find((n) => n.depth < tab.depth);
  assert.equal(list.role, "page tab list", `the tab's parent: ${JSON.stringify(list)}`);
  assert.equal(list.window, tab.window);
  assert.equal(named(nodes, "push button", `Close ${PAGE_TITLE}`)[0].window, tab.window, "its close button is in the same window");
  const main = named(nodes, "push button", "ChatGPT")[0].window;
  assert.notEqual(tab.window, main, "the tab list is the tool window's, not the dashboard's");
});

test("bad tool and page names keep names a screen reader can speak", async () => {
  for (const c of BAD_NAMES) {
    const reply = await talvio.invoke("main", "open_tool_window", { tool: { id: c.id, name: c.name, url: site.url(`/${c.id}`) } });
    assert.ok(!reply.error, `${c.id}: ${JSON.stringify(reply)}`);
    await talvio.waitForPage(`tool-${c.id}-bar`, "talvio://localhost/chrome_bar.html");
  }
  const nodes = await treeHolding(BAD_NAMES.flatMap((c) => [["page tab", c.tab], ["push button", `Close ${c.tab}`]]));
  for (const c of BAD_NAMES) {
    const tab = named(nodes, "page tab", c.tab)[0];
    assert.equal(tab.window, `Talvio — ${c.name}`, `${c.id}: the tab's window is named after the tool`);
    assert.equal(named(nodes, "push button", `Close ${c.tab}`)[0].window, tab.window, c.id);
  }
});
