'use strict';
// The top bar for assistive technology and the keyboard: axe-core over the
// states a person meets (several tabs, the find bar, a sleeping tab, the tab
// menu, a narrow window, 150 % text size) with no serious or critical
// violation; Tab through every stop in order, each ring whole; the arrows
// inside the tab list and the tab menu; bad titles (very long, right to left,
// empty) keeping a name to speak and a row that holds; the bar at 150 % text
// size and with reduced motion, nothing cut off or overlapping. Screenshots
// go to TALVIO_SCREENSHOT_DIR when set.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { useChromeBar } = require('./lib/chrome-bar-fixture');
const { waitFor } = require('./lib/harness');
const { axeViolations, describeViolations } = require('./lib/axe');

const openBar = useChromeBar();
const SHOTS = process.env.TALVIO_SCREENSHOT_DIR;

async function screenshot(bar, name) {
  if (SHOTS) await bar.page.screenshot({ path: path.join(SHOTS, name) });
}

// The "T’VO" mark is the product's logotype (an image named "Talvio"): the
// contrast minimum exempts text that is part of a logo, and its white on green
// is the brand's.
const LOGOTYPE = { 'color-contrast': { '#logo': 'a logotype, which the contrast minimum exempts' } };

const TABS = [
  { kind: 'home' },
  { kind: 'site', title: 'Example Domain', url: 'https://example.com/', active: true },
  { kind: 'site', title: 'Docs', url: 'https://docs.example.org/start' },
  { kind: 'site', title: 'Resting page', url: 'https://rest.example/' },
];

// The bar with TABS, the last of them asleep.
async function barWithSleeper(t, options = {}) {
  const bar = await openBar(t, { tabs: TABS, ...options });
  bar.model.get(bar.model.labels()[3]).asleep = true;
  const entries = bar.model.entries.bind(bar.model);
  bar.model.entries = () => entries().map((e) => ({ ...e, asleep: e.asleep === true }));
  await bar.news();
  return bar;
}

async function assertClean(bar, what) {
  const found = await axeViolations(bar.page, { exempt: LOGOTYPE, fakeClock: true });
  assert.deepEqual(found.map((v) => v.id), [], `${what}:\n${describeViolations(found)}`);
}

const openFind = (bar) => bar.act((page) => bar.bridge.emit(page, 'chrome-key', { action: 'find' }));

test('axe finds nothing serious in the bar as a person meets it', async (t) => {
  const states = [
    ['several tabs, one asleep', {}, async () => {}],
    ['the find bar open with a count', {}, async (bar) => {
      bar.model.matches = { needle: 3 };
      await openFind(bar);
      await bar.act((page) => page.keyboard.type('needle'));
    }],
    ['the tab menu open', {}, (bar) => bar.act(() => bar.tab(bar.model.labels()[2]).click({ button: 'right' }))],
    ['a narrow window with the find bar', { width: 1000 }, openFind],
    ['150 % text size', { width: 933, scale: 1.5 }, openFind],
    ['high contrast', {}, async (bar) => {
      await bar.page.emulateMedia({ contrast: 'more' });
      await openFind(bar);
    }],
  ];
  for (const [what, options, reach] of states) {
    await t.test(what, async (st) => {
      const bar = await barWithSleeper(st, options);
      await reach(bar);
      await assertClean(bar, what);
    });
  }
});

// Where the desktop asks for more contrast, no word in the bar is dimmed: the
// sleeping tab's title, the inactive tabs and their ✕ are at full strength.
test('with high contrast asked for, the bar draws every word at full strength and rings wider', async (t) => {
  const bar = await barWithSleeper(t);
  const look = () => bar.page.evaluate(() => {
    const s = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      sleeping: s('.tab.asleep .tab-title').color,
      inactive: s('.tab:not(.active)').color,
      close: s('.tab-close:not(.on-active)').opacity,
    };
  });
  const before = await look();
  await bar.page.emulateMedia({ contrast: 'more' });
  const after = await look();
  assert.notDeepEqual(before, after, 'the normal look is dimmer');
  assert.deepEqual(after, { sleeping: 'rgb(247, 244, 236)', inactive: 'rgb(247, 244, 236)', close: '1' });
  await bar.page.focus('#homeBtn');
  await bar.page.keyboard.press('Tab');
  assert.equal(await bar.page.evaluate(() => getComputedStyle(document.activeElement).outlineWidth), '3px');
  await screenshot(bar, 'bar-high-contrast.png');
});

// Names each focus stop as the table below spells it.
function describeFocus() {
  const el = document.activeElement;
  if (!el || el === document.body) return 'body';
  if (el.matches('#tabs > [role="tab"]')) return `tab ${el.textContent.replace(/^\W\s*/u, '')}`;
  return '#' + el.id;
}

// The focused control's ring: drawn, and not cut by the window or a clipping box.
function ringProblem() {
  const el = document.activeElement;
  const s = getComputedStyle(el);
  if (s.outlineStyle === 'none' || parseFloat(s.outlineWidth) < 2) return 'no ring';
  const reach = parseFloat(s.outlineWidth) + parseFloat(s.outlineOffset);
  const r = el.getBoundingClientRect();
  const ring = { left: r.left - reach, right: r.right + reach, top: r.top - reach, bottom: r.bottom + reach };
  const frame = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  for (let box = el.parentElement; box; box = box.parentElement) {
    if (box === document.body || box === document.documentElement) break;
    const o = getComputedStyle(box).overflow;
    if (o !== 'visible' && getComputedStyle(box).display !== 'contents') {
      const b = box.getBoundingClientRect();
      if (ring.left < b.left - 0.5 || ring.right > b.right + 0.5 || ring.top < b.top - 0.5 || ring.bottom > b.bottom + 0.5) {
        return `ring cut by ${box.id || box.className}`;
      }
    }
  }
  if (ring.left < frame.left || ring.right > frame.right + 0.5 || ring.top < frame.top - 0.5 || ring.bottom > frame.bottom + 0.5) {
    return 'ring cut by the window';
  }
  return null;
}

// With a site tab in front and the find bar open: the tab list is one stop
// (the tab in front), its ✕ buttons none (Delete on a tab closes it).
const EXPECTED_STOPS = [
  '#homeBtn', '#backBtn', '#fwdBtn', '#reloadBtn', '#addr', 'tab Example Domain', '#newTab',
  '#findText', '#findPrev', '#findNext', '#findClose',
  '#winBtn', '#notesBtn', '#fxBtn', '#minBtn', '#maxBtn', '#closeBtn',
];

test('Tab reaches every control of the bar in reading order, each with its whole ring, and Shift+Tab goes back', async (t) => {
  const bar = await barWithSleeper(t);
  await openFind(bar);
  // The keyboard starts from the top of the page, as when the bar first takes the focus.
  await bar.page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute('tabindex');
  });
  const seen = [];
  const rings = [];
  for (let i = 0; i < EXPECTED_STOPS.length; i++) {
    await bar.page.keyboard.press('Tab');
    const stop = await bar.page.evaluate(describeFocus);
    seen.push(stop);
    const problem = await bar.page.evaluate(ringProblem);
    if (problem) rings.push(`${stop}: ${problem}`);
  }
  assert.deepEqual(seen, EXPECTED_STOPS);
  assert.deepEqual(rings, []);
  await bar.page.keyboard.press('Shift+Tab');
  assert.equal(await bar.page.evaluate(describeFocus), EXPECTED_STOPS.at(-2));
});

test('the arrows move along the tab list, Enter brings a tab forward, Delete closes it', async (t) => {
  const bar = await barWithSleeper(t);
  const [home, example, docs, resting] = bar.model.labels();
  await bar.tab(example).focus();
  const focused = () => bar.page.evaluate(() => document.activeElement.dataset.label);
  const stops = () => bar.page.$$eval('#tabs > [role="tab"]', (tabs) => tabs.filter((n) => n.tabIndex === 0).map((n) => n.dataset.label));
  const moves = [
    ['ArrowRight', docs], ['ArrowRight', resting], ['ArrowRight', home], ['ArrowLeft', resting],
    ['Home', home], ['End', resting], ['ArrowLeft', docs],
  ];
  for (const [key, expected] of moves) {
    await bar.page.keyboard.press(key);
    assert.equal(await focused(), expected, key);
    assert.deepEqual(await stops(), [expected], `${key}: the focused tab is the list's one Tab stop`);
  }
  assert.equal(bar.bridge.countOf('chrome_tab_activate'), 0, 'moving does not switch tabs');
  await bar.act((page) => page.keyboard.press('Enter'));
  assert.deepEqual(bar.bridge.callsOf('chrome_tab_activate'), [{ label: docs }]);
  assert.equal(await bar.tab(docs).getAttribute('aria-selected'), 'true');
  assert.equal(await focused(), docs, 'the keyboard stays on the tab it brought forward');
  await bar.act((page) => page.keyboard.press('Delete'));
  assert.deepEqual(bar.bridge.callsOf('chrome_tab_close'), [{ label: docs }]);
  assert.deepEqual(bar.model.labels(), [home, example, resting]);
});

test('the tab menu opens from the keyboard as a menu, walks with the arrows and gives the focus back on Escape', async (t) => {
  const bar = await barWithSleeper(t);
  const docs = bar.model.labels()[2];
  await bar.tab(docs).focus();
  for (const key of ['Shift+F10', 'ContextMenu']) {
    await bar.act((page) => page.keyboard.press(key));
    const menu = await bar.page.evaluate(() => {
      const m = document.getElementById('tabMenu');
      return {
        open: !m.hidden, role: m.getAttribute('role'), name: m.getAttribute('aria-label'),
        items: [...m.children].map((i) => [i.getAttribute('role'), i.textContent]),
        focused: document.activeElement.getAttribute('role'),
      };
    });
    assert.deepEqual(menu, { open: true, role: 'menu', name: 'Tab', items: [['menuitem', '☾Put to sleep now']], focused: 'menuitem' }, key);
    await bar.page.keyboard.press('ArrowDown');
    assert.equal(await bar.page.evaluate(() => document.activeElement.getAttribute('role')), 'menuitem', 'the arrows stay in the menu');
    await bar.act((page) => page.keyboard.press('Escape'));
    assert.equal(await bar.page.evaluate(() => document.getElementById('tabMenu').hidden), true);
    assert.equal(await bar.page.evaluate(() => document.activeElement.dataset.label), docs, `${key}: back on the tab`);
  }
});

// Title → the name a screen reader says for the tab and its ✕.
const BAD_TITLES = [
  ['500 characters', 'Long page title '.repeat(32).slice(0, 500), (t) => t.trim()],
  ['right to left', 'صفحة الأخبار اليومية - موقع', (t) => t],
  ['mixed directions', 'שלום world مرحبا', (t) => t],
  ['empty', '', () => 'odd.example'],
  ['blank', ' \u00a0 ', () => 'odd.example'],
];

// Row items that must stay whole and apart, each tab's ✕ inside its tab and the
// tab's title inside it, and the bar still one row 44 pixels high.
function rowProblems() {
  const out = [];
  const frame = { w: document.documentElement.clientWidth, h: document.documentElement.clientHeight };
  if (document.documentElement.scrollWidth > frame.w || document.body.getBoundingClientRect().height !== 44) out.push('the row grew');
  const items = [...document.body.children].filter((n) => n.tagName !== 'SCRIPT' && n.getClientRects().length && n.id !== 'tabMenu');
  const boxes = items.map((n) => [n, n.getBoundingClientRect()]);
  for (const [n, r] of boxes) {
    if (r.left < -0.5 || r.right > frame.w + 0.5 || r.top < -0.5 || r.bottom > frame.h + 0.5) out.push(`${n.id} is cut off`);
    if (n.matches('button') && n.scrollWidth > n.clientWidth + 1) out.push(`${n.id} clips its text`);
  }
  for (let i = 1; i < boxes.length; i++) {
    const [a, ra] = boxes[i - 1];
    const [b, rb] = boxes[i];
    if (ra.right > rb.left + 0.5) out.push(`${a.id} overlaps ${b.id}`);
  }
  const strip = document.getElementById('tabStrip').getBoundingClientRect();
  const front = document.querySelector('#tabs > .active')?.getBoundingClientRect();
  if (front && (front.left < strip.left - 0.5 || front.right > strip.right + 0.5)) out.push('the tab in front is out of sight');
  for (const tab of document.querySelectorAll('#tabs > [role="tab"]')) {
    const r = tab.getBoundingClientRect();
    if (r.left >= strip.right) continue; // clipped away at the end of a full strip, as meant
    const close = document.querySelector(`#tabCloses [data-label="${tab.dataset.label}"]`).getBoundingClientRect();
    if (close.left < r.left || close.right > r.right || close.top < r.top || close.bottom > r.bottom) out.push(`the ✕ of ${tab.dataset.label} leaves its tab`);
    const title = tab.querySelector('.tab-title').getBoundingClientRect();
    if (title.right > close.left + 0.5 || title.left < r.left) out.push(`the title of ${tab.dataset.label} runs under its ✕`);
    if (title.width < 16) out.push(`the title of ${tab.dataset.label} has no room`);
  }
  return out;
}

// The row as the bar leaves it: the strip keeps the tab in front in sight from
// a resize observer, which runs in a frame after the change of size; so the
// row is read until it holds (or a few seconds have passed), then judged.
async function rowProblemsSettled(bar) {
  let problems = [];
  await waitFor(async () => (problems = await bar.page.evaluate(rowProblems)).length === 0,
                { what: 'the row to hold', timeout: 3000 }).catch(() => {});
  return problems;
}

const spoken = (bar) => bar.page.evaluate(() => [...document.querySelectorAll('#tabs > [role="tab"]')].map((tab) => ({
  tab: tab.querySelector('.tab-title').textContent,
  close: document.querySelector(`#tabCloses [data-label="${tab.dataset.label}"]`).getAttribute('aria-label'),
})));

test('bad titles keep a name to speak and a row that holds', async (t) => {
  for (const [what, title, name] of BAD_TITLES) {
    await t.test(what, async (st) => {
      const bar = await openBar(st, {
        tabs: [{ kind: 'home' }, { kind: 'site', title, url: 'https://www.odd.example/x', active: true },
          { kind: 'site', title, url: 'https://www.odd.example/y' }],
      });
      const names = await spoken(bar);
      assert.deepEqual(names.slice(1), [1, 2].map(() => ({ tab: name(title), close: `Close ${name(title)}` })));
      await screenshot(bar, `bar-title-${what.replace(/\W+/g, '-')}.png`);
      assert.deepEqual(await rowProblemsSettled(bar), []);
      await assertClean(bar, what);
    });
  }
});

test('a right-to-left title is cut at its own end', async (t) => {
  const title = 'عنوان طويل جدا لصفحة الأخبار اليومية في الموقع';
  const bar = await openBar(t, { tabs: [{ kind: 'site', title, url: 'https://rtl.example/', active: true }] });
  const cut = await bar.page.$eval('#tabs .tab-title', (n) => ({ dir: getComputedStyle(n).direction, cut: n.scrollWidth > n.clientWidth }));
  assert.deepEqual(cut, { dir: 'rtl', cut: true });
});

test('at 150 % text size and with reduced motion the bar keeps every control whole and apart', async (t) => {
  // A 1400 pixel window at 150 % is 933 page pixels: its bar drops the words
  // of the narrow rule and keeps four tabs whole; with the find bar open too
  // the strip clips, keeping the tab in front in sight.
  // (There the zoom badge as well would leave no room for a tab at all.)
  const cases = [
    ['150 % text size', { width: 933, scale: 1.5 }, false, true, 'bar-150.png'],
    // The least window at any text size is 760 page pixels wide.
    ['150 % text size in the least window', { width: 760, scale: 1.5 }, false, false, 'bar-150-least.png'],
    ['150 % text size with the find bar counting', { width: 933, scale: 1.5 }, true, false, 'bar-150-narrow-find.png'],
    ['150 % text size with the find bar', { width: 1400, scale: 1.5 }, true, true, 'bar-150-find.png'],
    ['reduced motion', { width: 1400 }, true, true, 'bar-reduced-motion.png'],
  ];
  for (const [what, options, find, badge, shot] of cases) {
    await t.test(what, async (st) => {
      const bar = await barWithSleeper(st, options);
      if (what === 'reduced motion') await bar.page.emulateMedia({ reducedMotion: 'reduce' });
      if (find) {
        bar.model.matches = { needle: 12 };
        await openFind(bar);
        await bar.act((page) => page.keyboard.type('needle'));
      }
      if (badge) {
        bar.model.zooms.set(bar.model.activeLabel, 150);
        await bar.act((page) => bar.bridge.emit(page, 'chrome-zoom', { zoom: 150 }));
      }
      await screenshot(bar, shot);
      assert.deepEqual(await rowProblemsSettled(bar), []);
      const moving = await bar.page.evaluate(() => document.getAnimations().length);
      assert.equal(moving, 0, 'nothing in the bar moves');
    });
  }
});
