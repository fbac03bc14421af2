// Autosave: every edit calls autosave(); 800 ms after the last call the session is written.

const _AUTOSAVE_KEY = 'quorvel_autosave';
const _AUTOSAVE_DELAY = 800;
let _autosaveTimer = null;
let _autosaveFailWarned = false;
let _memoryStoreWarned = false;
let _sessionWasRestored = false;

function _sessionName() {
  const el = document.getElementById('sessionName');
  return el ? el.value : '';
}

function autosave() {
  if (_autosaveTimer) { clearTimeout(_autosaveTimer); _autosaveTimer = null; }
  if (_viewOnly) return;
  _autosaveTimer = setTimeout(() => { _autosaveTimer = null; _autosaveNow(); }, _AUTOSAVE_DELAY);
}

// Whether the last write really reached the device (used by messages that promise it).
function _autosaveWorking() {
  return _store.persistent && !_autosaveFailWarned;
}

function _autosaveNow() {
  if (_viewOnly) return;
  if (!_keepOtherTabSave()) return;
  try { _historyMaybeSnapshot(); } catch (e) { /* versions are a safety net only */ }
  _askPersist();
  const rec = _sessionRecord();
  const full = JSON.stringify(rec);
  try {
    _store.set(_AUTOSAVE_KEY, full);
    _autosaveFailWarned = false;
    if (!_store.persistent) _warnMemoryStore();
    return;
  } catch (e) { /* storage full: try without the seating */ }
  try {
    delete rec.instruments;
    _store.set(_AUTOSAVE_KEY, JSON.stringify(rec));
    if (!_autosaveFailWarned) {
      _autosaveFailWarned = true;
      try { _tell('Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.', 'err', 6000); } catch (e) { /* notice only */ }
    }
    return;
  } catch (e) { /* nothing fits */ }
  if (!_autosaveFailWarned) {
    _autosaveFailWarned = true;
    try { _tell('Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.', 'err', 7000); } catch (e) { /* notice only */ }
  }
}

// Said once while storage does not last: at the first autosave into memory, or when the desktop
// program finds its data folder full or read-only after the start.
function _warnMemoryStore() {
  if (_memoryStoreWarned) return;
  _memoryStoreWarned = true;
  try {
    _tell('This browser is not letting Quorvel store anything — your work lasts only until this page closes. Use ⬇ Save to keep it.', 'err', 8000);
  } catch (e) { /* notice only */ }
}

// The desktop program reports when its data folder stops (or starts again) taking what the page
// stores; writes go on, but nothing promises that they last.
function _watchHostStorage() {
  let nat;
  try { nat = window.QuorvelNative || null; } catch (e) { nat = null; }
  if (!nat || typeof nat.onStorageChange !== 'function') return;
  nat.onStorageChange(persistent => {
    _store.persistent = persistent;
    if (persistent) _memoryStoreWarned = false;
    else _warnMemoryStore();
  });
}

// Another tab or window of this browser that autosaves the same stored session: its text, from
// its last save that this page has not answered yet (null when none). The page is told once per
// such run of saves and offered that session; before its own next write over it, the other one
// is kept among the earlier versions, and while that cannot be done this page does not write.
let _otherTabText = null;
let _otherTabStuckWarned = false;

function _watchOtherTabs() {
  if (!_store.persistent) return;
  window.addEventListener('storage', ev => {
    if (ev.key !== _AUTOSAVE_KEY || typeof ev.newValue !== 'string' || _viewOnly) return;
    // The same session as this page's (both wrote what they restored): nothing to answer.
    if (_withoutSavedAt(ev.newValue) === _withoutSavedAt(_currentSessionJson())) return;
    const first = _otherTabText === null;
    _otherTabText = ev.newValue;
    if (first) {
      _tell('This session was changed in another tab or window. Load its changes here, or go on: they are kept among the earlier versions before this tab saves.',
        'info', 15000, { label: 'Load changes', onClick: _loadOtherTabSave });
    }
  });
}

// Before this page writes over another tab's save: keeps it as an earlier version. False when the
// storage refused that (nothing may be written then; the user is told once).
function _keepOtherTabSave() {
  if (_otherTabText === null) return true;
  const stored = _store.get(_AUTOSAVE_KEY);
  if (stored !== null && _sessionHasContent(_parseJson(stored)) && !_keptAsVersion('tab', stored)) {
    if (!_otherTabStuckWarned) {
      _otherTabStuckWarned = true;
      _tell('Another tab saved changes to this session and there is no room to keep them, so this tab stops autosaving. Load them here, or use ⬇ Save to keep this tab’s session.',
        'err', 20000, { label: 'Load changes', onClick: _loadOtherTabSave });
    }
    return false;
  }
  _otherTabText = null;
  _otherTabStuckWarned = false;
  if (stored !== null) _tell('Another tab’s changes to this session are kept in Settings → Earlier versions.', 'info', 6000);
  return true;
}

// Replaces this page's session by the other tab's newest save; this page's own session is kept
// among the earlier versions first (when the storage refuses that, nothing changes).
function _loadOtherTabSave() {
  const rec = _readSessionRecord(_parseJson(_store.get(_AUTOSAVE_KEY)), { requireContent: true, stored: true, caps: _STORED_CAPS });
  if (!rec) return;
  if (!_snapshotBeforeReplace('fromtab')) {
    _tell('This tab’s session couldn’t be kept among the earlier versions (storage is full). Use ⬇ Save first.', 'err', 8000);
    return;
  }
  _applySessionRecord(rec);
  // What is on screen now is what is stored: nothing to write.
  if (_autosaveTimer) { clearTimeout(_autosaveTimer); _autosaveTimer = null; }
  _otherTabText = null;
  _otherTabStuckWarned = false;
  _tell('Loaded the changes made in the other tab · ' + _plural(mics.length, 'mic') + _capNote(rec.omitted, _STORED_CAPS), 'ok', 4000);
}

function _flushAutosave() {
  if (!_autosaveTimer) return;
  clearTimeout(_autosaveTimer);
  _autosaveTimer = null;
  _autosaveNow();
}

// A stored or embedded session is worth restoring when it holds anything of the user's:
// microphones, players, gobos or a name.
function _sessionHasContent(rec) {
  if (!_isObj(rec)) return false;
  const nonEmpty = k => Array.isArray(rec[k]) && rec[k].length > 0;
  return nonEmpty('mics') || nonEmpty('instruments') || nonEmpty('panels') ||
    (typeof rec.session === 'string' && rec.session.trim() !== '');
}

// The parsed value of a JSON text; undefined for no text or text that does not parse.
function _parseJson(text) {
  if (typeof text !== 'string' || !text) return undefined;
  try { return JSON.parse(text); } catch (e) { return undefined; }
}

function _embeddedSessionText() {
  if (typeof _EMBEDDED_SESSION === 'undefined' || _EMBEDDED_SESSION === null || _EMBEDDED_SESSION === undefined) return null;
  if (typeof _EMBEDDED_SESSION === 'string') return _EMBEDDED_SESSION;
  try { return JSON.stringify(_EMBEDDED_SESSION); } catch (e) { return null; }
}

// Two session texts that differ only in their save time hold the same session.
function _withoutSavedAt(text) {
  return String(text).replace(/"_savedAt":\d+,?/, '');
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

function _recoveryList() {
  const list = _parseJson(_store.get(_RECOVERY_KEY));
  return Array.isArray(list) ? list.filter(r => _isObj(r) && typeof r.data === 'string' && typeof r.t === 'number') : [];
}

// Keeps a damaged text aside (once). True when it is stored on the device.
function _keepDamaged(why, text) {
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
let _startDamage = null;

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

function restoreAutosave() {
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
      try { _historySnapshot('load', storedText); } catch (e) { /* safety net only */ }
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
function _cancelAutosave() {
  if (_autosaveTimer) { clearTimeout(_autosaveTimer); _autosaveTimer = null; }
}

// Whether the session on screen came back from the autosave at start-up.
function _setSessionWasRestored(restored) {
  _sessionWasRestored = restored;
}

// What this file sets going while the page loads (called from start.js).
function _wireAutosave() {
  try {
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') _flushAutosave(); });
    window.addEventListener('pagehide', _flushAutosave);
    window.addEventListener('beforeunload', _flushAutosave);
  } catch (e) { /* no flush on leaving */ }
}
