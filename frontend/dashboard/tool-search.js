// Live search of the catalog by tool name, and the web search box.
import { catalog } from './catalog.js';
import { openBrowser } from './launch.js';
import { renderCategories } from './rows-view.js';
import { createToolBox } from './tiles.js';
import { resolveSearchOrUrl } from './urls.js';
import { createRemovedToolBox, isToolHidden, setRefreshAction } from './views-link.js';
import { str } from './text.js';
import { el } from './svg-icons.js';

const NO_MATCH_HELP = 'This searches tool names only, not web addresses -- try a different name, ' +
  'or check a category page for a tool you may have removed.';

// [{ tool, categoryName }] in catalog order; a cross-listed tool once, under its first category.
export function findToolsByName(query, categories = catalog.categories) {
  const needle = str(query).trim().toLowerCase();
  const seen = new Set();
  const found = [];
  if (!needle) return found;
  for (const group of categories) {
    for (const tool of group.tools) {
      if (!str(tool.name).toLowerCase().includes(needle) || seen.has(tool.id)) continue;
      seen.add(tool.id);
      found.push({ tool, categoryName: group.name });
    }
  }
  return found;
}

export function resultsHeading(count, typed) {
  const quoted = '"' + str(typed).trim() + '"';
  if (count === 0) return 'No tools match ' + quoted;
  return `${count} ${count === 1 ? 'result' : 'results'} for ${quoted}`;
}

function toolTile({ tool, categoryName }) {
  return isToolHidden(tool.id) ? createRemovedToolBox(tool, categoryName) : createToolBox(tool, categoryName);
}

export function renderToolSearchResults(query) {
  setRefreshAction(() => renderToolSearchResults(document.getElementById('toolSearch')?.value ?? ''));
  if (str(query).trim() === '') {
    renderCategories();
    return;
  }
  const container = document.getElementById('categoriesContainer');
  if (!container) return;
  const matches = findToolsByName(query);
  const section = el('div', 'category-section search-results');
  section.appendChild(el('div', 'category-header search-results-header', resultsHeading(matches.length, query)));
  if (matches.length > 0) {
    const grid = el('div', 'tools-grid');
    grid.append(...matches.map(toolTile));
    section.appendChild(grid);
  } else {
    section.appendChild(el('p', 'search-no-match', NO_MATCH_HELP));
  }
  container.replaceChildren(section);
}

export function wireToolSearch() {
  const input = document.getElementById('toolSearch');
  if (input) input.addEventListener('input', () => renderToolSearchResults(input.value));
}

export function wireWebSearch() {
  const box = document.getElementById('googleSearch');
  if (!box) return;
  box.addEventListener('keydown', (event) => {
    // Enter that ends an input method's composition only confirms the text.
    if (event.key !== 'Enter' || event.isComposing) return;
    const own = box.value.trim();
    const query = own || document.getElementById('toolSearch')?.value || '';
    const url = resolveSearchOrUrl(query);
    if (url) openBrowser(url);
  });
}
