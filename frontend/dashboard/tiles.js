// The tiles: the standard tool tile, the empty "+" tile of a left slot, and
// the right panel's slots with their drag-and-drop target.
import { buildMarkerEl, markerOf } from './account-marker.js';
import { resolveFavorite } from './catalog.js';
import { route } from './launch.js';
import { showContextMenu, showEmptySlotMenu, showTileMenu } from './menu.js';
import { placeInSlot, trashTile } from './slot-actions.js';
import { appState } from './state.js';
import { markTile } from './tile-marks.js';
import { isPlainObject, str } from './text.js';
import { buildPartnerBadgeEl, buildToolIconEl } from './tool-icon.js';

const DRAG_TYPE = 'tool';
const ADD_TIP = 'Add a tool to this slot';

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

// A tile's name spoken for a tool without one.
export function spokenName(tool) {
  return str(tool.name).trim() || 'Untitled';
}

function menuButton(label) {
  const button = element('button', 'context-menu-btn', '⋮');
  button.type = 'button';
  button.setAttribute('aria-label', label);
  button.setAttribute('aria-haspopup', 'menu');
  button.setAttribute('aria-expanded', 'false');
  return button;
}

// The tile's name is the button that opens it: the keyboard's stop on the
// tile, the one a screen reader names, and the anchor of the menu keys.
function openButton(className, tool) {
  const name = element('button', className + ' tile-open', str(tool.name));
  name.type = 'button';
  name.dir = 'auto';
  if (str(tool.name).trim() === '') name.setAttribute('aria-label', spokenName(tool));
  return name;
}

// Shift+F10 and the context-menu key open the tile's menu, as a press of its ⋮ would.
function isMenuKey(event) {
  return event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
}

function wireMenuKeys(target, more, open) {
  target.addEventListener('keydown', (event) => {
    if (!isMenuKey(event)) return;
    event.preventDefault();
    event.stopPropagation();
    open(more);
  });
  target.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    event.stopPropagation();
    open(more);
  });
}

// The dot (or emoji) that tells one account of a tool from another.
function appendMarker(el, tool) {
  const marker = buildMarkerEl(markerOf(str(tool.id), appState), 'account-marker tile-marker');
  if (marker) {
    el.appendChild(marker);
    el.classList.add('has-marker');
  }
}

// options.layoutCtx: { ctx, index } when the tile sits in a row slot.
export function createToolBox(tool, categoryName, options = {}) {
  const box = element('div', 'tool-box');
  box.draggable = true;
  appendMarker(box, tool);
  box.appendChild(buildToolIconEl(tool, 'tool-icon'));
  const name = openButton('tool-name', tool);
  box.appendChild(name);
  const badge = buildPartnerBadgeEl(tool);
  if (badge) box.appendChild(badge);
  const more = menuButton('More options for ' + spokenName(tool));
  box.appendChild(more);

  const openMenu = (anchor) => {
    const slot = options.layoutCtx;
    if (slot) showTileMenu(anchor, slot.ctx, slot.index);
    else showContextMenu(anchor, tool);
  };
  box.addEventListener('click', () => route(tool));
  more.addEventListener('click', (event) => {
    event.stopPropagation();
    openMenu(more);
  });
  wireMenuKeys(name, more, openMenu);
  box.addEventListener('dragstart', (event) => {
    event.dataTransfer.setData(DRAG_TYPE, JSON.stringify(tool));
    event.dataTransfer.effectAllowed = 'copy';
    box.classList.add('dragging');
    console.debug('[Talvio DnD] drag started:', str(tool.name));
  });
  box.addEventListener('dragend', () => box.classList.remove('dragging'));
  markTile(box, resolveFavorite(tool));
  return box;
}

// slotCtx: { ctx, index } gives the empty-slot menu; without it the tile is
// an inert cell (no menu, no action).
export function createEmptyAddBox(slotCtx) {
  const box = element('div', 'tool-box empty-row-slot');
  const plus = element('span', 'empty-slot-plus', '+');
  plus.setAttribute('aria-hidden', 'true');
  box.appendChild(plus);
  // Without a slot there is nothing to do here, and nothing must suggest otherwise.
  if (!slotCtx) box.classList.add('inert');
  if (slotCtx) {
    box.title = ADD_TIP;
    const more = menuButton(ADD_TIP);
    box.appendChild(more);
    const open = (event) => {
      event.stopPropagation();
      showEmptySlotMenu(box, slotCtx.ctx, slotCtx.index);
    };
    box.addEventListener('click', open);
    more.addEventListener('click', open);
  }
  return box;
}

function filledRightSlot(ctx, i, saved) {
  const tool = resolveFavorite(saved);
  const slot = element('div', 'favorite-slot filled');
  appendMarker(slot, tool);
  slot.appendChild(buildToolIconEl(tool, 'favorite-icon'));
  const name = openButton('favorite-name', tool);
  slot.appendChild(name);
  const badge = buildPartnerBadgeEl(tool);
  if (badge) slot.appendChild(badge);
  const trash = element('button', 'remove-btn-fav', '✕');
  trash.type = 'button';
  trash.setAttribute('aria-label', 'Move ' + spokenName(tool) + ' to Trash');
  const more = menuButton('More options for ' + spokenName(tool));
  slot.append(trash, more);
  const openMenu = (anchor) => showTileMenu(anchor, ctx, i);
  slot.addEventListener('click', () => route(tool));
  trash.addEventListener('click', (event) => {
    event.stopPropagation();
    trashTile(ctx, i);
  });
  more.addEventListener('click', (event) => {
    event.stopPropagation();
    openMenu(more);
  });
  wireMenuKeys(name, more, openMenu);
  markTile(slot, tool);
  return slot;
}

function emptyRightSlot(ctx, i) {
  const slot = element('div', 'favorite-slot');
  slot.title = ADD_TIP;
  const plus = element('span', 'favorite-plus', '+');
  plus.setAttribute('aria-hidden', 'true');
  slot.appendChild(plus);
  const more = menuButton(ADD_TIP);
  slot.appendChild(more);
  const open = (event) => {
    event.stopPropagation();
    showEmptySlotMenu(slot, ctx, i);
  };
  slot.addEventListener('click', open);
  more.addEventListener('click', open);
  return slot;
}

function makeDropTarget(slot, ctx, i) {
  const leave = () => slot.classList.remove('drag-over');
  slot.addEventListener('dragover', (event) => {
    if (!event.dataTransfer.types.includes(DRAG_TYPE)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    slot.classList.add('drag-over');
  });
  slot.addEventListener('dragleave', leave);
  slot.addEventListener('drop', (event) => {
    event.preventDefault();
    leave();
    let tool = null;
    try {
      tool = JSON.parse(event.dataTransfer.getData(DRAG_TYPE));
    } catch (err) {
      console.warn('[Talvio DnD] drop ignored, data is not JSON:', err);
      return;
    }
    if (!isPlainObject(tool)) {
      console.warn('[Talvio DnD] drop ignored, data is not a tool');
      return;
    }
    console.debug('[Talvio DnD] dropped into slot', i, 'of', ctx.side, 'row', ctx.rowId || '(new)');
    placeInSlot(ctx, i, tool);
  });
}

export function buildRightSlot(ctx, i, t) {
  const slot = isPlainObject(t) ? filledRightSlot(ctx, i, t) : emptyRightSlot(ctx, i);
  makeDropTarget(slot, ctx, i);
  return slot;
}
