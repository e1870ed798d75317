// Keys and pointer for end-to-end tests, sent with xdotool as a person types
// and clicks, to whichever window has the focus.
"use strict";

const { execFileSync } = require("node:child_process");
const { waitFor } = require("./talvio");

const xdotool = (...args) => execFileSync("xdotool", args.map(String)).toString();

// Presses one key combination, such as "ctrl+shift+t" or "F5".
const press = (combo) => xdotool("key", "--clearmodifiers", combo);

const typeText = (text) => xdotool("type", "--delay", 5, text);

// Gives window `label` the keyboard focus and waits until it has it.
async function focusWindow(talvio, label) {
  await waitFor(async () => {
    const w = await talvio.window(label);
    if (w && w.focused) return true;
    await talvio.act(label, "focus");
    return false;
  }, { what: `${label} to have the focus`, interval: 100 });
}

// Clicks at a point of a web view (logical pixels inside it).
async function clickIn(talvio, windowLabel, viewLabel, x, y, button = 1) {
  const w = await talvio.window(windowLabel);
  const view = (await talvio.views(windowLabel)).find((v) => v.label === viewLabel);
  xdotool("mousemove", w.x + view.x + x, w.y + view.y + y);
  xdotool("click", button);
}

// Puts the keyboard in page `viewLabel` of window `windowLabel`, as a click
// there does; under load the first click can come before the window is
// raised, so it clicks again until the page has the focus.
async function focusPage(talvio, windowLabel, viewLabel) {
  await focusWindow(talvio, windowLabel);
  await clickIn(talvio, windowLabel, viewLabel, 600, 300);
  await waitFor(async () => {
    if (await talvio.eval(viewLabel, "return document.hasFocus()")) return true;
    await clickIn(talvio, windowLabel, viewLabel, 600, 300);
    return false;
  }, { what: `${viewLabel} to have the focus`, interval: 200 });
}

// The X windows of the program shown now whose title matches `name` (a regular expression).
function visibleWindows(talvio, name) {
  try {
    return xdotool("search", "--all", "--onlyvisible", "--pid", talvio.child.pid, "--name", name).trim().split("\n");
  } catch {
    return [];  // xdotool fails when nothing matches
  }
}

module.exports = { xdotool, press, typeText, focusWindow, clickIn, focusPage, visibleWindows };
