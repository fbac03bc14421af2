// The live session and its record: `_sessionRecord` writes the live session through the model's one
// writer, `_readSessionRecord` reads a parsed value through the model's one reader (a record without
// a seating keeps the live one), and `_applySessionRecord` puts such a record on the page. Autosave,
// restore, earlier versions, opened files, page files and links all go through these.

import { deviceUnits } from '../00-base/units.js';
import { copies } from '../model/records.js';
import { readSessionRecord, sessionRecordOf } from '../model/session-record.js';
import { hasOwn } from '../model/values.js';
import { services } from './slots.js';
import { liveSession } from './live.js';
import { INSTRUMENTS, putSection, _setSeating } from './sections.js';
import { mics, _putVenue, setBalance, setDelay, setDynamic, setFormat, setMics, setMultiSelection, setOffstage, setPairs, setPanels, setPassages, setResetPoint, setRoom, setSelection, setSessionName, setStage, setUnits, viewOnly } from './state.js';
import { _viewRecord, setRecordingAngleShown } from './views.js';

/**
 * The stored form of the live session (see sessionRecordOf): the lists are the live ones, so
 * serialise the record at once, or use _currentSessionJson. Options as sessionRecordOf's.
 */
export function _sessionRecord(opts = {}) {
  return sessionRecordOf(liveSession(),
    Object.assign({}, opts, { cameraOf: () => services().camera(), viewOf: _viewRecord }));
}

/**
 * A parsed session value read as a record (see readSessionRecord); one without a seating keeps the
 * live one when put on the page. One without units is read in the device's: a plan saved before plans kept their units
 * was shown in those of the device it is opened on, and a file from elsewhere reads in the units
 * its reader works in, where its figures are read without a second thought.
 */
export function readLiveSessionRecord(value, opts = {}) {
  return readSessionRecord(value, Object.assign({ players: INSTRUMENTS, units: deviceUnits() }, opts));
}

/**
 * The session record (`opts` as _sessionRecord's) in the order of a file form of its own: the
 * members named in `first` lead in that order, those in `last` close it, and every other member
 * the writer writes stands between them in the writer's order, so that such a form never leaves
 * a member of the session out.
 */
export function sessionRecordOrdered(opts, first, last = []) {
  const r = _sessionRecord(opts);
  const rec = {};
  const put = k => { if (hasOwn(r, k)) rec[k] = r[k]; };
  first.forEach(put);
  for (const k of Object.keys(r)) if (first.indexOf(k) < 0 && last.indexOf(k) < 0) rec[k] = r[k];
  last.forEach(put);
  return rec;
}

// A view link's payload: the session record without camera or save time, in the link's order
// (the seating and the version last). The shared plot and the plot sent to the browser to print
// are both made of it.
export function viewPayload() {
  return sessionRecordOrdered({ camera: false, savedAt: false, view: true }, ['session', 'mics', 'venue', 'panels', 'delay'], ['instruments', '_v']);
}

// The live session as compact JSON text (the form kept among the earlier versions).
export function currentSessionJson() {
  return JSON.stringify(_sessionRecord());
}


// Puts a record from _readSessionRecord in place of the live session (see _applySessionRecord),
// without touching the history; gives what the screen shows again. The reader sanitised every
// value: they go into the state as they are (the lists as copies, which the state freezes).
export function _putSessionRecord(record, opts = {}) {
  for (const s of record.sections) putSection(s.key, { color: s.color, label: s.label });
  setMics(copies(record.mics));
  setResetPoint({ mics: copies(mics) });
  if (record.seated) _setSeating(record.instruments);
  if (record.name !== '' || !opts.keepEmptyName) setSessionName(record.name);
  _putVenue(record.venue);
  setUnits(record.units);
  setStage(record.stage);
  setPanels(copies(record.panels));
  setDelay(record.delay);
  setFormat(record.format);
  setPairs(record.pairs);
  setRoom(record.room);
  setBalance(record.balance);
  setDynamic(record.dynamic);
  setOffstage(record.offstage);
  setPassages(record.passages, record.passage);
  if (record.view) setRecordingAngleShown(record.view.recordingAngle, !viewOnly);
  setSelection({ mic: null, chair: null, panel: null, editing: null });
  setMultiSelection({ mics: [], chairs: [] });
  return { units: true, stage: true, camera: record.camera, selection: true, mics: true, seating: true, resetPoint: true, name: true };
}

// The live session as a record of _readSessionRecord's form, of copies: what puts it back as it
// stands now (the session an opened file replaces, for Undo). Made the way a saved file is written
// and read back, so that it carries every member of the session and nothing the lists share.
export function _liveSessionRecord() {
  return readLiveSessionRecord(JSON.parse(JSON.stringify(_sessionRecord({ view: true }))), { caps: {} });
}
