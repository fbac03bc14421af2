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

// Compressed bytes go to the inflater this many at a time: one step can produce at most about a
// thousand times as much (deflate's greatest ratio), so a part passing the limit is stopped within
// a few megabytes of it.
const INFLATE_STEP = 4096;

/** A deflated part's bytes, inflated; throws 'too-large' as soon as it passes `room` bytes. */
async function inflateWithin(packed, room) {
  const stream = new DecompressionStream('deflate-raw');
  const writer = stream.writable.getWriter(), reader = stream.readable.getReader();
  const feeding = (async () => {
    for (let at = 0; at < packed.length; at += INFLATE_STEP) await writer.write(packed.subarray(at, at + INFLATE_STEP));
    await writer.close();
  })();
  feeding.catch(() => {});
  const chunks = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > room) throw fail('too-large');
      chunks.push(value);
    }
    await feeding;
  } catch (e) {
    reader.cancel().catch(() => {});
    writer.abort().catch(() => {});
    throw e && e.sheetCode ? e : fail('damaged', e && e.message);
  }
  return chunks;
}

/**
 * A zipped workbook unpacked within the limit and packed again uncompressed: { zip, parts }, with
 * `parts` each part's bytes by name. The library reads the new zip, whose sizes are those of what
 * was actually inflated here, so it inflates nothing itself and no header can make it allocate
 * more. The parts are the ones the library would read from the original: the directory named by
 * the last end record in the file (where the library looks), each part's name and compression
 * from its local header. What the headers declare is refused when it passes `limit`, and
 * otherwise not trusted: inflating stops once what the parts produce together passes it. Zip64
 * archives and encrypted parts are refused.
 */
async function unpackZip(bytes, limit) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const n = bytes.length;
  let eocd = -1;
  for (let i = n - 4; i >= 0; i--) {
    if (dv.getUint32(i, true) === ZIP_EOCD) { eocd = i; break; }
  }
  // The library reads an end record's first 20 bytes.
  if (eocd < 0 || eocd + 20 > n) throw fail('damaged');
  const count = dv.getUint16(eocd + 8, true); // the parts on this disk, as the library counts them
  let at = dv.getUint32(eocd + 16, true);
  if (count === 0xffff || at === 0xffffffff) throw fail('too-large');
  const found = [];
  let total = 0, declared = 0;
  for (let k = 0; k < count; k++) {
    if (at + 46 > n || dv.getUint32(at, true) !== ZIP_CENTRAL) throw fail('damaged');
    const flags = dv.getUint16(at + 8, true);
    const csz = dv.getUint32(at + 20, true), usz = dv.getUint32(at + 24, true);
    const nameLen = dv.getUint16(at + 28, true), extraLen = dv.getUint16(at + 30, true), commentLen = dv.getUint16(at + 32, true);
    const local = dv.getUint32(at + 42, true);
    if (flags & 0x2041) throw fail('encrypted');
    if (csz === 0xffffffff || usz === 0xffffffff || local === 0xffffffff) throw fail('too-large');
    // What the parts declare is refused before anything is inflated when it passes the limit.
    declared += usz;
    if (declared > limit) throw fail('too-large', declared);
    if (local + 30 > n || dv.getUint32(local, true) !== ZIP_LOCAL) throw fail('damaged');
    if (dv.getUint16(local + 6, true) & 0x2041) throw fail('encrypted');
    const method = dv.getUint16(local + 8, true);
    const localName = dv.getUint16(local + 26, true), localExtra = dv.getUint16(local + 28, true);
    const start = local + 30 + localName + localExtra;
    if (start + csz > n) throw fail('damaged');
    const name = bytes.slice(local + 30, local + 30 + localName);
    const packed = bytes.subarray(start, start + csz);
    let chunks;
    if (method === 0) chunks = [packed];
    else if (method === 8) chunks = await inflateWithin(packed, limit - total);
    else throw fail('damaged');
    const size = chunks.reduce((s, c) => s + c.length, 0);
    total += size;
    if (total > limit) throw fail('too-large', total);
    found.push({ name, chunks, size });
    at += 46 + nameLen + extraLen + commentLen;
  }
  // Stored parts, honest sizes; the library checks no checksum, so none is written.
  let length = 22;
  for (const f of found) length += 30 + 46 + 2 * f.name.length + f.size;
  const zip = new Uint8Array(length), out = new DataView(zip.buffer);
  const parts = new Map();
  const central = [];
  let pos = 0;
  for (const f of found) {
    out.setUint32(pos, ZIP_LOCAL, true); out.setUint16(pos + 4, 20, true);
    out.setUint32(pos + 18, f.size, true); out.setUint32(pos + 22, f.size, true);
    out.setUint16(pos + 26, f.name.length, true);
    zip.set(f.name, pos + 30);
    central.push([f, pos]);
    pos += 30 + f.name.length;
    const from = pos;
    for (const c of f.chunks) { zip.set(c, pos); pos += c.length; }
    parts.set(new TextDecoder().decode(f.name), zip.subarray(from, pos));
    f.chunks = null;
  }
  const cdStart = pos;
  for (const [f, offset] of central) {
    out.setUint32(pos, ZIP_CENTRAL, true); out.setUint16(pos + 4, 20, true); out.setUint16(pos + 6, 20, true);
    out.setUint32(pos + 20, f.size, true); out.setUint32(pos + 24, f.size, true);
    out.setUint16(pos + 28, f.name.length, true); out.setUint32(pos + 42, offset, true);
    zip.set(f.name, pos + 46);
    pos += 46 + f.name.length;
  }
  out.setUint32(pos, ZIP_EOCD, true);
  out.setUint16(pos + 8, found.length, true); out.setUint16(pos + 10, found.length, true);
  out.setUint32(pos + 12, pos - cdStart, true); out.setUint32(pos + 16, cdStart, true);
  return { zip, parts };
}

// The tags of an OpenDocument content.xml that give rows and columns, by local name (any prefix).
const ODS_TAGS = ['table', 'table-row', 'table-column'].map(s => Array.from(s, ch => ch.charCodeAt(0)));

function odsTagAt(xml, p, end) {
  let colon = p;
  while (colon < end && colon - p < 32 && xml[colon] !== 0x3a && xml[colon] > 0x20 && xml[colon] !== 0x2f) colon++;
  const from = xml[colon] === 0x3a ? colon + 1 : p;
  for (let k = 0; k < ODS_TAGS.length; k++) {
    const t = ODS_TAGS[k];
    if (from + t.length > end) continue;
    let same = true;
    for (let i = 0; i < t.length && same; i++) same = xml[from + i] === t[i];
    const after = xml[from + t.length];
    if (same && (after <= 0x20 || after === 0x2f || after === 0x3e)) return k;
  }
  return -1;
}

function odsAttr(tag, name) {
  const m = new RegExp('\\s(?:[\\w.-]+:)?' + name + '\\s*=\\s*["\']([^"\']*)["\']').exec(tag);
  return m ? m[1] : '';
}

/**
 * The hidden rows and columns of each table of an OpenDocument sheet's content.xml (its bytes),
 * in the order the tables stand, as spans [first, last]: { rows, cols } per table. A row or column
 * whose visibility is "collapse" (hidden) or "filter" (filtered out) is hidden. The bytes are
 * scanned as they are, so a content.xml of any size costs no second copy of itself.
 */
function odsHidden(xml) {
  const tables = [];
  let table = null, row = 0, col = 0;
  const latin = new TextDecoder('latin1');
  for (let at = xml.indexOf(0x3c); at >= 0; at = xml.indexOf(0x3c, at + 1)) {
    if (xml[at + 1] === 0x21 && xml[at + 2] === 0x2d && xml[at + 3] === 0x2d) {
      // A comment: skipped whole, as the library skips it.
      let end = at + 4;
      while ((end = xml.indexOf(0x2d, end)) >= 0 && !(xml[end + 1] === 0x2d && xml[end + 2] === 0x3e)) end++;
      if (end < 0) break;
      at = end + 2;
      continue;
    }
    const closing = xml[at + 1] === 0x2f;
    const end = xml.indexOf(0x3e, at);
    if (end < 0) break;
    const kind = odsTagAt(xml, at + (closing ? 2 : 1), end);
    if (kind < 0) continue;
    if (kind === 0) {
      if (closing) { if (table) tables.push(table); table = null; }
      else if (xml[end - 1] !== 0x2f) { table = { rows: [], cols: [] }; row = col = 0; }
      continue;
    }
    if (closing || !table) continue;
    const tag = latin.decode(xml.subarray(at, end));
    const hidden = /^(collapse|filter)$/.test(odsAttr(tag, 'visibility'));
    if (kind === 1) {
      const repeat = Math.max(1, parseInt(odsAttr(tag, 'number-rows-repeated'), 10) || 1);
      if (hidden) table.rows.push([row, row + repeat - 1]);
      row += repeat;
    } else {
      const repeat = Math.max(1, parseInt(odsAttr(tag, 'number-columns-repeated'), 10) || 1);
      if (hidden) table.cols.push([col, col + repeat - 1]);
      col += repeat;
    }
  }
  return tables;
}

// Marks an OpenDocument sheet's hidden rows and columns where the library marks an Excel sheet's
// (it reads no visibility from OpenDocument), within the rows and columns that hold cells: a
// hidden run to the sheet's end marks nothing past them.
function markOdsHidden(ws, spans) {
  const { rows, cols } = usedExtent(ws);
  const mark = (list, from, to, count) => {
    for (let i = from; i < Math.min(to + 1, count); i++) list[i] = Object.assign({}, list[i], { hidden: true });
  };
  if (spans.rows.length) { ws['!rows'] = ws['!rows'] || []; for (const [a, b] of spans.rows) mark(ws['!rows'], a, b, rows); }
  if (spans.cols.length) { ws['!cols'] = ws['!cols'] || []; for (const [a, b] of spans.cols) mark(ws['!cols'], a, b, cols); }
}

// How many rows and columns of a sheet hold cells (its range, and any cells the library read past
// a range that says less).
function usedExtent(ws) {
  const data = ws['!data'] || [];
  const ref = ws['!ref'] ? lib().utils.decode_range(ws['!ref']) : null;
  let rows = Math.max(data.length, ref ? ref.e.r + 1 : 0), cols = ref ? ref.e.c + 1 : 0;
  for (const src of data) if (src && src.length > cols) cols = src.length;
  return { rows, cols };
}

function classify(err) {
  if (err && err.sheetCode) return err;
  const m = String(err && err.message || err);
  if (/password|encrypt/i.test(m)) return fail('encrypted');
  if (/unsupported file|cannot find|could not find|no sheets|unrecognized|not a spreadsheet|numbers|zip/i.test(m)) return fail('not-a-sheet', m);
  return fail('damaged', m);
}

// The text a cell shows: its formatted text (formulas by their saved value), else its value. A
// cell without a value (a formula whose value was never saved among them) shows nothing.
function cellText(cell) {
  if (!cell || cell.t === 'z') return '';
  if (cell.w !== undefined && cell.w !== null) return String(cell.w);
  if (cell.v === undefined || cell.v === null) return '';
  if (typeof cell.v === 'boolean') return cell.v ? 'TRUE' : 'FALSE';
  return String(cell.v);
}

/**
 * The rows of a sheet as its user sees them: hidden rows and columns left out, a merged area's
 * value in every cell it covers (within the rows and columns holding cells), trailing empty cells
 * cut and blank rows left out. The first
 * `keep` rows are returned; `dropped` counts the rows with content after them, `unvalued` the
 * shown cells holding a formula without a saved value ({ count, cells }: the first few named).
 * The rows are those read, whatever size the sheet declares.
 */
const UNVALUED_NAMED = 20;

function sheetRows(ws, keep, limits, budget) {
  const out = { rows: [], dropped: 0, unvalued: { count: 0, cells: [] } };
  if (!ws) return out;
  const X = lib();
  const data = ws['!data'] || [];
  const declared = ws['!fullref'] || ws['!ref'];
  if (declared && X.utils.decode_range(declared).e.r + 1 > limits.rows) throw fail('too-many-rows', X.utils.decode_range(declared).e.r + 1);
  // The library reads one row past the limit: more rows than the limit without a count.
  if (data.length > limits.rows) throw fail('too-many-rows');
  // A merged area fills its cells within the rows and columns that hold cells.
  const { rows: end, cols: width } = usedExtent(ws);
  const first = ws['!ref'] ? X.utils.decode_range(ws['!ref']).s.c : 0;
  const rowInfo = ws['!rows'] || [], colInfo = ws['!cols'] || [];
  // Merged areas with text, by first row; each row fills from those it lies in.
  const merges = [];
  for (const m of ws['!merges'] || []) {
    const text = cellText(data[m.s.r] && data[m.s.r][m.s.c]);
    if (text.trim() !== '') merges.push({ m, text });
  }
  merges.sort((a, b) => a.m.s.r - b.m.s.r);
  let next = 0, active = [];
  for (let r = 0; r < end; r++) {
    while (next < merges.length && merges[next].m.s.r <= r) active.push(merges[next++]);
    if (active.length) active = active.filter(a => a.m.e.r >= r);
    const src = data[r];
    if (!src && !active.length) continue;
    if (rowInfo[r] && rowInfo[r].hidden) continue;
    let cols = src ? src.length : 0;
    for (const { m } of active) if (m.e.c + 1 > cols) cols = Math.min(width, m.e.c + 1);
    const texts = new Array(Math.max(0, cols - first)).fill('');
    for (let c = first; c < cols; c++) {
      const cell = src && src[c];
      if (!cell) continue;
      texts[c - first] = cellText(cell);
      if (cell.t === 'z' && cell.f && !(colInfo[c] && colInfo[c].hidden) && out.unvalued.count++ < UNVALUED_NAMED) out.unvalued.cells.push(X.utils.encode_cell({ r, c }));
    }
    for (const { m, text } of active) {
      for (let c = Math.max(m.s.c, first); c <= Math.min(m.e.c, cols - 1); c++) {
        if ((r !== m.s.r || c !== m.s.c) && texts[c - first] === '') texts[c - first] = text;
      }
    }
    const row = [];
    let last = -1;
    for (let c = first; c < cols; c++) {
      if (colInfo[c] && colInfo[c].hidden) continue;
      const t = texts[c - first];
      row.push(t);
      if (t.trim() !== '') last = row.length - 1;
    }
    if (last < 0) continue;
    budget.cells += last + 1;
    if (budget.cells > limits.cells) throw fail('too-many-cells', budget.cells);
    if (out.rows.length < keep) { row.length = last + 1; out.rows.push(row); } else out.dropped++;
  }
  return out;
}

/**
 * Reads a workbook: { ok, sheets: [{ name, rows, dropped, unvalued }] }, its visible sheets in
 * order (sheetRows tells the members).
 */
async function readBook(msg) {
  const X = lib();
  let bytes = new Uint8Array(msg.bytes);
  const limits = msg.limits;
  let parts = null;
  if (isZip(bytes)) ({ zip: bytes, parts } = await unpackZip(bytes, limits.inflatedBytes));
  let wb;
  try {
    wb = X.read(bytes, { type: 'array', dense: true, cellStyles: true, sheetRows: limits.rows + 1, WTF: false });
  } catch (e) { throw classify(e); }
  // eslint-disable-next-line no-useless-assignment -- lets the collector take the file's bytes while the sheets are read
  bytes = null;
  if (!wb || !Array.isArray(wb.SheetNames) || !wb.SheetNames.length) throw fail('not-a-sheet');
  if (wb.bookType === 'ods' && parts && parts.has('content.xml')) {
    const hidden = odsHidden(parts.get('content.xml'));
    wb.SheetNames.forEach((name, i) => { if (hidden[i] && wb.Sheets[name]) markOdsHidden(wb.Sheets[name], hidden[i]); });
  }
  // eslint-disable-next-line no-useless-assignment -- lets the collector take the unpacked parts while the sheets are read
  parts = null;
  const shown = ((wb.Workbook || {}).Sheets || []);
  const sheets = [];
  const budget = { cells: 0 };
  wb.SheetNames.forEach((name, i) => {
    if (shown[i] && shown[i].Hidden) return;
    const got = sheetRows(wb.Sheets[name], limits.keepRows, limits, budget);
    sheets.push({ name: String(name), rows: got.rows, dropped: got.dropped, unvalued: got.unvalued });
  });
  if (!sheets.length) throw fail('not-a-sheet');
  return { ok: true, sheets };
}

// XML 1.0 cannot hold these characters at all; a workbook writes them as _xHHHH_ codes.
// eslint-disable-next-line no-control-regex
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

self.onmessage = async e => {
  const msg = e.data || {};
  try {
    if (msg.op === 'read') self.postMessage(await readBook(msg));
    else if (msg.op === 'write') { const bytes = writeBook(msg); self.postMessage({ ok: true, bytes }, [bytes]); }
    else self.postMessage({ ok: false, code: 'damaged' });
  } catch (err) {
    const c = classify(err);
    self.postMessage({ ok: false, code: c.sheetCode, detail: c.detail === undefined ? '' : String(c.detail) });
  }
};
