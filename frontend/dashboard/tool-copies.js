// Further accounts of one tool ("copies"): each has an id of its own, the
// original's id + "_" + a number from 2, and with it a window and a profile
// folder of its own. Kept in the app state under `toolCopies` (copy id ->
// { of: original id, name }); the tile in its slot is the original's tile
// with the copy's id. No DOM here.
import { defaultMarkerFor, dropMarker, setMarker } from './account-marker.js';
import { LAYOUT_MAX_ROWS, LAYOUT_SLOTS, cloneJson, layoutIsValid, makeRow } from './state.js';
import { isPlainObject, str } from './text.js';

export const COPIES_KEY = 'toolCopies';
const COPY_ID = /^([A-Za-z0-9-]+)_([1-9][0-9]{0,8})$/;
// Numbers tried before giving up: far more than anyone has accounts.
const MAX_TRIES = 1000;

// { of, number } of a copy's id, else null. Catalog ids never hold "_".
export function copyIdParts(id) {
  const match = COPY_ID.exec(str(id));
  if (!match || Number(match[2]) < 2) return null;
  return { of: match[1], number: Number(match[2]) };
}

export function isCopyId(id) {
  return copyIdParts(id) !== null;
}

function copies(state) {
  return isPlainObject(state) && isPlainObject(state[COPIES_KEY]) ? state[COPIES_KEY] : null;
}

export function copyRecord(id, state) {
  const all = copies(state);
  if (!all || typeof id !== 'string' || !Object.hasOwn(all, id) || !isPlainObject(all[id])) return null;
  return all[id];
}

// The tool a copy is an account of; a copy's copy counts as the original's.
export function originalIdOf(id, state) {
  const parts = copyIdParts(id);
  if (!parts) return str(id);
  const of = str(copyRecord(id, state)?.of);
  return of && !isCopyId(of) ? of : parts.of;
}

export function copyNameOf(id, state) {
  const name = copyRecord(id, state)?.name;
  return typeof name === 'string' ? name : null;
}

export function copyName(name, number) {
  return `${str(name)} (${number})`;
}

// Every tile of the state's layout, with where it sits ({ side, row, index, tile }).
export function tilesOf(state) {
  if (!isPlainObject(state) || !layoutIsValid(state.layout)) return [];
  const out = [];
  for (const side of ['left', 'right']) {
    for (const row of state.layout[side]) {
      if (!isPlainObject(row) || !Array.isArray(row.slots)) continue;
      row.slots.forEach((tile, index) => {
        if (isPlainObject(tile)) out.push({ side, row, index, tile });
      });
    }
  }
  return out;
}

function idsInUse(state) {
  const ids = new Set(Object.keys(copies(state) ?? {}));
  for (const { tile } of tilesOf(state)) ids.add(str(tile.id));
  return ids;
}

// The first free number for a copy of `original`: one no copy in the state
// has, and whose folder `makeFolder(id)` could make afresh (it answers false
// when the folder is there already, so an old sign-in is never taken over).
export async function claimCopyId(original, { state, makeFolder }) {
  const used = idsInUse(state);
  for (let number = 2; number < 2 + MAX_TRIES; number++) {
    const id = `${original}_${number}`;
    if (used.has(id)) continue;
    if (await makeFolder(id)) return { id, number };
  }
  throw new Error('no free number for another account');
}

function freeIndex(row, from = 0) {
  if (!isPlainObject(row) || !Array.isArray(row.slots)) return -1;
  for (let i = from; i < LAYOUT_SLOTS; i++) {
    if (!isPlainObject(row.slots[i])) return i;
  }
  return -1;
}

// The next free slot after the original in its row, else the first free slot
// of the dashboard, else a new row on the original's side; null when full.
export function placeFor(state, side, rowId, index) {
  const rows = state.layout[side];
  const own = rows.find((r) => isPlainObject(r) && rowId && r.id === rowId);
  const after = freeIndex(own, index + 1);
  if (after >= 0) return { row: own, index: after };
  for (const s of ['left', 'right']) {
    for (const row of state.layout[s]) {
      const free = freeIndex(row);
      if (free >= 0) return { row, index: free };
    }
  }
  if (rows.length >= LAYOUT_MAX_ROWS) return null;
  const row = makeRow(own ? own.name : '', []);
  rows.push(row);
  return { row, index: 0 };
}

// Puts the copy's tile in place and keeps its record and marker; false when
// the dashboard has no room.
export function addCopy(state, { side, rowId, index, tile, id, number, name }) {
  const place = placeFor(state, side, rowId, index);
  if (!place) return false;
  const copy = cloneJson(tile);
  copy.id = id;
  copy.name = copyName(name, number);
  place.row.slots[place.index] = copy;
  if (!isPlainObject(state[COPIES_KEY])) state[COPIES_KEY] = {};
  Object.defineProperty(state[COPIES_KEY], id, {
    value: { of: originalIdOf(id, state), name: copy.name }, enumerable: true, writable: true, configurable: true,
  });
  setMarker(id, defaultMarkerFor(number), state);
  return true;
}

export function renameCopy(state, id, name) {
  const record = copyRecord(id, state);
  if (record) record.name = str(name);
}

export function forgetCopy(state, id) {
  const all = copies(state);
  if (all) delete all[id];
  dropMarker(id, state);
}
