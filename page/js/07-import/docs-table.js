// The table import of the documents tab: a pasted table, a CSV or a workbook (its sheet chosen
// above the review) read into the pending draft and listed for review, without any model; a
// table that cannot be read empties the review and says why.

import { _native } from '../00-base/env.js';
import { toast } from '../00-base/toasts.js';
import { showDone, showError } from '../06-ai/status.js';
import { escHtml } from '../model/text.js';
import { _plural } from '../model/values.js';
import { _openDocsTab } from './dialog.js';
import { _docText } from './docs-normalise.js';
import { _docsGen, _enableDocImport, _renderDocPreview, _setDocsGen, setDocImportResult } from './docs-review.js';
import { _tableDraft, _tableRowsDraft } from './docs-scan.js';
import { _SHEET_LIMITS, _firstTableSheet, _isSheetFile, _isSheetName, _readWorkbook, _sheetFailureText, _sheetTableRows } from './docs-sheets.js';
import { _syncDocParseBtn } from './docs-slots.js';
import { _errorText } from './runs.js';

// A table by its name or type: a text table, or a workbook (read by docs-sheets.js).
export function _isTableFile(file) {
  if (!file) return false;
  const name = _docText(file.name).toLowerCase();
  const type = _docText(file.type).toLowerCase();
  return /\.(csv|tsv|tab)$/.test(name) || type.includes('text/csv') || type.includes('text/tab-separated-values') || _isSheetName(file);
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

// A table that could not be read or shown, whatever failed: the review is emptied and a notice
// says so. Returns false, as a table without channels does.
export function _tableFailed(label, e) {
  _clearDocPreview('Couldn’t show ' + (label || 'the table') + ' (' + _errorText(e) + '). Your plot is unchanged.');
  return false;
}

function _importTableText(text, label) {
  let draft;
  try { draft = _tableDraft(text, label); } catch (e) { return _tableFailed(label, e); }
  return _importTableDraft(draft, label);
}

export function _importTableRows(rows, label, emptyMessage) {
  let draft;
  try { draft = _tableRowsDraft(rows, emptyMessage); } catch (e) { return _tableFailed(label, e); }
  return _importTableDraft(draft, label);
}

function _importTableDraft(draft, label) {
  if (draft.error) { _clearDocPreview(draft.error); return false; }
  let btn;
  try {
    setDocImportResult(draft);
    _setDocsGen(_docsGen + 1);
    _openDocsTab();
    _renderDocPreview(draft, 'docs');
    btn = _enableDocImport(draft);
  } catch (e) { return _tableFailed(label, e); }
  showDone(_plural(draft.mics.length, 'channel') + ' from ' + (label || 'your spreadsheet'),
    'No AI used: free and works offline. Review below, then Import; everything stays editable.', 'docs');
  _syncDocParseBtn();
  if (btn) btn.scrollIntoView({ block: 'nearest' });
  return true;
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
  return _isSheetFile(file).then(isSheet => {
    if (isSheet) return _importSheetFile(file);
    return Promise.resolve(file.text()).then(text => { _importTableText(text, file.name); });
  }).catch(e => { _tableFailed('"' + (file.name || 'the file') + '"', e); }).then(done, done);
}

// "Open a spreadsheet or CSV input list" (the welcome, the Input List tab, the desktop program's
// File menu): the documents tab's table chooser, or in the desktop program its open dialog for the
// same kinds of file; either way the picked file goes through importTableFile to the review.
export async function openTableImport() {
  const chooser = document.getElementById('tableFile');
  if (!chooser) return;
  const nat = _native();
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
export async function _importSheetBytes(buf, name) {
  const turn = ++_sheetTurn;
  let sheets;
  try {
    sheets = await _readWorkbook(buf);
  } catch (e) {
    if (turn !== _sheetTurn) return false;
    _clearDocPreview(_sheetFailureText(name, e && e.code, e && e.detail));
    return false;
  }
  if (turn !== _sheetTurn) return false;
  try {
    _sheetBook = { name, sheets, at: _firstTableSheet(sheets) };
  } catch (e) { return _tableFailed('"' + name + '"', e); }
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
  try { buf = await file.arrayBuffer(); } catch (e) { _clearDocPreview('Couldn’t read "' + name + '".'); return false; }
  return _importSheetBytes(buf, name);
}

// The sheet chooser above the review: the sheet read, and the others to read instead.
function _sheetChoiceHtml(book) {
  if (!book || book.sheets.length < 2) return '';
  const opts = book.sheets.map((s, i) => '<option value="' + i + '"' + (i === book.at ? ' selected' : '') + '>' + escHtml(s.name) + '</option>').join('');
  return '<div id="sheetChoice" class="sheet-choice" style="font-size:10.5px;color:var(--muted);margin-bottom:6px">'
    + '<label>Sheet <select id="sheetChoiceSelect" aria-label="Sheet to read" data-change="chooseSheet">' + opts + '</select></label>'
    + ' · ' + _plural(book.sheets.length - 1, 'other sheet') + ' in this workbook</div>';
}

function _showSheet(at) {
  const book = _sheetBook;
  if (!book || !book.sheets[at]) return false;
  book.at = at;
  const sheet = book.sheets[at];
  const label = '"' + book.name + '", sheet "' + sheet.name + '"';
  const ok = _importTableRows(_sheetTableRows(sheet), label, 'No channel rows found in ' + label + '. Pick another sheet, or put a header row (Ch, Source, Mic…) above the channels and load it again.');
  const res = document.getElementById('aiResults-docs');
  if (res) res.insertAdjacentHTML('afterbegin', _sheetChoiceHtml(book));
  return ok;
}

/** Reads another sheet of the workbook in review (the sheet chooser). */
export function chooseSheet(value) {
  const at = Number(value);
  if (!_sheetBook || !Number.isInteger(at)) return;
  _showSheet(at);
}
