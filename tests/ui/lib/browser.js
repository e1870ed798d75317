'use strict';
// Debian's Chromium, headless, quiet: no background traffic, no first-run
// screens. Playwright gives every launch a fresh temporary profile folder and
// removes it on close.

const { chromium } = require('playwright-core');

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

module.exports = { launchBrowser, CHROMIUM_PATH };
