// New microphones and their ids, duplicating with left/right mirroring, and the two-press clear
// of the whole list (placing one on the stage is the stage's: js/03-stage/placing.js).

import { confirmPress, disarmPress } from '../00-base/confirm.js';
import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { commitEdit, undoAction } from '../01-session/commit.js';
import { addMicEdit, changeMics } from '../01-session/edits.js';
import { getStageW, mics } from '../01-session/state.js';
import { wrapDegrees, micAim } from '../model/patterns.js';
import { recordCopy, highestChannel } from '../model/records.js';
import { inRange } from '../model/values.js';
import { hideEditForm, selectMic } from './form.js';
import { MIC_COLORS, MIC_STAND, _clearAllConfirm, micById, _micRound01 } from './state.js';

export function nextColor() {
  return MIC_COLORS[mics.length % MIC_COLORS.length];
}

// A fresh id from the clock; two microphones made within the same millisecond
// must still get different ids.
export function newMicId(suffix) {
  let t = Date.now();
  let id = String(t) + suffix;
  while (micById(id)) id = String(++t) + suffix;
  return id;
}

// Clamp a stage point to where microphones may stand and round it to 0.1 ft.
export function clampMicPoint(x, z) {
  return { x: _micRound01(inRange(x, MIC_STAND.x)), z: _micRound01(inRange(z, MIC_STAND.z)) };
}

// Mirror rule: a trimmed name ending in a capital L or R names one side of a pair;
// its twin swaps that last letter. Anything else is not a mirror (null).
function _mirrorName(name) {
  const n = String(name == null ? '' : name).trim();
  const last = n.slice(-1);
  if (last !== 'L' && last !== 'R') return null;
  return n.slice(0, -1) + (last === 'L' ? 'R' : 'L');
}

// Name, x and aim of the copy of a microphone (pure): a mirror lands on the other side exactly (as
// the source's x is kept, so that it reads the same figure in metres as in feet), aimed
// as the mirror image of its source (−aim; `aim` undefined when the source has none), a plain
// copy 2 ft to the right (kept on the stage, unless its source stands beyond the stage's right
// edge) with the source's aim; a copy that would sit exactly on its source moves 2 ft to the left
// instead.
export function _duplicatePlacement(src) {
  const name = String(src.name == null ? '' : src.name).trim();
  const sx = Number(src.x) || 0;
  const mirrored = _mirrorName(name);
  let newName, x;
  if (mirrored !== null) {
    newName = mirrored;
    x = -sx + 0;
  } else {
    newName = name ? name + ' copy' : 'Mic copy';
    x = Math.min(_micRound01(sx + 2), Math.max(getStageW() / 2, sx));
  }
  if (x === sx) x = _micRound01(sx - 2);
  const aim = mirrored !== null && src.aim !== undefined ? wrapDegrees(-micAim(src)) : undefined;
  return { name: newName, x: x, aim: aim, mirror: mirrored !== null, sourceName: name };
}

export function duplicateMic(id) {
  const src = micById(id);
  if (!src) return;
  const p = _duplicatePlacement(src);
  const copy = recordCopy(src);
  copy.id = newMicId('_d');
  copy.name = p.name;
  copy.x = p.x;
  if (p.aim !== undefined) copy.aim = p.aim;
  copy.z = src.z;
  copy.ch = highestChannel(mics) + 1;
  const entry = addMicEdit(copy);
  selectMic(copy.id);
  commitEdit(entry, { mics: true });
  if (p.mirror) toast('Mirrored ' + p.sourceName + ' → ' + copy.name + ' (CH ' + copy.ch + ')', 'ok', 2200);
  else toast('Duplicated → ' + copy.name + ' (CH ' + copy.ch + ')', 'ok', 2200);
}

export function clearAllMics(control) {
  if (!mics.length) return;
  const btn = (control && control.nodeType === 1) ? control : document.getElementById('clearBtn');
  if (!confirmPress(_clearAllConfirm, btn)) return;
  _clearMics();
}

// The menu's New Session: the user chose it from a menu, so the microphones go at once, without
// the second press the page's own clear buttons ask for (a half-armed button is set back).
export function clearAllMicsNow() {
  if (!mics.length) return;
  disarmPress(_clearAllConfirm);
  _clearMics();
}

function _clearMics() {
  const entry = changeMics('clear all mics', []);
  hideEditForm();
  deviceStore.del('quorvel_autosave');
  commitEdit(entry, { mics: true, bar: true });
  toast('All mics cleared', 'info', 6000, undoAction(entry));
}
