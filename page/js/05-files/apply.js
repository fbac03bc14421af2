// The one reader that replaces the live session with a parsed one.

function applySessionData(d) {
  mics = _sanitizeMicList(d.mics, 5000);
  _micsLoadedSnapshot = _copies(mics);
  if (Array.isArray(d.instruments) && d.instruments.length) {
    _setSeating(_sanitizeInstList(d.instruments, 2000));
    if (typeof saveResetSnapshot === 'function') saveResetSnapshot();
  }
  let name = typeof d.session === 'string' ? d.session : '';
  if (name === 'Untitled Session') name = '';
  const nameEl = document.getElementById('sessionName');
  if (nameEl) nameEl.value = name;
  VENUE = d.venue === 'studio' ? 'studio' : 'hall';
  PANELS = _sanitizePanelList(d.panels, 60);
  if (typeof _sanitizeDelay === 'function') DELAY = _sanitizeDelay(d.delay);
  try { applyMetricUI(); } catch (e) { /* labels only */ }
  if (_own(d, 'camera') && d.camera !== undefined) _applyCameraRecord(d.camera);
  selectedId = null;
  selectedInstId = null;
  selectedPanel = null;
  try {
    multiMicIds.clear();
    multiInstIds.clear();
    if (typeof hideSelectionBar === 'function') hideSelectionBar();
  } catch (e) { /* selection bar only */ }
  _hideEditFormBox();
  _renderMics();
  _renderSeating();
  if (typeof draw === 'function') draw();
  autosave();
}
