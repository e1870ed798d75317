// Replica AI tools on 127.0.0.1 for the compare window: each its own server
// (same host, its own port, so cookies alone would not keep them apart: only
// profiles do), a sign-in page until the tool's own session cookie comes
// back, then a composer whose Send posts the prompt to the server.
"use strict";

const { startSite } = require("../lib/site");

const page = (title, body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif; margin: 0">${body}</body></html>`;

const cookieOf = (req) => req.headers.cookie || "";

function composer(name) {
  return page(`${name} chat`, `
    <h1 id="who">Signed in to ${name}</h1>
    <form id="chat" style="display:flex; gap:6px; padding:8px">
      <textarea id="prompt" placeholder="Message ${name}" style="flex:1; height:80px"></textarea>
      <button id="send" type="submit">Send</button>
    </form>
    <div id="width"></div>
    <script>
      const show = () => { document.getElementById("width").textContent = innerWidth + " css px"; };
      addEventListener("resize", show); show();
      const box = document.getElementById("prompt");
      const send = () => {
        fetch("/send", { method: "POST", body: box.value });
        box.value = "";
      };
      document.getElementById("chat").addEventListener("submit", (e) => { e.preventDefault(); send(); });
      // As chat composers do: Enter sends, Shift+Enter makes a new line.
      box.addEventListener("keydown", (e) => {
        if (e.key === "Enter" && !e.shiftKey) { e.preventDefault(); send(); }
      });
    </script>`);
}

const signInPage = (name) => page(`Sign in to ${name}`, `
  <h1>Sign in to ${name}</h1>
  <form action="/login" method="get"><input name="user" value="person">
    <input name="password" type="password" value="secret"><button>Sign in</button></form>`);

// A tool called `name` whose session cookie is `session=<id>`.
async function startReplica(id, name) {
  const seen = { cookies: [], prompts: [], asked: [] };
  const signedIn = (req) => cookieOf(req).split(/;\s*/).includes(`session=${id}`);
  const site = await startSite({
    "/": (req, res) => {
      seen.cookies.push(cookieOf(req));
      // The tool's prompt address: a chat started with the text in the address.
      const asked = new URL(req.url, "http://x").searchParams.get("q");
      if (asked !== null && signedIn(req)) seen.asked.push(asked);
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(signedIn(req) ? composer(name) : signInPage(name));
    },
    // A sign-in helper of the kind tools open in a pop-up: one on its own
    // (refused), one from a click.
    "/popup": (req, res) => {
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(page(`${name} pop-up`, `
        <button id="open" style="width:300px;height:200px" onclick="window.open('/?from=popup', 'helper')">Open</button>
        <script>window.unasked = window.open('/?unasked=1', 'unasked');
          requestAnimationFrame(() => requestAnimationFrame(() => { document.body.dataset.ready = '1'; }));</script>`));
    },
    // A file only a signed-in person may have.
    "/file": (req, res) => {
      seen.cookies.push(cookieOf(req));
      if (!signedIn(req)) {
        res.writeHead(403, { "content-type": "text/plain" });
        res.end("sign in first");
        return;
      }
      res.writeHead(200, { "content-type": "text/plain", "content-disposition": `attachment; filename="${id}-notes.txt"` });
      res.end(`notes of ${id}`);
    },
    // A page of the tool with nowhere to type.
    "/about": (req, res) => {
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(page(`About ${name}`, `<h1 id="who">About ${name}</h1>`));
    },
    "/login": (req, res) => {
      seen.cookies.push(cookieOf(req));
      res.writeHead(302, { location: "/", "set-cookie": `session=${id}; Path=/; Max-Age=86400; HttpOnly` });
      res.end();
    },
    "/send": (req, res) => {
      let body = "";
      req.on("data", (chunk) => { body += chunk; });
      req.on("end", () => {
        seen.cookies.push(cookieOf(req));
        if (signedIn(req)) seen.prompts.push(body);
        res.writeHead(204);
        res.end();
      });
    },
  });
  return { ...site, id, name, seen, tool: { id, name, url: site.url("/") } };
}

module.exports = { startReplica };
