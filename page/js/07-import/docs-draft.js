// The session draft: one record built from a channel list and, when there is one, a reading of
// a mic or stage plot. Rows are joined to their symbols on the plot, placed from their names on a
// concert stage, and otherwise lined up in a row in front of the stage, so nothing is lost.

/**
 * @typedef {Object} SessionDraft
 * @property {Object[]} mics         draft microphones (with `_src`: "plot", "seating" or "unplaced")
 * @property {Object[]} instruments  draft chairs
 * @property {Object[]} panels       gobos, at most 60
 * @property {string} venue          "hall" or "studio"
 * @property {string} session        header title and venue joined by " · "
 * @property {string} date
 * @property {string} people
 * @property {string} format
 * @property {string[]} notes
 * @property {string[]} unplaced     names of the microphones in the front row
 * @property {string} confidence
 * @property {string} reference
 */

// A value that reads as a finite number (null, "" and non-numeric values do not), else NaN.
import { getStageD, getStageW } from '../01-session/state.js';
import { MIC_COLORS } from '../02-mics/state.js';
import { round1 } from '../04-ensemble/stageplot.js';
import { sanitizePanel } from '../model/gobos.js';
import { clampTo, isObj, plural, num } from '../model/values.js';
import { _guessPosFromLayout } from './docs-names.js';
import { _docCanonModel, _docCanonStand, _docDefaultHeight, _docGain, _docNorm, _docResolveDitto, _docText, _parseFtIn } from './docs-normalise.js';
import { _entries } from './reader.js';
import { _withModelAimPattern } from './review.js';
import { _sketchExpandSection, _sketchSectionKey } from './sketch.js';

export function _finiteOrNaN(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  if (typeof v === 'string' && v.trim() !== '') { const n = +v; return Number.isFinite(n) ? n : NaN; }
  return NaN;
}
function _isNum(v) { return typeof v === 'number' && Number.isFinite(v); }
function _round2(v) { return Math.round(v * 100) / 100; }

// A row that becomes a microphone: it has a source, and the source is not a spare.
export function _docKeptRow(row) {
  const s = _docText(row && row.source).trim();
  return s !== '' && s.toLowerCase() !== 'spare';
}

// A microphone position kept on the stage the way every import keeps it.
export function _docClampMicXZ(x, z) {
  const hw = getStageW() / 2;
  return { x: round1(clampTo(x, -hw, hw)), z: round1(clampTo(z, -44, getStageD())) };
}

function _docVenue(list, plot, options) {
  const setting = plot ? _docText(plot.setting) : '';
  if (setting === 'studio') return 'studio';
  if (setting === 'concert_stage') return 'hall';
  const venue = list && isObj(list.header) ? _docText(list.header.venue) : '';
  if (list && /studio|scoring|\bsound\b|recording|live room/i.test(venue)) return 'studio';
  if (options && options.venue) return options.venue === 'studio' ? 'studio' : 'hall';
  return 'hall';
}

export function _docBuildSession(list, plot, options) {
  const opts = options || {};
  const placements = _entries(plot && plot.placements);
  const { channels, skipped } = _docChannels(_docResolveDitto(_entries(list && list.channels)), placements);
  const venue = _docVenue(list, plot, opts);
  const { mics, front } = _docDraftMics(channels, placements, venue, opts);
  const chairs = _docChairs(plot);

  const notes = [];
  const risen = chairs.filter(c => c.riser);
  if (risen.length) notes.push('Risers: ' + risen.map(c => c.label + ' ' + Math.round(c.riser.h * 12) + '"').join(', '));
  if (skipped) notes.push(plural(skipped, 'spare channel') + ' skipped');
  if (front.length) notes.push(front.length + ' not on the plot — placed in a row at the front: ' + front.map(m => m.name).join(', '));
  if (plot && _docText(plot.notes).trim()) notes.push(_docText(plot.notes));
  if (list && _docText(list.extras).trim()) notes.push(_docText(list.extras));

  const header = list && isObj(list.header) ? list.header : {};
  const session = [_docText(header.title).trim(), _docText(header.venue).trim()].filter(Boolean).join(' · ');
  let confidence = 'low';
  if (plot) confidence = _docText(plot.confidence) || 'medium';
  else if (list) confidence = 'high';

  return {
    mics,
    instruments: chairs,
    panels: _docPanels(plot),
    venue,
    session,
    date: _docText(header.date),
    people: _docText(header.people),
    format: _docText(header.format),
    notes,
    unplaced: front.map(m => m.name),
    confidence,
    reference: plot ? _docText(plot.reference) : '',
  };
}

// The channels the draft's microphones come from: the list's kept rows (a row without a number
// takes its place in the list), or, when the list gives none, the plot's placements (one per
// channel a placement names, else numbered in order). skipped: the spare rows left out.
function _docChannels(rows, placements) {
  const channels = [];
  let skipped = 0;
  for (const row of rows) {
    if (!_docKeptRow(row)) { skipped++; continue; }
    const n = row.ch === null || row.ch === '' ? NaN : _finiteOrNaN(row.ch);
    channels.push({ number: Number.isFinite(n) ? n : channels.length + 1, name: _docText(row.source).trim(), row });
  }
  if (!channels.length && placements.length) {
    let counter = 0;
    for (const p of placements) {
      const name = _docText(p.label).trim() || 'Mic';
      const nums = Array.isArray(p.channels) ? p.channels : [];
      if (nums.length) for (const c of nums) channels.push({ number: num(c, 0), name, row: null });
      else channels.push({ number: ++counter, name, row: null });
    }
  }
  return { channels, skipped };
}

// The draft's microphones, each joined to its placement on the plot by channel, else by label;
// one with no place (neither on the plot nor, in a hall, from its name) stands in the row in
// front of the stage (front). Every position is kept on the stage.
function _docDraftMics(channels, placements, venue, opts) {
  const byCh = new Map(), byLabel = new Map();
  for (const p of placements) {
    for (const c of Array.isArray(p.channels) ? p.channels : []) {
      const n = _finiteOrNaN(c);
      if (Number.isFinite(n) && !byCh.has(n)) byCh.set(n, p);
    }
    const key = _docNorm(p.label);
    if (key && !byLabel.has(key)) byLabel.set(key, p);
  }
  const mics = [];
  const front = [];
  channels.forEach((c, i) => {
    const p = byCh.get(c.number) || byLabel.get(_docNorm(c.name)) || null;
    const m = _docDraftMic(c, i, p, venue, opts);
    if (m._src === 'unplaced') front.push(m);
    mics.push(m);
  });
  front.forEach((m, k) => { m.x = round1(3 * (k - (front.length - 1) / 2)); m.z = -3; });
  for (const m of mics) Object.assign(m, _docClampMicXZ(m.x, m.z));
  return { mics, front };
}

// The draft microphone of channel c (the i-th), placed by its placement p when it has one, else
// in a hall from its name; its height, gain and notes read from its row.
function _docDraftMic(c, i, p, venue, opts) {
  const row = c.row || {};
  const stand = _docCanonStand(row.stand, !!opts.keepStand);
  let x = NaN, z = NaN, src = 'unplaced';
  if (p && Number.isFinite(_finiteOrNaN(p.x)) && Number.isFinite(_finiteOrNaN(p.z))) {
    x = _finiteOrNaN(p.x); z = _finiteOrNaN(p.z); src = 'plot';
  } else if (venue === 'hall') {
    const g = _guessPosFromLayout(c.name, opts.seating);
    if (g) { x = g.x; z = g.z; src = 'seating'; }
  }
  let h = _parseFtIn(row.height);
  if (h === null && p && _isNum(p.height)) h = p.height;
  if (h === null || !(h > 0)) h = _docDefaultHeight(stand);
  const g = _docGain(row.gain);
  const notes = [];
  if (_docText(row.comments).trim()) notes.push(_docText(row.comments).trim());
  for (const e of Array.isArray(row._extra) ? row._extra : []) notes.push(e);
  if (/\d/.test(_docText(row.fader))) notes.push('Fader ' + _docText(row.fader).trim());
  if (g.note) notes.push(g.note);
  const m = {
    id: 'doc_' + Date.now().toString(36) + '_' + i,
    ch: c.number,
    name: c.name,
    model: _docCanonModel(row.mic),
    stand,
    preamp: _docText(row.preamp).trim(),
    gain: g.gain,
    notes: notes.join(' · '),
    height: _round2(clampTo(h, 0.5, 40)),
    x, z,
    _src: src,
    color: MIC_COLORS[i % 8],
  };
  if (p) _withModelAimPattern(m, p);
  return m;
}

// The chairs of the plot's performers that have a place: a section of several players expanded
// into its chairs, a single player one chair (with its riser: its own height, else the one the
// plot's notes give).
function _docChairs(plot) {
  const performers = plot && Array.isArray(plot.performers)
    ? plot.performers.filter(p => isObj(p) && Number.isFinite(_finiteOrNaN(p.x)) && Number.isFinite(_finiteOrNaN(p.z)))
    : [];
  const riserM = /riser\s*height\s*[=:]?\s*(\d+(?:\.\d+)?)\s*("|”|''|inch\b|in\b)/i.exec(plot ? _docText(plot.notes) : '');
  const plotRiserIn = riserM ? +riserM[1] : null;
  const chairs = [];
  performers.forEach((pf, i) => {
    const px = _finiteOrNaN(pf.x), pz = _finiteOrNaN(pf.z);
    const label = _docText(pf.instrument).trim() || 'Player';
    const count = clampTo(Math.round(num(pf.count, 0)) || 1, 1, 40);
    if (count > 1) {
      for (const c of _sketchExpandSection({ label, x: px, z: Math.max(1, pz), count, spanW: null, spanD: null }, i)) chairs.push(c);
      return;
    }
    chairs.push(_docChair(pf, i, label, plotRiserIn));
  });
  return chairs;
}

// One player's chair, kept on the stage, with its riser and facing.
function _docChair(pf, i, label, plotRiserIn) {
  const chair = {
    id: 'doc_p' + i,
    label,
    section: _sketchSectionKey(label),
    x: round1(clampTo(_finiteOrNaN(pf.x), 1 - getStageW() / 2, getStageW() / 2 - 1)),
    z: round1(clampTo(_finiteOrNaN(pf.z), -40, getStageD() - 1)),
    ww: 2.4, wd: 2.4,
  };
  const inches = _isNum(pf.riser_height_in) && pf.riser_height_in > 0 ? pf.riser_height_in : plotRiserIn;
  if (inches !== null && inches > 0) {
    chair.riser = {
      h: Math.round(inches / 12 * 1000) / 1000,
      w: _isNum(pf.riser_w_ft) && pf.riser_w_ft > 0 ? pf.riser_w_ft : 4,
      d: _isNum(pf.riser_d_ft) && pf.riser_d_ft > 0 ? pf.riser_d_ft : 4,
      a: _isNum(pf.riser_angle_deg) ? pf.riser_angle_deg : 0,
    };
  }
  let facing = null;
  if (_isNum(pf.facing_deg)) facing = pf.facing_deg;
  else if (chair.riser && chair.riser.a !== 0) facing = chair.riser.a;
  if (facing !== null) chair.facing = Math.round(clampTo(facing, -180, 180));
  if (chair.riser) chair.riser.a = round1(clampTo(chair.riser.a, -180, 180));
  return chair;
}

// The plot's gobos that have a place, sanitised, at most 60.
function _docPanels(plot) {
  const panels = [];
  for (const pn of plot && Array.isArray(plot.panels) ? plot.panels : []) {
    if (!isObj(pn) || !Number.isFinite(_finiteOrNaN(pn.x)) || !Number.isFinite(_finiteOrNaN(pn.z))) continue;
    const w = _finiteOrNaN(pn.w_ft), d = _finiteOrNaN(pn.d_ft);
    const rec = sanitizePanel({
      x: _finiteOrNaN(pn.x), z: _finiteOrNaN(pn.z),
      w: w > 0 ? w : 4,
      d: d > 0 ? d : 0.5,
      a: Number.isFinite(_finiteOrNaN(pn.angle_deg)) ? _finiteOrNaN(pn.angle_deg) : 0,
      label: _docText(pn.label).trim() || 'gobo',
    });
    if (rec) panels.push(rec);
    if (panels.length >= 60) break;
  }
  return panels;
}
