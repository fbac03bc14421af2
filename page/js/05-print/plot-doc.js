// The mic plot document: page 1 the plan, page 2 the channel list, page 3 (optional) the
// spot-mic page, as one HTML text printed through the print layer.

import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { useMetric } from '../00-base/units.js';
import { drawnChairs, sectionEntry } from '../01-session/sections.js';
import { PANELS, VENUE, getStageD, getStageW, mics } from '../01-session/state.js';
import { channelAt, shownColumns } from '../02-mics/input-table.js';
import { channelCells, channelColumns, channelHead } from '../model/channels.js';
import { isFlownStand } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { riserHeightText } from '../model/units.js';
import { plural, num } from '../model/values.js';
import { _printBrandHeader, _printFooterBrand } from './brand.js';
import { _PRINT_GREY, _PRINT_INK, _PRINT_MONO, _PRINT_NO_MICS, _PRINT_SANS, _PRINT_WORD_SPACING, _asciiMarkup, _printDate, _printGridStep, _printOrder, _printSession, _printSize, _printText } from './common.js';
import { _printOrientation, openPrintWindow } from './layer.js';
import { _PLAN_LABEL_STYLE, _dimMarkerStyle } from './plot-dims.js';
import { _HEARING_STYLE, _hearingRowShapes, _hearingRowsHtml, _hearingTableHtml, _plotHearing } from './plot-hearing.js';
import { _PAIR_FIGS_STYLE, _pairFiguresHtml, _plotStereoPairs } from './plot-pairs.js';
import { _FLOWN_COL, _PLAN_STYLE, _nearPlayer, _planCloseUp, _plotColour, _plotColourClass, _plotPlan, _plotPlansShared } from './plot-plan.js';

const _PLOT_STYLE = [
  '@page{size:' + _printOrientation('mic-plot') + ';margin:0.3in 0.35in}',
  '*{box-sizing:border-box;margin:0;padding:0}',
  'body{font-family:' + _PRINT_SANS + ';word-spacing:' + _PRINT_WORD_SPACING + 'em;font-size:10px;color:' + _PRINT_INK + ';background:#fff}',
  '.plot-page{width:100%;page-break-after:always;break-after:page;display:flex;flex-direction:column;height:100vh}',
  '.p1-hdr{display:flex;justify-content:space-between;align-items:center;border:2px solid #111;margin-bottom:3px;flex-shrink:0}',
  '.p1-hdr-left{padding:4px 12px;flex:1;border-right:2px solid #111}',
  '.p1-title{font-size:14px;font-weight:900;letter-spacing:0.06em;line-height:1}',
  '.p1-session{font-size:10px;font-weight:600;color:' + _PRINT_INK + ';margin-top:1px}',
  '.p1-sub{font-size:7.5px;color:' + _PRINT_GREY + ';margin-top:2px;line-height:1.5}',
  '.p1-hdr-right{padding:4px 10px;text-align:right;font-size:7.5px;color:' + _PRINT_GREY + ';line-height:1.8}',
  '.p1-hdr-right strong{display:block;font-size:7.5px;color:' + _PRINT_INK + ';text-transform:uppercase;letter-spacing:0.1em;margin-bottom:1px}',
  '.p1-dims{color:#a31515}',
  '.plan-label{font-size:7px;color:' + _PRINT_GREY + ';text-transform:uppercase;letter-spacing:0.1em;margin-bottom:1px;flex-shrink:0}',
  'svg{display:block;width:100%;flex:1;min-height:0;border:1px solid #bbb}',
  '.plan-wrap{flex:1;min-height:0;display:flex;flex-direction:column}',
  '.spot-page{width:100%;page-break-before:always;break-before:page;display:flex;flex-direction:column;height:100vh}',
  '.p1-footer{display:flex;justify-content:space-between;font-size:6.5px;color:' + _PRINT_GREY + ';padding-top:2px;flex-shrink:0}',
  '.list-page{width:100%}',
  '.list-page+.list-page{page-break-before:always;break-before:page}',
  '.p2-hdr{display:flex;justify-content:space-between;align-items:baseline;border-bottom:2.5px solid #111;padding-bottom:4px;margin-bottom:5px}',
  '.p2-title{font-size:15px;font-weight:900;letter-spacing:0.06em}',
  '.p2-meta{font-size:8px;color:' + _PRINT_GREY + ';text-align:right;line-height:1.8}',
  '.tbl-legend{font-size:7.5px;color:' + _PRINT_GREY + ';margin-bottom:6px}',
  '.p2-hdr .tbl-legend{margin-top:3px;margin-bottom:0}',
  'table{width:100%;border-collapse:collapse;table-layout:fixed}',
  'thead{display:table-header-group}',
  'thead tr{background:#111}',
  'tr{page-break-inside:avoid;break-inside:avoid}',
  'th{padding:4px 8px;font-size:7.5px;text-transform:uppercase;letter-spacing:0.07em;color:#fff;font-weight:700;white-space:nowrap;text-align:left}',
  'th.c{text-align:center}',
  // A cell clips what it cannot hold, ending it with an ellipsis. "clip" makes no scroll box of
  // each cell, as "hidden" does (the engine lays out one per cell: half of the list's layout);
  // an engine without "clip" keeps "hidden".
  'td{padding:3px 8px;vertical-align:middle;white-space:nowrap;font-size:8.5px;line-height:1.3;overflow:hidden;overflow:clip;text-overflow:ellipsis}',
  '.p2-footer{margin-top:5px;padding-top:4px;border-top:1px solid #ddd;display:flex;justify-content:space-between;font-size:7px;color:' + _PRINT_GREY + '}',
  '@media print{',
  'html,body{height:100%;margin:0;padding:0}',
  'body{-webkit-print-color-adjust:exact;print-color-adjust:exact}',
  '.plot-page{height:100vh;display:flex;flex-direction:column}',
  'svg{width:100%;flex:1;height:auto;border:1px solid #bbb}',
  '}',
].join('\n');

const _SEP = ' &nbsp;·&nbsp; ';

export function _plotScene() {
  const list = _printOrder(mics);
  return { mics: list, insts: drawnChairs(), panels: PANELS, studio: VENUE === 'studio', stage: { w: getStageW(), d: getStageD() }, metric: useMetric,
    pairs: _plotStereoPairs(), hearing: _plotHearing(list) };
}

// Page 3 is printed when the option is on and, in the studio, some microphone stands close to
// a player, in the hall some microphone is not flown.
function _spotPageDue(sc, optionOn) {
  if (!optionOn) return false;
  if (sc.studio) return sc.mics.some(m => _nearPlayer(num(m.x, 0), num(m.z, 0), sc.insts));
  return sc.mics.some(m => !isFlownStand(m.stand));
}

// The channel list's look, by column: centred heading, width in per cent, and the look of the
// column's cells (a column not named here: flush left, the width the others leave, plain cells).
// The cells' looks become rules of the document's style, so that a row carries only its text
// (and its badge's colour), however many rows there are.
const _PLOT_LIST_PLAIN = [false, 0, ''];
const _PLOT_LIST_COLS = {
  ch: [true, 4, 'text-align:center;padding:2px 6px'],
  name: [false, 11, 'font-weight:700;font-size:10px'],
  model: [false, 14, 'font-size:9px;color:' + _PRINT_INK],
  stand: [false, 10, 'font-size:8.5px;color:' + _PRINT_GREY],
  height: [true, 6, 'text-align:center;font-weight:700;font-size:10px;padding:2px 4px'],
  across: [true, 9, 'text-align:center;font-family:' + _PRINT_MONO + ';font-size:9px;padding:2px 4px'],
  depth: [true, 9, 'text-align:center;font-family:' + _PRINT_MONO + ';font-size:9px;padding:2px 4px'],
  preamp: [false, 9, 'font-size:9px;color:' + _PRINT_GREY],
  gain: [true, 6, 'text-align:center;font-family:' + _PRINT_MONO + ';font-size:9px;padding:2px 4px'],
  notes: [false, 22, 'font-size:8.5px;color:' + _PRINT_GREY + ';font-style:italic;white-space:normal'],
  // The columns a user turns on; with them the widths above shrink in proportion (_plotListWidths).
  pattern: [false, 14, 'font-size:8.5px;color:' + _PRINT_GREY + ';white-space:normal'],
  aim: [true, 7, 'text-align:center;font-family:' + _PRINT_MONO + ';font-size:9px;padding:2px 4px'],
  tilt: [true, 8, 'text-align:center;font-size:8.5px;padding:2px 4px'],
  input: [true, 6, 'text-align:center;font-family:monospace;font-size:9px;padding:2px 4px'],
  phantom: [true, 5, 'text-align:center;font-size:8.5px;padding:2px 4px'],
  pad: [true, 6, 'text-align:center;font-family:monospace;font-size:9px;padding:2px 4px'],
  hpf: [true, 6, 'text-align:center;font-family:monospace;font-size:9px;padding:2px 4px'],
};

// The channel list's column widths in per cent, in the order of `cols` (0: the width the others
// leave): as _PLOT_LIST_COLS gives them, shrunk in proportion where together they pass 100.
function _plotListWidths(cols) {
  const widths = cols.map(col => _plotListLook(col)[1]);
  const sum = widths.reduce((a, b) => a + b, 0);
  return sum > 100 ? widths.map(w => Math.round(w * 1000 / sum) / 10) : widths;
}

// A column's look (see above).
function _plotListLook(col) {
  return _PLOT_LIST_COLS[col.id] || _PLOT_LIST_PLAIN;
}

// Rows: white, every second one grey, flown microphones blue; the channel badge takes the
// microphone's colour (its colour class, see _plotColourStyle) as its border, with a faint fill of
// it, and its channel in the print's ink. (A function: the flown colour is declared in a later
// file.)
const _plotListStyle = () => [
  '.chl tbody tr{background:#fff}',
  '.chl tbody tr.alt{background:#f9f9f9}',
  '.chl tbody tr.flown{background:#eef4ff}',
  '.chl td{border-bottom:1px solid #e8e8e8;padding:2px 8px}',
  ...channelColumns('plot', shownColumns()).map((col, i, cols) => {
    const width = _plotListWidths(cols)[i], look = _plotListLook(col)[2], n = ':nth-child(' + (i + 1) + ')';
    return (width ? '.chl col' + n + '{width:' + width + '%}\n' : '') + '.chl td' + n + '{' + look + '}';
  }),
  '.chl td>span{display:inline-flex;align-items:center;justify-content:center;width:16px;height:16px;border-radius:50%;' +
    'border:1.5px solid;color:' + _PRINT_INK + ';font-size:9px;font-weight:700;font-family:' + _PRINT_SANS + '}',
  '.chl .flown span{border-style:dashed;border-color:' + _FLOWN_COL + ';background:' + _FLOWN_COL + '22}',
].join('\n');

// The channel-list rows of page 2, one ASCII markup text per microphone, and each row's shape:
// the texts of its cells that wrap, the only ones on which its height depends. A row and its
// cells end where the next begins, as the markup's rules let them: without their end tags, which
// thousands of rows would write for nothing.
function _plotListRows(sc) {
  const at = channelAt(null, { studio: sc.studio });
  // A blank cell's dash is written as its named reference.
  const html = c => (c.value === null && c.text ? '&mdash;' : _printText(c.text));
  const out = [], shapes = [];
  for (let idx = 0; idx < sc.mics.length; idx++) {
    const m = sc.mics[idx];
    const flown = isFlownStand(m.stand);
    const badge = flown ? '<span>' : '<span class="' + _plotColourClass(m.color) + '">';
    let row = flown ? '<tr class="flown">' : idx % 2 ? '<tr class="alt">' : '<tr>', shape = '';
    for (const c of channelCells(m, 'plot', at)) {
      const id = c.col.id;
      if (_plotListLook(c.col)[2].includes('white-space:normal')) shape += html(c) + '\n';
      row += '<td>' + (id === 'ch' ? badge + html(c) + '</span>' : id === 'height' ? '&#8597; ' + html(c) : html(c));
    }
    out.push(row);
    shapes.push(shape);
  }
  return { rows: out, shapes };
}

// The colour classes the document's plans and channel list use (_plotColourClass): the flown
// colour, the microphones' and the sections' own; a badge of the channel list has a faint fill
// of its colour (its alpha 0x22 appended).
function _plotColourStyle(sc) {
  const seen = new Set([_plotColour(_FLOWN_COL)]);
  for (const m of sc.mics) seen.add(_plotColour(m.color));
  const mine = new Set(seen);
  for (const p of sc.insts) seen.add(_plotColour(sectionEntry(p.section).color));
  const rules = [];
  for (const col of seen) rules.push('.' + _plotColourClass(col) + '{color:' + col + '}');
  for (const col of mine) rules.push('.chl .' + _plotColourClass(col) + '{background:' + col + '22;border-color:' + col + '}');
  return rules.join('\n');
}

// The mic plot document. The channel list and the hearing table take as many pages as they fill:
// they are laid out first (see _plotListPages) and cut into pages of whole rows, so that every
// page's "Page x of N" counts the pages printed. measure: false leaves the list on one page
// (a document read rather than printed).
export function _plotDocument(sc, spotOption, measure = true) {
  const session = _printSession();
  const esc = escHtml(session);
  const date = escHtml(_printDate());
  const studio = sc.studio;
  const n = sc.mics.length;
  const spot = _spotPageDue(sc, spotOption);
  const { rows, shapes } = _plotListRows(sc);
  const hearing = _hearingRowsHtml(sc.hearing);
  const cols = channelColumns('plot', shownColumns());
  const main = _plotPlan('main', sc);
  // The spot page's plan: the studio's close-up its own, or page 1's drawing drawn again.
  let mainPieces = main.pieces, spotPieces = null;
  if (spot && _planCloseUp('spots', sc)) spotPieces = _plotPlan('spots', sc).pieces;
  else if (spot) ({ main: mainPieces, spots: spotPieces } = _plotPlansShared(main));
  const footBrand = _printFooterBrand();
  const refWord = studio ? 'front line' : 'stage edge';

  const legend2 = ['L/R = distance from the centre line (' + (studio ? 'facing the players' : 'audience perspective') + ')',
    studio ? 'BEHIND/FRONT = from the front line' : 'UP/AUD = from the stage edge', '↕ = height above floor'];
  const listHead = '<div class="p2-hdr"><div><div class="p2-title">MIC PLOT — CHANNEL LIST</div>' +
    '<div class="tbl-legend">' + legend2.join(_SEP) + _SEP + 'Page ';
  const listHeadEnd = '</div></div>' +
    '<div class="p2-meta">' + esc + '<br>' + plural(n, 'microphone') + '  &nbsp;·&nbsp;  ' + date + '</div></div>';
  // The table's column group, its headings' row and head end where what follows begins (see
  // _plotListRows).
  const tableHead = _asciiMarkup('<table class="chl">' + '<col>'.repeat(cols.length) + '<thead><tr>' +
    cols.map(col => '<th' + (_plotListLook(col)[0] ? ' class="c"' : '') + '>' + escHtml(channelHead(col, 'plot'))).join('') + '<tbody>');
  const listFoot = _asciiMarkup('<div class="p2-footer"><span>' + footBrand + '</span><span>' + plural(n, 'channel') + ' · ' + (sc.metric ? 'metres' : 'feet′inches″') +
    ' · L/R from centre · ' + (studio ? 'depth from the front line' : 'STAGE EDGE = downstage lip') + '</span></div></div>');
  const pageHead = _asciiMarkup('<div class="list-page">' + listHead), pageHeadEnd = _asciiMarkup(listHeadEnd);
  // One page of the list: the channel rows and the hearing table's rows given (every piece ASCII).
  const listPage = (at, of, chRows, hRows) => pageHead + at + ' of ' + of + pageHeadEnd +
    (chRows.length ? tableHead + chRows.join('') + '</table>' : '') + _hearingTableHtml(sc.hearing, hRows) + listFoot;
  let cuts = [[0, rows.length, 0, hearing.length]];
  if (measure) {
    // The list is laid out with one row of each shape of either table (rows of one shape are of
    // one height).
    const ch = _plotSample(rows, shapes), hr = _plotSample(hearing, _hearingRowShapes(sc.hearing, _PLOT_PAGE_W));
    cuts = _plotListPages(listPage(2, 99, ch.rows, hr.rows), _plotDocStyle(sc), ch.shapeAt, hr.shapeAt);
  }
  const pages = 1 + cuts.length + (spot ? 1 : 0);

  const risers = [];
  for (const p of sc.insts) {
    if (!p.riser) continue;
    const high = riserHeightText(num(p.riser.h, 0), sc.metric).replace('″', '&Prime;');
    if (risers.indexOf(high) < 0) risers.push(high);
  }
  const sub1 = [plural(n, 'microphone'),
    studio ? 'Studio / live room' : 'Stage ' + _printSize(sc.stage.w) + ' wide × ' + _printSize(sc.stage.d) + ' deep', date];
  const sub2 = [studio ? 'Front line (' + (sc.metric ? '0 m' : '0&prime;') + ') dashed red &nbsp;·&nbsp; players at top' : 'Stage edge at bottom',
    'Grid ' + _printGridStep(main.GRID), 'Page 1 of ' + pages];
  if (risers.length) sub2.push('Risers ' + risers.join(', '));
  const legend1 = ['○ on stand', '◌ suspended / flown'];
  if (sc.panels.length) legend1.push('▬ gobo / diffuser');

  const page1 = '<div class="plot-page">' +
    '<div class="p1-hdr"><div class="p1-hdr-left">' + _printBrandHeader() +
    '<div class="p1-title">MIC PLOT</div><div class="p1-session">' + escHtml(session.toUpperCase()) + '</div>' +
    '<div class="p1-sub">' + sub1.join(_SEP) + '</div><div class="p1-sub">' + sub2.join(_SEP) + '</div></div>' +
    '<div class="p1-hdr-right"><strong>Legend</strong>' + legend1.join(' &nbsp; ') + '<br>Number = channel' + _SEP +
    'badge = mics on one stand<br><span class="p1-dims">→ to centre &nbsp; ↔ pair spacing &nbsp; ↕ from ' + refWord +
    '</span></div></div>' +
    '<div class="plan-label">Plan view — ' + (studio ? 'players at top, front line dashed red' : 'stage edge at bottom') + '</div>' +
    '<div id="svgWrap" class="plan-wrap">';
  const page1End = '</div>' + _pairFiguresHtml(sc.pairs || [], sc.metric) +
    '<div class="p1-footer"><span>' + footBrand + '</span><span>' + esc + ' · ' + date + ' · mic list on next page →</span></div></div>';

  let page3 = '', page3End = '';
  if (spot) {
    page3 = '<div class="spot-page">' +
      '<div class="p1-hdr"><div class="p1-hdr-left"><div class="p1-title">SPOT MIC MEASUREMENTS</div>' +
      '<div class="p1-session">' + esc + '</div><div class="p1-sub">' +
      (studio ? 'Close mics on the players — enlarged; mains, sides and room mics are dimensioned on page 1'
        : 'Stand-mounted spot mics only — flown mains dimensioned on page 1') + ' · Page ' + pages + ' of ' + pages + '</div></div>' +
      '<div class="p1-hdr-right"><strong>Legend</strong>○ on stand &nbsp; Number = channel<br>→ = dist to centre &nbsp; ↕ = dist from ' +
      refWord + '</div></div>' +
      '<div class="plan-label">PLAN VIEW — ' + (studio ? 'CLOSE MICS (ENLARGED)' : 'SPOT / STAND MIC DIMENSIONS') + '</div>' +
      '<div class="plan-wrap">';
    page3End = '</div>' +
      '<div class="p1-footer"><span>' + footBrand + '</span><span>' + esc + ' · ' + date + ' · spot measurements</span></div></div>';
  }

  // One join of the whole document, every piece ASCII: the plans' and the rows' pieces are made
  // so, the pages' frames here (the style holds none to write).
  const doc = ['<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + _asciiMarkup('Mic Plot — ' + esc) + '</title><style>' +
    _plotDocStyle(sc) + '</style></head><body>' + _asciiMarkup(page1)];
  for (const piece of mainPieces) doc.push(piece);
  doc.push(_asciiMarkup(page1End));
  for (let i = 0; i < cuts.length; i++) {
    const [r0, r1, h0, h1] = cuts[i];
    doc.push(listPage(2 + i, pages, rows.slice(r0, r1), hearing.slice(h0, h1)));
  }
  if (spot) {
    doc.push(_asciiMarkup(page3));
    for (const piece of spotPieces) doc.push(piece);
    doc.push(_asciiMarkup(page3End));
  }
  doc.push('</body></html>');
  return doc.join('');
}

// One row of each shape among `rows` (`shapes`: each row's), in order, and for each row the
// index of its shape's row there.
function _plotSample(rows, shapes) {
  const sample = new Map();
  const shapeAt = shapes.map((sh, i) => {
    if (!sample.has(sh)) sample.set(sh, { at: sample.size, row: rows[i] });
    return sample.get(sh).at;
  });
  return { rows: [...sample.values()].map(v => v.row), shapeAt };
}

// The printed page the list's pages are cut for, in CSS pixels within the document's margins:
// the narrower of Letter and A4 landscape (11 in) by the lower (210 mm), so that each page fits on
// either paper; less a few pixels of the engines' rounding.
const _PLOT_PAGE_W = Math.floor((11 - 0.7) * 96);
const _PLOT_PAGE_H = Math.floor((210 / 25.4 - 0.6) * 96) - 4;

// The list's pages, each as the channel rows [r0, r1) and hearing rows [h0, h1) it holds, filled
// greedily with whole rows. `html` is the list as one page (its header, either table with a row of
// each shape, and its footer), laid out with the document's style in a hidden frame the width of
// the printed page; shapeAt, hearAt: for each channel row and each row of the hearing table, the
// row of its shape there. A page repeats the header, the footer and the tables' headings; a row
// taller than a page has a page of its own.
function _plotListPages(html, style, shapeAt, hearAt) {
  const frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = 'position:fixed;left:-30000px;top:0;border:0;visibility:hidden;width:' + _PLOT_PAGE_W + 'px;height:' + _PLOT_PAGE_H + 'px';
  document.body.appendChild(frame);
  try {
    const d = frame.contentDocument;
    d.open();
    d.write('<!DOCTYPE html><html><head><meta charset="utf-8"><style>' + style + '</style></head><body>' + html + '</body></html>');
    d.close();
    const box = el => el.getBoundingClientRect();
    const page = box(d.querySelector('.list-page'));
    const foot = box(d.querySelector('.p2-footer'));
    const chl = d.querySelector('table.chl'), hb = d.querySelector('.plot-hearing');
    // The heights of a table's parts: before its first row (`lead`), each row, after its last row
    // (`tail`), measured from `from` (the top of what holds the table).
    const parts = (table, from, to) => {
      const rows = [...table.tBodies[0].rows].map(r => box(r).bottom);
      const head = box(table.tHead).bottom;
      return { lead: head - from, rows: rows.map((b, i) => b - (i ? rows[i - 1] : head)), tail: to - (rows.length ? rows[rows.length - 1] : head) };
    };
    const first = chl || hb;
    const top = box(first).top - page.top;
    const c = chl ? parts(chl, box(chl).top, box(chl).bottom) : { lead: 0, rows: [], tail: 0 };
    const h = hb ? parts(hb.querySelector('table'), box(hb).top, box(hb).bottom) : { lead: 0, rows: [], tail: 0 };
    const gap = chl && hb ? box(hb).top - box(chl).bottom : 0;
    const end = foot.bottom - box(hb || chl).bottom;
    const cuts = [];
    let cut = [0, 0, 0, 0], used = top;
    const fill = (i, k, row, lead, tail) => {
      const held = cut[i + 1] > cut[i];
      // The hearing table starts past its gap, whether or not channel rows stand above it.
      const start = held ? 0 : lead + (i === 2 ? gap : 0);
      if (used + start + row + tail + end > _PLOT_PAGE_H && (cut[1] > cut[0] || cut[3] > cut[2])) {
        cuts.push(cut);
        cut = [cut[1], cut[1], cut[3], cut[3]];
        used = top;
        return fill(i, k, row, lead, tail);
      }
      if (!held) cut[i] = k;
      cut[i + 1] = k + 1;
      used += start + row;
    };
    for (let k = 0; k < shapeAt.length; k++) fill(0, k, Math.ceil(c.rows[shapeAt[k]]), c.lead, c.tail);
    used += c.tail;
    for (let k = 0; k < hearAt.length; k++) fill(2, k, Math.ceil(h.rows[hearAt[k]]), h.lead, h.tail);
    cuts.push(cut);
    return cuts;
  } finally {
    frame.remove();
  }
}

// The document's style sheet.
function _plotDocStyle(sc) {
  return _PLOT_STYLE + '\n' + _PLAN_STYLE + '\n' + _PLAN_LABEL_STYLE + '\n' + _PAIR_FIGS_STYLE + '\n' + _HEARING_STYLE + '\n' + _plotListStyle() + '\n' +
    _dimMarkerStyle('main') + '\n' + _dimMarkerStyle('spots') + '\n' + _plotColourStyle(sc);
}

export function printMicPlot() {
  const spotOption = deviceStore.get('quorvel_print_spotpage') !== '0';
  if (!mics.length) {
    toast(_PRINT_NO_MICS, 'info', 4000);
    return;
  }
  openPrintWindow(_plotDocument(_plotScene(), spotOption), 'mic-plot');
}
