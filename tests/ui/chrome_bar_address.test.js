'use strict';
// The top bar's address field: what typed text turns into, where it goes, and
// when the field follows the active tab.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useChromeBar, LOG_PREFIX } = require('./lib/chrome-bar-fixture');

const openBar = useChromeBar();
const SEARCH = 'https://www.google.com/search?q=';

const HOME_ACTIVE = [{ kind: 'home', active: true }];
const SITE_ACTIVE = [{ kind: 'home' }, { kind: 'site', title: 'Example', url: 'https://example.com/page', active: true }];

async function typeAndEnter(bar, typed) {
  await bar.page.click('#addr');
  await bar.page.keyboard.type(typed);
  await bar.act((page) => page.keyboard.press('Enter'));
}

test('typed text becomes an address or a search, opened in a new site tab from a home tab', async (t) => {
  const cases = [
    ['example.com', 'https://example.com'],
    ['  sub.example.co.uk/path?q=1 two  ', 'https://sub.example.co.uk/path?q=1 two'],
    ['a-b.c-d9', 'https://a-b.c-d9'],
    ['bücher.de', 'https://bücher.de'],
    ['two words', SEARCH + 'two%20words'],
    ['localhost', SEARCH + 'localhost'],
    ['localhost:8080', SEARCH + 'localhost%3A8080'],
    ['example.com:8080/x', SEARCH + 'example.com%3A8080%2Fx'],
    ['example..com', SEARCH + 'example..com'],
    ['.example.com', SEARCH + '.example.com'],
    ['what is 2+2? & more', SEARCH + 'what%20is%202%2B2%3F%20%26%20more'],
    ['ftp://files.example', SEARCH + 'ftp%3A%2F%2Ffiles.example'],
    ['http://Example.com/A b', 'http://Example.com/A b'],
    ['HTTPS://EXAMPLE.COM', 'HTTPS://EXAMPLE.COM'],
    ['hTTp://x', 'hTTp://x'],
  ];
  const bar = await openBar(t, { tabs: HOME_ACTIVE });
  // Record the requests without opening anything, so every row starts on the home tab.
  bar.bridge.handle('chrome_tab_new', () => 'browser-tab-site-99');
  for (const [typed, url] of cases) {
    bar.bridge.clearCalls();
    await typeAndEnter(bar, typed);
    assert.deepEqual(bar.calls(), [{ name: 'chrome_tab_new', args: { kind: 'site', url } }], typed);
  }
});

// The same table runs against the dashboard's resolveSearchOrUrl (tests/js).
test('the address rule shared with the dashboard', async (t) => {
  const { cases } = JSON.parse(fs.readFileSync(path.join(__dirname, '../data/address-rule.json'), 'utf8'));
  const bar = await openBar(t, { tabs: HOME_ACTIVE });
  bar.bridge.handle('chrome_tab_new', () => 'browser-tab-site-99');
  for (const [typed, expected] of cases) {
    bar.bridge.clearCalls();
    await bar.page.fill('#addr', typed);
    await bar.act((page) => page.focus('#addr').then(() => page.keyboard.press('Enter')));
    const url = typeof expected === 'string' && expected.startsWith('search:')
      ? SEARCH + expected.slice('search:'.length) : expected;
    const want = url === null ? [] : [{ name: 'chrome_tab_new', args: { kind: 'site', url } }];
    assert.deepEqual(bar.calls(), want, typed);
  }
});

test('empty or blank text sends nothing and keeps the focus', async (t) => {
  const bar = await openBar(t, { tabs: HOME_ACTIVE });
  for (const typed of ['', '   ']) {
    bar.bridge.clearCalls();
    await typeAndEnter(bar, typed);
    assert.deepEqual(bar.calls(), [], JSON.stringify(typed));
    assert.equal(await bar.page.evaluate(() => document.activeElement.id), 'addr');
  }
});

test('on a home tab a host opens a new active site tab over https and the home tab stays', async (t) => {
  const bar = await openBar(t, { tabs: HOME_ACTIVE });
  const [home] = bar.model.labels();
  assert.deepEqual(await disabledNav(bar), [true, true, true]);

  await typeAndEnter(bar, 'example.com');
  const [, site] = bar.model.labels();
  assert.equal(bar.model.get(site).url, 'https://example.com/');
  const strip = await bar.strip();
  assert.deepEqual(strip.map((s) => [s.label, s.text, s.selected]),
    [[home, 'Talvio', 'false'], [site, 'example.com', 'true']]);
  assert.notEqual(await bar.page.evaluate(() => document.activeElement.id), 'addr');
  assert.equal(await bar.page.inputValue('#addr'), 'https://example.com/');
  assert.deepEqual(await disabledNav(bar), [false, false, false]);
});

test('on a site tab the typed address replaces the shown one and navigates that tab', async (t) => {
  const bar = await openBar(t, { tabs: SITE_ACTIVE });
  const [, site] = bar.model.labels();
  assert.equal(await bar.page.inputValue('#addr'), 'https://example.com/page');
  // Focusing selects the shown address, so typing replaces it.
  await typeAndEnter(bar, 'example.org/news');
  assert.deepEqual(bar.calls(), [{ name: 'chrome_site_nav', args: { action: 'go', url: 'https://example.org/news' } }]);
  assert.equal(bar.model.get(site).url, 'https://example.org/news');
  assert.equal(await bar.page.inputValue('#addr'), 'https://example.org/news');
  assert.equal(bar.model.labels().length, 2);
});

test('an address the native side refuses is only logged', async (t) => {
  const bar = await openBar(t, { tabs: SITE_ACTIVE });
  bar.bridge.rejectNext('chrome_site_nav', 'That is not a valid web address.');
  await typeAndEnter(bar, 'http://');
  assert.deepEqual(bar.chromeLogs(), [`${LOG_PREFIX} chrome_site_nav That is not a valid web address.`]);
  assert.equal(await bar.page.locator('#tabs .tab').count(), 2);
});

async function disabledNav(bar) {
  return bar.page.$$eval('#backBtn, #fwdBtn, #reloadBtn', (buttons) => buttons.map((b) => b.disabled));
}

test('buttons, field and placeholder follow the active tab', async (t) => {
  const HOME_HINT = 'Talvio home — type here to open a site in a new tab';
  const SITE_HINT = 'Search or enter address';
  const cases = [
    { name: 'home tab active', tabs: HOME_ACTIVE, disabled: true, value: '', hint: HOME_HINT },
    { name: 'site tab active', tabs: SITE_ACTIVE, disabled: false, value: 'https://example.com/page', hint: SITE_HINT },
    { name: 'site tab without address', tabs: [{ kind: 'site', active: true }], disabled: false, value: '', hint: SITE_HINT },
    { name: 'no active tab', tabs: [{ kind: 'site', url: 'https://example.com/' }], disabled: true, value: '', hint: HOME_HINT },
    { name: 'no tabs', tabs: [], disabled: true, value: '', hint: HOME_HINT },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const bar = await openBar(st, { tabs: c.tabs });
      assert.deepEqual(await disabledNav(bar), [c.disabled, c.disabled, c.disabled]);
      const opacities = await bar.page.$$eval('#backBtn, #fwdBtn, #reloadBtn',
        (buttons) => buttons.map((b) => getComputedStyle(b).opacity));
      assert.deepEqual(opacities, Array(3).fill(c.disabled ? '0.4' : '1'));
      assert.equal(await bar.page.inputValue('#addr'), c.value);
      assert.equal(await bar.page.getAttribute('#addr', 'placeholder'), c.hint);
    });
  }
});

test('the field is left alone while it has the focus', async (t) => {
  const bar = await openBar(t, { tabs: SITE_ACTIVE });
  const [home, site] = bar.model.labels();
  await bar.page.click('#addr');
  await bar.page.keyboard.type('half-typed');
  bar.model.get(site).url = 'https://example.com/moved';
  bar.model.get(site).title = 'Moved';
  await bar.news();
  assert.equal(await bar.tab(site).locator('.tab-title').textContent(), 'Moved');
  assert.equal(await bar.page.inputValue('#addr'), 'half-typed');

  // Once the focus is elsewhere the next change shows the active tab again.
  await bar.page.locator('#addr').blur();
  bar.model.activate(home);
  await bar.news();
  assert.equal(await bar.page.inputValue('#addr'), '');
  assert.equal(await bar.page.getAttribute('#addr', 'placeholder'), 'Talvio home — type here to open a site in a new tab');
});

test('out of focus the field keeps the end of the host in view', async (t) => {
  const { ADDRESS_VIEW_JS, hostEndInView } = require('../e2e/lib/address_view');
  const longHost = 'accounts.google.com.signin.session-check.account-verify.evil.example';
  const cases = [
    { name: 'a host longer than the field', url: `https://${longHost}/login?next=%2F`, scrolled: true },
    { name: 'a long path after a short host', url: `https://example.com/${'a'.repeat(300)}`, scrolled: false },
    { name: 'an address that fits', url: 'https://example.com/', scrolled: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      const bar = await openBar(st, { tabs: [{ kind: 'site', title: 'Site', url: c.url, active: true }] });
      const viewNow = () => bar.page.evaluate(`(() => {${ADDRESS_VIEW_JS}})()`);
      const view = await viewNow();
      assert.equal(view.value, c.url);
      assert.ok(hostEndInView(view), JSON.stringify(view));
      assert.equal(view.hostStart < 0, c.scrolled, JSON.stringify(view));
      // Visited and left again: the engine scrolls a field it leaves to its
      // start; the host comes back into view before the next frame is drawn.
      await bar.page.click('#addr');
      await bar.page.locator('#addr').blur();
      await bar.page.clock.runFor(100);  // a few frames
      assert.deepEqual(await viewNow(), view, 'after a visit');
    });
  }
});

test('typed text gives way to the page\'s address when the field loses the focus', async (t) => {
  const bar = await openBar(t, { tabs: SITE_ACTIVE });
  await bar.page.click('#addr');
  await bar.page.keyboard.type('https://elsewhere.example/');
  assert.equal(await bar.page.inputValue('#addr'), 'https://elsewhere.example/');
  await bar.page.locator('#addr').blur();
  assert.equal(await bar.page.inputValue('#addr'), 'https://example.com/page');
});
