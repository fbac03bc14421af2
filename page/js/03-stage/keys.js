// Stage view: arrow-key nudges of the group, else the selected chair, else the selected
// microphone. Each nudge is one edit: the stage shows it at once, the lists once the keys rest
// (`settle`, see 09-shell/show.js). A run of nudges of one selection,
// each within 1000 ms of the previous one, is one undo entry, as long as that entry is still the
// newest: a nudge after an undo, a redo or any other recorded edit starts a new entry.

import { moveItems } from '../01-session/edits.js';
import { editingId, multiInstIds, multiMicIds, selectedId, selectedInstId } from '../01-session/state.js';
import { syncEditPosFields } from '../02-mics/position.js';
import { micById } from '../02-mics/state.js';
import { plural } from '../model/values.js';
import { _stepToward } from './camera.js';
import { _STAND_BOUNDS, _groupMoves, _instReadout, _limitGroupStep, _micReadout } from './mouse.js';
import { setCoordDisplay } from './overlays.js';
import { instById, multiCount } from './select.js';

let _nudgeKey = null;
let _nudgeAt = 0;
let _nudgeEntry = null;

const _SETTLE = Object.freeze({ settle: true });
const _NUDGE_DIR = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };

// Moves the items as `moves` say, as one edit (moveItems); a nudge that continues the burst joins
// the burst's entry.
function _nudgeMove(key, t, moves) {
  const continues = key === _nudgeKey && t - _nudgeAt <= 1000;
  _nudgeEntry = moveItems(moves, _SETTLE, continues ? _nudgeEntry : null);
  _nudgeKey = key;
  _nudgeAt = t;
}

// A single chair or microphone: a 0.1 ft-snapped step, on the stage or beyond it, within where a
// file may hold it (at a bound, nothing moves and nothing is recorded). The read-out and the edit
// form's position show where it goes.
function _nudgeOne(it, kind, dx, dz, t) {
  const to = {
    kind, id: it.id,
    x: _stepToward(it.x, dx, _STAND_BOUNDS.x[0], _STAND_BOUNDS.x[1], 0.1),
    z: _stepToward(it.z, dz, _STAND_BOUNDS.z[0], _STAND_BOUNDS.z[1], 0.1),
  };
  const at = Object.assign({}, it, { x: to.x, z: to.z });
  if (kind === 'mic' && it.id === editingId) syncEditPosFields(at);
  setCoordDisplay(kind === 'inst' ? _instReadout(at) : _micReadout(at));
  if (to.x !== it.x || to.z !== it.z) _nudgeMove(kind + '_' + it.id, t, to);
}

// Whether an arrow key has something to move: the group, else the selected chair, else the
// selected microphone (what nudgeSelection moves).
export function canNudge() {
  if (multiCount() > 0) return true;
  if (selectedInstId != null) return !!instById(selectedInstId);
  return selectedId != null && !!micById(selectedId);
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
    setCoordDisplay('<b>Nudged ' + plural(multiCount(), 'item') + '</b>');
    _nudgeMove(key, t, _groupMoves(st.sx, st.sz, true));
    return true;
  }
  if (selectedInstId != null) {
    const c = instById(selectedInstId);
    if (!c) return false;
    _nudgeOne(c, 'inst', dx, dz, t);
    return true;
  }
  if (selectedId != null) {
    const m = micById(selectedId);
    if (!m) return false;
    _nudgeOne(m, 'mic', dx, dz, t);
    return true;
  }
  return false;
}
