"use strict";
// Site permission questions go by the page that asks, never by the page its
// tab is about to load: a page that has started going to another origin and
// asks for notifications or the microphone meanwhile is denied without a
// question, and never gets the other origin's remembered "Allow". Repeats of
// a waiting question share its answer.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");

const page = (title) => `<!doctype html><meta charset="utf-8"><title>${title}</title><h1>${title}</h1>`;

// A website whose "/slow" answer waits until the test lets it go.
async function startOrigin(name) {
  const requests = [];
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const server = http.createServer(async (req, res) => {
    requests.push(req.url);
    if (req.url === "/slow") await released;
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(page(`${name} ${req.url}`));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, url: (p) => origin + p, requests, release,
           close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }) };
}

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-permission-origin-"));
let talvio;
let asker;
let other;
before(async () => {
  asker = await startOrigin("Asker");
  other = await startOrigin("Other");
  // The other origin was once allowed notifications in this profile.
  const profile = path.join(dataHome, "app.talvio.Talvio", "default-profile");
  fs.mkdirSync(profile, { recursive: true });
  fs.writeFileSync(path.join(profile, "site-permissions.json"),
                   JSON.stringify({ origins: { [other.origin]: { notifications: "allow" } } }));
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const site of [asker, other]) if (site) await site.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

const questions = () => talvio.request({ op: "permission_questions" });

// Asks for `what` in the page of `view`; the outcome is read later.
function ask(view, what, count = 1) {
  return talvio.eval(view, `
    window.outcomes = [];
    for (let i = 0; i < ${count}; i++) {
      navigator.mediaDevices.getUserMedia(${JSON.stringify(what)}).then(
        () => outcomes.push("granted"), (e) => outcomes.push(e.name));
    }
    return location.href;`);
}
function askNotifications(view) {
  return talvio.eval(view, `window.notifications = null;
    Notification.requestPermission().then((r) => { window.notifications = r; }, (e) => { window.notifications = e.name; });
    return location.href;`);
}
const notificationsOutcome = (view) =>
  waitFor(() => talvio.eval(view, "return window.notifications"), { what: `the notifications answer in ${view}` });

const outcomesOf = (view, count = 1) => waitFor(async () => {
  const seen = await talvio.eval(view, "return window.outcomes");
  return seen && seen.length === count && seen;
}, { what: `${count} outcome(s) in ${view}` });

test("a page on its way to another origin is denied without a question, not given that origin's Allow", async () => {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: asker.url("/media") }), { ok: null });
  const tab = "browser-tab-site-1";
  await talvio.waitForPage(tab, asker.url("/media"));
  await talvio.eval(tab, `location.href = ${JSON.stringify(other.url("/slow"))}; return null`);
  await waitFor(() => other.requests.includes("/slow"), { what: "the load of the other origin to start" });

  assert.equal(await askNotifications(tab), asker.url("/media"), "the asking page is still the first one");
  assert.equal(await notificationsOutcome(tab), "denied");
  await ask(tab, { audio: true });
  assert.equal((await outcomesOf(tab)).length, 1);
  assert.notEqual((await outcomesOf(tab))[0], "granted");
  assert.deepEqual(await questions(), [], "nobody was asked");

  // Once the other origin's page is there, its remembered answer is its own.
  other.release();
  await talvio.waitForPage(tab, other.url("/slow"));
  await askNotifications(tab);
  assert.equal(await notificationsOutcome(tab), "granted");
  assert.deepEqual(await questions(), []);
});

test("twenty requests of one kind while its question waits make one question and share its answer", async () => {
  const tab = "browser-tab-site-1";
  await ask(tab, { video: true }, 20);
  const asked = await waitFor(async () => {
    const all = await questions();
    return all.length > 0 && all;
  }, { what: "the question" });
  assert.equal(asked.length, 1, JSON.stringify(asked));
  assert.deepEqual([asked[0].origin, asked[0].kinds], [other.origin, ["camera"]]);
  await talvio.request({ op: "permission_answer", allow: true });
  assert.deepEqual(await outcomesOf(tab, 20), Array(20).fill("granted"));
  assert.equal((await questions()).length, 1);
});
