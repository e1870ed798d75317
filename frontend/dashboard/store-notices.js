// What the dashboard tells the person about the saved state itself: that it
// cannot be read (for as long as that lasts), that a file it could not use was
// kept aside, that backups cannot be kept. Each notice is one line of plain
// text in a strip at the top of the page, shown once and closed by a click.
// And when the state was replaced as a whole (a restore, an import), the page
// starts again from it, as every other page holding it does.
import { refreshCurrentView } from './views.js';

export const UNREADABLE_TEXT = "Talvio can't read its saved state; your changes are kept in this window until it can.";

export function brokenKeptText(name) {
  return `Talvio found saved state it could not use and kept it as ${name} in its store folder.`;
}

export function backupProblemText(reason) {
  return `Talvio can't keep backups of your saved state: ${reason}`;
}

const STRIP_ID = 'storeNotices';
const said = new Set(); // keys of notices this page has shown

function strip() {
  let el = document.getElementById(STRIP_ID);
  if (!el) {
    el = document.createElement('div');
    el.id = STRIP_ID;
    el.className = 'store-notices';
    document.body.appendChild(el);
  }
  return el;
}

function noticeFor(key) {
  return document.getElementById(STRIP_ID)?.querySelector(`[data-key="${CSS.escape(key)}"]`) ?? null;
}

// Shows `text` under `key` unless this page has shown that key before.
export function showNotice(key, text, kind = 'info') {
  if (said.has(key)) return;
  said.add(key);
  const el = document.createElement('div');
  el.className = `store-notice store-notice-${kind}`;
  el.dataset.key = key;
  el.setAttribute('role', kind === 'alert' ? 'alert' : 'status');
  el.title = 'Click to dismiss';
  el.textContent = text;
  el.addEventListener('click', () => el.remove());
  strip().appendChild(el);
}

export function hideNotice(key) {
  noticeFor(key)?.remove();
  said.delete(key);
}

// From the save protocol: the store has failed to read pass after pass, or reads again.
export function onUnreadable(unreadable) {
  if (unreadable) showNotice('unreadable', UNREADABLE_TEXT, 'alert');
  else hideNotice('unreadable');
}

// The first pass that read the store again merged in what it held meanwhile
// (for a page that started without it, everything): show it.
export function onReadAgain() {
  refreshCurrentView();
}

// "store-notice" from the program: { brokenKept } or { backupProblem }.
export function onStoreNotice(payload) {
  if (typeof payload?.brokenKept === 'string' && payload.brokenKept !== '') {
    showNotice('broken:' + payload.brokenKept, brokenKeptText(payload.brokenKept));
  }
  if (typeof payload?.backupProblem === 'string' && payload.backupProblem !== '') {
    showNotice('backups', backupProblemText(payload.backupProblem));
  }
}

export function listenForStoreNotices(events = globalThis.__TALVIO__?.event, reload = () => location.reload()) {
  if (typeof events?.listen !== 'function') return;
  events.listen('store-notice', (message) => onStoreNotice(message?.payload));
  events.listen('store-replaced', () => reload());
}
