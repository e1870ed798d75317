'use strict';
// The top bar's items, words, sizes and colours as drawn at 1400 px.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useChromeBar } = require('./lib/chrome-bar-fixture');

const openBar = useChromeBar();

const CREAM = 'rgb(247, 244, 236)';
const DARK = 'rgb(28, 36, 32)';
const BUTTON = 'rgb(42, 51, 45)';
const GOLD = 'rgb(201, 162, 39)';

test('the row holds its items in order with their words and names', async (t) => {
  const bar = await openBar(t);
  assert.equal(await bar.page.title(), 'Talvio top bar');
  const items = await bar.page.evaluate(() => [...document.body.children]
    .filter((node) => node.tagName !== 'SCRIPT' && !node.hidden)
    .map((node) => ({
      id: node.id,
      text: node.textContent.replace(/\s+/g, ' ').trim(),
      tooltip: node.getAttribute('title'),
      name: node.getAttribute('aria-label'),
    })));
  assert.deepEqual(items, [
    { id: 'logo', text: 'T’VO', tooltip: null, name: 'Talvio' },
    { id: 'homeBtn', text: '⌂ Talvio', tooltip: 'Back to Talvio dashboard', name: null },
    { id: 'backBtn', text: '←', tooltip: 'Back', name: 'Back' },
    { id: 'fwdBtn', text: '→', tooltip: 'Forward', name: 'Forward' },
    { id: 'reloadBtn', text: '↻', tooltip: 'Reload', name: 'Reload' },
    { id: 'addr', text: '', tooltip: null, name: 'Address' },
    { id: 'tabStrip', text: items[6].text, tooltip: null, name: null },
    { id: 'newTab', text: '＋', tooltip: 'New Talvio tab', name: 'New Talvio tab' },
    { id: 'grow', text: '', tooltip: null, name: null },
    { id: 'winBtn', text: '⧉Windows', tooltip: 'Switch to another open tool or site window', name: null },
    { id: 'notesBtn', text: '✎Notes', tooltip: 'Notes', name: null },
    { id: 'fxBtn', text: '⇄Currency', tooltip: 'Currency exchange', name: null },
    { id: 'minBtn', text: '', tooltip: 'Minimise', name: 'Minimise' },
    { id: 'maxBtn', text: '', tooltip: 'Maximise', name: 'Maximise' },
    { id: 'closeBtn', text: '', tooltip: 'Close window', name: 'Close window' },
  ]);
  assert.equal(await bar.page.$eval('#homeBtn', (b) => b.textContent), '⌂\u00a0Talvio');
  const field = await bar.page.$eval('#addr', (f) => [f.spellcheck, f.autocomplete, f.type]);
  assert.deepEqual(field, [false, 'off', 'text']);
});

test('sizes and colours', async (t) => {
  const bar = await openBar(t);
  const measure = (selector) => bar.page.$eval(selector, (node) => {
    const box = node.getBoundingClientRect();
    const style = getComputedStyle(node);
    return {
      width: box.width, height: box.height, top: box.top,
      background: style.backgroundColor, color: style.color, radius: style.borderTopLeftRadius,
      font: `${style.fontWeight} ${style.fontSize}`,
    };
  });
  const row = await measure('body');
  assert.deepEqual([row.height, row.background, row.color], [44, DARK, CREAM]);
  assert.deepEqual(await bar.page.$eval('body', (b) => {
    const s = getComputedStyle(b);
    return [s.display, s.alignItems, s.columnGap, s.paddingLeft, s.paddingRight, s.userSelect, s.fontFamily.split(',')[0]];
  }), ['flex', 'center', '6px', '10px', '0px', 'none', '"Segoe UI"']);

  const cases = [
    ['#logo', { width: 26, height: 26, radius: '7px', background: 'rgb(23, 145, 95)', color: 'rgb(255, 255, 255)', font: '800 9px' }],
    ['#homeBtn', { height: 26, background: GOLD, color: DARK, font: '700 11.5px' }],
    ['#backBtn', { height: 30, radius: '8px', background: BUTTON, font: '400 14px' }],
    ['#addr', { height: 30, radius: '8px', background: CREAM, color: DARK, font: '400 13px' }],
    ['#newTab', { width: 30, height: 30, font: '400 18px' }],
    ['#notesBtn', { height: 26, background: BUTTON, font: '600 11.5px' }],
    ['#minBtn', { width: 46, height: 44, top: 0, radius: '0px', background: 'rgba(0, 0, 0, 0)' }],
    ['#closeBtn', { width: 46, height: 44, top: 0, radius: '0px' }],
    ['#tabs .tab.active', { height: 30, radius: '8px', background: CREAM, color: DARK, font: '600 12px' }],
    ['#tabs .tab:not(.active)', { height: 30, background: 'rgb(38, 48, 42)', color: 'rgb(196, 205, 199)', font: '400 12px' }],
    ['#tabCloses .tab-close', { width: 18, height: 18, radius: '5px', background: 'rgba(0, 0, 0, 0)' }],
  ];
  for (const [selector, expected] of cases) {
    const got = await measure(selector);
    const picked = Object.fromEntries(Object.keys(expected).map((key) => [key, got[key]]));
    assert.deepEqual(picked, expected, selector);
  }
  const addrWidth = (await measure('#addr')).width;
  assert.ok(addrWidth >= 100 && addrWidth <= 215, `address field ${addrWidth} px`);
  const tabWidths = await bar.page.$$eval('#tabs .tab', (tabs) => tabs.map((n) => n.getBoundingClientRect().width));
  assert.ok(tabWidths.every((w) => w >= 56 && w <= 140), `tab widths ${tabWidths}`);
  assert.ok((await measure('#grow')).width >= 24);
});

test('hover and keyboard focus', async (t) => {
  const bar = await openBar(t);
  const backgroundOn = async (selector) => {
    await bar.page.hover(selector);
    return bar.page.$eval(selector, (n) => getComputedStyle(n).backgroundColor);
  };
  assert.equal(await backgroundOn('#notesBtn'), 'rgb(58, 69, 61)');
  assert.equal(await backgroundOn('#minBtn'), 'rgba(255, 255, 255, 0.12)');
  assert.equal(await backgroundOn('#closeBtn'), 'rgb(224, 72, 63)');
  assert.equal(await backgroundOn('#tabs .tab:not(.active)'), 'rgb(49, 61, 53)');
  assert.equal(await bar.page.$eval('#tabCloses .tab-close:not(.on-active)', (n) => getComputedStyle(n).opacity), '0.7');
  assert.equal(await bar.page.hover('#tabCloses .tab-close').then(() =>
    bar.page.$eval('#tabCloses .tab-close:hover', (n) => getComputedStyle(n).opacity)), '1');

  await bar.page.focus('#homeBtn');
  await bar.page.keyboard.press('Tab');
  const ring = await bar.page.evaluate(() => {
    const s = getComputedStyle(document.activeElement);
    return [document.activeElement.id, s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
  });
  assert.deepEqual(ring, ['backBtn', 'solid', '2px', GOLD, '1px']);
});

test('long titles are cut with an ellipsis and a full strip clips instead of growing', async (t) => {
  const many = Array.from({ length: 14 }, (_, i) => ({
    kind: 'site', title: `A rather long page title number ${i}`, url: `https://s${i}.example/`, active: i === 0,
  }));
  const bar = await openBar(t, { tabs: many });
  const layout = await bar.page.evaluate(() => {
    const title = document.querySelector('#tabs .tab-title');
    const strip = document.getElementById('tabStrip');
    return {
      ellipsis: getComputedStyle(title).textOverflow,
      cut: title.scrollWidth > title.clientWidth,
      clipped: strip.scrollWidth > strip.clientWidth,
      closeRight: document.getElementById('closeBtn').getBoundingClientRect().right,
      pageScrolls: document.documentElement.scrollWidth > innerWidth,
    };
  });
  assert.deepEqual(layout, { ellipsis: 'ellipsis', cut: true, clipped: true, closeRight: 1400, pageScrolls: false });
});
