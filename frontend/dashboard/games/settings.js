// Every outside address and fixed value of the games page, in one place. The
// hosts of the play addresses are also the ones the program's game windows
// accept; both lists must change together.
export { GAMES_ENABLED, GAMEMONETIZE_ENABLED } from '../settings.js';

export const GAMEPIX_FEED_HOST = 'feeds.gamepix.com';
export const GAMEPIX_PLAY_HOST = 'play.gamepix.com';
export const GAMEPIX_IMAGE_HOST = 'img.gamepix.com';
export const GAMEARTER_WEB_HOST = 'www.gamearter.com';
export const GAMEMONETIZE_WEB_HOST = 'gamemonetize.com';
export const GAMEMONETIZE_IMAGE_HOST = 'img.gamemonetize.com';
export const GAMEMONETIZE_GAME_HOST = 'html5.gamemonetize.co';
export const GAME_PLAYER_HOST = 'talvio.app';

// Credits the publisher with GamePix; sent unchanged on every GamePix request.
export const GAMEPIX_SID = 'TLV7Q';

export const GAMEPIX_FEED = `https://${GAMEPIX_FEED_HOST}/v2/json`;
export const GAMEMONETIZE_FEED = `https://${GAMEMONETIZE_WEB_HOST}/feed.php`;
export const GAMEARTER_API = `https://${GAMEARTER_WEB_HOST}/api/v1/catalog/games`;
export const GAME_PLAYER_PAGE = `https://${GAME_PLAYER_HOST}/play/`;

export const GAME_IMG_HOSTS = Object.freeze([GAMEPIX_IMAGE_HOST, GAMEARTER_WEB_HOST, GAMEMONETIZE_IMAGE_HOST]);
export const GAME_PLAY_HOSTS = Object.freeze([GAMEPIX_PLAY_HOST, GAMEARTER_WEB_HOST]);

export const GAMES_MIXED_PAGE_SIZE = 24;
export const GAMES_FALLBACK_PAGE_SIZE = 48;
export const GAMES_FETCH_TIMEOUT_MS = 12000;
export const GAMES_CACHE_KEY = 'talvio_games_cache_v2';
export const GAMES_CACHE_FRESH_MS = 6 * 60 * 60 * 1000;
export const GAME_MIN_QUALITY = 0.5;
export const GM_MAX_PAGE = 2000;
export const GAMES_MAX_PASSES = 4;

export const GAME_SOURCE_NAMES = Object.freeze({
  gamepix: 'GamePix',
  gamemonetize: 'GameMonetize',
  gamearter: 'GameArter',
});

export const GAME_CATEGORIES = Object.freeze([
  Object.freeze({ key: 'all', label: 'All' }),
  Object.freeze({ key: 'arcade', label: 'Arcade' }),
  Object.freeze({ key: 'puzzle', label: 'Puzzle' }),
  Object.freeze({ key: 'action', label: 'Action' }),
  Object.freeze({ key: 'adventure', label: 'Adventure' }),
  Object.freeze({ key: 'sports', label: 'Sports' }),
  Object.freeze({ key: 'racing', label: 'Racing' }),
  Object.freeze({ key: 'strategy', label: 'Strategy' }),
  Object.freeze({ key: 'casual', label: 'Casual' }),
  Object.freeze({ key: 'simulation', label: 'Simulation' }),
]);

// GameMonetize's numeric category ids; a key missing here is a category
// GameMonetize does not have.
export const GM_CATEGORY_IDS = Object.freeze({
  arcade: 5,
  puzzle: 13,
  action: 0,
  adventure: 4,
  sports: 17,
  racing: 14,
  casual: 11,
});

// On "all" GameMonetize sends its whole catalogue; only these kinds are listed.
export const GM_ALL_CATEGORIES = Object.freeze([
  'Puzzle', 'Racing', 'Arcade', 'Action', 'Adventure', 'Sports', 'Hypercasual', 'Shooting', '3D', 'Soccer',
  'Multiplayer', 'Clicker', '2 Player', '.IO', 'Stickman', 'Bejeweled',
]);

// The family-friendliness filter of every source. The edges are "no word
// character on either side" rather than \b, so "18+" before a space or at the
// end still matches.
export const GAME_BLOCKED_WORDS =
  /(?<!\w)(?:adults only|adult|sexual|sexy|sex|nsfw|18\+|nude|naked|porno|porn|erotic|hentai|xxx|fetish|lingerie|striptease|stripper|strip poker|bikini)(?!\w)/i;
