// Time alignment: the delay to add to each channel so that the sound of its own players lines up
// with the main array (the centre of the reference microphones), in ms and in samples.
//
// A microphone's players are those the hearing model says it is there for: a spot's target (the
// instrument its name names, else the section, else the part of the nearest chair within 12 ft),
// the whole orchestra for the mains, outriggers, ambience and pairs that play to no section. For
// each player, its path to the reference less its path to the capsule, in 3D from where its sound
// comes from (sourceOf), is how much sooner the capsule hears it than the reference does; the
// delay is the mean of these over the players, each counted once, over the speed of sound. The
// mean is the one figure that leaves the smallest squared misalignment over the players; it is not
// weighed by loudness, so that the dynamic and the balance never move a delay. It is at most the
// capsule's own distance to the reference over c (the triangle's rule), and equals it for a player
// on the line from the reference through the capsule. Below 0 the microphone already hears its
// players after the reference: it gets no delay, and the lists say how late it is. A microphone
// with no players (no seating, or a spot that names nothing and stands near no chair) takes the
// capsule's distance to the reference instead.
//
// Renderers that show many delays find the reference once (`_delayRefPoint()`) and pass
// it to `micDelay(mic, ref)`; without it each call looks the reference up again.

import { useMetric } from '../00-base/units.js';
import { _delayAfterText, _delayMs, _msFigure } from '../01-session/channels.js';
import { _commitEdit } from '../01-session/commit.js';
import { changeDelay } from '../01-session/edits.js';
import { _liveHearingSeating, _seatingStamp } from '../01-session/live.js';
import { DELAY, PAIRS, mics } from '../01-session/state.js';
import { _spotTarget, hearsOrchestra } from '../model/hearing.js';
import { DELAY_RATES, _channelOf } from '../model/records.js';
import { _ROLE_RES, _roleWords } from '../model/section-words.js';
import { escHtml } from '../model/text.js';
import { _plural, num } from '../model/values.js';
import { _keptRowHtml, _patchRows, _rowMarkup } from './rows.js';

const _DELAY_MAIN_WORDS = _ROLE_RES.main;
const _DELAY_PAIR_WORDS = _ROLE_RES.pair;
const _DELAY_EXCLUDE_WORDS = _roleWords(['outrigger', 'ambience', 'spot']);

// Speed of sound in feet per millisecond at t °C.
function _soundFtPerMs(t) {
  return 3.280839895 * (331.3 + 0.606 * num(t, 20)) / 1000;
}

// The automatic reference: named main microphones, else named pairs, else the two
// lowest channels.
export function _delayAutoRefIds() {
  const byWords = function (re) {
    const out = [];
    for (let i = 0; i < mics.length; i++) {
      const n = String(mics[i].name == null ? '' : mics[i].name);
      if (re.test(n) && !_DELAY_EXCLUDE_WORDS.test(n)) out.push(mics[i].id);
    }
    return out;
  };
  let ids = byWords(_DELAY_MAIN_WORDS);
  if (ids.length) return ids;
  ids = byWords(_DELAY_PAIR_WORDS);
  if (ids.length) return ids;
  // Two lowest channels above 0; equal channels keep the list's order.
  let a = null, b = null;
  for (let i = 0; i < mics.length; i++) {
    const c = _channelOf(mics[i]);
    if (!(c > 0)) continue;
    if (a === null || c < a.c) { b = a; a = { c: c, id: mics[i].id }; }
    else if (b === null || c < b.c) b = { c: c, id: mics[i].id };
  }
  ids = [];
  if (a) ids.push(a.id);
  if (b) ids.push(b.id);
  return ids;
}

// `autoIds`: the automatic reference when the caller has found it already.
function _delayRefIds(autoIds) {
  const ref = (DELAY && Array.isArray(DELAY.ref)) ? DELAY.ref : [];
  if (ref.length) {
    const present = new Set();
    for (let i = 0; i < mics.length; i++) present.add(mics[i].id);
    const kept = ref.filter(function (id) { return present.has(id); });
    if (kept.length) return kept;
  }
  return autoIds || _delayAutoRefIds();
}

export function _delayRefPoint(autoIds) {
  const ids = _delayRefIds(autoIds);
  if (!ids.length) return null;
  const want = new Set(ids);
  let sx = 0, sy = 0, sz = 0, n = 0;
  const names = [], used = [];
  for (let i = 0; i < mics.length; i++) {
    const m = mics[i];
    if (!want.has(m.id)) continue;
    sx += num(m.x, 0); sy += num(m.height, 0); sz += num(m.z, 0); n++;
    used.push(m.id);
    names.push(m.name ? m.name : 'CH ' + m.ch);
  }
  if (!n) return null;
  // `sources`: the seating as the delays read it (_delaySources), once a delay needs it.
  return { x: sx / n, y: sy / n, z: sz / n, ids: used, names: names, idSet: new Set(used), sources: null };
}

// Each player's path to a reference (feet, `toRef`), kept for the last reference asked for and the
// live seating's reading it was worked out on (_liveHearingSeating, read again only when the seating changed).
const _delaySeat = { s: null, refAt: '', toRef: null };

// The seating (`s`) with each player's path to the reference `ref` in feet (`toRef`), read once
// for a reference (a render finds it once for all its rows).
function _delaySources(ref) {
  if (ref.sources) return ref.sources;
  const s = _liveHearingSeating().seating, memo = _delaySeat;
  const at = ref.x + ',' + ref.y + ',' + ref.z;
  if (memo.s !== s || memo.refAt !== at) {
    memo.toRef = new Float64Array(s.n);
    for (let i = 0; i < s.n; i++) {
      const dx = s.x[i] - ref.x, dy = s.y[i] - ref.y, dz = s.z[i] - ref.z;
      memo.toRef[i] = Math.sqrt(dx * dx + dy * dy + dz * dz);
    }
    memo.s = s;
    memo.refAt = at;
  }
  ref.sources = { s, toRef: memo.toRef };
  return ref.sources;
}

// What the delays read besides each microphone's record, as one text: the reference, the
// seating's reading and the pairs. The lists keep a row's markup while it stays the same
// (_rowContext).
export function _delayContext(ref) {
  return ref.x + ',' + ref.y + ',' + ref.z + ',' + ref.ids.join(' ') + '|' + _seatingStamp() + '|' + JSON.stringify(PAIRS);
}

// How much sooner microphone `mic` hears its players than the reference does, in feet of path
// (the mean over its players; see the head of this file), with their title ("orchestra",
// "oboe" …): { lead, of }, or null when it has no players.
function _delayLead(mic, ref) {
  const { s, toRef } = _delaySources(ref);
  if (!s.n) return null;
  let keys = null, of = 'orchestra';
  if (!hearsOrchestra(mic, s)) {
    const t = _spotTarget(mic, s);
    if (t.problem) return null;
    keys = t.keys;
    of = t.title;
  }
  const x = num(mic.x, 0), y = num(mic.height, 0), z = num(mic.z, 0);
  let sum = 0, n = 0;
  for (let i = 0; i < s.n; i++) {
    if (keys && !keys.has(s.part[i])) continue;
    const dx = s.x[i] - x, dy = s.y[i] - y, dz = s.z[i] - z;
    sum += toRef[i] - Math.sqrt(dx * dx + dy * dy + dz * dz);
    n++;
  }
  return n ? { lead: sum / n, of: of } : null;
}

/**
 * DelayResult of one microphone, or null for a reference microphone or without a reference:
 * { ft, ms, samples, after, of } with `ft` the capsule's distance to the reference (feet), `ms` and
 * `samples` the delay to add (never below 0), `after` how many ms after the reference it already
 * hears its players when it needs none (else 0), `of` the title of its players ('' when the
 * capsule's distance stood in for them).
 */
export function micDelay(mic, ref) {
  if (ref === undefined) ref = _delayRefPoint();
  if (!ref || !mic || ref.idSet.has(mic.id)) return null;
  const dx = num(mic.x, 0) - ref.x, dy = num(mic.height, 0) - ref.y, dz = num(mic.z, 0) - ref.z;
  const ft = Math.sqrt(dx * dx + dy * dy + dz * dz);
  const lead = _delayLead(mic, ref);
  const signed = (lead ? lead.lead : ft) / _soundFtPerMs(DELAY.tempC);
  // Later than the reference by less than the lists show (0.005 ms) is in line with it.
  const late = signed <= -0.005;
  const ms = late ? 0 : Math.max(0, signed);
  return { ft: ft, ms: ms, samples: Math.round(ms * DELAY.rate / 1000), after: late ? -signed : 0, of: lead ? lead.of : '' };
}

export function fmtDelay(result, withSamples) {
  if (!result) return '—';
  if (result.after) return _delayAfterText(result);
  let s = _delayMs(result) + ' ms';
  if (withSamples) s += ' · ' + result.samples;
  return s;
}

// What a delay means, as a tooltip: its capsule's distance to the reference; then what it brings
// in line and its samples at the rate, or how late the microphone hears its players already.
export function _delayTip(d) {
  const from = _delayDistLabel(d) + ' from the reference';
  const players = d.of === 'orchestra' ? 'the orchestra' : 'its ' + d.of + ' players';
  if (d.after) return from + '; hears ' + players + ' ' + _msFigure(d.after) + ' ms after it already: no delay';
  const samples = d.samples + ' samples at ' + (DELAY.rate / 1000) + ' kHz';
  return d.of ? from + '; brings ' + players + ' in line with it · ' + samples : from + ' · ' + samples;
}

export function _delayDistLabel(result) {
  if (useMetric) return (result.ft * 0.3048).toFixed(1) + ' m';
  return result.ft.toFixed(1) + '′';
}

export function _delayTempLabel() {
  const t = DELAY.tempC;
  return useMetric ? Math.round(t) + ' °C' : Math.round(9 * t / 5 + 32) + ' °F';
}

function _delayOptionOrder(list) {
  const keyed = list.map(function (m, i) {
    const c = _channelOf(m);
    return { m: m, i: i, c: Number.isFinite(c) ? c : 999 };
  });
  keyed.sort(function (a, b) { return a.c - b.c || a.i - b.i; });
  return keyed.map(function (k) { return k.m; });
}

const _DELAY_OPTION_FIELDS = ['id', 'ch', 'name'];

function _delayOptionHtml(m) {
  const hasCh = m.ch !== '' && m.ch != null;
  return '<option value="' + escHtml(String(m.id)) + '">' +
    escHtml((hasCh ? m.ch + ' ' : '') + (m.name ? m.name : 'Unnamed')) + '</option>';
}

// `autoIds`: the automatic reference when the caller has found it already (each search reads
// every microphone's name).
export function renderDelayControls(autoIds) {
  const sel = document.getElementById('delayRef');
  if (!sel) return;
  const stored = Array.isArray(DELAY.ref) ? DELAY.ref : [];
  const want = stored.length > 1 ? '__multi__' : (stored.length === 1 ? stored[0] : '');
  autoIds = new Set(autoIds || _delayAutoRefIds());
  const autoNames = [];
  for (let i = 0; i < mics.length; i++) {
    if (autoIds.has(mics[i].id)) autoNames.push(mics[i].name ? mics[i].name : 'CH ' + mics[i].ch);
  }
  const html = ['<option value="">' + escHtml('Auto — ' + (autoNames.length ? autoNames.join(' + ') : 'none yet')) + '</option>'];
  const keys = [''];
  if (stored.length > 1) {
    html.push('<option value="__multi__">' + escHtml('Centre of ' + _plural(stored.length, 'mic')) + '</option>');
    keys.push('__multi__');
  }
  let found = want === '' || want === '__multi__';
  const ordered = _delayOptionOrder(mics);
  const rows = _rowMarkup(sel, '');
  for (let i = 0; i < ordered.length; i++) {
    const m = ordered[i];
    if (m.id === want) found = true;
    html.push(_keptRowHtml(rows, m, _DELAY_OPTION_FIELDS, '', _delayOptionHtml));
    keys.push(m.id);
  }
  // Only the options that changed are written: at thousands of microphones a whole new list
  // costs more than the rest of a render.
  _patchRows(sel, keys, html);
  sel.value = found ? want : '';

  const temp = document.getElementById('delayTemp');
  if (temp && document.activeElement !== temp) {
    temp.value = String(Math.round(useMetric ? DELAY.tempC : DELAY.tempC * 9 / 5 + 32));
  }
  const unit = document.getElementById('delayTempUnit');
  if (unit) unit.textContent = useMetric ? '°C' : '°F';
  const rate = document.getElementById('delayRate');
  if (rate) rate.value = String(DELAY.rate);
  const note = document.getElementById('delayNote');
  if (note) {
    const fpm = _soundFtPerMs(DELAY.tempC);
    const speed = useMetric ? Math.round(304.8 * fpm) + ' m/s' : Math.round(1000 * fpm) + ' ft/s';
    note.textContent = 'Delay = (paths from its players to the reference − paths from them to the capsule) ÷ speed of sound (' + speed +
      ' at ' + _delayTempLabel() + '): the orchestra for mains and hall mics, its own section for a spot; with no players, the capsule’s ' +
      'distance to the reference. Add it to the channel to line it up with the mains; a mic already after the reference takes none. ' +
      'Samples at ' + (DELAY.rate / 1000) + ' kHz.';
  }
}

// The reference and the temperature change every delay the lists show; the rate only the samples
// of the input-list table.
function _delayChanged(entry, listsToo) {
  if (entry) _commitEdit(entry, listsToo ? { mics: true } : { table: true });
}

export function setDelayRef(value) {
  if (value === '__multi__') return;
  _delayChanged(changeDelay({ ref: value ? [String(value)] : [] }), true);
}

export function setDelayTemp(text) {
  const t = parseFloat(String(text == null ? '' : text).trim());
  if (!Number.isFinite(t)) return;
  const c = useMetric ? t : (t - 32) * 5 / 9;
  _delayChanged(changeDelay({ tempC: Math.max(-30, Math.min(50, c)) }), true);
}

export function setDelayRate(value) {
  const r = Number(value);
  if (DELAY_RATES.indexOf(r) < 0) return;
  _delayChanged(changeDelay({ rate: r }), false);
}
