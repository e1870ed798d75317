"use strict";
// The desktop entry as the desktop reads it: it validates, takes addresses
// (%U) and offers the actions "New browser window" and "Quick prompt", whose
// commands, run while the program runs, do what they say.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { launch, startAgain, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { putQuickPromptAway, quickPromptInFront } = require("./lib/quick_prompt");

const ENTRY = path.join(__dirname, "..", "..", "data", "app.talvio.Talvio.desktop");
let site;
let talvio;

before(async () => {
  site = await startSite({ "/page": "<!doctype html><title>From the desktop</title>" });
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

// Each group of the entry as { key: value }.
function groups() {
  const out = {};
  let current = null;
  for (const line of fs.readFileSync(ENTRY, "utf8").split("\n")) {
    const header = line.match(/^\[(.+)\]$/);
    if (header) out[(current = header[1])] = {};
    else if (current && line.includes("=")) out[current][line.slice(0, line.indexOf("="))] = line.slice(line.indexOf("=") + 1);
  }
  return out;
}

// The arguments of an Exec line, "talvio" itself left out and %U given `addresses`.
function argumentsOf(exec, addresses = []) {
  const [program, ...words] = exec.split(" ");
  assert.equal(program, "talvio");
  return words.flatMap((word) => (word === "%U" ? addresses : [word]));
}

test("the entry validates and lists its two actions", () => {
  execFileSync("desktop-file-validate", [ENTRY]);
  const entry = groups();
  assert.equal(entry["Desktop Entry"].Exec, "talvio %U");
  assert.equal(entry["Desktop Entry"].Actions, "new-window;quick-prompt;");
  assert.deepEqual(Object.keys(entry).filter((name) => name.startsWith("Desktop Action ")).map((name) => entry[name].Name),
                   ["New browser window", "Quick prompt"]);
});

test("the entry's own command opens an address the desktop hands it", async () => {
  const later = await startAgain(talvio.dataHome, argumentsOf(groups()["Desktop Entry"].Exec, [site.url("/page")]));
  assert.equal(later.code, 0, later.stderr);
  await talvio.waitForPage("browser-tab-site-1", site.url("/page"));
});

test("New browser window brings the browser window forward with a new home tab", async () => {
  const homes = async () => (await talvio.views("browser")).filter((v) => v.label.startsWith("browser-tab-home-")).length;
  const before = (await talvio.window("browser")) ? await homes() : 0;
  await talvio.act("browser", "minimize").catch(() => {});
  const later = await startAgain(talvio.dataHome, argumentsOf(groups()["Desktop Action new-window"].Exec));
  assert.deepEqual([later.code, later.stderr], [0, ""]);
  await waitFor(async () => (await homes()) === before + 1, { what: "a new home tab" });
  const home = (await talvio.views("browser")).filter((v) => v.label.startsWith("browser-tab-home-")).pop();
  await talvio.waitForPage(home.label, "talvio://localhost/index.html");
  await waitFor(async () => {
    const browser = await talvio.window("browser");
    return browser.visible && !browser.minimized && browser.focused;
  }, { what: "the browser window forward" });
});

test("Quick prompt brings up the quick prompt, each time", async () => {
  for (let i = 0; i < 2; i++) {
    const later = await startAgain(talvio.dataHome, argumentsOf(groups()["Desktop Action quick-prompt"].Exec));
    assert.deepEqual([later.code, later.stderr], [0, ""]);
    await quickPromptInFront(talvio);
    await putQuickPromptAway(talvio);
  }
});
