// Reading the tab list: when the program sends news that it changed, when the
// bar comes into sight, and after the bar's own commands. Nothing runs on a
// timer.
import { serialReads } from '../dashboard/serial-reads.js';
import { command, listen } from './bridge.js';
import { takeTabs } from './tab-list.js';

let drawTabs = () => {};

// Resolves once a read that began after this call has been drawn.
export const readTabs = serialReads(async () => {
  const list = await command('chrome_tabs');
  if (Array.isArray(list) && takeTabs(list)) drawTabs();
});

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
