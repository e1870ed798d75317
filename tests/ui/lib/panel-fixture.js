'use strict';
// Opens panel.html as the panel window's page against a fake state file, fake
// windows and two fake rate services. The rate services are the real addresses
// from the page's settings, answered by routing; no host but 127.0.0.1
// resolves, so nothing else leaves the machine. Timers run on a paused fake
// clock: debounces, the undo bar and the refresh tick move only on tick().

const { before } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { useServedBrowser } = require('./browser');
const { FRONTEND_ROOT } = require('./static-server');
const { allowedCalls } = require('./allowed-calls');
const { FakeBridge } = require('./fake-bridge');
const { FakeStore } = require('./fake-store');
const { FakeWindows } = require('./fake-windows');
const { waitFor } = require('./harness');

// 10 March 2026, 12:00 UTC.
const START_TIME = Date.UTC(2026, 2, 10, 12, 0, 0);
const PANEL_SIZES = { notes: [380, 580], fx: [380, 440], windows: [380, 360] };
const PANEL_CALLS = allowedCalls('panel');

// A rate service: answers with `reply` ({ status, json } or { abort: true }),
// counting requests.
class FakeRateService {
  constructor(url) {
    this.url = url;
    this.requests = 0;
    this.pending = 0; // requests whose answer the page has not finished reading
    this.reply = { abort: true };
  }

  answer(json, status = 200) {
    this.reply = { status, json };
    return this;
  }

  fail() {
    this.reply = { abort: true };
    return this;
  }

  async serve(route) {
    this.requests++;
    const reply = this.reply;
    if (reply.abort) return route.abort('connectionrefused');
    const body = typeof reply.json === 'string' ? reply.json : JSON.stringify(reply.json);
    return route.fulfill({
      status: reply.status,
      contentType: 'application/json',
      headers: { 'Access-Control-Allow-Origin': '*' },
      body,
    });
  }
}

function erApiAnswer(rates, { updated = START_TIME - 3600e3, next = START_TIME + 20 * 3600e3 } = {}) {
  return {
    result: 'success',
    base_code: 'USD',
    time_last_update_unix: Math.floor(updated / 1000),
    time_next_update_unix: Math.floor(next / 1000),
    rates: { USD: 1, ...rates },
  };
}

function frankfurterAnswer(rates, date = '2026-03-09') {
  return Object.entries(rates).map(([quote, rate]) => ({ date, base: 'USD', quote, rate }));
}

function usePanel() {
  const env = useServedBrowser();
  before(async () => {
    env.settings = await import(pathToFileURL(path.join(FRONTEND_ROOT, 'panel', 'settings.js')).href);
  });

  // options: store (FakeStore), local (safety copy text), kind, from,
  // withBridge, windows (FakeWindows), time (the clock's start).
  return async function openPanel(t, options = {}) {
    const {
      store = new FakeStore(),
      local,
      kind = 'notes',
      from = 'main',
      withBridge = true,
      windows = new FakeWindows(),
      time = START_TIME,
      allowErrors = false,
      scale = 1, // 1.5: the window's size drawn at 150 %, so 1.5 times fewer page pixels
    } = options;
    const bridge = new FakeBridge();
    store.install(bridge);
    windows.install(bridge);
    const closes = [];
    bridge.handle('close_panel', () => {
      closes.push(true);
      return null;
    });
    const [width, height] = (PANEL_SIZES[kind] || PANEL_SIZES.notes).map((px) => Math.round(px / scale));
    const context = await env.browser.newContext({
      viewport: { width, height }, deviceScaleFactor: scale, locale: 'en-US', timezoneId: 'UTC',
    });
    const rates = {
      erApi: new FakeRateService(env.settings.ER_API_URL),
      frankfurter: new FakeRateService(env.settings.FRANKFURTER_URL),
    };
    for (const service of Object.values(rates)) {
      await context.route(service.url, (route) => {
        service.pending++;
        return service.serve(route);
      });
    }
    const done = (request) => {
      for (const service of Object.values(rates)) if (request.url() === service.url) service.pending--;
    };
    context.on('requestfinished', done);
    context.on('requestfailed', done);
    const outside = [];
    context.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(env.server.url) && url !== rates.erApi.url && url !== rates.frankfurter.url) outside.push(url);
    });
    const page = await context.newPage();
    const panel = new Panel({ env, context, page, bridge, store, windows, rates, closes, outside });
    if (local !== undefined) await panel.seedLocalCopy(local);
    await page.clock.install({ time });
    await page.clock.pauseAt(time + 1000);
    if (withBridge) await bridge.attach(page);
    windows.tellPage(bridge, page);
    t.after(async () => {
      await context.close();
      if (!allowErrors) assert.deepEqual(panel.errors.map(String), [], 'uncaught errors in the page');
      assert.deepEqual(panel.outside, [], 'requests that left the machine');
      const stray = bridge.names().filter((name) => !PANEL_CALLS.has(name));
      assert.deepEqual(stray, [], 'calls the panel may not make');
    });
    if (options.beforeLoad) await options.beforeLoad(panel);
    await page.goto(new URL(`panel.html?kind=${encodeURIComponent(kind)}&from=${encodeURIComponent(from)}`, env.server.url).href);
    await panel.settle();
    return panel;
  };
}

class Panel {
  constructor(parts) {
    Object.assign(this, parts);
    this.logs = [];
    this.errors = [];
    this.page.on('console', (m) => {
      if (new URL(m.location().url || 'about:blank').pathname === '/favicon.ico') return;
      this.logs.push({ type: m.type(), text: m.text() });
    });
    this.page.on('pageerror', (e) => this.errors.push(e));
  }

  async seedLocalCopy(text) {
    await this.page.goto(new URL('fonts/fonts.css', this.env.server.url).href);
    await this.page.evaluate((value) => localStorage.setItem('talvioState', value), text);
  }

  // Waits until every command and every rate request the page made is answered
  // and acted on (two quiet looks in a row, since an answer can cause a call).
  async settle(timeout = 5000) {
    const deadline = Date.now() + timeout;
    let quiet = 0;
    while (quiet < 2) {
      if (Date.now() > deadline) throw new Error('panel: the page did not settle');
      await this.bridge.idle(this.page, { timeout });
      await this.page.clock.runFor(0);
      const before = this.bridge.calls.length;
      await new Promise((r) => setTimeout(r, 15));
      const busy = this.ratesPending() > 0 || this.bridge.calls.length !== before;
      quiet = busy ? 0 : quiet + 1;
    }
    await this.bridge.idle(this.page, { timeout });
  }

  ratesPending() {
    return this.rates.erApi.pending + this.rates.frankfurter.pending;
  }

  async tick(ms) {
    await this.page.clock.runFor(ms);
    await this.settle();
  }

  async act(action) {
    await action(this.page);
    await this.settle();
  }

  async show(kind, from) {
    await this.bridge.emit(this.page, 'panel-show', { kind, from });
    await this.settle();
  }

  async hidden() {
    await this.bridge.emit(this.page, 'panel-hidden', null);
    await this.settle();
  }

  state() {
    return this.store.json();
  }

  panelLogs() {
    return this.logs.filter((l) => l.text.startsWith('Talvio panel: ')).map((l) => l.text);
  }

  visibleView() {
    return this.page.evaluate(() =>
      ['notesView', 'fxView', 'windowsView'].filter((id) => !document.getElementById(id).hidden));
  }

  // Drawn note rows, top to bottom: { title, untitled, date, preview }.
  noteRows() {
    return this.page.$$eval('#notesItems .note-row', (rows) => rows.map((r) => ({
      title: r.querySelector('.note-row-title').textContent,
      untitled: r.querySelector('.note-row-title').classList.contains('untitled'),
      date: r.querySelector('.note-row-meta strong').textContent,
      preview: r.querySelector('.note-row-preview').textContent,
    })));
  }

  text(selector) {
    return this.page.evaluate((s) => {
      const node = document.querySelector(s);
      return node ? node.textContent : null;
    }, selector);
  }

  fxShown() {
    return this.page.evaluate(() => {
      const t = (id) => document.getElementById(id).textContent;
      return {
        label: t('fxLabel'),
        result: t('fxResult'),
        code: t('fxResultCode'),
        rateLine: t('fxRateLine'),
        asOf: t('fxAsOf'),
        credit: document.getElementById('fxCredit').hidden ? null : t('fxCredit'),
        from: document.querySelector('#fxFromBtn .fx-code').textContent,
        to: document.querySelector('#fxToBtn .fx-code').textContent,
      };
    });
  }
}

module.exports = {
  usePanel, Panel, FakeStore, FakeWindows, FakeRateService, erApiAnswer, frankfurterAnswer, START_TIME, waitFor,
};
