// One-time migrations of state written by earlier layouts, run in this order
// at every start: favorite types, sections into per-category favorites, and
// per-category rows into the person's own rows. No DOM here.
import { catalog, catalogIds } from './catalog.js';
import { cleanRowName, isPlainObject, str } from './text.js';
import {
  LAYOUT_SLOTS,
  defaultLeftRow,
  defaultRightRow,
  layoutIsValid,
  makeRow,
  normalizeLayoutSide,
} from './state.js';

// Untyped favorites that are not catalog tools open as web pages.
export function migrateFavoriteTypes(state, { save }) {
  if (!isPlainObject(state.favorites)) return;
  const ids = catalogIds();
  let changed = false;
  for (const entries of Object.values(state.favorites)) {
    if (!Array.isArray(entries)) continue;
    for (const entry of entries) {
      if (!isPlainObject(entry) || (typeof entry.type === 'string' && entry.type !== '')) continue;
      if (ids.has(entry.id)) continue;
      entry.type = 'website';
      changed = true;
    }
  }
  if (changed) save();
}

function legacySlotCursor(state) {
  let category = 0;
  let slot = 0;
  // The next empty slot in catalog order, or null once every category is passed.
  return function claim() {
    while (category < catalog.categories.length) {
      const name = catalog.categories[category].name;
      if (state.favorites[name] === undefined) state.favorites[name] = [];
      const entries = state.favorites[name];
      while (Array.isArray(entries) && slot < LAYOUT_SLOTS) {
        const index = slot++;
        if (entries[index] === undefined || entries[index] === null) {
          while (entries.length < index) entries.push(null);
          return { name, entries, index };
        }
      }
      category++;
      slot = 0;
    }
    return null;
  };
}

export function migrateSectionsToLegacyFavorites(state, { save, showError, logger = console }) {
  if (state.revertedToLegacyFavorites === true) return;
  const sections = Array.isArray(state.myLinksSections) ? state.myLinksSections : [];
  if (sections.length > 0) {
    if (!isPlainObject(state.favorites)) state.favorites = {};
    if (!isPlainObject(state.categoryNames)) state.categoryNames = {};
    const dropped = placeSections(state, sections);
    finishSections(state, save);
    if (dropped > 0) {
      logger.warn(`[Talvio] ${dropped} saved link(s) from the old sections found no free favorites slot.`);
      showError(
        `${dropped} saved link${dropped === 1 ? '' : 's'} couldn't fit back into the old favorites layout ` +
          '(all 55 slots were full) -- check the browser console for details.',
      );
    }
    return;
  }
  finishSections(state, save);
}

function finishSections(state, save) {
  state.revertedToLegacyFavorites = true;
  delete state.myLinksSections;
  delete state.myLinksAnchorId;
  save();
}

// Returns how many items found no slot.
function placeSections(state, sections) {
  const claim = legacySlotCursor(state);
  let dropped = 0;
  for (const section of sections) {
    if (!isPlainObject(section) || !Array.isArray(section.items) || section.items.length === 0) continue;
    let firstCategory = null;
    for (const item of section.items) {
      const slot = claim();
      if (!slot) {
        dropped++;
        continue;
      }
      slot.entries[slot.index] = item;
      if (firstCategory === null) firstCategory = slot.name;
    }
    const name = str(section.name);
    if (name && firstCategory !== null && !Object.hasOwn(state.categoryNames, firstCategory)) {
      state.categoryNames[firstCategory] = name;
    }
  }
  return dropped;
}

const entryOf = (obj, key) => (isPlainObject(obj) && Object.hasOwn(obj, key) ? obj[key] : undefined);
const idAt = (slots, i) => (isPlainObject(slots[i]) && typeof slots[i].id === 'string' ? slots[i].id : null);

function padSlots(tools) {
  const slots = tools.slice(0, LAYOUT_SLOTS);
  while (slots.length < LAYOUT_SLOTS) slots.push(null);
  return slots;
}

function oldLeftRow(state, group, hidden) {
  const custom = cleanRowName(entryOf(state.toolCategoryNames, group.name));
  const renamed = custom !== '' && custom !== group.name;
  const defaults = padSlots(group.tools.filter((t) => !hidden.has(t.id)));
  const override = entryOf(state.toolSlotOverrides, group.name);
  const slots = Array.isArray(override) ? padSlots(override) : defaults;
  const holdsTile = slots.some(isPlainObject);
  const changed = holdsTile && slots.some((_, i) => idAt(slots, i) !== idAt(defaults, i));
  if (!renamed && !changed) return null;
  const row = makeRow(custom || group.name, slots);
  row.collapsed = Boolean(entryOf(state.collapsedCategories, group.name));
  return row;
}

function oldRightRow(state, group) {
  const stored = entryOf(state.favorites, group.name);
  const entries = Array.isArray(stored) ? stored : [];
  const name = cleanRowName(entryOf(state.categoryNames, group.name));
  if (!entries.some(isPlainObject) && name === '') return null;
  const row = makeRow(name, padSlots(entries));
  row.collapsed = Boolean(entryOf(state.collapsedFavorites, group.name));
  return row;
}

function idList(v) {
  return Array.isArray(v) ? v.filter((x) => typeof x === 'string') : [];
}

export function migrateToLayoutV2(state, { save }) {
  if (layoutIsValid(state.layout)) {
    state.layout.left = normalizeLayoutSide(state.layout.left);
    state.layout.right = normalizeLayoutSide(state.layout.right);
    return;
  }
  const hidden = new Set([...idList(state.hiddenTools), ...idList(state.mainPageHidden)]);
  const left = catalog.categories.map((g) => oldLeftRow(state, g, hidden)).filter(Boolean);
  const right = catalog.categories.map((g) => oldRightRow(state, g)).filter(Boolean);
  if (left.length === 0) left.push(defaultLeftRow());
  if (right.length === 0) right.push(defaultRightRow());
  state.layout = { v: 2, left, right };
  save();
}
