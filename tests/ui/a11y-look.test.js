'use strict';
// The dashboard and the panel at 150 % text size (the whole page scaled, as
// the program follows the desktop's text size) and with reduced motion: the
// header, bars and tiles all inside the window and clear of each other, and
// no animation left running; a panel card may scroll to show all it holds.
// Screenshots go to TALVIO_SCREENSHOT_DIR when set.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { usePanel, erApiAnswer } = require('./lib/panel-fixture');
const { useChromeBar } = require('./lib/chrome-bar-fixture');

const openDashboard = useDashboard();
const openPanel = usePanel();
const openBar = useChromeBar();
const SHOTS = process.env.TALVIO_SCREENSHOT_DIR;

async function screenshot(page, name) {
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name) });
}

// A 1440 × 900 window at 150 %: 960 × 600 page pixels, each drawn 1.5 device pixels wide.
const AT_150 = { viewport: { width: 960, height: 600 }, scale: 1.5 };

// The layout as it ends up: every finite animation jumps to its end.
function finishAnimations(page) {
  return page.evaluate(() => {
    for (const a of document.getAnimations()) {
      if (a.effect?.getComputedTiming().iterations !== Infinity) a.finish();
    }
  });
}

// Boxes of the controls that must stay whole and apart: every header tab, swatch
// and search bar. Returns what is cut off by the window or overlaps a neighbour.
function frameProblems() {
  const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
  const problems = [];
  const groups = [
    [...document.querySelectorAll('#headerTools > button, #accentPicker > button, #sidebarToggle, .logo-mark')],
    [...document.querySelectorAll('#headerRow2 > button')],
    [...document.querySelectorAll('#searchBars > .search-box')],
  ];
  for (const group of groups) {
    const boxes = group.filter((el) => el.getClientRects().length).map((el) => [el, el.getBoundingClientRect()]);
    for (const [el, r] of boxes) {
      const name = el.id || el.className;
      if (r.left < 0 || r.right > view.width + 0.5) problems.push(`${name} is cut off`);
      if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflow !== 'visible') problems.push(`${name} clips its text`);
      for (const [other, o] of boxes) {
        if (other === el || !(el.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
        const apart = r.right <= o.left + 0.5 || o.right <= r.left + 0.5 || r.bottom <= o.top + 0.5 || o.bottom <= r.top + 0.5;
        if (!apart) problems.push(`${name} overlaps ${other.id || other.className}`);
      }
    }
  }
  const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  for (const name of document.querySelectorAll('.tile-open')) {
    const r = name.getBoundingClientRect();
    const tile = name.parentElement.getBoundingClientRect();
    if (r.left < tile.left - 0.5 || r.right > tile.right + 0.5 || r.bottom > tile.bottom + 0.5) problems.push('a tile name leaves its tile');
    const badge = name.parentElement.querySelector('.partner-badge');
    if (badge && meets(badge.getBoundingClientRect(), r)) problems.push(`the badge covers ${name.textContent}`);
    const shown = name.scrollHeight <= name.clientHeight + 1 && name.scrollWidth <= name.clientWidth + 1;
    if (!shown && name.textContent.length <= 12) problems.push(`the short name ${name.textContent} is cut`);
    const lines = Math.round(name.getBoundingClientRect().height / parseFloat(getComputedStyle(name).lineHeight));
    if (lines > 1 && !/\s/.test(name.textContent.trim())) problems.push(`the one-word name ${name.textContent} breaks inside its word`);
  }
  return problems;
}

test('the dashboard at 150 % text size keeps its header, bars and tiles whole', async (t) => {
  const cases = [
    ['the main window', AT_150, 'dashboard-150.png'],
    // A home tab of a tool window (1200 × 800, the bar 66 high at 150 %).
    ['a home tab', { viewport: { width: 800, height: 489 }, scale: 1.5 }, 'dashboard-home-tab-150.png'],
  ];
  for (const [what, options, shot] of cases) {
    await t.test(what, async (st) => {
      const dash = await openDashboard(st, options);
      await finishAnimations(dash.page);
      await screenshot(dash.page, shot);
      assert.deepEqual(await dash.page.evaluate(frameProblems), []);
    });
  }
});

test('with reduced motion the dashboard draws its tiles at once, and without it they fade in', async (t) => {
  const running = (page) => page.evaluate(() => document.getAnimations()
    .filter((a) => a.playState === 'running' && a.effect.getComputedTiming().duration > 1).length);
  const moving = await openDashboard(t, { ready: true });
  assert.ok(await running(moving.page) > 0 || (await moving.page.evaluate(() =>
    getComputedStyle(document.querySelector('.tool-box')).animationDuration)) === '0.36s', 'tiles animate by default');

  const still = await openDashboard(t);
  await still.page.emulateMedia({ reducedMotion: 'reduce' });
  await still.act(() => still.page.evaluate(() => document.querySelector('#categoriesContainer .category-toggle').click()));
  await still.act(() => still.page.evaluate(() => document.querySelector('#categoriesContainer .category-toggle').click()));
  await still.act(() => still.page.fill('#toolSearch', 'a'));
  await still.act(() => still.page.fill('#toolSearch', ''));
  assert.equal(await running(still.page), 0, 'no animation runs');
  const names = await still.page.evaluate(() => {
    const s = (sel) => getComputedStyle(document.querySelector(sel));
    return [s('.tool-box').animationName, s('.sidebar-drawer').transitionProperty];
  });
  assert.deepEqual(names, ['none', 'none']);
  await still.act((page) => page.click('#sidebarToggle'));
  await screenshot(still.page, 'dashboard-reduced-motion.png');
  assert.equal(await still.page.evaluate(() => getComputedStyle(document.getElementById('sidebarDrawer')).transform), 'none',
    'the side bar is in place at once');
});

for (const kind of ['notes', 'fx', 'windows']) {
  test(`the panel's ${kind} view at 150 % text size stays inside its window`, async (t) => {
    const panel = await openPanel(t, {
      kind, scale: 1.5, beforeLoad: (p) => p.rates.erApi.answer(erApiAnswer({ INR: 83.1, EUR: 0.92 })),
    });
    await finishAnimations(panel.page);
    await screenshot(panel.page, `panel-${kind}-150.png`);
    const cut = await panel.page.evaluate((kind) => {
      const view = document.getElementById(`${kind === 'fx' ? 'fx' : kind}View`);
      const out = [];
      const frame = { w: document.documentElement.clientWidth, h: document.documentElement.clientHeight };
      for (const el of view.querySelectorAll('h1, button, input, textarea, .card-sub, .fx-result, .notes-count, .notes-empty p')) {
        if (!el.getClientRects().length) continue;
        el.scrollIntoView({ block: 'nearest' }); // a card may scroll; what it holds must come into sight
        const r = el.getBoundingClientRect();
        if (r.left < 0 || r.top < 0 || r.right > frame.w + 0.5 || r.bottom > frame.h + 0.5) out.push(el.id || el.className || el.tagName);
      }
      return out;
    }, kind);
    assert.deepEqual(cut, []);
  });
}

// Every element of a page that would move: a named animation or a transition
// that takes time.
function movers() {
  const out = [];
  for (const el of document.querySelectorAll('*')) {
    for (const pseudo of [null, '::before', '::after']) {
      const s = getComputedStyle(el, pseudo);
      const timed = (list) => list.split(',').some((d) => parseFloat(d) > 0);
      if ((s.animationName !== 'none' && timed(s.animationDuration)) || timed(s.transitionDuration)) {
        out.push(`${el.id || el.className || el.tagName}${pseudo ?? ''}`);
      }
    }
  }
  return [...new Set(out)];
}

test('with reduced motion nothing in any page moves: the dashboard, each panel view and the top bar', async (t) => {
  const pages = [
    ['the dashboard with its side bar open', async (st) => {
      const dash = await openDashboard(st);
      await dash.act((page) => page.click('#sidebarToggle'));
      return dash.page;
    }, true],
    ...['notes', 'fx', 'windows'].map((kind) => [`the panel's ${kind} view`, async (st) => (await openPanel(st, {
      kind, beforeLoad: (p) => p.rates.erApi.answer(erApiAnswer({ INR: 83.1, EUR: 0.92 })),
    })).page, false]),
    ['the top bar', async (st) => (await openBar(st)).page, false],
  ];
  for (const [what, open, movesByDefault] of pages) {
    await t.test(what, async (st) => {
      const page = await open(st);
      // The control: the dashboard moves when nothing is asked; the panel and the bar have no motion at all.
      assert.equal((await page.evaluate(movers)).length > 0, movesByDefault, 'motion without the setting');
      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.deepEqual(await page.evaluate(movers), []);
    });
  }
});
