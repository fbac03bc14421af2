// The hearing model on the mic plot, while the session has the hall's acoustics: the ring at the
// critical distance around the orchestra's acoustic centre on the main plan, and under the
// channel list each microphone's target, direct to reverberant and loudest neighbour (the Mic
// List's spill table, in the microphones' print order).

import { escHtml } from '../model/text.js';
import { ftIn, useMetric } from '../00-base/units.js';
import { FT_M, volumeText } from '../model/units.js';
import { dbText, hearingSeating, acousticCentre, hearingTable, passageWhenText, roomCriticalDistance, roomProblem, unreadText } from '../model/hearing.js';
import { ROOM } from '../01-session/state.js';
import { _PRINT_GREY, _PRINT_INK, _PRINT_SANS, _asciiMarkup, oneDecimal, _printText } from './common.js';
import { _facesOf, _textExtent, _textWidth } from './metrics.js';
import { _plotFree, _plotOccupy } from './plot-dims.js';
import { _PLAN_X0, _PLAN_X1, _PLAN_Y0, _PLAN_Y1, _planClipUse, _planText } from './plot-frame.js';
import { liveSession } from '../01-session/live.js';

const _RING_COL = '#1f5f9e';
// Where round the ring its label is tried, in degrees from the right, clockwise on the page
// (90: below).
const _RING_LABEL_AT = [90, 270, 60, 120, 240, 300, 30, 150, 210, 330, 0, 180];

/** What the mic plot shows of the hearing model: { room, dc (feet), centre, rows } or null without a room the model can use. */
export function _plotHearing(list) {
  if (!ROOM || roomProblem(ROOM)) return null;
  const seating = hearingSeating(liveSession());
  return { room: ROOM, dc: roomCriticalDistance(ROOM) / FT_M, centre: acousticCentre(seating),
    rows: hearingTable(liveSession(), list, seating), passage: seating.passage };
}

/**
 * The ring as one piece of the main plan, clipped to its frame; the empty text when there is none.
 * map: the plan's { X, Y, k }. Its label stands just outside the ring, below it or at the first
 * place round it that is in the frame and clear of the plan's other texts (`layout`, see _plotLayout).
 */
export function _hearingRing(h, map, kind, layout) {
  if (!h || !h.centre) return '';
  const cx = map.X(h.centre.x), cy = map.Y(h.centre.z), r = h.dc * map.k;
  const text = 'critical distance ' + ftIn(h.dc, { primes: true });
  const w = _textWidth(text, 8, 700), { ascent, descent } = _textExtent(8, 700);
  let at = null;
  for (const deg of _RING_LABEL_AT) {
    const t = deg * Math.PI / 180, ox = Math.cos(t), oy = Math.sin(t);
    // The box's middle out from the ring far enough that its nearest corner clears it.
    const far = r + 3 + Math.abs(ox) * w / 2 + Math.abs(oy) * (ascent + descent) / 2;
    const x = cx + ox * far, y = cy + oy * far + (ascent - descent) / 2;
    const box = [x - w / 2, y - ascent, x + w / 2, y + descent];
    const inFrame = box[0] >= _PLAN_X0 && box[1] >= _PLAN_Y0 && box[2] <= _PLAN_X1 && box[3] <= _PLAN_Y1;
    if (inFrame && (!layout || _plotFree(layout, box[0], box[1], box[2], box[3]))) { at = { x, y, box }; break; }
  }
  let label = '';
  if (at) {
    if (layout) _plotOccupy(layout, at.box[0], at.box[1], at.box[2], at.box[3]);
    label = _planText(at.x, at.y, 8, _PRINT_INK, _PRINT_SANS, text, ' text-anchor="middle" font-weight="bold"');
  }
  return _planClipUse(kind) + '<g class="plot-hearing-ring"><circle cx="' + oneDecimal(cx) + '" cy="' + oneDecimal(cy) + '" r="' + oneDecimal(r) +
    '" fill="none" stroke="' + _RING_COL + '" stroke-width="1" stroke-dasharray="6,4"/>' + label + '</g></g>';
}

// The table's columns: the width of each but the last in per cent (the last takes the rest), and
// the size of their text.
const _HEARING_COLS = [['hm', 16], ['ht', 16], ['hd', 7]];
const _HEARING_SIZE = 7.5;

// A row's cells as text: the microphone, then its target, D/R and loudest neighbour, or the
// problem across the three.
function _hearingCells(r) {
  return [r.name || 'Mic'].concat(r.problem ? [r.problem] : [r.target + (r.unread ? ' (' + unreadText(r.unread) + ')' : ''), r.dr === null ? '—' : dbText(r.dr), r.sentence || '—']);
}

/**
 * The table's rows, one ASCII markup text per microphone (none without the hall's acoustics). A
 * row and its cells end where the next begins, as the markup's rules let them: without their end
 * tags, which thousands of rows would write for nothing.
 */
export function _hearingRowsHtml(h) {
  if (!h) return [];
  const cell = v => '<td>' + _printText(v);
  return h.rows.map(r => {
    const c = _hearingCells(r);
    return '<tr>' + cell(c[0]) + (r.problem ? '<td colspan="3">' + _printText(c[1]) : cell(c[1]) + cell(c[2]) + cell(c[3]));
  });
}

/**
 * Each row's shape, for a table `width` px wide: rows of one shape are of one height. A cell that
 * surely takes one line (its text well within its column, in the faces whose widths are known)
 * counts only by the faces it draws from, as a line's height depends on them; any other by its text.
 */
export function _hearingRowShapes(h, width) {
  if (!h) return [];
  const inner = width - 16;
  const room = _HEARING_COLS.map(c => c[1]).concat(100 - _HEARING_COLS.reduce((t, c) => t + c[1], 0)).map(p => inner * p / 100 - 8);
  // The cells' widths: a row's four, or a problem's two (its text across the three). Rows repeat
  // their cells' texts (targets, figures, sentences): each text of each column is looked at once.
  const widths = [room, [room[0], room[1] + room[2] + room[3]]];
  const seen = widths.map(w => w.map(() => new Map()));
  const shape = (t, w, memo) => {
    let s = memo.get(t);
    if (s === undefined) {
      const faces = _facesOf(t);
      s = faces && _textWidth(t, _HEARING_SIZE) < 0.85 * w ? '\u0001' + faces : t;
      memo.set(t, s);
    }
    return s;
  };
  return h.rows.map(r => {
    const k = r.problem ? 1 : 0;
    return _hearingCells(r).map((t, i) => shape(t, widths[k][i], seen[k][i])).join('\u0000') + (k ? '\u0000p' : '');
  });
}

/**
 * The table under the channel list with the rows given (its part on one printed page; see
 * _hearingRowsHtml), as ASCII markup, its column group, head and body ending as its rows do; the
 * empty text without them.
 */
export function _hearingTableHtml(h, rows) {
  if (!h || !rows.length) return '';
  // The passage the figures are for: they change with the players and the dynamic.
  const when = passageWhenText(h.passage);
  return _asciiMarkup('<div class="plot-hearing"><div class="plot-hearing-title">What each mic hears' + escHtml(when) + ' &nbsp;·&nbsp; hall ' +
    escHtml(volumeText(h.room.volume, useMetric) + ', ' + h.room.rt60 + ' s') +
    ' &nbsp;·&nbsp; critical distance ' + escHtml(ftIn(h.dc, { primes: true })) + ' (ring on the plan) &nbsp;·&nbsp; a spot’s D/R: its players against the whole ensemble’s reverberation</div>' +
    '<table>' + _HEARING_COLS.map(c => '<col class="' + c[0] + '">').join('') + '<col>' +
    '<thead><tr><th>Mic<th>Target<th>D/R<th>Loudest neighbour<tbody>') + rows.join('') + '</table></div>';
}

// The look of the table: its sentences wrap within their column rather than end in an ellipsis.
export const _HEARING_STYLE = [
  '.plot-hearing{margin-top:6px;padding:2px 6px;border:1px solid #bbb;border-left:3px solid ' + _RING_COL + ';font-size:' + _HEARING_SIZE + 'px;color:' + _PRINT_INK + '}',
  '.plot-hearing-title{font-size:6.5px;color:' + _PRINT_GREY + ';text-transform:uppercase;letter-spacing:0.1em}',
  '.plot-hearing table{width:100%;border-collapse:collapse}',
  ..._HEARING_COLS.map(c => '.plot-hearing col.' + c[0] + '{width:' + c[1] + '%}'),
  '.plot-hearing th,.plot-hearing td{text-align:left;padding:1px 4px;border-bottom:1px solid #e4e4e4}',
  '.plot-hearing td{white-space:normal;overflow-wrap:anywhere;overflow:visible;text-overflow:clip;vertical-align:top}',
].join('\n');
