"use strict";
// The state file as the pages reach it, for tests that set up saved state.
const assert = require("node:assert/strict");

// A save as the pages make one, from the main page: read, change, write with
// the text read (again when another window saved meanwhile). `change` is the
// text of a function that changes the parsed document.
async function saveState(app, change) {
  const result = await app.eval("main", `
    const invoke = window.__TALVIO__.core.invoke;
    for (let tries = 0; tries < 10; tries++) {
      const text = await invoke('store_read');
      const doc = JSON.parse(text);
      (${change})(doc);
      try {
        await invoke('store_write', { contents: JSON.stringify(doc), expected: text });
        return true;
      } catch (e) {
        if (!String(e).includes('changed since it was read')) return String(e);
      }
    }
    return 'kept being refused';`);
  assert.equal(result, true);
}

module.exports = { saveState };
