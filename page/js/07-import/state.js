// State of the import dialog. It lives for the page's life and is never stored: closing the dialog
// or switching tabs keeps all of it; only a new analysis of a tab or the media library's Clear
// replaces a tab's results.

import { formatHeightDisp, useMetric } from '../00-base/units.js';
import { DEFAULT_STAGE, IMPORT_STAGE_RANGE, importStageSize } from '../model/records.js';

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

// The dialog's stage fields, typed in the plan's units: [id, the member of IMPORT_STAGE_RANGE, its word].
const _CTX_FIELDS = [['ctx_w', 'w', 'width'], ['ctx_d', 'd', 'depth']];

// The stage size of the dialog's two fields (in the plan's units), in feet. A field that is empty,
// not a number or outside the sizes a stage can have gives the fallback (by default 66 × 46 ft).
export function _ctxStage(fallback = { W: DEFAULT_STAGE.w, D: DEFAULT_STAGE.d }) {
  const w = document.getElementById('ctx_w');
  const d = document.getElementById('ctx_d');
  return { W: importStageSize(w ? w.value : '', 'w', fallback.W, useMetric), D: importStageSize(d ? d.value : '', 'd', fallback.D, useMetric) };
}

/**
 * Writes the dialog's stage fields from a size in feet (`W`, `D`; either left as it is when not
 * given), in the plan's units: their figures, the unit beside them, the range a field takes, and
 * the hint of a field the analyses refuse.
 */
export function showCtxStage(W, D) {
  const unit = useMetric ? 'm' : 'ft';
  for (const [id, which, word] of _CTX_FIELDS) {
    const el = document.getElementById(id);
    if (!el) continue;
    const ft = which === 'w' ? W : D;
    if (ft !== undefined) el.value = formatHeightDisp(ft);
    const [lo, hi] = IMPORT_STAGE_RANGE[which];
    el.min = formatHeightDisp(lo);
    el.max = formatHeightDisp(hi);
    el.setAttribute('aria-label', 'Stage ' + word + ' in ' + (useMetric ? 'metres' : 'feet'));
  }
  for (const u of document.querySelectorAll('.ctx-stage-unit')) u.textContent = unit;
  ctxStageTyped();
}

/** Typing in the dialog's stage fields: a figure the analyses do not take is named, with the sizes they do, in the plan's units. */
export function ctxStageTyped() {
  const hint = document.getElementById('ctxStageHint');
  if (!hint) return;
  const unit = useMetric ? 'm' : 'ft';
  const said = [];
  for (const [id, which, word] of _CTX_FIELDS) {
    const el = document.getElementById(id);
    const t = el ? String(el.value).trim() : '';
    if (!t || importStageSize(t, which, null, useMetric) !== null) continue;
    const [lo, hi] = IMPORT_STAGE_RANGE[which];
    said.push('stage ' + word + ' ' + t + ' ' + unit + ' refused: a stage ' + word + ' is ' + formatHeightDisp(lo) + ' to ' + formatHeightDisp(hi) + ' ' + unit);
  }
  hint.textContent = said.length ? said.join('; ') + ' \u2014 the analyses leave it out.' : '';
}

// The access mode to put back when the dialog closes after the onboarding's demo ('' for none).
export function setDemoReturnMode(mode) {
  _demoReturnMode = mode;
}
