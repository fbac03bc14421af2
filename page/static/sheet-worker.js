// Reads and writes workbooks (.xlsx, .xlsm, .xls, .ods) away from the page, so that a large or
// hostile file never stalls it. The spreadsheet library (xlsx.js, SheetJS, Apache-2.0; licence
// in xlsx.LICENSE.txt) is loaded on the first message.
//
// Messages in:
//   { op: 'read', bytes: ArrayBuffer, limits: { inflatedBytes, rows, cells, keepRows } }
//     → { ok: true, sheets: [{ name, rows: string[][], dropped }] }  (visible sheets, in order)
//   { op: 'write', sheetName, rows: (string|number)[][], formats: (string|null)[][], widths: number[] }
//     → { ok: true, bytes: ArrayBuffer }
// Failures answer { ok: false, code, detail? } with code 'damaged', 'encrypted', 'too-large',
// 'too-many-rows', 'too-many-cells' or 'not-a-sheet'.
'use strict';

// The library declares the global XLSX itself.
let sheetLib = null;

function lib() {
  if (!sheetLib) {
    importScripts('xlsx.js');
    sheetLib = self.XLSX;
  }
  return sheetLib;
}

function fail(code, detail) {
  const e = new Error(code);
  e.sheetCode = code;
  e.detail = detail;
  return e;
}

const ZIP_EOCD = 0x06054b50, ZIP_CENTRAL = 0x02014b50, ZIP_LOCAL = 0x04034b50;

function isZip(b) { return b.length >= 4 && b[0] === 0x50 && b[1] === 0x4b && b[2] === 3 && b[3] === 4; }

// Checks the sizes a zip declares before anything is inflated: every entry and their sum must
// stay under the limit, and each local header is made to declare the central directory's size,
// so that the library's inflater (which writes into a buffer of the declared size) can never
// produce more than was checked. Zip64 archives and encrypted entries are refused.
function guardZip(bytes, limit) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const n = bytes.length;
  let eocd = -1;
  for (let i = n - 22; i >= 0 && i >= n - 22 - 0xffff; i--) {
    if (dv.getUint32(i, true) === ZIP_EOCD) { eocd = i; break; }
  }
  if (eocd < 0) throw fail('damaged');
  const count = dv.getUint16(eocd + 10, true);
  const cdSize = dv.getUint32(eocd + 12, true);
  let at = dv.getUint32(eocd + 16, true);
  if (count === 0xffff || at === 0xffffffff || cdSize === 0xffffffff) throw fail('too-large');
  if (at + cdSize > eocd) throw fail('damaged');
  let total = 0;
  for (let k = 0; k < count; k++) {
    if (at + 46 > n || dv.getUint32(at, true) !== ZIP_CENTRAL) throw fail('damaged');
    const flags = dv.getUint16(at + 8, true);
    const csz = dv.getUint32(at + 20, true);
    const usz = dv.getUint32(at + 24, true);
    const nameLen = dv.getUint16(at + 28, true), extraLen = dv.getUint16(at + 30, true), commentLen = dv.getUint16(at + 32, true);
    const local = dv.getUint32(at + 42, true);
    if (flags & 1) throw fail('encrypted');
    if (usz === 0xffffffff || csz === 0xffffffff || local === 0xffffffff) throw fail('too-large');
    total += usz;
    if (usz > limit || total > limit) throw fail('too-large', total);
    if (local + 30 > n || dv.getUint32(local, true) !== ZIP_LOCAL) throw fail('damaged');
    if (dv.getUint16(local + 6, true) & 1) throw fail('encrypted');
    dv.setUint32(local + 18, csz, true);
    dv.setUint32(local + 22, usz, true);
    at += 46 + nameLen + extraLen + commentLen;
  }
}

function classify(err) {
  if (err && err.sheetCode) return err;
  const m = String(err && err.message || err);
  if (/password|encrypt/i.test(m)) return fail('encrypted');
  if (/unsupported file|cannot find|could not find|no sheets|unrecognized|not a spreadsheet|numbers|zip/i.test(m)) return fail('not-a-sheet', m);
  return fail('damaged', m);
}

// The text a cell shows: its formatted text (formulas by their cached value), else its value.
function cellText(cell) {
  if (!cell) return '';
  if (cell.w !== undefined && cell.w !== null) return String(cell.w);
  if (cell.v === undefined || cell.v === null) return '';
  if (typeof cell.v === 'boolean') return cell.v ? 'TRUE' : 'FALSE';
  return String(cell.v);
}

/**
 * The rows of a sheet as its user sees them: hidden rows and columns left out, a merged area's
 * value in every cell it covers, trailing empty cells cut and blank rows left out. The first
 * `keep` rows are returned; `dropped` counts the rows with content after them.
 */
function sheetRows(ws, keep, limits, budget) {
  const out = { rows: [], dropped: 0 };
  if (!ws || !ws['!ref']) return out;
  const X = lib();
  const full = X.utils.decode_range(ws['!fullref'] || ws['!ref']);
  if (full.e.r + 1 > limits.rows) throw fail('too-many-rows', full.e.r + 1);
  const range = X.utils.decode_range(ws['!ref']);
  const data = ws['!data'] || [];
  const rowInfo = ws['!rows'] || [], colInfo = ws['!cols'] || [];
  const cols = [];
  for (let c = range.s.c; c <= range.e.c; c++) if (!(colInfo[c] && colInfo[c].hidden)) cols.push(c);
  let covered = null;
  for (const m of ws['!merges'] || []) {
    const top = data[m.s.r] && data[m.s.r][m.s.c];
    if (!top) continue;
    covered = covered || new Map();
    const text = cellText(top);
    for (let r = m.s.r; r <= m.e.r; r++) for (let c = m.s.c; c <= m.e.c; c++) if (r !== m.s.r || c !== m.s.c) covered.set(r * 16384 + c, text);
  }
  for (let r = range.s.r; r <= range.e.r; r++) {
    const src = data[r];
    if (!src && !covered) continue;
    if (rowInfo[r] && rowInfo[r].hidden) continue;
    const row = [];
    let last = -1;
    for (let k = 0; k < cols.length; k++) {
      const c = cols[k];
      let t = src && src[c] ? cellText(src[c]) : '';
      if (t === '' && covered && covered.has(r * 16384 + c)) t = covered.get(r * 16384 + c);
      row.push(t);
      if (t.trim() !== '') last = k;
    }
    if (last < 0) continue;
    budget.cells += last + 1;
    if (budget.cells > limits.cells) throw fail('too-many-cells', budget.cells);
    if (out.rows.length < keep) { row.length = last + 1; out.rows.push(row); } else out.dropped++;
  }
  return out;
}

function readBook(msg) {
  const X = lib();
  const bytes = new Uint8Array(msg.bytes);
  const limits = msg.limits;
  if (isZip(bytes)) guardZip(bytes, limits.inflatedBytes);
  let wb;
  try {
    wb = X.read(bytes, { type: 'array', dense: true, cellStyles: true, sheetRows: limits.rows + 1, WTF: false });
  } catch (e) { throw classify(e); }
  if (!wb || !Array.isArray(wb.SheetNames) || !wb.SheetNames.length) throw fail('not-a-sheet');
  const shown = ((wb.Workbook || {}).Sheets || []);
  const sheets = [];
  const budget = { cells: 0 };
  wb.SheetNames.forEach((name, i) => {
    if (shown[i] && shown[i].Hidden) return;
    const got = sheetRows(wb.Sheets[name], limits.keepRows, limits, budget);
    sheets.push({ name: String(name), rows: got.rows, dropped: got.dropped });
  });
  if (!sheets.length) throw fail('not-a-sheet');
  return { ok: true, sheets };
}

// XML 1.0 cannot hold these characters at all; a workbook writes them as _xHHHH_ codes.
const XML_UNHELD = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/;
// Where a text itself reads as such a code: the "_" before "xHHHH_".
const CODE_LOOKALIKE = /_(?=x[0-9a-f]{4}_)/gi;

// One piece of a text as the character data of a <t> element.
function xmlRun(s) {
  if (XML_UNHELD.test(s)) return '_x' + s.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0') + '_';
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\r/g, '&#13;');
}

// A text cell as an inline string that spreadsheet programs read back as the text: the format
// decodes _xHHHH_ codes within each <t>, so a text holding what reads as a code is cut into runs
// after its "_", and a character XML cannot hold is a run of its own, as its code. (A lone
// surrogate becomes U+FFFD when the sheet is encoded.)
function inlineText(ref, text) {
  const pieces = [];
  let from = 0;
  const cut = at => { if (at > from) pieces.push(text.slice(from, at)); from = at; };
  for (let i = 0; i < text.length; i++) {
    if (XML_UNHELD.test(text[i])) { cut(i); cut(i + 1); }
  }
  cut(text.length);
  const runs = [];
  for (const p of pieces) {
    if (XML_UNHELD.test(p)) runs.push(p);
    else runs.push(...p.replace(CODE_LOOKALIKE, '_\u0000').split('\u0000'));
  }
  const t = s => '<t xml:space="preserve">' + xmlRun(s) + '</t>';
  const body = runs.length === 1 ? t(runs[0]) : runs.map(r => '<r>' + t(r) + '</r>').join('');
  return '<c r="' + ref + '" t="inlineStr"><is>' + body + '</is></c>';
}

// Writes the sheet: numbers as numbers with their formats, texts as inline strings (see
// inlineText), and `msg.notes` ({ r, c, text }) as the comments of their cells. The library
// writes each text cell with a stand-in that is replaced by the text afterwards (its own
// encoding would join a lone surrogate with the next character); an empty text is no cell.
function writeBook(msg) {
  const X = lib();
  const texts = new Map();
  const rows = msg.rows.map((row, r) => row.map((v, c) => {
    if (typeof v !== 'string') return v;
    if (v === '') return null;
    texts.set(X.utils.encode_cell({ r, c }), v);
    return '-';
  }));
  const ws = X.utils.aoa_to_sheet(rows, { dense: true });
  const data = ws['!data'];
  (msg.formats || []).forEach((row, r) => (row || []).forEach((z, c) => {
    if (z && data[r] && data[r][c] && data[r][c].t === 'n') data[r][c].z = z;
  }));
  for (const n of msg.notes || []) {
    const cell = data[n.r] && data[n.r][n.c];
    if (!cell) continue;
    cell.c = [{ a: 'Quorvel', t: n.text }];
    cell.c.hidden = true;
  }
  ws['!cols'] = (msg.widths || []).map(w => ({ wch: w }));
  const wb = X.utils.book_new();
  X.utils.book_append_sheet(wb, ws, msg.sheetName);
  const zip = X.write(wb, { type: 'array', bookType: 'xlsx', compression: true });
  const cfb = X.CFB.read(new Uint8Array(zip), { type: 'array' });
  const entry = X.CFB.find(cfb, '/xl/worksheets/sheet1.xml');
  if (!entry) throw fail('damaged', 'no sheet written');
  let xml = new TextDecoder().decode(entry.content);
  xml = xml.replace(/<c r="([A-Z]+\d+)"[^>]*><v>-<\/v><\/c>/g, (cell, ref) => (texts.has(ref) ? inlineText(ref, texts.get(ref)) : cell));
  // The library writes no frozen panes: the header row is frozen in the sheet's view here.
  xml = xml.replace(/<sheetView ([^>]*?)\/>/,
    '<sheetView $1><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/><selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView>');
  entry.content = new TextEncoder().encode(xml);
  entry.size = entry.content.length;
  const out = X.CFB.write(cfb, { type: 'array', fileType: 'zip', compression: true });
  const u8 = out instanceof Uint8Array ? out : new Uint8Array(out);
  return u8.buffer.byteLength === u8.length ? u8.buffer : u8.slice().buffer;
}

self.onmessage = e => {
  const msg = e.data || {};
  try {
    if (msg.op === 'read') self.postMessage(readBook(msg));
    else if (msg.op === 'write') { const bytes = writeBook(msg); self.postMessage({ ok: true, bytes }, [bytes]); }
    else self.postMessage({ ok: false, code: 'damaged' });
  } catch (err) {
    const c = classify(err);
    self.postMessage({ ok: false, code: c.sheetCode, detail: c.detail === undefined ? '' : String(c.detail) });
  }
};
