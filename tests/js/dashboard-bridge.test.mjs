// Finding the command bridge, and the text of an error for the banner.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';

import { errMessage } from '../../frontend/dashboard/banner.js';
import { resolveBridgeInvoke } from '../../frontend/dashboard/bridge.js';

afterEach(() => {
  delete globalThis.__TALVIO__;
});

test('resolveBridgeInvoke prefers the current location, then the older one, else null', async () => {
  const current = { core: { invoke: async (name) => `core:${name}` }, invoke: async (name) => `old:${name}` };
  const cases = [
    [undefined, null],
    [{}, null],
    [{ core: {} }, null],
    [{ core: { invoke: 'not a function' } }, null],
    [{ invoke: async (name) => `old:${name}` }, 'old:x'],
    [current, 'core:x'],
  ];
  for (const [api, expected] of cases) {
    if (api === undefined) delete globalThis.__TALVIO__;
    else globalThis.__TALVIO__ = api;
    const invoke = resolveBridgeInvoke();
    assert.equal(invoke ? await invoke('x') : null, expected, JSON.stringify(api));
  }
});

test('errMessage', () => {
  const cases = [
    [new Error('boom'), 'boom'],
    ['window not found', 'window not found'],
    [{ message: '' }, '[object Object]'],
    [null, 'null'],
    [42, '42'],
  ];
  for (const [err, text] of cases) assert.equal(errMessage(err), text);
});
