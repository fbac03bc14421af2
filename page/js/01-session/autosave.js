// Autosave: every edit calls autosave(); 800 ms after the last call the session is written (when
// the page is busy then, as while a large plan just opened is being shown, once it rests; a page
// closing meanwhile writes it at once). The wait is the page's timer (js/00-base/later.js), the
// storage the device's store
// (js/00-base/store.js), leaving the page and a page file's own session come from
// js/00-base/env.js: a test in Node hands the timer and the store its own.

import { _embeddedSessionText, _whenLeaving } from '../00-base/env.js';
import { guarded } from '../00-base/faults.js';
import { _cancelLater, _later } from '../00-base/later.js';
import { toScreen } from '../00-base/screen.js';
import { _askPersist, _hostStorage, _store, _tabIdFromDevice, _watchOtherTabWrites, _watchStorageLasting } from '../00-base/store.js';
import { _toastLeave, _toastShowing } from '../00-base/toasts.js';
import { _SESSION_CAPS, _STORED_CAPS, _capNote, _sessionHasContent } from '../model/session-record.js';
import { _isObj, _plural, _randChars } from '../model/values.js';
import { _tell } from './commit.js';
import { _applySessionRecord, _currentSessionJson, _readSessionRecord, _sessionRecord } from './session-record.js';
import { INSTRUMENTS } from './sections.js';
import { SESSION_NAME, _viewOnly, mics } from './state.js';
import { _HISTORY_KEY, _historyHolds, _historyMakeRoom, _historyMaybeSnapshot, _historySnapshot, _keptAsVersion, _snapshotBeforeReplace } from './versions.js';

export const _AUTOSAVE_KEY = 'quorvel_autosave';
const _AUTOSAVE_DELAY = 800;
export let _autosaveTimer = null;
let _autosaveFailed = false;
export let _memoryStoreWarned = false;
export let _sessionWasRestored = false;

/** The session's name ('' when unnamed), as the session holds it. */
export function _sessionName() {
  return SESSION_NAME;
}

export function autosave() {
  _cancelAutosave();
  if (_viewOnly) return;
  _autosaveTimer = _later(() => { _autosaveTimer = null; _autosaveNow(); }, _AUTOSAVE_DELAY);
}

// Whether the last write really reached the device (used by messages that promise it).
export function _autosaveWorking() {
  return _store.persistent && !_autosaveFailed;
}

export function _autosaveNow() {
  if (_viewOnly) return;
  const stored = _store.get(_AUTOSAVE_KEY);
  if (!_keepOtherTabSave(stored)) return;
  guarded('keeping an earlier version', _historyMaybeSnapshot);
  _askPersist();
  const full = JSON.stringify(_withWriteIds(_sessionRecord(), stored));
  const write = () => _store.set(_AUTOSAVE_KEY, full);
  let removed = 0;
  try {
    write();
  } catch (e) {
    // The storage is full: the present goes before the past.
    removed = _historyMakeRoom(write);
  }
  if (removed < 0) {
    _autosaveUnsaved();
    return;
  }
  _wroteAutosave(full);
  _autosaveSaved(removed);
  if (!_store.persistent) _warnMemoryStore();
}

// The notice that this session is not saved (while it is on screen), and whether the last write
// failed. Each failed write brings the notice back when it has gone; a write that succeeds says so.
let _unsavedNotice = null;

function _autosaveUnsaved() {
  _autosaveFailed = true;
  if (_toastShowing(_unsavedNotice)) return;
  const name = SESSION_NAME ? '“' + SESSION_NAME.slice(0, 60) + '” (' : 'This session (';
  _unsavedNotice = _tell('Storage is full: ' + name + _plural(mics.length, 'mic') + ', ' + _plural(INSTRUMENTS.length, 'player') +
    ') is not saved on this device, not even without its earlier versions, and what you change now is lost when this page closes. Save it to a file to keep it.',
  'err', 0, { label: 'Save to a file', onClick: () => toScreen('saveFile') });
}

function _autosaveSaved(removed) {
  if (_autosaveFailed) {
    _autosaveFailed = false;
    if (_unsavedNotice) _toastLeave(_unsavedNotice);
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
  const host = _hostStorage();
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
export function _watchHostStorage() {
  const host = _hostStorage();
  if (!host) return;
  if (host.memoryOnly) _warnMemoryStore();
  _watchStorageLasting((persistent, why) => {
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
    if (!_tabIdText) _tabIdText = _tabIdFromDevice() || _randChars(12);
    out._write = _tabIdText + '.' + (++_writeCount);
    if (over) out._over = over;
  }
  return out;
}

// A write id of a stored session text, `which` ('_write' or '_over'; '' when it has none).
function _writeIdOf(text, which) {
  const v = _parseJson(text);
  return _isObj(v) && typeof v[which] === 'string' ? v[which] : '';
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

export const _sameSession = (a, b) => typeof a === 'string' && typeof b === 'string' && _withoutSavedAt(a) === _withoutSavedAt(b);

// The sessions this page put among the earlier versions for the tabs' sake (another tab's save
// it wrote over, its own save another tab wrote over) while a write of the other tab's may still
// lose them: the tabs write the list of versions each from its own copy of the storage, so a tab
// that had not yet seen this page's version writes a list without it. Each is put back when a
// write of the other tab's leaves it out, until a write of the other tab's is seen to hold it
// (later writes of that tab start from a list that holds it). Text → why, the newest few.
const _keptForTabs = new Map();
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
  const before = _parseJson(ev.oldValue), after = _parseJson(ev.newValue);
  const cut = Array.isArray(before) && Array.isArray(after) && after.length < before.length &&
    after.every((h, i) => _isObj(h) && _isObj(before[i]) && h.data === before[i].data);
  for (const [text, why] of Array.from(_keptForTabs)) {
    if (cut || _historyHolds(ev.newValue, text)) { _keptForTabs.delete(text); continue; }
    if (_sameSession(_store.get(_AUTOSAVE_KEY), text) || _historyHolds(_store.get(_HISTORY_KEY), text)) continue;
    _historySnapshot(why, text);
  }
}

export function _watchOtherTabs() {
  if (!_store.persistent) return;
  _watchOtherTabWrites(ev => {
    if (ev.key !== _AUTOSAVE_KEY && ev.key !== _HISTORY_KEY) return;
    if (ev.key === _HISTORY_KEY) _answerVersionsWrite(ev);
    const kept = _answerOwnSave(ev);
    if (_viewOnly) return;
    // What is stored now, not what the event says was written: a save of this page's own may
    // have come after it.
    const stored = _store.get(_AUTOSAVE_KEY);
    const other = stored !== null && !_sameSession(stored, _autosaveOwn) && !_sameSession(stored, _currentSessionJson());
    const first = other && _otherTabText === null;
    if (other) _otherTabText = stored;
    if (kept) {
      _tell('Another tab saved over this tab’s last changes: they are kept in Settings → Earlier versions, and this tab saves them again at its next change' +
        (other ? '. Or load the other tab’s changes here.' : '.'), 'info', 15000, other ? { label: 'Load changes', onClick: _loadOtherTabSave } : undefined);
    } else if (first && ev.key === _AUTOSAVE_KEY) {
      _tell('This session was changed in another tab or window. Load its changes here, or go on: they are kept among the earlier versions before this tab saves.',
        'info', 15000, { label: 'Load changes', onClick: _loadOtherTabSave });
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
  if (!_sessionHasContent(_parseJson(own))) { _autosaveOwn = null; return false; }
  // The other tab wrote the same session, or wrote over this one knowingly (after keeping it, or
  // from a session that holds it): from here on that tab answers for it, once the versions are
  // seen to hold it (a list of versions written meanwhile from a copy that had not seen that tab's
  // may have left it out: then this page keeps it itself).
  const held = _historyHolds(_store.get(_HISTORY_KEY), own);
  if (ev.key === _AUTOSAVE_KEY && (_sameSession(ev.newValue, own) || (held && _writeIdOf(ev.newValue, '_over') === _writeIdOf(own, '_write')))) {
    _autosaveOwn = null;
    return !_sameSession(ev.newValue, own) && _firstOwnKeptNotice();
  }
  if (_sameSession(_store.get(_AUTOSAVE_KEY), own)) return false;
  if (!_historyHolds(_store.get(_HISTORY_KEY), own)) {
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
  const other = stored !== null && !_sameSession(stored, _autosaveKnown) && !_sameSession(stored, _currentSessionJson()) &&
    _sessionHasContent(_parseJson(stored));
  if (other && _keptAsVersion('tab', stored)) _keptForTab('tab', stored);
  else if (other) {
    if (!_otherTabStuckWarned) {
      _otherTabStuckWarned = true;
      _tell('Another tab saved changes to this session and there is no room to keep them, so this tab stops autosaving. Load them here, or use ⬇ Save to keep this tab’s session.',
        'err', 20000, { label: 'Load changes', onClick: _loadOtherTabSave });
    }
    return false;
  }
  _otherTabText = null;
  _otherTabStuckWarned = false;
  if (other) _tell('Another tab’s changes to this session are kept in Settings → Earlier versions.', 'info', 6000);
  return true;
}

// Replaces this page's session by the other tab's newest save; this page's own session is kept
// among the earlier versions first (when the storage refuses that, nothing changes).
function _loadOtherTabSave() {
  const text = _store.get(_AUTOSAVE_KEY);
  const rec = _readSessionRecord(_parseJson(text), { requireContent: true, stored: true, caps: _STORED_CAPS });
  if (!rec) return;
  if (!_snapshotBeforeReplace('fromtab')) {
    _tell('This tab’s session couldn’t be kept among the earlier versions (storage is full). Use ⬇ Save first.', 'err', 8000);
    return;
  }
  _applySessionRecord(rec);
  _tookAutosave(text);
  // What is on screen now is what is stored: nothing to write.
  _cancelAutosave();
  _otherTabText = null;
  _otherTabStuckWarned = false;
  _tell('Loaded the changes made in the other tab · ' + _plural(mics.length, 'mic') + _capNote(rec.omitted, _STORED_CAPS), 'ok', 4000);
}

export function _flushAutosave() {
  if (!_autosaveTimer) return;
  _cancelAutosave();
  _autosaveNow();
}

// The parsed value of a JSON text; undefined for no text or text that does not parse.
export function _parseJson(text) {
  if (typeof text !== 'string' || !text) return undefined;
  try { return JSON.parse(text); } catch (e) { return undefined; }
}

// Two session texts that differ only in their save time (and the autosave's write ids beside it)
// hold the same session.
export function _withoutSavedAt(text) {
  return String(text).replace(/"_savedAt":\d+,?("_write":"[^"]*",?)?("_over":"[^"]*",?)?/, '');
}

// Whether a session text (with `value`, its parsed value) is there but cannot be read as one: not
// JSON, not an object, or a list member that is no list. Such a text is damage, not an empty
// session, and is never dropped unseen.
function _damagedSessionText(text, value) {
  if (typeof text !== 'string' || text === '') return false;
  if (!_isObj(value)) return true;
  return ['mics', 'instruments', 'panels'].some(k => value[k] !== undefined && value[k] !== null && !Array.isArray(value[k]));
}

// Damaged session texts found at the start, kept aside so that the autosave never overwrites the
// only copy: newest first, at most three, as {t, why, data}.
const _RECOVERY_KEY = 'quorvel_recovery';
const _RECOVERY_MAX = 3;

export function _recoveryList() {
  const list = _parseJson(_store.get(_RECOVERY_KEY));
  return Array.isArray(list) ? list.filter(r => _isObj(r) && typeof r.data === 'string' && typeof r.t === 'number') : [];
}

// Keeps a damaged text aside (once). True when it is stored on the device.
export function _keepDamaged(why, text) {
  let list = _recoveryList();
  if (list.some(r => r.data === text)) return true;
  list = [{ t: Date.now(), why, data: text }].concat(list).slice(0, _RECOVERY_MAX);
  while (list.length) {
    try {
      _store.set(_RECOVERY_KEY, JSON.stringify(list));
      return true;
    } catch (e) {
      if (list.length === 1) return false;
      list.pop();
    }
  }
  return false;
}

// What the start found damaged, for its notice (null when nothing), set by restoreAutosave:
//   stored, storedText, kept, storedUsed: the device's autosave was damaged; its text, whether it
//     is kept aside on the device, whether what could be read of it is on screen
//   embedded, embeddedUsed: the page file's own session was damaged; whether what could be read
//     of it is on screen
export let _startDamage = null;

// The stored session, read (unless `read` is false: a page file's session replaces it); null when
// there is none worth restoring. A damaged one is kept aside first (see _startDamage).
function _readStoredSession(storedText, read) {
  const value = _parseJson(storedText);
  let rec = null, damaged = _damagedSessionText(storedText, value);
  try {
    if (read) rec = _readSessionRecord(value, { requireContent: true, stored: true, caps: _STORED_CAPS });
  } catch (e) {
    damaged = true;
  }
  if (damaged) {
    _startDamage = Object.assign(_startDamage || {}, { stored: true, storedText, kept: _keepDamaged('autosave', storedText) });
  }
  return rec;
}

export function restoreAutosave() {
  let rec = null, caps = _SESSION_CAPS;
  const storedText = _store.get(_AUTOSAVE_KEY);
  const embeddedText = _embeddedSessionText();
  if (embeddedText !== null) {
    // A page file is a file like any other: its lists are capped as an opened file's are.
    const value = _parseJson(embeddedText);
    try {
      rec = _readSessionRecord(value, { requireContent: true });
    } catch (e) {
      rec = null;
    }
    if (_damagedSessionText(embeddedText, value)) _startDamage = Object.assign(_startDamage || {}, { embedded: true, embeddedUsed: !!rec });
    // The page file replaces this device's autosave: keep that one among the earlier versions.
    if (rec && storedText && _withoutSavedAt(storedText) !== _withoutSavedAt(embeddedText)) {
      _historySnapshot('load', storedText);
    }
  }
  const own = _readStoredSession(storedText, !rec);
  if (_startDamage && _startDamage.stored) _startDamage.storedUsed = !rec && !!own;
  if (!rec) { rec = own; caps = _STORED_CAPS; }
  if (!rec) return false;
  _applySessionRecord(rec, { keepEmptyName: true });

  const n = mics.length;
  // What a cap left out is always said (a page file's lists are capped, the gobos of any session).
  const cut = _capNote(rec.omitted, caps);
  if (rec.older) {
    _tell('Session restored from an older build · ' + _plural(n, 'mic') + ' (seating reset to default)' + cut, 'info', cut ? 8000 : 4000);
    autosave();
  } else {
    const m = rec.savedAt ? Math.round((Date.now() - rec.savedAt) / 60000) : null;
    if (m === null || m >= 60 || cut) {
      let age = '';
      if (m !== null && m >= 60) age = ' · saved ' + (m < 2880 ? Math.round(m / 60) + ' h ago' : Math.round(m / 1440) + ' days ago');
      _tell('Session restored' + age + ' · ' + _plural(n, 'mic') + cut, 'info', cut ? 8000 : 4000);
    }
  }
  return true;
}

// A pending autosave is dropped (a shared plot being closed saves nothing).
export function _cancelAutosave() {
  if (_autosaveTimer === null) return;
  _cancelLater(_autosaveTimer);
  _autosaveTimer = null;
}

// Whether the session on screen came back from the autosave at start-up.
export function _setSessionWasRestored(restored) {
  _sessionWasRestored = restored;
}

// What this file sets going while the page loads (called from start.js).
export function _wireAutosave() {
  // The stored session the start finds is no other tab's save: the start restores it, or keeps it
  // among the earlier versions before a page file's session replaces it.
  _tookAutosave(_store.get(_AUTOSAVE_KEY));
  _whenLeaving(closing => {
    _flushAutosave();
    // A page closing may not hear of a save over its own any more: what it reads now is answered.
    if (closing && _store.persistent) _answerOwnSave({ key: '' });
  });
}
