"use strict";
// The compare window on the real program: three replica tools side by side,
// each signed in through its own profile, their headers and dividers, the
// 360-pixel floor, and what happens to one pane leaving the others alone.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { isDeepStrictEqual } = require("node:util");
const { launch, waitFor } = require("./lib/talvio");
const { execFileSync } = require("node:child_process");
const { clickIn, focusWindow, press, typeText, xdotool } = require("./lib/keys");
const { startReplica } = require("./sites/replica_tools");
const { engineProcesses, started, running } = require("./lib/engine");

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-compare-data-"));
let talvio;
let tools;
let paneProcesses = [];  // the web processes the compare window started

const invoke = (view, name, args) => talvio.invoke(view, name, args);
const pane = (n) => `compare-tab-site-${n}`;

async function start() {
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
}

const heading = (view) => talvio.eval(view, "return document.getElementById('who')?.textContent ?? document.title");

// Signs in to a tool in its own window, as a person does once, then closes it.
async function signIn(tool) {
  assert.deepEqual(await invoke("main", "open_tool_window", { tool: tool.tool }), { ok: null });
  const tab = `tool-${tool.id}-tab-site-1`;
  await talvio.waitForPage(tab, tool.url("/"));
  await talvio.eval(tab, `location.href = ${JSON.stringify(tool.url("/login"))}; return true;`);
  await waitFor(async () => (await heading(tab).catch(() => "")) === `Signed in to ${tool.name}`,
    { what: `${tool.name} signed in` });
  await talvio.act(`tool-${tool.id}`, "close");
  await waitFor(async () => !(await talvio.window(`tool-${tool.id}`)), { what: `tool-${tool.id} to close` });
}

async function panesShown() {
  const views = await talvio.views("compare");
  return views.filter((v) => v.label.startsWith("compare-tab-")).sort((a, b) => a.x - b.x);
}

// The panes as the compare window's bar reads them, once its page answers.
const barPanes = () => waitFor(async () => {
  const reply = await invoke("compare-bar", "compare_panes").catch(() => null);
  return reply && "ok" in reply && reply;
}, { what: "the compare bar's answer" });

const stateFile = () => path.join(dataHome, "app.talvio.Talvio", "store", "app_state.json");
const storedState = () => JSON.parse(fs.readFileSync(stateFile(), "utf8"));

// The dashboard a person has made: the replica tools as tiles of one row.
function writeDashboard(ids) {
  fs.mkdirSync(path.dirname(stateFile()), { recursive: true });
  const slots = ids.map((id) => {
    const tool = [...tools, delta].find((t) => t.id === id);
    return { id, name: tool.name, url: tool.url("/"), type: "tool" };
  });
  while (slots.length < 5) slots.push(null);
  const previous = fs.existsSync(stateFile()) ? storedState() : {};
  fs.writeFileSync(stateFile(), JSON.stringify({
    ...previous, favorites: {}, welcomeSeen: true,
    layout: { v: 2, left: [{ id: "row-replicas", name: "Replicas", collapsed: false, slots }], right: [] },
  }));
}

let delta;  // a fourth tool, never signed in

before(async () => {
  tools = [await startReplica("alpha", "Alpha"), await startReplica("beta", "Beta"),
    await startReplica("gamma", "Gamma")];
  delta = await startReplica("delta", "Delta");
  writeDashboard(["alpha", "beta", "gamma", "delta"]);
  await start();
  for (const tool of tools) await signIn(tool);
});
after(async () => {
  if (talvio) await talvio.close();
  for (const tool of [...(tools || []), delta].filter(Boolean)) await tool.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

test("three panes side by side, each signed in with its own cookie and no other", async () => {
  for (const tool of tools) tool.seen.cookies.length = 0;
  const before = engineProcesses(talvio.child.pid);
  // "Compare…" in Alpha's tile menu, Beta and Gamma picked.
  await talvio.eval("main", `
    const tile = [...document.querySelectorAll(".tool-box")].find((t) => t.textContent.includes("Alpha"));
    tile.querySelector(".context-menu-btn").click(); return true;`);
  await waitFor(() => talvio.eval("main", `
    const item = [...document.querySelectorAll("#contextMenu.show .context-menu-item")]
      .find((r) => r.textContent.includes("Compare…"));
    if (item) item.click();
    return Boolean(item);`), { what: "Compare… in the tile menu" });
  const offered = await waitFor(() => talvio.eval("main", `
    const items = [...document.querySelectorAll("#stateDialogList button")];
    return items.length > 0 && items.map((b) => b.textContent);`), { what: "the chooser" });
  assert.deepEqual(offered, ["Beta", "Gamma", "Delta"]);
  for (const name of ["Beta", "Gamma"]) {
    await talvio.eval("main", `
      [...document.querySelectorAll("#stateDialogList button")].find((b) => b.textContent === ${JSON.stringify(name)}).click();
      return true;`);
  }
  await talvio.eval("main", `document.getElementById("compareGo").click(); return true;`);
  await waitFor(async () => Boolean(await talvio.window("compare")), { what: "the compare window" });
  for (const [i, tool] of tools.entries()) {
    await waitFor(async () => (await heading(pane(i + 1)).catch(() => "")) === `Signed in to ${tool.name}`,
      { what: `${tool.name}'s pane signed in` });
  }
  paneProcesses = started(before, engineProcesses(talvio.child.pid)).web;
  // Websites: no bridge, whatever they look for.
  for (let i = 1; i <= 3; i++) {
    assert.deepEqual(await talvio.eval(pane(i), `return [typeof window.__TALVIO__, typeof window.webkit?.messageHandlers]`),
      ["undefined", "undefined"]);
  }
  const win = await talvio.window("compare");
  assert.equal(win.title, "Talvio \u2014 Compare: Alpha, Beta, Gamma");
  const shown = await panesShown();
  assert.equal(shown.length, 3);
  for (const view of shown) assert.ok(view.visible && view.width >= 360, JSON.stringify(view));
  for (let i = 1; i < shown.length; i++) assert.ok(shown[i].x >= shown[i - 1].x + shown[i - 1].width);
  // Same host, other ports: only the profiles keep the sessions apart.
  for (const tool of tools) {
    const sessions = tool.seen.cookies.flatMap((c) => c.split(/;\s*/)).filter((c) => c.startsWith("session="));
    assert.ok(sessions.length > 0, `${tool.name} saw its session`);
    assert.deepEqual([...new Set(sessions)], [`session=${tool.id}`], `${tool.name} saw only its own session`);
  }
  const listed = await invoke("main", "list_open_windows");
  assert.ok(listed.ok.some((w) => w.label === "compare" && w.displayName === "Compare: Alpha, Beta, Gamma" &&
    w.kind === "compare"), JSON.stringify(listed));
  // For a person to look at: the panes, their headers and the bar above.
  if (process.env.TALVIO_COMPARE_SCREENSHOT) {
    const { execFileSync } = require("node:child_process");
    execFileSync("import", ["-window", "root", "-crop", `${win.width}x${win.height}+${win.x}+${win.y}`,
      process.env.TALVIO_COMPARE_SCREENSHOT]);
  }
});

test("the browser window gets no tool's session", async () => {
  for (const tool of tools) tool.seen.cookies.length = 0;
  assert.deepEqual(await invoke("main", "open_browser", { url: tools[0].url("/") }), { ok: null });
  const tab = (await talvio.views("browser")).find((v) => v.label.startsWith("browser-tab-site-")).label;
  await waitFor(async () => (await heading(tab).catch(() => "")) === "Sign in to Alpha", { what: "browser tab" });
  assert.deepEqual(tools[0].seen.cookies.filter((c) => c.includes("session=")), []);
  await talvio.act("browser", "close");
  await waitFor(async () => !(await talvio.window("browser")), { what: "browser to close" });
});

// The screen point of a point in the compare window's bar (which lies across the window).
async function barPoint(x, y) {
  const win = await talvio.window("compare");
  return [win.x + x, win.y + y];
}

// Drags with the pointer from a point of the bar by `dx`, in steps as a hand moves.
async function dragFrom(x, y, dx) {
  await focusWindow(talvio, "compare");
  const [sx, sy] = await barPoint(x, y);
  xdotool("mousemove", sx, sy);
  xdotool("mousedown", 1);
  for (const part of [0.2, 0.6, 1]) xdotool("mousemove", Math.round(sx + dx * part), sy);
  xdotool("mouseup", 1);
}

const widths = async () => (await panesShown()).map((v) => v.width);

test("dragging a divider moves the panes on both sides of it, never below 360 pixels", async () => {
  const before = await panesShown();
  const divider = before[0].x + before[0].width + 3;
  await dragFrom(divider, 400, -30);
  await waitFor(async () => (await widths())[0] !== before[0].width, { what: "the panes to move" });
  const after = await widths();
  assert.ok(Math.abs(after[0] - (before[0].width - 30)) <= 1, `${before[0].width} -> ${after[0]}`);
  assert.ok(Math.abs(after[1] - (before[1].width + 30)) <= 1, `${before[1].width} -> ${after[1]}`);
  assert.equal(after[2], before[2].width);
  // The page lays itself out for its new width.
  await waitFor(async () => (await talvio.eval(pane(1), "return innerWidth")) === after[0],
    { what: "the first page to take its width" });
  // Far past the next pane's minimum: it stops there.
  const moved = await panesShown();
  await dragFrom(moved[1].x + moved[1].width + 3, 300, 400);
  await waitFor(async () => (await widths())[2] === 360, { what: "the third pane at its minimum" });
  assert.equal((await widths())[0], after[0]);
});

test("Ctrl+1 to Ctrl+3 put the keyboard in that pane, from the bar or another pane", async () => {
  await focusWindow(talvio, "compare");
  for (const n of [2, 3, 1]) {
    press(`ctrl+${n}`);
    await waitFor(() => talvio.eval(pane(n), "return document.hasFocus()"), { what: `pane ${n} focused` });
    await waitFor(async () => (await barPanes()).ok.panes[n - 1].focused === true, { what: `pane ${n}'s header marked` });
  }
  // From the bar's prompt field too.
  await talvio.eval("compare-bar", "document.getElementById('comparePromptText').focus(); return 1");
  press("ctrl+2");
  await waitFor(() => talvio.eval(pane(2), "return document.hasFocus()"), { what: "pane 2 focused from the bar" });
  // Every pane stays in view: focus moves, nothing hides.
  assert.ok((await panesShown()).every((v) => v.visible));
});

test("a pane's page cannot reach the program's own pages", async () => {
  await talvio.eval(pane(3), `location.href = "talvio://localhost/index.html"; return 1`);
  await talvio.eval(pane(3), `window.open("talvio://localhost/chrome_bar.html"); return 1`);
  // Still Gamma's page, with no bridge, and no new view anywhere.
  await talvio.eval(pane(3), "return 1");
  assert.equal(await heading(pane(3)), "Signed in to Gamma");
  assert.equal(await talvio.eval(pane(3), "return typeof window.__TALVIO__"), "undefined");
  assert.deepEqual((await talvio.views("compare")).map((v) => v.label).sort(), ["compare-bar", pane(1), pane(2), pane(3)]);
});

test("a pane's pop-up from a click opens in its tool's window, signed in and related; one unasked never opens", async () => {
  await talvio.eval(pane(1), `location.href = ${JSON.stringify(tools[0].url("/popup"))}; return 1`);
  await waitFor(() => talvio.eval(pane(1), "return document.body?.dataset.ready === '1'").catch(() => false),
    { what: "the pop-up page" });
  assert.equal(await talvio.eval(pane(1), "return window.unasked === null"), true);
  await clickIn(talvio, "compare", pane(1), 100, 100);
  const popup = "tool-alpha-tab-site-2";
  await waitFor(async () => (await heading(popup).catch(() => "")) === "Signed in to Alpha",
    { what: "the pop-up in Alpha's window, signed in" });
  assert.equal(await talvio.eval(popup, "return Boolean(window.opener) && location.search"), "?from=popup");
  assert.equal(tools[0].seen.cookies.some((c) => c.includes("unasked")), false);
  assert.deepEqual((await talvio.views("compare")).map((v) => v.label).sort(),
    ["compare-bar", pane(1), pane(2), pane(3)], "the compare window keeps only its panes");
  assert.ok((await talvio.views("tool-alpha")).some((v) => v.label === popup && v.visible));
  await talvio.act("tool-alpha", "close");
  await waitFor(async () => !(await talvio.window("tool-alpha")), { what: "tool-alpha to close" });
  await talvio.eval(pane(1), `location.href = ${JSON.stringify(tools[0].url("/"))}; return 1`);
  await waitFor(async () => (await heading(pane(1)).catch(() => "")) === "Signed in to Alpha", { what: "pane 1 back" });
});

test("a pane's permission questions and downloads belong to its own tool's profile", async () => {
  const questions = () => talvio.request({ op: "permission_questions" });
  const before = (await questions()).length;
  await talvio.eval(pane(2), `window.outcome = null;
    navigator.mediaDevices.getUserMedia({ video: true }).then(() => { outcome = "granted"; }, (e) => { outcome = e.name; });
    return 1`);
  const asked = await waitFor(async () => {
    const all = await questions();
    return all.length > before && all[all.length - 1];
  }, { what: "the camera question" });
  assert.equal(asked.origin, new URL(tools[1].url("/")).origin);
  assert.equal(asked.window, "compare");
  assert.equal(asked.profile, path.join(dataHome, "app.talvio.Talvio", "profiles", "beta"));
  await talvio.request({ op: "permission_answer", allow: false, remember: false });
  assert.notEqual(await waitFor(() => talvio.eval(pane(2), "return window.outcome"), { what: "the answer" }), "granted");

  // The download's request carries the pane's own session.
  const downloads = path.join(os.homedir(), "Downloads");
  await talvio.eval(pane(3), `const a = document.createElement("a"); a.href = "/file"; a.download = "";
    document.body.append(a); a.click(); return 1`);
  const file = path.join(downloads, "gamma-notes.txt");
  await waitFor(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === "notes of gamma",
    { what: "Gamma's file downloaded with its session" });
  // The Downloads folder is the whole run's: the files after this one find it as they left it.
  fs.rmSync(file);
});

// Marks each pane's page, so that a page loaded afresh shows.
const markPanes = (labels) => Promise.all(labels.map((l) => talvio.eval(l, "window.__mark = 1; return true")));
const marked = (label) => talvio.eval(label, "return window.__mark === 1").catch(() => null);

test("one pane's web process killed: the others answer on, and the pane comes back signed in", async () => {
  const labels = (await panesShown()).map((v) => v.label);
  assert.equal(paneProcesses.length, 3, JSON.stringify(paneProcesses));
  await markPanes(labels);
  const victim = paneProcesses[1];
  process.kill(victim, "SIGKILL");
  await waitFor(() => !running(victim), { what: "the process to end" });
  // Whichever pane it was loads its page again on its own; the others keep theirs.
  let lost;
  await waitFor(async () => {
    const marks = await Promise.all(labels.map(marked));
    lost = labels.filter((_, i) => marks[i] !== true);
    return lost.length === 1 && (await heading(lost[0]).catch(() => "")).startsWith("Signed in to");
  }, { what: "one pane loaded afresh and signed in" });
  for (const label of labels.filter((l) => l !== lost[0])) assert.equal(await marked(label), true, label);
  const panes = (await barPanes()).ok.panes;
  assert.equal(panes.length, 3);
  assert.ok(panes.every((p) => !p.asleep), JSON.stringify(panes));

  // Ended again at once: the pane sleeps, its column shows its name, and a click brings it back.
  const again = await waitFor(() => {
    const now = engineProcesses(talvio.child.pid).web.filter((pid) => !paneProcesses.includes(pid));
    return now.length > 0 && now;
  }, { what: "the pane's new process" });
  await markPanes([lost[0]]);
  for (const pid of again) process.kill(pid, "SIGKILL");
  const still = `.pane-asleep[data-label="${lost[0]}"]`;
  await waitFor(async () => talvio.eval("compare-bar", `return Boolean(document.querySelector('${still}'))`),
    { what: "the sleeping pane's placeholder" });
  const view = (await talvio.views("compare")).find((v) => v.label === lost[0]);
  assert.equal(view.visible, false, "the pane's view gives way to the placeholder");
  const name = await talvio.eval("compare-bar", `return document.querySelector('${still}').textContent`);
  assert.match(name, new RegExp(tools[labels.indexOf(lost[0])].name));
  const box = await talvio.eval("compare-bar", `
    const r = document.querySelector('${still}').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`);
  await focusWindow(talvio, "compare");
  const [px, py] = await barPoint(box[0], box[1]);
  xdotool("mousemove", px, py);
  xdotool("click", 1);
  await waitFor(async () => (await heading(lost[0]).catch(() => "")).startsWith("Signed in to"),
    { what: "the pane back after a click" });
  assert.equal((await talvio.views("compare")).find((v) => v.label === lost[0]).visible, true);
});

test("a restart brings back the same tools, order and widths", async () => {
  const before = await panesShown();
  const shares = (await barPanes()).ok.panes.map((p) => p.width);
  await waitFor(() => {
    const kept = fs.existsSync(stateFile()) && storedState().compare;
    return kept && kept.open === true && kept.widths.length === 3 &&
      Math.abs(kept.widths[0] * (1200 - 12) - shares[0]) < 2;
  }, { what: "the layout saved" });
  assert.deepEqual(storedState().compare.tools, ["alpha", "beta", "gamma"]);
  await talvio.close();
  await start();
  await waitFor(async () => (await talvio.window("compare").catch(() => null))?.visible === true,
    { what: "the compare window back" });
  for (const [i, tool] of tools.entries()) {
    await waitFor(async () => (await heading(pane(i + 1)).catch(() => "")) === `Signed in to ${tool.name}`,
      { what: `${tool.name}'s pane back, signed in` });
  }
  const after = await panesShown();
  assert.deepEqual(after.map((v) => v.label), before.map((v) => v.label));
  for (let i = 0; i < 3; i++) {
    assert.ok(Math.abs(after[i].width - before[i].width) <= 2, `pane ${i}: ${before[i].width} -> ${after[i].width}`);
  }
});

test("Open in its own window moves the tool there, signed in; the other panes stay", async () => {
  assert.deepEqual(await invoke("compare-bar", "compare_pane_own_window", { label: pane(1) }), { ok: null });
  await waitFor(async () => (await heading("tool-alpha-tab-site-1").catch(() => "")) === "Signed in to Alpha",
    { what: "Alpha's own window signed in" });
  const left = await panesShown();
  assert.deepEqual(left.map((v) => v.label), [pane(2), pane(3)]);
  assert.equal((await talvio.window("compare")).title, "Talvio — Compare: Beta, Gamma");
  assert.equal(await heading(pane(2)), "Signed in to Beta");
  await talvio.act("tool-alpha", "close");
  await waitFor(async () => !(await talvio.window("tool-alpha")), { what: "tool-alpha to close" });
});

test("closing a pane with its header's button leaves the others", async () => {
  await talvio.eval("compare-bar", `
    document.querySelector('.pane-head[data-label="${pane(3)}"] .pane-close').click(); return true;`);
  const full = (await talvio.window("compare")).width;
  await waitFor(async () => {
    const left = await panesShown();
    return left.length === 1 && left[0].width === full;
  }, { what: "one pane left, across the window" });
  assert.equal((await panesShown())[0].label, pane(2));
  assert.equal(await heading(pane(2)), "Signed in to Beta");
  assert.equal((await talvio.window("compare")).title, "Talvio — Compare: Beta");
});

async function closeCompare() {
  if (!(await talvio.window("compare"))) return;
  await talvio.act("compare", "close");
  await waitFor(async () => !(await talvio.window("compare")), { what: "the compare window to close" });
}

const openCompare = (args) => invoke("main", "open_compare_window", args);

test("four panes in a 1000-pixel window zoom out to keep each page 360 CSS pixels wide", async () => {
  await closeCompare();
  const four = [...tools, delta].map((t) => t.tool);
  assert.deepEqual(await openCompare({ tools: four }), { ok: { leftOut: [] } });
  await talvio.act("compare", "resize", { width: 1000, height: 700 });
  await waitFor(async () => (await talvio.window("compare")).width === 1000, { what: "the window at 1000 pixels" });
  await waitFor(async () => {
    const shown = await panesShown();
    return shown.length === 4 && shown.every((v) => v.width < 360 && v.zoom < 1);
  }, { what: "four zoomed-out panes" });
  for (let i = 1; i <= 4; i++) {
    await talvio.waitForPage(pane(i), "http://127.0.0.1");
    const css = await waitFor(async () => {
      const width = await talvio.eval(pane(i), "return innerWidth");
      return width >= 360 && width;
    }, { what: `pane ${i} at 360 CSS pixels or more` });
    assert.ok(css < 400, `pane ${i} no wider than it needs: ${css}`);
  }
  // Wide again: back to 100 %.
  await talvio.act("compare", "resize", { width: 1600, height: 700 });
  await waitFor(async () => (await panesShown()).every((v) => v.zoom === 1 && v.width >= 360), { what: "100 % again" });
  await closeCompare();
});

const outcomes = async () => (await barPanes()).ok.panes.map((p) => p.outcome);
const composerText = (view) => talvio.eval(view, "return document.getElementById('prompt')?.value ?? null");

// Types into the bar's prompt field as a person does, then presses Enter.
async function promptAll(text) {
  await focusWindow(talvio, "compare");
  const at = await talvio.eval("compare-bar", `
    const r = document.getElementById("comparePromptText").getBoundingClientRect();
    return [Math.round(r.x + 20), Math.round(r.y + r.height / 2)];`);
  await clickIn(talvio, "compare", "compare-bar", at[0], at[1]);
  await waitFor(() => talvio.eval("compare-bar", "return document.activeElement.id === 'comparePromptText'"),
    { what: "the prompt field focused" });
  typeText(text);
  await waitFor(async () => (await talvio.eval("compare-bar",
    "return document.getElementById('comparePromptText').value")) === text, { what: "the prompt typed" });
  press("Return");
}

test("a prompt in the bar reaches every pane; Send at once sends it once; a sign-in page gets nothing", async () => {
  await closeCompare();
  for (const tool of [...tools, delta]) {
    tool.seen.prompts.length = 0;
    tool.seen.asked.length = 0;
  }
  // Gamma documents an address that starts a chat with the prompt in it.
  const withAddress = { ...tools[2].tool, promptUrl: tools[2].url("/?q={prompt}") };
  const four = [tools[0].tool, tools[1].tool, withAddress, delta.tool];
  assert.deepEqual(await openCompare({ tools: four }), { ok: { leftOut: [] } });
  for (let i = 1; i <= 3; i++) {
    await waitFor(async () => (await heading(pane(i)).catch(() => "")).startsWith("Signed in"), { what: `pane ${i}` });
  }
  await talvio.waitForPage(pane(4), delta.url("/"));
  const filled = "Which is larger, 2^10 or 10^3?";
  await promptAll(filled);
  await waitFor(async () => (await outcomes()).every((o) => o !== ""), { what: "every header to say" });
  const FILLED = "Filled \u2014 press Enter in the pane";
  assert.deepEqual(await outcomes(), [FILLED, FILLED, "Sent", "Sign in first"]);
  for (let i = 1; i <= 2; i++) assert.equal(await composerText(pane(i)), filled);
  await waitFor(() => tools[2].seen.asked.length === 1, { what: "Gamma's prompt address" });
  assert.deepEqual(tools[2].seen.asked, [filled]);
  assert.equal(await composerText(pane(4)), null);
  for (const tool of [...tools, delta]) assert.deepEqual(tool.seen.prompts, [], `${tool.name} sent nothing yet`);
  // The headers show it too.
  const answered = await outcomes();
  await talvio.shown("compare-bar", "return [...document.querySelectorAll('.pane-head .pane-outcome')].map((e) => e.textContent)",
    (shown) => isDeepStrictEqual(shown, answered), "the headers' outcomes");

  // Emptied, then sent at once: each server receives it, once.
  for (let i = 1; i <= 2; i++) await talvio.eval(pane(i), "document.getElementById('prompt').value = ''; return 1");
  const box = await talvio.eval("compare-bar", `
    const r = document.getElementById("compareSendAtOnce").getBoundingClientRect();
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  await clickIn(talvio, "compare", "compare-bar", box[0], box[1]);
  await waitFor(() => talvio.eval("compare-bar", "return document.getElementById('compareSendAtOnce').checked"),
    { what: "Send at once ticked" });
  const sent = "Name three rivers of Finland.";
  await promptAll(sent);
  await waitFor(() => tools.slice(0, 2).every((t) => t.seen.prompts.length === 1) && tools[2].seen.asked.length === 2,
    { what: "each server to receive it" });
  await waitFor(async () => (await outcomes()).every((o) => o !== ""), { what: "every header to say" });
  assert.deepEqual(await outcomes(), ["Sent", "Sent", "Sent", "Sign in first"]);
  for (const tool of tools.slice(0, 2)) assert.deepEqual(tool.seen.prompts, [sent], tool.name);
  assert.deepEqual(tools[2].seen.asked, [filled, sent]);
  assert.deepEqual(delta.seen.prompts, []);
  assert.deepEqual(delta.seen.asked, []);

  // A page with nowhere to type: the prompt waits on the clipboard.
  await talvio.eval(pane(2), `location.href = ${JSON.stringify(tools[1].url("/about"))}; return 1`);
  await waitFor(async () => (await heading(pane(2)).catch(() => "")) === "About Beta", { what: "Beta's about page" });
  const pasted = "Summarise this page.";
  await promptAll(pasted);
  await waitFor(async () => (await outcomes())[1] === "Couldn't find where to type \u2014 pasted to the clipboard",
    { what: "the clipboard outcome" });
  assert.equal(execFileSync("xclip", ["-o", "-selection", "clipboard"]).toString(), pasted);
  await waitFor(() => tools[0].seen.prompts.length === 2, { what: "Alpha to receive it" });
  assert.deepEqual(tools[1].seen.prompts, [sent]);
  await closeCompare();
});

// [name, how to open, what must be said was left out, the panes shown]
const BAD_INPUT = [
  ["five tools: the fifth is left out", () => ({ tools: [...tools, delta].map((t) => t.tool).concat(
    [{ id: "epsilon", name: "Epsilon", url: tools[0].url("/") }]) }),
  ["Only four tools fit side by side: Epsilon left out."], ["Alpha", "Beta", "Gamma", "Delta"]],
  ["widths that do not add up: equal widths", () => ({ tools: tools.map((t) => t.tool), widths: [0.9, 0.9, 0.9] }),
    ["The stored widths did not add up: the panes share the width equally."], ["Alpha", "Beta", "Gamma"]],
  ["widths that are not numbers: equal widths", () => ({ tools: tools.map((t) => t.tool), widths: ["wide", null, 1] }),
    ["The stored widths did not add up: the panes share the width equally."], ["Alpha", "Beta", "Gamma"]],
  ["an id that cannot name a profile", () => ({ tools: [...tools.map((t) => t.tool), { id: "../x", name: "Bad", url: tools[0].url("/") }] }),
    ["Bad: The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'."], ["Alpha", "Beta", "Gamma"]],
  ["a tool also open in its own window is shown, and said so", () => ({ tools: tools.map((t) => t.tool) }),
    ["Beta is also open in its own window."], ["Alpha", "Beta", "Gamma"], "beta"],
];

test("bad input opens what can be shown and says what was left out", async () => {
  for (const [name, args, leftOut, shown, ownWindow] of BAD_INPUT) {
    await closeCompare();
    if (ownWindow) assert.deepEqual(await invoke("main", "open_tool_window", { tool: tools[1].tool }), { ok: null });
    const reply = await openCompare(args());
    assert.deepEqual(reply, { ok: { leftOut } }, name);
    await waitFor(async () => (await panesShown()).length === shown.length, { what: `${name}: the panes` });
    const panes = (await barPanes()).ok;
    assert.deepEqual(panes.panes.map((p) => p.name), shown, name);
    assert.deepEqual(panes.leftOut, leftOut, name);
    const widths = (await panesShown()).map((v) => v.width);
    if (name.startsWith("widths")) assert.ok(Math.max(...widths) - Math.min(...widths) <= 1, `${name}: ${widths}`);
    // The bar says it too.
    await talvio.shown("compare-bar", "const n = document.getElementById('compareNotes'); return n.hidden ? '' : n.textContent",
      (said) => said === leftOut.join(" "), `${name}: the bar's notes`);
    if (ownWindow) {
      assert.equal(await heading(`tool-${ownWindow}-tab-site-1`).catch(() => ""), "Signed in to Beta");
      await talvio.act(`tool-${ownWindow}`, "close");
      await waitFor(async () => !(await talvio.window(`tool-${ownWindow}`)), { what: "the tool window to close" });
    }
  }
  // Fewer than two tools: nothing opens, and the answer says why.
  await closeCompare();
  const one = await openCompare({ tools: [tools[0].tool, { id: "", name: "", url: "" }] });
  assert.match(one.rejected, /^Choose two to four tools to compare\./);
  assert.equal(await talvio.window("compare"), undefined);
});

test("a stored layout naming a tool no longer on the dashboard opens with the rest, and says so", async () => {
  await closeCompare();
  await talvio.close();
  writeDashboard(["alpha", "gamma"]);
  const state = storedState();
  state.compare = { tools: ["alpha", "beta", "gamma"], widths: [0.2, 0.3, 0.5], open: true };
  fs.writeFileSync(stateFile(), JSON.stringify(state));
  await start();
  await waitFor(async () => (await talvio.window("compare").catch(() => null))?.visible === true,
    { what: "the compare window back" });
  assert.deepEqual((await barPanes()).ok.panes.map((p) => p.name), ["Alpha", "Gamma"]);
  await talvio.shown("compare-bar", "return document.getElementById('compareNotes').textContent",
    (said) => /beta is no longer on your dashboard\./.test(said), "the bar saying beta is gone");
  const widths = (await panesShown()).map((v) => v.width);
  assert.ok(Math.abs(widths[0] - widths[1]) <= 1, `equal widths: ${widths}`);
  await closeCompare();
  await waitFor(() => storedState().compare?.open === false, { what: "the closed window remembered closed" });
});
