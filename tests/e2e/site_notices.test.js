"use strict";
// A hostile site's notices (Web Notifications) on their way to the desktop:
// a page allowed to notify sends 300 in a loop with markup in their text. The
// desktop (a notification server on the tests' bus that renders body markup)
// gets a few of them, each naming the site, its text escaped; the notice's
// "Turn off notices from …" button ends the site's notices for good.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { startNotifier } = require("./lib/notifier");

// The program's limit: this many per site while its clock stands still.
const LIMIT = 3;
const MARKUP = '<a href="http://127.0.0.1:9/phish">click</a><b>x</b>';

// burst(count, tag) sends `count` notices and resolves once the engine has
// reported each one shown (or failed), that is once the program has had it.
const SPAMMER = `<!doctype html><meta charset="utf-8"><title>Spammer</title><h1>Spammer</h1><script>
  window.burst = (count, tag) => Promise.all(Array.from({ length: count }, (_, i) => new Promise((resolve) => {
    const notice = new Notification(tag + " " + i, { body: ${JSON.stringify(MARKUP)} });
    notice.onshow = () => resolve("shown");
    notice.onerror = () => resolve("failed");
  }))).then((outcomes) => outcomes.filter((o) => o === "shown").length);
</script>`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-notices-"));
const dataHome = path.join(scratch, "data");
const profile = path.join(dataHome, "app.talvio.Talvio", "default-profile");
const SPAM_TAB = "browser-tab-site-1";
let talvio;
let notifier;
let spammer;
let other;

before(async () => {
  notifier = await startNotifier(scratch);
  spammer = await startSite({ "/": SPAMMER });
  other = await startSite({ "/": SPAMMER });
  // The other site was allowed notices earlier; the spammer is asked.
  fs.mkdirSync(profile, { recursive: true });
  fs.writeFileSync(path.join(profile, "site-permissions.json"),
                   JSON.stringify({ origins: { [origin(other)]: { notifications: "allow" } } }));
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const each of [spammer, other, notifier]) if (each) await each.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

function origin(site) {
  return new URL(site.url("/")).origin;
}

// Holds the notices' clock at `ms` (a build without that op lets it run).
async function holdClock(ms) {
  await talvio.send({ op: "notice_clock", ms });
}

// The notices the desktop received before the one titled `sentinel`,
// waiting for that one.
async function desktopBefore(sentinel) {
  const all = await waitFor(() => {
    const seen = notifier.notices();
    return seen.some((n) => n.summary === sentinel) && seen;
  }, { what: `the notice "${sentinel}" on the desktop` });
  return all.slice(0, all.findIndex((n) => n.summary === sentinel));
}

test("300 notices with markup: a few reach the desktop, each naming the site, its markup escaped", async () => {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: spammer.url("/") }), { ok: null });
  await talvio.waitForPage(SPAM_TAB, spammer.url("/"));
  await talvio.eval(SPAM_TAB, "Notification.requestPermission().then((r) => { window.answer = r; }); return null");
  await waitFor(async () => (await talvio.request({ op: "permission_questions" })).some((q) => q.pending),
                { what: "the notifications question" });
  await talvio.request({ op: "permission_answer", allow: true, remember: true });
  assert.equal(await waitFor(() => talvio.eval(SPAM_TAB, "return window.answer")), "granted");

  await holdClock(1000);
  assert.equal(await talvio.eval(SPAM_TAB, "return await burst(300, 'spam')"), 300, "the engine had all 300");
  await holdClock(60000);
  await talvio.eval(SPAM_TAB, "return await burst(1, 'last')");
  const burst = (await desktopBefore("last 0")).filter((n) => n.summary.startsWith("spam"));

  assert.equal(burst.length, LIMIT, `${burst.length} of 300 reached the desktop`);
  const site = origin(spammer);
  for (const notice of burst) {
    assert.match(notice.summary, /^spam \d+$/);
    assert.equal(notice.body.split("\n")[0], site, "the body's first line names the site");
    assert.ok(!/[<>]/.test(notice.body), `no markup reached a server that renders it: ${notice.body}`);
    assert.ok(notice.body.includes("&lt;a href=&quot;http://127.0.0.1:9/phish&quot;&gt;click&lt;/a&gt;") ||
              notice.body.includes("&lt;a href=\"http://127.0.0.1:9/phish\"&gt;click&lt;/a&gt;"), notice.body);
    assert.ok(notice.actions.includes(`Turn off notices from ${site}`), JSON.stringify(notice.actions));
  }
  // What the program sent, as it sent it: plain text naming the site.
  const sent = (await talvio.request({ op: "notifications" })).filter((n) => /^(spam|last) /.test(n.title));
  assert.deepEqual(sent.map((n) => n.body), Array(LIMIT + 1).fill(`${site}\n${MARKUP}`));
});

test("the notice's button turns the site's notices off: nothing more arrives, and it stays off", async () => {
  const site = origin(spammer);
  const [last] = notifier.notices().filter((n) => n.summary === "last 0");
  await notifier.press(last, `Turn off notices from ${site}`);
  const remembered = () => {
    try {
      return JSON.parse(fs.readFileSync(path.join(profile, "site-permissions.json"), "utf8")).origins[site];
    } catch { return null; }
  };
  await waitFor(() => remembered()?.notifications === "deny", { what: "the site's notices denied" });

  await holdClock(120000);
  await talvio.eval(SPAM_TAB, "return await burst(5, 'after')");
  // Another site's notice, sent after those, marks how far the desktop got.
  await talvio.addView("others", "other-site", { url: other.url("/") });
  await talvio.waitForPage("other-site", other.url("/"));
  assert.equal(await talvio.eval("other-site", "return await Notification.requestPermission()"), "granted",
               "the other site's remembered answer");
  await talvio.eval("other-site", "return await burst(1, 'other')");
  const arrived = await desktopBefore("other 0");
  assert.deepEqual(arrived.filter((n) => n.summary.startsWith("after")), [], "none after turning off");
  assert.equal(arrived.find((n) => n.summary === "other 0"), undefined);

  // A new page of the site is not even allowed to ask.
  await talvio.eval(SPAM_TAB, "window.before = true; location.reload(); return null");
  // The page afresh: the old one's mark is gone.
  await waitFor(async () => {
    try {
      return await talvio.eval(SPAM_TAB, "return !window.before && document.readyState === 'complete'");
    } catch { return false; }  // the page changed under the script
  }, { what: "the page loaded afresh" });
  assert.equal(await talvio.eval(SPAM_TAB, "return await Notification.requestPermission()"), "denied");
});
