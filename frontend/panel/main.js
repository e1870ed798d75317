// The panel page: three views (Notes, Currency, Windows), one shown at a time.
// The page stays loaded while the panel is hidden; the program says which view
// to show with "panel-show" and tells of hiding with "panel-hidden".
import { resolveBridgeInvoke } from '../dashboard/bridge.js';
import { accentOf, createAppState } from './app-state.js';
import { createFxView } from './fx-view.js';
import { createNotesView } from './notes-view.js';
import { LOG_PREFIX } from './settings.js';
import { createWindowsView } from './windows-view.js';

const views = {
  notes: document.getElementById('notesView'),
  fx: document.getElementById('fxView'),
  windows: document.getElementById('windowsView'),
};

let current = null;
let fromWindow = '';
let panelShown = false;
let showGeneration = 0;

const app = createAppState({
  resolveInvoke: resolveBridgeInvoke,
  onMerged: (doc) => notes.repoint(doc),
});
const notes = createNotesView({ app });
const fx = createFxView({ app, resolveInvoke: resolveBridgeInvoke });
const windows = createWindowsView({ resolveInvoke: resolveBridgeInvoke, stateOf: () => app.doc });

function kindOf(value) {
  return value === 'fx' || value === 'windows' ? value : 'notes';
}

function reveal(kind) {
  current = kind;
  for (const [name, view] of Object.entries(views)) view.hidden = name !== kind;
}

async function show(kind, from) {
  panelShown = true;
  kind = kindOf(kind);
  if (typeof from === 'string') fromWindow = from;
  const mine = ++showGeneration;
  if (kind === 'windows') {
    notes.flushPending();
    fx.stopTimer();
    notes.hideUndo();
    fx.closeLists();
    reveal('windows');
    await windows.fill(fromWindow);
    return;
  }
  views.windows.hidden = true;
  await notes.flushPending();
  await app.load();
  if (mine !== showGeneration) return; // a later show or a hide came while the store was read
  document.documentElement.dataset.accent = accentOf(app.doc);
  notes.hideUndo();
  fx.closeLists();
  reveal(kind);
  if (kind === 'fx') {
    fx.start();
  } else {
    fx.stopTimer();
    notes.showList();
  }
}

// Out of sight the list waits: the next show reads it anyway.
function onWindowsChanged() {
  if (panelShown && current === 'windows') windows.refresh();
}

function onHidden() {
  panelShown = false;
  // A show still reading the store must not go on to reveal its view and
  // start the rate timer behind a hidden panel.
  showGeneration++;
  fx.flushPrefs(current === 'fx');
  notes.flushPending();
  fx.stopTimer();
  fx.closeLists();
  notes.hideUndo();
}

// A restore or an import replaced the state: start again from it.
async function onReplaced() {
  notes.discardPending();
  fx.flushPrefs(false);
  fx.closeLists();
  if (current === null || current === 'windows') return;
  await show(current);
}

function onKey(event) {
  if (event.key !== 'Escape') return;
  event.preventDefault();
  if (fx.dismissList()) return;
  if (current === 'notes' && notes.editorOpen) {
    notes.back();
    return;
  }
  const invoke = resolveBridgeInvoke();
  if (invoke) invoke('close_panel').catch((err) => console.error(LOG_PREFIX + 'close_panel failed', err));
}

function start() {
  document.addEventListener('keydown', onKey);
  window.addEventListener('blur', () => notes.flushPending());
  window.addEventListener('pagehide', () => notes.flushPending());
  const events = globalThis.__TALVIO__?.event;
  if (typeof events?.listen === 'function') {
    events.listen('panel-show', ({ payload } = {}) => show(payload?.kind, payload?.from));
    events.listen('panel-hidden', onHidden);
    events.listen('store-replaced', onReplaced);
    events.listen('windows-changed', onWindowsChanged);
  }
  const params = new URLSearchParams(location.search);
  show(params.get('kind'), params.get('from') ?? '');
}

start();
