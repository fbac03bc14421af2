// Stage view: the renderer. Every frame clears the canvas and paints the room, the rulers, the
// stereo pairs' wedges, the gobos, risers and chairs (tinted by where a pair hears them), the
// microphones with their polar outlines and labels, then the marquee, back to front.

import { ftIn, useMetric } from '../00-base/units.js';
import { INST_SECTIONS, INSTRUMENTS, chairCorners, drawnChairSize, instColor } from '../01-session/sections.js';
import { PANELS, VENUE, frozenRecord, getStageD, getStageW, mics, multiInstIds, multiMicIds, selectedId, selectedInstId, selectedPanel } from '../01-session/state.js';
import { delayDistLabel, liveDelayRefPoint, micDelay } from '../02-mics/delay.js';
import { markedChairIds } from '../02-mics/players.js';
import { fmtDelay } from '../model/channels.js';
import { panelCorners } from '../model/gobos.js';
import { MIC_DEFAULT_COLOR, isFlownStand } from '../model/records.js';
import { gridFigure, planGrid, riserHeightText } from '../model/units.js';
import { _affineMap, canvasPixelRatio, _drawingInto, _viewKey, ctx, project, toRad } from './camera.js';
import { draggingInst, draggingMic, draggingPanel, marqueeActive, marqueeEndSX, marqueeEndSY, marqueeStartSX, marqueeStartSY, multiDragLastPos } from './gestures.js';
import { _chairSpillTint, _drawHearingRings, _hearingView, _prepareHearingView } from './hearing-view.js';
import { _beginLabels, _finishNamePills, _headsOf, _keepNamePills, _paintNamePill, _pillRectsNow, _placeNamePill, _placeSectionLabels, _prepareNamePills, _projectHeads } from './labels.js';
import { showInstruments } from './layers.js';
import { MONO_FONT, _fillPoly, _finitePt, hexColor6, _pathPoly, _rrect, strokeSegment, _strokePoly } from './paint.js';
import { _micHeight } from './pick.js';
import { _IN_SPEAKER_STROKE, _IN_SPEAKER_WIDTH, _POLAR_PHASES, _POLAR_SHARED, _chairTint, _drawPolar, _polarKey, _polarPhase, _putPolar, _drawStereoWedges, _drawWedgeLabels, _prepareStereoView } from './stereo-view.js';

const _sortBufInst = [];
// A frame under a moving camera that leaves out what the eye cannot follow in motion: the chairs'
// plain outlines and labels, the section and wedge labels, the channel figures and name pills.
let _light = false;
const _sortBufMics = [];
const _FONT_SANS = '-apple-system, "Helvetica Neue", Arial, sans-serif';

function lighten(c, amt) {
  const n = parseInt(hexColor6(c).slice(1), 16);
  const d = Math.round(255 * amt);
  const r = Math.min(255, (n >> 16) + d), g = Math.min(255, ((n >> 8) & 255) + d), b = Math.min(255, (n & 255) + d);
  return 'rgb(' + r + ',' + g + ',' + b + ')';
}

function radGrad(x0, y0, r0, x1, y1, r1) {
  if (Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1) &&
      Number.isFinite(r1) && r1 > 0) {
    return ctx.createRadialGradient(x0, y0, Math.max(0, r0 || 0), x1, y1, Math.abs(r1));
  }
  return ctx.createLinearGradient(0, 0, 0, 1);
}

// Rounded rectangles where the engine has none.

function _seg3(x0, y0, z0, x1, y1, z1, stroke, width) {
  strokeSegment(project(x0, y0, z0), project(x1, y1, z1), stroke, width);
}

// Lines of one style, which never cross or touch, stroked as one path (the same pixels as each
// stroked on its own, at one draw instead of many): `lines` holds pairs of screen points.
function _strokeLines(lines, stroke, width) {
  ctx.beginPath();
  let any = false;
  for (let i = 0; i < lines.length; i += 2) {
    const a = lines[i], b = lines[i + 1];
    if (!Number.isFinite(a.sx) || !Number.isFinite(b.sx)) continue;
    ctx.moveTo(a.sx, a.sy);
    ctx.lineTo(b.sx, b.sy);
    any = true;
  }
  if (!any) return;
  ctx.strokeStyle = stroke; ctx.lineWidth = width;
  ctx.stroke();
}

// Polygons of one fill, which never overlap, filled as one path.
function _fillPolys(polys, fill) {
  ctx.beginPath();
  let any = false;
  for (const pts of polys) {
    if (pts.length < 3 || !pts.every(_finitePt)) continue;
    ctx.moveTo(pts[0].sx, pts[0].sy);
    for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].sx, pts[i].sy);
    ctx.closePath();
    any = true;
  }
  if (!any) return;
  ctx.fillStyle = fill;
  ctx.fill();
}

// The line from (x0, y0, z0) to (x1, y1, z1) on screen, added to `lines` (see _strokeLines).
function _line3(lines, x0, y0, z0, x1, y1, z1) {
  lines.push(project(x0, y0, z0), project(x1, y1, z1));
}

// A linear gradient from screen point a to screen point b. Where the two meet on screen (a face seen
// edge-on, or a floor seen square from the side) a zero-length gradient would paint nothing, so the
// gradient runs down the face's bounding box instead and the face still shows.
function _faceGrad(a, b, face, stops) {
  let x0 = a.sx, y0 = a.sy, x1 = b.sx, y1 = b.sy;
  if (!(Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1)) ||
      Math.hypot(x1 - x0, y1 - y0) < 1) {
    let top = Infinity, bottom = -Infinity;
    for (const p of face) if (Number.isFinite(p.sy)) { top = Math.min(top, p.sy); bottom = Math.max(bottom, p.sy); }
    if (!(bottom - top >= 1)) { top = 0; bottom = 1; }
    x0 = x1 = 0; y0 = top; y1 = bottom;
  }
  const g = ctx.createLinearGradient(x0, y0, x1, y1);
  for (let i = 0; i < stops.length; i += 2) g.addColorStop(stops[i], stops[i + 1]);
  return g;
}

// The middle of the edge from corner i to corner j of a projected face.
function _mid(face, i, j) {
  return { sx: (face[i].sx + face[j].sx) / 2, sy: (face[i].sy + face[j].sy) / 2 };
}

function _quad(x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3) {
  return [project(x0, y0, z0), project(x1, y1, z1), project(x2, y2, z2), project(x3, y3, z3)];
}

// The stage's walls (its back wall and sides, the hall's side walls), for a stage of half-width H
// and depth D (feet).
function _drawWalls(L, H, D) {
  const back = _quad(-H, 26, D, H, 26, D, H, 0, D, -H, 0, D);
  _fillPoly(back, _faceGrad(_mid(back, 0, 1), _mid(back, 3, 2), back, [0, '#ddd0b0', 0.5, '#c0b090', 1, '#90785c']));
  const seams = [];
  for (let x = 7 - H; x < H; x += 8.5) _line3(seams, x, 26, D, x, 0, D);
  _strokeLines(seams, 'rgba(90,72,50,0.25)', 0.9);
  for (const x of [-H, H]) {
    const w = _quad(x, 26, 0, x, 26, D, x, 0, D, x, 0, 0);
    _fillPoly(w, _faceGrad(_mid(w, 0, 3), _mid(w, 1, 2), w, [0, '#b8a888', 1, '#80705a']));
  }
  for (const x of [-H, H]) {
    const w = _quad(x, 26, 0, x, 26, -43.5, x, L, -43.5, x, L, 0);
    _fillPoly(w, _faceGrad(_mid(w, 0, 3), _mid(w, 1, 2), w, [0, '#b0a080', 1, '#786858']));
  }
}

// The stage's grid in the plan's units: every 10 ft, or every 2 m.
function _stageGrid() {
  return planGrid(10, useMetric);
}

// The stage floor: boards every 1.5 ft, and the grid (_stageGrid) from its left edge and its front.
function _drawStageFloor(hall, H, D) {
  const f = _quad(-H, 0, 0, H, 0, 0, H, 0, D, -H, 0, D);
  const fl = f[0], fr = f[1], bl = f[3];
  const front = _mid(f, 0, 1), rear = _mid(f, 3, 2);
  if (!_fillPoly(f, hall ? _faceGrad(front, rear, f, [0, '#ddb060', 0.4, '#cc9844', 1, '#a07830']) : '#8c5e3c')) return;
  // No clip: the boards and the grid run from edge to edge of the floor and the glow and the shade
  // fill its outline. Under a clip of the floor's outline the rasteriser smoothed every line
  // against it, a third of an orbit's picture.
  ctx.save();
  const joints = [], boards = [];
  for (let i = 1; i * 1.5 < D; i++) _line3(i % 4 === 0 ? joints : boards, -H, 0, i * 1.5, H, 0, i * 1.5);
  _strokeLines(boards, 'rgba(80,52,12,0.13)', 0.5);
  _strokeLines(joints, 'rgba(80,52,12,0.32)', 1);
  if (hall) {
    const cx = (fl.sx + fr.sx) / 2, cy = (fl.sy + bl.sy) / 2 - 8;
    const g = radGrad(cx, cy, 0, cx, cy, Math.max(0.72 * Math.abs(fr.sx - fl.sx), 30));
    g.addColorStop(0, 'rgba(255,242,205,0.30)');
    g.addColorStop(1, 'rgba(0,0,0,0)');
    ctx.fillStyle = g;
    _pathPoly(f);
    ctx.fill();
  }
  // The grid: the lines across and the lines in depth cross, so each set is stroked on its own.
  const across = [[], []], deep = [[], []], g = _stageGrid().ft;
  for (let i = 0; i * g <= 2 * H - g / 2; i++) _line3(deep[i % 2 === 0 ? 1 : 0], -H + i * g, 0, 0, -H + i * g, 0, D);
  for (let i = 0; i * g <= D - g / 2; i++) _line3(across[i % 2 === 0 ? 1 : 0], -H, 0, i * g, H, 0, i * g);
  for (const set of [deep, across]) {
    _strokeLines(set[0], 'rgba(140,100,25,0.08)', 0.5);
    _strokeLines(set[1], 'rgba(140,100,25,0.20)', 0.5);
  }
  if (hall) {
    ctx.fillStyle = _faceGrad(front, rear, f, [0, 'rgba(0,0,0,0)', 1, 'rgba(0,0,0,0.28)']);
    _pathPoly(f);
    ctx.fill();
  }
  ctx.restore();
}

function _drawFront(hall, L, H) {
  if (hall) {
    const face = _quad(-H, 0, 0, H, 0, 0, H, L, 0, -H, L, 0);
    _fillPoly(face, _faceGrad(_mid(face, 0, 1), _mid(face, 3, 2), face, [0, '#c49848', 1, '#5a4018']));
    strokeSegment(face[0], face[1], 'rgba(255,238,185,1.0)', 3);
    strokeSegment(face[3], face[2], 'rgba(0,0,0,0.9)', 1.5);
  }
  const fl = _quad(-H, L, 0, H, L, 0, H, L, -43.5, -H, L, -43.5);
  if (hall) {
    _fillPoly(fl, _faceGrad(_mid(fl, 0, 1), _mid(fl, 3, 2), fl, [0, '#1c1810', 1, '#080604']));
    return;
  }
  if (!_fillPoly(fl, '#8c5e3c')) return;
  // The lines run from edge to edge of the floor, which they need no clip to keep to.
  ctx.save();
  const joints = [], boards = [], across = [], deep = [];
  for (let i = 1; -1.5 * i > -43.5; i++) _line3(i % 4 === 0 ? joints : boards, -H, L, -1.5 * i, H, L, -1.5 * i);
  _strokeLines(boards, 'rgba(80,52,12,0.12)', 0.5);
  _strokeLines(joints, 'rgba(80,52,12,0.30)', 1);
  const g = _stageGrid().ft;
  for (let i = 1; i * g <= 40; i++) _line3(across, -H, L, -i * g, H, L, -i * g);
  _strokeLines(across, 'rgba(140,100,25,0.16)', 0.5);
  for (let i = 0; i * g <= 2 * H - g / 2; i++) _line3(deep, -H + i * g, L, 0, -H + i * g, L, -43.5);
  _strokeLines(deep, 'rgba(140,100,25,0.10)', 0.5);
  ctx.restore();
  ctx.setLineDash([6, 5]);
  _seg3(-H, L, 0, H, L, 0, 'rgba(255,238,185,0.55)', 1.2);
  ctx.setLineDash([]);
}

// The audience's seats, rows of them 4.5 ft apart across the hall's width.
function _drawSeats(L, H) {
  const ys = L + 1.2, yb = L + 2.5;
  const half = H - 1.8, n = Math.max(1, Math.round(2 * half / 4.457));
  for (let r = 8; r >= 0; r--) {
    const zc = -4.5 * (r + 0.5), zf = zc + 0.8, zb = zc - 0.8;
    const s = 0.85 - 0.055 * r;
    const R = Math.round(130 * s), G = Math.round(22 * s), B = Math.round(26 * s);
    const R2 = Math.round(86 * s), G2 = Math.round(14 * s), B2 = Math.round(17 * s);
    const seat = 'rgb(' + R + ',' + G + ',' + B + ')', back = 'rgb(' + R2 + ',' + G2 + ',' + B2 + ')';
    const seatEdge = 'rgba(' + Math.min(255, R + 38) + ',' + (G + 9) + ',' + (B + 10) + ',0.75)';
    const backEdge = 'rgba(' + Math.min(255, R2 + 40) + ',' + (G2 + 10) + ',' + (B2 + 11) + ',0.88)';
    // A row's cushions, their front edges, its backs and their top edges, each as one path.
    const cushions = [], fronts = [], backs = [], tops = [];
    for (let k = 0; k < n; k++) {
      const xc = (k + 0.5) / n * 2 * half - half, x0 = xc - 1.2, x1 = xc + 1.2;
      const cu = _quad(x0, ys, zf, x1, ys, zf, x1, ys, zb, x0, ys, zb);
      const bk = _quad(x0, ys, zb, x1, ys, zb, x1, yb, zb, x0, yb, zb);
      cushions.push(cu);
      fronts.push(cu[0], cu[1]);
      backs.push(bk);
      tops.push(bk[3], bk[2]);
    }
    _fillPolys(cushions, seat);
    _strokeLines(fronts, seatEdge, 0.8);
    _fillPolys(backs, back);
    _strokeLines(tops, backEdge, 0.9);
    for (const x of [-(half + 1.5), half + 1.5]) {
      const p = project(x, L + 0.1, zf);
      if (!_finitePt(p)) continue;
      const g = radGrad(p.sx, p.sy, 0, p.sx, p.sy, 5);
      g.addColorStop(0, 'rgba(255,158,28,0.44)');
      g.addColorStop(1, 'rgba(0,0,0,0)');
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(p.sx, p.sy, 5, 0, Math.PI * 2);
      ctx.fill();
    }
  }
}

// The grid's figures along the back edge (from the left edge) and the right edge (from the front).
function _drawRulersAndCaptions(hall, L, H, D) {
  ctx.fillStyle = 'rgba(155,115,48,0.78)';
  ctx.font = '9px ' + MONO_FONT;
  ctx.textAlign = 'center';
  const grid = _stageGrid();
  for (let i = 0; i * grid.ft <= 2 * H - grid.ft / 2; i++) {
    const p = project(-H + i * grid.ft, 0, D);
    if (_finitePt(p)) ctx.fillText(gridFigure(i, grid), p.sx, p.sy + 13);
  }
  ctx.textAlign = 'left';
  for (let i = 0; i * grid.ft <= D - grid.ft / 2; i++) {
    const p = project(H, 0, i * grid.ft);
    if (_finitePt(p)) ctx.fillText(gridFigure(i, grid), p.sx + 5, p.sy);
  }
  ctx.font = '10px ' + MONO_FONT;
  ctx.textAlign = 'center';
  let p = project(0, L, -20.25);
  ctx.fillStyle = 'rgba(175,130,75,0.45)';
  if (_finitePt(p)) ctx.fillText(hall ? 'AUDIENCE' : 'FRONT OF ROOM', p.sx, p.sy);
  p = project(0, 0, D + 0.5);
  ctx.fillStyle = 'rgba(160,142,102,0.62)';
  if (_finitePt(p)) ctx.fillText(hall ? 'UPSTAGE' : 'BACK WALL', p.sx, p.sy);
  ctx.textAlign = 'start';
}

// `list` sorted by z, largest first; stable, and a z that is not a number keeps its place relative
// to its neighbours instead of poisoning the comparison. The order is the stage's, not the
// camera's: a list frozen with its records (as the session keeps its lists) is sorted once and
// its order kept with it, so that orbiting sorts nothing; any other list is sorted into `buf`
// (emptied at the end of the frame).
const _sortedLists = new WeakMap();

function _sortByZ(buf, list) {
  const kept = _sortedLists.get(list);
  if (kept) return kept;
  const frozen = Object.isFrozen(list) && list.every(r => Object.isFrozen(r));
  const out = frozen ? list.slice() : buf;
  out.length = list.length;
  for (let i = 0; i < list.length; i++) out[i] = list[i];
  out.sort(function (a, b) {
    const za = Number.isFinite(a.z) ? a.z : 0, zb = Number.isFinite(b.z) ? b.z : 0;
    return zb - za;
  });
  if (frozen) _sortedLists.set(list, Object.freeze(out));
  return out;
}

// Twice the signed area of a polygon on screen: its sign tells which way round it runs.
function _turn(pts) {
  let a = 0;
  for (let i = 0; i < pts.length; i++) {
    const p = pts[i], q = pts[(i + 1) % pts.length];
    a += p.sx * q.sy - q.sx * p.sy;
  }
  return a;
}

// Side faces of a box between floor corners and the same corners at height h, farthest first.
// An opaque box paints only the faces turned toward the camera (those that run round the way its
// floor does): the others lie wholly behind them and its top.
function _drawSideFaces(bot, top, evenFill, oddFill, edgeStroke, opaque) {
  const order = [0, 1, 2, 3];
  const dep = [];
  for (let k = 0; k < 4; k++) dep[k] = (top[k].depth + top[(k + 1) % 4].depth) / 2;
  order.sort(function (a, b) { return dep[b] - dep[a]; });
  const floorTurn = opaque ? _turn(bot) : 0;
  for (const k of order) {
    const k1 = (k + 1) % 4;
    const face = [bot[k], bot[k1], top[k1], top[k]];
    if (opaque && !(_turn(face) * floorTurn > 0)) continue;
    _fillPoly(face, k % 2 ? oddFill : evenFill);
    if (edgeStroke) strokeSegment(top[k], top[k1], edgeStroke, 0.8);
  }
}

function _drawPanels() {
  for (const p of PANELS) {
    const cs = panelCorners(p);
    const bot = cs.map(function (c) { return project(c[0], 0, c[1]); });
    if (!bot.every(_finitePt)) continue;
    _fillPoly(bot, 'rgba(20,14,10,0.55)');
    const h = p.h;
    const sel = p === selectedPanel;
    if (h > 0) {
      const top = cs.map(function (c) { return project(c[0], h, c[1]); });
      _drawSideFaces(bot, top, 'rgba(150,104,66,0.34)', 'rgba(120,82,52,0.30)', null);
      if (sel) _strokePoly(top, '#ffd27a', 2.2);
      else if (!_light) _strokePoly(top, 'rgba(230,200,160,0.55)', 1);
    }
    if (sel) _strokePoly(bot, '#ffd27a', 2);
  }
}

function _riserCorners(c, r) {
  const a = toRad(Number.isFinite(r.a) ? r.a : 0), co = Math.cos(a), si = Math.sin(a);
  const hw = r.w / 2, hd = r.d / 2;
  const loc = [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]];
  return loc.map(function (q) { return [c.x + q[0] * co + q[1] * si, c.z - q[0] * si + q[1] * co]; });
}

// Risers, each with its height; a row of risers of one height (a chorus's) is captioned once.
function _drawRisers(sorted) {
  const captioned = new Set();
  for (const c of sorted) {
    const r = c.riser;
    if (!r || !(r.h > 0)) continue;
    const cs = _riserCorners(c, r);
    const bot = cs.map(function (q) { return project(q[0], 0, q[1]); });
    const top = cs.map(function (q) { return project(q[0], r.h, q[1]); });
    // A lighter frame leaves out their edges and captions, as it does the chairs' outlines.
    _drawSideFaces(bot, top, '#302d27', '#26241f', _light ? null : 'rgba(255,255,255,0.10)', true);
    if (_fillPoly(top, '#3a3731') && !_light) _strokePoly(top, 'rgba(120,200,120,0.55)', 1.2);
    if (_light) continue;
    const row = Math.round(12 * r.h) + '|' + Math.round(c.z * 2);
    if (captioned.has(row)) continue;
    captioned.add(row);
    const px = c.x + 0.85 * (cs[2][0] - c.x), pz = c.z + 0.85 * (cs[2][1] - c.z);
    const p = project(px, r.h, pz);
    if (!_finitePt(p)) continue;
    ctx.font = '600 9px ' + MONO_FONT;
    ctx.textAlign = 'right';
    ctx.fillStyle = 'rgba(160,220,160,0.85)';
    ctx.fillText(riserHeightText(r.h, useMetric, false) + ' riser', p.sx, p.sy - 3);
    ctx.textAlign = 'start';
  }
}

// What each chair of `sorted` is drawn with: its corners on screen, its colour, its tint and
// whether it carries its own label.
function _chairLooks(sorted, counts) {
  const looks = [], marked = markedChairIds();
  const table = VENUE + '|' + JSON.stringify(INST_SECTIONS);
  if (table !== _chairBaseTable) {
    _chairBase = new WeakMap();
    _chairBaseTable = table;
  }
  for (const c of sorted) {
    let b = _chairBase.get(c);
    if (!b) {
      const size = drawnChairSize(c);
      b = { n: hexColor6(instColor(c)), H: c.riser && c.riser.h > 0 ? c.riser.h : 0, cs: chairCorners(c, size.ww / 2, size.wd / 2) };
      if (frozenRecord(c)) _chairBase.set(c, b);
    }
    const sel = c.id === selectedInstId;
    const tint = _chairTint(c) || _chairSpillTint(c);
    const cnt = counts.get(c.label);
    const labelled = !!(cnt && cnt.n < 3);
    looks.push({ c, n: b.n, H: b.H, cs: b.cs, sel, tint, labelled, mark: marked.has(c.id) });
  }
  return looks;
}

// A chair's colour, riser height and corners, kept with the chair (a frozen record, its riser
// frozen with it) while the venue and the section table (which a section's colour or size changes
// in place) read as they did: orbiting works none of them out again.
let _chairBase = new WeakMap();
let _chairBaseTable = '';

// A text that differs whenever the drawing of the chairs `looks` does.
function _chairLooksKey(looks) {
  const key = [];
  for (const { c, n, H, cs, sel, tint, labelled, mark } of looks) {
    key.push(n, H, cs[0][0], cs[0][1], cs[1][0], cs[1][1], cs[2][0], cs[2][1], cs[3][0], cs[3][1],
      (sel ? 's' : '') + (multiInstIds.has(c.id) ? 'm' : '') + (mark ? 'p' : '') +
      (tint ? tint.fill + (tint.inSpeaker ? 'i' : '') + (tint.outOfPhase ? 'o' : '') : ''),
      labelled ? c.label : '');
  }
  return key.join('|');
}

const _chairLabelFonts = new Map();
function _chairLabelFont(px) {
  let f = _chairLabelFonts.get(px);
  if (!f) _chairLabelFonts.set(px, f = '700 ' + px + 'px ' + _FONT_SANS);
  return f;
}

const _PLAYERS_RING = 'rgba(140,210,255,0.85)';

function _drawChairs(looks) {
  const T = _affineMap();
  const at = (p, oy) => ({ sx: T.ax * p[0] + T.bx * p[1] + T.cx, sy: T.ay * p[0] + T.by * p[1] + oy });
  // The labels' text settings, put once for all of them (the outlines change only the stroke's
  // colour and width); a font only when its size changes.
  let labelFont = null;
  for (const { c, n, H, cs, sel, tint, labelled, mark } of looks) {
    const oy = T.gy * H + T.cy;
    const q = [at(cs[0], oy), at(cs[1], oy), at(cs[2], oy), at(cs[3], oy)];
    if (!_fillPoly(q, tint ? tint.style : n + (sel ? 'dd' : 'a0'))) continue;
    // The players of the selected microphone: a light ring under any other outline.
    if (mark) _strokePoly(q, _PLAYERS_RING, 4);
    if (sel || multiInstIds.has(c.id)) {
      _strokePoly(q, 'rgba(255,255,255,0.35)', 3.5);
      _strokePoly(q, 'rgba(255,255,255,0.95)', 1.5);
    } else if (tint && tint.inSpeaker) {
      _strokePoly(q, _IN_SPEAKER_STROKE, _IN_SPEAKER_WIDTH);
    } else if (!_light) {
      _strokePoly(q, n + 'ee', 1);
    }
    if (labelled && !_light) {
      const P = project(c.x, H, c.z);
      const f = Math.abs(q[0].sy - q[3].sy), g = Math.abs(q[1].sx - q[0].sx);
      const x = Math.round(P.sx), y = Math.round(P.sy + 0.1 * f);
      // Whole pixels: each new size is a new font, and new outlines of its glyphs, for the engine
      // to make and keep (five sizes in all).
      const font = _chairLabelFont(Math.round(Math.max(7, Math.min(11, 0.48 * g))));
      if (labelFont === null) {
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.lineJoin = 'round';
      }
      if (font !== labelFont) ctx.font = labelFont = font;
      // White on a dark outline, which reads on the lightest chair colour and on the floor alike
      // (as a blurred shadow would, at a blur per label).
      ctx.lineWidth = 2;
      ctx.strokeStyle = 'rgba(0,0,0,0.6)';
      ctx.strokeText(c.label, x, y + 0.5);
      ctx.fillStyle = 'rgba(255,255,255,0.95)';
      ctx.fillText(c.label, x, y);
    }
  }
  ctx.lineJoin = 'miter';
  ctx.textAlign = 'start';
  ctx.textBaseline = 'alphabetic';
}

function _micColor(m) {
  return isFlownStand(m.stand) ? '#5599ff' : hexColor6(m.color || MIC_DEFAULT_COLOR);
}

function _drawDelayLine(m, head) {
  const R = liveDelayRefPoint();
  const res = R ? micDelay(m, R) : null;
  if (!res) return;
  const rp = project(R.x, R.y, R.z);
  if (!_finitePt(rp)) return;
  ctx.save();
  ctx.setLineDash([4, 4]);
  strokeSegment(rp, head, 'rgba(240,216,136,0.55)', 1);
  ctx.setLineDash([]);
  ctx.fillStyle = 'rgba(240,216,136,0.9)';
  ctx.beginPath();
  ctx.arc(rp.sx, rp.sy, 3, 0, Math.PI * 2);
  ctx.fill();
  const text = delayDistLabel(res) + ' · ' + fmtDelay(res, false);
  ctx.font = '9px ' + MONO_FONT;
  ctx.textAlign = 'left';
  const w = ctx.measureText(text).width;
  const mx = (rp.sx + head.sx) / 2, my = (rp.sy + head.sy) / 2;
  const bx = mx - w / 2 - 4, by = my - 7;
  ctx.fillStyle = 'rgba(6,5,3,0.8)';
  ctx.beginPath();
  _rrect(bx, by, w + 8, 13, 2);
  ctx.fill();
  ctx.fillStyle = '#f0d888';
  ctx.fillText(text, bx + 4, by + 10);
  ctx.restore();
}

// A microphone's head (its screen point `head`, radius r, colour c; hi: selected or grouped, with
// a glow around it): a ball lit from above left, ringed.
function _paintHead(head, r, c, hi) {
  if (hi) {
    const g = radGrad(head.sx, head.sy, 0, head.sx, head.sy, 3 * r);
    g.addColorStop(0, c + '77');
    g.addColorStop(1, 'rgba(0,0,0,0)');
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(head.sx, head.sy, 3 * r, 0, Math.PI * 2);
    ctx.fill();
  }
  const g2 = radGrad(head.sx - 2, head.sy - 2, 0, head.sx, head.sy, r);
  g2.addColorStop(0, hi ? '#fff' : lighten(c, 0.32));
  g2.addColorStop(1, c);
  ctx.fillStyle = g2;
  ctx.beginPath();
  ctx.arc(head.sx, head.sy, r, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = hi ? '#fff' : 'rgba(255,255,255,0.42)';
  ctx.lineWidth = hi ? 2 : 1;
  ctx.stroke();
}

// Heads and polar outlines painted directly rather than copied from sprites (for tests and
// benchmarks, which compare the two).
export let _spritesOff = false;

// A head neither selected nor grouped is one picture wherever it stands: a small canvas of it per
// colour and eighth of a device pixel of position, painted once, is copied to a whole device pixel
// (a copy costs a fraction of the gradient's fill and the ring's stroke, and lands within a
// sixteenth of a pixel of where the head is). The canvases are made again at another pixel ratio.
const _HEAD_STEPS = 8;
const _HEAD_R = 9;
const _headSprites = new Map();     // colour|x step|y step → canvas, or false where none can be made
let _headSpritesDpr = 0;

function _headSprite(c, fx, fy, half) {
  if (_headSpritesDpr !== canvasPixelRatio || _headSprites.size > 4096) {
    _headSprites.clear();
    _headSpritesDpr = canvasPixelRatio;
  }
  const key = c + '|' + fx + '|' + fy;
  let s = _headSprites.get(key);
  if (s !== undefined) return s;
  s = _layerCanvas(2 * half, 2 * half) || false;
  if (s) {
    const g = s.getContext('2d');
    g.setTransform(canvasPixelRatio, 0, 0, canvasPixelRatio, half + fx / _HEAD_STEPS, half + fy / _HEAD_STEPS);
    _drawingInto(g, () => _paintHead({ sx: 0, sy: 0 }, _HEAD_R, c, false));
  }
  _headSprites.set(key, s);
  return s;
}

function _paintPlainHead(head, c) {
  _paintHead(head, _HEAD_R, c, false);
}

// The head of a microphone neither selected nor grouped, from its sprite.
function _putHead(head, c) {
  const half = Math.ceil((_HEAD_R + 1) * canvasPixelRatio) + 1;
  const X = head.sx * canvasPixelRatio, Y = head.sy * canvasPixelRatio;
  let ix = Math.floor(X), iy = Math.floor(Y);
  let fx = Math.round((X - ix) * _HEAD_STEPS), fy = Math.round((Y - iy) * _HEAD_STEPS);
  if (fx === _HEAD_STEPS) { ix++; fx = 0; }
  if (fy === _HEAD_STEPS) { iy++; fy = 0; }
  const s = !_spritesOff && _headSprite(c, fx, fy, half);
  if (!s) {
    _paintHead(head, _HEAD_R, c, false);
    return;
  }
  ctx.drawImage(s, (ix - half) / canvasPixelRatio, (iy - half) / canvasPixelRatio, 2 * half / canvasPixelRatio, 2 * half / canvasPixelRatio);
}

function _channelText(m) {
  return m.ch === '' || m.ch === 0 || m.ch == null ? '?' : String(m.ch);
}

// The microphones `ms`, farthest first, each whole before the next: its stand, its polar outline,
// its head with its channel and its name pill. The heads of those neither selected nor grouped
// come from sprites, and their channels share one font.
function _drawMicList(ms) {
  // The context's font and alignment as last set here ('' where unknown), so that each
  // microphone sets only what the one before changed.
  let font = '', align = '';
  // Each microphone's colour and the key of its polar outline, how many share each outline and
  // how many each outline at a sprite's position (see _putPolar).
  const shared = new Map(), outline = new Map(), atPhase = new Map(), view = _viewKey(), colors = new Array(ms.length), keys = new Array(ms.length);
  const heads = _headsOf(ms) || ms.map(m => project(m.x, _micHeight(m), m.z));
  const phases = new Array(ms.length);
  for (let i = 0; i < ms.length; i++) {
    const m = ms[i];
    if (m.id === selectedId || multiMicIds.has(m.id)) continue;
    const c = colors[i] = _micColor(m);
    const k = keys[i] = _polarKey(m, c);
    const n = (shared.get(k) || 0) + 1;
    shared.set(k, n);
    if (n === 1) outline.set(k, outline.size);
    if (!Number.isFinite(heads[i].sx) || !Number.isFinite(heads[i].sy)) continue;
    const p = phases[i] = _POLAR_PHASES * outline.get(k) + _polarPhase(heads[i]).step;
    atPhase.set(p, (atPhase.get(p) || 0) + 1);
  }
  for (let i = 0; i < ms.length; i++) {
    const m = ms[i];
    const H = _micHeight(m);
    const foot = project(m.x, 0, m.z), head = heads[i];
    if (!Number.isFinite(foot.sx) || !Number.isFinite(head.sx) || !Number.isFinite(head.sy)) continue;
    if (keys[i] === undefined) {
      _drawPickedMic(m, H, foot, head, _micColor(m));
      font = align = '';
      continue;
    }
    const c = colors[i], key = keys[i];
    const flown = isFlownStand(m.stand);
    if (flown) ctx.setLineDash([4, 3]);
    if (flown) strokeSegment(foot, head, 'rgba(85,153,255,0.45)', 1.2);
    else _stand(foot, head, 'rgba(235,225,205,0.30)', 1.2);
    if (flown) ctx.setLineDash([]);
    if (/boom/i.test(m.stand || '')) strokeSegment(head, project(m.x + 2, H - 1, m.z), 'rgba(235,225,205,0.30)', 1.2);
    if (_spritesOff || !(shared.get(key) >= _POLAR_SHARED && atPhase.get(phases[i]) > 1 && _putPolar(m, head, c, key, view, _paintPlainHead))) {
      _drawPolar(m, head, c, false);
      _putHead(head, c);
    }
    if (_light) continue;
    if (font !== _CHANNEL_FONT) ctx.font = font = _CHANNEL_FONT;
    if (align !== 'center') ctx.textAlign = align = 'center';
    ctx.fillStyle = 'rgba(0,0,0,0.85)';
    ctx.fillText(_channelText(m), head.sx, head.sy + 3);
    const pill = _placeNamePill(m, head, _HEAD_R, c, false);
    if (pill) {
      _paintNamePill(pill, font);
      font = pill.font;
      align = 'left';
    }
  }
  ctx.textAlign = 'start';
}
const _CHANNEL_FONT = 'bold 8px ' + MONO_FONT;

// A stand from its foot up to its head. The camera is orthographic, so a stand stands upright on
// the screen: a rectangle covers what the stroke of the same width with butt ends does, and the
// engine fills a rectangle for a fraction of a stroke's cost.
function _stand(foot, head, style, width) {
  if (Math.abs(foot.sx - head.sx) > 1e-6) { strokeSegment(foot, head, style, width); return; }
  ctx.fillStyle = style;
  ctx.fillRect(head.sx - width / 2, Math.min(foot.sy, head.sy), width, Math.abs(foot.sy - head.sy));
}

// A selected or grouped microphone: white stand and outline, a glow, its height beside its stand
// when selected, and the line to the delay's reference point.
function _drawPickedMic(m, H, foot, head, c) {
  const selected = m.id === selectedId;
  const flown = isFlownStand(m.stand);
  if (flown) ctx.setLineDash([4, 3]);
  strokeSegment(foot, head, '#fff', 2.2);
  if (flown) ctx.setLineDash([]);
  if (/boom/i.test(m.stand || '')) {
    strokeSegment(head, project(m.x + 2, H - 1, m.z), selected ? c + 'cc' : 'rgba(235,225,205,0.30)', selected ? 2 : 1.2);
  }
  _drawPolar(m, head, c, true);
  _paintHead(head, 11, c, true);
  ctx.fillStyle = 'rgba(0,0,0,0.85)';
  ctx.font = 'bold ' + (selected ? 9 : 8) + 'px ' + MONO_FONT;
  ctx.textAlign = 'center';
  ctx.fillText(_channelText(m), head.sx, head.sy + 3);
  ctx.textAlign = 'start';
  // A lighter frame places no names (their obstacles are not gathered for it): this one's with
  // the others'.
  const pill = _light ? null : _placeNamePill(m, head, 11, c, true);
  if (pill) _paintNamePill(pill, '');
  if (selected) {
    const p = project(m.x, 0.55 * H, m.z);
    if (_finitePt(p)) {
      const t = ftIn(H, { of: 'height' });
      ctx.font = '9px ' + MONO_FONT;
      ctx.textAlign = 'left';
      const w = ctx.measureText(t).width;
      ctx.fillStyle = 'rgba(6,5,3,0.76)';
      ctx.beginPath();
      _rrect(p.sx + 5, p.sy - 7, w + 8, 13, 2);
      ctx.fill();
      ctx.fillStyle = c;
      ctx.fillText(t, p.sx + 9, p.sy + 3);
    }
    if (mics.length > 1) _drawDelayLine(m, head);
  }
}

// The backdrop: a dark radial gradient over the whole canvas, opaque, so that it also clears the
// last frame. It changes only with the canvas's size: from the second frame at a size on, it is
// copied pixel for pixel from a canvas of its own, painted once (a copy costs a tenth of the
// gradient; the first frame does without, since a canvas costs its memory's clearing and a
// start paints one frame). A canvas of more than 4 million pixels (16 MB) paints it into each
// frame instead of holding a second one.
const _BACKDROP_MAX_PIXELS = 4e6;
let _backdrop = null;          // null: not tried at this size; false: none to be had
let _backdropKey = '';

function _paintBackdrop(g, vw, vh) {
  const cx = vw / 2, cy = 0.44 * vh, r = 0.85 * Math.max(vw, vh);
  const bg = Number.isFinite(cx + cy + r) && r > 0 ? g.createRadialGradient(cx, cy, 0, cx, cy, r) : g.createLinearGradient(0, 0, 0, 1);
  bg.addColorStop(0, '#181410');
  bg.addColorStop(0.6, '#0c0a08');
  bg.addColorStop(1, '#050403');
  g.fillStyle = bg;
  g.fillRect(0, 0, vw, vh);
}

function _drawBackdrop(vw, vh) {
  const c = ctx.canvas;
  const key = c ? c.width + 'x' + c.height + '@' + canvasPixelRatio + ':' + vw + 'x' + vh : '';
  if (key !== _backdropKey) {
    _backdropKey = key;
    _backdrop = null;
  } else if (_backdrop === null) {
    _backdrop = c && c.width * c.height <= _BACKDROP_MAX_PIXELS ? _backdropCanvas(c.width, c.height, vw, vh) : false;
  }
  if (!_backdrop) {
    _paintBackdrop(ctx, vw, vh);
    return;
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'copy';
  ctx.drawImage(_backdrop, 0, 0);
  ctx.restore();
}

// A canvas of w × h pixels holding the backdrop, or false where none can be made (then the
// gradient is painted into each frame at this size).
function _backdropCanvas(w, h, vw, vh) {
  try {
    const b = document.createElement('canvas');
    b.width = w;
    b.height = h;
    const g = b.getContext('2d');
    if (!g) return false;
    g.setTransform(canvasPixelRatio, 0, 0, canvasPixelRatio, 0, 0);
    _paintBackdrop(g, vw, vh);
    return b;
  } catch (e) {
    if (!(e instanceof RangeError || e instanceof DOMException)) throw e;   // a canvas too large for the device
    return false;
  }
}

// ---- Layers ---------------------------------------------------------------------------------
// What does not change from one frame to the next is painted once into a canvas of its own (a
// layer) and copied into the frames after it: the ground (the backdrop, the hall, the stage, the
// seats and the rulers) while the camera stands still; the gobos, risers and chairs while they and
// their tints do, or the gobos and risers alone while the chairs' tints change (a spot dragged
// tints them anew at each step); and, while microphones are dragged, every microphone that stands
// still with its label (the dragged ones are painted over them). Layers serve the frames of a drag (of
// microphones, chairs or gobos, or the marquee), where frames follow each other at the pointer's
// pace; a frame at rest is painted directly. A layer is made from the second frame that asks for
// the same picture on: an orbit, whose every frame differs, paints each frame directly, as does a
// canvas of more than 4 million pixels (16 MB a layer).
const _layers = {
  ground: { canvas: null, key: '', asked: '' },
  chairs: { canvas: null, key: '', asked: '' },
  under: { canvas: null, key: '', asked: '' },
  still: { canvas: null, key: '', asked: '', pills: [], list: [], generation: 0 },
};

// The layer `name` holding the picture that the text `keyOf()` names, painted by `paint` when it
// is not there yet; null when the frame is to be painted directly (the text is only made during a
// drag).
function _layer(name, keyOf, paint) {
  const L = _layers[name], c = ctx.canvas;
  if (!(draggingMic || draggingInst || draggingPanel || multiDragLastPos || marqueeActive)) {
    L.asked = '';
    return null;
  }
  const key = keyOf();
  if (L.key === key && L.canvas) return L.canvas;
  const asked = L.asked === key;
  L.asked = key;
  if (!asked || !c || c.width * c.height > _BACKDROP_MAX_PIXELS) return null;
  if (!L.canvas) L.canvas = _layerCanvas(c.width, c.height);
  if (!L.canvas) return null;
  if (L.canvas.width !== c.width || L.canvas.height !== c.height) {
    L.canvas.width = c.width;
    L.canvas.height = c.height;
  }
  const g = L.canvas.getContext('2d');
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, c.width, c.height);
  g.setTransform(canvasPixelRatio, 0, 0, canvasPixelRatio, 0, 0);
  _drawingInto(g, paint);
  L.key = key;
  return L.canvas;
}

// A layer's canvas of w × h pixels, or null where none can be made. Its size is set before its
// context is made: a context made at the default 300 × 150 and sized after costs the engine some
// four times as much.
function _layerCanvas(w, h) {
  try {
    const b = document.createElement('canvas');
    b.width = w;
    b.height = h;
    return b.getContext('2d') ? b : null;
  } catch (e) {
    if (!(e instanceof Error)) throw e;
    return null;
  }
}

// Copies `layer` over the frame (`copy`: in place of what is there).
function _putLayer(layer, copy) {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (copy) ctx.globalCompositeOperation = 'copy';
  ctx.drawImage(layer, 0, 0);
  ctx.restore();
}

// The ids of the microphones being dragged now (one, or a group), or null.
function _movingMics() {
  if (draggingMic) return new Set([draggingMic.id]);
  if (multiDragLastPos && multiMicIds.size) return multiMicIds;
  return null;
}

function _drawGround(hall, L, H, D, vw, vh) {
  _drawBackdrop(vw, vh);
  _drawWalls(L, H, D);
  _drawStageFloor(hall, H, D);
  _drawFront(hall, L, H);
  if (hall) _drawSeats(L, H);
  if (!_light) _drawRulersAndCaptions(hall, L, H, D);
}

// The gobos and the risers as a text that differs whenever their drawing does.
function _panelsAndRisersKey(sorted) {
  const key = [selectedPanel ? PANELS.indexOf(selectedPanel) : -1, useMetric];
  for (const p of PANELS) key.push(panelCorners(p).join(','), p.h);
  for (const c of sorted) if (c.riser && c.riser.h > 0) key.push(c.x, c.z, c.riser.w, c.riser.d, c.riser.a, c.riser.h);
  return key.join('|');
}

// The microphones of `ms` (farthest first), those of `moving` painted over the others, which come
// from a layer while they stand still.
function _drawMics(ms, moving, view) {
  const L = _layers.still;
  // The still ones are the very records of the frame before (a drag puts a new record in place
  // of each microphone it moves, and so does any other edit), or their picture is another.
  const still = ms.filter(m => !moving.has(m.id));
  if (L.list.length !== still.length || still.some((m, i) => L.list[i] !== m)) {
    L.list = still;
    L.generation++;
  }
  const key = view + '|' + _light + '|' + [...moving].join(',') + '|' + selectedId + '|' + [...multiMicIds].join(',') + '|' + L.generation;
  let painted = false;
  const layer = _layer('still', () => key, () => {
    _drawMicList(still);
    L.pills = _pillRectsNow.slice();
    painted = true;
  });
  if (!layer) {
    _drawMicList(ms);
    return;
  }
  _putLayer(layer, false);
  if (!painted && !_light) _keepNamePills(L.pills);
  _drawMicList(ms.filter(m => moving.has(m.id)));
}

// One frame for a canvas of vw × vh CSS pixels; `light`: the lighter frame of a moving camera.
export function drawStage(vw, vh, light) {
  if (!ctx) throw new Error('no drawing context');
  _light = !!light;
  ctx.setTransform(canvasPixelRatio, 0, 0, canvasPixelRatio, 0, 0);
  ctx.setLineDash([]);
  ctx.shadowBlur = 0; ctx.shadowOffsetX = 0; ctx.shadowOffsetY = 0;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'start';
  ctx.globalAlpha = 1;
  _beginLabels();

  const hall = VENUE !== 'studio';
  const L = hall ? -3.5 : 0;
  const H = getStageW() / 2, D = getStageD();
  const view = _viewKey() + '|' + vw + 'x' + vh + '|' + (document.fonts ? document.fonts.status : '');
  const wedges = _prepareStereoView();
  _prepareHearingView();
  // While no wedge is shown and the seating stands still under a drag, the ring of the room's
  // critical distance round the players (drawn first of the rings) comes with the ground from its
  // layer, as it would be painted over it.
  const dc = !wedges.length && !draggingInst && !(multiDragLastPos && multiInstIds.size) ? _hearingView.rings.find(r => r.kind === 'dc') : null;
  const groundKey = () => view + '|' + _light + '|' + hall + '|' + H + '|' + D + '|' + useMetric + '|' + (dc ? [dc.x, dc.z, dc.r, dc.label].join(',') : '');
  const ground = _layer('ground', groundKey, () => {
    _drawGround(hall, L, H, D, vw, vh);
    if (dc) _drawHearingRings(_light, r => r === dc);
  });
  if (ground) _putLayer(ground, true);
  else _drawGround(hall, L, H, D, vw, vh);
  _drawStereoWedges(wedges);
  _drawHearingRings(_light, ground && dc ? r => r !== dc : null);

  const ms = _sortByZ(_sortBufMics, mics);
  _projectHeads(ms);
  if (showInstruments) {
    const counts = new Map();
    for (const c of INSTRUMENTS) {
      let e = counts.get(c.label);
      if (!e) { e = { n: 0, sx: 0, sz: 0, color: instColor(c) }; counts.set(c.label, e); }
      e.n++; e.sx += c.x; e.sz += c.z;
    }
    const sorted = _sortByZ(_sortBufInst, INSTRUMENTS);
    const looks = _chairLooks(sorted, counts);
    const under = () => { _drawPanels(); _drawRisers(sorted); };
    // The layers' keys are made only during a drag (by _layer), and the gobos' and risers' once.
    let underKey = null;
    const keyOfUnder = () => underKey || (underKey = view + '#' + _light + '#' + _panelsAndRisersKey(sorted));
    const chairs = _layer('chairs', () => keyOfUnder() + '#' + _chairLooksKey(looks), () => { under(); _drawChairs(looks); });
    if (chairs) _putLayer(chairs, false);
    else {
      // Chairs that change from frame to frame (tinted by a spot that is dragged) are painted
      // over the gobos and risers of a layer of their own.
      const layer = _layer('under', keyOfUnder, under);
      if (layer) _putLayer(layer, false);
      else under();
      _drawChairs(looks);
    }
    if (!_light) _placeSectionLabels(counts);
    ctx.textBaseline = 'alphabetic';
  }
  if (!_light) _drawWedgeLabels();

  if (!_light) _prepareNamePills(ms);
  const moving = _movingMics();
  if (moving) _drawMics(ms, moving, view);
  else _drawMicList(ms);
  if (!_light) _finishNamePills();

  if (marqueeActive) {
    const x = Math.min(marqueeStartSX, marqueeEndSX), y = Math.min(marqueeStartSY, marqueeEndSY);
    const w = Math.abs(marqueeEndSX - marqueeStartSX), h = Math.abs(marqueeEndSY - marqueeStartSY);
    ctx.setLineDash([4, 3]);
    ctx.strokeStyle = 'rgba(120,190,255,0.9)';
    ctx.lineWidth = 1.5;
    ctx.strokeRect(x, y, w, h);
    ctx.setLineDash([]);
    ctx.fillStyle = 'rgba(80,160,255,0.08)';
    ctx.fillRect(x, y, w, h);
  }
  _sortBufInst.length = 0;
  _sortBufMics.length = 0;
}

// What this file sets going while the page loads (called from start.js).
export function wireRender() {
  const P = window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype;
  if (!P || P.roundRect) return;
  P.roundRect = function (x, y, w, h, r) {
    r = Math.min(r, w / 2, h / 2);
    this.moveTo(x + r, y);
    this.lineTo(x + w - r, y);
    this.arcTo(x + w, y, x + w, y + r, r);
    this.lineTo(x + w, y + h - r);
    this.arcTo(x + w, y + h, x + w - r, y + h, r);
    this.lineTo(x + r, y + h);
    this.arcTo(x, y + h, x, y + h - r, r);
    this.lineTo(x, y + r);
    this.arcTo(x, y, x + r, y, r);
  };
}
