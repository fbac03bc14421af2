// What an edit changed, shown again (see RenderParts in js/01-session/commit.js): the screen's
// part "session", which every edit and undo step asks for.

/** Shows again what changed; the records are not touched and nothing is saved. */
import { guarded } from '../00-base/faults.js';
import { renderUnlessHeld } from '../00-base/held.js';
import { SESSION_NAME, VENUE, editingId } from '../01-session/state.js';
import { applyMetricLabels, hideEditForm, selectMic } from '../02-mics/form.js';
import { renderInputTable } from '../02-mics/input-table.js';
import { renderMicList, showMicCount } from '../02-mics/list.js';
import { renderPairCard } from '../02-mics/pair-card.js';
import { showSpillTable } from '../02-mics/spill-table.js';
import { cameraUserSet, dropUserFraming, viewInitialized } from '../03-stage/camera.js';
import { applyCameraRecord, applyDefaultView } from '../03-stage/framing.js';
import { idleCoordHTML, setCoordDisplay } from '../03-stage/overlays.js';
import { syncSelPair, hideSelectionBar } from '../03-stage/select.js';
import { syncRecordingAngleButton, draw } from '../03-stage/view.js';
import { buildStagePlotPanel, saveResetSnapshot } from '../04-ensemble/stageplot.js';
import { _syncWindowTitle } from './frame.js';
import { _syncAcousticsUI, _syncStageFields } from './settings.js';

// A burst of nudges (parts with `settle`) shows the stage at once and the lists once the keys
// rest: what its edits changed is gathered and shown _SETTLE_MS after the last of them, or at
// once with the next change that does not wait.
const _SETTLE_MS = 300;
let _settling = null;         // the parts gathered while a burst goes on
let _settleTimer = 0;

export function showSession(parts) {
  if (parts.settle) {
    _settling = Object.assign(_settling || {}, parts);
    clearTimeout(_settleTimer);
    _settleTimer = setTimeout(_showSettled, _SETTLE_MS);
    draw();
    return;
  }
  if (_settling) {
    const held = _settling;
    _settling = null;
    clearTimeout(_settleTimer);
    parts = Object.assign(held, parts);
  }
  _showNow(parts);
}

function _showSettled() {
  const held = _settling;
  _settling = null;
  if (held) _showNow(Object.assign(held, { settle: false }));
}

function _showNow(parts) {
  if (parts.name) _showSessionName();
  if (parts.selection || parts.bar) {
    guarded('hiding the selection bar', hideSelectionBar);
  }
  if (parts.selection || parts.form) hideEditForm();
  if (parts.reframe) dropUserFraming();
  if (parts.venue) {
    const sel = document.getElementById('settingsVenue');
    if (sel) sel.value = VENUE;
    guarded('framing the stage', applyDefaultView);
  }
  if (parts.stage) {
    _syncStageFields();
    setCoordDisplay(idleCoordHTML());
    if (viewInitialized && !cameraUserSet) {
      guarded('framing the stage', applyDefaultView);
    }
  }
  if (parts.venue || parts.units) {
    guarded('showing the units', applyMetricLabels);
  }
  if (parts.acoustics || parts.units || parts.mics) _syncAcousticsUI();
  if (parts.units && !parts.stage) _syncStageFields();
  // Each list is made once for the change, and only where it shows (see renderUnlessHeld).
  if (parts.acoustics || parts.mics || parts.seating) renderUnlessHeld(showSpillTable, 'tab-mics');
  if (parts.camera) applyCameraRecord(parts.camera);
  // A microphone's delay reads its players: the lists show the seating's changes too (and the
  // stage's size, which the lists' positions are read against, the units they are written in, and
  // the acoustics, whose offstage door an offstage player's path goes through).
  const lists = parts.mics || parts.seating || parts.stage || parts.venue || parts.units || parts.acoustics;
  if (lists) {
    showMicCount();
    renderUnlessHeld(renderMicList, 'tab-mics');
  }
  if (parts.mics) syncSelPair();            // a pair made, split or brought back by undo
  if (lists || parts.table) renderUnlessHeld(renderInputTable, 'tab-export');
  if (parts.seating || parts.stage || parts.units) renderUnlessHeld(buildStagePlotPanel, 'tab-stageplot');
  if (parts.resetPoint) saveResetSnapshot();
  // A microphone's form that is open shows its figures again in the units it is now labelled in.
  const refill = parts.refill || (parts.units && editingId !== null ? editingId : null);
  if (refill) selectMic(refill);
  renderPairCard();
  syncRecordingAngleButton();
  draw();
  _syncWindowTitle();
}

// The header's name field shows the session's name; while the user types in it, it already does.
function _showSessionName() {
  const el = document.getElementById('sessionName');
  if (el && el.value !== SESSION_NAME) el.value = SESSION_NAME;
}
