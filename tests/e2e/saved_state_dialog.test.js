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

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-file-dialog-"));
  talvio = await launch({ env: { TALVIO_TEST_REAL_DIALOGS: "1" } });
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
// and presses Return until the dialog has gone. The dialog looks a typed path
// up on its own time and ignores Return before that, and keys sent while it
// moves the focus can go astray: a person then presses again, or types again.
async function typePath(dialog, title, focusKeys, filePath) {
  let presses = 0;
  await waitFor(() => {
    if (visibleNamed(`^${title}$`).length === 0) return true;
    try {
      if (presses % 6 === 0) {
        x("xdotool", "windowactivate", "--sync", dialog, "key", "--clearmodifiers", ...focusKeys);
        x("xdotool", "type", "--delay", "20", filePath);
      }
      x("xdotool", "windowactivate", "--sync", dialog, "key", "--clearmodifiers", "Return");
    } catch {
      // gone between the look and the keys
    }
    presses++;
    return false;
  }, { what: `the dialog "${title}" to take the path`, interval: 500, timeout: 30000 }).catch((error) => {
    screenshot("e2e-file-dialog-stuck.png");
    throw error;
  });
}

async function dialogNamed(title) {
  const [dialog] = await waitFor(() => visibleNamed(`^${title}$`).length === 1 && visibleNamed(`^${title}$`),
                                 { what: `the dialog "${title}"`, timeout: 30000 });
  return dialog;
}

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
  const question = await waitFor(() => talvio.eval("main", `
    return document.getElementById('stateDialogText')?.textContent || null;`), { what: "the import question" });
  assert.match(question, /^"from-the-dialog\.json" holds \d+ rows? · \d+ tools? · \d+ notes?\. /);
  await talvio.eval("main", "document.getElementById('stateDialogCancel').click(); return true;");
});
