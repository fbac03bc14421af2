// Stereo pairs on the mic plot. While the stage shows the recording angles, the main plan draws
// each pair's recording angle as a wedge from the pair's midpoint along its axis, and page 1 lists
// each pair's figures under the plan. The figures are the stage's own (livePairAnalysis).

import { livePairAnalysis, livePairs } from '../01-session/pairs.js';
import { showRecordingAngle } from '../01-session/views.js';
import { boxesMeet } from '../03-stage/stereo-view.js';
import { aimLabel, micAim, micTilt, pairOpeningText, tiltLabel } from '../model/patterns.js';
import { micLabel, pairWedgeDrawn, pairWedgeReach } from '../model/stereo.js';
import { escHtml } from '../model/text.js';
import { pairSpacingText } from '../model/units.js';
import { _PRINT_GREY, _PRINT_INK, _PRINT_SANS, oneDecimal } from './common.js';
import { _textExtent, _textWidth } from './metrics.js';
import { _plotFree, _plotOccupy } from './plot-dims.js';
import { _PLAN_X0, _PLAN_X1, _PLAN_Y0, _PLAN_Y1, _planClipUse, _planText } from './plot-frame.js';

const _WEDGE_COL = '#b0267a';
const _WEDGE_STEP = 2;        // degrees between the points of a wedge's arc
// How far from the apex an edge's angle is written (px of the plan), the first that is free.
const _WEDGE_LABEL_PXS = [64, 84, 104, 44, 124, 144, 164, 184, 204, 30, 224, 244];

/**
 * The pairs the mic plot shows: none while the stage's recording-angle view is off, else every
 * pair on the plot as { mics: [left, right], analysis }, left and right as the pair declares them.
 */
export function _plotStereoPairs() {
  if (!showRecordingAngle) return [];
  return livePairs().map(two => ({ mics: two, analysis: livePairAnalysis(two[0], two[1]) }));
}


/**
 * The wedges of the pairs that have a recording angle the model describes (pairWedgeDrawn: a pair
 * wider than 180°, without an image, that cannot be analysed or beyond the model draws none), as
 * one piece of the plan clipped to its frame; the empty text when there is none. map: the plan's
 * { X, Y, k }.
 */
export function _pairWedges(pairs, map, insts, kind, layout) {
  const shown = pairs.map(p => p.analysis).filter(pairWedgeDrawn);
  if (!shown.length) return '';
  const col = _WEDGE_COL;
  const pt = (p) => oneDecimal(p[0]) + ',' + oneDecimal(p[1]);
  let s = _planClipUse(kind);
  const placed = [];     // the labels' boxes so far
  for (const a of shown) {
    const reach = pairWedgeReach(a.mid, insts);
    const at = (deg, r) => {
      const t = deg * Math.PI / 180;
      return [map.X(a.mid.x + r * Math.sin(t)), map.Y(a.mid.z + r * Math.cos(t))];
    };
    const apex = [map.X(a.mid.x), map.Y(a.mid.z)];
    const from = a.axis - a.left, to = a.axis + a.right;
    const n = Math.max(1, Math.ceil((to - from) / _WEDGE_STEP));
    const rim = [];
    for (let i = 0; i <= n; i++) rim.push(at(from + (to - from) * i / n, reach));
    const axisEnd = at(a.axis, reach);
    s += '<g class="plot-pair-wedge">' +
      '<polygon points="' + [apex].concat(rim).map(pt).join(' ') + '" fill="' + col + '" fill-opacity="0.08" stroke="none"/>' +
      '<line class="wedge-edge" x1="' + oneDecimal(apex[0]) + '" y1="' + oneDecimal(apex[1]) + '" x2="' + oneDecimal(rim[0][0]) + '" y2="' + oneDecimal(rim[0][1]) +
      '" stroke="' + col + '" stroke-width="1.2"/>' +
      '<line class="wedge-edge" x1="' + oneDecimal(apex[0]) + '" y1="' + oneDecimal(apex[1]) + '" x2="' + oneDecimal(rim[n][0]) + '" y2="' + oneDecimal(rim[n][1]) +
      '" stroke="' + col + '" stroke-width="1.2"/>' +
      '<line class="wedge-axis" x1="' + oneDecimal(apex[0]) + '" y1="' + oneDecimal(apex[1]) + '" x2="' + oneDecimal(axisEnd[0]) + '" y2="' + oneDecimal(axisEnd[1]) +
      '" stroke="' + col + '" stroke-width="0.6" stroke-dasharray="2,3"/>';
    // Each edge says its angle from the axis, written beside the edge on its outer side, at the
    // first distance from the apex where it stays in the frame and clear of the labels before it.
    for (const [deg, half] of [[from, a.left], [to, a.right]]) {
      const text = Math.round(half) + '°';
      let spot = null;
      const w = _textWidth(text, 8, 700), { ascent, descent } = _textExtent(8, 700);
      for (const px of _WEDGE_LABEL_PXS) {
        const d = Math.min(reach, px / map.k);
        const p = at(deg, d), outLeft = p[0] < at(a.axis, d)[0];
        const box = { x: outLeft ? p[0] - 3 - w : p[0] + 3, y: p[1] - ascent, w, h: ascent + descent };
        const here = { p, outLeft, box };
        if (!spot) spot = here;
        const inFrame = box.x >= _PLAN_X0 && box.y >= _PLAN_Y0 && box.x + box.w <= _PLAN_X1 && box.y + box.h <= _PLAN_Y1;
        if (inFrame && !placed.some(b => boxesMeet(b, box)) && (!layout || _plotFree(layout, box.x, box.y, box.x + w, box.y + box.h))) {
          spot = here;
          break;
        }
      }
      placed.push(spot.box);
      if (layout) _plotOccupy(layout, spot.box.x, spot.box.y, spot.box.x + w, spot.box.y + spot.box.h);
      s += _planText(spot.p[0] + (spot.outLeft ? -3 : 3), spot.p[1], 8, _PRINT_INK, _PRINT_SANS, text,
        ' class="wedge-label" text-anchor="' + (spot.outLeft ? 'end' : 'start') + '" font-weight="bold"');
    }
    s += '</g>';
  }
  return s + '</g>';
}

// One pair's line of figures: its microphones, then spacing, axis, patterns, aims, the angle
// between the capsules' axes (the opening), the tilts when either is not level, and the recording
// angle (mirrored when so) with where its sources stand, or the analysis' sentence when the pair
// has no recording angle of 180° or less.
function _pairFigureCells(p, metric) {
  const a = p.analysis;
  const cells = [p.mics.map(micLabel).join(' + ')];
  if (a.spacing !== null) {
    const [L, R] = p.mics;
    cells.push('spacing ' + pairSpacingText(a.spacing, { metric, print: true }), 'axis ' + Math.round(a.axis) + '°', a.patterns.join(' / '),
      'aims ' + aimLabel(micAim(L)) + ' / ' + aimLabel(micAim(R)), 'opening ' + pairOpeningText(L, R));
    if (micTilt(L) || micTilt(R)) cells.push('tilt ' + tiltLabel(L) + ' / ' + tiltLabel(R));
  }
  cells.push(a.angle !== null
    ? 'recording angle ' + Math.round(a.angle) + '° ' + (a.mirrored ? 'mirrored ' : '') + '(' + Math.round(a.left) + '° L, ' + Math.round(a.right) + '° R)'
    : a.sentence);
  if (a.sourcesText) cells.push('sources at ' + a.sourcesText);
  // Where the model does not describe the pair, what to judge instead; what heights or wiring do.
  for (const n of a.notes || []) cells.push(n);
  return cells;
}

/** The block of page 1 that lists the pairs' figures; the empty text when no pair is shown. */
export function _pairFiguresHtml(pairs, metric) {
  if (!pairs.length) return '';
  const shaded = pairs.some(p => pairWedgeDrawn(p.analysis));
  return '<div class="plot-pair-figs"><div class="plot-pair-figs-title">Stereo pairs' +
    (shaded ? ' &nbsp;·&nbsp; recording angle shaded on the plan' : '') + '</div>' +
    pairs.map(p => '<div class="plot-pair-fig">' + _pairFigureCells(p, metric).map((c, i) =>
      '<span' + (i ? '' : ' class="plot-pair-name"') + '>' + escHtml(c) + '</span>').join('') + '</div>').join('') + '</div>';
}

// The look of the figures' block.
export const _PAIR_FIGS_STYLE = [
  '.plot-pair-figs{flex-shrink:0;margin-top:3px;padding:2px 6px;border:1px solid #bbb;border-left:3px solid ' + _WEDGE_COL + ';font-size:7.5px;color:' + _PRINT_INK + ';line-height:1.6}',
  '.plot-pair-figs-title{font-size:6.5px;color:' + _PRINT_GREY + ';text-transform:uppercase;letter-spacing:0.1em}',
  '.plot-pair-fig span+span:before{content:"\\00b7";padding:0 6px;color:' + _PRINT_GREY + '}',
  '.plot-pair-name{font-weight:700;color:' + _PRINT_INK + '}',
].join('\n');
