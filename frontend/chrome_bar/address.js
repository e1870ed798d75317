// The address field: it shows the address of the site tab in front (its host
// kept in view), and what is typed there opens in that tab, or in a new one
// when a home tab is in front.
import { command } from './bridge.js';
import { activeSiteTab, text } from './tab-list.js';
import { thenReadTabs } from './tab-reads.js';

// Query address of the web search used for anything typed that is not an address.
export const SEARCH_ENGINE_URL = 'https://www.google.com/search?q=';
const HOME_PLACEHOLDER = 'Talvio home — type here to open a site in a new tab';
const SITE_PLACEHOLDER = 'Search or enter address';

const addr = document.getElementById('addr');

export const isTypingAddress = () => document.activeElement === addr;

// Turns what was typed into the address to open, or null for nothing.
export function addressFor(typed) {
  const value = typed.trim();
  if (value === '') return null;
  if (/^https?:\/\//i.test(value)) return value;
  // Letters of any script, as the dashboard's web search box allows.
  if (/^[\p{L}\p{M}\p{Nd}-]+(?:\.[\p{L}\p{M}\p{Nd}-]+)+(?:\/[\s\S]*)?$/u.test(value)) {
    return 'https://' + value;
  }
  return SEARCH_ENGINE_URL + encodeURIComponent(value);
}

// After the tab list changed: the field follows it unless it is being typed in.
export function showTabsAddress() {
  if (!isTypingAddress()) showActiveAddress();
  addr.placeholder = activeSiteTab() ? SITE_PLACEHOLDER : HOME_PLACEHOLDER;
}

export function showActiveAddress() {
  const site = activeSiteTab();
  const shown = site ? text(site.url) : '';
  // The same text again would still move the caret and drop a selection.
  if (addr.value !== shown) addr.value = shown;
  revealHost();
}

export function focusAddress() {
  addr.focus();
  addr.select();
}

// Where the host (with its port) ends in an address, 0 when it has none.
function hostEndIn(value) {
  let url;
  try {
    url = new URL(value);
  } catch (_) {
    return 0;
  }
  if (!url.host) return 0;
  const at = value.indexOf(url.host, url.protocol.length);
  return at < 0 ? 0 : at + url.host.length;
}

let measure = null;

function textWidth(value) {
  measure = measure || document.createElement('canvas').getContext('2d');
  const style = getComputedStyle(addr);
  measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  return measure.measureText(value).width;
}

// A field too narrow for the address shows the end of its host, where the
// site's own name is, and cuts the address before it rather than the host
// ("…google.com.evil.example/"), as browsers keep the host in view.
function revealHost() {
  if (isTypingAddress()) return;
  const end = hostEndIn(addr.value);
  const style = getComputedStyle(addr);
  const room = addr.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  addr.scrollLeft = end === 0 ? 0 : Math.max(0, Math.ceil(textWidth(addr.value.slice(0, end)) - room));
}

function submitAddress() {
  const url = addressFor(addr.value);
  if (url === null) return;
  addr.blur();
  if (activeSiteTab()) {
    thenReadTabs(command('chrome_site_nav', { action: 'go', url }));
  } else {
    thenReadTabs(command('chrome_tab_new', { kind: 'site', url }));
  }
}

function onKey(event) {
  if (event.isComposing) return;
  if (event.key === 'Enter') {
    event.preventDefault();
    submitAddress();
  } else if (event.key === 'Escape') {
    // Back to the address of the page shown, ready to type over.
    event.preventDefault();
    showActiveAddress();
    addr.select();
  }
}

export function wireAddress() {
  let selectOnMouseUp = false;
  addr.addEventListener('mousedown', () => {
    selectOnMouseUp = document.activeElement !== addr;
  });
  addr.addEventListener('focus', () => addr.select());
  // Out of the field, it shows the page's address again, not what was typed;
  // the engine scrolls a field it leaves back to its start once the blur
  // handlers have run, so the host is brought into view again after that.
  addr.addEventListener('blur', () => {
    showActiveAddress();
    requestAnimationFrame(revealHost);
  });
  // The field's width changes with the window and with what opens beside it
  // (the find bar, the zoom badge).
  new ResizeObserver(revealHost).observe(addr);
  // A click that focused the field would otherwise drop the selection on release.
  addr.addEventListener('mouseup', (event) => {
    if (selectOnMouseUp) event.preventDefault();
    selectOnMouseUp = false;
  });
  addr.addEventListener('keydown', onKey);
}
