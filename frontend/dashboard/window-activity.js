// What each open window is doing, as list_open_windows last said: its
// `activity` and the count its front tab's title begins with. The strip
// fills it; the tiles read it. No DOM here.
import { activityOf, titleCount } from '../activity.js';
import { isPlainObject } from './text.js';

const IDLE = Object.freeze({ activity: 'idle', count: null });

let byLabel = new Map();

export function marksOf(entry) {
  return { activity: activityOf(entry), count: titleCount(entry.title) };
}

// Takes the list as the strip drew it (entries with a string label).
export function takeOpenWindows(entries) {
  byLabel = new Map(entries.filter(isPlainObject).map((entry) => [entry.label, marksOf(entry)]));
}

// { activity, count } of the window labelled `label`; idle when it is not open.
export function windowMarks(label) {
  return byLabel.get(label) || IDLE;
}
