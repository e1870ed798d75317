// A tool's own settings, in the dashboard's dialog: its name, its marker,
// Keep awake, Notify when done, its zoom back to 100 %, the size of its data
// on this computer, and signing out with that data deleted. Name, marker and
// the two switches apply with Save; the zoom and the sign-out act at once.
import { MARKER_COLORS, markerOf, setMarker } from './account-marker.js';
import { errMessage } from './banner.js';
import { resolveBridgeInvoke } from './bridge.js';
import { resolveFavorite } from './catalog.js';
import { isKeptAwake, setKeptAwake } from './keep-awake.js';
import { toolWindowId } from './launch.js';
import { notifiesWhenDone, setNotifiesWhenDone } from './notices-choices.js';
import { saveState } from './save.js';
import { appState, cloneJson, rowById } from './state.js';
import { openDialog } from './state-dialog.js';
import { el } from './svg-icons.js';
import { cleanCustomEmoji, str } from './text.js';
import { showToast } from './toast.js';
import { isCopyId, renameCopy } from './tool-copies.js';

export const SIGN_OUT_LABEL = "Sign out and delete this tool's data";
export const SIGN_OUT_QUESTION = "Sign out of this tool and delete its cookies, storage and caches on this computer?";
const MAX_NAME_LENGTH = 200;

export function formatBytes(bytes) {
  const n = Number(bytes);
  if (!Number.isFinite(n) || n <= 0) return 'nothing';
  const units = ['bytes', 'KB', 'MB', 'GB'];
  let value = n;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  return unit === 0 ? `${n} bytes` : `${value.toFixed(value < 10 ? 1 : 0)} ${units[unit]}`;
}

function field(labelText, input) {
  const label = el('label', 'settings-field');
  label.append(el('span', 'settings-label', labelText), input);
  return label;
}

function checkRow(id, labelText, checked) {
  const label = el('label', 'settings-check');
  const box = el('input');
  box.type = 'checkbox';
  box.id = id;
  box.checked = checked;
  label.append(box, el('span', '', labelText));
  return label;
}

// The palette as radio buttons, "None" first, and an emoji field that wins when filled.
function markerPicker(current) {
  const group = el('div', 'settings-markers');
  group.setAttribute('role', 'radiogroup');
  group.setAttribute('aria-label', 'Marker colour');
  let chosen = current?.color ?? null;
  const swatches = [null, ...MARKER_COLORS].map((color) => {
    const swatch = el('button', color ? 'settings-swatch' : 'settings-swatch settings-swatch-none', color ? '' : '∅');
    swatch.type = 'button';
    swatch.setAttribute('role', 'radio');
    swatch.setAttribute('aria-label', color ? 'Colour ' + color : 'No colour');
    if (color) swatch.style.backgroundColor = color;
    swatch.dataset.color = color ?? '';
    swatch.addEventListener('click', () => {
      chosen = color;
      paint();
    });
    return swatch;
  });
  function paint() {
    for (const s of swatches) s.setAttribute('aria-checked', String((s.dataset.color || null) === chosen));
  }
  paint();
  group.append(...swatches);
  const emoji = el('input', 'settings-emoji');
  emoji.id = 'toolSettingsEmoji';
  emoji.placeholder = 'or an emoji';
  emoji.maxLength = 16;
  emoji.value = current?.emoji ?? '';
  const row = el('div', 'settings-marker-row');
  row.append(group, emoji);
  return { row, value: () => (cleanCustomEmoji(emoji.value) ? { emoji: cleanCustomEmoji(emoji.value) } : chosen ? { color: chosen } : null) };
}

function applyName(ctx, slotIndex, saved, name) {
  if (isCopyId(saved.id)) {
    renameCopy(appState, saved.id, name);
    return;
  }
  const row = rowById(ctx.side, ctx.rowId);
  if (!row) return;
  const edited = cloneJson(saved);
  edited.name = name;
  row.slots[slotIndex] = edited;
}

// The size line, filled when the program answers.
function sizeLine(id, invoke) {
  const line = el('p', 'settings-size', 'Data on this computer: …');
  line.id = 'toolSettingsSize';
  const read = () => {
    if (!invoke) {
      line.textContent = 'Data on this computer: unknown here';
      return;
    }
    invoke('tool_data_size', { id }).then(
      (bytes) => (line.textContent = 'Data on this computer: ' + formatBytes(bytes)),
      (err) => (line.textContent = 'Data on this computer: unknown (' + errMessage(err) + ')'),
    );
  };
  read();
  return { line, read };
}

function signOutBlock(id, name, invoke, dialog, size) {
  const block = el('div', 'settings-danger');
  const button = el('button', 'state-btn settings-danger-btn', SIGN_OUT_LABEL);
  button.type = 'button';
  button.id = 'toolSettingsSignOut';
  const confirm = el('div', 'settings-confirm');
  confirm.hidden = true;
  const yes = el('button', 'state-btn settings-danger-btn', 'Sign out and delete');
  yes.type = 'button';
  yes.id = 'toolSettingsSignOutYes';
  const no = el('button', 'state-btn', 'Keep it');
  no.type = 'button';
  no.id = 'toolSettingsSignOutNo';
  confirm.append(el('p', 'settings-confirm-text', SIGN_OUT_QUESTION), yes, no);
  button.addEventListener('click', () => {
    confirm.hidden = false;
    button.hidden = true;
    no.focus();
  });
  no.addEventListener('click', () => {
    confirm.hidden = true;
    button.hidden = false;
    button.focus();
  });
  yes.addEventListener('click', async () => {
    dialog.error('');
    yes.disabled = no.disabled = true;
    try {
      if (invoke) await invoke('clear_tool_data', { id });
      showToast('Signed out of ' + name);
      confirm.hidden = true;
      button.hidden = false;
      size.read();
    } catch (err) {
      dialog.error('Could not sign out -- ' + errMessage(err));
    } finally {
      yes.disabled = no.disabled = false;
    }
  });
  block.append(button, confirm);
  return block;
}

function zoomRow(id, invoke, dialog) {
  const button = el('button', 'state-btn', 'Reset zoom to 100 %');
  button.type = 'button';
  button.id = 'toolSettingsZoom';
  button.addEventListener('click', async () => {
    dialog.error('');
    try {
      if (invoke) await invoke('reset_tool_zoom', { id });
      showToast('Zoom back to 100 %');
    } catch (err) {
      dialog.error('Could not reset the zoom -- ' + errMessage(err));
    }
  });
  return button;
}

export function showToolSettings(ctx, slotIndex, saved, redraw) {
  const shown = resolveFavorite(saved);
  const id = toolWindowId(shown);
  const name = str(shown.name);
  const invoke = resolveBridgeInvoke();
  const dialog = openDialog('Settings');
  dialog.text(name || id);
  dialog.list([]);
  const nameInput = el('input', 'settings-input');
  nameInput.id = 'toolSettingsName';
  nameInput.maxLength = MAX_NAME_LENGTH;
  nameInput.value = name;
  nameInput.dir = 'auto';
  const marker = markerPicker(markerOf(id, appState));
  const size = sizeLine(id, invoke);
  dialog.body.append(
    field('Name', nameInput),
    field('Marker', marker.row),
    checkRow('toolSettingsKeepAwake', 'Keep awake', isKeptAwake(id)),
    checkRow('toolSettingsNotify', 'Notify when done', notifiesWhenDone(shown)),
    zoomRow(id, invoke, dialog),
    size.line,
    signOutBlock(id, name || id, invoke, dialog, size),
  );
  const save = () => {
    const newName = nameInput.value.trim();
    if (newName && newName !== name) applyName(ctx, slotIndex, saved, newName);
    setMarker(id, marker.value(), appState);
    setKeptAwake(id, document.getElementById('toolSettingsKeepAwake').checked, { save: () => {} });
    setNotifiesWhenDone(shown, document.getElementById('toolSettingsNotify').checked, { save: () => {} });
    saveState();
    redraw();
    dialog.close();
  };
  dialog.actions([
    { id: 'toolSettingsCancel', label: 'Cancel' },
    { id: 'toolSettingsSave', label: 'Save', primary: true, press: save },
  ]);
  nameInput.focus();
}
