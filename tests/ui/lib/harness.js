'use strict';
// Opening a shipped page in its own browser context, with whatever the test
// wants to watch: console output, uncaught page errors, an optional fake
// bridge and an optional paused fake clock (timers then run only when the test
// says, with page.clock.runFor).

async function openPage(browser, baseUrl, pagePath, options = {}) {
  const { bridge = null, viewport = { width: 1400, height: 900 }, scale = 1, fakeClock = false } = options;
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale });
  const page = await context.newPage();
  const logs = [];
  const errors = [];
  page.on('console', (message) => {
    // Chromium asks every page for /favicon.ico; the program's web views do not.
    if (new URL(message.location().url || 'about:blank').pathname === '/favicon.ico') return;
    logs.push({ type: message.type(), text: message.text() });
  });
  page.on('pageerror', (error) => errors.push(error));
  if (bridge) await bridge.attach(page);
  if (fakeClock) {
    // An installed clock still follows real time until it is paused.
    const start = Date.now();
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
  }
  await page.goto(new URL(pagePath, baseUrl).href);
  return { context, page, logs, errors, close: () => context.close() };
}

// Polls `check` (may be async) until it returns something truthy; returns that.
async function waitFor(check, { timeout = 5000, interval = 15, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

module.exports = { openPage, waitFor };
