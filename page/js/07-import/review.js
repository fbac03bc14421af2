// Detected microphones: the final list of the photo analysis becomes review records, clamped to
// the stage, and is listed in the Mic Positions tab until the user imports it.
//
// The stage of a photo or sketch analysis is the one its prompt describes to the model: the size
// in the dialog's fields (or written on the sketch). Its positions are feet on that stage, and
// they are kept on it, not on the drawn stage, which has a size of its own: a microphone the
// model puts 45 ft right of centre on a 100 ft stage stays there, beyond the drawn stage's wing.

import { leadingNumber, ftIn, unitSuffix, useMetric } from '../00-base/units.js';
import { MIC_COLORS } from '../02-mics/state.js';
import { demoSectionLabel } from '../06-ai/demo.js';
import { showDone } from '../06-ai/status.js';
import { standName } from '../model/catalogue.js';
import { MIC_MEMBER_NAMES, knownMembers } from '../model/records.js';
import { SESSION_CAPS } from '../model/session-record.js';
import { escHtml } from '../model/text.js';
import { lengthFigure } from '../model/units.js';
import { clampTo, isObj, plural } from '../model/values.js';
import { _valueText } from './prompts.js';
import { _entries } from './reader.js';
import { setDetectedMics } from './state.js';

const _STAND_BY_TYPE = {
  flown: 'Suspended / Flown', hanging: 'Suspended / Flown',
  tall_boom: 'Regular Boom', stand: 'Regular Boom',
  medium_boom: 'Medium Boom',
  spot: 'Short Boom', short_boom: 'Short Boom',
};

// The members a microphone record may take from a model's reply, in the reply's order: all but the
// id and the colour, which the page gives, the guesses, which only the page's own reading marks,
// and a pick of players, which only the user makes; anything else it sends is left out.
const _MODEL_MIC_MEMBERS = MIC_MEMBER_NAMES.filter(n => n !== 'id' && n !== 'color' && n !== 'guessed' && n !== 'players');

// A value as a number: a finite number as it is, a text by its leading number, anything else NaN.
export function _leadNum(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  if (typeof v === 'string') return leadingNumber(v.trim());
  return NaN;
}

// A value as a number only when it is one, or a text that reads wholly as one.
export function _wholeNum(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  if (typeof v === 'string' && v.trim() !== '') { const n = Number(v); return Number.isFinite(n) ? n : NaN; }
  return NaN;
}

export function _orNum(n, fallback) { return Number.isFinite(n) ? n : fallback; }

function _firstPresent(a, b) { return a === undefined || a === null ? b : a; }

// A microphone record with the aim, tilt and pattern a reply gave for it (`src`), when it gave them;
// the session's reader wraps the aim and reads the pattern's spelling.
export function _withModelAimPattern(rec, src) {
  for (const k of ['aim', 'tilt', 'pattern']) if (src[k] !== undefined && src[k] !== null) rec[k] = src[k];
  return rec;
}

// What the reply gave for a field, as the notice says it.
function _givenText(v) {
  if (Array.isArray(v)) return 'a list';
  if (isObj(v)) return 'an object';
  if (typeof v === 'string') return '"' + (v.length > 24 ? v.slice(0, 24) + '…' : v) + '"';
  return String(v);
}

/**
 * A length the model gave for a microphone's field: `read` as it was read (NaN when it could not
 * be), else `fallback`, noted in `notes` with the microphone, the field, what the reply held and
 * the length kept, in the plan's units: no microphone stands at a default unsaid.
 */
export function _micFigure(notes, mic, field, given, read, fallback) {
  if (Number.isFinite(read)) return read;
  const what = given === undefined || given === null ? 'no ' + field + ' given'
    : typeof given === 'object' ? field + ' is ' + _givenText(given) + ', not a length' : field + ' ' + _givenText(given) + ' is not a length';
  notes.push(mic + ': ' + what + ' — placed at ' + (field === 'X' ? _dispLen(fallback, true) : _dispLen(fallback, false)) + '.');
  return fallback;
}

// A microphone as the notices name it: its name and channel.
export function _micNoticeName(name, ch) { return '“' + (name === '' ? 'Unnamed' : name) + '” (ch ' + ch + ')'; }

/**
 * The records of the list `key` of a model's reply (`_entries`), noting in `notes` a reply that is
 * not the asked shape ("The model's <what> was not a list of microphones") and entries of the list
 * that are no records. `what` names the reply: "reply for batch 2", "final reply". Entries past
 * `cap` are left out unread, and said.
 */
export function _replyRecords(notes, reply, key, what, noun = 'microphones', cap = SESSION_CAPS.mics) {
  const list = isObj(reply) ? reply[key] : undefined;
  if (!Array.isArray(list)) {
    const why = !isObj(reply) ? 'the reply was ' + _givenText(reply) + ', not an object'
      : list === undefined || list === null ? 'it held no “' + key + '”' : 'its “' + key + '” was ' + _givenText(list);
    notes.push('The model’s ' + what + ' was not a list of ' + noun + ' (' + why + ') — nothing of it was used.');
    return [];
  }
  // Past the plan's cap nothing is read: a reply naming 100,000 would cost seconds per step below.
  const read = list.length > cap ? list.slice(0, cap) : list;
  if (read !== list) {
    const n = v => v.toLocaleString('en-US');
    notes.push('The reply named ' + n(list.length) + ' ' + noun + '; the first ' + n(cap) + ' were read, ' + n(list.length - cap) + ' left out.');
  }
  const records = _entries(read);
  const left = read.length - records.length;
  if (left) notes.push('The model’s ' + what + ' held ' + plural(left, 'entry', 'entries') + ' that ' + (left === 1 ? 'was' : 'were') + ' no ' + noun.replace(/s$/, '') + ' — left out.');
  return records;
}

// Observations of a single batch (records only, `_entries`), mapped without a synthesis request.
// `notes` takes a notice for each value held at a default.
export function _directMicRecords(observations, D, notes) {
  return observations.map((ob, i) => {
    const given = _valueText(ob.name);
    const name = given === '' ? 'Mic ' + (i + 1) : given;
    const section = demoSectionLabel(ob.section);
    const visual = _valueText(ob.visual_notes);
    const mic = _micNoticeName(name, i + 1);
    const figure = (field, v, fallback) => _micFigure(notes, mic, field, v, _wholeNum(v), fallback);
    return _withModelAimPattern({
      ch: i + 1,
      name,
      stand: _STAND_BY_TYPE[_valueText(ob.type).toLowerCase()] || 'Regular Boom',
      height: figure('height', _firstPresent(ob.height_ft, ob.height), 8),
      x: figure('X', _firstPresent(ob.x_estimate_ft, ob.x), 0),
      z: figure('Z', _firstPresent(ob.z_estimate_ft, ob.z), D / 2),
      notes: [section, visual].filter(t => t !== '').join(' — '),
    }, ob);
  });
}

// list: the final list's records (`_entries` of the reply's list, or the directly mapped ones);
// `notes` takes a notice for each value held at a default.
export function _reviewMicRecords(list, W, D, now, notes) {
  return list.map((src, i) => {
    const rec = knownMembers(src, _MODEL_MIC_MEMBERS);
    rec.id = 'photo_' + now + '_' + i;
    rec.color = MIC_COLORS[i % MIC_COLORS.length];
    if (rec.ch === undefined || rec.ch === null || rec.ch === '' || rec.ch === 0) rec.ch = i + 1;
    const mic = _micNoticeName(_valueText(rec.name), _valueText(rec.ch));
    const figure = (field, fallback) => _micFigure(notes, mic, field, src[field.toLowerCase()], _leadNum(src[field.toLowerCase()]), fallback);
    rec.height = clampTo(figure('height', 8), 0.5, 30);
    rec.x = clampTo(figure('X', 0), -W / 2, W / 2);
    rec.z = clampTo(figure('Z', D / 2), -40, D);
    return rec;
  });
}

// A length of the review in the plan's units: "+3.05m", "12.5'" (`signed`: a plus before one of 0 or more).
export function _dispLen(ft, signed) {
  const v = lengthFigure(ft, useMetric);
  return (signed && v >= 0 ? '+' : '') + v.toFixed(useMetric ? 2 : 1) + unitSuffix();
}

// A row out of view is not laid out: a list of the plan's 5,000 would cost the page seconds.
const _ROW_UNSEEN = 'content-visibility:auto;contain-intrinsic-size:auto 35px';

function _micReviewHtml(records) {
  if (!records.length) return '<div style="color:var(--muted);font-size:11px;margin-top:6px">No mics detected.</div>';
  return records.map(m => {
    const c = m.color;
    const name = _valueText(m.name);
    return '<div class="ai-mic-row" style="' + _ROW_UNSEEN + '">' +
      '<span class="ai-ch-badge" style="color:' + c + ';background:' + c + '22;border:1px solid ' + c + '44">' + escHtml(m.ch) + '</span>' +
      '<div class="ai-mic-info">' + (name === '' ? 'Unnamed' : escHtml(name)) + '<small>' + escHtml(standName(m.stand, useMetric)) + '</small></div>' +
      '<div class="ai-coord">X ' + _dispLen(m.x, true) + '</div>' +
      '<div class="ai-coord">Z ' + _dispLen(m.z, false) + ' \u00a0↕ ' + escHtml(ftIn(m.height, { of: 'height' })) + '</div>' +
      '</div>';
  }).join('');
}

// Ends a run of the Mic Positions tab: keeps the records, reports done and lists them.
// `notes`: what the replies held that was not as asked (see _replyRecords, _micFigure).
export function _showDetectedMics(records, batches, images, failed, partial, notes = []) {
  setDetectedMics(records);
  const n = records.length;
  let title = 'Found ' + plural(n, 'microphone') + ' · ' + plural(batches, 'batch', 'batches') + ' · ' +
    plural(images, 'image') + ' analysed';
  if (failed) title += ' · ' + plural(failed, 'batch', 'batches') + ' failed';
  const body = [];
  if (!n) body.push('No microphones detected — try a clearer image or different angle.');
  if (partial) body.push(_PARTIAL_NOTE);
  body.push(...notes);
  showDone(title, body.join(' '), 'mics');
  const out = document.getElementById('aiResults-mics');
  if (out) out.innerHTML = _micReviewHtml(records);
  const imp = document.getElementById('btnImport-mics');
  if (imp) imp.disabled = n === 0;
}

export const _PARTIAL_NOTE = 'Partial — a reply was cut short, so some results may be missing.';
