// The dashboard's document: loading it (store, then the local copy), the row
// model, and the three migrations of earlier layouts.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import {
  migrateFavoriteTypes,
  migrateSectionsToLegacyFavorites,
  migrateToLayoutV2,
} from '../../frontend/dashboard/migrations.js';
import { createPersistence } from '../../frontend/dashboard/persistence.js';
import { appState, defaultLeftRow, makeRow, normalizeLayoutSide } from '../../frontend/dashboard/state.js';
import { installCatalog } from '../../frontend/dashboard/catalog.js';
import { CATALOG, installShippedCatalog } from './dashboard-catalog-fixture.mjs';
import { FakeStore, fakeBridge, loadStoreMerge, memoryStorage, recordingLogger } from './store-fakes.mjs';

const LLM = 'L.L.M (Large Language Models)';
const CATEGORY_NAMES = [...new Set(CATALOG.map((r) => r.category))];
const toolsOf = (category) => CATALOG.filter((r) => r.category === category);
const ids = (row) => row.slots.map((s) => (s ? s.id : null));

function migrateAll(state) {
  const saves = [];
  const banners = [];
  const logger = recordingLogger();
  const save = () => saves.push(JSON.parse(JSON.stringify(state)));
  migrateFavoriteTypes(state, { save });
  migrateSectionsToLegacyFavorites(state, { save, showError: (m) => banners.push('Talvio: ' + m), logger });
  migrateToLayoutV2(state, { save });
  return { saves, banners, logger };
}

beforeEach(installShippedCatalog);

describe('migrations', () => {
  test('a new person gets the two default rows', () => {
    const state = { favorites: {}, welcomeSeen: false };
    const { saves } = migrateAll(state);
    assert.equal(saves.length, 2, 'one save per migration that changed something');
    assert.equal(state.revertedToLegacyFavorites, true);
    assert.deepEqual(state.layout.left.map((r) => r.name), [LLM]);
    assert.deepEqual(ids(state.layout.left[0]), ['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai']);
    const right = state.layout.right[0];
    assert.equal(right.name, 'Social');
    assert.deepEqual(ids(right), ['youtube-default', 'facebook-default', 'instagram-default', null, null]);
    assert.ok(right.slots.slice(0, 3).every((s) => s.type === 'website' && s.url.startsWith('https://')));
    assert.match(state.layout.left[0].id, /^row-[0-9a-z]{1,7}[0-9a-z]{4}$/);
  });

  test('untyped favorites outside the catalog become own links; catalog ones stay untyped', () => {
    const state = { favorites: { A: [{ id: 'chatgpt', name: 'ChatGPT' }, { id: 'mine', name: 'Mine', url: 'https://m.example/' },
      null, { name: 'no id' }, { id: 'x', type: 'agent' }], B: 'not a list' }, revertedToLegacyFavorites: true,
    layout: { v: 2, left: [], right: [] } };
    const { saves } = migrateAll(state);
    assert.deepEqual(state.favorites.A.map((e) => e && e.type), [undefined, 'website', null, 'website', 'agent']);
    assert.equal(saves.length, 1);
    assert.equal(migrateAll(state).saves.length, 0, 'nothing left to do the second time');
  });

  test('sixty section items: 55 placed category by category, five dropped and reported', () => {
    const items = Array.from({ length: 60 }, (_, i) => ({ id: `s${i}`, name: `S${i}`, url: `https://s${i}.example/` }));
    const state = {
      favorites: {},
      myLinksSections: [{ name: 'Work', items: items.slice(0, 7) }, { name: 'More', items: items.slice(7) }],
      myLinksAnchorId: 'x',
    };
    const { banners, logger } = migrateAll(state);
    assert.deepEqual(banners, ["Talvio: 5 saved links couldn't fit back into the old favorites layout (all 55 slots were full) -- check the browser console for details."]);
    assert.ok(logger.lines.some((l) => l.includes('5')), 'a console warning names the count');
    assert.deepEqual(CATEGORY_NAMES.map((c) => state.favorites[c].map((e) => e.id)),
      CATEGORY_NAMES.map((_, k) => items.slice(k * 5, k * 5 + 5).map((e) => e.id)));
    assert.deepEqual(state.categoryNames, { [LLM]: 'Work', [CATEGORY_NAMES[1]]: 'More' });
    assert.equal('myLinksSections' in state, false);
    assert.equal('myLinksAnchorId' in state, false);
    assert.equal(state.layout.right.length, 11);
  });

  test('sections fill only empty slots and one dropped link is singular', () => {
    const full = (c) => toolsOf(c).slice(0, 5).concat(new Array(5).fill({ id: 'pad' })).slice(0, 5);
    const favorites = Object.fromEntries(CATEGORY_NAMES.map((c) => [c, full(c)]));
    favorites[LLM] = [null, { id: 'kept' }, null, null, { id: 'kept2' }];
    const state = { favorites, myLinksSections: [{ name: 'S', items: [{ id: 'a' }, { id: 'b' }, { id: 'c' }, { id: 'd' }] }] };
    const { banners } = migrateAll(state);
    assert.deepEqual(favorites[LLM].map((e) => e.id), ['a', 'kept', 'b', 'c', 'kept2']);
    assert.deepEqual(banners, ["Talvio: 1 saved link couldn't fit back into the old favorites layout (all 55 slots were full) -- check the browser console for details."]);
  });

  test('left rows of the earlier layout: renamed or changed ones are kept, untouched ones dropped', () => {
    const video = CATEGORY_NAMES[1];
    const coding = CATEGORY_NAMES[3];
    const state = {
      favorites: {},
      revertedToLegacyFavorites: true,
      toolCategoryNames: { [LLM]: '  My\u00a0AI ', [video]: video, [coding]: '' },
      toolSlotOverrides: { [coding]: [toolsOf(coding)[1], toolsOf(coding)[0]] },
      collapsedCategories: { [LLM]: true },
      hiddenTools: ['invideo'],
    };
    migrateAll(state);
    assert.deepEqual(state.layout.left.map((r) => r.name), ['My AI', coding]);
    assert.deepEqual(ids(state.layout.left[0]), toolsOf(LLM).slice(0, 5).map((t) => t.id));
    assert.equal(state.layout.left[0].collapsed, true);
    assert.deepEqual(ids(state.layout.left[1]), [toolsOf(coding)[1].id, toolsOf(coding)[0].id, null, null, null]);
    assert.deepEqual(state.toolCategoryNames[coding], '', 'earlier-layout keys are never deleted');
  });

  test('an override equal to the defaults with hidden tools left out counts as unchanged', () => {
    const visible = toolsOf(LLM).filter((t) => t.id !== 'gemini').slice(0, 5);
    const state = { favorites: {}, revertedToLegacyFavorites: true, hiddenTools: ['gemini'],
      toolSlotOverrides: { [LLM]: visible } };
    migrateAll(state);
    assert.equal(state.layout.left.length, 1);
    assert.deepEqual(ids(state.layout.left[0]), ['chatgpt', 'claude-ai', 'gemini', 'copilot', 'z-ai'], 'the default row');
  });

  test('right rows come from favorites and their labels', () => {
    const state = { favorites: { [LLM]: [null, { id: 'x', name: 'X' }], [CATEGORY_NAMES[2]]: [] },
      categoryNames: { [CATEGORY_NAMES[2]]: 'Named only', [CATEGORY_NAMES[3]]: '   ' },
      collapsedFavorites: { [LLM]: 1 }, revertedToLegacyFavorites: true };
    migrateAll(state);
    assert.deepEqual(state.layout.right.map((r) => [r.name, ids(r), r.collapsed]),
      [['', [null, 'x', null, null, null], true], ['Named only', [null, null, null, null, null], false]]);
  });

  test('a valid layout is only normalised: 35 rows stay, bad rows and slots are cleaned', () => {
    const rows = Array.from({ length: 35 }, (_, i) => makeRow(`R${i}`, []));
    const odd = { name: ' odd\u00a0', collapsed: 'yes', slots: [{ id: 'a' }, 'text', [1], null, 5, { id: 'f' }, { id: 'g' }] };
    const state = { favorites: {}, revertedToLegacyFavorites: true,
      layout: { v: 2, left: [...rows, odd, 'junk', null, [odd]], right: [{ slots: 'none' }] } };
    const { saves } = migrateAll(state);
    assert.equal(saves.length, 0, 'normalising does not save');
    assert.equal(state.layout.left.length, 36);
    const cleaned = state.layout.left[35];
    assert.deepEqual([cleaned.name, cleaned.collapsed, ids(cleaned)], ['odd', true, ['a', null, null, null, null]]);
    assert.match(cleaned.id, /^row-/);
    assert.ok(state.layout.left.slice(0, 35).every((r, i) => r.id === rows[i].id && r.name === `R${i}`));
    assert.deepEqual(ids(state.layout.right[0]), [null, null, null, null, null]);
  });

  test('layout with v 1 or without right is rebuilt and saved', () => {
    for (const layout of [{ v: 1, left: [], right: [] }, { v: 2, left: [] }, { v: 2, left: [], right: 'x' }, [], 'x']) {
      const state = { favorites: {}, revertedToLegacyFavorites: true, layout };
      const { saves } = migrateAll(state);
      assert.equal(saves.length, 1, JSON.stringify(layout));
      assert.equal(state.layout.v, 2);
      assert.equal(state.layout.left.length, 1);
    }
  });
});

test('a default tool missing from the catalog: the others close up from slot 0', () => {
  installCatalog(CATALOG.filter((r) => r.id !== 'gemini'));
  assert.deepEqual(ids(defaultLeftRow()), ['chatgpt', 'claude-ai', 'copilot', 'z-ai', null]);
  const row = defaultLeftRow();
  row.slots[0].name = 'changed';
  assert.equal(CATALOG.find((r) => r.id === 'chatgpt').name, 'ChatGPT', 'slots hold copies');
});

test('normalizeLayoutSide keeps 10 000 rows and never throws on junk', () => {
  const many = Array.from({ length: 10000 }, (_, i) => ({ id: `r${i}`, name: i % 1000 ? 'x' : 'y'.repeat(100000), slots: [] }));
  assert.equal(normalizeLayoutSide(many).length, 10000);
  for (const junk of [null, 5, 'x', {}, [null, 1, 'a', true]]) assert.deepEqual(normalizeLayoutSide(junk), []);
});

describe('loadState', () => {
  const storeMerge = loadStoreMerge();
  const VALID = JSON.stringify({ favorites: {}, accent: 'navy-dark', extra: [1] });

  async function load({ storeText = null, local, bridge = true, failRead = false }) {
    const store = new FakeStore({ text: storeText });
    const b = fakeBridge(store, async (name) => {
      if (failRead && name === 'store_read') throw 'no store';
    });
    const storage = memoryStorage(local === undefined ? {} : { talvioState: local });
    const logger = recordingLogger();
    const p = createPersistence({ resolveInvoke: () => (bridge ? b.invoke : null), storage, logger, storeMerge });
    await p.loadState();
    return { state: appState, store, bridge: b, storage, logger };
  }

  const cases = [
    { what: 'no file, no local copy', args: {}, state: { favorites: {}, welcomeSeen: false }, writes: 0 },
    { what: 'the file', args: { storeText: VALID, local: '{"favorites":{"x":[]}}' }, state: JSON.parse(VALID), writes: 0 },
    { what: 'a file holding an array: the local copy, file untouched',
      args: { storeText: '[1]', local: VALID }, state: JSON.parse(VALID), writes: 0, file: '[1]' },
    { what: 'favorites null', args: { storeText: '{"favorites":null}', local: '{"favorites":[]}' },
      state: { favorites: {}, welcomeSeen: false }, writes: 0, file: '{"favorites":null}' },
    { what: 'an empty file and a valid local copy: copied byte for byte',
      args: { storeText: '', local: VALID }, state: JSON.parse(VALID), writes: 1, file: VALID },
    { what: 'no file and a local copy that is not JSON', args: { local: '{oops' }, state: { favorites: {}, welcomeSeen: false }, writes: 0 },
    { what: 'store_read failing: local copy for this run only',
      args: { failRead: true, local: VALID }, state: JSON.parse(VALID), writes: 0 },
    { what: 'without the bridge', args: { bridge: false, local: VALID }, state: JSON.parse(VALID), writes: 0 },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const { state, store, bridge, storage } = await load(c.args);
      assert.deepEqual(state, c.state);
      assert.equal(bridge.count('store_write'), c.writes);
      if (c.file !== undefined) assert.equal(store.read(), c.file);
      if (c.args.local !== undefined) assert.equal(storage.getItem('talvioState'), c.args.local, 'the local copy stays');
    });
  }
});
