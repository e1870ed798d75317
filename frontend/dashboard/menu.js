// The page's one context menu element and the three menus drawn in it.
import { hasPartnerLink, resolveFavorite } from './catalog.js';
import { isKeptAwake, setKeptAwake } from './keep-awake.js';
import { opensToolWindow, route, toolWindowId } from './launch.js';
import { fitMenuPosition, initialMenuPosition } from './menu-place.js';
import { tell } from './dialogs.js';
import { copyToClipboard, showToast } from './toast.js';
import { copyTileLink, editTile, pasteUrlIntoSlot, tileAt, trashTile } from './slot-actions.js';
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

export function closeContextMenu() {
  const menu = menuEl();
  if (!menu) return;
  menu.classList.remove('show');
  menu.replaceChildren();
}

// items: [{ icon, label, action }]
export function openContextMenuFor(anchor, items, belowAnchorLeft) {
  const menu = menuEl();
  if (!menu) return;
  menu.replaceChildren(...items.map(menuItem));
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
}

// items: { icon, label, action, checked? } -- `checked` makes it a check item.
function menuItem({ icon, label, action, checked }) {
  const row = document.createElement('div');
  row.className = 'context-menu-item';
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
    closeContextMenu();
    action();
  });
  return row;
}

export function showTileMenu(event, ctx, slotIndex) {
  event.stopPropagation();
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
  if (opensToolWindow(resolved)) items.push(keepAwakeItem(toolWindowId(resolved)));
  openContextMenuFor(event.currentTarget, items, false);
}

function keepAwakeItem(toolId) {
  const kept = isKeptAwake(toolId);
  return { icon: '☀️', label: 'Keep awake', checked: kept, action: () => setKeptAwake(toolId, !kept) };
}

export function showEmptySlotMenu(anchor, ctx, slotIndex) {
  openContextMenuFor(anchor, [{ icon: '🔗', label: 'Paste URL', action: () => pasteUrlIntoSlot(ctx, slotIndex) }], true);
}

export function showContextMenu(event, tool) {
  event.stopPropagation();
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
  openContextMenuFor(event.currentTarget, items, false);
}

// A click anywhere but on the menu itself closes it.
export function wireContextMenu() {
  document.addEventListener('click', (event) => {
    if (event.target !== menuEl()) closeContextMenu();
  });
}
