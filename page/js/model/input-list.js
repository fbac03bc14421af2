// The input list of a session record as its exports write it: what the cells read besides each
// microphone (channelContext), the channel table that the CSV, the .xlsx and the recording
// sessions' tracks all read (channelTable), and the CSV and plain-text lists made from them. The
// columns themselves are the column table's (channels.js).

import { channelCells, channelColumns, channelHead } from './channels.js';
import { delayTiming, micDelayOf } from './delays.js';
import { DEFAULT_STAGE, sortByChannel } from './records.js';

/**
 * What the input list's cells read besides their microphone (`at`, see channels.js), for the
 * session record `session` with the time alignment's reference `ref` (delayRefPoint, or null).
 * `opts` may give the sample rate (`rate`, the session's recording format's unless given), the
 * units (`metric`, the session's unless given: metres when its units are "m"), the room (`studio`,
 * the session's unless given), the wording of a position
 * (`place`, which only the plain text reads) and the optional columns turned on (`shown`). The
 * context keeps `ref`, the reference it was made with.
 */
export function channelContext(session, ref, opts = {}) {
  const timing = delayTiming(session);
  if (opts.rate !== undefined) timing.rate = opts.rate;
  const rate = timing.rate;
  const stage = session.stage || DEFAULT_STAGE;
  // A row's delay columns (the ms and the samples) read one figure: the last microphone's is kept.
  let last = null, lastDelay = null;
  const delay = m => {
    if (m !== last) { lastDelay = micDelayOf(m, ref, timing); last = m; }
    return lastDelay;
  };
  return {
    delay: ref ? delay : () => null,
    ref: ref || null,
    hasRef: !!ref,
    half: stage.w / 2,
    rate,
    metric: opts.metric === undefined ? session.units === 'm' : !!opts.metric,
    studio: opts.studio === undefined ? session.venue === 'studio' : opts.studio,
    place: opts.place,
    shown: opts.shown,
  };
}

/**
 * The channel list as a table, from the input list's columns (channels.js): the header, one row
 * per microphone of `list` in channel order, and for each column how a number in it is written:
 * `decimals` (absent: as the number is) and, for the depth, the word the CSV puts after a number
 * below 0 (`below`) and what that means (`belowNote`). A cell is a number or a text; the CSV and
 * the .xlsx export write the same table. `at` is what the cells read (channelContext); lengths
 * are in its units, rounded as a person writes them, and the headings name the unit. Each column carries its id, `mics` holds the microphone of each row and
 * `ref` is the reference the table was made with.
 */
export function channelTable(list, at) {
  const columns = channelColumns('sheet', at.shown).map(col => Object.assign({ id: col.id, head: channelHead(col, 'sheet', at) },
    typeof col.sheet === 'function' ? col.sheet(at) : col.sheet));
  const sorted = sortByChannel(list, 999);
  const rows = sorted.map(m => channelCells(m, 'sheet', at).map(c => c.text));
  return { head: columns.map(c => c.head), columns, rows, mics: sorted, ref: at.ref };
}

const _CSV_PLAIN_NUMBER = /^-?\d+(\.\d+)?$/;

// A text with a leading "'" where a spreadsheet would read a formula.
function _csvGuard(s) {
  const c = s.charAt(0);
  if (c === '=' || c === '@' || c === '+' || c === '\t' || c === '\r' || (c === '-' && !_CSV_PLAIN_NUMBER.test(s))) return "'" + s;
  return s;
}

// A text export's text without the control characters a text file should not hold (NUL and the
// other C0 controls but tab and line breaks, which the writers place themselves): a reader of the
// file may stop at a NUL or show garbage.
const _TEXT_CONTROLS = /(?![\t\n\r\x80-\x9F])\p{Cc}/gu;
export function _exportText(s) {
  return String(s).replace(_TEXT_CONTROLS, '');
}

// One CSV cell: text form without controls, guarded, then quoted.
function _csvCell(v) {
  const s = _csvGuard(v === undefined || v === null ? '' : _exportText(v));
  return '"' + s.replace(/"/g, '""') + '"';
}

/**
 * A number of the channel table as the CSV writes it (see channelTable): the figure alone, so that
 * a number column holds numbers only (a depth on the audience side is negative, as its heading
 * says); a text as it is.
 */
export function _channelCellText(v, column) {
  if (typeof v !== 'number') return v;
  return column.decimals === undefined ? String(v) : v.toFixed(column.decimals);
}

/** The CSV text of a channel table. */
export function channelTableCsv(table) {
  const lines = [table.head.join(',')];
  for (const r of table.rows) lines.push(r.map((v, i) => _csvCell(_channelCellText(v, table.columns[i]))).join(','));
  return lines.join('\n') + '\n';
}

// Pads to a width with blanks; never cuts.
function _padTo(s, n) {
  s = String(s);
  return s.length >= n ? s : s + ' '.repeat(n - s.length);
}

// Where the plain text puts a column (see _channelText): its line, and on the first line its
// width; a column not named here goes on the line of details.
const _TEXT_LAYOUT = {
  ch: { line: 0, width: 4 },
  name: { line: 0, width: 24 },
  model: { line: 0, width: 20 },
  position: { line: 2 },
  notes: { line: 2 },
};
const _TEXT_DETAILS = { line: 1 };

/**
 * The plain-text channel list of microphones `list`, titled with the session's name `name`: a
 * head, then per microphone its lines and an empty line. The first line gives its columns padded
 * to their widths, each after its heading where it has one ("CH 3  "); the others are indented
 * and give each cell after its heading ("Gain: 0dB"), a cell without a heading only when it holds
 * a value, and are left out when they give nothing. The columns are those of the text in the
 * column table, in its order; _TEXT_LAYOUT says on which line. `at` is what the cells read
 * (channelContext, with the wording of a position).
 */
export function channelText(list, at, name) {
  const cols = channelColumns('text', at.shown);
  const heads = cols.map(col => channelHead(col, 'text'));
  const looks = cols.map(col => _TEXT_LAYOUT[col.id] || _TEXT_DETAILS);
  const count = Math.max(0, ...looks.map(l => l.line)) + 1;
  const lines = ['INPUT LIST — ' + (name || 'Untitled Session'), '─'.repeat(60), ''];
  for (const m of sortByChannel(list, 999)) {
    const parts = Array.from({ length: count }, () => []);
    channelCells(m, 'text', at).forEach((cell, i) => {
      const look = looks[i], head = heads[i];
      if (look.line === 0) parts[0].push((head ? head + ' ' : '') + _padTo(cell.text, look.width || 0));
      else if (head) parts[look.line].push(head + ': ' + cell.text);
      else if (cell.value !== null) parts[look.line].push(cell.text);
    });
    lines.push(parts[0].join(' '));
    for (let l = 1; l < count; l++) if (parts[l].length) lines.push('       ' + parts[l].join(' | '));
    lines.push('');
  }
  return lines.map(l => _exportText(l) + '\n').join('');
}
