'use strict';
// The dashboard's frame: accent presets, the first-launch welcome, the side
// bar and its items, the header tabs, the panel buttons and the header's fit.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');

const openDashboard = useDashboard();

const PURCHASES = 'Talvio may earn a commission from purchases through this link — a share goes to social causes.';
const SIGNUPS = 'Talvio may earn a commission from signups through this link — a share goes to social causes.';
const RIMSA = 'Free, anonymous venting space (RIM-SA, our own project)';
const RANKINGS = 'Weekly AI tools rankings on the Talvio website';

const DEEP_GREEN = 'rgb(11, 77, 52)';
const LIGHT_NAVY = 'rgb(47, 95, 176)';

async function look(dash) {
  return dash.page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    return {
      accent: document.documentElement.dataset.accent,
      marked: [...document.querySelectorAll('.accent-swatch.active')].map((s) => s.dataset.swatch),
      logo: getComputedStyle(document.querySelector('.logo-mark')).backgroundColor,
      wash: root.getPropertyValue('--accent-wash').trim(),
      deep: root.getPropertyValue('--accent-deep').trim(),
    };
  });
}

async function welcomeShows(dash) {
  return dash.page.locator('#welcomeModal').isVisible();
}

test('the accent picker offers the six presets in order, named and filled with their colours', async (t) => {
  const dash = await openDashboard(t);
  const swatches = await dash.page.$$eval('#accentPicker .accent-swatch', (els) =>
    els.map((e) => [e.dataset.swatch, e.getAttribute('aria-label'), getComputedStyle(e).backgroundColor]));
  assert.deepEqual(swatches, [
    ['green-light', 'Light Green accent', 'rgb(23, 145, 95)'],
    ['green-dark', 'Deep Green accent', DEEP_GREEN],
    ['amber-light', 'Light Amber accent', 'rgb(217, 148, 17)'],
    ['amber-dark', 'Deep Amber accent', 'rgb(168, 95, 13)'],
    ['navy-light', 'Light Navy accent', LIGHT_NAVY],
    ['navy-dark', 'Deep Navy accent', 'rgb(30, 58, 102)'],
  ]);
  assert.equal(await dash.page.getAttribute('#accentPicker', 'title'), 'Choose accent color');
});

test('the first start shows Deep Green with its swatch marked and stores it', async (t) => {
  const dash = await openDashboard(t);
  const seen = await look(dash);
  assert.deepEqual([seen.accent, seen.marked, seen.logo], ['green-dark', ['green-dark'], DEEP_GREEN]);
  assert.equal(dash.state().accent, 'green-dark');
});

test('navy-light applies at once, is stored, and the next start shows it', async (t) => {
  const store = seenStore();
  const dash = await openDashboard(t, { store });
  await dash.act((page) => page.click('.accent-swatch[data-swatch="navy-light"]'));
  const seen = await look(dash);
  assert.deepEqual([seen.accent, seen.marked, seen.logo, seen.deep], ['navy-light', ['navy-light'], LIGHT_NAVY, '#244a8c']);
  assert.equal(seen.wash, 'rgba(63, 121, 214, 0.3)');
  assert.equal(store.json().accent, 'navy-light');

  const again = await openDashboard(t, { store });
  const next = await look(again);
  assert.deepEqual([next.accent, next.marked, next.logo], ['navy-light', ['navy-light'], LIGHT_NAVY]);
});

test('an accent name that is no preset shows the defaults, marks nothing and stays stored', async (t) => {
  const store = FakeStore.holding({ favorites: {}, accent: 'purple', welcomeSeen: true });
  const dash = await openDashboard(t, { store });
  const seen = await look(dash);
  assert.deepEqual([seen.accent, seen.marked, seen.logo, seen.deep], ['purple', [], DEEP_GREEN, '#073a27']);
  assert.equal(store.json().accent, 'purple');
});

test('the welcome shows on a fresh start, only "Get Started" closes it, and never again', async (t) => {
  const store = new FakeStore();
  const dash = await openDashboard(t, { store, showWelcome: true });
  assert.equal(await welcomeShows(dash), true);
  assert.equal(await dash.page.evaluate(() => document.activeElement.id), 'welcomeModalClose');
  await dash.page.keyboard.press('Escape');
  await dash.page.mouse.click(10, 450);
  assert.equal(await welcomeShows(dash), true, 'neither Escape nor the dimmed area closes it');
  await dash.act((page) => page.click('#welcomeModalClose'));
  assert.equal(await welcomeShows(dash), false);
  assert.equal(store.json().welcomeSeen, true);

  const again = await openDashboard(t, { store, showWelcome: true });
  assert.equal(await welcomeShows(again), false);
});

test('the earlier version\'s flag skips the welcome, is copied into the state and stays', async (t) => {
  const setFlag = () => localStorage.setItem('talvioWelcomeSeen', '1');
  const store = FakeStore.holding({ favorites: {} });
  const dash = await openDashboard(t, { store, initScript: setFlag, showWelcome: true });
  assert.equal(await welcomeShows(dash), false);
  assert.equal(store.json().welcomeSeen, true);
  assert.equal(await dash.page.evaluate(() => localStorage.getItem('talvioWelcomeSeen')), '1');
});

test('an empty earlier flag does not count', async (t) => {
  const dash = await openDashboard(t, { initScript: () => localStorage.setItem('talvioWelcomeSeen', ''), showWelcome: true });
  assert.equal(await welcomeShows(dash), true);
  assert.equal(dash.state().welcomeSeen, false);
});

async function sidebarOpen(dash) {
  return dash.page.evaluate(() => [
    document.getElementById('sidebarDrawer').classList.contains('open'),
    document.getElementById('overlay').classList.contains('show'),
  ]);
}

const seenStore = () => FakeStore.holding({ favorites: {}, welcomeSeen: true });

test('the side bar opens with its button and closes with its close button and the overlay', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  assert.deepEqual(await sidebarOpen(dash), [false, false]);
  await dash.page.click('#sidebarToggle');
  assert.deepEqual(await sidebarOpen(dash), [true, true]);
  await dash.page.click('#sidebarClose');
  assert.deepEqual(await sidebarOpen(dash), [false, false]);
  await dash.page.click('#sidebarToggle');
  await dash.page.mouse.click(1300, 500); // the overlay, right of the side bar
  assert.deepEqual(await sidebarOpen(dash), [false, false]);
});

// id, text, pill, hover text
const SIDEBAR_ITEMS = [
  ['rimsaItem', '💬 Free VENT OUT', false, RIMSA],
  ['giftingItem', '🎁 Gifting', true, PURCHASES],
  ['tradingviewItem', '📈 TradingView', true, PURCHASES],
  ['translateItem', '🌐 Translate', true, SIGNUPS],
  ['nordvpnItem', '🛡️ NordVPN', true, PURCHASES],
  ['bingeItem', '🎬 Binge', true, SIGNUPS],
  ['total360Item', '🔒 360 Total Security', true, PURCHASES],
  ['acceleratedItem', '📣 Accelerated Digital', true, PURCHASES],
  ['courseraItem', '🎓 Coursera', true, SIGNUPS],
  ['rankingsItem', '📊 AI Tools Ranking', false, RANKINGS],
  ['websiteItem', '🌍 Talvio website', false, ''],
];

test('with games off the side bar holds its sections, items, pills and hover texts', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  assert.equal(await dash.page.locator('#gamesBtn, #gamesItem').count(), 0);
  const sections = await dash.page.$$eval('#sidebarDrawer .sidebar-section', (els) => els.map((s) => ({
    title: s.querySelector('.sidebar-section-title').textContent,
    items: [...s.querySelectorAll('.sidebar-item')].map((i) => [
      i.id, i.querySelector('.sidebar-item-text').textContent, i.querySelector('.sidebar-partner-pill')?.textContent === 'Partner',
      i.title, i.getAttribute('role'), i.tabIndex]),
  })));
  assert.deepEqual(sections.map((s) => s.title), ['Explore', 'Education', 'Notices', 'Quick prompt key', 'Your data', 'About']);
  // The saved state's entries act within the page: buttons, without hover texts or pills.
  const yourData = [['restoreItem', 'Restore an earlier version…'], ['exportItem', 'Export…'], ['importItem', 'Import…']]
    .map(([id, text]) => [id, text, false, '', 'button', 0]);
  const links = SIDEBAR_ITEMS.map((row) => [...row, 'link', 0]);
  // The notices' switch acts within the page too.
  const notices = [['doNotDisturbSwitch', '🔕 Do not disturb', false, '', 'switch', 0]];
  const expected = [...links.slice(0, 9), ...notices, ...yourData, ...links.slice(9)];
  assert.deepEqual(sections.flatMap((s) => s.items), expected);
  assert.deepEqual(sections.map((s) => s.items.length), [8, 1, 1, 0, 3, 2]);
});

test('Enter and Space on a side-bar item close the side bar and open its page', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  const opened = [];
  for (const [id, key] of [['giftingItem', 'Enter'], ['giftingItem', ' '], ['courseraItem', 'Enter'], ['websiteItem', ' ']]) {
    await dash.page.click('#sidebarToggle');
    await dash.page.focus('#' + id);
    const before = await dash.page.evaluate(() => document.getElementById('sidebarDrawer').scrollTop);
    await dash.act((page) => page.keyboard.press(key));
    assert.deepEqual(await sidebarOpen(dash), [false, false], `${id} ${key}`);
    assert.equal(await dash.page.evaluate(() => document.getElementById('sidebarDrawer').scrollTop), before);
    opened.push(dash.bridge.callsOf('open_browser').at(-1).url);
  }
  const [enter, space, coursera, site] = opened;
  assert.equal(enter, space, 'Enter and Space open the same page');
  assert.match(enter, /^https:\/\//);
  assert.equal(new URL(coursera).hostname, 'www.coursera.org');
  assert.equal(new URL(coursera).searchParams.get('ref'), 'talvio');
  assert.equal(new URL(site).pathname, '/');
  assert.equal(dash.bridge.countOf('open_browser'), 4);
});

// id, accessible name, pill, hover text, destination host
const HEADER_TABS = [
  ['translateBtn', '🌐 Translate', false, SIGNUPS, 'immersivetranslate.com'],
  ['rimsaBtn', 'Free VENT OUT', false, RIMSA, null],
  ['giftingBtn', '🎁 Gifting', false, PURCHASES, null],
  ['tradingviewBtn', 'TradingView Partner link', true, PURCHASES, 'www.tradingview.com'],
  ['courseraBtn', 'Coursera Partner link', true, SIGNUPS, 'www.coursera.org'],
  ['nordvpnBtn', 'NordVPN Partner link', true, PURCHASES, 'nordvpn.com'],
  ['bingeBtn', 'Binge Partner link', true, SIGNUPS, 'binge.com.au'],
  ['total360Btn', '360 Total Security Partner link', true, PURCHASES, 'www.360totalsecurity.com'],
  ['rankingsBtn', 'AI Tools Rankings', false, RANKINGS, null],
  ['aiNewsBtn', 'AI News', false, 'AI news from TechCrunch', 'techcrunch.com'],
  ['aiPromptsBtn', 'AI Prompts-Free', false, 'Free AI prompts library on YouMind', 'youmind.com'],
];

test('each header tab carries its hover text and pill and opens its page; the side bar opens the same pages', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  const urls = {};
  for (const [id, name, pill, tip, host] of HEADER_TABS) {
    const tab = dash.page.locator('#' + id);
    assert.equal(await dash.page.getByRole('button', { name, exact: true }).getAttribute('id'), id, name);
    assert.equal(await tab.getAttribute('title'), tip, id);
    assert.equal(await tab.locator('.header-partner-pill').count(), pill ? 1 : 0, id);
    await dash.act(() => tab.click());
    const url = dash.bridge.callsOf('open_browser').at(-1).url;
    urls[id] = url;
    const parsed = new URL(url);
    assert.equal(parsed.protocol, 'https:', id);
    if (host) assert.equal(parsed.hostname, host, id);
    if (pill && id !== 'total360Btn') assert.equal(parsed.searchParams.get('ref'), 'talvio', id);
  }
  assert.equal(new URL(urls.rankingsBtn).pathname, '/rankings/');
  // The product's own pages live on one site.
  assert.equal(new URL(urls.rankingsBtn).hostname, new URL('/', urls.rankingsBtn).hostname);

  const fromSidebar = {};
  for (const id of ['giftingItem', 'translateItem', 'tradingviewItem', 'rimsaItem', 'rankingsItem', 'bingeItem']) {
    await dash.page.click('#sidebarToggle');
    await dash.act((page) => page.click('#' + id));
    fromSidebar[id] = dash.bridge.callsOf('open_browser').at(-1).url;
  }
  assert.equal(fromSidebar.giftingItem, urls.giftingBtn);
  assert.equal(fromSidebar.translateItem, urls.translateBtn);
  assert.equal(fromSidebar.tradingviewItem, urls.tradingviewBtn);
  assert.equal(fromSidebar.rimsaItem, urls.rimsaBtn);
  assert.equal(fromSidebar.rankingsItem, urls.rankingsBtn);
  assert.equal(fromSidebar.bingeItem, urls.bingeBtn);
  // The header's brand icons are embedded: no request leaves the page for them.
  const icons = await dash.page.$$eval('.header-brand-icon', (imgs) => imgs.map((i) => [i.src.slice(0, 18), i.naturalWidth > 0]));
  assert.deepEqual(icons, new Array(4).fill(['data:image/svg+xml', true]));
});

test('a refused page closes the side bar and shows the banner', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  dash.bridge.rejectNext('open_browser', 'Only http and https addresses can be opened.');
  await dash.page.click('#sidebarToggle');
  await dash.act((page) => page.click('#nordvpnItem'));
  assert.deepEqual(await sidebarOpen(dash), [false, false]);
  assert.equal(await dash.banner(), 'Talvio: Could not open that page -- Only http and https addresses can be opened.');
});

test('the panel buttons open the Notes and Currency panels under the top edge', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  assert.equal(await dash.page.getAttribute('#notesBtn', 'title'), 'Notes');
  assert.equal(await dash.page.getAttribute('#fxBtn', 'title'), 'Currency exchange');
  await dash.act((page) => page.click('#notesBtn'));
  await dash.act((page) => page.click('#fxBtn'));
  assert.deepEqual(dash.windows.panels, [{ kind: 'notes', anchor: 'top' }, { kind: 'fx', anchor: 'top' }]);
  dash.bridge.rejectNext('open_panel', 'open_panel: unknown panel kind');
  await dash.act((page) => page.click('#notesBtn'));
  assert.ok(dash.logs.some((l) => l.type === 'error' && l.text.startsWith('Talvio open_panel failed:')
    && l.text.includes('unknown panel kind')));
  assert.equal(await dash.banner(), null, 'a panel refusal is only logged');
});

test('without the bridge the panel buttons hide and the other tabs stay', async (t) => {
  const dash = await openDashboard(t, { withBridge: false });
  assert.deepEqual(await dash.page.$$eval('#headerTools > button', (els) =>
    els.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.id)),
  ['translateBtn', 'rimsaBtn', 'giftingBtn', 'tradingviewBtn', 'courseraBtn', 'nordvpnBtn', 'bingeBtn', 'total360Btn']);
});

async function headerFit(dash) {
  return dash.page.evaluate(() => {
    const tabs = [...document.querySelectorAll('#headerTools > button')].filter((b) => getComputedStyle(b).display !== 'none');
    const rects = tabs.map((b) => b.getBoundingClientRect());
    const picker = document.getElementById('accentPicker').getBoundingClientRect();
    const pills = [...document.querySelectorAll('.header-partner-pill')].map((p) => p.getBoundingClientRect());
    const dot = document.querySelector('.accent-swatch');
    const dots = [...document.querySelectorAll('.accent-swatch')].map((d) => d.getBoundingClientRect());
    return {
      count: tabs.length,
      inside: rects.every((r) => r.left >= 0 && r.right <= picker.left && r.width > 0),
      ordered: rects.every((r, i) => i === 0 || r.left >= rects[i - 1].right),
      pillsApart: pills.every((p, i) => i === 0 || p.left >= pills[i - 1].right),
      pickerInside: picker.right <= document.documentElement.clientWidth,
      ventWord: getComputedStyle(document.querySelector('.rimsa-label')).display !== 'none',
      height: rects[0].height,
      dot: dot.getBoundingClientRect().width,
      dotGap: dots[1].left - dots[0].right,
    };
  });
}

// width, VENT OUT word shown, dot size, gap between dots
const FIT = [
  [1024, false, 9, 4], [1119, false, 9, 4], [1120, false, 12, 6], [1200, false, 12, 6], [1259, false, 12, 6],
  [1260, true, 9, 4], [1300, true, 12, 6], [1340, true, 16, 8], [1439, true, 16, 8], [1440, true, 9, 4],
  [1480, true, 12, 6], [1520, true, 16, 8], [1920, true, 16, 8],
];

test('every header tab stays visible down to 1024 px; VENT OUT shows its word from 1260 px; dots follow the width', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  for (const [width, word, dot, gap] of FIT) {
    await dash.page.setViewportSize({ width, height: 800 });
    const fit = await headerFit(dash);
    assert.deepEqual(
      [fit.count, fit.inside, fit.ordered, fit.pillsApart, fit.pickerInside, fit.ventWord, fit.height],
      [10, true, true, true, true, word, 32], `at ${width} px: ${JSON.stringify(fit)}`);
    assert.equal(Math.round(fit.dot), dot, `dot at ${width} px`);
    assert.equal(Math.round(fit.dotGap), gap, `dot gap at ${width} px`);
  }
});
