// Where a menu goes: 5 px below its anchor, then kept 8 px inside the window.
// No DOM here; rectangles are plain { left, top, right, bottom } numbers.
export const MENU_GAP = 5;
export const MENU_EDGE = 8;
export const MENU_LEFT_SHIFT = 100;

// First position, before the menu's size is known.
export function initialMenuPosition(anchor, belowAnchorLeft) {
  const left = belowAnchorLeft ? Math.max(MENU_EDGE, anchor.left) : Math.max(MENU_EDGE, anchor.left - MENU_LEFT_SHIFT);
  return { left, top: anchor.bottom + MENU_GAP };
}

// Final position once the menu is shown with its size.
export function fitMenuPosition(position, size, anchor, view) {
  let { left, top } = position;
  if (left + size.width > view.width - MENU_EDGE) left = Math.max(MENU_EDGE, view.width - MENU_EDGE - size.width);
  if (top + size.height > view.height - MENU_EDGE) top = Math.max(MENU_EDGE, anchor.top - MENU_GAP - size.height);
  return { left, top };
}
