"use strict";
// Export and import through the real file dialog, answered with the keyboard
// as a person would: the dialog belongs to the dashboard's window, the file
// lands where it was typed, and the import reads the file that was picked.
// (saved_state.test.js answers the dialog through the test hooks.)
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");

let talvio;
let scratch;
const downloads = () => path.join(scratch, "Downloads");
const jsonFilesIn = (folder) => fs.readdirSync(folder).filter((name) => name.endsWith(".json"));

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-file-dialog-"));
  // The person's Downloads folder, named the way the desktop names it.
  fs.mkdirSync(downloads());
  fs.mkdirSync(path.join(scratch, "config"));
  fs.writeFileSync(path.join(scratch, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads()}"\n`);
  talvio = await launch({ env: { TALVIO_TEST_REAL_DIALOGS: "1", XDG_CONFIG_HOME: path.join(scratch, "config") } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await waitFor(() => fs.existsSync(stateFile()) && JSON.parse(fs.readFileSync(stateFile(), "utf8")).layout,
                { what: "the first save" });
});
after(async () => {
  if (talvio) await talvio.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const stateFile = () => path.join(talvio.dataHome, "app.talvio.Talvio", "store", "app_state.json");
// Bounded: a window manager that never grants the focus must not stop the test.
const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: "utf8", timeout: 5000 }).trim();
const visibleNamed = (name) => {
  try {
    return x("xdotool", "search", "--all", "--onlyvisible", "--pid", String(talvio.child.pid), "--name", name).split("\n");
  } catch {
    return [];  // xdotool fails when nothing matches
  }
};

async function sideBarEntry(id) {
  assert.equal(await talvio.eval("main", `
    document.getElementById('sidebarToggle').click();
    document.getElementById(${JSON.stringify(id)}).click();
    return true;`), true);
}

function screenshot(name) {
  const dir = process.env.TALVIO_SCREENSHOT_DIR;
  if (dir) execFileSync("import", ["-window", "root", path.join(dir, name)]);
}

// Types `filePath` into the dialog's path field (reached with `focusKeys`)
// and presses Return, as often as it takes. The dialog looks a typed path up
// on its own time and ignores Return before that: a person then presses again,
// or types again. Keys go only while the dialog holds the focus, and again
// only once it has had time to go: a key that arrives as it hides reaches the
// dashboard behind it.
async function typePath(dialog, title, focusKeys, filePath) {
  const gone = () => visibleNamed(`^${title}$`).length === 0;
  const focused = () => {
    try {
      return x("xdotool", "getwindowfocus") === dialog;
    } catch {
      return false;
    }
  };
  for (let attempt = 0; attempt < 12 && !gone(); attempt++) {
    try {
      if (!focused()) x("xdotool", "windowactivate", "--sync", dialog);
      if (attempt % 3 === 0 && focused() && filePath) {
        x("xdotool", "key", "--clearmodifiers", ...focusKeys);
        x("xdotool", "type", "--delay", "20", filePath);
      }
      if (focused()) x("xdotool", "key", "--clearmodifiers", "Return");
    } catch {
      // gone between the look and the keys
    }
    await waitFor(gone, { what: "the dialog to go", timeout: 3000, interval: 100 }).catch(() => {});
  }
  if (!gone()) {
    screenshot("e2e-file-dialog-stuck.png");
    throw new Error(`the dialog "${title}" did not take the path`);
  }
}

async function dialogNamed(title) {
  const [dialog] = await waitFor(() => visibleNamed(`^${title}$`).length === 1 && visibleNamed(`^${title}$`),
                                 { what: `the dialog "${title}"`, timeout: 30000 });
  return dialog;
}

test("the save dialog starts in the Downloads folder, not where the program was started", async () => {
  // As after a first start: the welcome answered, so the state holds still.
  await talvio.eval("main", "document.getElementById('welcomeModalClose')?.click(); return true;");
  await waitFor(() => JSON.parse(fs.readFileSync(stateFile(), "utf8")).welcomeSeen === true, { what: "the welcome saved" });
  await sideBarEntry("exportItem");
  const saveDialog = await dialogNamed("Export Talvio's saved state");
  await typePath(saveDialog, "Export Talvio's saved state", [], null);  // Return: the suggested name, where it starts
  const saved = await waitFor(() => jsonFilesIn(downloads()).length === 1 && jsonFilesIn(downloads()),
                              { what: "the export in Downloads" });
  assert.equal(fs.readFileSync(path.join(downloads(), saved[0]), "utf8"), fs.readFileSync(stateFile(), "utf8"));
});

test("export through the save dialog, import through the open dialog", async () => {
  const target = path.join(scratch, "from-the-dialog.json");
  await sideBarEntry("exportItem");
  const saveDialog = await dialogNamed("Export Talvio's saved state");
  const [main] = visibleNamed("^Talvio Browser$");
  const owner = x("xprop", "-id", saveDialog, "WM_TRANSIENT_FOR");
  assert.equal(Number.parseInt(owner.split("#").pop(), 16), Number(main), owner);
  screenshot("e2e-export-dialog.png");
  // The name field has the focus with the suggested name in it: a whole path typed there is taken as such.
  await typePath(saveDialog, "Export Talvio's saved state", ["ctrl+a"], target);
  await waitFor(() => fs.existsSync(target), { what: "the exported file" });
  assert.equal(fs.readFileSync(target, "utf8"), fs.readFileSync(stateFile(), "utf8"));

  await sideBarEntry("importItem");
  const openDialog = await dialogNamed("Import saved state into Talvio");
  screenshot("e2e-import-dialog.png");
  await typePath(openDialog, "Import saved state into Talvio", ["ctrl+l", "ctrl+a"], target);
  const shown = await waitFor(() => talvio.eval("main", `
    const error = document.getElementById('stateDialogError');
    const text = document.getElementById('stateDialogText')?.textContent || '';
    return text || (error && !error.hidden) ? { text, error: error?.hidden ? null : error?.textContent } : null;`),
    { what: "the import question" });
  assert.equal(shown.error, null);
  assert.match(shown.text, /^"from-the-dialog\.json" holds \d+ rows? · \d+ tools? · \d+ notes?\. /);
  await talvio.eval("main", "document.getElementById('stateDialogCancel').click(); return true;");
  await waitFor(() => talvio.eval("main", "return !document.getElementById('stateDialog')"),
                { what: "the import question to close" });

  // The next dialog starts where the person last picked a file.
  const before = jsonFilesIn(scratch);
  await sideBarEntry("exportItem");
  const again = await dialogNamed("Export Talvio's saved state");
  await typePath(again, "Export Talvio's saved state", [], null);
  await waitFor(() => jsonFilesIn(scratch).length === before.length + 1, { what: "the second export beside the first" });
  assert.equal(jsonFilesIn(downloads()).length, 1, "nothing more went to Downloads");
});
