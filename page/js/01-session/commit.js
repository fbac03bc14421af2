// The edit path.
//
// An edit changes the live records, then calls commitEdit once: the undo entry (if it has one)
// is recorded, the autosave scheduled and the screen told once what changed
// (`toScreen('session', parts)`, drawn by js/09-shell/show.js). What changed is read from the
// entry itself (_entryParts of undo.js), for an edit as for its undo and redo; a caller adds only
// what the view alone does besides. Renders only show the records; they never save.

/**
 * @typedef {Object} RenderParts  what changed, so what the screen shows again (all optional)
 * @property {boolean} mics       the microphone list and the input-list table
 * @property {boolean} table      the input-list table alone
 * @property {boolean} seating    the stage-plot tab (chairs and gobos)
 * @property {boolean} acoustics  the hall's acoustics or the balance: the settings' fields, the spill table and the pair card
 * @property {boolean} venue      the room kind: unit labels, the settings field and the default framing
 * @property {boolean} stage      the stage's size: its fields (Settings, the import dialog), the lists that word
 *                                positions from its edges and the default framing
 * @property {boolean} name       the session's name: its field in the header and the window's title
 * @property {boolean} reframe    the user's own framing is dropped: the default framing applies again
 * @property {boolean} selection  the selection ended: selection bar and edit form hidden
 * @property {boolean} bar        the selection bar hidden
 * @property {boolean} form       the edit form hidden
 * @property {string}  refill     the id of the microphone whose edit form is filled again
 * @property {boolean} units      the unit-dependent labels
 * @property {boolean} resetPoint the seating reset point is taken from the seating now shown
 * @property {Object}  camera     a stored camera to put on the view
 * @property {boolean} settle     a step of a burst (nudges): the stage at once, the rest once the burst rests
 * The stage is redrawn in every case.
 */
import { copyPairs } from '../model/records.js';
import { autosave } from './autosave.js';
import { seatingSlot } from './sections.js';
import { _putSessionRecord } from './session-record.js';
import { services } from './slots.js';
import { PAIRS, mics, setPairs, stateSlot } from './state.js';
import { _applyStep, _clearUndoHistory, _entryParts, _historyState, historySlot, pushUndo, redoStack, undoStack } from './undo.js';

/**
 * Commits an edit already in the state: `entry` takes it back (null: not undoable); `extras`
 * (RenderParts) is what the view shows besides. An edit that continues a run (`joins`, the
 * run's first entry, still the newest) records nothing, so one Undo takes the whole run back.
 * Gives the entry on the undo stack for the edit, or null.
 */
export function commitEdit(entry, extras = null, joins = null) {
  const joined = !!entry && !!joins && undoStack[undoStack.length - 1] === joins;
  const recorded = joined ? null : entry;
  _commit(recorded, entry, extras);
  return joined ? joins : recorded;
}

// A step of the history, saved and shown as an edit is; its entry has gone to the other stack.
export function _commitHistoryStep(entry, extras) {
  _commit(null, entry, extras, true);
}

// The edit is in the state already, so the rest lands with it: a fault in scheduling its save or
// in showing it is reported and the rest still happens, so that the state, the history and the
// screen never part ways.
function _commit(recorded, changed, extras, stepped = false) {
  const lost = _dropLostPairs(recorded);
  const parts = Object.assign({}, extras, _entryParts(changed));
  if (lost) parts.mics = true;
  if (recorded) pushUndo(recorded);
  const sv = services();
  try {
    autosave();
  } catch (e) {
    sv.report('saving your change on this device', e);
  }
  try {
    if (recorded || stepped) sv.screen('history', _historyState());
    sv.screen('session', parts);
  } catch (e) {
    sv.report('showing your change', e);
  }
}

// The state, the seating and the history as they are, and a function that puts them back: what an
// edit or a history step that throws half-way leaves behind.
function _keepForRollback() {
  const kept = [[stateSlot, stateSlot.take()], [seatingSlot, seatingSlot.take()], [historySlot, historySlot.take()]];
  const stacks = { undo: undoStack.slice(), redo: redoStack.slice() };
  return () => {
    for (const [slot, values] of kept) slot.put(values);
    historySlot.put({ undoStack: stacks.undo, redoStack: stacks.redo });
  };
}

// Runs `step` (an edit being applied or a history step) so that it lands whole or not at all: a
// throw puts the session back as it was and is reported as a fault in `what`. Gives step's answer,
// or `failed` after a throw.
function _wholeOrNothing(what, step, failed) {
  const rollback = _keepForRollback();
  try {
    return step();
  } catch (e) {
    rollback();
    services().report(what, e);
    return failed;
  }
}

// A pair whose microphone has gone dissolves with the edit that took it; the edit's undo entry
// keeps the pairs as they were, so that undoing it brings the pair back with the microphone.
// True when a pair dissolved.
function _dropLostPairs(entry) {
  if (!PAIRS.length) return false;
  const ids = new Set(mics.map(m => m.id));
  const kept = PAIRS.filter(p => ids.has(p[0]) && ids.has(p[1]));
  if (kept.length === PAIRS.length) return false;
  if (entry && !entry.pairs) entry.pairs = { before: copyPairs(PAIRS), after: copyPairs(kept) };
  setPairs(kept);
  return true;
}

/**
 * An edit given as its entry (as edits.js makes them): applied forward, as Redo applies it, and
 * committed (commitEdit, with `extras` and `joins` as it takes them) with the entry that takes it
 * back. Gives what commitEdit gives.
 */
export function applyEdit(entry, extras = null, joins = null) {
  const changed = {};
  const back = _wholeOrNothing('making your change', () => _applyStep(entry, false, changed, true), undefined);
  if (back === undefined) return null;
  return commitEdit(back, Object.assign(changed, extras), joins);
}

/**
 * Makes an edit with `change()` (an edit of edits.js, which changes the state and gives the entry
 * that takes it back) and commits it as commitEdit does: a change that throws half-way leaves
 * the session as it was, and is reported. Gives what commitEdit gives, or null.
 */
export function commitChange(change, extras = null, joins = null) {
  const entry = _wholeOrNothing('making your change', change, undefined);
  if (entry === undefined) return null;
  return commitEdit(entry, extras, joins);
}

/**
 * Replaces the live session by a record from readLiveSessionRecord: microphones and their reset
 * point, the seating (when the record has one of its own, `seated`) and its reset point, name, room kind, units, stage, gobos, delay
 * settings, recording format, the hall's acoustics, balance, dynamic, offstage loss and passages, camera and the view it carries (kept as the device's
 * preference, but for a shared plot in view-only mode); the selection is cleared, every list
 * re-rendered, the stage redrawn and
 * the autosave scheduled; the custom sections it brings join the section table. The undo history
 * starts afresh with it (the session it replaces is kept among the earlier versions by the caller).
 * Options:
 *   keepEmptyName: an empty name leaves the session's name as it is (the device's own autosave)
 */
export function applySessionRecord(record, opts = {}) {
  const parts = _wholeOrNothing('opening the session', () => _putSessionRecord(record, opts), null);
  if (!parts) return;
  _clearUndoHistory();
  // No undo entry: the history starts afresh with the session put on the page.
  commitEdit(null, parts);
}

export function undo() {
  _historyStep(true);
}

export function redo() {
  _historyStep(false);
}

// Takes the newest entry of one stack, applies it and puts what takes it back on the other; then
// shows and saves it as the edit it takes back or makes again was. A step that throws leaves both
// stacks and the session as they were.
function _historyStep(isUndo) {
  if (!(isUndo ? undoStack : redoStack).length) return;
  const extras = {};
  const e = _wholeOrNothing(isUndo ? 'undoing your change' : 'redoing your change', () => {
    const entry = (isUndo ? undoStack : redoStack).pop();
    const other = _applyStep(entry, isUndo, extras);
    if (other) (isUndo ? redoStack : undoStack).push(other);
    return entry;
  }, null);
  if (e) _commitHistoryStep(e, extras);
}

// An "Undo" toast action that reverts exactly the entry it was made for: once any other
// entry has been recorded on top of it (or it was already undone), the button does nothing.
export function undoAction(entry, label = 'Undo') {
  return {
    label,
    onClick() {
      if (undoStack.length && undoStack[undoStack.length - 1] === entry) undo();
    },
  };
}
