// A loopback website for downloads and permission prompts: a file served only
// to a logged-in cookie, hostile suggested names, a response the server cuts
// off, and a page that asks for the microphone.
"use strict";

const crypto = require("node:crypto");
const http = require("node:http");

const page = (title, body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body>${body}</body></html>`;

// RFC 6266 / 5987: the suggested name, whatever it holds, percent-encoded.
const disposition = (name) => `attachment; filename*=UTF-8''${encodeURIComponent(name)}`;

async function startEverydaySite() {
  const secret = crypto.randomBytes(256 * 1024);
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const cookie = req.headers.cookie || "";
    requests.push({ path: url.pathname, cookie });
    switch (url.pathname) {
      case "/":
        res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
        return res.end(page("Everyday", "<h1>Everyday</h1>"));
      case "/login":
        res.writeHead(200, { "content-type": "text/html; charset=utf-8",
                             "set-cookie": "session=member; Path=/; Max-Age=3600; HttpOnly" });
        return res.end(page("Logged in", "<h1>Logged in</h1>"));
      case "/report": {
        if (!/(^|;\s*)session=member(;|$)/.test(cookie)) {
          res.writeHead(403, { "content-type": "text/plain" });
          return res.end("members only");
        }
        res.writeHead(200, { "content-type": "application/octet-stream", "content-length": secret.length,
                             "content-disposition": disposition("report.bin") });
        return res.end(secret);
      }
      case "/named": {
        const body = Buffer.from(`named ${url.searchParams.get("name")}\n`);
        res.writeHead(200, { "content-type": "application/octet-stream", "content-length": body.length,
                             "content-disposition": disposition(url.searchParams.get("name") || "") });
        return res.end(body);
      }
      case "/cut": {
        // Promises a megabyte, sends a little, then drops the connection.
        res.writeHead(200, { "content-type": "application/octet-stream", "content-length": 1 << 20,
                             "content-disposition": disposition("cut.bin") });
        res.write(Buffer.alloc(64 * 1024, 7));
        setTimeout(() => req.socket.destroy(), 300);
        return undefined;
      }
      case "/files/data.bin": {
        // No name suggested and a type no page can show.
        const body = Buffer.from("raw data\n");
        res.writeHead(200, { "content-type": "application/x-talvio-test", "content-length": body.length });
        return res.end(body);
      }
      case "/media":
        res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
        return res.end(page("Media", "<h1>Media</h1>"));
      default:
        res.writeHead(404, { "content-type": "text/plain" });
        return res.end("not found");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: (p = "/") => `http://127.0.0.1:${port}${p}`,
    origin: `http://127.0.0.1:${port}`,
    secret,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

module.exports = { startEverydaySite };
