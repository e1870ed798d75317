'use strict';
// Serves the shipped pages from frontend/ on 127.0.0.1, as the program's local
// scheme would: exact files only, right content types, 404 for anything else.
// By default each page's modules come as the one bundled script the program
// ships (the modules inside it are not served); with pages 'sources' (or
// TALVIO_UI_PAGES=sources) the module files themselves are served.

const http = require('node:http');
const fs = require('node:fs/promises');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const FRONTEND_ROOT = path.resolve(__dirname, '../../../frontend');
const BUNDLER = path.resolve(__dirname, '../../../tools/bundle-pages.mjs');
const DEFAULT_PAGES = process.env.TALVIO_UI_PAGES === 'sources' ? 'sources' : 'shipped';

// root -> promise of { files: Map(path -> Buffer), modules: Set(path) }, made once per run.
const bundles = new Map();

function bundlesOf(root) {
  if (!bundles.has(root)) {
    bundles.set(root, import(pathToFileURL(BUNDLER).href)
      .then(({ bundlePages }) => bundlePages(root))
      .then(({ files, modules }) => ({ files, modules: new Set(modules) })));
  }
  return bundles.get(root);
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
};

function contentTypeOf(file) {
  return CONTENT_TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

// Maps a request path to a file under root, or null when it would leave root.
function resolveUnder(root, requestUrl) {
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(requestUrl, 'http://127.0.0.1').pathname);
  } catch (_) {
    return null;
  }
  if (pathname.includes('\0')) return null;
  if (pathname.endsWith('/')) pathname += 'index.html';
  const file = path.resolve(root, '.' + pathname);
  return file.startsWith(root + path.sep) ? file : null;
}

// The bytes the program would serve for `file`, or null.
async function contentsOf(root, file, pages) {
  if (pages === 'shipped') {
    const shipped = await bundlesOf(root);
    const relative = path.relative(root, file).split(path.sep).join('/');
    if (shipped.files.has(relative)) return shipped.files.get(relative);
    if (shipped.modules.has(relative)) return null;
  }
  try {
    return (await fs.stat(file)).isFile() ? await fs.readFile(file) : null;
  } catch (_) {
    return null;
  }
}

async function serve(root, pages, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = resolveUnder(root, req.url);
  const body = file ? await contentsOf(root, file, pages) : null;
  if (!body) {
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found');
    return;
  }
  res.writeHead(200, {
    'Content-Type': contentTypeOf(file),
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
  });
  res.end(req.method === 'HEAD' ? undefined : body);
}

// Starts a server on a free port of 127.0.0.1; resolves with { url, close }.
// pages: 'shipped' (the bundled scripts) or 'sources' (the module files).
async function startStaticServer(root = FRONTEND_ROOT, { pages = DEFAULT_PAGES } = {}) {
  if (pages === 'shipped') await bundlesOf(root);
  const server = http.createServer((req, res) => {
    serve(root, pages, req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

module.exports = { startStaticServer, contentTypeOf, FRONTEND_ROOT };
