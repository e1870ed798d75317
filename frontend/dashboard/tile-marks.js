// The marks on a tool's tile while its window works or has finished, and the
// count its title shows ("(3) Inbox"): drawn when the tile is built and again
// whenever the list of open windows is read.
import { activityMark, countBadge, spokenStateText } from '../activity.js';
import { opensToolWindow, toolWindowId } from './launch.js';
import { windowMarks } from './window-activity.js';

const MARKS_CLASS = 'tile-marks';
const SPOKEN_CLASS = 'tile-state visually-hidden';

// The window a tile's tool opens in; own links share the browser window, so
// no one tab is theirs and they show nothing.
export function tileWindowLabel(record) {
  return opensToolWindow(record) ? 'tool-' + toolWindowId(record) : '';
}

function paintTile(tile) {
  const { activity, count } = windowMarks(tile.dataset.window);
  tile.querySelector(':scope > .' + MARKS_CLASS)?.remove();
  tile.querySelector('.tile-open > .tile-state')?.remove();
  const shown = [activityMark(activity), countBadge(count)].filter(Boolean);
  if (shown.length > 0) {
    const marks = document.createElement('span');
    marks.className = MARKS_CLASS;
    marks.append(...shown);
    tile.append(marks);
  }
  const spoken = spokenStateText(activity, count, SPOKEN_CLASS);
  if (spoken) tile.querySelector('.tile-open')?.append(spoken);
}

// Gives a new tile its window's marks and keeps them current.
export function markTile(tile, record) {
  const label = tileWindowLabel(record);
  if (!label) return;
  tile.dataset.window = label;
  paintTile(tile);
}

export function repaintTileMarks(root = document) {
  for (const tile of root.querySelectorAll('[data-window]')) paintTile(tile);
}
