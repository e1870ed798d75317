// One currency button with its searchable list: the search field filters by
// code or name, Arrow keys move the highlight, Enter picks.
import { filterCodes } from './fx-model.js';

export function createCurrencyList({ root, codes, nameOf, onPick, onOpen }) {
  const button = root.querySelector('.fx-currency-btn');
  const dropdown = root.querySelector('.fx-dropdown');
  const search = root.querySelector('.fx-search');
  const options = root.querySelector('.fx-options');
  let shown = [];
  let highlighted = 0;

  function drawOptions() {
    shown = filterCodes(codes(), search.value, nameOf);
    highlighted = 0;
    if (shown.length === 0) {
      const none = document.createElement('li');
      none.className = 'fx-no-match';
      none.textContent = 'No match';
      options.replaceChildren(none);
      return;
    }
    options.replaceChildren(...shown.map(optionFor));
    markHighlight();
  }

  function optionFor(code, index) {
    const item = document.createElement('li');
    item.className = 'fx-option';
    item.setAttribute('role', 'option');
    item.dataset.code = code;
    const codeEl = document.createElement('span');
    codeEl.className = 'fx-option-code';
    codeEl.textContent = code;
    const name = document.createElement('span');
    name.className = 'fx-option-name';
    name.textContent = nameOf(code);
    item.append(codeEl, name);
    item.addEventListener('mousedown', (event) => event.preventDefault()); // keep the search focused
    item.addEventListener('click', () => pick(code));
    item.addEventListener('mousemove', () => {
      if (highlighted !== index) {
        highlighted = index;
        markHighlight();
      }
    });
    return item;
  }

  function markHighlight() {
    options.querySelectorAll('.fx-option').forEach((item, i) => {
      const on = i === highlighted;
      item.classList.toggle('highlighted', on);
      item.setAttribute('aria-selected', String(on));
      if (on) item.scrollIntoView({ block: 'nearest' });
    });
  }

  function open() {
    onOpen();
    search.value = '';
    dropdown.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    drawOptions();
    search.focus();
  }

  function close() {
    dropdown.hidden = true;
    button.setAttribute('aria-expanded', 'false');
  }

  function pick(code) {
    close();
    onPick(code);
    button.focus();
  }

  function onSearchKey(event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (shown.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      highlighted = Math.min(shown.length - 1, Math.max(0, highlighted + step));
      markHighlight();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (shown.length > 0) pick(shown[highlighted]);
    }
  }

  button.addEventListener('click', () => (dropdown.hidden ? open() : close()));
  search.addEventListener('input', drawOptions);
  search.addEventListener('keydown', onSearchKey);

  return {
    close,
    get isOpen() {
      return !dropdown.hidden;
    },
    // Escape: close and give the focus back to the button.
    dismiss() {
      close();
      button.focus();
    },
    draw(code) {
      button.querySelector('.fx-code').textContent = code;
      button.querySelector('.fx-name').textContent = nameOf(code);
    },
  };
}
