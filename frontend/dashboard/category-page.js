// A catalog category's own page: every tool of the category, removed ones as
// dimmed tiles with "Add back", and a "Copy link" button under each tile.
import { catalog, hasPartnerLink, resolveFavorite } from './catalog.js';
import { buildDetailBackButton, buildDetailHeader, openDetailView } from './detail-view.js';
import { addBackTool, isToolHidden } from './hidden-tools.js';
import { str } from './text.js';
import { createEmptyAddBox, createToolBox } from './tiles.js';
import { copyToClipboard, showToast } from './toast.js';
import { buildToolIconEl } from './tool-icon.js';
import { refreshCurrentView, setRefreshAction } from './views.js';

export const CATEGORY_DETAIL_SLOT_COUNT = 10;

const ADD_BACK_TOAST = ' added back -- visible here on this category page. '
  + 'Copy its link and paste it into a section on your main page to keep it there.';

export function buildCopyLinkButton(tool, extraClass) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'tile-copy-btn' + (extraClass ? ' ' + extraClass : '');
  button.textContent = 'Copy link';
  button.setAttribute('aria-label', 'Copy link to ' + str(tool.name));
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    const resolved = resolveFavorite(tool);
    const name = str(resolved.name);
    const link = hasPartnerLink(resolved) ? resolved.affiliateUrl : str(resolved.url);
    copyToClipboard(link).then(
      () => showToast('Link to ' + name + ' copied -- paste it into a section on your main page.'),
      () => showToast('Could not copy the link.'),
    );
  });
  return button;
}

// The dimmed tile of a removed tool; it does nothing itself, only its overlay
// adds the tool back. categoryName is taken for the callers' sake and not used.
export function createRemovedToolBox(tool, categoryName) {
  const box = document.createElement('div');
  box.className = 'tool-box removed';
  box.dataset.toolId = str(tool.id);
  box.appendChild(buildToolIconEl(tool, 'tool-icon'));
  const name = document.createElement('span');
  name.className = 'tool-name';
  name.textContent = str(tool.name);
  const overlay = document.createElement('button');
  overlay.type = 'button';
  overlay.className = 'removed-overlay';
  overlay.textContent = '↩ Add back';
  overlay.setAttribute('aria-label', 'Add back ' + str(tool.name));
  overlay.addEventListener('click', (event) => {
    event.stopPropagation();
    addBackTool(str(tool.id));
    showToast(str(tool.name) + ADD_BACK_TOAST);
    refreshCurrentView();
  });
  box.append(name, overlay);
  return box;
}

export function countLine(shown, removed) {
  let line = shown + (shown === 1 ? ' tool' : ' tools') + ' in this category';
  if (removed > 0) line += ' (' + removed + ' removed -- add back below)';
  return line;
}

function groupOf(category) {
  const name = typeof category === 'string' ? category : str(category?.name);
  return catalog.categories.find((g) => g.name === name) || null;
}

function toolCell(tool, categoryName) {
  const cell = document.createElement('div');
  cell.className = 'detail-tool-cell';
  cell.dataset.toolId = str(tool.id);
  cell.append(createToolBox(resolveFavorite(tool), categoryName), buildCopyLinkButton(tool));
  return cell;
}

function emptyCell() {
  const cell = document.createElement('div');
  cell.className = 'detail-tool-cell detail-empty-cell';
  cell.appendChild(createEmptyAddBox());
  return cell;
}

export function showCategoryDetail(category) {
  const group = groupOf(category);
  if (!group) return;
  setRefreshAction(() => showCategoryDetail(group.name));
  const removed = group.tools.filter((t) => isToolHidden(t.id)).length;
  const grid = document.createElement('div');
  grid.id = 'detailToolsGrid';
  grid.className = 'detail-tools-grid';
  const shownTools = group.tools.slice(0, CATEGORY_DETAIL_SLOT_COUNT);
  for (const tool of shownTools) {
    grid.appendChild(isToolHidden(tool.id) ? createRemovedToolBox(tool, group.name) : toolCell(tool, group.name));
  }
  for (let i = shownTools.length; i < CATEGORY_DETAIL_SLOT_COUNT; i++) grid.appendChild(emptyCell());
  openDetailView([
    buildDetailBackButton(),
    ...buildDetailHeader({
      title: group.name,
      countLine: countLine(group.tools.length - removed, removed),
      label: 'All Tools',
      caption: "These are our picks -- swap or remove any of them, or copy any tool's link. It's your workspace.",
    }),
    grid,
  ]);
}
