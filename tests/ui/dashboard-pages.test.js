'use strict';
// Category pages and the Popular AI Tools page: removing a tool leaves a
// removed tile in its place, adding back records it for the main page, the
// "Copy link" buttons copy the tool's link, and the hint line follows the view.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');

// The pages are opened by calling their modules, so this file loads module files.
const openDashboard = useDashboard({ pages: 'sources' });

const LLM = 'L.L.M (Large Language Models)';
const VOICE = 'VOICE AND AUDIO AI TOOLS';
const seenStore = (extra = {}) => FakeStore.holding({ favorites: {}, welcomeSeen: true, ...extra });

// Runs an exported function of one of the dashboard's modules inside the page.
function call(dash, module, fn, ...args) {
  return dash.page.evaluate(async ([m, f, a]) => {
    const mod = await import(`/dashboard/${m}.js`);
    const result = mod[f](...a);
    return result === undefined ? null : result;
  }, [module, fn, args]);
}

async function detail(dash) {
  return dash.page.evaluate(() => {
    const view = document.getElementById('categoryDetailView');
    const grid = document.getElementById('detailToolsGrid');
    return {
      shows: view.classList.contains('show'),
      mainHidden: getComputedStyle(document.querySelector('.content-wrapper')).display === 'none',
      back: document.getElementById('detailBackBtn')?.textContent ?? null,
      title: view.querySelector('.detail-title')?.textContent ?? null,
      count: view.querySelector('.detail-count')?.textContent ?? null,
      label: view.querySelector('.detail-section-label')?.textContent ?? null,
      caption: view.querySelector('.detail-section-caption')?.textContent ?? null,
      cells: grid ? [...grid.children].map((c) => {
        if (c.classList.contains('removed')) return 'removed:' + c.querySelector('.tool-name').textContent;
        if (c.classList.contains('detail-empty-cell')) return 'empty';
        return c.querySelector('.tool-name').textContent + (c.querySelector('.tile-copy-btn') ? '+copy' : '');
      }) : null,
      hints: ['mainPageHint', 'detailPageHint'].map((id) => !document.getElementById(id).hidden),
    };
  });
}

test('a category page lists the category\'s tools, each with "Copy link", and pads to ten cells', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  assert.deepEqual((await detail(dash)).hints, [true, false]);
  await call(dash, 'category-page', 'showCategoryDetail', LLM);
  const page = await detail(dash);
  assert.deepEqual(page, {
    shows: true,
    mainHidden: true,
    back: '← Back to TALVIO',
    title: LLM,
    count: '6 tools in this category',
    label: 'All Tools',
    caption: "These are our picks -- swap or remove any of them, or copy any tool's link. It's your workspace.",
    cells: ['ChatGPT+copy', 'Claude AI+copy', 'Gemini+copy', 'Copilot+copy', 'Perplexity+copy', 'Z.ai+copy',
      'empty', 'empty', 'empty', 'empty'],
    hints: [false, true],
  });
  assert.equal(await dash.page.getAttribute('.detail-tool-cell[data-tool-id="gemini"] .tile-copy-btn', 'aria-label'),
    'Copy link to Gemini');
  // The grid keeps ten 120 px columns 12 px apart at any width; narrower windows scroll it sideways.
  await dash.page.setViewportSize({ width: 1024, height: 800 });
  const grid = await dash.page.$eval('#detailToolsGrid', (g) => ({
    columns: getComputedStyle(g).gridTemplateColumns, gap: getComputedStyle(g).columnGap,
    scrolls: g.scrollWidth > g.clientWidth,
  }));
  assert.deepEqual(grid, { columns: new Array(10).fill('120px').join(' '), gap: '12px', scrolls: true });
});

test('a category of three shows three tiles and seven inert empty cells', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  await call(dash, 'category-page', 'showCategoryDetail', VOICE);
  const page = await detail(dash);
  assert.equal(page.count, '3 tools in this category');
  assert.deepEqual(page.cells, ['ElevenLabs+copy', 'Suno+copy', 'Wispr Flow+copy', ...new Array(7).fill('empty')]);
  assert.equal(await dash.page.locator('.detail-empty-cell .context-menu-btn').count(), 0);
  // Under the pointer an empty cell stays as it was: no lift, no accent border, no hand.
  const look = (selector) => dash.page.$eval(selector, (box) => {
    const style = getComputedStyle(box);
    return { transform: style.transform, border: style.borderTopColor, cursor: style.cursor };
  });
  const hoverAndSettle = async (selector) => {
    await dash.page.hover(selector);
    await dash.page.$eval(selector, (box) => box.getAnimations().forEach((a) => a.finish()));
  };
  const cell = '.detail-empty-cell .tool-box';
  const resting = await look(cell);
  assert.deepEqual([resting.transform, resting.cursor], ['none', 'default']);
  await hoverAndSettle(cell);
  assert.deepEqual(await look(cell), resting, 'nothing changes under the pointer');
  const tile = '.detail-tool-cell[data-tool-id="elevenlabs"] .tool-box';
  await hoverAndSettle(tile);
  assert.notEqual((await look(tile)).transform, 'none', 'a real tile lifts, so the check above can see a lift');
  await dash.act((page) => page.locator('.detail-empty-cell').first().click());
  assert.deepEqual([await dash.menuItems(), dash.dialogs.length], [[], 0], 'an empty cell does nothing');
});

test('removing a tool leaves a removed tile in its place; "Add back" records it for the main page', async (t) => {
  const store = seenStore({ mainPageHidden: ['perplexity'] });
  const dash = await openDashboard(t, { store });
  await call(dash, 'category-page', 'showCategoryDetail', LLM);
  await dash.act((page) => page.locator('.detail-tool-cell[data-tool-id="perplexity"] .context-menu-btn').click());
  assert.deepEqual(await dash.menuItems(), ['🪟Open', '🔗Copy link', '🚫Remove from my Talvio']);
  await dash.chooseMenu('Remove from my Talvio');

  let page = await detail(dash);
  assert.equal(page.count, '5 tools in this category (1 removed -- add back below)');
  assert.deepEqual(page.cells.slice(0, 6), ['ChatGPT+copy', 'Claude AI+copy', 'Gemini+copy', 'Copilot+copy',
    'removed:Perplexity', 'Z.ai+copy']);
  assert.deepEqual([store.json().hiddenTools, store.json().mainPageHidden], [['perplexity'], []]);
  // The removed tile has no menu and cannot be dragged.
  const removed = dash.page.locator('.tool-box.removed');
  assert.deepEqual(await removed.evaluate((b) => [b.draggable, b.querySelector('.context-menu-btn')]), [false, null]);
  // The overlay covers the tile only under the pointer.
  assert.equal(await removed.locator('.removed-overlay').evaluate((o) => getComputedStyle(o).opacity), '0');
  await removed.hover();
  await waitFor(() => removed.locator('.removed-overlay').evaluate((o) => getComputedStyle(o).opacity === '1'),
    { what: 'the overlay to show' });
  assert.equal(await removed.locator('.removed-overlay').textContent(), '↩ Add back');

  await dash.act(() => removed.locator('.removed-overlay').click());
  page = await detail(dash);
  assert.equal(page.count, '6 tools in this category');
  assert.equal(page.cells[4], 'Perplexity+copy');
  assert.deepEqual([store.json().hiddenTools, store.json().mainPageHidden], [[], ['perplexity']]);
  assert.ok((await dash.toasts()).includes('Perplexity added back -- visible here on this category page. '
    + 'Copy its link and paste it into a section on your main page to keep it there.'));
  assert.equal(dash.bridge.countOf('open_tool_window'), 0, 'nothing was launched');
});

test('a removal shows on every page of the tool; a tile already on a row stays', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  await call(dash, 'category-page', 'showCategoryDetail', VOICE);
  await dash.act((page) => page.locator('.detail-tool-cell[data-tool-id="elevenlabs"] .context-menu-btn').click());
  await dash.chooseMenu('Remove from my Talvio');
  assert.equal((await detail(dash)).cells[0], 'removed:ElevenLabs');
  await call(dash, 'category-page', 'showCategoryDetail', 'VIDEO & MULTIMEDIA A.I. TOOLS');
  const video = await detail(dash);
  assert.ok(video.cells.includes('removed:ElevenLabs'), video.cells.join());
  assert.equal(video.count, '7 tools in this category (1 removed -- add back below)');
  assert.deepEqual((await dash.rows('left'))[0].slots, ['ChatGPT', 'Claude AI', 'Gemini', 'Copilot', 'Z.ai']);
});

test('"Copy link" copies the partner link when there is one, else the address', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  await call(dash, 'category-page', 'showCategoryDetail', LLM);
  const clip = () => dash.page.evaluate(() => navigator.clipboard.readText());
  await dash.act((page) => page.click('.detail-tool-cell[data-tool-id="z-ai"] .tile-copy-btn'));
  const zai = await clip();
  assert.equal(new URL(zai).searchParams.get('ref'), 'talvio', zai);
  await dash.act((page) => page.click('.detail-tool-cell[data-tool-id="chatgpt"] .tile-copy-btn'));
  assert.equal(await clip(), 'https://chatgpt.com/');
  assert.equal(dash.bridge.countOf('open_tool_window'), 0, 'the button does not reach the tile');
  await waitFor(async () => (await dash.toasts()).includes('Link to ChatGPT copied -- paste it into a section on your main page.'),
    { what: 'the copy toast' });
  await dash.page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('denied')); });
  await dash.act((page) => page.click('.detail-tool-cell[data-tool-id="gemini"] .tile-copy-btn'));
  await waitFor(async () => (await dash.toasts()).includes('Could not copy the link.'), { what: 'the failure toast' });
});

test('the back button returns to the rows; later removals no longer redraw the category page', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  await call(dash, 'category-page', 'showCategoryDetail', LLM);
  await dash.page.$eval('#categoriesContainer', (c) => { c.firstElementChild.dataset.mark = 'before'; });
  await dash.act((page) => page.click('#detailBackBtn'));
  const page = await detail(dash);
  assert.deepEqual([page.shows, page.mainHidden, page.hints], [false, false, [true, false]]);
  assert.equal(await dash.page.$eval('#categoriesContainer', (c) => c.firstElementChild.dataset.mark), 'before',
    'the rows were not redrawn');
  await call(dash, 'hidden-tools', 'hideTool', 'gemini');
  await call(dash, 'views', 'refreshCurrentView');
  assert.equal((await detail(dash)).shows, false, 'the refresh redraws the rows, not the category page');
  assert.equal(await dash.page.locator('#categoriesContainer .category-section').count(), 11);
});

test('the games view hides both hints; a detail page hides the games view', async (t) => {
  const dash = await openDashboard(t, { store: seenStore() });
  await dash.page.evaluate(() => document.getElementById('gamesView').classList.add('show'));
  assert.deepEqual((await detail(dash)).hints, [false, false]);
  await call(dash, 'popular-page', 'showPopularTools');
  assert.equal(await dash.page.$eval('#gamesView', (g) => g.classList.contains('show')), false);
  assert.deepEqual((await detail(dash)).hints, [false, true]);
});

test('the Popular AI Tools page opens CallHippo from its tile by click, Enter or Space, without scrolling', async (t) => {
  const dash = await openDashboard(t, { store: seenStore(), viewport: { width: 1024, height: 300 } });
  await call(dash, 'popular-page', 'showPopularTools');
  const page = await detail(dash);
  assert.deepEqual([page.title, page.count, page.label, page.caption],
    ['Popular AI Tools', null, 'Popular picks', "AI tools we like that don't sit in our eleven categories."]);
  const entry = dash.page.locator('#popularToolsList .popular-entry.detail-tool-cell[data-tool-id="callhippo"]');
  const tile = entry.locator('.tool-box');
  assert.deepEqual(await tile.evaluate((b) => [b.getAttribute('role'), b.title, b.tabIndex, b.draggable,
    b.querySelector('.context-menu-btn'), b.querySelector('.tool-name').textContent]),
  ['link', 'Open CallHippo', 0, false, null, 'CallHippo']);
  assert.equal(await entry.locator('.tile-copy-btn.popular-copy-btn').textContent(), 'Copy link');

  await tile.focus();
  const scrolled = () => dash.page.$eval('#categoryDetailView', (v) => v.scrollTop);
  const top = await scrolled();
  await dash.act((p) => p.keyboard.press(' '));
  assert.equal(await scrolled(), top, 'Space does not scroll the page');
  await dash.act((p) => p.keyboard.press('Enter'));
  await dash.act(() => tile.click());
  const opened = dash.bridge.callsOf('open_tool_window').map((a) => a.tool);
  assert.equal(opened.length, 3);
  for (const tool of opened) {
    assert.deepEqual([tool.id, tool.name, new URL(tool.url).hostname], ['callhippo', 'CallHippo', 'callhippo.com']);
  }
});

const EVIL = '<img src=x onerror="window.__pwned=1">';

function hostileCatalog() {
  const tools = [];
  for (let i = 0; i < 12; i++) {
    tools.push({ id: `t${i}`, name: i === 2 ? EVIL : `Tool ${i}`, url: `https://t${i}.example/`, category: EVIL });
  }
  tools.push({ id: 'x', name: { a: 1 }, url: 7, category: 'Other' }, 'not a tool', null, [1, 2]);
  return tools;
}

test('a catalog with markup in names: plain text everywhere, first ten tiles, counts over all', async (t) => {
  // From the sources: the shipped bundle carries the data files, so only they fetch them.
  const dash = await openDashboard(t, { store: seenStore({ hiddenTools: ['t11', 't0'] }), ready: false, pages: 'sources' });
  await dash.context.route('**/categories.json', (route) => route.fulfill({ body: JSON.stringify(hostileCatalog()) }));
  await dash.page.reload();
  await dash.ready();
  await call(dash, 'category-page', 'showCategoryDetail', EVIL);
  const page = await detail(dash);
  assert.equal(page.title, EVIL);
  assert.equal(page.count, '10 tools in this category (2 removed -- add back below)');
  assert.equal(page.cells.length, 10);
  assert.deepEqual(page.cells.slice(0, 3), ['removed:Tool 0', 'Tool 1+copy', EVIL + '+copy']);
  assert.equal(await dash.page.getAttribute('.detail-tool-cell[data-tool-id="t2"] .tile-copy-btn', 'aria-label'),
    'Copy link to ' + EVIL);
  await call(dash, 'category-page', 'showCategoryDetail', 'Other');
  assert.deepEqual((await detail(dash)).cells.slice(0, 2), ['+copy', 'empty']);
  assert.equal(await dash.page.evaluate(() => window.__pwned), undefined);
  assert.equal(await dash.page.locator('img[src="x"]').count(), 0);
});

// body of categories.json, the banner's message after "Could not load the tool list -- "
const BROKEN_CATALOGS = [
  ['not JSON', '{"id": "chatgpt", ', /JSON/],
  ['not a list', '{"tools": []}', /^categories\.json is not a list of tools$/],
];

for (const [name, body, message] of BROKEN_CATALOGS) {
  test(`a catalog that is ${name}: the banner, no welcome, and the frame still works`, async (t) => {
    // From the sources: the shipped bundle carries the data files, so only they fetch them.
    const dash = await openDashboard(t, { ready: false, pages: 'sources', showWelcome: true });
    await dash.context.route('**/categories.json', (route) => route.fulfill({ body }));
    await dash.page.reload();
    await dash.ready();
    const banner = await dash.banner();
    const prefix = 'Talvio: Could not load the tool list -- ';
    assert.ok(banner.startsWith(prefix), banner);
    assert.match(banner.slice(prefix.length), message);
    assert.equal(await dash.page.locator('#welcomeModal').isVisible(), false, 'the first-launch check did not run');
    await dash.page.click('#sidebarToggle');
    await dash.act((page) => page.click('#courseraItem'));
    assert.equal(new URL(dash.bridge.callsOf('open_browser').at(-1).url).hostname, 'www.coursera.org');
    await dash.act((page) => page.click('.accent-swatch[data-swatch="amber-dark"]'));
    assert.equal(await dash.page.getAttribute('html', 'data-accent'), 'amber-dark');
    await call(dash, 'popular-page', 'showPopularTools');
    assert.equal((await detail(dash)).title, 'Popular AI Tools');
  });
}
