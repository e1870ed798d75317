// Tile icons and the partner badge as elements. Image outcomes are handled
// by one listener for the whole page, so markup-built icons behave the same.
import { hasPartnerLink } from './catalog.js';
import {
  PARTNER_LINK_TIP,
  faviconSourceFor,
  fallbackColorKey,
  iconErrorStep,
  iconLoadStep,
  toolEmoji,
  toolIconFallbackColor,
  toolIconFallbackLetter,
} from './icons.js';

export function buildToolIconEl(tool, className = 'tool-icon') {
  const wrapper = document.createElement('div');
  wrapper.className = className;
  const emoji = toolEmoji(tool);
  if (emoji) {
    const span = document.createElement('span');
    span.className = 'tool-icon-emoji';
    span.textContent = emoji;
    wrapper.appendChild(span);
    return wrapper;
  }
  const tile = document.createElement('span');
  tile.className = 'tool-icon-fallback';
  tile.textContent = toolIconFallbackLetter(tool);
  tile.style.background = toolIconFallbackColor(fallbackColorKey(tool));
  const source = faviconSourceFor(tool);
  if (source) {
    const img = document.createElement('img');
    img.className = 'tool-icon-img';
    img.alt = '';
    // Icons out of view (rows further down, a long page) load and decode when
    // they come near it, so the first frame waits for none of them.
    img.loading = 'lazy';
    img.decoding = 'async';
    if (source.fromService) img.dataset.fromService = '1';
    if (source.fallback) img.dataset.fallback = source.fallback;
    if (source.host) img.dataset.host = source.host;
    img.src = source.src;
    tile.style.display = 'none';
    wrapper.appendChild(img);
  }
  wrapper.appendChild(tile);
  return wrapper;
}

function marksOf(img) {
  return {
    fromService: img.dataset.fromService === '1',
    fallback: img.dataset.fallback || null,
    triedFallback: img.dataset.triedFallback === '1',
    host: img.dataset.host || null,
  };
}

function showLetterTile(img) {
  const tile = img.nextElementSibling;
  img.remove();
  if (tile && tile.classList.contains('tool-icon-fallback')) tile.style.display = '';
}

function onIconError(img) {
  const step = iconErrorStep(marksOf(img));
  if (step.retry) {
    img.dataset.triedFallback = '1';
    img.dataset.fromService = '1';
    img.src = step.retry;
    return;
  }
  showLetterTile(img);
}

function onIconLoad(img) {
  if (iconLoadStep(marksOf(img), img.naturalWidth).giveUp) showLetterTile(img);
}

// Load and error events do not bubble; they are caught on the way down.
export function wireIconEvents(root = document) {
  const handle = (on) => (event) => {
    const img = event.target;
    if (img instanceof HTMLImageElement && img.classList.contains('tool-icon-img')) on(img);
  };
  root.addEventListener('error', handle(onIconError), true);
  root.addEventListener('load', handle(onIconLoad), true);
}

export function buildPartnerBadgeEl(tool) {
  if (!hasPartnerLink(tool) || tool.type === 'website') return null;
  const badge = document.createElement('span');
  badge.className = 'partner-badge';
  badge.textContent = 'Partner link';
  badge.title = PARTNER_LINK_TIP;
  return badge;
}
