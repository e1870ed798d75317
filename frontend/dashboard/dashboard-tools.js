// Tells the program which tools the rows hold (tools, copies, agents: every
// tile that opens a window of its own), so that `talvio --open ID` from a
// terminal or a desktop key finds the same window a click on the tile opens.
// Sent again only when the list changed.
import { resolveBridgeInvoke } from './bridge.js';
import { resolveFavorite } from './catalog.js';
import { linkOf, opensToolWindow, toolWindowId } from './launch.js';
import { appState, layoutIsValid } from './state.js';
import { isPlainObject, str } from './text.js';

let lastSent = null;

function rowTiles(state) {
  if (!layoutIsValid(state.layout)) return [];
  const rows = [...state.layout.left, ...state.layout.right].filter(isPlainObject);
  return rows.flatMap((row) => (Array.isArray(row.slots) ? row.slots.filter(isPlainObject) : []));
}

// The first tile of an id wins, as it is the one the person sees first.
export function dashboardTools(state = appState) {
  const seen = new Set();
  const tools = [];
  for (const tile of rowTiles(state)) {
    const record = resolveFavorite(tile);
    if (!opensToolWindow(record)) continue;
    const id = toolWindowId(record);
    if (!id || seen.has(id)) continue;
    seen.add(id);
    tools.push({ id, name: str(record.name), url: linkOf(record) });
  }
  return tools;
}

export function announceDashboardTools() {
  const invoke = resolveBridgeInvoke();
  if (!invoke) return;
  const tools = dashboardTools();
  const text = JSON.stringify(tools);
  if (text === lastSent) return;
  lastSent = text;
  invoke('set_dashboard_tools', { tools }).catch((err) => {
    lastSent = null;
    console.warn('[Talvio] could not tell the program the dashboard\'s tools:', err);
  });
}
