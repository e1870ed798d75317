// See store_crash.sh. Each round starts the program on the same data folder,
// opens the panel beside the main window, lets both pages save in a loop (a
// read, a change of the page's own counter, a write that names the text read,
// as the pages' merge-saves do) and kills the program at a random moment.
// A save counts as acknowledged once its write's answer reached the test.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("../tests/e2e/lib/talvio");

const KILLS = Number(process.argv[2] || 200);
const WRITERS = ["main", "panel"];

function seededRandom(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0; // mulberry32
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// One save from `view`: resolves with the counter once the write is acknowledged.
function saveOnce(talvio, view, counter) {
  return talvio.eval(view, `
    const invoke = window.__TALVIO__.core.invoke;
    for (;;) {
      const text = await invoke('store_read');
      const doc = text ? JSON.parse(text) : { favorites: {} };
      doc.crashTest = doc.crashTest || {};
      doc.crashTest[${JSON.stringify(view)}] = ${counter};
      try {
        await invoke('store_write', { contents: JSON.stringify(doc), expected: text });
        return ${counter};
      } catch (e) {
        if (!String(e).includes('changed since it was read')) throw e;
      }
    }`);
}

// Saves from `view` until the program dies; `acked[view]` is the last acknowledged counter.
async function saveLoop(talvio, view, acked) {
  for (let counter = acked[view] + 1; ; counter++) {
    try {
      acked[view] = await saveOnce(talvio, view, counter);
    } catch {
      return; // killed meanwhile: this save's outcome is unknown
    }
  }
}

function check(stateFile, acked) {
  let text;
  try {
    text = fs.readFileSync(stateFile, "utf8");
  } catch (error) {
    return `the state file cannot be read: ${error.message}`;
  }
  let doc;
  try {
    doc = JSON.parse(text);
  } catch (error) {
    return `the state file does not parse: ${error.message}`;
  }
  if (typeof doc !== "object" || doc === null || Array.isArray(doc) ||
      typeof doc.favorites !== "object" || doc.favorites === null || Array.isArray(doc.favorites)) {
    return "the state file is not app state";
  }
  for (const view of WRITERS) {
    const stored = doc.crashTest?.[view] ?? 0;
    if (stored < acked[view]) return `${view}: save ${acked[view]} was acknowledged, the file holds ${stored}`;
  }
  return null;
}

function backupsParse(storeDir) {
  const dir = path.join(storeDir, "backups");
  if (!fs.existsSync(dir)) return 0;
  let bad = 0;
  for (const name of fs.readdirSync(dir)) {
    try {
      const doc = JSON.parse(fs.readFileSync(path.join(dir, name), "utf8"));
      if (typeof doc?.favorites !== "object" || doc.favorites === null) bad++;
    } catch {
      bad++;
    }
  }
  return bad;
}

async function round(dataHome, acked, random) {
  const talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await talvio.eval("main", `return await window.__TALVIO__.core.invoke('open_panel', { kind: 'notes', anchor: 'top' });`);
    await waitFor(async () => (await talvio.views("panel").catch(() => []))[0]?.label === "panel", { what: "the panel" });
    await talvio.waitForPage("panel", "talvio://localhost/panel.html");
    const loops = WRITERS.map((view) => saveLoop(talvio, view, acked));
    // A random moment: from a few saves in to about a second of them.
    const delay = 20 + Math.floor(random() * 1200);
    await new Promise((resolve) => setTimeout(resolve, delay));
    talvio.child.kill("SIGKILL");
    await talvio.exited;
    await Promise.all(loops);
  } finally {
    await talvio.close();
  }
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-crash-"));
  const dataHome = path.join(folder, "data");
  const storeDir = path.join(dataHome, "app.talvio.Talvio", "store");
  const stateFile = path.join(storeDir, "app_state.json");
  const random = seededRandom(Number(process.env.TALVIO_CRASH_SEED || 19));
  const acked = Object.fromEntries(WRITERS.map((w) => [w, 0]));
  const failures = [];
  let checkedSaves = 0;
  const started = Date.now();
  try {
    for (let kill = 1; kill <= KILLS; kill++) {
      const before = { ...acked };
      await round(dataHome, acked, random);
      checkedSaves += WRITERS.reduce((n, w) => n + acked[w] - before[w], 0);
      const failure = check(stateFile, acked);
      if (failure) failures.push(`kill ${kill}: ${failure}`);
      if (kill % 20 === 0) console.log(`# ${kill} kills, ${checkedSaves} acknowledged saves, ${failures.length} failures`);
    }
    const badBackups = backupsParse(storeDir);
    const seconds = (Date.now() - started) / 1000;
    console.log(`kills: ${KILLS}`);
    console.log(`acknowledged saves checked: ${checkedSaves} (main ${acked.main}, panel ${acked.panel})`);
    console.log(`failures: ${failures.length}`);
    for (const failure of failures) console.log(`  ${failure}`);
    console.log(`backups left that are not app state: ${badBackups}`);
    console.log(`time: ${seconds.toFixed(0)} s (${(seconds / KILLS).toFixed(2)} s per kill)`);
    process.exitCode = failures.length || badBackups ? 1 : 0;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
