// The dashboard's document (appState) and its row model. No DOM here.
// The document is replaced only when loading; everything else changes it in
// place, so the merge-save can bring in other windows' values under it.
import { DEFAULT_RIGHT_SITES } from './settings.js';
import { catalogToolById } from './catalog.js';
import { cleanRowName, isPlainObject, str } from './text.js';
import { isValidAppState } from '../state-save.js';

export { isValidAppState };

export const LAYOUT_SLOTS = 5;
export const LAYOUT_MAX_ROWS = 30;
export const LAYOUT_MIN_VISIBLE_ROWS = 11;
export const DEFAULT_LEFT_ROW_NAME = 'L.L.M (Large Language Models)';
export const DEFAULT_LEFT_TOOL_IDS = Object.freeze(['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai']);
export const DEFAULT_RIGHT_ROW_NAME = 'Social';

export function initialAppState() {
  return { favorites: {}, welcomeSeen: false };
}

export let appState = initialAppState();

export function setAppState(next) {
  appState = next;
}

export function cloneJson(v) {
  return v === undefined || v === null ? null : JSON.parse(JSON.stringify(v));
}

export function blankSlots() {
  return new Array(LAYOUT_SLOTS).fill(null);
}

export function newRowId() {
  return 'row-' + Math.random().toString(36).slice(2, 9) + Date.now().toString(36).slice(-4);
}

export function makeRow(name, tools) {
  const given = Array.isArray(tools) ? tools : [];
  const slots = blankSlots().map((_, i) => (isPlainObject(given[i]) ? cloneJson(given[i]) : null));
  return { id: newRowId(), name: cleanRowName(name), collapsed: false, slots };
}

export function layoutIsValid(layout) {
  return isPlainObject(layout) && layout.v === 2 && Array.isArray(layout.left) && Array.isArray(layout.right);
}

export function layoutSide(side, state = appState) {
  return side === 'left' ? state.layout.left : state.layout.right;
}

export function rowById(side, id, state = appState) {
  if (!id || !layoutIsValid(state.layout)) return null;
  return layoutSide(side, state).find((row) => isPlainObject(row) && row.id === id) || null;
}

// Keeps every row (also beyond the page's own limit), with exactly five slots.
export function normalizeLayoutSide(rows) {
  if (!Array.isArray(rows)) return [];
  return rows.filter(isPlainObject).map((row) => {
    const stored = Array.isArray(row.slots) ? row.slots : [];
    return {
      id: str(row.id) || newRowId(),
      name: cleanRowName(row.name),
      collapsed: Boolean(row.collapsed),
      slots: blankSlots().map((_, i) => (isPlainObject(stored[i]) ? stored[i] : null)),
    };
  });
}

// Real rows n -> ghost rows: at least 11 rows in all, at least one ghost below 30.
export function ghostCountFor(rows) {
  const n = Array.isArray(rows) ? rows.length : 0;
  return Math.max(0, Math.min(Math.max(1, LAYOUT_MIN_VISIBLE_ROWS - n), LAYOUT_MAX_ROWS - n));
}

export function defaultLeftRow() {
  const tools = DEFAULT_LEFT_TOOL_IDS.map(catalogToolById).filter(Boolean);
  return makeRow(DEFAULT_LEFT_ROW_NAME, tools);
}

export function defaultRightRow() {
  return makeRow(DEFAULT_RIGHT_ROW_NAME, DEFAULT_RIGHT_SITES.map((site) => ({ ...site, type: 'website' })));
}

export function countTiles(row) {
  return Array.isArray(row.slots) ? row.slots.filter(isPlainObject).length : 0;
}
