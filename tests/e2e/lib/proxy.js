// A proxy on 127.0.0.1 that stands in for every outside host: the program is
// pointed at it, so a request for a website is written down here and refused,
// and nothing leaves the machine.
"use strict";

const net = require("node:net");

// Resolves to { address, requests, hosts(), close() }. `requests` holds the
// first line of every request in arrival order ("CONNECT host:443 HTTP/1.1"
// for https, "GET http://host/path HTTP/1.1" for plain http).
async function startRecordingProxy() {
  const requests = [];
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => {});
    socket.setEncoding("latin1");
    let head = "";
    socket.on("data", function firstLine(chunk) {
      head += chunk;
      const end = head.indexOf("\r\n");
      if (end < 0) return;
      socket.off("data", firstLine);
      requests.push(head.slice(0, end));
      socket.end("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}`,
    requests,
    // The host names asked for, in order, without ports.
    hosts: () => requests.map(hostOfRequest),
    close: () => new Promise((resolve) => {
      server.close(resolve);
      for (const socket of sockets) socket.destroy();
    }),
  };
}

function hostOfRequest(line) {
  const target = line.split(" ")[1] || "";
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(target)) {
    try {
      return new URL(target).hostname;
    } catch {
      return target;
    }
  }
  return target.replace(/:\d+$/, "");
}

// The environment that sends the program's outside requests to `proxy`;
// 127.0.0.1 (the tests' own sites) is reached directly.
function proxyEnvironment(proxy, { direct = "127.0.0.1,localhost" } = {}) {
  return {
    http_proxy: proxy.address, https_proxy: proxy.address, HTTP_PROXY: proxy.address, HTTPS_PROXY: proxy.address,
    no_proxy: direct, NO_PROXY: direct,
  };
}

module.exports = { startRecordingProxy, proxyEnvironment, hostOfRequest };
