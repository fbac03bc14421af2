// Microphone-side state: the two-press confirmations, colours, where a microphone may stand, the
// list filter and the edit form's model choice. The live list `mics`, the selection (`selectedId`,
// `editingId`) and `DELAY` are the session's (js/01-session/state.js).

import { twoPress } from '../00-base/confirm.js';
import { RECORD_RANGES } from '../model/records.js';
import { mics } from '../01-session/state.js';

export const _clearAllConfirm = twoPress(3000, '⚠ Confirm Clear?');   // clearing every microphone

export const MIC_COLORS = ['#c8a96e', '#7eb8c9', '#c97e7e', '#8ec97e', '#b07ec9', '#c9b87e', '#7ec9b8', '#c97ea8'];
export const MIC_FLOWN_COLOR = '#5599ff';

// Where a microphone may stand (feet): anywhere a file may hold it, on the stage or beyond it
// (a hall microphone, an offstage spot).
export const MIC_STAND = Object.freeze({ x: RECORD_RANGES.position, z: RECORD_RANGES.position });

export let micFilter = '';
export function setMicFilterValue(v) { micFilter = v; return v; }              // active list filter, trimmed, lower case


export const _deleteConfirm = twoPress(2500, '⚠ Confirm?');   // the form's Delete

export let _editModelInitial = '';
export function _setEditModelInitial(v) { _editModelInitial = v; return v; }      // the model choice's value when the form was last filled

// Round to the nearest tenth, a half going towards positive (10.25 -> 10.3, -10.25 -> -10.2).
export function _micRound01(v) {
  return Math.round(v * 10) / 10;
}

export function micById(id) {
  if (id == null) return null;
  for (let i = 0; i < mics.length; i++) if (mics[i].id === id) return mics[i];
  return null;
}

