// Stage view: what the microphones hear, drawn over the stage. Every microphone shows its aim and
// its polar outline in the plane of the floor, sized in screen pixels so that it reads at any
// zoom. A stereo pair on show (the selected pair, and every pair while the recording-angle
// toggle is on) gets the wedge of its recording angle on the floor, and every player is tinted
// by where one pair (the selected one, else the first) will place it between the loudspeakers.
// `_draw` calls `_prepareStereoView` once a frame; what it drew is kept in `_stereoView`.

import { useMetric } from '../00-base/units.js';
import { liveHearingSeating } from '../01-session/live.js';
import { livePairAnalysis, livePairs, selectedPair } from '../01-session/pairs.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { PAIRS, getStageD, getStageW, mics } from '../01-session/state.js';
import { showRecordingAngle } from '../01-session/views.js';
import { micPattern } from '../model/catalogue.js';
import { sourceOf } from '../model/paths.js';
import { micAim, micPatternOf, patternGain } from '../model/patterns.js';
import { pairCentreMic, pairWedgeDrawn, pairWedgeReach, stereoImager } from '../model/stereo.js';
import { canvasPixelRatio, _drawingInto, viewHeight, viewWidth, ctx, project, toRad, zoom } from './camera.js';
import { _measure } from './labels.js';
import { showInstruments } from './layers.js';
import { MONO_FONT, _fillPoly, _finitePt, _rrect, strokeSegment } from './paint.js';

const _POLAR_PX = 28;             // the outline's largest radius on screen, CSS px (the head is 9)
const _POLAR_PX_HI = 34;          // the same for a selected or grouped microphone (head 11)
const _POLAR_STEPS = 24;          // outline points over a whole turn (15°: within a quarter pixel of the curve at the outline's size)
const _AIM_TICK = 1.2;            // the aim tick's length, in outline radii
const _RAMP_STEPS = 32;           // colours of the left-to-right ramp, minus one
// The ramp: blue for the left loudspeaker, a warm grey for the middle, orange for the right. Blue
// against orange stays apart for red-green colour blindness, and the two ends also differ in
// lightness; each is mid-dark enough to read on the dark stage and on white paper.
const _RAMP_LEFT = [38, 110, 206], _RAMP_MID = [176, 168, 156], _RAMP_RIGHT = [232, 128, 28];

// What the last frame drew of the stereo overlay: the wedges, the pair the players are tinted
// by (its two microphone ids, or null) and each tinted player's image by player id.
export let _stereoView = { wedges: [], tintPair: null, players: new Map() };

const _polarLobeCache = new Map();
const _pairAnalysisCache = new Map();
let _stereoBasis = { xx: 0, xy: 0, zx: 0, zy: 0 };
let _tintImager = null;
const _rampTable = [];
export const _rampFills = new Map();     // each ramp colour with the seating's translucency

/**
 * The lobes of a pattern's polar outline (an entry of MIC_PATTERNS) in the capsule's own frame:
 * [{ rear, pts: [u0, v0, u1, v1, …] }], u toward the capsule's right and v along its aim, each lobe
 * a closed outline of r = |a + (1 − a)·cos φ| (largest radius 1). The front lobe comes first; a
 * pattern with a reversed-polarity rear lobe (figure-8, super- and hypercardioid) has a second,
 * `rear` one.
 */
export function _polarLobes(p) {
  let lobes = _polarLobeCache.get(p);
  if (lobes) return lobes;
  const arc = (from, to, rear) => {
    // An even count, so that the lobe's middle (its axis) is one of its points.
    const n = 2 * Math.max(4, Math.ceil(_POLAR_STEPS * (to - from) / 720));
    const pts = [];
    for (let i = 0; i <= n; i++) {
      const phi = from + (to - from) * i / n, r = Math.abs(patternGain(p, phi)), t = phi * Math.PI / 180;
      pts.push(r * Math.sin(t), r * Math.cos(t));
    }
    return { rear, pts };
  };
  if (p.a >= 0.5) lobes = [arc(-180, 180, false)];
  else {
    const nul = Math.acos(-p.a / (1 - p.a)) * 180 / Math.PI;   // where the gain changes sign
    lobes = [arc(-nul, nul, false), arc(nul, 360 - nul, true)];
  }
  _polarLobeCache.set(p, lobes);
  return lobes;
}

/** The ramp's colour ("#rrggbb") of an image position from −1 (left loudspeaker) to 1 (right). */
export function stereoRampColor(position) {
  if (!_rampTable.length) {
    const hex = v => Math.round(v).toString(16).padStart(2, '0');
    for (let i = 0; i <= _RAMP_STEPS; i++) {
      const t = 2 * i / _RAMP_STEPS - 1, end = t < 0 ? _RAMP_LEFT : _RAMP_RIGHT, k = Math.abs(t);
      const color = '#' + [0, 1, 2].map(j => hex(_RAMP_MID[j] + (end[j] - _RAMP_MID[j]) * k)).join('');
      _rampTable.push(color);
      _rampFills.set(color, color + 'a0');
    }
  }
  const p = Number.isFinite(position) ? Math.max(-1, Math.min(1, position)) : 0;
  return _rampTable[Math.round((p + 1) / 2 * _RAMP_STEPS)];
}

// A pair's analysis, worked out again only when one of its microphones moved, turned, tilted,
// changed its pattern or its name, another came to stand between them as a centre, or the
// players or the pairs changed (its sources are the outer players it is judged against;
// orbiting the camera costs no search for the angles).
function _pairAnalysis(a, b, seating) {
  const centre = pairCentreMic(a, b, mics, PAIRS);
  const key = [a, b].map(m => m.id + ' ' + m.x + ' ' + m.z + ' ' + m.height + ' ' + m.aim + ' ' + m.tilt + ' ' + m.pattern + ' ' + m.model + ' ' + m.name).join('|') +
    '|' + (centre ? centre.id : '') + '|' + useMetric + '|' + seating;
  let r = _pairAnalysisCache.get(key);
  if (!r) {
    if (_pairAnalysisCache.size > 64) _pairAnalysisCache.clear();
    r = livePairAnalysis(a, b);
    _pairAnalysisCache.set(key, r);
  }
  return r;
}

function _pairIs(two, entry) {
  return !!two && !!entry && ((two[0].id === entry[0] && two[1].id === entry[1]) || (two[0].id === entry[1] && two[1].id === entry[0]));
}

// Works out once a frame what the overlay shows: the camera's floor vectors, the pairs whose
// wedges are drawn and the pair the players are tinted by. Gives the pairs on show, each
// { mics: [micA, micB], analysis, selected, tint }.
export function _prepareStereoView() {
  const o = project(0, 0, 0), ex = project(1, 0, 0), ez = project(0, 0, 1);
  _stereoBasis = { xx: ex.sx - o.sx, xy: ex.sy - o.sy, zx: ez.sx - o.sx, zy: ez.sy - o.sy };
  _stereoView = { wedges: [], tintPair: null, players: new Map() };
  _tintImager = null;
  const sel = selectedPair();
  const live = sel || showRecordingAngle ? livePairs() : [];
  const shown = [];
  const seating = live.length ? liveHearingSeating().key : '';
  for (const two of live) {
    const selected = _pairIs(two, sel);
    if (selected || showRecordingAngle) shown.push({ mics: two, analysis: _pairAnalysis(two[0], two[1], seating), selected, tint: false });
  }
  const tint = shown.find(s => s.selected) || shown[0];
  // A pair the model does not describe tints nothing: its card says what to judge instead.
  if (tint && !tint.analysis.problem && !tint.analysis.noImage && tint.analysis.applies !== false) {
    tint.tint = true;
    _tintImager = stereoImager(tint.mics[0], tint.mics[1], INSTRUMENTS);
    _stereoView.tintPair = [tint.analysis.micL.id, tint.analysis.micR.id];
  }
  return shown;
}


// The room's floor, stage and hall (feet): a wedge stops at its walls.
function _roomWalls() {
  return { x0: -getStageW() / 2, x1: getStageW() / 2, z0: -43.5, z1: getStageD() };
}

// The point `reach` feet from (x, z) toward `bearing`, or where that ray meets the room's walls
// first when (x, z) is inside the room.
function _floorAt(x, z, bearing, reach) {
  const t = toRad(bearing), dx = Math.sin(t), dz = Math.cos(t);
  const R = _roomWalls();
  let d = reach;
  if (x >= R.x0 && x <= R.x1 && z >= R.z0 && z <= R.z1) {
    if (dx > 1e-9) d = Math.min(d, (R.x1 - x) / dx);
    else if (dx < -1e-9) d = Math.min(d, (R.x0 - x) / dx);
    if (dz > 1e-9) d = Math.min(d, (R.z1 - z) / dz);
    else if (dz < -1e-9) d = Math.min(d, (R.z0 - z) / dz);
  }
  return project(x + d * dx, 0, z + d * dz);
}

// The wedges of the pairs on show, on the floor under the seating; the pair the players are
// tinted by fills its wedge, the others draw its edges, each in the colour of the loudspeaker its
// side reaches (the other one's for a mirrored pair). A pair with no recording angle (wider than
// 180°, no image, a pattern the model cannot use) or one the model does not describe draws none:
// its card says why (pairWedgeDrawn).
export function _drawStereoWedges(shown) {
  for (const s of shown) {
    const a = s.analysis;
    if (!pairWedgeDrawn(a)) continue;
    const mid = a.mid, reach = pairWedgeReach(mid, showInstruments ? INSTRUMENTS : []);
    const apex = project(mid.x, 0, mid.z);
    if (!_finitePt(apex)) continue;
    const from = a.axis - a.left, to = a.axis + a.right;
    const n = Math.max(2, Math.ceil((to - from) / 3));
    const pts = [apex];
    for (let i = 0; i <= n; i++) pts.push(_floorAt(mid.x, mid.z, from + (to - from) * i / n, reach));
    const ends = [pts[1], pts[pts.length - 1]];
    if (!pts.every(_finitePt)) continue;
    if (s.tint) _fillPoly(pts, 'rgba(255,246,225,0.12)');
    const w = s.tint || s.selected ? 2 : 1.3;
    ctx.setLineDash([5, 4]);
    strokeSegment(apex, _floorAt(mid.x, mid.z, a.axis, reach), 'rgba(255,246,225,0.45)', 1);
    ctx.setLineDash([]);
    for (const [i, end] of ends.entries()) {
      if (s.tint) strokeSegment(apex, end, 'rgba(0,0,0,0.55)', w + 2);
      strokeSegment(apex, end, stereoRampColor((i ? 1 : -1) * (a.mirrored ? -1 : 1)), w);
    }
    _stereoView.wedges.push({
      ids: [a.micL.id, a.micR.id], selected: s.selected, mirrored: a.mirrored, apex: { sx: apex.sx, sy: apex.sy },
      edges: [{ bearing: from, label: Math.round(a.left) + '°', sx: ends[0].sx, sy: ends[0].sy },
        { bearing: to, label: Math.round(a.right) + '°', sx: ends[1].sx, sy: ends[1].sy }],
    });
  }
}

// The angle of each wedge edge, written on the edge itself so that it stays with its pair: at the
// point furthest out along the edge's visible part where its box lies wholly on the canvas and
// clear of every box written before it (the selected or tinting pair's first), else a little to
// the side of the edge. An edge with no such place (off the canvas, or crowded out) gets no label;
// its pair's card gives the figures. Each edge keeps the box it was written in (`box`, or null).
const _WEDGE_LABEL_H = 14;
const _WEDGE_LABEL_MARGIN = 3;
const _WEDGE_LABEL_STEPS = [0.94, 0.86, 0.78, 0.7, 0.62, 0.54, 0.46, 0.38, 0.3];
const _WEDGE_LABEL_SIDE = [0, 1, -1];      // across the edge, in label heights

// The part of the screen segment a→b inside the rectangle [x0, x1] × [y0, y1] as [t0, t1] along
// it, or null when none is (Liang–Barsky).
function _segmentInside(a, b, x0, y0, x1, y1) {
  const dx = b.sx - a.sx, dy = b.sy - a.sy;
  let t0 = 0, t1 = 1;
  for (const [p, q] of [[-dx, a.sx - x0], [dx, x1 - a.sx], [-dy, a.sy - y0], [dy, y1 - a.sy]]) {
    if (p === 0) { if (q < 0) return null; continue; }
    const r = q / p;
    if (p < 0) { if (r > t1) return null; if (r > t0) t0 = r; } else { if (r < t0) return null; if (r < t1) t1 = r; }
  }
  return t1 > t0 ? [t0, t1] : null;
}

export function boxesMeet(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/**
 * Where each wedge edge's label goes (pure over screen points): `edges` as [{ apex, end, w }] in
 * the order they are placed, `view` { w, h } the canvas in CSS px. Gives each edge's box
 * { x, y, w, h } (its centre on or beside the edge, wholly inside the view, meeting no box before
 * it), or null.
 */
function _placeWedgeLabels(edges, view) {
  const m = _WEDGE_LABEL_MARGIN, h = _WEDGE_LABEL_H, placed = [];
  return edges.map(e => {
    const inside = _segmentInside(e.apex, e.end, m + e.w / 2, m + h / 2, view.w - m - e.w / 2, view.h - m - h / 2);
    if (!inside) return null;
    const dx = e.end.sx - e.apex.sx, dy = e.end.sy - e.apex.sy, len = Math.hypot(dx, dy) || 1;
    const nx = -dy / len, ny = dx / len;
    for (const side of _WEDGE_LABEL_SIDE) {
      for (const f of _WEDGE_LABEL_STEPS) {
        const t = inside[0] + (inside[1] - inside[0]) * f;
        const cx = e.apex.sx + dx * t + nx * side * h, cy = e.apex.sy + dy * t + ny * side * h;
        const box = { x: cx - e.w / 2, y: cy - h / 2, w: e.w, h };
        if (box.x < m || box.y < m || box.x + box.w > view.w - m || box.y + box.h > view.h - m) continue;
        if (placed.some(p => boxesMeet(p, box))) continue;
        placed.push(box);
        return box;
      }
    }
    return null;
  });
}

export function _drawWedgeLabels() {
  if (!_stereoView.wedges.length) return;
  ctx.save();
  ctx.font = '600 10px ' + MONO_FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const order = _stereoView.wedges.filter(wg => wg.selected).concat(_stereoView.wedges.filter(wg => !wg.selected));
  const edges = [];
  for (const wg of order) {
    for (const [i, e] of wg.edges.entries()) edges.push({ wg, e, i, apex: wg.apex, end: e, w: _measure(ctx.font, e.label) + 8 });
  }
  const boxes = _placeWedgeLabels(edges, { w: viewWidth(), h: viewHeight() });
  for (const [k, { wg, e, i }] of edges.entries()) {
    const box = boxes[k];
    e.box = box;
    if (!box) continue;
    ctx.fillStyle = 'rgba(6,5,3,0.8)';
    ctx.beginPath();
    _rrect(box.x, box.y, box.w, box.h, 3);
    ctx.fill();
    ctx.fillStyle = stereoRampColor((i ? 1 : -1) * (wg.mirrored ? -1 : 1));
    ctx.fillText(e.label, box.x + box.w / 2, box.y + box.h / 2 + 0.5);
  }
  ctx.restore();
}

/**
 * A player's image under the tint: { position, inSpeaker, outOfPhase, fill, style } with `fill`
 * the ramp's colour of where it is heard and `style` what its chair is filled with (that colour,
 * hatched when the player is picked up with reversed polarity); null when no pair tints the
 * players.
 */
export function _chairTint(c) {
  if (!_tintImager) return null;
  const src = sourceOf(c);
  const im = _tintImager(src.x, src.z, src.y);
  if (im.position === null) return null;
  const fill = stereoRampColor(im.position);
  const p = { position: im.position, inSpeaker: im.inSpeaker, outOfPhase: im.outOfPhase, fill,
    style: im.outOfPhase ? _hatchOf(fill) : im.inSpeaker ? fill : _rampFills.get(fill) };
  _stereoView.players.set(c.id, p);
  return p;
}

// A chair heard in the loudspeaker is filled solid (the others let the floor show through) and
// outlined in white in place of its section's colour; a hairline costs no more than that outline.
export const _IN_SPEAKER_STROKE = '#ffffff';
export const _IN_SPEAKER_WIDTH = 1;

// A ramp colour with dark stripes at 45°: the fill of a chair picked up out of phase. A pattern
// costs the chair no more than its plain fill, where strokes over it would cost a second pass.
const _hatchPatterns = new Map();
function _hatchOf(color) {
  let p = _hatchPatterns.get(color);
  if (p) return p;
  const n = 8, tile = document.createElement('canvas');
  tile.width = tile.height = n;
  const t = tile.getContext('2d');
  t.fillStyle = color + 'a0';
  t.fillRect(0, 0, n, n);
  t.strokeStyle = 'rgba(15,10,25,0.9)';
  t.lineWidth = 2;
  t.beginPath();
  for (const o of [-n, 0, n]) { t.moveTo(o, n); t.lineTo(o + n, 0); }
  t.stroke();
  p = ctx.createPattern(tile, 'repeat');
  _hatchPatterns.set(color, p);
  return p;
}

// The screen vectors of a capsule's right (u) and aim (v) at its polar outline's size, or null.
function _polarAxes(m, hi) {
  const t = toRad(micAim(m)), co = Math.cos(t), si = Math.sin(t);
  const s = (hi ? _POLAR_PX_HI : _POLAR_PX) / (2 * zoom), B = _stereoBasis;
  // The capsule's right (u) and aim (v), in feet, on screen: u = (cos, −sin), v = (sin, cos) in (x, z).
  const ux = s * (co * B.xx - si * B.zx), uy = s * (co * B.xy - si * B.zy);
  const vx = s * (si * B.xx + co * B.zx), vy = s * (si * B.xy + co * B.zy);
  return Number.isFinite(ux + uy + vx + vy) ? { ux, uy, vx, vy } : null;
}

// A microphone's polar outline and aim tick around its capsule (head: its screen point), in the
// plane of the floor, turned to its aim; the rear lobe dashed and nearly hollow. A pattern the
// page does not know (or none) gets the tick alone.
export function _drawPolar(m, head, c, hi) {
  const a = _polarAxes(m, hi);
  if (!a) return;
  const { ux, uy, vx, vy } = a;
  const pat = micPatternOf(micPattern(m));
  if (pat) {
    for (const lobe of _polarLobes(pat)) {
      const p = lobe.pts;
      ctx.beginPath();
      ctx.moveTo(head.sx + ux * p[0] + vx * p[1], head.sy + uy * p[0] + vy * p[1]);
      for (let i = 2; i < p.length; i += 2) ctx.lineTo(head.sx + ux * p[i] + vx * p[i + 1], head.sy + uy * p[i] + vy * p[i + 1]);
      ctx.closePath();
      ctx.fillStyle = c + (lobe.rear ? '18' : hi ? '48' : '34');
      ctx.fill();
      if (lobe.rear) ctx.setLineDash([3, 3]);
      ctx.strokeStyle = 'rgba(0,0,0,0.5)';
      ctx.lineWidth = hi ? 3.4 : 2.8;
      ctx.stroke();
      ctx.strokeStyle = hi ? '#fff' : c;
      ctx.lineWidth = hi ? 1.5 : 1.2;
      ctx.stroke();
      if (lobe.rear) ctx.setLineDash([]);
    }
  }
  const tip = { sx: head.sx + _AIM_TICK * vx, sy: head.sy + _AIM_TICK * vy };
  strokeSegment(head, tip, 'rgba(0,0,0,0.5)', hi ? 3.6 : 3);
  strokeSegment(head, tip, hi ? '#fff' : c, hi ? 1.8 : 1.4);
}

// ---- Polar outlines from sprites ------------------------------------------------------------
// Under one camera every microphone of one pattern, aim and colour (neither selected nor grouped)
// has the same outline on screen, and the same head over it. Where many share one
// (_POLAR_SHARED), the two are painted once per quarter of a device pixel of position into a small
// canvas of their own and copied from there to a whole device pixel: a copy costs a fraction of
// the outline's fill and strokes and the head's gradient, and lands within an eighth of a pixel of
// where they are painted directly. The canvases serve until the camera
// moves, and are then painted anew (kept in a pool, not made again). Only a position that two
// microphones of a picture share is copied (see _polarPhase): a canvas painted to be copied once
// costs more than the outline painted in place, and the first picture of a stored plan, whose
// microphones mostly stand at positions of their own, would make a canvas for nearly each.
export const _POLAR_SHARED = 6;
const _POLAR_SUB = 4;
export const _POLAR_PHASES = _POLAR_SUB * _POLAR_SUB;
const _POLAR_SPRITES_MAX = 512;
let _polarView = '';
const _polarOutlines = new Map();   // pattern|aim|colour → { ox, oy, w, h, phases: Map(step → canvas) }
const _polarPool = [];
let _polarInUse = 0;

// What makes two microphones' outlines alike under one camera.
export function _polarKey(m, c) {
  return micPattern(m) + '|' + micAim(m) + '|' + c;
}

// The box of the outline and tick of `m` around its head, in device pixels from the head's, with
// room for the dark edge and its smoothing.
function _polarBox(m) {
  const a = _polarAxes(m, false);
  let x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const at = (u, v) => {
    const x = a.ux * u + a.vx * v, y = a.uy * u + a.vy * v;
    x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
  };
  if (a) {
    const pat = micPatternOf(micPattern(m));
    if (pat) for (const lobe of _polarLobes(pat)) for (let i = 0; i < lobe.pts.length; i += 2) at(lobe.pts[i], lobe.pts[i + 1]);
    at(0, _AIM_TICK);
  }
  // The head (radius 11 at most) and its ring.
  x0 = Math.min(x0, -12); y0 = Math.min(y0, -12); x1 = Math.max(x1, 12); y1 = Math.max(y1, 12);
  const pad = 3;
  const ox = Math.floor((x0 - pad) * canvasPixelRatio) - 1, oy = Math.floor((y0 - pad) * canvasPixelRatio) - 1;
  return { ox, oy, w: Math.ceil((x1 + pad) * canvasPixelRatio) + 2 - ox, h: Math.ceil((y1 + pad) * canvasPixelRatio) + 2 - oy };
}

function _polarCanvas(w, h) {
  let c = _polarPool.pop();
  if (!c) {
    try { c = document.createElement('canvas'); } catch (e) { if (!(e instanceof Error)) throw e; return null; }
    // Its own size before its first drawing: a canvas left at the default 300 × 150 costs the
    // engine some four times as much to make.
    c.width = w;
    c.height = h;
  }
  if (c.width < w || c.height < h) { c.width = Math.max(c.width, w); c.height = Math.max(c.height, h); }
  const g = c.getContext('2d');
  if (!g) return null;
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, w, h);
  return c;
}

// Where `head` falls among the sprites' positions: the whole device pixel (ix, iy) and the step
// of its quarters.
export function _polarPhase(head) {
  const X = head.sx * canvasPixelRatio, Y = head.sy * canvasPixelRatio;
  let ix = Math.floor(X), iy = Math.floor(Y);
  let fx = Math.round((X - ix) * _POLAR_SUB), fy = Math.round((Y - iy) * _POLAR_SUB);
  if (fx === _POLAR_SUB) { ix++; fx = 0; }
  if (fy === _POLAR_SUB) { iy++; fy = 0; }
  return { ix, iy, fx, fy, step: fx * _POLAR_SUB + fy };
}

// Paints the outline and tick of `m` (neither selected nor grouped; its key `key`) around `head`
// from its sprite, and over them the head that `paintHead(head, c)` paints, under the camera that
// `view` (_viewKey) names; false where there is no sprite to be had (then nothing is painted).
export function _putPolar(m, head, c, key, view, paintHead) {
  if (view !== _polarView) {
    for (const e of _polarOutlines.values()) for (const s of e.phases.values()) _polarPool.push(s);
    _polarOutlines.clear();
    _polarInUse = 0;
    _polarView = view;
  }
  let e = _polarOutlines.get(key);
  if (!e) {
    e = Object.assign(_polarBox(m), { phases: new Map() });
    _polarOutlines.set(key, e);
  }
  const { ix, iy, fx, fy, step } = _polarPhase(head);
  let s = e.phases.get(step);
  if (!s) {
    if (_polarInUse >= _POLAR_SPRITES_MAX) return false;
    s = _polarCanvas(e.w, e.h);
    if (!s) return false;
    _polarInUse++;
    const g = s.getContext('2d');
    g.setTransform(canvasPixelRatio, 0, 0, canvasPixelRatio, -e.ox + fx / _POLAR_SUB, -e.oy + fy / _POLAR_SUB);
    _drawingInto(g, () => {
      const at = { sx: 0, sy: 0 };
      _drawPolar(m, at, c, false);
      paintHead(at, c);
    });
    e.phases.set(step, s);
  }
  ctx.drawImage(s, 0, 0, e.w, e.h, (ix + e.ox) / canvasPixelRatio, (iy + e.oy) / canvasPixelRatio, e.w / canvasPixelRatio, e.h / canvasPixelRatio);
  return true;
}
