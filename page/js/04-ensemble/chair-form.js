// The Stage Plot tab's form of the selected chairs: where they stand (X across from the centre
// line, Z from the stage edge, in the user's units), their riser's height, their facing and
// whether they play offstage, and the instrument they play (else what their label reads as). A
// single chair shows its own; a group shows the middle of its chairs (typing moves them all by as
// much) and the riser, facing, offstage and instrument they share. Apply (or ticking Offstage, or
// choosing the instrument) is one undoable edit.

import { toast } from '../00-base/toasts.js';
import { fieldLength, formatHeightDisp, lengthRule, useMetric } from '../00-base/units.js';
import { commitEdit } from '../01-session/commit.js';
import { changeSeating } from '../01-session/edits.js';
import { INSTRUMENTS, INST_SECTIONS, sectionEntry } from '../01-session/sections.js';
import { STAGE, multiInstIds, selectedInstId } from '../01-session/state.js';
import { parseAim } from '../02-mics/aim.js';
import { posFieldText } from '../02-mics/position.js';
import { instById, instFacingDeg, normDeg } from '../03-stage/select.js';
import { offstageByLabel, offstageSaid, playerPart, isOffstage } from '../model/hearing.js';
import { INSTRUMENT_POWER } from '../model/instruments.js';
import { wrapDegrees } from '../model/patterns.js';
import { RECORD_RANGES, recordCopy, sanitizeRiser } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { plural, figureNote, num, typedFigure } from '../model/values.js';

let _chairFormKey = '';        // what the form was last filled from: the chairs, their members, the units
let _chairFormFilled = {};     // the text each field was filled with (field id → text)
let _chairFormQueued = false;

const _CHAIR_FIELDS = ['cf_x', 'cf_z', 'cf_riser', 'cf_facing', 'cf_instrument'];
// The instrument choice's value for a group whose chairs name different ones (or some none).
const _MIXED = '__mixed__';
// The offstage box's state as the form compares it: 'on', 'off', or 'mixed' for a group that differs.
const _offstageState = el => (el.indeterminate ? 'mixed' : el.checked ? 'on' : 'off');

// The chairs the form edits: the selected chair, else the chairs of the group selection.
function _chairFormChairs() {
  if (selectedInstId != null) {
    const c = instById(selectedInstId);
    return c ? [c] : [];
  }
  return INSTRUMENTS.filter(c => multiInstIds.has(c.id));
}

// The middle of the chairs' extent across and in depth (feet).
function _chairsMiddle(chairs) {
  const xs = chairs.map(c => num(c.x)), zs = chairs.map(c => num(c.z));
  return { x: (Math.min(...xs) + Math.max(...xs)) / 2, z: (Math.min(...zs) + Math.max(...zs)) / 2 };
}

// The one value every chair gives for `of(chair)` (compared as text), else undefined.
function _sharedValue(chairs, of) {
  const first = of(chairs[0]);
  return chairs.every(c => JSON.stringify(of(c)) === JSON.stringify(first)) ? first : undefined;
}

// The selection changed: the form follows once the change is over.
export function chairFormFollowSelection() {
  if (_chairFormQueued) return;
  _chairFormQueued = true;
  queueMicrotask(() => {
    _chairFormQueued = false;
    syncChairForm();
  });
}

/** Shows the form for the selected chairs (hidden for none), filled afresh when they or the units changed. */
export function syncChairForm() {
  const form = document.getElementById('chairForm');
  if (!form) return;
  const chairs = _chairFormChairs();
  const key = chairs.length ? JSON.stringify([useMetric, chairs.map(c => [c.id, c.label, c.section, c.instrument, c.x, c.z, c.riser, c.facing, c.offstage])]) : '';
  if (key === _chairFormKey) return;
  _chairFormKey = key;
  form.hidden = !chairs.length;
  if (!chairs.length) return;
  const one = chairs.length === 1 ? chairs[0] : null;
  const title = document.getElementById('chairFormTitle');
  if (title) {
    const labels = _sharedValue(chairs, c => c.label);
    title.textContent = one ? one.label + ' — ' + sectionEntry(one.section).label
      : plural(chairs.length, 'chair') + (labels !== undefined ? ': ' + labels + ' ×' + chairs.length : '');
  }
  const at = one ? { x: num(one.x), z: num(one.z) } : _chairsMiddle(chairs);
  const riser = _sharedValue(chairs, c => (c.riser ? c.riser.h : 0));
  const facing = _sharedValue(chairs, c => (typeof c.facing === 'number' ? c.facing : null));
  const texts = {
    cf_x: posFieldText(at.x),
    cf_z: posFieldText(at.z),
    cf_riser: riser === undefined || !riser ? '' : formatHeightDisp(riser),
    cf_facing: facing === undefined || facing === null ? '' : String(Math.round(facing * 10) / 10),
    cf_instrument: _fillInstrumentChoice(chairs),
  };
  for (const id of _CHAIR_FIELDS) {
    const el = document.getElementById(id);
    if (el) el.value = texts[id];
  }
  const riserEl = document.getElementById('cf_riser'), facingEl = document.getElementById('cf_facing');
  if (riserEl) riserEl.placeholder = riser === undefined ? 'mixed' : 'none';
  if (facingEl) facingEl.placeholder = facing === undefined ? 'mixed' : one ? 'auto ' + instFacingDeg(one) + '°' : 'auto';
  for (const u of form.querySelectorAll('.cf-unit')) u.textContent = useMetric ? 'm' : 'ft';
  // Offstage: the chairs' flag, or a label that begins "Offstage", which no box can undo.
  const off = _sharedValue(chairs, isOffstage), byLabel = chairs.every(c => offstageByLabel(c.label));
  const offEl = document.getElementById('cf_offstage');
  if (offEl) {
    offEl.checked = off === true;
    offEl.indeterminate = off === undefined;
    offEl.disabled = byLabel;
    offEl.title = byLabel ? 'Its label begins “Offstage”: it plays offstage' : 'Heard from beyond the stage, through the offstage loss of Settings ▸ Hall acoustics';
    texts.cf_offstage = _offstageState(offEl);
  }
  // What a label's offstage words or a place past the stage's edge say of a chair left on the stage.
  const saidEl = document.getElementById('chairFormSaid');
  if (saidEl) {
    const said = [...new Set(chairs.map(c => offstageSaid(c, STAGE)).filter(Boolean))];
    saidEl.textContent = chairs.length > 1 && said.length ? 'Some of these chairs: ' + said.join(' ') : said.join(' ');
    saidEl.hidden = !said.length;
  }
  _chairFormFilled = texts;
}

// The instrument choice filled for `chairs`: "from the label" (saying what it reads as), each
// instrument of the table, and "mixed" for a group that differs. Gives the value it shows.
function _fillInstrumentChoice(chairs) {
  const el = document.getElementById('cf_instrument');
  const shared = _sharedValue(chairs, c => c.instrument || '');
  if (!el) return shared === undefined ? _MIXED : shared;
  const read = _sharedValue(chairs, c => { const p = playerPart(Object.assign({}, c, { instrument: undefined }), INST_SECTIONS); return p.inst ? p.inst.one : ''; });
  const fromLabel = 'From the label: ' + (read === undefined ? 'as each reads' : read || 'unread, its section’s figure');
  el.innerHTML = (shared === undefined ? '<option value="' + _MIXED + '">mixed</option>' : '') + '<option value="">' + escHtml(fromLabel) + '</option>' + _instrumentOptionsHtml();
  return shared === undefined ? _MIXED : shared;
}

/**
 * The chairs as the form's edited fields would have them: `fields` maps each field id to its
 * text; a field left as it was filled changes nothing. Gives { chairs: the changed copies by id,
 * warn: what was not understood or held within its range }.
 */
function _chairFormChanges(chairs, fields, filled) {
  const warn = [];
  const edited = id => fields[id] !== undefined && fields[id].trim() !== String(filled[id] == null ? '' : filled[id]).trim();
  const out = new Map(chairs.map(c => [c.id, recordCopy(c)]));
  const [lo, hi] = RECORD_RANGES.position;
  const middle = chairs.length === 1 ? { x: num(chairs[0].x), z: num(chairs[0].z) } : _chairsMiddle(chairs);
  // The typed figures by the rule of every field (typedFigure): X and Z the place of the chairs'
  // middle, which move together, no one of them past the range a file holds.
  for (const [id, axis, what] of [['cf_x', 'x', 'X'], ['cf_z', 'z', 'Z']]) {
    if (!edited(id)) continue;
    const vals = chairs.map(c => num(c[axis]));
    const range = [lo + middle[axis] - Math.min(...vals), hi - (Math.max(...vals) - middle[axis])];
    const reading = typedFigure(fields[id], lengthRule(range));
    const note = figureNote(what, reading, { shown: fieldLength, range, kept: 'kept ' + fieldLength(middle[axis]) });
    if (note) warn.push(note);
    if (reading.refused || reading.blank) continue;
    const step = reading.value - middle[axis];
    for (const c of out.values()) c[axis] = Math.round((num(c[axis]) + step) * 100) / 100;
  }
  if (edited('cf_riser')) {
    // A riser's height, held within what a riser may be; empty, or nothing, for none.
    const range = [0, RECORD_RANGES.riserHeight[1]];
    const reading = typedFigure(fields.cf_riser, lengthRule(range));
    const note = figureNote('riser', reading, { shown: fieldLength, range, kept: 'kept as it was' });
    if (note) warn.push(note);
    if (!reading.refused) {
      const h = reading.blank ? 0 : reading.value;
      for (const c of out.values()) {
        if (!(h > 0)) delete c.riser;
        else c.riser = sanitizeRiser(Object.assign({ w: 4, d: 4, a: instFacingDeg(c) }, c.riser || {}, { h: Math.round(h * 100) / 100 }));
      }
    }
  }
  if (edited('cf_facing')) {
    const t = fields.cf_facing.trim();
    const f = t === '' ? null : parseAim(t);
    if (f !== null && !Number.isFinite(f)) warn.push('facing "' + t + '" not understood');
    else {
      for (const c of out.values()) {
        // The riser turns with its chair.
        const was = instFacingDeg(c);
        if (f === null) delete c.facing; else c.facing = wrapDegrees(f);
        if (c.riser) c.riser.a = normDeg(num(c.riser.a) + instFacingDeg(c) - was);
      }
    }
  }
  if (edited('cf_instrument') && fields.cf_instrument !== _MIXED) {
    for (const c of out.values()) {
      if (fields.cf_instrument) c.instrument = fields.cf_instrument; else delete c.instrument;
    }
  }
  if (edited('cf_offstage') && fields.cf_offstage !== 'mixed') {
    for (const c of out.values()) {
      if (fields.cf_offstage === 'on') c.offstage = true; else delete c.offstage;
    }
  }
  return { chairs: out, warn };
}

/** Apply: the typed position, riser, facing and offstage of the selected chairs, as one undoable edit. */
export function saveChairForm() {
  const chairs = _chairFormChairs();
  if (!chairs.length) return;
  const fields = {};
  for (const id of _CHAIR_FIELDS) {
    const el = document.getElementById(id);
    if (el) fields[id] = el.value;
  }
  const offEl = document.getElementById('cf_offstage');
  if (offEl) fields.cf_offstage = _offstageState(offEl);
  const { chairs: changed, warn } = _chairFormChanges(chairs, fields, _chairFormFilled);
  const list = INSTRUMENTS.map(c => (changed.has(c.id) ? changed.get(c.id) : c));
  const moved = JSON.stringify(list) !== JSON.stringify(INSTRUMENTS);
  const name = chairs.length === 1 ? chairs[0].label : plural(chairs.length, 'chair');
  _chairFormKey = '';
  if (moved) commitEdit(changeSeating('place ' + name, list), { seating: true });
  else syncChairForm();
  if (warn.length) toast(name + (moved ? ' placed' : ' left as it was') + ' — ' + warn.join('; '), 'info', 5000);
}

/** The options of an instrument choice: every instrument and voice of the instrument table, by its key. */
export function _instrumentOptionsHtml() {
  return INSTRUMENT_POWER.map(e => '<option value="' + escHtml(e.key) + '">' + escHtml(e.one.charAt(0).toUpperCase() + e.one.slice(1)) + '</option>').join('');
}
