// The three bars under the header: tool search, AI agents, web search.
import { el, svgIcon } from './svg-icons.js';

function toolsBar() {
  const bar = el('div', 'search-box tool-search');
  const input = el('input', 'search-input');
  input.type = 'text';
  input.id = 'toolSearch';
  input.placeholder = 'Search AI tools & L.L.M.s…';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.setAttribute('aria-label', 'Search AI tools by name');
  // The category list opens under the field: a combo box whose list the arrows walk.
  input.setAttribute('role', 'combobox');
  input.setAttribute('aria-autocomplete', 'none');
  input.setAttribute('aria-expanded', 'false');
  input.setAttribute('aria-controls', 'toolSearchDropdown');
  const arrow = el('button', 'search-dropdown-arrow');
  arrow.type = 'button';
  arrow.id = 'toolSearchDropdownArrow';
  arrow.title = 'Browse categories';
  arrow.setAttribute('aria-label', 'Browse categories');
  arrow.setAttribute('aria-expanded', 'false');
  arrow.setAttribute('aria-controls', 'toolSearchDropdown');
  arrow.appendChild(svgIcon('chevronDown', 'chevron-icon'));
  const panel = el('div', 'tool-search-dropdown');
  panel.id = 'toolSearchDropdown';
  panel.setAttribute('role', 'listbox');
  panel.setAttribute('aria-label', 'Jump to a category');
  panel.tabIndex = -1; // reachable for scrolling; the field keeps the keyboard
  bar.append(svgIcon('magnifier', 'search-icon'), input, arrow, panel);
  return bar;
}

function agentsBar() {
  const bar = el('div', 'search-box agents-search');
  bar.id = 'agentsSearchBox';
  const trigger = el('button', 'agents-search-trigger', 'AI Agents: pick a task...');
  trigger.type = 'button';
  trigger.id = 'agentsDropdownBtn';
  trigger.setAttribute('aria-haspopup', 'listbox');
  trigger.setAttribute('aria-expanded', 'false');
  trigger.setAttribute('aria-controls', 'agentsDropdown');
  const arrow = el('span', 'search-dropdown-arrow');
  arrow.id = 'agentsDropdownArrow';
  arrow.setAttribute('aria-hidden', 'true');
  arrow.appendChild(svgIcon('chevronDown', 'chevron-icon'));
  const panel = el('div', 'tool-search-dropdown agents-dropdown');
  panel.id = 'agentsDropdown';
  panel.setAttribute('role', 'listbox');
  panel.setAttribute('aria-label', 'AI agents by task');
  bar.append(svgIcon('robot', 'search-icon'), trigger, arrow, panel);
  return bar;
}

function webBar() {
  const bar = el('div', 'search-box google-search');
  const input = el('input', 'search-input');
  input.type = 'text';
  input.id = 'googleSearch';
  input.placeholder = 'Search Google...';
  input.autocomplete = 'off';
  input.setAttribute('aria-label', 'Search the web or type an address');
  bar.append(svgIcon('magnifier', 'search-icon'), input);
  return bar;
}

export function buildSearchBars(container = document.getElementById('searchBars')) {
  if (!container || container.childElementCount > 0) return;
  container.append(toolsBar(), agentsBar(), webBar());
}
