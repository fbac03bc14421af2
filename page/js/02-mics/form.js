// The microphone edit form: filling it from a microphone, writing it back with
// validation (one undo entry, one toast listing what was kept or clamped), closing it,
// the stand "Other…" field and the random colour.

// The form's fields that edit a member name it (data-member, in page/parts/tab-mics.html). A
// field of a member the form has no rule of its own for (_MIC_FORM_RULES) shows the member's text
// and writes back what is typed; a text field takes at most the characters the record keeps, so
// that nothing typed is cut when the session is read again; Enter in any of them saves (its command saveMic, data-keydown).
import { holdPastLoad, renderUnlessHeld } from '../00-base/held.js';
import { guarded } from '../00-base/faults.js';
import { putText, toScreen } from '../00-base/screen.js';
import { whenLeaving } from '../00-base/env.js';
import { toast, toastLeave, toastShowing } from '../00-base/toasts.js';
import { fieldLength, formatHeightDisp, ftIn, lengthRule, parseHeightInput, useMetric } from '../00-base/units.js';
import { flushAutosave } from '../01-session/autosave.js';
import { commitEdit } from '../01-session/commit.js';
import { editMicEdit } from '../01-session/edits.js';
import { editingId, setSelection, VENUE } from '../01-session/state.js';
import { MIC_STANDS, catalogueModel, catalogueStand, micPatternSource, standName } from '../model/catalogue.js';
import { patternText, wrapDegrees, micTilt } from '../model/patterns.js';
import { RECORD_RANGES, MIC_DEFAULT_COLOR, micMember, rangeText, micGainRange } from '../model/records.js';
import { hasOwn, figureNote, typedFigure, typedNumber } from '../model/values.js';
import { _aimText, parseAim, _tiltText } from './aim.js';
import { _modelChoiceReady, _modelLabel, _setGainHint } from './catalogue.js';
import { renderInputTable } from './input-table.js';
import { _disarmDelete, syncMicListSelection, renderMicList } from './list.js';
import { renderMicPlayers } from './players.js';
import { posFieldText, syncEditPosFields, updatePosNote } from './position.js';
import { MIC_STAND, _editModelInitial, micById, _setEditModelInitial } from './state.js';

function _micFormFields() {
  return document.querySelectorAll('#editForm [data-member]');
}

export function limitMicForm() {
  for (const el of _micFormFields()) {
    const d = micMember(el.getAttribute('data-member'));
    if (d && d.holds === 'text') el.maxLength = d.max;
  }
}

let _editColorFilled = '';       // what the colour picker was filled with
let _editStandFilled = '';       // what the stand choice and its "Other…" field were filled with
let _micFormFilled = null;       // the fields' texts as last filled or saved

function _micFormTexts() {
  return [..._micFormFields()].map(el => el.value).concat(fieldValue('f_color'));
}

// What the question says when closing or opening would drop the form's typing (see micFormUnsaved).
export const MIC_FORM_UNSAVED = 'The microphone form holds changes that are not saved yet.';

// Whether the open form holds typed text that no save has taken.
export function micFormUnsaved() {
  const form = document.getElementById('editForm');
  if (!form || form.style.display === 'none' || !editingId || !_micFormFilled) return false;
  const now = _micFormTexts();
  return now.some((v, i) => v !== _micFormFilled[i]);
}

export function fieldValue(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

export function setFieldValue(id, v) {
  const el = document.getElementById(id);
  if (el) el.value = v;
}

// A field's text for a record value: missing, empty and zero read as an empty field.
function _formText(v) {
  return (v == null || v === '' || v === 0) ? '' : String(v);
}

// The stand choice's stands (MIC_STANDS), between its "Select…" and "Other…", each named in the
// plan's units; an option's value is the name a record keeps. Made once the start's load event has
// passed, or at the form's first filling (_standChoicesReady); named again when the units change.
let _standChoicesMade = false;

function _standChoicesReady() {
  if (_standChoicesMade) return;
  _standChoicesMade = true;
  _nameStandChoices();
}

function _nameStandChoices() {
  const sel = document.getElementById('f_stand');
  if (!sel) return;
  const other = sel.querySelector('option[value="__other__"]');
  for (const o of [...sel.options]) if (o.value && o !== other) o.remove();
  for (const row of MIC_STANDS) {
    const o = document.createElement('option');
    o.value = row[0];
    o.textContent = standName(row[0], useMetric);
    sel.insertBefore(o, other);
  }
}

function _fillStand(stand) {
  _standChoicesReady();
  const sel = document.getElementById('f_stand');
  const other = document.getElementById('f_stand_other');
  if (!sel) return;
  const s = String(stand == null ? '' : stand).trim();
  // A stand of the catalogue in either units' name is its choice.
  const row = catalogueStand(s);
  let pick = s ? (row ? row[0] : null) : '';
  if (pick !== null) {
    sel.value = pick;
    if (other) { other.style.display = 'none'; other.value = ''; }
  } else {
    sel.value = '__other__';
    if (other) { other.style.display = 'block'; other.value = String(stand); }
  }
  _editStandFilled = _standFormState();
}

// The stand choice and the text of its "Other…" field, as one text.
function _standFormState() {
  return fieldValue('f_stand') + '\n' + fieldValue('f_stand_other');
}

// The colour picker holds only #rrggbb; shorter and longer hex forms are widened or
// cut to the nearest colour it can show.
function _pickerColor(c) {
  const m = /^#([0-9a-f]{3,8})$/i.exec(String(c || ''));
  if (!m) return MIC_DEFAULT_COLOR;
  const h = m[1].toLowerCase();
  if (h.length === 3 || h.length === 4) return '#' + h[0] + h[0] + h[1] + h[1] + h[2] + h[2];
  if (h.length === 6 || h.length === 8) return '#' + h.slice(0, 6);
  return MIC_DEFAULT_COLOR;
}

function _fillModel(model) {
  _modelChoiceReady();
  const sel = document.getElementById('f_model');
  const other = document.getElementById('f_model_other');
  if (!sel) return;
  const text = String(model == null ? '' : model);
  const entry = catalogueModel(text);
  if (entry) sel.value = entry.value;
  else sel.value = text ? '__other__' : '';
  if (other) {
    const isOther = sel.value === '__other__';
    other.style.display = isOther ? '' : 'none';
    other.value = isOther ? text : '';
  }
  _setEditModelInitial(sel.value);
}

// The choice a pattern member shows: its pattern text when it names one, else the text as it is;
// '' for none.
function _patternChoice(v) {
  const t = typeof v === 'string' ? v : (v == null ? '' : String(v));
  return t.trim() ? patternText(t) : '';
}

// The pattern choice lists the pattern texts; a record's text of its own that names none of them
// is one more choice (marked data-own), shown as it is, until the form shows another record. A
// record without a pattern whose model is in the catalogue shows the model's, marked "from the
// model" (the record gains it only when the choice is edited).
let _editPatternFilled = '';     // what the pattern choice was filled with

function _fillPattern(v, el, m) {
  for (const o of Array.from(el.querySelectorAll('option[data-own]'))) o.remove();
  const source = micPatternSource(Object.assign({}, m, { pattern: v }));
  const shown = _patternChoice(source.text);
  const hint = document.getElementById('f_pattern_hint');
  if (hint) hint.textContent = source.fromModel ? 'from the model' : '';
  if (!Array.from(el.options).some(o => o.value === shown)) {
    const own = document.createElement('option');
    own.value = shown;
    own.textContent = shown;
    own.setAttribute('data-own', '');
    el.appendChild(own);
  }
  el.value = shown;
  _editPatternFilled = shown;
}

export function selectMic(id) {
  if (id !== editingId) { applyTypedForm(); _formRun = null; }
  guarded('showing the side panel', () => toScreen('sidePanelDock', false));
  if (id !== editingId) _disarmDelete();
  setSelection({ mic: id, editing: id, chair: null });
  const m = micById(id);
  if (!m) return;
  toScreen('selectionBar', true, 'Microphone', 'CH' + channelShown(m) + ' — ' + (m.name || 'Mic'));

  const form = document.getElementById('editForm');
  if (form) { form.style.display = 'block'; form.classList.add('open'); }
  const title = document.getElementById('editFormTitle');
  if (title) title.textContent = 'Edit — ' + (m.name || 'Microphone');
  for (const el of _micFormFields()) {
    const member = el.getAttribute('data-member');
    const rule = _MIC_FORM_RULES[member];
    if (rule && rule.fill) rule.fill(m[member], el, m);
    else el.value = rule && rule.shown ? rule.shown(m[member]) : _formText(m[member]);
  }
  guarded('showing the height hint', syncHeightHint);
  guarded('showing the position note', () => updatePosNote(m.x, m.z));
  _setGainHint('');
  _setSavedNote('');
  _editColorFilled = _pickerColor(m.color || MIC_DEFAULT_COLOR);
  setFieldValue('f_color', _editColorFilled);
  _micFormFilled = _micFormTexts();
  guarded('showing its players', renderMicPlayers);

  if (!syncMicListSelection()) renderMicList();
  toScreen('stage');
  toScreen('tab', 'mics');
}

// A microphone's channel as the form's notices show it: "?" when it has none.
export function channelShown(m) {
  return (m.ch === '' || m.ch == null) ? '?' : String(m.ch);
}

// The rule of a position field: its text read as a length in the display unit and held where a
// microphone may stand (`limits()`: the lowest and highest, ft), by the rule of every typed figure;
// `what` names it in the notice.
function _posRule(member, limits, what) {
  return {
    shown: posFieldText,
    save(m, text, warn) {
      const range = limits();
      const reading = typedFigure(text, lengthRule(range));
      const note = figureNote(what, reading, { shown: fieldLength, range, kept: 'kept ' + fieldLength(m[member]) });
      if (note) warn.push(note);
      if (Number.isFinite(reading.value)) m[member] = reading.value;
    },
  };
}

// The rule of a field of degrees for `member`, written by `shown`: a field left as it was filled
// keeps the record's value, a blank is 0, text that is no angle is kept with a warning, and
// `fit(degrees, typed, warn)` brings a typed figure into the member's range. A 0 adds no member.
function _degreesRule(member, shown, fit) {
  return {
    shown,
    save(m, text, warn) {
      const t = text.trim();
      if (t === shown(m[member])) return;
      const v = t ? parseAim(t) : 0;
      if (!Number.isFinite(v)) {
        warn.push(member + ' "' + t + '" not understood — kept ' + shown(m[member]) + '°');
        return;
      }
      const d = fit(v, t, warn);
      if (d !== 0 || hasOwn(m, member)) m[member] = d;
    },
  };
}

// The rule of a field of a number member (gain, pad, high-pass) in `unit`: a blank clears it (and
// adds the member only where `blankAdds`, as a save has always written a gain); a text that is not
// one number, or a figure outside the member's range (`limits(m)`: { range, words }; a gain's is
// its preamp's, the preamp field being saved before it), is refused with the range named, and the
// record keeps what it had, held within the range where that is outside it too.
function _numberRule(member, what, unit, blankAdds = false, limits = () => {
  const range = micMember(member).range;
  return { range, words: 'a ' + what + ' is ' + rangeText(range) + ' ' + unit };
}) {
  return {
    shown: _formText,
    save(m, text, warn) {
      const t = text.trim();
      if (!t) { if (blankAdds || hasOwn(m, member)) m[member] = ''; return; }
      const had = _hasNumber(m[member]) ? Number(m[member]) : null;
      const { range, words } = limits(m);
      const held = had === null ? null : Math.max(range[0], Math.min(range[1], had));
      const kept = had === null ? 'left blank' : held !== had ? 'held at ' + held + ' ' + unit : 'kept ' + m[member] + ' ' + unit;
      const reading = typedFigure(t, { units: [unit.toLowerCase()], range, outside: 'refuse' });
      if (!reading.refused) { m[member] = reading.value; return; }
      const typed = reading.outside ? typedNumber(t, [unit.toLowerCase()]) + ' ' + unit : t;
      warn.push(figureNote(what, Object.assign({}, reading, { typed }), { shown: v => v + ' ' + unit, words, kept }));
      if (held !== had) m[member] = held;
    },
  };
}

function _hasNumber(v) { return v !== '' && v !== null && v !== undefined && Number.isFinite(Number(v)); }

// The members the form fills (`fill`: the member's value, its field) and writes back (`save`: the
// record, the field's text, the list of warnings) by rules of its own. A member the field shows
// rounded or blanked (`shown`: its text for a value, which the form fills it with) is written back
// only when that text was edited, so that a save keeps what the user did not touch as it was. The fields run in the
// form's order (channel, name, model, pattern, aim, preamp, gain, stand, height, notes, x, z), so
// the warnings of a save, and the members a record gains by it, come in that order.
const _MIC_FORM_RULES = {
  ch: {
    save(m, text, warn) {
      const noCh = m.ch === '' || m.ch == null;
      const range = [1, RECORD_RANGES.channel[1]];
      const reading = typedFigure(text, { whole: true, range, outside: 'refuse' });
      if (reading.blank) warn.push(noCh ? 'still no channel' : 'channel kept as ' + m.ch);
      else {
        const note = figureNote('channel', reading, { range, kept: noCh ? 'still no channel' : 'kept ' + m.ch });
        if (note) warn.push(note);
        if (!reading.refused) m.ch = reading.value;
      }
    },
  },
  name: {
    save(m, text, warn) {
      const name = text.trim();
      if (!name) warn.push('name kept as "' + (m.name == null ? '' : m.name) + '"');
      else m.name = name;
    },
  },
  // The field is the one for a model of the user's own; the choice list beside it picks the others.
  model: {
    fill: v => _fillModel(v),
    save(m, text) {
      const modelSel = fieldValue('f_model');
      if (modelSel === '__other__') {
        const typed = text.trim();
        if (typed) m.model = typed;
      } else if (modelSel && modelSel !== _editModelInitial) {
        m.model = _modelLabel(modelSel);
      }
    },
  },
  // A choice left as it was filled keeps the record's text as it is (and adds no member).
  pattern: {
    fill: _fillPattern,
    save(m, text) {
      if (text !== _editPatternFilled && text !== _patternChoice(m.pattern)) m.pattern = text;
    },
  },
  // Typed degrees wrap into −180…180, said; a field left as it was filled keeps the record's aim.
  aim: _degreesRule('aim', _aimText, (v, typed, warn) => {
    const aim = wrapDegrees(v);
    if (Math.abs(aim - v) > 1e-9) warn.push('aim ' + typed.replace(/\s*(°|deg|degrees?)$/i, '') + '° taken as ' + _aimText(aim) + '° (−180° to 180°)');
    return aim;
  }),
  // Typed degrees beyond ±90 are held at ±90; a field left as it was filled keeps the record's tilt.
  tilt: _degreesRule('tilt', _tiltText, (v, typed, warn) => {
    const tilt = micTilt({ tilt: v });
    if (tilt !== v) warn.push('tilt ' + typed + '° held at ' + tilt + '°');
    return tilt;
  }),
  // A gain within its preamp's range (micGainRange).
  gain: _numberRule('gain', 'gain', 'dB', true, micGainRange),
  // The stage-box input: a blank adds no member to a record without one.
  input: {
    save(m, text) {
      if (text !== '' || hasOwn(m, 'input')) m.input = text;
    },
  },
  // The input's phantom power: on, off, or not said (the member dropped).
  phantom: {
    shown: v => (v === true ? 'on' : v === false ? 'off' : ''),
    save(m, text) {
      if (text === 'on' || text === 'off') m.phantom = text === 'on';
      else delete m.phantom;
    },
  },
  pad: _numberRule('pad', 'pad', 'dB'),
  hpf: _numberRule('hpf', 'high-pass', 'Hz'),
  // Likewise the field of a stand of the user's own; a choice left as it was filled keeps the
  // record's text (a stand the choice shows in its own spelling stays as the record spells it).
  stand: {
    fill: v => _fillStand(v),
    save(m) {
      if (hasOwn(m, 'stand') && _standFormState() === _editStandFilled) return;
      m.stand = getStandValue();
    },
  },
  height: {
    shown: v => ((v == null || v === 0 || v === '') ? '' : formatHeightDisp(v)),
    save(m, text, warn) {
      const range = RECORD_RANGES.micHeight;
      const reading = typedFigure(text, lengthRule(range));
      // An emptied field keeps the height; a record without one takes the stand's usual, said so.
      if (reading.blank) {
        if (_hasNumber(m.height) && Number(m.height) !== 0) warn.push('height left empty — kept ' + fieldLength(m.height));
        else { m.height = 6; warn.push('no height given — set to ' + fieldLength(6) + ', a guess: give the height'); }
        return;
      }
      const note = figureNote('height', reading, { shown: fieldLength, range, kept: 'kept ' + fieldLength(m.height) });
      if (note) warn.push(note);
      if (!reading.refused) m.height = reading.value;
    },
  },
  x: _posRule('x', () => MIC_STAND.x, 'position'),
  z: _posRule('z', () => MIC_STAND.z, 'depth'),
};

// Saves the form's fields into the microphone's record `m`; `warn` collects what was not understood.
function _saveMicFields(m, warn) {
  const had = m.height;
  for (const el of _micFormFields()) {
    const member = el.getAttribute('data-member');
    const rule = _MIC_FORM_RULES[member];
    if (rule && rule.shown && hasOwn(m, member) && el.value === rule.shown(m[member])) continue;
    if (rule && rule.save) rule.save(m, el.value, warn);
    else m[member] = el.value;
  }
  _heightBelowFloor(m, had, warn);
  // A gain left as it was that the preamp now named cannot take is held within the preamp's range.
  const gains = micGainRange(m);
  if (_hasNumber(m.gain)) {
    const held = Math.max(gains.range[0], Math.min(gains.range[1], Number(m.gain)));
    if (held !== Number(m.gain)) {
      warn.push('gain ' + m.gain + ' dB held at ' + held + ' dB: ' + gains.words);
      m.gain = held;
    }
  }

  // An untouched picker keeps the record's colour (a lower-case #rrggbb of it when it has one).
  const picked = fieldValue('f_color');
  if (picked && picked !== _editColorFilled) m.color = picked;
  else if (/^#[0-9a-f]{6}$/i.test(String(m.color || ''))) m.color = String(m.color).toLowerCase();
  else if (!m.color) m.color = picked || MIC_DEFAULT_COLOR;
}

// A height below the stage floor means something only in front of the stage (a pit): there it is
// kept and said; over the stage the height it had is kept.
function _heightBelowFloor(m, had, warn) {
  if (!(Number(m.height) < 0) || m.height === had) return;
  if (Number(m.z) < 0) {
    warn.push('height ' + fieldLength(m.height) + ': below the stage floor, in front of the stage (a pit)');
    return;
  }
  const typed = fieldLength(m.height).replace(/^-/, '\u2212');
  m.height = had;
  warn.push('height ' + typed + ' refused: below the stage floor, where only a microphone in front of the stage (a pit) may hang — ' +
    (_hasNumber(had) ? 'kept ' + fieldLength(had) : 'left blank'));
}

export function saveMic() {
  _saveForm(false);
}

// What is typed and not saved goes to the form's microphone as a save takes it (one undo step,
// its notes told), so that nothing typed is lost when the form moves on; `quiet`: a save without
// notes is told by the form's word alone (a field left by Tab).
export function applyTypedForm(quiet = false) {
  if (micFormUnsaved()) _saveForm(quiet);
}

// The undo entry of this visit to the form: saves until it moves to another microphone or closes
// join it while it is the newest entry, so that fields left one by one are one step.
let _formRun = null;

function _saveForm(quiet) {
  const was = micById(editingId);
  if (!was) return;
  const warn = [];
  // null: the form changed nothing of the microphone (only the form is closed and shown again).
  const entry = editMicEdit(was.id, rec => _saveMicFields(rec, warn));
  const m = micById(was.id);

  // The fields show what was kept: a figure refused or held is said once, by this save, and the
  // next save finds the field as the record has it.
  setFieldValue('f_ch', _formText(m.ch));
  setFieldValue('f_name', m.name == null ? '' : m.name);
  for (const el of _micFormFields()) {
    const rule = _MIC_FORM_RULES[el.getAttribute('data-member')];
    if (rule && rule.shown && !rule.fill) el.value = rule.shown(m[el.getAttribute('data-member')]);
  }
  const patternField = document.getElementById('f_pattern');
  if (patternField) _fillPattern(m.pattern, patternField, m);
  guarded('showing the height hint', syncHeightHint);
  syncEditPosFields(m);
  _micFormFilled = _micFormTexts();

  const title = document.getElementById('editFormTitle');
  if (title) title.textContent = 'Edit — ' + (m.name || 'Microphone');
  guarded('showing the position note', () => updatePosNote(m.x, m.z));
  _formRun = commitEdit(entry, { mics: true }, _formRun) || _formRun;

  // The selection bar and the form follow what was saved: a rename shows at once.
  toScreen('selectionBar', true, 'Microphone', 'CH' + channelShown(m) + ' — ' + (m.name || 'Mic'));
  _setSavedNote(warn.length ? 'Saved, with notes' : 'Saved');
  const head = 'CH' + channelShown(m) + ' · ' + (m.name || 'Mic') + ' saved';
  if (warn.length) toast(head + ' — ' + warn.join('; '), 'info', 5000);
  else if (!quiet) toast(head, 'ok', 2000);
}

// The form's word beside its buttons of the last save ('' while the form shows what it was filled with).
function _setSavedNote(text) {
  const note = document.getElementById('editFormSaved');
  if (note) note.textContent = text;
}

/**
 * Typing in the form: the word of the last save goes; a text field that has come to hold all the
 * record keeps says that what went past it was cut.
 */
export function micFormTyped(el, ev) {
  const field = ev && ev.target;
  const full = field && field.maxLength > 0 && field.value.length >= field.maxLength;
  _setSavedNote(full ? 'Cut at ' + field.maxLength + ' characters, all this field keeps' : '');
}

// Hides the edit form (the selection and the form's contents stay as they are), in the page or in
// a copy of it (`root`). The style sheet asks for the class `open` of a form on show, not its
// style: a rule on a style attribute has the engine check the rules of :has() against the page
// whenever any element's style changes.
export function hideEditForm(root = document) {
  const f = root.querySelector('#editForm');
  if (f) { f.style.display = 'none'; f.classList.remove('open'); }
}

// The notice asking what becomes of the typing when the form is closed with some (null: none).
let _closeAsked = null;

/**
 * The form's ✕, Cancel and Escape: the form closes; with typing no save has taken it asks first
 * (Apply or Discard), and a second close while it asks applies the typing, which is never dropped
 * unasked. The focus goes to the microphone's card.
 */
export function closeMicForm() {
  const m = micById(editingId);
  if (m && micFormUnsaved() && !toastShowing(_closeAsked)) {
    _closeAsked = toast('CH' + channelShown(m) + ' · ' + (m.name || 'Mic') + ': ' + MIC_FORM_UNSAVED +
      ' Apply saves them (so does closing again); Discard drops them.', 'info', 0, [
      { label: 'Apply', onClick: () => _closeForm(true) },
      { label: 'Discard', onClick: () => _closeForm(false) },
    ]);
    return;
  }
  _closeForm(true);
}

function _closeForm(apply) {
  const id = editingId;
  if (apply) applyTypedForm();
  if (_closeAsked) { toastLeave(_closeAsked); _closeAsked = null; }
  cancelEdit();
  const card = _micCard(id);
  if (card) card.focus();
}

/** Whether Escape closes the form: it shows, and the focus is in it or in the Mic List. */
export function micFormEscapes() {
  const form = document.getElementById('editForm');
  const tab = document.getElementById('tab-mics');
  return !!form && form.style.display !== 'none' && editingId != null && !!tab && tab.contains(document.activeElement);
}

// Leaving a field (Tab, a click elsewhere) applies what was typed in the form, except to its own
// buttons (Save and Cancel do their own), a notice's (which asks about the typing) and the Mic
// List's cards, whose selecting applies it (a save here would draw the card again under the press).
function _fieldLeft(ev) {
  const to = ev.relatedTarget;
  if (!ev.target.matches('input[data-member]')) return;
  if (to && to.closest && to.closest('#editForm button, #toast-container, #micList')) return;
  guarded('applying what was typed in the form', () => applyTypedForm(true));
}

function _micCard(id) {
  return document.querySelector('#micList .mic-card[data-mic-id="' + CSS.escape(String(id)) + '"]');
}

export function cancelEdit() {
  _formRun = null;
  _disarmDelete();
  setSelection({ mic: null, editing: null });
  toScreen('selectionBar', false);
  hideEditForm();
  if (!syncMicListSelection()) renderMicList();
  toScreen('stage');
}

// HSL (h in degrees, s and l in 0..1) to "#rrggbb".
export function hslHex(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = function (n) {
    const k = (n + h / 30) % 12;
    const c = l - a * Math.max(Math.min(k - 3, 9 - k, 1), -1);
    return Math.round(c * 255).toString(16).padStart(2, '0');
  };
  return '#' + f(0) + f(8) + f(4);
}

export function randomMicColor() {
  const h = Math.floor(Math.random() * 360);
  const s = 55 + Math.floor(Math.random() * 30);
  const l = 55 + Math.floor(Math.random() * 20);
  setFieldValue('f_color', hslHex(h, s / 100, l / 100));
}

// The unit-dependent labels of the form, the read-out and Settings, then the lists and the stage.
export function syncHeightHint() {
  const hint = document.getElementById('f_height_hint');
  if (!hint) return;
  const field = document.getElementById('f_height');
  const raw = field ? field.value : '';
  const v = parseHeightInput(raw);
  const text = (!useMetric && raw.trim() !== '' && Number.isFinite(v) && raw.indexOf("'") < 0) ? '= ' + ftIn(v) : '';
  // Its box keeps one size (the style sheet): a key that changes the text lays out nothing else.
  putText(hint, text);
}

export function applyMetricUI() {
  applyMetricLabels();
  renderMicList();
  renderUnlessHeld(renderInputTable, 'tab-export');
  toScreen('stage');
}

// What says the units and the room kind outside the lists and the stage: the read-out at rest,
// the form's labels and hints, the settings' toggle (the last two drawn by their own folders).
export function applyMetricLabels() {
  guarded('showing the stage read-out', () => toScreen('coordIdle'));
  const studio = VENUE === 'studio';
  const lx = document.getElementById('label_x');
  if (lx) {
    lx.innerHTML = 'X — from centre <span class="lbl-hint">(' +
      (studio ? '+ = right · − = left of the centre line' : '+ = right · − = left, as seen from the audience') +
      (useMetric ? ', metres' : '') + ')</span>';
  }
  const lz = document.getElementById('label_z');
  if (lz) {
    const unit = useMetric ? '(m)' : '(ft)';
    lz.innerHTML = studio
      ? 'Z — from the front line ' + unit + ' <span class="lbl-hint">0 = the line · negative = in front of it</span>'
      : 'Z — from the stage edge ' + unit + ' <span class="lbl-hint">0 = stage edge · negative = into the audience</span>';
  }
  const lh = document.getElementById('label_height');
  if (lh) {
    lh.innerHTML = (useMetric ? 'Height (m)' : 'Height (ft / ft\'in")') + ' <span class="lbl-hint" id="f_height_hint"></span>';
  }
  guarded('showing the height hint', syncHeightHint);
  toScreen('unitsTick');
  const stand = document.getElementById('f_stand');
  if (stand && _standChoicesMade) {
    const was = stand.value;
    _nameStandChoices();
    stand.value = was;
  }
}

function getStandValue() {
  const sel = document.getElementById('f_stand');
  if (!sel) return '';
  if (sel.value === '__other__') {
    const other = document.getElementById('f_stand_other');
    return (other ? other.value.trim() : '') || 'Other';
  }
  return sel.value;
}

// What this file sets going while the page loads (called from start.js).
export function wireForm() {
  const form = document.getElementById('editForm');
  if (form) form.addEventListener('focusout', _fieldLeft);
  whenLeaving(() => {
    if (!micFormUnsaved()) return;
    applyTypedForm();
    flushAutosave();
  });
  holdPastLoad('filling the mic form\'s choices', () => { _modelChoiceReady(); _standChoicesReady(); });
}
