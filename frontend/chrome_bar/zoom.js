// The zoom badge: the tab in front's zoom when it is not 100 %; a click
// resets it.
import { command, listen } from './bridge.js';

const zoomBadge = document.getElementById('zoomBadge');

// level: the active tab's zoom in percent, or null when it cannot zoom.
function showZoom(level) {
  const shown = Number.isInteger(level) && level !== 100;
  zoomBadge.hidden = !shown;
  if (!shown) return;
  zoomBadge.textContent = `${level}%`;
  zoomBadge.title = `Zoom ${level}% — click to reset to 100%`;
  zoomBadge.setAttribute('aria-label', `Zoom ${level}%, reset to 100%`);
}

// A level the program sent while a read was on its way is newer than the
// read's answer (a tab that just loaded applies its remembered level).
let zoomsSent = 0;

function zoomSent(level) {
  zoomsSent += 1;
  showZoom(level);
}

export async function refreshZoom(action = 'get') {
  const sentBefore = zoomsSent;
  const level = await command('chrome_zoom', { action });
  if (zoomsSent === sentBefore) showZoom(level);
}

export function wireZoom() {
  zoomBadge.addEventListener('click', () => refreshZoom('reset'));
  listen('chrome-zoom', ({ payload }) => zoomSent(payload ? payload.zoom : null));
}
