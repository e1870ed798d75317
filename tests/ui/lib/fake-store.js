'use strict';
// The app state file behind store_read / store_write, with the program's
// rules: the contents must be JSON app state (an object whose `favorites` is
// an object), and a write that names the text it read (`expected`) is refused
// when the file changed since.

const CHANGED = 'store_write refused: the state file changed since it was read';
const NOT_APP_STATE = 'store_write refused: contents do not look like app state (missing/invalid "favorites")';

const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

class FakeStore {
  // text: the file's contents, or null when there is no file yet.
  constructor({ text = null } = {}) {
    this.text = text;
    this.writes = [];
    this.refusals = [];
  }

  static holding(state) {
    return new FakeStore({ text: JSON.stringify(state) });
  }

  read() {
    return this.text ?? '';
  }

  write(args) {
    if (!isPlain(args) || typeof args.contents !== 'string') throw 'store_write: missing "contents"';
    let parsed;
    try {
      parsed = JSON.parse(args.contents);
    } catch (err) {
      throw `store_write refused: contents are not valid JSON (${err.message})`;
    }
    if (!isPlain(parsed) || !isPlain(parsed.favorites)) {
      this.refusals.push(NOT_APP_STATE);
      throw NOT_APP_STATE;
    }
    if (typeof args.expected === 'string' && args.expected !== this.read()) {
      this.refusals.push(CHANGED);
      throw CHANGED;
    }
    this.text = args.contents;
    this.writes.push(args.contents);
    return null;
  }

  // The stored document, parsed (null without a file).
  json() {
    return this.text === null ? null : JSON.parse(this.text);
  }

  install(bridge) {
    bridge.handle('store_read', () => this.read());
    bridge.handle('store_write', (args) => this.write(args));
    return this;
  }
}

module.exports = { FakeStore, STATE_CHANGED_REFUSAL: CHANGED };
