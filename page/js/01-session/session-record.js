// The session record: the one writer (`_sessionRecord`) that turns the live state into the stored
// record, the one reader (`_readSessionRecord`) that sanitises a parsed value into a record without
// touching the state, and `_applySessionRecord`, which puts such a record on the page. Autosave,
// restore, earlier versions, opened files, page files and links all go through these three.

import { DEFAULT_DYNAMIC, _sanitizeBalance, _sanitizeDynamic, _sanitizeRoom } from './acoustics.js';
import { _sessionHasContent } from './autosave.js';
import { _commitEdit, _viewCamera, setSelection } from './edit.js';
import { _sanitizePanelList } from './gobos.js';
import { _SECTIONS_MAX, _clampTo, _copies, _customSections, _isObj, _own, _plural, _putSection, _sanitizeDelay, _sanitizeInstList, _sanitizeMicList, _sanitizePairs, _sanitizeSectionList, _sanitizeStage, _sectionsLeftOut, num } from './records.js';
import { INSTRUMENTS, INST_SECTIONS } from './sections.js';
import { BALANCE, DEFAULT_STAGE, DELAY, DYNAMIC, PAIRS, PANELS, ROOM, SESSION_NAME, STAGE, VENUE, _putVenue, _viewOnly, mics, setBalance, setDelay, setDynamic, setMics, setMultiSelection, setPairs, setPanels, setResetPoint, setRoom, setSessionName, setStage } from './state.js';
import { _clearUndoHistory, _setSeating } from './undo.js';
import { _sanitizeView, _viewRecord, setRecordingAngleShown } from './views.js';

export const _SESSION_VERSION = 4;
// The list caps of a session read from outside: microphones, players, gobos.
export const _SESSION_CAPS = Object.freeze({ mics: 5000, instruments: 2000, panels: 60 });
// The caps of the device's own autosave read back: the gobos only, so nothing the user made is cut.
export const _STORED_CAPS = Object.freeze({ panels: _SESSION_CAPS.panels });

/**
 * @typedef {Object} SessionRecord  a sanitised session, ready for `_applySessionRecord`
 * @property {string} session            the name; '' when unnamed
 * @property {Object[]} mics             sanitised microphones
 * @property {Object[]|null} instruments sanitised players; null keeps the current seating
 * @property {Object[]} sections         the custom sections that came with it ({key, label, color})
 * @property {Object[]} panels           sanitised gobos
 * @property {Object|null} camera        the stored camera as read (sanitised when applied); null keeps the view
 * @property {string} venue              "hall" or "studio"
 * @property {Object} stage              the stage's size: { w, d } in feet (66 × 46 when the value names none)
 * @property {Object} delay              sanitised delay settings
 * @property {string[][]} pairs          stereo pairs of its microphones ([leftId, rightId])
 * @property {Object|null} room          the hall: { volume m³, rt60 s }; null when it has none (no acoustics)
 * @property {Object} balance            the sections' levels moved by hand, dB ({ sectionKey: dB })
 * @property {string} dynamic            the dynamic the hearing model's orchestra plays at ('pp', 'mf' or 'ff')
 * @property {Object|null} view          the stage's view it was saved with ({recordingAngle}); null keeps the device's
 * @property {number} savedAt            ms since the epoch; 0 when unknown
 * @property {boolean} older             written by a build before the current version (seating ignored)
 * @property {{mics:number, instruments:number, panels:number}} omitted  entries the caps left out
 */

// The members of the stored session, in the order the writer writes them: `write` gives a
// member's value from the live state, undefined leaving it out (a member that holds nothing of its
// own: no room, no pairs, no balance moved, no sections of the user's own). `opt` names the
// writer's option that leaves a member out (`optIn`: written only when that option asks for it);
// `stamp`: the member says when and by which version the record was written, not what the session
// holds. Every form of the session (autosave, earlier versions, data backup, page file, view link)
// is written from this one table.
export const _SESSION_MEMBERS = Object.freeze([
  { key: 'session', write: () => SESSION_NAME },
  { key: 'mics', write: () => mics },
  { key: 'camera', opt: 'camera', write: () => _viewCamera() },
  { key: 'venue', write: () => VENUE },
  // the stage's size, when not 66 × 46 ft
  { key: 'stage', write: () => (STAGE.w !== DEFAULT_STAGE.w || STAGE.d !== DEFAULT_STAGE.d ? STAGE : undefined) },
  { key: 'room', write: () => ROOM || undefined },
  { key: 'panels', write: () => PANELS },
  { key: 'delay', write: () => DELAY },
  { key: 'pairs', write: () => (PAIRS.length ? PAIRS : undefined) },
  // true: each pair is [left, right]
  { key: 'pairsOrdered', write: () => (PAIRS.length ? true : undefined) },
  { key: 'balance', write: () => (Object.keys(BALANCE).length ? BALANCE : undefined) },
  // the dynamic the hearing model's orchestra plays at, when not ff
  { key: 'dynamic', write: () => (DYNAMIC !== DEFAULT_DYNAMIC ? DYNAMIC : undefined) },
  { key: 'view', opt: 'view', optIn: true, write: () => _viewRecord() },
  { key: '_savedAt', opt: 'savedAt', stamp: true, write: () => Date.now() },
  { key: '_v', opt: 'version', stamp: true, write: () => _SESSION_VERSION },
  { key: 'sections', write: () => { const s = _customSections(INST_SECTIONS, INSTRUMENTS); return s.length ? s : undefined; } },
  // The seating last, so that a full storage can drop it.
  { key: 'instruments', opt: 'instruments', write: () => INSTRUMENTS },
]);

/**
 * The stored form of the live session: the members of _SESSION_MEMBERS, in its order.
 * The lists are the live ones: serialise the record at once, or use _currentSessionJson.
 * Options (all default true): camera, savedAt, version, instruments - false leaves that member out;
 * view (default false): true adds the stage's view, for the records that leave the device.
 */
export function _sessionRecord(opts = {}) {
  const rec = {};
  for (const d of _SESSION_MEMBERS) {
    if (d.opt && (d.optIn ? !opts[d.opt] : opts[d.opt] === false)) continue;
    const v = d.write();
    if (v !== undefined) rec[d.key] = v;
  }
  return rec;
}

/**
 * The session record (`opts` as _sessionRecord's) in the order of a file form of its own: the
 * members named in `first` lead in that order, those in `last` close it, and every other member
 * the writer writes stands between them in the writer's order, so that such a form never leaves
 * a member of the session out.
 */
export function _sessionRecordOrdered(opts, first, last = []) {
  const r = _sessionRecord(opts);
  const rec = {};
  const put = k => { if (_own(r, k)) rec[k] = r[k]; };
  first.forEach(put);
  for (const k of Object.keys(r)) if (first.indexOf(k) < 0 && last.indexOf(k) < 0) rec[k] = r[k];
  last.forEach(put);
  return rec;
}

// A view link's payload: the session record without camera or save time, in the link's order
// (the seating and the version last). The shared plot and the plot sent to the browser to print
// are both made of it.
export function _viewPayload() {
  return _sessionRecordOrdered({ camera: false, savedAt: false, view: true }, ['session', 'mics', 'venue', 'panels', 'delay'], ['instruments', '_v']);
}

// The live session as compact JSON text (the form kept among the earlier versions).
export function _currentSessionJson() {
  return JSON.stringify(_sessionRecord());
}

// How many entries a cap leaves out of a list of n.
export function _overCap(n, cap) { return n > cap ? n - cap : 0; }

// What the caps left out of a record, as the tail of a notice ("" when nothing): " · 3 mics and
// 400 players left out (limits 5000 mics, 2000 players)". `caps` are the caps the record was read
// with (default _SESSION_CAPS): the limits named are the microphone and player caps it had, and the
// gobos' cap when it cut. Sections of the user's own past their cap (`sections`, with `moved`, the
// labels of the players that stood in them) are said with where those players went.
export function _capNote(omitted, caps = _SESSION_CAPS) {
  const o = omitted || {};
  const out = [];
  if (o.mics > 0) out.push(_plural(o.mics, 'mic'));
  if (o.instruments > 0) out.push(_plural(o.instruments, 'player'));
  if (o.panels > 0) out.push(_plural(o.panels, 'gobo'));
  let note = '';
  if (out.length) {
    const limits = [];
    if (caps.mics !== undefined) limits.push(_plural(caps.mics, 'mic'));
    if (caps.instruments !== undefined) limits.push(_plural(caps.instruments, 'player'));
    if (o.panels > 0) limits.push(_plural(caps.panels, 'gobo'));
    note = ' · ' + out.join(' and ').replace(/ and (?=.* and )/, ', ') + ' left out (limit' + (limits.length === 1 ? ' ' : 's ') + limits.join(', ') + ')';
  }
  if (o.sections > 0) note += _sectionsCutNote(o.sections, o.moved || []);
  return note;
}

// " · 37 sections of your own left out (limit 64); their 40 players are now in Strings: Choir ×8,
// Synth and 29 more": the players by label, the commonest first.
function _sectionsCutNote(n, moved) {
  let note = ' · ' + _plural(n, 'section') + ' of your own left out (limit ' + _SECTIONS_MAX + ')';
  if (!moved.length) return note;
  const counts = new Map();
  for (const label of moved) counts.set(label, (counts.get(label) || 0) + 1);
  const labels = [...counts].sort((a, b) => b[1] - a[1]).map(([label, k]) => label + (k > 1 ? ' ×' + k : ''));
  const shown = labels.slice(0, 3);
  const rest = labels.length - shown.length;
  note += '; their ' + _plural(moved.length, 'player') + (moved.length === 1 ? ' is' : ' are') + ' now in ' + INST_SECTIONS.strings.label + ': ' +
    (rest ? shown.join(', ') + ' and ' + rest + ' more' : shown.join(', ').replace(/, (?=[^,]*$)/, ' and '));
  return note;
}

/**
 * Sanitises a parsed session value. Returns null when the value is not a session (not a plain
 * object; with `requireContent`, one holding nothing of the user's). The state is not touched.
 * Options:
 *   caps:           list caps, default _SESSION_CAPS; a missing member means no cap on that list
 *   stored:         the value was written by this page's autosave or earlier versions: below the
 *                   current version it comes from an older build and its seating is ignored
 *   requireContent: null unless it holds microphones, players, gobos or a name
 */
export function _readSessionRecord(value, opts = {}) {
  if (!_isObj(value)) return null;
  if (opts.requireContent && !_sessionHasContent(value)) return null;
  const caps = opts.caps || _SESSION_CAPS;
  const cap = k => (caps[k] === undefined ? Infinity : caps[k]);
  const older = !!opts.stored && num(value._v, 0) < _SESSION_VERSION;
  const omitted = { mics: 0, instruments: 0, panels: 0 };
  const sections = _sanitizeSectionList(value.sections);
  const sectionsCut = _sectionsLeftOut(value, older ? 0 : cap('instruments'));
  if (sectionsCut.sections) Object.assign(omitted, sectionsCut);

  const micsIn = Array.isArray(value.mics) ? value.mics : [];
  omitted.mics = _overCap(micsIn.length, cap('mics'));

  // A missing seating (older files, a record written without it) keeps the current one; an empty
  // list is a stage cleared on purpose.
  let instruments = null;
  if (!older && Array.isArray(value.instruments)) {
    instruments = _sanitizeInstList(value.instruments, cap('instruments'), sections);
    omitted.instruments = _overCap(value.instruments.length, cap('instruments'));
  }

  const panels = _sanitizePanelList(value.panels, Infinity);
  omitted.panels = _overCap(panels.length, cap('panels'));

  let name = typeof value.session === 'string' ? value.session : '';
  if (name === 'Untitled Session') name = '';

  const micList = _sanitizeMicList(micsIn, cap('mics'));
  return {
    session: name,
    mics: micList,
    instruments,
    sections,
    panels: panels.slice(0, cap('panels')),
    camera: _own(value, 'camera') && value.camera !== undefined && value.camera !== null ? _cameraMembers(value.camera) : null,
    venue: value.venue === 'studio' ? 'studio' : 'hall',
    stage: _sanitizeStage(value.stage),
    delay: _sanitizeDelay(value.delay),
    // Files from before pairs kept their order are put in order once, and written so.
    pairs: _sanitizePairs(value.pairs, micList, value.pairsOrdered === true ? null : { players: instruments || INSTRUMENTS }),
    room: _sanitizeRoom(value.room),
    balance: _sanitizeBalance(value.balance),
    dynamic: _sanitizeDynamic(value.dynamic),
    view: _sanitizeView(value.view),
    savedAt: _clampTo(num(value._savedAt, 0), 0, 8.64e15),   // the last date a Date can hold
    older,
    omitted,
  };
}

// A stored camera's own members that the view reads, as plain values; nothing nested.
function _cameraMembers(c) {
  if (!_isObj(c)) return typeof c === 'object' ? {} : c;
  const out = {};
  for (const k of ['azimuth', 'elevation', 'zoom', 'vw', 'vh']) {
    if (_own(c, k) && (c[k] === null || typeof c[k] !== 'object')) out[k] = c[k];
  }
  return out;
}

/**
 * Replaces the live session by a record from _readSessionRecord: microphones and their reset
 * point, the seating (unless the record keeps it) and its reset point, name, room kind, stage, gobos, delay
 * settings, the hall's acoustics, balance and dynamic, camera and the view it carries (kept as the device's
 * preference, but for a shared plot in view-only mode); the selection is cleared, every list
 * re-rendered, the stage redrawn and
 * the autosave scheduled; the custom sections it brings join the section table. The undo history
 * starts afresh with it (the session it replaces is kept among the earlier versions by the caller).
 * Options:
 *   keepEmptyName: an empty name leaves the session's name as it is (the device's own autosave)
 */
export function _applySessionRecord(record, opts = {}) {
  const parts = _putSessionRecord(record, opts);
  _clearUndoHistory();
  // No undo entry: the history starts afresh with the session put on the page.
  _commitEdit(null, parts);
}

// Puts a record from _readSessionRecord in place of the live session (see _applySessionRecord),
// without touching the history; gives what the screen shows again.
export function _putSessionRecord(record, opts = {}) {
  for (const s of record.sections || []) _putSection(s.key, { color: s.color, label: s.label });
  setMics(_copies(record.mics));
  setResetPoint({ mics: _copies(mics) });
  if (record.instruments) _setSeating(record.instruments);
  if (record.session !== '' || !opts.keepEmptyName) setSessionName(record.session);
  _putVenue(record.venue);
  setStage(_sanitizeStage(record.stage));
  setPanels(_copies(record.panels));
  setDelay(_sanitizeDelay(record.delay));
  setPairs(_sanitizePairs(record.pairs, mics));
  setRoom(_sanitizeRoom(record.room));
  setBalance(_sanitizeBalance(record.balance));
  setDynamic(_sanitizeDynamic(record.dynamic));
  if (record.view) setRecordingAngleShown(record.view.recordingAngle, !_viewOnly);
  setSelection({ mic: null, chair: null, panel: null });
  setMultiSelection({ mics: [], chairs: [] });
  return { units: true, stage: true, camera: record.camera, selection: true, mics: true, seating: true, resetPoint: true, name: true };
}

// The live session as a record of _readSessionRecord's form, of copies: what puts it back as it
// stands now (the session an opened file replaces, for Undo). Made the way a saved file is written
// and read back, so that it carries every member of the session and nothing the lists share.
export function _liveSessionRecord() {
  return _readSessionRecord(JSON.parse(JSON.stringify(_sessionRecord({ view: true }))), { caps: {} });
}
