// Photo analysis for the seating: one request observes the sections in up to five frames, a
// second one, without images, turns the observations into one position per player.

import { sectionOf } from '../04-ensemble/stageplot.js';
import { runWithConcurrency } from '../06-ai/cancel.js';
import { askModel } from '../06-ai/request.js';
import { setBodyText, showAnalysing, showDone } from '../06-ai/status.js';
import { escHtml } from '../model/text.js';
import { clampTo, isObj, plural, num } from '../model/values.js';
import { _imageBlock, sampleFrames } from './library.js';
import { _MIC_MAX_FRAMES } from './mics.js';
import { _layoutCoordPrompt, _layoutObservePrompt, _layoutStageContext, _valueText } from './prompts.js';
import { _entries, _readReply } from './reader.js';
import { _PARTIAL_NOTE, _dispLen, _leadNum } from './review.js';
import { _fillPassDots, _importRun, _markDot, _unlessAllFailed } from './runs.js';
import { _ctxStage, mediaItems, setDetectedLayout } from './state.js';

const _LAYOUT_SYSTEM = 'You are an expert orchestral stage manager and stage director. You have 30 years of experience reading stage plots and seating charts. Always respond with ONLY valid JSON — no markdown, no preamble, no text outside the JSON object.';
const _LAYOUT_SEND = 5;
const _LAYOUT_CHAIR = 2.2;

// At most five frames, spread evenly over the sampled ones.
function _thinFrames(frames) {
  const n = frames.length;
  if (n <= _LAYOUT_SEND) return frames.slice();
  const out = [];
  for (let j = 0; j < _LAYOUT_SEND; j++) out.push(frames[Math.floor(j * (n - 1) / (_LAYOUT_SEND - 1) + 0.5)]);
  return out;
}

function _playerTotal(s) {
  return Array.isArray(s.players_per_row) ? s.players_per_row.reduce((a, v) => a + num(v, 0), 0) : 0;
}

// Sections named alike are merged into the first seen; the one with more players gives the rows.
function _mergeSections(sections) {
  const kept = [];
  for (const s of _entries(sections)) {
    const same = kept.find(k => k.instrument === s.instrument);
    if (!same) { kept.push(Object.assign({}, s)); continue; }
    if (_playerTotal(s) > _playerTotal(same)) {
      same.players_per_row = s.players_per_row;
      same.rows = s.rows;
      same.rows_from_conductor = s.rows_from_conductor;
    }
  }
  return kept;
}

function _layoutSummary(reply) {
  const r = isObj(reply) ? reply : {};
  const cal = isObj(r.stage_calibration) && num(r.stage_calibration.visible_fraction, 0) > 0 ? r.stage_calibration : {};
  return { stage_calibration: cal, sections: _mergeSections(r.sections) };
}

function _layoutChairs(positions, W, D, now) {
  return _entries(positions).map((pos, i) => {
    const label = _valueText(pos.label);
    const section = _valueText(pos.section);
    const x = _leadNum(pos.x), z = _leadNum(pos.z);
    return { id: 'vis_' + now + '_' + i, label: label === '' ? 'Player' : label, section: section === '' ? 'strings' : section,
      x: Number.isFinite(x) ? clampTo(x, -W / 2, W / 2) : 0, z: Number.isFinite(z) ? clampTo(z, 0, D) : D / 3,
      ww: _LAYOUT_CHAIR, wd: _LAYOUT_CHAIR };
  });
}

function _layoutReviewHtml(chairs) {
  if (!chairs.length) return '<div style="color:var(--muted);font-size:11px">No positions detected.</div>';
  return chairs.map(c => {
    const s = sectionOf(c.section);
    return '<div class="ai-inst-row"><span class="ai-sect-dot" style="background:' + escHtml(s.color) + '"></span>' +
      '<div style="font-size:11px;color:var(--text)">' + escHtml(c.label) + ' <small style="color:' + escHtml(s.color) + '">' + escHtml(s.label) + '</small></div>' +
      '<div class="ai-coord">X ' + _dispLen(c.x, true) + '</div>' +
      '<div class="ai-coord">Z ' + _dispLen(c.z, false) + '</div></div>';
  }).join('');
}

export async function analyseForLayout() {
  const tab = 'layout';
  const sampled = sampleFrames(_MIC_MAX_FRAMES);
  if (!sampled.length) return;
  const { W, D } = _ctxStage();
  await _importRun(tab, async live => {
    const sent = _thinFrames(sampled);
    const sources = mediaItems.length;
    const aiRun = showAnalysing('Analysing ' + sent.length + ' of ' + plural(sampled.length, 'image') + ' from ' + plural(sources, 'source') + '…',
      'Batch 1/1: mapping musician positions…', true, tab);
    _fillPassDots(tab, [['bDot-layout-0', 'Observe', ''], ['bDot-layout-synth', 'Coordinates', 'margin-left:6px']]);
    const body = text => { if (live()) setBodyText(text, tab); };
    let partial = false;
    const read = text => { const r = _readReply(text); if (r.partial) partial = true; return r.value; };
    const stageContext = _layoutStageContext(W, D);
    body('Pass 1: observing section positions from 1 batch…');
    const settled = _unlessAllFailed(await runWithConcurrency([async () => {
      if (live()) _markDot('bDot-layout-0', 'active');
      const reply = read(await askModel(sent.map(_imageBlock).concat([{ type: 'text', text: _layoutObservePrompt(stageContext, sent) }]), _LAYOUT_SYSTEM, { run: aiRun }));
      if (live()) _markDot('bDot-layout-0', 'done');
      return reply;
    }], 1, aiRun));
    const summary = _layoutSummary(settled[0].value);

    if (live()) _markDot('bDot-layout-synth', 'active');
    body('Pass 2: calculating precise coordinates…');
    const reply = read(await askModel([{ type: 'text', text: _layoutCoordPrompt(stageContext, summary, W, D) }], _LAYOUT_SYSTEM, { run: aiRun }));
    const chairs = _layoutChairs(isObj(reply) ? reply.positions : [], W, D, Date.now());
    if (!live()) return;
    _markDot('bDot-layout-synth', 'done');
    setDetectedLayout(chairs);
    showDone('Found ' + plural(chairs.length, 'position'), partial ? _PARTIAL_NOTE : '', tab);
    const out = document.getElementById('aiResults-layout');
    if (out) out.innerHTML = _layoutReviewHtml(chairs);
    const imp = document.getElementById('btnImport-layout');
    if (imp) imp.disabled = chairs.length === 0;
  });
}
