// Keys pressed anywhere in the window that the bar answers. The program takes
// every window key first (its shortcut table) and sends the bar the action
// for the few that need the bar: the address field and the find bar.
import { listen } from './bridge.js';
import { focusAddress, isTypingAddress, showActiveAddress } from './address.js';
import { openFind, stepFind } from './find.js';
import { readTabs } from './tab-reads.js';

const KEY_ACTIONS = {
  // The field takes the page's address as it is now, not as the last read
  // saw it, unless the person is typing in it.
  'focus-address': async () => {
    const typing = isTypingAddress() && document.hasFocus();
    await readTabs();
    if (!typing) showActiveAddress();
    focusAddress();
  },
  find: openFind,
  'find-next': () => stepFind('next'),
  'find-previous': () => stepFind('previous'),
};

export function wireKeys() {
  listen('chrome-key', ({ payload }) => {
    const act = payload && KEY_ACTIONS[payload.action];
    if (act) act();
  });
}
