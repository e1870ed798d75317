'use strict';
// Opens index.html (the dashboard) against a fake state file and fake windows.
// One browser per test file; each test gets a fresh context (fresh local
// storage). No host but 127.0.0.1 resolves, so requests that leave the static
// server fail at once; they are recorded, so a test sees every one the page tried.

const assert = require('node:assert/strict');
const { useServedBrowser } = require('./browser');
const { allowedCalls } = require('./allowed-calls');
const { FakeBridge } = require('./fake-bridge');
const { FakeStore } = require('./fake-store');
const { FakeWindows } = require('./fake-windows');
const { FakeReach } = require('./fake-reach');
const { waitFor } = require('./harness');

const DASHBOARD_CALLS = allowedCalls('dashboard');

// fileDefaults.pages: 'sources' for a test file that calls into the page's
// modules throughout (the shipped bundle has no module to import).
function useDashboard(fileDefaults = {}) {
  const env = useServedBrowser();

  // options: store (FakeStore; default: no file), local (text for the local
  // safety copy), withBridge, viewport, scale, ready (wait for the panels, default true).
  return async function openDashboard(t, options = {}) {
    const {
      store = new FakeStore(),
      local,
      withBridge = true,
      viewport = { width: 1440, height: 900 },
      scale = 1, // device pixels per page pixel: 1.5 draws the page at 150 %
      ready = true,
      readyTimeout = 5000,
      allowErrors = false,
      initScript = null, // runs in the page before its own scripts (measurements)
      beforeLoad = null, // async (context): routes to set up before the page's first request
      handlers = {}, // command name -> handler, in place before the page's first call
      // A fresh state shows the welcome dialog over the page; tests about other
      // things keep it out of sight without touching the state.
      showWelcome = false,
      // 'sources' serves the module files instead of the shipped bundle, for
      // tests that call into a module of the page.
      pages = fileDefaults.pages ?? 'shipped',
    } = options;
    const server = pages === 'sources' ? env.sourceServer : env.server;
    const bridge = new FakeBridge();
    store.install(bridge);
    const reach = new FakeReach().install(bridge);
    for (const [name, handler] of Object.entries(handlers)) bridge.handle(name, handler);
    const windows = new FakeWindows().install(bridge);
    const context = await env.browser.newContext({ viewport, deviceScaleFactor: scale });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    const outside = [];
    context.on('request', (request) => {
      if (!request.url().startsWith(server.url)) outside.push(request.url());
    });
    // Toasts live under two seconds: every one shown is noted as it appears.
    await context.addInitScript(() => {
      const seen = [];
      Object.defineProperty(window, '__seenToasts', { value: seen });
      new MutationObserver((records) => {
        for (const r of records) {
          for (const n of r.addedNodes) if (n.classList && n.classList.contains('talvio-toast')) seen.push(n.textContent);
        }
      }).observe(document, { childList: true, subtree: true });
    });
    if (!showWelcome) {
      await context.addInitScript(() => {
        document.addEventListener('DOMContentLoaded', () => {
          const style = document.createElement('style');
          style.textContent = '#welcomeModal { display: none !important; }';
          document.head.appendChild(style);
        });
      });
    }
    if (initScript) await context.addInitScript(initScript);
    if (beforeLoad) await beforeLoad(context);
    const page = await context.newPage();
    const dash = new Dashboard({ env, server, context, page, bridge, store, windows, reach, outside });
    if (local !== undefined) await dash.seedLocalCopy(local);
    if (withBridge) await bridge.attach(page);
    windows.tellPage(bridge, page);
    await page.goto(new URL('index.html', server.url).href);
    t.after(async () => {
      await context.close();
      if (!allowErrors) assert.deepEqual(dash.errors.map(String), [], 'uncaught errors in the page');
      const stray = bridge.names().filter((name) => !DASHBOARD_CALLS.has(name));
      assert.deepEqual(stray, [], 'calls the dashboard may not make');
    });
    if (ready) await dash.ready(readyTimeout);
    return dash;
  };
}

class Dashboard {
  constructor({ env, server = env.server, context, page, bridge, store, windows, reach, outside }) {
    Object.assign(this, { env, server, context, page, bridge, store, windows, reach, outside });
    this.logs = [];
    this.errors = [];
    this.dialogs = [];
    this.answers = [];
    this.opened = [];
    page.on('console', (m) => this.logs.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => this.errors.push(e));
    page.on('dialog', (dialog) => this.onDialog(dialog));
    context.on('page', (p) => this.opened.push(p.url()));
  }

  // Fills the page's local storage before the dashboard first loads.
  async seedLocalCopy(text) {
    const page = this.page;
    await page.goto(new URL('favicons/index.json', this.server.url).href);
    await page.evaluate((value) => localStorage.setItem('talvioState', value), text);
  }

  // answers: { value } accepts (a prompt with that text), { dismiss: true } cancels.
  answer(...answers) {
    this.answers.push(...answers);
    return this;
  }

  async onDialog(dialog) {
    this.dialogs.push({ type: dialog.type(), message: dialog.message(), initial: dialog.defaultValue() });
    const next = this.answers.shift();
    if (!next || next.dismiss) await dialog.dismiss();
    else await dialog.accept(next.value);
  }

  async ready(timeout = 5000) {
    await waitFor(
      () => this.page.evaluate(() =>
        document.querySelector('#categoriesContainer > *') || document.getElementById('talvio-dashboard-error')),
      { what: 'the dashboard to draw its panels', timeout },
    );
    await this.settle(timeout);
  }

  // Waits until every command the page sent is answered and acted on.
  async settle(timeout = 5000) {
    await this.bridge.idle(this.page, { timeout });
    await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await this.bridge.idle(this.page, { timeout });
  }

  async act(action) {
    await action(this.page);
    await this.settle();
  }

  state() {
    return this.store.json();
  }

  localCopy() {
    return this.page.evaluate(() => localStorage.getItem('talvioState'));
  }

  // Drawn rows of a side: { id, ghost, name, slots: [name or null] }.
  rows(side) {
    const sel = side === 'left' ? '#categoriesContainer > .category-section' : '#favoritesContainer > .favorite-category-section';
    return this.page.$$eval(sel, (sections, side) => sections.map((s) => {
      const nameSel = side === 'left' ? '.category-name-text' : '.favorite-category-name';
      const slotSel = side === 'left' ? '.tools-grid > *' : '.favorite-slots > *';
      return {
        id: s.dataset.rowId || null,
        ghost: s.classList.contains('row-ghost'),
        name: s.querySelector(nameSel).textContent,
        slots: [...s.querySelectorAll(slotSel)].map((slot) => {
          const name = slot.querySelector('.tool-name, .favorite-name');
          return name ? name.textContent : null;
        }),
      };
    }), side);
  }

  section(side, index) {
    const sel = side === 'left' ? '#categoriesContainer > .category-section' : '#favoritesContainer > .favorite-category-section';
    return this.page.locator(sel).nth(index);
  }

  slot(side, rowIndex, slotIndex) {
    const grid = side === 'left' ? '.tools-grid > *' : '.favorite-slots > *';
    return this.section(side, rowIndex).locator(grid).nth(slotIndex);
  }

  menuItems() {
    return this.page.$$eval('#contextMenu.show .context-menu-item', (items) =>
      items.map((i) => i.textContent));
  }

  async chooseMenu(label) {
    await this.act((page) => page.locator('#contextMenu .context-menu-item', { hasText: label }).click());
  }

  banner() {
    return this.page.evaluate(() => document.getElementById('talvio-dashboard-error')?.textContent ?? null);
  }

  // Every toast shown so far, oldest first.
  toasts() {
    return this.page.evaluate(() => [...window.__seenToasts]);
  }
}

module.exports = { useDashboard, Dashboard, FakeStore };
