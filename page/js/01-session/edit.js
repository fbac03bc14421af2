// The edit path.
//
// An edit changes the live records, then calls _commitEdit once: the undo entry (if it has one)
// is recorded, the autosave scheduled and the re-render of what changed requested from the
// screen (`toScreen('session', parts)`, drawn by js/09-shell/show.js). Renders only show the
// records; they never save.

/**
 * @typedef {Object} RenderParts  what changed, so what the screen shows again (all optional)
 * @property {boolean} mics       the microphone list and the input-list table
 * @property {boolean} table      the input-list table alone
 * @property {boolean} seating    the stage-plot tab (chairs and gobos)
 * @property {boolean} acoustics  the hall's acoustics or the balance: the settings' fields, the spill table and the pair card
 * @property {boolean} venue      the room kind: unit labels, the settings field and the default framing
 * @property {boolean} stage      the stage's size: its fields (Settings, the import dialog), the lists that word
 *                                positions from its edges and the default framing
 * @property {boolean} reframe    the user's own framing is dropped: the default framing applies again
 * @property {boolean} selection  the selection ended: selection bar and edit form hidden
 * @property {boolean} bar        the selection bar hidden
 * @property {boolean} form       the edit form hidden
 * @property {string}  refill     the id of the microphone whose edit form is filled again
 * @property {boolean} units      the unit-dependent labels
 * @property {boolean} resetPoint the seating reset point is taken from the seating now shown
 * @property {Object}  camera     a stored camera to put on the view
 * The stage is redrawn in every case.
 */
import { toScreen } from '../00-base/screen.js';
import { toast } from '../00-base/toasts.js';
import { autosave } from './autosave.js';
import { _copyPairs } from '../model/records.js';
import { PAIRS, mics, setPairs } from './state.js';
import { _applyStep, pushUndo } from './undo.js';

const _RENDER_ALL = Object.freeze({ mics: true, seating: true });

/**
 * The one path of an edit: records `entry` on the undo stack (null: an edit that is not undoable,
 * or an undo step itself), schedules the autosave and re-renders `parts` (default: the lists).
 */
export function _commitEdit(entry, parts = _RENDER_ALL) {
  _dropLostPairs(entry);
  if (entry) pushUndo(entry);
  autosave();
  _requestRender(parts);
}

// A pair whose microphone has gone dissolves with the edit that took it; the edit's undo entry
// keeps the pairs as they were, so that undoing it brings the pair back with the microphone.
function _dropLostPairs(entry) {
  if (!PAIRS.length) return;
  const ids = new Set(mics.map(m => m.id));
  const kept = PAIRS.filter(p => ids.has(p[0]) && ids.has(p[1]));
  if (kept.length === PAIRS.length) return;
  if (entry && !entry.pairs) entry.pairs = { before: _copyPairs(PAIRS), after: _copyPairs(kept) };
  setPairs(kept);
}

/**
 * An edit given as its entry (as edits.js makes them): applied forward, as Redo applies it, and the
 * entry that takes it back recorded (_commitEdit). `parts` is what the screen shows again (default:
 * what the entry changed). Gives the entry recorded.
 */
export function applyEdit(entry, parts) {
  const changed = {};
  const back = _applyStep(entry, false, changed, true);
  _commitEdit(back, parts || changed);
  return back;
}

/** Shows again what changed (see RenderParts); the records are not touched and nothing is saved. */
export function _requestRender(parts = _RENDER_ALL) {
  toScreen('session', parts);
}

// Start-up shows the first screen first: the lists of side-panel tabs that are not open are
// made when their tab first shows (`_releaseHeld`), from the records as they are then, so edits
// made before are in them. `_finishStartup` ends every hold at once.
const _heldRenders = new Map();     // pane id → the renders held for it
const _releasedPanes = new Set();   // panes whose renders run at once
let _holdEnded = false;

export function _renderUnlessHeld(render, paneId) {
  if (!_holdEnded && !_releasedPanes.has(paneId)) {
    const pane = document.getElementById(paneId);
    if (pane && !pane.classList.contains('active')) {
      if (!_heldRenders.has(paneId)) _heldRenders.set(paneId, new Set());
      _heldRenders.get(paneId).add(render);
      return;
    }
  }
  render();
}

/** Runs the renders held for the pane `paneId`, which renders at once from now on; returns them. */
export function _releaseHeld(paneId) {
  _releasedPanes.add(paneId);
  const held = Array.from(_heldRenders.get(paneId) || []);
  _heldRenders.delete(paneId);
  for (const render of held) {
    try { render(); } catch (e) { console.warn('held render failed:', e); }
  }
  return held;
}

/** Runs every render held so far and holds none from now on. */
export function _finishStartup() {
  _holdEnded = true;
  for (const paneId of Array.from(_heldRenders.keys())) _releaseHeld(paneId);
}

// A notice to the user: the shell's toasts.
export function _tell(message, kind, ms, action) {
  toast(message, kind, ms, action);
}

// The camera as the view holds it, with the view's size (for the stored record).
export function _viewCamera() {
  return toScreen('camera');
}
