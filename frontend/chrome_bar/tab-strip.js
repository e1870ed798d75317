// The tab strip: one element per tab, in the window's order. A click on a tab
// behind brings it forward, its ✕ closes it, the menu key or a right click
// opens the tab menu.
import { activityMark, activityOf, activityWords, spokenState } from '../activity.js';
import { command } from './bridge.js';
import { currentTabs, isAsleep, shownTitle, text } from './tab-list.js';
import { openTabMenu } from './tab-menu.js';
import { thenReadTabs } from './tab-reads.js';

// The arrows move between tabs; only one tab is a Tab stop. A tab may hold
// nothing a person can operate, so the ✕ buttons live beside the tab list,
// not inside it; the strip lays both out as one row (each ✕ drawn at the
// right end of its tab).

const strip = document.getElementById('tabs');
const closes = document.getElementById('tabCloses');
const stripBox = document.getElementById('tabStrip');

function selectTab(label, isActive) {
  if (isActive) return;
  thenReadTabs(command('chrome_tab_activate', { label }));
}

function closeTab(label) {
  thenReadTabs(command('chrome_tab_close', { label }));
}

export function drawStrip() {
  const focused = stripBox.contains(document.activeElement) ? document.activeElement : null;
  const refocus = focused && focused.dataset.label !== undefined && {
    label: focused.dataset.label,
    onClose: focused.classList.contains('tab-close'),
  };
  const shown = currentTabs().filter((tab) => tab && typeof tab === 'object');
  const items = shown.map(buildTab);
  strip.replaceChildren(...items);
  closes.replaceChildren(...shown.map(closeButton));
  // The one Tab stop: the tab in front, or the first when none is.
  const stop = items.find((item) => item.classList.contains('active')) || items[0];
  if (stop) moveStopTo(stop);
  if (refocus) restoreFocus(refocus);
  keepActiveInSight();
}

// A full strip clips its tabs at its end; it keeps the tab in front in sight
// (with room for its focus ring), however the row narrows.
function keepActiveInSight() {
  const active = strip.querySelector('.tab.active');
  if (!active) return;
  const box = stripBox.getBoundingClientRect();
  const tab = active.getBoundingClientRect();
  const ring = 3;
  if (tab.left - ring < box.left) stripBox.scrollLeft -= box.left - tab.left + ring;
  else if (tab.right + ring > box.right) stripBox.scrollLeft += tab.right - box.right + ring;
}

export function wireStrip() {
  new ResizeObserver(keepActiveInSight).observe(stripBox);
}

// A redraw keeps the keyboard on the tab it was on.
function restoreFocus({ label, onClose }) {
  const within = onClose ? closes : strip;
  const node = [...within.children].find((n) => n.dataset.label === label);
  if (!node) return;
  if (!onClose) moveStopTo(node);
  node.focus();
}

function moveStopTo(item) {
  for (const other of strip.children) other.tabIndex = other === item ? 0 : -1;
}

// Left and Right (wrapping), Home and End move the focus along the tabs;
// Enter or Space then brings the focused one forward.
function focusNeighbour(item, key) {
  const items = [...strip.children];
  const at = items.indexOf(item);
  const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: items.length - 1 }[key];
  const next = items[(to + items.length) % items.length];
  moveStopTo(next);
  next.focus();
}

function closeButton(tab, index) {
  const label = text(tab.label);
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'tab-close' + (tab.active === true ? ' on-active' : '');
  close.title = 'Close tab';
  close.setAttribute('aria-label', `Close ${shownTitle(tab)}`);
  // Delete on the tab does the same from the keyboard, so the ✕ is no Tab stop.
  close.tabIndex = -1;
  close.textContent = '✕';
  close.dataset.label = label;
  close.style.order = String(index * 2 + 1);
  close.addEventListener('click', () => closeTab(label));
  return close;
}

function onTabKey(event, tab, item) {
  const { key } = event;
  if (key === 'Enter' || key === ' ') {
    event.preventDefault();
    item.click();
  } else if (key === 'ArrowLeft' || key === 'ArrowRight' || key === 'Home' || key === 'End') {
    event.preventDefault();
    focusNeighbour(item, key);
  } else if (key === 'Delete') {
    event.preventDefault();
    closeTab(text(tab.label));
  } else if (key === 'ContextMenu' || (key === 'F10' && event.shiftKey)) {
    event.preventDefault();
    openTabMenu(tab, item);
  }
}

function buildTab(tab, index) {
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
  item.style.order = String(index * 2);

  const icon = document.createElement('span');
  icon.className = 'tab-icon';
  icon.setAttribute('aria-hidden', 'true');
  icon.textContent = tab.kind === 'home' ? '⌂' : asleep ? '☾' : '◉';

  const name = document.createElement('span');
  name.className = 'tab-title';
  // A title in a right-to-left script reads, and is cut, from its own side.
  name.dir = 'auto';
  name.textContent = title;

  // A working tab shows a small turning ring in place of its icon, a finished one a dot.
  item.append(activityMark(activity, 'tab-icon') || icon, name);
  const spoken = (asleep ? ' (asleep)' : '') + spokenState(activity, null);
  if (spoken) {
    const note = document.createElement('span');
    note.className = 'visually-hidden';
    note.textContent = spoken;
    name.append(note);
  }
  item.addEventListener('click', () => selectTab(label, isActive));
  item.addEventListener('keydown', (event) => {
    if (event.target === item) onTabKey(event, tab, item);
  });
  item.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    openTabMenu(tab, item);
  });
  return item;
}
