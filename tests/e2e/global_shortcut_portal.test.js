"use strict";
// The quick prompt's key in a Wayland session, where a grab on the X root
// window would only see keys meant for the program's own windows: it is asked
// of the desktop's GlobalShortcuts portal (here the test build's fake portal,
// on a session bus of this file's own), the side bar says the desktop keeps
// it, and the desktop's signal of a press brings up the quick prompt. Without
// a portal the side bar says it cannot be done and gives the command.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFile, spawn } = require("node:child_process");
const path = require("node:path");
const { promisify } = require("node:util");
const { launch, startAgain, waitFor } = require("./lib/talvio");
const { putQuickPromptAway, quickPromptInFront, shortcutSection } = require("./lib/quick_prompt");

const PORTAL = path.join(path.dirname(process.env.TALVIO_BINARY || "."), "talvio_fake_portal");
const buses = [];
let portal;
let talvio;
const bound = [];  // "session id trigger" of each binding the portal was asked for

// Resolves with the first line of `child`'s output that `pick` accepts.
function lineOf(child, pick, what) {
  return new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`${what} ended (${code})`)));
    child.once("error", (error) => reject(new Error(`${what} did not start: ${error.message}`)));
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (text) => {
      const line = text.split("\n").find(pick);
      if (line) resolve(line);
    });
  });
}

// A session bus of this file's own: its address.
async function ownBus() {
  const child = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
  buses.push(child);
  return (await lineOf(child, (line) => line.startsWith("unix:"), "the session bus")).trim();
}

before(async () => {
  const address = await ownBus();
  portal = spawn(PORTAL, [], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
                               stdio: ["ignore", "pipe", "inherit"] });
  await lineOf(portal, (line) => line === "ready", "the fake portal");
  portal.stdout.on("data", (text) => {
    for (const line of text.split("\n")) if (line.startsWith("bound ")) bound.push(line.slice(6));
  });
  talvio = await launch({ env: { DBUS_SESSION_BUS_ADDRESS: address, WAYLAND_DISPLAY: "wayland-talvio-none" } });
  talvio.busAddress = address;
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const child of [portal, ...buses]) if (child && child.exitCode === null) child.kill();
});

// The desktop telling the program its shortcut was pressed.
const pressAtTheDesktop = (id) => promisify(execFile)("gdbus", ["call", "--session", "--dest",
  "org.freedesktop.portal.Desktop", "--object-path", "/org/freedesktop/portal/desktop", "--method",
  "org.freedesktop.portal.GlobalShortcuts.Press", id], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: talvio.busAddress } });

test("the key is asked of the portal, the side bar says the desktop keeps it, and its press shows the prompt", async () => {
  await waitFor(() => bound.length === 1, { what: "the binding asked for" });
  assert.match(bound[0], /^\/org\/freedesktop\/portal\/desktop\/session\/fake\/s1 quick-prompt CTRL\+ALT\+space$/);
  assert.deepEqual(await shortcutSection(talvio), {
    state: "desktop", keys: "Ctrl+Alt+Space", command: null,
    message: "Your desktop keeps the quick prompt's key for Talvio. It may ask you to confirm Ctrl+Alt+Space; its " +
             "keyboard settings show the key it gave, and change it.",
  });
  await pressAtTheDesktop("quick-prompt");
  await quickPromptInFront(talvio);
  await putQuickPromptAway(talvio);
});

test("other keys chosen are asked for in a session of their own, whose presses show the prompt", async () => {
  const changed = await talvio.eval("main", `
    return await window.__TALVIO__.core.invoke("set_global_shortcut", { keys: "Super+Shift+K" });`);
  assert.equal(changed.state, "desktop");
  await waitFor(() => bound.length === 2, { what: "the second binding" });
  assert.match(bound[1], /\/s2 quick-prompt SHIFT\+LOGO\+k$/);
  await pressAtTheDesktop("quick-prompt");
  await quickPromptInFront(talvio);
  await putQuickPromptAway(talvio);
});

test("a Wayland session without the portal is told it cannot be done, and the command still works", async () => {
  const address = await ownBus();
  const env = { DBUS_SESSION_BUS_ADDRESS: address, WAYLAND_DISPLAY: "wayland-talvio-none" };
  const alone = await launch({ env });
  try {
    await alone.waitForPage("main", "talvio://localhost/index.html");
    assert.deepEqual(await shortcutSection(alone), {
      state: "unavailable", keys: "Ctrl+Alt+Space", command: "talvio --quick-prompt",
      message: "This desktop does not let Talvio set a key of its own. Bind this command to a key in your " +
               "desktop's keyboard settings:",
    });
    const later = await startAgain(alone.dataHome, ["--quick-prompt"], { env });
    assert.deepEqual([later.code, later.stderr], [0, ""]);
    await quickPromptInFront(alone);
  } finally {
    await alone.close();
  }
});
