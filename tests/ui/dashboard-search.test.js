'use strict';
// The three bars: live tool search, the tools bar's category list, the AI
// Agents list with its keyboard rules, and the web search box.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useDashboard, FakeStore } = require('./lib/dashboard-fixture');
const { waitFor } = require('./lib/harness');
const { FRONTEND_ROOT } = require('./lib/static-server');

const openDashboard = useDashboard();
const CATALOG = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'categories.json'), 'utf8'));
const AGENTS = JSON.parse(fs.readFileSync(path.join(FRONTEND_ROOT, 'ai-agents.json'), 'utf8'));
const CATEGORY_NAMES = [...new Set(CATALOG.map((r) => r.category))];

function seenState(rest = {}) {
  return FakeStore.holding({ favorites: {}, welcomeSeen: true, accent: 'green-dark', revertedToLegacyFavorites: true,
    layout: { v: 2, left: [{ id: 'row-a', name: 'Tools', collapsed: false, slots: [null, null, null, null, null] }],
      right: [] }, ...rest });
}

function results(dash) {
  return dash.page.evaluate(() => {
    const section = document.querySelector('#categoriesContainer > .search-results');
    if (!section) return null;
    return {
      header: section.querySelector('.search-results-header').textContent,
      tiles: [...section.querySelectorAll('.tools-grid > *')].map((t) =>
        (t.classList.contains('removed') ? 'removed:' : '') + t.querySelector('.tool-name').textContent),
      note: section.querySelector('.search-no-match')?.textContent ?? null,
      sections: document.querySelectorAll('#categoriesContainer > *').length,
    };
  });
}

async function type(dash, text) {
  await dash.act(async (page) => {
    await page.fill('#toolSearch', text);
  });
}

test('the bars sit in order with their texts, and the web box takes half the row', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  const page = dash.page;
  assert.deepEqual(await page.$$eval('.search-bars > .search-box', (bars) => bars.map((b) => b.className)),
    ['search-box tool-search', 'search-box agents-search', 'search-box google-search']);
  assert.equal(await page.getAttribute('#toolSearch', 'placeholder'), 'Search AI tools & L.L.M.s…');
  assert.equal(await page.getAttribute('#googleSearch', 'placeholder'), 'Search Google...');
  assert.equal(await page.textContent('#agentsDropdownBtn'), 'AI Agents: pick a task...');
  assert.equal(await page.getAttribute('#toolSearchDropdownArrow', 'title'), 'Browse categories');
  const widths = await page.$$eval('.search-bars > .search-box', (bars) => bars.map((b) => b.getBoundingClientRect().width));
  const row = await page.$eval('.search-bars', (b) => b.clientWidth - parseFloat(getComputedStyle(b).paddingLeft) * 2);
  assert.ok(Math.abs(widths[0] - (row - 30) / 4) < 1.5 && Math.abs(widths[1] - (row - 30) / 4) < 1.5, widths.join());
  assert.ok(Math.abs(widths[2] - (row - 30) / 2) < 1.5, widths.join());
});

test('live search: trimmed, any case, one tile per tool, "result" or "results", and clearing brings the rows back',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState() });
    const cases = [
      ['  GEM ', '1 result for "GEM"', ['Gemini']],
      ['Chat', '2 results for "Chat"', ['ChatGPT', 'ManyChat']],
      // ElevenLabs sits in two categories and shows once.
      ['elevenlabs', '1 result for "elevenlabs"', ['ElevenLabs']],
      // Addresses and ids are not searched.
      ['chatgpt.com', 'No tools match "chatgpt.com"', []],
    ];
    for (const [text, header, tiles] of cases) {
      await type(dash, text);
      const got = await results(dash);
      assert.equal(got.header, header, text);
      assert.deepEqual(got.tiles, tiles, text);
      assert.equal(got.sections, 1, text);
      assert.equal(got.note, tiles.length ? null : 'This searches tool names only, not web addresses -- try a different name, ' +
        'or check a category page for a tool you may have removed.', text);
    }
    // Agents are not searched.
    await type(dash, 'Lindy');
    assert.equal((await results(dash)).header, 'No tools match "Lindy"');
    await type(dash, 'Gem');
    // Deleting every character brings the rows back.
    await dash.act(async (page) => {
      await page.focus('#toolSearch');
      for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
    });
    assert.equal(await results(dash), null);
    assert.deepEqual((await dash.rows('left')).map((r) => r.name).slice(0, 1), ['Tools']);
  });

test('a removed tool shows as a removed tile in the results; adding it back redraws the results, not the rows',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState({ hiddenTools: ['elevenlabs'] }) });
    await type(dash, 'eleven');
    assert.deepEqual((await results(dash)).tiles, ['removed:ElevenLabs']);
    await dash.act((page) => page.locator('#categoriesContainer .removed .removed-overlay').click());
    assert.deepEqual(dash.state().hiddenTools, []);
    assert.deepEqual((await results(dash)).tiles, ['ElevenLabs']);
    // A search tile opens its tool.
    await dash.act((page) => page.click('#categoriesContainer .search-results .tool-box'));
    assert.equal(dash.bridge.callsOf('open_tool_window')[0].tool.id, 'elevenlabs');
  });

function dropdown(dash, id) {
  return dash.page.evaluate((id) => {
    const panel = document.getElementById(id);
    return {
      open: panel.classList.contains('show'),
      items: [...panel.querySelectorAll('.tool-search-dropdown-item, .agents-dropdown-item')].map((i) => i.textContent),
      active: [...panel.querySelectorAll('.active')].map((i) => i.textContent),
      label: panel.querySelector('.tool-search-dropdown-label')?.textContent ?? null,
    };
  }, id);
}

test('the tools bar\'s category list: opens on an empty focus, arrow keys wrap, Enter and a press show the page',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState() });
    const page = dash.page;
    await dash.act(() => page.focus('#toolSearch'));
    let list = await dropdown(dash, 'toolSearchDropdown');
    assert.equal(list.open, true);
    assert.equal(list.label, 'Jump to a category');
    assert.deepEqual(list.items, [...CATEGORY_NAMES, 'Popular AI Tools']);
    assert.equal(await page.getAttribute('#toolSearchDropdown .tool-search-dropdown-item:last-child', 'data-page'), 'popular');
    assert.equal(await page.locator('#toolSearchDropdownArrow.open').count(), 1);

    const keys = [['ArrowUp', 'Popular AI Tools'], ['ArrowDown', CATEGORY_NAMES[0]], ['ArrowUp', 'Popular AI Tools'],
      ['ArrowUp', CATEGORY_NAMES.at(-1)], ['ArrowDown', 'Popular AI Tools'], ['ArrowDown', CATEGORY_NAMES[0]],
      ['ArrowDown', CATEGORY_NAMES[1]]];
    for (const [key, active] of keys) {
      await dash.act(() => page.keyboard.press(key));
      assert.deepEqual((await dropdown(dash, 'toolSearchDropdown')).active, [active], key);
    }
    await dash.act(() => page.keyboard.press('Enter'));
    assert.equal(await page.textContent('#categoryDetailView.show .detail-title'), CATEGORY_NAMES[1]);
    list = await dropdown(dash, 'toolSearchDropdown');
    assert.equal(list.open, false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'toolSearch');

    // Escape closes; typing closes and searches; focusing with text does not open.
    await dash.act(() => page.click('#detailBackBtn'));
    await dash.act(() => page.focus('#toolSearch'));
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, true);
    await dash.act(() => page.keyboard.press('Escape'));
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false);
    await dash.act(() => page.keyboard.press('ArrowDown'));
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false, 'keys do nothing while closed');
    await dash.act(() => page.keyboard.type('Gem'));
    assert.equal((await results(dash)).header, '1 result for "Gem"');
    await page.evaluate(() => document.getElementById('toolSearch').blur());
    await dash.act(() => page.focus('#toolSearch'));
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false);

    // The chevron empties the box and opens the list; a press on "Popular AI Tools" shows that page.
    await dash.act(() => page.click('#toolSearchDropdownArrow'));
    assert.equal(await page.inputValue('#toolSearch'), '');
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, true);
    await dash.act(() => page.click('#toolSearchDropdown [data-page="popular"]'));
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false);
    assert.equal(await page.locator('#categoryDetailView.show #popularToolsList').count(), 1);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'toolSearch');
    // A press on the chevron of the open list closes it and takes the focus away.
    await dash.act(() => page.click('#toolSearchDropdownArrow'));
    await dash.act(() => page.click('#toolSearchDropdownArrow'));
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'toolSearch');
    // A press on a category shows its page.
    await dash.act(() => page.click('#toolSearchDropdownArrow'));
    await dash.act(() => page.locator('#toolSearchDropdown .tool-search-dropdown-item', { hasText: CATEGORY_NAMES[2] }).click());
    assert.equal(await page.textContent('#categoryDetailView.show .detail-title'), CATEGORY_NAMES[2]);
    assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false);
  });

test('the tools list closes 120 ms after the box loses focus', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  const page = dash.page;
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60000);
  await page.focus('#toolSearch');
  await page.evaluate(() => document.getElementById('toolSearch').blur());
  await page.clock.runFor(110);
  assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, true, 'still open at 110 ms');
  await page.clock.runFor(15);
  assert.equal((await dropdown(dash, 'toolSearchDropdown')).open, false, 'closed by 125 ms');
});

test('the AI Agents list: "Loading..." first, then ten tasks; a press anywhere in the bar toggles it', async (t) => {
  // From the sources: the shipped bundle carries the data files, so only they fetch them.
  const dash = await openDashboard(t, { store: seenState(), ready: false, pages: 'sources' });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await dash.context.route('**/ai-agents.json', async (route) => {
    await held;
    await route.continue();
  });
  await dash.page.reload();
  await waitFor(() => dash.page.locator('#agentsDropdownBtn').count(), { what: 'the bars' });
  const page = dash.page;
  await page.click('#agentsDropdownBtn');
  let list = await dropdown(dash, 'agentsDropdown');
  assert.equal(list.label, 'AI agents by task');
  assert.equal(await page.textContent('#agentsDropdown .agents-dropdown-note'), 'Loading...');
  assert.equal(await page.getAttribute('#agentsDropdownBtn', 'aria-expanded'), 'true');
  release();
  await waitFor(async () => (await dropdown(dash, 'agentsDropdown')).items.length === 10, { what: 'the ten tasks' });
  list = await dropdown(dash, 'agentsDropdown');
  assert.deepEqual(list.items, AGENTS.categories.map((c) => c.name + '10 agents'));
  assert.deepEqual(await page.$$eval('.agents-dropdown-item', (items) => items.map((i) =>
    [i.id, i.getAttribute('role'), i.getAttribute('aria-selected'), i.dataset.catId])).then((a) => a[9]),
  ['agentsOpt-10', 'option', 'false', '10']);
  await dash.ready();

  // The bar's own empty space and its chevron toggle it too; the button keeps the focus.
  await dash.act(() => page.click('#agentsDropdownArrow'));
  assert.equal((await dropdown(dash, 'agentsDropdown')).open, false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'agentsDropdownBtn');
  await dash.act(() => page.click('#agentsSearchBox .search-icon'));
  assert.equal((await dropdown(dash, 'agentsDropdown')).open, true);
  // A press inside the panel but not on an item does nothing; outside the bar closes.
  await dash.act(() => page.click('#agentsDropdown .tool-search-dropdown-label'));
  assert.equal((await dropdown(dash, 'agentsDropdown')).open, true);
  await dash.act(() => page.mouse.click(700, 600));
  assert.equal((await dropdown(dash, 'agentsDropdown')).open, false);
  assert.equal(await page.getAttribute('#agentsDropdownBtn', 'aria-expanded'), 'false');
});

test('the AI Agents list by keyboard: arrows, Home and End, Enter, Space, Escape and Tab', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  const page = dash.page;
  const names = AGENTS.categories.map((c) => c.name + '10 agents');
  const state = async () => {
    const list = await dropdown(dash, 'agentsDropdown');
    return { open: list.open, active: list.active, descendant: await page.getAttribute('#agentsDropdownBtn', 'aria-activedescendant'),
      focus: await page.evaluate(() => document.activeElement.id) };
  };
  await page.focus('#agentsDropdownBtn');
  const steps = [
    ['ArrowUp', 9], ['ArrowDown', 0], ['ArrowUp', 9], ['Home', 0], ['End', 9], ['ArrowDown', 0], ['ArrowDown', 1],
  ];
  for (const [key, index] of steps) {
    await dash.act(() => page.keyboard.press(key));
    const s = await state();
    assert.deepEqual([s.open, s.active, s.descendant], [true, [names[index]], 'agentsOpt-' + (index + 1)], key);
    assert.equal(await page.getAttribute('.agents-dropdown-item.active', 'aria-selected'), 'true');
  }
  assert.equal(await page.locator('.agents-dropdown-item[aria-selected="true"]').count(), 1);

  // Escape closes and leaves the focus on the button.
  await dash.act(() => page.keyboard.press('Escape'));
  assert.deepEqual(await state(), { open: false, active: [], descendant: null, focus: 'agentsDropdownBtn' });
  // Enter with nothing highlighted opens, then closes.
  await dash.act(() => page.keyboard.press('Enter'));
  assert.equal((await state()).open, true);
  assert.deepEqual((await state()).active, []);
  await dash.act(() => page.keyboard.press('Enter'));
  assert.equal((await state()).open, false);
  // Tab closes without taking the focus back.
  await dash.act(() => page.keyboard.press('Space'));
  assert.equal((await state()).open, true);
  await dash.act(() => page.keyboard.press('Tab'));
  const afterTab = await state();
  assert.equal(afterTab.open, false);
  assert.equal(afterTab.focus, 'googleSearch');
  // Space on a highlighted task opens its page.
  await page.focus('#agentsDropdownBtn');
  await dash.act(() => page.keyboard.press('ArrowDown'));
  await dash.act(() => page.keyboard.press('ArrowDown'));
  await dash.act(() => page.keyboard.press('Space'));
  assert.equal((await state()).open, false);
  assert.equal(await page.textContent('#categoryDetailView.show .detail-header h2'), AGENTS.categories[1].name);
  // Enter on a highlighted task does the same.
  await page.focus('#agentsDropdownBtn');
  await dash.act(() => page.keyboard.press('End'));
  assert.equal((await state()).open, false, 'End does nothing while closed');
  await dash.act(() => page.keyboard.press('ArrowUp'));
  await dash.act(() => page.keyboard.press('Enter'));
  assert.equal(await page.textContent('#categoryDetailView.show .detail-header h2'), AGENTS.categories[9].name);
});

test('Enter that ends an input method\'s composition in the web search box starts no search', async (t) => {
  const dash = await openDashboard(t, { store: seenState() });
  const page = dash.page;
  await page.fill('#googleSearch', '日本語');
  const enter = (isComposing) => dash.act(() => page.$eval('#googleSearch', (box, composing) => {
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: composing, bubbles: true }));
  }, isComposing));
  await enter(true);
  assert.deepEqual(dash.bridge.callsOf('open_browser'), [], 'the composition only confirms the text');
  await enter(false);
  assert.deepEqual(dash.bridge.callsOf('open_browser'),
    [{ url: 'https://www.google.com/search?q=' + encodeURIComponent('日本語') }], 'a plain Enter then searches');
});

test('the web search box opens an address or a search, falls back to the tools bar\'s text, and ignores nothing typed',
  async (t) => {
    const dash = await openDashboard(t, { store: seenState() });
    const page = dash.page;
    const cases = [
      ['', '', null],
      ['   ', '', null],
      ['example.org/docs', '', 'https://example.org/docs'],
      ['http://127.0.0.1:9/x', '', 'http://127.0.0.1:9/x'],
      ['best ai agents', '', 'https://www.google.com/search?q=best%20ai%20agents'],
      ['', 'Gem ini', 'https://www.google.com/search?q=Gem%20ini'],
      ['a&b=c', 'ignored', 'https://www.google.com/search?q=a%26b%3Dc'],
    ];
    for (const [web, tools, expected] of cases) {
      const before = dash.bridge.callsOf('open_browser').length;
      await page.fill('#toolSearch', tools);
      await page.fill('#googleSearch', web);
      await dash.act(() => page.press('#googleSearch', 'Enter'));
      const calls = dash.bridge.callsOf('open_browser').slice(before);
      assert.deepEqual(calls, expected ? [{ url: expected }] : [], JSON.stringify([web, tools]));
      assert.equal(await page.inputValue('#googleSearch'), web, 'the box keeps its text');
    }
  });
