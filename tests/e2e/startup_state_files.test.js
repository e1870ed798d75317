"use strict";
// A state file the dashboard cannot use at start (missing, 10 MB of text that
// is not JSON, not UTF-8, a folder in its place): the file is read once, ahead
// of the page, and the dashboard still ends in its own fallbacks, the default
// rows, with nothing of the bad file shown. Text that is not app state is kept
// aside at once, byte for byte, and the dashboard names the file it was kept as.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");

const HUGE = 10 * 1024 * 1024;

const HUGE_TEXT = "<b>x</b>".repeat(HUGE / 8);

// name, how the store folder is prepared (undefined: no store folder at all),
// the text kept aside (undefined: nothing is)
const CASES = [
  ["missing", undefined],
  ["10 MB that is not JSON", (file) => fs.writeFileSync(file, HUGE_TEXT), HUGE_TEXT],
  ["not UTF-8", (file) => fs.writeFileSync(file, Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x7d]))],
  ["a folder in its place", (file) => fs.mkdirSync(file)],
];

const keptAside = (store) => fs.existsSync(store) ? fs.readdirSync(store).filter((n) => n.startsWith("app_state.broken-")) : [];
const notices = (talvio) => talvio.eval("main", `
  return [...document.querySelectorAll('#storeNotices .store-notice')].map((n) => n.textContent);`);

const rowNames = (talvio, container) => talvio.eval("main", `
  return [...document.querySelectorAll('#${container} [data-row-id] [role=textbox]')].map((f) => f.textContent);`);

for (const [name, prepare, keptText] of CASES) {
  test(`a state file that is ${name}: the dashboard draws its default rows`, async () => {
    // The folder is made before the program starts, as a person's earlier run would have left it.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-state-"));
    const store = path.join(folder, "app.talvio.Talvio", "store");
    if (prepare) {
      fs.mkdirSync(store, { recursive: true });
      prepare(path.join(store, "app_state.json"));
    }
    const talvio = await launch({ env: { XDG_DATA_HOME: folder, TALVIO_TRACE_STARTUP: "1" } });
    try {
      await waitFor(() => talvio.stderr.includes(" both panels drawn\n"), { what: "both panels drawn" });
      assert.deepEqual(await rowNames(talvio, "categoriesContainer"), ["L.L.M (Large Language Models)"]);
      assert.deepEqual(await rowNames(talvio, "favoritesContainer"), ["Social"]);
      assert.equal(await talvio.eval("main", "return document.body.textContent.includes('<b>x</b>');"), false);
      assert.match(talvio.stderr, /^talvio: startup \S+ first store_read answered$/m);
      if (keptText === undefined) {
        assert.deepEqual(keptAside(store), []);
        assert.deepEqual((await notices(talvio)).filter((text) => text.includes("kept it as")), []);
      } else {
        const [kept] = keptAside(store);
        assert.ok(kept, "the file is kept aside");
        assert.equal(fs.readFileSync(path.join(store, kept), "utf8"), keptText);
        const shown = await waitFor(async () => ((await notices(talvio)).length ? notices(talvio) : null),
                                    { what: "the notice" });
        assert.deepEqual(shown, [`Talvio found saved state it could not use and kept it as ${kept} in its store folder.`]);
      }
    } finally {
      await talvio.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
}

// The state file the program read ahead goes to the main window's first page
// only: the page loaded again reads the file as it is by then.
test("the state handed over with the first page is not handed to the page loaded again", async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-state-"));
  const store = path.join(folder, "app.talvio.Talvio", "store");
  const stateWithRow = (name) => JSON.stringify({
    favorites: {}, welcomeSeen: true, revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: "row-a", name, collapsed: false, slots: [null, null, null, null, null] }], right: [] },
  });
  fs.mkdirSync(store, { recursive: true });
  fs.writeFileSync(path.join(store, "app_state.json"), stateWithRow("Read ahead"));
  const talvio = await launch({ env: { XDG_DATA_HOME: folder, TALVIO_TRACE_STARTUP: "1" } });
  try {
    await waitFor(() => talvio.stderr.includes(" both panels drawn\n"), { what: "both panels drawn" });
    assert.deepEqual(await rowNames(talvio, "categoriesContainer"), ["Read ahead"]);
    // Replaced as the store replaces it, while the program runs.
    await waitFor(async () => fs.readFileSync(path.join(store, "app_state.json"), "utf8").includes('"accent"'),
                  { what: "the start's own save" });
    fs.writeFileSync(path.join(store, "app_state.json.new"), stateWithRow("Written later"));
    fs.renameSync(path.join(store, "app_state.json.new"), path.join(store, "app_state.json"));
    await talvio.eval("main", "setTimeout(() => location.reload(), 0); return true;");
    await waitFor(async () => {
      const names = await rowNames(talvio, "categoriesContainer").catch(() => null);
      return names && names[0] === "Written later";
    }, { what: "the page loaded again with the file as it is now" });
  } finally {
    await talvio.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
