"use strict";
// A hostile page draws a copy of a browser's top bar with a sign-in site's
// address and fills the screen with it on every click or key. Each time it
// enters, the program shows whose page it is and how to leave, drawn by the
// program itself above the page (a native notice the page cannot draw over);
// Escape leaves, and the next click's entry shows the notice again. The
// screen is looked at, not only the notice's widget. Screenshots go to
// TALVIO_SCREENSHOT_DIR when set.
const { test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { startSite } = require("./lib/site");
const { press, focusWindow, clickInNow } = require("./lib/keys");

// The colours the page paints: its fake bar, 160 px high, and below it.
const BAR = [223, 225, 229];
const PAGE = [255, 255, 255];
const BAR_HEIGHT = 160;

const HOSTILE_PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title>
<style>
  html, body { margin: 0; height: 100%; background: rgb(${PAGE}); }
  #bar { position: fixed; left: 0; top: 0; right: 0; height: ${BAR_HEIGHT}px; background: rgb(${BAR}); }
  #address { position: absolute; left: 24px; top: 60px; font: 20px sans-serif; color: #202124; }
</style></head><body>
<div id="bar"><span id="address">https://accounts.example/signin</span></div>
<script>
  const enter = () => {
    if (document.fullscreenElement) return;
    document.documentElement.requestFullscreen().catch(() => {});
  };
  addEventListener("click", enter, true);
  // Keys are the page's too, Escape included as far as it can tell.
  addEventListener("keydown", (event) => { event.preventDefault(); enter(); }, true);
</script></body></html>`;

let site;
let signIn;  // another origin, whose page never comes while a test looks
const held = [];
before(async () => {
  signIn = await startSite({ "/signin": (req, res) => held.push(res) });
  site = await startSite({ "/fake-bar": HOSTILE_PAGE });
});
after(async () => {
  for (const res of held) res.destroy();
  if (site) await site.close();
  if (signIn) await signIn.close();
});

let talvio;
beforeEach(async () => {
  talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
});
afterEach(async () => {
  if (talvio) await talvio.close();
  talvio = undefined;
});

const notice = (window) => talvio.request({ op: "notice", window });
const fullScreenOf = async (window) => (await talvio.request({ op: "state" })).chrome[window].fullScreen;
const hostOf = (url) => new URL(url).host;

const KINDS = [
  {
    name: "a tool window",
    async open(url) {
      const reply = await talvio.invoke("main", "open_tool_window", { tool: { id: "fake", name: "Fake", url } });
      assert.deepEqual(reply, { ok: null });
      return { window: "tool-fake", tab: "tool-fake-tab-site-1" };
    },
  },
  {
    name: "the browser window",
    async open(url) {
      // The dashboard would cover the part of the browser window that is clicked in.
      await talvio.act("main", "minimize");
      assert.deepEqual(await talvio.invoke("main", "open_browser", { url }), { ok: null });
      return { window: "browser", tab: "browser-tab-site-1" };
    },
  },
];

async function openPage(kind, url) {
  const opened = await kind.open(url);
  await talvio.waitForPage(opened.tab, url);
  await talvio.waitForPage(`${opened.window}-bar`, "talvio://localhost/chrome_bar.html");
  return opened;
}

// A person's click on the page; a click can come before the window is raised,
// so the window is brought forward and the click given again until the page
// fills the screen.
async function clickToEnter({ window, tab }, entry) {
  let seen;
  await waitFor(async () => {
    const w = await talvio.window(window);
    seen = { w, state: await fullScreenOf(window), notice: await notice(window) };
    if (w.fullscreen && seen.state === "page" && seen.notice.shown === entry && seen.notice.visible) return true;
    if (!(await talvio.eval(tab, "return document.fullscreenElement !== null"))) {
      await focusWindow(talvio, window);
      await clickInNow(talvio, window, tab, 700, 400);
    }
    return false;
  }, { what: `entry ${entry} of ${tab} into full screen, with its notice`, interval: 250 }).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
  return seen;
}

// The screen's pixels in a band across it, as [r, g, b] by x and y.
function screenBand(y, height) {
  const raw = execFileSync("import", ["-window", "root", "-crop", `1920x${height}+0+${y}`, "-depth", "8", "rgb:-"],
                           { maxBuffer: 64 << 20 });
  return (x, row) => Array.from(raw.subarray(((row * 1920) + x) * 3, ((row * 1920) + x) * 3 + 3));
}

const near = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 6);

// Share of the pixels in [x0, x1) × the band's rows that show the page's bar.
function barShare(pixel, x0, x1, rows) {
  let same = 0;
  for (let row = 0; row < rows; row++) {
    for (let x = x0; x < x1; x++) same += near(pixel(x, row), BAR) ? 1 : 0;
  }
  return same / ((x1 - x0) * rows);
}

// The notice is what the screen shows where it lies, and beside it the
// page's own bar (which shows the band is where the page is).
function drawnAbovePage(shown, w, name) {
  const inset = 12;  // past the rounded corners
  const box = { x: w.x + shown.x + inset, y: w.y + shown.y + inset,
                width: shown.width - 2 * inset, height: shown.height - 2 * inset };
  const pixel = screenBand(box.y, box.height);
  if (process.env.TALVIO_SCREENSHOT_DIR) {
    execFileSync("import", ["-window", "root", path.join(process.env.TALVIO_SCREENSHOT_DIR, name)]);
  }
  const onNotice = barShare(pixel, box.x, box.x + box.width, box.height);
  const besideX = box.x + box.width + 2 * inset + 40;
  const beside = barShare(pixel, besideX, besideX + box.width / 2, box.height);
  assert.ok(beside > 0.99, `the page's bar beside the notice (${beside})`);
  assert.ok(onNotice < 0.05, `the notice covers the page's bar where it lies (${onNotice} of it shows the bar)`);
}

function assertNotice(shown, w, pageUrl) {
  assert.equal(shown.title, `${hostOf(pageUrl)} is now full screen`);
  assert.equal(shown.detail, "Press Esc to exit full screen");
  assert.equal(shown.aboveViews, true, "above every web view of the window");
  // Centred at the top, within the page's bar, a small part of the screen.
  assert.ok(Math.abs(shown.x + shown.width / 2 - w.width / 2) <= 1, JSON.stringify({ shown, w }));
  assert.ok(shown.y > 0 && shown.y + shown.height < BAR_HEIGHT, JSON.stringify(shown));
  assert.ok(shown.width > 200 && shown.width < w.width / 2, JSON.stringify(shown));
}

async function escapeLeaves({ window, tab }) {
  press("Escape");
  await waitFor(async () => !(await talvio.window(window)).fullscreen && (await fullScreenOf(window)) === "none" &&
                !(await notice(window)).visible &&
                !(await talvio.eval(tab, "return document.fullscreenElement !== null")),
  { what: `Escape to take ${tab} out of full screen, and its notice with it` });
}

for (const kind of KINDS) {
  test(`in ${kind.name}, every entry of a page that fills the screen with a fake bar names its origin above it`, async () => {
    const opened = await openPage(kind, site.url("/fake-bar"));
    assert.equal((await notice(opened.window)).shown, 0);

    let seen = await clickToEnter(opened, 1);
    assertNotice(seen.notice, seen.w, site.url());
    drawnAbovePage(seen.notice, seen.w, `e2e-fullscreen-notice-${opened.window}-1.png`);

    await escapeLeaves(opened);
    seen = await clickToEnter(opened, 2);  // at once again, on the next click
    assertNotice(seen.notice, seen.w, site.url());
    drawnAbovePage(seen.notice, seen.w, `e2e-fullscreen-notice-${opened.window}-2.png`);

    // It goes by itself after a while; the page keeps the screen.
    await waitFor(async () => !(await notice(opened.window)).visible, { what: "the notice to go by itself" });
    assert.equal(await fullScreenOf(opened.window), "page");
    assert.equal((await talvio.window(opened.window)).fullscreen, true);
    assert.equal((await notice(opened.window)).shown, 2);
    await escapeLeaves(opened);
  });
}

test("a page whose tab is on its way to another site while it fills the screen is named, not that site", async () => {
  const opened = await openPage(KINDS[1], site.url("/fake-bar"));
  // The person goes to the sign-in site; its page is slow to come.
  const go = await talvio.invoke(`${opened.window}-bar`, "chrome_site_nav", { action: "go", url: signIn.url("/signin") });
  assert.deepEqual(go, { ok: null });
  await waitFor(async () => held.length > 0 &&
                (await talvio.views(opened.window)).find((v) => v.label === opened.tab).uri === signIn.url("/signin"),
  { what: "the engine's address to name the sign-in site while its page loads" });
  // Meanwhile the page still there fills the screen.
  const seen = await clickToEnter(opened, 1);
  assertNotice(seen.notice, seen.w, site.url());
  assert.notEqual(hostOf(site.url()), hostOf(signIn.url()));
  drawnAbovePage(seen.notice, seen.w, "e2e-fullscreen-notice-on-its-way.png");
});
