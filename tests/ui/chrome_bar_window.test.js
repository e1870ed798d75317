'use strict';
// The top bar's buttons, window dragging and look.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useChromeBar, LOG_PREFIX } = require('./lib/chrome-bar-fixture');

const openBar = useChromeBar();

test('every button sends its own request', async (t) => {
  const cases = [
    ['homeBtn', 'chrome_home', null],
    ['backBtn', 'chrome_site_nav', { action: 'back' }],
    ['fwdBtn', 'chrome_site_nav', { action: 'forward' }],
    ['reloadBtn', 'chrome_site_nav', { action: 'reload' }],
    ['newTab', 'chrome_tab_new', { kind: 'home' }],
    ['winBtn', 'open_panel', { kind: 'windows', anchor: 'top' }],
    ['notesBtn', 'open_panel', { kind: 'notes', anchor: 'top' }],
    ['fxBtn', 'open_panel', { kind: 'fx', anchor: 'top' }],
    ['minBtn', 'window.minimize', null],
    ['maxBtn', 'window.toggleMaximize', null],
    ['closeBtn', 'window.close', null],
  ];
  const bar = await openBar(t);
  for (const [id, name, args] of cases) {
    bar.bridge.clearCalls();
    await bar.act((page) => page.click('#' + id));
    assert.deepEqual(bar.calls()[0], { name, args }, id);
    assert.equal(bar.calls().length, 1, id);
  }
  assert.deepEqual(bar.bridge.windowState, { maximized: true, minimized: true, closed: true });
});

test('a new tab is drawn as soon as it is opened', async (t) => {
  const bar = await openBar(t);
  await bar.act((page) => page.click('#newTab'));
  const last = (await bar.strip()).at(-1);
  assert.deepEqual([last.text, last.icon, last.selected], ['Talvio', '⌂', 'true']);
  assert.equal(last.label, bar.model.labels().at(-1));
});

test('a failing window operation is logged with the bar prefix', async (t) => {
  const bar = await openBar(t);
  bar.bridge.rejectNext('window.close', 'window is not open');
  await bar.act((page) => page.click('#closeBtn'));
  assert.deepEqual(bar.chromeLogs(), [`${LOG_PREFIX} close window is not open`]);
});

test('the window moves from the bar background, logo and spacer only', async (t) => {
  const bar = await openBar(t);
  const targets = {
    background: (p) => p.mouse.click(4, 22),
    gapAfterLogo: async (p) => {
      const box = await p.locator('#logo').boundingBox();
      await p.mouse.click(box.x + box.width + 3, 22);
    },
    logo: (p) => p.click('#logo'),
    spacer: (p) => p.click('#grow'),
    homeBtn: (p) => p.click('#homeBtn'),
    addr: (p) => p.click('#addr'),
    tab: (p) => p.click('#tabs .tab:not(.active)'),
    tabClose: (p) => p.click('#tabCloses .tab-close.on-active'),
    newTab: (p) => p.click('#newTab'),
    notesBtn: (p) => p.click('#notesBtn'),
    minBtn: (p) => p.click('#minBtn'),
    logoRightButton: (p) => p.click('#logo', { button: 'right' }),
    logoMiddleButton: (p) => p.click('#logo', { button: 'middle' }),
  };
  const dragging = ['background', 'gapAfterLogo', 'logo', 'spacer'];
  // Keep the list steady so every target is still there.
  for (const name of ['chrome_tab_new', 'chrome_tab_close', 'chrome_tab_activate']) {
    bar.bridge.handle(name, () => null);
  }
  for (const [name, press] of Object.entries(targets)) {
    bar.bridge.clearCalls();
    await bar.act(press);
    assert.equal(bar.bridge.countOf('window.startDragging'), dragging.includes(name) ? 1 : 0, name);
    assert.equal(bar.bridge.countOf('window.toggleMaximize'), 0, name);
  }
});

test('a double click on a drag region toggles maximised', async (t) => {
  const bar = await openBar(t);
  const cases = [
    ['#logo', 1], ['#grow', 1], ['body', 1],
    ['#homeBtn', 0], ['#addr', 0], ['#tabs .tab.active', 0], ['#notesBtn', 0],
  ];
  bar.bridge.handle('chrome_home', () => null);
  for (const [selector, toggles] of cases) {
    bar.bridge.clearCalls();
    await bar.act((page) => (selector === 'body' ? page.mouse.dblclick(4, 22) : page.dblclick(selector)));
    assert.equal(bar.bridge.countOf('window.toggleMaximize'), toggles, selector);
  }
});

test('the narrow rule shows icons only at 1050 px and below', async (t) => {
  const cases = [
    { width: 1000, narrow: true },
    { width: 1050, narrow: true },
    { width: 1051, narrow: false },
    { width: 1400, narrow: false },
  ];
  for (const { width, narrow } of cases) {
    await t.test(`${width} px`, async (st) => {
      const bar = await openBar(st, { width });
      const look = await bar.page.evaluate(() => ['winBtn', 'notesBtn', 'fxBtn', 'homeBtn'].map((id) => {
        const button = document.getElementById(id);
        const shown = (part) => part.getBoundingClientRect().width > 2;
        return {
          id,
          width: button.getBoundingClientRect().width,
          icon: shown(button.querySelector('.icon')),
          label: shown(button.querySelector('.label')),
        };
      }));
      for (const { id, width: w, icon, label } of look) {
        assert.equal(icon, true, id);
        assert.equal(label, !narrow, id);
        if (id === 'homeBtn') continue;
        if (narrow) assert.equal(w, 26, id);
        else assert.ok(w > 40, `${id} is ${w} px wide`);
      }
      // Icon-only buttons keep their names for assistive technology.
      for (const name of ['Talvio', 'Windows', 'Notes', 'Currency']) {
        assert.equal(await bar.page.getByRole('button', { name, exact: true }).count(), 1, name);
      }
      const right = await bar.page.$eval('#closeBtn', (b) => b.getBoundingClientRect().right);
      assert.equal(right, width);
    });
  }
});
