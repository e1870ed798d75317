// A compare window's bar: the bar's row on top, and beneath the panes, which
// the program lays over it, each pane's header, the dividers between them
// and a still placeholder where a pane sleeps. The program owns the layout;
// this draws what compare_panes says and sends the person's drags and clicks.
import { serialReads } from '../dashboard/serial-reads.js';
import { command, listen } from './bridge.js';

let layer = null;
let notes = null;
let shown = null; // the last compare_panes answer drawn
let drag = null; // { index, startX, line, left }
// Page pixels per window pixel: the engine may draw the bar larger at the
// desktop's text size, while the program places panes in window pixels.
let scale = 1;
const px = (windowPixels) => windowPixels * scale + 'px';

const el = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};

function paneButton(className, text, title, click) {
  const button = el('button', className, text);
  button.type = 'button';
  button.title = title;
  button.setAttribute('aria-label', title);
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    click();
  });
  return button;
}

const focusPane = (pane) => read.after(command('compare_pane_focus', { label: pane.label }));

function header(pane, at, layout) {
  const head = el('div', 'pane-head' + (pane.focused ? ' focused' : ''));
  head.dataset.label = pane.label;
  head.style.left = px(pane.x);
  head.style.width = px(pane.width);
  head.style.height = px(layout.headerHeight);
  head.appendChild(el('span', 'pane-key', String(at + 1)));
  // Working and done, as the tab strip marks them.
  if (pane.activity === 'working' || pane.activity === 'done') {
    const mark = el('span', 'pane-activity ' + pane.activity);
    mark.title = pane.activity === 'working' ? 'Working' : 'Done';
    mark.setAttribute('aria-label', mark.title);
    head.appendChild(mark);
  }
  const name = el('span', 'pane-name', pane.name);
  head.appendChild(name);
  head.appendChild(el('span', 'pane-origin', pane.origin));
  if (pane.outcome) head.appendChild(el('span', 'pane-outcome', pane.outcome));
  head.appendChild(paneButton('pane-own', 'Open in its own window', `Open ${pane.name} in its own window`,
    () => read.after(command('compare_pane_own_window', { label: pane.label }))));
  head.appendChild(paneButton('pane-close', '✕', `Close ${pane.name}`,
    () => read.after(command('compare_pane_close', { label: pane.label }))));
  head.addEventListener('click', () => focusPane(pane));
  return head;
}

// A sleeping pane: its name where its page was, until a click wakes it.
function placeholder(pane, layout) {
  const still = el('button', 'pane-asleep');
  still.type = 'button';
  still.dataset.label = pane.label;
  still.style.left = px(pane.x);
  still.style.width = px(pane.width);
  still.style.top = px(layout.headerHeight);
  still.appendChild(el('span', 'pane-asleep-name', pane.name));
  still.appendChild(el('span', 'pane-asleep-hint', 'Asleep — click to wake'));
  still.addEventListener('click', () => focusPane(pane));
  return still;
}

function divider(pane, index, layout) {
  const line = el('div', 'pane-divider');
  line.dataset.index = String(index);
  line.style.left = px(pane.x + pane.width);
  line.style.width = px(layout.dividerWidth);
  line.setAttribute('role', 'separator');
  line.setAttribute('aria-orientation', 'vertical');
  line.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    line.setPointerCapture(event.pointerId);
    drag = { index, startX: event.clientX, line, left: (pane.x + pane.width) * scale };
    line.classList.add('dragging');
  });
  return line;
}

function draw(layout) {
  scale = layout.windowWidth > 0 ? innerWidth / layout.windowWidth : 1;
  layer.replaceChildren();
  layer.style.top = px(layout.headerTop);
  layout.panes.forEach((pane, i) => {
    layer.appendChild(header(pane, i, layout));
    if (pane.asleep) layer.appendChild(placeholder(pane, layout));
    if (i + 1 < layout.panes.length) layer.appendChild(divider(pane, i, layout));
  });
  const leftOut = Array.isArray(layout.leftOut) ? layout.leftOut : [];
  notes.hidden = leftOut.length === 0;
  notes.textContent = leftOut.join(' ');
  notes.title = notes.textContent;
}

const read = serialReads(async () => {
  const layout = await command('compare_panes');
  if (!layout || !Array.isArray(layout.panes)) return;
  shown = layout;
  if (!drag) draw(layout);
});
read.after = async (promise) => {
  await promise;
  await read();
};

function wireDrag() {
  document.addEventListener('pointermove', (event) => {
    if (drag) drag.line.style.left = drag.left + (event.clientX - drag.startX) + 'px';
  });
  const end = (event) => {
    if (!drag) return;
    const { index, startX } = drag;
    drag = null;
    const dx = Math.round((event.clientX - startX) / scale);
    if (dx === 0) return draw(shown);
    read.after(command('compare_divider_drag', { divider: index, dx }));
  };
  document.addEventListener('pointerup', end);
  document.addEventListener('pointercancel', () => {
    drag = null;
    if (shown) draw(shown);
  });
}

// Enter puts the prompt into every pane; the headers say what happened.
function wirePrompt() {
  const form = document.getElementById('comparePrompt');
  const field = document.getElementById('comparePromptText');
  const sendAtOnce = document.getElementById('compareSendAtOnce');
  form.hidden = false;
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const prompt = field.value;
    if (prompt.trim() === '') return;
    field.value = '';
    read.after(command('compare_send', { prompt, sendAtOnce: sendAtOnce.checked }));
  });
  // Ctrl+L and F6 come to the prompt: the window has no address field.
  listen('chrome-key', (message) => {
    if (message?.payload?.action === 'focus-address') field.focus();
  });
}

// True when this bar is a compare window's; then it is set up as one.
export async function startCompare() {
  const layout = await command('compare_panes');
  if (!layout || !Array.isArray(layout.panes)) return false;
  document.documentElement.classList.add('compare');
  layer = document.getElementById('comparePanes');
  notes = document.getElementById('compareNotes');
  layer.hidden = false;
  wireDrag();
  wirePrompt();
  listen('chrome-tabs', () => read());
  shown = layout;
  draw(layout);
  return true;
}
