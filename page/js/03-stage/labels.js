// Stage view: the section labels and the microphone name pills, placed inside each frame so
// that they avoid the microphones, each other and the floating action bar. A label tries its
// candidates in order, takes the first free one, else the one of least overlap, and remembers
// its choice so that it does not jump between frames.
//
// Obstacles live in a store that answers "which obstacles may touch this box" either by a uniform
// grid (the default) or by listing them all (`_labelIndexOff`, for tests and benchmarks). Both
// answers are visited in insertion order, so both choose exactly the same positions.

import { mics } from '../01-session/state.js';
import { MIC_DEFAULT_COLOR } from '../model/records.js';
import { viewWidth, ctx, project, zoom } from './camera.js';
import { getActionBarBox } from './overlays.js';
import { MONO_FONT, hexColor6, _rrect } from './paint.js';
import { _micHeight } from './pick.js';

export let _secRects = [];
export let _namePillRects = [];
export const _secDy = new Map();
export const _pillDy = new Map();
// A frame whose pills moved so far that the section labels would move asks the painter (view.js)
// for one more frame; true from that frame until the one asked for is drawn.
export let _relayoutFrame = false;
export let labelIndexOff = false;

export const _SEC_FONT = '700 12px -apple-system, "Helvetica Neue", Arial, sans-serif';
const _PILL_OFFS = [0, -17, 17, -34, 34, -51, 51];
const _GRID_CELL = 48;
const _KIND_SEC = 0, _KIND_HEAD = 1, _KIND_PILL = 2, _KIND_BAR = 3;

function _obsStore() {
  return { x: [], y: [], w: [], h: [], kind: [], owner: [], grid: labelIndexOff ? null : new Map(), stamp: [], q: 0 };
}

function _cellOf(v) {
  const c = Math.floor(v / _GRID_CELL);
  return c < -30000 ? -30000 : c > 30000 ? 30000 : c;
}

function _obsAdd(s, x, y, w, h, kind, owner) {
  const i = s.x.length;
  s.x.push(x); s.y.push(y); s.w.push(w); s.h.push(h); s.kind.push(kind); s.owner.push(owner); s.stamp.push(0);
  if (!s.grid) return;
  if (!(Number.isFinite(x) && Number.isFinite(y) && Number.isFinite(w) && Number.isFinite(h))) return;
  const c0 = _cellOf(x), c1 = _cellOf(x + w), r0 = _cellOf(y), r1 = _cellOf(y + h);
  for (let c = c0; c <= c1; c++) {
    for (let r = r0; r <= r1; r++) {
      const k = c * 65536 + r;
      let a = s.grid.get(k);
      if (!a) { a = []; s.grid.set(k, a); }
      a.push(i);
    }
  }
}

const _qBuf = [];
// Indices, ascending, of every obstacle that may meet the box [x0, x1] × [y0, y1]; with no grid,
// all of them. Obstacles with a non-finite coordinate never meet anything and are left out.
function _obsNear(s, x0, y0, x1, y1) {
  _qBuf.length = 0;
  const n = s.x.length;
  if (!s.grid) {
    for (let i = 0; i < n; i++) _qBuf.push(i);
    return _qBuf;
  }
  const q = ++s.q;
  const c0 = _cellOf(x0), c1 = _cellOf(x1), r0 = _cellOf(y0), r1 = _cellOf(y1);
  for (let c = c0; c <= c1; c++) {
    for (let r = r0; r <= r1; r++) {
      const a = s.grid.get(c * 65536 + r);
      if (!a) continue;
      for (let j = 0; j < a.length; j++) {
        const i = a[j];
        if (s.stamp[i] !== q) { s.stamp[i] = q; _qBuf.push(i); }
      }
    }
  }
  if (_qBuf.length > 1) _qBuf.sort(function (a, b) { return a - b; });
  return _qBuf;
}

// True when some obstacle comes within `gap` px of the box [x0, x1] × [y0, y1] (with gap 0: shares
// interior area with it); the head square owned by `ownId` does not count.
function _obsHits(s, x0, y0, x1, y1, gap, ownId) {
  return _obsFirstHit(s, x0, y0, x1, y1, gap, ownId) >= 0;
}

// An obstacle that comes within `gap` px of the box (as _obsHits), or -1 where none does. A yes/no
// answer does not depend on the order of the visit, so the grid is walked cell by cell and stops
// at the first hit.
function _obsFirstHit(s, x0, y0, x1, y1, gap, ownId) {
  if (!s.grid) {
    for (let i = 0; i < s.x.length; i++) if (_obsHit(s, i, x0, y0, x1, y1, gap, ownId)) return i;
    return -1;
  }
  const c0 = _cellOf(x0 - gap), c1 = _cellOf(x1 + gap), r0 = _cellOf(y0 - gap), r1 = _cellOf(y1 + gap);
  for (let c = c0; c <= c1; c++) {
    for (let r = r0; r <= r1; r++) {
      const a = s.grid.get(c * 65536 + r);
      if (!a) continue;
      for (let j = 0; j < a.length; j++) if (_obsHit(s, a[j], x0, y0, x1, y1, gap, ownId)) return a[j];
    }
  }
  return -1;
}

// Whether obstacle i comes within `gap` of the box (the head square owned by `ownId` never does).
function _obsHit(s, i, x0, y0, x1, y1, gap, ownId) {
  return x0 < s.x[i] + s.w[i] + gap && s.x[i] < x1 + gap && y0 < s.y[i] + s.h[i] + gap && s.y[i] < y1 + gap &&
    !(ownId !== null && s.kind[i] === _KIND_HEAD && s.owner[i] === ownId);
}

function _overlapArea(ax, ay, aw, ah, bx, by, bw, bh) {
  const w = Math.min(ax + aw, bx + bw) - Math.max(ax, bx);
  const h = Math.min(ay + ah, by + bh) - Math.max(ay, by);
  return w > 0 && h > 0 ? w * h : 0;
}

// ---- Section labels -----------------------------------------------------------------------

// The microphones' heads on screen this frame ({sx, sy, depth} as `project` gives them), projected
// once for the section labels, the name pills and the microphones themselves, in the order of the
// frame's depth-sorted list `_headList`.
let _headList = null;
const _heads = [];

export function _projectHeads(sortedMics) {
  _headList = sortedMics;
  _heads.length = sortedMics.length;
  for (let i = 0; i < sortedMics.length; i++) {
    const m = sortedMics[i];
    _heads[i] = project(m.x, _micHeight(m), m.z);
  }
}

// The heads of `list` by its index, when it is the list this frame projected (null otherwise).
export function _headsOf(list) {
  return list === _headList ? _heads : null;
}

// The obstacles of the section labels: the floating action bar, the microphones' heads and the
// name pills `pills` (by default those of the last frame, which are painted after the labels).
export function _secObstacles(pills = _namePillRects) {
  const s = _obsStore();
  const b = getActionBarBox();
  if (b) _obsAdd(s, b.x - 6, b.y - 6, b.w + 12, b.h + 12, _KIND_BAR, null);
  const heads = _headList ? _heads : mics.map(m => project(m.x, _micHeight(m), m.z));
  for (const p of heads) {
    if (Number.isFinite(p.sx)) _obsAdd(s, p.sx - 12, p.sy - 12, 24, 24, _KIND_HEAD, null);
  }
  for (const r of pills) _obsAdd(s, r.x, r.y, r.w, r.h, _KIND_PILL, null);
  return s;
}

export function _secCost(s, x, y, w, h) {
  const near = _obsNear(s, x, y, x + w, y + h);
  let cost = 0;
  for (let j = 0; j < near.length; j++) {
    const i = near[j];
    cost += _overlapArea(x, y, w, h, s.x[i], s.y[i], s.w[i], s.h[i]);
  }
  return cost;
}

export function _secFree(s, x, y, w, h) {
  return !_obsHits(s, x, y, x + w, y + h, 0, null);
}

// The labels of this frame's sections (null when none were placed), kept until the frame's name
// pills are known: with those the labels are placed again to see whether they would move.
let _secCounts = null;

// The start of a frame's labels: no section label is placed yet.
export function _beginLabels() {
  _secRects.length = 0;
  _secCounts = null;
}

// Places the section labels against the name pills `pills` and gives each label's box
// ({label, color, sx, left, top, bw, bh}, sx the middle of its text), in the order painted; a
// label keeps its choice for the next frame only with `remember`.
function _layoutSectionLabels(counts, pills, remember) {
  const placed = [];
  let s = null;
  counts.forEach(function (e, label) {
    if (e.n < 3) return;
    if (!s) s = _secObstacles(pills);
    const a = project(e.sx / e.n, 0, e.sz / e.n);
    if (!Number.isFinite(a.sx) || !Number.isFinite(a.sy)) return;
    const w = _measure(_SEC_FONT, label);
    const bw = w + 14, bh = 20, left = a.sx - w / 2 - 7;
    const prev = _secDy.get(label);
    const cands = prev === undefined ? [0, -22, 22] : [prev].concat([0, -22, 22].filter(function (d) { return d !== prev; }));
    let dy = null;
    for (const d of cands) {
      if (_secFree(s, left, a.sy - 10 + d, bw, bh)) { dy = d; break; }
    }
    if (dy === null) {
      let best = Infinity;
      for (const d of [0, -22, 22]) {
        const cost = _secCost(s, left, a.sy - 10 + d, bw, bh) - (d === prev ? 1 : 0);
        if (cost < best) { best = cost; dy = d; }
      }
    }
    if (remember) _secDy.set(label, dy);
    const top = a.sy - 10 + dy;
    _obsAdd(s, left, top, bw, bh, _KIND_SEC, null);
    placed.push({ label: label, color: e.color, sx: a.sx, left: left, top: top, bw: bw, bh: bh });
  });
  return placed;
}

// counts: Map label → {n, sx, sz, color}, in the order the labels first occur. White on a dark
// pill needs no shadow to read against the floor or the chairs.
export function _placeSectionLabels(counts) {
  _secCounts = counts;
  const placed = _layoutSectionLabels(counts, _namePillRects, true);
  if (!placed.length) return;
  ctx.font = _SEC_FONT;
  ctx.lineWidth = 1;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  for (const p of placed) {
    _secRects.push({ x: p.left, y: p.top, w: p.bw, h: p.bh });
    ctx.fillStyle = 'rgba(8,10,14,0.78)';
    ctx.beginPath();
    _rrect(p.left, p.top, p.bw, p.bh, 10);
    ctx.fill();
    ctx.strokeStyle = hexColor6(p.color || MIC_DEFAULT_COLOR) + 'cc';
    ctx.stroke();
    ctx.fillStyle = '#ffffff';
    ctx.fillText(p.label, p.sx, p.top + p.bh / 2 + 0.5);
  }
  ctx.textAlign = 'start';
}

// Whether the section labels, placed again against the name pills `pills` that this frame
// painted, would stand elsewhere than this frame put them: only then does the next frame show
// anything new (the pills themselves are placed against this frame's labels).
function _sectionsWouldMove(pills) {
  if (!_secCounts) return false;
  const again = _layoutSectionLabels(_secCounts, pills, false);
  if (again.length !== _secRects.length) return true;
  for (let i = 0; i < again.length; i++) {
    if (again[i].left !== _secRects[i].x || again[i].top !== _secRects[i].y) return true;
  }
  return false;
}

// ---- Microphone name pills ----------------------------------------------------------------

// Widths by font, then by text (no key text made for each look-up: the stage asks for every
// microphone's name at every frame).
const _widthCache = new Map();
let _widthCount = 0;
export function _measure(font, text) {
  let byText = _widthCache.get(font);
  if (!byText) { byText = new Map(); _widthCache.set(font, byText); }
  let w = byText.get(text);
  if (w === undefined) {
    // The font the context had is given back: a painter sets a font once for many texts.
    const had = ctx.font;
    ctx.font = font;
    w = ctx.measureText(text).width;
    ctx.font = had;
    if (_widthCount > 20000) { _widthCache.clear(); _widthCount = 0; byText = new Map(); _widthCache.set(font, byText); }
    byText.set(text, w);
    _widthCount++;
  }
  return w;
}

export let _pillStore = null;
export let _pillRectsNow = [];
export let _pillCrowd = false;     // more than 80 microphones: no overlap costs, no relayout frames
export let _pillSparse = false;    // only selected and grouped microphones carry pills

export function _prepareNamePills(sortedMics) {
  if (_pillDy.size > 4 * mics.length + 50) _pillDy.clear();
  const s = _obsStore();
  for (const r of _secRects) _obsAdd(s, r.x, r.y, r.w, r.h, _KIND_SEC, null);
  const heads = _headsOf(sortedMics);
  for (let i = 0; i < sortedMics.length; i++) {
    const m = sortedMics[i];
    const p = heads ? heads[i] : project(m.x, _micHeight(m), m.z);
    if (Number.isFinite(p.sx)) _obsAdd(s, p.sx - 10, p.sy - 10, 20, 20, _KIND_HEAD, m.id);
  }
  _pillStore = s;
  _pillRectsNow = [];
  _pillCrowd = mics.length > 80;
  _pillSparse = mics.length > 24 && viewWidth() < 640 && zoom < 8;
}

// The obstacle that met the last place a pill tried: the places of one pill lie 17 px apart and a
// head is 20 px tall, so the obstacle that met one place most often meets the next one too, and
// is asked first (in a crowd, where no place is free, this spares most of the walks over the
// grid). The answer is the same either way.
let _pillWitness = -1;

function _pillCollides(s, x, y, w, h, ownId) {
  if (_pillWitness >= 0 && _pillWitness < s.x.length && _obsHit(s, _pillWitness, x, y, x + w, y + h, 2, ownId)) return true;
  const i = _obsFirstHit(s, x, y, x + w, y + h, 2, ownId);
  if (i >= 0) _pillWitness = i;
  return i >= 0;
}

function _pillCost(s, x, y, w, h, ownId) {
  const near = _obsNear(s, x, y, x + w, y + h);
  let cost = 0;
  for (let j = 0; j < near.length; j++) {
    const i = near[j];
    if (s.kind[i] === _KIND_HEAD && s.owner[i] === ownId) continue;
    const a = _overlapArea(x, y, w, h, s.x[i], s.y[i], s.w[i], s.h[i]);
    if (a) cost += s.kind[i] === _KIND_HEAD ? 3 * a : a;
  }
  return cost;
}

const _PILL_KEYS = { R: _PILL_OFFS.map(function (o) { return 'R' + o; }), L: _PILL_OFFS.map(function (o) { return 'L' + o; }) };
const _SIDES_RL = ['R', 'L'], _SIDES_LR = ['L', 'R'], _SIDES_R = ['R'];

// Chooses the pill's candidate: {key ("R-17", "L0", …), tx (text x), x, y (box corner), free (it
// meets no other label nor head)}.
export function _choosePill(m, head, r, g, vw) {
  const s = _pillStore;
  const xR = head.sx + r + 4, xL = head.sx - r - 4 - g - 5;
  const fitR = xR - 3 + g + 8 <= vw - 4, fitL = xL >= 2;
  const sides = fitR && fitL ? _SIDES_RL : fitL ? _SIDES_LR : _SIDES_R;
  const w = g + 8, h = 15, y0 = head.sy - 8, id = m.id;
  const prev = _pillDy.get(id);
  let prevOk = false;
  if (prev !== undefined) {
    for (let a = 0; a < sides.length; a++) if (prev[0] === sides[a] && _PILL_KEYS[sides[a]].indexOf(prev) >= 0) prevOk = true;
  }
  if (prevOk) {
    const tx = prev[0] === 'R' ? xR : xL, off = +prev.slice(1);
    if (!_pillCollides(s, tx - 3, y0 + off, w, h, id)) return { key: prev, tx: tx, x: tx - 3, y: y0 + off, free: true };
  }
  for (let a = 0; a < sides.length; a++) {
    const tx = sides[a] === 'R' ? xR : xL, keys = _PILL_KEYS[sides[a]];
    for (let b = 0; b < _PILL_OFFS.length; b++) {
      if (prevOk && keys[b] === prev) continue;
      const y = y0 + _PILL_OFFS[b];
      if (!_pillCollides(s, tx - 3, y, w, h, id)) return { key: keys[b], tx: tx, x: tx - 3, y: y, free: true };
    }
  }
  let bestA = 0, bestB = 0;
  if (!_pillCrowd) {
    let bestCost = Infinity;
    for (let a = 0; a < sides.length; a++) {
      const tx = sides[a] === 'R' ? xR : xL, keys = _PILL_KEYS[sides[a]];
      for (let b = 0; b < _PILL_OFFS.length; b++) {
        const cost = _pillCost(s, tx - 3, y0 + _PILL_OFFS[b], w, h, id) - (keys[b] === prev ? 1 : 0);
        if (cost < bestCost) { bestCost = cost; bestA = a; bestB = b; }
      }
    }
  }
  const tx = sides[bestA] === 'R' ? xR : xL;
  return { key: _PILL_KEYS[sides[bestA]][bestB], tx: tx, x: tx - 3, y: y0 + _PILL_OFFS[bestB], free: false };
}

// Places the name pill of microphone `m` (head: its screen point, r: the head's radius, c: its
// colour, hi: selected or grouped) among this frame's labels and gives what _paintNamePill paints,
// or null for none. Among more than 80 microphones a pill that finds no free place is left out
// (only the selected and grouped always carry theirs): it could only be painted over another
// label or a head, and one label over another reads as neither.
export function _placeNamePill(m, head, r, c, hi) {
  if (!hi && _pillSparse) return null;
  const text = m.name || 'Unnamed';
  const font = hi ? _PILL_FONT_HI : _PILL_FONT;
  const g = _measure(font, text);
  const cand = _choosePill(m, head, r, g, viewWidth());
  if (!cand.free && _pillCrowd && !hi) return null;
  _pillDy.set(m.id, cand.key);
  const top = Math.max(2, cand.y);
  const rect = { x: cand.tx - 3, y: top, w: g + 8, h: 15 };
  _obsAdd(_pillStore, rect.x, rect.y, rect.w, rect.h, _KIND_PILL, null);
  _pillRectsNow.push(rect);
  return { rect, text, font, c, hi, tx: cand.tx };
}

const _PILL_FONT = '10px ' + MONO_FONT, _PILL_FONT_HI = 'bold 11px ' + MONO_FONT;

// Paints a pill of _placeNamePill; `font`: the context's font now, not set again when the same.
export function _paintNamePill(p, font) {
  const { rect, c, hi } = p;
  ctx.fillStyle = 'rgba(6,5,3,0.82)';
  ctx.beginPath();
  _rrect(rect.x, rect.y, rect.w, 15, 3);
  ctx.fill();
  ctx.strokeStyle = hi ? c + 'bb' : 'rgba(132,105,48,0.32)';
  ctx.lineWidth = 1;
  ctx.stroke();
  if (font !== p.font) ctx.font = p.font;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
  ctx.fillStyle = hi ? c : '#f0d888';
  ctx.fillText(p.text, p.tx, rect.y + 11);
}

// Pills painted already (a layer of the microphones that stand still during a drag): they take
// their places among this frame's pills, as if placed now.
export function _keepNamePills(rects) {
  for (const r of rects) {
    _obsAdd(_pillStore, r.x, r.y, r.w, r.h, _KIND_PILL, null);
    _pillRectsNow.push(r);
  }
}

export function _finishNamePills() {
  const now = _pillRectsNow, old = _namePillRects;
  let differ = now.length !== old.length;
  for (let i = 0; !differ && i < now.length; i++) {
    if (Math.abs(now[i].x - old[i].x) > 1 || Math.abs(now[i].y - old[i].y) > 1) differ = true;
  }
  _namePillRects = now;
  _pillStore = null;
  if (differ && !_relayoutFrame && mics.length <= 80 && _sectionsWouldMove(now)) _relayoutFrame = true;
  _headList = null;   // the frame's heads serve no later frame
  _heads.length = 0;
}

// The relayout frame asked for has been drawn (or asked for again): the next frame may ask anew.
export function _endRelayoutFrame() { _relayoutFrame = false; }
