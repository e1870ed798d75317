// Notes as data: repairing a stored value, composing and splitting the text,
// and the words and dates the list shows. No DOM here.

const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';

function isPlainObject(v) {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

// Whatever the store holds becomes a clean array of { id, text, updatedAt }.
export function normalizeNotes(value) {
  if (!Array.isArray(value)) return [];
  const seen = new Set();
  const notes = [];
  for (const entry of value) {
    if (!isPlainObject(entry)) continue;
    const { id, text } = entry;
    if (typeof id !== 'string' || id === '' || seen.has(id) || typeof text !== 'string') continue;
    seen.add(id);
    const updatedAt = Number(entry.updatedAt);
    notes.push({ id, text, updatedAt: Number.isFinite(updatedAt) ? updatedAt : 0 });
  }
  return notes;
}

// How long a deletion is remembered. A window merges against the notes it
// last loaded; the panel reloads them at every showing and the dashboards'
// safety copies are rewritten at every save, so a deletion only has to outlive
// the oldest copy a window may still hold: one left open for a season.
export const DELETION_KEPT_MS = 90 * 24 * 60 * 60 * 1000;

// `deletedNotes` (note id -> time of the deletion) as a clean object; deletions
// older than DELETION_KEPT_MS are forgotten.
export function normalizeDeletedNotes(value, now) {
  const out = {};
  if (!isPlainObject(value)) return out;
  for (const [id, at] of Object.entries(value)) {
    const time = Number(at);
    if (id !== '' && Number.isFinite(time) && now - time <= DELETION_KEPT_MS) out[id] = time;
  }
  return out;
}

export function newNoteId(now, random = Math.random) {
  let suffix = '';
  for (let i = 0; i < 4; i++) suffix += ID_ALPHABET[Math.floor(random() * 36) % 36];
  return 'n' + now.toString(36) + suffix;
}

// The first line is the title; everything after the first line break the body.
export function splitNote(text) {
  const lineBreak = text.indexOf('\n');
  if (lineBreak < 0) return { title: text, body: '' };
  return { title: text.slice(0, lineBreak), body: text.slice(lineBreak + 1) };
}

export function composeNote(title, body) {
  return body === '' ? title : title + '\n' + body;
}

// A line break pasted into the title: its first line stays, the rest goes in
// front of the body. caret: where the moved text ends in the new body.
export function moveTitleOverflow(title, body) {
  const lineBreak = title.indexOf('\n');
  if (lineBreak < 0) return null;
  const moved = title.slice(lineBreak + 1);
  return {
    title: title.slice(0, lineBreak),
    body: body === '' ? moved : moved + '\n' + body,
    caret: moved.length,
  };
}

export function isBlank(text) {
  return text.trim() === '';
}

export function newestFirst(notes) {
  return [...notes].sort((a, b) => b.updatedAt - a.updatedAt);
}

export function countLine(n) {
  if (n === 0) return '';
  return n === 1 ? '1 note' : `${n} notes`;
}

// '' means the row shows "New note".
export function rowTitle(text) {
  return splitNote(text).title.trim();
}

export function rowPreview(text) {
  const { body } = splitNote(text);
  for (const line of body.split('\n')) {
    const trimmed = line.trim();
    if (trimmed !== '') return trimmed;
  }
  return 'No additional text';
}

function startOfDay(ms) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

// Making a date formatter costs far more than using one: keep one per form.
const formatters = new Map();
function dateFormat(locale, options) {
  const key = JSON.stringify([locale ?? null, options]);
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, format);
  }
  return format;
}

// Dates the engine cannot represent (a stored time past the year 275760).
function isDrawable(ms) {
  return Number.isFinite(new Date(ms).getTime());
}

// Time for today, "Yesterday", day and month this year, with the year before.
export function shortDate(ms, now, locale) {
  if (!isDrawable(ms)) return '';
  const today = startOfDay(now);
  const day = startOfDay(ms);
  if (day === today) {
    return dateFormat(locale, { hour: 'numeric', minute: '2-digit' }).format(ms);
  }
  const yesterday = new Date(today);
  yesterday.setDate(yesterday.getDate() - 1);
  if (day === yesterday.getTime()) return 'Yesterday';
  const options = { day: 'numeric', month: 'short' };
  if (new Date(ms).getFullYear() !== new Date(now).getFullYear()) options.year = 'numeric';
  return dateFormat(locale, options).format(ms);
}

export function fullDate(ms, locale) {
  if (!isDrawable(ms)) return '';
  return dateFormat(locale, {
    day: 'numeric', month: 'long', year: 'numeric', hour: 'numeric', minute: '2-digit',
  }).format(ms);
}
