'use strict';
// The program's windows as the dashboard sees them: opening tool windows and
// the browser window, listing the switchable ones and bringing one forward.
// Like the program, it sends "windows-changed" news to the page it is wired
// to (tellPage) when a window opens or closes.

const TITLE_PREFIX = 'Talvio — ';

function compareBytes(a, b) {
  return Buffer.compare(Buffer.from(a), Buffer.from(b));
}

class FakeWindows {
  constructor() {
    this.windows = new Map(); // label -> { title, tabs }
    this.focused = null;
    this.panels = [];
    this.news = 0;
    this.tell = () => {};
  }

  // Sends the news to `page` through `bridge` from now on.
  tellPage(bridge, page) {
    this.tell = () => {
      this.news += 1;
      bridge.emit(page, 'windows-changed', {}).catch(() => {}); // a page already closed hears nothing
    };
    return this;
  }

  openTool(tool) {
    if (!tool || ['id', 'name', 'url'].some((k) => typeof tool[k] !== 'string')) {
      throw 'tool: expected an object with string members id, name and url';
    }
    const label = 'tool-' + tool.id;
    if (!this.windows.has(label)) {
      this.windows.set(label, { title: TITLE_PREFIX + tool.name, tabs: [tool.url] });
      this.tell();
    }
    // As the program keeps it for the window's top bar and its lists.
    if (typeof tool.marker === 'string') this.windows.get(label).marker = tool.marker;
    this.focused = label;
    return null;
  }

  openBrowser(url) {
    if (typeof url !== 'string' || url.trim() === '') throw 'No URL was provided.';
    const opened = !this.windows.has('browser');
    const browser = this.windows.get('browser') || { title: 'Talvio', tabs: [] };
    browser.tabs.push(url);
    this.windows.set('browser', browser);
    if (opened) this.tell();
    this.focused = 'browser';
    return null;
  }

  // What an open window is doing ("idle", "working", "done") and its front
  // tab's title, as the program lists them; news follows, as it does there.
  setActivity(label, { activity, title } = {}) {
    const w = this.windows.get(label);
    if (!w) throw new Error('no window ' + label);
    if (activity !== undefined) w.activity = activity;
    if (title !== undefined) w.frontTitle = title;
    this.tell();
  }

  close(label) {
    if (this.windows.delete(label)) this.tell();
  }

  list() {
    const entries = [];
    const withActivity = (entry, w) => ({
      ...entry,
      ...(w.activity !== undefined && { activity: w.activity }),
      ...(w.frontTitle !== undefined && { title: w.frontTitle }),
      ...(w.marker && { marker: w.marker }),
    });
    for (const [label, w] of this.windows) {
      if (label === 'browser') entries.push(withActivity({ label, displayName: 'Browser', kind: 'browser' }, w));
      else if (label.startsWith('tool-')) {
        const displayName = w.title.startsWith(TITLE_PREFIX) ? w.title.slice(TITLE_PREFIX.length) : label.slice(5);
        entries.push(withActivity({ label, displayName, kind: 'tool' }, w));
      }
    }
    return entries.sort((a, b) => compareBytes(a.label, b.label));
  }

  focus(label) {
    if (typeof label !== 'string' || (label !== 'browser' && !label.startsWith('tool-'))) {
      throw 'not a switchable window';
    }
    if (!this.windows.has(label)) throw 'window not found';
    this.focused = label;
    return null;
  }

  install(bridge) {
    bridge.handle('open_tool_window', (args) => this.openTool(args && args.tool));
    bridge.handle('open_browser', (args) => this.openBrowser(args && args.url));
    bridge.handle('list_open_windows', () => this.list());
    bridge.handle('focus_window', (args) => this.focus(args && args.label));
    bridge.handle('open_panel', (args) => {
      this.panels.push(args);
      return null;
    });
    return this;
  }
}

module.exports = { FakeWindows, TITLE_PREFIX };
