"use strict";
// Downloads a hostile page starts on its own, with no click: its first one is
// saved, the next ones wait on one question ("This site wants to download
// several files"), and after Block nothing more of the site's is saved, in
// this run or the next. Where no Downloads folder is set, or it is the home
// folder itself, files go to ~/Downloads (made for them). Quitting, or being
// killed, mid-download leaves no partial file for good.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor, processTree } = require("./lib/talvio");
const { startSite } = require("./lib/site");

const COUNT = 50;
// At load, "#many" starts COUNT downloads with no click; "#slow" one that
// takes until the test lets it end.
const DOWNLOADER = `<!doctype html><meta charset="utf-8"><title>Downloader</title><h1>Downloader</h1><script>
  if (location.hash === "#many") {
    // One frame each: a frame's next navigation would cancel its last.
    for (let i = 0; i < ${COUNT}; i++) {
      const frame = document.createElement("iframe");
      frame.src = "/file?n=" + i;
      document.body.append(frame);
    }
  }
  if (location.hash === "#slow") location.href = "/slow";
</script>`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-auto-downloads-"));
let site;
let releaseSlow;
const slowFinished = [];
let talvio;

before(async () => {
  site = await startSite({
    "/": DOWNLOADER,
    "/file": (req, res) => {
      const n = new URL(req.url, "http://x").searchParams.get("n");
      res.writeHead(200, { "content-type": "application/octet-stream",
                           "content-disposition": `attachment; filename="file-${n}.bin"` });
      res.end(`file ${n}\n`);
    },
    // Half a file, then nothing until the test lets it go.
    "/slow": async (req, res) => {
      res.writeHead(200, { "content-type": "application/octet-stream", "content-length": "2000000",
                           "content-disposition": 'attachment; filename="slow.bin"' });
      res.write(Buffer.alloc(1000000, 1));
      await new Promise((resolve) => { releaseSlow = resolve; });
      slowFinished.push(true);
      res.end(Buffer.alloc(1000000, 2));
    },
  });
});
after(async () => {
  if (talvio) await talvio.close();
  if (releaseSlow) releaseSlow();
  if (site) await site.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A home of its own, with user-dirs.dirs saying `line` (none: no such line),
// and the data folder the program keeps its profiles in.
function person(name, line) {
  const home = path.join(scratch, name);
  const config = path.join(scratch, `${name}-config`);
  fs.mkdirSync(home, { recursive: true });
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, "user-dirs.dirs"), line ? `${line}\n` : 'XDG_MUSIC_DIR="$HOME/Music"\n');
  return { home, downloads: path.join(home, "Downloads"),
           env: { HOME: home, XDG_CONFIG_HOME: config, XDG_DATA_HOME: path.join(scratch, `${name}-data`) } };
}

const listing = (folder) => (fs.existsSync(folder) ? fs.readdirSync(folder).sort() : []);
const downloadsList = () => talvio.request({ op: "downloads" });
const questions = () => talvio.request({ op: "permission_questions" });

// A run of the program; the one before, if a failed test left it, ends first.
async function start(env) {
  if (talvio) await talvio.close();
  talvio = await launch({ env });
  await talvio.waitForPage("main", "talvio://localhost/index.html");
}

async function openSite(hash) {
  assert.deepEqual(await talvio.invoke("main", "open_browser", { url: site.url("/" + hash) }), { ok: null });
}

test("fifty downloads of a page's own save one and ask once; after Block none is saved; files go to ~/Downloads", async () => {
  const someone = person("home-is-downloads", 'XDG_DOWNLOAD_DIR="$HOME/"');
  await start(someone.env);
  await openSite("#many");

  const [question] = await waitFor(async () => {
    const all = await questions();
    return all.length > 0 && all;
  }, { what: "the question" });
  assert.equal(question.message, "This site wants to download several files");
  assert.equal(question.deny, "Block");
  assert.equal(question.origin, new URL(site.url("/")).origin);
  // Saved means under its own name: until it is whole the folder holds its .part.
  await waitFor(() => {
    const files = listing(someone.downloads);
    return files.length === 1 && /^file-\d+\.bin$/.test(files[0]);
  }, { what: "the first file saved" });
  const [saved] = listing(someone.downloads);
  assert.match(saved, /^file-\d+\.bin$/);
  assert.equal(fs.statSync(someone.downloads).mode & 0o777, 0o755 & ~process.umask(), "made with mode 0755");
  assert.deepEqual(listing(someone.home), ["Downloads"], "nothing landed loose in the home folder");

  // The others wait on that one question (holding their connections, so
  // the engine starts only a few of them meanwhile).
  const waiting = await downloadsList();
  assert.deepEqual(waiting.filter((d) => d.state === "complete").map((d) => d.name), [saved]);
  assert.ok(waiting.length > 1 && waiting.slice(1).every((d) => d.state === "waiting"), JSON.stringify(waiting));
  assert.equal((await questions()).length, 1, "asked once");

  await talvio.request({ op: "permission_answer", allow: false });
  let list = [];
  const settled = await waitFor(async () => {
    list = await downloadsList();
    return list.length === COUNT && list.every((d) => d.state === "complete" || d.state === "blocked") && list;
  }, { what: `all ${COUNT} settled`, timeout: 60000 }).catch((error) => {
    throw new Error(`${error.message}; listed: ${JSON.stringify(list.map((d) => [d.name, d.state]))}`);
  });
  assert.equal(settled.filter((d) => d.state === "blocked").length, COUNT - 1);
  const complete = settled.find((d) => d.state === "complete");
  assert.deepEqual([complete.path, complete.origin], [path.join(someone.downloads, saved), question.origin]);
  assert.deepEqual(listing(someone.downloads), [saved], "nothing more was saved");
  assert.equal((await questions()).length, 1, "still asked once");

  // The page tries again: remembered, nothing is saved and nobody is asked.
  await talvio.eval("browser-tab-site-1", "location.reload(); return null");
  await waitFor(async () => {
    const all = await downloadsList();
    return all.length === 2 * COUNT && all.filter((d) => d.state === "blocked").length === 2 * COUNT - 1;
  }, { what: "the second round blocked", timeout: 60000 });
  assert.deepEqual(listing(someone.downloads), [saved]);
  assert.equal((await questions()).length, 1);
  await talvio.close();
  talvio = null;
});

// A partial file of the slow download, as the program or the engine names it.
const partials = (folder) => listing(folder).filter((name) => /\.(part|wkdownload)$/.test(name));

async function startSlowDownload(someone) {
  await start(someone.env);
  await openSite("#slow");
  await waitFor(() => partials(someone.downloads).some((n) => n.startsWith("slow.bin")), { what: "the partial file" });
  await waitFor(async () => (await downloadsList()).some((d) => d.state === "running" && d.name === "slow.bin"),
                { what: "the slow download running" });
}

test("quitting mid-download leaves no partial file; no Downloads folder set means ~/Downloads", async () => {
  const someone = person("no-downloads-line", null);
  await startSlowDownload(someone);
  await talvio.close();
  talvio = null;
  assert.deepEqual(partials(someone.downloads), [], listing(someone.downloads).join(", "));
  assert.deepEqual(listing(someone.home), ["Downloads"]);
  assert.equal(slowFinished.length, 0, "the download was cut off, not finished");
});

test("a run killed mid-download has its partial file removed at the next start", async () => {
  const someone = person("killed", 'XDG_DOWNLOAD_DIR="$HOME"');
  // Someone else's partial file, which must stay.
  fs.mkdirSync(someone.downloads);
  fs.writeFileSync(path.join(someone.downloads, "theirs.part"), "not ours");
  await startSlowDownload(someone);
  // The program and its engine processes at once, as a power cut would.
  for (const pid of processTree(talvio.child.pid)) process.kill(pid, "SIGKILL");
  await talvio.exited;
  assert.ok(partials(someone.downloads).some((n) => n !== "theirs.part"), "the killed run left its partial file");
  await start(someone.env);
  assert.deepEqual(partials(someone.downloads), ["theirs.part"]);
  assert.match(talvio.stderr, /removed 1 partial download/);
});
