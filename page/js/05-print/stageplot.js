// The stage plot: one landscape page with the seating coloured by section, the risers, the
// gobos and a numbered dot per microphone. It prints straight away, without the preflight.

import { toast } from '../00-base/toasts.js';
import { ftIn, useMetric } from '../00-base/units.js';
import { flushAutosave } from '../01-session/autosave.js';
import { INSTRUMENTS, chairCorners, chairFacing, drawnChairs, sectionEntry } from '../01-session/sections.js';
import { PANELS, VENUE, getStageD, getStageW, mics } from '../01-session/state.js';
import { panelCorners } from '../model/gobos.js';
import { MIC_DEFAULT_COLOR, hasChannel, isFlownStand } from '../model/records.js';
import { textOf, escHtml } from '../model/text.js';
import { gridFigure, planGrid, riserHeightText } from '../model/units.js';
import { plural, num } from '../model/values.js';
import { _printBrandHeader, _printFooterBrand } from './brand.js';
import { _PRINT_GREY, _PRINT_INK, _PRINT_RED, _PRINT_SANS, _PRINT_WHITE, _PRINT_WORD_SPACING, oneDecimal, _labelInk, _printDate, _printGridStep, _printOrder, _printSession, _printSize } from './common.js';
import { _pbAdd, _pbAny, _pbCount, _pbNew } from './boxes.js';
import { _printOrientation, openPrintWindow } from './layer.js';
import { _textExtent, _textWidth } from './metrics.js';
import { _FLOWN_COL } from './plot-plan.js';
import { _chairSize } from './plot-frame.js';

const _SP_STYLE = [
  '@page{size:' + _printOrientation('stage-plot') + ';margin:0.35in 0.4in}',
  '*{box-sizing:border-box;margin:0;padding:0}',
  'html,body{height:100%;overflow:hidden}',
  'body{font-family:' + _PRINT_SANS + ';word-spacing:' + _PRINT_WORD_SPACING + 'em;font-size:10px;color:' + _PRINT_INK + '}',
  '.hdr{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:2px solid #222;padding-bottom:7px;margin-bottom:10px}',
  '.hdr-title{font-size:17px;font-weight:800;letter-spacing:0.04em}',
  '.hdr-sub{font-size:9px;color:' + _PRINT_GREY + ';margin-top:3px}',
  '.hdr-meta{text-align:right;font-size:8.5px;color:' + _PRINT_GREY + ';line-height:1.8}',
  'svg{display:block;width:100%;height:auto;border:1px solid #ccc;border-radius:2px}',
  '.footer{margin-top:8px;border-top:1px solid #ddd;padding-top:5px;display:flex;justify-content:space-between;font-size:8px;color:' + _PRINT_GREY + '}',
  '@media print{',
  'body{-webkit-print-color-adjust:exact;print-color-adjust:exact;margin:0;padding:0}',
  '.hdr{margin-bottom:8px}',
  'svg{height:6.2in;page-break-inside:avoid;break-inside:avoid}',
  '.footer{margin-top:6px}',
  '}',
].join('\n');

/** The stage plot's scene as the session holds it: { insts, mics, panels, studio, stage: { w, d } feet, metric: the plan's units }. */
export function _stagePlotScene() {
  return { insts: drawnChairs(), mics, panels: PANELS, studio: VENUE === 'studio', stage: { w: getStageW(), d: getStageD() }, metric: useMetric };
}

// A text element of the stage plot.
function _spText(x, y, size, fill, font, text, extra) {
  return '<text x="' + oneDecimal(x) + '" y="' + oneDecimal(y) + '" font-size="' + size + '" fill="' + fill +
    '" font-family="' + font + '"' + (extra || '') + '>' + text + '</text>';
}

/** The stage plot's SVG for a scene (see _stagePlotScene); also its grid (planGrid), that grid's step in its unit, its scale and frame. */
export function _stagePlotSvg(sc) {
  const g = _stagePlotGeometry(sc);
  const o = [];
  o.push('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ' + g.W + ' ' + g.H + '">');
  o.push('<defs><clipPath id="spclip"><rect x="44" y="22" width="' + oneDecimal(g.areaR - 44) + '" height="' + oneDecimal(g.areaB - 22) + '"/></clipPath></defs>');
  // Every text's box, so that no label is laid over another.
  const taken = _pbNew();
  const text = (x, y, size, fill, font, t, extra, opts = {}) => {
    const box = _spTextBox(x, y, size, t, opts);
    if (opts.ifFree && _pbAny(taken, box[0], box[1], box[2], box[3], -2, -2)) return '';
    _pbAdd(taken, box[0], box[1], box[2], box[3], 0);
    return _spText(x, y, size, fill, font, escHtml(t), extra);
  };
  _stagePlotGround(o, g, text);
  _stagePlotRulers(o, g, text);
  const dots = _stagePlotDots(g, sc.mics);
  for (const d of dots) _pbAdd(taken, d.cx - d.r, d.cy - d.r, d.cx + d.r, d.cy + d.r, 0);
  _stagePlotEdgeLabels(o, g, dots, taken);
  o.push('<g clip-path="url(#spclip)">');
  _stagePlotSeating(o, g, sc, taken);
  o.push('</g>');
  _stagePlotMics(o, dots);
  _stagePlotEdge(o, g, text);
  o.push('</svg>');
  const { left, right, front, back } = g;
  return { svg: o.join(''), step: g.grid.step, grid: g.grid, scale: g.s, frame: { left, right, front, back } };
}

// How far past the stage a microphone may stand and still be drawn in place (feet): the mains
// and spots before the stage and beside it. Those further out are drawn at the plot's edge.
const _SP_NEAR = 12;
// The stage's floor and the ground around it.
const _SP_FLOOR = '#fafaf8', _SP_GROUND = '#ffffff';

// Whether a microphone stands near enough to the area [x0, x1] × [z0, z1] to be drawn in place.
function _spNear(m, x0, x1, z0, z1) {
  const x = num(m.x, 0), z = num(m.z, 0);
  return Math.hypot(Math.max(0, x0 - x, x - x1), Math.max(0, z0 - z, z - z1)) <= _SP_NEAR;
}

// The area the plot shows, in feet. On a stage: the stage, what stands on it or beyond its sides
// or its back with 3 ft to spare, and the microphones near it (a microphone further out is drawn
// at the edge); in front of the stage at least 4 ft for its edge's caption. In a studio: the
// players and gobos and the microphones near them with room to spare (all the microphones
// where nothing else stands).
function _stagePlotFrame(sc) {
  let minX = Infinity, maxX = -Infinity, minZ = Infinity, maxZ = -Infinity;
  const add = (x, z) => {
    if (x < minX) minX = x; if (x > maxX) maxX = x;
    if (z < minZ) minZ = z; if (z > maxZ) maxZ = z;
  };
  for (const p of sc.insts) {
    const x = num(p.x, 0), z = num(p.z, 0);
    const r = p.riser ? Math.max(num(p.riser.w, 0), num(p.riser.d, 0)) / 2 + 0.5 : Math.max(_chairSize(p.ww), _chairSize(p.wd)) / 2;
    add(x - r, z - r);
    add(x + r, z + r);
  }
  for (const g of sc.panels) for (const c of panelCorners(g)) add(c[0], c[1]);
  // What a microphone must stand near to be drawn in place: the stage, or in a studio what stands
  // in the room (in an empty room, every microphone is).
  const area = !sc.studio ? [-sc.stage.w / 2, sc.stage.w / 2, 0, sc.stage.d] : minX <= maxX ? [minX, maxX, minZ, maxZ] : null;
  for (const m of sc.mics) if (!area || _spNear(m, area[0], area[1], area[2], area[3])) add(num(m.x, 0), num(m.z, 0));
  // A scene that holds nothing is framed around the spot where the first thing would stand.
  if (minX > maxX) { minX = maxX = 0; minZ = maxZ = 0; }

  let left, right, front, back;
  if (sc.studio) {
    left = minX - 4; right = maxX + 4; front = Math.min(minZ - 4, -2); back = maxZ + 4;
    if (right - left < 24) { const c = (left + right) / 2; left = c - 12; right = c + 12; }
    if (back - front < 14) { const c = (front + back) / 2; front = Math.min(c - 7, -2); back = front + 14; }
  } else {
    left = Math.min(-sc.stage.w / 2, minX - 3); right = Math.max(sc.stage.w / 2, maxX + 3);
    front = Math.min(-4, minZ - 3); back = Math.max(sc.stage.d, maxZ + 3);
  }
  return { left, right, front, back };
}

// The frame on the page: its scale, the drawing's size, feet to the drawing's x and y, the
// area's edges and the grid in the plan's units (vx, hz: its lines, as multiples of its step).
function _stagePlotGeometry(sc) {
  const { left, right, front, back } = _stagePlotFrame(sc);
  const fw = right - left, fd = back - front;
  const s = Math.min(844 / fw, 560 / fd);
  const W = Math.round(44 + fw * s + 12), H = Math.round(22 + fd * s + 28);
  const X = (x) => 44 + (x - left) * s, Y = (z) => 22 + (back - z) * s;
  const grid = planGrid(Math.max(fw, fd) > 40 ? 10 : 5, !!sc.metric);
  const step = grid.ft;
  const vx = [], hz = [];
  for (let i = Math.ceil((left - 1e-6) / step); i * step <= right + 1e-6; i++) vx.push(i);
  for (let i = Math.ceil((front - 1e-6) / step); i * step <= back + 1e-6; i++) hz.push(i);
  const areaR = X(right), areaB = Y(front);
  return { studio: sc.studio, stage: sc.stage, left, right, front, back, s, W, H, X, Y, step, grid, vx, hz,
    areaR, areaB, zeroY: Y(0), cX: X(0), midX: (44 + areaR) / 2 };
}

// The box of a text at (x, y) (its baseline) of `size` px: [x0, y0, x1, y1], by its anchor
// (opts.anchor: 'start', 'middle' or 'end'), weight and letter spacing.
// A text turned a quarter (opts.rotated, centred on (x, y)) takes its box upright.
function _spTextBox(x, y, size, t, opts = {}) {
  const w = _textWidth(t, size, opts.bold ? 700 : 400, opts.spacing || 0);
  const { ascent, descent } = _textExtent(size, opts.bold ? 700 : 400);
  if (opts.rotated) return [x - ascent, y - w / 2, x + ascent, y + w / 2];
  const x0 = opts.anchor === 'middle' ? x - w / 2 : opts.anchor === 'end' ? x - w : x;
  return [x0, y - ascent, x0 + w, y + descent];
}

// The ground: the area (on a stage, the stage itself lighter), the grid, the centre line and the
// directions (upstage, the sides, the conductor).
function _stagePlotGround(o, g, text) {
  const { studio, X, Y, step, areaR, areaB, zeroY, cX, midX } = g;
  const area = 'x="44" y="22" width="' + oneDecimal(areaR - 44) + '" height="' + oneDecimal(areaB - 22) + '"';
  if (studio) {
    o.push('<rect ' + area + ' fill="' + _SP_FLOOR + '" stroke="#888" stroke-width="1.2"/>');
  } else {
    o.push('<rect ' + area + ' fill="' + _SP_GROUND + '" stroke="#bbb" stroke-width="0.8"/>');
    const x0 = X(-g.stage.w / 2), x1 = X(g.stage.w / 2), y0 = Y(g.stage.d);
    o.push('<rect x="' + oneDecimal(x0) + '" y="' + oneDecimal(y0) + '" width="' + oneDecimal(x1 - x0) + '" height="' + oneDecimal(Math.max(0, zeroY - y0)) +
      '" fill="' + _SP_FLOOR + '" stroke="#888" stroke-width="1.2"/>');
  }
  const gridAttr = (i) => i % 2 === 0 ? ' stroke="#d0d0d0" stroke-width="0.8"' : ' stroke="#eaeaea" stroke-width="0.4"';
  for (const i of g.vx) o.push('<line x1="' + oneDecimal(X(i * step)) + '" y1="22" x2="' + oneDecimal(X(i * step)) + '" y2="' + oneDecimal(areaB) + '"' + gridAttr(i) + '/>');
  for (const i of g.hz) o.push('<line x1="44" y1="' + oneDecimal(Y(i * step)) + '" x2="' + oneDecimal(areaR) + '" y2="' + oneDecimal(Y(i * step)) + '"' + gridAttr(i) + '/>');
  o.push('<line x1="' + oneDecimal(cX) + '" y1="22" x2="' + oneDecimal(cX) + '" y2="' + oneDecimal(areaB) + '" stroke="#ccc" stroke-width="0.8" stroke-dasharray="6,4"/>');
  const up = studio ? 'TOWARD BACK WALL ↑' : 'UPSTAGE';
  o.push(text(midX, 33, 8, _PRINT_GREY, _PRINT_SANS, up, ' text-anchor="middle" letter-spacing="0.12em"', { anchor: 'middle', spacing: 0.96 }));
  if (studio) return;
  const sideY = (Math.max(22, Y(g.stage.d)) + zeroY) / 2;
  const lx = Math.max(53, X(-g.stage.w / 2) + 9), rx = Math.min(areaR - 9, X(g.stage.w / 2) - 9);
  o.push(text(lx, sideY, 7.5, _PRINT_GREY, _PRINT_SANS, 'LEFT (AUDIENCE VIEW)',
    ' text-anchor="middle" transform="rotate(-90 ' + oneDecimal(lx) + ' ' + oneDecimal(sideY) + ')"', { rotated: true }));
  o.push(text(rx, sideY, 7.5, _PRINT_GREY, _PRINT_SANS, 'RIGHT (AUDIENCE VIEW)',
    ' text-anchor="middle" transform="rotate(90 ' + oneDecimal(rx) + ' ' + oneDecimal(sideY) + ')"', { rotated: true }));
}

// The rulers: the grid's figures in the plan's units across the top and down the left side, and
// their captions.
function _stagePlotRulers(o, g, text) {
  const { studio, X, Y, step, grid, areaB, midX } = g;
  const unit = grid.metric ? 'm' : 'ft';
  for (const i of g.vx) {
    const v = i * step;
    o.push('<line x1="' + oneDecimal(X(v)) + '" y1="22" x2="' + oneDecimal(X(v)) + '" y2="27" stroke="#999" stroke-width="0.8"/>');
    o.push(text(X(v), 19, 7, _PRINT_GREY, _PRINT_SANS, gridFigure(i, grid, true, true), ' text-anchor="middle"', { anchor: 'middle' }));
  }
  o.push(text(midX, 8, 7, _PRINT_GREY, _PRINT_SANS, '← LEFT · X (' + unit + ' from centre' + (studio ? '' : ', audience view') + ') · RIGHT →',
    ' text-anchor="middle"', { anchor: 'middle' }));
  for (const i of g.hz) {
    const v = i * step;
    o.push('<line x1="40" y1="' + oneDecimal(Y(v)) + '" x2="44" y2="' + oneDecimal(Y(v)) + '" stroke="#999" stroke-width="0.8"/>');
    o.push(text(38, Y(v) + 2.5, 7, _PRINT_GREY, _PRINT_SANS, gridFigure(i, grid), ' text-anchor="end"', { anchor: 'end' }));
  }
  const midY = (22 + areaB) / 2;
  o.push(text(9, midY, 7, _PRINT_GREY, _PRINT_SANS, 'DEPTH (' + unit + ') from the ' + (studio ? 'front line' : 'stage edge'),
    ' text-anchor="middle" transform="rotate(-90 9 ' + oneDecimal(midY) + ')"', { rotated: true }));
}

// What stands on the ground, clipped to the area: the gobos, the risers with their height, and
// the chairs coloured by section with their labels (see _stagePlotChairLabel), drawn from the back
// forward.
function _stagePlotSeating(o, g, sc, taken) {
  const { X, Y, s } = g;
  for (const p of sc.panels) {
    const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0)), w = num(p.w, 0) * s, d = num(p.d, 0) * s;
    o.push('<rect x="' + oneDecimal(cx - w / 2) + '" y="' + oneDecimal(cy - d / 2) + '" width="' + oneDecimal(w) + '" height="' + oneDecimal(d) +
      '" transform="rotate(' + oneDecimal(num(p.a, 0)) + ' ' + oneDecimal(cx) + ' ' + oneDecimal(cy) + ')" fill="#3a3330" stroke="#111" stroke-width="0.6"/>');
  }
  const chairs = sc.insts.map((p, i) => ({ p, i })).sort((a, b) => num(b.p.z, 0) - num(a.p.z, 0) || a.i - b.i);
  // The chairs' boxes, which a label beside its chair and a riser's caption keep off where they can.
  const seats = _pbNew();
  for (const { p } of chairs) {
    const pts = chairCorners(_spChair(p), _chairSize(p.ww) / 2, _chairSize(p.wd) / 2).map(c => [X(c[0]), Y(c[1])]);
    _pbAdd(seats, Math.min(...pts.map(q => q[0])), Math.min(...pts.map(q => q[1])), Math.max(...pts.map(q => q[0])), Math.max(...pts.map(q => q[1])), 0);
  }
  for (const p of sc.insts) {
    const r = p.riser;
    if (!r || !(num(r.h, 0) > 0)) continue;
    const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0)), w = num(r.w, 0) * s, d = num(r.d, 0) * s;
    o.push('<rect x="' + oneDecimal(cx - w / 2) + '" y="' + oneDecimal(cy - d / 2) + '" width="' + oneDecimal(w) + '" height="' + oneDecimal(d) +
      '" transform="rotate(' + oneDecimal(num(r.a, 0)) + ' ' + oneDecimal(cx) + ' ' + oneDecimal(cy) + ')" fill="#3b8f3b12" stroke="#2f8f2f" stroke-width="1.4"/>');
  }
  // The risers' captions, placed before the chairs' labels and drawn over the chairs.
  const captions = _spRiserCaptions(g, sc, taken, seats);
  const later = [];
  for (const { p } of chairs) {
    const col = sectionEntry(p.section).color;
    const onFloor = sc.studio || (Math.abs(num(p.x, 0)) <= sc.stage.w / 2 && num(p.z, 0) >= 0 && num(p.z, 0) <= sc.stage.d);
    const { ink, alpha } = _labelInk(col, 0.55, onFloor ? _SP_FLOOR : _SP_GROUND);
    const pts = chairCorners(_spChair(p), _chairSize(p.ww) / 2, _chairSize(p.wd) / 2).map(c => oneDecimal(X(c[0])) + ',' + oneDecimal(Y(c[1]))).join(' ');
    const shape = '<polygon points="' + pts + '" fill="' + escHtml(col) + '" fill-opacity="' + alpha + '" stroke="' + escHtml(col) +
      '" stroke-width="1" stroke-linejoin="round"/>';
    const inside = _spLabelInside(g, p, taken);
    if (inside) {
      o.push('<g class="sp-chair">' + shape + _spText(inside.x, inside.y, oneDecimal(inside.size), ink, _PRINT_SANS, escHtml(p.label),
        ' class="sp-label" text-anchor="middle" font-weight="bold"') + '</g>');
    } else {
      o.push('<g class="sp-chair">' + shape + '</g>');
      later.push(p);
    }
  }
  // Labels that do not fit in their chairs stand beside them, on white, last: a block of chairs of
  // one label (a chorus) once, with its count, beside the block.
  for (const block of _spLabelBlocks(later)) {
    o.push(block.length > 1 ? _spBlockLabel(g, block, taken, seats) : _spLabelBeside(g, block[0], taken, seats));
  }
  o.push(...captions);
}

// A riser's caption: its height ("0.20 m riser"), once for a row of risers of one height side by
// side (a chorus's), on white over the chairs, in the first place beside the row, in its corner
// or above or below it that is clear of every text and every chair, else of every text; a row
// turned, or with no such place, is not captioned.
function _spRiserCaptions(g, sc, taken, seats) {
  const { X, Y, s } = g;
  const rows = [];
  for (const p of sc.insts) {
    const r = p.riser;
    if (!r || !(num(r.h, 0) > 0) || num(r.a, 0)) continue;
    const w = num(r.w, 0) * s, d = num(r.d, 0) * s, cx = X(num(p.x, 0)), cy = Y(num(p.z, 0));
    const box = [cx - w / 2, cy - d / 2, cx + w / 2, cy + d / 2];
    const t = riserHeightText(num(r.h, 0), !!sc.metric) + ' riser';
    const row = rows.find(q => q.t === t && Math.abs(q.box[1] - box[1]) < 0.5 && Math.abs(q.box[3] - box[3]) < 0.5 &&
      box[0] <= q.box[2] + 0.5 && q.box[0] <= box[2] + 0.5);
    if (row) row.box = [Math.min(row.box[0], box[0]), row.box[1], Math.max(row.box[2], box[2]), row.box[3]];
    else rows.push({ t, box });
  }
  const out = [];
  const f = 7, { ascent, descent } = _textExtent(f, 700), h = ascent + descent;
  for (const { t, box: [x0, y0, x1, y1] } of rows) {
    const w = _textWidth(t, f, 700), my = (y0 + y1) / 2 - h / 2;
    const spots = [[x0 + 3, y0 + 2], [x1 + 3, my], [x0 - 3 - w, my], [x0 + 3, y0 - h - 2], [x0 + 3, y1 + 2]];
    const inArea = ([x, y]) => x >= 46 && x + w <= g.areaR - 2 && y >= 24 && y + h <= g.areaB - 2;
    const free = ([x, y]) => !_pbAny(taken, x - 1, y, x + w + 1, y + h, -2, -2);
    const clear = ([x, y]) => _pbCount(seats, x - 1, y, x + w + 1, y + h, 1) === 0;
    const pick = spots.find(q => inArea(q) && free(q) && clear(q)) || spots.find(q => inArea(q) && free(q));
    if (!pick) continue;
    const [x, y] = pick;
    _pbAdd(taken, x - 1, y, x + w + 1, y + h, 0);
    out.push('<g class="sp-riser"><rect x="' + oneDecimal(x - 1) + '" y="' + oneDecimal(y) + '" width="' + oneDecimal(w + 2) + '" height="' + oneDecimal(h) +
      '" rx="1.5" fill="' + _PRINT_WHITE + '"/>' + _spText(x, y + ascent, f, _PRINT_GREY, _PRINT_SANS, escHtml(t), ' font-weight="bold"') + '</g>');
  }
  return out;
}

// The chairs whose labels stand beside them, in blocks: the chairs of one label, each within
// reach of another of the block (a row's or the next row's neighbour), in the order given.
function _spLabelBlocks(chairs) {
  const blocks = [];
  const near = (a, b) => Math.hypot(num(a.x, 0) - num(b.x, 0), num(a.z, 0) - num(b.z, 0)) <=
    1.8 * Math.max(_chairSize(a.ww), _chairSize(a.wd), _chairSize(b.ww), _chairSize(b.wd));
  for (const p of chairs) {
    const joins = blocks.filter(b => b[0].label === p.label && b.some(q => near(p, q)));
    if (!joins.length) { blocks.push([p]); continue; }
    const into = joins[0];
    into.push(p);
    for (const other of joins.slice(1)) {
      into.push(...other);
      blocks.splice(blocks.indexOf(other), 1);
    }
  }
  return blocks;
}

// The label of a block of chairs (see _spLabelBlocks) with their count, "Chorus (24)", beside the
// block on a white ground: the first spot below, above, right or left of it clear of every text,
// then of the chairs too where one is; the first clear of texts when none is.
function _spBlockLabel(g, block, taken, seats) {
  const { X, Y } = g;
  const f = _SP_LABEL_BESIDE, label = block[0].label + ' (' + block.length + ')';
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const p of block) {
    const pts = chairCorners(_spChair(p), _chairSize(p.ww) / 2, _chairSize(p.wd) / 2).map(c => [X(c[0]), Y(c[1])]);
    for (const [x, y] of pts) { x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y); }
  }
  const w = _textWidth(label, f, 700), { ascent, descent } = _textExtent(f, 700), h = ascent + descent;
  const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const spots = [];
  for (const d of [2, 8, 16, 28]) {
    spots.push([cx - w / 2, y1 + d], [cx - w / 2, y0 - d - h], [x1 + d, cy - h / 2], [x0 - d - w, cy - h / 2],
      [x0, y1 + d], [x1 - w, y1 + d], [x0, y0 - d - h], [x1 - w, y0 - d - h]);
  }
  const inArea = ([x, y]) => x >= 46 && x + w <= g.areaR - 2 && y >= 24 && y + h <= g.areaB - 2;
  const free = ([x, y]) => !_pbAny(taken, x - 1, y, x + w + 1, y + h, -2, -2);
  const clear = ([x, y]) => _pbCount(seats, x, y, x + w, y + h, 1) === 0;
  const [x, y] = spots.find(q => inArea(q) && free(q) && clear(q)) || spots.find(q => inArea(q) && free(q)) || spots[0];
  _pbAdd(taken, x - 1, y, x + w + 1, y + h, 0);
  return '<g class="sp-beside">' +
    '<rect class="sp-label-ground" x="' + oneDecimal(x - 1) + '" y="' + oneDecimal(y) + '" width="' + oneDecimal(w + 2) + '" height="' + oneDecimal(h) + '" rx="1.5" fill="' +
    _PRINT_WHITE + '"/>' +
    _spText(x + w / 2, y + ascent, f, _PRINT_INK, _PRINT_SANS, escHtml(label), ' class="sp-label" text-anchor="middle" font-weight="bold"') + '</g>';
}

// A chair as chairCorners reads it.
function _spChair(p) {
  return { x: num(p.x, 0), z: num(p.z, 0), facing: p.facing, section: p.section };
}

// The largest and least size of a chair's label (px).
const _SP_LABEL_MAX = 9, _SP_LABEL_MAX_STUDIO = 13, _SP_LABEL_MIN = 6.5, _SP_LABEL_BESIDE = 7.5;

// A label inside its chair: the largest size from the chair's own down to the least whose box
// lies within the chair (as it is turned) and clear of every text so far; null when none does.
function _spLabelInside(g, p, taken) {
  const { X, Y, s } = g;
  const ww = _chairSize(p.ww), wd = _chairSize(p.wd);
  const a = chairFacing(_spChair(p)), c = Math.cos(a), sn = Math.sin(a);
  const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0));
  // A point of the drawing within the chair, 1 px in from its sides.
  const within = (x, y) => {
    const dx = (x - cx) / s, dz = (cy - y) / s;
    const u = dx * c - dz * sn, v = dx * sn + dz * c;
    return Math.abs(u) <= ww / 2 - 1 / s && Math.abs(v) <= wd / 2 - 1 / s;
  };
  const top = Math.min(g.studio ? _SP_LABEL_MAX_STUDIO : _SP_LABEL_MAX, 0.46 * ww * s);
  for (let f = Math.floor(top * 2) / 2; f >= _SP_LABEL_MIN; f -= 0.5) {
    const y = cy + 0.36 * f;
    const [x0, y0, x1, y1] = _spTextBox(cx, y, f, p.label, { anchor: 'middle', bold: true });
    if (!(within(x0, y0) && within(x1, y0) && within(x0, y1) && within(x1, y1))) continue;
    if (_pbAny(taken, x0, y0, x1, y1, -2, -2)) return null;
    _pbAdd(taken, x0, y0, x1, y1, 0);
    return { x: cx, y, size: f };
  }
  return null;
}

// A label beside its chair, on a white ground with a leader from the chair when it stands off:
// the first spot around the chair clear of every text, then of the other chairs too where one
// is; the first clear of texts when none is.
function _spLabelBeside(g, p, taken, seats) {
  const { X, Y, s } = g;
  const f = _SP_LABEL_BESIDE;
  const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0));
  const half = Math.max(_chairSize(p.ww), _chairSize(p.wd)) * s / 2 * Math.SQRT2;
  const w = _textWidth(p.label, f, 700), { ascent, descent } = _textExtent(f, 700);
  const h = ascent + descent;
  const spots = [];
  for (const d of [0, 6, 14, 24]) {
    const r = half + 1 + d;
    spots.push([cx - w / 2, cy + r], [cx - w / 2, cy - r - h], [cx + r, cy - h / 2], [cx - r - w, cy - h / 2],
      [cx + r * 0.7, cy + r * 0.7], [cx - r * 0.7 - w, cy + r * 0.7], [cx + r * 0.7, cy - r * 0.7 - h], [cx - r * 0.7 - w, cy - r * 0.7 - h]);
  }
  const inArea = ([x, y]) => x >= 46 && x + w <= g.areaR - 2 && y >= 24 && y + h <= g.areaB - 2;
  const free = ([x, y]) => !_pbAny(taken, x - 1, y, x + w + 1, y + h, -2, -2);
  const clear = ([x, y]) => _pbCount(seats, x, y, x + w, y + h, 2) === 0;
  const pick = spots.find(q => inArea(q) && free(q) && clear(q)) || spots.find(q => inArea(q) && free(q)) || spots[0];
  const [x, y] = pick;
  _pbAdd(taken, x - 1, y, x + w + 1, y + h, 0);
  const lx = Math.min(Math.max(cx, x), x + w), ly = Math.min(Math.max(cy, y), y + h);
  const off = Math.hypot(lx - cx, ly - cy) > half + 3;
  return '<g class="sp-beside">' + (off ? '<line x1="' + oneDecimal(cx) + '" y1="' + oneDecimal(cy) + '" x2="' + oneDecimal(lx) + '" y2="' + oneDecimal(ly) +
    '" stroke="#777" stroke-width="0.6"/>' : '') +
    '<rect class="sp-label-ground" x="' + oneDecimal(x - 1) + '" y="' + oneDecimal(y) + '" width="' + oneDecimal(w + 2) + '" height="' + oneDecimal(h) + '" rx="1.5" fill="' +
    _PRINT_WHITE + '"/>' +
    _spText(x + w / 2, y + ascent, f, _PRINT_INK, _PRINT_SANS, escHtml(p.label), ' class="sp-label" text-anchor="middle" font-weight="bold"') + '</g>';
}

// The dots' radius (px) and the room between the dots of microphones at one place.
const _SP_DOT = 5, _SP_DOT_STUDIO = 6.5;

// Where each microphone's dot is drawn: at its place, or, beyond the frame, at the frame's edge
// on the way from the middle of the stage to it (`beyond`); dots that would overlap are set side by
// side above the place they share, each with a leader to its own place (`at`). In print order.
function _stagePlotDots(g, list) {
  const R = g.studio ? _SP_DOT_STUDIO : _SP_DOT;
  const inset = R + 6;
  const x0 = 44 + inset, x1 = g.areaR - inset, y0 = 22 + inset, y1 = g.areaB - inset;
  const mx = g.X((g.left + g.right) / 2), my = g.Y((g.front + g.back) / 2);
  const dots = _printOrder(list).map(m => {
    let px = g.X(num(m.x, 0)), py = g.Y(num(m.z, 0));
    const out = px < x0 || px > x1 || py < y0 || py > y1;
    if (out) {
      // Along the line from the middle, as far as the inset frame allows.
      const dx = px - mx, dy = py - my;
      const t = Math.min(dx > 0 ? (x1 - mx) / dx : dx < 0 ? (x0 - mx) / dx : Infinity, dy > 0 ? (y1 - my) / dy : dy < 0 ? (y0 - my) / dy : Infinity);
      px = mx + dx * t; py = my + dy * t;
    }
    return { m, r: R, at: [px, py], cx: px, cy: py, beyond: out, dir: out ? Math.atan2(g.Y(num(m.z, 0)) - py, g.X(num(m.x, 0)) - px) : 0 };
  });
  // Groups of dots closer than two radii and a point, taken together.
  const groups = [];
  for (const d of dots) {
    const near = groups.filter(gr => gr.some(e => Math.hypot(e.at[0] - d.at[0], e.at[1] - d.at[1]) < 2 * R + 1));
    const merged = [d].concat(...near);
    for (const gr of near) groups.splice(groups.indexOf(gr), 1);
    groups.push(merged);
  }
  for (const gr of groups) {
    if (gr.length < 2) continue;
    gr.sort((a, b) => a.at[0] - b.at[0] || dots.indexOf(a) - dots.indexOf(b));
    const mxg = gr.reduce((t, e) => t + e.at[0], 0) / gr.length, myg = Math.min(...gr.map(e => e.at[1]));
    const row = myg - 2 * R - 4 >= 22 + R ? myg - 2 * R - 4 : myg + 2 * R + 4;
    gr.forEach((e, i) => { e.cx = mxg + (i - (gr.length - 1) / 2) * (2 * R + 2); e.cy = row; e.lead = true; });
  }
  return dots;
}

// The labels of the microphones drawn at the edge: channel, name and where the microphone stands
// (across from the centre line, and from the stage's edge or the front line), beside the dot.
function _stagePlotEdgeLabels(o, g, dots, taken) {
  const f = 7.5;
  const { ascent, descent } = _textExtent(f, 400);
  for (const d of dots) {
    if (!d.beyond) continue;
    const m = d.m, x = num(m.x, 0), z = num(m.z, 0);
    const across = Math.abs(x) < 0.05 ? 'CTR' : ftIn(Math.abs(x), { primes: true }) + (x < 0 ? ' L' : ' R');
    const depth = ftIn(Math.abs(z), { primes: true }) + (z < 0 ? (g.studio ? ' FRONT' : ' AUD') : (g.studio ? ' BEHIND' : ' UP'));
    const t = (hasChannel(m) ? textOf(m.ch) + ' ' : '') + textOf(m.name || 'Mic') + ' · ' + across + ' · ' + depth;
    const w = _textWidth(t, f, 400), h = ascent + descent;
    const spots = [[d.cx + d.r + 4, d.cy - h / 2], [d.cx - d.r - 4 - w, d.cy - h / 2], [d.cx - w / 2, d.cy - d.r - 4 - h],
      [d.cx - w / 2, d.cy + d.r + 4], [d.cx + d.r + 4, d.cy - h * 1.6], [d.cx - d.r - 4 - w, d.cy - h * 1.6]];
    const fits = ([sx, sy]) => sx >= 46 && sx + w <= g.areaR - 2 && sy >= 24 && sy + h <= g.areaB - 2 &&
      !_pbAny(taken, sx, sy, sx + w, sy + h, -2, -2);
    const [sx, sy] = spots.find(fits) || spots[0];
    _pbAdd(taken, sx, sy, sx + w, sy + h, 0);
    // An arrow from the dot toward the microphone, to the frame's edge.
    const ex = d.cx + Math.cos(d.dir) * (d.r + 6), ey = d.cy + Math.sin(d.dir) * (d.r + 6);
    const cs = Math.cos(d.dir), sn = Math.sin(d.dir);
    const bx = ex - 4 * cs, by = ey - 4 * sn;
    const head = [[ex, ey], [bx - 2.6 * sn, by + 2.6 * cs], [bx + 2.6 * sn, by - 2.6 * cs]].map(q => oneDecimal(q[0]) + ',' + oneDecimal(q[1])).join(' ');
    o.push('<g class="sp-edge"><line x1="' + oneDecimal(d.cx) + '" y1="' + oneDecimal(d.cy) + '" x2="' + oneDecimal(bx) + '" y2="' + oneDecimal(by) + '" stroke="#555" stroke-width="1"/>' +
      '<polygon points="' + head + '" fill="#555"/>' +
      _spText(sx, sy + ascent, f, _PRINT_INK, _PRINT_SANS, escHtml(t), ' class="sp-edge-label"') + '</g>');
  }
}

// A dot per microphone in its colour (a flown one dashed, in the flown colour), its channel in
// it; dots set apart first draw their leaders to where they stand.
function _stagePlotMics(o, dots) {
  for (const d of dots) {
    if (!d.lead) continue;
    o.push('<g class="sp-lead"><line x1="' + oneDecimal(d.cx) + '" y1="' + oneDecimal(d.cy) + '" x2="' + oneDecimal(d.at[0]) + '" y2="' + oneDecimal(d.at[1]) +
      '" stroke="#555" stroke-width="0.6"/><rect x="' + oneDecimal(d.at[0] - 1.2) + '" y="' + oneDecimal(d.at[1] - 1.2) + '" width="2.4" height="2.4" fill="#555"/></g>');
  }
  for (const d of dots) {
    const m = d.m, R = d.r;
    const flown = isFlownStand(m.stand);
    const ch = hasChannel(m) && num(m.ch, 0) !== 0 ? escHtml(m.ch) : '?';
    o.push('<circle cx="' + oneDecimal(d.cx) + '" cy="' + oneDecimal(d.cy) + '" r="' + R + '" fill="' + escHtml(flown ? _FLOWN_COL : (m.color || MIC_DEFAULT_COLOR)) +
      '" opacity="0.9" stroke="white" stroke-width="0.8"' + (flown ? ' stroke-dasharray="2,1.5"' : '') + '/>');
    o.push(_spText(d.cx, d.cy + 0.4 * R, oneDecimal(1.1 * R), _PRINT_INK, _PRINT_SANS, ch, ' text-anchor="middle" font-weight="bold"'));
  }
}

// The line depth is measured from: a studio's dashed front line, or the stage's edge; the
// conductor's place before it where that is free.
function _stagePlotEdge(o, g, text) {
  const { zeroY, areaR } = g;
  if (g.studio) {
    o.push('<line x1="44" y1="' + oneDecimal(zeroY) + '" x2="' + oneDecimal(areaR) + '" y2="' + oneDecimal(zeroY) + '" stroke="#d33" stroke-width="1.4" stroke-dasharray="9,6"/>');
    o.push(text(50, zeroY - 4, 8, _PRINT_RED, _PRINT_SANS, 'FRONT LINE · ' + (g.grid.metric ? '0 m' : '0′'), ' font-weight="bold"', { bold: true, ifFree: true }));
    return;
  }
  const x0 = g.X(-g.stage.w / 2), x1 = g.X(g.stage.w / 2);
  o.push('<line x1="' + oneDecimal(x0) + '" y1="' + oneDecimal(zeroY) + '" x2="' + oneDecimal(x1) + '" y2="' + oneDecimal(zeroY) + '" stroke="#333" stroke-width="2.5"/>');
  const caption = '▼  STAGE EDGE  ▼';
  const opts = { anchor: 'middle', bold: true, spacing: 1.44, ifFree: true };
  // Below the edge at the middle, or to one side of the microphones standing there.
  for (const cx of [g.midX, (x0 + g.cX) / 2, (g.cX + x1) / 2]) {
    const t = text(cx, zeroY + 14, 8, _PRINT_INK, _PRINT_SANS, caption, ' text-anchor="middle" font-weight="800" letter-spacing="0.18em" xml:space="preserve"', opts);
    if (t) { o.push(t); break; }
  }
  const cX = g.cX;
  const cond = text(cX, zeroY - 20, 7, _PRINT_GREY, _PRINT_SANS, 'COND', ' text-anchor="middle"', { anchor: 'middle', ifFree: true });
  if (cond) {
    o.push('<polygon points="' + oneDecimal(cX) + ',' + oneDecimal(zeroY - 16) + ' ' + oneDecimal(cX - 13) + ',' + oneDecimal(zeroY - 4) + ' ' + oneDecimal(cX + 13) + ',' +
      oneDecimal(zeroY - 4) + '" fill="#bbb"/>' + cond);
  }
}

export function printStagePlot() {
  flushAutosave();    // as printChecked does
  if (!INSTRUMENTS.length) {
    toast('No instruments on stage. Add instruments first.', 'info', 4000);
    return;
  }
  const sc = _stagePlotScene();
  const plot = _stagePlotSvg(sc);
  const session = _printSession();
  const date = escHtml(_printDate());
  const k = PANELS.length;
  const sub = plural(INSTRUMENTS.length, 'player') + ' · ' + (sc.studio ? 'Studio / live room · front line dashed red'
    : 'Stage ' + _printSize(sc.stage.w) + ' wide × ' + _printSize(sc.stage.d) + ' deep · Stage edge at bottom') +
    (k ? ' · ' + plural(k, 'gobo') + ' / diffuser' + (k === 1 ? '' : 's') + ' (dark bars)' : '');
  const brand = _printFooterBrand();
  const html = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Stage Plot — ' + escHtml(session) + '</title><style>' + _SP_STYLE +
    '</style></head><body><div class="wrapper">' +
    '<div class="hdr"><div>' + _printBrandHeader() + '<div class="hdr-title">STAGE PLOT — ' + escHtml(session.toUpperCase()) + '</div>' +
    '<div class="hdr-sub">' + sub + '</div></div>' +
    '<div class="hdr-meta">' + date + '<br>● coloured dot = microphone · grid ' + _printGridStep(plot.grid) + '</div></div>' +
    plot.svg +
    '<div class="footer"><span>' + (brand ? brand + ' · ' : '') + 'Stage plot · ' + escHtml(session) + '</span><span>' + date + '</span></div>' +
    '</div></body></html>';
  openPrintWindow(html, 'stage-plot');
}
