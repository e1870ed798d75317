// The side bar's "Your data" entries and the dialog they use: restore an
// earlier version, export, import. Every text is set as plain text; the file
// names and errors shown come from outside.
import { errMessage, showDashboardError } from './banner.js';
import { resolveBridgeInvoke } from './bridge.js';
import { trapFocus } from './focus-trap.js';
import { persistence } from './save.js';
import { wireSidebarAction } from './sidebar.js';
import { createStateTransfer, summaryLine } from './state-transfer.js';
import { showToast } from './toast.js';

const byId = (id) => document.getElementById(id);

const timeFormat = new Intl.DateTimeFormat(undefined, {
  day: 'numeric', month: 'long', year: 'numeric', hour: 'numeric', minute: '2-digit', second: '2-digit',
});

export function versionTime(ms) {
  return timeFormat.format(ms);
}

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

// The dialog shown now: one taking its place closes it first, so that its
// Escape handler goes with it.
let closeShown = null;

// The one dialog: a title, a line of text, an optional list to pick from, an
// error line and the buttons. Escape and Cancel close it. Other features'
// small dialogs use it too, so that they look alike.
export function openDialog(title, { onClose = () => {} } = {}) {
  closeShown?.();
  byId('stateDialog')?.remove();
  const root = element('div', 'state-modal');
  root.id = 'stateDialog';
  root.setAttribute('role', 'dialog');
  root.setAttribute('aria-modal', 'true');
  root.setAttribute('aria-labelledby', 'stateDialogTitle');
  const card = element('div', 'state-card');
  const heading = element('h2', 'state-title', title);
  heading.id = 'stateDialogTitle';
  const text = element('p', 'state-text');
  text.id = 'stateDialogText';
  const list = element('div', 'state-list');
  list.id = 'stateDialogList';
  const error = element('p', 'state-error');
  error.id = 'stateDialogError';
  error.setAttribute('role', 'alert');
  error.hidden = true;
  const actions = element('div', 'state-actions');
  const body = element('div', 'state-body');
  card.append(heading, text, list, body, error, actions);
  root.append(card);
  document.body.append(root);
  const releaseFocus = trapFocus(root, { fallback: () => byId('sidebarToggle') });

  const close = () => {
    if (!root.isConnected) return;
    root.remove();
    onClose();
    releaseFocus();
    document.removeEventListener('keydown', onKey, true);
    if (closeShown === close) closeShown = null;
  };
  function onKey(event) {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
  }
  document.addEventListener('keydown', onKey, true);
  closeShown = close;

  return {
    close,
    text(value) {
      text.textContent = value;
    },
    error(value) {
      error.textContent = value;
      error.hidden = value === '';
    },
    // items: [{ title, detail, disabled, pick }]
    list(items) {
      list.replaceChildren(...items.map((item) => {
        const button = element('button', 'state-version');
        button.type = 'button';
        button.disabled = Boolean(item.disabled);
        button.append(element('span', 'state-version-time', item.title), element('span', 'state-version-summary', item.detail));
        button.addEventListener('click', item.pick);
        return button;
      }));
      list.hidden = items.length === 0;
    },
    // buttons: [{ id, label, primary, press }]; a button without `press` closes.
    actions(buttons) {
      actions.replaceChildren(...buttons.map(({ id, label, primary, press }) => {
        const button = element('button', primary ? 'state-btn state-btn-primary' : 'state-btn', label);
        button.type = 'button';
        button.id = id;
        button.addEventListener('click', press ?? close);
        return button;
      }));
      (list.querySelector('button:not(:disabled)') ?? actions.querySelector('.state-btn-primary') ??
        actions.querySelector('button'))?.focus();
    },
    // Before the state is replaced the focus rests on the question's words, not on
    // a button: a Return still meant for the file dialog, or pressed twice, then
    // replaces nothing. Tab reaches Cancel first.
    focusQuestion() {
      text.tabIndex = -1;
      text.focus();
    },
    busy(on) {
      for (const button of card.querySelectorAll('button')) button.disabled = on;
    },
    // The dialog's own body, for a feature that shows more than text and a list.
    body,
  };
}

const CANCEL = { id: 'stateDialogCancel', label: 'Cancel' };
const CLOSE = { id: 'stateDialogCancel', label: 'Close' };

function transfer() {
  const invoke = resolveBridgeInvoke();
  return invoke ? createStateTransfer({ invoke, whenSaved: () => persistence.whenSaved() }) : null;
}

// After a restore or an import the program has every page reload the state; this one too.
async function replaceWith(dialog, action, done) {
  dialog.error('');
  dialog.busy(true);
  try {
    await action();
    dialog.text(done);
  } catch (err) {
    dialog.error(errMessage(err));
    dialog.busy(false);
  }
}

function confirmRestore(dialog, states, version) {
  dialog.list([]);
  dialog.text(`Restore the version of ${versionTime(version.time)}? It holds ${summaryLine(version.summary)}. ` +
    'What Talvio holds now is kept as an earlier version first.');
  dialog.actions([CANCEL, {
    id: 'stateDialogConfirm', label: 'Restore', primary: true,
    press: () => replaceWith(dialog, () => states.restore(version.name), 'Restored. Loading it…'),
  }]);
  dialog.focusQuestion();
}

export async function openRestore() {
  const states = transfer();
  if (!states) return;
  const dialog = openDialog('Restore an earlier version');
  dialog.text('Looking for earlier versions…');
  dialog.actions([CANCEL]);
  let versions;
  try {
    versions = await states.listVersions();
  } catch (err) {
    dialog.text('');
    dialog.error(errMessage(err));
    return;
  }
  if (versions.length === 0) {
    dialog.text('There are no earlier versions yet. Talvio keeps one each time a change is saved.');
    return;
  }
  dialog.text('Pick the version to go back to.');
  dialog.list(versions.map((version) => ({
    title: versionTime(version.time),
    detail: version.summary ? summaryLine(version.summary) : `Can't be used: ${version.error}`,
    disabled: !version.summary,
    pick: () => confirmRestore(dialog, states, version),
  })));
  dialog.actions([CANCEL]);
}

export async function runExport() {
  const states = transfer();
  if (!states) return;
  try {
    const saved = await states.exportState();
    if (saved) showToast(`Saved to ${saved.file}`);
  } catch (err) {
    showDashboardError('Could not export -- ' + errMessage(err));
  }
}

export async function runImport() {
  const states = transfer();
  if (!states) return;
  let chosen;
  try {
    chosen = await states.chooseImport();
  } catch (err) {
    const dialog = openDialog('Import');
    dialog.error(errMessage(err));
    dialog.actions([CLOSE]);
    return;
  }
  if (!chosen) return;
  const dialog = openDialog('Import');
  dialog.text(`"${chosen.file}" holds ${summaryLine(chosen.summary)}. Importing it replaces what Talvio holds now, ` +
    'which is kept as an earlier version first.');
  dialog.actions([CANCEL, {
    id: 'stateDialogConfirm', label: 'Import', primary: true,
    press: () => replaceWith(dialog, () => states.importState(chosen.contents), 'Imported. Loading it…'),
  }]);
  dialog.focusQuestion();
}

// Outside the program there is no saved state to work on: the entries go.
export function wireStateItems() {
  if (!resolveBridgeInvoke()) {
    byId('stateSection')?.remove();
    return;
  }
  wireSidebarAction('restoreItem', openRestore);
  wireSidebarAction('exportItem', runExport);
  wireSidebarAction('importItem', runImport);
}
