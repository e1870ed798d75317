// The Windows view: the other open windows, one button each; a click brings
// that window forward and closes the panel. Filled when the view is shown,
// and again while it is shown when the program says the windows changed.
import { activityMark, activityOf, countBadge, spokenStateText, titleCount } from '../activity.js';
import { buildMarkerEl, markerOfEntry } from '../dashboard/account-marker.js';
import { serialReads } from '../dashboard/serial-reads.js';
import { LOG_PREFIX } from './settings.js';

const byId = (id) => document.getElementById(id);

export function switchableWindows(entries, fromWindow) {
  if (!Array.isArray(entries)) return [];
  return entries.filter((e) => e && typeof e.label === 'string' && e.label !== '' && e.label !== fromWindow);
}

// stateOf(): the app state the panel holds, for the accounts' markers.
export function createWindowsView({ resolveInvoke, logger = console, stateOf = () => null }) {
  const list = byId('windowsList');
  const empty = byId('windowsEmpty');
  let generation = 0;

  function draw(entries, invoke) {
    list.replaceChildren(...entries.map((entry) => buttonFor(entry, invoke)));
    empty.hidden = entries.length > 0;
  }

  function buttonFor(entry, invoke) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'window-row';
    button.dataset.label = entry.label;
    const name = document.createElement('span');
    name.className = 'window-name';
    name.textContent = typeof entry.displayName === 'string' && entry.displayName !== '' ? entry.displayName : entry.label;
    const kind = document.createElement('span');
    kind.className = 'window-kind';
    kind.textContent = entry.kind === 'tool' ? 'Tool' : 'Site';
    // After the name: a turning ring while the window works, a dot once it
    // has finished, and the count its title begins with.
    const activity = activityOf(entry);
    const count = titleCount(entry.title);
    const title = document.createElement('span');
    title.className = 'window-title';
    title.append(...[name, activityMark(activity, 'window-activity'), countBadge(count, 'window-count')].filter(Boolean));
    const spoken = spokenStateText(activity, count, 'visually-hidden');
    if (spoken) name.append(spoken);
    const marker = buildMarkerEl(markerOfEntry(entry, stateOf()), 'account-marker window-marker');
    if (marker) button.append(marker);
    button.append(title);
    // A sleeping window is listed all the same; bringing it forward wakes it.
    if (entry.asleep === true) {
      button.classList.add('asleep');
      const moon = document.createElement('span');
      moon.className = 'window-asleep';
      moon.title = 'Asleep — wakes when shown';
      moon.textContent = '☾ Asleep';
      button.append(moon);
    }
    button.append(kind);
    button.addEventListener('click', () => switchTo(entry.label, invoke));
    return button;
  }

  async function switchTo(label, invoke) {
    try {
      await invoke('focus_window', { label });
    } catch (err) {
      logger.error(LOG_PREFIX + 'focus_window failed', err);
    }
    try {
      await invoke('close_panel');
    } catch (err) {
      logger.error(LOG_PREFIX + 'close_panel failed', err);
    }
  }

  async function readOnce(fromWindow) {
    const mine = ++generation;
    const invoke = resolveInvoke();
    if (!invoke) {
      draw([], null);
      return;
    }
    let entries = [];
    try {
      entries = switchableWindows(await invoke('list_open_windows'), fromWindow);
    } catch (err) {
      logger.error(LOG_PREFIX + 'list_open_windows failed', err);
    }
    if (mine === generation) draw(entries, invoke);
  }

  let from = '';
  const read = serialReads(() => readOnce(from));

  function fill(fromWindow) {
    from = fromWindow;
    return read();
  }

  return { fill, refresh: read };
}
