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

// Whether the page has seen the pointer come or move since `reset`. A frame
// of another site keeps the pointer's moves to itself, but the page sees it
// come over the frame. The listeners are put in again on a page that has
// replaced them.
const pointerSeen = (reset) => `
  if (!("__talvioPointerSeen" in window)) {
    const seen = () => { window.__talvioPointerSeen = true; };
    for (const type of ["mouseover", "mousemove"]) addEventListener(type, seen, { capture: true });
  }
  if (${reset}) window.__talvioPointerSeen = false;
  return window.__talvioPointerSeen === true;`;

let screenHeight;

// A point of the screen just outside a view, above or below it (none where
// the view is as high as the screen).
function besideView(w, view, x) {
  screenHeight ??= Number(xdotool("getdisplaygeometry").split(" ")[1]);
  const top = w.y + view.y;
  const bottom = top + view.height;
  if (top > 0) return [x, top - 1];
  if (bottom < screenHeight) return [x, bottom];
  return null;
}

// The screen point of a point of a web view (logical pixels inside it), and of
// a point just outside the view.
async function pointOf(talvio, windowLabel, viewLabel, x, y) {
  const w = await talvio.window(windowLabel);
  const view = (await talvio.views(windowLabel)).find((v) => v.label === viewLabel);
  const at = [w.x + view.x + x, w.y + view.y + y];
  return { at, beside: besideView(w, view, at[0]), window: w, view };
}

// Clicks at once, wherever the pointer lands, for a test that clicks again
// until the page shows what the click did. The page of a view on its way to
// another site gets no pointer moves (the engine holds them until it draws
// again) but does get clicks.
async function clickInNow(talvio, windowLabel, viewLabel, x, y, button = 1) {
  xdotool("mousemove", ...(await pointOf(talvio, windowLabel, viewLabel, x, y)).at);
  xdotool("click", button);
}

// Clicks at a point of a web view (logical pixels inside it) as a person does:
// once the pointer is over the page. A view just brought to the front is
// placed in its window at the next frame, and a click before that lands on
// whatever is beneath; so the pointer comes to the point from outside the view
// until the page has seen it. Another window over the point is the test's to
// move away.
async function clickIn(talvio, windowLabel, viewLabel, x, y, button = 1) {
  await talvio.eval(viewLabel, pointerSeen(true));
  await waitFor(async () => {
    const { at, beside, window, view } = await pointOf(talvio, windowLabel, viewLabel, x, y);
    // Moved even when the pointer is at the point already.
    xdotool("mousemove", ...(beside || [at[0] + 1, at[1]]));
    xdotool("mousemove", ...at);
    if (await talvio.eval(viewLabel, pointerSeen(false))) return true;
    // Said if it times out: where the pointer went, and what was there.
    const page = await talvio.eval(viewLabel, "return [document.visibilityState, document.hasFocus(), location.href]");
    throw new Error(`pointer at ${at} (X says ${xdotool("getmouselocation").trim()}); window ${JSON.stringify(window)}; ` +
                    `view ${JSON.stringify(view)}; page ${JSON.stringify(page)}`);
  }, { what: `the pointer over ${viewLabel} (is another window over it?)`, interval: 100 });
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

module.exports = { xdotool, press, typeText, focusWindow, clickIn, clickInNow, focusPage, visibleWindows };
