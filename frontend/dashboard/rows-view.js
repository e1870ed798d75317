// Drawing both panels: the person's rows, then the ghost rows that turn into
// real rows when named or filled.
import { announceDashboardTools } from './dashboard-tools.js';
import { resolveFavorite } from './catalog.js';
import { saveState } from './save.js';
import { LAYOUT_SLOTS, appState, ghostCountFor, layoutIsValid, layoutSide, rowById } from './state.js';
import { migrateToLayoutV2 } from './migrations.js';
import { removeRow, createRowFromGhost } from './slot-actions.js';
import { cleanRowName, isPlainObject, str } from './text.js';
import { buildRightSlot, createEmptyAddBox, createToolBox } from './tiles.js';
import { setRefreshAction } from './views.js';

const GHOST_PLACEHOLDER = 'Enter Category Name';

const CLASSES = {
  left: {
    row: 'category-section', header: 'category-header', toggle: 'category-toggle',
    name: 'category-name-text', grid: 'tools-grid',
  },
  right: {
    row: 'favorite-category-section', header: 'favorite-category-title', toggle: 'favorite-category-toggle',
    name: 'favorite-category-name', grid: 'favorite-slots',
  },
};

export function ensureLayout() {
  if (!layoutIsValid(appState.layout)) migrateToLayoutV2(appState, { save: saveState });
}

export function renderCategories() {
  setRefreshAction(renderCategories);
  ensureLayout();
  renderSide('left', document.getElementById('categoriesContainer'));
  renderFavorites();
}

export function renderFavorites() {
  const container = document.getElementById('favoritesContainer');
  if (container) renderSide('right', container);
  announceDashboardTools();
}

function renderSide(side, container) {
  if (!container) return;
  const rows = layoutSide(side);
  const fragment = document.createDocumentFragment();
  // Rows merged in from another window are drawn as far as they are well formed.
  for (const row of rows) if (isPlainObject(row)) fragment.appendChild(buildRowSection(side, row));
  for (let i = ghostCountFor(rows); i > 0; i--) fragment.appendChild(buildRowSection(side, null));
  container.replaceChildren(fragment);
}

function sideOf(side) {
  return side === 'left' ? 'left' : 'right';
}

function removeLabel(name) {
  return 'Remove the section ' + (name || 'Untitled');
}

function foldLabel(name) {
  return 'Tiles of the section ' + (name || 'Untitled');
}

// The arrow of a real row is a toggle button; a ghost row's is only a placeholder.
function makeFoldButton(toggle, grid, name) {
  toggle.setAttribute('role', 'button');
  toggle.tabIndex = 0;
  toggle.setAttribute('aria-label', foldLabel(name));
  toggle.setAttribute('aria-expanded', String(!grid.classList.contains('collapsed')));
}

export function buildRowSection(side, row) {
  const cls = CLASSES[sideOf(side)];
  const section = document.createElement('div');
  section.className = cls.row;
  if (row) section.dataset.rowId = str(row.id);
  else section.classList.add('row-ghost');

  const header = document.createElement('div');
  header.className = cls.header;
  const toggle = document.createElement('span');
  toggle.className = cls.toggle;
  toggle.textContent = '▼';
  const nameField = buildNameField(cls.name, row);
  header.append(toggle, nameField);

  const grid = document.createElement('div');
  grid.className = cls.grid;
  if (row && row.collapsed) {
    grid.classList.add('collapsed');
    toggle.classList.add('collapsed');
    grid.inert = true; // folded tiles are out of sight and out of the Tab order
  }

  const ctx = { side: sideOf(side), rowId: row ? str(row.id) || null : null, readGhostName: () => cleanRowName(nameField.textContent) };
  let removeButton = null;
  if (row) {
    removeButton = buildRemoveButton(ctx, row);
    header.appendChild(removeButton);
    makeFoldButton(toggle, grid, str(row.name));
    toggle.addEventListener('click', () => toggleRow(ctx, grid, toggle));
    toggle.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      toggleRow(ctx, grid, toggle);
    });
  } else {
    toggle.classList.add('ghost-toggle');
    toggle.setAttribute('aria-hidden', 'true');
  }
  wireNameField(nameField, ctx, [removeButton, toggle]);

  const slots = row && Array.isArray(row.slots) ? row.slots : [];
  for (let i = 0; i < LAYOUT_SLOTS; i++) grid.appendChild(buildSlot(ctx, i, slots[i]));
  section.append(header, grid);
  return section;
}

function buildNameField(className, row) {
  const field = document.createElement('span');
  field.className = className;
  try {
    field.contentEditable = 'plaintext-only';
  } catch (_) {
    field.contentEditable = 'true';
  }
  field.spellcheck = false;
  field.dir = 'auto';
  field.setAttribute('role', 'textbox');
  field.setAttribute('aria-label', row ? 'Section name' : GHOST_PLACEHOLDER);
  field.dataset.placeholder = GHOST_PLACEHOLDER;
  field.textContent = row ? str(row.name) : '';
  return field;
}

// The row's remove and fold controls carry its name, so a rename renames them.
function wireNameField(field, ctx, [removeButton, toggle]) {
  field.addEventListener('click', (event) => event.stopPropagation());
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      field.blur();
    }
  });
  field.addEventListener('blur', () => {
    const name = cleanRowName(field.textContent);
    if (ctx.rowId) {
      const row = rowById(ctx.side, ctx.rowId);
      if (field.textContent !== name) field.textContent = name;
      if (!row || row.name === name) return;
      row.name = name;
      if (removeButton) removeButton.setAttribute('aria-label', removeLabel(name));
      toggle.setAttribute('aria-label', foldLabel(name));
      saveState();
      return;
    }
    if (name === '') {
      field.textContent = '';
      return;
    }
    const made = createRowFromGhost(ctx.side, name);
    if (made) ctx.rowId = made.id;
    renderCategories();
  });
}

function buildRemoveButton(ctx, row) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'row-remove-btn';
  button.textContent = '✕';
  button.title = 'Remove this section';
  button.setAttribute('aria-label', removeLabel(str(row.name)));
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    removeRow(ctx.side, ctx.rowId);
  });
  return button;
}

function toggleRow(ctx, grid, toggle) {
  const row = rowById(ctx.side, ctx.rowId);
  if (!row) return;
  const collapsed = grid.classList.toggle('collapsed');
  toggle.classList.toggle('collapsed', collapsed);
  toggle.setAttribute('aria-expanded', String(!collapsed));
  grid.inert = collapsed;
  row.collapsed = collapsed;
  saveState();
}

function buildSlot(ctx, i, tile) {
  if (ctx.side === 'right') return buildRightSlot(ctx, i, tile);
  if (!isPlainObject(tile)) return createEmptyAddBox({ ctx, index: i });
  return createToolBox(resolveFavorite(tile), null, { layoutCtx: { ctx, index: i } });
}
