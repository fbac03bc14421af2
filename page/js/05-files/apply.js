// The one reader that replaces the live session with a parsed one, in two steps: reading
// sanitises the whole value without touching the page, applying puts the result in place.

// A sanitised session from a raw value (files, links, earlier versions). Throws "no session
// found" when the value is not an object. A missing seating stays null (the current seating is
// kept); an empty one empties the seating.
function _readSessionRecord(d) {
  if (!_isObj(d)) throw new Error('no session found');
  let name = typeof d.session === 'string' ? d.session : '';
  if (name === 'Untitled Session') name = '';
  return {
    session: name,
    mics: _sanitizeMicList(d.mics, 5000),
    instruments: Array.isArray(d.instruments) ? _sanitizeInstList(d.instruments, 2000) : null,
    panels: _sanitizePanelList(d.panels, 60),
    venue: d.venue === 'studio' ? 'studio' : 'hall',
    delay: _sanitizeDelay(d.delay),
    camera: _own(d, 'camera') && d.camera !== undefined ? d.camera : undefined,
  };
}

function _applySessionRecord(rec) {
  mics = rec.mics;
  _micsLoadedSnapshot = _copies(mics);
  if (rec.instruments) {
    _setSeating(rec.instruments);
    saveResetSnapshot();
  }
  const nameEl = document.getElementById('sessionName');
  if (nameEl) nameEl.value = rec.session;
  VENUE = rec.venue;
  PANELS = rec.panels;
  DELAY = rec.delay;
  try { applyMetricUI(); } catch (e) { /* labels only */ }
  if (rec.camera !== undefined) _applyCameraRecord(rec.camera);
  selectedId = null;
  selectedInstId = null;
  selectedPanel = null;
  try {
    multiMicIds.clear();
    multiInstIds.clear();
    hideSelectionBar();
  } catch (e) { /* selection bar only */ }
  _hideEditFormBox();
  _renderMics();
  _renderSeating();
  draw();
  autosave();
}

function applySessionData(d) {
  _applySessionRecord(_readSessionRecord(d));
}
