// The page's one context menu element and the three menus drawn in it.
import { hasPartnerLink, resolveFavorite } from './catalog.js';
import { isKeptAwake, setKeptAwake } from './keep-awake.js';
import { openCompareChooser } from './compare.js';
import { opensToolWindow, route, toolRequest, toolWindowId } from './launch.js';
import { fitMenuPosition, initialMenuPosition } from './menu-place.js';
import { notifiesWhenDone, setNotifiesWhenDone } from './notices-choices.js';
import { tell } from './dialogs.js';
import { copyToClipboard, showToast } from './toast.js';
import { copyTileLink, editTile, pasteUrlIntoSlot, redrawAfterChange, tileAt, trashTile } from './slot-actions.js';
import { addAnotherAccount } from './accounts.js';
import { showToolSettings } from './tool-settings.js';
import { str } from './text.js';

const COPY_FAILED = 'Could not copy the link. You can still open the tool and copy its address from the toolbar.';

// The tool-hiding feature registers its action here; without it the list menu has no removal item.
let hideToolAction = null;
export function setHideToolAction(action) {
  hideToolAction = action;
}

function menuEl() {
  return document.getElementById('contextMenu');
}

// What the open menu gives the focus back to, and the button showing it open.
let opener = null;
let returnFocusTo = null;

function setOpener(button) {
  opener?.setAttribute('aria-expanded', 'false');
  opener = button && button.hasAttribute('aria-expanded') ? button : null;
  opener?.setAttribute('aria-expanded', 'true');
}

// refocus: give the focus back to where it was when the menu opened (keys).
export function closeContextMenu(refocus = false) {
  const menu = menuEl();
  if (!menu) return;
  const wasOpen = menu.classList.contains('show');
  menu.classList.remove('show');
  menu.replaceChildren();
  setOpener(null);
  const back = returnFocusTo;
  returnFocusTo = null;
  if (wasOpen && refocus && back?.isConnected) back.focus();
}

function menuRows() {
  return [...(menuEl()?.querySelectorAll('.context-menu-item') ?? [])];
}

function focusRow(index) {
  const rows = menuRows();
  if (rows.length === 0) return;
  rows[((index % rows.length) + rows.length) % rows.length].focus();
}

// Arrows, Home and End move through the items, Enter and Space choose,
// Escape closes back to the opener, Tab closes and moves on from it.
function onMenuKey(event) {
  const rows = menuRows();
  const at = rows.indexOf(document.activeElement);
  const moves = { ArrowDown: at + 1, ArrowUp: at < 0 ? -1 : at - 1, Home: 0, End: rows.length - 1 };
  if (event.key in moves) {
    event.preventDefault();
    focusRow(moves[event.key]);
  } else if ((event.key === 'Enter' || event.key === ' ') && at >= 0) {
    event.preventDefault();
    rows[at].click();
  } else if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    closeContextMenu(true);
  } else if (event.key === 'Tab') {
    closeContextMenu(true);
  }
}

// A menu opens from a press (an event whose target is the button) or from
// the keyboard (the button itself).
function anchorOf(eventOrAnchor) {
  if (eventOrAnchor instanceof Event) {
    eventOrAnchor.stopPropagation();
    return eventOrAnchor.currentTarget;
  }
  return eventOrAnchor;
}

// items: [{ icon, label, action }]
export function openContextMenuFor(anchor, items, belowAnchorLeft) {
  const menu = menuEl();
  if (!menu) return;
  const focused = document.activeElement;
  if (!menu.contains(focused)) returnFocusTo = focused && focused !== document.body ? focused : anchor;
  menu.replaceChildren(...items.map(menuItem));
  const opens = anchor.matches('[aria-haspopup]') ? anchor : anchor.querySelector('[aria-haspopup]');
  setOpener(opens);
  const anchorRect = anchor.getBoundingClientRect();
  const first = initialMenuPosition(anchorRect, belowAnchorLeft);
  menu.style.left = first.left + 'px';
  menu.style.top = first.top + 'px';
  menu.classList.add('show');
  const box = menu.getBoundingClientRect();
  const fitted = fitMenuPosition(first, { width: box.width, height: box.height }, anchorRect, {
    width: document.documentElement.clientWidth,
    height: document.documentElement.clientHeight,
  });
  menu.style.left = fitted.left + 'px';
  menu.style.top = fitted.top + 'px';
  focusRow(0);
}

// items: { icon, label, action, checked? } -- `checked` makes it a check item.
function menuItem({ icon, label, action, checked }) {
  const row = document.createElement('div');
  row.className = 'context-menu-item';
  row.tabIndex = -1;
  if (typeof checked === 'boolean') {
    row.setAttribute('role', 'menuitemcheckbox');
    row.setAttribute('aria-checked', String(checked));
  } else {
    row.setAttribute('role', 'menuitem');
  }
  const iconEl = document.createElement('span');
  iconEl.className = 'context-menu-icon';
  iconEl.textContent = icon;
  const labelEl = document.createElement('span');
  labelEl.className = 'context-menu-label';
  labelEl.textContent = label;
  row.append(iconEl, labelEl);
  if (checked === true) {
    const mark = document.createElement('span');
    mark.className = 'context-menu-check';
    mark.setAttribute('aria-hidden', 'true');
    mark.textContent = '✓';
    row.append(mark);
  }
  row.addEventListener('click', (event) => {
    event.stopPropagation();
    // From the keyboard the focus goes back to the tile before the action, so
    // that a question it asks returns there too.
    closeContextMenu(event.detail === 0);
    action();
  });
  return row;
}

export function showTileMenu(eventOrAnchor, ctx, slotIndex) {
  const anchor = anchorOf(eventOrAnchor);
  const tile = tileAt(ctx, slotIndex);
  if (!tile) return;
  const resolved = resolveFavorite(tile);
  const items = [
    { icon: '🪟', label: 'Open', action: () => route(resolved) },
    { icon: '🔗', label: 'Copy link', action: () => copyTileLink(resolved) },
    { icon: '✏️', label: 'Edit', action: () => editTile(ctx, slotIndex) },
    { icon: '🗑️', label: 'Move to Trash', action: () => trashTile(ctx, slotIndex) },
  ];
  // A tool's window sleeps when nobody looks at it, unless kept awake.
  if (opensToolWindow(resolved)) {
    items.push({ icon: '⧉', label: 'Compare…', action: () => openCompareChooser(toolRequest(resolved)) });
    items.push(keepAwakeItem(toolWindowId(resolved)));
  }
  items.push(notifyItem(resolved));
  if (opensToolWindow(resolved)) {
    items.push({ icon: '👥', label: 'Add another account', action: () => addAnotherAccount(ctx, slotIndex, tile, redrawAfterChange) });
    items.push({ icon: '⚙️', label: 'Settings…', action: () => showToolSettings(ctx, slotIndex, tile, redrawAfterChange) });
  }
  openContextMenuFor(anchor, items, false);
}

// A notice when the tool finishes an answer out of sight.
function notifyItem(record) {
  const on = notifiesWhenDone(record);
  return { icon: '🔔', label: 'Notify when done', checked: on, action: () => setNotifiesWhenDone(record, !on) };
}

function keepAwakeItem(toolId) {
  const kept = isKeptAwake(toolId);
  return { icon: '☀️', label: 'Keep awake', checked: kept, action: () => setKeptAwake(toolId, !kept) };
}

export function showEmptySlotMenu(anchor, ctx, slotIndex) {
  openContextMenuFor(anchor, [{ icon: '🔗', label: 'Paste URL', action: () => pasteUrlIntoSlot(ctx, slotIndex) }], true);
}

export function showContextMenu(eventOrAnchor, tool) {
  const anchor = anchorOf(eventOrAnchor);
  const items = [
    { icon: '🪟', label: 'Open', action: () => route(tool) },
    {
      icon: '🔗',
      label: 'Copy link',
      action: () => {
        const resolved = resolveFavorite(tool);
        const link = hasPartnerLink(resolved) ? resolved.affiliateUrl : str(resolved.url);
        copyToClipboard(link).then(
          () => showToast('Link copied — paste it anywhere, including into a favorites slot'),
          () => tell(COPY_FAILED),
        );
      },
    },
  ];
  if (hideToolAction && tool.type !== 'website' && tool.type !== 'agent') {
    items.push({ icon: '🚫', label: 'Remove from my Talvio', action: () => hideToolAction(tool) });
  }
  openContextMenuFor(anchor, items, false);
}

// A click anywhere but on the menu itself closes it.
export function wireContextMenu() {
  document.addEventListener('click', (event) => {
    if (event.target !== menuEl()) closeContextMenu();
  });
  menuEl()?.addEventListener('keydown', onMenuKey);
}
