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
  let nat = null;
  try { nat = window.QuorvelNative || null; } catch (e) { nat = null; }
  if (!nat || typeof nat.onStorageChange !== 'function') return;
  nat.onStorageChange(persistent => {
    _store.persistent = persistent;
    if (persistent) _memoryStoreWarned = false;
    else _warnMemoryStore();
  });
}

function _flushAutosave() {
  if (!_autosaveTimer) return;
  clearTimeout(_autosaveTimer);
  _autosaveTimer = null;
  _autosaveNow();
}

try {
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') _flushAutosave(); });
  window.addEventListener('pagehide', _flushAutosave);
  window.addEventListener('beforeunload', _flushAutosave);
} catch (e) { /* no flush on leaving */ }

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

function restoreAutosave() {
  let rec = null;
  const storedText = _store.get(_AUTOSAVE_KEY);
  const embeddedText = _embeddedSessionText();
  if (embeddedText !== null) {
    // A page file is a file like any other: its lists are capped as an opened file's are.
    rec = _readSessionRecord(_parseJson(embeddedText), { requireContent: true });
    // The page file replaces this device's autosave: keep that one among the earlier versions.
    if (rec && storedText && _withoutSavedAt(storedText) !== _withoutSavedAt(embeddedText)) {
      try { _historySnapshot('load', storedText); } catch (e) { /* safety net only */ }
    }
  }
  // The device's own autosave: only the gobos are capped, so nothing the user made is cut.
  if (!rec) rec = _readSessionRecord(_parseJson(storedText), { requireContent: true, stored: true, caps: { panels: _SESSION_CAPS.panels } });
  if (!rec) return false;
  _applySessionRecord(rec, { keepEmptyName: true });

  const n = mics.length;
  if (rec.older) {
    _tell('Session restored from an older build · ' + n + ' mics (seating reset to default)', 'info', 4000);
    autosave();
  } else {
    const m = rec.savedAt ? Math.round((Date.now() - rec.savedAt) / 60000) : null;
    if (m === null || m >= 60) {
      let age = '';
      if (m !== null) age = ' · saved ' + (m < 2880 ? Math.round(m / 60) + ' h ago' : Math.round(m / 1440) + ' days ago');
      _tell('Session restored' + age + ' · ' + n + ' mics', 'info', 4000);
    }
  }
  return true;
}
