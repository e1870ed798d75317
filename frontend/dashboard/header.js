// The header's tabs: the two panel buttons and the tabs that open fixed
// outside pages (row 1 and row 2). With games switched off the games entries
// are taken out of the page before anything is wired.
import { resolveBridgeInvoke } from './bridge.js';
import { openBrowser } from './launch.js';
import {
  AI_NEWS_TIP, AI_NEWS_URL, AI_PROMPTS_TIP, AI_PROMPTS_URL, BINGE_TIP, BINGE_URL, COURSERA_TIP, COURSERA_URL,
  GAMES_ENABLED, GIFTING_TIP, GIFTING_URL, NORDVPN_TIP, NORDVPN_URL, RANKINGS_TIP, RANKINGS_URL, RIMSA_TIP, RIMSA_URL,
  TOTAL360_TIP, TOTAL360_URL, TRADINGVIEW_TIP, TRADINGVIEW_URL, TRANSLATE_TIP, TRANSLATE_URL,
} from './settings.js';

const OUTSIDE_TABS = [
  ['translateBtn', TRANSLATE_URL, TRANSLATE_TIP],
  ['rimsaBtn', RIMSA_URL, RIMSA_TIP],
  ['giftingBtn', GIFTING_URL, GIFTING_TIP],
  ['tradingviewBtn', TRADINGVIEW_URL, TRADINGVIEW_TIP],
  ['courseraBtn', COURSERA_URL, COURSERA_TIP],
  ['nordvpnBtn', NORDVPN_URL, NORDVPN_TIP],
  ['bingeBtn', BINGE_URL, BINGE_TIP],
  ['total360Btn', TOTAL360_URL, TOTAL360_TIP],
  ['rankingsBtn', RANKINGS_URL, RANKINGS_TIP],
  ['aiNewsBtn', AI_NEWS_URL, AI_NEWS_TIP],
  ['aiPromptsBtn', AI_PROMPTS_URL, AI_PROMPTS_TIP],
];

const PANEL_BUTTONS = [
  ['notesBtn', 'notes'],
  ['fxBtn', 'fx'],
];

export function removeGamesEntries() {
  if (GAMES_ENABLED) return;
  for (const id of ['gamesBtn', 'gamesItem']) document.getElementById(id)?.remove();
}

export function wirePartnerHeaderTabs() {
  for (const [id, url, tip] of OUTSIDE_TABS) {
    const tab = document.getElementById(id);
    if (!tab) continue;
    tab.title = tip;
    tab.addEventListener('click', () => openBrowser(url));
  }
}

// The panels are the program's own windows: outside it the buttons hide.
export function wirePanelButtons() {
  const invoke = resolveBridgeInvoke();
  for (const [id, kind] of PANEL_BUTTONS) {
    const button = document.getElementById(id);
    if (!button) continue;
    if (!invoke) {
      button.style.display = 'none';
      continue;
    }
    button.addEventListener('click', () => {
      invoke('open_panel', { kind, anchor: 'top' }).catch((err) => console.error('Talvio open_panel failed:', err));
    });
  }
}
