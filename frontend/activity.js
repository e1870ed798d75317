// What a tab or window is doing, as the program reports it in `activity`
// ("idle", "working" or "done"), and the count a site puts at the start of
// its title ("(3) Inbox"). Shared by the top bar, the dashboard and the
// panel; each page styles the marks its own way.

const WORDS = Object.freeze({ working: 'working', done: 'finished' });

// Anything the program did not say is idle.
export function activityOf(entry) {
  const value = entry !== null && typeof entry === 'object' ? entry.activity : undefined;
  return value === 'working' || value === 'done' ? value : 'idle';
}

// The words a screen reader says for a mark; empty when idle.
export function activityWords(activity) {
  return Object.hasOwn(WORDS, activity) ? WORDS[activity] : '';
}

// Above this the count shows as "999+": a tile has room for four characters.
export const MAX_SHOWN_COUNT = 999;

// Invisible marks a title may start with: direction marks, embeddings and
// isolates, zero-width characters and the byte-order mark.
const LEADING_MARKS = /^[\s\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]*/u;
// "(" ASCII digits, an optional "+", ")" and then a space or the end.
const COUNT = /^\((\d{1,32})(\+?)\)(?:\s|$)/;

// The count a title begins with as it should show ("3", "99+", "999+"), or
// null when it has none, the count is zero or it is written any other way.
export function titleCount(title) {
  if (typeof title !== 'string') return null;
  const match = COUNT.exec(title.replace(LEADING_MARKS, ''));
  if (!match) return null;
  const digits = match[1].replace(/^0+/, '');
  if (digits === '') return null;
  if (digits.length > String(MAX_SHOWN_COUNT).length || Number(digits) > MAX_SHOWN_COUNT) return MAX_SHOWN_COUNT + '+';
  return digits + match[2];
}

// The mark of a working or done item: a span of class "activity-mark" with
// "working" or "done", hidden from screen readers (the words go in
// `activityText`). Null when idle.
export function activityMark(activity, className = '') {
  if (!activityWords(activity)) return null;
  const mark = document.createElement('span');
  mark.className = ['activity-mark', activity, className].filter(Boolean).join(' ');
  mark.setAttribute('aria-hidden', 'true');
  mark.title = activityWords(activity);
  return mark;
}

// A title's count as a small badge, hidden from screen readers like the mark.
export function countBadge(count, className = '') {
  if (count === null) return null;
  const badge = document.createElement('span');
  badge.className = ['title-count', className].filter(Boolean).join(' ');
  badge.setAttribute('aria-hidden', 'true');
  badge.textContent = count;
  return badge;
}

// What a screen reader hears after the item's name: " (working)",
// " (3 new, finished)"; empty for an idle item without a count.
export function spokenState(activity, count) {
  const parts = [];
  if (count !== null) parts.push(count + ' new');
  if (activityWords(activity)) parts.push(activityWords(activity));
  return parts.length > 0 ? ' (' + parts.join(', ') + ')' : '';
}

// spokenState as text for screen readers only, in a span of `hiddenClass`.
export function spokenStateText(activity, count, hiddenClass) {
  const words = spokenState(activity, count);
  if (!words) return null;
  const note = document.createElement('span');
  note.className = hiddenClass;
  note.textContent = words;
  return note;
}
