// The Input List tab: the channel table with each channel's delay, the choice of its optional
// columns, and the print option.

import { reportFault } from '../00-base/faults.js';
import { renderUnlessHeld } from '../00-base/held.js';
import { keepPrintPaper, printPaper } from '../00-base/paper.js';
import { deviceStore } from '../00-base/store.js';
import { liveSession } from '../01-session/live.js';
import { mics } from '../01-session/state.js';
import { channelCells, channelColumns, channelHead, channelReads, channelOptionalColumns } from '../model/channels.js';
import { channelContext, channelTable } from '../model/input-list.js';
import { MIC_DEFAULT_COLOR, sortByChannel } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { _delayAutoRefIds, liveDelayRefPoint, _delayTip, micSharedWith, renderDelayControls, showFormatChoices } from './delay.js';
import { posLabel } from './position.js';
import { _forgetRows, _keptRowHtml, _patchRows, _rowContext, _rowMarkup } from './rows.js';

// The optional columns turned on: a preference of the device, kept in its storage (a list of
// column ids), that the tab, the prints and the exports all follow. One Set while the choice
// stays: a new one each time it changes.
const _CHANNEL_SHOWN_KEY = 'quorvel_input_columns';
let _channelShown = _storedChannelShown();

// The optional columns' ids the device keeps turned on (ids no longer in the table are dropped).
function _storedChannelShown() {
  let ids = [];
  try {
    ids = JSON.parse(deviceStore.get(_CHANNEL_SHOWN_KEY) || '[]');
  } catch (e) {
    if (!(e instanceof SyntaxError)) throw e;   // a damaged choice: none turned on
  }
  return new Set((Array.isArray(ids) ? ids : []).filter(id => channelOptionalColumns().some(col => col.id === id)));
}

/** The optional columns turned on, a Set of their ids (for the column table's channelColumns and the cells' context). */
export function shownColumns() {
  return _channelShown;
}

/** Whether the optional column `id` is turned on. */
export function channelColumnShown(id) {
  return _channelShown.has(id);
}

/** Turns the optional column `id` on or off in every output that lists it, and keeps the choice on the device. */
export function setChannelColumnShown(id, on) {
  if (!channelOptionalColumns().some(col => col.id === id)) return;
  const shown = new Set(_channelShown);
  if (on) shown.add(id); else shown.delete(id);
  _channelShown = shown;
  deviceStore.trySet(_CHANNEL_SHOWN_KEY, JSON.stringify([...shown]));   // refused: the choice lasts until the page closes
}

// What the input list's cells read besides their microphone (see channels.js), for the session on
// the page: `ref` is the time alignment's reference (liveDelayRefPoint, or null); `opts` may give the
// room in place of the session's. Lengths are in the plan's units and delays in samples at its
// recording format's rate; the columns are those turned on.
export function channelAt(ref, opts = {}) {
  return channelContext(liveSession(), ref, { studio: opts.studio, place: posLabel, shown: _channelShown });
}

// The delay cell of a row: its text, and the tooltip of a delay or the look of a blank.
function _delayCellHtml(cell, at) {
  const d = cell.value;
  if (!d) {
    return at.hasRef ? '<td role="cell" class="delay-cell" title="reference mic"><span class="delay-ref">' + escHtml(cell.text) + '</span></td>'
      : '<td role="cell" class="delay-cell" title="no reference">' + escHtml(cell.text) + '</td>';
  }
  const tip = _delayTip(d);
  return '<td role="cell" class="delay-cell' + (d.after ? ' delay-after' : '') + '" title="' + escHtml(tip) + '">' + escHtml(cell.text) + '</td>';
}

// What a row shows of its microphone (besides the delay reference and the units): its id and
// colour, and what its cells read.
const _INPUT_ROW_FIELDS = ['id', 'color'].concat(channelReads('screen').filter(k => k !== 'id'));

// One row of the table: its markup, the same cells in a bare row (`ghost`, see below) and, per
// column, a guess of how wide its text makes the column (`fit`: the whole text of each column,
// then its longest word).
function _inputRow(m, at) {
  const cells = channelCells(m, 'screen', at);
  const n = cells.length;
  const fit = new Float64Array(2 * n);
  let html = '';
  for (let c = 0; c < n; c++) {
    const cell = cells[c], t = cell.text;
    if (cell.col.id === 'delay') {
      html += _delayCellHtml(cell, at);
      // A delay is one line, every letter as wide as the next; "already … after" wraps.
      const wraps = !!(cell.value && cell.value.after);
      fit[c] = wraps ? _textWidthGuess(t) : t.length;
      fit[n + c] = wraps ? _longestWordGuess(t) : t.length;
      continue;
    }
    html += (cell.col.id === 'ch' ? '<td role="cell" style="color:' + escHtml(m.color || MIC_DEFAULT_COLOR) + ';font-weight:600">'
      : '<td role="cell">') + escHtml(t) + '</td>';
    fit[c] = _textWidthGuess(t);
    fit[n + c] = _longestWordGuess(t);
  }
  return {
    html: '<tr role="row" data-mic-id="' + escHtml(String(m.id)) + '" data-command="selectMic" style="cursor:pointer">' + html + '</tr>',
    ghost: '<tr>' + html + '</tr>',
    fit: fit,
  };
}

// A rough width of a text in ems, enough to tell the widest of many texts: narrow and wide
// letters weigh less and more than the others (digits are all alike, as fonts draw them).
function _textWidthGuess(s) {
  let w = 0;
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (' .,:;\'|!ilIjtf()[]′″'.indexOf(ch) >= 0) w += 0.3;
    else if ('mwMW@%'.indexOf(ch) >= 0) w += 0.85;
    else if (ch >= 'A' && ch <= 'Z') w += 0.65;
    else w += 0.55;
  }
  return w;
}

function _longestWordGuess(s) {
  let best = 0;
  for (const word of s.split(/[\s\u00a0]+/)) best = Math.max(best, _textWidthGuess(word));
  return best;
}

// Rows per block of the table (even, so that the striping runs on across blocks).
const INPUT_BLOCK_ROWS = 200;
// Per column, how many of the widest rows stand in the hidden rows of each table.
const _INPUT_WIDEST = 3;
// The key of the header's hidden copy among a block's hidden rows (no microphone's id).
const _INPUT_HEAD_KEY = {};

// The rows (their indices, in order) whose texts are among the widest of some column, by the
// guesses of `fits`.
function _widestRows(fits) {
  const top = [];
  const kinds = fits.length ? fits[0].length : 0;
  for (let k = 0; k < kinds; k++) top.push([]);
  for (let i = 0; i < fits.length; i++) {
    const f = fits[i];
    for (let k = 0; k < kinds; k++) {
      const list = top[k], v = f[k];
      if (list.length === _INPUT_WIDEST && v <= list[list.length - 1].v) continue;
      let at = list.length;
      while (at > 0 && list[at - 1].v < v) at--;
      list.splice(at, 0, { v: v, i: i });
      if (list.length > _INPUT_WIDEST) list.pop();
    }
  }
  const picked = new Set();
  for (const list of top) for (const e of list) picked.add(e.i);
  return Array.from(picked).sort(function (a, b) { return a - b; });
}

export function renderInputTable() {
  const body = document.getElementById('inputTableBody');
  const table = document.getElementById('inputTable');
  const empty = document.getElementById('inputEmpty');
  const row = document.getElementById('delayRow');
  const ghosts = document.getElementById('inputTableGhosts');
  if (!mics.length) {
    if (body) { body.innerHTML = ''; body._rowMemo = null; }
    if (ghosts) { ghosts.innerHTML = ''; ghosts._rowMemo = null; }
    if (table) table.style.display = 'none';
    if (empty) empty.style.display = '';
    // The recording format is the plan's before it has microphones: its choice stays.
    if (row) { row.style.display = ''; row.classList.add('no-mics'); }
    showFormatChoices(document.getElementById('delayRate'), document.getElementById('delayBits'));
    return;
  }
  if (row) { row.style.display = ''; row.classList.remove('no-mics'); }
  if (table) table.style.display = '';
  if (empty) empty.style.display = 'none';
  const autoIds = _delayAutoRefIds();
  if (body) {
    const ref = liveDelayRefPoint(autoIds);
    const at = channelAt(ref);
    const sorted = sortByChannel(mics, 999);
    const rows = _rowMarkup(body, _rowContext(ref));
    let made = null;
    const make = function (m) { made = _inputRow(m, at); return made.html; };
    const n = sorted.length;
    const html = new Array(n), keys = new Array(n), ghost = new Array(n), fits = new Array(n);
    for (let i = 0; i < n; i++) {
      const m = sorted[i];
      // Its delay reads the spots that share its players too.
      html[i] = _keptRowHtml(rows, m, _INPUT_ROW_FIELDS, micSharedWith(m, ref), make);
      const kept = rows.get(m);
      if (!kept.ghost) { kept.ghost = made.ghost; kept.fit = made.fit; }
      keys[i] = m.id;
      ghost[i] = kept.ghost;
      fits[i] = kept.fit;
    }
    // The header's hidden rows: every row while the table is one block; else the widest.
    const wide = n > INPUT_BLOCK_ROWS ? _widestRows(fits) : null;
    const wideKeys = wide ? wide.map(function (i) { return keys[i]; }) : [];
    const wideRows = wide ? wide.map(function (i) { return ghost[i]; }) : [];
    if (ghosts) _patchRows(ghosts, wide ? wideKeys : keys, wide ? wideRows : ghost);
    _patchBlocks(body, keys, html, [_INPUT_HEAD_KEY].concat(wideKeys), [_inputHeadGhost()].concat(wideRows));
  }
  renderDelayControls(autoIds);
}

// The class of a column's <col>, whose width the style sheet sets: "col-" and the column's id
// unless named here. A column without a width of its own shares what the others leave.
const _INPUT_COL_CLASS = { name: 'col-src', model: 'col-mic', preamp: 'col-pre' };

// The header's columns and headings, from the column table; made once, before the first rows.
function _fillInputHead() {
  const head = document.querySelector('.input-list-head');
  const cols = head && head.querySelector('colgroup');
  const tr = head && head.querySelector('thead tr');
  if (!cols || !tr || tr.cells.length) return;
  const list = channelColumns('screen', _channelShown);
  cols.innerHTML = list.map(col => '<col class="' + (_INPUT_COL_CLASS[col.id] || 'col-' + col.id) + '">').join('');
  tr.innerHTML = list.map(col => {
    const tip = col.tips && col.tips.screen;
    return '<th role="columnheader"' + (tip ? ' title="' + escHtml(tip) + '"' : '') + '>' + escHtml(channelHead(col, 'screen')) + '</th>';
  }).join('');
}

// The header row as a hidden row of a block.
let _inputHeadGhostHtml = null;
function _inputHeadGhost() {
  if (_inputHeadGhostHtml === null) {
    _fillInputHead();
    const tr = document.querySelector('.input-list-head thead tr');
    _inputHeadGhostHtml = tr ? tr.outerHTML : '<tr></tr>';
  }
  return _inputHeadGhostHtml;
}

// A block of the table: a table of its own, its hidden rows before its rows. To assistive
// technology the header and the blocks are one table (`#inputTable`): the tables themselves are
// marked as layout and their rows and cells carry their roles.
const _INPUT_BLOCKS = {
  size: INPUT_BLOCK_ROWS,
  make: function () {
    const cols = document.querySelector('.input-list-head colgroup');
    const el = document.createElement('div');
    el.className = 'input-chunk';
    el.innerHTML = '<table class="input-list-table" role="none">' + (cols ? cols.outerHTML : '') +
      '<tbody class="input-ghosts" aria-hidden="true"></tbody><tbody role="rowgroup"></tbody></table>';
    const bodies = el.getElementsByTagName('tbody');
    return { el: el, ghosts: bodies[0], rows: bodies[1], height: '' };
  },
};

// Writes the rows into their blocks and each block's hidden rows.
function _patchBlocks(container, keys, html, ghostKeys, ghostHtml) {
  const memo = _patchRows(container, keys, html, _INPUT_BLOCKS);
  for (let j = 0; j < memo.blocks.length; j++) {
    const b = memo.blocks[j];
    // Until a block has been shown, its height is taken as its rows at one line each.
    const rows = Math.min(INPUT_BLOCK_ROWS, keys.length - j * INPUT_BLOCK_ROWS);
    const height = 'auto ' + (rows * 27) + 'px';
    if (b.height !== height) { b.el.style.containIntrinsicHeight = height; b.height = height; }
    _patchRows(b.ghosts, ghostKeys, ghostHtml);
  }
}

export function spotPageChanged(box) {
  deviceStore.trySet('quorvel_print_spotpage', box.checked ? '1' : '0');   // refused: the box keeps the choice until the page closes
}

function _syncSpotPageBox() {
  const box = document.getElementById('optSpotPage');
  if (!box) return;
  box.checked = deviceStore.get('quorvel_print_spotpage') !== '0';
  const paper = document.getElementById('optPaper');
  if (paper) paper.value = printPaper();
}

/** The paper chosen beside the print buttons: every document prints on it from now on, on this device. */
export function pickPrintPaper(value) {
  try {
    keepPrintPaper(value);
  } catch (e) {
    reportFault('keeping the paper for printing', e);
  }
}

// The tab's column choice: a box per column a user may turn on (channels.js), ticked while it is on.
// With any of them on, the table is wider than the tab, which then scrolls sideways as well.
function _fillInputColumnChoice() {
  const box = document.getElementById('inputColumns');
  if (!box) return;
  box.innerHTML = '<span>More columns</span>' + channelOptionalColumns().map(col =>
    '<label><input type="checkbox" data-change="inputColumnChanged" data-arg="' + escHtml(col.id) + '"' +
    (channelColumnShown(col.id) ? ' checked' : '') + '> ' + escHtml(channelHead(col, 'screen')) + '</label>').join('');
  _syncInputWide();
}

function _syncInputWide() {
  const tab = document.getElementById('tab-export');
  if (tab) tab.classList.toggle('input-wide', channelOptionalColumns().some(col => channelColumnShown(col.id)));
}

// A box of the column choice changed: the column shows, or no longer does, in the table, the
// prints and the exports. The table's columns are made afresh: its header, and its blocks, which
// carry the header's columns.
export function inputColumnChanged(box) {
  setChannelColumnShown(box.dataset.arg, box.checked);
  _syncInputWide();
  const head = document.querySelector('.input-list-head');
  if (head) {
    for (const el of head.querySelectorAll('colgroup, thead tr')) el.innerHTML = '';
  }
  _inputHeadGhostHtml = null;
  for (const id of ['inputTableBody', 'inputTableGhosts']) {
    const el = document.getElementById(id);
    if (el) { el.innerHTML = ''; _forgetRows(el); }
  }
  renderInputTable();
}

function _syncInputTab() {
  _syncSpotPageBox();
  _fillInputColumnChoice();
}

// What this file sets going while the page loads (called from start.js): the tab's choices are
// shown when it first shows.
export function wireInputTable() {
  renderUnlessHeld(_syncInputTab, 'tab-export');
}

// The channel table of microphones `list` (see channelTable of the model's input list) with the
// time alignment's reference `ref` (or null), as the page's exports write it: in the plan's units
// and at its recording format's sample rate.
export function liveChannelTable(list, ref) {
  return channelTable(list, channelAt(ref));
}
