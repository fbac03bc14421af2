// Spreadsheet tables (CSV, TSV, ".tab", rows pasted from a spreadsheet program, and the sheets of
// workbooks, see docs-sheets.js) read into an input list without any model: the scanner, the
// column recognition and the reading of rows, with the edge and depth columns that the
// channel-list CSV export writes; and the draft a table makes.

import { UNITS, getStageW } from '../01-session/state.js';
import { newChairPlaces } from '../04-ensemble/places.js';
import { RECORD_RANGES, guessedMembers, micMember } from '../model/records.js';
import { SESSION_CAPS } from '../model/session-record.js';
import { textOf } from '../model/text.js';
import { DESK_WORDS, INSTRUMENTATION_MOST, largestInstrumentation, readInstrumentation } from '../model/instrumentation.js';
import { FT_M, lengthText } from '../model/units.js';
import { hasOwn, plural } from '../model/values.js';
import { _docBuildSession, _docClampMicXZ, _docKeptRow } from './docs-draft.js';
import { _docResolveDitto, _docText, _parseFtIn } from './docs-normalise.js';
import { _sketchSectionKey } from './sketch.js';
import { _sectionPartOf } from './docs-names.js';
import { _HEADER_SEARCH_ROWS, _findHeaderRow, _headerCells, _headerEntry, _headerUnit } from './docs-headers.js';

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
// The most a text list may be, in bytes as chosen (characters as pasted), and the most characters
// a cell keeps: an input list is kilobytes, and every cell past the scanner is bounded by this.
export const _TABLE_MOST_BYTES = 32 * 1024 * 1024;
export const _TABLE_CELL_MOST = 2000;
// The most players a part of a librarian's list seats.
export const _PART_MOST_PLAYERS = 40;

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
 * content that follow. `lines` gives the line each row starts on (from 1), as the file numbers it.
 */
export function _parseTable(text, maxRows = Infinity) {
  let t = text === null || text === undefined ? '' : textOf(text);
  if (t.charCodeAt(0) === 0xFEFF) t = t.slice(1);
  if (t.indexOf('\r') >= 0) t = t.replace(/\r\n?/g, '\n');
  const delim = _tableDelimiter(t);
  const rows = [];
  rows.lines = [];
  let line = 1;
  rows.cut = { count: 0, lines: [] };
  // A cell past the most a cell keeps is cut, and the rows say where.
  const bound = c => {
    if (c.length <= _TABLE_CELL_MOST) return c;
    if (rows.cut.count++ < 5) rows.cut.lines.push({ line, chars: c.length });
    return c.slice(0, _TABLE_CELL_MOST);
  };
  const keep = row => { if (row.some(c => c !== '')) { rows.push(row.map(bound)); rows.lines.push(line); } };
  if (delim === '\t') {
    const lines = t.split('\n');
    let k = 0;
    for (; k < lines.length && rows.length < maxRows; k++) { line = k + 1; keep(lines[k].split('\t').map(_tableCell)); }
    let more = 0;
    for (; k < lines.length; k++) if (/\S/.test(lines[k])) more++;
    if (more) rows.dropped = more;
    return rows;
  }
  const D = delim.charCodeAt(0), n = t.length;
  let row = [];
  let i = 0, rowStart = 0;
  // The line after a row that ends at `end`: the line breaks of its quoted cells counted too.
  const nextLine = end => { for (let k = rowStart; k <= end && k < n; k++) if (t.charCodeAt(k) === 10) line++; rowStart = end + 1; };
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
      nextLine(i);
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

const _PLAIN_NUM = /^\d+(?:\.\d+)?$/;

// The words a column of works and their instrumentations is headed with.
const _WORK_HEADS = new Set(['work', 'works', 'piece', 'pieces', 'title', 'composer', 'programme', 'program', 'instrumentation', 'orchestration', 'scoring',
  'werk', 'werke', 'stück', 'titel', 'komponist', 'programm', 'besetzung', 'orchesterbesetzung', 'œuvre', 'oeuvre', 'œuvres', 'titre', 'compositeur',
  'effectif', 'effectifs', 'nomenclature', 'opera', 'brano', 'titolo', 'compositore', 'programma', 'organico', 'strumentazione', 'orchestra']);

// Of each row, the instrumentation one of its cells writes, { at, reading, work } (`work` the
// row's other cells: the piece it is for), else null; a row of the words a column of works is
// headed with, above the first work, is its header and null too, but never a channel (true).
function _instrumentationRows(rows) {
  const out = rows.map((row, at) => {
    for (let c = 0; c < row.length; c++) {
      const reading = readInstrumentation(_docText(row[c]));
      if (!reading) continue;
      const work = row.filter((v, i) => i !== c).map(v => _docText(v).trim()).filter(Boolean).join(' · ').slice(0, _NAME_MOST);
      return { at, reading, work };
    }
    // A line written with commas, split into cells by a comma-separated file.
    const cells = row.map(v => _docText(v).trim()).filter(Boolean);
    const joined = cells.join(', ');
    const reading = cells.length > 1 && joined.length <= INSTRUMENTATION_MOST ? readInstrumentation(joined) : null;
    return reading ? { at, reading, work: '' } : null;
  });
  // A row of one text just above a work without a name is the work's title.
  for (let at = 1; at < out.length; at++) {
    const title = rows[at - 1].map(v => _docText(v).trim()).filter(Boolean);
    if (out[at] && !out[at].work && !out[at - 1] && title.length === 1 && !/^\d/.test(title[0])) {
      out[at].work = title[0].slice(0, _NAME_MOST);
      out[at - 1] = true;
    }
  }
  const firstWork = out.findIndex(Boolean);
  if (firstWork > 0) {
    const heads = rows.slice(0, firstWork).map(r => r.map(v => _docText(v).trim().toLowerCase().replace(/[.:]$/, '')).filter(Boolean));
    const at = heads.findLastIndex(h => h.length && h.every(w => _WORK_HEADS.has(w)));
    if (at >= 0) out[at] = true;
  }
  return out;
}

// The number at the start of a cell (sign and decimal part, a decimal comma too), else null.
function _tableLeadNum(cell) {
  const m = /^[-+]?(?:\d+(?:[.,]\d+)?|[.,]\d+)/.exec(_docText(cell).trim());
  return m ? Number(m[0].replace(',', '.')) : null;
}

// The most a microphone's notes and name hold.
const _NOTES_MOST = micMember('notes').max;
const _NAME_MOST = micMember('name').max;

/** A count as the review writes it: "100,015,000". */
export function _count(n) { return Number(n).toLocaleString('en-US'); }

// A count of players: a whole number at the start of the cell ("16", "16 players"), else null
// (a sign, a fraction or an exponent is no count).
function _wholeCount(text) {
  const t = _docText(text).trim().toLowerCase();
  const m = /^(\d{1,12})(?![\d.,eE])/.exec(t);
  if (!m) return null;
  // A count of desks ("8 Pulte", "6 desks") seats two players a desk.
  const word = t.slice(m[0].length).trim().split(/[\s.,;]+/)[0];
  return Number(m[1]) * (DESK_WORDS.includes(word) ? 2 : 1);
}

// The words a cell says yes or no with, in the header's languages (a phantom column, "Mic?").
const _YES = ['yes', 'y', 'on', 'x', '\u2713', 'ja', 'j', 'oui', 'si', 'sì', 'sí', 'true', '1', '+48', '+48v', '+48 v', '48v', '48 v', '48', 'p48', 'phantom',
  'kyllä', 'tak', 'ano', 'igen'];
const _NO = ['no', 'n', 'off', '-', '–', '—', 'nein', 'non', 'nee', 'false', '0', 'aus', 'ohne', 'sans', 'senza', 'sin',
  'nej', 'nei', 'ei', 'nie', 'ne', 'nem'];

/** A yes or no cell: true, false, or null when it says neither. */
export function _tableYes(text) {
  const t = _docText(text).trim().toLowerCase().replace(/\.$/, '');
  if (_YES.includes(t)) return true;
  if (_NO.includes(t)) return false;
  return null;
}

// The words before a channel's number ("Ch 8", "Kanal 3", "Voie 12", "#4").
const _CH_WORD = /^(?:ch|chan|channel|in|inp|input|kanal|kan|voie|canal|canale|kanaal|nr|no|n°|nº|#)\.?\s*(?=\d|l\s*[/&+-]\s*r\b)/i;
// The words that join two channels, in the header languages: a sign, or a word between spaces
// (so that "1e308" is no "1 e 308").
const _CH_JOIN = '(?:\\s*(?:\\/|&|\\+|,)\\s*|\\s+(?:and|und|et|e|y|en)\\s+)';
// The channels a list may name: whole numbers from 1 to the record's highest.
const _CH_MOST = RECORD_RANGES.channel[1];
const _chInRange = n => Number.isSafeInteger(n) && n >= 1 && n <= _CH_MOST;
// The most channels one cell names as a range.
const _CH_RANGE_MOST = 64;

/**
 * The channels a cell names: { chans, side } where `side` is true for "L/R", whose left takes
 * the base channel it is written with ("5 L/R"), else `base`; null when the cell names none
 * ("5a", a word). "1-2", "1–2" a range; "1/2", "7 & 8" two channels.
 */
export function _tableChannels(text, base) {
  const t = _docText(text).trim().replace(_CH_WORD, '');
  if (t.length > 40) return null;
  let m = /^0*(\d{1,6})$/.exec(t);
  if (m) return _chInRange(Number(m[1])) ? { chans: [Number(m[1])], side: false } : null;
  m = /^0*(\d{1,6})\s*[-–—]\s*0*(\d{1,6})$/.exec(t);
  if (m) {
    const a = Number(m[1]), b = Number(m[2]);
    if (_chInRange(a) && _chInRange(b) && b > a && b - a < _CH_RANGE_MOST) return { chans: Array.from({ length: b - a + 1 }, (_, k) => a + k), side: false };
    return null;
  }
  m = new RegExp('^0*(\\d{1,6})' + _CH_JOIN + '0*(\\d{1,6})$', 'i').exec(t);
  if (m) return m[1] === m[2] || !_chInRange(Number(m[1])) || !_chInRange(Number(m[2])) ? null : { chans: [Number(m[1]), Number(m[2])], side: false };
  // A pair written with its sides: "13 L / 14 R", "13L/14R".
  m = /^0*(\d{1,6})\s*l\s*[/&+,]\s*0*(\d{1,6})\s*r$/i.exec(t);
  if (m) return m[1] === m[2] || !_chInRange(Number(m[1])) || !_chInRange(Number(m[2])) ? null : { chans: [Number(m[1]), Number(m[2])], side: true };
  m = /^(?:0*(\d+)\s*)?(?:l\s*[/&+-]\s*r|links\s*\/\s*rechts|g\s*\/\s*d|sx\s*\/\s*dx|i\s*\/\s*d)$/i.exec(t);
  if (m) {
    const a = m[1] !== undefined ? Number(m[1]) : base;
    return _chInRange(a) && _chInRange(a + 1) ? { chans: [a, a + 1], side: true, based: m[1] === undefined } : null;
  }
  // What names inputs, not channels: the channels are left to be numbered, marked, and asked.
  // A stage-box socket ("SB1-01", "Box 2.05").
  m = /^(?:sb|stage\s*box|stagebox|box|sr)\s*\d{1,3}\s*[-./:]\s*\d{1,3}$/i.exec(t);
  if (m) return { chans: [null], side: false, inputs: [t], socket: true };
  // A stereo input ("ST 1"): the two sides of a pair.
  m = /^st(?:ereo)?\s*\.?\s*(\d{1,3})$/i.exec(t);
  if (m) return { chans: [null, null], side: true, inputs: [t + ' L', t + ' R'], stereo: true };
  // A pair on the sockets of one input ("1a/1b").
  m = /^0*(\d{1,6})\s*a\s*[/&+,]\s*0*(\d{1,6})\s*b$/i.exec(t);
  if (m && m[1] === m[2]) return { chans: [null, null], side: true, inputs: [m[1] + 'a', m[1] + 'b'] };
  return null;
}

// What a second channel column's heading calls the two channels of a row: "L" and "R" for a left
// and right ("Ch L", "Kanal rechts"), else 1 and 2.
function _sideNames(head) {
  return /\b(l|r|left|right|links|rechts|gauche|droite|sinistra|destra|izquierda|derecha)\b/i.test(_docText(head)) ? [' L', ' R'] : [' 1', ' 2'];
}

const _BARE_LENGTH = /^\d+(?:[.,]\d+)?$/;

// A height cell with its unit in brackets ("2.5 (m)") as a length written with its unit.
function _heightCell(text) {
  return _docText(text).trim().replace(/\s*[([]\s*(m|cm|ft|in)\.?\s*[)\]]$/i, ' $1');
}

// The unit a length cell names ("2,5 m", "250 cm", "8' 6\"", "30 in"); '' for a bare number.
function _cellUnit(text) {
  if (/\d\s*cm$/i.test(text)) return 'cm';
  if (/\d\s*m$/i.test(text)) return 'm';
  if (/\d\s*('|′|ft|feet)|\d'\s*\d/i.test(text)) return 'ft';
  if (/\d\s*("|″|in|inch(es)?)$/i.test(text)) return 'in';
  return '';
}

// A length cell as the draft reads it: a bare number takes the column's unit.
function _lengthIn(text, unit) {
  if (!unit || !_BARE_LENGTH.test(text)) return text;
  return text + { m: ' m', cm: ' cm', ft: "'", in: '"' }[unit];
}

// The unit a length cell is written in: its own ("3,60 m", "12'6\"") or the column's.
function _lengthUnit(text, unit) {
  if (/\d\s*(m|cm)$/i.test(text)) return 'm';
  if (/\d\s*('|"|′|″|ft|feet|in|inch(es)?)\s*$|\d'\s*\d/i.test(text)) return 'ft';
  return unit === 'm' || unit === 'cm' ? 'm' : unit ? 'ft' : '';
}

// The columns `map` names (key → column) with the user's choices (`chosen`: column → key, or ''
// for none) in their place: a column chosen for a key takes it from any other.
function _mappedColumns(map, chosen) {
  const out = Object.assign({}, map);
  for (const [col, key] of Object.entries(chosen || {})) {
    const c = Number(col);
    for (const k of Object.keys(out)) if (out[k] === c || (key && k === key)) delete out[k];
    if (key) out[key] = c;
  }
  return out;
}

/**
 * The reading of a table's rows (see TableReading) and what the review says of them:
 *   header    the index of the header row in the rows read (-1: none), and `lines` the line or
 *             row of the file each row was read from
 *   columns   each column of the header: { at, head, key, field } (key null: not read into a
 *             field, its cells kept in the notes)
 *   units     "m" or "ft": what the list's lengths were written in ('' when it gives none)
 *   parts     a librarian's parts: [{ label, players }], when the table counts players
 * options: `header` the row to take as the header (-1: none), `map` { column: key or '' } the
 * columns the user mapped (''= kept in the notes).
 */
export function _tableToList(rows, options = {}) {
  const all = (rows || []).filter(r => Array.isArray(r));
  const kept = all.slice(0, _TABLE_MAX_ROWS);
  const lineOf = k => (rows && Array.isArray(rows.lines) && rows.lines[k] > 0 ? rows.lines[k] : k + 1);
  const reading = {
    list: { header: { title: '', date: '', venue: '', people: '', format: 'spreadsheet' }, channels: [], extras: '' },
    positions: [],
    dropped: all.length - kept.length + (rows && rows.dropped > 0 ? rows.dropped : 0),
    headed: false,
    header: -1,
    lines: kept.map((_, k) => lineOf(k)),
    columns: [],
    units: '',
    parts: [],
    unmiked: [],
    based: [],
    inputs: [],
    refused: [],
  };
  // The rows that write an orchestra's instrumentation are read as its players, not as channels;
  // a concert of several works is seated for the most each part needs.
  const works = _instrumentationRows(kept);
  reading.works = works.filter(w => w && w !== true).map(w => Object.assign(w, { line: lineOf(w.at) }));
  if (reading.works.length) reading.parts = largestInstrumentation(reading.works.map(w => w.reading));
  let map = null, header = null, data = kept, first = 0, named = [];
  const at = options.header !== undefined ? options.header : _findHeaderRow(kept);
  if (at >= 0 && at < kept.length) {
    header = kept[at];
    const found = _headerCells(header);
    map = _mappedColumns(found.map, options.map);
    named = header.map((_, c) => {
      if (found.cells[c] && _headerEntry(found.cells[c].key).derived && !hasOwn(options.map || {}, c)) return found.cells[c];
      const key = Object.keys(map).find(k => map[k] === c);
      if (!key) return null;
      return found.cells[c] && found.cells[c].key === key ? found.cells[c] : { key, langs: [] };
    });
    data = kept.slice(at + 1);
    first = at + 1;
    // A row of one text above the header (a title merged across the columns) is the list's title.
    const title = kept.slice(0, at).map(r => [...new Set(r.map(c => _docText(c).trim()).filter(Boolean))]).find(t => t.length === 1);
    if (title) reading.list.header.title = title[0];
    reading.headed = true;
    reading.header = at;
    reading.columns = header.map((h, c) => {
      const key = named[c] ? named[c].key : null;
      const entry = key ? _headerEntry(key) : null;
      return { at: c, head: _docText(h).trim(), key, field: entry ? entry.field : '', derived: !!(entry && entry.derived) };
    });
  }
  if (!map) {
    if (options.header === undefined && kept.length < 2 && !(kept.length === 1 && kept[0].filter(c => c !== '').length >= 2)) return reading;
    const digits = r => /^\d+$/.test(_docText(r[0]).trim());
    const numbered = kept.filter(digits).length * 2 >= kept.length;
    const keys = numbered ? ['ch', 'source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments']
      : ['source', 'mic', 'stand', 'preamp', 'gain', 'height', 'comments'];
    map = {};
    keys.forEach((k, idx) => { map[k] = idx; });
    if (options.header === undefined && numbered && kept.length > 1 && !digits(kept[0]) && !kept[0].some(c => _PLAIN_NUM.test(_docText(c).trim()))) {
      data = kept.slice(1);
      first = 1;
    }
  }
  if (!header) {
    // Without a header the columns are read by their place; the others, and those the user
    // mapped, as with a header.
    const filled = new Set();
    for (const row of data) row.forEach((c, i) => { if (_docText(c).trim() !== '') filled.add(i); });
    map = _mappedColumns(map, options.map);
    reading.columns = Array.from(filled).sort((a, b) => a - b).map(c => {
      const key = Object.keys(map).find(k => map[k] === c) || null;
      const entry = key ? _headerEntry(key) : null;
      return { at: c, head: 'column ' + (c + 1), key, field: entry ? entry.field : '', derived: false };
    });
  }
  const cell = (row, key) => (hasOwn(map, key) ? _docText(row[map[key]]).trim() : '');
  // A row with a channel of its own is a channel, whatever its notes list ("Fl, Ob, Cl – Hn").
  if (header && hasOwn(map, 'ch')) {
    works.forEach((w, k) => { if (w && k > at && _tableChannels(cell(kept[k], 'ch'), 1)) works[k] = null; });
    reading.works = reading.works.filter(w => works[w.at]);
    reading.parts = reading.works.length ? largestInstrumentation(reading.works.map(w => w.reading)) : [];
  }
  // A column whose header names its unit ("Height (ft)", "Höhe (cm)", "Depth Onstage (m)", as the
  // channel-list export writes them) holds lengths in that unit; a header in a language whose
  // lists are written in metres ("Höhe", "Hauteur") holds metres when it names none.
  const unitOf = key => {
    if (!header || !hasOwn(map, key)) return '';
    const said = _headerUnit(header[map[key]]);
    if (said) return said;
    const langs = named[map[key]] ? named[map[key]].langs : [];
    return langs.length && !langs.includes('en') ? 'm' : '';
  };
  // A bare height takes the unit the list writes its lengths in: the height's header, another
  // length column's header, the height cells that name one; else it is assumed (the header's
  // language, the plan's units), and each such height is marked and asked.
  const spoken = key => (header && hasOwn(map, key) ? _headerUnit(header[map[key]]) : '');
  const written = { m: 0, cm: 0, ft: 0, in: 0 };
  if (hasOwn(map, 'height')) for (const row of data) { const u = _cellUnit(_heightCell(row[map.height])); if (u) written[u]++; }
  const mostWritten = Object.keys(written).reduce((a, b) => (written[b] > written[a] ? b : a));
  let heightUnit = spoken('height') || ['depth', 'fromLeft', 'fromRight'].map(spoken).find(Boolean) || (written[mostWritten] ? mostWritten : '');
  reading.heightAssumed = '';
  if (!heightUnit) {
    heightUnit = unitOf('height') || (UNITS === 'm' ? 'm' : '');
    reading.heightAssumed = heightUnit === 'm' ? 'metres' : 'feet (a number above 30 as inches)';
  }
  const toFeet = { m: 1 / FT_M, cm: 0.01 / FT_M, in: 1 / 12 };
  const inFeet = (v, key) => (v !== null && toFeet[unitOf(key)] ? v * toFeet[unitOf(key)] : v);
  const units = { m: 0, ft: 0 };
  const tally = u => { if (u) units[u]++; };
  // The columns read into no field: kept in each row's notes under their heading.
  const notesOf = reading.columns.filter(c => !c.key && c.head);
  let lastCh = 0;
  data.forEach((row, k) => {
    if (works[first + k]) return;
    const line = lineOf(first + k);
    const source = cell(row, 'source'), mic = cell(row, 'mic');
    if (!source && !mic) return;
    let whole = source || mic;
    if (whole.length > _NAME_MOST) {
      reading.refused.push({ line, name: whole.slice(0, 40) + '…', what: 'the name is ' + _count(whole.length) + (whole.length >= _TABLE_CELL_MOST ? ' or more' : '') + ' characters long: cut to its first ' + _NAME_MOST });
      whole = whole.slice(0, _NAME_MOST);
    }
    if (hasOwn(map, 'players')) {
      const said = cell(row, 'players'), players = _wholeCount(said);
      if (players > 0) reading.parts.push({ label: whole, players });
      else if (said && players === null) reading.refused.push({ line, name: whole, what: 'players "' + said + '" is not a whole number: no chairs' });
    }
    if (hasOwn(map, 'wanted') && _tableYes(cell(row, 'wanted')) !== true) { reading.unmiked.push(whole); return; }
    const second = hasOwn(map, 'ch2') ? _tableChannels(cell(row, 'ch2'), 0) : null;
    // A row whose first channel column is empty takes its second's channel.
    const said = _tableChannels(cell(row, 'ch'), lastCh + 1) || (second && second.chans.length === 1 && !cell(row, 'ch') ? second : null);
    let chans = said ? said.chans.slice() : [null];
    let sides = said && said.chans.length === 2 ? [' L', ' R'] : null;
    if (said && said.based) reading.based.push({ line, text: cell(row, 'ch'), chans });
    if (said && said.inputs) reading.inputs.push({ line, text: cell(row, 'ch') });
    if (second && second !== said && second.chans.length === 1 && said && said.chans.length === 1) {
      chans.push(second.chans[0]);
      sides = _sideNames(header[map.ch2]);
    }
    if (chans.length > 2) sides = chans.map((_, i) => ' ' + (i + 1));
    // A name that says it is a pair ("Tree L/R") is named by each of its channels.
    const name = sides ? whole.replace(/\s*\(?\b(?:L\s*\/\s*R|L\s*\+\s*R)\)?$/i, '') || whole : whole;
    for (const c of chans) if (c > lastCh) lastCh = c;
    const height = _heightCell(cell(row, 'height'));
    tally(height ? _lengthUnit(height, heightUnit) : '');
    const guessed = [];
    if (reading.heightAssumed && _BARE_LENGTH.test(height)) guessed.push('height');
    if (said && said.based) guessed.push('ch');
    const comments = [cell(row, 'comments')];
    // The other columns, as many as a microphone's notes hold.
    let room = _NOTES_MOST - comments[0].length;
    for (let i = 0; i < notesOf.length && room > 0; i++) {
      const v = _docText(row[notesOf[i].at]).trim();
      if (!v) continue;
      comments.push(notesOf[i].head + ': ' + v);
      room -= comments[comments.length - 1].length + 3;
    }
    const phantomText = cell(row, 'phantom');
    const phantom = phantomText ? _tableYes(phantomText) : null;
    if (phantomText && phantom === null) {
      comments.push((header ? _docText(header[map.phantom]).trim() : '+48 V') + ': ' + phantomText);
      reading.refused.push({ line, name, what: '+48 V "' + phantomText + '" is neither yes nor no: kept in the notes' });
    }
    const group = chans.length > 1 ? reading.list.channels.length : null;
    const left = inFeet(_tableLeadNum(cell(row, 'fromLeft')), 'fromLeft'), right = inFeet(_tableLeadNum(cell(row, 'fromRight')), 'fromRight');
    const depthCell = cell(row, 'depth');
    const depth = inFeet(_tableLeadNum(depthCell), 'depth');
    if (depth !== null && (left !== null || right !== null)) tally(unitOf('depth') === 'm' || unitOf('depth') === 'cm' ? 'm' : unitOf('depth') ? 'ft' : '');
    chans.forEach((ch, i) => {
      reading.list.channels.push({
        ch,
        source: sides ? name + sides[i] : name,
        mic,
        stand: cell(row, 'stand'),
        preamp: cell(row, 'preamp'),
        fader: '',
        gain: cell(row, 'gain'),
        height: _lengthIn(height, heightUnit),
        comments: comments.filter(Boolean).join(' · '),
        input: cell(row, 'input') || (said && said.inputs ? said.inputs[i] : ''),
        phantom,
        // The pattern the export writes for a microphone that takes its model's is the model's.
        pattern: / \(from the model\)$/.test(cell(row, 'pattern')) ? '' : cell(row, 'pattern'),
        pad: _tableLeadNum(cell(row, 'pad').replace(/^[-−–]\s*/, '')),
        hpf: _tableLeadNum(cell(row, 'hpf')),
        aim: _tableLeadNum(cell(row, 'aim')),
        tilt: _tableLeadNum(cell(row, 'tilt')),
        _line: line,
        _group: group,
        _chText: said ? '' : cell(row, 'ch'),
        _guessed: guessed,
      });
      if (depth !== null && (left !== null || right !== null)) {
        const z = /audience/i.test(depthCell) || depthCell.startsWith('-') ? -Math.abs(depth) : depth;
        reading.positions.push({ fromLeft: left, fromRight: right, z });
      } else {
        reading.positions.push(null);
      }
    });
  });
  reading.units = units.m > units.ft ? 'm' : units.ft > 0 ? 'ft' : '';
  return reading;
}

/**
 * The draft of a table text (pure apart from the clock and the live seating the name guess
 * reads): a SessionDraft, or { error } with the message for the user.
 */
export function _tableDraft(text, label, options) {
  return _tableRowsDraft(_parseTable(text, _TABLE_MAX_ROWS), _tableEmptyText(label), options);
}

/** What a table without channel rows says, by where it came from: pasted rows, or a file's `label`. */
export function _tableEmptyText(label) {
  const isPaste = !label || label === 'the pasted rows';
  return isPaste ? 'No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.'
    : 'No channel rows found in ' + label + '. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.';
}

/**
 * The draft of a table's rows (each a list of cell texts, with `dropped` counting the rows past
 * the ones given and `unvalued` a workbook's formula cells without a saved value, { count, cells }): a
 * SessionDraft, or { error: emptyMessage } when no channel row is found.
 */
export function _tableRowsDraft(rows, emptyMessage, options = {}) {
  const reading = _tableToList(rows, options);
  // An instrumentation without channels is a draft of players alone.
  const works = reading.works.length > 0;
  if (!reading.list.channels.length && !works) return { error: emptyMessage };
  const draft = _docBuildSession(reading.list, null, { keepStand: true });
  if (!draft.mics.length && !works) return { error: 'No channel rows found in that table.' };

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
  if (fromSheet) notes.unshift(plural(fromSheet, 'position') + " taken from the sheet's edge and depth columns.");
  const cut = rows && rows.cut && rows.cut.count > 0 ? rows.cut : null;
  if (cut) {
    notes.push(plural(cut.count, 'cell') + ' longer than ' + _count(_TABLE_CELL_MOST) + ' characters cut to their first ' + _count(_TABLE_CELL_MOST) + ': '
      + cut.lines.map(c => 'line ' + c.line + ' (' + _count(c.chars) + ' characters)').join(', ') + (cut.count > cut.lines.length ? ', …' : '') + '.');
  }
  if (reading.dropped > 0) {
    notes.push(plural(reading.dropped, 'row') + ' after the first ' + _TABLE_MAX_ROWS + ' not read.');
  }
  const unvalued = rows && rows.unvalued && rows.unvalued.count > 0 ? rows.unvalued : null;
  if (unvalued) {
    const shown = unvalued.cells.slice(0, 6), more = unvalued.count - shown.length;
    notes.push('Formula' + (unvalued.count === 1 ? '' : 's') + ' without a saved value, read as empty: ' + shown.join(', ')
      + (more > 0 ? ' and ' + more + ' more' : '') + '. Open the file in a spreadsheet program and save it again to fill '
      + (unvalued.count === 1 ? 'it' : 'them') + ' in.');
  }
  _tableRowNotes(draft, reading, keptIdx, rows && rows.lineWord === 'row' ? 'row' : 'line', notes);
  draft.notes = notes;
  return draft;
}

// The members of the rows' microphones that the documents' draft does not read (the stage box,
// +48 V, pattern, pad, high-pass, aim and tilt), their stereo pairs, the channels two rows claim,
// what the review offers (the header row, the columns, the units, the players) and what it says of
// them, added to `notes`.
function _tableRowNotes(draft, reading, keptIdx, word, notes) {
  const entries = reading.list.channels;
  const metric = reading.units === 'm';
  const groups = new Map();
  let bare = 0;
  // The heights as the draft read them, a ditto mark ("//") as the height above.
  const heights = _docResolveDitto(entries).map(e => e.height);
  draft.mics.forEach((m, i) => {
    const e = entries[keptIdx[i]], height = heights[keptIdx[i]];
    if (e.input) m.input = e.input;
    if (typeof e.phantom === 'boolean') m.phantom = e.phantom;
    if (e.pattern) m.pattern = e.pattern;
    for (const k of ['pad', 'hpf', 'aim', 'tilt']) if (e[k] !== null && e[k] !== undefined) m[k] = e[k];
    m._line = e._line;
    const guessed = new Set(e._guessed);
    if (guessed.has('height')) bare++;
    if (e.ch === null) guessed.add('ch');
    if (_parseFtIn(height) === null) guessed.add('height');
    if (guessed.size) m.guessed = [...guessed].join(' ');
    if (e._chText) notes.push('Channel "' + e._chText + '" of ' + m.name + ' (' + word + ' ' + e._line + ') names no channel: numbered ' + m.ch + ' by its place in the list.');
    if (e._group !== null) {
      if (!groups.has(e._group)) groups.set(e._group, []);
      groups.get(e._group).push(m.id);
    }
    // A height is held as read, or said: one that could not be read, or one past the range.
    const said = _docText(height).trim();
    if (!said) return;
    const ft = _parseFtIn(said);
    const where = m.name + ' (' + word + ' ' + e._line + ')';
    const len = v => lengthText(v, { metric, of: 'height' });
    if (ft === null) notes.push('Height "' + said + '" of ' + where + ' not read: set to ' + len(m.height) + ' by its stand.');
    else if (Math.abs(ft - m.height) > 0.01) notes.push('Height ' + len(ft) + ' of ' + where + ' is past what a stand reaches: held at ' + len(m.height) + '.');
  });
  draft.pairs = Array.from(groups.values()).filter(g => g.length === 2);
  const byCh = new Map();
  for (const m of draft.mics) {
    if (!byCh.has(m.ch)) byCh.set(m.ch, []);
    byCh.get(m.ch).push(m);
  }
  const clashes = [];
  for (const [ch, ms] of byCh) {
    if (ms.length < 2) continue;
    for (const m of ms) m._clash = true;
    clashes.push(ch);
    notes.unshift('Channel ' + ch + ' is claimed by ' + ms.length + ' rows: ' + ms.map(m => m.name + ' (' + word + ' ' + m._line + ')').join(', ')
      + '. ' + (ms.length === 2 ? 'Both are' : 'All ' + ms.length + ' are') + ' kept on channel ' + ch + '; give ' + (ms.length === 2 ? 'one' : 'all but one') + ' another channel before the session.');
  }
  for (const b of reading.inputs) {
    notes.push('"' + b.text + '" on ' + word + ' ' + b.line + ' names ' + (/^st/i.test(b.text) ? 'a stereo input' : 'the inputs it is patched to')
      + ', not channels: kept as the input; the channels numbered by their place in the list (marked ≈).');
  }
  for (const b of reading.based) {
    notes.push('"' + b.text + '" on ' + word + ' ' + b.line + ' read as channels ' + b.chans.join(' and ') + ', the next after the channels above.');
  }
  for (const w of reading.works) {
    const where = word + ' ' + w.line + (w.work ? ', ' + w.work : '');
    const players = w.reading.parts.reduce((n, p) => n + p.players, 0);
    notes.push('Instrumentation read (' + where + '): ' + w.reading.parts.map(p => p.players + ' ' + p.label + (p.guessed ? ' ≈' : '')).join(', ')
      + ', ' + plural(players, 'player') + '.');
    for (const u of w.reading.unread) notes.push('Could not read “' + u.text + '” in the ' + u.where + ' (' + where + '): no chairs for it.');
  }
  if (reading.works.length > 1) notes.push('Seated for the ' + reading.works.length + ' works together: each part with the most players any of them needs.');
  if (reading.unmiked.length) notes.push(plural(reading.unmiked.length, 'part') + ' without a microphone (its "Mic?" says no): ' + reading.unmiked.join(', ') + '.');
  for (const r of reading.refused) notes.push(r.name + ' (' + word + ' ' + r.line + '): ' + r.what + '.');
  draft.asks = _tableAsks(draft.mics, reading, bare);
  const shown = Math.min(reading.lines.length, _HEADER_SEARCH_ROWS);
  draft.table = {
    word,
    header: reading.header,
    line: reading.header >= 0 ? reading.lines[reading.header] : 0,
    rows: reading.lines.slice(0, shown),
    columns: reading.columns,
    units: reading.units,
    parts: reading.parts,
    works: reading.works.length,
    clashes,
  };
}

// What the review asks before the table is imported: each kind of value the reading did not take
// from a cell, as { key, text }; Import waits until each is confirmed.
function _tableAsks(list, reading, bare) {
  const asks = [];
  const guessed = reading.parts.filter(p => p.guessed);
  if (guessed.length) {
    asks.push({ key: 'strings', text: 'The strings are named without their counts: seated as ' + guessed.map(p => p.players + ' ' + p.label).join(', ')
      + ', a guess (marked ≈).' });
  }
  if (reading.header < 0 && list.length) {
    asks.push({ key: 'columns', text: 'No header row was found: the columns are read by their place. Choose the header row or each column’s field above, or confirm the columns as they are read.' });
  }
  const count = key => list.filter(m => guessedMembers(m).includes(key)).length;
  const chs = count('ch');
  if (chs) asks.push({ key: 'ch', text: plural(chs, 'channel') + ' numbered by its place in the list, not read from a cell (marked ≈).' });
  if (bare) asks.push({ key: 'unit', text: plural(bare, 'height') + ' written without a unit, and no unit anywhere in the list: read as ' + reading.heightAssumed + ' (marked ≈).' });
  const byStand = count('height') - bare;
  if (byStand) asks.push({ key: 'height', text: plural(byStand, 'height') + ' not given or not read: set by the stand (marked ≈).' });
  return asks;
}

/** How many of a librarian's parts' players are seated: { listed, seated } (see _partsChairs). */
export function _partsSeated(parts) {
  let listed = 0, seated = 0;
  for (const p of parts) {
    listed += p.players;
    seated += Math.max(0, Math.min(_PART_MOST_PLAYERS, p.players, SESSION_CAPS.instruments - seated));
  }
  return { listed, seated };
}

/**
 * The chairs of a librarian's parts ([{ label, players }]) on a stage of `stage` ({ w, d } ft):
 * one chair a player, at most 40 a part and as many in all as a session holds, each part placed by the seating's rules for new chairs
 * (beside its own section's chairs, a new section in rows behind the others).
 */
export function _partsChairs(parts, stage) {
  const chairs = [];
  parts.forEach((p, i) => {
    const section = p.section || _sketchSectionKey(_sectionPartOf(_docText(p.label).toLowerCase().trim()) || p.label);
    const n = Math.min(_PART_MOST_PLAYERS, p.players, SESSION_CAPS.instruments - chairs.length);
    if (n <= 0) return;
    const places = newChairPlaces(chairs, p.label, section, n, stage);
    places.forEach((at, k) => chairs.push(Object.assign({ id: 'doc_p' + i + '_' + k, label: p.label, section }, at)));
  });
  return chairs;
}
