'use strict';
// The top bar's tab strip: drawing the list it reads on the program's news,
// switching and closing tabs, and staying quiet when commands fail or there
// is no bridge.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { axeViolations, describeViolations } = require('./lib/axe');
const { useChromeBar, LOG_PREFIX } = require('./lib/chrome-bar-fixture');

const openBar = useChromeBar();

test('draws every tab with its shown title, icon and selection', async (t) => {
  const cases = [
    { tab: { kind: 'home', title: 'ignored', active: true }, shown: 'Talvio', icon: '⌂' },
    { tab: { kind: 'site', title: '  Example Domain \t', url: 'https://example.com/' }, shown: 'Example Domain' },
    { tab: { kind: 'site', title: '', url: 'https://www.example.org/a/b?c' }, shown: 'example.org' },
    { tab: { kind: 'site', title: '   ', url: 'https://WWW.Shop.example:8443/' }, shown: 'shop.example' },
    { tab: { kind: 'site', title: '', url: 'https://wwwx.example/' }, shown: 'wwwx.example' },
    { tab: { kind: 'site', title: '', url: 'https://sub.www.example/' }, shown: 'sub.www.example' },
    { tab: { kind: 'site', title: '', url: '' }, shown: 'New tab' },
    { tab: { kind: 'site', title: '', url: 'about:blank' }, shown: 'New tab' },
    { tab: { kind: 'site', title: '', url: 'not a url' }, shown: 'not a url' },
    { tab: { kind: 'site', title: '<b>bold</b><img src=x onerror="window.hit=1">', url: 'https://x.example/' },
      shown: '<b>bold</b><img src=x onerror="window.hit=1">' },
  ];
  const bar = await openBar(t, { tabs: cases.map((c) => c.tab) });

  const strip = await bar.strip();
  assert.deepEqual(strip.map((s) => s.text), cases.map((c) => c.shown));
  assert.deepEqual(strip.map((s) => s.tooltip), cases.map((c) => c.shown));
  assert.deepEqual(strip.map((s) => s.icon), cases.map((c) => c.icon || '◉'));
  assert.deepEqual(strip.map((s) => s.selected), cases.map((c) => String(Boolean(c.tab.active))));
  assert.ok(strip.every((s) => s.role === 'tab'));
  // One Tab stop for the list, on the tab in front; the arrows reach the others.
  assert.deepEqual(strip.map((s) => s.tabStop), cases.map((c) => Boolean(c.tab.active)));
  assert.deepEqual(strip.map((s) => s.label), bar.model.labels());
  assert.equal(await bar.page.getAttribute('#tabs', 'role'), 'tablist');
  // Titles come from websites: they must never become markup.
  assert.equal(await bar.page.locator('#tabs img, #tabs b').count(), 0);
  assert.equal(await bar.page.evaluate(() => window.hit), undefined);
  assert.equal(await bar.page.locator('#tabs .tab.active').count(), 1);
});

test('an inactive tab is activated by click, Enter or Space, and the strip follows at once', async (t) => {
  const bar = await openBar(t, {
    tabs: [{ kind: 'home', active: true }, { kind: 'site', url: 'https://a.example/' },
      { kind: 'site', url: 'https://b.example/' }],
  });
  const [home, a, b] = bar.model.labels();
  const steps = [
    { target: a, press: (tab) => tab.click() },
    { target: b, press: async (tab) => { await tab.focus(); await tab.press('Enter'); } },
    { target: home, press: async (tab) => { await tab.focus(); await tab.press(' '); } },
  ];
  for (const { target, press } of steps) {
    bar.bridge.clearCalls();
    await bar.act(() => press(bar.tab(target)));
    // The read after the command is the bar's own: no news came; the new
    // active tab's zoom is read for the badge.
    assert.deepEqual(bar.bridge.calls.map((c) => c.name), ['chrome_tab_activate', 'chrome_tabs', 'chrome_zoom'], target);
    assert.deepEqual(bar.bridge.callsOf('chrome_tab_activate'), [{ label: target }]);
    assert.equal(await bar.tab(target).getAttribute('aria-selected'), 'true', target);
  }
});

test('clicking the active tab sends nothing', async (t) => {
  const bar = await openBar(t);
  bar.bridge.clearCalls();
  await bar.act(() => bar.page.click('#tabs .tab.active .tab-title'));
  assert.deepEqual(bar.bridge.calls, []);
});

test('a tab close button closes that tab only and never activates it', async (t) => {
  for (const how of ['click', 'Enter']) {
    await t.test(how, async (st) => {
      const bar = await openBar(st);
      const [home, site, docs] = bar.model.labels();
      bar.bridge.clearCalls();
      const close = bar.closeOf(docs);
      assert.equal(await close.getAttribute('aria-label'), 'Close Docs');
      assert.equal(await close.getAttribute('title'), 'Close tab');
      await bar.act(() => (how === 'click' ? close.click() : close.press('Enter')));
      assert.deepEqual(bar.bridge.calls.map((c) => c.name), ['chrome_tab_close', 'chrome_tabs']);
      assert.deepEqual(bar.bridge.callsOf('chrome_tab_close'), [{ label: docs }]);
      assert.deepEqual((await bar.strip()).map((s) => s.label), [home, site]);
      assert.equal(await bar.tab(site).getAttribute('aria-selected'), 'true');
    });
  }
});

test('an unchanged list leaves the strip alone, so the focused tab keeps the focus', async (t) => {
  const bar = await openBar(t);
  const docs = bar.model.labels()[2];
  await bar.tab(docs).focus();
  await bar.page.evaluate(() => document.querySelectorAll('#tabs .tab').forEach((n) => { n.seen = true; }));
  const untouched = () => bar.page.evaluate(() => [...document.querySelectorAll('#tabs .tab')].every((n) => n.seen));
  const focusedLabel = () => bar.page.evaluate(() => document.activeElement.dataset.label);

  await bar.news();
  await bar.news();
  assert.equal(await untouched(), true);
  assert.equal(await focusedLabel(), docs);

  // A changed list is redrawn; the keyboard stays on the same tab.
  bar.model.get(docs).title = 'Docs, chapter 2';
  await bar.news();
  assert.equal(await untouched(), false);
  assert.equal(await bar.tab(docs).locator('.tab-title').textContent(), 'Docs, chapter 2');
  assert.equal(await focusedLabel(), docs);
});

test('answers that are not lists are ignored', async (t) => {
  const bar = await openBar(t);
  const before = await bar.strip();
  for (const value of [null, {}, 'tabs', 42]) {
    bar.bridge.script('chrome_tabs', { value });
    await bar.news();
    assert.deepEqual(await bar.strip(), before, JSON.stringify(value));
  }
  assert.deepEqual(bar.chromeLogs(), []);
});

test('a rejected command is logged with the bar prefix and shown nowhere', async (t) => {
  const bar = await openBar(t);
  const [home, site] = bar.model.labels();
  const before = await bar.strip();
  bar.bridge.rejectNext('chrome_tab_activate', 'no such tab');
  await bar.act(() => bar.tab(home).click());
  bar.bridge.rejectNext('chrome_tabs', 'chrome state poisoned');
  await bar.news();
  bar.bridge.rejectNext('chrome_tab_close', 'no such tab');
  await bar.act(() => bar.closeOf(site).click());

  assert.deepEqual(bar.chromeLogs(), [
    `${LOG_PREFIX} chrome_tab_activate no such tab`,
    `${LOG_PREFIX} chrome_tabs chrome state poisoned`,
    `${LOG_PREFIX} chrome_tab_close no such tab`,
  ]);
  assert.ok(bar.logs.filter((l) => l.text.startsWith(LOG_PREFIX)).every((l) => l.type === 'error'));
  assert.deepEqual(await bar.strip(), before);
  // The next good read catches up.
  bar.model.activate(home);
  await bar.news();
  assert.equal(await bar.tab(home).getAttribute('aria-selected'), 'true');
});

test('without the bridge the strip stays empty and nothing fails', async (t) => {
  const bar = await openBar(t, { withBridge: false });
  await bar.page.clock.runFor(3000);
  for (const id of ['homeBtn', 'newTab', 'notesBtn', 'minBtn', 'maxBtn', 'closeBtn']) {
    await bar.page.click('#' + id);
  }
  await bar.page.fill('#addr', 'example.com');
  await bar.page.press('#addr', 'Enter');
  await bar.page.keyboard.press('Control+t');
  await bar.page.locator('#logo').dblclick();
  assert.equal(await bar.page.locator('#tabs > *').count(), 0);
  assert.deepEqual(bar.logs.filter((l) => l.type === 'error' || l.type === 'warning'), []);
});

test('the tabs are read on news and on coming into sight, never on a timer', async (t) => {
  const bar = await openBar(t);
  const [, site] = bar.model.labels();
  bar.bridge.clearCalls();
  await bar.page.clock.runFor(60_000);
  await bar.idle();
  assert.deepEqual(bar.bridge.calls, [], 'a minute without news');

  bar.model.get(site).title = 'Renamed by its page';
  await bar.news();
  assert.equal(await bar.tab(site).locator('.tab-title').textContent(), 'Renamed by its page');

  const sight = (state) => bar.page.evaluate((value) => {
    Object.defineProperty(document, 'visibilityState', { value, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
  bar.bridge.clearCalls();
  await sight('hidden');
  await bar.page.clock.runFor(60_000);
  await bar.idle();
  assert.deepEqual(bar.bridge.calls, [], 'out of sight');
  bar.model.get(site).title = 'Changed while unseen';
  await sight('visible');
  await bar.idle();
  assert.deepEqual(bar.bridge.calls.map((c) => c.name), ['chrome_tabs']);
  assert.equal(await bar.tab(site).locator('.tab-title').textContent(), 'Changed while unseen');
});

test('news that comes while a read is on its way gives one more read, and the newest list is drawn', async (t) => {
  const bar = await openBar(t);
  const [, site] = bar.model.labels();
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const answer = bar.bridge.handlers.get('chrome_tabs');
  bar.bridge.handle('chrome_tabs', async () => {
    const list = answer();
    await held;
    return list;
  });
  bar.bridge.clearCalls();
  bar.model.get(site).title = 'First';
  await bar.bridge.emit(bar.page, 'chrome-tabs');
  bar.model.get(site).title = 'Second';
  for (let i = 0; i < 5; i++) await bar.bridge.emit(bar.page, 'chrome-tabs');
  release();
  await bar.idle();
  assert.equal(bar.bridge.countOf('chrome_tabs'), 2);
  assert.equal(await bar.tab(site).locator('.tab-title').textContent(), 'Second');
});

test('a working tab turns a ring in place of its icon, a finished one shows a dot, with words for screen readers', async (t) => {
  const bar = await openBar(t, {
    tabs: [{ kind: 'home', active: true }, { kind: 'site', title: 'Chat', url: 'https://chat.example/' },
      { kind: 'site', title: 'Research', url: 'https://research.example/' }],
  });
  const [home, chat, research] = bar.model.labels();
  const marks = () => bar.page.$$eval('#tabs > .tab', (items) => items.map((item) => {
    const mark = item.querySelector('.activity-mark');
    return [item.dataset.label, mark ? mark.className : item.querySelector('.tab-icon').textContent,
      mark ? mark.getAttribute('aria-hidden') : null, item.title];
  }));
  // A tab's name as a screen reader hears it: its title, then its state.
  const named = async (name) => bar.page.getByRole('tab', { name, exact: true }).count();

  assert.deepEqual(await marks(), [[home, '⌂', null, 'Talvio'], [chat, '◉', null, 'Chat'], [research, '◉', null, 'Research']]);
  // The program's word for a home tab means nothing: only pages work.
  bar.model.get(home).activity = 'done';
  bar.model.get(chat).activity = 'working';
  bar.model.get(research).activity = 'done';
  await bar.news();
  assert.deepEqual(await marks(), [
    [home, '⌂', null, 'Talvio'],
    [chat, 'activity-mark working tab-icon', 'true', 'Chat — working'],
    [research, 'activity-mark done tab-icon', 'true', 'Research — finished'],
  ]);
  assert.equal(await named('Chat (working)'), 1);
  assert.equal(await named('Research (finished)'), 1);
  assert.equal(await named('Talvio'), 1);
  assert.equal(await bar.page.$eval('.activity-mark.working', (m) => getComputedStyle(m).animationName), 'tab-working');
  const found = await axeViolations(bar.page, {
    exempt: { 'color-contrast': { '#logo': 'a logotype, which the contrast minimum exempts' } }, fakeClock: true });
  assert.deepEqual(found.map((v) => v.id), [], describeViolations(found));

  // Seen, the tab is idle again; a word the bar does not know is idle too.
  bar.model.get(research).activity = 'idle';
  bar.model.get(chat).activity = 'WORKING';
  await bar.news();
  assert.deepEqual((await marks()).map((m) => m[1]), ['⌂', '◉', '◉']);
  assert.equal(await named('Research'), 1);
});

test('without motion the working ring stands still', async (t) => {
  const bar = await openBar(t, { tabs: [{ kind: 'site', title: 'Chat', url: 'https://chat.example/', active: true }] });
  await bar.page.emulateMedia({ reducedMotion: 'reduce' });
  bar.model.get(bar.model.labels()[0]).activity = 'working';
  await bar.news();
  const style = await bar.page.$eval('.activity-mark.working', (m) => {
    const s = getComputedStyle(m);
    return { animation: s.animationName, width: s.width };
  });
  assert.deepEqual(style, { animation: 'none', width: '10px' });
});

test("a tool account's bar: its marker beside the tabs, and another account from the tab menu", async (t) => {
  const cases = [
    { name: 'a colour', marker: '#2f7fd8', colour: 'rgb(47, 127, 216)', text: '' },
    { name: 'an emoji', marker: '💼', colour: '', text: '💼' },
    { name: 'markup stays text', marker: '<b>x</b>', colour: '', text: '<b>x</b>' },
  ];
  for (const c of cases) {
    const bar = await openBar(t, { window: 'tool-chatgpt_2', marker: c.marker });
    const shown = await waitForMarker(bar);
    assert.deepEqual(shown, { hidden: false, colour: c.colour, text: c.text, bold: 0 }, c.name);
    if (process.env.TALVIO_SCREENSHOT_DIR && c.colour) {
      await bar.page.screenshot({ path: require('node:path').join(process.env.TALVIO_SCREENSHOT_DIR, 'accounts-top-bar.png') });
    }
  }
  const bar = await openBar(t, { window: 'tool-chatgpt_2' });
  await bar.act(() => bar.page.click('#tabs .tab.active', { button: 'right' }));
  const items = await bar.page.$$eval('#tabMenu:not([hidden]) button', (b) => b.map((x) => x.textContent));
  assert.deepEqual(items, ['☾Put other tabs to sleep', '👥Add another account']);
  await bar.act(() => bar.page.click('#tabMenu button:has-text("Add another account")'));
  assert.equal(bar.bridge.countOf('chrome_add_account'), 1);
  assert.equal(await bar.page.locator('#accountMarker').isHidden(), true, 'no marker: none shown');

  const browser = await openBar(t);
  await browser.act(() => browser.page.click('#tabs .tab.active', { button: 'right' }));
  assert.deepEqual(await browser.page.$$eval('#tabMenu:not([hidden]) button', (b) => b.map((x) => x.textContent)),
    ['☾Put other tabs to sleep'], 'the browser window has no accounts');
});

async function waitForMarker(bar) {
  const read = () => bar.page.evaluate(() => {
    const m = document.getElementById('accountMarker');
    return { hidden: m.hidden, colour: m.style.backgroundColor, text: m.textContent, bold: m.querySelectorAll('b').length };
  });
  // Up to 10 s: the bar reads the marker after it starts, later on a loaded machine.
  for (let i = 0; i < 500; i++) {
    const now = await read();
    if (!now.hidden) return now;
    await new Promise((r) => setTimeout(r, 20));
  }
  return read();
}
