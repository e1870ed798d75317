// What the person does to rows and slots: making rows from ghost rows,
// filling, editing and emptying slots, removing rows. Each change is saved
// and, when the structure changed, both panels are redrawn through the redraw
// the page registers (the row drawing itself calls these actions, so this
// module must not import it).
import { hasPartnerLink, knownToolForKey, resolveCatalogRecord, resolveFavorite } from './catalog.js';
import { ask, confirmAction, tell } from './dialogs.js';
import { saveState } from './save.js';
import { LAYOUT_MAX_ROWS, appState, blankSlots, cloneJson, countTiles, layoutSide, makeRow, rowById } from './state.js';
import { cleanCustomEmoji, isPlainObject, randomBase36, slugifyId, str } from './text.js';
import { copyToClipboard, showToast } from './toast.js';
import { isCopyId, renameCopy } from './tool-copies.js';
import { normalizeCustomUrl, urlMatchKey, withoutTrailingSlashes } from './urls.js';

const LIMIT_TOAST = 'You have reached the limit of 30 sections -- remove one first.';
const COPY_FAILED = 'Could not copy the link. You can still open the tool and copy its address from the toolbar.';
const OWN_LINK_DEFAULT_NAME = 'Custom Link';

let redrawRows = () => {};
export function setRowsRedraw(redraw) {
  redrawRows = redraw;
}

export function createRowFromGhost(side, name) {
  const rows = layoutSide(side);
  if (rows.length >= LAYOUT_MAX_ROWS) return null;
  const row = makeRow(name, []);
  rows.push(row);
  saveState();
  return row;
}

// ctx: { side, rowId (null on a ghost row), readGhostName() }
export function rowForCtx(ctx) {
  if (ctx.rowId) return rowById(ctx.side, ctx.rowId);
  const row = createRowFromGhost(ctx.side, ctx.readGhostName());
  if (row) ctx.rowId = row.id;
  return row;
}

export function removeRow(side, rowId) {
  const row = rowById(side, rowId);
  if (!row) return;
  const tiles = countTiles(row);
  if (tiles > 0) {
    const question = `Remove the section "${row.name || 'Untitled'}" and its ${tiles} tile${tiles === 1 ? '' : 's'}?`;
    if (!confirmAction(question)) return;
  }
  const rows = layoutSide(side);
  const index = rows.indexOf(row);
  if (index >= 0) rows.splice(index, 1);
  saveState();
  redrawRows();
}

export function placeInSlot(ctx, slotIndex, tool) {
  const row = rowForCtx(ctx);
  if (!row) {
    showToast(LIMIT_TOAST);
    return false;
  }
  if (!Array.isArray(row.slots)) row.slots = blankSlots();
  row.slots[slotIndex] = cloneJson(tool);
  saveState();
  redrawRows();
  return true;
}

export function tileAt(ctx, slotIndex) {
  const row = ctx.rowId ? rowById(ctx.side, ctx.rowId) : null;
  const tile = row && Array.isArray(row.slots) ? row.slots[slotIndex] : null;
  return isPlainObject(tile) ? tile : null;
}

export function trashTile(ctx, slotIndex) {
  const tile = tileAt(ctx, slotIndex);
  if (!tile) return;
  rowById(ctx.side, ctx.rowId).slots[slotIndex] = null;
  saveState();
  redrawRows();
  const name = str(resolveFavorite(tile).name);
  showToast(name ? name + ' moved to Trash' : 'Tile moved to Trash');
  afterTrash(tile);
}

// The accounts feature asks about a removed copy's data here.
let afterTrash = () => {};
export function setAfterTrash(action) {
  afterTrash = action;
}

export function redrawAfterChange() {
  redrawRows();
}

// The new address, or the current one when the answer is blank, refused or the same.
function editedAddress(answer, current) {
  if (str(answer).trim() === '') return current;
  const checked = normalizeCustomUrl(answer);
  if (!checked.ok) {
    tell(checked.error + ' Keeping the previous URL.');
    return current;
  }
  return withoutTrailingSlashes(checked.url) === withoutTrailingSlashes(current) ? current : checked.url;
}

export function editTile(ctx, slotIndex) {
  const saved = tileAt(ctx, slotIndex);
  if (!saved) return;
  const shown = resolveFavorite(saved);
  const currentName = str(shown.name);
  const currentUrl = str(shown.url);
  const nameAnswer = ask('Edit name:', currentName);
  if (nameAnswer === null) return;
  const urlAnswer = ask('Edit URL:', currentUrl);
  if (urlAnswer === null) return;
  const url = editedAddress(urlAnswer, currentUrl);

  const edited = cloneJson(saved);
  const name = nameAnswer.trim() || currentName;
  if (isCopyId(saved.id)) renameCopy(appState, saved.id, name);
  else edited.name = name;
  if (url !== currentUrl) {
    edited.url = url;
    // A changed address never opens through a partner link.
    edited.affiliateUrl = null;
    if (resolveCatalogRecord(saved)) edited.urlOverride = true;
    if (saved.type === 'agent') edited.type = 'website';
  }
  rowById(ctx.side, ctx.rowId).slots[slotIndex] = edited;
  saveState();
  redrawRows();
}

function removeId(listName, id) {
  const list = appState[listName];
  if (!Array.isArray(list) || !list.includes(id)) return 0;
  appState[listName] = list.filter((x) => x !== id);
  return 1;
}

function ownLinkFromAnswers(url) {
  const nameAnswer = ask('Enter name:', OWN_LINK_DEFAULT_NAME);
  const name = (nameAnswer ?? '').trim() || OWN_LINK_DEFAULT_NAME;
  const emoji = cleanCustomEmoji(ask("Enter an emoji icon (leave empty to use the site's own icon):", '') ?? '');
  const record = { id: slugifyId(name) + '-' + randomBase36(5), name, url, type: 'website' };
  if (emoji) record.emoji = emoji;
  return record;
}

export function pasteUrlIntoSlot(ctx, slotIndex) {
  const answer = ask('Enter URL:', '');
  if (answer === null || answer === '') return;
  const checked = normalizeCustomUrl(answer);
  if (!checked.ok) {
    tell(checked.error);
    return;
  }
  const row = ctx.rowId ? rowById(ctx.side, ctx.rowId) : null;
  const known = knownToolForKey(urlMatchKey(checked.url));
  if (known) {
    if (row && Array.isArray(row.slots) && row.slots.some((t) => isPlainObject(t) && t.id === known.id)) {
      tell(str(known.name) + ' is already in this section.');
      return;
    }
    if (!placeInSlot(ctx, slotIndex, known)) return;
    // The tool is back in view (after the placement, so a refused one changes nothing).
    if (removeId('hiddenTools', known.id) + removeId('mainPageHidden', known.id) > 0) saveState();
    showToast(str(known.name) + ' added');
    return;
  }
  // An own link is never matched to the catalog, so it never becomes a referral link.
  const record = ownLinkFromAnswers(checked.url);
  if (placeInSlot(ctx, slotIndex, record)) showToast(record.name + ' added');
}

export function copyTileLink(tool) {
  const resolved = resolveFavorite(tool);
  const link = hasPartnerLink(resolved) ? resolved.affiliateUrl : str(resolved.url);
  copyToClipboard(link).then(
    () => showToast('Link copied — paste it into any section'),
    () => tell(COPY_FAILED),
  );
}
