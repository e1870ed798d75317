// Local replicas of AI chat pages for the activity tests: a composer the
// person types into, and an answer that arrives over server-sent events, a
// fetch stream after a silence ("thinking"), a WebSocket (no request to
// watch), or inside a frame (a research report). Each answer streams words
// until the test releases it (at least `minimum` ms), so that the test can
// look elsewhere first. A ticking clock with a rotating banner, a hostile
// page faking input, and a page that opens a thousand requests.
"use strict";

const crypto = require("node:crypto");
const { waitFor } = require("../lib/talvio");
const { clickIn, focusWindow, press, typeText } = require("../lib/keys");

const page = (title, head, body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title>${head}</head>` +
  `<body style="font: 16px sans-serif">${body}</body></html>`;

// A composer: Enter in the field sends it to `send(text)`, the page's own.
const composer = (send) => `
  <textarea id="prompt" rows="3" cols="60" autofocus></textarea>
  <div id="answer" style="white-space: pre-wrap"></div>
  <script>
    const answer = document.getElementById("answer");
    const put = (word) => answer.append(document.createTextNode(word + " "));
    document.getElementById("prompt").addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || event.shiftKey) return;
      event.preventDefault();
      (${send})(event.target.value);
    });
    window.finishedTitle = (title) => { document.title = title; };
  </script>`;

// Reads a fetch stream into an element as it comes (lexical: no global).
const STREAM_INTO = `<script>const streamInto = async (address, into) => {
  const reader = (await fetch(address)).body.getReader();
  const decoder = new TextDecoder();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    into.append(decoder.decode(value));
  }
};</script>`;

// The globals a page has at its first script, to compare with later.
const GLOBALS_AT_START = `<script>window.startGlobals = Object.getOwnPropertyNames(window);</script>`;

function answers() {
  const released = new Set();
  const release = (id) => released.add(id);
  const hold = (id) => released.delete(id);
  // Writes a word every 100 ms from `after` ms on, for at least `minimum`
  // ms and until released, then calls `end`.
  const stream = (id, { after = 0, minimum = 3000 }, write, end) => {
    let begun = null;
    const tick = () => {
      begun ??= Date.now();
      if (Date.now() - begun >= minimum && released.has(id)) return end();
      write(`word${Math.floor(Math.random() * 1000)}`);
      setTimeout(tick, 100);
    };
    setTimeout(tick, after);
  };
  return { release, hold, stream };
}

function socketUpgrade(answers) {
  // Text frames from the server, unmasked, as RFC 6455 has them.
  const frame = (text) => {
    const body = Buffer.from(text);
    const head = body.length < 126 ? Buffer.from([0x81, body.length]) : Buffer.from([0x81, 126, body.length >> 8, body.length & 255]);
    return Buffer.concat([head, body]);
  };
  return (req, socket) => {
    const key = req.headers["sec-websocket-key"];
    const accept = crypto.createHash("sha1").update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
    socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
                 `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.on("error", () => {});
    answers.stream("socket", {}, (word) => socket.write(frame(word)), () => socket.write(frame("[done]")));
  };
}

function makePages(answers) {
  const sse = (req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-store" });
    answers.stream("sse", {}, (word) => res.write(`data: ${word}\n\n`), () => res.end("event: end\ndata: x\n\n"));
  };
  const chunked = (id, options) => (req, res) => {
    res.writeHead(200, { "content-type": "text/plain", "cache-control": "no-store" });
    answers.stream(id, options, (word) => res.write(word + " "), () => res.end());
  };
  return {
    "/sse": page("SSE chat", GLOBALS_AT_START, composer(`(text) => {
      const source = new EventSource("/sse-stream?q=" + encodeURIComponent(text));
      source.onmessage = (event) => put(event.data);
      source.addEventListener("end", () => {
        source.close();
        finishedTitle("\\u202Eevil\\u0007 " + "A long answer title ".repeat(400));
      });
    }`)),
    "/sse-stream": sse,
    "/thinking": page("Thinking chat", STREAM_INTO, composer(`(text) => {
      streamInto("/thinking-stream?q=" + encodeURIComponent(text), answer);
    }`)),
    "/thinking-stream": chunked("thinking", { after: 5000, minimum: 2000 }),
    "/socket": page("Socket chat", "", composer(`(text) => {
      const stop = document.createElement("button");
      stop.setAttribute("aria-label", "Stop generating");
      stop.textContent = "■";
      document.body.append(stop);
      const socket = new WebSocket("ws://" + location.host + "/socket-stream");
      socket.onmessage = (event) => {
        if (event.data === "[done]") { stop.remove(); socket.close(); return; }
        put(event.data);
      };
    }`)),
    "/research": page("Research", "", `<button id="start">Start research</button><div id="frame"></div>
      <script>
        document.getElementById("start").addEventListener("click", () => {
          const frame = document.createElement("iframe");
          frame.src = "/report";
          frame.style.cssText = "width: 600px; height: 400px";
          document.getElementById("frame").append(frame);
        });
      </script>`),
    "/report": page("Report", STREAM_INTO, `<div id="report"></div><script>
      streamInto("/report-stream", document.getElementById("report"));</script>`),
    "/report-stream": chunked("report", {}),
    "/many": page("Many requests", "", composer(`(text) => {
      for (let i = 0; i < 1000; i++) fetch("/fast?" + i).then((r) => r.text()).then(() => put("."), () => put("x"));
    }`)),
    "/fast": (req, res) => { res.writeHead(200, { "content-type": "text/plain" }); res.end("ok"); },
    "/slow": (req, res) => setTimeout(() => { res.writeHead(200, { "content-type": "text/plain" }); res.end("ok"); }, 1500),
    "/clock": page("Clock", "", `<div id="clock"></div><img id="banner" width="300" height="60">
      <button>Stop the slideshow</button>
      <script>
        let n = 0;
        setInterval(() => { document.getElementById("clock").textContent = new Date().toISOString(); }, 200);
        setInterval(() => { document.getElementById("banner").src = "/banner?" + (n++); }, 700);
      </script>`),
    "/banner": (req, res) => setTimeout(() => {
      res.writeHead(200, { "content-type": "image/svg+xml", "cache-control": "no-store" });
      res.end('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="60"><rect width="300" height="60" fill="#9cf"/></svg>');
    }, 1200),
    // Fakes the person's input, a Stop button and added text in a loop,
    // except while its one real answer streams and for a while after.
    "/hostile": page("Hostile", GLOBALS_AT_START + STREAM_INTO, composer(`async () => {
      window.pausedUntil = Infinity;
      await streamInto("/hostile-stream", answer);
      window.pausedUntil = Date.now() + 4000;
    }`) + `<script>
      window.pausedUntil = 0;
      window.fakes = 0;
      const stop = document.createElement("button");
      stop.textContent = "Stop";
      setInterval(() => {
        if (Date.now() < window.pausedUntil) return;
        const field = document.getElementById("prompt");
        field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
        stop.dispatchEvent(new MouseEvent("click", { bubbles: true }));
        document.dispatchEvent(new Event("paste", { bubbles: true }));
        if (stop.isConnected) stop.remove(); else document.body.append(stop);
        put("fake");
        fetch("/slow?hostile").catch(() => {});
        window.fakes += 1;
      }, 300);
    </script>`),
    "/hostile-stream": chunked("hostile", {}),
  };
}

function aiChats() {
  const live = answers();
  return { pages: makePages(live), release: live.release, hold: live.hold, upgrade: socketUpgrade(live) };
}

// Types a question into a composer page's field as a person does and sends it with Enter.
async function ask(talvio, window, tab) {
  await focusWindow(talvio, window);
  const field = await waitFor(() => talvio.eval(tab, `
    const r = document.getElementById("prompt").getBoundingClientRect();
    return { x: Math.round(r.left + 20), y: Math.round(r.top + 10) };`), { what: "the field" });
  await waitFor(async () => {
    await clickIn(talvio, window, tab, field.x, field.y);
    return talvio.eval(tab, `return document.activeElement === document.getElementById("prompt")`);
  }, { what: "the field focused", interval: 300 });
  typeText("what is the answer");
  press("Return");
}

module.exports = { aiChats, ask };
