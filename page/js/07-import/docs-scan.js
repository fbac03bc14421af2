// Spreadsheet tables (CSV, TSV, ".tab", rows pasted from a spreadsheet program, and the sheets of
// workbooks, see docs-sheets.js) read into an input list without any model: the scanner, the
// column recognition and the reading of rows, with the edge and depth columns that the
// channel-list CSV export writes; and the draft a table makes.

import { getStageW } from '../01-session/state.js';
import { _text } from '../model/text.js';
import { _FT_M } from '../model/units.js';
import { _own, _plural } from '../model/values.js';
import { _docBuildSession, _docClampMicXZ, _docKeptRow } from './docs-draft.js';
import { _docText } from './docs-normalise.js';

/**
 * @typedef {Object} SheetPosition
 * @property {?number} fromLeft   distance from the left stage edge (audience view), ft
 * @property {?number} fromRight  distance from the right stage edge, ft
 * @property {number} z           depth, ft; negative toward the audience
 *
 * @typedef {Object} TableReading
 * @property {Object} list                 an input list (header format "spreadsheet")
 * @property {(SheetPosition|null)[]} positions  one per channel entry
 * @property {number} dropped              non-blank rows past the row limit, not read
 * @property {boolean} headed              a header row was recognised
 */

export const _TABLE_MAX_ROWS = 400;

// Recognised header cells, tried in this order; a key is taken by its leftmost column.
const _TABLE_COLS = [
  ['fromLeft', /from left/i],
  ['fromRight', /from right/i],
  ['depth', /depth|on ?stage|upstage|\bz\b/i],
  ['preamp', /pre ?amp|^pre\b|mic ?pre|\bpre\b/i],
  ['ch', /^(ch|chan|channel|input|in|inp|#|no\.?|num|number|line)\b|^#$/i],
  ['height', /height|^ht\b|elev/i],
  ['gain', /gain|trim/i],
  ['stand', /stand|mount|rig/i],
  ['comments', /note|comment|remark/i],
  ['mic', /mic|microphone|model|capsule/i],
  ['source', /source|instrument|name|desc|label|position|player/i],
];

// Chooses the delimiter from the first 20 lines: tab, else ";" when it outnumbers ",", else ",".
function _tableDelimiter(text) {
  let end = -1;
  for (let k = 0; k < 20; k++) {
    end = text.indexOf('\n', end + 1);
    if (end < 0) { end = text.length; break; }
  }
  let tabs = 0, semis = 0, commas = 0;
  for (let i = 0; i < end; i++) {
    const c = text.charCodeAt(i);
    if (c === 9) tabs++; else if (c === 59) semis++; else if (c === 44) commas++;
  }
  return tabs ? '\t' : semis > commas ? ';' : ',';
}

// A cell as the table import keeps it: trimmed, without the apostrophe that guards a formula.
export function _tableCell(s) {
  const t = s.trim();
  if (t.charCodeAt(0) === 39 && /^'[=@+\-\t]/.test(t)) return t.slice(1);
  return t;
}

// Counts the rows with any content from index i on, by the scanner's quoting rules, without
// building them: what a table holds past the rows that are read.
function _countRowsFrom(t, i, D) {
  let n = 0, inQ = false, cellEmpty = true, content = false;
  for (const len = t.length; i < len; i++) {
    const c = t.charCodeAt(i);
    if (inQ) {
      if (c === 34) {
        if (t.charCodeAt(i + 1) === 34) { cellEmpty = false; content = true; i++; } else inQ = false;
      } else { cellEmpty = false; if (c > 32) content = true; }
    } else if (c === 34 && cellEmpty) inQ = true;
    else if (c === D) cellEmpty = true;
    else if (c === 10) { if (content) n++; content = false; cellEmpty = true; }
    else { cellEmpty = false; if (c > 32) content = true; }
  }
  return content ? n + 1 : n;
}

/**
 * The rows of a table text, each a list of cell texts; blank rows are left out. With maxRows,
 * scanning stops after that many rows and the list's `dropped` member counts the rows with
 * content that follow.
 */
export function _parseTable(text, maxRows = Infinity) {
  let t = text === null || text === undefined ? '' : _text(text);
  if (t.charCodeAt(0) === 0xFEFF) t = t.slice(1);
  if (t.indexOf('\r') >= 0) t = t.replace(/\r\n?/g, '\n');
  const delim = _tableDelimiter(t);
  const rows = [];
  const keep = row => { if (row.some(c => c !== '')) rows.push(row); };
  if (delim === '\t') {
    const lines = t.split('\n');
    let k = 0;
    for (; k < lines.length && rows.length < maxRows; k++) keep(lines[k].split('\t').map(_tableCell));
    let more = 0;
    for (; k < lines.length; k++) if (/\S/.test(lines[k])) more++;
    if (more) rows.dropped = more;
    return rows;
  }
  const D = delim.charCodeAt(0), n = t.length;
  let row = [];
  let i = 0;
  for (;;) {
    // One cell: quoted stretches (only while the cell is still empty) and plain runs.
    let cell = '';
    for (;;) {
      if (cell === '' && t.charCodeAt(i) === 34) {
        i++;
        for (;;) {
          const q = t.indexOf('"', i);
          if (q < 0) { cell += t.slice(i); i = n; break; }
          cell += t.slice(i, q);
          if (t.charCodeAt(q + 1) === 34) { cell += '"'; i = q + 2; continue; }
          i = q + 1;
          break;
        }
        if (cell === '') continue;
      }
      let j = i;
      while (j < n) { const c = t.charCodeAt(j); if (c === D || c === 10) break; j++; }
      cell += t.slice(i, j);
      i = j;
      break;
    }
    row.push(_tableCell(cell));
    if (i >= n) { keep(row); break; }
    if (t.charCodeAt(i) === 10) {
      keep(row);
      row = [];
      if (rows.length >= maxRows) {
        const more = _countRowsFrom(t, i + 1, D);
        if (more) rows.dropped = more;
        return rows;
      }
    }
    i++;
  }
  return rows;
}

export function _tableColumns(cells) {
  const map = {};
  (cells || []).forEach((cell, idx) => {
    const c = _docText(cell).trim();
    if (!c) return;
    for (const [key, re] of _TABLE_COLS) {
      if (!_own(map, key) && re.test(c)) { map[key] = idx; break; }
    }
  });
  return map;
}

const _PLAIN_NUM = /^\d+(?:\.\d+)?$/;

// The number at the start of a cell (sign and decimal part, a decimal comma too), else null.
function _tableLeadNum(cell) {
  const m = /^[-+]?(?:\d+(?:[.,]\d+)?|[.,]\d+)/.exec(_docText(cell).trim());
  return m ? Number(m[0].replace(',', '.')) : null;
}

export function _tableToList(rows) {
  const all = (rows || []).filter(r => Array.isArray(r));
  const kept = all.slice(0, _TABLE_MAX_ROWS);
  const reading = {
    list: { header: { title: '', date: '', venue: '', people: '', format: 'spreadsheet' }, channels: [], extras: '' },
    positions: [],
    dropped: all.length - kept.length + (rows && rows.dropped > 0 ? rows.dropped : 0),
    headed: false,
  };
  let map = null, header = null, data = kept;
  for (let r = 0; r < Math.min(8, kept.length); r++) {
    const m = _tableColumns(kept[r]);
    if (Object.keys(m).length >= 2 && (_own(m, 'source') || _own(m, 'mic'))) { map = m; header = kept[r]; data = kept.slice(r + 1); reading.headed = true; break; }
  }
  if (!map) {
    if (kept.length < 2 && !(kept.length === 1 && kept[0].filter(c => c !== '').length >= 2)) return reading;
    const digits = r => /^\d+$/.test(_docText(r[0]).trim());
    const numbered = kept.filter(digits).length * 2 >= kept.length;
    const keys = numbered ? ['ch', 'source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments']
      : ['source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments'];
    map = {};
    keys.forEach((k, idx) => { map[k] = idx; });
    if (numbered && kept.length > 1 && !digits(kept[0]) && !kept[0].some(c => _PLAIN_NUM.test(_docText(c).trim()))) data = kept.slice(1);
  }
  const cell = (row, key) => (_own(map, key) ? _docText(row[map[key]]).trim() : '');
  // A column whose header names its unit ("Height (ft)", "Depth Onstage (m)", as the channel-list
  // export writes them) holds lengths in that unit: a height in feet even where a bare number
  // would otherwise read as inches, and positions in metres turned into feet.
  const unitOf = key => {
    const h = header && _own(map, key) ? _docText(header[map[key]]) : '';
    return /\bft\b|feet|foot/i.test(h) ? 'ft' : /\(m\b|\bmetres?\b|\bmeters?\b/i.test(h) ? 'm' : '';
  };
  const heightUnit = unitOf('height');
  const inFeet = (v, key) => (v !== null && unitOf(key) === 'm' ? v / _FT_M : v);
  for (const row of data) {
    const source = cell(row, 'source'), mic = cell(row, 'mic');
    if (!source && !mic) continue;
    const chText = cell(row, 'ch').replace(/^(ch|in)\s*/i, '');
    reading.list.channels.push({
      ch: _PLAIN_NUM.test(chText) ? Number(chText) : null,
      source: source || mic,
      mic,
      stand: cell(row, 'stand'),
      preamp: cell(row, 'preamp'),
      fader: '',
      gain: cell(row, 'gain'),
      height: heightUnit && /^\d+(?:[.,]\d+)?$/.test(cell(row, 'height')) ? cell(row, 'height') + (heightUnit === 'm' ? ' m' : "'") : cell(row, 'height'),
      comments: cell(row, 'comments'),
    });
    const left = inFeet(_tableLeadNum(cell(row, 'fromLeft')), 'fromLeft'), right = inFeet(_tableLeadNum(cell(row, 'fromRight')), 'fromRight');
    const depthCell = cell(row, 'depth');
    const depth = inFeet(_tableLeadNum(depthCell), 'depth');
    if (depth !== null && (left !== null || right !== null)) {
      const z = /audience/i.test(depthCell) || depthCell.startsWith('-') ? -Math.abs(depth) : depth;
      reading.positions.push({ fromLeft: left, fromRight: right, z });
    } else {
      reading.positions.push(null);
    }
  }
  return reading;
}

/**
 * The draft of a table text (pure apart from the clock and the live seating the name guess
 * reads): a SessionDraft, or { error } with the message for the user.
 */
export function _tableDraft(text, label) {
  const isPaste = !label || label === 'the pasted rows';
  return _tableRowsDraft(_parseTable(text, _TABLE_MAX_ROWS),
    isPaste ? 'No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.'
      : 'No channel rows found in ' + label + '. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.');
}

/**
 * The draft of a table's rows (each a list of cell texts, with `dropped` counting the rows past
 * the ones given and `unvalued` a workbook's formula cells without a saved value, { count, cells }): a
 * SessionDraft, or { error: emptyMessage } when no channel row is found.
 */
export function _tableRowsDraft(rows, emptyMessage) {
  const reading = _tableToList(rows);
  if (!reading.list.channels.length) return { error: emptyMessage };
  const draft = _docBuildSession(reading.list, null, { keepStand: true });
  if (!draft.mics.length) return { error: 'No channel rows found in that table.' };

  // Draft microphones follow the kept entries one for one, so each row keeps its own position.
  const keptIdx = [];
  reading.list.channels.forEach((e, k) => { if (_docKeptRow(e)) keptIdx.push(k); });
  const W = getStageW();
  let fromSheet = 0;
  draft.mics.forEach((m, i) => {
    const pos = reading.positions[keptIdx[i]];
    if (!pos) return;
    const x = pos.fromLeft !== null ? pos.fromLeft - W / 2 : W / 2 - pos.fromRight;
    if (!Number.isFinite(x) || !Number.isFinite(pos.z)) return;
    Object.assign(m, _docClampMicXZ(x, pos.z));
    m._src = 'plot';
    fromSheet++;
  });

  const front = draft.mics.filter(m => m._src === 'unplaced');
  draft.unplaced = front.map(m => m.name);
  const notes = draft.notes.filter(n => !/ not on the plot — placed in a row at the front: /.test(n));
  const at = draft.notes.findIndex(n => / not on the plot — placed in a row at the front: /.test(n));
  if (front.length) {
    const note = front.length + ' couldn’t be placed from their names — put in a row at the front to drag into place: ' + draft.unplaced.join(', ');
    notes.splice(at < 0 ? notes.length : at, 0, note);
  }
  if (fromSheet) notes.unshift(_plural(fromSheet, 'position') + " taken from the sheet's edge and depth columns.");
  if (reading.dropped > 0) {
    notes.push(_plural(reading.dropped, 'row') + ' after the first ' + _TABLE_MAX_ROWS + ' not read.');
  }
  const unvalued = rows && rows.unvalued && rows.unvalued.count > 0 ? rows.unvalued : null;
  if (unvalued) {
    const shown = unvalued.cells.slice(0, 6), more = unvalued.count - shown.length;
    notes.push('Formula' + (unvalued.count === 1 ? '' : 's') + ' without a saved value, read as empty: ' + shown.join(', ')
      + (more > 0 ? ' and ' + more + ' more' : '') + '. Open the file in a spreadsheet program and save it again to fill '
      + (unvalued.count === 1 ? 'it' : 'them') + ' in.');
  }
  draft.notes = notes;
  return draft;
}
