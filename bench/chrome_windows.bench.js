"use strict";
// The figures of bench/chrome_windows.sh (run it, not this file).
const fs = require("node:fs");
const { launch, waitFor } = require("../tests/e2e/lib/talvio");
const { startSite } = require("../tests/e2e/lib/site");
const { PAGES } = require("../tests/e2e/sites/links");

const invoke = (talvio, view, name, args = {}) => talvio.eval(view, `
  const t0 = performance.now();
  try { const ok = await window.__TALVIO__.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)});
        return { ok, ms: performance.now() - t0 }; }
  catch (e) { return { rejected: e }; }`);

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms (n=${values.length})`;
};

// PSS in kB of a process and all its descendants (the web and network processes).
function pssTree(rootPid) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  let processes = 0;
  const walk = (pid) => {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      processes += 1;
    } catch { /* gone or unreadable */ }
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(rootPid);
  return { kb: total, processes };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 1500));

async function openToolTimes(talvio, site) {
  const command = [];
  const loaded = [];
  for (let i = 0; i < 6; i++) {
    const id = `bench-${i}`;
    const t0 = Date.now();
    const reply = await invoke(talvio, "main", "open_tool_window", { tool: { id, name: id, url: site.url("/") } });
    if (!("ok" in reply)) throw new Error(reply.rejected);
    await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/"));
    command.push(reply.ms);
    loaded.push(Date.now() - t0);
    await talvio.act(`tool-${id}`, "close");
    await waitFor(async () => !(await talvio.window(`tool-${id}`)));
  }
  console.log(`open_tool_window until the window and its first tab are shown: ${stats(command.slice(1))}`);
  console.log(`open_tool_window until the first tab's page has loaded:       ${stats(loaded.slice(1))}`);
  console.log(`  (first, cold open: ${command[0].toFixed(1)} ms shown, ${loaded[0]} ms loaded)`);
}

async function tabSwitchTimes(talvio, site) {
  await invoke(talvio, "main", "open_browser", { url: site.url("/") });
  await talvio.waitForPage("browser-bar", "talvio://localhost/chrome_bar.html");
  for (let i = 2; i <= 20; i++) {
    const reply = await invoke(talvio, "browser-bar", "chrome_tab_new", { kind: "site", url: site.url(`/second?${i}`) });
    if (!("ok" in reply)) throw new Error(reply.rejected);
  }
  const labels = (await invoke(talvio, "browser-bar", "chrome_tabs")).ok.map((t) => t.label);
  if (labels.length !== 20) throw new Error(`expected 20 tabs, got ${labels.length}`);
  await settle();
  const times = [];
  for (let round = 0; round < 60; round++) {
    const label = labels[(round * 7) % 20];
    const reply = await invoke(talvio, "browser-bar", "chrome_tab_activate", { label });
    times.push(reply.ms);
  }
  const visible = (await talvio.views("browser")).filter((v) => v.visible && v.label.includes("-tab-"));
  if (visible.length !== 1) throw new Error("more than one tab visible");
  console.log(`tab switch in a 20-tab window (activate until shown):         ${stats(times)}`);
  await talvio.act("browser", "close");
  await waitFor(async () => !(await talvio.window("browser")));
}

async function memoryPerTool(talvio, site) {
  await settle();
  const before = pssTree(talvio.child.pid);
  const count = 5;
  for (let i = 0; i < count; i++) {
    const id = `mem-${i}`;
    await invoke(talvio, "main", "open_tool_window", { tool: { id, name: id, url: site.url("/") } });
    await talvio.waitForPage(`tool-${id}-tab-site-1`, site.url("/"));
  }
  await settle();
  const after = pssTree(talvio.child.pid);
  const perWindow = (after.kb - before.kb) / count / 1024;
  console.log(`memory: ${(before.kb / 1024).toFixed(0)} MB PSS in ${before.processes} processes with the dashboard, ` +
              `${(after.kb / 1024).toFixed(0)} MB in ${after.processes} with ${count} tool windows more`);
  console.log(`memory added per tool window (PSS):                          ${perWindow.toFixed(1)} MB`);
}

(async () => {
  const site = await startSite(PAGES);
  const talvio = await launch();
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    await openToolTimes(talvio, site);
    await tabSwitchTimes(talvio, site);
    await memoryPerTool(talvio, site);
  } finally {
    await talvio.close();
    await site.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
