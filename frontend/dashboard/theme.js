// Applying the accent preset: the root's data-accent, the marked swatch, and
// the stored choice. The accent picker wires its swatches to applyAccent.
import { saveState } from './save.js';
import { appState } from './state.js';

export const DEFAULT_ACCENT = 'green-dark';

export function applyAccent(name) {
  document.documentElement.dataset.accent = name;
  for (const swatch of document.querySelectorAll('.accent-swatch')) {
    swatch.classList.toggle('active', swatch.dataset.swatch === name);
  }
  appState.accent = name;
  saveState();
}

export function applyStoredAccent() {
  applyAccent(typeof appState.accent === 'string' ? appState.accent : DEFAULT_ACCENT);
}
