// Pages of the local test website used by the window and tab tests.
"use strict";

const page = (title, body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif; background: #eef4ff">${body}</body></html>`;

const PAGES = {
  "/": page("Test site home",
    `<h1>Test site</h1><p>Served from 127.0.0.1.</p>
     <a id="blank" href="/second" target="_blank">second page in a new window</a>
     <a id="js" href="javascript:void(0)" target="_blank">script link</a>
     <a id="ftp" href="ftp://127.0.0.1/file.txt" target="_blank">ftp link</a>
     <button id="open" onclick="window.open('/second')">open</button>`),
  "/second": page("Second page", "<h1>Second</h1>"),
  "/third": page("Third page", "<h1>Third</h1>"),
  // The agent the site was sent, as plain text.
  "/agent": (req, res) => {
    res.writeHead(200, { "content-type": "text/plain" });
    res.end(req.headers["user-agent"] || "");
  },
};

module.exports = { PAGES };
