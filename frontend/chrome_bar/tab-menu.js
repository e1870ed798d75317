// The tab menu: putting tabs to sleep. It offers a tab behind the one in front
// to sleep now, and on the tab in front, every other tab of the window. In a
// tool's window it also offers another account of the tool.
import { command } from './bridge.js';
import { currentTabs, isAsleep, text } from './tab-list.js';
import { thenReadTabs } from './tab-reads.js';

const tabMenu = document.getElementById('tabMenu');
const strip = document.getElementById('tabs');
let tabMenuFor = null;

const SLEEP = { icon: '☾', command: 'chrome_tab_sleep' };
const ADD_ACCOUNT = { icon: '👥', text: 'Add another account', command: 'chrome_add_account', args: {} };

// A tool's window (not a game's): its tabs' labels begin "tool-".
function inToolWindow(tab) {
  const label = text(tab.label);
  return label.startsWith('tool-') && !label.startsWith('tool-game-');
}

function sleepItems(tab) {
  const label = text(tab.label);
  if (tab.active !== true) {
    return tab.kind === 'site' && !isAsleep(tab) ? [{ ...SLEEP, text: 'Put to sleep now', args: { label } }] : [];
  }
  const others = currentTabs().some((other) => other && other.active !== true && other.kind === 'site' && !isAsleep(other));
  return others ? [{ ...SLEEP, text: 'Put other tabs to sleep', args: {} }] : [];
}

export function tabMenuItems(tab) {
  return [...sleepItems(tab), ...(inToolWindow(tab) ? [ADD_ACCOUNT] : [])];
}

function menuButton({ icon, text: words, command: name, args }) {
  const button = document.createElement('button');
  button.type = 'button';
  button.setAttribute('role', 'menuitem');
  button.tabIndex = -1;
  const mark = document.createElement('span');
  mark.setAttribute('aria-hidden', 'true');
  mark.textContent = icon;
  button.append(mark, document.createTextNode(words));
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    closeTabMenu();
    if (name === SLEEP.command) thenReadTabs(command(name, args));
    else command(name, args);
  });
  return button;
}

export function openTabMenu(tab, item) {
  const items = tabMenuItems(tab);
  closeTabMenu();
  if (items.length === 0) return;
  tabMenuFor = item.dataset.label;
  tabMenu.replaceChildren(...items.map(menuButton));
  tabMenu.hidden = false;
  const box = item.getBoundingClientRect();
  const width = tabMenu.getBoundingClientRect().width;
  tabMenu.style.left = Math.max(4, Math.min(box.left, window.innerWidth - width - 4)) + 'px';
  tabMenu.querySelector('button').focus();
}

function closeTabMenu() {
  if (tabMenu.hidden) return;
  tabMenu.hidden = true;
  tabMenu.replaceChildren();
  const owner = [...strip.children].find((node) => node.dataset.label === tabMenuFor);
  tabMenuFor = null;
  if (owner && document.activeElement === document.body) owner.focus();
}

// Up and Down (wrapping), Home and End move along the items.
const MENU_MOVES = {
  ArrowUp: (at, n) => (at - 1 + n) % n,
  ArrowDown: (at, n) => (at + 1) % n,
  Home: () => 0,
  End: (_, n) => n - 1,
};

function focusMenuItem(key) {
  const items = [...tabMenu.querySelectorAll('[role="menuitem"]')];
  if (items.length === 0) return;
  items[MENU_MOVES[key](items.indexOf(document.activeElement), items.length)].focus();
}

// Escape, a click elsewhere, the focus or the window moving away close it.
export function wireTabMenu() {
  tabMenu.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      closeTabMenu();
    } else if (MENU_MOVES[event.key]) {
      event.preventDefault();
      focusMenuItem(event.key);
    }
  });
  tabMenu.addEventListener('focusout', (event) => {
    if (!tabMenu.contains(event.relatedTarget)) closeTabMenu();
  });
  document.addEventListener('mousedown', (event) => {
    if (!tabMenu.contains(event.target)) closeTabMenu();
  }, true);
  window.addEventListener('blur', closeTabMenu);
}
