// The tab strip: one element per tab, in the window's order. A click on a tab
// behind brings it forward, its ✕ closes it, the menu key or a right click
// opens the tab menu.
import { activityMark, activityOf, activityWords, spokenState } from '../activity.js';
import { command } from './bridge.js';
import { currentTabs, isAsleep, shownTitle, text } from './tab-list.js';
import { openTabMenu } from './tab-menu.js';
import { thenReadTabs } from './tab-reads.js';

const strip = document.getElementById('tabs');

function selectTab(label, isActive) {
  if (isActive) return;
  thenReadTabs(command('chrome_tab_activate', { label }));
}

function closeTab(label) {
  thenReadTabs(command('chrome_tab_close', { label }));
}

export function drawStrip() {
  const focused = strip.contains(document.activeElement) ? document.activeElement : null;
  const refocus = focused && focused.closest('.tab') && {
    label: focused.closest('.tab').dataset.label,
    onClose: focused.classList.contains('tab-close'),
  };
  const items = currentTabs().filter((tab) => tab && typeof tab === 'object').map(buildTab);
  strip.replaceChildren(...items);
  if (refocus) restoreFocus(items, refocus);
}

// A redraw keeps the keyboard on the tab it was on.
function restoreFocus(items, { label, onClose }) {
  const item = items.find((node) => node.dataset.label === label);
  if (!item) return;
  (onClose ? item.querySelector('.tab-close') : item).focus();
}

function closeButton(label) {
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'tab-close';
  close.title = 'Close tab';
  close.setAttribute('aria-label', 'Close tab');
  close.textContent = '✕';
  close.addEventListener('click', (event) => {
    event.stopPropagation();
    closeTab(label);
  });
  return close;
}

function buildTab(tab) {
  const label = text(tab.label);
  const isActive = tab.active === true;
  const title = shownTitle(tab);
  const asleep = isAsleep(tab);

  const item = document.createElement('div');
  item.className = 'tab' + (isActive ? ' active' : '') + (asleep ? ' asleep' : '');
  item.setAttribute('role', 'tab');
  item.setAttribute('aria-selected', String(isActive));
  item.tabIndex = 0;
  const activity = tab.kind === 'site' ? activityOf(tab) : 'idle';
  const state = asleep ? 'asleep' : activityWords(activity);
  item.title = state ? `${title} — ${state}` : title;
  item.dataset.label = label;

  const icon = document.createElement('span');
  icon.className = 'tab-icon';
  icon.setAttribute('aria-hidden', 'true');
  icon.textContent = tab.kind === 'home' ? '⌂' : asleep ? '☾' : '◉';

  const name = document.createElement('span');
  name.className = 'tab-title';
  name.textContent = title;

  // A working tab shows a small turning ring in place of its icon, a finished one a dot.
  item.append(activityMark(activity, 'tab-icon') || icon, name, closeButton(label));
  const spoken = (asleep ? ' (asleep)' : '') + spokenState(activity, null);
  if (spoken) {
    const note = document.createElement('span');
    note.className = 'sr-only';
    note.textContent = spoken;
    name.append(note);
  }
  item.addEventListener('click', () => selectTab(label, isActive));
  item.addEventListener('keydown', (event) => {
    if (event.target !== item) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      item.click();
    } else if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      openTabMenu(tab, item);
    }
  });
  item.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    openTabMenu(tab, item);
  });
  return item;
}
