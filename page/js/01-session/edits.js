// The user's edits of the session, as commands: each changes the state through its owner's
// functions and gives the undo entry that takes it back (null when nothing changed), for the
// caller to hand to `commitEdit`, which shows what the entry changed. An edit made here cannot
// forget its entry; undo.js applies the entries in both directions.

import { sanitizeBalance, sanitizeOffstage, sanitizeRoom } from '../model/hearing.js';
import { sanitizeDynamic } from '../model/instruments.js';
import { copies, recordCopy, withoutEditedGuesses, copyPairs, sanitizeDelay, sanitizeFormat, sanitizePassage, sanitizePassages, sanitizeStage } from '../model/records.js';
import { sanitizeUnits } from '../model/units.js';
import { commitEdit, applyEdit } from './commit.js';
import { INSTRUMENTS, removeChair, replaceChair, _setSeating } from './sections.js';
import { _liveSessionRecord, _putSessionRecord } from './session-record.js';
import { appendMic, BALANCE, DELAY, DYNAMIC, FORMAT, mics, OFFSTAGE, PAIRS, PANELS, PASSAGE, PASSAGES, _putAcoustics, _putVenue, replaceMic, replacePanel, ROOM, SESSION_NAME, setDelay, setFormat, setMics, setPairs, setPanels, setSelection, setSessionName, setStage, setUnits, STAGE, UNITS, VENUE } from './state.js';
import { _putItemsAt } from './undo.js';

/**
 * The time-alignment settings: the members of `changes` (ref, tempC) replace those of DELAY,
 * sanitised. Entry "delay".
 */
export function changeDelay(changes) {
  const before = DELAY;
  const after = sanitizeDelay(Object.assign({}, before, changes));
  if (JSON.stringify(after) === JSON.stringify(before)) return null;
  setDelay(after);
  return { type: 'delay', before: sanitizeDelay(before), after: sanitizeDelay(after) };
}

/**
 * The recording format: the members of `changes` (rate, bits) replace those of FORMAT, sanitised
 * (one left undefined stays). Entry "format"; null when the format stays as it is.
 */
export function changeFormat({ rate = FORMAT.rate, bits = FORMAT.bits }) {
  const before = FORMAT;
  const after = sanitizeFormat({ rate, bits });
  if (after.rate === before.rate && after.bits === before.bits) return null;
  setFormat(after);
  return { type: 'format', before: { rate: before.rate, bits: before.bits }, after };
}

/** The units the plan is written in: "m" or "ft". Entry "units"; null when they stay as they are. */
export function changeUnits(units) {
  const before = UNITS;
  setUnits(sanitizeUnits(units, before));
  return UNITS === before ? null : { type: 'units', before, after: UNITS };
}

/**
 * The hall's acoustics, the sections' balance, the dynamic the orchestra plays at, how offstage
 * players are heard and the passages: each of `room` ({ volume, rt60 } or null), `balance`,
 * `dynamic` ('pp', 'mf' or 'ff'), `offstage` ({ lossDb, door }, a member it leaves out kept as it is), `passages` ([{ name, dynamic, plays, chairs? }])
 * and `passage` (the chosen one's name) sanitised, undefined keeping it as it is. Entry
 * "acoustics" named `label`; null when none changes.
 */
export function changeAcoustics({ room, balance, dynamic, offstage, passages, passage }, label) {
  const before = { room: ROOM, balance: BALANCE, dynamic: DYNAMIC, offstage: OFFSTAGE, passages: PASSAGES, passage: PASSAGE };
  const list = passages === undefined ? PASSAGES : sanitizePassages(passages);
  const after = {
    room: room === undefined ? ROOM : sanitizeRoom(room),
    balance: balance === undefined ? BALANCE : sanitizeBalance(balance),
    dynamic: dynamic === undefined ? DYNAMIC : sanitizeDynamic(dynamic),
    offstage: offstage === undefined ? OFFSTAGE : sanitizeOffstage(Object.assign({}, OFFSTAGE, offstage)),
    passages: list,
    passage: sanitizePassage(passage === undefined ? PASSAGE : passage, list),
  };
  if (JSON.stringify(before) === JSON.stringify(after)) return null;
  _putAcoustics(after);
  return { type: 'acoustics', before, after, label: label || 'hall acoustics' };
}

/**
 * The stage's width and depth: `stage` ({ w, d } feet) sanitised. Entry "stage"; null when the
 * stage stays as it is.
 */
export function changeStage(stage) {
  const before = { w: STAGE.w, d: STAGE.d }, after = sanitizeStage(stage);
  if (before.w === after.w && before.d === after.d) return null;
  setStage(after);
  return { type: 'stage', before, after: { w: after.w, d: after.d } };
}

/**
 * The stage set as a part of another edit (a hall): given as the change that edit's undo entry
 * carries (`entry.stage`, put back with it), or null when the stage stays.
 */
export function changeStageWithin(stage) {
  const e = changeStage(stage);
  return e ? { before: e.before, after: e.after } : null;
}

/** The seating replaced by copies of `list`. Entry "layout-set" named `label`. */
export function changeSeating(label, list) {
  const before = copies(INSTRUMENTS);
  _setSeating(list);
  return { type: 'layout-set', label, before, after: copies(INSTRUMENTS) };
}

/**
 * The microphones replaced by `list` (kept, not copied), and with them the stereo pairs by
 * `pairs` when given (else the pairs whose microphones have gone dissolve with the edit). The
 * microphone selection and the edit form end, unless `keepSelection` (microphones only added).
 * Entry "mics-set" named `label`.
 */
export function changeMics(label, list, pairs, keepSelection = false) {
  const entry = { type: 'mics-set', label, before: copies(mics), after: copies(list) };
  if (pairs) {
    entry.pairs = { before: copyPairs(PAIRS), after: copyPairs(pairs) };
    setPairs(pairs);
  }
  setMics(list);
  if (!keepSelection) setSelection({ mic: null, editing: null });
  return entry;
}

/**
 * The room kind the user chose: "studio", else "hall". Entry "venue"; null when the room stays as
 * it is.
 */
export function changeVenue(value) {
  const before = VENUE;
  _putVenue(value);
  return VENUE === before ? null : { type: 'venue', before, after: VENUE };
}

/**
 * The room kind set as a part of another edit (a seating template, a hall, an import): given as
 * the change that edit's undo entry carries (`entry.room`, put back and shown with it), or null
 * when the room stays.
 */
export function changeVenueWithin(value) {
  const before = VENUE;
  _putVenue(value);
  return VENUE === before ? null : { before, after: VENUE };
}

/** The session's name: `name` as typed ('' for none). Entry "name"; null when the name stays as it is. */
export function changeName(name) {
  const before = SESSION_NAME;
  setSessionName(name);
  return SESSION_NAME === before ? null : { type: 'name', before, after: SESSION_NAME };
}

/**
 * The stereo pairs replaced by `list` (copied). Entry "pairs" named `label`; null when the pairs
 * stay as they are.
 */
export function changePairs(label, list) {
  const before = copyPairs(PAIRS), after = copyPairs(list);
  if (JSON.stringify(before) === JSON.stringify(after)) return null;
  setPairs(copyPairs(after));
  return { type: 'pairs', label, pairs: { before, after } };
}

/** A microphone (the record itself) added at the end of the list. Entry "add-mic". */
export function addMicEdit(mic) {
  appendMic(mic);
  return { type: 'add-mic', mic: recordCopy(mic) };
}

/**
 * The microphones of the ids `mics` and the chairs of the ids `chairs` taken out, as one step.
 * Entry "delete-mic" or "delete-inst" for one item, "delete-group" for several or when `group`
 * (a group selection, however small); null when none of them is there.
 */
export function deleteEdit({ mics: micIds = [], chairs: chairIds = [], group = false }) {
  const gone = new Set(micIds);
  const delMics = copies(mics.filter(m => gone.has(m.id)));
  const insts = [];
  for (const id of chairIds) {
    const index = INSTRUMENTS.findIndex(c => c.id === id);
    if (index >= 0) insts.push({ inst: recordCopy(INSTRUMENTS[index]), index });
  }
  insts.sort((a, b) => b.index - a.index);
  if (!delMics.length && !insts.length) return null;
  if (delMics.length) setMics(mics.filter(m => !gone.has(m.id)));
  for (const e of insts) removeChair(e.inst.id);
  if (group || delMics.length + insts.length > 1) return { type: 'delete-group', mics: delMics, insts };
  return delMics.length ? { type: 'delete-mic', mic: delMics[0] } : { type: 'delete-inst', inst: insts[0].inst, index: insts[0].index };
}

/**
 * The microphone of `id` changed by `change(record)`, which writes into a copy of it that then
 * takes its place. Entry "edit-mic"; null when no member changed (a member an older record lacks
 * counts once it holds more than a blank).
 */
export function editMicEdit(id, change) {
  const m = mics.find(x => x.id === id);
  if (!m) return null;
  const before = recordCopy(m), rec = recordCopy(m);
  change(rec);
  withoutEditedGuesses(before, rec);
  const keys = [...new Set([...Object.keys(before), ...Object.keys(rec)])];
  if (keys.some(k => before[k] !== rec[k])) replaceMic(rec);
  const changed = keys.some(k => before[k] !== rec[k] && !(before[k] === undefined && rec[k] === ''));
  return changed ? { type: 'edit-mic', before, after: recordCopy(rec) } : null;
}

/**
 * Changes members of several microphones as one step: `changes` holds [micId, { member: value }]
 * pairs; a member already holding its value is left as it is, and a microphone with nothing to
 * change is left out. Gives { entry, changed }: the entry (one microphone's "edit-mic", or a
 * "group" of them named `label`; null when nothing changed) and the records.
 */
export function editMicMembers(changes, label) {
  const entries = [], changed = [];
  for (const [id, values] of changes) {
    const m = mics.find(x => x.id === id);
    if (!m) continue;
    const keys = Object.keys(values).filter(k => values[k] !== undefined && values[k] !== m[k]);
    if (!keys.length) continue;
    const rec = recordCopy(m);
    for (const k of keys) rec[k] = values[k];
    withoutEditedGuesses(m, rec);
    replaceMic(rec);
    entries.push({ type: 'edit-mic', before: recordCopy(m), after: recordCopy(rec) });
    changed.push(rec);
  }
  return { entry: !entries.length ? null : entries.length === 1 ? entries[0] : { type: 'group', label, entries }, changed };
}

/**
 * The entries of one step: the entry itself when alone, else a "group" named `label`; null for
 * none. `room`, the room kind the step set as well (changeVenueWithin), goes with it, or is the
 * step ("venue") when nothing else changed.
 */
export function oneStep(label, entries, room = null) {
  let entry = !entries.length ? null : entries.length === 1 ? entries[0] : { type: 'group', label, entries };
  if (entry) entry.room = room;
  else if (room) entry = { type: 'venue', before: room.before, after: room.after };
  return entry;
}

/**
 * The entry that puts items where `moves` say: one { kind, id, x, z } gives the entry "move", a
 * list of them "move-group" (null when empty). Applied, it gives the entry that puts them back.
 */
export function moveEdit(moves) {
  if (!Array.isArray(moves)) return { type: 'move', kind: moves.kind, id: moves.id, x: moves.x, z: moves.z };
  return moves.length ? { type: 'move-group', moves } : null;
}

function _moveTarget(kind, id) {
  return (kind === 'inst' ? INSTRUMENTS : mics).find(it => it.id === id);
}

/**
 * Microphones and chairs put where `moves` ({ kind: 'mic' or 'inst', id, x, z }) say, with nothing
 * recorded or shown: the live steps of a drag or a touch move, whose edit endMoveGesture records
 * at its end.
 */
export function placeItems(moves) {
  _putItemsAt(moves);
}

/**
 * A gobo (a record of PANELS) put at x, z while it is dragged; its drag's end records the edit
 * (changeLayout). Gives the gobo's record from now on (the selection follows it).
 */
export function placePanel(panel, x, z) {
  if (!PANELS.includes(panel) || (panel.x === x && panel.z === z)) return panel;
  return replacePanel(panel, Object.assign(recordCopy(panel), { x, z }));
}

/**
 * Items moved where `moves` say (see moveEdit), as one edit (applyEdit, with `extras` and `joins`
 * as it takes them: a nudge that goes on with a burst joins the burst's entry). Gives the entry on
 * the undo stack that puts them back, or null when there was nothing to move.
 */
export function moveItems(moves, extras = null, joins = null) {
  const entry = moveEdit(moves);
  return entry ? applyEdit(entry, extras, joins) : null;
}

/**
 * A gesture's end: the items of `from` (one { kind, id, x, z } or a list: where they stood when it
 * began), which its live steps left where they are now, moved there as one edit, recorded and
 * undone as every other edit is: its entry puts them back where `from` says. Items standing where
 * they began are left out. Committed (commitEdit, with the view's `extras`); gives the entry
 * recorded, or null when nothing moved.
 */
export function endMoveGesture(from, extras = null) {
  const starts = (Array.isArray(from) ? from : [from]).filter(s => {
    const it = _moveTarget(s.kind || 'mic', s.id);
    return it && (it.x !== s.x || it.z !== s.z);
  }).map(s => ({ kind: s.kind || 'mic', id: s.id, x: s.x, z: s.z }));
  if (!starts.length) return null;
  return commitEdit(moveEdit(Array.isArray(from) ? starts : starts[0]), extras);
}

/** One chair replaced by `chair` (the record itself; same id). Entry "layout-set" named `label`. */
export function changeChair(label, chair) {
  const before = copies(INSTRUMENTS);
  replaceChair(chair);
  return { type: 'layout-set', label, before, after: copies(INSTRUMENTS) };
}

/**
 * The seating replaced by `chairs` (copies, or the chairs themselves when `asIs`) and the gobos by
 * `panels` (the list itself), each when given. Entry "layout-set", named `label` when given, that
 * carries the gobos before and after; `panelsBefore` gives them as they stood before an edit the
 * screen has already made (a drag).
 */
export function changeLayout(label, { chairs, asIs = false, panels, panelsBefore } = {}) {
  const before = copies(INSTRUMENTS);
  const gobosBefore = panelsBefore || copies(PANELS);
  if (chairs) _setSeating(chairs, { asIs });
  if (panels) setPanels(panels);
  const entry = { type: 'layout-set' };
  if (label) entry.label = label;
  return Object.assign(entry, { before, after: copies(INSTRUMENTS), panelsBefore: gobosBefore, panelsAfter: copies(PANELS) });
}

/**
 * The microphones replaced by `list` (kept, not copied) and the seating by `chairs` (copies, or
 * the chairs themselves when `asIs`), each when given, as one step of the kind `type`
 * ("sketch-import", "view-reset"), named `label` when given. With `onlyChanged` a side that ends
 * as it was counts as untouched, and the step is null when neither changed.
 */
export function replaceMicsAndSeating(type, label, { mics: list, chairs, asIs = false, onlyChanged = false }) {
  const micsBefore = copies(mics), instBefore = copies(INSTRUMENTS);
  if (list) setMics(list);
  if (chairs) _setSeating(chairs, { asIs });
  let touchedMics = !!list, touchedInst = !!chairs;
  if (onlyChanged) {
    touchedMics = touchedMics && JSON.stringify(micsBefore) !== JSON.stringify(mics);
    touchedInst = touchedInst && JSON.stringify(instBefore) !== JSON.stringify(INSTRUMENTS);
    if (!touchedMics && !touchedInst) return null;
  }
  const entry = { type };
  if (label) entry.label = label;
  return Object.assign(entry, { micsBefore, micsAfter: copies(mics), instBefore, instAfter: copies(INSTRUMENTS), touchedMics, touchedInst });
}

/**
 * The whole session replaced by `record` (from readLiveSessionRecord), as one step: an opened file.
 * Undo puts back the session as it stood, and the steps recorded on it before apply to it again.
 * Entry "session" named `label`; gives { entry, parts }, parts being what the screen shows again.
 */
export function replaceSessionEdit(label, record) {
  const before = _liveSessionRecord();
  const parts = _putSessionRecord(record);
  return { entry: { type: 'session', label, before, after: record }, parts };
}
