"use strict";
// A hostile page that asks for a permission on every load and reloads after
// each answer: the person is asked three times, denies each without
// remembering, and is asked no more; the page's later requests are denied
// without a question. (The test hooks stand in for the dialog.)
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const LOADS = 7;
// Asks on load; records each outcome in the tab's session storage and
// reloads, LOADS times in all.
const askingPage = (ask) => `<!doctype html><title>Asking</title><script>
  const loads = Number(sessionStorage.getItem("loads") || 0) + 1;
  sessionStorage.setItem("loads", loads);
  const record = (outcome) => {
    const outcomes = JSON.parse(sessionStorage.getItem("outcomes") || "[]");
    outcomes.push(outcome);
    sessionStorage.setItem("outcomes", JSON.stringify(outcomes));
    if (loads < ${LOADS}) location.reload(); else document.title = "done";
  };
  ${ask}
</script>`;

// (The engine itself refuses notifications asked without a click, so a page
// cannot ask for them on load.)
const KINDS = [
  { name: "location", ask: `navigator.geolocation.getCurrentPosition(() => record("granted"),
    (error) => record(error.code === error.PERMISSION_DENIED ? "denied" : "error " + error.code));` },
  { name: "microphone", ask: `navigator.mediaDevices.getUserMedia({ audio: true }).then(() => record("granted"),
    (error) => record(error.name === "NotAllowedError" ? "denied" : error.name));` },
];

let talvio;
const sites = [];
before(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
after(async () => {
  if (talvio) await talvio.close();
  for (const site of sites) await site.close();
});

const questions = () => talvio.request({ op: "permission_questions" });

for (const kind of KINDS) {
  test(`${kind.name}: after the third denial the page is denied without a question`, async () => {
    const site = await startSite({ "/asks": askingPage(kind.ask) });
    sites.push(site);
    const origin = site.url("/").slice(0, -1);
    const ofThisSite = async () => (await questions()).filter((q) => q.origin === origin);
    assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/asks") }), { ok: null });
    for (let denial = 1; denial <= 3; denial++) {
      await waitFor(async () => {
        const asked = await ofThisSite();
        return asked.length === denial && asked[denial - 1].pending;
      }, { what: `question ${denial}` });
      await talvio.request({ op: "permission_answer", allow: false, remember: false });
    }
    const view = (await talvio.request({ op: "state" })).chrome.browser.active;
    const outcome = await waitFor(async () => {
      const asked = await ofThisSite();
      if (asked.length > 3) return "asked again";
      return (await talvio.eval(view, "return document.readyState === 'complete' && document.title")) === "done" &&
             "refused";
    }, { what: "the reloads to end", timeout: 30000 });
    assert.equal(outcome, "refused");
    assert.deepEqual(JSON.parse(await talvio.eval(view, "return sessionStorage.getItem('outcomes')")),
                     Array(LOADS).fill("denied"));
    const asked = await ofThisSite();
    assert.deepEqual(asked.map((q) => [q.kinds, q.pending]), Array(3).fill([[kind.name], false]));
    assert.match(talvio.stderr, new RegExp(`${origin} was turned away 3 times for ${kind.name}`));
  });
}
