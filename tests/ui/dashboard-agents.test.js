'use strict';
// The AI agents pages in Chromium: entry from the dropdown, chips and filters,
// cards and their actions, the info pop-over, removing and adding back,
// partner links by vendor, pasted agent addresses, and a bad data file.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const AGENTS = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'ai-agents.json'), 'utf8'));
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const task = (id) => AGENTS.categories.find((c) => c.id === id);
const agentNamed = (name) => AGENTS.categories.flatMap((c) => c.agents).find((a) => a.name === name);

function seenState(rest = {}) {
  return FakeStore.holding({ favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: 'row-a', name: 'Tools', collapsed: false, slots: [null, null, null, null, null] }],
      right: [] }, ...rest });
}

async function openTask(dash, id) {
  await dash.act(() => dash.page.click('#agentsDropdownBtn'));
  await waitFor(() => dash.page.locator('#agentsDropdown .agents-dropdown-item').count(), { what: 'the task list' });
  await dash.act(() => dash.page.click(`#agentsOpt-${id}`));
}

async function chip(dash, id) {
  await dash.act(() => dash.page.click(`.ag-chip[data-cat-id="${id}"]`));
}

// Cards in the grid: { name, removed }.
function cards(dash) {
  return dash.page.$$eval('#agentsGrid > .ag-card', (list) => list.map((c) => ({
    name: c.querySelector('.ag-name').textContent, removed: c.classList.contains('ag-removed'),
  })));
}

function card(dash, name) {
  return dash.page.locator('#agentsGrid > .ag-card', { has: dash.page.locator('.ag-name', { hasText: name }) });
}

test('the dropdown opens a task page with chips, filters, ten cards and the legend; the back button leaves it',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState() });
    await openTask(dash, 3);
    const page = dash.page;
    assert.equal(await page.locator('#categoryDetailView.show #agentsPage.agents-page').count(), 1);
    assert.equal(await page.locator('.content-wrapper').isVisible(), false);
    assert.equal(await page.textContent('.detail-header h2'), task(3).name);
    assert.equal(await page.textContent('.detail-subtitle'),
      "10 AI agents for this job. Prices as published in December 2026; confirm on the vendor's site before you subscribe.");
    assert.deepEqual(await page.$$eval('.ag-switcher .ag-chip', (c) => c.map((b) => b.textContent)),
      AGENTS.categories.map((c) => c.short));
    assert.equal(await page.getAttribute('.ag-switcher', 'aria-label'), 'AI agent tasks');
    assert.deepEqual(await page.$$eval('.ag-chip.current', (c) => c.map((b) => [b.dataset.catId, b.getAttribute('aria-current')])),
      [['3', 'page']]);
    assert.deepEqual((await cards(dash)).map((c) => c.name), task(3).agents.map((a) => a.name));
    assert.deepEqual(await page.$$eval('.ag-toggle', (s) => s.map((b) => [b.id, b.getAttribute('role'), b.getAttribute('aria-checked')])),
      [['agFilterPopular', 'switch', 'false'], ['agFilterAssisted', 'switch', 'false']]);
    assert.equal(await page.textContent('.ag-foot'), 'AutonomyAssistedasks before actingAutonomousacts on its own once started' +
      'Permission LevelRead-Onlyreads and draftsApp Accessedits inside connected apps' +
      'Full Controlsends messages, spends money, or runs code');

    // A popular card, in order: top line, badge, job, price, site, tags, actions.
    const lindy = task(3).agents[0];
    const first = card(dash, 'Lindy');
    assert.deepEqual(await first.evaluate((c) => ({ ...c.dataset })),
      { agentId: lindy.id, rank: '1', popular: '1', autonomy: lindy.autonomy, permission: lindy.permission });
    assert.deepEqual(await first.evaluate((c) => [...c.children].map((k) => k.className)),
      ['ag-top', 'ag-card-head', 'ag-job', 'ag-price', 'ag-site', 'ag-tags', 'ag-actions']);
    assert.equal(await first.locator('.ag-badge').textContent(), 'Popular Choice');
    assert.equal(await first.locator('.ag-job').textContent(), lindy.job);
    assert.equal(await first.locator('.ag-site').textContent(), 'View pricing & site ' + new URL(lindy.url).hostname.replace(/^www\./, ''));
    assert.equal(await first.locator('.ag-menu').getAttribute('aria-label'), 'More options for Lindy');
    assert.equal(await first.locator('.ag-launch').getAttribute('aria-label'), 'Launch Agent: Lindy');
    assert.equal(await first.locator('.ag-copy').getAttribute('aria-label'), 'Copy link to Lindy');
    // Agents draw only built-in icons.
    assert.match(await first.locator('.tool-icon img').getAttribute('src'), /^favicons\//);

    await dash.act(() => page.click('#detailBackBtn'));
    assert.equal(await page.locator('#categoryDetailView.show').count(), 0);
    assert.equal(await page.locator('.content-wrapper').isVisible(), true);
    assert.ok(dash.outside.length === 0, dash.outside.join('\n'));
  });

test('price sub-lines and permission tags follow the value tables', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  const all = AGENTS.categories.flatMap((c) => c.agents.map((a) => ({ ...a, task: c.id })));
  const cases = [
    ['checked', null], ['reported', 'Reported estimate'], ['unverified', 'Confirm on vendor site'], ['quote', 'Confirm on vendor site'],
  ];
  for (const [confidence, note] of cases) {
    const agent = all.find((a) => a.confidence === confidence);
    await (confidence === 'checked' ? openTask(dash, agent.task) : chip(dash, agent.task));
    const c = card(dash, agent.name).first();
    assert.equal(await c.locator('.ag-price-val').textContent(), agent.price);
    assert.equal(await c.locator('.ag-price-note').count() ? await c.locator('.ag-price-note').textContent() : null, note, confidence);
  }
  const classes = { 'Read-Only': 'ag-risk ro', 'App Access': 'ag-risk app', 'Full Control': 'ag-risk full' };
  const tags = await dash.page.$$eval('#agentsGrid .ag-risk, .ag-foot .ag-risk', (list) => list.map((s) => [s.textContent, s.className]));
  for (const [text, cls] of tags) assert.equal(cls, classes[text], text);
  const colours = await dash.page.$$eval('.ag-foot .ag-risk', (list) => list.map((s) => [getComputedStyle(s).color, getComputedStyle(s).backgroundColor]));
  assert.deepEqual(colours, [['rgb(15, 112, 73)', 'rgb(220, 243, 231)'], ['rgb(138, 90, 0)', 'rgb(251, 236, 200)'],
    ['rgb(184, 52, 74)', 'rgb(253, 227, 230)']]);
  assert.deepEqual(await dash.page.$$eval('.ag-foot .ag-auto', (l) => l.map((s) => s.className)), ['ag-auto assisted', 'ag-auto autonomous']);
});

test('filters survive chip switches, the dropdown resets them, and a combination can leave nothing', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  await openTask(dash, 1);
  await dash.act((page) => page.click('#agFilterPopular'));
  assert.deepEqual((await cards(dash)).map((c) => c.name), ['Intercom Fin', 'Zendesk AI Agents', 'Decagon']);
  await dash.act((page) => page.click('#agFilterAssisted'));
  assert.deepEqual(await dash.page.$$eval('#agentsGrid > *', (l) => l.map((e) => [e.className, e.textContent])),
    [['ag-empty', 'No agents on this task match those filters.']]);
  assert.equal(await dash.page.getAttribute('#agFilterAssisted', 'aria-checked'), 'true');

  // A chip keeps both filters.
  await chip(dash, 5);
  const expected5 = task(5).agents.filter((a) => a.popular && a.autonomy === 'Assisted').map((a) => a.name);
  assert.deepEqual((await cards(dash)).map((c) => c.name), expected5);
  await dash.act((page) => page.click('#agFilterAssisted'));
  assert.equal((await cards(dash)).length, 3);

  // The dropdown turns both off again: task 4 shows all ten.
  await dash.act((page) => page.click('#agFilterAssisted'));
  await openTask(dash, 4);
  assert.deepEqual((await cards(dash)).map((c) => c.name), task(4).agents.map((a) => a.name));
  assert.deepEqual(await dash.page.$$eval('.ag-toggle', (s) => s.map((b) => b.getAttribute('aria-checked'))), ['false', 'false']);
  await chip(dash, 5);
  await dash.act((page) => page.click('#agFilterPopular'));
  assert.equal((await cards(dash)).length, 3);
});

test('removing Lindy shows it removed on every task that lists it; adding back restores it everywhere', async (t) => {
  const dash = await openDashboard(t, { store: seenState({ mainPageHidden: ['chatgpt'] }) });
  await openTask(dash, 3);
  await dash.act(() => card(dash, 'Lindy').locator('.ag-menu').click());
  assert.deepEqual(await dash.menuItems(), ['🪟Open', '🔗Copy link', '🚫Remove from my Talvio']);
  await dash.chooseMenu('Remove from my Talvio');
  assert.deepEqual(dash.state().hiddenTools, ['agent-lindy']);
  for (const id of [2, 3, 9, 10]) {
    await chip(dash, id);
    const drawn = await cards(dash);
    assert.deepEqual(drawn.filter((c) => c.removed).map((c) => c.name), ['Lindy'], `task ${id}`);
    assert.equal(drawn.length, 10, `task ${id}`);
  }
  const removed = card(dash, 'Lindy');
  assert.deepEqual(await removed.evaluate((c) => [c.className, c.dataset.agentId, c.dataset.removed, c.children.length]),
    ['ag-card ag-removed', 'agent-lindy', '1', 2]);
  // The overlay shows on keyboard focus and adds back with Enter.
  await removed.locator('.removed-overlay').focus();
  await waitFor(async () => (await removed.locator('.removed-overlay').evaluate((o) => getComputedStyle(o).opacity)) === '1',
    { what: 'the overlay to show on focus' });
  await dash.act((page) => page.keyboard.press('Enter'));
  assert.deepEqual(dash.state().hiddenTools, []);
  assert.deepEqual(dash.state().mainPageHidden, ['chatgpt']);
  assert.ok((await dash.toasts()).includes('Lindy added back'));
  for (const id of [9, 2]) {
    await chip(dash, id);
    assert.deepEqual((await cards(dash)).filter((c) => c.removed), [], `task ${id}`);
  }
});

test('the info pop-over: one at a time, Escape returns focus, the same button or a press outside closes it',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState() });
    const page = dash.page;
    await openTask(dash, 4);
    const cursor = card(dash, 'Cursor');
    const info = cursor.locator('.ag-info');
    assert.equal(await info.getAttribute('aria-label'), 'Pricing and site details for Cursor');
    await dash.act(() => info.click());
    const pop = cursor.locator('.ag-pop');
    assert.equal(await pop.getAttribute('role'), 'dialog');
    assert.equal(await pop.getAttribute('aria-label'), 'Pricing and site for Cursor');
    assert.equal(await pop.locator('.ag-pop-note').textContent(),
      "Read from the vendor's own pricing or a 2026 review source in December 2026. Plans and promotions change, so confirm on the vendor's site.");
    assert.equal(await pop.locator('.ag-pop-val').textContent(), agentNamed('Cursor').price);
    assert.deepEqual(await cursor.evaluate((c) => [c.classList.contains('selected'), c.querySelector('.ag-info').className,
      c.querySelector('.ag-info').getAttribute('aria-expanded')]), [true, 'ag-info on', 'true']);

    // Another card's button closes the first.
    await dash.act(() => card(dash, 'Aider').locator('.ag-info').click());
    assert.equal(await page.locator('.ag-pop').count(), 1);
    assert.equal(await cursor.evaluate((c) => c.classList.contains('selected')), false);
    // The same button closes it again.
    await dash.act(() => card(dash, 'Aider').locator('.ag-info').click());
    assert.equal(await page.locator('.ag-pop').count(), 0);

    await dash.act(() => info.click());
    await page.locator('body').focus();
    await dash.act(() => page.keyboard.press('Escape'));
    assert.equal(await page.locator('.ag-pop').count(), 0);
    assert.equal(await info.getAttribute('aria-expanded'), 'false');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Pricing and site details for Cursor');

    // A press elsewhere closes without moving focus; a press inside the pop-over does not close it.
    await dash.act(() => info.click());
    await dash.act(() => pop.locator('.ag-pop-note').click());
    assert.equal(await page.locator('.ag-pop').count(), 1);
    await dash.act(() => page.click('.detail-header h2'));
    assert.equal(await page.locator('.ag-pop').count(), 0);
    // The vendor link of the pop-over opens the agent's own address.
    await dash.act(() => info.click());
    await dash.act(() => pop.locator('.ag-pop-open').click());
    assert.deepEqual(dash.bridge.callsOf('open_browser'), [{ url: agentNamed('Cursor').url }]);
  });

test('launch, site and copy use the agent\'s own address when its vendor has no partner link', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  await openTask(dash, 2);
  const clay = agentNamed('Clay');
  const c = card(dash, 'Clay');
  await dash.act(() => c.locator('.ag-launch').click());
  assert.deepEqual(dash.bridge.callsOf('open_tool_window'), [{ tool: { id: clay.id, name: 'Clay', url: clay.url } }]);
  await dash.act(() => c.locator('.ag-site').click());
  assert.deepEqual(dash.bridge.callsOf('open_browser'), [{ url: clay.url }]);
  await dash.act(() => c.locator('.ag-copy').click());
  await waitFor(async () => (await dash.toasts()).includes('Link copied — paste it into a section on your main page'),
    { what: 'the copy toast' });
  assert.equal(await dash.page.evaluate(() => navigator.clipboard.readText()), clay.url);
  assert.equal(await c.locator('.partner-badge').count(), 0);
});

test('an agent whose vendor has a partnered catalog tool shows the badge; launch and copy use that link, the site button does not',
  async (t) => {
    // From the sources: the shipped bundle carries the data files, so only they fetch them.
    const dash = await openDashboard(t, { store: seenState(), ready: false, pages: 'sources' });
    // A catalog whose Cursor entry (cursor.com) carries a partner link; the agent sits on www.cursor.com/agents.
    const partner = 'https://cursor.com/?ref=talvio-test';
    const catalog = CATALOG.map((r) => (r.id === 'cursor' ? { ...r, affiliateUrl: partner } : r));
    assert.ok(catalog.some((r) => r.affiliateUrl === partner), 'the catalog lists Cursor');
    await dash.context.route('**/categories.json', (route) => route.fulfill({ json: catalog }));
    await dash.page.reload();
    await dash.ready();
    await openTask(dash, 4);
    const cursor = agentNamed('Cursor');
    const c = card(dash, 'Cursor');
    assert.equal(await c.locator('.ag-card-head .partner-badge').textContent(), 'Partner link');
    assert.equal(await card(dash, 'Aider').locator('.partner-badge').count(), 0);
    await dash.act(() => c.locator('.ag-launch').click());
    assert.deepEqual(dash.bridge.callsOf('open_tool_window'), [{ tool: { id: cursor.id, name: 'Cursor', url: partner } }]);
    await dash.act(() => c.locator('.ag-site').click());
    assert.deepEqual(dash.bridge.callsOf('open_browser'), [{ url: cursor.url }]);
    await dash.act(() => c.locator('.ag-copy').click());
    await waitFor(async () => (await dash.page.evaluate(() => navigator.clipboard.readText())) === partner,
      { what: 'the partner link on the clipboard' });
  });

test('the grid has 5 columns, 4 up to 1379 px and 3 up to 1099 px; an unknown task id shows task 1', async (t) => {
  // The page offers no unknown task id: the page module is called directly.
  const dash = await openDashboard(t, { store: seenState(), pages: 'sources' });
  await dash.page.evaluate(() => import('./dashboard/agents-page.js').then((m) => m.showAgentsTask(77)));
  await waitFor(() => dash.page.locator('#agentsGrid > .ag-card').count(), { what: 'the cards' });
  assert.equal(await dash.page.textContent('.detail-header h2'), task(1).name);
  for (const [width, columns] of [[1440, 5], [1380, 5], [1379, 4], [1100, 4], [1099, 3], [1024, 3]]) {
    await dash.page.setViewportSize({ width, height: 900 });
    const tops = await dash.page.$$eval('#agentsGrid > .ag-card', (list) => list.map((c) => Math.round(c.getBoundingClientRect().top)));
    assert.equal(tops.filter((top) => top === tops[0]).length, columns, `at ${width} px`);
  }
});

test('the ⋮ menu opens 5 px below its button and stays 8 px inside the window', async (t) => {
  const dash = await openDashboard(t, { store: seenState(), viewport: { width: 1100, height: 700 } });
  await openTask(dash, 6);
  const buttons = dash.page.locator('#agentsGrid .ag-menu');
  const view = { width: 1100, height: 700 };
  for (const index of [0, 3]) {
    const button = buttons.nth(index);
    await button.scrollIntoViewIfNeeded();
    await dash.act(() => button.click());
    const [b, m] = await Promise.all([button.boundingBox(), dash.page.locator('#contextMenu.show').boundingBox()]);
    assert.ok(m.x + m.width <= view.width - 8 + 0.5, `right edge ${m.x + m.width}`);
    assert.ok(m.x >= 8 - 0.5);
    if (m.y > b.y) assert.ok(Math.abs(m.y - (b.y + b.height + 5)) < 1, 'below the button');
    else assert.ok(Math.abs(m.y + m.height - (b.y - 5)) < 1, 'above the button');
    await dash.act((page) => page.click('.detail-header h2'));
    assert.equal(await dash.page.locator('#contextMenu.show').count(), 0);
  }
});

test('a pasted agent address becomes the agent; an address shared with the catalog stays the catalog tool',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState() });
    const lindy = agentNamed('Lindy');
    const chatgpt = agentNamed('ChatGPT agent');
    // Query and trailing slashes do not count.
    dash.answer({ value: lindy.url.replace(/\/?$/, '//?utm=1') });
    await dash.act(() => dash.slot('left', 0, 0).click());
    await dash.chooseMenu('Paste URL');
    assert.deepEqual(dash.state().layout.left[0].slots[0], { id: lindy.id, name: 'Lindy', url: lindy.url, type: 'agent' });
    dash.answer({ value: chatgpt.url });
    await dash.act(() => dash.slot('left', 0, 1).click());
    await dash.chooseMenu('Paste URL');
    assert.equal(dash.state().layout.left[0].slots[1].id, 'chatgpt');
    // The agent tile opens as a tool window of its own.
    await dash.act(() => dash.slot('left', 0, 0).click());
    assert.deepEqual(dash.bridge.callsOf('open_tool_window').at(-1), { tool: { id: lindy.id, name: 'Lindy', url: lindy.url } });
  });

const EVIL = '<img src=x onerror="window.__pwned=1">';

test('an agents file that is missing or malformed: logged, the list says so, the banner on a page, the rest works',
  async (t) => {
    for (const body of [null, '{"categories": [', '{"categories": "none"}']) {
      // The agents page is opened by calling its module: the failed list offers no task to click.
      const dash = await openDashboard(t, { store: seenState(), ready: false, pages: 'sources' });
      await dash.context.route('**/ai-agents.json', (route) =>
        (body === null ? route.fulfill({ status: 404, body: 'gone' }) : route.fulfill({ status: 200, contentType: 'application/json', body })));
      await dash.page.reload();
      await dash.ready();
      const label = body === null ? 'missing' : body;
      assert.ok(dash.logs.some((l) => l.type === 'error' && l.text.startsWith('AI agents data failed to load:')), label);
      assert.equal((await dash.rows('left'))[0].name, 'Tools', label);
      await dash.act((page) => page.click('#agentsDropdownBtn'));
      await waitFor(async () => (await dash.page.textContent('#agentsDropdown .agents-dropdown-note')) === 'Could not load the AI agents list.',
        { what: 'the failure note' });
      assert.equal(await dash.page.locator('.agents-dropdown-item').count(), 0);
      await dash.page.evaluate(() => import('./dashboard/agents-page.js').then((m) => m.showAgentsTask(2)));
      const expected = body === null ? 'ai-agents.json fetch failed: 404' : null;
      const banner = await waitFor(() => dash.banner(), { what: 'the banner' });
      assert.ok(banner.startsWith('Talvio: Could not load the AI agents list -- '), banner);
      if (expected) assert.equal(banner, 'Talvio: Could not load the AI agents list -- ' + expected);
      assert.equal(await dash.page.locator('#categoryDetailView.show').count(), 0, label);
      // The rest of the dashboard still works.
      await dash.act(() => dash.page.click('#categoriesContainer .tools-grid > .tool-box >> nth=0'));
      assert.equal(await dash.page.locator('#contextMenu.show').count(), 1, label);
      await dash.context.close();
    }
  });

test('a failed load is retried when the list opens again', async (t) => {
  // From the sources: the shipped bundle carries the data files, so only they fetch them.
  const dash = await openDashboard(t, { store: seenState(), ready: false, pages: 'sources' });
  let fail = true;
  await dash.context.route('**/ai-agents.json', (route) => (fail ? route.fulfill({ status: 500, body: 'x' }) : route.continue()));
  await dash.page.reload();
  await dash.ready();
  fail = false;
  await openTask(dash, 7);
  assert.deepEqual((await cards(dash)).map((c) => c.name), task(7).agents.map((a) => a.name));
});

test('markup in task names, agent names and jobs is shown as text and never runs', async (t) => {
  // From the sources: the shipped bundle carries the data files, so only they fetch them.
  const dash = await openDashboard(t, { store: seenState(), ready: false, pages: 'sources' });
  const hostile = structuredClone(AGENTS);
  hostile.categories[0].name = EVIL;
  hostile.categories[0].short = EVIL;
  Object.assign(hostile.categories[0].agents[0], { name: EVIL, job: EVIL, price: EVIL, permission: EVIL, autonomy: EVIL });
  hostile.categories[0].agents[1].url = 'javascript:window.__pwned=2';
  await dash.context.route('**/ai-agents.json', (route) => route.fulfill({ json: hostile }));
  await dash.page.reload();
  await dash.ready();
  await openTask(dash, 1);
  const page = dash.page;
  assert.equal(await page.textContent('.detail-header h2'), EVIL);
  assert.equal(await page.textContent('.ag-chip[data-cat-id="1"]'), EVIL);
  const first = page.locator('#agentsGrid > .ag-card').first();
  assert.deepEqual(await first.evaluate((c) => [c.querySelector('.ag-name').textContent, c.querySelector('.ag-job').textContent,
    c.querySelector('.ag-risk').className]), [EVIL, EVIL, 'ag-risk']);
  assert.equal(await page.locator('#categoryDetailView img[src="x"], #agentsDropdown img[src="x"]').count(), 0);
  // The address that is not a web address has no host and goes to the program, which refuses it; it never runs here.
  const second = page.locator('#agentsGrid > .ag-card').nth(1);
  await dash.act(() => second.locator('.ag-site').click());
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await dash.act(() => page.click('#agentsDropdownBtn'));
  assert.equal(await page.textContent('#agentsOpt-1 .agents-dropdown-name'), EVIL);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});
