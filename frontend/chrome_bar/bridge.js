// The bar's way to the program. The bar never shows an error: a failed call is
// logged and yields null, and the next read of the tabs catches up.
import { resolveBridgeInvoke } from '../dashboard/bridge.js';

export const LOG_PREFIX = 'Talvio chrome:';

export async function command(name, args) {
  const invoke = resolveBridgeInvoke();
  if (!invoke) return null;
  try {
    return await invoke(name, args);
  } catch (err) {
    console.error(LOG_PREFIX, name, err);
    return null;
  }
}

// The built-in operations on the bar's own window (minimize, toggleMaximize,
// close, startDragging).
export async function windowOp(name) {
  const ops = globalThis.__TALVIO__?.window;
  if (!ops || typeof ops[name] !== 'function') return null;
  try {
    return await ops[name]();
  } catch (err) {
    console.error(LOG_PREFIX, name, err);
    return null;
  }
}

// News the program sends this bar ("chrome-tabs", "chrome-key", "chrome-zoom").
export function listen(event, handler) {
  const events = globalThis.__TALVIO__?.event;
  if (typeof events?.listen === 'function') events.listen(event, handler);
}
