// Builders of the prompt texts: values in, text out.

// Replaces every «name» of the template by values[name], in one pass (inserted values are never
// read again as placeholders).
import { textOf } from '../model/text.js';
import { SCALE_CALIBRATION, _LAYOUT_COORD_PROMPT, _LAYOUT_OBS_PROMPT, _LAYOUT_STAGE_LINE, _MIC_BATCH_HEADER, _MIC_BATCH_NO_REF, _MIC_BATCH_WITH_REF, _MIC_IMAGE_ITEM, _MIC_REF_LINE, _MIC_STAGE_LINE, _MIC_SYNTH_PROMPT, _MIC_SYNTH_REF_HEAD, _MIC_SYNTH_REF_LINE, _SKETCH_SYSTEM } from './prompts-text.js';

export function _fillText(template, values) {
  return template.replace(/«([^»]+)»/g, (m, key) => (Object.prototype.hasOwnProperty.call(values, key) ? String(values[key]) : m));
}

// A number as the shortest decimal text that reads back as the same number.
function _numText(n) { return String(n); }

function _roundAway(v) { return Math.sign(v) * Math.round(Math.abs(v)); }

export function _valueText(v) { return v === undefined || v === null ? '' : textOf(v); }

export function _micStageContext(W, D) {
  return _fillText(_MIC_STAGE_LINE, { W: _numText(W), D: _numText(D), '-W/2': _numText(-W / 2), 'W/2': _numText(W / 2) }) + SCALE_CALIBRATION;
}

// "Image 1: "a.jpg", Image 2: "b.mov"" for the frames of one request.
function _imageList(frames) {
  return frames.map((f, j) => _fillText(_MIC_IMAGE_ITEM, { j: j + 1, 'source name': _valueText(f.sourceName) })).join(', ');
}

export function _micBatchHeader(k, m, frames) {
  return _fillText(_MIC_BATCH_HEADER, { k, m, 'image list': _imageList(frames) });
}

function _refEntryText(v, fallback) { const t = _valueText(v); return t === '' ? fallback : t; }

export function _micBatchPrompt(stageContext, header, refList, hasRefPlot) {
  if (refList && refList.length) {
    const lines = refList.map((r, i) => _fillText(_MIC_REF_LINE, {
      i: i + 1, name: _valueText(r.name), type: _refEntryText(r.type, 'unknown'), side: _refEntryText(r.side, 'unknown'), notes: _valueText(r.notes),
    }));
    return _fillText(_MIC_BATCH_WITH_REF, { 'stage context': stageContext, 'batch header': header, n: refList.length, 'reference lines': lines.join('\n') });
  }
  const note = hasRefPlot
    ? '\nIMPORTANT: The FIRST image in this request is a REFERENCE MIC PLOT DIAGRAM showing the actual layout for this session. Study it carefully before analyzing the stage photos that follow. Use the labeled positions in the diagram to calibrate your estimates.'
    : '';
  return _fillText(_MIC_BATCH_NO_REF, { 'stage context': stageContext, 'batch header': header, 'reference note': note });
}

// reports: [{ batch, confidence, mics }]; refList: the reference list, or null when there is none.
export function _micSynthPrompt(stageContext, refList, frameCount, reports) {
  let refHeader = '';
  if (refList) {
    refHeader = '\n' + _fillText(_MIC_SYNTH_REF_HEAD, { n: refList.length });
    for (let i = 0; i < refList.length; i++) {
      const r = refList[i];
      refHeader += '\n' + _fillText(_MIC_SYNTH_REF_LINE, {
        i: i + 1, name: _valueText(r.name), type: _refEntryText(r.type, 'unknown'), side: _refEntryText(r.side, 'unknown'),
      });
    }
  }
  const blocks = reports.map(rep => 'BATCH ' + rep.batch + ' (' + _valueText(rep.confidence) + '):\n' +
    JSON.stringify(rep.mics.map(e => ({ name: e.name, x: e.x_estimate_ft, z: e.z_estimate_ft, h: e.height_ft, conf: e.confidence })), null, 1));
  return _fillText(_MIC_SYNTH_PROMPT, {
    'stage context': stageContext, 'reference header': refHeader, frames: frameCount, m: reports.length, 'batch blocks': blocks.join('\n\n'),
  });
}

export function _layoutStageContext(W, D) {
  return _fillText(_LAYOUT_STAGE_LINE, {
    W: _numText(W), D: _numText(D), '-W/2 whole': _numText(_roundAway(-W / 2)), 'W/2 whole': _numText(_roundAway(W / 2)),
  }) + SCALE_CALIBRATION;
}

export function _layoutObservePrompt(stageContext, frames) {
  return _fillText(_LAYOUT_OBS_PROMPT, { 'stage context': stageContext, 'batch header': 'Batch 1 of 1. ' + _imageList(frames) + '.' });
}

export function _layoutCoordPrompt(stageContext, summary, W, D) {
  return _fillText(_LAYOUT_COORD_PROMPT, {
    'stage context': stageContext, observations: JSON.stringify(summary, null, 2),
    '-W/2 whole': _numText(_roundAway(-W / 2)), 'W/2 whole': _numText(_roundAway(W / 2)), D: _numText(D),
  });
}

export function _sketchSystemText(W, D) {
  return _fillText(_SKETCH_SYSTEM, { W: _numText(W), D: _numText(D) });
}
