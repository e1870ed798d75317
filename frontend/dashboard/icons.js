// Which icon a tile shows: a built-in file, the site's own favicon, the
// favicon service, or a letter tile; and what a failed or tiny image means.
// No DOM here: the image element's handlers in tool-icon.js follow these rules.
import { FAVICON_SERVICE_SIZE, FAVICON_SERVICE_URL } from './settings.js';
import { builtinIconFor, catalog, hasPartnerLink } from './catalog.js';
import { escapeHtml, isPlainObject, str } from './text.js';
import { webHostOf } from './urls.js';

export const TOOL_ICON_FALLBACK_COLORS = Object.freeze([
  '#5b6b5b', '#6b5b7a', '#7a5b5f', '#5b6b7a', '#7a6f5b', '#5f7a6b', '#6b5b5b', '#5b5f7a',
]);
// The service answers an unknown host with a generic 16-pixel globe.
export const GOOGLE_FAVICON_MAX_FAIL_PX = 16;
export const PARTNER_LINK_TIP =
  'Talvio may earn a commission from signups through this link — a share goes to social causes.';

// host[:port] -> "google" | "none" for own links' sites, for this page's life only.
export const iconOutcomeByHost = new Map();

export function faviconServiceUrl(host) {
  return `${FAVICON_SERVICE_URL}?domain=${encodeURIComponent(host)}&sz=${FAVICON_SERVICE_SIZE}`;
}

// null (letter tile) or { src, fromService, fallback, host }.
export function faviconSourceFor(tool) {
  if (!isPlainObject(tool)) return null;
  const web = webHostOf(tool.url);
  if (!web) return null;
  const builtin = builtinIconFor(web.host);
  if (tool.type === 'agent') return builtin ? plain(builtin) : null;

  const id = str(tool.id);
  const curated = tool.type !== 'website' && id !== '' && catalog.catalogHostById.get(id) === web.host;
  if (curated) return builtin ? plain(builtin) : { src: faviconServiceUrl(web.host), fromService: true, fallback: null, host: null };
  // Any other address with a built-in icon (the default row's own links, a
  // pasted catalog or agent address) shows it and asks no one.
  if (builtin) return plain(builtin);

  // An own link's icon is its site's: the host and a port other than the
  // default, so two services on one machine keep their own icons.
  const site = new URL(tool.url);
  const outcome = iconOutcomeByHost.get(site.host);
  if (outcome === 'none') return null;
  if (outcome === 'google') return { src: faviconServiceUrl(web.host), fromService: true, fallback: null, host: site.host };
  return {
    src: `${site.origin}/favicon.ico`,
    fromService: false,
    fallback: faviconServiceUrl(web.host),
    host: site.host,
  };
}

function plain(src) {
  return { src, fromService: false, fallback: null, host: null };
}

// The image failed to load. marks: { fromService, fallback, triedFallback, host }.
// Returns { retry: url } for the one fallback attempt, or { giveUp: true }.
export function iconErrorStep(marks) {
  if (marks.fallback && !marks.triedFallback) return { retry: marks.fallback };
  if (marks.host && marks.fallback) iconOutcomeByHost.set(marks.host, 'none');
  return { giveUp: true };
}

// The image loaded; only favicon-service answers are judged by their size.
// Returns { giveUp: true } when the image counts as a failure, else { keep: true }.
export function iconLoadStep(marks, naturalWidth) {
  if (!marks.fromService) return { keep: true };
  const throughFallback = Boolean(marks.triedFallback && marks.host);
  if (naturalWidth <= GOOGLE_FAVICON_MAX_FAIL_PX) {
    if (throughFallback) iconOutcomeByHost.set(marks.host, 'none');
    return { giveUp: true };
  }
  if (throughFallback) iconOutcomeByHost.set(marks.host, 'google');
  return { keep: true };
}

export function toolIconFallbackLetter(tool) {
  const t = isPlainObject(tool) ? tool : {};
  const text = (str(t.name) || str(t.id) || '?').trim();
  return text ? text.charAt(0).toUpperCase() : '?';
}

export function toolIconFallbackColor(key) {
  let value = 0;
  const text = str(key);
  for (let i = 0; i < text.length; i++) value = (value * 31 + text.charCodeAt(i)) % 4294967296;
  return TOOL_ICON_FALLBACK_COLORS[value % TOOL_ICON_FALLBACK_COLORS.length];
}

export function fallbackColorKey(tool) {
  const t = isPlainObject(tool) ? tool : {};
  return str(t.id) || str(t.name);
}

export function toolEmoji(tool) {
  return isPlainObject(tool) && typeof tool.emoji === 'string' && tool.emoji !== '' ? tool.emoji : '';
}

// The same icon as buildToolIconEl, as markup text (every value escaped).
export function toolIconHTML(tool, className = 'tool-icon') {
  const cls = escapeHtml(className);
  const emoji = toolEmoji(tool);
  if (emoji) return `<div class="${cls}"><span class="tool-icon-emoji">${escapeHtml(emoji)}</span></div>`;
  const letter = toolIconFallbackLetter(tool).replace(/[<>&"]/g, '');
  const color = toolIconFallbackColor(fallbackColorKey(tool));
  const source = faviconSourceFor(tool);
  const tile = `<span class="tool-icon-fallback" style="background:${color}${source ? ';display:none' : ''}">${escapeHtml(letter)}</span>`;
  if (!source) return `<div class="${cls}">${tile}</div>`;
  const attr = (u) => escapeHtml(String(u).replace(/"/g, '%22'));
  const marks = [
    source.fromService ? ' data-from-service="1"' : '',
    source.fallback ? ` data-fallback="${attr(source.fallback)}"` : '',
    source.host ? ` data-host="${escapeHtml(source.host)}"` : '',
  ].join('');
  return `<div class="${cls}"><img class="tool-icon-img" alt="" src="${attr(source.src)}"${marks}>${tile}</div>`;
}

export function partnerBadgeHTML(tool) {
  if (!hasPartnerLink(tool) || tool.type === 'website') return '';
  return `<span class="partner-badge" title="${escapeHtml(PARTNER_LINK_TIP)}">Partner link</span>`;
}
