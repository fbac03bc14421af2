// The session record: the one writer (`sessionRecordOf`) that turns a session into the stored
// record, and the one reader (`readSessionRecord`) that sanitises a parsed value into a record.
// Autosave, restore, earlier versions, opened files, page files and links all go through them;
// the page puts a record in place of the live session (01-session/session-record.js).

import { standName } from './catalogue.js';
import { sanitizePanelList } from './gobos.js';
import { DEFAULT_OFFSTAGE, ROOM_RANGES, sanitizeBalance, sanitizeOffstage, sanitizeRoom } from './hearing.js';
import { DEFAULT_DYNAMIC, DYNAMICS, sanitizeDynamic } from './instruments.js';
import { DEFAULT_STAGE, MIC_MEMBERS, RECORD_RANGES, micGainRange, SECTIONS_MAX, customSections, _recordsUpTo, sanitizeDelay, sanitizeFormat, sanitizeInstList, sanitizeMicList, sanitizePairs, sanitizePassage, sanitizePassages, sanitizeSectionList, sanitizeStage, sectionsLeftOut } from './records.js';
import { BUILTIN_SECTIONS, sectionTableOf } from './sections.js';
import { sanitizeUnits } from './units.js';
import { clampTo, isObj, hasOwn, plural, num } from './values.js';

export const _SESSION_VERSION = 4;
// The list caps of a session read from outside: microphones, players, gobos.
export const SESSION_CAPS = Object.freeze({ mics: 5000, instruments: 2000, panels: 60 });
// The caps of the device's own autosave read back: the gobos only, so nothing the user made is cut.
export const STORED_CAPS = Object.freeze({ panels: SESSION_CAPS.panels });

/**
 * @typedef {Object} SessionRecord  a sanitised session: the record the model's functions read
 *                                       (as the page's liveSession), ready for `_applySessionRecord`
 * @property {string} name               the name; '' when unnamed (a file keeps it as `session`)
 * @property {Object[]} mics             sanitised microphones
 * @property {Object[]} instruments      sanitised players; empty when the value has none
 * @property {boolean} seated            the value carries a seating of its own: one without (or one
 *                                       an older build wrote, which is not read) keeps the seating
 *                                       of the page it is put on
 * @property {Object[]} sections         the custom sections that came with it ({key, label, color})
 * @property {Object[]} panels           sanitised gobos
 * @property {Object|null} camera        the stored camera as read (sanitised when applied); null keeps the view
 * @property {string} venue              "hall" or "studio"
 * @property {string} units              the units its lengths are written in: "m" or "ft"
 * @property {Object} stage              the stage's size: { w, d } in feet (66 × 46 when the value names none)
 * @property {Object} delay              sanitised delay settings
 * @property {Object} format             the recording format: { rate Hz, bits }
 * @property {string[][]} pairs          stereo pairs of its microphones ([leftId, rightId])
 * @property {Object|null} room          the hall: { volume m³, rt60 s }; null when it has none (no acoustics)
 * @property {Object} balance            the sections' levels moved by hand, dB ({ sectionKey: dB })
 * @property {string} dynamic            the dynamic the hearing model's orchestra plays at ('pp', 'mf' or 'ff')
 * @property {Object} offstage           how offstage players are heard: { lossDb, door } (the default when the value names
 *                                       none; door { x, z } feet on the stage's outline, or null: the edge nearest each player)
 * @property {Object[]} passages         the passages of the plan: [{ name, dynamic, plays, chairs? }] (none: everyone at `dynamic`)
 * @property {string} passage            the chosen passage's name; '' for everyone at `dynamic`
 * @property {Object|null} view          the stage's view it was saved with ({recordingAngle}); null keeps the device's
 * @property {number} savedAt            ms since the epoch; 0 when unknown
 * @property {boolean} older             written by a build before the current version (seating ignored)
 * @property {{mics:number, instruments:number, panels:number}} omitted  entries the caps left out
 * @property {string[]} clamped          each value of the file the reader held within its range or
 *                                       put back to its default, said as the page shows it
 */

// The members of the stored session, in the order the writer writes them: `write` gives a
// member's value from the session record `s` (and the writer's options `o`), undefined leaving it out (a member that holds nothing of its
// own: no room, no pairs, no balance moved, no sections of the user's own). `opt` names the
// writer's option that leaves a member out (`optIn`: written only when that option asks for it);
// `stamp`: the member says when and by which version the record was written, not what the session
// holds. Every form of the session (autosave, earlier versions, data backup, page file, view link)
// is written from this one table.
export const _SESSION_MEMBERS = Object.freeze([
  { key: 'session', write: s => s.name || '' },
  // each stand of the catalogue named as the plan's units name it ("Manfrotto 3.7 m" in metres),
  // since the file is read by people too; either name reads back as the same stand
  { key: 'mics', write: s => s.mics.map(m => (standName(m.stand, s.units === 'm') === m.stand ? m : Object.assign({}, m, { stand: standName(m.stand, s.units === 'm') }))) },
  { key: 'camera', opt: 'camera', write: (s, o) => (typeof o.cameraOf === 'function' ? o.cameraOf() : undefined) },
  { key: 'venue', write: s => s.venue },
  // the units the plan is written in, always: a record without them reads in the device's own
  { key: 'units', write: s => s.units },
  // the stage's size, when not 66 × 46 ft
  { key: 'stage', write: s => (s.stage.w !== DEFAULT_STAGE.w || s.stage.d !== DEFAULT_STAGE.d ? s.stage : undefined) },
  { key: 'room', write: s => s.room || undefined },
  { key: 'panels', write: s => s.panels },
  { key: 'delay', write: s => s.delay },
  { key: 'format', write: s => s.format },
  { key: 'pairs', write: s => (s.pairs.length ? s.pairs : undefined) },
  // true: each pair is [left, right]
  { key: 'pairsOrdered', write: s => (s.pairs.length ? true : undefined) },
  { key: 'balance', write: s => (Object.keys(s.balance).length ? s.balance : undefined) },
  // the dynamic the hearing model's orchestra plays at, when not ff
  { key: 'dynamic', write: s => (s.dynamic !== DEFAULT_DYNAMIC ? s.dynamic : undefined) },
  // how offstage players are heard, when not the default: the loss, and the door when one is set
  { key: 'offstage', write: s => (s.offstage && (s.offstage.lossDb !== DEFAULT_OFFSTAGE.lossDb || s.offstage.door)
    ? Object.assign({ lossDb: s.offstage.lossDb }, s.offstage.door ? { door: { x: s.offstage.door.x, z: s.offstage.door.z } } : {}) : undefined) },
  // the passages recorded, and the one the hearing reads, when there are any
  { key: 'passages', write: s => (s.passages && s.passages.length ? s.passages : undefined) },
  { key: 'passage', write: s => (s.passage ? s.passage : undefined) },
  { key: 'view', opt: 'view', optIn: true, write: (s, o) => (typeof o.viewOf === 'function' ? o.viewOf() : undefined) },
  { key: '_savedAt', opt: 'savedAt', stamp: true, write: (s, o) => (Number.isFinite(o.now) ? o.now : Date.now()) },
  { key: '_v', opt: 'version', stamp: true, write: () => _SESSION_VERSION },
  { key: 'sections', write: s => { const own = customSections(sectionTableOf(s), s.instruments); return own.length ? own : undefined; } },
  // The seating last, so that a full storage can drop it.
  { key: 'instruments', opt: 'instruments', write: s => s.instruments },
]);

/**
 * The stored form of the session record `session` ({ name, mics, venue, units, stage, room, panels,
 * delay, format, pairs, balance, dynamic, offstage, passages, passage, instruments and its section table or sections }): the members of
 * _SESSION_MEMBERS, in its order. The lists are the record's own: serialise the result at once.
 * Options (all default true): camera, savedAt, version, instruments - false leaves that member out;
 * view (default false): true adds the stage's view. What the view holds is given by functions:
 * `cameraOf` and `viewOf` give the camera and the view to write; `now`, the save time (ms).
 */
export function sessionRecordOf(session, opts = {}) {
  const rec = {};
  for (const d of _SESSION_MEMBERS) {
    if (d.opt && (d.optIn ? !opts[d.opt] : opts[d.opt] === false)) continue;
    const v = d.write(session, opts);
    if (v !== undefined) rec[d.key] = v;
  }
  return rec;
}

// How many entries a cap leaves out of a list of n.
export function overCap(n, cap) { return n > cap ? n - cap : 0; }

// What the caps left out of a record, as the tail of a notice ("" when nothing): " · 3 mics and
// 400 players left out (limits 5000 mics, 2000 players)". `caps` are the caps the record was read
// with (default _SESSION_CAPS): the limits named are the microphone and player caps it had, and the
// gobos' cap when it cut. Sections of the user's own past their cap (`sections`, with `moved`, the
// labels of the players that stood in them) are said with where those players went.
export function capNote(omitted, caps = SESSION_CAPS) {
  const o = omitted || {};
  const out = [];
  if (o.mics > 0) out.push(plural(o.mics, 'mic'));
  if (o.instruments > 0) out.push(plural(o.instruments, 'player'));
  if (o.panels > 0) out.push(plural(o.panels, 'gobo'));
  let note = '';
  if (out.length) {
    const limits = [];
    if (caps.mics !== undefined) limits.push(plural(caps.mics, 'mic'));
    if (caps.instruments !== undefined) limits.push(plural(caps.instruments, 'player'));
    if (o.panels > 0) limits.push(plural(caps.panels, 'gobo'));
    note = ' · ' + out.join(' and ').replace(/ and (?=.* and )/, ', ') + ' left out (limit' + (limits.length === 1 ? ' ' : 's ') + limits.join(', ') + ')';
  }
  if (o.sections > 0) note += _sectionsCutNote(o.sections, o.moved || []);
  return note;
}

// " · 37 sections of your own left out (limit 64); their 40 players are now in Strings: Choir ×8,
// Synth and 29 more": the players by label, the commonest first.
function _sectionsCutNote(n, moved) {
  let note = ' · ' + plural(n, 'section') + ' of your own left out (limit ' + SECTIONS_MAX + ')';
  if (!moved.length) return note;
  const counts = new Map();
  for (const label of moved) counts.set(label, (counts.get(label) || 0) + 1);
  const labels = [...counts].sort((a, b) => b[1] - a[1]).map(([label, k]) => label + (k > 1 ? ' ×' + k : ''));
  const shown = labels.slice(0, 3);
  const rest = labels.length - shown.length;
  note += '; their ' + plural(moved.length, 'player') + (moved.length === 1 ? ' is' : ' are') + ' now in ' + BUILTIN_SECTIONS.strings.label + ': ' +
    (rest ? shown.join(', ') + ' and ' + rest + ' more' : shown.join(', ').replace(/, (?=[^,]*$)/, ' and '));
  return note;
}

// A stored or embedded session is worth restoring when it holds anything of the user's:
// microphones, players, gobos or a name.
export function sessionHasContent(rec) {
  if (!isObj(rec)) return false;
  const nonEmpty = k => Array.isArray(rec[k]) && rec[k].length > 0;
  return nonEmpty('mics') || nonEmpty('instruments') || nonEmpty('panels') ||
    (typeof rec.session === 'string' && rec.session.trim() !== '');
}

/** A record's `view` as read from outside: { recordingAngle } or null when it has none. */
export function _sanitizeView(v) {
  return isObj(v) && typeof v.recordingAngle === 'boolean' ? { recordingAngle: v.recordingAngle } : null;
}

/**
 * Sanitises a parsed session value. Returns null when the value is not a session (not a plain
 * object; with `requireContent`, one holding nothing of the user's). The state is not touched.
 * Options:
 *   caps:           list caps, default _SESSION_CAPS; a missing member means no cap on that list
 *   stored:         the value was written by this page's autosave or earlier versions: below the
 *                   current version it comes from an older build and its seating is ignored
 *   requireContent: null unless it holds microphones, players, gobos or a name
 *   players:        the seating that a record without one keeps on the page (it puts the pairs of a file from
 *                   before pairs kept their order in order)
 *   units:          the units of a record that names none ("m" or "ft"; feet unless given): the
 *                   page gives the device's, those its user saw the plan in before plans kept them
 *   source:         what the value came from, as its notices name it: "file" (the default) or
 *                   "reply" (an analysis's answer)
 */
export function readSessionRecord(value, opts = {}) {
  if (!isObj(value)) return null;
  if (opts.requireContent && !sessionHasContent(value)) return null;
  const caps = opts.caps || SESSION_CAPS;
  const cap = k => (caps[k] === undefined ? Infinity : caps[k]);
  const older = !!opts.stored && num(value._v, 0) < _SESSION_VERSION;
  const omitted = { mics: 0, instruments: 0, panels: 0 };
  const sections = sanitizeSectionList(value.sections);
  const sectionsCut = sectionsLeftOut(value, older ? 0 : cap('instruments'));
  if (sectionsCut.sections) Object.assign(omitted, sectionsCut);

  const micsIn = Array.isArray(value.mics) ? value.mics : [];
  omitted.mics = overCap(micsIn.length, cap('mics'));

  // A missing seating (older files, a record written without it) is read as none, and keeps the
  // page's seating when put on the page (`seated` false); an empty list is a stage cleared on purpose.
  const seated = !older && Array.isArray(value.instruments);
  let instruments = [];
  if (seated) {
    instruments = sanitizeInstList(value.instruments, cap('instruments'), sections);
    omitted.instruments = overCap(value.instruments.length, cap('instruments'));
  }

  const panels = sanitizePanelList(value.panels, Infinity);
  omitted.panels = overCap(panels.length, cap('panels'));

  let name = typeof value.session === 'string' ? value.session : '';
  if (name === 'Untitled Session') name = '';

  const micList = sanitizeMicList(micsIn, cap('mics'));
  const passages = sanitizePassages(value.passages);
  const stage = sanitizeStage(value.stage);
  return {
    name,
    mics: micList,
    instruments,
    seated,
    sections,
    panels: panels.slice(0, cap('panels')),
    camera: hasOwn(value, 'camera') && value.camera !== undefined && value.camera !== null ? _cameraMembers(value.camera) : null,
    venue: value.venue === 'studio' ? 'studio' : 'hall',
    units: sanitizeUnits(value.units, opts.units),
    stage,
    delay: sanitizeDelay(value.delay),
    format: sanitizeFormat(value.format, value.delay),
    // Files from before pairs kept their order are put in order once, and written so.
    pairs: sanitizePairs(value.pairs, micList, value.pairsOrdered === true ? null : { players: seated ? instruments : opts.players || [] }),
    room: sanitizeRoom(value.room),
    balance: sanitizeBalance(value.balance),
    dynamic: sanitizeDynamic(value.dynamic),
    offstage: sanitizeOffstage(value.offstage, stage),
    passages,
    passage: sanitizePassage(value.passage, passages),
    view: _sanitizeView(value.view),
    savedAt: clampTo(num(value._savedAt, 0), 0, 8.64e15),   // the last date a Date can hold
    older,
    omitted,
    clamped: _clampedValues(value, _recordsUpTo(micsIn, cap('mics')), micList, stage, opts.source === 'reply' ? 'reply' : 'file',
      seated ? _recordsUpTo(value.instruments, cap('instruments')) : [], instruments),
  };
}

// A figure of a file as the notices write it: as the file gives it ("1e308", "-1", "abc").
function _figure(v) {
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return v.trim();
  return typeof v === 'number' ? String(v).replace('e+', 'e') : JSON.stringify(v);
}

// What the reader kept of a figure the file gives (`raw`, read as `kept`) beyond `range`, said as
// "the file's stage width 1e308 ft is more than 200 ft; kept 200 ft"; or, `blank` given, of a
// figure that is no number or none above 0: "… -1 ft is no size; kept 66 ft". '' when it kept it.
function _clampNote(whose, what, raw, kept, range, unit, blank) {
  const u = unit ? ' ' + unit : '';
  const n = typeof raw === 'number' ? raw : typeof raw === 'string' && raw.trim() !== '' ? Number(raw) : NaN;
  if (Number.isFinite(n) && n >= range[0] && n <= range[1]) return '';
  let why;
  if (Number.isFinite(n) && (!blank || n > 0)) why = n > range[1] ? 'is more than ' + range[1] + u : 'is less than ' + range[0] + u;
  else if (blank) why = 'is no size above 0';
  else return '';
  return whose + what + ' ' + _figure(raw) + u + ' ' + why + '; kept ' + kept + u;
}

// The number members of a microphone that the notices name, with their words and units.
const _MIC_CLAMP_WORDS = Object.freeze({ ch: ['channel', ''], gain: ['gain', 'dB'], pad: ['pad', 'dB'], hpf: ['high-pass', 'Hz'],
  x: ['position across', 'ft'], z: ['depth', 'ft'], height: ['height', 'ft'] });
// Those members in the record's order, each with its words.
const _MIC_CLAMPED = MIC_MEMBERS.filter(d => _MIC_CLAMP_WORDS[d.name]).map(d => [d, _MIC_CLAMP_WORDS[d.name]]);

/**
 * Each value of the parsed session `value` that the reader held within its range or put back to
 * its default (see SessionRecord.clamped): the stage's size, the dynamic, the hall's acoustics, the
 * air temperature and the sample rate, the players' risers (`rawPlayers`, the records read, beside
 * `players`, as the sanitiser gave them back) and the figures of the microphones (`raw`, the
 * records read, beside `mics`).
 */
function _clampedValues(value, raw, mics, stage, source, rawPlayers, players) {
  const out = [];
  const whose = 'the ' + source + '\u2019s ';
  const say = t => { if (t) out.push(t); };
  const given = (o, k) => isObj(o) && hasOwn(o, k) && o[k] !== null && o[k] !== undefined;
  for (const [k, what] of [['w', 'stage width'], ['d', 'stage depth']]) {
    if (given(value.stage, k)) say(_clampNote(whose, what, value.stage[k], stage[k], RECORD_RANGES.stage, 'ft', true));
  }
  if (given(value, 'dynamic') && !DYNAMICS.includes(value.dynamic)) {
    say(whose + 'dynamic ' + _figure(value.dynamic) + ' is none of ' + DYNAMICS.join(', ') + '; kept ' + DEFAULT_DYNAMIC);
  }
  if (isObj(value.room)) {
    const room = sanitizeRoom(value.room);
    if (!room) say(whose + 'hall acoustics (' + _figure(value.room.volume) + ' m³, ' + _figure(value.room.rt60) + ' s) are no room; kept none');
    else {
      say(_clampNote(whose, 'hall volume', value.room.volume, room.volume, ROOM_RANGES.volume, 'm³'));
      say(_clampNote(whose, 'reverberation time', value.room.rt60, room.rt60, ROOM_RANGES.rt60, 's'));
    }
  }
  // The offstage door: a point that is none is the nearest edge; one off the stage's outline is held on it.
  if (isObj(value.offstage) && given(value.offstage, 'door')) {
    const typed = value.offstage.door, door = sanitizeOffstage(value.offstage, stage).door;
    const at = p => p.x + ' ft, ' + p.z + ' ft';
    const said = _figure(typed);
    if (!door) say(whose + 'offstage door ' + (said.length > 40 ? said.slice(0, 40) + '…' : said) + ' is no point; kept the stage’s edge nearest each offstage player');
    else if (Math.abs(typed.x - door.x) > 0.005 || Math.abs(typed.z - door.z) > 0.005) say(whose + 'offstage door ' + at(typed) + ' is not on the stage’s edge; held at ' + at(door));
  }
  if (isObj(value.delay)) {
    const delay = sanitizeDelay(value.delay);
    if (given(value.delay, 'tempC')) say(_clampNote(whose, 'air temperature', value.delay.tempC, delay.tempC, [-30, 50], '°C'));
  }
  // The sample rate: the format's, or an older file's in its delay settings.
  const rateIn = isObj(value.format) && given(value.format, 'rate') ? value.format.rate
    : isObj(value.delay) && given(value.delay, 'rate') ? value.delay.rate : undefined;
  if (rateIn !== undefined) {
    const rate = sanitizeFormat(value.format, value.delay).rate;
    if (rate !== rateIn) say(whose + 'sample rate ' + _figure(rateIn) + ' Hz is none of the rates; kept ' + rate + ' Hz');
  }
  // A riser, gallery or organ loft higher than the stage takes is held, and said with its player.
  rawPlayers.forEach((r, i) => {
    const p = players[i];
    if (!p || !p.riser || !isObj(r.riser)) return;
    const h = num(r.riser.h, 0);
    if (h > RECORD_RANGES.riserHeight[1]) out.push((p.label || 'a player') + ': ' + _clampNote(whose, 'riser height', r.riser.h, p.riser.h, RECORD_RANGES.riserHeight, 'ft'));
  });
  raw.forEach((r, i) => {
    const m = mics[i];
    if (!m) return;
    for (const [d, words] of _MIC_CLAMPED) {
      // A number the sanitiser kept as it was is within its range: nothing to say.
      const v = r[d.name];
      if ((typeof v === 'number' && v === m[d.name]) || !given(r, d.name) || v === '') continue;
      // A gain is held within its preamp's range, which the notice names.
      const gain = d.name === 'gain' ? micGainRange(m) : null;
      const t = _clampNote(whose, words[0], v, m[d.name], gain ? gain.range : d.range, words[1]);
      if (t) out.push((_hasText(m.ch) ? 'CH' + m.ch + ' ' : '') + (m.name || 'a mic') + ': ' + t + (gain && gain.preamp ? ' (' + gain.words + ')' : ''));
    }
  });
  return out;
}

function _hasText(v) { return v !== '' && v !== null && v !== undefined; }

/**
 * What a record's reader held or put back, as the tail of a notice ("" when nothing): " · the
 * file's stage width 1e308 ft is more than 200 ft; kept 200 ft · …", at most `most` of them and
 * how many more.
 */
export function clampedNote(clamped, most = 4) {
  const list = clamped || [];
  if (!list.length) return '';
  const shown = list.slice(0, most).map(t => ' · ' + t).join('');
  return shown + (list.length > most ? ' · and ' + (list.length - most) + ' more' : '');
}

/** The tail of the notice of a record read from a file: what the caps left out and what the reader held (see _capNote, _clampedNote). */
export function readNote(rec, caps) {
  return capNote(rec.omitted, caps) + clampedNote(rec.clamped);
}

// A stored camera's own members that the view reads, as plain values; nothing nested.
function _cameraMembers(c) {
  if (!isObj(c)) return typeof c === 'object' ? {} : c;
  const out = {};
  for (const k of ['azimuth', 'elevation', 'zoom', 'vw', 'vh']) {
    if (hasOwn(c, k) && (c[k] === null || typeof c[k] !== 'object')) out[k] = c[k];
  }
  return out;
}
