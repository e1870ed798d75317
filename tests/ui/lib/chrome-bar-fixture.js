'use strict';
// Opens chrome_bar.html as the top bar of a window "browser" whose tabs live in
// a FakeTabs model. The bar reads the tabs again only on news, which a test
// sends with news() as the program would, so every other chrome_tabs call is
// one the bar made on its own. Timers run on a fake clock, moved by the test.

const { before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser } = require('./browser');
const { startStaticServer } = require('./static-server');
const { allowedCalls } = require('./allowed-calls');
const { FakeBridge } = require('./fake-bridge');
const { FakeTabs } = require('./fake-tabs');
const { openPage, waitFor } = require('./harness');

const LOG_PREFIX = 'Talvio chrome:';

// What the top bar is permitted to call, and nothing else.
const BAR_CALLS = allowedCalls('top bar');

const THREE_TABS = [
  { kind: 'home' },
  { kind: 'site', title: 'Example Domain', url: 'https://example.com/', active: true },
  { kind: 'site', title: 'Docs', url: 'https://docs.example.org/start' },
];

function useChromeBar() {
  const env = {};
  before(async () => {
    env.server = await startStaticServer();
    env.browser = await launchBrowser();
  });
  after(async () => {
    if (env.browser) await env.browser.close();
    if (env.server) await env.server.close();
  });

  // t: the running test (the bar is closed and checked when it ends).
  // scale: device pixels per page pixel (1.5: the bar at 150 % text size).
  // window: the label of the bar's window ("tool-<id>" for a tool's); marker: its account marker.
  return async function openBar(t, { tabs = THREE_TABS, width = 1400, withBridge = true, scale = 1, window, marker } = {}) {
    const bridge = new FakeBridge();
    const model = new FakeTabs({ tabs, window }).install(bridge);
    model.marker = marker;
    const view = await openPage(env.browser, env.server.url, 'chrome_bar.html', {
      bridge: withBridge ? bridge : null,
      viewport: { width, height: 44 },
      scale,
      fakeClock: true,
    });
    const bar = new ChromeBar(view, bridge, model);
    t.after(async () => {
      await view.close();
      assert.deepEqual(view.errors, [], 'uncaught errors in the page');
      const stray = bridge.names().filter((name) => !BAR_CALLS.has(name));
      assert.deepEqual(stray, [], 'calls the top bar may not make');
    });
    if (withBridge) {
      await waitFor(() => bridge.countOf('chrome_tabs') > 0, { what: 'the first read of the tabs' });
      await bar.idle();
    }
    return bar;
  };
}

class ChromeBar {
  constructor(view, bridge, model) {
    Object.assign(this, view);
    this.bridge = bridge;
    this.model = model;
  }

  idle() {
    return this.bridge.idle(this.page);
  }

  // Tells the bar its tabs changed, as the program does, and waits until the
  // answer of the read that follows has been drawn.
  async news() {
    const reads = this.bridge.countOf('chrome_tabs');
    await this.bridge.emit(this.page, 'chrome-tabs');
    await waitFor(() => this.bridge.countOf('chrome_tabs') > reads, { what: 'a read after the news' });
    await this.idle();
  }

  // Runs an action on the page and waits until the bar has answered every call it caused.
  async act(action) {
    await action(this.page);
    await this.idle();
  }

  strip() {
    return this.page.$$eval('#tabs > *', (items) => items.map((item) => ({
      label: item.dataset.label,
      text: item.querySelector('.tab-title').textContent,
      tooltip: item.title,
      icon: item.querySelector('.tab-icon').textContent,
      role: item.getAttribute('role'),
      selected: item.getAttribute('aria-selected'),
      tabStop: item.tabIndex === 0,
    })));
  }

  tab(label) {
    return this.page.locator(`#tabs [data-label="${label}"]`);
  }

  // A tab's ✕, beside the tab list.
  closeOf(label) {
    return this.page.locator(`#tabCloses [data-label="${label}"]`);
  }

  chromeLogs() {
    return this.logs.filter((entry) => entry.text.startsWith(LOG_PREFIX)).map((entry) => entry.text);
  }

  // The calls an action made: without the reads of the tab list, of the
  // window's marker, and of the active tab's zoom that follow a change of tab.
  calls() {
    return this.bridge.calls.filter((c) => c.name !== 'chrome_tabs' && c.name !== 'chrome_window_marker' &&
      !(c.name === 'chrome_zoom' && c.args && c.args.action === 'get'));
  }
}

module.exports = { useChromeBar, THREE_TABS, LOG_PREFIX };
