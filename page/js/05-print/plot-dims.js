// The mic plot's dimension lines and label placement. Red dimension lines give each position's
// distance from the centre line, the spacing of mirrored left/right pairs and the depth from the
// reference line (stage edge or front line). Microphone labels are placed first, by a scored
// choice among fixed candidate spots with leader lines; dimension labels after them, first fit.
//
// Boxes live in grid stores (boxes.js); with `labelIndexOff` every box is visited instead and
// the searches skip nothing, which chooses the same spots: the grid answers the same yes/no,
// counts and least indices, and a skipped candidate is one that could not have won.

// The dimension lines' looks are classes of the plot document's style (_PLAN_LABEL_STYLE):
// a dimension line with its arrowheads pointing out of it (the centre-line and spacing
// dimensions) or into it from outside (the depths), a thin extension line and the reference
// line's tick. The arrowheads are the plan's two markers (_dimMarkers), drawn at the line's ends.
import { labelIndexOff } from '../03-stage/labels.js';
import { plotLen } from '../model/channels.js';
import { panelCorners } from '../model/gobos.js';
import { hasChannel } from '../model/records.js';
import { textOf, escHtml } from '../model/text.js';
import { num } from '../model/values.js';
import { _PB_COLS, _pbAdd, _pbAny, _pbCol, _pbCount, _pbHolds, _pbNew, _pbRow } from './boxes.js';
import { _PRINT_INK, _PRINT_RED, _PRINT_SANS, _asciiMarkup, oneDecimal } from './common.js';
import { _textExtent, _textWidth } from './metrics.js';
import { _chairSize } from './plot-frame.js';

const _DIM_RED = '#c62828';
const _DIM_OUT = ' class="dln dlo"';
const _DIM_IN = ' class="dln dli"';
const _DIM_THIN = ' class="dth"';

// The arrowheads of a plan of this kind: a filled triangle 4.5 long and 5.4 wide with its tip on
// the end of the line, pointing along the line ("f") or back ("b"). Their names carry the kind,
// since the document holds two plans.
export function _dimMarkers(kind) {
  const marker = (dir, d) => '<marker id="arw-' + dir + '-' + kind + '" markerUnits="userSpaceOnUse" orient="auto" overflow="visible">' +
    '<path class="dar" d="' + d + '"/></marker>';
  return marker('f', 'M0,0L-4.5,-2.7L-4.5,2.7Z') + marker('b', 'M0,0L4.5,-2.7L4.5,2.7Z');
}

// Which marker each end of a dimension line takes, on a plan of this kind (its root's class).
export function _dimMarkerStyle(kind) {
  const url = dir => 'url(#arw-' + dir + '-' + kind + ')';
  return '.plan-' + kind + ' .dlo{marker-start:' + url('b') + ';marker-end:' + url('f') + '}\n' +
    '.plan-' + kind + ' .dli{marker-start:' + url('f') + ';marker-end:' + url('b') + '}';
}

function _dimLine(x1, y1, x2, y2, attrs) {
  return '<line x1="' + oneDecimal(x1) + '" y1="' + oneDecimal(y1) + '" x2="' + oneDecimal(x2) + '" y2="' + oneDecimal(y2) + '"' + attrs + '/>';
}

// A dimension's label: 9 px bold, on a white ground 2 px wider each side.
const _DIM_SIZE = 9;
function _dimLabelWidth(text) { return _textWidth(text, _DIM_SIZE, 700) + 4; }
const _DIM_EXT = _textExtent(_DIM_SIZE, 700);

// The occupied boxes: the symbols (tagged with their group) and the placed labels (tagged -1).
function _occupied(layout, x0, y0, x1, y1) {
  const s = layout.occ;
  if (!s.grid) return _pbAny(s, x0, y0, x1, y1, -2, -2);
  const X0 = s.x0, Y0 = s.y0, X1 = s.x1, Y1 = s.y1;
  const c0 = _pbCol(x0), c1 = _pbCol(x1), r1 = _pbRow(y1);
  for (let r = _pbRow(y0); r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const a = s.grid[r * _PB_COLS + c];
      for (let j = 0; j < a.length; j++) {
        const i = a[j];
        if (x0 < X1[i] && X0[i] < x1 && y0 < Y1[i] && Y0[i] < y1) return true;
      }
    }
  }
  return false;
}

/** Whether the box [x0, x1] × [y0, y1] is clear of the symbols and the labels placed so far. */
export function _plotFree(layout, x0, y0, x1, y1) {
  return !_occupied(layout, x0, y0, x1, y1);
}

// A placed label's box joins the occupied boxes, and the labels' own store that the spacing
// rows look at.
export function _plotOccupy(layout, x0, y0, x1, y1) {
  _pbAdd(layout.occ, x0, y0, x1, y1, -1);
  _pbAdd(layout.lab, x0, y0, x1, y1, -1);
}

// The pair key of a name: lower case, without the side words, other characters as blanks.
function _pairKey(name) {
  return textOf(name === null || name === undefined ? '' : name).toLowerCase()
    .replace(/(?<![\p{L}\p{N}_])(?:left|right|lt|rt|l|r)(?![\p{L}\p{N}_])/gu, '')
    .replace(/[^a-z0-9]+/g, ' ').trim();
}

// Mirrored left/right pairs: index of each group's partner, or -1.
function _plotPairs(groups, prune) {
  const n = groups.length;
  const partner = new Int32Array(n).fill(-1);
  const keys = groups.map(g => _pairKey(g.ms[0].name));
  const rights = new Map();        // key and class → right-hand groups by x
  const lefts = [];
  for (let i = 0; i < n; i++) {
    const g = groups[i];
    if (g.x > 0.1) {
      const k = keys[i] + '\u0000' + g.mainDims;
      if (!rights.has(k)) rights.set(k, []);
      rights.get(k).push(i);
    } else if (g.x < -0.1) {
      lefts.push(i);
    }
  }
  for (const list of rights.values()) list.sort((a, b) => groups[a].x - groups[b].x || a - b);
  lefts.sort((a, b) => groups[a].x - groups[b].x || a - b);
  for (const i of lefts) {
    const gl = groups[i];
    const list = rights.get(keys[i] + '\u0000' + gl.mainDims);
    if (!list) continue;
    const tol = Math.max(0.5, 0.12 * Math.abs(gl.x));
    let lo = 0;
    if (prune) {
      let hi = list.length;
      const from = -gl.x - tol - 1e-9;
      while (lo < hi) { const mid = (lo + hi) >> 1; if (groups[list[mid]].x < from) lo = mid + 1; else hi = mid; }
    }
    let best = -1, bestErr = Infinity;
    for (let t = lo; t < list.length; t++) {
      const j = list[t], gr = groups[j];
      if (prune && gr.x > -gl.x + tol + 1e-9) break;
      if (partner[j] >= 0 || Math.abs(gr.z - gl.z) > 0.5) continue;
      const err = Math.abs(gr.x + gl.x);
      if (err > tol) continue;
      if (err < bestErr || (err === bestErr && j < best)) { best = j; bestErr = err; }
    }
    if (best >= 0) { partner[i] = best; partner[best] = i; }
  }
  return partner;
}

// The 56 candidate spots of a microphone label, written into c as [anchor x, top y, 1 for start
// (box right of the anchor) / 0 for end (box left of it)] in their order of preference: the six
// close ones, or with `rest` the other fifty.
const _MIC_CANDS = new Float64Array(168);
const _MIC_DIST = new Float64Array(56);
const _MIC_ORDER = new Int32Array(56);

function _micLabelCandidates(cx, cy, o, W, Ht, c, rest) {
  const so = o > 0 ? 1 : 0, si = 1 - so;
  let n = 0;
  const put = (ax, top, start) => { c[n] = ax; c[n + 1] = top; c[n + 2] = start; n += 3; };
  if (!rest) {
    put(cx + 11 * o, cy - Ht / 2, so);
    put(cx + 10 * o, cy - 8 - Ht, so);
    put(cx + 10 * o, cy + 8, so);
    put(cx - 11 * o, cy - Ht / 2, si);
    put(cx - 10 * o, cy - 8 - Ht, si);
    put(cx - 10 * o, cy + 8, si);
    return c;
  }
  n = 18;
  for (let d = 26; d <= 62; d += 18) {
    for (let s = 0; s < 5; s++) {
      const k = s === 0 ? 0 : s === 1 ? -1 : s === 2 ? 1 : s === 3 ? -2 : 2;
      const top = cy - Ht / 2 + k * (Ht + 4);
      put(cx + o * (8 + d), top, so);
      put(cx - o * (8 + d), top, si);
    }
  }
  for (let j = 0; j < 3; j++) {
    const q = 8 + 0.7 * (j === 0 ? 6 : j === 1 ? 16 : 28);
    put(cx + q, cy - q - Ht, 1);
    put(cx + q, cy + q, 1);
    put(cx - q, cy - q - Ht, 0);
    put(cx - q, cy + q, 0);
  }
  for (let k = 1; k <= 4; k++) {
    put(cx - W / 2, cy - 11 - k * (Ht + 2), 1);
    put(cx - W / 2, cy + 11 + (k - 1) * (Ht + 2), 1);
  }
  return c;
}

function _segDist(px, py, ax, ay, bx, by) {
  const dx = bx - ax, dy = by - ay;
  const l2 = dx * dx + dy * dy;
  let t = l2 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Whether the leader of group i to the anchor x of a box spanning y0..y1 crosses something.
function _leaderCrosses(layout, i, ax, y0, y1) {
  const cx = layout.cx[i], cy = layout.cy[i];
  const ly = Math.min(Math.max(cy, y0 + 2), y1 - 2);
  const dx = ax - cx, dy = ly - cy;
  const len = Math.hypot(dx, dy);
  if (len < 22) return false;
  // Another symbol centre within 10 px of the leader.
  const ctr = layout.ctr, X = layout.cx, Y = layout.cy;
  const qx0 = Math.min(cx, ax) - 10, qx1 = Math.max(cx, ax) + 10, qy0 = Math.min(cy, ly) - 10, qy1 = Math.max(cy, ly) + 10;
  if (ctr.grid) {
    const c1 = _pbCol(qx1), r1 = _pbRow(qy1);
    for (let r = _pbRow(qy0); r <= r1; r++) {
      for (let c = _pbCol(qx0); c <= c1; c++) {
        const a = ctr.grid[r * _PB_COLS + c];
        for (let t = 0; t < a.length; t++) {
          const j = a[t];
          if (j !== i && _segDist(X[j], Y[j], cx, cy, ax, ly) <= 10) return true;
        }
      }
    }
  } else {
    for (let j = 0; j < X.length; j++) if (j !== i && _segDist(X[j], Y[j], cx, cy, ax, ly) <= 10) return true;
  }
  // An occupied box, other than the group's own symbol, strictly around a step of the leader.
  const steps = Math.ceil(len / 3);
  for (let s = 1; s < steps; s++) {
    if (_pbHolds(layout.occ, cx + dx * s / steps, cy + dy * s / steps, i)) return true;
  }
  return false;
}

// Scores the candidates from..to-1 of c (on the sheet and clear of occupied boxes) and keeps the
// least score in st ({ best, score }); an equal score keeps the earlier candidate.
function _micSearch(layout, i, c, W, Ht, from, to, st) {
  const cx = layout.cx[i], cy = layout.cy[i];
  // With the grid the candidates are visited by distance (the least a score can be), so that the
  // search stops at the first one that no later one can beat.
  let n = 0;
  for (let t = from; t < to; t++) {
    const ax = c[3 * t], y0 = c[3 * t + 1];
    const x0 = c[3 * t + 2] === 1 ? ax : ax - W, y1 = y0 + Ht;
    if (x0 < 2 || x0 + W > 798 || y0 < 2 || y1 > 558) continue;
    const ey = cy < y0 ? y0 : cy > y1 ? y1 : cy;
    const d = Math.sqrt((ax - cx) * (ax - cx) + (ey - cy) * (ey - cy));
    _MIC_DIST[t] = d;
    let k = n++;
    if (layout.prune) while (k > 0 && _MIC_DIST[_MIC_ORDER[k - 1]] > d) { _MIC_ORDER[k] = _MIC_ORDER[k - 1]; k--; }
    _MIC_ORDER[k] = t;
  }
  for (let k = 0; k < n; k++) {
    const t = _MIC_ORDER[k], dist = _MIC_DIST[t];
    if (layout.prune) {
      if (dist > st.score) break;
      if (dist === st.score && t > st.best) continue;
    }
    const ax = c[3 * t], y0 = c[3 * t + 1];
    const x0 = c[3 * t + 2] === 1 ? ax : ax - W, x1 = x0 + W, y1 = y0 + Ht;
    if (_occupied(layout, x0, y0, x1, y1)) continue;
    // Counting stops once the obstacles alone make the candidate lose.
    const limit = layout.prune && st.score < Infinity ? Math.floor((st.score - dist) / 45) + 1 : Infinity;
    let score = dist + 45 * _pbCount(layout.obs, x0, y0, x1, y1, limit);
    if (layout.prune && (score > st.score || (score === st.score && t > st.best))) continue;
    if (_leaderCrosses(layout, i, ax, y0, y1)) score += 120;
    if (score < st.score || (score === st.score && t < st.best)) { st.score = score; st.best = t; }
  }
}

// The box of group i's label (W × Ht): the candidate of least score that stays on the sheet and
// clear of occupied boxes; right of the symbol when none does. Joins the occupied boxes.
export function _plotPlaceMicLabel(layout, i, W, Ht) {
  const cx = layout.cx[i], cy = layout.cy[i];
  const o = layout.gx[i] < -0.05 ? -1 : 1;
  const c = _micLabelCandidates(cx, cy, o, W, Ht, _MIC_CANDS, false);
  const st = { best: -1, score: Infinity };
  if (layout.prune) {
    // The six close spots first: no other spot lies nearer than hypot(W/2, 11), the stacked spot
    // below, so a close spot scoring clearly less is the answer.
    _micSearch(layout, i, c, W, Ht, 0, 6, st);
    if (!(st.score < Math.hypot(W / 2, 11) - 1e-6)) {
      _micLabelCandidates(cx, cy, o, W, Ht, c, true);
      _micSearch(layout, i, c, W, Ht, 6, 56, st);
    }
  } else {
    _micLabelCandidates(cx, cy, o, W, Ht, c, true);
    _micSearch(layout, i, c, W, Ht, 0, 56, st);
  }
  const best = st.best;
  let b;
  if (best < 0) {
    b = { ax: cx + 11, x0: cx + 11, y0: cy - Ht / 2, x1: cx + 11 + W, y1: cy + Ht / 2, start: true };
  } else {
    const ax = c[3 * best], start = c[3 * best + 2] === 1, x0 = start ? ax : ax - W;
    b = { ax, x0, y0: c[3 * best + 1], x1: x0 + W, y1: c[3 * best + 1] + Ht, start };
  }
  _plotOccupy(layout, b.x0, b.y0, b.x1, b.y1);
  return b;
}

// The spot of a dimension label among its candidate points (text centre x, baseline y) and, past
// them, the rows above and below them and the spots beside: the first clear of everything (its
// own line `own` aside) inside the frame, else the first clear of occupied boxes inside the
// frame, else the first given. Joins the occupied boxes.
export function _plotPlaceDimLabel(layout, given, W, own) {
  let pick = -1, loose = -1;
  // Where none of the given spots is clear, the rows above and below them and the spots beside.
  const pts = given.slice();
  for (const [dx, dy] of [[0, -12], [0, 12], [-W, 0], [W, 0], [0, -24], [0, 24], [-W, -12], [W, -12], [-W, 12], [W, 12]]) {
    for (let t = 0; t < given.length; t += 2) pts.push(given[t] + dx, given[t + 1] + dy);
  }
  for (let t = 0; t < pts.length; t += 2) {
    const x0 = pts[t] - W / 2, x1 = pts[t] + W / 2, y0 = pts[t + 1] - _DIM_EXT.ascent, y1 = pts[t + 1] + _DIM_EXT.descent;
    if (x0 < 40 || x1 > 778 || y0 < 30 || y1 > 534) continue;
    if (_occupied(layout, x0, y0, x1, y1)) continue;
    if (!_pbAny(layout.obs, x0, y0, x1, y1, own, own)) { pick = t; break; }
    if (loose < 0) loose = t;
  }
  if (pick < 0) pick = loose >= 0 ? loose : 0;
  const x = pts[pick], y = pts[pick + 1];
  _plotOccupy(layout, x - W / 2, y - _DIM_EXT.ascent, x + W / 2, y + _DIM_EXT.descent);
  return { x, y, W };
}

// The look of the plan's labels and dimension lines, given once in the plot document's style
// rather than on each of thousands of them: microphone labels (mlab) and dimension labels (dlab),
// haloed in white, the first line's channel in the microphone's colour (its class); leader lines;
// dimension lines (see _DIM_LINE).
export const _PLAN_LABEL_STYLE = [
  '.ldr{stroke:#777;stroke-width:0.6}',
  '.dln{stroke:' + _DIM_RED + ';stroke-width:0.8;opacity:0.9}',
  '.dth{stroke:' + _DIM_RED + ';stroke-width:0.6;opacity:0.6}',
  '.dtk{stroke:' + _DIM_RED + ';stroke-width:1.2;opacity:0.9}',
  // An arrowhead is drawn within its line's opacity: 0.85 in all.
  '.dar{fill:' + _DIM_RED + ';opacity:' + 0.85 / 0.9 + '}',
  // A label's white ground, which keeps it clear of the lines under it (a text drawn once: an
  // outline of the text itself would print each label twice).
  '.lbg{fill:#fff;fill-opacity:0.88}',
  '.mlab{fill:' + _PRINT_INK + ';font-weight:700;font-family:' + _PRINT_SANS + ';font-size:7.8px;white-space:pre}',
  '.mlab.e{text-anchor:end}',
  '.mlab tspan{font-weight:700}',
  '.dlab{fill:' + _PRINT_RED + ';font-weight:700;font-family:' + _PRINT_SANS + ';text-anchor:middle;font-size:9px}',
].join('\n');

function _dimText(at, text) {
  return '<rect class="lbg" x="' + oneDecimal(at.x - at.W / 2) + '" y="' + oneDecimal(at.y - _DIM_EXT.ascent) + '" width="' + oneDecimal(at.W) + '" height="' +
    oneDecimal(_DIM_EXT.ascent + _DIM_EXT.descent) + '"/><text class="dlab" x="' + oneDecimal(at.x) + '" y="' + oneDecimal(at.y) + '">' + escHtml(text) + '</text>';
}

// The first group in group order after `last` (and other than `self`) whose symbol centre lies
// strictly between x0 and x1 and less than 12 px from the row y; -1 when none.
function _firstCentreIn(layout, last, self, x0, x1, y) {
  const X = layout.cx, Y = layout.cy, grid = layout.ctr.grid;
  if (!grid) {
    for (let j = last + 1; j < X.length; j++) {
      if (j !== self && X[j] > x0 && X[j] < x1 && Math.abs(Y[j] - y) < 12) return j;
    }
    return -1;
  }
  // A centre stands in one cell and a cell lists its centres in ascending order: in each cell
  // the first passing centre after `last` is that cell's least; the answer is the least of those.
  let best = -1;
  const c1 = _pbCol(x1), r1 = _pbRow(y + 12);
  for (let r = _pbRow(y - 12); r <= r1; r++) {
    for (let c = _pbCol(x0); c <= c1; c++) {
      const a = grid[r * _PB_COLS + c];
      let lo = 0, hi = a.length;
      while (lo < hi) { const m = (lo + hi) >> 1; if (a[m] <= last) lo = m + 1; else hi = m; }
      for (let t = lo; t < a.length; t++) {
        const j = a[t];
        if (best >= 0 && j >= best) break;
        if (j !== self && X[j] > x0 && X[j] < x1 && Math.abs(Y[j] - y) < 12) { best = j; break; }
      }
    }
  }
  return best;
}

// Dimension groups and labels of one plan. groups: the plan's position groups in group order;
// map: { X, Y, k } from feet to px. Result: { dims: { main, spots }, labels }, each a list of
// markup pieces (ASCII) that the plan lists on, so that thousands of them are copied once, into
// the document. The main plan shows the dimensions of the groups it dimensions (mainDims), the
// spot page the others; every one of them takes its room on both.
export function _plotDims(groups, map, sc, layout) {
  const prune = layout.prune;
  const dims = { main: [], spots: [] };
  const ctx = { groups, layout, refY: map.Y(0), cLine: map.X(0), len: (ft, of) => plotLen(ft, sc.metric, of),
    cls: (i) => groups[i].mainDims ? 'flown-dim' : 'spot-dim', dimsOf: (i) => groups[i].mainDims ? dims.main : dims.spots };
  const queue = _dimsQueue(ctx, _plotPairs(groups, prune));
  const labels = _plotMicLabels(ctx);

  // The queued dimensions, with their labels.
  for (const q of queue) {
    if (q.t === 'depth') _depthDim(ctx, q);
    else if (q.t === 'pair') _pairDim(ctx, q);
    else _centreDim(ctx, q);
  }
  return { dims, labels };
}

// The layout of a plan's labels, from its start: each group's symbol centre and the room it
// takes, and the room the players (their chairs or risers) and the gobos take. The plan's
// captions and players' labels take theirs next (_plotOccupy), then _plotDims lays out the rest.
export function _plotLayout(groups, map, sc) {
  const prune = !labelIndexOff;
  const n = groups.length;
  const layout = { cx: new Float64Array(n), cy: new Float64Array(n), gx: new Float64Array(n), prune,
    occ: _pbNew(), lab: _pbNew(), obs: _pbNew(), ctr: _pbNew() };
  for (let i = 0; i < n; i++) {
    const cx = map.X(groups[i].x), cy = map.Y(groups[i].z);
    layout.cx[i] = cx; layout.cy[i] = cy; layout.gx[i] = groups[i].x;
    _pbAdd(layout.occ, cx - 10, cy - 10, cx + 10, cy + 10, i);
    _pbAdd(layout.ctr, cx, cy, cx, cy, i);
  }
  const k = map.k;
  for (const p of sc.insts) {
    let hw = _chairSize(p.ww) / 2, hd = _chairSize(p.wd) / 2;
    if (p.riser) { hw = Math.max(hw, num(p.riser.w, 0) / 2); hd = Math.max(hd, num(p.riser.d, 0) / 2); }
    const cx = map.X(num(p.x, 0)), cy = map.Y(num(p.z, 0));
    _pbAdd(layout.obs, cx - hw * k, cy - hd * k, cx + hw * k, cy + hd * k, layout.obs.x0.length);
  }
  for (const g of sc.panels) {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const c of panelCorners(g)) {
      const x = map.X(c[0]), y = map.Y(c[1]);
      if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
    }
    _pbAdd(layout.obs, x0, y0, x1, y1, layout.obs.x0.length);
  }
  return layout;
}

// Which group gets which dimension: groups stand in rows 4 px deep; the outermost of a row gets
// its depth, and each unpaired group off the centre line its distance from it, numbered from the
// outermost in (the index sets how far below its symbol that line runs).
function _dimsRows(groups, layout, partner) {
  const n = groups.length;
  const rows = new Map();
  for (let i = 0; i < n; i++) {
    const r = Math.floor(layout.cy[i] / 4 + 0.5);
    if (!rows.has(r)) rows.set(r, []);
    rows.get(r).push(i);
  }
  const ctrIdx = new Int32Array(n).fill(-1);
  const hasDepth = new Uint8Array(n);
  for (const list of rows.values()) {
    list.sort((a, b) => Math.abs(groups[b].x) - Math.abs(groups[a].x) || groups[a].x - groups[b].x || a - b);
    let next = 0;
    for (const i of list) if (Math.abs(groups[i].x) >= 0.1 && partner[i] < 0) ctrIdx[i] = next++;
    if (Math.abs(groups[list[0]].z) >= 0.1) hasDepth[list[0]] = 1;
  }
  return { ctrIdx, hasDepth };
}

// Layout pass: depth and centre-line lines take their room at once, pairs are queued whole.
// Result: the dimensions to draw, in group order.
function _dimsQueue(ctx, partner) {
  const { groups, layout, refY, cLine } = ctx;
  const { ctrIdx, hasDepth } = _dimsRows(groups, layout, partner);
  const queue = [];
  const recs = _pbNew();
  const pairQueued = new Uint8Array(groups.length);
  for (let i = 0; i < groups.length; i++) {
    const g = groups[i], cx = layout.cx[i], cy = layout.cy[i];
    if (hasDepth[i]) {
      const ys = g.z > 0 ? cy - 9.5 : cy + 9.5;
      const own = _pbAdd(layout.obs, cx - 1.5, Math.min(ys, refY) - 1.5, cx + 1.5, Math.max(ys, refY) + 1.5, layout.obs.x0.length);
      queue.push({ t: 'depth', i, ys, own });
    }
    if (partner[i] >= 0 && !pairQueued[i]) {
      pairQueued[i] = pairQueued[partner[i]] = 1;
      const l = g.x < 0 ? i : partner[i];
      queue.push({ t: 'pair', l, r: l === i ? partner[i] : i });
    }
    if (ctrIdx[i] >= 0) {
      const s = g.x < 0 ? cx + 9.5 : cx - 9.5;
      const xa = Math.min(s, cLine), xb = Math.max(s, cLine);
      const y = _centreRowY(layout, recs, i, xa, xb, cy + 12 * ctrIdx[i]);
      _pbAdd(recs, xa, y, xb, y, 0);
      const own = _pbAdd(layout.obs, xa - 1.5, y - 1.5, xb + 1.5, y + 1.5, layout.obs.x0.length);
      queue.push({ t: 'ctr', i, s, y, own });
    }
  }
  return queue;
}

// The row of group i's centre-line dimension over xa..xb, from y: below any symbol the line would
// cross (taking the groups in group order once each), then pushed down by earlier rows over the
// same stretch less than 11 px away. recs: those rows.
function _centreRowY(layout, recs, i, xa, xb, y) {
  let last = -1;
  for (;;) {
    const hit = _firstCentreIn(layout, last, i, xa + 2, xb - 2, y);
    if (hit < 0) break;
    y = layout.cy[hit] + 14;
    last = hit;
  }
  for (let tries = 0; tries < 6 && _pbAny(recs, xa, y - 11, xb, y + 11, -2, -2); tries++) y += 12;
  return y;
}

// Microphone labels, outermost first: the leaders, then the texts.
function _plotMicLabels(ctx) {
  const { groups, layout, len } = ctx;
  const leaders = [], grounds = [], texts = [];
  const order = groups.map((g, i) => i).sort((a, b) => Math.abs(groups[b].x) - Math.abs(groups[a].x) || a - b);
  for (const i of order) {
    const g = groups[i], cx = layout.cx[i], cy = layout.cy[i];
    // A lone microphone's label ends in its height, "  ↕" and the length (written as markup).
    const lines = g.ms.map(m => ({ ch: hasChannel(m) ? textOf(m.ch) : null, rest: textOf(m.name === null || m.name === undefined ? '' : m.name), h: '' }));
    if (g.ms.length === 1 && num(g.ms[0].height, 0) !== 0) lines[0].h = len(g.ms[0].height, 'height');
    let longest = 0;
    for (const l of lines) longest = Math.max(longest, _textWidth((l.ch === null ? '' : l.ch + ' ') + l.rest + (l.h ? '  \u2195' + l.h : ''), 7.8, 700));
    const W = longest + 6, Ht = 9.36 * lines.length + 3;
    const b = _plotPlaceMicLabel(layout, i, W, Ht);
    grounds.push('<rect class="lbg" x="' + oneDecimal(b.x0) + '" y="' + oneDecimal(b.y0) + '" width="' + oneDecimal(W) + '" height="' + oneDecimal(Ht) + '"/>');
    const ly = Math.min(Math.max(cy, b.y0 + 2), b.y1 - 2);
    if (Math.abs(b.ax - cx) > 20 || Math.abs((b.y0 + b.y1) / 2 - cy) > Ht) {
      leaders.push('<line class="ldr" x1="' + oneDecimal(cx) + '" y1="' + oneDecimal(cy) + '" x2="' + oneDecimal(b.ax) + '" y2="' + oneDecimal(ly) + '"/>');
    }
    const tx = b.start ? b.ax + 3 : b.ax - 3;
    lines.forEach((l, li) => {
      const chPart = l.ch === null ? '' : '<tspan>' + _asciiMarkup(escHtml(l.ch)) + '</tspan> ';
      texts.push('<text class="' + (b.start ? 'mlab' : 'mlab e') + '" x="' + oneDecimal(tx) + '" y="' + oneDecimal(b.y0 + 2 + 9.36 * (li + 0.8)) + '">' +
        chPart + _asciiMarkup(escHtml(l.rest)) + (l.h ? '  &#8597;' + l.h : '') + '</text>');
    });
  }
  return leaders.concat(grounds, texts);
}

// A depth dimension: from the symbol to the reference line, its label beside the line.
function _depthDim(ctx, q) {
  const { groups, layout, refY } = ctx;
  const i = q.i, g = groups[i], cx = layout.cx[i];
  const text = ctx.len(g.z), W = _dimLabelWidth(text);
  const m = (q.ys + refY) / 2 + 3;
  const o = g.x < -0.05 ? -1 : 1;
  const pts = [];
  if (Math.abs(refY - q.ys) > 30) pts.push(cx, m);
  for (const d of [W / 2 + 4, W / 2 + 16]) {
    for (const sh of [0, -11, 11, -22, 22]) pts.push(cx + o * d, m + sh, cx - o * d, m + sh);
  }
  pts.push(cx, m);
  const at = _plotPlaceDimLabel(layout, pts, W, q.own);
  ctx.dimsOf(i).push('<g class="' + ctx.cls(i) + '">' + _dimLine(cx, q.ys, cx, refY, _DIM_IN) +
    _dimLine(cx - 5, refY, cx + 5, refY, ' class="dtk"') + _dimText(at, text) + '</g>');
}

// A pair's spacing: a line between the two symbols' extension lines, in the first row above
// (or below, as the pair stands) that crosses no symbol nor label, nor, at first, an obstacle.
function _pairDim(ctx, q) {
  const { groups, layout } = ctx;
  const L = q.l, R = q.r;
  const xL = layout.cx[L], yL = layout.cy[L], xR = layout.cx[R], yR = layout.cy[R];
  const yHi = Math.min(yL, yR), yLo = Math.max(yL, yR);
  const above = (groups[L].z + groups[R].z) / 2 > 0;
  const trials = [];
  for (let t = 1; t <= 8; t++) {
    const off = 8 + 12 * t;
    const a = yHi - off, b = yLo + off;
    trials.push(above ? a : b, above ? b : a);
  }
  const fits = (row, strict) => row > 34 && row < 530 &&
    !_pbAny(layout.ctr, xL - 8, row - 11, xR + 8, row + 11, L, R) &&
    !_pbAny(layout.lab, xL, row - 2, xR, row + 2, -2, -2) &&
    !(strict && _pbAny(layout.obs, xL, row, xR, row, -2, -2));
  let row = trials.find(r => fits(r, true));
  if (row === undefined) row = trials.find(r => fits(r, false));
  if (row === undefined) row = yLo + 20;
  const text = ctx.len(groups[R].x - groups[L].x), W = _dimLabelWidth(text);
  const xM = (xL + xR) / 2;
  const at = _plotPlaceDimLabel(layout, [xM, row - 3, xM, row + 10, xM - W, row - 3, xM + W, row - 3], W, -1);
  const ext = (x, y) => row < y ? _dimLine(x, y - 9.5, x, row - 4, _DIM_THIN) : _dimLine(x, y + 9.5, x, row + 4, _DIM_THIN);
  ctx.dimsOf(L).push('<g class="' + ctx.cls(L) + '">' + ext(xL, yL) + ext(xR, yR) + _dimLine(xL, row, xR, row, _DIM_OUT) +
    _dimText(at, text) + '</g>');
  _pbAdd(layout.obs, xL - 1.5, row - 1.5, xR + 1.5, row + 1.5, layout.obs.x0.length);
}

// A distance from the centre line: along the row the layout pass gave, with an extension line
// from the symbol when the row runs below it.
function _centreDim(ctx, q) {
  const { groups, layout, cLine } = ctx;
  const i = q.i, g = groups[i], cx = layout.cx[i], cy = layout.cy[i], s = q.s, y = q.y;
  const text = ctx.len(g.x), W = _dimLabelWidth(text);
  const xM = (s + cLine) / 2, F = Math.abs(cLine - s) / 2 - W / 2;
  const pts = [xM, y - 3, xM, y + 10];
  if (F > 4) pts.push(xM - 0.8 * F, y - 3, xM + 0.8 * F, y - 3, xM - 0.8 * F, y + 10, xM + 0.8 * F, y + 10);
  const at = _plotPlaceDimLabel(layout, pts, W, q.own);
  ctx.dimsOf(i).push('<g class="' + ctx.cls(i) + '">' + (y > cy + 12 ? _dimLine(cx, cy + 9.5, cx, y + 4, _DIM_THIN) : '') +
    _dimLine(s, y, cLine, y, _DIM_OUT) + _dimText(at, text) + '</g>');
}
