// One linear history of edits to microphones, players, gobos, stereo pairs, the room kind, the
// stage's size, the hall's acoustics, the time-alignment settings and the session's name, and of
// opened files put in place of the session.

import { channelOf, copies, recordCopy, copyPairs, sanitizeDelay, sanitizeFormat, sanitizeStage } from '../model/records.js';
import { plural } from '../model/values.js';
import { notify as _tell, services } from './slots.js';
import { addChair, INSTRUMENTS, removeChair, _setSeating, setSeating } from './sections.js';
import { _putSessionRecord } from './session-record.js';
import { appendMic, mics, _putAcoustics, _putVenue, removeMics, replaceMic, selectedId, SESSION_NAME, setDelay, setFormat, setMics, setPairs, setPanels, setSelection, setSessionName, setStage, setUnits, sortMics } from './state.js';

const MAX_UNDO = 50;
export let undoStack = [];
export let redoStack = [];

export const historySlot = {
  take: () => ({ undoStack, redoStack }),
  put: v => { ({ undoStack, redoStack } = v); },
  fresh: () => ({ undoStack: [], redoStack: [] }),
};

// Records `entry` on the undo stack; the redo stack starts afresh. The screen hears of it with the
// edit's commit (commit.js).
export function pushUndo(entry) {
  undoStack.push(entry);
  if (undoStack.length > MAX_UNDO) undoStack.shift();
  redoStack = [];
}

// A session put in place of the one on screen without a step of its own (a restored version, a
// shared plot) starts a history of its own: the steps recorded on the one it replaces never apply
// to it. An opened file is a step (entry "session"): the steps below it apply only once Undo has
// put back the session they were made on.
export function _clearUndoHistory() {
  undoStack = [];
  redoStack = [];
  services().screen('history', _historyState());
}

function _chOrder(m) { const c = channelOf(m); return Number.isFinite(c) ? c : 0; }
function _sortMicsByChannel() {
  // Array.prototype.sort is stable, so equal channels keep their order.
  sortMics((a, b) => _chOrder(a) - _chOrder(b));
}

function _findItem(kind, id) {
  return (kind === 'inst' ? INSTRUMENTS : mics).find(it => it.id === id);
}


// Microphones and chairs put where `moves` ({ kind: 'mic' or 'inst', id, x, z }) say: each one
// moved is replaced by a copy where it now stands; an id that is not there is passed over.
export function _putItemsAt(moves) {
  const to = { mic: new Map(), inst: new Map() };
  for (const mv of moves) to[mv.kind === 'inst' ? 'inst' : 'mic'].set(mv.id, mv);
  const placed = (list, at) => list.map(it => {
    const mv = at.get(it.id);
    return mv && (it.x !== mv.x || it.z !== mv.z) ? Object.assign(recordCopy(it), { x: mv.x, z: mv.z }) : it;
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
  const list = copies(to);
  for (const [i, c] of extras) list.splice(Math.min(i, list.length), 0, c);
  setSeating(list);
}

function _nameOf(r, fallback) { return (r && r.name) || fallback; }
function _roomWord(v) { return v === 'studio' ? 'studio' : 'concert hall'; }

// Each kind of entry has its applier below: `step` is the direction (isUndo), what the view does
// besides showing what the entry changed (parts, collected: see RenderParts in commit.js) and
// say(undoText, redoText), the notice of a history step (silent when an edit is first applied).
// An applier gives the entry for the opposite stack, or null. What an entry changed is read from
// the entry alone (_APPLIERS), the same whichever way it is applied.

// "move", "move-group": microphones and chairs put where the entry says; the entry that puts them
// back holds where they stood.
function _applyMove(e) {
  const kind = e.kind || 'mic';
  const it = _findItem(kind, e.id);
  if (!it) return null;
  const back = { type: 'move', kind, id: e.id, x: it.x, z: it.z };
  _putItemsAt([{ kind, id: e.id, x: e.x, z: e.z }]);
  return back;
}

function _applyMoveGroup(e) {
  const noted = [];
  for (const mv of e.moves || []) {
    const kind = mv.kind || 'mic';
    const it = _findItem(kind, mv.id);
    if (it) noted.push({ kind, id: mv.id, x: it.x, z: it.z });
  }
  _putItemsAt(e.moves || []);
  return { type: 'move-group', moves: noted };
}

// "sketch-import", "view-reset": the microphones and the seating, each side the entry touched.
function _applyReplace(e, { isUndo, say }) {
  if (e.touchedMics) {
    setMics(copies(isUndo ? e.micsBefore : e.micsAfter));
    setSelection({ mic: null });
  }
  if (e.touchedInst) {
    _setSeating(isUndo ? e.instBefore : e.instAfter);
    setSelection({ chair: null });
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
  if (panels) { setPanels(copies(panels)); setSelection({ panel: null }); parts.bar = true; }
  setSelection({ chair: null });
  say('Undo: seating restored', null);
  return e;
}

function _applyMicsSet(e, { isUndo, say }) {
  setMics(copies(isUndo ? e.before : e.after));
  setSelection({ mic: null });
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
function _applyPairsOnly(e) {
  return e;
}

function _applyVenue(e, { isUndo, say }) {
  _putVenue(isUndo ? e.before : e.after);
  say('Undo: room back to ' + _roomWord(e.before), 'Redo: room set to ' + _roomWord(e.after));
  return e;
}

// An entry that puts one setting back as `put` takes it (sanitised) and names it `what`.
const _applySetting = (put, what) => (e, { isUndo, say }) => {
  put(isUndo ? e.before : e.after);
  say('Undo: ' + what, 'Redo: ' + what);
  return e;
};

const _applyStageSize = _applySetting(v => setStage(sanitizeStage(v)), 'stage size');

function _applyAcoustics(e, { isUndo, say }) {
  _putAcoustics(isUndo ? e.before : e.after);
  const what = e.label || 'hall acoustics';
  say('Undo: ' + what, 'Redo: ' + what);
  return e;
}

const _applyDelay = _applySetting(v => setDelay(sanitizeDelay(v)), 'time alignment');
const _applyFormat = _applySetting(v => setFormat(sanitizeFormat(v)), 'recording format');

// "units": the plan's units.
function _applyUnits(e, { isUndo, say }) {
  setUnits(isUndo ? e.before : e.after);
  const word = u => (u === 'm' ? 'metres' : 'feet');
  say('Undo: lengths back in ' + word(e.before), 'Redo: lengths in ' + word(e.after));
  return e;
}

// "name": the session's name; the entry for the opposite stack holds the name it replaced (a name
// typed on after the entry was recorded comes back with Redo).
function _applyName(e, { isUndo, say }) {
  const was = SESSION_NAME;
  setSessionName(isUndo ? e.before : e.after);
  say('Undo: session name', 'Redo: session name');
  return isUndo ? { type: 'name', before: SESSION_NAME, after: was } : { type: 'name', before: was, after: SESSION_NAME };
}

// The entry for the opposite stack holds the record it replaced, so that edits that joined the
// entry after it was recorded (a form's fields left one by one) come back with Redo.
function _applyEditMic(e, { isUndo, parts, say }) {
  const rec = isUndo ? e.before : e.after;
  const live = rec ? mics.find(m => m.id === rec.id) : null;
  const was = live ? recordCopy(live) : (isUndo ? e.after : e.before);
  if (rec) replaceMic(recordCopy(rec));
  if (rec && selectedId === rec.id) parts.refill = rec.id;
  say('Undo: edit ' + _nameOf(rec, 'mic') + ' reverted', 'Redo: edit ' + _nameOf(rec, 'mic') + ' re-applied', 2000);
  return isUndo ? { type: 'edit-mic', before: e.before, after: was } : { type: 'edit-mic', before: was, after: e.after };
}

function _putMicBack(mic) {
  appendMic(recordCopy(mic));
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
  return { type: 'add-mic', mic: e.mic };
}

function _applyDeleteMic(e, { isUndo, say }) {
  if (isUndo) _putMicBack(e.mic);
  else removeMics([e.mic.id]);
  say('Undo: restored ' + _nameOf(e.mic, 'mic'), 'Redo: deleted ' + _nameOf(e.mic, 'mic'), 2000);
  return { type: 'delete-mic', mic: e.mic };
}

function _applyDeleteInst(e, { isUndo, say }) {
  if (isUndo) addChair(recordCopy(e.inst), e.index);
  else removeChair(e.inst.id);
  say('Undo: restored ' + (e.inst.label || ''), 'Redo: removed ' + (e.inst.label || ''), 2000);
  return { type: 'delete-inst', inst: e.inst, index: e.index };
}

function _applyDeleteGroup(e, { isUndo, say }) {
  const n = (e.mics || []).length + (e.insts || []).length;
  if (isUndo) {
    for (const m of e.mics || []) appendMic(recordCopy(m));
    _sortMicsByChannel();
    const asc = (e.insts || []).slice().sort((a, b) => a.index - b.index);
    for (const { inst, index } of asc) addChair(recordCopy(inst), index);
  } else {
    const ids = new Set((e.mics || []).map(m => m.id));
    setMics(mics.filter(m => !ids.has(m.id)));
    const desc = (e.insts || []).slice().sort((a, b) => b.index - a.index);
    for (const { inst } of desc) removeChair(inst.id);
  }
  say('Undo: restored ' + plural(n, 'item'), 'Redo: deleted ' + plural(n, 'item'), 2000);
  return { type: 'delete-group', mics: e.mics, insts: e.insts };
}

const _MICS = () => ({ mics: true });
const _SEATING = () => ({ seating: true });
const _moved = kinds => ({ mics: kinds.some(k => k !== 'inst'), seating: kinds.includes('inst') });
const _replaced = e => ({ mics: !!e.touchedMics, seating: !!e.touchedInst });

// The kinds of entry: each one's applier and what it changes, as the parts of the screen that
// show it (RenderParts of commit.js; an opened file's camera, units and reset point are its
// applier's, as _putSessionRecord gives them).
const _APPLIERS = {
  'move': { apply: _applyMove, shows: e => _moved([e.kind || 'mic']) },
  'move-group': { apply: _applyMoveGroup, shows: e => _moved((e.moves || []).map(m => m.kind || 'mic')) },
  'sketch-import': { apply: _applyReplace, shows: _replaced },
  'view-reset': { apply: _applyReplace, shows: _replaced },
  'group': { apply: _applyGroup, shows: e => Object.assign({}, ...(e.entries || []).map(_entryParts)) },
  'layout-set': { apply: _applyLayout, shows: _SEATING },
  'mics-set': { apply: _applyMicsSet, shows: _MICS },
  'session': { apply: _applySession, shows: () => ({ mics: true, seating: true, stage: true, name: true }) },
  'pairs': { apply: _applyPairsOnly, shows: _MICS },
  'venue': { apply: _applyVenue, shows: () => ({ venue: true, reframe: true }) },
  'stage': { apply: _applyStageSize, shows: () => ({ stage: true }) },
  'acoustics': { apply: _applyAcoustics, shows: () => ({ acoustics: true }) },
  // The reference and the temperature change every delay the lists show; the sample rate only
  // the samples of the input-list table.
  'delay': { apply: _applyDelay, shows: _MICS },
  'format': { apply: _applyFormat, shows: () => ({ table: true }) },
  'units': { apply: _applyUnits, shows: () => ({ units: true }) },
  'name': { apply: _applyName, shows: () => ({ name: true }) },
  'edit-mic': { apply: _applyEditMic, shows: _MICS },
  'add-mic': { apply: _applyAddMic, shows: _MICS },
  'delete-mic': { apply: _applyDeleteMic, shows: _MICS },
  'delete-inst': { apply: _applyDeleteInst, shows: _SEATING },
  'delete-group': { apply: _applyDeleteGroup, shows: e => ({ mics: (e.mics || []).length > 0, seating: (e.insts || []).length > 0 }) },
};

function _entryKind(e) {
  return e && Object.hasOwn(_APPLIERS, e.type) ? _APPLIERS[e.type] : null;
}

/**
 * What entry `e` changes (either way it is applied), as the parts of the screen that show it
 * (RenderParts of commit.js): its kind's, and those of the pairs, the room kind and the stage's size
 * it carries. Empty for none.
 */
export function _entryParts(e) {
  const kind = _entryKind(e);
  const parts = {};
  if (!kind) return parts;
  for (const [k, v] of Object.entries(kind.shows(e))) if (v) parts[k] = v;
  if (e.pairs) parts.mics = true;
  if (e.room) { parts.venue = true; parts.reframe = true; }
  if (e.stage) parts.stage = true;
  return parts;
}

// Applies one entry in the given direction; gives the entry for the opposite stack, or null.
// `parts` collects what the view does besides; `quiet`: no notice (an edit applied the first time).
export function _applyEntry(e, isUndo, parts, quiet = false) {
  const kind = _entryKind(e);
  if (!kind) return null;
  const say = (undoText, redoText, ms = 1800) => {
    const text = isUndo ? undoText : redoText;
    if (text && !quiet) _tell(text, 'info', ms);
  };
  return kind.apply(e, { isUndo, parts, quiet, say });
}

// One step of the history, or an edit applied the first time (quiet): the entry with the pairs,
// the room kind and the stage's size it carries. Gives the entry for the opposite stack, or null.
export function _applyStep(e, isUndo, parts, quiet = false) {
  const next = _applyEntry(e, isUndo, parts, quiet);
  _applyPairs(e, next, isUndo, quiet);
  _applyRoom(e, next, isUndo);
  _applyStage(e, next, isUndo);
  return next;
}



// An entry that changed the stereo pairs (making or splitting one, or deleting a paired
// microphone) carries them as { before, after }; the step puts back the side it goes to, and the
// entry for the opposite stack keeps them.
function _applyPairs(e, next, isUndo, quiet) {
  if (!e || !e.pairs) return;
  setPairs(copyPairs(isUndo ? e.pairs.before : e.pairs.after));
  if (next && next !== e) next.pairs = e.pairs;
  if (e.type === 'pairs' && !quiet) _tell((isUndo ? 'Undo: ' : 'Redo: ') + (e.label || 'stereo pair'), 'info', 1800);
}

// An entry whose edit set the room kind as well (see changeVenueWithin) carries it as
// { before, after }, put back the same way.
function _applyRoom(e, next, isUndo) {
  if (!e || !e.room) return;
  _putVenue(isUndo ? e.room.before : e.room.after);
  if (next && next !== e) next.room = e.room;
}

// An entry whose edit set the stage's size as well (see changeStageWithin) carries it as
// { before, after }, put back the same way.
function _applyStage(e, next, isUndo) {
  if (!e || !e.stage) return;
  setStage(sanitizeStage(isUndo ? e.stage.before : e.stage.after));
  if (next && next !== e) next.stage = e.stage;
}


export function _undoDesc(e) {
  if (!e) return '';
  if (e.label) return e.label;
  switch (e.type) {
    case 'delete-mic': return 'delete ' + _nameOf(e.mic, 'mic');
    case 'delete-inst': return 'delete ' + ((e.inst && e.inst.label) || 'inst');
    case 'move-group': return 'move ' + plural((e.moves || []).length, 'item');
    case 'add-mic': return 'add ' + _nameOf(e.mic, 'mic');
    case 'edit-mic': return 'edit ' + _nameOf(e.after, 'mic');
    case 'layout-set': return 'seating template';
    case 'mics-set': return 'mic template';
    case 'venue': return 'room change';
    case 'name': return 'session name';
    case 'stage': return 'stage size';
    case 'delay': return 'time alignment';
    case 'format': return 'recording format';
    case 'units': return 'units';
    case 'sketch-import': return 'sketch import';
    case 'view-reset': return 'view reset';
    case 'move': return 'move ' + (e.kind || 'item');
    default: return e.kind ? 'move ' + e.kind : (e.type ? String(e.type) : 'change');
  }
}

// What Undo and Redo would do now: for each, null when its stack is empty, else what its newest
// entry does and how many steps the stack holds. The screen shows it (part "history").
export function _historyState() {
  const side = stack => (stack.length ? { what: _undoDesc(stack[stack.length - 1]), steps: stack.length } : null);
  return { undo: side(undoStack), redo: side(redoStack) };
}

