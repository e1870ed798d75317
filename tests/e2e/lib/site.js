// A small website on 127.0.0.1 for tests: fixed pages, and a log of every
// request it received.
"use strict";

const http = require("node:http");

// pages: { "/path": "<html>…" }, or "/path": (req, res) => … for a page that
// answers for itself.
// port: a fixed port to listen on (0: any free one).
// upgrade: (req, socket) => … for requests that ask to switch protocols.
async function startSite(pages, { port: wanted = 0, upgrade = null } = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const body = pages[req.url.split("?")[0]];
    if (typeof body === "function") return body(req, res);
    if (body === undefined) {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found");
      return;
    }
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(body);
  });
  if (upgrade) server.on("upgrade", upgrade);
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(wanted, "127.0.0.1", resolve);
  });
  const { port } = server.address();
  return {
    url: (p = "/") => `http://127.0.0.1:${port}${p}`,
    requests,
    // Connections the engine keeps alive would hold the close open.
    close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}

module.exports = { startSite };
