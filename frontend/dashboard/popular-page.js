// The Popular AI Tools page: AI tools outside the catalog's categories. Its
// tiles open the tool and have no menu; they cannot be dragged.
import { buildCopyLinkButton } from './category-page.js';
import { buildDetailBackButton, buildDetailHeader, openDetailView } from './detail-view.js';
import { route } from './launch.js';
import { POPULAR_AI_TOOLS } from './settings.js';
import { str } from './text.js';
import { buildPartnerBadgeEl, buildToolIconEl } from './tool-icon.js';
import { setRefreshAction } from './views.js';

function popularTile(tool) {
  const box = document.createElement('div');
  box.className = 'tool-box';
  box.tabIndex = 0;
  box.setAttribute('role', 'link');
  box.title = 'Open ' + str(tool.name);
  box.draggable = false;
  box.appendChild(buildToolIconEl(tool, 'tool-icon'));
  const name = document.createElement('span');
  name.className = 'tool-name';
  name.textContent = str(tool.name);
  box.appendChild(name);
  const badge = buildPartnerBadgeEl(tool);
  if (badge) box.appendChild(badge);
  box.addEventListener('click', () => route(tool));
  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault(); // Space would scroll the page
    route(tool);
  });
  return box;
}

function popularEntry(tool) {
  const cell = document.createElement('div');
  cell.className = 'popular-entry detail-tool-cell';
  cell.dataset.toolId = str(tool.id);
  cell.append(popularTile(tool), buildCopyLinkButton(tool, 'popular-copy-btn'));
  return cell;
}

export function showPopularTools() {
  setRefreshAction(showPopularTools);
  const list = document.createElement('div');
  list.id = 'popularToolsList';
  list.className = 'popular-list';
  for (const tool of POPULAR_AI_TOOLS) list.appendChild(popularEntry(tool));
  openDetailView([
    buildDetailBackButton(),
    ...buildDetailHeader({
      title: 'Popular AI Tools',
      label: 'Popular picks',
      caption: "AI tools we like that don't sit in our eleven categories.",
    }),
    list,
  ]);
}
