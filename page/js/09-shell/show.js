// What an edit changed, shown again (see RenderParts in js/01-session/edit.js): the screen's
// part "session", which every edit and undo step asks for.

/** Shows again what changed; the records are not touched and nothing is saved. */
function _showSession(parts) {
  if (parts.selection || parts.bar) {
    try { hideSelectionBar(); } catch (e) { /* selection bar only */ }
  }
  if (parts.selection || parts.form) _hideEditForm();
  if (parts.reframe) _dropUserFraming();
  if (parts.venue) {
    const sel = document.getElementById('settingsVenue');
    if (sel) sel.value = VENUE;
    try { _applyDefaultView(); } catch (e) { /* view only */ }
  }
  if (parts.venue || parts.units) {
    try { applyMetricUI(); } catch (e) { /* labels only */ }
  }
  if (parts.acoustics || parts.units || parts.mics) _syncAcousticsUI();
  if (parts.acoustics || parts.mics || parts.seating) renderSpillTable();
  if (parts.camera) _applyCameraRecord(parts.camera);
  // A microphone's delay reads its players: the lists show the seating's changes too.
  if (parts.mics || parts.seating) renderMicList();
  if (parts.mics) _syncSelPair();            // a pair made, split or brought back by undo
  if (parts.mics || parts.table || parts.seating) _renderUnlessHeld(renderInputTable, 'tab-export');
  if (parts.seating) _renderUnlessHeld(buildStagePlotPanel, 'tab-stageplot');
  if (parts.resetPoint) saveResetSnapshot();
  if (parts.refill) selectMic(parts.refill);
  renderPairCard();
  _syncRecordingAngleButton();
  draw();
  _syncWindowTitle();
}
