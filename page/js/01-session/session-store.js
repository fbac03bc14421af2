// A session store: one session (its state, its undo and redo, its autosave and earlier versions)
// with the services it was made with. The page makes one at its start and keeps it in place; a
// script or a test may make several and work on each in turn: a store's own calls put it in place
// for their length, and the clock runs its work with it in place.
//
// The folder's modules read and change the session in place (mics, INSTRUMENTS, undoStack…), as
// the page's other folders read it; each module hands its state to the store as a slot.

import { toScreen } from '../00-base/screen.js';
import { applySessionRecord, applyEdit, commitChange, redo, undo } from './commit.js';
import { addMicEdit, changeName, editMicEdit, moveItems } from './edits.js';
import { autosaveNow, cancelAutosave, flushAutosave, autosaveSlot } from './autosave.js';
import { liveSlot } from './live.js';
import { loadOtherTabSave, restoreAutosave, restoreSlot } from './restore.js';
import { seatingSlot } from './sections.js';
import { readLiveSessionRecord, _sessionRecord } from './session-record.js';
import { servicesSlot } from './slots.js';
import { mics, stateSlot } from './state.js';
import { historySlot, redoStack, undoStack } from './undo.js';
import { storedVersions, versionsSlot } from './versions.js';
import { viewSlot } from './views.js';

// Every slot of a session, in the order a new session is made: the services first, so that the
// others are made with the new store's storage in place.
const SLOTS = { services: servicesSlot, state: stateSlot, seating: seatingSlot, history: historySlot, autosave: autosaveSlot,
  versions: versionsSlot, restore: restoreSlot, view: viewSlot, live: liveSlot };

let _inPlace = null;   // the store whose session the modules hold now

function _take() {
  const out = {};
  for (const k of Object.keys(SLOTS)) out[k] = SLOTS[k].take();
  return out;
}

function _put(values) {
  for (const k of Object.keys(SLOTS)) SLOTS[k].put(values[k]);
}

// Runs fn with `store`'s session in place, and puts back the one that was.
function _within(store, fn) {
  if (_inPlace === store) return fn();
  const was = _inPlace;
  if (was) was._held = _take();
  _put(store._held);
  _inPlace = store;
  try {
    return fn();
  } finally {
    store._held = _take();
    _inPlace = was;
    if (was) _put(was._held);
  }
}

const _none = () => null;
const _nothing = () => {};

/**
 * A new session store. What it needs is handed in; each is optional:
 *   storage   { persistent, get(key), set(key, text), del(key) }: set throws as the browser's
 *             does (a DOMException named QuotaExceededError when full); default: a map
 *   clock     { later(fn, ms) → handle, cancel(handle) }: the autosave's wait; default: the
 *             page's timer
 *   screen    fn(name, ...args): each part of the screen the session asks for (the names of
 *             SCREEN_PARTS in 00-base/screen.js); default: the page's parts where the page
 *             drew them, else nothing
 *   camera    fn() → the view's camera as plain data for the stored record, or null
 *   report    fn(what, error): a fault in the work `what` ("saving your change"); default: told
 *             on the screen as a notice
 *   tabId     fn() → this page's id among the tabs that share the storage, or null
 *   keepStorage fn(): asks the device to keep what is stored through storage pressure
 *   embeddedSession fn() → the session text a saved page file carries, or null
 *   hostStorage fn() → what the desktop program says of its storage, or null
 * The session starts new: the device's units (read from `storage` now), the default seating,
 * no microphones, an empty history.
 */
export function createSessionStore(opts = {}) {
  const storage = opts.storage || _mapStorage();
  const screen = opts.screen || null;
  const services = {
    storage,
    screen: null,   // below
    camera: opts.camera || _none,
    report: opts.report || null,
    tabId: opts.tabId || _none,
    keepStorage: opts.keepStorage || _nothing,
    embeddedSession: opts.embeddedSession || _none,
    hostStorage: opts.hostStorage || _none,
    loadOtherTab: () => store.run(loadOtherTabSave),
    // Work that comes back later (a write the device answers in its own time) runs with this store in place.
    inPlace: fn => store.run(fn),
  };
  const store = {
    _held: null,
    /** Runs fn() with this store's session in place (any function of the session folder); gives its answer. */
    run: fn => _within(store, fn),
    /** Puts this store's session in place for good: the page's own store, made once at the start. */
    putInPlace() {
      if (_inPlace === store) return;
      if (_inPlace) _inPlace._held = _take();
      _put(store._held);
      _inPlace = store;
    },
    /** The microphones, in list order (frozen records). */
    get mics() { return store.run(() => mics); },
    /** How many steps Undo and Redo would take back or make again. */
    get history() { return store.run(() => ({ undo: undoStack.length, redo: redoStack.length })); },
    /** Applies an edit given as its entry (edits.js), recorded for undo; gives its undo entry or null. */
    edit: (entry, extras, joins) => store.run(() => applyEdit(entry, extras, joins)),
    /** Runs `change` (an edit of edits.js: it changes the session and gives its undo entry) as one recorded edit. */
    change: (change, extras, joins) => store.run(() => commitChange(change, extras, joins)),
    addMic: mic => store.run(() => commitChange(() => addMicEdit(mic))),
    editMic: (id, change) => store.run(() => commitChange(() => editMicEdit(id, change))),
    moveMic: (id, x, z) => store.run(() => moveItems([{ kind: 'mic', id, x, z }])),
    rename: name => store.run(() => commitChange(() => changeName(name))),
    undo: () => store.run(undo),
    redo: () => store.run(redo),
    /** Writes the session to the storage now when a write is pending. */
    saveNow: () => store.run(flushAutosave),
    /** Writes the session to the storage now, pending or not. */
    writeNow: () => store.run(autosaveNow),
    /** Drops a pending write. */
    dropPendingSave: () => store.run(cancelAutosave),
    /** The session as its stored record (a plain value, as a saved file holds it). */
    record: () => store.run(() => JSON.parse(JSON.stringify(_sessionRecord()))),
    /** Puts a parsed session value (a saved file's) in place of this session; the history starts afresh. */
    open: value => store.run(() => applySessionRecord(readLiveSessionRecord(value, { caps: {} }))),
    /** Puts the stored autosave (or a page file's session) in place, as the page's start does; true when there was one. */
    restore: () => store.run(restoreAutosave),
    /** The earlier versions kept in the storage, newest first. */
    versions: () => store.run(storedVersions),
  };
  services.screen = screen || toScreen;
  services.report = opts.report || ((what, error) => {
    services.screen('notice', 'Something went wrong ' + what + '; your plan is kept (' + _errorWords(error) + ')', 'err', 0);
  });
  // The clock runs its work with this store in place.
  const clock = opts.clock ? {
    later: (fn, ms) => opts.clock.later(() => store.run(fn), ms),
    cancel: handle => opts.clock.cancel(handle),
  } : null;
  const held = _inPlace ? _take() : null;
  servicesSlot.put({ services, storage, timer: clock, screen });
  for (const k of Object.keys(SLOTS)) if (k !== 'services') SLOTS[k].put(SLOTS[k].fresh());
  store._held = _take();
  if (held) _put(held);
  else if (_inPlace === null) _put(store._held);
  return store;
}

function _errorWords(error) {
  return error instanceof Error ? error.message : String(error);
}

// A storage kept in a map, for as long as the store lives.
function _mapStorage() {
  const items = new Map();
  return {
    persistent: false,
    get: k => (items.has(k) ? items.get(k) : null),
    set: (k, v) => { items.set(k, String(v)); },
    del: k => { items.delete(k); },
  };
}
