// What the person does with further accounts of a tool: adding one beside
// the tile, and removing one with or without its data on this computer.
import { resolveBridgeInvoke } from './bridge.js';
import { errMessage, showDashboardError } from './banner.js';
import { catalogToolById, resolveCatalogRecord, resolveFavorite, setCopyDirectory } from './catalog.js';
import { tell } from './dialogs.js';
import { opensToolWindow, route, toolWindowId } from './launch.js';
import { askYesNo } from './question-dialog.js';
import { saveState } from './save.js';
import { appState } from './state.js';
import { str } from './text.js';
import { showToast } from './toast.js';
import { addCopy, claimCopyId, copyNameOf, forgetCopy, isCopyId, originalIdOf, tilesOf } from './tool-copies.js';

export const REMOVE_QUESTION = 'Also sign out of this account and delete its data on this computer?';
const NO_ROOM = 'There is no free slot for another account -- remove a tile first.';

export const ADD_ACCOUNT_EVENT = 'add-another-account';

// A tool window's top bar asked for another account of its tool: added
// beside the tool's tile (or where the tool would go), then opened.
async function addFromWindow(toolId, redraw) {
  const found = tileWithId(toolId) ?? tileWithId(originalIdOf(toolId, appState));
  const tool = found?.tile ?? catalogToolById(originalIdOf(toolId, appState));
  if (!tool || !opensToolWindow(resolveFavorite(tool))) {
    showDashboardError('Could not add another account -- this tool is not on the dashboard.');
    return;
  }
  const ctx = found ? { side: found.side, rowId: found.row.id } : { side: 'left', rowId: null };
  const id = await addAnotherAccount(ctx, found ? found.index : -1, tool, redraw);
  const placed = id ? tileWithId(id) : null;
  if (placed) route(placed.tile);
}

function tileWithId(id) {
  return tilesOf(appState).find(({ tile }) => tile.id === id) ?? null;
}

export function wireAccounts(redraw, events = globalThis.__TALVIO__?.event) {
  setCopyDirectory({ originalOf: (id) => originalIdOf(id, appState), nameOf: (id) => copyNameOf(id, appState) });
  if (typeof events?.listen !== 'function') return;
  events.listen(ADD_ACCOUNT_EVENT, (message) => {
    const id = str(message?.payload?.id);
    if (id) addFromWindow(id, redraw);
  });
}

// The name the person knows the original by: its tile's, else the catalog's.
function originalName(tile, originalId) {
  if (!isCopyId(str(tile.id))) return str(resolveFavorite(tile).name);
  const original = tileWithId(originalId)?.tile;
  if (original) return str(resolveFavorite(original).name);
  const record = resolveCatalogRecord({ ...tile, id: originalId });
  return record ? str(record.name) : str(tile.name).replace(/ \(\d+\)$/, '');
}

// ctx, slotIndex: where the tile sits; `tile` its saved record. Gives the new
// copy's id, or null when none was added.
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
    return null;
  }
  const name = originalName(tile, originalId);
  const added = addCopy(appState, { side: ctx.side, rowId: ctx.rowId, index: slotIndex, tile, ...claimed, name });
  if (!added) {
    tell(NO_ROOM);
    return null;
  }
  saveState();
  redraw();
  showToast(`${name} (${claimed.number}) added`);
  return claimed.id;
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
