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

function _cameraRecord() {
  if (typeof _cameraState === 'function') return _cameraState();
  return { azimuth, elevation, zoom };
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
  const rec = {
    session: _sessionName(),
    mics,
    camera: _cameraRecord(),
    venue: VENUE,
    panels: PANELS,
    delay: DELAY,
    _savedAt: Date.now(),
    _v: 4,
  };
  const small = JSON.stringify(rec);
  try {
    _store.set(_AUTOSAVE_KEY, small.slice(0, -1) + ',"instruments":' + JSON.stringify(INSTRUMENTS) + '}');
    _autosaveFailWarned = false;
    if (!_store.persistent && !_memoryStoreWarned) {
      _memoryStoreWarned = true;
      try {
        toast('This browser is not letting Quorvel store anything — your work lasts only until this page closes. Use ⬇ Save to keep it.', 'err', 8000);
      } catch (e) { /* notice only */ }
    }
    return;
  } catch (e) { /* storage full: try without the seating */ }
  try {
    _store.set(_AUTOSAVE_KEY, small);
    if (!_autosaveFailWarned) {
      _autosaveFailWarned = true;
      try { toast('Storage is nearly full — autosaving mics only (seating not saved). Use ⬇ Save to keep everything.', 'err', 6000); } catch (e) { /* notice only */ }
    }
    return;
  } catch (e) { /* nothing fits */ }
  if (!_autosaveFailWarned) {
    _autosaveFailWarned = true;
    try { toast('Autosave unavailable (storage full or blocked). Use ⬇ Save to protect your session.', 'err', 7000); } catch (e) { /* notice only */ }
  }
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

function _parseSessionRecord(text) {
  if (typeof text !== 'string' || !text) return null;
  try {
    const rec = JSON.parse(text);
    return _sessionHasContent(rec) ? rec : null;
  } catch (e) { return null; }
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
  let rec = null, fromEmbedded = false;
  const storedText = _store.get(_AUTOSAVE_KEY);
  const embeddedText = _embeddedSessionText();
  if (embeddedText !== null) {
    rec = _parseSessionRecord(embeddedText);
    if (rec) {
      fromEmbedded = true;
      // The page file replaces this device's autosave: keep that one among the earlier versions.
      if (storedText && _withoutSavedAt(storedText) !== _withoutSavedAt(embeddedText)) {
        try { _historySnapshot('load', storedText); } catch (e) { /* safety net only */ }
      }
    }
  }
  if (!rec) rec = _parseSessionRecord(storedText);
  if (!rec) return false;
  const older = !fromEmbedded && num(rec._v, 0) < 4;

  mics = _sanitizeMicList(rec.mics);
  if (typeof rec.session === 'string' && rec.session !== '') {
    const el = document.getElementById('sessionName');
    if (el) el.value = rec.session;
  }
  if (_own(rec, 'camera') && rec.camera !== undefined && rec.camera !== null) _applyCameraRecord(rec.camera);
  VENUE = rec.venue === 'studio' ? 'studio' : 'hall';
  PANELS = _sanitizePanelList(rec.panels, 60);
  if (typeof _sanitizeDelay === 'function') DELAY = _sanitizeDelay(rec.delay);
  try { applyMetricUI(); } catch (e) { /* labels only */ }
  if (!older && Array.isArray(rec.instruments) && rec.instruments.length) {
    _setSeating(_sanitizeInstList(rec.instruments));
  }
  _micsLoadedSnapshot = _copies(mics);
  _renderMics();
  _renderSeating();
  if (typeof saveResetSnapshot === 'function') saveResetSnapshot();
  if (typeof draw === 'function') draw();

  const n = mics.length;
  if (older) {
    toast('Session restored from an older build · ' + n + ' mics (seating reset to default)', 'info', 4000);
    autosave();
  } else {
    const savedAt = num(rec._savedAt, 0);
    const m = savedAt ? Math.round((Date.now() - savedAt) / 60000) : null;
    if (m === null || m >= 60) {
      let age = '';
      if (m !== null) age = ' · saved ' + (m < 2880 ? Math.round(m / 60) + ' h ago' : Math.round(m / 1440) + ' days ago');
      toast('Session restored' + age + ' · ' + n + ' mics', 'info', 4000);
    }
  }
  return true;
}

// Puts a saved camera on the view: the user's camera from now on, refitted when it does not
// suit this canvas.
function _applyCameraRecord(cam) {
  const c = _sanitizeCamera(cam);
  azimuth = c.azimuth; elevation = c.elevation; zoom = c.zoom;
  _cameraUserSet = true;
  if (typeof _restoredCamFrom === 'function') _restoredCamFrom(cam);
  try {
    if (_viewInitialized && typeof _vh === 'function' && _vh() > 100 &&
        typeof _cameraFitsHere === 'function' && !_cameraFitsHere() && typeof _refitKeepingAngles === 'function') {
      _refitKeepingAngles();
    }
  } catch (e) { /* the view keeps its framing */ }
  for (const [id, v] of [['azimuth', azimuth], ['elevation', elevation], ['zoomSlider', zoom]]) {
    const el = document.getElementById(id);
    if (el) el.value = v;
  }
}
