'use strict';
// The panel's three cards as drawn at the panel's sizes: insets, corners,
// colours, fonts and the pin. Screenshots go to TALVIO_SCREENSHOT_DIR when set.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { usePanel, FakeStore, FakeWindows, erApiAnswer, START_TIME } = require('./lib/panel-fixture');

const openPanel = usePanel();

async function screenshot(panel, name) {
  const dir = process.env.TALVIO_SCREENSHOT_DIR;
  if (dir) await panel.page.screenshot({ path: path.join(dir, name) });
}

// Box and style of the visible card.
function cardLook(panel, id) {
  return panel.page.evaluate(async (id) => {
    await document.fonts.ready;
    const card = document.getElementById(id);
    const r = card.getBoundingClientRect();
    const s = getComputedStyle(card);
    return {
      inset: [r.left, r.top, innerWidth - r.right, innerHeight - r.bottom],
      radius: s.borderTopLeftRadius,
      shadow: s.boxShadow !== 'none',
      background: s.backgroundImage !== 'none' ? s.backgroundImage : s.backgroundColor,
      color: s.color,
      pageBackground: getComputedStyle(document.body).backgroundColor,
    };
  }, id);
}

test('Notes: a sticky note with a tilted pin in the accent colour', async (t) => {
  const store = FakeStore.holding({
    favorites: {}, accent: 'amber-dark',
    notes: [
      { id: 'a', text: 'Groceries\nmilk, eggs', updatedAt: START_TIME - 3 * 3600e3 },
      { id: 'b', text: 'Trip\nbook the train', updatedAt: START_TIME - 26 * 3600e3 },
    ],
  });
  const panel = await openPanel(t, { store });
  await screenshot(panel, 'panel-notes.png');
  const look = await cardLook(panel, 'notesView');
  assert.deepEqual(look.inset, [16, 16, 16, 20]);
  assert.equal(look.radius, '16px');
  assert.equal(look.shadow, true);
  assert.equal(look.pageBackground, 'rgba(0, 0, 0, 0)', 'the window shows through around the card');
  assert.equal(look.background, 'linear-gradient(rgb(255, 250, 216) 0%, rgb(255, 240, 168) 100%)');
  assert.equal(look.color, 'rgb(58, 50, 21)');

  const details = await panel.page.evaluate(() => {
    const card = document.getElementById('notesView').getBoundingClientRect();
    const pin = document.querySelector('.note-pin');
    const p = pin.getBoundingClientRect();
    const style = (sel, prop) => getComputedStyle(document.querySelector(sel)).getPropertyValue(prop);
    const m = new DOMMatrix(getComputedStyle(pin).transform);
    return {
      pinCentre: Math.round(p.left + p.width / 2 - (card.left + card.width / 2)),
      pinAtTop: p.top < card.top + 10,
      pinAngle: Math.round((Math.atan2(m.b, m.a) * 180) / Math.PI),
      pinColour: style('.note-pin', 'background-color'),
      heading: [style('.notes-heading', 'font-size'), style('.notes-heading', 'font-family').split(',')[0]],
      rowText: style('.note-row-title', 'font-size'),
      muted: style('.notes-count', 'color'),
      grain: getComputedStyle(document.getElementById('notesView'), '::before').backgroundImage.includes('feTurbulence'),
      curl: getComputedStyle(document.getElementById('notesView'), '::after').backgroundImage.startsWith('radial-gradient'),
      fonts: [document.fonts.check('32px "Bricolage Grotesque"'), document.fonts.check('15px Figtree')],
    };
  });
  assert.deepEqual(details, {
    pinCentre: 0, pinAtTop: true, pinAngle: 8, pinColour: 'rgb(168, 95, 13)',
    heading: ['32px', '"Bricolage Grotesque"'], rowText: '15.5px', muted: 'rgb(138, 125, 60)',
    grain: true, curl: true, fonts: [true, true],
  });

  await panel.act((page) => page.click('#notesItems .note-open'));
  await screenshot(panel, 'panel-notes-editor.png');
  const editor = await panel.page.evaluate(() => ['#noteTitle', '#noteBody'].map((s) => getComputedStyle(document.querySelector(s)).fontSize));
  assert.deepEqual(editor, ['27px', '15.5px']);
});

test('Currency and Windows: off-white cards', async (t) => {
  const windows = new FakeWindows();
  windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
  windows.openBrowser('https://example.com/');
  const panel = await openPanel(t, {
    kind: 'fx', windows, store: FakeStore.holding({ favorites: {}, accent: 'navy-dark' }),
    beforeLoad: (p) => p.rates.erApi.answer(erApiAnswer({ INR: 83.12, EUR: 0.92 })),
  });
  await screenshot(panel, 'panel-fx.png');
  const fx = await cardLook(panel, 'fxView');
  assert.deepEqual(fx.inset, [16, 16, 16, 20]);
  assert.equal(fx.background, 'rgb(255, 253, 247)');
  const tint = await panel.page.evaluate(() => getComputedStyle(document.querySelector('.fx-result')).backgroundColor);
  assert.equal(tint, 'rgba(30, 58, 102, 0.08)', 'the result box is tinted with the accent');

  await panel.page.setViewportSize({ width: 380, height: 360 });
  await panel.show('windows', 'main');
  await screenshot(panel, 'panel-windows.png');
  const win = await cardLook(panel, 'windowsView');
  assert.deepEqual(win.inset, [16, 16, 16, 20]);
  assert.equal(win.background, 'rgb(255, 253, 247)');
  const widths = await panel.page.$$eval('.window-row', (rows) => rows.map((r) => r.getBoundingClientRect().width));
  const listWidth = await panel.page.evaluate(() => document.getElementById('windowsList').getBoundingClientRect().width);
  assert.deepEqual(widths, [listWidth, listWidth], 'full-width rows');
});
