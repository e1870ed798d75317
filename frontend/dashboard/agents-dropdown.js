// The AI Agents bar: a list box of the ten tasks, opened from its button.
import { agents, loadAiAgents } from './agents-data.js';
import { showAgentsTask } from './agents-page.js';
import { el } from './svg-icons.js';

const LOADING = 'Loading...';
const LOAD_FAILED = 'Could not load the AI agents list.';

export function setupAiAgentsDropdown() {
  const bar = document.getElementById('agentsSearchBox');
  const button = document.getElementById('agentsDropdownBtn');
  const panel = document.getElementById('agentsDropdown');
  if (!bar || !button || !panel) return;
  const arrow = document.getElementById('agentsDropdownArrow');
  let active = -1;

  const items = () => [...panel.querySelectorAll('.agents-dropdown-item')];
  const isOpen = () => panel.classList.contains('show');

  function build() {
    const label = el('div', 'tool-search-dropdown-label', 'AI agents by task');
    if (!agents.aiAgentsData) {
      panel.replaceChildren(label, el('div', 'agents-dropdown-note', LOADING));
    } else {
      panel.replaceChildren(label, ...agents.aiAgentsData.categories.map(item));
    }
    active = -1;
  }

  function item(category) {
    const option = el('div', 'agents-dropdown-item');
    option.id = 'agentsOpt-' + category.id;
    option.setAttribute('role', 'option');
    option.setAttribute('aria-selected', 'false');
    option.dataset.catId = String(category.id);
    option.append(el('span', 'agents-dropdown-name', category.name),
      el('span', 'agents-count', category.agents.length + ' agents'));
    option.addEventListener('click', (event) => {
      event.stopPropagation();
      choose(category.id);
    });
    return option;
  }

  function open() {
    build();
    panel.classList.add('show');
    bar.classList.add('open');
    arrow?.classList.add('open');
    button.setAttribute('aria-expanded', 'true');
    if (agents.aiAgentsData) return;
    loadAiAgents().then(
      () => {
        if (isOpen()) build();
      },
      () => {
        const note = isOpen() ? panel.querySelector('.agents-dropdown-note') : null;
        if (note) note.textContent = LOAD_FAILED;
      },
    );
  }

  function close(refocus) {
    panel.classList.remove('show');
    bar.classList.remove('open');
    arrow?.classList.remove('open');
    button.setAttribute('aria-expanded', 'false');
    button.removeAttribute('aria-activedescendant');
    highlight(-1);
    if (refocus) button.focus();
  }

  function choose(catId) {
    close(false);
    showAgentsTask(catId, { fresh: true });
  }

  function highlight(index) {
    active = index;
    items().forEach((node, k) => {
      node.classList.toggle('active', k === index);
      node.setAttribute('aria-selected', String(k === index));
    });
  }

  function moveTo(i) {
    const list = items();
    if (list.length === 0) return;
    highlight(((i % list.length) + list.length) % list.length);
    button.setAttribute('aria-activedescendant', list[active].id);
    list[active].scrollIntoView({ block: 'nearest' });
  }

  bar.addEventListener('click', (event) => {
    if (panel.contains(event.target)) return;
    if (isOpen()) close(false);
    else open();
    button.focus();
  });
  document.addEventListener('mousedown', (event) => {
    if (isOpen() && !bar.contains(event.target)) close(false);
  });
  button.addEventListener('keydown', (event) => onKey(event));

  function onKey(event) {
    const key = event.key;
    if (!isOpen()) {
      if (key !== 'ArrowDown' && key !== 'ArrowUp') return;
      event.preventDefault();
      open();
      moveTo(key === 'ArrowDown' ? 0 : -1);
      return;
    }
    const moves = { ArrowDown: () => active + 1, ArrowUp: () => (active < 0 ? -1 : active - 1), Home: () => 0, End: () => -1 };
    if (Object.hasOwn(moves, key)) {
      event.preventDefault(); // the page does not scroll while the list is navigated
      moveTo(moves[key]());
    } else if ((key === 'Enter' || key === ' ') && active >= 0) {
      event.preventDefault();
      choose(Number(items()[active].dataset.catId));
    } else if (key === 'Escape') {
      event.preventDefault();
      close(true);
    } else if (key === 'Tab') {
      close(false);
    }
  }
}
