// Where a microphone points: the aim field's text, turning microphones (the form's ⟲/⟳ and the
// keys that turn the selection) and the microphones the selection holds. An aim is in degrees,
// 0 upstage and positive toward +x (the right as seen from the audience); see micAim.

import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { editMicMembers } from '../01-session/edits.js';
import { editingId, multiMicIds, selectedId } from '../01-session/state.js';
import { wrapDegrees, micAim, micTilt } from '../model/patterns.js';
import { plural } from '../model/values.js';
import { channelShown, fieldValue, setFieldValue } from './form.js';
import { micById } from './state.js';

export const AIM_STEP = 15;             // degrees per ⟲/⟳ press or turning key

// The aim field's text for a member's value: whole degrees or tenths, "0" for none.
export function _aimText(v) {
  const d = Math.round(micAim({ aim: v }) * 10) / 10;
  return String(d === 0 ? 0 : d);
}

// The tilt field's text for a member's value: whole degrees or tenths, "0" for none.
export function _tiltText(v) {
  const d = Math.round(micTilt({ tilt: v }) * 10) / 10;
  return String(d === 0 ? 0 : d);
}

// Degrees typed in the aim field: a number with or without "°" or "deg" after it (a comma may
// stand for the decimal point, "−" for the minus); NaN for any other text.
export function parseAim(text) {
  const t = String(text == null ? '' : text).trim()
    .replace(/\u2212/g, '-')
    .replace(/\s*(°|deg|degrees?)$/i, '')
    .replace(',', '.');
  return /^[+-]?(\d+\.?\d*|\.\d+)$/.test(t) ? Number(t) : NaN;
}

// The microphones the selection holds: the group's, else the selected one (ids of existing ones).
export function selectedMicIds() {
  if (multiMicIds.size) return Array.from(multiMicIds).filter(id => !!micById(id));
  return selectedId != null && micById(selectedId) ? [selectedId] : [];
}

/**
 * Gives microphones new aims as one undoable edit: one microphone's edit, or a group of them.
 * `aims`: [micId, degrees] pairs; an aim is wrapped into −180…180, and a microphone whose aim does
 * not change is left out. The edit form's aim field follows its microphone. Gives the records changed.
 */
function _setMicAims(aims, label) {
  const changes = [];
  for (const [id, deg] of aims) {
    const m = micById(id);
    const aim = wrapDegrees(deg);
    if (m && aim !== micAim(m)) changes.push([id, { aim }]);
  }
  const { entry, changed } = editMicMembers(changes, label);
  if (!entry) return changed;
  commitEdit(entry, { mics: true });
  const shown = changed.find(m => m.id === editingId);
  if (shown) setFieldValue('f_aim', _aimText(shown.aim));
  return changed;
}

/** Turns microphones (ids) by `deg` degrees, each about its own centre, as one undoable edit. */
function turnMics(ids, deg) {
  const list = ids.map(id => micById(id)).filter(Boolean);
  return _setMicAims(list.map(m => [m.id, micAim(m) + deg]), 'turn ' + plural(list.length, 'mic'));
}

// The form's ⟲/⟳: turns the microphone in the form from the aim its field shows (the record's when
// the field holds no angle). Only the aim is written; the other fields keep what is typed in them.
export function turnEditingMic(deg) {
  const m = micById(editingId);
  if (!m) return;
  const typed = parseAim(fieldValue('f_aim'));
  _setMicAims([[m.id, (Number.isFinite(typed) ? typed : micAim(m)) + deg]], 'turn mic');
}

// Whether the turning keys have a microphone to turn.
export function canTurnSelectedMics() {
  return selectedMicIds().length > 0;
}

// The turning keys: every selected microphone turns by `deg`; a notice gives the new aim (of one)
// or the turn (of several).
export function turnSelectedMics(deg) {
  const turned = turnMics(selectedMicIds(), deg);
  if (turned.length === 1) {
    const m = turned[0];
    toast('CH' + channelShown(m) + ' · ' + (m.name || 'Mic') + ' aimed at ' + _aimText(m.aim) + '°', 'ok', 2000);
  } else if (turned.length > 1) {
    toast(plural(turned.length, 'mic') + ' turned ' + Math.abs(deg) + '° toward the ' + (deg < 0 ? 'left' : 'right'), 'ok', 2000);
  }
}
