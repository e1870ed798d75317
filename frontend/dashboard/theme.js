// The accent presets and the picker: the root's data-accent names the preset
// (its tokens live in the stylesheet), the applied preset's swatch is marked,
// and the choice is stored. An unknown name is kept and shows the defaults.
import { saveState } from './save.js';
import { appState } from './state.js';

export const DEFAULT_ACCENT = 'green-dark';

// In the picker's order; the fill is the preset's --accent.
export const ACCENT_PRESETS = Object.freeze([
  Object.freeze({ name: 'green-light', label: 'Light Green accent', color: '#17915f' }),
  Object.freeze({ name: 'green-dark', label: 'Deep Green accent', color: '#0b4d34' }),
  Object.freeze({ name: 'amber-light', label: 'Light Amber accent', color: '#d99411' }),
  Object.freeze({ name: 'amber-dark', label: 'Deep Amber accent', color: '#a85f0d' }),
  Object.freeze({ name: 'navy-light', label: 'Light Navy accent', color: '#2f5fb0' }),
  Object.freeze({ name: 'navy-dark', label: 'Deep Navy accent', color: '#1e3a66' }),
]);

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

function buildSwatch(preset) {
  const swatch = document.createElement('button');
  swatch.type = 'button';
  swatch.className = 'accent-swatch';
  swatch.dataset.swatch = preset.name;
  swatch.setAttribute('aria-label', preset.label);
  swatch.style.backgroundColor = preset.color;
  swatch.addEventListener('click', () => applyAccent(preset.name));
  return swatch;
}

export function wireAccentPicker() {
  const picker = document.getElementById('accentPicker');
  if (!picker) return;
  picker.title = 'Choose accent color';
  picker.replaceChildren(...ACCENT_PRESETS.map(buildSwatch));
}
