// Waiting for the quick prompt to come up over the other windows, putting it
// away again as a person would (Escape), and what the dashboard's side bar
// says of its key, for tests of the ways to call it.
"use strict";

const { waitFor } = require("./talvio");
const { focusWindow, press } = require("./keys");

const LABEL = "quick-prompt";

// Resolves once the quick prompt is shown in front, kept above, its page loaded.
async function quickPromptInFront(app) {
  await waitFor(async () => {
    const w = await app.window(LABEL);
    return w && w.visible && w.focused && w.keepAbove;
  }, { what: "the quick prompt in front" });
  await app.waitForPage(LABEL, "talvio://localhost/quick_prompt.html");
}

async function putQuickPromptAway(app) {
  await focusWindow(app, LABEL);
  press("Escape");
  await waitFor(async () => !(await app.window(LABEL)).visible, { what: "the quick prompt hidden" });
}

// The side bar's section on the key, once the program has answered it:
// {state, keys, message, command (null while hidden)}.
const shortcutSection = (app) => waitFor(() => app.eval("main", `
  const section = document.getElementById("shortcutSection");
  if (!section || section.hidden) return null;
  const command = document.getElementById("shortcutCommand");
  return { state: section.dataset.state, keys: document.getElementById("shortcutKeys").textContent,
           message: document.getElementById("shortcutMessage").textContent,
           command: command.hidden ? null : command.textContent };`), { what: "the shortcut section" });

module.exports = { quickPromptInFront, putQuickPromptAway, shortcutSection };
