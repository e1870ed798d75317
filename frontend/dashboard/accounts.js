// What the person does with further accounts of a tool: adding one beside
// the tile, and removing one with or without its data on this computer.
import { resolveBridgeInvoke } from './bridge.js';
import { errMessage, showDashboardError } from './banner.js';
import { resolveCatalogRecord, resolveFavorite, setCopyDirectory } from './catalog.js';
import { tell } from './dialogs.js';
import { opensToolWindow, toolWindowId } from './launch.js';
import { askYesNo } from './question-dialog.js';
import { saveState } from './save.js';
import { appState } from './state.js';
import { str } from './text.js';
import { showToast } from './toast.js';
import { addCopy, claimCopyId, copyNameOf, forgetCopy, isCopyId, originalIdOf } from './tool-copies.js';

export const REMOVE_QUESTION = 'Also sign out of this account and delete its data on this computer?';
const NO_ROOM = 'There is no free slot for another account -- remove a tile first.';

export function wireAccounts() {
  setCopyDirectory({ originalOf: (id) => originalIdOf(id, appState), nameOf: (id) => copyNameOf(id, appState) });
}

// Only tools that open in a window of their own have a profile to add to.
export function takesAnotherAccount(tile) {
  return opensToolWindow(resolveFavorite(tile));
}

function originalName(tile, originalId) {
  const record = resolveCatalogRecord({ ...tile, id: originalId });
  if (record) return str(record.name);
  return str(tile.name).replace(/ \(\d+\)$/, '');
}

// ctx, slotIndex: where the tile sits; `tile` its saved record.
export async function addAnotherAccount(ctx, slotIndex, tile, redraw) {
  const shown = resolveFavorite(tile);
  const originalId = originalIdOf(toolWindowId(shown), appState);
  const invoke = resolveBridgeInvoke();
  const makeFolder = invoke ? (id) => invoke('make_copy_profile', { id }) : async () => true;
  let claimed;
  try {
    claimed = await claimCopyId(originalId, { state: appState, makeFolder });
  } catch (err) {
    showDashboardError('Could not add another account -- ' + errMessage(err));
    return;
  }
  const base = { ...tile, id: originalId };
  const name = originalName(base, originalId);
  const added = addCopy(appState, { side: ctx.side, rowId: ctx.rowId, index: slotIndex, tile, ...claimed, name });
  if (!added) {
    tell(NO_ROOM);
    return;
  }
  saveState();
  redraw();
  showToast(`${name} (${claimed.number}) added`);
}

// Called once the copy's tile has left its slot. Yes: the window closes, the
// engine lets go of the profile, and its folder is deleted. No: it stays.
export async function forgetRemovedCopy(tile) {
  const id = str(tile.id);
  if (!isCopyId(id)) return;
  const name = str(resolveFavorite(tile).name) || id;
  forgetCopy(appState, id);
  saveState();
  const deleteData = await askYesNo('Remove ' + name, REMOVE_QUESTION);
  if (!deleteData) return;
  const invoke = resolveBridgeInvoke();
  if (!invoke) return;
  invoke('delete_copy_profile', { id, closeWindow: true }).then(
    () => showToast('Signed out of ' + name + ' and deleted its data'),
    (err) => showDashboardError('Could not delete the data of ' + name + ' -- ' + errMessage(err)),
  );
}
