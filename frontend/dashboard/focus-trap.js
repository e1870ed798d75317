// Modal layers (the welcome, the saved-state dialog, the side bar) keep the
// keyboard inside while they are open and give the focus back when they close.
const TABBABLE = [
  'button:not(:disabled)', 'a[href]', 'input:not(:disabled)', 'select:not(:disabled)', 'textarea:not(:disabled)',
  '[tabindex]:not([tabindex="-1"])', '[contenteditable="true"]', '[contenteditable="plaintext-only"]',
].join(',');

function shown(el) {
  return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
}

export function tabbables(root) {
  return [...root.querySelectorAll(TABBABLE)].filter((el) => !el.closest('[inert]') && shown(el));
}

// The first control of the page, for a layer that opened with nothing focused.
export function firstControl() {
  return tabbables(document.body)[0] ?? null;
}

// Tab and Shift+Tab cycle through the layer's controls; focus that lands
// outside it is brought back. The returned function ends the trap and, unless
// told otherwise, focuses what had the focus before (or `fallback()` when
// that is gone or hidden). A layer that is not drawn holds nothing.
export function trapFocus(root, { fallback = firstControl } = {}) {
  const before = document.activeElement;
  const onKey = (event) => {
    if (event.key !== 'Tab' || event.defaultPrevented || !shown(root)) return;
    const list = tabbables(root);
    const at = list.indexOf(document.activeElement);
    const next = event.shiftKey ? (at <= 0 ? list.length - 1 : null) : (at === -1 || at === list.length - 1 ? 0 : null);
    if (list.length === 0 || next !== null) {
      event.preventDefault();
      list[next ?? 0]?.focus();
    }
  };
  const onFocusIn = (event) => {
    if (shown(root) && !root.contains(event.target)) (tabbables(root)[0] ?? root).focus();
  };
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('focusin', onFocusIn, true);
  return function release({ refocus = true } = {}) {
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('focusin', onFocusIn, true);
    if (!refocus) return;
    const usable = before && before !== document.body && before.isConnected && !root.contains(before) && shown(before);
    (usable ? before : fallback())?.focus();
  };
}
