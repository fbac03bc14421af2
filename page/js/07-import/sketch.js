// Sketch reading: photographed hand-drawn stage plots are read in one request into microphones,
// labelled player sections and, when written on the sketch, the stage size.

import { getStageD, getStageW } from '../01-session/state.js';
import { posLabelShort } from '../02-mics/position.js';
import { sectionOf } from '../04-ensemble/stageplot.js';
import { askModel } from '../06-ai/request.js';
import { SCHEMA_SKETCH } from '../06-ai/schemas.js';
import { showAnalysing, showDone } from '../06-ai/status.js';
import { escHtml } from '../model/text.js';
import { clampTo, isObj, plural, num } from '../model/values.js';
import { _imageBlock, _sourceName } from './library.js';
import { _sketchSystemText, _valueText } from './prompts.js';
import { _entries, _readReply } from './reader.js';
import { _PARTIAL_NOTE, _micFigure, _micNoticeName, _orNum, _wholeNum, _withModelAimPattern } from './review.js';
import { _importRun } from './runs.js';
import { _ctxStage, showCtxStage, detectedSketch, mediaItems } from './state.js';

const _SKETCH_MAX_PAGES = 6;
const _SKETCH_MIC_COLOR = '#5599dd';
const _SKETCH_SEAT_GAP = 3;
const _NOTHING_IN_SKETCH = 'Nothing recognisable found — try a clearer photo, or add measurement labels to the sketch.';

const _SKETCH_SECTION_RULES = [
  ['harp', /harp|^hp\b/],
  ['keyboard', /pno|piano|celest|cel\b|keys|organ|kbd/],
  ['percussion', /timp|perc|drum|cym|glock|xyl|marim|vib|bd\b|sd\b/],
  ['brass', /hn|horn|tpt|\btp\b|trump|tbn|\btb\b|tromb|tuba|brass/],
  ['woodwind', /fl|picc|ob|eh|engl|cl\b|clar|bn|bsn|bass ?cl|contra|ww|wind/],
];

export function _sketchSectionKey(label) {
  const t = _valueText(label).toLowerCase();
  for (const [key, re] of _SKETCH_SECTION_RULES) if (re.test(t)) return key;
  return 'strings';
}

function _round01(v) { return Math.floor(10 * v + 0.5) / 10; }

// A positive span, or undefined: a span of 0 or below says nothing about the region's shape.
function _span(v) { const n = _wholeNum(v); return Number.isFinite(n) && n > 0 ? n : undefined; }

// One chair per player, in rows 3 ft apart centred on the section, kept on the drawn stage.
export function _sketchExpandSection(section, index) {
  const key = _sketchSectionKey(section.label);
  const n = Math.max(1, Math.round(num(section.count, 1)));
  const spanW = _span(section.spanW), spanD = _span(section.spanD);
  const r = spanW !== undefined && spanD !== undefined ? spanW / Math.max(1, spanD) : 1.4;
  const cols = Math.max(1, Math.ceil(Math.sqrt(n * r)));
  const rows = Math.ceil(n / cols);
  const sx = num(section.x, 0), sz = num(section.z, 0);
  const size = key === 'percussion' && n === 1 ? 4 : (key === 'percussion' || key === 'keyboard') ? 2.4 : 2;
  const chairs = [];
  let left = n;
  for (let j = 0; j < rows && left > 0; j++) {
    const d = Math.min(cols, left);
    const z = sz - _SKETCH_SEAT_GAP * (rows - 1) / 2 + _SKETCH_SEAT_GAP * j;
    for (let a = 0; a < d; a++) {
      const x = sx - _SKETCH_SEAT_GAP * (d - 1) / 2 + _SKETCH_SEAT_GAP * a;
      chairs.push({
        id: 'sk_s' + index + '_' + chairs.length,
        label: section.label,
        section: key,
        x: _round01(clampTo(x, 1 - getStageW() / 2, getStageW() / 2 - 1)),
        z: _round01(clampTo(z, 1, getStageD() - 1)),
        ww: size,
        wd: size,
      });
    }
    left -= d;
  }
  return chairs;
}

function _cutText(v, max) { return _valueText(v).slice(0, max); }

// The reading's microphones and sections: lists of records (`_entries`) on a W × D stage; `notes`
// takes a notice for each value held at a default.
function _sketchMics(list, W, D, now, notes) {
  return list.map((e, i) => {
    const read = _wholeNum(e.ch);
    const ch = Number.isFinite(read) ? read : i + 1;
    const given = _cutText(e.name, 60);
    const name = given === '' ? 'Mic ' + (i + 1) : given;
    const figure = (field, v, fallback) => _micFigure(notes, _micNoticeName(name, ch), field, v, _wholeNum(v), fallback);
    return _withModelAimPattern({
      id: 'sk' + now + '_' + i,
      ch,
      name,
      model: _cutText(e.model, 60),
      preamp: '',
      gain: '',
      stand: _cutText(e.stand, 40),
      height: clampTo(figure('height', e.height, 10), 0, 30),
      x: clampTo(figure('X', e.x, 0), -W / 2, W / 2),
      z: clampTo(figure('Z', e.z, 0), -44, D),
      color: _SKETCH_MIC_COLOR,
      notes: _cutText(e.notes, 120),
    }, e);
  });
}

function _sketchSections(list, W, D) {
  return list.map(e => {
    const label = _cutText(e.label, 24);
    const count = _wholeNum(e.count);
    const s = {
      label: label === '' ? 'Section' : label,
      x: clampTo(_orNum(_wholeNum(e.x), 0), -W / 2, W / 2),
      z: clampTo(_orNum(_wholeNum(e.z), 0), 0, D),
      count: clampTo(Number.isFinite(count) ? Math.floor(count + 0.5) : 4, 1, 24),
    };
    const spanW = _span(e.spanW), spanD = _span(e.spanD);
    if (spanW !== undefined) s.spanW = spanW;
    if (spanD !== undefined) s.spanD = spanD;
    return s;
  });
}

// Pages of the sketch: every frame of the library, item by item, each with the name its item goes
// to the model service under.
function _sketchPages() {
  const pages = [];
  for (const item of mediaItems) for (const f of item.frames) pages.push({ frame: f, name: _sourceName(item) });
  return pages;
}

function _sketchHeading(text, margin) {
  return '<div style="font-size:10px;text-transform:uppercase;color:var(--text2);letter-spacing:0.07em;margin:' + margin + '">' + text + '</div>';
}

const _SKETCH_ROW_STYLE = 'display:flex;align-items:center;gap:8px;padding:5px 8px;border-bottom:1px solid var(--border)';

function renderSketchResults(reading) {
  const out = document.getElementById('aiResults-sketch');
  if (!out) return;
  const r = isObj(reading) ? reading : {};
  const conf = _valueText(r.confidence) || 'medium';
  const confColor = conf === 'high' ? 'var(--accent4)' : conf === 'low' ? 'var(--accent3)' : 'var(--accent2)';
  const orientation = _valueText(r.orientation);
  const notes = _valueText(r.notes);
  let html = '<div style="font-size:10px;color:var(--muted);background:var(--surface3);padding:8px 10px;border-radius:var(--radius);margin-bottom:8px">' +
    '<b style="text-transform:uppercase;color:' + confColor + '">' + escHtml(conf) + ' confidence</b>' +
    (orientation ? ' · ' + escHtml(orientation) : '') +
    (notes ? '<div style="margin-top:4px">' + escHtml(notes) + '</div>' : '') + '</div>';
  const ms = detectedSketch.mics;
  if (ms.length) {
    html += _sketchHeading('🎙 ' + ms.length + ' microphone' + (ms.length > 1 ? 's' : ''), '6px 0 4px');
    html += ms.map(m => '<div class="ai-mic-row" style="' + _SKETCH_ROW_STYLE + '">' +
      '<span style="font-size:10px;color:var(--muted);min-width:32px">CH ' + escHtml(m.ch) + '</span>' +
      '<div class="ai-mic-info" style="flex:1;font-size:11px;color:var(--text)">' + escHtml(m.name) + ' <small style="color:var(--muted)">' + escHtml(m.model) + '</small></div>' +
      '<span style="font-size:10px;color:var(--accent2)">' + escHtml(posLabelShort(m.x, m.z)) + '</span></div>').join('');
  }
  const ss = detectedSketch.sections;
  if (ss.length) {
    const players = ss.reduce((a, s) => a + s.count, 0);
    html += _sketchHeading('🎻 ' + ss.length + ' section' + (ss.length > 1 ? 's' : '') + ' → ' + players + ' positions', '10px 0 4px');
    html += ss.map(s => '<div style="' + _SKETCH_ROW_STYLE + '">' +
      '<span style="width:9px;height:9px;border-radius:2px;flex-shrink:0;background:' + escHtml(sectionOf(_sketchSectionKey(s.label)).color) + '"></span>' +
      '<div style="flex:1;font-size:11px;color:var(--text)">' + escHtml(s.label) + ' <small style="color:var(--muted)">× ' + s.count + '</small></div>' +
      '<span style="font-size:10px;color:var(--accent2)">' + escHtml(posLabelShort(s.x, s.z)) + '</span></div>').join('');
  }
  out.innerHTML = html;
}

export async function analyseForSketch() {
  const tab = 'sketch';
  const pages = _sketchPages().slice(0, _SKETCH_MAX_PAGES);
  if (!pages.length) return;
  const { W, D } = _ctxStage();
  await _importRun(tab, async live => {
    const aiRun = showAnalysing('Reading ' + plural(pages.length, 'sketch page') + '…', 'Interpreting handwriting, symbols and measurements…', false, tab);
    const blocks = [];
    pages.forEach((p, i) => {
      blocks.push({ type: 'text', text: 'Sketch page ' + (i + 1) + ' (' + (p.name || 'image') + '):' });
      blocks.push(_imageBlock(p.frame));
    });
    blocks.push({ type: 'text', text: 'Read the sketch(es) and return the JSON now.' });
    const reply = _readReply(await askModel(blocks, _sketchSystemText(W, D), { schema: SCHEMA_SKETCH, run: aiRun }));
    const reading = isObj(reply.value) ? reply.value : {};
    const micList = _entries(reading.mics);
    const sectionList = _entries(reading.sections);
    if (!micList.length && !sectionList.length) throw new Error(_NOTHING_IN_SKETCH);

    // A size written on the sketch is used for this reading and, once the reading has mapped,
    // written into the dialog's fields for later analyses.
    const stage = isObj(reading.stage) ? reading.stage : {};
    const sw = _wholeNum(stage.width), sd = _wholeNum(stage.depth);
    const sketchW = sw >= 10 && sw <= 200 ? sw : undefined;
    const sketchD = sd >= 10 && sd <= 130 ? sd : undefined;
    const now = _ctxStage();
    const W2 = sketchW !== undefined ? sketchW : (now.W || W);
    const D2 = sketchD !== undefined ? sketchD : (now.D || D);
    const notes = [];
    const result = { mics: _sketchMics(micList, W2, D2, Date.now(), notes), sections: _sketchSections(sectionList, W2, D2) };
    if (!live()) return;
    showCtxStage(sketchW, sketchD);
    detectedSketch.mics = result.mics;
    detectedSketch.sections = result.sections;
    renderSketchResults(reading);
    const n = result.mics.length, k = result.sections.length;
    const body = [];
    if (_valueText(reading.confidence)) body.push('Confidence: ' + _valueText(reading.confidence));
    if (reply.partial) body.push(_PARTIAL_NOTE);
    body.push(...notes);
    showDone('Read: ' + plural(n, 'mic') + ' + ' + plural(k, 'section'), body.join(' · '), tab);
    const imp = document.getElementById('btnImport-sketch');
    if (imp) imp.disabled = false;
  });
}
