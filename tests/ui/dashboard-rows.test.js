'use strict';
// Rows and slots on both panels: ghost rows, naming, folding and removing
// rows, pasting addresses, the tile menu, drag and drop, menu placement.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const ZAI = CATALOG.find((r) => r.id === 'z-ai');
const CHATGPT = CATALOG.find((r) => r.id === 'chatgpt');
const ids = (row) => row.slots.map((s) => (s ? s.id : null));

function stateWith({ left = [], right = [], ...rest } = {}) {
  const row = (id, name, slots) => ({ id, name, collapsed: false, slots: [...slots, null, null, null, null, null].slice(0, 5) });
  return {
    favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true, ...rest,
    layout: { v: 2, left: left.map((r) => row(...r)), right: right.map((r) => row(...r)) },
  };
}

async function pasteInto(dash, side, rowIndex, slotIndex, ...answers) {
  dash.answer(...answers);
  await dash.act(() => dash.slot(side, rowIndex, slotIndex).click());
  assert.deepEqual(await dash.menuItems(), ['🔗Paste URL']);
  await dash.chooseMenu('Paste URL');
}

async function toastShown(dash, text) {
  await waitFor(async () => (await dash.toasts()).at(-1) === text, { what: `the toast "${text}"` });
}

test('a ghost row becomes a real row by its name; rows fold and are removed with a question', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT]]],
    right: [['row-s', 'Social', [{ id: 'yt', name: 'YouTube', url: 'https://www.youtube.com/', type: 'website' }]],
      ['row-e', '', []]],
  })) });

  await dash.act(async (page) => {
    await dash.section('left', 1).locator('.category-name-text').click();
    await page.keyboard.type('  Work ');
    await page.keyboard.press('Enter');
  });
  let rows = await dash.rows('left');
  assert.deepEqual(rows.map((r) => r.ghost), [false, false, ...new Array(9).fill(true)]);
  assert.equal(rows[1].name, 'Work');
  assert.deepEqual(dash.state().layout.left.map((r) => r.name), ['Tools', 'Work']);

  await dash.act(() => dash.section('left', 0).locator('.category-toggle').click());
  assert.equal(await dash.section('left', 0).locator('.tools-grid.collapsed').count(), 1);
  assert.equal(dash.state().layout.left[0].collapsed, true);
  // A ghost row's arrow does nothing.
  await dash.act(() => dash.section('left', 2).locator('.category-toggle').click({ force: true }));
  assert.equal(dash.state().layout.left.length, 2);

  await dash.act(async (page) => {
    const name = dash.section('left', 1).locator('.category-name-text');
    await name.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' 2');
    await page.keyboard.press('Tab');
  });
  assert.equal(dash.state().layout.left[1].name, 'Work 2');

  const remove = (i) => dash.act(async () => {
    await dash.section('right', i).locator('.favorite-category-title').hover();
    await dash.section('right', i).locator('.row-remove-btn').click();
  });
  assert.equal(await dash.section('right', 0).locator('.row-remove-btn').getAttribute('aria-label'), 'Remove the section Social');
  dash.answer({ dismiss: true });
  await remove(0);
  assert.deepEqual(dash.dialogs.map((d) => [d.type, d.message]),
    [['confirm', 'Talvio: Remove the section "Social" and its 1 tile?']]);
  assert.equal(dash.state().layout.right.length, 2);
  dash.answer({ value: '' });
  await remove(0);
  assert.deepEqual(dash.state().layout.right.map((r) => r.id), ['row-e']);
  await remove(0); // empty: no question
  assert.equal(dash.dialogs.length, 2);
  assert.deepEqual(dash.state().layout.right, []);
  assert.equal((await dash.rows('right')).length, 11);
});

test('pasting addresses into slots: own links, catalog partner links, duplicates and refusals', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT]]],
    right: [['row-s', 'Social', []]],
    hiddenTools: ['z-ai', 'gemini'],
    mainPageHidden: ['z-ai'],
  })) });

  // Third slot of the fifth ghost row: a new row at the end of the side.
  await pasteInto(dash, 'left', 5, 2, { value: ' example.org/page ' }, { value: '  My page ' }, { value: '🇫🇮👨‍👩‍👧‍👦😀😁' });
  assert.deepEqual(dash.dialogs.map((d) => [d.type, d.message, d.initial]), [
    ['prompt', 'Talvio: Enter URL:', ''],
    ['prompt', 'Talvio: Enter name:', 'Custom Link'],
    ['prompt', "Talvio: Enter an emoji icon (leave empty to use the site's own icon):", ''],
  ]);
  let left = dash.state().layout.left;
  assert.equal(left.length, 2);
  assert.equal(left[1].name, '');
  assert.deepEqual(left[1].slots.map((s) => s && s.name), [null, null, 'My page', null, null]);
  const own = left[1].slots[2];
  assert.deepEqual([own.url, own.type, own.emoji], ['https://example.org/page', 'website', '🇫🇮👨‍👩‍👧‍👦😀']);
  assert.match(own.id, /^my-page-[0-9a-z]{1,5}$/);
  await toastShown(dash, 'My page added');
  assert.deepEqual((await dash.rows('left')).map((r) => r.ghost), [false, false, ...new Array(9).fill(true)]);

  // "a.b" with the name question cancelled.
  dash.dialogs.length = 0;
  await pasteInto(dash, 'right', 0, 1, { value: 'a.b' }, { dismiss: true }, { dismiss: true });
  const custom = dash.state().layout.right[0].slots[1];
  assert.deepEqual([custom.url, custom.type, custom.name, 'emoji' in custom], ['https://a.b', 'website', 'Custom Link', false]);
  assert.match(custom.id, /^custom-link-[0-9a-z]{1,5}$/);

  // A catalog tool's partner link brings the catalog tool, its badge, and takes it out of hiding.
  await pasteInto(dash, 'right', 0, 3, { value: ZAI.affiliateUrl });
  const placed = dash.state().layout.right[0].slots[3];
  assert.deepEqual([placed.id, placed.url, placed.affiliateUrl, placed.category], ['z-ai', ZAI.url, ZAI.affiliateUrl, ZAI.category]);
  assert.deepEqual([dash.state().hiddenTools, dash.state().mainPageHidden], [['gemini'], []]);
  assert.equal(await dash.slot('right', 0, 3).locator('.partner-badge').textContent(), 'Partner link');
  await toastShown(dash, 'Z.ai added');

  // The same tool again in that row: refused; in another row: fine.
  dash.dialogs.length = 0;
  await pasteInto(dash, 'right', 0, 4, { value: 'https://www.z.ai/' });
  assert.deepEqual(dash.dialogs.map((d) => [d.type, d.message]),
    [['prompt', 'Talvio: Enter URL:'], ['alert', 'Talvio: Z.ai is already in this section.']]);
  assert.equal(dash.state().layout.right[0].slots[4], null);
  await pasteInto(dash, 'right', 1, 0, { value: 'https://z.ai' });
  assert.deepEqual(ids(dash.state().layout.right[1]), ['z-ai', null, null, null, null]);

  // Not a web address: the alert names the problem, nothing changes.
  dash.dialogs.length = 0;
  const before = dash.store.text;
  await pasteInto(dash, 'right', 0, 4, { value: 'javascript:alert(1)' });
  assert.deepEqual(dash.dialogs.map((d) => d.message), ['Talvio: Enter URL:',
    'Talvio: "javascript:alert(1)" doesn\'t look like a web address. Use a domain like chatgpt.com or a full https:// link.']);
  await pasteInto(dash, 'right', 0, 4, { dismiss: true });
  assert.equal(dash.store.text, before);
});

test('Keep awake on a tool tile: a check item kept in the state under keepAwake', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [CHATGPT, { id: 'yt', name: 'YouTube', url: 'https://www.youtube.com/', type: 'website' }]]],
  })) });
  const openMenu = (slot) => dash.act(() => dash.slot('left', 0, slot).locator('.context-menu-btn').click());
  const keepAwakeItem = () => dash.page.$$eval('#contextMenu.show .context-menu-item', (items) =>
    items.filter((i) => i.textContent.includes('Keep awake'))
      .map((i) => [i.getAttribute('role'), i.getAttribute('aria-checked'), i.textContent]));

  await openMenu(0);
  assert.deepEqual(await keepAwakeItem(), [['menuitemcheckbox', 'false', '☀️Keep awake']]);
  assert.equal('keepAwake' in dash.state(), false, 'an old state has no such key');
  await dash.chooseMenu('Keep awake');
  await waitFor(() => dash.state().keepAwake?.chatgpt === true, { what: 'the choice saved' });
  await openMenu(0);
  assert.deepEqual(await keepAwakeItem(), [['menuitemcheckbox', 'true', '☀️Keep awake✓']]);
  await dash.chooseMenu('Keep awake');
  await waitFor(() => dash.state().keepAwake && !('chatgpt' in dash.state().keepAwake), { what: 'the choice undone' });
  // A website opens in the browser window, whose tabs sleep only when asked.
  await openMenu(1);
  assert.deepEqual(await keepAwakeItem(), []);
});

test('the tile menu: edit, copy link and Move to Trash', async (t) => {
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith({
    left: [['row-a', 'Tools', [{ ...ZAI, url: 'https://z.ai/old', affiliateUrl: null }, CHATGPT]]],
  })) });
  const openMenu = (slot) => dash.act(() => dash.slot('left', 0, slot).locator('.context-menu-btn').click());

  await openMenu(0);
  assert.deepEqual(await dash.menuItems(),
    ['🪟Open', '🔗Copy link', '✏️Edit', '🗑️Move to Trash', '⧉Compare…', '☀️Keep awake', '🔔Notify when done✓',
     '👥Add another account', '⚙️Settings…']);
  await dash.chooseMenu('Copy link');
  await toastShown(dash, 'Link copied — paste it into any section');
  assert.equal(await dash.page.evaluate(() => navigator.clipboard.readText()), ZAI.affiliateUrl);

  // Only the name: the address still follows the catalog.
  await openMenu(0);
  dash.answer({ value: 'Zed' }, { value: ZAI.url + '/' });
  await dash.chooseMenu('Edit');
  assert.deepEqual(dash.dialogs.map((d) => [d.message, d.initial]),
    [['Talvio: Edit name:', 'Z.ai'], ['Talvio: Edit URL:', ZAI.url]]);
  let tile = dash.state().layout.left[0].slots[0];
  assert.deepEqual([tile.name, tile.url, tile.affiliateUrl, 'urlOverride' in tile], ['Zed', 'https://z.ai/old', null, false]);
  assert.equal(await dash.slot('left', 0, 0).locator('.partner-badge').count(), 1);

  // A new address: kept for good, no partner link.
  await openMenu(0);
  dash.answer({ value: '' }, { value: 'mirror.example/z' });
  await dash.chooseMenu('Edit');
  tile = dash.state().layout.left[0].slots[0];
  assert.deepEqual([tile.name, tile.url, tile.affiliateUrl, tile.urlOverride], ['Zed', 'https://mirror.example/z', null, true]);
  assert.equal(await dash.slot('left', 0, 0).locator('.partner-badge').count(), 0);
  await dash.act(() => dash.slot('left', 0, 0).click());
  assert.deepEqual(dash.bridge.callsOf('open_tool_window'),
    [{ tool: { id: 'z-ai', name: 'Zed', url: 'https://mirror.example/z' } }]);

  // A refused address keeps the previous one.
  await openMenu(0);
  dash.dialogs.length = 0;
  dash.answer({ value: 'Zed' }, { value: 'ftp://x' }, { value: '' });
  await dash.chooseMenu('Edit');
  assert.equal(dash.dialogs[2].message,
    'Talvio: "ftp://x" doesn\'t look like a web address. Use a domain like chatgpt.com or a full https:// link. Keeping the previous URL.');
  assert.equal(dash.state().layout.left[0].slots[0].url, 'https://mirror.example/z');

  await openMenu(1);
  await dash.chooseMenu('Move to Trash');
  await toastShown(dash, 'ChatGPT moved to Trash');
  assert.deepEqual(ids(dash.state().layout.left[0]), ['z-ai', null, null, null, null]);

  // The right tile's ✕ trashes at once (the second ghost row becomes the side's first row).
  await pasteInto(dash, 'right', 1, 0, { value: 'chatgpt.com' });
  assert.deepEqual(ids(dash.state().layout.right[0]), ['chatgpt', null, null, null, null]);
  await dash.act(async () => {
    await dash.slot('right', 0, 0).hover();
    await dash.slot('right', 0, 0).locator('.remove-btn-fav').click();
  });
  await toastShown(dash, 'ChatGPT moved to Trash');
  assert.deepEqual(ids(dash.state().layout.right[0]), [null, null, null, null, null]);
});

test('dragging a left tile onto right slots copies it there', async (t) => {
  const dash = await openDashboard(t);
  await dash.act(() => dash.slot('left', 0, 1).dragTo(dash.slot('right', 0, 0)));
  assert.deepEqual(ids(dash.state().layout.right[0]), ['claude-ai', 'facebook-default', 'instagram-default', null, null]);
  await dash.act(() => dash.slot('left', 0, 4).dragTo(dash.slot('right', 3, 2)));
  const right = dash.state().layout.right;
  assert.deepEqual(right.map(ids), [['claude-ai', 'facebook-default', 'instagram-default', null, null],
    [null, null, 'z-ai', null, null]]);
  assert.equal(right[1].slots[2].affiliateUrl, ZAI.affiliateUrl);
  assert.equal(dash.state().layout.left[0].slots[4].id, 'z-ai', 'the left tile stays');
  assert.equal(await dash.page.locator('.drag-over, .dragging').count(), 0);
  assert.ok(dash.logs.some((l) => l.text.startsWith('[Talvio DnD]')));
});

test('menus stay 8 px inside the window near its edges', async (t) => {
  const dash = await openDashboard(t, { viewport: { width: 1024, height: 300 } });
  const menuBox = () => dash.page.locator('#contextMenu').boundingBox();
  // The rightmost tile's menu in the last visible row of the right panel.
  await dash.act(() => dash.slot('right', 0, 4).click());
  let box = await menuBox();
  assert.ok(box.x + box.width <= 1024 - 8 + 0.5, JSON.stringify(box));
  await dash.page.mouse.click(5, 5);
  assert.equal(await dash.page.locator('#contextMenu.show').count(), 0, 'a click elsewhere closes it');

  await dash.page.locator('#rightPanel').evaluate((el) => { el.scrollTop = 0; });
  const slot = dash.slot('right', 1, 4);
  await slot.scrollIntoViewIfNeeded();
  await dash.page.locator('#rightPanel').evaluate((el) => { el.scrollTop -= 90; });
  const anchor = await slot.locator('.context-menu-btn').boundingBox();
  await dash.act(() => slot.click());
  box = await menuBox();
  assert.ok(box.y + box.height <= 300 - 8 + 0.5, JSON.stringify({ box, anchor }));
  assert.ok(box.y >= 8 && box.x >= 8 && box.x + box.width <= 1024 - 8 + 0.5, JSON.stringify(box));
});
