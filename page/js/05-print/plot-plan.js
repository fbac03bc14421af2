// The mic plot's plan drawing: the stage (hall) or the room (studio) from above with gobos,
// risers, chairs and one symbol per microphone position, as an SVG text. The dimension lines and
// the labels come from plot-dims.js. Pure: a scene in, markup out.

/**
 * @typedef {{ mics: object[], insts: object[], panels: object[], studio: boolean, stage: {w: number, d: number}, metric: boolean, pairs: object[] }} PlotScene
 *   mics in printing order; insts, panels, the room kind and the stage's size (feet) as the session holds them; pairs the
 *   stereo pairs whose recording angles the plan shows (see _plotStereoPairs).
 * @typedef {{ ms: object[], x: number, z: number, isSusp: boolean, col: string, mainDims: boolean }} PlotGroup
 */

import { chairFacing, sectionEntry } from '../01-session/sections.js';
import { panelCorners } from '../model/gobos.js';
import { micAim } from '../model/patterns.js';
import { COLOR_RE, MIC_DEFAULT_COLOR, hasChannel, isFlownStand } from '../model/records.js';
import { textOf, escHtml } from '../model/text.js';
import { gridFigure, planGrid, riserHeightText } from '../model/units.js';
import { num } from '../model/values.js';
import { _PRINT_GREY, _PRINT_INK, _PRINT_RED, _PRINT_SANS, _asciiMarkup, oneDecimal } from './common.js';
import { _textExtent, _textWidth } from './metrics.js';
import { _dimMarkers, _plotDims, _plotFree, _plotLayout, _plotOccupy } from './plot-dims.js';
import { _PLAN_X0, _PLAN_X1, _PLAN_Y0, _PLAN_Y1, _chairSize, _planClipUse } from './plot-frame.js';
import { _hearingRing } from './plot-hearing.js';
import { _pairWedges } from './plot-pairs.js';

const _PLAN_W = 738, _PLAN_H = 504;
export const _FLOWN_COL = '#5599dd';

// True when (x, z) lies within 2.3 ft of a chair's footprint or 1.5 ft of a riser's.
export function _nearPlayer(x, z, insts) {
  for (const p of insts) {
    let hw, hd, th;
    if (p.riser) { hw = num(p.riser.w, 0) / 2; hd = num(p.riser.d, 0) / 2; th = 1.5; }
    else { hw = _chairSize(p.ww) / 2; hd = _chairSize(p.wd) / 2; th = 2.3; }
    const dx = Math.max(0, Math.abs(x - num(p.x, 0)) - hw);
    if (dx > th + 1e-9) continue;
    const dz = Math.max(0, Math.abs(z - num(p.z, 0)) - hd);
    if (Math.hypot(dx, dz) <= th + 1e-9) return true;
  }
  return false;
}

// Microphones whose positions agree on a 1/20 ft grid share one symbol; groups follow their
// first member, so they stand in printing order. Symbols that would overlap on the plan (their
// centres less than a symbol's width apart at its scale k, px a foot) are one symbol too, at their
// groups' middle: a pair on one bar shows as one mark whose label names both channels.
const _SYMBOL_APART = 16;
function _plotGroups(sorted, sc, k) {
  const byKey = new Map();
  let groups = [];
  for (const m of sorted) {
    const x = num(m.x, 0), z = num(m.z, 0);
    const key = Math.floor(20 * x + 0.5) + ',' + Math.floor(20 * z + 0.5);
    let g = byKey.get(key);
    if (!g) {
      const flown = isFlownStand(m.stand);
      g = { ms: [], x, z, isSusp: true, col: flown ? _FLOWN_COL : (m.color || MIC_DEFAULT_COLOR), mainDims: false };
      byKey.set(key, g);
      groups.push(g);
    }
    g.ms.push(m);
    if (!isFlownStand(m.stand)) g.isSusp = false;
  }
  if (k > 0) groups = _mergeCloseGroups(groups, sorted, _SYMBOL_APART / k);
  for (const g of groups) g.mainDims = sc.studio ? !_nearPlayer(g.x, g.z, sc.insts) : g.isSusp;
  return groups;
}

// Groups closer than `apart` feet to one another (or through others) as one, in group order, each
// at the middle of the groups it took in, its microphones in printing order.
function _mergeCloseGroups(groups, sorted, apart) {
  const cell = new Map(), out = [], into = new Map();
  const at = (x, z) => Math.floor(x / apart) + ',' + Math.floor(z / apart);
  for (const g of groups) {
    let joined = null;
    const cx = Math.floor(g.x / apart), cz = Math.floor(g.z / apart);
    for (let dx = -1; dx <= 1 && !joined; dx++) {
      for (let dz = -1; dz <= 1 && !joined; dz++) {
        for (const h of cell.get((cx + dx) + ',' + (cz + dz)) || []) {
          if (Math.hypot(h.x - g.x, h.z - g.z) < apart) { joined = into.get(h); break; }
        }
      }
    }
    const key = at(g.x, g.z);
    if (!cell.has(key)) cell.set(key, []);
    cell.get(key).push(g);
    if (!joined) { joined = { parts: [g] }; out.push(joined); } else joined.parts.push(g);
    into.set(g, joined);
  }
  const order = new Map(sorted.map((m, i) => [m, i]));
  return out.map(({ parts }) => {
    if (parts.length === 1) return parts[0];
    const first = parts[0];
    const ms = [].concat(...parts.map(p => p.ms)).sort((a, b) => order.get(a) - order.get(b));
    return { ms, x: parts.reduce((t, p) => t + p.x, 0) / parts.length, z: parts.reduce((t, p) => t + p.z, 0) / parts.length,
      isSusp: parts.every(p => p.isSusp), col: first.col, mainDims: false };
  });
}

// The part of the floor a plan shows, in feet, fitted to the 738 × 504 px frame.
function _planFrame(closeUp, sc) {
  let xlo = Infinity, xhi = -Infinity, zlo = Infinity, zhi = -Infinity;
  const add = (x, z) => {
    if (x < xlo) xlo = x; if (x > xhi) xhi = x;
    if (z < zlo) zlo = z; if (z > zhi) zhi = z;
  };
  const micPts = [];
  for (const m of sc.mics) {
    const x = num(m.x, 0), z = num(m.z, 0);
    if (closeUp && !_nearPlayer(x, z, sc.insts)) continue;
    micPts.push([x, z]);
    add(x, z);
  }
  for (const p of sc.insts) {
    const px = num(p.x, 0), pz = num(p.z, 0);
    if (closeUp && !micPts.some(([x, z]) => Math.hypot(x - px, z - pz) <= 6)) continue;
    const h = p.riser ? Math.max(num(p.riser.w, 0), num(p.riser.d, 0)) / 2 + 0.5 : _chairSize(p.ww) / 2;
    add(px - h, pz - h);
    add(px + h, pz + h);
  }
  if (!closeUp) for (const g of sc.panels) for (const c of panelCorners(g)) add(c[0], c[1]);
  if (xlo > xhi) { xlo = xhi = 0; zlo = zhi = 0; }

  let x0, x1, z0, z1;
  if (closeUp) {
    x0 = xlo - 2.5; x1 = xhi + 2.5;
    z0 = Math.min(zlo - 2.5, -1.5); z1 = Math.max(zhi + 2.5, 1.5);
  } else if (sc.studio) {
    x0 = xlo - 4; x1 = xhi + 4; z0 = zlo - 4; z1 = zhi + 4;
    if (x1 - x0 < 24) { const c = (x0 + x1) / 2; x0 = c - 12; x1 = c + 12; }
    if (z1 - z0 < 16) { const c = (z0 + z1) / 2; z0 = c - 8; z1 = c + 8; }
    if (z0 > -2) z0 = -2;
  } else {
    // The stage, and what stands beyond its sides or its back with 4 ft to spare; in front of it
    // the plan reaches 4 ft past the foremost microphone or player.
    x0 = Math.min(-sc.stage.w / 2, xlo - 4); x1 = Math.max(sc.stage.w / 2, xhi + 4);
    z1 = Math.max(sc.stage.d, zhi + 4); z0 = Math.min(0, zlo - 4);
  }
  const k = Math.min(_PLAN_W / (x1 - x0), _PLAN_H / (z1 - z0));
  const xc = (x0 + x1) / 2;
  x0 = xc - _PLAN_W / k / 2; x1 = xc + _PLAN_W / k / 2;
  if (closeUp || sc.studio) {
    const zc = (z0 + z1) / 2;
    z0 = zc - _PLAN_H / k / 2; z1 = zc + _PLAN_H / k / 2;
  } else {
    z0 = z1 - _PLAN_H / k;
  }
  return { x0, x1, z0, z1, k };
}

// A text of the plan in one of the looks of _PLAN_STYLE (its class), at (x, y).
function _planTextAs(cls, x, y, text, extra) {
  return '<text class="' + cls + '" x="' + oneDecimal(x) + '" y="' + oneDecimal(y) + '"' + (extra || '') + '>' + _asciiMarkup(text) + '</text>';
}

// The colours of the plan and the channel list are classes of the document's style, one for each
// colour (see _plotColourStyle): "cc8a96e" carries #c8a96e as the element's colour, which its look
// paints with. A colour that is not a hex colour (the session never holds one) is the default.
export function _plotColour(col) {
  return typeof col === 'string' && COLOR_RE.test(col) ? col.toLowerCase() : MIC_DEFAULT_COLOR;
}

export function _plotColourClass(col) {
  return 'c' + _plotColour(col).slice(1);
}

// Whether the plan of this kind is the studio's close-up around the players.
export function _planCloseUp(kind, sc) {
  return kind === 'spots' && sc.studio && sc.mics.some(m => _nearPlayer(num(m.x, 0), num(m.z, 0), sc.insts));
}

// The plan's root and its definitions (the frame's clip and the dimensions' arrowheads), whose
// names carry the plan's kind: the document holds two plans.
function _planHead(kind) {
  return '<svg class="plan-' + kind + '" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 800 560" preserveAspectRatio="xMidYMid meet">' +
    '<defs><clipPath id="planclip-' + kind + '"><rect x="40" y="30" width="738" height="504"/></clipPath>' + _dimMarkers(kind) + '</defs>';
}

// The looks of the plan's drawing, given once in the plot document's style rather than on each
// of its elements (the labels' and dimensions' looks are in _PLAN_LABEL_STYLE): the frame, the
// grid, the captions, gobos, risers and chairs, the reference line and the microphone symbols.
// The coloured ones paint with the element's colour, which a colour class gives (_plotColourClass).
export const _PLAN_STYLE = [
  '.pfh{fill:#ffffff;stroke:#999;stroke-width:0.8}',
  '.pfs{fill:#fbfaf6;stroke:#777;stroke-width:1.2}',
  '.pst{fill:#fafaf7;stroke:#777;stroke-width:1.5}',
  '.pg1{stroke:#f1f1f1;stroke-width:0.6}',
  '.pg2{stroke:#f1f1f1;stroke-width:0.4}',
  '.pgt{stroke:#aaa;stroke-width:0.6}',
  '.pgx,.pgy{font-size:7px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + '}',
  '.pgx{text-anchor:middle}',
  '.pgy{text-anchor:end}',
  '.pax,.paxv{font-size:7px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + ';text-anchor:middle}',
  '.pcl{stroke:#bbb;stroke-width:1;stroke-dasharray:6,4}',
  '.pup{font-size:9px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + ';text-anchor:middle;font-weight:bold;letter-spacing:0.14em}',
  '.psd{font-size:8px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + ';text-anchor:middle}',
  '.pcp{fill:#ccc}',
  '.pcd{font-size:7px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + ';text-anchor:middle}',
  '.pgo{fill:#3a3330;stroke:#111;stroke-width:0.6}',
  '.prs{fill:#3b8f3b10;stroke:#2f8f2f;stroke-width:1.6}',
  '.prl{font-size:6.5px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + ';font-weight:bold}',
  // A chair in the section's colour: faint in the hall (alpha 0x18 and 0x44 of 0xff), stronger in
  // the studio (0x30 and 0x99), where its back is drawn. Chairs of one look in a row are one group
  // of that look and colour (_planFloor).
  '.pch>rect,.pcs>rect{stroke-width:0.8;fill:currentColor;stroke:currentColor}',
  '.pch>rect{fill-opacity:0.094118;stroke-opacity:0.266667}',
  '.pcs>rect{fill-opacity:0.188235;stroke-opacity:0.6}',
  '.pcb{stroke:#7a4a1a;stroke-width:2.2;stroke-linecap:round}',
  '.ppl,.pps{font-family:' + _PRINT_SANS + ';text-anchor:middle;font-weight:bold}',
  '.ppl{font-size:8px;fill:' + _PRINT_GREY + '}',
  '.pps{font-size:11px;fill:' + _PRINT_INK + '}',
  '.pfl{stroke:#d33;stroke-width:1.4;stroke-dasharray:9,6}',
  '.pft{font-size:8px;fill:' + _PRINT_RED + ';font-family:' + _PRINT_SANS + ';font-weight:bold}',
  '.pse{stroke:#222;stroke-width:3}',
  '.pst8{font-size:8px;fill:' + _PRINT_INK + ';font-family:' + _PRINT_SANS + ';text-anchor:middle;font-weight:800;letter-spacing:0.18em;white-space:pre}',
  '.pha{font-size:9px;fill:' + _PRINT_GREY + ';font-family:' + _PRINT_SANS + ';font-weight:bold;letter-spacing:0.14em}',
  // The symbol of a position: its aims, the flown ring, the disc with its channel and the count badge.
  '.plot-aim{stroke:currentColor;stroke-width:1.6;stroke-linecap:round}',
  '.pso{fill:none;stroke:currentColor;stroke-width:0.8;opacity:0.28;stroke-dasharray:4,3}',
  '.psy{fill:white;stroke:currentColor;stroke-width:2}',
  '.psu{stroke-dasharray:3,2.5}',
  '.pn1,.pn2,.pn3{text-anchor:middle;font-family:' + _PRINT_SANS + ';font-weight:700;fill:' + _PRINT_INK + '}',
  '.pn1{font-size:8.5px}',
  '.pn2{font-size:7px}',
  '.pn3{font-size:5.5px}',
  '.pbd{fill:currentColor}',
  '.pbn{text-anchor:middle;fill:white;font-size:5.5px;font-weight:800;font-family:' + _PRINT_SANS + '}',
].join('\n');

// One plan of the mic plot. kind: "main" (page 1) or "spots" (the spot-mic page).
// Result: see _planMarkup, with GRID the grid in the plan's units (planGrid).
export function _plotPlan(kind, sc) {
  const closeUp = _planCloseUp(kind, sc);
  const pl = _planGeometry(_planFrame(closeUp, sc), sc);
  const { X, Y } = pl;
  const map = { X, Y, k: pl.k };

  let groups = _plotGroups(sc.mics, sc, pl.k);
  if (closeUp) {
    groups = groups.filter(g => {
      const cx = X(g.x), cy = Y(g.z);
      return cx >= _PLAN_X0 && cx <= _PLAN_X1 && cy >= _PLAN_Y0 && cy <= _PLAN_Y1;
    });
  }
  const span = Math.max(pl.fr.x1 - pl.fr.x0, pl.fr.z1 - pl.fr.z0);
  const g = planGrid(span > 40 ? 10 : span > 20 ? 5 : 2, !!sc.metric);

  // The labels' layout: the symbols and the players first, then every text of the plan takes its
  // room as it is placed, so that none is laid over another.
  const layout = _plotLayout(groups, map, sc);
  const out = [_planHead(kind)];
  const slots = { head: 0 };
  _planGround(out, pl, g, layout);

  // Gobos, risers and chairs, clipped to the frame.
  slots.clipUse = out.length;
  out.push(_planClipUse(kind));
  _planFloor(out, pl, sc, layout);
  slots.clipEnd = out.length;
  out.push('</g>');
  _planReferenceLine(out, pl, layout);
  _planPlayerLabels(out, pl, sc.insts, layout);

  // The pairs' recording angles and the hearing ring, on the main plan only: under the
  // dimensions and the symbols, their labels placed once the others stand.
  slots.wedges = out.length;
  out.push('');
  slots.ring = out.length;
  out.push('');

  // The dimensions of this plan's kind; the other kind's are laid out all the same, so that the
  // labels stand where they stand on the other plan (see _plotPlansShared).
  const dims = _plotDims(groups, map, sc, layout);
  slots.dims = out.length;
  for (const piece of dims.dims[kind]) out.push(piece);
  for (const piece of dims.labels) out.push(piece);
  if (kind === 'main' && sc.pairs) out[slots.wedges] = _pairWedges(sc.pairs, map, sc.insts, kind, layout);
  if (kind === 'main') out[slots.ring] = _hearingRing(sc.hearing, map, kind, layout);

  // Symbols, outermost first so that central ones lie on top.
  for (const gr of _byAbsXDesc(groups)) out.push(_planSymbol(gr, X, Y));
  out.push('</svg>');
  return _planMarkup(kind, out, slots, g, dims.dims);
}

// A plan's frame on the page: feet to the drawing's x and y, the stage's rectangle (within the
// frame), the frame's middle and the reference line's y.
function _planGeometry(fr, sc) {
  const k = fr.k;
  const X = (x) => _PLAN_X0 + (x - fr.x0) * k;
  const Y = (z) => _PLAN_Y0 + (fr.z1 - z) * k;
  const stage = { x0: Math.max(_PLAN_X0, X(-sc.stage.w / 2)), x1: Math.min(_PLAN_X1, X(sc.stage.w / 2)),
    y0: Math.max(_PLAN_Y0, Y(sc.stage.d)), y1: Math.min(_PLAN_Y1, Y(0)) };
  return { studio: sc.studio, metric: !!sc.metric, fr, k, X, Y, stage,
    midX: (_PLAN_X0 + _PLAN_X1) / 2, midY: (_PLAN_Y0 + _PLAN_Y1) / 2, y0: Y(0) };
}

// The look of each caption of the plan that the layout places: size, weight, letter spacing (px)
// and anchor, as _PLAN_STYLE gives them; `turned`, a quarter turn.
const _CAPTIONS = {
  pgx: { size: 7, weight: 400, anchor: 'middle' },
  pgy: { size: 7, weight: 400, anchor: 'end' },
  pax: { size: 7, weight: 400, anchor: 'middle' },
  paxv: { size: 7, weight: 400, turned: true },
  pup: { size: 9, weight: 700, spacing: 1.26, anchor: 'middle' },
  psd: { size: 8, weight: 400, turned: true },
  pcd: { size: 7, weight: 400, anchor: 'middle' },
  pft: { size: 8, weight: 700 },
  pst8: { size: 8, weight: 700, spacing: 1.44, anchor: 'middle' },
  pha: { size: 9, weight: 700, spacing: 1.26 },
  prl: { size: 6.5, weight: 700 },
  ppl: { size: 8, weight: 700, anchor: 'middle' },
  pps: { size: 11, weight: 700, anchor: 'middle' },
};

// The box of a caption of class `cls` with its anchor at (x, y): [x0, y0, x1, y1].
function _captionBox(cls, x, y, text) {
  const look = _CAPTIONS[cls.split(' ')[0]];
  const w = _textWidth(text, look.size, look.weight, look.spacing || 0);
  const { ascent, descent } = _textExtent(look.size, look.weight);
  if (look.turned) return [x - ascent, y - w / 2, x + ascent, y + w / 2];
  const x0 = look.anchor === 'middle' ? x - w / 2 : look.anchor === 'end' ? x - w : x;
  return [x0, y - ascent, x0 + w, y + descent];
}

// A caption at the first of `spots` (its anchor, [x, y]) where its box is clear of the symbols and
// of the texts placed so far, taking that room; the empty text where none is. `extra(x, y)`: more
// attributes. `always`: the first spot whatever stands there (the rulers, outside the frame).
function _planCaption(layout, cls, spots, text, extra, always) {
  for (const [x, y] of spots) {
    const box = _captionBox(cls, x, y, text);
    if (!always && !_plotFree(layout, box[0], box[1], box[2], box[3])) continue;
    _plotOccupy(layout, box[0], box[1], box[2], box[3]);
    return _planTextAs(cls, x, y, text, extra ? extra(x, y) : '');
  }
  return '';
}

// The ground of a plan: the frame and the stage in the hall, the grid `grid` (planGrid) with its
// ticks and labels in the plan's units, the axis titles, the centre line, the top caption and, in
// the hall, the sides and the conductor, each caption where it is free.
function _planGround(out, pl, grid, layout) {
  const g = grid.ft, unit = grid.metric ? 'm' : 'ft';
  const { studio, fr, X, Y, stage, midX, midY, y0 } = pl;
  out.push('<rect class="' + (studio ? 'pfs' : 'pfh') + '" x="40" y="30" width="738" height="504"/>');
  if (!studio) {
    out.push('<rect class="pst" x="' + oneDecimal(stage.x0) + '" y="' + oneDecimal(stage.y0) + '" width="' + oneDecimal(Math.max(0, stage.x1 - stage.x0)) +
      '" height="' + oneDecimal(Math.max(0, stage.y1 - stage.y0)) + '"/>');
  }

  // Grid lines with their ticks, then their labels.
  const lines = [], labels = [];
  for (let i = Math.ceil((fr.x0 - 1e-6) / g); i * g <= fr.x1 + 1e-6; i++) {
    const v = i * g, px = oneDecimal(X(v));
    lines.push('<line class="' + (i % 2 === 0 ? 'pg1' : 'pg2') + '" x1="' + px + '" y1="30" x2="' + px + '" y2="534"/>' +
      '<line class="pgt" x1="' + px + '" y1="30" x2="' + px + '" y2="34"/>');
    labels.push(_planCaption(layout, 'pgx', [[X(v), 25]], i === 0 ? 'CTR' : gridFigure(i, grid, true), null, true));
  }
  for (let i = Math.ceil((fr.z0 - 1e-6) / g); i * g <= fr.z1 + 1e-6; i++) {
    const v = i * g, py = oneDecimal(Y(v));
    lines.push('<line class="' + (i % 2 === 0 ? 'pg1' : 'pg2') + '" x1="40" y1="' + py + '" x2="778" y2="' + py + '"/>' +
      '<line class="pgt" x1="40" y1="' + py + '" x2="44" y2="' + py + '"/>');
    labels.push(_planCaption(layout, 'pgy', [[34, Y(v) + 2.5]], gridFigure(i, grid), null, true));
  }
  out.push(lines.join(''), labels.join(''));

  out.push(_planCaption(layout, 'pax', [[midX, 10]], '← LEFT · X (' + unit + ' from centre) · RIGHT →', null, true));
  out.push(_planCaption(layout, 'paxv', [[9, midY]], 'DEPTH (' + unit + ') from the ' + (studio ? 'front line' : 'stage edge'),
    (x, y) => ' transform="rotate(-90 ' + oneDecimal(x) + ' ' + oneDecimal(y) + ')"', true));
  const cX = oneDecimal(X(0));
  out.push('<line class="pcl" x1="' + cX + '" y1="30" x2="' + cX + '" y2="534"/>');
  const topY = studio ? 41 : Math.max(41, stage.y0 + 11);
  out.push(_planCaption(layout, 'pup', [[midX, topY], [(_PLAN_X0 + midX) / 2, topY], [(midX + _PLAN_X1) / 2, topY]],
    studio ? 'TOWARD BACK WALL ↑' : 'UPSTAGE'));
  if (studio) return;
  const sideY = (Math.max(_PLAN_Y0, stage.y0) + Math.min(_PLAN_Y1, y0)) / 2;
  const lx = stage.x0 + 14, rx = stage.x1 - 14;
  const along = (y) => [[0, y], [0, y - 60], [0, y + 60]];
  out.push(_planCaption(layout, 'psd', along(sideY).map(([, y]) => [lx, y]), 'LEFT (AUDIENCE VIEW)',
    (x, y) => ' transform="rotate(-90 ' + oneDecimal(x) + ' ' + oneDecimal(y) + ')"'));
  out.push(_planCaption(layout, 'psd', along(sideY).map(([, y]) => [rx, y]), 'RIGHT (AUDIENCE VIEW)',
    (x, y) => ' transform="rotate(90 ' + oneDecimal(x) + ' ' + oneDecimal(y) + ')"'));
}

// A turn of `deg` degrees about (cx, cy) as the attribute of each element turned, drawn to the
// tenth of a degree; none where that is nought. (Each element carries its own rather than a group
// around them: a group per chair is thousands of elements more to lay out.)
function _planTurn(deg, cx, cy) {
  const a = oneDecimal(deg);
  return a === '0.0' || a === '-0.0' ? '' : ' transform="rotate(' + a + ' ' + oneDecimal(cx) + ' ' + oneDecimal(cy) + ')"';
}

// The gobos, the risers with their height (where it is free) and the chairs in their section's
// colour (in the studio with their backs), in the session's order. Chairs one after another of
// one look (the venue's and the section's colour) stand in one group that carries the look, so
// that a chair is only its geometry.
function _planFloor(out, pl, sc, layout) {
  const { studio, k, X, Y } = pl;
  let look = '';
  const endLook = () => { if (look) out.push('</g>'); look = ''; };
  for (const p of sc.panels) {
    const w = num(p.w, 0) * k, d = num(p.d, 0) * k, cx = X(num(p.x, 0)), cy = Y(num(p.z, 0));
    out.push('<rect class="pgo" x="' + oneDecimal(cx - w / 2) + '" y="' + oneDecimal(cy - d / 2) + '" width="' + oneDecimal(w) + '" height="' + oneDecimal(d) + '"' +
      _planTurn(num(p.a, 0), cx, cy) + '/>');
  }
  for (const p of sc.insts) {
    const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0));
    const r = p.riser;
    if (r && num(r.h, 0) > 0) {
      const w = num(r.w, 0) * k, d = num(r.d, 0) * k;
      endLook();
      out.push('<rect class="prs" x="' + oneDecimal(cx - w / 2) + '" y="' + oneDecimal(cy - d / 2) + '" width="' + oneDecimal(w) + '" height="' + oneDecimal(d) + '"' +
        _planTurn(num(r.a, 0), cx, cy) + '/>' +
        (num(r.a, 0) ? '' : _planCaption(layout, 'prl', [[cx - w / 2 + 3, cy - d / 2 + 8]], riserHeightText(num(r.h, 0), pl.metric) + ' riser')));
    }
    const w = _chairSize(p.ww) * k, d = _chairSize(p.wd) * k;
    const turn = _planTurn(chairFacing(p) * 180 / Math.PI, cx, cy);
    const mine = (studio ? 'pcs ' : 'pch ') + _plotColourClass(sectionEntry(p.section).color);
    if (mine !== look) {
      endLook();
      out.push('<g class="' + mine + '">');
      look = mine;
    }
    let chair = '<rect x="' + oneDecimal(cx - w / 2) + '" y="' + oneDecimal(cy - d / 2) + '" width="' + oneDecimal(w) + '" height="' + oneDecimal(d) + '" rx="1.5"' + turn + '/>';
    if (studio) {
      chair += '<line class="pcb" x1="' + oneDecimal(cx - w / 2 + 2) + '" y1="' + oneDecimal(cy + d / 2) + '" x2="' + oneDecimal(cx + w / 2 - 2) + '" y2="' +
        oneDecimal(cy + d / 2) + '"' + turn + '/>';
    }
    out.push(chair);
  }
  endLook();
}

// Player labels, one per distinct label at the mean of its chairs, or near it where that is taken
// (left out outside the frame); in the print's ink, which reads on the chairs' faint colours.
function _planPlayerLabels(out, pl, insts, layout) {
  const byLabel = new Map();
  for (const p of insts) {
    const key = textOf(p.label);
    let rec = byLabel.get(key);
    if (!rec) { rec = { xs: [], zs: [] }; byLabel.set(key, rec); }
    rec.xs.push(num(p.x, 0));
    rec.zs.push(num(p.z, 0));
  }
  const cls = pl.studio ? 'pps' : 'ppl';
  const size = _CAPTIONS[cls].size;
  const mean = (a) => a.reduce((t, v) => t + v, 0) / a.length;
  for (const [label, rec] of byLabel) {
    const lx = pl.X(mean(rec.xs)), ly = pl.Y(mean(rec.zs));
    if (lx < _PLAN_X0 || lx > _PLAN_X1 || ly < _PLAN_Y0 || ly > _PLAN_Y1) continue;
    const base = ly + 0.35 * size;
    const spots = [[lx, base]];
    for (const d of [1, 2, 3]) spots.push([lx, base + d * size * 1.2], [lx, base - d * size * 1.2]);
    for (const d of [1, 2]) spots.push([lx + d * size * 3, base], [lx - d * size * 3, base]);
    out.push(_planCaption(layout, cls, spots, escHtml(label)) || _planCaption(layout, cls, [spots[0]], escHtml(label), null, true));
  }
}

// The reference line: the studio's front line or the hall's stage edge (with the hall's caption
// when the plan reaches 6 ft into it), each caption where it is free.
function _planReferenceLine(out, pl, layout) {
  const { y0, stage } = pl;
  if (pl.studio) {
    out.push('<line class="pfl" x1="40" y1="' + oneDecimal(y0) + '" x2="778" y2="' + oneDecimal(y0) + '"/>');
    out.push(_planCaption(layout, 'pft', [[46, y0 - 4], [_PLAN_X1 - 80, y0 - 4]], 'FRONT LINE · ' + (pl.metric ? '0 m' : '0′')));
    return;
  }
  out.push('<line class="pse" x1="' + oneDecimal(stage.x0) + '" y1="' + oneDecimal(y0) + '" x2="' + oneDecimal(stage.x1) + '" y2="' + oneDecimal(y0) + '"/>');
  const c = pl.X(0);
  out.push(_planCaption(layout, 'pst8', [[pl.midX, y0 + 10], [(stage.x0 + c) / 2, y0 + 10], [(c + stage.x1) / 2, y0 + 10]], '▼  STAGE EDGE  ▼'));
  const cond = _planCaption(layout, 'pcd', [[c, y0 - 20]], 'COND');
  if (cond) {
    out.push('<polygon class="pcp" points="' + oneDecimal(c) + ',' + oneDecimal(y0 - 16) + ' ' + oneDecimal(c - 13) + ',' + oneDecimal(y0 - 4) + ' ' + oneDecimal(c + 13) + ',' +
      oneDecimal(y0 - 4) + '"/>' + cond);
  }
  if (pl.fr.z0 < -6) out.push(_planCaption(layout, 'pha', [[48, _PLAN_Y1 - 8], [_PLAN_X1 - 160, _PLAN_Y1 - 8]], 'HALL / AUDIENCE'));
}

// A position's symbol: its aims, the flown ring, the disc with its first microphone's channel
// and, for more than one microphone, the count badge.
function _planSymbol(gr, X, Y) {
  const cx = oneDecimal(X(gr.x)), cy = oneDecimal(Y(gr.z));
  const col = ' ' + _plotColourClass(gr.col) + '"';
  let s = _aimTicks(gr, X(gr.x), Y(gr.z), col);
  if (gr.isSusp) s += '<circle class="pso' + col + ' cx="' + cx + '" cy="' + cy + '" r="10.5"/>';
  s += '<circle class="psy' + (gr.isSusp ? ' psu' : '') + col + ' cx="' + cx + '" cy="' + cy + '" r="8"/>';
  const first = gr.ms[0];
  if (hasChannel(first)) {
    const t = textOf(first.ch);
    const fs = t.length <= 1 ? 8.5 : t.length === 2 ? 7 : 5.5;
    s += '<text class="' + (t.length <= 1 ? 'pn1' : t.length === 2 ? 'pn2' : 'pn3') + col + ' x="' + cx + '" y="' + oneDecimal(Y(gr.z) + 0.38 * fs) + '">' +
      _asciiMarkup(escHtml(t)) + '</text>';
  }
  if (gr.ms.length > 1) {
    const bx = X(gr.x) + 6.4, by = Y(gr.z) - 6.4;
    s += '<circle class="pbd' + col + ' cx="' + oneDecimal(bx) + '" cy="' + oneDecimal(by) + '" r="4.2"/>' +
      '<text class="pbn" x="' + oneDecimal(bx) + '" y="' + oneDecimal(by + 2.2) + '">' + gr.ms.length + '</text>';
  }
  return s;
}

// A plan's markup as its list of pieces, which the document joins once with all its others
// (a plan of thousands of microphones is megabytes, and each copy of it costs); `svg` is the
// plan on its own, joined when asked for. slots: where the pieces that differ by kind stand
// (the root with the definitions, the clip's use and the clip's end, the wedges, the ring, the
// first of the kind's dimensions); dims: the dimensions' pieces of either kind.
function _planMarkup(kind, pieces, slots, GRID, dims) {
  return { kind, pieces, slots, GRID, dims, get svg() { return pieces.join(''); } };
}

// The ids of page 1's drawings that the spot page draws again: the floor (gobos, risers and
// chairs, within each plan's own clip), the reference line with the players' labels, and the
// microphones' labels with their symbols.
const _SHARED_IDS = { floor: 'plot-floor', players: 'plot-players', marks: 'plot-marks' };

/**
 * Page 1's plan (`main`, of kind "main", not a close-up) and the spot page's plan of the same
 * drawing, layout and labels, with its own clip and its kind's dimensions and without what only
 * page 1 draws, so that nothing is laid out twice: { main, spots }, each a list of pieces. What
 * both draw is written once, on page 1, as groups with ids (_SHARED_IDS), which the spot page
 * draws by reference (`<use>`); each draws what _plotPlan('spots') would.
 */
export function _plotPlansShared(main) {
  const s = main.slots, p = main.pieces, last = p.length - 1;
  const marks = s.dims + main.dims.main.length;
  const group = (id, from, to) => ['<g id="' + id + '">', ...p.slice(from, to), '</g>'];
  const use = id => '<use href="#' + id + '"/>';
  return {
    main: [...p.slice(0, s.clipUse + 1), ...group(_SHARED_IDS.floor, s.clipUse + 1, s.clipEnd), p[s.clipEnd],
      ...group(_SHARED_IDS.players, s.clipEnd + 1, s.wedges), ...p.slice(s.wedges, marks), ...group(_SHARED_IDS.marks, marks, last), p[last]],
    spots: [_planHead('spots'), ...p.slice(1, s.clipUse), _planClipUse('spots') + use(_SHARED_IDS.floor) + '</g>', use(_SHARED_IDS.players),
      ...main.dims.spots, use(_SHARED_IDS.marks), p[last]],
  };
}

// Where the microphones of a symbol point: a tick from under the symbol to past its ring for each
// different aim among them (0 upstage, up the page; positive toward the right), drawn before the
// symbol so that its disc covers the tick's root. col: the end of the tick's class attribute
// (its colour class and the closing quote).
const _AIM_TICK_R = 17;
function _aimTicks(gr, cx, cy, col) {
  const seen = new Set();
  let s = '';
  for (const m of gr.ms) {
    const aim = Math.round(micAim(m) * 10) / 10;
    if (seen.has(aim)) continue;
    seen.add(aim);
    const t = aim * Math.PI / 180;
    s += '<line class="plot-aim' + col + ' x1="' + oneDecimal(cx) + '" y1="' + oneDecimal(cy) + '" x2="' + oneDecimal(cx + _AIM_TICK_R * Math.sin(t)) +
      '" y2="' + oneDecimal(cy - _AIM_TICK_R * Math.cos(t)) + '"/>';
  }
  return s;
}

// The groups ordered by |x| from the largest to the smallest, equal |x| in group order.
function _byAbsXDesc(groups) {
  return groups.map((g, i) => ({ g, i, a: Math.abs(g.x) }))
    .sort((p, q) => q.a - p.a || p.i - q.i).map(p => p.g);
}
