"use strict";
// A prompt for a tool whose window fell asleep: the window comes forward, its
// page wakes and loads again, and only then does the prompt go in and out.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { saveState } = require("./lib/state");
const { press } = require("./lib/keys");

const QUICK = "quick-prompt";
const TAB = "tool-dozy-tab-site-1";
const sent = [];
let loads = 0;
const COMPOSER = `<!doctype html><html><head><meta charset="utf-8"><title>Dozy</title></head><body>
  <textarea id="composer" style="width: 600px; height: 120px"></textarea>
  <script>
  const composer = document.getElementById('composer');
  composer.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); fetch('/sent', { method: 'POST', body: composer.value }); }
  });
  </script></body></html>`;

let talvio;
let site;
before(async () => {
  site = await startSite({
    "/dozy": (req, res) => {
      loads++;
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(COMPOSER);
    },
    "/sent": (req, res) => {
      let body = "";
      req.setEncoding("utf8");
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => { sent.push(body); res.writeHead(204); res.end(); });
    },
  });
  talvio = await launch({ env: { TALVIO_SLEEP_DELAY: "1" } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  const row = { id: "row-dozy", name: "Dozy", collapsed: false,
                slots: [{ id: "dozy", name: "Dozy Chat", url: site.url("/dozy"), icon: "z" }, null, null, null, null] };
  await saveState(talvio, `(doc) => { doc.layout.left.unshift(${JSON.stringify(row)}); }`);
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const tabAsleep = async () => (await talvio.request({ op: "state" })).chrome["tool-dozy"].tabs[0].asleep;

test("a prompt for a sleeping tool window wakes it and arrives once its page has loaded again", async () => {
  assert.deepEqual(await talvio.invoke("main", "open_tool_window",
                                       { tool: { id: "dozy", name: "Dozy Chat", url: site.url("/dozy") } }), { ok: null });
  await talvio.waitForPage(TAB, site.url("/dozy"));
  await talvio.act("tool-dozy", "minimize");
  await waitFor(tabAsleep, { what: "the tool's tab asleep" });
  const loadsAsleep = loads;

  await talvio.request({ op: "show_quick_prompt" });
  await waitFor(async () => (await talvio.window(QUICK))?.focused, { what: "the quick prompt in front" });
  await waitFor(() => talvio.eval(QUICK, `
    const pick = document.getElementById('promptTool');
    return [...pick.options].some((o) => o.textContent === 'Dozy Chat') &&
      document.activeElement === document.getElementById('promptText');`), { what: "the quick prompt ready" });
  await talvio.eval(QUICK, `
    const pick = document.getElementById('promptTool');
    pick.value = [...pick.options].find((o) => o.textContent === 'Dozy Chat').value;
    document.getElementById('sendAtOnce').checked = true;
    document.getElementById('promptText').value = 'wake up and read this';`);
  press("Return");
  await waitFor(() => sent.length > 0, { what: "the woken page's send" });
  assert.deepEqual(sent, ["wake up and read this"]);
  assert.ok(loads > loadsAsleep, "the page loaded again");
  assert.equal(await tabAsleep(), false);
  assert.equal((await talvio.window("tool-dozy")).minimized, false);
});
