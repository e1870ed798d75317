// The bar's buttons: the dashboard, the tab in front's history, a new home
// tab, the panel's three views and the window's own buttons.
import { command, windowOp } from './bridge.js';
import { thenReadTabs } from './tab-reads.js';

const openPanel = (kind) => command('open_panel', { kind, anchor: 'top' });

const CLICKS = {
  homeBtn: () => command('chrome_home'),
  backBtn: () => command('chrome_site_nav', { action: 'back' }),
  fwdBtn: () => command('chrome_site_nav', { action: 'forward' }),
  reloadBtn: () => command('chrome_site_nav', { action: 'reload' }),
  newTab: () => thenReadTabs(command('chrome_tab_new', { kind: 'home' })),
  winBtn: () => openPanel('windows'),
  notesBtn: () => openPanel('notes'),
  fxBtn: () => openPanel('fx'),
  minBtn: () => windowOp('minimize'),
  maxBtn: () => windowOp('toggleMaximize'),
  closeBtn: () => windowOp('close'),
};

const HISTORY_BUTTONS = ['backBtn', 'fwdBtn', 'reloadBtn'];

// Back, forward and reload work only on a site tab.
export function enableHistoryButtons(enabled) {
  for (const id of HISTORY_BUTTONS) document.getElementById(id).disabled = !enabled;
}

export function wireButtons() {
  for (const [id, click] of Object.entries(CLICKS)) document.getElementById(id).addEventListener('click', click);
}
