// The edit path.
//
// An edit changes the live records, then calls _commitEdit once: the undo entry (if it has one)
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
import { toScreen } from '../00-base/screen.js';
import { autosave } from './autosave.js';
import { _copyPairs } from '../model/records.js';
import { PAIRS, _putSelection, mics, setPairs } from './state.js';
import { _applyStep, _entryParts, pushUndo, undoStack } from './undo.js';

/**
 * The one path of an edit: records `entry` (null: an edit that is not undoable), schedules the
 * autosave and tells the screen once what the entry changed, with the view's own `extras`
 * (RenderParts: a reframe, a form filled again…), which add to what the entry changed and never
 * take from it. `joins` is the entry a run of edits recorded at its start (a burst of nudges, a
 * name being typed): while it is still the newest entry, the edit joins the run and records
 * nothing, that entry taking the whole run back. Gives the entry now on the undo stack for the
 * edit (the run's when it joined), or null.
 */
export function _commitEdit(entry, extras = null, joins = null) {
  const joined = !!entry && !!joins && undoStack[undoStack.length - 1] === joins;
  const recorded = joined ? null : entry;
  _commit(recorded, entry, extras);
  return joined ? joins : recorded;
}

/**
 * A step of the history (undo.js): `entry`, the entry it applied, is saved and shown as an edit
 * is (with `extras`, what its applier adds for the view); nothing is recorded, its entry having
 * gone to the other stack.
 */
export function _commitHistoryStep(entry, extras) {
  _commit(null, entry, extras);
}

// Records `recorded` (when given), saves, and shows what `changed` changed with `extras`.
function _commit(recorded, changed, extras) {
  const lost = _dropLostPairs(recorded);
  const parts = Object.assign({}, extras, _entryParts(changed));
  if (lost) parts.mics = true;
  if (recorded) pushUndo(recorded);
  autosave();
  toScreen('session', parts);
}

// A pair whose microphone has gone dissolves with the edit that took it; the edit's undo entry
// keeps the pairs as they were, so that undoing it brings the pair back with the microphone.
// True when a pair dissolved.
function _dropLostPairs(entry) {
  if (!PAIRS.length) return false;
  const ids = new Set(mics.map(m => m.id));
  const kept = PAIRS.filter(p => ids.has(p[0]) && ids.has(p[1]));
  if (kept.length === PAIRS.length) return false;
  if (entry && !entry.pairs) entry.pairs = { before: _copyPairs(PAIRS), after: _copyPairs(kept) };
  setPairs(kept);
  return true;
}

/**
 * An edit given as its entry (as edits.js makes them): applied forward, as Redo applies it, and
 * committed (_commitEdit, with `extras` and `joins` as it takes them) with the entry that takes it
 * back. Gives what _commitEdit gives.
 */
export function applyEdit(entry, extras = null, joins = null) {
  const changed = {};
  const back = _applyStep(entry, false, changed, true);
  return _commitEdit(back, Object.assign(changed, extras), joins);
}

/**
 * Changes the selection (each member given, as _putSelection of state.js takes them) and tells
 * the screen, which shows it once the change is over.
 */
export function setSelection(sel) {
  _putSelection(sel);
  toScreen('selection');
}

/** No microphone or chair selected and none in the edit form (a selected gobo is its own code's). */
export function clearSelection() {
  setSelection({ mic: null, chair: null, editing: null });
}

// A notice to the user (the screen's part "notice": the shell's toasts); gives the notice shown.
export function _tell(message, kind, ms, action) {
  return toScreen('notice', message, kind, ms, action);
}

// The camera as the view holds it, with the view's size (for the stored record).
export function _viewCamera() {
  return toScreen('camera');
}
