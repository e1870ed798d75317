"use strict";
// Several accounts of one tool on the real program: "Add another account" on
// a tile whose address the person edited to a site on 127.0.0.1 gives a
// second tile beside it, with a window, a profile folder and a sign-in of its
// own that outlive a restart; removing it asks whether to delete its data,
// and does exactly what the answer says; the deletion refuses every folder
// that is not a closed copy's own.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { engineProcesses, started, running } = require("./lib/engine");
const { clickIn, focusWindow } = require("./lib/keys");
const { answerPrompt, clickButton, clickTile, passWelcome, questionShown, tileMenu } = require("./lib/dashboard_clicks");

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-accounts-data-"));
const appData = path.join(dataHome, "app.talvio.Talvio");
const profiles = path.join(appData, "profiles");
const stateFile = path.join(appData, "store", "app_state.json");
let talvio;
let site;

const start = async () => {
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await passWelcome(talvio);
};

before(async () => {
  site = await startSite({ "/": "<!doctype html><title>Stand-in</title><p>a tool</p>" });
  await start();
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

const saved = () => (fs.existsSync(stateFile) ? JSON.parse(fs.readFileSync(stateFile, "utf8")) : {});
const firstRow = () => saved().layout?.left?.[0]?.slots ?? [];
const tab = (id) => `tool-${id}-tab-site-1`;

async function openByTile(name, id) {
  if (await talvio.window(`tool-${id}`)) return;
  await focusWindow(talvio, "main");
  await clickTile(talvio, name);
  await waitFor(() => talvio.window(`tool-${id}`), { what: `the window of ${name}` });
  await talvio.waitForPage(tab(id), site.url("/"));
}

async function closeWindow(id) {
  await talvio.act(`tool-${id}`, "close");
  await waitFor(async () => !(await talvio.window(`tool-${id}`)), { what: `tool-${id} closed` });
}

// Every file under `root` but the folders named in `except`, with a hash of its bytes.
function snapshot(root, except = []) {
  const out = {};
  if (!fs.existsSync(root)) return out;
  for (const name of fs.readdirSync(root, { recursive: true })) {
    if (except.some((skip) => name === skip || name.startsWith(skip + path.sep))) continue;
    const file = path.join(root, name);
    const info = fs.lstatSync(file);
    out[name] = info.isFile() ? crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex") :
      info.isSymbolicLink() ? "link " + fs.readlinkSync(file) : "folder";
  }
  return out;
}

// The person edits ChatGPT's address to the stand-in site: Edit, keep the
// name, type the new address. Tried again should a key have come too early.
async function editAddress(name, url) {
  for (let attempt = 1; attempt <= 3; attempt++) {
    await tileMenu(talvio, name, "Edit");
    await questionShown(talvio, "main");
    answerPrompt(null);
    await questionShown(talvio, "main");
    answerPrompt(url);
    const done = await waitFor(() => firstRow()[0]?.url === url, { what: "the address saved", timeout: 8000 })
      .catch(() => false);
    if (done) return;
  }
  throw new Error("the address was not edited");
}

test("a second account beside the first: own folder, own sign-in, kept after a restart", async () => {
  await tileMenu(talvio, "Claude AI", "Move to Trash");
  await waitFor(() => firstRow()[1] === null, { what: "a free slot beside ChatGPT" });
  await editAddress("ChatGPT", site.url("/"));

  await tileMenu(talvio, "ChatGPT", "Add another account");
  await waitFor(() => firstRow()[1]?.id === "chatgpt_2", { what: "the copy's tile beside the original" });
  const state = saved();
  assert.equal(state.toolCopies.chatgpt_2.name, "ChatGPT (2)");
  assert.equal(state.toolCopies.chatgpt_2.of, "chatgpt");
  assert.match(state.toolMarkers.chatgpt_2.color, /^#[0-9a-f]{6}$/);
  assert.deepEqual(fs.readdirSync(path.join(profiles, "chatgpt_2")), [], "a fresh, empty folder");
  const marker = await talvio.eval("main", `
    const tile = [...document.querySelectorAll(".tool-box")].find((t) => t.querySelector(".tool-name")?.textContent === "ChatGPT (2)");
    return tile?.querySelector(".tile-marker")?.style.backgroundColor ?? null;`);
  assert.ok(marker, "the copy's tile carries its marker");

  await openByTile("ChatGPT", "chatgpt");
  await openByTile("ChatGPT (2)", "chatgpt_2");
  assert.equal((await talvio.window("tool-chatgpt")).title, "Talvio — ChatGPT");
  assert.equal((await talvio.window("tool-chatgpt_2")).title, "Talvio — ChatGPT (2)");
  await talvio.eval(tab("chatgpt"), `document.cookie = "login=work; max-age=86400; path=/"; return true`);
  await talvio.eval(tab("chatgpt_2"), `document.cookie = "login=personal; max-age=86400; path=/"; return true`);
  assert.equal(await talvio.eval(tab("chatgpt"), "return document.cookie"), "login=work");
  assert.equal(await talvio.eval(tab("chatgpt_2"), "return document.cookie"), "login=personal");

  // The window strip names both, the copy with its marker.
  const pills = await waitFor(() => talvio.eval("main", `
    const pills = [...document.querySelectorAll(".window-switcher-tab")].map((p) =>
      ({ name: p.textContent, marked: Boolean(p.querySelector(".wst-marker")) }));
    return pills.length >= 2 ? pills : null;`), { what: "the window strip" });
  assert.deepEqual(pills.filter((p) => p.name.startsWith("ChatGPT")).sort((a, b) => a.name.localeCompare(b.name)),
                   [{ name: "ChatGPT", marked: false }, { name: "ChatGPT (2)", marked: true }]);

  await talvio.close();
  await start();
  await openByTile("ChatGPT", "chatgpt");
  await openByTile("ChatGPT (2)", "chatgpt_2");
  assert.equal(await talvio.eval(tab("chatgpt"), "return document.cookie"), "login=work");
  assert.equal(await talvio.eval(tab("chatgpt_2"), "return document.cookie"), "login=personal");
});

test("removing a copy: No keeps its folder and its number; Yes leaves nothing of it", async () => {
  await closeWindow("chatgpt_2");
  await focusWindow(talvio, "main");
  await tileMenu(talvio, "ChatGPT (2)", "Move to Trash");
  await clickButton(talvio, "questionNo");
  await waitFor(() => !saved().toolCopies?.chatgpt_2 && firstRow()[1] === null, { what: "the copy removed" });
  assert.ok(fs.existsSync(path.join(profiles, "chatgpt_2", "cookies.sqlite")), "No keeps the folder");

  await tileMenu(talvio, "ChatGPT", "Add another account");
  await waitFor(() => firstRow()[1]?.id === "chatgpt_3", { what: "a new number, never the old folder's" });
  assert.equal(saved().toolCopies.chatgpt_3.name, "ChatGPT (3)");

  await closeWindow("chatgpt");
  const before = engineProcesses(talvio.child.pid);
  await openByTile("ChatGPT (3)", "chatgpt_3");
  await talvio.eval(tab("chatgpt_3"), `document.cookie = "login=third; max-age=86400; path=/"; return true`);
  const its = started(before, engineProcesses(talvio.child.pid));
  assert.ok(its.web.length >= 1 && its.network.length >= 1, JSON.stringify(its));
  const others = snapshot(profiles, ["chatgpt_3"]);
  assert.ok(Object.keys(others).length > 0);

  await focusWindow(talvio, "main");
  await tileMenu(talvio, "ChatGPT (3)", "Move to Trash");
  await clickButton(talvio, "questionYes");
  // The program waits up to 30 s for the engine to let go of the profile first.
  await waitFor(() => !fs.existsSync(path.join(profiles, "chatgpt_3")), { what: "the copy's folder deleted", timeout: 45000 });
  assert.equal(await talvio.window("tool-chatgpt_3"), undefined, "its window closed");
  await waitFor(() => [...its.web, ...its.network].every((pid) => !running(pid)), { what: "its processes ended" });
  assert.equal(fs.existsSync(path.join(profiles, "chatgpt_3")), false, "nothing wrote it back");
  assert.deepEqual(snapshot(profiles, ["chatgpt_3"]), others, "every other profile byte for byte as before");
  assert.equal(saved().toolCopies.chatgpt_3, undefined);
});

test("the deletion refuses all but a closed copy's own folder, and deletes nothing", async () => {
  const elsewhere = path.join(dataHome, "elsewhere");
  fs.mkdirSync(path.join(elsewhere, "keep"), { recursive: true });
  fs.writeFileSync(path.join(elsewhere, "keep", "file"), "precious");
  fs.symlinkSync(elsewhere, path.join(profiles, "chatgpt_7"));
  await openByTile("ChatGPT", "chatgpt");
  await focusWindow(talvio, "main");
  await tileMenu(talvio, "ChatGPT", "Add another account");
  await waitFor(() => saved().toolCopies?.chatgpt_3, { what: "a copy again" });
  await openByTile("ChatGPT (3)", "chatgpt_3");
  const cases = [
    ["chatgpt_3", "The window of 'chatgpt_3' is open; close it before deleting its data. Nothing was deleted."],
    ["chatgpt", "Only an added account's data folder can be deleted; 'chatgpt' is not one."],
    ["../chatgpt_2", "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'."],
    ["x/..", "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'."],
    ["chatgpt_7", "The data folder of 'chatgpt_7' is a symbolic link; nothing was deleted."],
  ];
  const everything = () => ({ data: snapshot(appData, ["store"]), elsewhere: snapshot(elsewhere) });
  const beforeAll = everything();
  for (const [id, error] of cases) {
    assert.deepEqual(await talvio.invoke("main", "delete_copy_profile", { id }), { rejected: error }, id);
  }
  assert.deepEqual(everything(), beforeAll, "nothing deleted");
});

test("a copy whose folder is gone opens on a fresh one; a folder without a copy stays", async () => {
  await closeWindow("chatgpt_3");
  await waitFor(async () => (await talvio.invoke("main", "delete_copy_profile", { id: "chatgpt_3" })).ok === null,
                { what: "the engine to let go of it" });
  assert.ok(saved().toolCopies.chatgpt_3, "the copy itself stays: only its folder went");
  await openByTile("ChatGPT (3)", "chatgpt_3");
  assert.equal(await talvio.eval(tab("chatgpt_3"), "return document.cookie"), "", "signed out");
  assert.ok(fs.existsSync(path.join(profiles, "chatgpt_2")), "the folder left by No is untouched");
});

test("Sign out and delete this tool's data: that tool is signed out, another on the same site stays signed in", async () => {
  await openByTile("ChatGPT", "chatgpt");
  assert.equal(await talvio.eval(tab("chatgpt"), "return document.cookie"), "login=work");
  await talvio.eval(tab("chatgpt_3"), `document.cookie = "login=third; max-age=86400; path=/";
    localStorage.setItem("draft", "kept"); window.__beforeSignOut = true; return true`);
  await focusWindow(talvio, "main");
  await tileMenu(talvio, "ChatGPT (3)", "Settings…");
  await clickButton(talvio, "toolSettingsSignOut");
  await clickButton(talvio, "toolSettingsSignOutYes");
  // The window reloads signed out: a fresh page, no cookie, no storage.
  await waitFor(async () => {
    const page = await talvio.eval(tab("chatgpt_3"),
      `return document.readyState === "complete" && !window.__beforeSignOut ? [document.cookie, localStorage.length] : null`).catch(() => null);
    return page && page[0] === "" && page[1] === 0;
  }, { what: "the tool signed out and reloaded" });
  assert.equal(await talvio.eval(tab("chatgpt"), "return document.cookie"), "login=work", "the other account stays signed in");
  await clickButton(talvio, "toolSettingsCancel");
});

test("Add another account from a tool window's top bar: the new account opens with its marker", async () => {
  const bar = "tool-chatgpt-bar";
  await talvio.waitForPage(bar, "talvio://localhost/chrome_bar.html");
  await focusWindow(talvio, "tool-chatgpt");
  const tabBox = await waitFor(() => talvio.eval(bar, `
    const t = document.querySelector('.tab[data-label="${tab("chatgpt")}"]');
    if (!t) return null;
    const r = t.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`), { what: "the bar's tab" });
  const findItem = () => talvio.eval(bar, `
    const b = [...document.querySelectorAll('#tabMenu:not([hidden]) button')].find((x) => x.textContent.includes("Add another account"));
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  let item = null;
  for (let attempt = 1; attempt <= 3 && !item; attempt++) {
    await clickIn(talvio, "tool-chatgpt", bar, tabBox.x, tabBox.y, 3);
    item = await waitFor(findItem, { what: "the tab menu", timeout: 4000 }).catch(() => null);
  }
  assert.ok(item, "the tab menu offers another account");
  const copiesBefore = Object.keys(saved().toolCopies);
  await clickIn(talvio, "tool-chatgpt", bar, item.x, item.y);
  const added = await waitFor(() => Object.keys(saved().toolCopies ?? {}).find((id) => !copiesBefore.includes(id)),
                              { what: "the new account saved" });
  await waitFor(() => talvio.window(`tool-${added}`), { what: "the new account's window" });
  const name = saved().toolCopies[added].name;
  assert.match(name, /^ChatGPT \(\d+\)$/);
  assert.equal((await talvio.window(`tool-${added}`)).title, "Talvio — " + name);
  const colour = saved().toolMarkers[added].color;
  await talvio.waitForPage(`tool-${added}-bar`, "talvio://localhost/chrome_bar.html");
  const shown = await waitFor(() => talvio.eval(`tool-${added}-bar`, `
    const m = document.getElementById("accountMarker");
    return m && !m.hidden ? getComputedStyle(m).backgroundColor : null;`), { what: "the marker on its top bar" });
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16));
  assert.equal(shown, `rgb(${r}, ${g}, ${b})`);
  assert.equal(await talvio.eval(bar, `return document.getElementById("accountMarker").hidden`), true,
               "the original's bar shows none");
  // The window list (the panel's and the strip's source) carries it too.
  const listed = (await talvio.invoke("main", "list_open_windows")).ok;
  assert.equal(listed.find((e) => e.label === `tool-${added}`).marker, colour);
  assert.equal(listed.find((e) => e.label === "tool-chatgpt").marker, undefined);
  // The panel's Windows view names both, the new account with its marker.
  assert.deepEqual(await talvio.invoke("main", "open_panel", { kind: "windows", anchor: "top" }), { ok: null });
  const rows = await waitFor(() => talvio.eval("panel", `
    const rows = [...document.querySelectorAll("#windowsList .window-row")].map((r) => [
      r.querySelector(".window-name").textContent, r.querySelector(".window-marker")?.style.backgroundColor ?? null]);
    return rows.some((r) => r[0] === ${JSON.stringify(name)}) ? rows : null;`), { what: "the Windows view" });
  assert.deepEqual(rows.filter((r) => r[0] === "ChatGPT" || r[0] === name),
                   [["ChatGPT", null], [name, shown]]);
});
