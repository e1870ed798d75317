"use strict";
// The figures of bench/activity_observer.sh (run it, not this file).
//
// One loopback page: a field, and on Enter an answer of 20,000 words read
// from a fetch stream, each word added to the document as a node of its own
// (as chat pages draw them). The processor time (user + system, from
// /proc/PID/stat) of the tab's web process is taken from the Enter to the
// last word drawn. Rounds interleave the two builds.
const fs = require("node:fs");
const http = require("node:http");
const { launch, waitFor } = require("../tests/e2e/lib/talvio");
const { engineProcesses, started } = require("../tests/e2e/lib/engine");
const { clickIn, focusWindow, press } = require("../tests/e2e/lib/keys");

const ROUNDS = Math.max(1, Number(process.argv[2] || 5));
const WORDS = 20000;
const WORDS_PER_CHUNK = 40;
const CHUNK_MS = 10;
const TICKS_PER_SECOND = 100;

const PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>Stream</title></head>
<body style="font: 15px sans-serif"><textarea id="prompt" rows="2" cols="40"></textarea><div id="answer"></div>
<script>
  const answer = document.getElementById("answer");
  document.getElementById("prompt").addEventListener("keydown", async (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    const reader = (await fetch("/words")).body.getReader();
    const decoder = new TextDecoder();
    let words = 0;
    let rest = "";
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const text = rest + decoder.decode(value, { stream: true });
      const cut = text.lastIndexOf(" ") + 1;
      rest = text.slice(cut);
      for (const word of text.slice(0, cut).split(" ")) {
        if (!word) continue;
        const span = document.createElement("span");
        span.textContent = word + " ";
        answer.append(span);
        words += 1;
      }
    }
    document.title = "drawn " + words;
  });
</script></body></html>`;

function startServer() {
  const server = http.createServer((req, res) => {
    if (req.url === "/words") {
      res.writeHead(200, { "content-type": "text/plain", "cache-control": "no-store" });
      let sent = 0;
      const chunk = () => {
        if (sent >= WORDS) return res.end();
        const words = [];
        for (let i = 0; i < WORDS_PER_CHUNK && sent < WORDS; i++, sent++) words.push(`word${sent}`);
        res.write(words.join(" ") + " ");
        setTimeout(chunk, CHUNK_MS);
      };
      return chunk();
    }
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(PAGE);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close(),
  })));
}

function ticksOf(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]);  // utime, stime
}

async function oneRun(binary, site) {
  const talvio = await launch({ binary });
  try {
    await talvio.waitForPage("main", "talvio://localhost/index.html");
    const before = engineProcesses(talvio.child.pid);
    await talvio.invoke("main", "open_tool_window", { tool: { id: "stream", name: "Stream", url: site.url } });
    const tab = "tool-stream-tab-site-1";
    await talvio.waitForPage(tab, site.url);
    const [pid] = started(before, engineProcesses(talvio.child.pid)).web;
    await focusWindow(talvio, "tool-stream");
    await clickIn(talvio, "tool-stream", tab, 40, 15);
    await waitFor(() => talvio.eval(tab, `return document.activeElement.id === "prompt"`), { what: "the field" });
    const start = ticksOf(pid);
    press("Return");
    await waitFor(async () => (await talvio.eval(tab, "return document.title")).startsWith("drawn"),
                  { what: "the answer drawn", timeout: 120000, interval: 200 });
    return (ticksOf(pid) - start) / TICKS_PER_SECOND;
  } finally {
    await talvio.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const site = await startServer();
  const withObserver = [];
  const without = [];
  for (let round = 1; round <= ROUNDS; round++) {
    withObserver.push(await oneRun(process.env.TALVIO_BINARY, site));
    without.push(await oneRun(process.env.TALVIO_BEFORE_BINARY, site));
    console.log(`round ${round}: with the observer ${withObserver.at(-1).toFixed(2)} s, ` +
                `without ${without.at(-1).toFixed(2)} s of processor time`);
  }
  site.close();
  const a = median(withObserver);
  const b = median(without);
  console.log(`web process, ${WORDS} words streamed: median with the observer ${a.toFixed(2)} s, ` +
              `without ${b.toFixed(2)} s, ratio ${(a / b).toFixed(3)} (goal <= 1.05)`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
