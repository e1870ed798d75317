// The compare window as the dashboard keeps it: which tools, in what order,
// how wide, and whether it was open, under the app state's `compare` key
// (the program sends "compare-layout" news whenever that changes). No DOM here.
import { resolveCatalogRecord } from './catalog.js';
import { opensToolWindow, toolRequest } from './launch.js';
import { appState, layoutIsValid } from './state.js';
import { isPlainObject } from './text.js';

export const COMPARE_KEY = 'compare';
export const MAX_COMPARED = 4;

// Every tool on the dashboard that opens in a tool window of its own, once
// each, by id, in the order the rows show them, as open_compare_window
// takes them.
export function dashboardTools(state = appState) {
  const found = new Map();
  if (!layoutIsValid(state.layout)) return found;
  for (const row of [...state.layout.left, ...state.layout.right]) {
    for (const slot of isPlainObject(row) && Array.isArray(row.slots) ? row.slots : []) {
      if (!isPlainObject(slot) || !opensToolWindow(slot)) continue;
      const request = toolRequest(slot);
      if (!request.id || !request.url || found.has(request.id)) continue;
      // The catalog's record says how the tool takes a prompt in its address.
      const known = resolveCatalogRecord(slot) || slot;
      if (typeof known.promptUrl === 'string' && known.promptUrl) request.promptUrl = known.promptUrl;
      found.set(request.id, request);
    }
  }
  return found;
}

// The other tools a compare window could show beside `toolId`.
export function compareCandidates(toolId, state = appState) {
  return [...dashboardTools(state).values()].filter((tool) => tool.id !== toolId);
}

// The stored layout: { tools: [id…], widths: [number…], open }, or null.
export function storedCompare(state = appState) {
  const stored = state[COMPARE_KEY];
  if (!isPlainObject(stored) || !Array.isArray(stored.tools)) return null;
  return {
    tools: stored.tools.filter((id) => typeof id === 'string' && id !== ''),
    widths: Array.isArray(stored.widths) ? stored.widths : [],
    open: stored.open === true,
  };
}

// Takes the program's news of the layout; true when the state changed.
export function rememberCompare(news, state = appState) {
  if (!isPlainObject(news)) return false;
  const before = state[COMPARE_KEY];
  const next = isPlainObject(before) ? { ...before } : {};
  if (Array.isArray(news.tools)) next.tools = news.tools.filter((id) => typeof id === 'string');
  if (Array.isArray(news.widths)) next.widths = news.widths.filter((w) => typeof w === 'number');
  next.open = news.open === true;
  if (JSON.stringify(before) === JSON.stringify(next)) return false;
  state[COMPARE_KEY] = next;
  return true;
}

// The compare window was seen closed: it does not come back at the next start.
export function compareClosed(state = appState) {
  const stored = state[COMPARE_KEY];
  if (!isPlainObject(stored) || stored.open !== true) return false;
  state[COMPARE_KEY] = { ...stored, open: false };
  return true;
}

// What to open again after a restart: the stored tools still on the
// dashboard, with their widths only when none was left out (widths of other
// tools would not fit), and the names of those left out. Null when the
// window was not open or fewer than two tools remain.
export function restorePlan(state = appState) {
  const stored = storedCompare(state);
  if (!stored || !stored.open) return null;
  const onDashboard = dashboardTools(state);
  const tools = [];
  const leftOut = [];
  for (const id of stored.tools) {
    const tool = onDashboard.get(id);
    if (tool) tools.push(tool);
    else leftOut.push(`${id} is no longer on your dashboard.`);
  }
  if (tools.length < 2) return null;
  const whole = leftOut.length === 0 && stored.widths.length === stored.tools.length;
  return { tools, widths: whole ? stored.widths : undefined, leftOut };
}
