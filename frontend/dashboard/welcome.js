// The one-time welcome. An earlier version kept its own flag in local
// storage; it is honoured and copied into the state, never written or removed.
import { trapFocus } from './focus-trap.js';
import { saveState } from './save.js';
import { appState } from './state.js';

export const LEGACY_WELCOME_KEY = 'talvioWelcomeSeen';

let releaseFocus = null;

function modal() {
  return document.getElementById('welcomeModal');
}

function legacyFlagSet() {
  const value = window.localStorage.getItem(LEGACY_WELCOME_KEY);
  return typeof value === 'string' && value !== '';
}

export function checkFirstLaunch() {
  try {
    if (appState.welcomeSeen === true) return;
    if (legacyFlagSet()) {
      appState.welcomeSeen = true;
      saveState();
      return;
    }
    const dialog = modal();
    if (!dialog) return;
    dialog.classList.add('show');
    releaseFocus = trapFocus(dialog);
    document.getElementById('welcomeModalClose')?.focus();
  } catch (_) {
    // Storage unavailable or the like: no dialog, no message.
  }
}

// Only "Get Started" closes the dialog: not the dimmed area, not Escape.
export function wireWelcome() {
  const close = document.getElementById('welcomeModalClose');
  if (!close) return;
  close.addEventListener('click', () => {
    modal()?.classList.remove('show');
    releaseFocus?.();
    releaseFocus = null;
    appState.welcomeSeen = true;
    saveState();
  });
}
