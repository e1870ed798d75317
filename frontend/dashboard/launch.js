// Opening things: curated tools in their own tool window, everything else in
// the browser window; outside the program, in a new browser tab.
import { markerOf } from './account-marker.js';
import { resolveBridgeInvoke } from './bridge.js';
import { hasPartnerLink, resolveFavorite } from './catalog.js';
import { errMessage, showDashboardError } from './banner.js';
import { appState } from './state.js';
import { slugifyId, str } from './text.js';
import { webHostOf } from './urls.js';

export function linkOf(tool) {
  return hasPartnerLink(tool) ? tool.affiliateUrl : str(tool.url);
}

// Without the program nothing checks the address, so only web addresses open.
function openInNewTab(url) {
  if (!webHostOf(url)) {
    console.warn('[Talvio] not a web address, not opened:', url);
    return;
  }
  window.open(url, '_blank', 'noopener');
}

// The id a tool's window and profile go by.
export function toolWindowId(record) {
  return str(record.id) || slugifyId(str(record.name));
}

// Whether a record opens in a tool window of its own (else in the browser window).
export function opensToolWindow(record) {
  return record.type !== 'website';
}

// What open_tool_window and open_compare_window are told of a tool.
export function toolRequest(tool) {
  const record = resolveFavorite(tool);
  return { id: toolWindowId(record), name: str(record.name), url: linkOf(record) };
}

export function openTool(tool) {
  const arg = toolRequest(tool);
  const name = arg.name;
  // The top bar of an added account shows its marker.
  const marker = markerOf(arg.id, appState);
  if (marker) arg.marker = marker.emoji ?? marker.color;
  const invoke = resolveBridgeInvoke();
  if (!invoke) {
    openInNewTab(arg.url);
    return;
  }
  // A refusal never falls back to another opener: the native side rejected the address.
  invoke('open_tool_window', { tool: arg }).catch((err) => {
    console.error('open_tool_window failed:', err);
    showDashboardError('Could not open ' + (name || 'that tool') + ' -- ' + errMessage(err));
  });
}

export function openBrowser(url) {
  const invoke = resolveBridgeInvoke();
  if (!invoke) {
    openInNewTab(url);
    return;
  }
  invoke('open_browser', { url }).catch((err) => {
    console.error('open_browser failed:', err);
    showDashboardError('Could not open that page -- ' + errMessage(err));
  });
}

export function route(tool) {
  const record = resolveFavorite(tool);
  if (opensToolWindow(record)) openTool(record);
  else openBrowser(linkOf(record));
}
