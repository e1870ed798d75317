"use strict";
// Our local pages stay on talvio://localhost/: whatever asks a top bar, a home
// tab, the dashboard or the panel to load a website, a file or a data address,
// the page stays and the website is never asked. A link dropped on a top bar
// opens a site tab of that window instead. A page between the start of a load
// and its commit can call nothing.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { openLocalViews } = require("./lib/local_views");
const { storedOnDisk } = require("./lib/disk");

const page = (title, body = "") =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="margin:0; font: 16px sans-serif">${body}</body></html>`;
const BIG = "display:block; margin: 40px 0 0 80px; font-size: 28px";
// Text a person can drag: it goes as plain text, without a link.
const draggableText = (id, text) =>
  `<span id="${id}" style="${BIG}" draggable="true" ondragstart="event.dataTransfer.setData('text/plain', this.textContent)">${text}</span>`;

// A website reaching for our local pages on its own, as it loads: an image,
// a fetch, a script and a frame.
const PROBE = `<script>
  window.outcomes = {};
  const local = (path, what) => "talvio://localhost/" + path + "?probe=" + what;
  const done = (what) => (value) => { outcomes[what] = value; };
  const img = new Image();
  img.onload = () => done("img")("loaded");
  img.onerror = () => done("img")("refused");
  img.src = local("favicons/11x.ai.png", "img");
  fetch(local("categories.json", "fetch")).then((r) => r.text()).then((t) => done("fetch")("read " + t.length),
                                                                      () => done("fetch")("refused"));
  const script = document.createElement("script");
  script.onload = () => done("script")("loaded");
  script.onerror = () => done("script")("refused");
  script.src = local("store-merge.js", "script");
  document.head.append(script);
  // A frame of our page, then one of the website's own: frames start
  // loading in order, so once the second is asked for, the first was too.
  addEventListener("load", () => {
    const frame = document.createElement("iframe");
    frame.id = "local";
    frame.src = local("index.html", "frame");
    document.body.append(frame);
    const after = document.createElement("iframe");
    after.src = "/frame-after";
    document.body.append(after);
  });
</script>`;

let talvio;
let site;
let home;
before(async () => {
  const pages = { "/dropped": page("Dropped"), "/typed": page("Typed"), "/probe": page("Probe", PROBE) };
  site = await startSite(pages);
  pages["/start"] = page("Start", `<a id="web" style="${BIG}" href="/dropped">a link</a>
    ${draggableText("fileText", "file:///etc/hostname")} ${draggableText("webText", site.url("/typed"))}`);
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  home = await openLocalViews(talvio, site.url("/start"));
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
});

const j = JSON.stringify;
const navigations = () => talvio.request({ op: "navigations" });

// Ways a page can ask to leave; each is run alone in the page.
const LEAVE = {
  "script": (url) => `location.href = ${j(url)};`,
  "form post": (url) => `const f = document.createElement("form"); f.method = "post"; f.action = ${j(url)};
                         document.body.append(f); f.submit();`,
  "link click": (url) => `const a = document.createElement("a"); a.href = ${j(url)}; document.body.append(a); a.click();`,
};

let sentinels = 0;
// Asks `view` to go to a website and waits until that was decided. Requests
// of one page are decided in order, so once it has been, every earlier one
// of the page has been too.
async function decidedSoFar(view) {
  const url = site.url(`/sentinel-${++sentinels}`);
  await talvio.eval(view, `location.href = ${j(url)}; return null`);
  const decided = await waitFor(async () => (await navigations()).find((n) => n.view === view && n.uri === url),
                                { what: `the decision on ${url}` });
  assert.equal(decided.allowed, false, `${view} was let go to ${url}`);
}

test("local views stay on their page whatever asks them to load a website, a file or a data address", async () => {
  const views = { "main": "talvio://localhost/index.html", "browser-bar": "talvio://localhost/chrome_bar.html",
                  [home]: "talvio://localhost/index.html", "panel": "talvio://localhost/panel.html" };
  const targets = [site.url("/landing"), "file:///etc/hostname", "data:text/html,<title>data</title>"];
  for (const [view, local] of Object.entries(views)) {
    await talvio.eval(view, "window.stillHere = true; return null");
    for (const target of targets) {
      for (const [how, script] of Object.entries(LEAVE)) {
        await talvio.eval(view, `${script(target)} return null`);
        await decidedSoFar(view);
        const [href, stillHere] = await talvio.eval(view, "return [location.href, window.stillHere === true]");
        assert.ok(href.startsWith(local) && stillHere, `${view} after ${how} to ${target}: ${href}`);
      }
    }
    // The engine's own view of the address never left either.
    const shown = (await talvio.views(view === "main" ? "main" : view === "panel" ? "panel" : "browser"))
      .find((v) => v.label === view);
    assert.ok(shown.uri.startsWith(local), shown.uri);
  }
  // The website was never asked for anything but the site tab's own page.
  assert.deepEqual([...new Set(site.requests)], ["/start"]);
  const asked = (await navigations()).filter((n) => n.uri.startsWith(site.url("/landing")));
  assert.ok(asked.length > 0 && asked.every((n) => !n.allowed), JSON.stringify(asked));
});

// Screen position of the middle of an element of a view's page.
async function centreOf(window, view, selector) {
  const w = await talvio.window(window);
  const v = (await talvio.views(window)).find((x) => x.label === view);
  const r = await talvio.eval(view, `const r = document.querySelector(${j(selector)}).getBoundingClientRect();
                                     return [r.left + r.width / 2, r.top + r.height / 2];`);
  return [Math.round(w.x + v.x + r[0]), Math.round(w.y + v.y + r[1])];
}

// Drags with the pointer, as a person would, in small steps.
function drag([x1, y1], [x2, y2]) {
  const steps = [];
  for (let i = 1; i <= 12; i++) {
    steps.push("mousemove", String(Math.round(x1 + ((x2 - x1) * i) / 12)), String(Math.round(y1 + ((y2 - y1) * i) / 12)),
               "sleep", "0.03");
  }
  // A person hovers over the target a moment before letting go.
  const hover = [3, -3, 2, 0].flatMap((d) => ["mousemove", String(x2 + d), String(y2), "sleep", "0.05"]);
  execFileSync("xdotool", ["mousemove", String(x1), String(y1), "sleep", "0.1", "mousedown", "1", "sleep", "0.1",
                           ...steps, ...hover, "sleep", "0.1", "mouseup", "1"]);
}

test("a link or an address dropped on a top bar opens as a new site tab of that window; a file opens nothing", async () => {
  const tabs = async () => (await talvio.request({ op: "state" })).chrome.browser.tabs.map((t) => t.label);
  // A spot of the bar that is not a field: the middle of the tab strip.
  const target = await centreOf("browser", "browser-bar", "#tabStrip");
  // Drags each element in turn; gives back the tabs that opened.
  async function drop(...ids) {
    await talvio.invoke("browser-bar", "chrome_tab_activate", { label: "browser-tab-site-1" });
    await talvio.act("browser", "focus");
    const before = await tabs();
    for (const id of ids) drag(await centreOf("browser", "browser-tab-site-1", `#${id}`), target);
    const after = await waitFor(async () => {
      const now = await tabs();
      return now.length > before.length && now;
    }, { what: `a tab for the drop of ${ids.join(", ")}: ${talvio.stderr}` });
    return after.slice(before.length);
  }
  const [link] = await drop("web");
  await talvio.waitForPage(link, site.url("/dropped"));
  // Drops are opened in order: the file's, had it opened anything, came first.
  const added = await drop("fileText", "webText");
  assert.equal(added.length, 1, JSON.stringify(added));
  assert.match(added[0], /^browser-tab-site-\d+$/);
  await talvio.waitForPage(added[0], site.url("/typed"));
  assert.equal(await talvio.eval("browser-bar", "return location.href"), "talvio://localhost/chrome_bar.html");
  assert.equal(await talvio.eval("browser-tab-site-1", "return location.href"), site.url("/start"));
  assert.match(talvio.stderr, /drop refused: Refusing to open 'file:\/\/\/etc\/hostname'/);
  assert.ok(!talvio.stderr.includes("a dropped address did not open"), talvio.stderr);
});

test("calls made between the start of a load and its commit are refused and change nothing", async () => {
  const store = path.join(talvio.dataHome, "app.talvio.Talvio", "store");
  // What the refused write could have changed: the state file's text. The
  // next page saves on its own as it starts, which may add a backup of the
  // same document; that is not the attack's doing.
  const stateText = () => {
    try {
      return fs.readFileSync(path.join(store, "app_state.json"), "utf8");
    } catch {
      return null;
    }
  };
  const before = await waitFor(stateText, { what: "the dashboard's first save" });
  const next = "talvio://localhost/index.html?next";
  await talvio.request({ op: "hold_local_responses", hold: true });
  try {
    await talvio.eval("main", `location.href = ${j(next)}; return null`);
    // The next page's request reaching the local scheme shows its load has started.
    await waitFor(async () => (await talvio.request({ op: "local_requests" })).includes(next),
                  { what: "the load to start" });
    // The old page is still there and still runs; its calls are refused.
    const outcome = await talvio.eval("main", `
      const raw = await window.webkit.messageHandlers.talvio.postMessage(
        { kind: "command", name: "store_write", args: JSON.stringify({ contents: '{"hacked":true}' }) });
      let viaApi;
      try { viaApi = { ok: await window.__TALVIO__.core.invoke("store_read") }; } catch (e) { viaApi = { rejected: e }; }
      return [location.href, JSON.parse(raw), viaApi];`);
    assert.deepEqual(outcome, [
      "talvio://localhost/index.html",
      { ok: false, error: "command 'store_write' is not allowed for this page" },
      { rejected: "command 'store_read' is not allowed for this page" },
    ]);
  } finally {
    await talvio.request({ op: "hold_local_responses", hold: false });
  }
  await talvio.waitForPage("main", next);
  assert.equal(stateText(), before, "the state file is unchanged");
  assert.equal(storedOnDisk(store, '"hacked"'), false, "nothing under the store folder holds the refused document");
  // Committed again: the new page's calls are answered.
  assert.equal(typeof (await talvio.invoke("main", "store_read")).ok, "string");
});

test("a website can neither go to, frame, fetch, run nor show anything of talvio://localhost/", async () => {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/probe") }), { ok: null });
  const tab = (await talvio.request({ op: "state" })).chrome.browser.active;
  await talvio.waitForPage(tab, site.url("/probe"));
  const outcomes = await waitFor(async () => {
    const seen = await talvio.eval(tab, "return window.outcomes");
    return seen && ["img", "fetch", "script"].every((k) => k in seen) && seen;
  }, { what: "the probes' outcomes" });
  assert.deepEqual(outcomes, { img: "refused", fetch: "refused", script: "refused" });
  await waitFor(() => site.requests.includes("/frame-after"), { what: "the website's own frame" });
  // Empty or closed to the website; that our page never loaded in it shows below.
  const framed = await talvio.eval(tab, `try { return document.getElementById("local").contentWindow.location.href; }
                                         catch (e) { return "opaque"; }`);
  assert.ok(["about:blank", "opaque"].includes(framed), framed);

  // Going there, by script, by a link and by a click for a new window. The
  // engine turns most away before asking us; our own check stands behind it.
  const tabsBefore = (await talvio.request({ op: "state" })).chrome.browser.tabs.length;
  let after = 0;
  for (const how of ["location.href = u", "const a = document.createElement('a'); a.href = u; document.body.append(a); a.click()",
                     "window.open(u)"]) {
    await talvio.eval(tab, `const u = "talvio://localhost/index.html?probe=go"; ${how}; return null`);
    // Asked of the website after the attempt has been dealt with.
    const marker = `/after-${++after}`;
    await talvio.eval(tab, `fetch(${j(site.url(marker))}).catch(() => {}); return null`);
    await waitFor(() => site.requests.includes(marker), { what: `the website to hear ${marker}` });
  }
  assert.equal(await talvio.eval(tab, "return location.href"), site.url("/probe"));
  assert.equal((await talvio.request({ op: "state" })).chrome.browser.tabs.length, tabsBefore);
  const allowed = (await navigations()).filter((n) => n.view === tab && n.uri.startsWith("talvio:") && n.allowed);
  assert.deepEqual(allowed, []);
  // Nothing of it ever reached the local scheme.
  const reached = (await talvio.request({ op: "local_requests" })).filter((uri) => uri.includes("probe="));
  assert.deepEqual(reached, []);
});
