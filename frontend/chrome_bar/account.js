// The account marker beside the tabs of a tool's window: the colour dot or
// emoji the person gave this account, as the program keeps it for the window.
// Read at start and again when the program says it changed ("chrome-marker").
import { command, listen } from './bridge.js';

const COLOUR = /^#[0-9a-fA-F]{6}$/;

export function drawMarker(el, marker) {
  el.replaceChildren();
  el.classList.remove('emoji');
  el.style.backgroundColor = '';
  if (typeof marker !== 'string' || marker === '') {
    el.hidden = true;
    return;
  }
  if (COLOUR.test(marker)) el.style.backgroundColor = marker;
  else {
    el.classList.add('emoji');
    el.textContent = [...marker].slice(0, 8).join('');
  }
  el.hidden = false;
}

export function wireAccountMarker() {
  const el = document.getElementById('accountMarker');
  if (!el) return;
  const read = async () => drawMarker(el, await command('chrome_window_marker'));
  listen('chrome-marker', read);
  read();
}
