// Stage view: arrow-key nudges of the group, else the selected chair, else the selected
// microphone. A run of nudges of one selection, each within 1000 ms of the previous one, is one
// undo entry, as long as that entry is still the newest: a nudge after an undo, a redo or any
// other recorded edit starts a new entry.

import { _commitEdit } from '../01-session/edit.js';
import { _placeItems, moveItems } from '../01-session/edits.js';
import { editingId, multiInstIds, multiMicIds, selectedId, selectedInstId } from '../01-session/state.js';
import { undoStack } from '../01-session/undo.js';
import { _syncEditPosFields } from '../02-mics/position.js';
import { _micById } from '../02-mics/state.js';
import { _plural } from '../model/values.js';
import { _stepToward } from './camera.js';
import { _STAND_BOUNDS, _groupMoves, _instReadout, _limitGroupStep, _micReadout } from './mouse.js';
import { setCoordDisplay } from './overlays.js';
import { _instById, multiCount } from './select.js';
import { draw } from './view.js';

let _nudgeKey = null;
let _nudgeAt = 0;
let _nudgeEntry = null;
let _nudgeRerenderTimer = 0;

const _NUDGE_DIR = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };

function _nudgeRerender() {
  clearTimeout(_nudgeRerenderTimer);
  _nudgeRerenderTimer = setTimeout(function () {
    _nudgeRerenderTimer = 0;
    // The burst's undo entry was recorded at its first nudge (_nudgeRecord): this only saves and shows.
    _commitEdit(null, { mics: true, seating: selectedInstId != null || multiInstIds.size > 0 });
  }, 300);
}

// Moves the items as `moves` say: the first nudge of a burst is the burst's edit, recorded
// (moveItems); a nudge that continues the burst is one of its live steps.
function _nudgeMove(key, t, moves) {
  const continues = key === _nudgeKey && t - _nudgeAt <= 1000 &&
    _nudgeEntry !== null && undoStack[undoStack.length - 1] === _nudgeEntry;
  if (continues) _placeItems(Array.isArray(moves) ? moves : [moves]);
  else _nudgeEntry = moveItems(moves, {});
  _nudgeKey = key;
  _nudgeAt = t;
}

// A single chair or microphone: a 0.1 ft-snapped step, on the stage or beyond it, within where a
// file may hold it.
function _nudgeOne(it, kind, dx, dz, t) {
  _nudgeMove(kind + '_' + it.id, t, {
    kind, id: it.id,
    x: _stepToward(it.x, dx, _STAND_BOUNDS.x[0], _STAND_BOUNDS.x[1], 0.1),
    z: _stepToward(it.z, dz, _STAND_BOUNDS.z[0], _STAND_BOUNDS.z[1], 0.1),
  });
  draw();
  _nudgeRerender();
}

// Whether an arrow key has something to move: the group, else the selected chair, else the
// selected microphone (what nudgeSelection moves).
export function canNudge() {
  if (multiCount() > 0) return true;
  if (selectedInstId != null) return !!_instById(selectedInstId);
  return selectedId != null && !!_micById(selectedId);
}

export function nudgeSelection(event) {
  const dir = _NUDGE_DIR[event && event.key] || [0, 0];
  const step = event && event.shiftKey ? 0.1 : 0.5;
  const dx = dir[0] * step, dz = dir[1] * step;
  const t = Date.now();
  if (multiCount() > 0) {
    const st = _limitGroupStep(dx, dz);
    if (st.sx === 0 && st.sz === 0) return true;
    const key = 'multi:' + Array.from(multiMicIds).join(',') + '|' + Array.from(multiInstIds).join(',');
    _nudgeMove(key, t, _groupMoves(st.sx, st.sz, true));
    draw();
    _nudgeRerender();
    setCoordDisplay('<b>Nudged ' + _plural(multiCount(), 'item') + '</b>');
    return true;
  }
  if (selectedInstId != null) {
    const c = _instById(selectedInstId);
    if (!c) return false;
    _nudgeOne(c, 'inst', dx, dz, t);
    setCoordDisplay(_instReadout(c));
    return true;
  }
  if (selectedId != null) {
    const m = _micById(selectedId);
    if (!m) return false;
    _nudgeOne(m, 'mic', dx, dz, t);
    if (m.id === editingId) _syncEditPosFields(m);
    setCoordDisplay(_micReadout(m));
    return true;
  }
  return false;
}
