// Reading the tab list: when the program sends news that it changed, when the
// bar comes into sight, and after the bar's own commands. Nothing runs on a
// timer. A read asked for while one is on its way runs once that one is
// answered, so the last answer drawn is always the newest.
import { command, listen } from './bridge.js';
import { takeTabs } from './tab-list.js';

let drawTabs = () => {};
let reading = null;
let next = null;

async function readOnce() {
  const list = await command('chrome_tabs');
  if (Array.isArray(list) && takeTabs(list)) drawTabs();
}

// Resolves once a read that began after this call has been drawn.
export function readTabs() {
  if (!reading) {
    reading = readOnce().finally(() => { reading = null; });
    return reading;
  }
  next = next || reading.then(() => {
    next = null;
    return readTabs();
  });
  return next;
}

export async function thenReadTabs(promise) {
  await promise;
  await readTabs();
}

export function startTabReads(draw) {
  drawTabs = draw;
  listen('chrome-tabs', () => readTabs());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') readTabs();
  });
  readTabs();
}
