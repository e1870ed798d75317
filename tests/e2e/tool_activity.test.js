"use strict";
// What each tool is doing, on the real program with replicas of AI chat
// pages: the person types a question with xdotool and looks elsewhere; the
// tab is "working" while the answer comes, "done" when it has, and one
// desktop notice names the tool, the window asking for attention. A page that
// only animates stays idle; a finish the person sees, or one they asked not
// to hear of, sends nothing; clicking the notice shows the tab; a working tab
// does not sleep; the page sees no trace of being watched.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { saveState } = require("./lib/state");
const { clickIn, focusWindow } = require("./lib/keys");
const { aiChats, ask: askIn } = require("./sites/ai_chats");

let talvio;
let site;
const chats = aiChats();
let clockOpened = 0;
const clockSeen = [];
let clockSampler = null;

before(async () => {
  site = await startSite(chats.pages, { upgrade: chats.upgrade });
  // A one-second sleep delay: every unseen tool would sleep at once but a working one.
  talvio = await launch({ env: { TALVIO_SLEEP_DELAY: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await openTool("clock", "Clock", "/clock");
  clockOpened = Date.now();
  clockSampler = setInterval(() => {
    activityOf("tool-clock", "tool-clock-tab-site-1").then((a) => clockSeen.push(a), () => {});
  }, 500);
});
after(async () => {
  clearInterval(clockSampler);
  if (talvio) await talvio.close();
  if (site) await site.close();
});

async function openTool(id, name, page) {
  const reply = await talvio.invoke("main", "open_tool_window", { tool: { id, name, url: site.url(page) } });
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url(page));
  await talvio.waitForPage(`tool-${id}-bar`, "talvio://localhost/chrome_bar.html");
}

const tabOf = async (window, tab) => (await talvio.request({ op: "state" })).chrome[window]?.tabs.find((t) => t.label === tab);
async function activityOf(window, tab) {
  const found = await tabOf(window, tab);
  return found ? found.activity : "gone";
}
const waitForActivity = (window, tab, activity) =>
  waitFor(async () => (await activityOf(window, tab)) === activity, { what: `${tab} ${activity}`, timeout: 30000 });
const notices = () => talvio.request({ op: "notifications" });
const noticesOf = async (name) => (await notices()).filter((n) => n.title === `${name} has finished`);
const listed = async (window) =>
  (await talvio.invoke("main", "list_open_windows")).ok.find((w) => w.label === window);

const ask = (window, tab) => askIn(talvio, window, tab);

// The page loaded afresh, a question asked in it, and its answer coming
// (held by the site until released).
async function askAfresh(window, tab, page, stream) {
  chats.hold(stream);
  await talvio.eval(tab, `location.reload(); return 1`);
  await talvio.waitForPage(tab, site.url(page));
  await ask(window, tab);
  await waitForActivity(window, tab, "working");
}

async function minimise(window) {
  await talvio.act(window, "minimize");
  await waitFor(async () => (await talvio.window(window)).minimized, { what: `${window} minimised` });
}

async function restore(window) {
  await talvio.act(window, "restore");
  await focusWindow(talvio, window);
}

// Each answer: asked, left while it comes, told once when it has come.
const ANSWERS = [
  { id: "chat-sse", name: "Chat SSE", page: "/sse", stream: "sse",
    body: ("evil " + "A long answer title ".repeat(400)).slice(0, 100) },
  { id: "chat-thinking", name: "Chat Thinking", page: "/thinking", stream: "thinking", body: "Thinking chat",
    thinks: true },
  { id: "chat-socket", name: "Chat Socket", page: "/socket", stream: "socket", body: "Socket chat" },
  { id: "chat-research", name: "Chat Research", page: "/research", stream: "report", body: "Research",
    start: async (window, tab) => {
      await focusWindow(talvio, window);
      const button = await talvio.eval(tab, `
        const r = document.getElementById("start").getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
      await clickIn(talvio, window, tab, button.x, button.y);
    } },
];

for (const row of ANSWERS) {
  test(`${row.name}: working while the answer comes, then done with one notice and the window marked`, async () => {
    const window = `tool-${row.id}`;
    const tab = `${window}-tab-site-1`;
    chats.hold(row.stream);
    await openTool(row.id, row.name, row.page);
    await (row.start || ask)(window, tab);
    await waitForActivity(window, tab, "working");
    await minimise(window);
    assert.equal((await listed(window)).activity, "working");
    if (row.thinks) {
      // Nothing is drawn for five seconds: still working, nothing told.
      await waitFor(() => talvio.eval(tab, `return document.getElementById("answer").textContent.length > 0`),
                    { what: "the first words after the silence" });
      assert.equal(await activityOf(window, tab), "working");
      assert.deepEqual(await noticesOf(row.name), []);
    }
    chats.release(row.stream);
    await waitForActivity(window, tab, "done");
    const told = await waitFor(async () => { const n = await noticesOf(row.name); return n.length ? n : null; },
                               { what: `the notice of ${row.name}` });
    assert.deepEqual(told.map((n) => n.body), [row.body]);
    assert.equal((await talvio.window(window)).urgent, true);
    assert.equal((await listed(window)).activity, "done");
    // The tab asleep now that it is done (its window unseen for the delay) keeps its mark.
    assert.deepEqual(await noticesOf(row.name), told);
    await restore(window);
    await waitForActivity(window, tab, "idle");
    await waitFor(async () => !(await talvio.window(window)).urgent, { what: "the urgency gone" });
    assert.equal((await noticesOf(row.name)).length, 1);
  });
}

test("chrome_tabs and list_open_windows give activity after their other members", async () => {
  const tabs = await talvio.eval("tool-chat-sse-bar",
    `return JSON.stringify(await window.__TALVIO__.core.invoke("chrome_tabs"))`);
  assert.match(tabs, /"asleep":(true|false),"activity":"(idle|working|done)"\}\]$/);
  const windows = await talvio.eval("main",
    `return JSON.stringify(await window.__TALVIO__.core.invoke("list_open_windows"))`);
  // Then the front tab's title, whose count the lists show.
  assert.match(windows, /"asleep":(true|false),"activity":"(idle|working|done)","title":"(?:[^"\\]|\\.)*"\}\]$/);
});

test("an answer finished in front of the person sends no notice", async () => {
  const window = "tool-chat-sse";
  const tab = `${window}-tab-site-1`;
  const before = (await noticesOf("Chat SSE")).length;
  await askAfresh(window, tab, "/sse", "sse");
  chats.release("sse");
  await waitFor(async () => (await talvio.eval(tab, `return document.title`)).startsWith("\u202E"),
                { what: "the answer finished" });
  await waitForActivity(window, tab, "idle");
  assert.equal((await noticesOf("Chat SSE")).length, before);
  assert.equal((await talvio.window(window)).urgent, false);
});

test("another tab in front: a notice, and no urgency for a focused window", async () => {
  const window = "tool-chat-socket";
  const tab = `${window}-tab-site-1`;
  const before = (await noticesOf("Chat Socket")).length;
  await askAfresh(window, tab, "/socket", "socket");
  const added = await talvio.invoke(`${window}-bar`, "chrome_tab_new", { kind: "site", url: site.url("/clock") });
  assert.ok("ok" in added, JSON.stringify(added));
  await focusWindow(talvio, window);
  chats.release("socket");
  await waitForActivity(window, tab, "done");
  await waitFor(async () => (await noticesOf("Chat Socket")).length === before + 1, { what: "the notice" });
  assert.equal((await talvio.window(window)).urgent, false);

  // Its notice's own action: the tab comes to the front and its mark clears.
  const all = await notices();
  const index = all.findLastIndex((n) => n.title === "Chat Socket has finished");
  await minimise(window);
  await talvio.request({ op: "notification_action", index });
  await waitFor(async () => { const w = await talvio.window(window); return w.focused && !w.minimized; },
                { what: "the window forward" });
  await waitForActivity(window, tab, "idle");
  const front = (await talvio.request({ op: "state" })).chrome[window].active;
  assert.equal(front, tab);
});

const CHOICES = [
  { name: "Do not disturb keeps the marks and sends nothing", change: "(doc) => { doc.doNotDisturb = true; }",
    undo: "(doc) => { delete doc.doNotDisturb; }" },
  { name: "Notify when done switched off for the tool sends nothing",
    change: `(doc) => { doc.notifyWhenDone = { "chat-sse": false }; }`, undo: "(doc) => { delete doc.notifyWhenDone; }" },
];

for (const row of CHOICES) {
  test(row.name, async () => {
    const window = "tool-chat-sse";
    const tab = `${window}-tab-site-1`;
    await saveState(talvio, row.change);
    const before = (await noticesOf("Chat SSE")).length;
    await restore(window);
    await askAfresh(window, tab, "/sse", "sse");
    await minimise(window);
    chats.release("sse");
    await waitForActivity(window, tab, "done");
    assert.equal((await listed(window)).activity, "done");
    assert.equal((await noticesOf("Chat SSE")).length, before);
    assert.equal((await talvio.window(window)).urgent, false);
    await saveState(talvio, row.undo);
    await restore(window);
    await waitForActivity(window, tab, "idle");
  });
}

test("a long answer keeps its tab awake with a one-second sleep delay, and it sleeps once done", async () => {
  const window = "tool-chat-thinking";
  const tab = `${window}-tab-site-1`;
  await openTool("control", "Control", "/clock");
  await restore(window);
  await askAfresh(window, tab, "/thinking", "thinking");
  await minimise(window);
  await minimise("tool-control");
  // Minimised after it, and looked at by the same pass: once this sleeps, the working one was passed over.
  await waitFor(async () => (await tabOf("tool-control", "tool-control-tab-site-1")).asleep, { what: "the control asleep" });
  await waitFor(() => talvio.eval(tab, `return document.getElementById("answer").textContent.length > 0`),
                { what: "the answer coming" });
  const working = await tabOf(window, tab);
  assert.deepEqual([working.asleep, working.activity], [false, "working"]);
  chats.release("thinking");
  await waitForActivity(window, tab, "done");
  await waitFor(async () => (await tabOf(window, tab)).asleep, { what: "the finished tab asleep" });
  assert.equal(await activityOf(window, tab), "done");
});

test("the hostile page: faked input and text bring no second notice, and it sees no trace", async () => {
  const window = "tool-hostile";
  const tab = `${window}-tab-site-1`;
  chats.hold("hostile");
  // Kept awake while minimised, so that it goes on faking once done.
  await saveState(talvio, `(doc) => { doc.keepAwake = { hostile: true }; }`);
  await openTool("hostile", "Hostile", "/hostile");
  await ask(window, tab);
  await waitForActivity(window, tab, "working");
  const trace = await talvio.eval(tab, `return {
    webkit: typeof window.webkit, added: Object.getOwnPropertyNames(window).filter((n) => !startGlobals.includes(n)) }`);
  // The page's own and the test's pointer check: nothing of the program's.
  const known = ["startGlobals", "finishedTitle", "pausedUntil", "fakes", "__talvioPointerSeen"];
  assert.deepEqual({ webkit: trace.webkit, added: trace.added.filter((name) => !known.includes(name)) },
                   { webkit: "undefined", added: [] });
  // Another window in front: the page stays shown, so its timers keep their pace.
  await focusWindow(talvio, "main");
  chats.release("hostile");
  await waitForActivity(window, tab, "done");
  await waitFor(async () => (await noticesOf("Hostile")).length === 1, { what: "the notice" });
  // Faking again: a faked Enter, click and paste, a Stop button and text, and
  // each faked Enter has the page stream an answer of its own for 3 s, then
  // pause 4 s: three rounds take more than the ten seconds between notices.
  const fakesThen = await talvio.eval(tab, "return window.fakes");
  await waitFor(async () => (await talvio.eval(tab, "return window.fakes")) >= fakesThen + 3,
                { what: "three more rounds of fakes", timeout: 90000, interval: 500 });
  assert.equal(await activityOf(window, tab), "done");
  assert.equal((await noticesOf("Hostile")).length, 1);
  assert.equal(await talvio.eval(tab, "return typeof window.webkit"), "undefined");
});

test("a thousand requests: the program answers and the tab finishes once", async () => {
  const window = "tool-many";
  const tab = `${window}-tab-site-1`;
  await openTool("many", "Many", "/many");
  await ask(window, tab);
  await waitForActivity(window, tab, "working");
  await minimise(window);
  assert.ok(Array.isArray(await talvio.windows()));
  await waitForActivity(window, tab, "done");
  await waitFor(async () => (await noticesOf("Many")).length === 1, { what: "the notice" });
});

test("a tab closed and a window closed while working tell nothing", async () => {
  chats.hold("sse");
  await openTool("closing", "Closing", "/sse");
  const window = "tool-closing";
  const first = `${window}-tab-site-1`;
  const added = await talvio.invoke(`${window}-bar`, "chrome_tab_new", { kind: "site", url: site.url("/sse") });
  assert.ok("ok" in added, JSON.stringify(added));
  const second = `${window}-tab-site-2`;
  await talvio.waitForPage(second, site.url("/sse"));
  await ask(window, second);
  await waitForActivity(window, second, "working");
  assert.deepEqual(await talvio.invoke(`${window}-bar`, "chrome_tab_close", { label: second }), { ok: null });
  await talvio.eval(first, `location.reload(); return 1`);
  await talvio.waitForPage(first, site.url("/sse"));
  await ask(window, first);
  await waitForActivity(window, first, "working");
  await minimise(window);
  await talvio.act(window, "close");
  await waitFor(async () => !(await talvio.window(window)), { what: "the window gone" });
  chats.release("sse");
  // The stream's end reaches the page no more; the others' notices go on.
  await waitFor(async () => (await listed(window)) === undefined, { what: "the window unlisted" });
  assert.deepEqual(await noticesOf("Closing"), []);
  assert.ok(Array.isArray(await talvio.windows()));
});

test("a ticking clock and a rotating banner with no input stay idle for a minute", async () => {
  await waitFor(() => Date.now() - clockOpened >= 60000, { what: "a minute of the clock", timeout: 90000, interval: 500 });
  assert.ok(clockSeen.length > 20, `samples: ${clockSeen.length}`);
  assert.deepEqual([...new Set(clockSeen)], ["idle"]);
  assert.deepEqual(await noticesOf("Clock"), []);
});
