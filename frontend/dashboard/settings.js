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

// Fixed outside pages of the header and the side bar. Partner entries point
// at each destination's own home page with our referral parameter.
export const TALVIO_SITE_URL = 'https://talvio.app/';
export const RANKINGS_URL = TALVIO_SITE_URL + 'rankings/';
export const RIMSA_URL = 'https://rimsa.talvio.app/';
export const GIFTING_URL = 'https://www.uncommongoods.com/?ref=talvio';
export const TRADINGVIEW_URL = 'https://www.tradingview.com/?ref=talvio';
export const TRANSLATE_URL = 'https://immersivetranslate.com/?ref=talvio';
export const COURSERA_URL = 'https://www.coursera.org/?ref=talvio';
export const NORDVPN_URL = 'https://nordvpn.com/?ref=talvio';
export const BINGE_URL = 'https://binge.com.au/?ref=talvio';
export const TOTAL360_URL = 'https://www.360totalsecurity.com/en/';
export const ACCELERATED_URL = 'https://www.accelerateddigital.com/?ref=talvio';
export const AI_NEWS_URL = 'https://techcrunch.com/category/artificial-intelligence/';
export const AI_PROMPTS_URL = 'https://youmind.com/prompts';

// Disclosures: "purchases" for programmes paying on purchases, "signups" for those paying on sign-ups.
export const COMMISSION_PURCHASES_TIP =
  'Talvio may earn a commission from purchases through this link — a share goes to social causes.';
export const COMMISSION_SIGNUPS_TIP =
  'Talvio may earn a commission from signups through this link — a share goes to social causes.';
export const GIFTING_TIP = COMMISSION_PURCHASES_TIP;
export const TRADINGVIEW_TIP = COMMISSION_PURCHASES_TIP;
export const NORDVPN_TIP = COMMISSION_PURCHASES_TIP;
export const TOTAL360_TIP = COMMISSION_PURCHASES_TIP;
export const ACCELERATED_TIP = COMMISSION_PURCHASES_TIP;
export const TRANSLATE_TIP = COMMISSION_SIGNUPS_TIP;
export const COURSERA_TIP = COMMISSION_SIGNUPS_TIP;
export const BINGE_TIP = COMMISSION_SIGNUPS_TIP;
export const RANKINGS_TIP = 'Weekly AI tools rankings on the Talvio website';
export const AI_NEWS_TIP = 'AI news from TechCrunch';
export const AI_PROMPTS_TIP = 'Free AI prompts library on YouMind';
export const RIMSA_TIP = 'Free, anonymous venting space (RIM-SA, our own project)';
