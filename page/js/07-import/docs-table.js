// The table import of the documents tab: a pasted table, a CSV or a workbook (its sheet chosen
// above the review) read into the pending draft and listed for review, without any model; a
// table that cannot be read empties the review and says why.

import { native } from '../00-base/env.js';
import { reportFault } from '../00-base/faults.js';
import { toast } from '../00-base/toasts.js';
import { UNITS, getStageD, getStageW } from '../01-session/state.js';
import { showDone, showError } from '../06-ai/status.js';
import { escHtml } from '../model/text.js';
import { plural } from '../model/values.js';
import { _openDocsTab } from './dialog.js';
import { _docText } from './docs-normalise.js';
import { _docsGen, _enableDocImport, _renderDocPreview, _setDocsGen, setDocImportResult } from './docs-review.js';
import { _PART_MOST_PLAYERS, _TABLE_MAX_ROWS, _TABLE_MOST_BYTES, _count, _parseTable, _partsChairs, _partsSeated, _tableEmptyText, _tableRowsDraft } from './docs-scan.js';
import { SESSION_CAPS } from '../model/session-record.js';
import { _SINGLE_BYTE, _tableTextOf } from './docs-encoding.js';
import { _headerEntry } from './docs-headers.js';
import { _SHEET_LIMITS, _firstTableSheet, isSheetFile, isSheetName, _readWorkbook, _sheetFailureText, _sheetTableRows } from './docs-sheets.js';
import { _syncDocParseBtn } from './docs-slots.js';
import { openedKindOf } from './file-kinds.js';
import { _errorText } from './runs.js';

// A table by its name or type: a text table, or a workbook (read by docs-sheets.js).
export function isTableFile(file) {
  if (!file) return false;
  const name = _docText(file.name).toLowerCase();
  const type = _docText(file.type).toLowerCase();
  return openedKindOf(name) === 'list' || type.includes('text/csv') || type.includes('text/tab-separated-values') || isSheetName(file);
}

export function _clearDocPreview(message) {
  setDocImportResult(null);
  const res = document.getElementById('aiResults-docs');
  if (res) res.innerHTML = '';
  const btn = document.getElementById('btnImport-docs');
  if (btn) btn.disabled = true;
  if (message) {
    toast(message, 'err', 6000);
    showError(message, 'docs');
    _syncDocParseBtn();
  }
}

// A table that could not be read or shown: the review is emptied and says so. A table too large
// for the engine (RangeError) is the failure expected; any other is reported as a fault too.
// Returns false, as a table without channels does.
export function _tableFailed(label, e) {
  _clearDocPreview('Couldn’t show ' + (label || 'the table') + ' (' + _errorText(e) + '). Your plot is unchanged.');
  if (!(e instanceof RangeError)) reportFault('showing ' + (label || 'the table'), e);
  return false;
}

// The table in review: its rows, its label, what an empty one says, what its bytes said (the
// encoding), the workbook it is a sheet of, and the choices made in the review (`options` of
// _tableRowsDraft, with `units` the plan's units asked for and `seat` the players seated).
let _tableInReview = null;

// A text list past the most one may be, refused before it is read.
function _tableTooLarge(label, size, unit) {
  _clearDocPreview('Couldn’t open ' + (label || 'the table') + ': it is ' + (size / 1048576).toFixed(1) + ' ' + unit + ', more than the '
    + _TABLE_MOST_BYTES / 1048576 + ' ' + unit + ' an input list may be. Your plot is unchanged.');
  return false;
}

// `read`: a file's bytes as _tableTextOf read them ({ bytes, encoding, said }), so that the review
// can offer its encoding and read the bytes again by another.
function _importTableText(text, label, read = null) {
  if (text.length > _TABLE_MOST_BYTES) return _tableTooLarge(label, text.length, 'million characters');
  let rows;
  try { rows = _parseTable(text, _TABLE_MAX_ROWS); } catch (e) { _tableFailed(label, e); return false; }
  return _importTableRows(rows, label, _tableEmptyText(label), { said: read ? read.said : [], read });
}

export function _importTableRows(rows, label, emptyMessage, from = {}) {
  _tableInReview = { rows, label, emptyMessage, said: from.said || [], book: from.book || null, read: from.read || null, options: {} };
  return _readTableInReview();
}

// Reads the table in review again with its choices, and shows it.
function _readTableInReview() {
  const t = _tableInReview;
  let draft;
  try {
    draft = _tableRowsDraft(t.rows, t.emptyMessage, t.options);
    if (!draft.error) {
      draft.notes = t.said.concat(draft.notes);
      _tableDraftChoices(draft, t.options);
    }
  } catch (e) { _tableFailed(t.label, e); return false; }
  return _importTableDraft(draft, t.label);
}

// Whether the review seats the players: as chosen, else where the table writes an instrumentation.
const _seated = (table, options) => (options.seat !== undefined ? options.seat : table.works > 0);

// What the choices of the review make of a table's draft: the plan's units, the players seated.
function _tableDraftChoices(draft, options) {
  const table = draft.table;
  if (table.units === 'm' && UNITS !== 'm') draft.planUnits = options.units || 'm';
  for (const a of draft.asks || []) a.confirmed = !!(options.confirmed && options.confirmed[a.key]);
  if (_seated(table, options) && table.parts.length) draft.instruments = _partsChairs(table.parts, { w: getStageW(), d: getStageD() });
}

function _importTableDraft(draft, label) {
  if (draft.error) { _clearDocPreview(draft.error); return false; }
  let btn;
  try {
    setDocImportResult(draft);
    _setDocsGen(_docsGen + 1);
    _openDocsTab();
    _renderDocPreview(draft, 'docs');
    const res = document.getElementById('aiResults-docs');
    if (res) res.insertAdjacentHTML('afterbegin', _sheetChoiceHtml(_tableInReview && _tableInReview.book) + _tableChoiceHtml(draft));
    btn = _enableDocImport(draft);
  } catch (e) { _tableFailed(label, e); return false; }
  const players = draft.table.parts.reduce((n, p) => n + p.players, 0);
  showDone((draft.mics.length || !players ? plural(draft.mics.length, 'channel') : plural(players, 'player')) + ' from ' + (label || 'your spreadsheet'),
    'No AI used: free and works offline. Review below, then Import; everything stays editable.', 'docs');
  _syncDocParseBtn();
  if (btn) btn.scrollIntoView({ block: 'nearest' });
  return true;
}

// A row of the table as the header chooser names it: its line and its first filled cells.
function _tableRowText(row, word, line) {
  // An empty cell keeps its place ("–"), so that each value stands under its own column.
  const cells = row.map(c => String(c).trim());
  while (cells.length && !cells[cells.length - 1]) cells.pop();
  let text = cells.slice(0, 5).map(c => c || '–').join(' · ');
  if (text.length > 60) text = text.slice(0, 59) + '…';
  return word.charAt(0).toUpperCase() + word.slice(1) + ' ' + line + ': ' + text;
}

// How many of the columns not read the review offers a field for; the rest are named.
const _UNREAD_SHOWN = 12;

// The fields a column not read may be read into, by the review's words.
const _MAPPABLE = ['ch', 'source', 'mic', 'stand', 'height', 'preamp', 'gain', 'phantom', 'input', 'pattern', 'pad', 'hpf', 'comments', 'players', 'wanted'];

// The table's own choices above the review: the header row taken (and the others to take), the
// columns read and those kept in the notes (each with a field to read it into), the plan's units
// when the list is in metres and the plan in feet, and the players of a librarian's parts.
function _tableChoiceHtml(draft) {
  const table = draft.table, t = _tableInReview;
  if (!table || !t) return '';
  const parts = [];
  const opts = ['<option value="-1"' + (table.header < 0 ? ' selected' : '') + '>No header: the columns by their place</option>'];
  table.rows.forEach((line, k) => {
    opts.push('<option value="' + k + '"' + (k === table.header ? ' selected' : '') + '>' + escHtml(_tableRowText(t.rows[k], table.word, line)) + '</option>');
  });
  const read = t.read;
  if (read && !/^UTF-16/.test(read.encoding)) {
    const names = ['UTF-8'].concat(_SINGLE_BYTE.map(c => c.encoding));
    parts.push('<div class="table-encoding"><label>Read as <select id="tableEncodingSelect" aria-label="The list’s encoding" data-change="chooseTableEncoding">'
      + names.map(n => '<option value="' + escHtml(n) + '"' + (n === read.encoding ? ' selected' : '') + '>' + escHtml(n) + '</option>').join('')
      + '</select></label> · another encoding reads the file again</div>');
  }
  parts.push('<label>Header <select id="tableHeaderSelect" aria-label="Header row" data-change="chooseTableHeader">' + opts.join('') + '</select></label>'
    + (table.header >= 0 ? ' · ' + table.word + ' ' + table.line + ' taken as the header' : ' · no header found: columns read by their place'));
  const taken = table.columns.filter(c => c.key && !c.derived);
  const fieldSelect = c => '<select data-change="mapTableColumn" data-col="' + c.at + '" aria-label="' + escHtml('Read "' + c.head + '" as') + '">'
    + '<option value=""' + (c.key ? '' : ' selected') + '>keep in the notes</option>'
    + _MAPPABLE.map(k => '<option value="' + k + '"' + (k === c.key ? ' selected' : '') + '>' + escHtml(_headerEntry(k).field) + '</option>').join('') + '</select>';
  // Columns taken by their place are each offered for a field of their own.
  if (taken.length && table.header < 0) {
    parts.push(taken.slice(0, _UNREAD_SHOWN).map(c => '<div class="table-read">"' + escHtml(c.head) + '" read by its place as ' + fieldSelect(c) + '</div>').join(''));
  } else if (taken.length) parts.push('<div class="table-read">Read: ' + taken.map(c => escHtml('"' + c.head + '" as ' + c.field)).join(', ') + '</div>');
  const derived = table.columns.filter(c => c.derived);
  if (derived.length) parts.push('<div class="table-derived">Not read, the plan works it out: ' + derived.map(c => escHtml('"' + c.head + '"')).join(', ') + '</div>');
  const unread = table.columns.filter(col => !col.key && col.head);
  for (const c of unread.slice(0, _UNREAD_SHOWN)) {
    parts.push('<div class="table-unread">Not read into a field: "' + escHtml(c.head) + '", kept in the notes · ' + fieldSelect(c) + '</div>');
  }
  if (unread.length > _UNREAD_SHOWN) {
    parts.push('<div class="table-unread">' + escHtml('and ' + plural(unread.length - _UNREAD_SHOWN, 'more column') + ' kept in the notes: '
      + unread.slice(_UNREAD_SHOWN, 2 * _UNREAD_SHOWN).map(c => '"' + c.head + '"').join(', ') + (unread.length > 2 * _UNREAD_SHOWN ? ', …' : '')) + '</div>');
  }
  if (draft.planUnits) {
    parts.push('<div class="table-units">The list’s lengths are in metres and the plan is in feet: <select id="tableUnitsSelect" aria-label="The plan’s units" data-change="chooseTableUnits">'
      + '<option value="m"' + (draft.planUnits === 'm' ? ' selected' : '') + '>make the plan metric</option>'
      + '<option value="ft"' + (draft.planUnits === 'ft' ? ' selected' : '') + '>keep the plan in feet</option></select></div>');
  } else if (table.units === 'm') {
    parts.push('<div class="table-units">The list’s lengths are in metres, as the plan is.</div>');
  }
  if (table.parts.length) {
    const { listed, seated } = _partsSeated(table.parts);
    const guessed = table.parts.filter(p => p.guessed).map(p => p.label);
    parts.push('<label class="table-seat"><input type="checkbox" id="tableSeatPlayers" data-change="seatTablePlayers"' + (_seated(table, t.options) ? ' checked' : '') + '> Seat the players: '
      + escHtml(_count(seated) + ' chair' + (seated === 1 ? '' : 's') + ' for ' + plural(table.parts.length, 'part') + ', in place of the seating'
      + (guessed.length ? ' (' + guessed.join(', ') + ' ≈ guessed)' : '')
      + (seated < listed ? ' (' + _count(listed) + ' players listed: ' + _count(seated) + ' seated, ' + _count(listed - seated) + ' not; at most '
        + _PART_MOST_PLAYERS + ' a part and ' + _count(SESSION_CAPS.instruments) + ' in all)' : '')) + '</label>');
  }
  for (const a of draft.asks || []) {
    parts.push('<label class="table-ask"><input type="checkbox" data-change="confirmTableAsk" data-ask="' + escHtml(a.key) + '"' + (a.confirmed ? ' checked' : '')
      + '> ' + escHtml(a.text) + ' Import as read</label>');
  }
  return '<div id="tableChoice" class="sheet-choice" style="font-size:10.5px;color:var(--muted);margin-bottom:6px;line-height:1.6">' + parts.join('') + '</div>';
}

// Reads the table in review again with one more choice.
function _rereadTable(change) {
  if (!_tableInReview) return false;
  Object.assign(_tableInReview.options, change);
  return _readTableInReview();
}

/** Takes another row of the table in review as its header (-1: none). */
export function chooseTableHeader(value) {
  const at = Number(value);
  if (!Number.isInteger(at)) return;
  _rereadTable({ header: at, map: {} });
}

/** Reads a column of the table in review into a field (`key`), or keeps it in the notes (''). */
export function mapTableColumn(col, key) {
  const at = Number(col);
  if (!_tableInReview || !Number.isInteger(at) || (key && !_MAPPABLE.includes(key))) return;
  _rereadTable({ map: Object.assign({}, _tableInReview.options.map, { [at]: key }) });
}

/** Reads the file in review again by another encoding ("UTF-8" or one of _SINGLE_BYTE's). */
export function chooseTableEncoding(value) {
  const t = _tableInReview;
  if (!t || !t.read || !(value === 'UTF-8' || _SINGLE_BYTE.some(c => c.encoding === value))) return;
  const read = _tableTextOf(t.read.bytes, value);
  _importTableText(read.text, t.label, Object.assign({ bytes: t.read.bytes }, read));
}

/** Confirms (true) or takes back a value of the table in review that was not read from its cell. */
export function confirmTableAsk(key, on) {
  if (!_tableInReview || typeof key !== 'string') return;
  _rereadTable({ confirmed: Object.assign({}, _tableInReview.options.confirmed, { [key]: !!on }) });
}

/** The plan's units that importing the table in review leaves: "m" or "ft". */
export function chooseTableUnits(value) {
  if (value === 'm' || value === 'ft') _rereadTable({ units: value });
}

/** Seats a librarian's players with the table in review (true), or keeps the seating. */
export function seatTablePlayers(on) {
  _rereadTable({ seat: !!on });
}

export function importTableFromPaste() {
  const box = document.getElementById('tablePaste');
  const text = box ? box.value : '';
  if (!text.trim()) {
    toast('Paste the rows from your spreadsheet into the box first.', 'info', 4000);
    if (box) box.focus();
    return;
  }
  _importTableText(text, 'the pasted rows');
}

export function importTableFile(event) {
  const target = event && event.target;
  const file = target && target.files && target.files[0];
  if (!file) return;
  const done = () => { target.value = ''; };
  // A workbook (by its name or its first bytes) is read by the spreadsheet worker, never as text.
  return isSheetFile(file).then(isSheet => {
    if (isSheet) return _importSheetFile(file);
    if (file.size > _TABLE_MOST_BYTES) return _tableTooLarge('"' + (file.name || 'the file') + '"', file.size, 'MB');
    return Promise.resolve(file.arrayBuffer()).then(buf => {
      const read = _tableTextOf(buf);
      _importTableText(read.text, file.name, Object.assign({ bytes: buf }, read));
    });
  }).catch(e => { _tableFailed('"' + (file.name || 'the file') + '"', e); }).then(done, done);
}

// "Open a spreadsheet or CSV input list" (the welcome, the Input List tab, the desktop program's
// File menu): the documents tab's table chooser, or in the desktop program its open dialog for the
// same kinds of file; either way the picked file goes through importTableFile to the review.
export async function openTableImport() {
  const chooser = document.getElementById('tableFile');
  if (!chooser) return;
  const nat = native();
  if (!nat || typeof nat.openFile !== 'function') { chooser.click(); return; }
  const extensions = chooser.accept.split(',').filter(a => a.startsWith('.')).map(a => a.slice(1));
  let answer;
  try {
    answer = await nat.openFile({ extensions });
  } catch (e) {
    toast('Could not open file', 'err', 3000);
    return;
  }
  if (!answer || typeof answer.name !== 'string') return;
  const body = answer.bytes instanceof Uint8Array ? answer.bytes : answer.text;
  if (body === undefined || body === null) return;
  await importTableFile({ target: { files: [new File([body], answer.name)] } });
}

// The workbook whose sheets the documents tab offers: { name, sheets, at } (or null).
let _sheetBook = null;

// Every workbook read takes a new number; one that finishes after a later one is dropped.
let _sheetTurn = 0;

/**
 * Reads a workbook's bytes into the documents tab's review. Resolves true when a draft is shown;
 * never rejects: whatever fails ends in a notice.
 */
export async function importSheetBytes(buf, name) {
  const turn = ++_sheetTurn;
  let sheets;
  try {
    sheets = await _readWorkbook(buf);
  } catch (e) {
    if (turn !== _sheetTurn) return false;
    // The sheet reader's refusals carry a code; any other is a fault too.
    if (!(e && typeof e.code === 'string')) reportFault('reading ' + name, e);
    _clearDocPreview(_sheetFailureText(name, e && e.code, e && e.detail));
    return false;
  }
  if (turn !== _sheetTurn) return false;
  try {
    _sheetBook = { name, sheets, at: _firstTableSheet(sheets) };
  } catch (e) { _tableFailed('"' + name + '"', e); return false; }
  return _showSheet(_sheetBook.at);
}

export async function _importSheetFile(file) {
  const name = (file && file.name) || 'the file';
  if (file.size > _SHEET_LIMITS.fileBytes) {
    ++_sheetTurn;
    _clearDocPreview(_sheetFailureText(name, 'file-too-large'));
    return false;
  }
  let buf;
  try { buf = await file.arrayBuffer(); } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // the file could not be read
    _clearDocPreview('Couldn’t read "' + name + '".');
    return false;
  }
  return importSheetBytes(buf, name);
}

// The sheet chooser above the review: the sheet read, and the others to read instead.
function _sheetChoiceHtml(book) {
  if (!book || book.sheets.length < 2) return '';
  const opts = book.sheets.map((s, i) => '<option value="' + i + '"' + (i === book.at ? ' selected' : '') + '>' + escHtml(s.name) + '</option>').join('');
  return '<div id="sheetChoice" class="sheet-choice" style="font-size:10.5px;color:var(--muted);margin-bottom:6px">'
    + '<label>Sheet <select id="sheetChoiceSelect" aria-label="Sheet to read" data-change="chooseSheet">' + opts + '</select></label>'
    + ' · ' + plural(book.sheets.length - 1, 'other sheet') + ' in this workbook</div>';
}

function _showSheet(at) {
  const book = _sheetBook;
  if (!book || !book.sheets[at]) return false;
  book.at = at;
  const sheet = book.sheets[at];
  const label = '"' + book.name + '", sheet "' + sheet.name + '"';
  return _importTableRows(_sheetTableRows(sheet), label, 'No channel rows found in ' + label + '. Pick another sheet, or put a header row (Ch, Source, Mic…) above the channels and load it again.', { book });
}

/** Reads another sheet of the workbook in review (the sheet chooser). */
export function chooseSheet(value) {
  const at = Number(value);
  if (!_sheetBook || !Number.isInteger(at)) return;
  _showSheet(at);
}
