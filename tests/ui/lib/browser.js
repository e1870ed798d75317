'use strict';
// Debian's Chromium, headless, quiet: no background traffic, no first-run
// screens. Playwright gives every launch a fresh temporary profile folder and
// removes it on close.

const { before, after } = require('node:test');
const { chromium } = require('playwright-core');
const { startStaticServer } = require('./static-server');

const CHROMIUM_PATH = process.env.TALVIO_CHROMIUM || '/usr/bin/chromium';
const RUNNING_AS_ROOT = typeof process.getuid === 'function' && process.getuid() === 0;

const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--no-default-browser-check',
];

// extraArgs: more Chromium switches for one test file's browser.
async function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    // Chromium's sandbox refuses to run as root.
    chromiumSandbox: !RUNNING_AS_ROOT,
    args: [...(RUNNING_AS_ROOT ? ['--no-sandbox'] : []), ...CHROMIUM_ARGS, ...extraArgs],
  });
}

// For one test file: the frontend on a loopback server and a browser whose
// every other host name fails to resolve, both up before the tests and closed
// after them. Returns the object that holds `server` (the pages as shipped),
// `sourceServer` (their module files, for tests that reach into a module or
// change one) and `browser`.
function useServedBrowser() {
  const env = {};
  before(async () => {
    env.server = await startStaticServer();
    env.sourceServer = await startStaticServer(undefined, { pages: 'sources' });
    env.browser = await launchBrowser(['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1']);
  });
  after(async () => {
    if (env.browser) await env.browser.close();
    if (env.server) await env.server.close();
    if (env.sourceServer) await env.sourceServer.close();
  });
  return env;
}

module.exports = { launchBrowser, useServedBrowser, CHROMIUM_PATH, CHROMIUM_ARGS };
