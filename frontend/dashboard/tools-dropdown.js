// The tools bar's category list: jump to a category page or the Popular AI Tools page.
import { catalog } from './catalog.js';
import { showCategoryDetail, showPopularTools } from './views-link.js';
import { el } from './svg-icons.js';

const BLUR_CLOSE_MS = 120; // lets a press on an item land before the list closes
const POPULAR_LABEL = 'Popular AI Tools';

export function setupToolSearchCategoryDropdown() {
  const input = document.getElementById('toolSearch');
  const panel = document.getElementById('toolSearchDropdown');
  if (!input || !panel) return;
  const arrow = document.getElementById('toolSearchDropdownArrow');
  let active = -1;
  let blurTimer = null;

  const items = () => [...panel.querySelectorAll('.tool-search-dropdown-item')];
  const isOpen = () => panel.classList.contains('show');

  function setExpanded(on) {
    input.setAttribute('aria-expanded', String(on));
    arrow?.setAttribute('aria-expanded', String(on));
  }

  function close() {
    panel.classList.remove('show');
    arrow?.classList.remove('open');
    setExpanded(false);
    highlight(-1);
  }

  function open() {
    clearTimeout(blurTimer);
    const list = [el('div', 'tool-search-dropdown-label', 'Jump to a category')];
    for (const group of catalog.categories) list.push(item(group.name, () => showCategoryDetail(group)));
    const popular = item(POPULAR_LABEL, () => showPopularTools());
    popular.dataset.page = 'popular';
    list.push(popular);
    list.forEach((node, k) => {
      if (k > 0) node.id = 'toolsOpt-' + k;
    });
    panel.replaceChildren(...list);
    active = -1;
    panel.classList.add('show');
    arrow?.classList.add('open');
    setExpanded(true);
  }

  function item(text, show) {
    const row = el('div', 'tool-search-dropdown-item', text);
    row.setAttribute('role', 'option');
    row.setAttribute('aria-selected', 'false');
    row.addEventListener('mousedown', (event) => {
      event.preventDefault(); // the input keeps focus until the page is shown
      show();
      input.value = '';
      close();
      input.blur();
    });
    return row;
  }

  function highlight(index) {
    active = index;
    items().forEach((node, k) => {
      node.classList.toggle('active', k === index);
      node.setAttribute('aria-selected', String(k === index));
    });
    const chosen = items()[index];
    if (chosen) input.setAttribute('aria-activedescendant', chosen.id);
    else input.removeAttribute('aria-activedescendant');
  }

  function moveTo(i) {
    const list = items();
    if (list.length === 0) return;
    highlight(((i % list.length) + list.length) % list.length);
    list[active].scrollIntoView({ block: 'nearest' });
  }

  function enter() {
    const chosen = items()[active];
    if (chosen) {
      if (chosen.dataset.page === 'popular') showPopularTools();
      else {
        const group = catalog.categories.find((g) => g.name === chosen.textContent);
        if (group) showCategoryDetail(group);
      }
      input.value = '';
    }
    close();
  }

  input.addEventListener('focus', () => {
    if (input.value.trim() === '') open();
  });
  input.addEventListener('input', close);
  input.addEventListener('blur', () => {
    blurTimer = setTimeout(close, BLUR_CLOSE_MS);
  });
  input.addEventListener('keydown', (event) => {
    if (!isOpen()) return;
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      moveTo(active < 0 ? 0 : active + 1);
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      moveTo(active < 0 ? -1 : active - 1);
    } else if (event.key === 'Enter') {
      if (active >= 0) event.preventDefault();
      enter();
    } else if (event.key === 'Escape') {
      close();
    }
  });
  arrow?.addEventListener('mousedown', (event) => {
    event.preventDefault();
    if (isOpen()) {
      close();
      input.blur();
    } else {
      input.value = '';
      open();
      input.focus();
    }
  });
  // From the keyboard (Enter or Space on the chevron) the list opens with the
  // field focused, as from the pointer; the press closes it again.
  arrow?.addEventListener('click', (event) => {
    if (event.detail !== 0) return;
    if (isOpen()) {
      close();
      return;
    }
    input.value = '';
    input.focus();
    if (!isOpen()) open();
  });
}
