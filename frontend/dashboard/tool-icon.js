// Tile icons and the partner badge as elements. Image outcomes are handled
// by one listener for the whole page, so markup-built icons behave the same.
// Inside the program an icon from the web is fetched by the program itself
// (fetch_icon), with no cookie or referrer of the person's, and the icon of an
// own link is kept once it has loaded, so later starts ask no site again.
import { resolveBridgeInvoke } from './bridge.js';
import { hasPartnerLink } from './catalog.js';
import { cachedIcon, rememberIcon } from './icon-cache.js';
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
    const kept = source.host ? cachedIcon(source.host) : null;
    if (kept) {
      img.src = kept;
    } else {
      if (source.fromService) img.dataset.fromService = '1';
      if (source.fallback) img.dataset.fallback = source.fallback;
      if (source.host) img.dataset.host = source.host;
      loadIcon(img, source.src);
    }
    tile.style.display = 'none';
    wrapper.appendChild(img);
  }
  wrapper.appendChild(tile);
  return wrapper;
}

const isWebAddress = (src) => /^https?:/i.test(src);

// Built-in files load as they are. A web address is fetched by the program
// when there is one; a page opened outside it loads the address itself.
function loadIcon(img, src) {
  const invoke = isWebAddress(src) ? resolveBridgeInvoke() : null;
  if (!invoke) {
    img.src = src;
    return;
  }
  whenNearView(img, () => fetchIcon(invoke, src).then(
    (data) => { img.src = typeof data === 'string' && data.startsWith('data:image/') ? data : ''; },
    () => onIconError(img)));
}

// One fetch per address at a time: a redraw while an icon is on its way
// waits for the same answer instead of asking the site again.
const fetchesUnderway = new Map();

function fetchIcon(invoke, src) {
  let answer = fetchesUnderway.get(src);
  if (!answer) {
    answer = new Promise((resolve, reject) => queueFetch(() => invoke('fetch_icon', { url: src }).then(resolve, reject)));
    fetchesUnderway.set(src, answer);
    const forget = () => fetchesUnderway.delete(src);
    answer.then(forget, forget);
  }
  return answer;
}

// As the engine does for loading="lazy": an icon out of view (a row further
// down, a collapsed one) is fetched only when it comes near the view.
const NEAR_VIEW_MARGIN = '200px';
const startWhenSeen = new WeakMap();
let nearViewObserver = null;

function whenNearView(img, start) {
  if (typeof IntersectionObserver !== 'function') {
    start();
    return;
  }
  nearViewObserver ||= new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      nearViewObserver.unobserve(entry.target);
      const started = startWhenSeen.get(entry.target);
      startWhenSeen.delete(entry.target);
      if (started) started();
    }
  }, { rootMargin: NEAR_VIEW_MARGIN });
  startWhenSeen.set(img, start);
  nearViewObserver.observe(img);
}

// A few fetches at a time, so a page of icons never uses up the calls a page
// may have waiting (a save must still get through).
const MAX_ICON_FETCHES = 6;
const waitingFetches = [];
let runningFetches = 0;

function queueFetch(fetch) {
  waitingFetches.push(fetch);
  startWaitingFetches();
}

function startWaitingFetches() {
  while (runningFetches < MAX_ICON_FETCHES && waitingFetches.length > 0) {
    runningFetches++;
    waitingFetches.shift()().finally(() => {
      runningFetches--;
      startWaitingFetches();
    });
  }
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
    loadIcon(img, step.retry);
    return;
  }
  showLetterTile(img);
}

function onIconLoad(img) {
  if (iconLoadStep(marksOf(img), img.naturalWidth).giveUp) {
    showLetterTile(img);
    return;
  }
  if (img.dataset.host) rememberIcon(img.dataset.host, img.src);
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
