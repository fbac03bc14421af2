// One linear history of edits to microphones, players, gobos, stereo pairs, the room kind, the
// stage's size, the hall's acoustics and the time-alignment settings, and of opened files put in
// place of the session.

import { _channelOf, _copies, _copy, _copyPairs, _sanitizeDelay, _sanitizeStage } from '../model/records.js';
import { _plural } from '../model/values.js';
import { _commitEdit, _tell } from './edit.js';
import { INSTRUMENTS, addChair, removeChair, setSeating } from './sections.js';
import { _putSessionRecord } from './session-record.js';
import { _putAcoustics, appendMic, mics, removeMics, replaceMic, selectedId, setDelay, setMics, setPairs, setPanels, setSelection, setStage, setVenue, sortMics } from './state.js';

const MAX_UNDO = 50;
export let undoStack = [];
export let redoStack = [];

export function pushUndo(entry) {
  undoStack.push(entry);
  if (undoStack.length > MAX_UNDO) undoStack.shift();
  redoStack = [];
  _syncHistoryBtns();
}

// A session put in place of the one on screen without a step of its own (a restored version, a
// shared plot) starts a history of its own: the steps recorded on the one it replaces never apply
// to it. An opened file is a step (entry "session"): the steps below it apply only once Undo has
// put back the session they were made on.
export function _clearUndoHistory() {
  undoStack = [];
  redoStack = [];
  _syncHistoryBtns();
}

function _chOrder(m) { const c = _channelOf(m); return Number.isFinite(c) ? c : 0; }
function _sortMicsByChannel() {
  // Array.prototype.sort is stable, so equal channels keep their order.
  sortMics((a, b) => _chOrder(a) - _chOrder(b));
}

function _findItem(kind, id) {
  return (kind === 'inst' ? INSTRUMENTS : mics).find(it => it.id === id);
}

// Replaces the seating with copies of `list`, or with its own chairs when `asIs` (a seating put
// back exactly as it was taken out).
export function _setSeating(list, { asIs = false } = {}) {
  setSeating(asIs ? (list || []).slice() : _copies(list));
}

// Microphones and chairs put where `moves` ({ kind: 'mic' or 'inst', id, x, z }) say: each one
// moved is replaced by a copy where it now stands; an id that is not there is passed over.
export function _putItemsAt(moves) {
  const to = { mic: new Map(), inst: new Map() };
  for (const mv of moves) to[mv.kind === 'inst' ? 'inst' : 'mic'].set(mv.id, mv);
  const placed = (list, at) => list.map(it => {
    const mv = at.get(it.id);
    return mv && (it.x !== mv.x || it.z !== mv.z) ? Object.assign(_copy(it), { x: mv.x, z: mv.z }) : it;
  });
  if (to.mic.size) setMics(placed(mics, to.mic));
  if (to.inst.size) setSeating(placed(INSTRUMENTS, to.inst));
}

// The seating of `to`, coming from `from`, keeping where they stand the chairs that neither side
// of the entry knows (added since by an edit that records no undo entry), so that undoing a gobo
// edit or a turn never removes players it did not touch.
function _setSeatingKeeping(from, to) {
  const known = new Set((from || []).concat(to || []).map(c => c.id));
  const extras = [];
  INSTRUMENTS.forEach((c, i) => { if (!known.has(c.id)) extras.push([i, c]); });
  const list = _copies(to);
  for (const [i, c] of extras) list.splice(Math.min(i, list.length), 0, c);
  setSeating(list);
}

function _nameOf(r, fallback) { return (r && r.name) || fallback; }
function _roomWord(v) { return v === 'studio' ? 'studio' : 'concert hall'; }

// Each kind of entry has its applier below: `step` is the direction (isUndo), what the screen shows
// again (parts, collected) and say(undoText, redoText), the notice of a history step (silent when
// an edit is first applied). An applier gives the entry for the opposite stack, or null.

// "move", "move-group": microphones and chairs put where the entry says; the entry that puts them
// back holds where they stood.
function _applyMove(e, { parts }) {
  const kind = e.kind || 'mic';
  const it = _findItem(kind, e.id);
  if (!it) return null;
  const back = { type: 'move', kind, id: e.id, x: it.x, z: it.z };
  _putItemsAt([{ kind, id: e.id, x: e.x, z: e.z }]);
  if (kind === 'inst') parts.seating = true; else parts.mics = true;
  return back;
}

function _applyMoveGroup(e, { parts }) {
  const noted = [];
  for (const mv of e.moves || []) {
    const kind = mv.kind || 'mic';
    const it = _findItem(kind, mv.id);
    if (!it) continue;
    noted.push({ kind, id: mv.id, x: it.x, z: it.z });
    if (kind === 'inst') parts.seating = true; else parts.mics = true;
  }
  _putItemsAt(e.moves || []);
  return { type: 'move-group', moves: noted };
}

// "sketch-import", "view-reset": the microphones and the seating, each side the entry touched.
function _applyReplace(e, { isUndo, parts, say }) {
  if (e.touchedMics) {
    setMics(_copies(isUndo ? e.micsBefore : e.micsAfter));
    setSelection({ mic: null });
    parts.mics = true;
  }
  if (e.touchedInst) {
    _setSeating(isUndo ? e.instBefore : e.instAfter);
    setSelection({ chair: null });
    parts.seating = true;
  }
  say('Undo: ' + (e.label || 'sketch import') + ' reverted', null);
  return e;
}

// One step made of several (an import that replaces microphones and seating): undone last first,
// redone in order.
function _applyGroup(e, step) {
  const list = step.isUndo ? e.entries.slice().reverse() : e.entries;
  for (const sub of list) _applyEntry(sub, step.isUndo, step.parts, step.quiet);
  return e;
}

function _applyLayout(e, { isUndo, parts, say }) {
  _setSeatingKeeping(isUndo ? e.after : e.before, isUndo ? e.before : e.after);
  const panels = isUndo ? e.panelsBefore : e.panelsAfter;
  if (panels) { setPanels(_copies(panels)); setSelection({ panel: null }); parts.bar = true; }
  setSelection({ chair: null });
  parts.seating = true;
  say('Undo: seating restored', null);
  return e;
}

function _applyMicsSet(e, { isUndo, parts, say }) {
  setMics(_copies(isUndo ? e.before : e.after));
  setSelection({ mic: null });
  parts.mics = true;
  say('Undo: mic setup restored', null);
  return e;
}

// A session put in place of another (an opened file): the one it goes to, whole.
function _applySession(e, { isUndo, parts, say }) {
  Object.assign(parts, _putSessionRecord(isUndo ? e.before : e.after));
  say('Undo: ' + e.label, 'Redo: ' + e.label, 2000);
  return e;
}

// Only the pairs change (made or split): _applyPairs puts them back.
function _applyPairsOnly(e, { parts }) {
  parts.mics = true;
  return e;
}

function _applyVenue(e, { isUndo, say }) {
  setVenue(isUndo ? e.before : e.after);
  say('Undo: room back to ' + _roomWord(e.before), 'Redo: room set to ' + _roomWord(e.after));
  return e;
}

function _applyStageSize(e, { isUndo, parts, say }) {
  setStage(_sanitizeStage(isUndo ? e.before : e.after));
  parts.stage = true;
  say('Undo: stage size', 'Redo: stage size');
  return e;
}

function _applyAcoustics(e, { isUndo, parts, say }) {
  _putAcoustics(isUndo ? e.before : e.after);
  parts.acoustics = true;
  const what = e.label || 'hall acoustics';
  say('Undo: ' + what, 'Redo: ' + what);
  return e;
}

function _applyDelay(e, { isUndo, parts, say }) {
  setDelay(_sanitizeDelay(isUndo ? e.before : e.after));
  parts.mics = true;
  say('Undo: time alignment', 'Redo: time alignment');
  return e;
}

function _applyEditMic(e, { isUndo, parts, say }) {
  const rec = isUndo ? e.before : e.after;
  if (rec) replaceMic(_copy(rec));
  if (rec && selectedId === rec.id) parts.refill = rec.id;
  parts.mics = true;
  say('Undo: edit ' + _nameOf(rec, 'mic') + ' reverted', 'Redo: edit ' + _nameOf(rec, 'mic') + ' re-applied', 2000);
  return e;
}

function _putMicBack(mic) {
  appendMic(_copy(mic));
  _sortMicsByChannel();
}

function _applyAddMic(e, { isUndo, parts, say }) {
  if (isUndo) {
    removeMics([e.mic.id]);
    if (selectedId === e.mic.id) { setSelection({ mic: null }); parts.form = true; }
    say('Undo: removed ' + _nameOf(e.mic, 'mic'), null, 2000);
  } else {
    _putMicBack(e.mic);
  }
  parts.mics = true;
  return { type: 'add-mic', mic: e.mic };
}

function _applyDeleteMic(e, { isUndo, parts, say }) {
  if (isUndo) _putMicBack(e.mic);
  else removeMics([e.mic.id]);
  parts.mics = true;
  say('Undo: restored ' + _nameOf(e.mic, 'mic'), 'Redo: deleted ' + _nameOf(e.mic, 'mic'), 2000);
  return { type: 'delete-mic', mic: e.mic };
}

function _applyDeleteInst(e, { isUndo, parts, say }) {
  if (isUndo) addChair(_copy(e.inst), e.index);
  else removeChair(e.inst.id);
  parts.seating = true;
  say('Undo: restored ' + (e.inst.label || ''), 'Redo: removed ' + (e.inst.label || ''), 2000);
  return { type: 'delete-inst', inst: e.inst, index: e.index };
}

function _applyDeleteGroup(e, { isUndo, parts, say }) {
  const n = (e.mics || []).length + (e.insts || []).length;
  if (isUndo) {
    for (const m of e.mics || []) appendMic(_copy(m));
    _sortMicsByChannel();
    const asc = (e.insts || []).slice().sort((a, b) => a.index - b.index);
    for (const { inst, index } of asc) addChair(_copy(inst), index);
  } else {
    const ids = new Set((e.mics || []).map(m => m.id));
    setMics(mics.filter(m => !ids.has(m.id)));
    const desc = (e.insts || []).slice().sort((a, b) => b.index - a.index);
    for (const { inst } of desc) removeChair(inst.id);
  }
  say('Undo: restored ' + _plural(n, 'item'), 'Redo: deleted ' + _plural(n, 'item'), 2000);
  parts.mics = true;
  parts.seating = true;
  return { type: 'delete-group', mics: e.mics, insts: e.insts };
}

// The appliers by entry type.
const _APPLIERS = {
  'move': _applyMove,
  'move-group': _applyMoveGroup,
  'sketch-import': _applyReplace,
  'view-reset': _applyReplace,
  'group': _applyGroup,
  'layout-set': _applyLayout,
  'mics-set': _applyMicsSet,
  'session': _applySession,
  'pairs': _applyPairsOnly,
  'venue': _applyVenue,
  'stage': _applyStageSize,
  'acoustics': _applyAcoustics,
  'delay': _applyDelay,
  'edit-mic': _applyEditMic,
  'add-mic': _applyAddMic,
  'delete-mic': _applyDeleteMic,
  'delete-inst': _applyDeleteInst,
  'delete-group': _applyDeleteGroup,
};

// Applies one entry in the given direction; gives the entry for the opposite stack, or null.
// `parts` collects what the screen shows again; `quiet`: no notice (an edit applied the first time).
export function _applyEntry(e, isUndo, parts, quiet = false) {
  const apply = Object.hasOwn(_APPLIERS, e.type) ? _APPLIERS[e.type] : null;
  if (!apply) return null;
  const say = (undoText, redoText, ms = 1800) => {
    const text = isUndo ? undoText : redoText;
    if (text && !quiet) _tell(text, 'info', ms);
  };
  return apply(e, { isUndo, parts, quiet, say });
}

// One step of the history, or an edit applied the first time (quiet): the entry with the pairs,
// the room kind and the stage's size it carries. Gives the entry for the opposite stack, or null.
export function _applyStep(e, isUndo, parts, quiet = false) {
  const next = _applyEntry(e, isUndo, parts, quiet);
  _applyPairs(e, next, isUndo, parts, quiet);
  _applyRoom(e, next, isUndo);
  _applyStage(e, next, isUndo, parts);
  return next;
}

export function undo() {
  if (!undoStack.length) return;
  const e = undoStack.pop();
  const parts = {};
  const back = _applyStep(e, true, parts);
  if (back) redoStack.push(back);
  _afterHistoryStep(parts);
}

export function redo() {
  if (!redoStack.length) return;
  const e = redoStack.pop();
  const parts = {};
  const again = _applyStep(e, false, parts);
  if (again) undoStack.push(again);
  _afterHistoryStep(parts);
}

// An entry that changed the stereo pairs (making or splitting one, or deleting a paired
// microphone) carries them as { before, after }; the step puts back the side it goes to, and the
// entry for the opposite stack keeps them.
function _applyPairs(e, next, isUndo, parts, quiet) {
  if (!e || !e.pairs) return;
  setPairs(_copyPairs(isUndo ? e.pairs.before : e.pairs.after));
  if (next && next !== e) next.pairs = e.pairs;
  parts.mics = true;
  if (e.type === 'pairs' && !quiet) _tell((isUndo ? 'Undo: ' : 'Redo: ') + (e.label || 'stereo pair'), 'info', 1800);
}

// An entry whose edit set the room kind as well (see changeVenueWithin) carries it as
// { before, after }, put back the same way.
function _applyRoom(e, next, isUndo) {
  if (!e || !e.room) return;
  setVenue(isUndo ? e.room.before : e.room.after);
  if (next && next !== e) next.room = e.room;
}

// An entry whose edit set the stage's size as well (see changeStageWithin) carries it as
// { before, after }, put back the same way.
function _applyStage(e, next, isUndo, parts) {
  if (!e || !e.stage) return;
  setStage(_sanitizeStage(isUndo ? e.stage.before : e.stage.after));
  if (next && next !== e) next.stage = e.stage;
  parts.stage = true;
}

function _afterHistoryStep(parts) {
  _syncHistoryBtns();
  // The step itself records nothing: its entry has gone to the other stack.
  _commitEdit(null, parts);
}

export function _undoDesc(e) {
  if (!e) return '';
  if (e.label) return e.label;
  switch (e.type) {
    case 'delete-mic': return 'delete ' + _nameOf(e.mic, 'mic');
    case 'delete-inst': return 'delete ' + ((e.inst && e.inst.label) || 'inst');
    case 'move-group': return 'move ' + _plural((e.moves || []).length, 'item');
    case 'add-mic': return 'add ' + _nameOf(e.mic, 'mic');
    case 'edit-mic': return 'edit ' + _nameOf(e.after, 'mic');
    case 'layout-set': return 'seating template';
    case 'mics-set': return 'mic template';
    case 'venue': return 'room change';
    case 'stage': return 'stage size';
    case 'delay': return 'time alignment';
    case 'sketch-import': return 'sketch import';
    case 'view-reset': return 'view reset';
    case 'move': return 'move ' + (e.kind || 'item');
    default: return e.kind ? 'move ' + e.kind : (e.type ? String(e.type) : 'change');
  }
}

function _syncHistoryBtns() {
  for (const [id, stack, word, none] of [['btnUndo', undoStack, 'Undo', 'Nothing to undo'], ['btnRedo', redoStack, 'Redo', 'Nothing to redo']]) {
    const b = document.getElementById(id);
    if (!b) continue;
    const empty = stack.length === 0;
    b.disabled = empty;
    b.style.opacity = empty ? '0.4' : '1';
    b.title = empty ? none : word + ': ' + _undoDesc(stack[stack.length - 1]) + ' (' + stack.length + ')';
  }
}

// An "Undo" toast action that reverts exactly the entry it was made for: once any other
// entry has been recorded on top of it (or it was already undone), the button does nothing.
export function _undoAction(entry, label = 'Undo') {
  return {
    label,
    onClick() {
      if (undoStack.length && undoStack[undoStack.length - 1] === entry) undo();
    },
  };
}
