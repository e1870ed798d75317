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

// Whether the page has seen the pointer move since `reset`; the listener is
// put in again on a page that has replaced it.
const pointerSeen = (reset) => `
  if (!("__talvioPointerSeen" in window)) {
    addEventListener("mousemove", () => { window.__talvioPointerSeen = true; }, { capture: true });
  }
  if (${reset}) window.__talvioPointerSeen = false;
  return window.__talvioPointerSeen === true;`;

// Clicks at a point of a web view (logical pixels inside it) as a person does:
// only once the pointer is over the page. A view just brought to the front is
// placed in its window at the next frame, and a click before that lands on
// the window beneath it; so the pointer goes to the point until the page has
// seen it there.
async function clickIn(talvio, windowLabel, viewLabel, x, y, button = 1) {
  await talvio.eval(viewLabel, pointerSeen(true));
  await waitFor(async () => {
    const w = await talvio.window(windowLabel);
    const view = (await talvio.views(windowLabel)).find((v) => v.label === viewLabel);
    // Two moves, so that the pointer moves even when it is at the point already.
    xdotool("mousemove", w.x + view.x + x + 1, w.y + view.y + y);
    xdotool("mousemove", w.x + view.x + x, w.y + view.y + y);
    return talvio.eval(viewLabel, pointerSeen(false));
  }, { what: `the pointer over ${viewLabel}`, interval: 100 });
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
