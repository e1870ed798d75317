"use strict";
// Site permission prompts on the real program: a page asking for the
// microphone gets the question (answered here through the test hooks, which
// stand in for the dialog); "Deny" + remember denies later requests without
// asking; another tool's profile is asked again.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startEverydaySite } = require("./sites/everyday");

// Kept across a restart of the program: the profiles live here.
const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-permissions-data-"));
let talvio;
let site;

async function start() {
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
}

before(async () => {
  site = await startEverydaySite();
  await start();
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

const questions = () => talvio.request({ op: "permission_questions" });
const profileFile = (id) => path.join(dataHome, "app.talvio.Talvio", "profiles", id, "site-permissions.json");

async function openTool(id, name) {
  const reply = await talvio.eval("main", `
    try { return { ok: await window.__TALVIO__.core.invoke("open_tool_window",
            ${JSON.stringify({ tool: { id, name, url: site.url("/media") } })}) }; }
    catch (e) { return { rejected: e }; }`);
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/media"));
}

// Asks for the microphone; the outcome is kept in the page to be read later.
async function askMicrophone(view) {
  await talvio.eval(view, `
    window.outcome = null;
    navigator.mediaDevices.getUserMedia({ audio: true }).then(
      (stream) => { window.outcome = { granted: stream.getAudioTracks().length }; },
      (error) => { window.outcome = { refused: error.name }; });
    return true;`);
}

const outcomeOf = (view) =>
  waitFor(() => talvio.eval(view, "return window.outcome"), { what: `the outcome in ${view}` });

async function waitingQuestion(count) {
  return waitFor(async () => {
    const all = await questions();
    return all.length === count && all[count - 1].pending ? all[count - 1] : null;
  }, { what: `question ${count}` });
}

test("deny and remember: asked once per tool profile, denied later without asking", async () => {
  await openTool("alpha", "Alpha <i>Chat</i>");
  await askMicrophone("tool-alpha-tab-site-1");
  const asked = await waitingQuestion(1);
  assert.equal(asked.message, `${site.origin} wants to use your microphone.`);
  assert.equal(asked.detail, "Asked in the tool window \u201cAlpha <i>Chat</i>\u201d.");
  assert.deepEqual([asked.tool, asked.kinds, asked.window], ["Alpha <i>Chat</i>", ["microphone"], "tool-alpha"]);
  assert.equal(await talvio.eval("tool-alpha-tab-site-1", "return window.outcome"), null, "waits for the answer");

  await talvio.request({ op: "permission_answer", allow: false, remember: true });
  assert.deepEqual(await outcomeOf("tool-alpha-tab-site-1"), { refused: "NotAllowedError" });
  const stored = JSON.parse(fs.readFileSync(profileFile("alpha"), "utf8"));
  assert.deepEqual(stored, { origins: { [site.origin]: { microphone: "deny" } } });

  await askMicrophone("tool-alpha-tab-site-1");
  assert.deepEqual(await outcomeOf("tool-alpha-tab-site-1"), { refused: "NotAllowedError" });
  assert.equal((await questions()).length, 1, "the remembered answer was used");

  // Another tool has its own profile: asked again; allowed once, not remembered.
  await openTool("beta", "Beta");
  await askMicrophone("tool-beta-tab-site-1");
  const again = await waitingQuestion(2);
  assert.equal(again.tool, "Beta");
  assert.notEqual(again.profile, asked.profile);
  await talvio.request({ op: "permission_answer", allow: true, remember: false });
  assert.deepEqual(await outcomeOf("tool-beta-tab-site-1"), { granted: 1 });
  assert.equal(fs.existsSync(profileFile("beta")), false, "nothing remembered without the check");

  // Not remembered: a new tab of the same tool is asked again (the engine
  // itself keeps a grant for the page it gave it to).
  await talvio.eval("tool-beta-tab-site-1", `window.open(${JSON.stringify(site.url("/media"))}); return true;`);
  await talvio.waitForPage("tool-beta-tab-site-2", site.url("/media"));
  await askMicrophone("tool-beta-tab-site-2");
  await waitingQuestion(3);
  await talvio.request({ op: "permission_answer", allow: false });
  assert.deepEqual(await outcomeOf("tool-beta-tab-site-2"), { refused: "NotAllowedError" });
});

test("no answer can be given when nothing is asked", async () => {
  const reply = await talvio.send({ op: "permission_answer", allow: true });
  assert.deepEqual(reply, { ok: false, error: "no permission question is waiting" });
});

test("a remembered answer holds after a restart", async () => {
  await openTool("gamma", "Gamma");
  const asked = (await questions()).length;
  await askMicrophone("tool-gamma-tab-site-1");
  await waitingQuestion(asked + 1);
  await talvio.request({ op: "permission_answer", allow: false, remember: true });
  assert.deepEqual(await outcomeOf("tool-gamma-tab-site-1"), { refused: "NotAllowedError" });

  await talvio.close();
  await start();
  await openTool("gamma", "Gamma");
  await askMicrophone("tool-gamma-tab-site-1");
  assert.deepEqual(await outcomeOf("tool-gamma-tab-site-1"), { refused: "NotAllowedError" });
  assert.deepEqual(await questions(), [], "not asked again");
});
