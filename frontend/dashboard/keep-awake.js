// Tools whose windows stay awake while nobody looks at them: the person's
// choice, kept in the app state under `keepAwake` (tool id -> true) and read
// by the native side when an unseen window is due to sleep. A state without
// the key keeps no tool awake. No DOM here.
import { saveState } from './save.js';
import { appState } from './state.js';
import { isPlainObject } from './text.js';

export const KEEP_AWAKE_KEY = 'keepAwake';

function keptList(state) {
  const kept = state[KEEP_AWAKE_KEY];
  return isPlainObject(kept) ? kept : null;
}

export function isKeptAwake(toolId, state = appState) {
  const kept = keptList(state);
  return typeof toolId === 'string' && toolId !== '' && kept !== null && Object.hasOwn(kept, toolId) &&
    kept[toolId] === true;
}

export function setKeptAwake(toolId, on, { state = appState, save = saveState } = {}) {
  if (typeof toolId !== 'string' || toolId === '' || isKeptAwake(toolId, state) === on) return;
  let kept = keptList(state);
  if (!kept) {
    kept = {};
    state[KEEP_AWAKE_KEY] = kept;
  }
  if (on) {
    // An own member whatever the id is named ("__proto__" included).
    Object.defineProperty(kept, toolId, { value: true, enumerable: true, writable: true, configurable: true });
  } else {
    delete kept[toolId];
  }
  save();
}
