// The games page: chips, the source row, the grid of tiles and the status
// area, all drawn again from the list state on every change.
import { errMessage, showDashboardError } from '../banner.js';
import { resolveBridgeInvoke } from '../bridge.js';
import { setShowGamesAction } from '../sidebar.js';
import { gamesCursorMore } from './feeds.js';
import { gamesLoad, gamesStart, gamesState, setGamesRenderer } from './list.js';
import {
  GAME_CATEGORIES, GAME_SOURCE_NAMES, GAMEMONETIZE_ENABLED, GAMES_ENABLED, GM_CATEGORY_IDS,
} from './settings.js';

export const GAME_SOURCE_FILTERS = GAMEMONETIZE_ENABLED
  ? Object.freeze([['all', 'All sources'], ['gamepix', 'GamePix'], ['gamemonetize', 'GameMonetize']])
  : Object.freeze([]);

const SOURCE_ORDER = ['gamepix', 'gamemonetize', 'gamearter'];

function byId(id) {
  return document.getElementById(id);
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(className, text, onClick) {
  const node = el('button', className, text);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

function sourcesToName() {
  const s = gamesState;
  if (s.items.length > 0) {
    const present = new Set(s.items.map((game) => game.src));
    return SOURCE_ORDER.filter((src) => present.has(src));
  }
  if (s.source === 'gamearter') return ['gamearter'];
  if (s.srcFilter === 'all') return GAMEMONETIZE_ENABLED ? ['gamepix', 'gamemonetize'] : ['gamepix'];
  return [s.srcFilter];
}

function joinNames(names) {
  if (names.length <= 1) return names.join('');
  return names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
}

export function gamesSourceLine() {
  const names = sourcesToName().map((src) => GAME_SOURCE_NAMES[src] || src);
  return 'Games are provided by ' + joinNames(names) + ' and may show ads.';
}

export async function openGame(game) {
  const invoke = resolveBridgeInvoke();
  if (!invoke) {
    window.open(game.url, '_blank', 'noopener,noreferrer');
    return;
  }
  try {
    await invoke('open_game_window', { game: { id: game.id, name: game.name, url: game.url } });
  } catch (err) {
    console.error('open_game_window failed:', err);
    showDashboardError('Could not open that game -- ' + errMessage(err));
  }
}

function buildGameIcon(game) {
  const icon = el('span', 'game-icon');
  const name = game.name.trim();
  const letter = el('span', 'game-letter', name ? Array.from(name)[0].toUpperCase() : '?');
  icon.appendChild(letter);
  if (game.img) {
    const img = document.createElement('img');
    img.alt = '';
    img.loading = 'lazy';
    img.referrerPolicy = 'no-referrer';
    img.addEventListener('error', () => img.remove());
    img.src = game.img;
    icon.appendChild(img);
  }
  return icon;
}

export function buildGameTile(game) {
  const sourceName = GAME_SOURCE_NAMES[game.src] || '';
  const tile = button('game-tile', undefined, () => openGame(game));
  tile.title = game.name + ' (' + sourceName + ')';
  const pill = el('span', 'game-src', sourceName);
  pill.dataset.src = game.src;
  tile.append(pill, buildGameIcon(game), el('span', 'game-name', game.name),
    el('span', 'game-cat', game.category.replace(/-/g, ' ')));
  return tile;
}

function chooseCategory(key) {
  if (key === gamesState.cat) return;
  gamesState.cat = key;
  gamesStart();
}

function chooseSource(key) {
  if (key === gamesState.srcFilter) return;
  gamesState.srcFilter = key;
  gamesStart();
}

function buildChips() {
  const row = el('div', 'games-chips');
  for (const { key, label } of GAME_CATEGORIES) {
    const chip = button('games-chip' + (key === gamesState.cat ? ' active' : ''), label, () => chooseCategory(key));
    chip.dataset.cat = key;
    row.appendChild(chip);
  }
  return row;
}

function buildSourceRow() {
  const row = el('div', 'games-chips games-source-row');
  row.appendChild(el('span', 'games-source-label', 'Source'));
  for (const [key, label] of GAME_SOURCE_FILTERS) {
    const chip = button('games-srcchip' + (key === gamesState.srcFilter ? ' active' : ''), label,
      () => chooseSource(key));
    chip.dataset.src = key;
    row.appendChild(chip);
  }
  return row;
}

function emptyListText() {
  const { srcFilter, cat } = gamesState;
  if (srcFilter === 'gamemonetize' && cat !== 'all' && !Object.hasOwn(GM_CATEGORY_IDS, cat)) {
    return 'GameMonetize has no games in this category. Try All sources.';
  }
  return 'No games to show here yet.';
}

function retry() {
  if (gamesState.items.length > 0) gamesLoad();
  else gamesStart();
}

function buildStatusArea() {
  const s = gamesState;
  const status = el('div', 'games-status');
  status.id = 'gamesStatus';
  const nodes = [status];
  if (s.loading) {
    status.textContent = 'Loading games…';
  } else if (s.error) {
    status.classList.add('error');
    status.textContent = s.error;
    const again = button('games-more', 'Try again', retry);
    again.id = 'gamesRetry';
    nodes.push(again);
  } else if (s.items.length === 0) {
    status.textContent = emptyListText();
  } else if (gamesCursorMore(s.source, s.cursor)) {
    const more = button('games-more', 'Load more', () => gamesLoad());
    more.id = 'gamesMore';
    nodes.push(more);
  }
  return nodes;
}

export function renderGames() {
  const view = byId('gamesView');
  if (!view) return;
  const back = button('detail-back-btn', '← Back to TALVIO', hideGames);
  back.id = 'gamesBackBtn';
  const note = el('p', 'games-note', gamesSourceLine());
  note.id = 'gamesNote';
  const children = [back, el('h2', '', 'Games'), note, buildChips()];
  if (GAMEMONETIZE_ENABLED) children.push(buildSourceRow());
  if (gamesState.notice) {
    const notice = el('div', 'games-status', gamesState.notice);
    notice.id = 'gamesNotice';
    children.push(notice);
  }
  if (gamesState.items.length > 0) {
    const grid = el('div', 'games-grid');
    grid.id = 'gamesGrid';
    grid.append(...gamesState.items.map(buildGameTile));
    children.push(grid);
  }
  children.push(...buildStatusArea());
  view.replaceChildren(...children);
}

export function showGames() {
  if (!GAMES_ENABLED) return;
  byId('categoryDetailView')?.classList.remove('show');
  document.querySelector('.content-wrapper')?.classList.add('hidden');
  const view = byId('gamesView');
  if (!view) return;
  view.classList.add('show');
  view.scrollTop = 0;
  gamesStart();
}

export function hideGames() {
  byId('gamesView')?.classList.remove('show');
  document.querySelector('.content-wrapper')?.classList.remove('hidden');
}

function addStyleSheet() {
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = new URL('./games.css', import.meta.url).href;
  document.head.appendChild(link);
}

// Nothing of the games page is set up, styled or fetched while it is off.
export function wireGames() {
  if (!GAMES_ENABLED) return;
  addStyleSheet();
  setGamesRenderer(renderGames);
  byId('gamesBtn')?.addEventListener('click', showGames);
  setShowGamesAction(showGames);
}

export const GAMES_FEATURE = { name: 'games', wire: wireGames };
