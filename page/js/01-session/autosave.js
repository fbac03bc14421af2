// Autosave: every edit calls autosave(); 800 ms after the last call the session is written (when
// the page is busy then, as while a large plan just opened is being shown, once it rests; a page
// closing meanwhile writes it at once). The wait is the page's timer (js/00-base/later.js), the
// storage the device's store
// (js/00-base/store.js), leaving the page and a page file's own session come from
// js/00-base/env.js: a test in Node hands the timer and the store its own.

import { whenLeaving } from '../00-base/env.js';
import { cancelLater, runLater } from '../00-base/later.js';
import { storageRefused, deviceStore, watchOtherTabWrites, watchStorageLasting } from '../00-base/store.js';
import { sessionHasContent } from '../model/session-record.js';
import { isObj, plural, randChars } from '../model/values.js';
import { notify as _tell, services } from './slots.js';
import { currentSessionJson, _sessionRecord } from './session-record.js';
import { INSTRUMENTS } from './sections.js';
import { SESSION_NAME, viewOnly, mics } from './state.js';
import { AUTOSAVE_KEY, _HISTORY_KEY, _historyHolds, _historyMakeRoom, _historyMaybeSnapshot, _historySnapshot, keptAsVersion, parseJson, _sameSession } from './versions.js';

const _AUTOSAVE_DELAY = 800;
export let _autosaveTimer = null;
let _autosaveFailed = false;
export let _memoryStoreWarned = false;
export let sessionWasRestored = false;

/** The session's name ('' when unnamed), as the session holds it. */
export function liveSessionName() {
  return SESSION_NAME;
}

export function autosave() {
  cancelAutosave();
  if (viewOnly) return;
  _autosaveTimer = runLater(() => { _autosaveTimer = null; _saveTelling(); }, _AUTOSAVE_DELAY);
}

// Whether the last write really reached the device (used by messages that promise it).
export function autosaveWorking() {
  return deviceStore.persistent && !_autosaveFailed;
}

export function autosaveNow() {
  if (viewOnly) return;
  const stored = deviceStore.get(AUTOSAVE_KEY);
  if (!_keepOtherTabSave(stored)) return;
  try {
    _historyMaybeSnapshot();
  } catch (e) {
    services().report('keeping an earlier version', e);
  }
  services().keepStorage();
  const full = JSON.stringify(_withWriteIds(_sessionRecord(), stored));
  const write = () => deviceStore.set(AUTOSAVE_KEY, full);
  let removed = 0;
  try {
    write();
  } catch (e) {
    if (!storageRefused(e)) throw e;
    // Earlier versions make room only for a full storage: one closed to the page has none to give.
    removed = e.name === 'QuotaExceededError' ? _historyMakeRoom(write) : -1;
    // What local storage has no room for even alone goes where there is room (the browser's database).
    if (removed < 0 && e.name === 'QuotaExceededError' && deviceStore.keepElsewhere(AUTOSAVE_KEY, full)) removed = 0;
  }
  if (removed < 0) {
    _autosaveUnsaved();
    return;
  }
  _wroteAutosave(full);
  const keeping = deviceStore.kept();
  if (keeping) _awaitKept(keeping, removed);
  else _autosaveSaved(removed);
  if (!deviceStore.persistent) _warnMemoryStore();
}

// The session's write that has not reached the device yet (the desktop program keeping it in
// its data folder): a promise that settles once it is told as saved or not. A later write's wait
// takes over from an earlier one's.
let _keepWaiting = null;

function _awaitKept(keeping, removed) {
  const { inPlace, report } = services();
  const waiting = keeping.then(why => inPlace(() => {
    if (_keepWaiting !== waiting) return;
    _keepWaiting = null;
    try {
      if (why === null) _autosaveSaved(removed);
      else _autosaveUnsaved(why);
    } catch (e) {
      report('saving the session on this device', e);
    }
  }));
  _keepWaiting = waiting;
}

/**
 * Where writes reach the device later than they return: a pending write made now, and a promise
 * that settles once it is told as saved or not; else null.
 */
export function sessionBeingKept() {
  if (!deviceStore.keepsLater) return null;
  flushAutosave();
  return _keepWaiting;
}

/** Writes the session now when a write is pending or the last one failed (a Save asked for). */
export function keepSessionNow() {
  if (viewOnly || (!_autosaveTimer && !_autosaveFailed)) return;
  cancelAutosave();
  _saveTelling();
}

/**
 * What of the session the device does not hold, as a sentence for the question before closing;
 * empty when it holds it all (or a write still under way has not said).
 */
export function sessionNotKept() {
  if (viewOnly) return '';
  // A browser asks before the tab closes without waiting for the write.
  if (_keepWaiting) return _sessionWords() + ' is still being saved on this device, and closing now may lose it.';
  if (!_autosaveFailed) return '';
  return _sessionWords() + ' is not saved on this device (' + (_unsavedWhy || 'storage is full') + '), and closing loses it. Save it to a file to keep it.';
}

// The session as the notices name it: “NAME” (3 mics, 12 players), or This session (…).
function _sessionWords() {
  return (SESSION_NAME ? '“' + SESSION_NAME.slice(0, 60) + '” (' : 'This session (') + plural(mics.length, 'mic') + ', ' +
    plural(INSTRUMENTS.length, 'player') + ')';
}

// The notice that this session is not saved (while it is on screen), and whether the last write
// failed. Each failed write brings the notice back when it has gone; a write that succeeds says so.
let _unsavedNotice = null;
let _unsavedWhy = '';   // why the device did not take the last write: the desktop program's reason, or '' (storage full)

// `why`: the desktop program's reason for not keeping the session in its data folder.
function _autosaveUnsaved(why) {
  _autosaveFailed = true;
  _unsavedWhy = why || '';
  if (_unsavedNotice && services().screen('noticeShowing', _unsavedNotice)) return;
  const host = !!services().hostStorage();
  _unsavedNotice = _tell(why
    ? (host ? 'Quorvel could not save in its data folder (' : 'This browser could not store the session (') + why + '): ' + _sessionWords() +
      ' is not saved on this device, and what you change now is lost when ' + (host ? 'Quorvel' : 'this page') + ' closes. Save it to a file to keep it.'
    : 'Storage is full: ' + _sessionWords() +
      ' is not saved on this device, not even without its earlier versions, and what you change now is lost when this page closes. Save it to a file to keep it.',
  'err', 0, { label: 'Save to a file', onClick: () => services().screen('saveFile') });
}

function _autosaveSaved(removed) {
  if (_autosaveFailed) {
    _autosaveFailed = false;
    _unsavedWhy = '';
    if (_unsavedNotice) services().screen('noticeGone', _unsavedNotice);
    _unsavedNotice = null;
    _tell('Autosave works again: this session is saved on this device.', 'ok', 4000);
  }
  if (removed > 0) {
    _tell('Storage was full, so ' + (removed === 1 ? 'the oldest earlier version was' : 'the ' + removed + ' oldest earlier versions were') +
      ' removed to keep autosaving this session (Settings → Earlier versions).', 'info', 8000);
  }
}

// What the notice says when storage does not last, by where the page runs and why: the desktop
// program names its data folder and its own menu, the browser itself.
const _MEMORY_STORE_NOTICES = {
  browser: 'This browser is not letting Quorvel store anything — your work lasts only until this page closes. Use ⬇ Save to keep it.',
  'read-only': 'Quorvel cannot write to its data folder, so it shows your plan as last saved there but keeps nothing you change after you close it. Use File ▸ Save App File… to keep your work.',
  'in-use': 'Another Quorvel window is using this data folder, so this one shows the plan as last saved there but keeps nothing you change after you close it. Use File ▸ Save App File… to keep your work.',
  memory: 'Quorvel cannot use its data folder, so it keeps nothing you do after you close it. Use File ▸ Save App File… to keep your work.',
  stopped: 'Quorvel’s data folder stopped taking what Quorvel saves (the disk may be full), so it keeps nothing you change now after you close it. Use File ▸ Save App File… to keep your work.',
  replaced: 'Quorvel’s data folder was moved, removed or replaced while Quorvel ran (a backup restore or a sync tool can do that), so what you change now does not reach the folder Quorvel opens next time. Your work is still here: use File ▸ Save App File… to keep it.',
};

// `why`: the desktop program's word for a loss after the start ('stopped', 'replaced').
function _memoryStoreNotice(why) {
  const host = services().hostStorage();
  if (!host) return _MEMORY_STORE_NOTICES.browser;
  // A folder that took writes at the start and stopped since, or was put aside.
  if (!host.memoryOnly) return _MEMORY_STORE_NOTICES[why === 'replaced' ? 'replaced' : 'stopped'];
  return _MEMORY_STORE_NOTICES[host.why] || _MEMORY_STORE_NOTICES.memory;
}

// Said once while storage does not last: at the first autosave into memory, at the start when the
// desktop program already knows, or when it finds its data folder full, read-only or replaced
// later. It stays until its button closes it.
function _warnMemoryStore(why) {
  if (_memoryStoreWarned) return;
  _memoryStoreWarned = true;
  _tell(_memoryStoreNotice(why), 'err', 0, { label: 'OK' });
}

// The desktop program says at the start whether what the page stores lasts, and reports when its
// data folder stops (or starts again) taking it; writes go on, but nothing promises that they last.
export function watchHostStorage() {
  const host = services().hostStorage();
  if (!host) return;
  if (host.memoryOnly) _warnMemoryStore();
  watchStorageLasting((persistent, why) => {
    if (persistent) _memoryStoreWarned = false;
    else _warnMemoryStore(why);
  });
}

// Tabs and windows of this browser share one stored session, and no tab writes over another's
// save unseen. Before each write a tab compares the stored text with the one it last wrote or
// took in (`_autosaveKnown`): anything else there is another tab's save, kept among the earlier
// versions first. That compare cannot see a save made in the same moment by a tab whose write has
// not reached this one yet (each tab reads its own copy of the storage, and nothing locks it
// across tabs), so a tab also answers every save of the others that it is told of (the storage
// event, which every tab of the browser, the desktop program and a page file opened from disk get
// alike): while its own last save (`_autosaveOwn`) is neither the stored session nor among the
// earlier versions, it keeps it there itself, and says so. It stops answering for that save when
// another tab's write is seen to hold it.
let _autosaveKnown = null;
let _autosaveOwn = null;
let _tabIdText = '';        // this page's own id among the tabs, made at its first write
let _writeCount = 0;
let _ownKeptTold = false;
let _ownStuckWarned = false;
// Another tab's save that this page has been told of and not answered yet (null when none): the
// page is told once per such run of saves and offered that session. While its keeping cannot be
// done this page does not write.
let _otherTabText = null;
let _otherTabStuckWarned = false;

// The autosave's record names its write (`_write`: this tab's id and a count) and the write it
// replaced (`_over`, from the stored text it read before writing), so that the tab whose save was
// replaced can tell whether the other tab had it. Both sit beside the save time, which comparisons
// of sessions leave out with them (_withoutSavedAt); a reader of the session ignores them.
function _withWriteIds(rec, stored) {
  const out = {};
  const over = _writeIdOf(stored, '_write');
  for (const k of Object.keys(rec)) {
    out[k] = rec[k];
    if (k !== '_savedAt') continue;
    if (!_tabIdText) _tabIdText = services().tabId() || randChars(12);
    out._write = _tabIdText + '.' + (++_writeCount);
    if (over) out._over = over;
  }
  return out;
}

// A write id of a stored session text, `which` ('_write' or '_over'; '' when it has none).
function _writeIdOf(text, which) {
  const v = parseJson(text);
  return isObj(v) && typeof v[which] === 'string' ? v[which] : '';
}

// This page wrote `text` to the stored session.
function _wroteAutosave(text) {
  _autosaveKnown = text;
  _autosaveOwn = text;
  _ownKeptTold = false;
  _ownStuckWarned = false;
}

// This page took the stored `text` in as its session (or found it there at the start).
function _tookAutosave(text) {
  _autosaveKnown = text;
  _autosaveOwn = null;
}


// The sessions this page put among the earlier versions for the tabs' sake (another tab's save
// it wrote over, its own save another tab wrote over) while a write of the other tab's may still
// lose them: the tabs write the list of versions each from its own copy of the storage, so a tab
// that had not yet seen this page's version writes a list without it. Each is put back when a
// write of the other tab's leaves it out, until a write of the other tab's is seen to hold it
// (later writes of that tab start from a list that holds it). Text → why, the newest few.
let _keptForTabs = new Map();
const _KEPT_FOR_TABS_MAX = 4;

function _keptForTab(why, text) {
  _keptForTabs.delete(text);
  _keptForTabs.set(text, why);
  if (_keptForTabs.size > _KEPT_FOR_TABS_MAX) _keptForTabs.delete(_keptForTabs.keys().next().value);
}

// Another tab wrote the list of versions (`ev`, its storage event): the versions this page kept
// that the list left out go back in (unless the session stored is the same). A list that is the
// one before it less its oldest versions was cut on purpose (to make room for an autosave): what
// it left out stays out.
function _answerVersionsWrite(ev) {
  const before = parseJson(ev.oldValue), after = parseJson(ev.newValue);
  const cut = Array.isArray(before) && Array.isArray(after) && after.length < before.length &&
    after.every((h, i) => isObj(h) && isObj(before[i]) && h.data === before[i].data);
  for (const [text, why] of Array.from(_keptForTabs)) {
    if (cut || _historyHolds(ev.newValue, text)) { _keptForTabs.delete(text); continue; }
    if (_sameSession(deviceStore.get(AUTOSAVE_KEY), text) || _historyHolds(deviceStore.get(_HISTORY_KEY), text)) continue;
    _historySnapshot(why, text);
  }
}

export function watchOtherTabs() {
  if (!deviceStore.persistent) return;
  watchOtherTabWrites(ev => {
    if (ev.key !== AUTOSAVE_KEY && ev.key !== _HISTORY_KEY) return;
    if (ev.key === _HISTORY_KEY) _answerVersionsWrite(ev);
    const kept = _answerOwnSave(ev);
    if (viewOnly) return;
    // What is stored now, not what the event says was written: a save of this page's own may
    // have come after it.
    const stored = deviceStore.get(AUTOSAVE_KEY);
    const other = stored !== null && !_sameSession(stored, _autosaveOwn) && !_sameSession(stored, currentSessionJson());
    const first = other && _otherTabText === null;
    if (other) _otherTabText = stored;
    if (kept) {
      _tell('Another tab saved over this tab’s last changes: they are kept in Settings → Earlier versions, and this tab saves them again at its next change' +
        (other ? '. Or load the other tab’s changes here.' : '.'), 'info', 15000, other ? { label: 'Load changes', onClick: () => services().loadOtherTab() } : undefined);
    } else if (first && ev.key === AUTOSAVE_KEY) {
      _tell('This session was changed in another tab or window. Load its changes here, or go on: they are kept among the earlier versions before this tab saves.',
        'info', 15000, { label: 'Load changes', onClick: () => services().loadOtherTab() });
    }
  });
}

// Answers another tab's write (a storage event, or one with no key when this page closes) for
// this page's own last save: keeps it among the earlier versions when it is neither stored nor kept
// there. True when that save has just gone from the stored session to the earlier versions (kept
// here or by the other tab; said once).
function _answerOwnSave(ev) {
  const own = _autosaveOwn;
  if (own === null) return false;
  if (!sessionHasContent(parseJson(own))) { _autosaveOwn = null; return false; }
  // The other tab wrote the same session, or wrote over this one knowingly (after keeping it, or
  // from a session that holds it): from here on that tab answers for it, once the versions are
  // seen to hold it (a list of versions written meanwhile from a copy that had not seen that tab's
  // may have left it out: then this page keeps it itself).
  const held = _historyHolds(deviceStore.get(_HISTORY_KEY), own);
  if (ev.key === AUTOSAVE_KEY && (_sameSession(ev.newValue, own) || (held && _writeIdOf(ev.newValue, '_over') === _writeIdOf(own, '_write')))) {
    _autosaveOwn = null;
    return !_sameSession(ev.newValue, own) && _firstOwnKeptNotice();
  }
  if (_sameSession(deviceStore.get(AUTOSAVE_KEY), own)) return false;
  if (!_historyHolds(deviceStore.get(_HISTORY_KEY), own)) {
    if (!_historySnapshot('over', own)) {
      if (!_ownStuckWarned) {
        _ownStuckWarned = true;
        _tell('Another tab saved over this tab’s changes and there is no room to keep them. Use ⬇ Save to keep this tab’s session.', 'err', 20000);
      }
      return false;
    }
    _keptForTab('over', own);
  }
  return _firstOwnKeptNotice();
}

function _firstOwnKeptNotice() {
  if (_ownKeptTold) return false;
  _ownKeptTold = true;
  return true;
}

// Before this page writes over `stored`, the stored session, when it is another tab's save: keeps
// it as an earlier version. False when the storage refused that (nothing may be written then; the
// user is told once).
function _keepOtherTabSave(stored) {
  const other = stored !== null && !_sameSession(stored, _autosaveKnown) && !_sameSession(stored, currentSessionJson()) &&
    sessionHasContent(parseJson(stored));
  if (other && keptAsVersion('tab', stored)) _keptForTab('tab', stored);
  else if (other) {
    if (!_otherTabStuckWarned) {
      _otherTabStuckWarned = true;
      _tell('Another tab saved changes to this session and there is no room to keep them, so this tab stops autosaving. Load them here, or use ⬇ Save to keep this tab’s session.',
        'err', 20000, { label: 'Load changes', onClick: () => services().loadOtherTab() });
    }
    return false;
  }
  _otherTabText = null;
  _otherTabStuckWarned = false;
  if (other) _tell('Another tab’s changes to this session are kept in Settings → Earlier versions.', 'info', 6000);
  return true;
}


// The stored `text` is this page's session from now on (another tab's save loaded, or the storage
// put back as a test's page was loaded): nothing to write, nothing to offer.
export function _tookStoredSession(text) {
  _tookAutosave(text);
  cancelAutosave();
  _otherTabText = null;
  _otherTabStuckWarned = false;
}

export function flushAutosave() {
  if (!_autosaveTimer) return;
  cancelAutosave();
  _saveTelling();
}

// A write that fails for any reason but the storage's refusal (which autosaveNow tells itself)
// is a fault: told, and the session counts as unsaved until a write works.
function _saveTelling() {
  try {
    autosaveNow();
  } catch (e) {
    _autosaveFailed = true;
    _unsavedWhy = 'it could not be written: ' + String(e && e.message || e).slice(0, 200);
    services().report('saving the session on this device', e);
  }
}





export const autosaveSlot = {
  take: () => ({
    timer: _autosaveTimer, failed: _autosaveFailed, memoryWarned: _memoryStoreWarned, restored: sessionWasRestored, unsavedNotice: _unsavedNotice,
    known: _autosaveKnown, own: _autosaveOwn, tabId: _tabIdText, writes: _writeCount, ownKeptTold: _ownKeptTold, ownStuckWarned: _ownStuckWarned,
    otherTab: _otherTabText, otherTabStuckWarned: _otherTabStuckWarned, keptForTabs: _keptForTabs, unsavedWhy: _unsavedWhy, keepWaiting: _keepWaiting,
  }),
  put: v => {
    ({
      timer: _autosaveTimer, failed: _autosaveFailed, memoryWarned: _memoryStoreWarned, restored: sessionWasRestored, unsavedNotice: _unsavedNotice,
      known: _autosaveKnown, own: _autosaveOwn, tabId: _tabIdText, writes: _writeCount, ownKeptTold: _ownKeptTold, ownStuckWarned: _ownStuckWarned,
      otherTab: _otherTabText, otherTabStuckWarned: _otherTabStuckWarned, keptForTabs: _keptForTabs, unsavedWhy: _unsavedWhy, keepWaiting: _keepWaiting,
    } = v);
  },
  fresh: () => ({
    timer: null, failed: false, memoryWarned: false, restored: false, unsavedNotice: null, known: null, own: null, tabId: '', writes: 0,
    ownKeptTold: false, ownStuckWarned: false, otherTab: null, otherTabStuckWarned: false, keptForTabs: new Map(), unsavedWhy: '', keepWaiting: null,
  }),
};



// A pending autosave is dropped (a shared plot being closed saves nothing).
export function cancelAutosave() {
  if (_autosaveTimer === null) return;
  cancelLater(_autosaveTimer);
  _autosaveTimer = null;
}

// Whether the session on screen came back from the autosave at start-up.
export function setSessionWasRestored(restored) {
  sessionWasRestored = restored;
}

// What this file sets going while the page loads (called from start.js).
export function wireAutosave() {
  // The stored session the start finds is no other tab's save: the start restores it, or keeps it
  // among the earlier versions before a page file's session replaces it.
  _tookAutosave(deviceStore.get(AUTOSAVE_KEY));
  whenLeaving(closing => {
    flushAutosave();
    // A page closing may not hear of a save over its own any more: what it reads now is answered.
    if (closing && deviceStore.persistent) _answerOwnSave({ key: '' });
  });
}
