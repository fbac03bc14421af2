// Workbooks (.xlsx, .xlsm, .xls, .ods) for the table import, and the channel list written as an
// .xlsx. A worker (sheet-worker.js, which loads the spreadsheet library on first use) does the
// reading and writing, under a time limit, so that a large or broken file never stalls the page;
// the rows it returns go through the same scanner as a CSV's.

import { reportFault } from '../00-base/faults.js';
import { downloadBlob, fileName } from '../00-base/handoff.js';
import { printPaper } from '../00-base/paper.js';
import { toast } from '../00-base/toasts.js';
import { liveSessionName } from '../01-session/autosave.js';
import { mics } from '../01-session/state.js';
import { liveDelayRefPoint } from '../02-mics/delay.js';
import { liveChannelTable } from '../02-mics/input-table.js';
import { cleanName, cutUnits } from '../model/text.js';
import { _docText } from './docs-normalise.js';
import { _TABLE_MAX_ROWS, _tableCell, _tableToList } from './docs-scan.js';
import { _fileHead, openedKindOf } from './file-kinds.js';

export const _SHEET_LIMITS = {
  fileBytes: 16 * 1024 * 1024,       // the file as chosen
  inflatedBytes: 200 * 1024 * 1024,  // what a zipped workbook's parts declare, together
  rows: 100000,                      // rows of one sheet
  columns: 16384,                    // columns of one sheet, as many as Excel and LibreOffice have
  cells: 2000000,                    // cells with content, in all sheets
  formats: 65490,                    // cell formats of an Excel workbook, as many as Excel holds
  copies: 100000,                    // cells an OpenDocument sheet's repeats copy, in the rows read
  timeMs: 60000,                     // the worker's whole run
};
const _SHEET_TYPE = /spreadsheetml|ms-excel|opendocument\.spreadsheet/i;
const _XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/** A workbook by its name or type. */
export function isSheetName(file) {
  if (!file) return false;
  return openedKindOf(_docText(file.name)) === 'sheet' || _SHEET_TYPE.test(_docText(file.type));
}

/** A workbook by its first bytes: a zip (.xlsx, .xlsm, .ods) or a compound file (.xls). */
export function isSheetHead(bytes) {
  if (!bytes || bytes.length < 4) return false;
  if (bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4) return true;
  return bytes.length >= 8 && [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1].every((b, i) => bytes[i] === b);
}

/** Resolves true when a file is a workbook, by its name, its type or its first bytes. */
export async function isSheetFile(file) {
  if (isSheetName(file)) return true;
  // A zip named as a document of another kind (a .docx, a .pptx) is that document, not a workbook.
  if (openedKindOf(_docText(file && file.name)) === null) return false;
  try {
    return isSheetHead(await _fileHead(file, 8));
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // a file that cannot be read is no workbook here
    return false;
  }
}

const _sheetNumber = n => Number(n).toLocaleString('en-US');

// What passed a limit, from the worker's detail as read (see sheet-worker.js): " (a row repeated
// 1,000,000,000 times)", or '' for a plain count.
function _sheetClaim(r) {
  if (!r || typeof r !== 'object') return '';
  const n = _sheetNumber;
  let said;
  if (r.spaces) said = r.cells > 1 ? n(r.spaces) + ' spaces in ' + n(r.cells) + ' cells' : 'a cell of ' + n(r.spaces) + ' spaces';
  else if (r.sheets) said = n(r.sheets) + ' sheets that all read one sheet of ' + (r.rows !== undefined ? n(r.rows) + ' rows' : Math.round(r.bytes / 1048576) + ' MB');
  else if (r.merges) said = r.cells ? (r.merges > 1 ? n(r.merges) + ' merged areas' : 'a merged area') + ' over ' + n(r.cells) + ' cells' : 'more than ' + n(_SHEET_LIMITS.cells) + ' merged areas';
  else {
    const row = Number(r.row) > 1 ? 'a row repeated ' + n(r.row) + ' times' : '';
    const cell = Number(r.cell) > 1 ? 'a ' + (r.covered ? 'covered ' : '') + 'cell repeated ' + n(r.cell) + ' times' : '';
    said = row && cell ? cell + ' in ' + row : row || cell;
  }
  return said ? ' (' + said + ')' : '';
}

export function _sheetFailureText(name, code, detail) {
  const n = '"' + (name || 'the file') + '"';
  const csv = ' Or export the sheet as CSV and load that.';
  let read = null;
  try {
    read = JSON.parse(String(detail));
  } catch (e) {
    // a plain count, or no detail at all, is no JSON: the claim stays unsaid
    if (!(e instanceof SyntaxError)) throw e;
  }
  const claim = _sheetClaim(read);
  if (claim) detail = '';
  switch (code) {
    case 'encrypted': return 'Couldn’t open ' + n + ': the workbook is password-protected. Save a copy without a password and load it again.';
    case 'too-large': return 'Couldn’t open ' + n + ': it unpacks to more than ' + Math.round(_SHEET_LIMITS.inflatedBytes / 1048576) + ' MB' + claim + ', more than an input list needs.' + csv;
    case 'file-too-large': return 'Couldn’t open ' + n + ': it is larger than ' + Math.round(_SHEET_LIMITS.fileBytes / 1048576) + ' MB.' + csv;
    case 'too-many-rows': return 'Couldn’t open ' + n + ': a sheet in it has ' + (Number(detail) > 0 ? _sheetNumber(detail) : 'more than ' + _sheetNumber(_SHEET_LIMITS.rows)) + ' rows' + claim + '; up to ' + _sheetNumber(_SHEET_LIMITS.rows) + ' can be read.' + csv;
    case 'too-many-columns': return 'Couldn’t open ' + n + ': a sheet in it has a cell in column ' + _sheetNumber(detail) + '; up to ' + _sheetNumber(_SHEET_LIMITS.columns) + ' columns can be read.' + csv;
    case 'too-many-formats': return 'Couldn’t open ' + n + ': it holds more than ' + _sheetNumber(_SHEET_LIMITS.formats) + ' cell formats, more than Excel makes; up to ' + _sheetNumber(_SHEET_LIMITS.formats) + ' can be read.' + csv;
    case 'too-many-cells':
      if (read && read.of === 'strings') return 'Couldn’t open ' + n + ': it holds more than ' + _sheetNumber(_SHEET_LIMITS.cells) + ' shared texts; a workbook of up to ' + _sheetNumber(_SHEET_LIMITS.cells) + ' filled cells needs no more.' + csv;
      return 'Couldn’t open ' + n + ': it holds more than ' + _sheetNumber(_SHEET_LIMITS.cells) + ' filled cells' + claim + '.' + csv;
    case 'too-many-copies': return 'Couldn’t open ' + n + ': its repeated cells make more than ' + _sheetNumber(_SHEET_LIMITS.copies) + ' copies' + claim + ', more than an input list needs.' + csv;
    case 'timeout': return 'Couldn’t open ' + n + ': reading it took longer than ' + Math.round(_SHEET_LIMITS.timeMs / 1000) + ' s.' + csv;
    case 'not-a-sheet': return 'Couldn’t open ' + n + ': it isn’t a spreadsheet (.xlsx, .xlsm, .xls, .ods or .csv).';
    case 'unavailable': return 'Couldn’t open ' + n + ' here: spreadsheets open in the installed app or the web edition, not in a saved page file.' + csv;
    default: return 'Couldn’t open ' + n + ': the workbook is damaged or incomplete. Save it again from your spreadsheet program and load it once more.' + csv;
  }
}

// A worker that answered stays for the next request (the library stays loaded in it) until it
// has been idle for a minute; one that failed or ran late is ended.
const _SHEET_IDLE_MS = 60000;
const _sheetIdle = { worker: null, timer: null };

function _takeSheetWorker() {
  const w = _sheetIdle.worker;
  _sheetIdle.worker = null;
  clearTimeout(_sheetIdle.timer);
  return w || new Worker('sheet-worker.js');
}

function _keepSheetWorker(worker) {
  if (_sheetIdle.worker) { worker.terminate(); return; }
  _sheetIdle.worker = worker;
  _sheetIdle.timer = setTimeout(() => {
    if (_sheetIdle.worker !== worker) return;
    _sheetIdle.worker = null;
    worker.terminate();
  }, _SHEET_IDLE_MS);
}

/**
 * Runs one request in a spreadsheet worker. Resolves with its answer; rejects with
 * { code, detail } when it fails, cannot start, or runs past the time limit (then it is ended).
 */
export function _sheetWorkerRun(msg, transfer) {
  return new Promise((resolve, reject) => {
    let worker;
    try { worker = _takeSheetWorker(); } catch (e) {
      if (e instanceof DOMException) reject({ code: 'unavailable' });   // a page that may start no worker
      else reject(e);
      return;
    }
    let settled = false;
    const finish = (fn, v, keep) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      if (keep) _keepSheetWorker(worker);
      else worker.terminate();
      fn(v);
    };
    const timer = setTimeout(() => finish(reject, { code: 'timeout' }), _SHEET_LIMITS.timeMs);
    worker.onmessage = e => {
      const a = e && e.data;
      if (a && a.ok) finish(resolve, a, true);
      else finish(reject, { code: (a && a.code) || 'damaged', detail: a && a.detail });
    };
    // A script that cannot load (a saved page file, a policy) and a worker that runs out of
    // memory both end here.
    worker.onerror = e => {
      if (e && typeof e.preventDefault === 'function') e.preventDefault();
      const msgText = String(e && e.message || '');
      finish(reject, { code: /importScripts|NetworkError|load|fetch/i.test(msgText) || !msgText ? 'unavailable' : 'damaged' });
    };
    try { worker.postMessage(msg, transfer || []); } catch (e) { finish(reject, { code: 'damaged' }); }
  });
}

/** The visible sheets of a workbook's bytes: [{ name, rows, dropped, unvalued }]; rejects with { code, detail }. */
export async function _readWorkbook(buf) {
  if (buf.byteLength > _SHEET_LIMITS.fileBytes) throw { code: 'file-too-large' };
  const head = new Uint8Array(buf, 0, Math.min(8, buf.byteLength));
  if (!isSheetHead(head)) throw { code: 'not-a-sheet' };
  const limits = {
    inflatedBytes: _SHEET_LIMITS.inflatedBytes, rows: _SHEET_LIMITS.rows, columns: _SHEET_LIMITS.columns, cells: _SHEET_LIMITS.cells,
    formats: _SHEET_LIMITS.formats, copies: _SHEET_LIMITS.copies, keepRows: _TABLE_MAX_ROWS,
  };
  const answer = await _sheetWorkerRun({ op: 'read', bytes: buf, limits }, [buf]);
  return answer.sheets;
}

// A sheet's rows as the table scanner takes them: cells trimmed and unguarded, blank rows out,
// with the rows past the kept ones counted, the formulas without a saved value named, and the
// sheet's own number of each row (`lines`, as the spreadsheet program shows it).
export function _sheetTableRows(sheet) {
  const rows = [];
  rows.lines = [];
  rows.lineWord = 'row';
  const at = sheet && Array.isArray(sheet.lines) ? sheet.lines : [];
  ((sheet && sheet.rows) || []).forEach((r, k) => {
    const row = r.map(c => _tableCell(String(c)));
    if (!row.some(c => c !== '')) return;
    rows.push(row);
    rows.lines.push(at[k] > 0 ? at[k] : rows.length);
  });
  if (sheet && sheet.dropped > 0) rows.dropped = sheet.dropped;
  if (sheet && sheet.unvalued && sheet.unvalued.count > 0) rows.unvalued = sheet.unvalued;
  return rows;
}

/**
 * The first sheet holding a table the scanner recognises: one with a header row and channels,
 * else one with channels read without a header, else the first sheet.
 */
export function _firstTableSheet(sheets) {
  let unheaded = -1;
  for (let i = 0; i < sheets.length; i++) {
    const r = _tableToList(_sheetTableRows(sheets[i]));
    if (r.list.channels.length === 0) continue;
    if (r.headed) return i;
    if (unheaded < 0) unheaded = i;
  }
  return unheaded < 0 ? 0 : unheaded;
}

// ── writing ────────────────────────────────────────────────────────────────────

/**
 * An Excel sheet name: the session's name as every name that reaches a file is cleaned
 * (_cleanName), none of []:*?/\, not blank, no edge apostrophes, and at most 31 UTF-16 code units
 * (what Excel and the workbook library count; an emoji takes two), cut between characters.
 */
export function _xlsxSheetName(name) {
  let s = cleanName(_docText(name)).replace(/[[\]:*?/\\]+/g, ' ').replace(/\s+/g, ' ').trim();
  s = s.replace(/^'+|'+$/g, '').trim();
  s = cutUnits(s, 31).trim();
  if (/^history$/i.test(s)) s = 'History list';
  return s || 'Input list';
}

// The most characters a workbook's cell holds.
const _XLSX_CELL_MAX = 32767;

// A column's letters in a sheet's cell names (0 → A, 26 → AA).
function _xlsxColumn(c) {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + (n - 1) % 26) + s;
  return s;
}

/**
 * The request that writes a channel list as a workbook (pure: values in, values out). Numbers
 * are written as numbers, rounded and shown with the decimals the CSV writes them with; a depth
 * below 0 gets its words as the cell's note; every text is written as it is (a text cell never
 * runs as a formula, so nothing is guarded). `tooLong` names the first text a cell cannot hold
 * ({ cell, head, length }), else null.
 */
export function _channelSheetRequest(list, ref, sessionName) {
  const table = liveChannelTable(list, ref);
  const rows = [table.head.slice()], formats = [table.head.map(() => null)], notes = [];
  const widths = table.head.map(h => Math.min(40, String(h).length));
  let tooLong = null;
  table.rows.forEach((r, at) => {
    const row = [], format = [];
    r.forEach((v, i) => {
      const col = table.columns[i];
      if (typeof v === 'number' && col.decimals !== undefined) {
        row.push(Number(v.toFixed(col.decimals)));
        format.push(col.decimals ? '0.' + '0'.repeat(col.decimals) : '0');
      } else {
        row.push(v);
        format.push(null);
      }
      if (typeof v === 'number' && col.belowNote && v < 0) notes.push({ r: at + 1, c: i, text: col.belowNote });
      if (typeof v === 'string' && v.length > _XLSX_CELL_MAX && !tooLong) tooLong = { cell: _xlsxColumn(i) + (at + 2), head: col.head, length: v.length };
      const shown = typeof v === 'number' && col.decimals !== undefined ? v.toFixed(col.decimals) : String(v);
      widths[i] = Math.max(widths[i], Math.min(40, shown.length));
    });
    rows.push(row);
    formats.push(format);
  });
  return { op: 'write', sheetName: _xlsxSheetName(sessionName), rows, formats, notes, widths: widths.map(w => Math.max(6, w + 2)), paper: printPaper(), tooLong };
}

/** Save ▸ Input list (.xlsx): the channel list with the CSV export's columns. */
export async function exportInputListXlsx() {
  const req = _channelSheetRequest(mics, liveDelayRefPoint(), liveSessionName());
  if (req.tooLong) {
    const t = req.tooLong;
    toast('Couldn’t write the .xlsx file: cell ' + t.cell + ' (' + t.head + ') holds ' + t.length.toLocaleString('en-US') +
      ' characters, and a cell holds at most ' + _XLSX_CELL_MAX.toLocaleString('en-US') + '. Shorten it, or use Export CSV.', 'err', 8000);
    return;
  }
  let answer;
  try {
    answer = await _sheetWorkerRun(req);
  } catch (e) {
    // The sheet reader's refusals carry a code; any other is a fault.
    if (!(e && typeof e.code === 'string')) reportFault('saving the input list', e);
    else toast(e.code === 'unavailable' ? 'The .xlsx export needs the installed app or the web edition — use Export CSV here.' : 'Couldn’t write the .xlsx file.', 'err', 6000);
    return;
  }
  const blob = new Blob([answer.bytes], { type: _XLSX_TYPE });
  await downloadBlob(blob, fileName(liveSessionName(), 'Untitled Session', '_input_list.xlsx'), 'Input list saved (.xlsx)');
}
