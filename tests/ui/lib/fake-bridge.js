'use strict';
// A stand-in for the program's command bridge. The page sees the same API as
// inside the program (window.__TALVIO__.core.invoke, .invoke, .event.listen and
// .window.*); every call travels to this Node object, which records it and
// answers from a handler table the test fills, so a test can both drive the
// page's world and inspect everything the page asked for.

const BINDING = '__talvioFakeBridge';
const EMIT = '__talvioFakeBridgeEmit';
const COUNTS = '__talvioFakeBridgeCounts';

// The built-in window operations a page may use; they answer from `windowState`.
const WINDOW_OPERATIONS = ['minimize', 'toggleMaximize', 'close', 'startDragging', 'isMaximized'];

// Runs in the page before any of its scripts.
function installInPage({ binding, emit, counts: countsName, windowOperations }) {
  const send = window[binding];
  const counts = { sent: 0, answered: 0 };
  Object.defineProperty(window, countsName, { get: () => ({ ...counts }) });
  const call = (name, args) => {
    counts.sent += 1;
    return send(name, args === undefined ? null : args).then((answer) => {
      counts.answered += 1;
      return answer.ok ? answer.value : Promise.reject(answer.error);
    });
  };

  const listeners = new Map();
  const listen = (event, handler) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (message) => handler(message);
    listeners.get(event).add(entry);
    return () => listeners.get(event).delete(entry);
  };
  Object.defineProperty(window, emit, {
    value: (event, payload) => {
      for (const entry of [...(listeners.get(event) || [])]) entry({ event, payload });
    },
  });

  const invoke = (name, args) => call(name, args);
  const windowApi = {};
  for (const op of windowOperations) windowApi[op] = () => call('window.' + op);
  window.__TALVIO__ = { core: { invoke }, invoke, event: { listen }, window: windowApi };
}

// Thrown by a handler to reject the page's promise with exactly this text.
class BridgeError extends Error {}

function errorText(err) {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

class FakeBridge {
  constructor() {
    this.handlers = new Map();
    this.scripted = new Map();
    this.calls = [];
    this.windowState = { maximized: false, minimized: false, closed: false };
    this.installWindowOperations();
  }

  // handler(args, bridge) returns the result (or a promise of it); throwing a
  // string or an Error rejects the page's call with that text.
  handle(name, handler) {
    this.handlers.set(name, handler);
    return this;
  }

  // The next calls of `name` answer with these outcomes, in order, before the
  // handler is asked: { value } resolves, { error } rejects.
  script(name, ...outcomes) {
    const queue = this.scripted.get(name) || [];
    queue.push(...outcomes);
    this.scripted.set(name, queue);
    return this;
  }

  rejectNext(name, error) {
    return this.script(name, { error });
  }

  callsOf(name) {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  countOf(name) {
    return this.calls.filter((c) => c.name === name).length;
  }

  names() {
    return [...new Set(this.calls.map((c) => c.name))];
  }

  clearCalls() {
    this.calls.length = 0;
  }

  async dispatch(name, args) {
    this.calls.push({ name, args });
    const queue = this.scripted.get(name);
    if (queue && queue.length) {
      const outcome = queue.shift();
      return 'error' in outcome
        ? { ok: false, error: errorText(outcome.error) }
        : { ok: true, value: outcome.value === undefined ? null : outcome.value };
    }
    const handler = this.handlers.get(name);
    if (!handler) return { ok: false, error: `${name}: not allowed` };
    try {
      const value = await handler(args, this);
      return { ok: true, value: value === undefined ? null : value };
    } catch (err) {
      return { ok: false, error: errorText(err) };
    }
  }

  installWindowOperations() {
    const state = this.windowState;
    this.handle('window.minimize', () => { state.minimized = true; });
    this.handle('window.toggleMaximize', () => { state.maximized = !state.maximized; });
    this.handle('window.close', () => { state.closed = true; });
    this.handle('window.startDragging', () => null);
    this.handle('window.isMaximized', () => state.maximized);
  }

  // Wires the bridge into a page or a browser context; call before navigating.
  async attach(target) {
    await target.exposeBinding(BINDING, (_source, name, args) => this.dispatch(name, args));
    await target.addInitScript(installInPage, {
      binding: BINDING,
      emit: EMIT,
      counts: COUNTS,
      windowOperations: WINDOW_OPERATIONS,
    });
  }

  // Resolves once every call the page has made has been answered and the page
  // has run what it does with the answers (that runs in the same task).
  async idle(page, { timeout = 5000 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const counts = await page.evaluate((name) => window[name], COUNTS);
      if (!counts || counts.answered === counts.sent) return; // no bridge in this page
      if (Date.now() > deadline) {
        throw new Error(`fake bridge: ${counts.sent - counts.answered} call(s) unanswered`);
      }
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }

  // Delivers a native event to the page's listeners.
  async emit(page, event, payload) {
    await page.evaluate(([name, event, payload]) => window[name](event, payload), [EMIT, event, payload]);
  }
}

module.exports = { FakeBridge, BridgeError, WINDOW_OPERATIONS };
