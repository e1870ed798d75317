// The dashboard as a person uses it with the pointer: tiles, their menus,
// the welcome, the dashboard's own dialogs, and the web view's question
// dialogs (prompt), answered with the keyboard.
"use strict";

const { waitFor } = require("./talvio");
const { clickIn, focusWindow, press, typeText } = require("./keys");

// Where `js` (returning {x, y} or null) finds something, once two reads a moment apart agree.
async function restingPlace(talvio, view, js, what) {
  let last = null;
  return waitFor(async () => {
    const now = await talvio.eval(view, js);
    const rested = now && last && now.x === last.x && now.y === last.y;
    last = now;
    if (!rested) await new Promise((resolve) => setTimeout(resolve, 150));
    return rested ? now : null;
  }, { what });
}

const centreOf = (expr) => `
  const el = ${expr};
  if (!el) return null;
  el.scrollIntoView({ block: "center" });
  const r = el.getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`;

const tileExpr = (name) => `[...document.querySelectorAll(".tool-box")]
  .find((t) => t.querySelector(".tool-name")?.textContent === ${JSON.stringify(name)})`;

async function clickAt(talvio, view, expr, what) {
  const at = await restingPlace(talvio, view, centreOf(expr), what);
  await clickIn(talvio, "main", view, at.x, at.y);
}

// A first start greets the person; "Get Started" clears the way.
async function passWelcome(talvio) {
  await focusWindow(talvio, "main");
  const shown = await waitFor(() => talvio.eval("main", `
    return document.querySelector("#welcomeModal.show #welcomeModalClose") ? "shown" :
      (document.querySelector(".tool-box") ? "none" : null);`), { what: "the dashboard" });
  if (shown === "none") return;
  await clickAt(talvio, "main", `document.querySelector("#welcomeModal.show #welcomeModalClose")`, "the welcome");
  await waitFor(() => talvio.eval("main", `return !document.querySelector("#welcomeModal.show")`),
                { what: "the welcome closed" });
}

// Opens the menu of the tile named `name` and picks `label`; a click that
// landed while the page still moved is made again.
async function tileMenu(talvio, name, label) {
  const item = `[...document.querySelectorAll("#contextMenu.show .context-menu-item")]
    .find((r) => r.querySelector(".context-menu-label")?.textContent === ${JSON.stringify(label)})`;
  for (let attempt = 1; attempt <= 4; attempt++) {
    await clickAt(talvio, "main", `${tileExpr(name)}?.querySelector(".context-menu-btn")`, `the tile ${name}`);
    const found = await waitFor(() => talvio.eval("main", `return Boolean(${item})`), { timeout: 4000 }).catch(() => false);
    if (!found) continue;
    await clickAt(talvio, "main", item, `the item ${label}`);
    return;
  }
  throw new Error(`no "${label}" in the menu of ${name}`);
}

async function clickTile(talvio, name) {
  await clickAt(talvio, "main", `${tileExpr(name)}?.querySelector(".tool-name")`, `the tile ${name}`);
}

async function clickButton(talvio, id) {
  await clickAt(talvio, "main", `document.getElementById(${JSON.stringify(id)})`, `the button ${id}`);
}

// The page stops answering scripts while the engine's own question dialog is up.
async function questionShown(talvio, view) {
  await waitFor(async () => {
    const answered = talvio.eval(view, "return true").then(() => true, () => true);
    const late = new Promise((resolve) => setTimeout(() => resolve(false), 1500));
    return !(await Promise.race([answered, late]));
  }, { what: "the question dialog", interval: 100 });
}

// Answers the prompt now shown with `text` (null: keep what it offers).
function answerPrompt(text) {
  if (text !== null) {
    press("ctrl+a");
    typeText(text);
  }
  press("Return");
}

module.exports = { passWelcome, tileMenu, clickTile, clickButton, questionShown, answerPrompt, restingPlace, tileExpr };
