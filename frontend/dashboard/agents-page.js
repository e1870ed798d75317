// The agents page of one task: chips, filters, the grid of cards and the legend.
import { agents, AGENTS_PRICE_SURVEY, categoryById, filteredAgents, loadAiAgents } from './agents-data.js';
import { autonomyTag, buildAgentCard, buildRemovedAgentCard, forgetAgentInfo, permissionTag } from './agents-card.js';
import { errMessage, showDashboardError } from './banner.js';
import { hideCategoryDetail, isToolHidden, openDetailView, setRefreshAction } from './views-link.js';
import { el, svgIcon } from './svg-icons.js';

const EMPTY_TEXT = 'No agents on this task match those filters.';

function subtitle(count) {
  const { month, year } = AGENTS_PRICE_SURVEY;
  return `${count} AI agents for this job. Prices as published in ${month} ${year}; ` +
    "confirm on the vendor's site before you subscribe.";
}

function backButton() {
  const back = el('button', 'detail-back-btn');
  back.type = 'button';
  back.id = 'detailBackBtn';
  back.append(svgIcon('chevronLeft', 'detail-back-icon'), document.createTextNode('Back'));
  back.addEventListener('click', () => hideCategoryDetail());
  return back;
}

function header(category) {
  const head = el('div', 'detail-header');
  head.append(el('h2', 'detail-title', category.name), el('p', 'detail-subtitle', subtitle(category.agents.length)));
  return head;
}

function chips(current) {
  const nav = el('nav', 'ag-switcher');
  nav.setAttribute('aria-label', 'AI agent tasks');
  for (const category of agents.aiAgentsData.categories) {
    const chip = el('button', 'ag-chip', category.short);
    chip.type = 'button';
    chip.dataset.catId = String(category.id);
    if (category === current) {
      chip.classList.add('current');
      chip.setAttribute('aria-current', 'page');
    }
    chip.addEventListener('click', () => showAgentsTask(category.id));
    nav.appendChild(chip);
  }
  return nav;
}

function toggle(id, key, label, small) {
  const sw = el('button', 'ag-toggle');
  sw.type = 'button';
  sw.id = id;
  sw.setAttribute('role', 'switch');
  const sync = () => {
    sw.classList.toggle('on', agents.agentsFilter[key]);
    sw.setAttribute('aria-checked', String(agents.agentsFilter[key]));
  };
  sw.append(el('span', 'ag-toggle-track'), el('span', 'ag-toggle-label', label), el('small', 'ag-toggle-small', small));
  sync();
  sw.addEventListener('click', () => {
    agents.agentsFilter[key] = !agents.agentsFilter[key];
    sync();
    renderAgentsGrid();
  });
  return sw;
}

function filters() {
  const box = el('div', 'ag-filters');
  box.append(
    el('span', 'ag-filters-label', 'Filter'),
    toggle('agFilterPopular', 'popular', 'Popular Choices', 'top 3 for this task'),
    toggle('agFilterAssisted', 'assisted', 'Assisted / Safe Mode', 'you approve each step'),
  );
  return box;
}

function legendItem(tag, text) {
  const item = el('span', 'ag-foot-item');
  item.append(tag, el('span', 'ag-foot-text', text));
  return item;
}

function legend() {
  const foot = el('div', 'ag-foot');
  foot.append(
    el('span', 'ag-foot-title', 'Autonomy'),
    legendItem(autonomyTag('Assisted'), 'asks before acting'),
    legendItem(autonomyTag('Autonomous'), 'acts on its own once started'),
    el('span', 'ag-foot-title', 'Permission Level'),
    legendItem(permissionTag('Read-Only'), 'reads and drafts'),
    legendItem(permissionTag('App Access'), 'edits inside connected apps'),
    legendItem(permissionTag('Full Control'), 'sends messages, spends money, or runs code'),
  );
  return foot;
}

export function renderAgentsGrid() {
  const grid = document.getElementById('agentsGrid');
  const category = agents.agentsCurrentCat;
  if (!grid || !category) return;
  forgetAgentInfo();
  const shown = filteredAgents(category);
  if (shown.length === 0) {
    grid.replaceChildren(el('div', 'ag-empty', EMPTY_TEXT));
    return;
  }
  grid.replaceChildren(...shown.map((a) => (isToolHidden(a.id) ? buildRemovedAgentCard(a) : buildAgentCard(a))));
}

// options.fresh: entry from the dropdown, which turns both filters off.
export function showAgentsTask(catId, options = {}) {
  if (!agents.aiAgentsData) {
    loadAiAgents().then(
      () => showAgentsTask(catId, options),
      (err) => showDashboardError('Could not load the AI agents list -- ' + errMessage(err)),
    );
    return;
  }
  const category = categoryById(catId);
  if (!category) return;
  if (options.fresh) agents.agentsFilter = { popular: false, assisted: false };
  agents.agentsCurrentCat = category;
  forgetAgentInfo();
  setRefreshAction(() => showAgentsTask(category.id));

  const page = el('div', 'agents-page');
  page.id = 'agentsPage';
  const toolbar = el('div', 'ag-toolbar');
  toolbar.append(chips(category), filters());
  const grid = el('div', 'ag-grid');
  grid.id = 'agentsGrid';
  page.append(backButton(), header(category), toolbar, grid, legend());
  openDetailView([page]);
  renderAgentsGrid();
}
