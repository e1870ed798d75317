// Text helpers shared by every part of the dashboard. No DOM here.

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// The only way data may enter markup text.
export function escapeHtml(s) {
  return String(s ?? '').replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

// A string member of untrusted data, or '' for anything else.
export function str(v) {
  return typeof v === 'string' ? v : '';
}

export function isPlainObject(v) {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function cleanRowName(s) {
  return str(s).replace(/\u00a0/g, ' ').trim();
}

// Ids name a tool's window and profile folder, so one tool keeps one login.
export function slugifyId(name) {
  const slug = (str(name) || 'tool')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug || 'tool';
}

// Up to three user-perceived characters: a flag or a family emoji is one.
export function cleanCustomEmoji(raw) {
  const text = str(raw).trim();
  if (!text) return '';
  return splitGraphemes(text).slice(0, 3).join('');
}

function splitGraphemes(text) {
  if (typeof Intl !== 'undefined' && typeof Intl.Segmenter === 'function') {
    const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
    return Array.from(segmenter.segment(text), (part) => part.segment);
  }
  return Array.from(text);
}

// Up to `count` random base-36 characters (the digits after the point).
export function randomBase36(count) {
  return Math.random().toString(36).slice(2, 2 + count);
}
