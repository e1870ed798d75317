// The person's choices about notices when a tool finishes, kept in the app
// state and read by the native side when a tab's answer is done. No DOM here.
//
// `notifyWhenDone`: an object, tool id -> true or false. Tools and agents go
// by the id their window does ("tool-" + id; the record's `id`, else its
// slugged name); an own link by the `id` its row entry carries (a slug of its
// name and five random characters, as "my-notes-k3x9q"), which the program
// gives a browser tab whose address has the link's origin. A missing member
// means the default: on for tools and agents, off for own links. Both
// answers are stored, since the default differs by kind.
//
// `doNotDisturb`: true keeps the marks but sends no notice and sets no
// urgency; a missing key or any other value is off.
//
// A state without these keys means the defaults; nothing migrates.
import { opensToolWindow, toolWindowId } from './launch.js';
import { saveState } from './save.js';
import { appState } from './state.js';
import { isPlainObject } from './text.js';

export const NOTIFY_WHEN_DONE_KEY = 'notifyWhenDone';
export const DO_NOT_DISTURB_KEY = 'doNotDisturb';

// The id a record's choice is stored under (tools, agents and own links alike).
export function noticeId(record) {
  return toolWindowId(record);
}

// On by default for what opens in a window of its own, off for own links.
export function notifiesByDefault(record) {
  return opensToolWindow(record);
}

function choices(state) {
  const chosen = state[NOTIFY_WHEN_DONE_KEY];
  return isPlainObject(chosen) ? chosen : null;
}

export function notifiesWhenDone(record, state = appState) {
  const id = noticeId(record);
  const chosen = choices(state);
  if (id !== '' && chosen !== null && Object.hasOwn(chosen, id) && typeof chosen[id] === 'boolean') return chosen[id];
  return notifiesByDefault(record);
}

export function setNotifiesWhenDone(record, on, { state = appState, save = saveState } = {}) {
  const id = noticeId(record);
  if (id === '' || typeof on !== 'boolean' || notifiesWhenDone(record, state) === on) return;
  let chosen = choices(state);
  if (!chosen) {
    chosen = {};
    state[NOTIFY_WHEN_DONE_KEY] = chosen;
  }
  // An own member whatever the id is named ("__proto__" included).
  Object.defineProperty(chosen, id, { value: on, enumerable: true, writable: true, configurable: true });
  save();
}

export function doNotDisturb(state = appState) {
  return state[DO_NOT_DISTURB_KEY] === true;
}

export function setDoNotDisturb(on, { state = appState, save = saveState } = {}) {
  if (typeof on !== 'boolean' || doNotDisturb(state) === on) return;
  state[DO_NOT_DISTURB_KEY] = on;
  save();
}
