// The marker that tells a tool's accounts apart (a colour from a small
// palette, or an emoji the person picked), kept in the app state under
// `toolMarkers` (tool id -> { color } or { emoji }). No DOM but the one
// element builder; every page that shows a tool window (tiles, the strip,
// the window list) reads it from here.
import { cleanCustomEmoji, isPlainObject, str } from './text.js';

export const MARKERS_KEY = 'toolMarkers';
// Muted enough to sit beside the dashboard's green, apart enough to tell at a glance.
export const MARKER_COLORS = Object.freeze(['#d9534f', '#2f7fd8', '#e0a100', '#8e5bd6', '#1f9e8a', '#e06aa3',
  '#6b7f2a', '#8a6a4f']);
const TOOL_LABEL_PREFIX = 'tool-';
// What the program takes for a window's marker, in UTF-8 bytes.
const MAX_MARKER_BYTES = 128;
const CONTROLS = /[\u0000-\u001f\u007f]/g;

// The emoji without control characters, cut by whole characters to what the
// program takes; '' when not even one fits.
function fittedEmoji(raw) {
  const chars = [...new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(
    cleanCustomEmoji(str(raw).replace(CONTROLS, '')))].map((part) => part.segment);
  const encoder = new TextEncoder();
  while (chars.length > 0 && encoder.encode(chars.join('')).length > MAX_MARKER_BYTES) chars.pop();
  return chars.join('');
}

export function defaultMarkerFor(number) {
  const n = Number.isInteger(number) && number >= 2 ? number - 2 : 0;
  return { color: MARKER_COLORS[n % MARKER_COLORS.length] };
}

// A stored marker as it may be shown: a colour of the palette or a short
// emoji; anything else (any length, any content) is no marker.
export function cleanMarker(marker) {
  if (!isPlainObject(marker)) return null;
  const emoji = fittedEmoji(marker.emoji);
  if (emoji) return { emoji };
  const color = str(marker.color).toLowerCase();
  return MARKER_COLORS.includes(color) ? { color } : null;
}

export function markerOf(toolId, state) {
  const markers = isPlainObject(state) ? state[MARKERS_KEY] : null;
  if (!isPlainObject(markers) || typeof toolId !== 'string' || !Object.hasOwn(markers, toolId)) return null;
  return cleanMarker(markers[toolId]);
}

// The marker the program lists with an open window ("#rrggbb" or an emoji),
// else the one the state holds for the window's tool.
export function markerOfEntry(entry, state) {
  const text = isPlainObject(entry) ? str(entry.marker) : '';
  if (text) return cleanMarker(text.startsWith('#') ? { color: text } : { emoji: text });
  return isPlainObject(entry) ? markerOfWindow(entry.label, state) : null;
}

// A tool window's label ("tool-<id>") to its marker.
export function markerOfWindow(label, state) {
  const text = str(label);
  return text.startsWith(TOOL_LABEL_PREFIX) ? markerOf(text.slice(TOOL_LABEL_PREFIX.length), state) : null;
}

export function setMarker(toolId, marker, state) {
  const clean = cleanMarker(marker);
  if (typeof toolId !== 'string' || toolId === '') return;
  if (!isPlainObject(state[MARKERS_KEY])) state[MARKERS_KEY] = {};
  const markers = state[MARKERS_KEY];
  if (clean) Object.defineProperty(markers, toolId, { value: clean, enumerable: true, writable: true, configurable: true });
  else delete markers[toolId];
}

export function dropMarker(toolId, state) {
  if (isPlainObject(state[MARKERS_KEY])) delete state[MARKERS_KEY][toolId];
}

// A small dot of the colour, or the emoji; null for no marker.
export function buildMarkerEl(marker, className = 'account-marker') {
  const clean = cleanMarker(marker);
  if (!clean) return null;
  const el = document.createElement('span');
  el.className = className;
  el.setAttribute('aria-hidden', 'true');
  if (clean.emoji) {
    el.classList.add('account-marker-emoji');
    el.textContent = clean.emoji;
  } else {
    el.style.backgroundColor = clean.color;
  }
  return el;
}
