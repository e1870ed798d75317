// The bar's one piece of state: the window's tabs as chrome_tabs last gave
// them ({label, kind, title, url, active, asleep}), and what each shows.

let tabs = [];
let lastSig = null;

export const text = (value) => (typeof value === 'string' ? value : '');

export function currentTabs() {
  return tabs;
}

// Takes a new list; false when it is the same as the last one (nothing to draw).
export function takeTabs(list) {
  const sig = JSON.stringify(list);
  if (sig === lastSig) return false;
  lastSig = sig;
  tabs = list;
  return true;
}

export function activeTab() {
  return tabs.find((tab) => tab && tab.active === true) || null;
}

export function activeSiteTab() {
  const tab = activeTab();
  return tab && tab.kind === 'site' ? tab : null;
}

export const isAsleep = (tab) => tab.kind === 'site' && tab.asleep === true;

export function hostOf(url) {
  let host;
  try {
    host = new URL(url).hostname;
  } catch (_) {
    host = url;
  }
  return host.startsWith('www.') ? host.slice(4) : host;
}

export function shownTitle(tab) {
  if (tab.kind === 'home') return 'Talvio';
  return text(tab.title).trim() || hostOf(text(tab.url)) || 'New tab';
}
