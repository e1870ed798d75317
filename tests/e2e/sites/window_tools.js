// Pages of the local test website for the everyday window tools: keys, find,
// zoom, full screen, spelling, links opened in new tabs.
"use strict";

const page = (title, body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif; background: #eef4ff">${body}</body></html>`;

// A page with `count` paragraphs of text, about `bytes` long in all.
function bigPage(bytes) {
  const paragraph = "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor " +
    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud.</p>\n";
  const count = Math.ceil(bytes / paragraph.length);
  const middle = Math.floor(count / 2);
  let body = "";
  for (let i = 0; i < count; i++) body += i === middle ? "<p>the haystack hides one zebrafish here</p>\n" : paragraph;
  return page("Big page", body);
}

// Marks the page ready for a person's click: its button drawn (two frames
// on) and its handler in place.
const READY = "requestAnimationFrame(() => requestAnimationFrame(() => { document.body.dataset.ready = '1'; }));";

const PAGES = {
  "/a": page("Page A", "<h1>A</h1>"),
  "/b": page("Page B", "<h1>B</h1>"),
  "/c": page("Page C", "<h1>C</h1>"),
  "/find": page("Find", "<p>One needle here.</p><p>Another Needle there.</p><p>A third needle, last.</p>"),
  // Keeps Ctrl+L and F5 for itself, as a page may.
  "/keeper": page("Keeper", `<h1>Keeper</h1><script>
    window.kept = [];
    addEventListener("keydown", (e) => {
      if ((e.ctrlKey && e.key === "l") || e.key === "F5" || (e.ctrlKey && e.key === "Tab")) {
        e.preventDefault();
        kept.push((e.ctrlKey ? "ctrl+" : "") + e.key);
      }
    });</script>`),
  "/video": page("Video", `<div id="player" style="width:320px;height:180px;background:#123">
    <button id="full" style="width:320px;height:180px"
      onclick="document.getElementById('player').requestFullscreen()">Full screen</button></div>
    <script>${READY}</script>`),
  "/type": page("Type", `<textarea id="box" spellcheck="true"
    style="width:600px;height:200px;font-size:24px;padding:2px"></textarea>`),
  "/links": page("Links", `<p style="font-size:28px">
    <a id="link" href="/b">a plain link</a><br>
    <a id="file" href="file:///etc/passwd">a file link</a><br>
    <a id="local" href="talvio://localhost/index.html">a local page link</a></p>`),
  "/big": bigPage(1024 * 1024),
};

module.exports = { READY, PAGES, bigPage };
