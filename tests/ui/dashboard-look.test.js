'use strict';
// The dashboard as drawn at 1440 × 900: sizes, colours and fonts of the frame,
// rows, tiles, strip and menu. Screenshots go to TALVIO_SCREENSHOT_DIR when set.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const tool = (id) => CATALOG.find((r) => r.id === id);
const ACCENT = 'rgb(11, 77, 52)';

async function screenshot(dash, name) {
  const dir = process.env.TALVIO_SCREENSHOT_DIR;
  if (!dir) return;
  await dash.page.waitForTimeout(600); // the tiles' entry animation
  await dash.page.screenshot({ path: path.join(dir, name) });
}

function filledState() {
  const row = (id, name, slots, collapsed = false) => ({ id, name, collapsed, slots: [...slots, null, null, null, null, null].slice(0, 5) });
  const own = (id, name, url, emoji) => ({ id, name, url, type: 'website', ...(emoji ? { emoji } : {}) });
  return {
    favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: {
      v: 2,
      left: [
        row('row-l1', 'L.L.M (Large Language Models)', ['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai'].map(tool)),
        row('row-l2', 'Video', ['invideo', 'capcut', 'synthesia', 'hailuo-ai'].map(tool)),
        row('row-l3', 'Folded', ['github', 'cursor'].map(tool), true),
        row('row-l4', 'Build', [tool('github'), null, tool('cursor'), tool('replit'), tool('lovable')]),
      ],
      right: [
        row('row-r1', 'Social', [own('youtube-default', 'YouTube', 'https://www.youtube.com/'),
          own('facebook-default', 'Facebook', 'https://www.facebook.com/'), tool('pabbly'),
          own('notes-x1', 'My notes', 'https://notes.example/', '📝')]),
        row('row-r2', '', [null, own('long-1', 'A very long name for a tile that does not fit', 'https://long.example/')]),
      ],
    },
  };
}

test('the default dashboard: frame, rows and tiles', async (t) => {
  const dash = await openDashboard(t);
  await screenshot(dash, 'dashboard-default.png');
  const look = await dash.page.evaluate(() => {
    const css = (sel, ...props) => {
      const el = document.querySelector(sel);
      const s = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      return Object.fromEntries([...props.map((p) => [p, s.getPropertyValue(p)]), ['w', Math.round(r.width)], ['h', Math.round(r.height)]]);
    };
    return {
      body: css('body', 'background-color', 'font-family'),
      logo: css('.logo-mark', 'background-color', 'color', 'font-family', 'white-space'),
      left: css('#leftPanel', 'overflow-y'),
      right: css('#rightPanel', 'overflow-y'),
      header: css('.category-header', 'border-left-width', 'border-left-color', 'border-top-left-radius', 'background-color'),
      label: css('.category-name-text', 'font-size', 'font-weight', 'text-transform'),
      leftTile: css('.tool-box:not(.empty-row-slot)', 'border-top-left-radius', 'background-color', 'padding-top', 'row-gap'),
      leftIcon: css('.tool-icon', 'width'),
      leftName: css('.tool-name', 'font-size'),
      emptyLeft: css('.tool-box.empty-row-slot', 'border-top-style', 'border-top-color'),
      plus: css('.empty-slot-plus', 'font-size', 'color'),
      rightTile: css('.favorite-slot.filled', 'border-top-left-radius'),
      rightIcon: css('.favorite-icon', 'width'),
      rightPlus: css('.favorite-plus', 'font-size'),
      grid: css('.tools-grid', 'column-gap'),
      ghostName: getComputedStyle(document.querySelector('.row-ghost .category-name-text'), '::before').content,
    };
  });
  assert.equal(look.body['background-color'], 'rgb(247, 244, 236)');
  assert.match(look.body['font-family'], /^Figtree/);
  assert.deepEqual([look.logo.w, look.logo.h, look.logo['background-color'], look.logo.color, look.logo['white-space']],
    [34, 34, ACCENT, 'rgb(255, 255, 255)', 'nowrap']);
  assert.match(look.logo['font-family'], /^"?Bricolage Grotesque/);
  assert.ok(Math.abs(look.left.w - look.right.w) <= 1, 'the panels share the width equally');
  assert.deepEqual([look.left['overflow-y'], look.right['overflow-y']], ['auto', 'auto']);
  assert.deepEqual([look.header['border-left-width'], look.header['border-left-color'], look.header['border-top-left-radius'],
    look.header['background-color']], ['4px', ACCENT, '10px', 'rgb(255, 255, 255)']);
  assert.deepEqual([look.label['font-size'], look.label['font-weight'], look.label['text-transform']], ['12px', '700', 'uppercase']);
  assert.deepEqual([look.leftTile.h, look.leftTile['border-top-left-radius'], look.leftTile['padding-top'], look.leftTile['row-gap']],
    [97, '14px', '13px', '7px']);
  assert.deepEqual([look.leftIcon.w, look.rightIcon.w, look.leftName['font-size']], [36, 32, '13px']);
  assert.deepEqual([look.emptyLeft['border-top-style'], look.emptyLeft['border-top-color']], ['dashed', 'rgba(28, 36, 32, 0.16)']);
  assert.deepEqual([look.plus['font-size'], look.plus.color, look.rightPlus['font-size']], ['28px', 'rgb(154, 167, 159)', '22px']);
  assert.equal(look.rightTile['border-top-left-radius'], '12px');
  assert.equal(look.grid['column-gap'], '12px');
  assert.equal(look.ghostName, '"Enter Category Name"');
  // The fonts come with the program.
  assert.ok(!dash.outside.some((u) => /fonts\.(googleapis|gstatic)/.test(u)));
});

test('a filled dashboard with the strip, a badge, an emoji, a folded row and a menu', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(filledState()) });
  dash.windows.openBrowser('https://example.com/');
  dash.windows.openTool({ id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' });
  await waitFor(() => dash.page.locator('.window-switcher-tab').count().then((n) => n === 2), { what: 'the strip' });
  const pill = await dash.page.evaluate(() => {
    const s = getComputedStyle(document.querySelector('.window-switcher-tab'));
    const dot = document.querySelector('.wst-dot').getBoundingClientRect();
    const strip = document.getElementById('windowSwitcherStrip').getBoundingClientRect();
    const header = document.querySelector('.header-bar').getBoundingClientRect();
    return [s.backgroundColor, s.color, s.fontSize, s.fontWeight, s.borderTopLeftRadius, dot.width, strip.top === header.bottom];
  });
  assert.deepEqual(pill, ['rgb(201, 162, 39)', 'rgb(28, 36, 32)', '12.5px', '600', '999px', 6, true]);
  const badge = await dash.page.evaluate(() => {
    const el = document.querySelector('.favorite-slot .partner-badge');
    const s = getComputedStyle(el);
    return [el.textContent, s.position, s.cursor, s.textTransform, s.color, s.backgroundColor];
  });
  assert.deepEqual(badge, ['Partner link', 'absolute', 'help', 'uppercase', 'rgb(7, 58, 39)', 'rgb(207, 232, 218)']);
  assert.equal(await dash.page.locator('.tools-grid.collapsed').evaluate((el) => el.getBoundingClientRect().height), 0);
  await dash.act(() => dash.slot('left', 1, 2).locator('.context-menu-btn').click());
  await screenshot(dash, 'dashboard-filled.png');
});
