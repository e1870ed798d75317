'use strict';
// The tabs of one custom-chrome window, behaving as the native tab commands do:
// labels w-tab-home-n / w-tab-site-n numbered from 1, a new tab becomes active,
// closing the active tab activates its left neighbour (or the new first tab),
// closing the last tab closes the window. A site tab's address is set at once,
// as if its page had loaded; a test changes titles and addresses directly.

const { BridgeError } = require('./fake-bridge');

function checkedWebAddress(url) {
  const text = typeof url === 'string' ? url.trim() : '';
  if (text === '') throw new BridgeError('No URL was provided.');
  let parsed;
  try {
    parsed = new URL(text);
  } catch (_) {
    throw new BridgeError('That is not a valid web address.');
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') {
    throw new BridgeError('Only http and https addresses can be opened.');
  }
  return parsed.href;
}

class FakeTabs {
  // tabs: [{ kind, title, url, active }], in strip order.
  constructor({ window = 'browser', tabs = [] } = {}) {
    this.window = window;
    this.tabs = [];
    this.activeLabel = '';
    this.nextNumber = 1;
    this.windowClosed = false;
    this.zooms = new Map();  // label → percent, for site tabs
    this.matches = {};       // text → how many matches the active page has
    this.search = { text: '', index: 0 };
    for (const tab of tabs) {
      const label = this.push(tab.kind, tab.title || '', tab.url || '');
      if (tab.active) this.activeLabel = label;
    }
  }

  push(kind, title, url) {
    const label = `${this.window}-tab-${kind}-${this.nextNumber++}`;
    this.tabs.push({ label, kind, title, url: kind === 'site' ? url : '' });
    return label;
  }

  entries() {
    return this.tabs.map((t) => ({ ...t, active: t.label === this.activeLabel }));
  }

  get(label) {
    return this.tabs.find((t) => t.label === label);
  }

  active() {
    return this.get(this.activeLabel) || null;
  }

  labels() {
    return this.tabs.map((t) => t.label);
  }

  requireWindow() {
    if (this.windowClosed) throw new BridgeError('not a Talvio top-bar window');
  }

  add(kind, url) {
    this.requireWindow();
    if (kind !== 'home' && kind !== 'site') throw new BridgeError('unknown tab kind');
    if (kind === 'site' && (url === undefined || url === null)) throw new BridgeError('no address');
    const address = kind === 'site' ? checkedWebAddress(url) : '';
    this.activeLabel = this.push(kind, '', address);
    return this.activeLabel;
  }

  activate(label) {
    this.requireWindow();
    if (!this.get(label)) throw new BridgeError('no such tab');
    this.activeLabel = label;
    return null;
  }

  close(label) {
    this.requireWindow();
    const index = this.tabs.findIndex((t) => t.label === label);
    if (index < 0) throw new BridgeError('no such tab');
    this.tabs.splice(index, 1);
    if (this.tabs.length === 0) {
      this.windowClosed = true;
      this.activeLabel = '';
    } else if (label === this.activeLabel) {
      this.activeLabel = this.tabs[Math.max(0, index - 1)].label;
    }
    return null;
  }

  siteNav(action, url) {
    this.requireWindow();
    const tab = this.active();
    if (!tab || tab.kind !== 'site') throw new BridgeError('the active tab is not a website');
    if (action === 'go') {
      tab.url = checkedWebAddress(url);
      tab.title = '';
    } else if (!['back', 'forward', 'reload'].includes(action)) {
      throw new BridgeError('unknown action');
    }
    return null;
  }

  // The zoom of the active site tab in percent, null when it cannot zoom.
  zoom(action) {
    this.requireWindow();
    const tab = this.active();
    if (!tab || tab.kind !== 'site') return null;
    const current = this.zooms.get(tab.label) || 100;
    const steps = [25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500];
    let next = current;
    if (action === 'in') next = steps.find((s) => s > current) || 500;
    else if (action === 'out') next = [...steps].reverse().find((s) => s < current) || 25;
    else if (action === 'reset') next = 100;
    else if (action !== 'get') throw new BridgeError('unknown zoom action');
    this.zooms.set(tab.label, next);
    return next;
  }

  find(action, text) {
    this.requireWindow();
    const value = typeof text === 'string' ? text : '';
    if (action === 'close' || value === '') {
      this.search = { text: '', index: 0 };
      return { index: 0, matches: 0 };
    }
    const matches = this.matches[value] || 0;
    const same = this.search.text === value && action !== 'find';
    let index = matches > 0 ? 1 : 0;
    if (same && matches > 0) {
      index = action === 'next' ? this.search.index % matches + 1
        : (this.search.index <= 1 ? matches : this.search.index - 1);
    }
    this.search = { text: value, index };
    return { index, matches };
  }

  // Answers the top bar's commands on `bridge` from this model.
  install(bridge) {
    const a = (args) => args || {};
    bridge.handle('chrome_tabs', () => {
      this.requireWindow();
      return this.entries();
    });
    bridge.handle('chrome_tab_new', (args) => this.add(a(args).kind, a(args).url));
    bridge.handle('chrome_tab_activate', (args) => this.activate(a(args).label));
    bridge.handle('chrome_tab_close', (args) => this.close(a(args).label));
    bridge.handle('chrome_site_nav', (args) => this.siteNav(a(args).action, a(args).url));
    bridge.handle('chrome_home', () => null);
    bridge.handle('chrome_zoom', (args) => this.zoom(a(args).action));
    bridge.handle('chrome_find', (args) => this.find(a(args).action, a(args).text));
    bridge.handle('open_panel', () => null);
    bridge.handle('chrome_window_marker', () => this.marker ?? null);
    bridge.handle('chrome_add_account', () => {
      if (!this.window.startsWith('tool-')) throw new BridgeError("This is not a tool's window.");
      return null;
    });
    return this;
  }
}

module.exports = { FakeTabs };
