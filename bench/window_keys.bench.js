"use strict";
// The figures of bench/window_keys.sh (run it, not this file).
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, waitFor, processTree, endProcesses } = require("../tests/e2e/lib/talvio");
const { startSite } = require("../tests/e2e/lib/site");
const { press, typeText, focusWindow, clickIn } = require("../tests/e2e/lib/keys");
const { PAGES } = require("../tests/e2e/sites/window_tools");

const ROUNDS = 30;
const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), text: `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms (n=${values.length})` };
};

// Two tabs whose pages report, on the shared wall clock, when they are shown:
// both programs are measured the same way, through the loopback server's log.
const tabPage = (name) => `<!doctype html><html><head><title>${name}</title></head><body><h1>${name}</h1><script>
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) fetch("/shown?tab=${name}&at=" + Date.now()).catch(() => {});
  });</script></body></html>`;
const TAB_PAGES = { "/tab-one": tabPage("one"), "/tab-two": tabPage("two") };

// The time a page reported being shown after `since`, and which.
async function nextShown(site, since) {
  return waitFor(() => {
    for (let i = site.requests.length - 1; i >= since; i--) {
      const found = /^\/shown\?tab=(\w+)&at=(\d+)/.exec(site.requests[i]);
      if (found) return { tab: found[1], at: Number(found[2]) };
    }
    return null;
  }, { interval: 2, timeout: 10000 });
}

async function timedCtrlTab(site) {
  const since = site.requests.length;
  const t0 = Date.now();
  press("ctrl+Tab");
  return (await nextShown(site, since)).at - t0;
}

async function talvioSide(site) {
  const talvio = await launch();
  await talvio.waitForPage("main", "talvio://localhost/index.html");
  await talvio.invoke("main", "open_browser", { url: site.url("/tab-one") });
  await talvio.invoke("main", "open_browser", { url: site.url("/tab-two") });
  await talvio.waitForPage("browser-tab-site-2", site.url("/tab-two"));
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  return {
    close: () => talvio.close(),
    async round() {
      await focusWindow(talvio, "browser");
      return timedCtrlTab(site);
    },
  };
}

// Chromium started as a person starts it (not driven by a test protocol,
// which keeps every page "visible"), with the two pages as its two tabs.
async function chromiumSide(site) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-bench-chromium-"));
  const child = spawn(process.env.TALVIO_CHROMIUM || "/usr/bin/chromium",
                      ["--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                       "--disable-background-networking", `--user-data-dir=${folder}`,
                       site.url("/tab-one"), site.url("/tab-two")],
                      { stdio: "ignore" });
  const windowId = () => execFileSync("xdotool", ["search", "--onlyvisible", "--name", "Chromium$"]).toString()
    .trim().split("\n").pop();
  await waitFor(() => { try { return windowId(); } catch { return null; } }, { what: "Chromium's window" });
  await waitFor(() => site.requests.some((r) => r.startsWith("/tab-two")), { what: "Chromium's second tab" });
  return {
    async close() {
      await endProcesses(new Set(processTree(child.pid)), folder);
      fs.rmSync(folder, { recursive: true, force: true });
    },
    async round() {
      execFileSync("xdotool", ["windowactivate", "--sync", windowId()]);
      return timedCtrlTab(site);
    },
  };
}

async function findTimes(site) {
  const talvio = await launch();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await talvio.invoke("main", "open_browser", { url: site.url("/big") });
    await talvio.waitForPage("browser-tab-site-1", site.url("/big"));
    await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
    const size = await talvio.eval("browser-tab-site-1", "return document.documentElement.outerHTML.length");
    await focusWindow(talvio, "browser");
    await waitFor(async () => {
      if (await talvio.eval("browser-tab-site-1", "return document.hasFocus()")) return true;
      await clickIn(talvio, "browser", "browser-tab-site-1", 600, 400);
      return false;
    }, { interval: 200, what: "the page's focus" });
    press("ctrl+f");
    await waitFor(() => talvio.eval("browser-bar",
      "return document.hasFocus() && document.activeElement.id === 'findText'"), { what: "the find field" });
    // The bar notes when its count changes.
    await talvio.eval("browser-bar", `window.drawnAt = 0;
      new MutationObserver(() => { window.drawnAt = Date.now(); })
        .observe(document.getElementById("findCount"), { childList: true, characterData: true, subtree: true });
      return true`);
    const times = [];
    for (let i = 0; i < ROUNDS; i++) {
      press("ctrl+a");
      typeText("zebrafis");
      await waitFor(async () => (await talvio.eval("browser-bar",
        "return document.getElementById('findCount').textContent")) === "1 of 1");
      await talvio.eval("browser-bar", "document.getElementById('findCount').textContent = ''; window.drawnAt = 0; return true");
      const t0 = Date.now();
      press("h");
      const drawn = await waitFor(async () => {
        const [at, text] = await talvio.eval("browser-bar",
          "return [window.drawnAt, document.getElementById('findCount').textContent]");
        return text === "1 of 1" && at;
      }, { interval: 5 });
      times.push(drawn - t0);
    }
    console.log(`find on a ${(size / 1048576).toFixed(2)} MB page, key typed → "1 of 1" drawn: ${stats(times).text}`);
  } finally {
    await talvio.close();
  }
}

(async () => {
  const site = await startSite({ ...PAGES, ...TAB_PAGES });
  let talvio;
  let chrome;
  try {
    talvio = await talvioSide(site);
    chrome = await chromiumSide(site);
    const ours = [];
    const theirs = [];
    for (let i = 0; i < ROUNDS; i++) {
      ours.push(await talvio.round());
      theirs.push(await chrome.round());
    }
    const a = stats(ours);
    const b = stats(theirs);
    console.log(`Ctrl+Tab → next tab shown, Talvio:   ${a.text}`);
    console.log(`Ctrl+Tab → next tab shown, Chromium: ${b.text}`);
    console.log(`ratio of medians (Talvio / Chromium): ${(a.median / b.median).toFixed(2)}`);
  } finally {
    if (chrome) await chrome.close();
    if (talvio) await talvio.close();
  }
  await findTimes(site);
  await site.close();
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
