'use strict';
// What lets the world outside reach the dashboard's tools: the program is told
// every tile that opens a window, exactly as a click opens it (so that
// `talvio --open ID` finds the same window), and the side bar's section on
// the quick prompt's key, in each case the program reports, with its "Change…".

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const byId = (id) => CATALOG.find((r) => r.id === id);

function stateWith(left, right) {
  return { favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: 'row-l', name: 'L', collapsed: false, slots: left }],
      right: [{ id: 'row-r', name: 'Mine', collapsed: false, slots: right }] } };
}

test('the program is told each tile that opens a window, as a click opens it, and again only on a change', async (t) => {
  const left = [byId('chatgpt'), byId('z-ai'), byId('chatgpt'), null, null];
  const right = [
    { id: 'mine-1', name: 'My site', url: 'https://mine.example/', type: 'website' },
    { id: 'agent-intercom-fin', name: 'Intercom Fin', url: 'https://fin.ai/', type: 'agent' },
    { name: 'A+B Tool!', url: 'https://ab.example/' },
    null, null,
  ];
  const dash = await openDashboard(t, { store: FakeStore.holding(stateWith(left, right)) });
  const told = dash.reach.toldTools.at(-1);
  for (let i = 0; i < 3; i++) await dash.act(() => dash.slot('left', 0, i).click());
  for (let i = 0; i < 3; i++) await dash.act(() => dash.slot('right', 0, i).click());
  const opened = dash.bridge.callsOf('open_tool_window').map((args) => args.tool);
  const once = [...new Map(opened.map((tool) => [tool.id, tool])).values()];
  assert.deepEqual(told, once, 'the same id, name and address a click opens; a website tile and a second tile of an id are left out');
  assert.deepEqual(told.map((tool) => tool.id), ['chatgpt', 'z-ai', 'agent-intercom-fin', 'a-b-tool']);

  const sent = dash.reach.toldTools.length;
  await dash.page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await dash.settle();
  assert.equal(dash.reach.toldTools.length, sent, 'nothing sent while the rows stay as they were');
  await dash.act(() => dash.slot('left', 0, 1).locator('.context-menu-btn').click({ force: true }));
  await dash.chooseMenu('Move to Trash');
  assert.deepEqual(dash.reach.toldTools.at(-1).map((tool) => tool.id), ['chatgpt', 'agent-intercom-fin', 'a-b-tool']);
});

async function openSideBar(dash) {
  await dash.act((page) => page.click('#sidebarToggle'));
}

const section = (dash) => dash.page.evaluate(() => {
  const command = document.getElementById('shortcutCommand');
  return { keys: document.getElementById('shortcutKeys').textContent,
    message: document.getElementById('shortcutMessage').textContent,
    command: command.hidden ? null : command.textContent };
});

test('the side bar says whether the key is held, and otherwise shows the command to bind', async (t) => {
  const cases = [
    ['active', { keys: 'Ctrl+Alt+Space', message: 'Ctrl+Alt+Space shows the quick prompt from any program.', command: null }],
    ['desktop', { keys: 'Ctrl+Alt+Space', message: "Your desktop keeps the quick prompt's key for Talvio. It may ask " +
      "you to confirm Ctrl+Alt+Space; its keyboard settings show the key it gave, and change it.", command: null }],
    ['taken', { keys: 'Ctrl+Alt+Space', message: 'Another program already uses Ctrl+Alt+Space, so Talvio cannot. ' +
      "Choose other keys, or bind this command to a key in your desktop's keyboard settings:", command: 'talvio --quick-prompt' }],
    ['unavailable', { keys: 'Ctrl+Alt+Space', message: 'This desktop does not let Talvio set a key of its own. ' +
      "Bind this command to a key in your desktop's keyboard settings:", command: 'talvio --quick-prompt' }],
  ];
  for (const [state, shown] of cases) {
    const dash = await openDashboard(t);
    dash.reach.state = state;
    await openSideBar(dash);
    assert.deepEqual(await section(dash), shown, state);
    await dash.context.close();
  }
});

test('"Change…" takes the next keys with their modifiers; Escape keeps the old ones', async (t) => {
  const dash = await openDashboard(t);
  await openSideBar(dash);
  await dash.act((page) => page.click('#shortcutChange'));
  assert.equal(await dash.page.textContent('#shortcutChange'), 'Press the new keys…');
  await dash.act((page) => page.keyboard.press('Escape'));
  assert.deepEqual(dash.bridge.callsOf('set_global_shortcut'), []);
  assert.equal(await dash.page.textContent('#shortcutChange'), 'Change…');
  assert.equal(await dash.page.isVisible('#sidebarDrawer.open'), true, 'Escape while choosing keeps the side bar');

  await dash.act((page) => page.click('#shortcutChange'));
  await dash.act(async (page) => {
    await page.keyboard.down('Shift');  // a modifier on its own is not yet the keys
    await page.keyboard.up('Shift');
    await page.keyboard.press('Control+Alt+KeyK');
  });
  assert.deepEqual(dash.bridge.callsOf('set_global_shortcut'), [{ keys: 'Ctrl+Alt+K' }]);
  assert.equal((await section(dash)).keys, 'Ctrl+Alt+K');

  dash.bridge.rejectNext('set_global_shortcut', 'A shortcut needs Ctrl, Alt or Super, so that typing is never caught.');
  await dash.act((page) => page.click('#shortcutChange'));
  await dash.act((page) => page.keyboard.press('KeyQ'));
  assert.equal((await section(dash)).message, 'A shortcut needs Ctrl, Alt or Super, so that typing is never caught.');
  assert.equal((await section(dash)).keys, 'Ctrl+Alt+K');
});
