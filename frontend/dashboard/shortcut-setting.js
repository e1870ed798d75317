// The side bar's quick prompt key: the keys the program holds, whether it
// could, and otherwise the command to bind in the desktop's own settings.
// "Change…" takes the next key press with its modifiers as the new keys.
import { resolveBridgeInvoke } from './bridge.js';
import { errMessage } from './banner.js';

const MODIFIERS = [['ctrlKey', 'Ctrl'], ['altKey', 'Alt'], ['shiftKey', 'Shift'], ['metaKey', 'Super']];

function byId(id) {
  return document.getElementById(id);
}

// "Ctrl+Alt+K" from a key press; null for a press of a modifier alone.
export function keysOfPress(event) {
  const code = String(event.code || '');
  let key = null;
  if (code === 'Space') key = 'Space';
  else if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
  else if (/^F([1-9]|1[0-2])$/.test(code)) key = code;
  if (!key) return null;
  const held = MODIFIERS.filter(([flag]) => event[flag]).map(([, name]) => name);
  return [...held, key].join('+');
}

function show(answer) {
  byId('shortcutSection').hidden = false;
  byId('shortcutKeys').textContent = answer.keys;
  byId('shortcutMessage').textContent = answer.message;
  const command = byId('shortcutCommand');
  command.textContent = answer.command;
  command.hidden = answer.state === 'active' || answer.state === 'desktop';
  byId('shortcutSection').dataset.state = answer.state;
}

function showProblem(text) {
  byId('shortcutMessage').textContent = text;
}

let listening = null;

function stopListening() {
  if (!listening) return;
  document.removeEventListener('keydown', listening, true);
  listening = null;
  byId('shortcutChange').textContent = 'Change…';
}

function startListening(invoke) {
  stopListening();
  byId('shortcutChange').textContent = 'Press the new keys…';
  showProblem('Press the keys you want, or Escape to keep the ones you have.');
  listening = (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.key === 'Escape') {
      stopListening();
      refresh(invoke);
      return;
    }
    const keys = keysOfPress(event);
    if (!keys) return;  // a modifier on its own: wait for the key
    stopListening();
    invoke('set_global_shortcut', { keys }).then(show, (err) => showProblem(errMessage(err)));
  };
  document.addEventListener('keydown', listening, true);
}

function refresh(invoke) {
  invoke('global_shortcut', {}).then(show, (err) => console.warn('[Talvio] no shortcut setting:', err));
}

export function wireShortcutSetting() {
  const invoke = resolveBridgeInvoke();
  const button = byId('shortcutChange');
  if (!invoke || !button) return;
  button.addEventListener('click', () => startListening(invoke));
  byId('sidebarToggle')?.addEventListener('click', () => refresh(invoke));
  byId('sidebarClose')?.addEventListener('click', stopListening);
  refresh(invoke);
}
