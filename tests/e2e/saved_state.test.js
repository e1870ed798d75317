"use strict";
// The saved state in the real program: backups appear as saves happen and
// thin out by the rule (the store's clock held by the test hooks), and saves land
// whatever the backups folder holds or refuses and wherever the clock goes; a file that
// is not app state is kept aside and named; restoring a chosen backup shows its
// rows in the dashboard and its notes in the panel; export, then import into a
// fresh data folder, gives the same state; an import of a file that is not app
// state is refused with its message and changes nothing. File dialogs are
// answered through the test hooks (saved_state_dialog.test.js drives the real one).
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { saveState } = require("./lib/state");
const { launch, waitFor } = require("./lib/talvio");

let talvio;
let scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-saved-state-"));
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await waitFor(() => fs.existsSync(stateFile(talvio)) && readState(talvio).layout, { what: "the first save" });
});
after(async () => {
  if (talvio) await talvio.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const storeDir = (app) => path.join(app.dataHome, "app.talvio.Talvio", "store");
const stateFile = (app) => path.join(storeDir(app), "app_state.json");
const readState = (app) => JSON.parse(fs.readFileSync(stateFile(app), "utf8"));
const backupNames = (app) => {
  try {
    return fs.readdirSync(path.join(storeDir(app), "backups")).sort();
  } catch {
    return [];
  }
};
const stamp = (ms) => new Date(ms).toISOString().replace(/[-:]/g, "");  // 20260501T120000.000Z
const backupName = (ms) => `app_state.${stamp(ms)}.json`;

const save = saveState;

const click = (app, view, selector) => app.eval(view, `
  const el = document.querySelector(${JSON.stringify(selector)});
  if (!el) return false;
  el.click();
  return true;`);

async function openSideBarEntry(app, id) {
  assert.equal(await click(app, "main", "#sidebarToggle"), true);
  assert.equal(await click(app, "main", "#" + id), true);
}

const dialogShown = (app) => app.eval("main", `
  const root = document.getElementById('stateDialog');
  if (!root) return null;
  const error = document.getElementById('stateDialogError');
  return { text: document.getElementById('stateDialogText').textContent, error: error.hidden ? null : error.textContent,
           versions: [...root.querySelectorAll('.state-version-summary')].map((s) => s.textContent) };`);

async function answerFileDialog(app, filePath) {
  await waitFor(async () => (await app.request({ op: "file_dialogs" })).some((d) => d.pending), { what: "a file dialog" });
  await app.request({ op: "file_dialog_answer", path: filePath });
}

const drawnRows = (app) => app.eval("main", `
  return [...document.querySelectorAll('#categoriesContainer > .category-section:not(.row-ghost) .category-name-text')]
    .map((n) => n.textContent);`);

// Reloaded pages mark themselves afresh; a mark that is gone means the page started again.
const markPage = (app, view) => app.eval(view, "window.__e2eMark = true; return true;");
const pageStartedAgain = (app, view) => app.eval(view, "return window.__e2eMark !== true && document.readyState === 'complete';")
  .catch(() => false);

test("backups appear as saves happen and thin out by the rule", async () => {
  // Two days from now, on the minute: later than every backup of the start-up saves.
  const t0 = (Math.floor(Date.now() / 86400e3) + 2) * 86400e3;
  try {
    for (let i = 1; i <= 40; i++) {
      await talvio.request({ op: "store_clock", ms: t0 + i * 60e3 });
      await save(talvio, `(doc) => { doc.e2eCounter = ${i}; }`);
      assert.ok(backupNames(talvio).includes(backupName(t0 + i * 60e3)), `the backup of save ${i}`);
    }
  } finally {
    await talvio.request({ op: "store_clock", ms: null });
  }
  const names = backupNames(talvio);
  const stepped = (i) => backupName(t0 + i * 60e3);
  // The newest five, then the newest of each older ten-minute slot.
  const kept = [9, 19, 29, 36, 37, 38, 39, 40];
  for (let i = 1; i <= 40; i++) {
    assert.equal(names.includes(stepped(i)), kept.includes(i), `the backup of save ${i}`);
  }
  assert.ok(names.length <= 20, `${names.length} backups`);
  const newest = JSON.parse(fs.readFileSync(path.join(storeDir(talvio), "backups", stepped(40)), "utf8"));
  assert.equal(newest.e2eCounter, 39, "a backup holds the version its save replaced");
  for (const name of names) {
    assert.equal(fs.statSync(path.join(storeDir(talvio), "backups", name)).mode & 0o777, 0o600, name);
  }
});

test("reloading the dashboard keeps no new backup: its start-up save of the same document writes nothing", async () => {
  const stateBefore = fs.readFileSync(stateFile(talvio), "utf8");
  const backupsBefore = backupFiles(talvio);
  for (let i = 0; i < 4; i++) {
    await markPage(talvio, "main");
    await talvio.eval("main", "location.reload(); return null");
    await waitFor(() => pageStartedAgain(talvio, "main"), { what: `the dashboard to start again (${i + 1})` });
    await waitFor(async () => (await drawnRows(talvio)).length > 0, { what: `the rows drawn again (${i + 1})` });
  }
  // A change of the person's own, saved after the start-up save of the last
  // page (one pass at a time): once it lands, that page's saves are done.
  const accent = readState(talvio).accent === "amber-light" ? "navy-light" : "amber-light";
  assert.equal(await click(talvio, "main", `.accent-swatch[data-swatch="${accent}"]`), true);
  await waitFor(() => readState(talvio).accent === accent, { what: "the change to land" });
  const added = backupFiles(talvio).filter((n) => !backupsBefore.includes(n));
  assert.equal(added.length, 1, `backups added: ${added.join(", ")}`);
  assert.equal(backupText(talvio, added[0]), stateBefore, "the one backup is the version the change replaced");
});

// Makes `folder` one the program cannot add to: its mode, and for root (whom modes
// do not stop) the immutable flag. Tells whether that worked, by trying.
function makeUnwritable(folder) {
  fs.chmodSync(folder, 0o500);
  try { execFileSync("chattr", ["+i", folder], { stdio: "ignore" }); } catch { /* not root, or no such flag here */ }
  const probe = path.join(folder, ".e2e-probe");
  try {
    fs.writeFileSync(probe, "");
  } catch {
    return true;
  }
  fs.rmSync(probe);
  return false;
}
function makeWritable(folder) {
  try { execFileSync("chattr", ["-i", folder], { stdio: "ignore" }); } catch { /* never set */ }
  fs.chmodSync(folder, 0o700);
}

const BACKUP_NAME = /^app_state\.\d{8}T\d{6}\.\d{3}Z\.json$/;
const backupFiles = (app) => backupNames(app).filter((n) => BACKUP_NAME.test(n) &&
  fs.statSync(path.join(storeDir(app), "backups", n)).isFile());
const backupText = (app, name) => fs.readFileSync(path.join(storeDir(app), "backups", name), "utf8");
const backupsNotice = (app) => app.eval("main", `
  return document.querySelector('#storeNotices [data-key="backups"]')?.textContent ?? null;`);

test("junk and files it did not name in the backups folder, a clock set back, a folder it cannot write: every save lands, nothing is lost", async () => {
  const folder = path.join(storeDir(talvio), "backups");
  const foreign = { "notes.txt": "mine", "app_state.json": "not a backup's name",
                    "app_state.20200101T000000.000Z.json.orig": "x", "app_state.2020-01-01.json": "y" };
  for (let i = 0; i < 200; i++) foreign[`junk-${i}`] = "j".repeat(10);
  for (const [name, text] of Object.entries(foreign)) fs.writeFileSync(path.join(folder, name), text);
  const folderNamedLikeABackup = path.join(folder, "app_state.20200102T000000.000Z.json");
  fs.mkdirSync(folderNamedLikeABackup);

  // Five days ahead (after every earlier backup), saves an hour apart; then the clock a year back.
  const t1 = (Math.floor(Date.now() / 86400e3) + 5) * 86400e3;
  const year = 365 * 86400e3;
  const clocks = [t1, t1 + 3600e3, t1 + 7200e3, t1 - year, t1 - year + 60e3, t1 - year + 120e3];
  try {
    for (const [i, ms] of clocks.entries()) {
      await talvio.request({ op: "store_clock", ms });
      await save(talvio, `(doc) => { doc.e2eBad = ${i}; }`);
      assert.equal(readState(talvio).e2eBad, i);
    }
  } finally {
    await talvio.request({ op: "store_clock", ms: null });
  }
  assert.match(talvio.stderr, /before the newest copy/, "the clock set back is logged");
  const newest = backupFiles(talvio).reverse();
  assert.deepEqual(newest.slice(0, 5).map((n) => JSON.parse(backupText(talvio, n)).e2eBad), [4, 3, 2, 1, 0],
                   "the newest backups are the latest versions, in order, though the clock went back");
  assert.ok(newest[2] > backupName(t1 + 7200e3), `${newest[2]} is named after the newest copy`);
  for (const [name, text] of Object.entries(foreign)) {
    assert.equal(fs.readFileSync(path.join(folder, name), "utf8"), text, name);
  }
  assert.ok(fs.statSync(folderNamedLikeABackup).isDirectory());
  assert.equal(await backupsNotice(talvio), null, "nothing to tell the person yet");

  const kept = Object.fromEntries(backupFiles(talvio).map((n) => [n, backupText(talvio, n)]));
  let unwritable;
  try {
    unwritable = makeUnwritable(folder);
    if (!unwritable) {
      // Root without the immutable flag: put a file where the folder should be instead.
      fs.renameSync(folder, folder + ".away");
      fs.writeFileSync(folder, "a file where the folder should be");
    }
    await save(talvio, "(doc) => { doc.e2eBad = 'unwritable'; }");
    assert.equal(readState(talvio).e2eBad, "unwritable", "the save lands without its backup");
    const notice = await waitFor(() => backupsNotice(talvio), { what: "the notice about backups" });
    assert.match(notice, unwritable
      ? new RegExp(`^Talvio can't keep backups of your saved state: .*${folder}.*: (Permission denied|Operation not permitted)$`)
      : new RegExp(`^Talvio can't keep backups of your saved state: could not list ${folder}: Not a directory$`));
  } finally {
    if (unwritable) makeWritable(folder);
    else if (fs.existsSync(folder + ".away")) {
      fs.rmSync(folder);
      fs.renameSync(folder + ".away", folder);
    }
  }
  for (const [name, text] of Object.entries(kept)) assert.equal(backupText(talvio, name), text, `${name} is kept`);

  await save(talvio, "(doc) => { doc.e2eBad = 'writable again'; }");
  const latest = backupFiles(talvio).at(-1);
  assert.ok(!(latest in kept), "a new backup once the folder can be written again");
  assert.equal(JSON.parse(backupText(talvio, latest)).e2eBad, "unwritable");
  await talvio.eval("main", "document.querySelector('#storeNotices [data-key=\"backups\"]')?.click(); return true;");
});

test("a state file that is not app state is kept aside and named once in the dashboard", async () => {
  const junk = '{"favorites": {"AI": [ {"id": "chatgpt"  ';  // a hand edit cut short
  fs.writeFileSync(stateFile(talvio), junk);
  const before = new Set(fs.readdirSync(storeDir(talvio)));
  await click(talvio, "main", '.accent-swatch[data-swatch="amber-light"]');
  const kept = await waitFor(() => fs.readdirSync(storeDir(talvio)).find((n) => n.startsWith("app_state.broken-") && !before.has(n)),
                             { what: "the kept-aside file" });
  assert.equal(fs.readFileSync(path.join(storeDir(talvio), kept), "utf8"), junk);
  assert.equal(readState(talvio).accent, "amber-light");
  const notices = await waitFor(() => talvio.eval("main", `
    const texts = [...document.querySelectorAll('#storeNotices .store-notice')].map((n) => n.textContent);
    return texts.length ? texts : null;`), { what: "the notice" });
  assert.deepEqual(notices, [`Talvio found saved state it could not use and kept it as ${kept} in its store folder.`]);
  await talvio.eval("main", "document.querySelector('#storeNotices .store-notice').click(); return true;");
});

test("restoring a chosen backup shows its rows in the dashboard and its notes in the panel", async () => {
  const rowsState = (name, note) => `(doc) => {
    doc.layout = { v: 2, left: [{ id: 'row-e2e', name: ${JSON.stringify(name)}, collapsed: false,
      slots: [{ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' }, null, null, null, null] }], right: [] };
    doc.notes = [{ id: 'n-${name.split(" ")[0]}', text: ${JSON.stringify(note)}, updatedAt: Date.now() }];
    doc.deletedNotes = {};
  }`;
  await save(talvio, rowsState("Alpha row", "Alpha note"));
  await save(talvio, rowsState("Beta row", "Beta note"));

  assert.equal(await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke('open_panel', { kind: 'notes', anchor: 'top' }).then(() => true, String);`), true);
  const panel = await waitFor(async () => (await talvio.views("panel").catch(() => []))[0]?.label, { what: "the panel" });
  await talvio.waitForPage(panel, "talvio://localhost/panel.html");
  const noteTitles = () => talvio.eval(panel, `
    return [...document.querySelectorAll('#notesItems .note-row-title')].map((n) => n.textContent);`);
  await waitFor(async () => (await noteTitles()).join() === "Beta note", { what: "the panel's notes" });

  await markPage(talvio, "main");
  await markPage(talvio, panel);
  await openSideBarEntry(talvio, "restoreItem");
  const listed = await waitFor(async () => (await dialogShown(talvio))?.versions.length > 0 && dialogShown(talvio),
                               { what: "the versions" });
  assert.equal(listed.versions[0], "1 row · 1 tool · 1 note");
  assert.equal(await click(talvio, "main", ".state-version"), true);  // the newest: the Alpha state
  assert.match((await dialogShown(talvio)).text, /^Restore the version of .+\? It holds 1 row · 1 tool · 1 note\./);
  assert.equal(await click(talvio, "main", "#stateDialogConfirm"), true);

  await waitFor(() => pageStartedAgain(talvio, "main"), { what: "the dashboard to start again" });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await waitFor(async () => (await drawnRows(talvio)).join() === "Alpha row", { what: "the restored rows" });
  await waitFor(async () => (await noteTitles()).join() === "Alpha note", { what: "the restored notes in the panel" });
  assert.equal(await pageStartedAgain(talvio, panel), false, "the panel reloaded its state, not its page");
  assert.equal(readState(talvio).layout.left[0].name, "Alpha row");
  await talvio.act("panel", "close").catch(() => {});
});

test("export, then import into a fresh data folder, gives the same state", async () => {
  const exported = path.join(scratch, "exported.json");
  await openSideBarEntry(talvio, "exportItem");
  await answerFileDialog(talvio, exported);
  await waitFor(() => fs.existsSync(exported), { what: "the exported file" });
  const source = readState(talvio);
  assert.deepEqual(JSON.parse(fs.readFileSync(exported, "utf8")), source);
  assert.equal(fs.statSync(exported).mode & 0o777, 0o600);

  const fresh = await launch();
  try {
    await fresh.waitForPage("main", "talvio://localhost/index.html");
    await waitFor(() => fs.existsSync(stateFile(fresh)) && readState(fresh).layout, { what: "the fresh copy's first save" });
    await markPage(fresh, "main");
    await openSideBarEntry(fresh, "importItem");
    await answerFileDialog(fresh, exported);
    const asked = await waitFor(() => dialogShown(fresh), { what: "the import question" });
    assert.equal(asked.text, '"exported.json" holds 1 row · 1 tool · 1 note. Importing it replaces what Talvio holds now, ' +
      "which is kept as an earlier version first.");
    assert.equal(await click(fresh, "main", "#stateDialogConfirm"), true);
    await waitFor(() => pageStartedAgain(fresh, "main"), { what: "the fresh dashboard to start again" });
    await fresh.waitForPage("main", "talvio://localhost/index.html");
    await waitFor(async () => (await drawnRows(fresh)).join() === "Alpha row", { what: "the imported rows" });
    assert.deepEqual(readState(fresh), source);
    assert.equal(backupNames(fresh).length >= 1, true, "the fresh state became a backup first");
  } finally {
    await fresh.close();
  }
});

test("an import of a file that is not app state is refused with its message and changes nothing", async () => {
  const cases = [
    ["not-state.json", JSON.stringify({ notes: [{ id: "n1", text: "x" }] }),
     '"not-state.json" is not Talvio saved state: it has no "favorites" object.'],
    ["list.json", "[1,2,3]", '"list.json" is not Talvio saved state: it has no "favorites" object.'],
    ["half.json", '{"favorites":{', /^"half\.json" is not Talvio saved state: it is not valid JSON \(.+\)\.$/],
    ["latin1.json", Buffer.from('{"favorites":{},"x":"caf\xe9"}', "latin1"),
     '"latin1.json" is not Talvio saved state: it is not UTF-8 text.'],
  ];
  const huge = path.join(scratch, "huge.json");
  fs.writeFileSync(huge, "");
  fs.truncateSync(huge, 100 * 1024 * 1024);
  cases.push(["huge.json", null, '"huge.json" is too large to be Talvio saved state (100.0 MB; the most is 10.0 MB).']);

  for (const [name, contents, message] of cases) {
    if (contents !== null) fs.writeFileSync(path.join(scratch, name), contents);
    const stateBefore = fs.readFileSync(stateFile(talvio));
    const backupsBefore = backupNames(talvio);
    await openSideBarEntry(talvio, "importItem");
    await answerFileDialog(talvio, path.join(scratch, name));
    const shown = await waitFor(async () => (await dialogShown(talvio))?.error && dialogShown(talvio), { what: "the refusal" });
    if (message instanceof RegExp) assert.match(shown.error, message);
    else assert.equal(shown.error, message);
    assert.deepEqual(fs.readFileSync(stateFile(talvio)), stateBefore, name);
    assert.deepEqual(backupNames(talvio), backupsBefore, name);
    assert.equal(await click(talvio, "main", "#stateDialogCancel"), true);
  }
});
