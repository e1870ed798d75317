// The slide-in side bar of outside pages. Every item closes the side bar
// before it acts; Enter and Space act like a press.
import { trapFocus } from './focus-trap.js';
import { openBrowser } from './launch.js';
import { doNotDisturb, setDoNotDisturb } from './notices-choices.js';
import {
  ACCELERATED_TIP, ACCELERATED_URL, BINGE_TIP, BINGE_URL, COURSERA_TIP, COURSERA_URL, GIFTING_TIP, GIFTING_URL,
  NORDVPN_TIP, NORDVPN_URL, RANKINGS_TIP, RANKINGS_URL, RIMSA_TIP, RIMSA_URL, TALVIO_SITE_URL, TOTAL360_TIP,
  TOTAL360_URL, TRADINGVIEW_TIP, TRADINGVIEW_URL, TRANSLATE_TIP, TRANSLATE_URL,
} from './settings.js';

// The games page registers its opener here when it exists.
let showGamesAction = null;
export function setShowGamesAction(action) {
  showGamesAction = action;
}

function byId(id) {
  return document.getElementById(id);
}

// While open the side bar is a modal layer over the dimmed page.
let releaseFocus = null;

export function openSidebar() {
  const drawer = byId('sidebarDrawer');
  if (!drawer || drawer.classList.contains('open')) return;
  drawer.classList.add('open');
  byId('overlay')?.classList.add('show');
  byId('sidebarToggle')?.setAttribute('aria-expanded', 'true');
  showDoNotDisturb();
  releaseFocus = trapFocus(drawer, { fallback: () => byId('sidebarToggle') });
  byId('sidebarClose')?.focus();
}

export function closeSidebar() {
  byId('sidebarDrawer')?.classList.remove('open');
  byId('overlay')?.classList.remove('show');
  byId('sidebarToggle')?.setAttribute('aria-expanded', 'false');
  releaseFocus?.();
  releaseFocus = null;
}

export function wireSidebar() {
  byId('sidebarToggle')?.addEventListener('click', openSidebar);
  byId('sidebarClose')?.addEventListener('click', closeSidebar);
  byId('overlay')?.addEventListener('click', closeSidebar);
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || !releaseFocus) return;
    event.preventDefault();
    closeSidebar();
  });
}

// The switch shows the state as it is when the side bar opens: another
// window may have changed it meanwhile.
function showDoNotDisturb() {
  byId('doNotDisturbSwitch')?.setAttribute('aria-checked', String(doNotDisturb()));
}

export function wireDoNotDisturb() {
  const button = byId('doNotDisturbSwitch');
  if (!button) return;
  showDoNotDisturb();
  button.addEventListener('click', () => {
    setDoNotDisturb(!doNotDisturb());
    showDoNotDisturb();
  });
}

// A missing item is skipped; the others work.
function wireItem(id, tip, action) {
  const item = byId(id);
  if (!item) return;
  if (tip) item.title = tip;
  const activate = () => {
    closeSidebar();
    action();
  };
  item.addEventListener('click', activate);
  item.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    activate();
  });
}

// An entry that acts within the page (the saved state's entries).
export function wireSidebarAction(id, action) {
  wireItem(id, null, action);
}

const opens = (url) => () => openBrowser(url);

export function wireGamesItem() {
  wireItem('gamesItem', null, () => showGamesAction?.());
}

export function wireGiftingItem() {
  wireItem('giftingItem', GIFTING_TIP, opens(GIFTING_URL));
}

export function wireTradingViewItem() {
  wireItem('tradingviewItem', TRADINGVIEW_TIP, opens(TRADINGVIEW_URL));
}

export function wireTranslateItem() {
  wireItem('translateItem', TRANSLATE_TIP, opens(TRANSLATE_URL));
}

export function wireCourseraItem() {
  wireItem('courseraItem', COURSERA_TIP, opens(COURSERA_URL));
}

export function wireWebsiteItem() {
  wireItem('websiteItem', null, opens(TALVIO_SITE_URL));
}

export function wireNordvpnItem() {
  wireItem('nordvpnItem', NORDVPN_TIP, opens(NORDVPN_URL));
}

const BATCH_ITEMS = [
  ['bingeItem', BINGE_TIP, BINGE_URL],
  ['total360Item', TOTAL360_TIP, TOTAL360_URL],
  ['acceleratedItem', ACCELERATED_TIP, ACCELERATED_URL],
  ['rankingsItem', RANKINGS_TIP, RANKINGS_URL],
  ['rimsaItem', RIMSA_TIP, RIMSA_URL],
];

export function wireBatchSidebarItems() {
  for (const [id, tip, url] of BATCH_ITEMS) wireItem(id, tip, opens(url));
}

export function wireSidebarItems() {
  wireGamesItem();
  wireGiftingItem();
  wireTradingViewItem();
  wireTranslateItem();
  wireCourseraItem();
  wireWebsiteItem();
  wireNordvpnItem();
  wireBatchSidebarItems();
  wireDoNotDisturb();
}
