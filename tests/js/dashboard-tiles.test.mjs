// Tile pieces that need no page: letter tiles, own-link emoji, escaping, the
// ghost row count, icon sources and outcomes, and menu placement.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { setAgentDirectory } from '../../frontend/dashboard/catalog.js';
import {
  faviconSourceFor,
  iconErrorStep,
  iconLoadStep,
  iconOutcomeByHost,
  partnerBadgeHTML,
  toolIconFallbackColor,
  toolIconFallbackLetter,
  toolIconHTML,
} from '../../frontend/dashboard/icons.js';
import { fitMenuPosition, initialMenuPosition } from '../../frontend/dashboard/menu-place.js';
import { ghostCountFor } from '../../frontend/dashboard/state.js';
import { cleanCustomEmoji, escapeHtml } from '../../frontend/dashboard/text.js';
import { installShippedCatalog } from './dashboard-catalog-fixture.mjs';

const SERVICE = (host) => `https://www.google.com/s2/favicons?domain=${encodeURIComponent(host)}&sz=64`;

beforeEach(() => {
  installShippedCatalog();
  setAgentDirectory({ hosts: ['fin.ai'] });
  iconOutcomeByHost.clear();
});

test('letter tile colour hashes the id, else the name', () => {
  const cases = [
    ['abc', '#7a5b5f'], // 96354 % 8 == 2
    ['', '#5b6b5b'],
    ['a', '#6b5b7a'], // 97 % 8 == 1
  ];
  for (const [key, colour] of cases) assert.equal(toolIconFallbackColor(key), colour, key);
  // Keys long enough to wrap past 2^32 stay within the palette.
  assert.match(toolIconFallbackColor('x'.repeat(5000)), /^#[0-9a-f]{6}$/);
});

test('letter tile letter', () => {
  const cases = [
    [{ name: ' x' }, 'X'],
    [{ name: '   ' }, '?'],
    [{ name: '', id: 'zeta' }, 'Z'],
    [{}, '?'],
    [{ name: 7, id: ['q'] }, '?'],
    [{ name: '😀 smile' }, '\ud83d'],
    [null, '?'],
  ];
  for (const [tool, letter] of cases) assert.equal(toolIconFallbackLetter(tool), letter, JSON.stringify(tool));
});

test('cleanCustomEmoji keeps three user-perceived characters', () => {
  const family = '👨‍👩‍👧‍👦';
  const flag = '🇫🇮';
  const cases = [
    ['😀😁😂🤣', '😀😁😂'],
    [`${flag}${family}😀😁`, `${flag}${family}😀`],
    [`  ${family}  `, family],
    ['👍🏽👍🏽👍🏽👍🏽', '👍🏽👍🏽👍🏽'],
    ['abcd', 'abc'],
    ['   ', ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [raw, cleaned] of cases) assert.equal(cleanCustomEmoji(raw), cleaned, String(raw));
});

test('escapeHtml replaces the five markup characters', () => {
  assert.equal(escapeHtml(`<img src=x onerror="a('1')">&`), '&lt;img src=x onerror=&quot;a(&#39;1&#39;)&quot;&gt;&amp;');
  assert.equal(escapeHtml(undefined), '');
});

test('ghostCountFor', () => {
  const table = [[0, 11], [1, 10], [5, 6], [10, 1], [11, 1], [29, 1], [30, 0], [31, 0], [35, 0], [10000, 0]];
  for (const [n, ghosts] of table) assert.equal(ghostCountFor(new Array(n).fill({})), ghosts, `n=${n}`);
});

test('icon source by kind of tool', () => {
  const cases = [
    ['catalog tool with a built-in icon', { id: 'chatgpt', url: 'https://chatgpt.com/x' },
      { src: 'favicons/chatgpt.com.png', fromService: false, fallback: null, host: null }],
    ['own link to a catalog address: the built-in icon, no request', { id: 'c-1', type: 'website', url: 'https://chatgpt.com/' },
      { src: 'favicons/chatgpt.com.png', fromService: false, fallback: null, host: null }],
    ['the default row\'s own links: built-in icons', { id: 'youtube-default', type: 'website', url: 'https://www.youtube.com/' },
      { src: 'favicons/youtube.com.png', fromService: false, fallback: null, host: null }],
    ['catalog id on another host is not curated', { id: 'chatgpt', url: 'http://other.example/' },
      { src: 'http://other.example/favicon.ico', fromService: false, fallback: SERVICE('other.example'), host: 'other.example' }],
    ['own link on a port: the icon from that port', { id: 'x', type: 'website', url: 'http://127.0.0.1:8080/app/' },
      { src: 'http://127.0.0.1:8080/favicon.ico', fromService: false, fallback: SERVICE('127.0.0.1'), host: '127.0.0.1:8080' }],
    ['own link on the default port, written out', { id: 'x', type: 'website', url: 'https://Other.example:443/' },
      { src: 'https://other.example/favicon.ico', fromService: false, fallback: SERVICE('other.example'), host: 'other.example' }],
    ['popular tool counts as curated', { id: 'callhippo', url: 'https://callhippo.com/' },
      { src: 'favicons/callhippo.com.png', fromService: false, fallback: null, host: null }],
    ['agent with a built-in icon', { id: 'agent-intercom-fin', type: 'agent', url: 'https://fin.ai/' },
      { src: 'favicons/fin.ai.png', fromService: false, fallback: null, host: null }],
    ['agent without one asks nobody', { id: 'agent-x', type: 'agent', url: 'https://unknown-agent.example/' }, null],
    ['own link with an agent address gets its logo', { id: 'x', type: 'website', url: 'https://www.fin.ai/' },
      { src: 'favicons/fin.ai.png', fromService: false, fallback: null, host: null }],
    ['no web address', { id: 'x', url: 'javascript:alert(1)' }, null],
  ];
  for (const [what, tool, expected] of cases) assert.deepEqual(faviconSourceFor(tool), expected, what);
});

test('an own link whose site has no icon: one service try, then no request at all', () => {
  const tool = { id: 'x', type: 'website', url: 'https://no-icon.example/' };
  const first = faviconSourceFor(tool);
  const retry = iconErrorStep({ ...first, triedFallback: false });
  assert.deepEqual(retry, { retry: SERVICE('no-icon.example') });
  // The service answers with its 16-pixel globe.
  assert.deepEqual(iconLoadStep({ fromService: true, fallback: first.fallback, triedFallback: true, host: first.host }, 16),
    { giveUp: true });
  assert.equal(iconOutcomeByHost.get('no-icon.example'), 'none');
  assert.equal(faviconSourceFor(tool), null);
});

test('two sites on one host, on two ports, keep their own outcomes', () => {
  const first = { id: 'a', type: 'website', url: 'http://10.0.0.5:3000/' };
  const second = { id: 'b', type: 'website', url: 'http://10.0.0.5:8080/' };
  const marks = { ...faviconSourceFor(first), fromService: true, triedFallback: true };
  assert.deepEqual(iconErrorStep(marks), { giveUp: true });
  assert.equal(faviconSourceFor(first), null);
  assert.deepEqual(faviconSourceFor(second),
    { src: 'http://10.0.0.5:8080/favicon.ico', fromService: false, fallback: SERVICE('10.0.0.5'), host: '10.0.0.5:8080' });
});

test('an own link whose icon came from the service asks only the service next time', () => {
  const tool = { id: 'x', type: 'website', url: 'https://svc.example/' };
  const first = faviconSourceFor(tool);
  iconErrorStep({ ...first, triedFallback: false });
  assert.deepEqual(iconLoadStep({ ...first, fromService: true, triedFallback: true }, 64), { keep: true });
  assert.deepEqual(faviconSourceFor(tool), { src: SERVICE('svc.example'), fromService: true, fallback: null, host: 'svc.example' });
});

test('a failed second try gives up and remembers the host', () => {
  const marks = { fromService: true, fallback: SERVICE('down.example'), triedFallback: true, host: 'down.example' };
  assert.deepEqual(iconErrorStep(marks), { giveUp: true });
  assert.equal(iconOutcomeByHost.get('down.example'), 'none');
});

test('a curated tool whose service icon is 16 px shows the letter tile; own-site icons are kept at any size', () => {
  assert.deepEqual(iconLoadStep({ fromService: true, fallback: null, triedFallback: false, host: null }, 16), { giveUp: true });
  assert.deepEqual(iconLoadStep({ fromService: false, fallback: 'x', triedFallback: false, host: 'h' }, 1), { keep: true });
  assert.equal(iconOutcomeByHost.size, 0);
});

test('icon markup escapes everything from the record', () => {
  const evil = {
    id: 'x',
    type: 'website',
    name: '<img src=x onerror=alert(1)>',
    url: 'https://e.example/"><script>alert(1)</script>',
  };
  const html = toolIconHTML(evil, 'favorite-icon');
  assert.doesNotMatch(html, /<script|<img src=x|onerror=alert/);
  assert.match(html, /^<div class="favorite-icon"><img class="tool-icon-img" alt="" src="https:\/\/e\.example\/favicon\.ico"/);
  assert.match(html, /<span class="tool-icon-fallback" style="background:#[0-9a-f]{6};display:none"><\/span><\/div>$/);
  const emoji = toolIconHTML({ emoji: '<b>' });
  assert.equal(emoji, '<div class="tool-icon"><span class="tool-icon-emoji">&lt;b&gt;</span></div>');
  const quoteColour = toolIconFallbackColor('"&');
  assert.equal(toolIconHTML({ name: '"&' }),
    `<div class="tool-icon"><span class="tool-icon-fallback" style="background:${quoteColour}"></span></div>`);
});

test('partner badge only for tools with a partner link', () => {
  assert.match(partnerBadgeHTML({ affiliateUrl: 'https://z.ai/?ref=talvio' }), /class="partner-badge" title="Talvio may earn/);
  assert.equal(partnerBadgeHTML({ affiliateUrl: '   ' }), '');
  assert.equal(partnerBadgeHTML({ affiliateUrl: null }), '');
  assert.equal(partnerBadgeHTML({ type: 'website', affiliateUrl: 'https://x.example/' }), '');
});

test('menus open 5 px under the anchor and stay 8 px inside the window', () => {
  const view = { width: 1000, height: 700 };
  const size = { width: 200, height: 150 };
  const cases = [
    ['below the left edge', { left: 300, top: 100, right: 320, bottom: 120 }, true, { left: 300, top: 125 }],
    ['100 px to the left', { left: 300, top: 100, right: 320, bottom: 120 }, false, { left: 200, top: 125 }],
    ['near the left edge', { left: 2, top: 100, right: 20, bottom: 120 }, true, { left: 8, top: 125 }],
    ['near the right edge', { left: 990, top: 100, right: 1000, bottom: 120 }, true, { left: 792, top: 125 }],
    ['near the bottom: above the anchor', { left: 300, top: 600, right: 320, bottom: 620 }, true, { left: 300, top: 445 }],
    ['bottom of a short window: never above 8 px', { left: 300, top: 60, right: 320, bottom: 80 }, true,
      { left: 300, top: 8 }, { width: 1000, height: 200 }],
  ];
  for (const [what, anchor, below, expected, v = view] of cases) {
    const first = initialMenuPosition(anchor, below);
    assert.deepEqual(fitMenuPosition(first, size, anchor, v), expected, what);
  }
});
