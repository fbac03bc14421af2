// The hearing model on the mic plot, while the session has the hall's acoustics: the ring at the
// critical distance around the orchestra's acoustic centre on the main plan, and under the
// channel list each microphone's target, direct to reverberant and loudest neighbour (the Mic
// List's spill table, in the microphones' print order).

import { escHtml } from '../model/text.js';
import { ftIn, useMetric } from '../00-base/units.js';
import { _FT_M, volumeText } from '../model/units.js';
import { ORCHESTRA_Q, _dbText, _hearingSeating, acousticCentre, criticalDistance, hearingTable, roomProblem } from '../model/hearing.js';
import { ROOM } from '../01-session/state.js';
import { _PRINT_SANS, _f1 } from './common.js';
import { _planClipUse, _planText } from './plot-plan.js';
import { liveSession } from '../01-session/live.js';

const _RING_COL = '#1f5f9e';

/** What the mic plot shows of the hearing model: { room, dc (feet), centre, rows } or null without a room the model can use. */
export function _plotHearing(list) {
  if (!ROOM || roomProblem(ROOM)) return null;
  const seating = _hearingSeating(liveSession());
  return { room: ROOM, dc: criticalDistance(ROOM.volume, ROOM.rt60, ORCHESTRA_Q) / _FT_M, centre: acousticCentre(seating),
    rows: hearingTable(liveSession(), list, seating) };
}

/** The ring as one piece of the main plan, clipped to its frame; the empty text when there is none. map: the plan's { X, Y, k }. */
export function _hearingRing(h, map, kind) {
  if (!h || !h.centre) return '';
  const cx = map.X(h.centre.x), cy = map.Y(h.centre.z), r = h.dc * map.k;
  return _planClipUse(kind) + '<g class="plot-hearing-ring"><circle cx="' + _f1(cx) + '" cy="' + _f1(cy) + '" r="' + _f1(r) +
    '" fill="none" stroke="' + _RING_COL + '" stroke-width="1" stroke-dasharray="6,4"/>' +
    _planText(cx, cy + r + 10, 8, _RING_COL, _PRINT_SANS, 'critical distance ' + ftIn(h.dc, { primes: true }),
      ' text-anchor="middle" font-weight="bold"') + '</g></g>';
}

/** The table's rows, one markup text per microphone (none without the hall's acoustics). */
export function _hearingRowsHtml(h) {
  if (!h) return [];
  const cell = v => '<td>' + escHtml(v) + '</td>';
  return h.rows.map(r => '<tr>' + cell(r.name || 'Mic') + (r.problem ? '<td colspan="3">' + escHtml(r.problem) + '</td>'
    : cell(r.target) + cell(r.dr === null ? '—' : _dbText(r.dr)) + cell(r.sentence || '—')) + '</tr>');
}

/** The table under the channel list with the rows given (its part on one printed page); the empty text without them. */
export function _hearingTableHtml(h, rows) {
  if (!h || !rows.length) return '';
  return '<div class="plot-hearing"><div class="plot-hearing-title">What each mic hears &nbsp;·&nbsp; hall ' +
    escHtml(volumeText(h.room.volume, useMetric) + ', ' + h.room.rt60 + ' s') +
    ' &nbsp;·&nbsp; critical distance ' + escHtml(ftIn(h.dc, { primes: true })) + ' (ring on the plan)</div>' +
    '<table><colgroup><col class="hm"><col class="ht"><col class="hd"><col></colgroup>' +
    '<thead><tr><th>Mic</th><th>Target</th><th>D/R</th><th>Loudest neighbour</th></tr></thead><tbody>' + rows.join('') + '</tbody></table></div>';
}

// The look of the table: its sentences wrap within their column rather than end in an ellipsis.
export const _HEARING_STYLE = [
  '.plot-hearing{margin-top:6px;padding:2px 6px;border:1px solid #bbb;border-left:3px solid ' + _RING_COL + ';font-size:7.5px;color:#333}',
  '.plot-hearing-title{font-size:6.5px;color:#888;text-transform:uppercase;letter-spacing:0.1em}',
  '.plot-hearing table{width:100%;border-collapse:collapse}',
  '.plot-hearing col.hm{width:16%}',
  '.plot-hearing col.ht{width:16%}',
  '.plot-hearing col.hd{width:7%}',
  '.plot-hearing th,.plot-hearing td{text-align:left;padding:1px 4px;border-bottom:1px solid #e4e4e4}',
  '.plot-hearing td{white-space:normal;overflow-wrap:anywhere;overflow:visible;text-overflow:clip;vertical-align:top}',
].join('\n');
