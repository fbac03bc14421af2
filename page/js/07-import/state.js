// State of the import dialog. It lives for the page's life and is never stored: closing the dialog
// or switching tabs keeps all of it; only a new analysis of a tab or the media library's Clear
// replaces a tab's results.

import { showError } from '../06-ai/status.js';
import { DEFAULT_STAGE, _importStageSize } from '../model/records.js';
import { _errorText, _failActiveDots } from './mics.js';

export let visionMode = 'mics';
export function setVisionModeValue(v) { visionMode = v; return v; }          // the current tab: "mics", "layout", "docs", "sketch" or "brief"
export let detectedMics = [];
export function setDetectedMics(v) { detectedMics = v; return v; }            // review records of the photo analysis for microphones
export let detectedLayout = [];
export function setDetectedLayout(v) { detectedLayout = v; return v; }          // chairs found by the photo analysis for the seating
export let detectedSketch = { mics: [], sections: [] };
export let mediaItems = [];
export function setMediaItems(v) { mediaItems = v; return v; }              // the media library, in library order
export let _itemIdCounter = 0;
export function _setItemIdCounter(v) { _itemIdCounter = v; return v; }           // the last media id given out; never reset
export let _demoReturnMode = null;
export function _setDemoReturnModeValue(v) { _demoReturnMode = v; return v; }       // access mode to put back when the dialog closes after the onboarding's demo

export const _VISION_TABS = ['mics', 'layout', 'docs', 'sketch', 'brief'];
export const _PHOTO_TABS = ['mics', 'layout', 'sketch'];

// Per tab: the number of the newest run, and whether one is running. A run writes its results
// only while it is still the newest of its tab, and the library keeps a running tab's Analyse
// button disabled.
const _importRuns = { mics: 0, layout: 0, sketch: 0 };
export const _importRunning = { mics: false, layout: false, sketch: false };

function _startImportRun(tab) {
  _importRuns[tab] += 1;
  _importRunning[tab] = true;
  return _importRuns[tab];
}

function _isNewestRun(tab, run) { return _importRuns[tab] === run; }

function _endImportRun(tab, run) {
  if (_isNewestRun(tab, run)) _importRunning[tab] = false;
}

// Runs one analysis of a tab as its newest run: `work(live)` does it, `live()` telling whether it
// is still the newest run of the tab (only then may it show what it found). A failure of the
// newest run marks the tab's passes under way as failed and shows why.
export async function _importRun(tab, work) {
  const run = _startImportRun(tab);
  const live = () => _isNewestRun(tab, run);
  try {
    await work(live);
  } catch (e) {
    if (live()) {
      _failActiveDots(tab, e);
      showError(_errorText(e), tab);
    }
  } finally {
    _endImportRun(tab, run);
  }
}

// The stage size of the dialog's two fields, in feet. A field that is empty, not a number or
// outside the sizes a stage can have gives the fallback (by default 66 × 46 ft).
export function _ctxStage(fallback = { W: DEFAULT_STAGE.w, D: DEFAULT_STAGE.d }) {
  const w = document.getElementById('ctx_w');
  const d = document.getElementById('ctx_d');
  return { W: _importStageSize(w ? w.value : '', 'w', fallback.W), D: _importStageSize(d ? d.value : '', 'd', fallback.D) };
}

// The access mode to put back when the dialog closes after the onboarding's demo ('' for none).
export function _setDemoReturnMode(mode) {
  _demoReturnMode = mode;
}
