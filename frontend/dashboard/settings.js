// Build switches and every fixed outside address the dashboard uses, in one
// place so a build can change them without touching the code that uses them.

export const GAMES_ENABLED = false;
export const GAMEMONETIZE_ENABLED = false;
export const AI_AGENTS_PARTNER_BADGES = true;

// Google's favicon service; the query members are added by the icon code.
export const FAVICON_SERVICE_URL = 'https://www.google.com/s2/favicons';
export const FAVICON_SERVICE_SIZE = 64;

// The web search engine's query prefix; the query is appended percent-encoded.
export const SEARCH_ENGINE_URL = 'https://www.google.com/search?q=';

// Named in the own-link address error as an example of a bare domain.
export const EXAMPLE_DOMAIN = 'chatgpt.com';

// The right panel's default row: the person's own links to these home pages.
export const DEFAULT_RIGHT_SITES = Object.freeze([
  Object.freeze({ id: 'youtube-default', name: 'YouTube', url: 'https://www.youtube.com/' }),
  Object.freeze({ id: 'facebook-default', name: 'Facebook', url: 'https://www.facebook.com/' }),
  Object.freeze({ id: 'instagram-default', name: 'Instagram', url: 'https://www.instagram.com/' }),
]);

// AI tools outside the eleven categories: curated for icons and recognised
// when pasted, but never catalog rows, search results or resolved records.
export const POPULAR_AI_TOOLS = Object.freeze([
  Object.freeze({
    id: 'callhippo',
    name: 'CallHippo',
    url: 'https://callhippo.com/',
    affiliateUrl: 'https://callhippo.com/?ref=talvio',
    icon: '📞',
  }),
]);
