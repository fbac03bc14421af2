// Reads and writes workbooks (.xlsx, .xlsm, .xls, .ods) away from the page, so that a large or
// hostile file never stalls it. The spreadsheet library (xlsx.js, SheetJS, Apache-2.0; licence
// in xlsx.LICENSE.txt) is loaded on the first message.
//
// Messages in:
//   { op: 'read', bytes: ArrayBuffer, limits: { inflatedBytes, rows, columns, cells, formats, copies, keepRows } }
//     → { ok: true, sheets: [{ name, rows: string[][], lines: number[], dropped }] }  (visible sheets, in order;
//       `lines`: each row's number in the sheet)
//   { op: 'write', sheetName, rows: (string|number)[][], formats: (string|null)[][], widths: number[],
//     paper: 'A4' | 'letter' }
//     → { ok: true, bytes: ArrayBuffer }
// Failures answer { ok: false, code, detail? } with code 'damaged', 'encrypted', 'too-large',
// 'too-many-rows', 'too-many-columns', 'too-many-cells', 'too-many-formats', 'too-many-copies' or
// 'not-a-sheet'; the detail of a limit passed is the number found, or what passed it as JSON:
// the repeats of a row and a cell { row, cell, covered? }, spaces written as a count { spaces,
// cells }, one part read by several sheets { sheets, rows } or { sheets, bytes }, merged areas
// { merges, cells? }, or { of: 'strings' } for shared texts.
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

/**
 * A deflated part's bytes, inflated, each piece shown to `count` as it comes (which may refuse
 * the part); throws 'too-large' as soon as it passes `room` bytes.
 */
async function inflateWithin(packed, room, count) {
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
      count.feed(value);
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

// What an Excel workbook's parts hold that the library makes an object of each: values of cells
// ("v", and "is" for a text written in the cell), shared texts ("si"), cell formats ("xf") and
// merged areas ("mergeCell"), by the local names of their opening tags, whatever the prefix.
const MERGE_CELL = Array.from('mergeCell', ch => ch.charCodeAt(0));
const COUNTED_LONGEST = MERGE_CELL.length;

/**
 * Counts the tags above in a part's bytes as they are inflated, piece by piece (a name may run on
 * from one piece into the next); refuses the part as soon as a count passes its limit: the cell
 * formats `limits.formats`, the others the filled cells a workbook may hold (`limits.cells`: no
 * sheet reading the part could stay within them, nor need more texts or merged areas). `counts`
 * holds the numbers found.
 */
function tagCounter(limits) {
  const counts = { values: 0, strings: 0, formats: 0, merges: 0 };
  // The local name read so far (its first bytes; a longer one is no counted name).
  const local = new Uint8Array(COUNTED_LONGEST + 1);
  let len = 0;
  // Where the reading stands: between tags (0), just after a "<" (1), or within a name (2).
  let state = 0;
  const decide = () => {
    let what = null;
    if (len === 1) what = local[0] === 0x76 ? 'values' : null;
    else if (len === 2) {
      const two = local[0] << 8 | local[1];
      what = two === 0x6973 ? 'values' : two === 0x7369 ? 'strings' : two === 0x7866 ? 'formats' : null;
    } else if (len === MERGE_CELL.length && MERGE_CELL.every((ch, i) => local[i] === ch)) what = 'merges';
    if (what) countWithin(counts, what, limits);
  };
  // A plain walk over the bytes: in markup this dense, faster than a search for each "<".
  const feed = bytes => {
    for (let p = 0, n = bytes.length; p < n; p++) {
      const b = bytes[p];
      if (state === 0) {
        if (b === 0x3c) { state = 1; len = 0; }
      } else if (state === 1) {
        // An end tag, a declaration or a comment is not counted.
        state = b === 0x2f || b === 0x3f || b === 0x21 ? 0 : 2;
        if (state === 2) p--;
      } else if (b <= 0x20 || b === 0x3e || b === 0x2f || b === 0x3c) {
        decide();
        state = 0;
        if (b === 0x3c) p--;
      } else if (b === 0x3a) len = 0;
      else if (len <= COUNTED_LONGEST) local[len++] = b;
    }
  };
  return { counts, feed };
}

// The records of a binary Excel workbook's parts (.xlsb) that the library makes an object of
// each, by record type: the values of cells (every cell record but the blank ones), shared texts
// (BrtSSTItem), cell formats (BrtXF) and merged areas (BrtMergeCell).
const XLSB_COUNTED = new Map([2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 62].map(t => [t, 'values'])
  .concat([[19, 'strings'], [47, 'formats'], [176, 'merges']]));

// One more of `what` (a key of counts) found; refused as tagCounter refuses it.
function countWithin(counts, what, limits) {
  if (++counts[what] <= (what === 'formats' ? limits.formats : limits.cells)) return;
  if (what === 'formats') throw fail('too-many-formats', counts.formats);
  throw fail('too-many-cells', what === 'values' ? '' : JSON.stringify(what === 'merges' ? { merges: counts.merges } : { of: what }));
}

/**
 * Counts the records above in a binary part as it is inflated, piece by piece (a record's header
 * or body may run on from one piece into the next): each record is its type (one or two bytes of
 * seven bits), its size (up to four) and that many bytes. Refuses as tagCounter does.
 */
function recordCounter(limits) {
  const counts = { values: 0, strings: 0, formats: 0, merges: 0 };
  // Where the reading stands: in a record's type (0), its size (1) or its body (2).
  let phase = 0, type = 0, typeBytes = 0, size = 0, sizeBytes = 0, left = 0;
  const feed = bytes => {
    for (let p = 0, n = bytes.length; p < n;) {
      if (phase === 2) {
        const k = Math.min(left, n - p);
        p += k;
        left -= k;
        if (!left) phase = 0;
        continue;
      }
      const b = bytes[p++];
      if (phase === 0) {
        type |= (b & 0x7f) << 7 * typeBytes++;
        if (!(b & 0x80) || typeBytes === 2) { phase = 1; size = 0; sizeBytes = 0; }
      } else {
        size += (b & 0x7f) * 2 ** (7 * sizeBytes++);
        if (!(b & 0x80) || sizeBytes === 4) {
          const what = XLSB_COUNTED.get(type);
          if (what) countWithin(counts, what, limits);
          type = 0;
          typeBytes = 0;
          left = size;
          phase = left ? 2 : 0;
        }
      }
    }
  };
  return { counts, feed };
}

// The records of an Excel 97–2003 workbook stream (.xls, BIFF) that the library makes an object
// of each, by record type: cells with a value (one for each of a MULRK's), shared texts (the
// unique count of the SST), cell formats (XF) and merged areas (each MERGEDCELLS' count).
const BIFF_VALUES = new Set([0x0203, 0x027E, 0x00FD, 0x0204, 0x0205, 0x0006, 0x00D6, 0x0003, 0x0004, 0x0005, 0x0002, 0x0406]);
const BIFF_MULRK = 0x00BD, BIFF_SST = 0x00FC, BIFF_XF = 0x00E0, BIFF_XF_OLD = 0x0443, BIFF_MERGED = 0x00E5;

// The stream named one of `names` in a compound file (an .xls), read from its sectors here (the
// library's reader holds the whole file several times over): its bytes, or null when the file is
// no compound file, has no such stream or the stream is a small one (in the mini stream, far too
// small to claim anything). Every chain is followed at most as far as the file has sectors.
function cfbStream(bytes, names) {
  const n = bytes.length;
  if (n < 512 || ![0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1].every((b, i) => bytes[i] === b)) return null;
  const dv = new DataView(bytes.buffer, bytes.byteOffset, n);
  const u32 = at => (at + 4 <= n ? dv.getUint32(at, true) : 0xFFFFFFFE);
  const shift = dv.getUint16(0x1E, true);
  if (shift !== 9 && shift !== 12) return null;
  const size = 1 << shift, sectors = Math.ceil(n / size), per = size / 4;
  const at = s => (s + 1) * size;
  // The allocation table's sectors: 109 in the header, the rest in a chain of their own.
  const fatSectors = [];
  for (let k = 0; k < 109; k++) fatSectors.push(u32(0x4C + 4 * k));
  for (let d = u32(0x44), k = 0; d < sectors && k < sectors; d = u32(at(d) + size - 4), k++) {
    for (let j = 0; j < per - 1; j++) fatSectors.push(u32(at(d) + 4 * j));
  }
  const fat = new Uint32Array(Math.min(fatSectors.length * per, sectors + per));
  let filled = 0;
  for (const f of fatSectors) {
    if (f >= sectors || filled >= fat.length) continue;
    for (let j = 0; j < per && filled < fat.length; j++) fat[filled++] = u32(at(f) + 4 * j);
  }
  const chain = function* (s) { for (let k = 0; s < sectors && k < sectors; s = fat[s], k++) yield s; };
  for (const d of chain(u32(0x30))) {
    for (let e = at(d); e + 128 <= Math.min(n, at(d) + size); e += 128) {
      const len = Math.min(64, dv.getUint16(e + 0x40, true));
      let name = '';
      for (let i = 0; i + 2 < len; i += 2) name += String.fromCharCode(dv.getUint16(e + i, true));
      if (bytes[e + 0x42] !== 2 || !names.includes(name)) continue;
      const want = u32(e + 0x78);
      if (want < u32(0x38)) return null;
      const out = new Uint8Array(Math.min(want, n));
      let got = 0;
      for (const s of chain(u32(e + 0x74))) {
        if (got >= out.length) break;
        const piece = bytes.subarray(at(s), Math.min(n, at(s) + size, at(s) + out.length - got));
        out.set(piece, got);
        got += piece.length;
      }
      return out.subarray(0, got);
    }
  }
  return null;
}

/**
 * Counts those records in an .xls file's workbook stream before the library reads it; refuses as
 * tagCounter does. A file with no such stream is left to the library.
 */
function xlsCounts(bytes, limits) {
  const b = cfbStream(bytes, ['Workbook', 'Book']);
  if (!b) return;
  const n = b.length;
  const counts = { values: 0, strings: 0, formats: 0, merges: 0 };
  const add = (what, k) => { for (let i = 0; i < k; i++) countWithin(counts, what, limits); };
  for (let at = 0; at + 4 <= n;) {
    const type = b[at] | b[at + 1] << 8, len = b[at + 2] | b[at + 3] << 8, body = at + 4;
    if (BIFF_VALUES.has(type)) countWithin(counts, 'values', limits);
    else if (type === BIFF_MULRK && len >= 6) add('values', Math.floor((len - 6) / 6));
    else if (type === BIFF_XF || type === BIFF_XF_OLD) countWithin(counts, 'formats', limits);
    else if (type === BIFF_MERGED && len >= 2) add('merges', Math.min(b[body] | b[body + 1] << 8, Math.floor((len - 2) / 8)));
    else if (type === BIFF_SST && len >= 8) {
      const unique = (b[body + 4] | b[body + 5] << 8 | b[body + 6] << 16) + b[body + 7] * 16777216;
      if (unique > limits.cells) throw fail('too-many-cells', JSON.stringify({ of: 'strings' }));
    }
    at = body + len;
  }
}

/**
 * A zipped workbook unpacked within the limit and packed again uncompressed: { zip, parts, total },
 * with `parts` each part's bytes by name and `total` their size together. The library reads the
 * new zip, whose sizes are those of what was actually inflated here, so it inflates nothing
 * itself and no header can make it allocate more. The parts are the ones the library would read
 * from the original: the directory named by the last end record in the file (where the library
 * looks), each part's name and compression from its local header. What the headers declare is
 * refused when it passes `limits.inflatedBytes`, and otherwise not trusted: inflating stops once
 * what the parts produce together passes it. Zip64 archives and encrypted parts are refused.
 * `parts` is a list of [name, bytes, counts], as a zip may hold two parts of one name; `counts`
 * are what tagCounter found in the part, which refuses a part holding more of any of them than
 * `limits` allow while it is inflated.
 */
async function unpackZip(bytes, limits) {
  const limit = limits.inflatedBytes;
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
    // Binary parts (of an .xlsb) hold records, the others markup.
    const counter = /\.bin$/i.test(new TextDecoder().decode(name)) ? recordCounter(limits) : tagCounter(limits);
    let chunks;
    if (method === 0) { chunks = [packed]; counter.feed(packed); }
    else if (method === 8) chunks = await inflateWithin(packed, limit - total, counter);
    else throw fail('damaged');
    const size = chunks.reduce((s, c) => s + c.length, 0);
    total += size;
    if (total > limit) throw fail('too-large', total);
    found.push({ name, chunks, size, counts: counter.counts });
    at += 46 + nameLen + extraLen + commentLen;
  }
  // Stored parts, honest sizes; the library checks no checksum, so none is written.
  let length = 22;
  for (const f of found) length += 30 + 46 + 2 * f.name.length + f.size;
  const zip = new Uint8Array(length), out = new DataView(zip.buffer);
  const parts = [];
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
    parts.push([new TextDecoder().decode(f.name), zip.subarray(from, pos), f.counts]);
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
  return { zip, parts, total };
}

// The tags of an OpenDocument content.xml the scan below follows, by local name (any prefix).
const ODS_TAGS = ['table', 'table-row', 'table-column', 'table-cell', 'p', 'covered-table-cell', 's'].map(s => Array.from(s, ch => ch.charCodeAt(0)));
const [ODS_TABLE, ODS_ROW, ODS_COLUMN, ODS_P, ODS_COVERED, ODS_SPACES] = [0, 1, 2, 4, 5, 6];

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

// A repeat as the library reads it: rows as a number, columns as a whole number, 1 when unset.
const odsRowRepeat = tag => Math.max(1, Math.ceil(Number(odsAttr(tag, 'number-rows-repeated')) || 1));
const odsColRepeat = tag => Math.max(1, parseInt(odsAttr(tag, 'number-columns-repeated'), 10) || 1);

// Writes `n` over a row tag's repeat, in place: the digits and then spaces within the tag, so
// that the part keeps its length (a smaller number never needs more digits).
function odsSetRowRepeat(xml, at, end, n) {
  const tag = new TextDecoder('latin1').decode(xml.subarray(at, end));
  const m = /(\s(?:[\w.-]+:)?number-rows-repeated\s*=\s*)(["'])([^"']*)\2/.exec(tag);
  if (!m) return;
  const value = at + m.index + m[1].length + 1;
  const text = String(n) + m[2];
  for (let i = 0; i < m[3].length + 1; i++) xml[value + i] = i < text.length ? text.charCodeAt(i) : 0x20;
}

/**
 * Reads what an OpenDocument sheet's content.xml (its bytes) declares before the library
 * expands it, in one pass over the bytes as they are. The library copies a cell with content
 * once for each row and column it is repeated over, so a small file can claim a billion cells:
 * what the repeats claim is counted here, and a workbook claiming more rows a sheet or filled
 * cells than `limits` allow is refused with that claim. A visible row with content repeated past
 * the first `limits.keepRows` rows with content is cut, in place, to the copies those rows take
 * (a hidden one to one copy); the rows cut are counted as rows the import drops. The copies the
 * library still makes are refused past `limits.copies`. Empty rows and cells written as one tag
 * cost the library nothing and are left as they stand (every LibreOffice sheet ends with a
 * million of them); a cell it keeps though it holds nothing (a covered cell of a merged area,
 * once; an empty cell with an end tag, over its repeats) counts as a filled cell. Spaces written
 * as a count ("<text:s text:c="5"/>") are written out by the library in every copy of their
 * cell: they count against `room`, the bytes the workbook may still unpack to, and a workbook
 * claiming more is refused with what they claim. A cell with content standing past the last
 * column a sheet may have (`limits.columns`) is refused with its column.
 *
 * Per table, in order: { rows, cols } the hidden rows and columns as spans [first, last] (a row
 * or column whose visibility is "collapse" or "filter" is hidden) in the rows the library will
 * read, `lastRow` the number of rows up to the last with content, and `dropped` and `cells` the
 * rows cut and their filled cells.
 */
function odsScan(xml, limits, room) {
  const tables = [];
  const latin = new TextDecoder('latin1');
  let table = null, row = null, cell = null;
  // The library's own reading state: the current row's repeat, the last cell's column repeat and
  // the column the next cell of the row stands in.
  let rowRepeat = 1, colRepeat = 1, column = 0;
  // A cell with content from `first` on: past a sheet's last column it is refused.
  const checkColumn = first => {
    if (first >= limits.columns) throw fail('too-many-columns', first + 1);
  };
  // The filled cells claimed, and the greatest repeat among them (named when they pass the limit).
  let cells = 0, most = { row: 1, cell: 1 };
  const refuse = (code, count, repeats) => {
    throw fail(code, repeats.row > 1 || repeats.cell > 1 ? JSON.stringify(repeats) : count);
  };
  const addCells = (n, repeats) => {
    cells += n;
    if (repeats.row * repeats.cell > most.row * most.cell) most = repeats;
    if (cells > limits.cells) refuse('too-many-cells', cells, most);
  };
  // The cells the library will make beyond those written, in the rows it reads: each takes
  // memory, however few bytes its repeat took.
  let copied = 0;
  const addCopies = (n, repeats) => {
    copied += n;
    if (copied > limits.copies) refuse('too-many-copies', copied, repeats);
  };
  // The spaces claimed, and the cells claiming them (with their copies).
  let spaces = 0, spaced = 0;
  const addSpaces = (n, copies) => {
    spaces += n * copies;
    spaced += copies;
    if (spaces > room) throw fail('too-large', JSON.stringify({ spaces, cells: spaced }));
  };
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
    const empty = xml[end - 1] === 0x2f;
    if (kind === ODS_TABLE) {
      if (closing) {
        if (table) {
          tables.push(table);
          if (table.lastRow > limits.rows) throw fail('too-many-rows', table.lastRow);
        }
        table = null;
      } else if (!empty) table = { rows: [], cols: [], r: 0, at: 0, lastRow: 0, content: 0, dropped: 0, cells: 0, col: 0 };
      continue;
    }
    if (kind === ODS_P) {
      // A paragraph opened in a cell gives it text, as the library reads it.
      if (cell && !closing && !empty) cell.content = true;
      continue;
    }
    if (kind === ODS_SPACES) {
      if (closing) continue;
      const n = Math.max(1, parseInt(odsAttr(latin.decode(xml.subarray(at, end)), 'c'), 10) || 1);
      if (cell) cell.spaces += n;
      else addSpaces(n, 1);
      continue;
    }
    if (kind === ODS_COVERED) {
      // What a covered cell holds is not read; the cell itself is kept, once over its repeat.
      cell = null;
      if (!closing) {
        const repeat = odsColRepeat(latin.decode(xml.subarray(at, end)));
        addCells(repeat, { row: 1, cell: repeat, covered: true });
        column += repeat;
      }
      continue;
    }
    if (!table) continue;
    if (kind === ODS_ROW) {
      if (closing) {
        if (row) closeRow(row);
        row = null;
        table.r += rowRepeat;
        rowRepeat = 1;
        continue;
      }
      const tag = latin.decode(xml.subarray(at, end));
      rowRepeat = odsRowRepeat(tag);
      column = 0;
      row = { at, end, repeat: rowRepeat, r: table.r, hidden: /^(collapse|filter)$/.test(odsAttr(tag, 'visibility')), cells: 0, written: 0, widest: 1 };
      if (empty) { closeRow(row); row = null; table.r += rowRepeat; rowRepeat = 1; }
      continue;
    }
    if (kind === ODS_COLUMN) {
      if (closing) continue;
      const tag = latin.decode(xml.subarray(at, end));
      const repeat = odsColRepeat(tag);
      if (/^(collapse|filter)$/.test(odsAttr(tag, 'visibility'))) table.cols.push([table.col, table.col + repeat - 1]);
      table.col += repeat;
      continue;
    }
    // A cell.
    if (closing) {
      if (cell && cell.spaces) addSpaces(cell.spaces, rowRepeat * colRepeat);
      // A cell without content is kept all the same, over both repeats.
      if (cell && !cell.content) addCells(rowRepeat * colRepeat, { row: rowRepeat, cell: colRepeat });
      // The library copies a cell with content over its row's repeat and its own.
      if (cell && cell.content) {
        checkColumn(cell.column);
        if (row) { row.cells += colRepeat; row.written++; row.widest = Math.max(row.widest, colRepeat); } else {
          const repeats = { row: rowRepeat, cell: colRepeat };
          addCells(rowRepeat * colRepeat, repeats);
          addCopies(rowRepeat * colRepeat - 1, repeats);
        }
      }
      cell = null;
      continue;
    }
    const tag = latin.decode(xml.subarray(at, end));
    colRepeat = odsColRepeat(tag);
    const first = column;
    column += colRepeat;
    const type = odsAttr(tag, 'value-type');
    // A text cell that closes at once is kept once, whatever its repeats.
    if (empty) {
      if (type === 'string' && row) { checkColumn(first); row.cells++; row.written++; }
      cell = null;
      continue;
    }
    cell = { content: type !== '' && type !== 'string', spaces: 0, column: first };
  }
  return tables;

  function closeRow(r) {
    const hadContent = r.cells > 0;
    let copies = r.repeat;
    if (hadContent) {
      const repeats = { row: r.repeat, cell: r.widest };
      if (r.r + r.repeat > limits.rows && r.repeat > 1) refuse('too-many-rows', r.r + r.repeat, { row: r.repeat, cell: 1 });
      addCells(r.repeat * r.cells, repeats);
      table.lastRow = r.r + r.repeat;
      if (r.hidden) copies = 1;
      else {
        copies = Math.min(r.repeat, Math.max(1, limits.keepRows - table.content));
        table.content += r.repeat;
        table.dropped += r.repeat - copies;
        table.cells += (r.repeat - copies) * r.cells;
      }
      addCopies(copies * r.cells - r.written, repeats);
      if (copies < r.repeat) odsSetRowRepeat(xml, r.at, r.end, copies);
    }
    if (r.hidden) table.rows.push([table.at, table.at + copies - 1]);
    table.at += copies;
  }
}

// Marks an OpenDocument sheet's hidden rows and columns where the library marks an Excel sheet's
// (it reads no visibility from OpenDocument), within the rows and columns that hold cells: a
// hidden run to the sheet's end marks nothing past them.
function markOdsHidden(ws, spans, limits) {
  const extent = usedExtent(ws, limits);
  const rows = extent.rows, cols = Math.min(extent.cols, limits.columns);
  const mark = (list, from, to, count) => {
    for (let i = from; i < Math.min(to + 1, count); i++) list[i] = Object.assign({}, list[i], { hidden: true });
  };
  if (spans.rows.length) { ws['!rows'] = ws['!rows'] || []; for (const [a, b] of spans.rows) mark(ws['!rows'], a, b, rows); }
  if (spans.cols.length) { ws['!cols'] = ws['!cols'] || []; for (const [a, b] of spans.cols) mark(ws['!cols'], a, b, cols); }
}

// How many rows and columns of a sheet hold cells: the rows and cells the library read, and its
// range where that says more (a merged area fills it) within the rows a sheet may have. The
// range is the file's own word and only a hint.
function usedExtent(ws, limits) {
  const data = ws['!data'] || [];
  const ref = ws['!ref'] ? lib().utils.decode_range(ws['!ref']) : null;
  let rows = data.length, cols = ref ? ref.e.c + 1 : 0;
  if (ref && ref.e.r < limits.rows) rows = Math.max(rows, ref.e.r + 1);
  for (const src of data) if (src && src.length > cols) cols = src.length;
  return { rows, cols };
}

// The parts named `name` as the library finds a part, letter case and the kind of slash aside:
// their entries in the list unpackZip gives.
function partsNamed(parts, name) {
  const want = name.toLowerCase();
  return parts.filter(([n]) => n.toLowerCase().replace(/\\/g, '/') === want);
}

// The workbook part of each sheet of a zipped Excel workbook, in the workbook's order (the
// library's), from xl/workbook.xml and its relationships, as { part, entry, hidden }, `entry` the
// part's entry in `parts` (null when it is not there); [] when they cannot be read.
function xlsxSheetParts(parts) {
  const text = name => { const [p] = partsNamed(parts, name); return p ? new TextDecoder().decode(p[1]) : ''; };
  const targets = new Map();
  for (const m of text('xl/_rels/workbook.xml.rels').matchAll(/<(?:\w+:)?Relationship\b[^>]*>/g)) {
    const id = /\sId\s*=\s*["']([^"']*)/.exec(m[0]), target = /\sTarget\s*=\s*["']([^"']*)/.exec(m[0]);
    if (id && target) targets.set(id[1], target[1].startsWith('/') ? target[1].slice(1) : 'xl/' + target[1]);
  }
  return Array.from(text('xl/workbook.xml').matchAll(/<(?:\w+:)?sheet\s[^>]*>/g), m => {
    const id = /\s(?:\w+:)?id\s*=\s*["']([^"']*)/.exec(m[0]);
    const part = id ? targets.get(id[1]) || '' : '';
    return { part, entry: (part && partsNamed(parts, part)[0]) || null, hidden: /\sstate\s*=\s*["'](hidden|veryHidden)/.test(m[0]) };
  });
}

/**
 * What an Excel workbook's sheets make the library read, checked against `limits`: the library
 * reads a sheet's part once for every sheet naming it (hidden ones too), so the part's values
 * count once for each, against the filled cells, and its size again for each after the first,
 * against what the workbook may unpack to (`unpacked` is what its parts took once). A workbook
 * claiming more is refused with the part read most often, when one is read more than once.
 */
function xlsxReadings(sheetParts, unpacked, limits) {
  const readers = new Map();
  for (const { entry } of sheetParts) if (entry) readers.set(entry, (readers.get(entry) || 0) + 1);
  let values = 0, size = unpacked, most = null;
  for (const [entry, n] of readers) {
    values += n * entry[2].values;
    size += (n - 1) * entry[1].length;
    if (n > 1 && (!most || n > most.sheets)) most = { sheets: n, entry };
  }
  const claim = what => (most ? JSON.stringify(Object.assign({ sheets: most.sheets }, what(most.entry[1]))) : '');
  if (values > limits.cells) throw fail('too-many-cells', claim(part => ({ rows: xlsxLastRow(part) })));
  if (size > limits.inflatedBytes) throw fail('too-large', claim(part => ({ bytes: part.length })));
}

// The local name of the tag whose "<" stands at `at` (without a leading "/").
function tagName(xml, at) {
  let from = at + 1;
  if (xml[from] === 0x2f) from++;
  let end = from;
  while (end < xml.length && end - from < 64 && xml[end] > 0x20 && xml[end] !== 0x3e && xml[end] !== 0x2f) end++;
  let colon = end;
  while (colon > from && xml[colon - 1] !== 0x3a) colon--;
  return String.fromCharCode(...xml.subarray(colon, end));
}

/**
 * The number of rows of an Excel worksheet part (its bytes) up to the last that holds a value:
 * the number of the row around the last value (where it has none, one more than the row's before
 * it); 0 when nothing holds a value. The sheet's own size header is not read.
 */
function xlsxLastRow(xml) {
  let at = xml.length;
  let value = -1;
  while ((at = xml.lastIndexOf(0x3c, at - 1)) >= 0) {
    if (xml[at + 1] === 0x2f) continue;
    const name = tagName(xml, at);
    if (value < 0) { if (name === 'v' || name === 'is') value = at; continue; }
    if (name !== 'row') continue;
    const r = rowNumber(xml, at);
    if (r !== null) return r;
    // A row without its number follows the row before it, as the library counts it.
    let count = 0;
    for (let p = xml.indexOf(0x3c); p >= 0 && p <= at; p = xml.indexOf(0x3c, p + 1)) {
      if (xml[p + 1] !== 0x2f && tagName(xml, p) === 'row') count = rowNumber(xml, p) ?? count + 1;
    }
    return count;
  }
  return 0;
}

// The number a row tag (its "<" at `at`) gives itself, else null.
function rowNumber(xml, at) {
  const r = /\sr\s*=\s*["'](\d+)/.exec(new TextDecoder('latin1').decode(xml.subarray(at, xml.indexOf(0x3e, at))));
  return r ? Number(r[1]) : null;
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
 * cut and blank rows left out. The first `keep` rows are returned (`lines`: each one's number in
 * the sheet, from 1); `dropped` counts the rows with
 * content after them, `unvalued` the shown cells holding a formula without a saved value
 * ({ count, cells }: the first few named). The rows are those read, whatever size the sheet
 * declares; `realRows()` tells how many the sheet holds when the library stopped reading it or
 * its size passes the limit (null when that cannot be told). `cut` ({ dropped, cells }) are rows
 * with content taken out before the library read the sheet.
 */
const UNVALUED_NAMED = 20;

function sheetRows(ws, keep, limits, budget, realRows, cut) {
  const out = { rows: [], lines: [], dropped: 0, unvalued: { count: 0, cells: [] } };
  if (!ws) return out;
  const X = lib();
  const data = ws['!data'] || [];
  const declared = ws['!fullref'] || ws['!ref'];
  // The library reads one row past the limit; a size past it is checked against the rows themselves.
  if (data.length > limits.rows || (declared && X.utils.decode_range(declared).e.r + 1 > limits.rows)) {
    const real = realRows();
    if (real !== null ? real > limits.rows : data.length > limits.rows) throw fail('too-many-rows', real === null ? '' : real);
  }
  if (cut) {
    out.dropped += cut.dropped;
    budget.cells += cut.cells;
  }
  // A merged area fills its cells within the rows and columns that hold cells.
  const { rows: end, cols: width } = usedExtent(ws, limits);
  const first = ws['!ref'] ? X.utils.decode_range(ws['!ref']).s.c : 0;
  const rowInfo = ws['!rows'] || [], colInfo = ws['!cols'] || [];
  const shownCol = c => !(colInfo[c] && colInfo[c].hidden);
  // Merged areas with text over some of those cells, by first row; each row fills from those it
  // lies in. The cells they cover count as filled before any is.
  const merges = [];
  let covered = 0;
  for (const m of ws['!merges'] || []) {
    const text = cellText(data[m.s.r] && data[m.s.r][m.s.c]);
    const area = (Math.min(m.e.r, end - 1) - m.s.r + 1) * (Math.min(m.e.c, width - 1) - Math.max(m.s.c, first) + 1);
    if (text.trim() === '' || !(area > 0)) continue;
    merges.push({ m, text });
    covered += area;
  }
  if (budget.cells + covered > limits.cells) throw fail('too-many-cells', JSON.stringify({ merges: merges.length, cells: covered }));
  merges.sort((a, b) => a.m.s.r - b.m.s.r);
  let next = 0, active = [];
  for (let r = 0; r < end; r++) {
    while (next < merges.length && merges[next].m.s.r <= r) active.push(merges[next++]);
    if (active.length) active = active.filter(a => a.m.e.r >= r);
    const src = data[r];
    if (!src && !active.length) continue;
    if (rowInfo[r] && rowInfo[r].hidden) continue;
    // The columns holding cells, walked as they stand: a row with one cell far out is one cell.
    const held = !src ? [] : src.length > 256 ? Object.keys(src).map(Number).filter(c => c >= first) : null;
    const cols = [];
    const texts = new Map();
    const take = c => {
      const cell = src[c];
      if (!cell) return;
      const t = cellText(cell);
      if (t !== '') texts.set(c, t);
      if (cell.t === 'z' && cell.f && shownCol(c) && out.unvalued.count++ < UNVALUED_NAMED) out.unvalued.cells.push(X.utils.encode_cell({ r, c }));
    };
    if (held) held.forEach(take);
    else for (let c = first; c < src.length; c++) take(c);
    for (const { m, text } of active) {
      const last = Math.min(m.e.c, width - 1);
      for (let c = Math.max(m.s.c, first); c <= last; c++) {
        if ((r !== m.s.r || c !== m.s.c) && !texts.has(c)) texts.set(c, text);
      }
    }
    let filled = 0, right = -1;
    for (const [c, t] of texts) {
      if (!shownCol(c) || t.trim() === '') continue;
      filled++;
      if (c > right) right = c;
    }
    if (!filled) continue;
    if (right >= limits.columns) throw fail('too-many-columns', right + 1);
    budget.cells += filled;
    if (budget.cells > limits.cells) throw fail('too-many-cells', budget.cells);
    if (out.rows.length >= keep) { out.dropped++; continue; }
    for (let c = first; c <= right; c++) if (shownCol(c)) cols.push(texts.get(c) || '');
    out.rows.push(cols);
    out.lines.push(r + 1);
  }
  return out;
}

/**
 * Reads a workbook: { ok, sheets: [{ name, rows, dropped, unvalued }] }, its visible sheets in
 * order (sheetRows tells the members).
 */
async function readBook(msg) {
  let bytes = new Uint8Array(msg.bytes);
  const limits = msg.limits;
  let parts = null;
  let unpacked = 0;
  if (isZip(bytes)) ({ zip: bytes, parts, total: unpacked } = await unpackZip(bytes, limits));
  else xlsCounts(bytes, limits);
  // What an OpenDocument sheet's repeats claim is read before the library expands them (in every
  // part the library could take for its content), and the rows of each shown Excel sheet counted
  // before the library reads them, with what the sheets read together.
  const contents = parts ? partsNamed(parts, 'content.xml').map(([, b]) => odsScan(b, limits, limits.inflatedBytes - unpacked)) : [];
  const ods = contents.length ? contents[0] : null;
  const sheetParts = parts && !ods ? xlsxSheetParts(parts) : [];
  const realRows = i => {
    if (ods) return ods[i] ? ods[i].lastRow : null;
    return sheetParts[i] && sheetParts[i].entry ? xlsxLastRow(sheetParts[i].entry[1]) : null;
  };
  sheetParts.forEach((s, i) => {
    const rows = s.hidden ? 0 : realRows(i);
    if (rows > limits.rows) throw fail('too-many-rows', rows);
  });
  xlsxReadings(sheetParts, unpacked, limits);
  // The library is loaded once what the file claims has been read.
  const X = lib();
  let wb;
  try {
    wb = X.read(bytes, { type: 'array', dense: true, cellStyles: true, sheetRows: limits.rows + 1, WTF: false });
  } catch (e) { throw classify(e); }
  // eslint-disable-next-line no-useless-assignment -- lets the collector take the file's bytes while the sheets are read
  bytes = null;
  if (!wb || !Array.isArray(wb.SheetNames) || !wb.SheetNames.length) throw fail('not-a-sheet');
  const isOds = wb.bookType === 'ods' && ods;
  if (isOds) wb.SheetNames.forEach((name, i) => { if (ods[i] && wb.Sheets[name]) markOdsHidden(wb.Sheets[name], ods[i], limits); });
  const shown = ((wb.Workbook || {}).Sheets || []);
  const sheets = [];
  const budget = { cells: 0 };
  wb.SheetNames.forEach((name, i) => {
    if (shown[i] && shown[i].Hidden) return;
    const got = sheetRows(wb.Sheets[name], limits.keepRows, limits, budget, () => realRows(i), isOds ? ods[i] : null);
    sheets.push({ name: String(name), rows: got.rows, lines: got.lines, dropped: got.dropped, unvalued: got.unvalued });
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
  ws['!margins'] = { left: 0.4, right: 0.4, top: 0.5, bottom: 0.5, header: 0.3, footer: 0.3 };
  const wb = X.utils.book_new();
  X.utils.book_append_sheet(wb, ws, msg.sheetName);
  // The header row printed again at the top of every page.
  wb.Workbook = { Names: [{ Name: '_xlnm.Print_Titles', Sheet: 0, Ref: "'" + msg.sheetName.replace(/'/g, "''") + "'!$1:$1" }] };
  const zip = X.write(wb, { type: 'array', bookType: 'xlsx', compression: true });
  const cfb = X.CFB.read(new Uint8Array(zip), { type: 'array' });
  const entry = X.CFB.find(cfb, '/xl/worksheets/sheet1.xml');
  if (!entry) throw fail('damaged', 'no sheet written');
  let xml = new TextDecoder().decode(entry.content);
  xml = xml.replace(/<c r="([A-Z]+\d+)"[^>]*><v>-<\/v><\/c>/g, (cell, ref) => (texts.has(ref) ? inlineText(ref, texts.get(ref)) : cell));
  // The library writes no frozen panes: the header row is frozen in the sheet's view here.
  xml = xml.replace(/<sheetView ([^>]*?)\/>/,
    '<sheetView $1><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/><selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView>');
  // Nor a page set-up: the sheet prints landscape on the user's paper, its columns fitted to the
  // page's width and its rows running on over as many pages as they need.
  const paperSize = msg.paper === 'letter' ? 1 : 9;
  xml = xml.replace(/(<worksheet\b[^>]*>)(<sheetPr\/>|<sheetPr>([\s\S]*?)<\/sheetPr>)?/, (all, open, pr, inner) =>
    open + '<sheetPr>' + (inner || '').replace(/<pageSetUpPr[^>]*\/>/, '') + '<pageSetUpPr fitToPage="1"/></sheetPr>');
  xml = xml.replace(/(<pageMargins\b[^>]*\/>)/, '$1<pageSetup paperSize="' + paperSize + '" orientation="landscape" fitToWidth="1" fitToHeight="0"/>');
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
