"use strict";
// The command line on the real program: a later start hands its arguments to
// the running copy and ends with that copy's answer. Addresses become tabs of
// the browser window, --open finds a tool on the person's rows (also while
// its window sleeps, and as the first start's own request), unknown ids and
// bad arguments are refused in words that are safe to print.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, startAgain, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const USAGE = "Usage: talvio [--help] [--version] [--quick-prompt] [--new-window] [--open TOOL] [URL...]\n";
let site;
let talvio;
let dataHome;

// A data folder whose rows hold two agents on the local site, as an earlier run left it.
function seededDataHome() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-command-line-"));
  const agent = (id, page) => ({ id, name: `Agent ${id}`, url: site.url(page), type: "agent" });
  const state = { favorites: {}, welcomeSeen: true, revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: "row-a", name: "Mine", collapsed: false,
      slots: [agent("local-agent", "/agent"), agent("sleepy-agent", "/sleepy"), null, null, null] }], right: [] } };
  fs.mkdirSync(path.join(folder, "app.talvio.Talvio", "store"), { recursive: true });
  fs.writeFileSync(path.join(folder, "app.talvio.Talvio", "store", "app_state.json"), JSON.stringify(state));
  return folder;
}

before(async () => {
  site = await startSite({
    "/agent": "<!doctype html><title>Agent page</title><textarea></textarea>",
    "/sleepy": "<!doctype html><title>Sleepy page</title><p>sleeps</p>",
    "/a": "<!doctype html><title>Page A</title>",
    "/b": "<!doctype html><title>Page B</title>",
  });
  dataHome = seededDataHome();
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome, TALVIO_SLEEP_DELAY: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  if (dataHome) fs.rmSync(dataHome, { recursive: true, force: true });
});

const tabsOf = async (window) => ((await talvio.request({ op: "state" })).chrome[window] || { tabs: [] }).tabs;
const siteTabUris = async (window) => (await talvio.views(window))
  .filter((view) => view.label.includes("-tab-site-")).map((view) => view.uri);

test("addresses open as tabs of the browser window, and the start ends with 0", async () => {
  const started = Date.now();
  const later = await startAgain(dataHome, [site.url("/a"), site.url("/b")]);
  console.log(`the start that handed over two addresses ran ${Date.now() - started} ms`);
  assert.deepEqual(later, { code: 0, signal: null, stdout: "", stderr: "" });
  await waitFor(async () => (await siteTabUris("browser")).length === 2, { what: "two tabs in the browser window" });
  assert.deepEqual(await siteTabUris("browser"), [site.url("/a"), site.url("/b")]);
  const browser = await talvio.window("browser");
  assert.ok(browser.visible && browser.focused, JSON.stringify(browser));
});

test("--open brings up the tool of the person's rows, and again when its window was minimised", async () => {
  const first = await startAgain(dataHome, ["--open", "local-agent"]);
  assert.deepEqual(first, { code: 0, signal: null, stdout: "", stderr: "" });
  await talvio.waitForPage("tool-local-agent-tab-site-1", site.url("/agent"));
  await talvio.act("tool-local-agent", "minimize");
  await waitFor(async () => (await talvio.window("tool-local-agent")).minimized, { what: "the tool minimised" });
  const again = await startAgain(dataHome, ["--open=local-agent"]);
  assert.equal(again.code, 0, again.stderr);
  await waitFor(async () => {
    const w = await talvio.window("tool-local-agent");
    return w.visible && !w.minimized && w.focused;
  }, { what: "the tool window forward" });
  assert.equal((await talvio.windows()).filter((w) => w.label === "tool-local-agent").length, 1);
});

test("--open of a tool whose window sleeps wakes it in front", async () => {
  assert.equal((await startAgain(dataHome, ["--open", "sleepy-agent"])).code, 0);
  const tab = "tool-sleepy-agent-tab-site-1";
  await talvio.waitForPage(tab, site.url("/sleepy"));
  await talvio.act("tool-sleepy-agent", "minimize");
  const asleep = async () => (await tabsOf("tool-sleepy-agent")).find((t) => t.label === tab)?.asleep;
  await waitFor(asleep, { what: "the tool's tab asleep" });
  const again = await startAgain(dataHome, ["--open", "sleepy-agent"]);
  assert.equal(again.code, 0, again.stderr);
  await waitFor(async () => (await asleep()) === false, { what: "the tab awake" });
  await talvio.waitForPage(tab, site.url("/sleepy"));
  const w = await talvio.window("tool-sleepy-agent");
  assert.ok(w.visible && !w.minimized && w.focused, JSON.stringify(w));
});

test("--open of a tool not on the dashboard says so and ends with 1, the id made safe to print", async () => {
  const cases = [
    ["nope", "talvio: no tool 'nope' on your dashboard\n"],
    ["chatgpt", "talvio: no tool 'chatgpt' on your dashboard\n"],  // in the catalog, not on these rows
    ["abc\u202Efdp.exe", "talvio: no tool 'abc?fdp.exe' on your dashboard\n"],
    ["x".repeat(500), `talvio: no tool '${"x".repeat(64)}...' on your dashboard\n`],
  ];
  const before = (await talvio.windows()).map((w) => w.label).sort();
  for (const [id, message] of cases) {
    const later = await startAgain(dataHome, ["--open", id]);
    assert.deepEqual([later.code, later.stdout, later.stderr], [1, "", message], id);
  }
  assert.deepEqual((await talvio.windows()).map((w) => w.label).sort(), before, "no window came or went");
});

test("bad arguments are refused with the usage line and 2, and nothing opens", async () => {
  const many = Array.from({ length: 3000 }, (_, i) => site.url(`/a?${i}`));
  const cases = [
    [["--bogus"], "talvio: unknown option '--bogus'\n"],
    [["--open"], "talvio: --open needs the id of a tool on your dashboard\n"],
    [["--quick-prompt", "--new-window"], "talvio: '--new-window' cannot be combined with another option\n"],
    [["file:///etc/passwd"], "talvio: 'file:///etc/passwd' is not a web address: "],
    [[site.url("/a"), "--open", "local-agent"], "talvio: addresses cannot be combined with another option\n"],
    [[`${site.url("/a")}\n\u001b[2J`], "talvio: argument 1 holds a control character; nothing was opened\n"],
    [["--open", "local-agent\u0007"], "talvio: argument 2 holds a control character; nothing was opened\n"],
    [many, "talvio: 3000 addresses given; at most 20 open at once, so nothing was opened\n"],
  ];
  const tabsBefore = await siteTabUris("browser");
  for (const [args, message] of cases) {
    const later = await startAgain(dataHome, args);
    assert.equal(later.code, 2, args.join(" ").slice(0, 80));
    assert.ok(later.stderr.startsWith(message), later.stderr);
    assert.ok(later.stderr.endsWith(USAGE), later.stderr);
  }
  assert.deepEqual(await siteTabUris("browser"), tabsBefore);
});

test("--help and --version answer without the running copy", async () => {
  const help = await startAgain(dataHome, ["--help"]);
  assert.equal(help.code, 0);
  assert.ok(help.stdout.startsWith(USAGE), help.stdout);
  for (const option of ["--open TOOL", "--quick-prompt", "--new-window", "URL..."]) assert.ok(help.stdout.includes(option));
  assert.deepEqual(await startAgain(dataHome, ["--version"]), { code: 0, signal: null, stdout: "Talvio 1.0.0\n", stderr: "" });
});

test("the first start's own --open waits for its dashboard, then opens the tool", async () => {
  const folder = seededDataHome();
  const first = await launch({ env: { XDG_DATA_HOME: folder }, args: ["--open", "local-agent"] });
  try {
    await first.waitForPage("tool-local-agent-tab-site-1", site.url("/agent"));
    const labels = (await first.windows()).map((w) => w.label).sort();
    assert.deepEqual(labels, ["main", "tool-local-agent"]);
  } finally {
    await first.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
