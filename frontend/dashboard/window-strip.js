// The strip of open windows under the header: one pill per window, a click
// brings that window forward. It reads the list when the program says it
// changed ("windows-changed") and when the page comes into sight; nothing
// runs on a timer.
import { activityMark, countBadge, spokenStateText } from '../activity.js';
import { buildMarkerEl, markerOfEntry } from './account-marker.js';
import { resolveBridgeInvoke } from './bridge.js';
import { serialReads } from './serial-reads.js';
import { appState } from './state.js';
import { isPlainObject, str } from './text.js';
import { repaintTileMarks } from './tile-marks.js';
import { marksOf, takeOpenWindows } from './window-activity.js';

export const WINDOWS_CHANGED_EVENT = 'windows-changed';

function buildPill(entry, invoke) {
  const name = str(entry.displayName);
  const pill = document.createElement('button');
  pill.type = 'button';
  pill.className = 'window-switcher-tab';
  pill.title = `Bring "${name}" forward`;
  // An added account's marker stands in for the plain dot.
  const marker = buildMarkerEl(markerOfEntry(entry, appState), 'account-marker wst-marker');
  const dot = marker ?? document.createElement('span');
  if (!marker) dot.className = 'wst-dot';
  pill.append(dot, document.createTextNode(name));
  // Working or finished: the dot gives way to the mark; a title's count follows the name.
  const { activity, count } = marksOf(entry);
  const mark = activityMark(activity, 'wst-dot');
  if (mark && marker) marker.after(mark);
  else if (mark) dot.replaceWith(mark);
  const badge = countBadge(count, 'wst-count');
  if (badge) pill.append(badge);
  // A sleeping window keeps its pill; bringing it forward wakes it.
  if (entry.asleep === true) {
    pill.classList.add('asleep');
    pill.title += ' (asleep)';
    const moon = document.createElement('span');
    moon.className = 'wst-moon';
    moon.setAttribute('aria-label', 'asleep');
    moon.textContent = '☾';
    pill.append(moon);
  }
  const spoken = spokenStateText(activity, count, 'visually-hidden');
  if (spoken) pill.append(spoken);
  pill.addEventListener('click', () => {
    invoke('focus_window', { label: entry.label }).catch((err) => console.error('Talvio focus_window failed:', err));
  });
  return pill;
}

let lastSig = null;

function drawStrip(strip, list, invoke) {
  const entries = Array.isArray(list) ? list.filter((e) => isPlainObject(e) && typeof e.label === 'string') : [];
  // The same list again leaves the pills (and a focused one) alone.
  const sig = JSON.stringify(entries);
  if (sig === lastSig) return;
  lastSig = sig;
  takeOpenWindows(entries);
  repaintTileMarks();
  strip.classList.toggle('visible', entries.length > 0);
  strip.replaceChildren(...entries.map((entry) => buildPill(entry, invoke)));
}

async function readOnce(strip) {
  const invoke = resolveBridgeInvoke();
  if (!invoke) return;
  let list;
  try {
    list = await invoke('list_open_windows');
  } catch (err) {
    console.error('Talvio list_open_windows failed:', err);
    return;
  }
  drawStrip(strip, list, invoke);
}

export function startWindowStrip() {
  const strip = document.getElementById('windowSwitcherStrip');
  if (!strip) return;
  const read = serialReads(() => readOnce(strip));
  globalThis.__TALVIO__?.event?.listen?.(WINDOWS_CHANGED_EVENT, read);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') read();
  });
  read();
}
