"use strict";
// The icon of a person's own link on the real program: a site on 127.0.0.1
// that set a cookie while the person visited it in the browser window is
// asked for its icon with no Cookie and no Referer, the tile shows the icon,
// and after a restart the icon comes from local storage without asking the
// site again; an icon answer with scripts runs nothing, and one that redirects
// off the web, or to another port of the computer, is not followed.
// Screenshots of the dashboard go to TALVIO_SCREENSHOT_DIR when set.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, waitFor } = require("./lib/talvio");
const { storedOnDisk } = require("./lib/disk");
const { startSite } = require("./lib/site");
const { press, typeText, focusWindow, clickIn } = require("./lib/keys");

const ICON = fs.readFileSync(path.join(__dirname, "../../frontend/favicons/youtube.com.png"));
const COOKIE = "visit=own-link-icon-secret";

// Kept across restarts of the program: the profile and the store live here.
const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-icons-data-"));
const appData = path.join(dataHome, "app.talvio.Talvio");
let talvio;
let site;
// Every request the site received: which run of the program, path, the headers that matter.
const seen = [];
let run = 0;

function record(req) {
  seen.push({ run, path: req.url, cookie: req.headers.cookie || null, referer: req.headers.referer || null });
}

const PAGES = {
  "/": (req, res) => {
    record(req);
    res.writeHead(200, { "content-type": "text/html; charset=utf-8", "set-cookie": `${COOKIE}; Max-Age=86400; Path=/` });
    res.end('<!doctype html><title>Own site</title><p>Own site</p><img src="/seen.png" alt="">');
  },
  "/seen.png": (req, res) => {
    record(req);
    res.writeHead(200, { "content-type": "image/png" });
    res.end(ICON);
  },
  "/favicon.ico": (req, res) => {
    record(req);
    res.writeHead(200, { "content-type": "image/png" });
    res.end(ICON);
  },
};

async function start() {
  run++;
  talvio = await launch({ env: { XDG_DATA_HOME: dataHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
}

async function restart() {
  await talvio.close();
  talvio = null;
  await start();
}

before(async () => {
  site = await startSite(PAGES);
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(dataHome, { recursive: true, force: true });
});

const stateFile = path.join(appData, "store", "app_state.json");

// The own link's tile icon as the main window shows it.
const ownIcon = () => talvio.eval("main", `
  const slot = [...document.querySelectorAll('#favoritesContainer .favorite-slot.filled')]
    .find((s) => s.textContent.includes('Own site'));
  const img = slot && slot.querySelector('img.tool-icon-img');
  if (!img) return null;
  return { src: img.src.slice(0, 22), loaded: img.complete && img.naturalWidth > 0, width: img.naturalWidth };`);

// The screen once the page has painted what it shows now.
async function screenshot(name) {
  if (!process.env.TALVIO_SCREENSHOT_DIR) return;
  await talvio.eval("main", "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true");
  execFileSync("import", ["-window", "root", path.join(process.env.TALVIO_SCREENSHOT_DIR, name)]);
}

const iconRequests = (inRun) => seen.filter((r) => r.run === inRun && r.path === "/favicon.ico");

test("an own link's icon is fetched without cookie or referrer and kept for later starts", async () => {
  await start();
  // The person takes the welcome's Get Started, then visits the site in the
  // browser window, typed into the dashboard's address box. The site sets a
  // cookie, which the engine sends back with the page's own image and saves
  // with the profile.
  await waitFor(() => talvio.eval("main", `
    return document.getElementById("welcomeModal").classList.contains("show") &&
           document.activeElement?.id === "welcomeModalClose"`), { what: "the welcome with Get Started focused" });
  await focusWindow(talvio, "main");
  press("Return");
  await waitFor(() => talvio.eval("main", `return !document.getElementById("welcomeModal").classList.contains("show")`),
                { what: "the welcome closed" });
  const box = await talvio.eval("main", `
    const r = document.getElementById('googleSearch').getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`);
  await clickIn(talvio, "main", "main", box.x, box.y);
  await waitFor(() => talvio.eval("main", "return document.activeElement?.id === 'googleSearch'"),
                { what: "the address box focused" });
  typeText(site.url("/"));
  press("Return");
  await talvio.waitForPage("browser-tab-site-1", site.url("/"));
  const withCookie = await waitFor(() => seen.find((r) => r.path === "/seen.png" && r.cookie), { what: "the cookie sent back" });
  assert.equal(withCookie.cookie, COOKIE);
  assert.equal(withCookie.referer, site.url("/"), "the engine sends a referrer with the page's own requests");
  await waitFor(() => storedOnDisk(path.join(appData, "default-profile"), "own-link-icon-secret"),
                { what: "the cookie saved", timeout: 30000 });

  // The person's own link to the site, as an earlier run left it in the state file.
  const state = JSON.parse(fs.readFileSync(stateFile, "utf8"));
  const slots = state.layout.right[0].slots;
  slots[slots.indexOf(null)] = { id: "own-site", name: "Own site", url: site.url("/"), type: "website" };
  await talvio.close();
  talvio = null;
  fs.writeFileSync(stateFile, JSON.stringify(state));
  assert.deepEqual(iconRequests(1), [], "visiting the site asked for no icon");

  await start();
  const shown = await waitFor(async () => {
    const icon = await ownIcon();
    return icon && icon.loaded && icon;
  }, { what: "the own link's icon" });
  assert.deepEqual(shown, { src: "data:image/png;base64,", loaded: true, width: 64 });
  const asked = iconRequests(2);
  assert.ok(asked.length >= 1, "the site was asked for its icon");
  for (const request of asked) assert.deepEqual([request.cookie, request.referer], [null, null]);
  await screenshot("own-link-icon-fetched.png");

  // Restart once the icon is in local storage on disk: the tile shows it
  // again, and the site is asked for nothing. (Had the icon to be fetched,
  // its request would be in the log before the tile could show it.)
  const kept = ICON.toString("base64").slice(40, 100);
  await waitFor(() => storedOnDisk(path.join(appData, "default-profile"), kept),
                { what: "the icon kept on disk", timeout: 30000 });
  await restart();
  const again = await waitFor(async () => {
    const icon = await ownIcon();
    return icon && icon.loaded && icon;
  }, { what: "the kept icon" });
  assert.deepEqual(again, { src: "data:image/png;base64,", loaded: true, width: 64 });
  assert.deepEqual(seen.filter((r) => r.run === 3), [], "the site was asked nothing after the restart");
  await screenshot("own-link-icon-kept.png");
});

// What a hostile site may answer for its icon: markup with scripts. HTML is no
// image and is refused (the tile shows its letter); SVG is shown only as an
// image, where none of its scripts run; neither becomes part of the page.
const HOSTILE_HTML = `<!doctype html><script>fetch('/ran-html')</script>
  <img src="/none" onerror="fetch('/ran-html-img'); document.body.dataset.ran = 'html'">`;
const HOSTILE_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" onload="fetch('/ran-svg-load')">
  <script>fetch('/ran-svg'); top.document.body.dataset.ran = 'svg';</script>
  <rect width="64" height="64" fill="#c33"/></svg>`;

const answering = (type, body) => (req, res) => {
  hostile.push(req.url);
  if (req.url !== "/favicon.ico") {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "content-type": type });
  res.end(body);
};
const hostile = [];

// The program started on a fresh data folder whose state file holds `links`
// as the person's own links, as an earlier run would have left it.
async function launchWithLinks(links) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-icons-hostile-"));
  const state = { favorites: {}, welcomeSeen: true, accent: "green-dark", revertedToLegacyFavorites: true,
    layout: { v: 2, left: [], right: [{ id: "row-r", name: "Mine", collapsed: false,
      slots: links.map(([name, url]) => ({ id: name, name, url, type: "website" })) }] } };
  fs.mkdirSync(path.join(folder, "app.talvio.Talvio", "store"), { recursive: true });
  fs.writeFileSync(path.join(folder, "app.talvio.Talvio", "store", "app_state.json"), JSON.stringify(state));
  const app = await launch({ env: { XDG_DATA_HOME: folder } });
  app.dataFolder = folder;
  await app.waitForPage("main", "talvio://localhost/index.html");
  return app;
}

// What each own link's tile shows once every icon has been decided.
async function settledTiles(app, count) {
  const tiles = () => app.eval("main", `
    return [...document.querySelectorAll('#favoritesContainer .favorite-slot.filled')].map((slot) => {
      const img = slot.querySelector('img.tool-icon-img');
      const letter = slot.querySelector('.tool-icon-fallback');
      // (The engine gives an SVG image the size of its box or its own, depending on when it is asked.)
      if (img) return img.complete && img.naturalWidth > 0 ? img.src.slice(0, 26) + ' shown' : 'loading';
      return 'letter ' + letter.textContent + (letter.style.display === 'none' ? ' hidden' : '');
    });`);
  return waitFor(async () => {
    const now = await tiles();
    return now.length === count && !now.includes("loading") && now;
  }, { what: "every tile settled" });
}

test("an icon answer with scripts runs nothing: HTML is refused, SVG is only ever an image", async () => {
  const htmlSite = await startSite({ "/favicon.ico": answering("text/html", HOSTILE_HTML) });
  const svgSite = await startSite({ "/favicon.ico": answering("image/svg+xml", HOSTILE_SVG) });
  const app = await launchWithLinks([["Html site", htmlSite.url("/")], ["Svg site", svgSite.url("/")]]);
  try {
    assert.deepEqual(await settledTiles(app, 2), ["letter H", "data:image/svg+xml;base64, shown"]);
    assert.deepEqual(await app.eval("main", `
      return { ran: document.body.dataset.ran || null, svg: document.querySelectorAll('svg rect[fill="#c33"]').length,
               scripts: [...document.scripts].filter((s) => s.textContent.includes('ran-')).length };`),
    { ran: null, svg: 0, scripts: 0 });
    // The HTML answer's site icon failed, so the favicon service was tried (and refused by the proxy).
    assert.ok(app.proxy.hosts().includes("www.google.com"), app.proxy.requests.join("\n"));
    assert.deepEqual([...new Set(hostile)], ["/favicon.ico"], "the sites were asked for their icons and nothing else");
  } finally {
    await app.close();
    fs.rmSync(app.dataFolder, { recursive: true, force: true });
    await htmlSite.close();
    await svgSite.close();
  }
});

test("an icon that redirects off the web is not followed: no built-in page, no local file", async () => {
  // Both targets are real images the program could show, were it to follow.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-icons-file-"));
  const file = path.join(folder, "icon.png");
  fs.writeFileSync(file, ICON);
  const redirect = (location) => (req, res) => {
    res.writeHead(302, { location });
    res.end();
  };
  const toLocal = await startSite({ "/favicon.ico": redirect("talvio://localhost/favicons/youtube.com.png") });
  const toFile = await startSite({ "/favicon.ico": redirect(`file://${file}`) });
  const app = await launchWithLinks([["Local redirect", toLocal.url("/")], ["File redirect", toFile.url("/")]]);
  try {
    assert.deepEqual(await settledTiles(app, 2), ["letter L", "letter F"]);
    assert.equal(await app.eval("main", "return localStorage.getItem('talvioIconCache')"), null, "nothing kept");
  } finally {
    await app.close();
    fs.rmSync(app.dataFolder, { recursive: true, force: true });
    fs.rmSync(folder, { recursive: true, force: true });
    await toLocal.close();
    await toFile.close();
  }
});

test("an icon redirected to another port of this computer is not followed; one within its own site is", async () => {
  const png = (req, res) => {
    res.writeHead(200, { "content-type": "image/png" });
    res.end(ICON);
  };
  const redirect = (location) => (req, res) => {
    res.writeHead(302, { location });
    res.end();
  };
  // A service of the person's on another port, that a site must not reach through the program.
  const otherPort = await startSite({ "/favicon.ico": png });
  const toOtherPort = await startSite({ "/favicon.ico": redirect(otherPort.url("/favicon.ico")) });
  const withinSite = await startSite({ "/favicon.ico": redirect("/icons/site.png"), "/icons/site.png": png });
  const app = await launchWithLinks([["Port redirect", toOtherPort.url("/")], ["Within site", withinSite.url("/")]]);
  try {
    assert.deepEqual(await settledTiles(app, 2), ["letter P", "data:image/png;base64,iVBO shown"]);
    assert.deepEqual(otherPort.requests, [], "the other port was asked nothing");
    assert.ok(toOtherPort.requests.includes("/favicon.ico"));
    assert.deepEqual(withinSite.requests.filter((r) => r !== "/favicon.ico"), ["/icons/site.png"]);
  } finally {
    await app.close();
    fs.rmSync(app.dataFolder, { recursive: true, force: true });
    await otherPort.close();
    await toOtherPort.close();
    await withinSite.close();
  }
});
