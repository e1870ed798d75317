// A short notice in the bar from the program ("chrome-notice": {text}), such
// as how to paste a prompt that found no composer. Gone after a while or on
// a click.
import { listen } from './bridge.js';

const SHOWN_MS = 15000;
const notice = document.getElementById('barNotice');
let timer = 0;

function hideNotice() {
  clearTimeout(timer);
  notice.hidden = true;
  notice.textContent = '';
}

function showNotice(text) {
  if (typeof text !== 'string' || text === '') return;
  clearTimeout(timer);
  notice.textContent = text;
  notice.hidden = false;
  timer = setTimeout(hideNotice, SHOWN_MS);
}

export function wireNotice() {
  notice.addEventListener('click', hideNotice);
  listen('chrome-notice', ({ payload }) => showNotice(payload ? payload.text : ''));
}
