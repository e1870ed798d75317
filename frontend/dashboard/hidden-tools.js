// Tools and agents the person removed from view. Only this person's lists in
// the app state change; the catalog file is never written. No DOM here.
import { saveState } from './save.js';
import { appState } from './state.js';

function idList(name, state) {
  const list = state[name];
  return Array.isArray(list) ? list : null;
}

export function isToolHidden(toolId, state = appState) {
  return Boolean(idList('hiddenTools', state)?.includes(toolId));
}

export function isMainPageHidden(toolId, state = appState) {
  return Boolean(idList('mainPageHidden', state)?.includes(toolId));
}

export function hideTool(toolId, { state = appState, save = saveState } = {}) {
  if (typeof toolId !== 'string' || toolId === '') return;
  if (!idList('hiddenTools', state)) state.hiddenTools = [];
  let changed = false;
  if (!state.hiddenTools.includes(toolId)) {
    state.hiddenTools.push(toolId);
    changed = true;
  }
  // A later add-back then always starts from the same point.
  const onMain = idList('mainPageHidden', state);
  if (onMain && onMain.includes(toolId)) {
    state.mainPageHidden = onMain.filter((id) => id !== toolId);
    changed = true;
  }
  if (changed) save();
}

// Agents have their own add-back, which leaves mainPageHidden alone.
export function addBackTool(toolId, { state = appState, save = saveState } = {}) {
  const hidden = idList('hiddenTools', state);
  if (!hidden || !hidden.includes(toolId)) return false;
  state.hiddenTools = hidden.filter((id) => id !== toolId);
  if (!idList('mainPageHidden', state)) state.mainPageHidden = [];
  if (!state.mainPageHidden.includes(toolId)) state.mainPageHidden.push(toolId);
  save();
  return true;
}
