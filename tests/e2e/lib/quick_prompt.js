// Waiting for the quick prompt to come up over the other windows, and putting
// it away again as a person would (Escape), for tests of the ways to call it.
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

module.exports = { quickPromptInFront, putQuickPromptAway };
