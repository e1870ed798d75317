"use strict";
// The quick prompt's key on the real program under Xvfb: Ctrl+Alt+Space,
// pressed with xdotool over another window, brings up the quick prompt; a
// second copy (on another data folder) finds the key taken, its side bar says
// so and shows the command, and the command still works; keys changed in the
// side bar are held at once and kept in the data folder.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, startAgain, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { focusWindow, press } = require("./lib/keys");
const { putQuickPromptAway, quickPromptInFront, shortcutSection } = require("./lib/quick_prompt");

let site;
let first;

before(async () => {
  site = await startSite({ "/other": "<!doctype html><title>Other window</title><p>something else</p>" });
  first = await launch();
  await first.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (first) await first.close();
  if (site) await site.close();
});

async function quickPromptComesOn(app, act) {
  const before = await app.window("quick-prompt");
  assert.ok(!before || !before.visible, "the quick prompt is not up before");
  await act();
  await quickPromptInFront(app);
  await putQuickPromptAway(app);
}

async function anotherWindowInFront(app) {
  assert.equal((await startAgain(app.dataHome, [site.url("/other")])).code, 0);
  await app.waitForPage("browser-tab-site-1", site.url("/other"));
  await focusWindow(app, "browser");
}

test("the side bar shows the key held, and Ctrl+Alt+Space over another window brings the prompt", async () => {
  assert.deepEqual(await shortcutSection(first), {
    state: "active", keys: "Ctrl+Alt+Space", message: "Ctrl+Alt+Space shows the quick prompt from any program.",
    command: null,
  });
  await anotherWindowInFront(first);
  await quickPromptComesOn(first, () => press("ctrl+alt+space"));
});

test("with the key taken by another program the side bar says so, and the command still works", async () => {
  const second = await launch();
  try {
    await second.waitForPage("main", "talvio://localhost/index.html");
    assert.deepEqual(await shortcutSection(second), {
      state: "taken", keys: "Ctrl+Alt+Space",
      message: "Another program already uses Ctrl+Alt+Space, so Talvio cannot. Choose other keys, or bind this " +
               "command to a key in your desktop's keyboard settings:",
      command: "talvio --quick-prompt",
    });
    await quickPromptComesOn(second, async () => {
      assert.deepEqual(await startAgain(second.dataHome, ["--quick-prompt"]),
                       { code: 0, signal: null, stdout: "", stderr: "" });
    });
    assert.equal(second.child.exitCode, null, "a failed grab never stops the program");
  } finally {
    await second.close();
  }
});

test("keys chosen in the side bar are held at once and kept", async () => {
  await focusWindow(first, "main");
  await first.eval("main", `document.getElementById("sidebarToggle").click();
    document.getElementById("shortcutChange").click(); return true;`);
  await waitFor(() => first.eval("main", `return document.getElementById("shortcutChange").textContent`)
    .then((text) => text === "Press the new keys…"), { what: "the side bar listening" });
  press("ctrl+alt+k");
  await waitFor(async () => (await shortcutSection(first)).keys === "Ctrl+Alt+K", { what: "the new keys shown" });
  assert.equal((await shortcutSection(first)).state, "active");
  const stored = path.join(first.dataHome, "app.talvio.Talvio", "global-shortcut");
  assert.equal(fs.readFileSync(stored, "utf8"), "Ctrl+Alt+K\n");
  await first.eval("main", `document.getElementById("sidebarClose").click(); return true;`);
  await anotherWindowInFront(first);
  await quickPromptComesOn(first, () => press("ctrl+alt+k"));
  // Keys that would catch typing are refused in words and change nothing.
  const refused = await first.eval("main", `
    return await window.__TALVIO__.core.invoke("set_global_shortcut", { keys: "K" }).then(() => "taken", (e) => e);`);
  assert.equal(refused, "A shortcut needs Ctrl, Alt or Super, so that typing is never caught.");
  assert.equal(fs.readFileSync(stored, "utf8"), "Ctrl+Alt+K\n");
});
