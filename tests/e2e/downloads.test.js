"use strict";
// Downloads on the real program: a tool window's download uses the tool's
// own login, lands in the Downloads folder under a safe, unique name, and a
// download the server cuts off leaves nothing behind.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor } = require("./lib/talvio");
const { startEverydaySite } = require("./sites/everyday");

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-downloads-"));
const downloads = path.join(scratch, "Downloads");
const configHome = path.join(scratch, "config");
let talvio;
let site;

before(async () => {
  fs.mkdirSync(configHome, { recursive: true });
  fs.writeFileSync(path.join(configHome, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  site = await startEverydaySite();
  talvio = await launch({ env: { XDG_CONFIG_HOME: configHome } });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  // Every test downloads from this tool window, logged in to the site.
  await openTool("vault", site.url("/login"));
});
after(async () => {
  if (talvio) await talvio.close();
  if (site) await site.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

const listing = () => (fs.existsSync(downloads) ? fs.readdirSync(downloads).sort() : []);

async function openTool(id, url) {
  const reply = await talvio.eval("main", `
    try { return { ok: await window.__TALVIO__.core.invoke("open_tool_window",
            ${JSON.stringify({ tool: { id, name: id, url } })}) }; }
    catch (e) { return { rejected: e }; }`);
  assert.deepEqual(reply, { ok: null });
  await talvio.waitForPage(`tool-${id}-tab-site-1`, url);
}

// Starts a download from the tab as a link the person clicks would.
async function download(view, pathAndQuery) {
  await talvio.eval(view, `
    const a = document.createElement("a");
    a.href = ${JSON.stringify(pathAndQuery)};
    document.body.append(a);
    a.click();
    return true;`);
}

// Waits until `count` notices have been given; returns the last one.
async function nthNotice(count) {
  const notices = await waitFor(async () => {
    const all = await talvio.request({ op: "notifications" });
    return all.length >= count ? all : null;
  }, { what: `notice ${count}` });
  return notices[count - 1];
}

test("a tool window downloads with its own login into the Downloads folder, then a unique second copy", async () => {
  await download("tool-vault-tab-site-1", "/report");
  assert.deepEqual(await nthNotice(1), { title: "Download complete", body: "report.bin" });
  assert.deepEqual(listing(), ["report.bin"]);
  assert.ok(fs.readFileSync(path.join(downloads, "report.bin")).equals(site.secret), "same bytes");
  const fetched = site.requests.filter((r) => r.path === "/report");
  assert.equal(fetched.length, 1);
  assert.match(fetched[0].cookie, /session=member/, "the tool's cookie went with the download");

  await download("tool-vault-tab-site-1", "/report");
  assert.deepEqual(await nthNotice(2), { title: "Download complete", body: "report (1).bin" });
  assert.deepEqual(listing(), ["report (1).bin", "report.bin"]);
  assert.ok(fs.readFileSync(path.join(downloads, "report (1).bin")).equals(site.secret));
  // The page that started them is still shown.
  assert.equal(await talvio.eval("tool-vault-tab-site-1", "return location.pathname"), "/login");
});

test("hostile suggested names land as safe names inside the folder", async () => {
  const long = "n".repeat(1000) + ".txt";
  const cases = [
    { name: "../../x", check: (n) => n.endsWith("x") },
    { name: ".bashrc", check: (n) => n === "bashrc" },
    { name: long, check: (n) => n.endsWith(".txt") && Buffer.byteLength(n) <= 200 && n.startsWith("nnnn") },
    { name: "a\u202Etxt.exe", check: (n) => !n.includes("\u202E") && n.endsWith(".exe") },
  ];
  let notices = (await talvio.request({ op: "notifications" })).length;
  for (const { name, check } of cases) {
    const before = listing();
    await download("tool-vault-tab-site-1", "/named?name=" + encodeURIComponent(name));
    notices += 1;
    const notice = await nthNotice(notices);
    assert.equal(notice.title, "Download complete", name);
    const added = listing().filter((n) => !before.includes(n));
    assert.equal(added.length, 1, `one new file for ${JSON.stringify(name)}: ${added}`);
    const [saved] = added;
    assert.equal(notice.body, saved);
    assert.ok(check(saved), `${JSON.stringify(name)} saved as ${JSON.stringify(saved)}`);
    assert.ok(!saved.startsWith(".") && !saved.includes("/"), saved);
    assert.equal(fs.readFileSync(path.join(downloads, saved), "utf8"), `named ${name}\n`);
  }
  // Nothing escaped the folder.
  assert.deepEqual(fs.readdirSync(scratch).sort(), ["Downloads", "config"]);
});

test("a response no page can show, and a link marked for download, are downloaded too", async () => {
  let count = (await talvio.request({ op: "notifications" })).length;
  await download("tool-vault-tab-site-1", "/files/data.bin");
  assert.deepEqual(await nthNotice(++count), { title: "Download complete", body: "data.bin" });
  assert.equal(fs.readFileSync(path.join(downloads, "data.bin"), "utf8"), "raw data\n");

  await talvio.eval("tool-vault-tab-site-1", `
    const a = document.createElement("a");
    a.href = "/login";
    a.download = "../saved page.html";
    document.body.append(a);
    a.click();
    return true;`);
  const notice = await nthNotice(++count);
  assert.equal(notice.title, "Download complete");
  assert.ok(!notice.body.includes("/") && notice.body.endsWith("saved page.html"), notice.body);
  assert.match(fs.readFileSync(path.join(downloads, notice.body), "utf8"), /Logged in/);
});

test("a download the server cuts off leaves no file and says it failed", async () => {
  const before = listing();
  const count = (await talvio.request({ op: "notifications" })).length;
  await download("tool-vault-tab-site-1", "/cut");
  const notice = await nthNotice(count + 1);
  assert.equal(notice.title, "Download failed");
  assert.match(notice.body, /^cut\.bin/);
  assert.deepEqual(listing(), before, "no partial or cut file remains");
});
