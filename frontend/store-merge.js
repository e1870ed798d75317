// Three-way merge of the app state, shared by the dashboard and the panel.
//
// Every page saves by merging three versions of the document: base (what the
// page last loaded or wrote), local (the page's document now) and remote (the
// file now). Keys only one side changed take that side's value; keys both
// changed are merged one level deeper when both are plain objects, otherwise
// the saving page wins. `notes`, `deletedNotes` and `fxCache` belong to the
// panel alone. `compare` (the compare window's tools, order and widths)
// belongs to the dashboard and merges whole: tools from one save and widths
// from another would not fit together.
//
// Notes merge one by one, never as a whole list: by id, the version with the
// newer `updatedAt` wins, and a note is gone when `deletedNotes` (id -> time
// of the deletion) names it at or after its last change. So a window that
// lacks a note, or an older copy of it, never takes it from another. As for
// every other key, a note this page has not changed since its base and the
// file no longer holds is gone: the file's state was replaced (a restore, an
// import), and this page's copy must not bring it back.
//
// Added accounts (`toolCopies`, copy id -> record) merge one by one and field
// by field, and a removal wins over a change: a copy one window removed never
// comes back because another renamed it. Their tiles follow their records:
// a copy whose tile was lost in a conflict of rows gets it back (where it
// was, else the first free slot), and a removed copy's tile goes.
//
// A plain script (no imports): it installs the global TalvioStoreMerge, and
// under Node it is also the module's export.
(function (root) {
  'use strict';

  const NOTES = 'notes';
  const DELETED_NOTES = 'deletedNotes';
  const PANEL_OWNED_KEYS = Object.freeze([NOTES, 'fxCache', DELETED_NOTES]);
  const WHOLE_KEYS = Object.freeze(['compare']);
  // A top-level key, then one nested level; anything deeper compares whole.
  const MAX_DEPTH = 2;
  // "This version has no such key" -- unlike any JSON value, null included.
  const ABSENT = Symbol('absent');
  const ABSENT_FORM = '\u0000absent';

  const hasOwn = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);

  function isPlainObject(v) {
    return typeof v === 'object' && v !== null && !Array.isArray(v);
  }

  function isAbsent(v) {
    return v === ABSENT || v === undefined;
  }

  // Equal documents give equal texts whatever their key order; absent differs
  // from null. `memo` (a WeakMap) keeps the texts of objects that cannot
  // change meanwhile, so one merge builds each object's text only once.
  function stableForm(v, memo) {
    if (isAbsent(v)) return ABSENT_FORM;
    if (typeof v !== 'object' || v === null) return JSON.stringify(v);
    let form = memo ? memo.get(v) : undefined;
    if (form !== undefined) return form;
    if (Array.isArray(v)) {
      form = '[' + v.map((item) => stableForm(item, memo)).join(',') + ']';
    } else {
      const parts = Object.keys(v).sort().map((k) => JSON.stringify(k) + ':' + stableForm(v[k], memo));
      form = '{' + parts.join(',') + '}';
    }
    if (memo) memo.set(v, form);
    return form;
  }

  function sameIn(memo, a, b) {
    return a === b || stableForm(a, memo) === stableForm(b, memo);
  }

  function same(a, b) {
    return sameIn(null, a, b);
  }

  function clone(v) {
    return v === undefined ? undefined : JSON.parse(JSON.stringify(v));
  }

  function getKey(obj, key) {
    return isPlainObject(obj) && hasOwn(obj, key) ? obj[key] : ABSENT;
  }

  // Base keys in order, then keys only local adds, then keys only remote adds.
  function keyUnion(...objects) {
    const keys = [];
    const seen = new Set();
    for (const obj of objects) {
      if (!isPlainObject(obj)) continue;
      for (const k of Object.keys(obj)) {
        if (!seen.has(k)) {
          seen.add(k);
          keys.push(k);
        }
      }
    }
    return keys;
  }

  function pick(b, l, r, depth, memo) {
    if (sameIn(memo, b, l)) return r; // unchanged here: the store's value, also a removal
    if (sameIn(memo, b, r)) return l; // changed only here, also a removal
    if (sameIn(memo, l, r)) return l; // changed alike on both sides
    if (depth > 0 && isPlainObject(l) && isPlainObject(r) && (isPlainObject(b) || isAbsent(b))) {
      const bb = isPlainObject(b) ? b : {};
      const out = {};
      for (const k of keyUnion(bb, l, r)) {
        const v = pick(getKey(bb, k), getKey(l, k), getKey(r, k), depth - 1, memo);
        if (!isAbsent(v)) out[k] = v;
      }
      return out;
    }
    return l; // a true conflict: the saving page wins
  }

  const COPIES = 'toolCopies';

  function mergeCopies(b, l, r, memo) {
    if (!isPlainObject(l) || !isPlainObject(r)) return pick(b, l, r, 1, memo);
    const bb = isPlainObject(b) ? b : {};
    const out = {};
    for (const id of keyUnion(bb, l, r)) {
      const [was, mine, theirs] = [getKey(bb, id), getKey(l, id), getKey(r, id)];
      if (!isAbsent(was) && (isAbsent(mine) || isAbsent(theirs))) continue; // removed on one side
      const v = pick(was, mine, theirs, 1, memo);
      if (!isAbsent(v)) out[id] = v;
    }
    return out;
  }

  // Every tile of a layout ({v, left, right}) with where it sits.
  function layoutTiles(layout) {
    const out = [];
    if (!isPlainObject(layout)) return out;
    for (const side of ['left', 'right']) {
      if (!Array.isArray(layout[side])) continue;
      for (const row of layout[side]) {
        if (!isPlainObject(row) || !Array.isArray(row.slots)) continue;
        row.slots.forEach((tile, index) => {
          if (isPlainObject(tile)) out.push({ side, row, index, tile });
        });
      }
    }
    return out;
  }

  function freeSlot(row, from) {
    if (!isPlainObject(row) || !Array.isArray(row.slots)) return -1;
    for (let i = from; i < row.slots.length; i++) if (!isPlainObject(row.slots[i])) return i;
    return -1;
  }

  function putBack(layout, found) {
    const rows = Array.isArray(layout[found.side]) ? layout[found.side] : [];
    const own = rows.find((row) => isPlainObject(row) && row.id === found.row.id);
    const back = freeSlot(own, found.index) === found.index ? found.index : freeSlot(own, found.index + 1);
    if (back >= 0) {
      own.slots[back] = clone(found.tile);
      return;
    }
    for (const { row } of ['left', 'right'].flatMap((side) =>
      (Array.isArray(layout[side]) ? layout[side] : []).map((row) => ({ row })))) {
      const free = freeSlot(row, 0);
      if (free >= 0) {
        row.slots[free] = clone(found.tile);
        return;
      }
    }
  }

  function keepCopyTiles(out, base, local, remote) {
    if (!isPlainObject(out.layout)) return;
    const kept = isPlainObject(out[COPIES]) ? out[COPIES] : {};
    const based = isPlainObject(base) && isPlainObject(base[COPIES]) ? base[COPIES] : {};
    const seen = new Set();
    for (const { row, index, tile } of layoutTiles(out.layout)) {
      const id = tile.id;
      if (typeof id !== 'string') continue;
      const removed = hasOwn(based, id) && !hasOwn(kept, id);
      if (removed || (hasOwn(kept, id) && seen.has(id))) row.slots[index] = null;
      else seen.add(id);
    }
    for (const id of Object.keys(kept)) {
      if (seen.has(id)) continue;
      const found = [local, remote].flatMap((doc) => layoutTiles(doc && doc.layout)).find((t) => t.tile.id === id);
      if (found) putBack(out.layout, found);
    }
  }

  function noteId(entry) {
    return isPlainObject(entry) && typeof entry.id === 'string' && entry.id !== '' ? entry.id : null;
  }

  function timeOf(value) {
    const t = Number(value);
    return Number.isFinite(t) ? t : 0;
  }

  function deletedAt(deleted, id) {
    return isPlainObject(deleted) && hasOwn(deleted, id) ? timeOf(deleted[id]) : null;
  }

  // id -> the last change of each note in the list.
  function noteTimes(list) {
    const times = new Map();
    if (!Array.isArray(list)) return times;
    for (const note of list) {
      const id = noteId(note);
      if (id !== null && !times.has(id)) times.set(id, timeOf(note.updatedAt));
    }
    return times;
  }

  // Local notes first in their order, then the ones only the store has.
  // Entries without an id are not notes and are left out.
  function mergeNotes(base, local, remote, deleted) {
    const chosen = new Map();
    for (const [list, mine] of [[local, true], [remote, false]]) {
      if (!Array.isArray(list)) continue;
      for (const note of list) {
        const id = noteId(note);
        if (id === null) continue;
        const seen = chosen.get(id);
        if (!seen) chosen.set(id, { note, mine, inRemote: !mine });
        else if (!mine && seen.mine) {
          seen.inRemote = true;
          if (timeOf(note.updatedAt) > timeOf(seen.note.updatedAt)) seen.note = note;
        }
      }
    }
    const based = noteTimes(base);
    const out = [];
    for (const [id, { note, inRemote }] of chosen) {
      const at = deletedAt(deleted, id);
      if (at !== null && at >= timeOf(note.updatedAt)) continue;
      const unchangedHere = based.has(id) && timeOf(note.updatedAt) <= based.get(id);
      if (!inRemote && unchangedHere) continue;
      out.push(note);
    }
    return out;
  }

  function mergeKey(key, b, l, r, role, memo) {
    const panelOwned = PANEL_OWNED_KEYS.includes(key);
    if (role === 'dashboard' && panelOwned) return isAbsent(r) ? l : r;
    if (role === 'panel' && !panelOwned) return r;
    if (key === COPIES) return mergeCopies(b, l, r, memo);
    return pick(b, l, r, WHOLE_KEYS.includes(key) ? 0 : MAX_DEPTH - 1, memo);
  }

  // Any role other than "panel" gets the dashboard's rules, which never
  // write the panel's keys.
  function merge(base, local, remote, role) {
    if (!isPlainObject(remote)) return clone(local);
    if (!isPlainObject(local)) return clone(remote);
    const which = role === 'panel' ? 'panel' : 'dashboard';
    const b = isPlainObject(base) ? base : null;
    const memo = new WeakMap(); // the arguments do not change during the merge
    const keys = keyUnion(b, local, remote);
    const merged = new Map();
    for (const k of keys) {
      if (which === 'panel' && k === NOTES) continue; // needs the merged deletions first
      merged.set(k, mergeKey(k, getKey(b, k), getKey(local, k), getKey(remote, k), which, memo));
    }
    const notesHeld = !isAbsent(getKey(local, NOTES)) || !isAbsent(getKey(remote, NOTES));
    if (which === 'panel' && notesHeld) {
      const deleted = merged.has(DELETED_NOTES) ? merged.get(DELETED_NOTES) : ABSENT;
      merged.set(NOTES, mergeNotes(getKey(b, NOTES), getKey(local, NOTES), getKey(remote, NOTES), deleted));
    }
    const out = {};
    for (const k of keys) {
      const v = merged.get(k);
      if (!isAbsent(v)) out[k] = clone(v);
    }
    if (which === 'dashboard') keepCopyTiles(out, b, local, remote);
    return out;
  }

  // Changes `target` into `merged` without replacing it; unchanged values keep
  // their identity, so references held elsewhere in the page stay live.
  function applyInPlace(target, merged) {
    for (const k of Object.keys(target)) {
      if (!hasOwn(merged, k)) delete target[k];
    }
    for (const k of Object.keys(merged)) {
      if (!same(getKey(target, k), merged[k])) target[k] = merged[k];
    }
    return target;
  }

  const api = Object.freeze({ PANEL_OWNED_KEYS, merge, applyInPlace, clone, same });
  root.TalvioStoreMerge = api;
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
