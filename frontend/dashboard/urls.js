// Address rules: host of an address, typed text to an address or a search,
// the own-link address check and the match key of pasted addresses. No DOM.
import { SEARCH_ENGINE_URL, EXAMPLE_DOMAIN } from './settings.js';
import { str } from './text.js';

const HAS_WEB_SCHEME = /^https?:\/\//i;
// Labels of letters (any script, with their marks), digits and hyphens with at
// least one dot, then optionally "/" and anything. International domain names
// are addresses; the top bar applies the same rule.
const BARE_DOMAIN = /^[\p{L}\p{M}\p{Nd}-]+(?:\.[\p{L}\p{M}\p{Nd}-]+)+(?:\/[\s\S]*)?$/u;

// { protocol: "http:" | "https:", host } with the host name lower-cased, or null.
export function webHostOf(url) {
  if (typeof url !== 'string' || url === '') return null;
  let parsed;
  try {
    parsed = new URL(url);
  } catch (_) {
    return null;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
  if (!parsed.hostname) return null;
  return { protocol: parsed.protocol, host: parsed.hostname.toLowerCase() };
}

export function stripWww(host) {
  return str(host).startsWith('www.') ? host.slice(4) : str(host);
}

export function resolveSearchOrUrl(input) {
  const text = str(input).trim();
  if (!text) return null;
  if (HAS_WEB_SCHEME.test(text)) return text;
  if (!/\s/.test(text) && BARE_DOMAIN.test(text)) return 'https://' + text;
  return SEARCH_ENGINE_URL + encodeURIComponent(text);
}

// { ok: true, url } or { ok: false, error }: an own link only ever holds http(s).
export function normalizeCustomUrl(raw) {
  const text = str(raw).trim();
  if (!text) return { ok: false, error: 'No URL was entered.' };
  if (HAS_WEB_SCHEME.test(text)) return { ok: true, url: text };
  if (BARE_DOMAIN.test(text)) return { ok: true, url: 'https://' + text };
  return {
    ok: false,
    error: `"${text}" doesn't look like a web address. Use a domain like ${EXAMPLE_DOMAIN} or a full https:// link.`,
  };
}

// Host without "www." plus the path without trailing slashes; query and
// fragment are ignored so a referral link matches its plain address.
export function urlMatchKey(u) {
  if (typeof u !== 'string') return null;
  let parsed;
  try {
    parsed = new URL(u);
  } catch (_) {
    return null;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
  return stripWww(parsed.hostname.toLowerCase()) + parsed.pathname.replace(/\/+$/, '');
}

export function withoutTrailingSlashes(u) {
  return str(u).replace(/\/+$/, '');
}
