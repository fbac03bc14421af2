// Workbooks that claim more than they hold, made here for the workbook tests and the benchmark
// (bench/docs/sheet.js): an OpenDocument sheet holding a body of tables, or a three-row .xlsx
// whose parts are changed. Most are a few kilobytes; the largest unpack to about 170 MB of
// repeated markup, deflated here by zlib as a spreadsheet program would.
'use strict';
const zlib = require('node:zlib');
const XLSX = require('@e965/xlsx');
const { deflatedRun } = require('./harness');

// OpenDocument markup: a cell (over `cols` columns), a row of cells (over `rows` rows), a table.
const ods = {
  cell: (text, cols) => '<table:table-cell office:value-type="string"' + (cols ? ' table:number-columns-repeated="' + cols + '"' : '') + '><text:p>' + text + '</text:p></table:table-cell>',
  row: (cells, rows) => '<table:table-row' + (rows ? ' table:number-rows-repeated="' + rows + '"' : '') + '>' + cells + '</table:table-row>',
  table: (name, rows) => '<table:table table:name="' + name + '">' + rows + '</table:table>',
};
ods.head = ods.row(ods.cell('Ch') + ods.cell('Source'));
ods.violin = ods.cell('1') + ods.cell('Violin');
// Empty rows to the sheet's end, as LibreOffice ends every sheet.
ods.end = ods.row('<table:table-cell table:number-columns-repeated="1024"/>', 1048000);

// A part's content deflated: { body, crc, size }; a run ({ head, unit, times, tail }) as
// deflatedRun makes it.
function deflated(content) {
  if (content.unit) return deflatedRun(content);
  const data = Buffer.from(content);
  return { body: zlib.deflateRawSync(data, { level: 9 }), crc: zlib.crc32(data), size: data.length };
}

/** A zip of `parts` ([name, text, bytes or run]), each deflated but "mimetype", which is stored. */
function zipped(parts) {
  const locals = [], central = [];
  let at = 0;
  for (const [name, content] of parts) {
    const stored = name === 'mimetype';
    const { body, crc, size } = stored ? { body: Buffer.from(content), crc: zlib.crc32(content), size: Buffer.byteLength(content) } : deflated(content);
    const head = Buffer.alloc(30), dir = Buffer.alloc(46), n = Buffer.from(name);
    for (const [b, off] of [[head, 4], [dir, 6]]) {
      b.writeUInt16LE(20, off);
      b.writeUInt16LE(stored ? 0 : 8, off + 4);
      b.writeUInt32LE(crc, off + 10);
      b.writeUInt32LE(body.length, off + 14);
      b.writeUInt32LE(size, off + 18);
      b.writeUInt16LE(n.length, off + 22);
    }
    head.writeUInt32LE(0x04034b50, 0);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt32LE(at, 42);
    locals.push(head, n, body);
    central.push(dir, n);
    at += 30 + n.length + body.length;
  }
  const cd = Buffer.concat(central), end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(parts.length, 8);
  end.writeUInt16LE(parts.length, 10);
  end.writeUInt32LE(cd.length, 12);
  end.writeUInt32LE(at, 16);
  return Buffer.concat([...locals, cd, end]);
}

// The three-row workbook the library writes, and its parts as the library writes them in a zip
// of `bookType` ('xlsx' or 'xlsb'), by name.
function threeRows() {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['Ch', 'Source'], [1, 'Violin'], [2, 'Cello']]), 'Sheet1');
  return wb;
}

function libraryParts(bookType) {
  const book = XLSX.CFB.read(XLSX.write(threeRows(), { type: 'buffer', bookType }), { type: 'buffer' });
  const parts = new Map();
  for (const [i, p] of book.FullPaths.entries()) {
    if (book.FileIndex[i].type === 2) parts.set(p.replace(/^[^/]*\//, ''), Buffer.from(book.FileIndex[i].content));
  }
  return parts;
}

// The parts of a three-row .xlsx, as texts.
const xlsxParts = () => new Map(Array.from(libraryParts('xlsx'), ([name, bytes]) => [name, bytes.toString()]));

/**
 * The bytes of an .ods whose content is `content` (tables), or of an .xlsx changed by `content`:
 * a change to its sheet XML, or { part name: change } where a change takes the part's text (''
 * for a new part) and gives its text or a run (see deflatedRun in harness.js).
 */
function madeSheet(kind, content) {
  if (kind === 'ods') {
    const ns = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"';
    return zipped([
      ['mimetype', 'application/vnd.oasis.opendocument.spreadsheet'],
      ['META-INF/manifest.xml', '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>'],
      ['styles.xml', '<office:document-styles ' + ns + '/>'],
      ['content.xml', '<office:document-content ' + ns + ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"' +
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>' + content +
        '</office:spreadsheet></office:body></office:document-content>'],
    ]);
  }
  const changes = typeof content === 'function' ? { 'xl/worksheets/sheet1.xml': content } : content;
  const parts = xlsxParts();
  for (const [name, change] of Object.entries(changes)) parts.set(name, change(parts.get(name) || ''));
  return zipped(Array.from(parts));
}

/** A change to an .xlsx's sheet XML: `n` rows of `row(r)` as its data, and no size header. */
const xlsxRows = (n, row) => xml => xml.replace(/<dimension ref="[^"]*"\/>/, '')
  .replace(/<sheetData>[\s\S]*<\/sheetData>/, '<sheetData>' + Array.from({ length: n }, (_, i) => row(i + 1)).join('') + '</sheetData>');

// A part of `times` repeats of `unit` between `head` and `tail`.
const xlsxRun = (head, unit, times, tail) => () => ({ head, unit, times, tail });

/**
 * The hostile sheets: { file, bytes, message }, `message` what the import says of the file after
 * 'Couldn’t open "FILE": ' and before the advice to load a CSV.
 */
function claimedSheets() {
  const rows = claim => 'a sheet in it has more than 100,000 rows (' + claim + '); up to 100,000 can be read.';
  const cells = claim => 'it holds more than 2,000,000 filled cells' + (claim ? ' (' + claim + ')' : '') + '.';
  const unpacked = claim => 'it unpacks to more than 200 MB (' + claim + '), more than an input list needs.';
  const main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  return [
    // The 1 KB row bomb: one row repeated a billion times.
    ['row-bomb.ods', ods.table('S', ods.head + ods.row(ods.violin, 1e9)), rows('a row repeated 1,000,000,000 times')],
    ['rows-by-columns.ods', ods.table('S', ods.head + ods.row(ods.cell('x', 16384), 1048575)), rows('a row repeated 1,048,575 times')],
    ['columns.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + ods.cell('x', 1e9))), cells('a cell repeated 1,000,000,000 times')],
    // A number cell repeated: the library copies cells of every kind.
    ['cell.ods', ods.table('S', ods.head + ods.row('<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="3000"></table:table-cell>', 1000)),
      cells('a cell repeated 3,000 times in a row repeated 1,000 times')],
    // Cells the library keeps though they hold nothing: the covered cells of a merged area, and an
    // empty cell written with an end tag.
    ['covered.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + '<table:covered-table-cell table:number-columns-repeated="1000000000"/>' + ods.cell('Violin'))),
      cells('a covered cell repeated 1,000,000,000 times')],
    ['empty-cells.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + '<table:table-cell table:number-columns-repeated="1000000000"></table:table-cell>')),
      cells('a cell repeated 1,000,000,000 times')],
    // A value past the last column a spreadsheet program has, behind a run of empty cells.
    ['far-column.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + '<table:table-cell table:number-columns-repeated="1000000000"/>' + ods.cell('Violin'))),
      'a sheet in it has a cell in column 1,000,000,002; up to 16,384 columns can be read.'],
    // Spaces written as a count: the library writes them out.
    ['spaces.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + ods.cell('Vi<text:s text:c="400000000"/>olin'))), unpacked('a cell of 400,000,000 spaces')],
    ['spaced-cells.ods', ods.table('S', ods.head + ods.row(Array.from({ length: 8 }, () => ods.cell('<text:s text:c="250000000"/>')).join(''))),
      unpacked('a cell of 250,000,000 spaces')],
    ['spaced-rows.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + ods.cell('<text:s text:c="1000000"/>'), 300)),
      unpacked('300,000,000 spaces in 300 cells')],
    // Within the limits, but a cell copied 200,000 times in the rows read.
    ['copies.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + ods.cell('x', 1000), 200)),
      'its repeated cells make more than 100,000 copies (a cell repeated 1,000 times in a row repeated 200 times), more than an input list needs.'],
    // Repeats each within a sheet's limit, in sheets that together pass the workbook's.
    ['sheets.ods', Array.from({ length: 40 }, (_, i) => ods.table('S' + i, ods.head + ods.row(ods.violin, 99999))).join(''), cells('a row repeated 99,999 times')],
    // A table within a cell of a repeated row.
    ['nested.ods', ods.table('S', ods.head + ods.row('<table:table-cell>' + ods.table('In', ods.row(ods.cell('x', 1000), 1e6)) + '</table:table-cell>', 1000)),
      rows('a row repeated 1,000,000 times')],
    // Rows past the limit, each written out: the number the sheet holds, not where reading stopped.
    ['rows.xlsx', xlsxRows(150001, r => '<row r="' + r + '"><c r="A' + r + '"><v>' + r + '</v></c></row>'),
      'a sheet in it has 150,001 rows; up to 100,000 can be read.'],
    // 400 sheets that are one part of 50,000 rows, read once for each.
    ['shared-part.xlsx', {
      'xl/worksheets/sheet1.xml': xlsxRows(50000, r => '<row r="' + r + '"><c r="A' + r + '"><v>' + r + '</v></c><c r="B' + r + '" t="str"><v>Violin</v></c></row>'),
      'xl/workbook.xml': xml => xml.replace(/<sheets>[\s\S]*<\/sheets>/, '<sheets>' +
        Array.from({ length: 400 }, (_, i) => '<sheet name="S' + (i + 1) + '" sheetId="' + (i + 1) + '" r:id="rId1"/>').join('') + '</sheets>'),
    }, cells('400 sheets that all read one sheet of 50,000 rows')],
    // Ten million values in 100,000 rows (150 MB of markup).
    ['cells.xlsx', {
      'xl/worksheets/sheet1.xml': xlsxRun('<worksheet ' + main + '><sheetData>', '<row>' + '<c><v>1</v></c>'.repeat(100) + '</row>', 100000, '</sheetData></worksheet>'),
    }, cells('')],
    // Ten million shared texts (170 MB of markup).
    ['strings.xlsx', {
      'xl/sharedStrings.xml': xlsxRun('<sst ' + main + ' count="10000000" uniqueCount="10000000">', '<si><t>x</t></si>', 1e7, '</sst>'),
      '[Content_Types].xml': xml => xml.replace('</Types>', '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>'),
    }, 'it holds more than 2,000,000 shared texts; a workbook of up to 2,000,000 filled cells needs no more.'],
    // Three million cell formats.
    ['formats.xlsx', {
      'xl/styles.xml': xlsxRun('<styleSheet ' + main + '><cellXfs count="3000000">', '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>', 3e6, '</cellXfs></styleSheet>'),
    }, 'it holds more than 65,490 cell formats, more than Excel makes; up to 65,490 can be read.'],
    // Twenty thousand merged areas over the sheet, each from a cell with text.
    ['merges.xlsx', {
      'xl/worksheets/sheet1.xml': xml => xml.replace('</sheetData>', '<row r="100000"><c r="XFD100000"><v>1</v></c></row></sheetData><mergeCells count="20000">' +
        '<mergeCell ref="A1:XFD100000"/>'.repeat(20000) + '</mergeCells>').replace(/<dimension ref="[^"]*"\/>/, ''),
    }, cells('20,000 merged areas over 32,768,000,000,000 cells')],
  ].map(([file, content, message]) => ({ file, bytes: madeSheet(file.endsWith('.ods') ? 'ods' : 'xlsx', content), message }));
}

/**
 * Binary workbooks that hold far more than an input list, made here without the library reading
 * them: { file, bytes, message } as claimedSheets gives. A 300 KB .xlsb whose sheet holds ten
 * million numbers (100,000 rows of 100 number records, 142 MB unpacked), and a 16 MB .xls whose
 * workbook stream holds 2.6 million numbers (65,000 rows of one MULRK record of 40 cells).
 */
function binarySheets() {
  // .xlsb: its parts as the library writes them, the sheet's records run on before its data ends.
  const parts = Array.from(libraryParts('xlsb'));
  const sheet = parts.find(([name]) => name === 'xl/worksheets/sheet1.bin');
  const end = sheet[1].indexOf(Buffer.from([0x92, 0x01, 0x00]));      // BrtEndSheetData
  const row = Buffer.concat([Buffer.from([0x00, 25]), Buffer.alloc(25)]);  // BrtRowHdr
  const cell = Buffer.concat([Buffer.from([0x02, 12]), Buffer.alloc(8), Buffer.from([6, 0, 0, 0])]);   // BrtCellRk: 1
  sheet[1] = { head: sheet[1].subarray(0, end), unit: Buffer.concat([row, ...Array(100).fill(cell)]), times: 100000, tail: sheet[1].subarray(end) };
  // .xls: the workbook stream as the library writes it, rows of numbers before the sheet's end.
  const book = XLSX.CFB.read(XLSX.write(threeRows(), { type: 'buffer', bookType: 'biff8' }), { type: 'buffer' });
  const stream = Buffer.from(XLSX.CFB.find(book, 'Workbook').content);
  const eof = stream.lastIndexOf(Buffer.from([0x0a, 0x00, 0x00, 0x00]));
  const mulrk = r => {
    const rec = Buffer.alloc(4 + 4 + 40 * 6 + 2);
    rec.writeUInt16LE(0x00BD, 0); rec.writeUInt16LE(rec.length - 4, 2); rec.writeUInt16LE(r, 4); rec.writeUInt16LE(0, 6);
    for (let c = 0; c < 40; c++) rec.writeUInt32LE(6, 8 + 6 * c + 2);
    rec.writeUInt16LE(39, rec.length - 2);
    return rec;
  };
  const out = XLSX.CFB.utils.cfb_new();
  XLSX.CFB.utils.cfb_add(out, 'Workbook', Buffer.concat([stream.subarray(0, eof), ...Array.from({ length: 65000 }, (_, r) => mulrk(r + 3)), stream.subarray(eof)]));
  const cells = 'it holds more than 2,000,000 filled cells.';
  return [
    { file: 'numbers.xlsb', bytes: zipped(parts), message: cells },
    { file: 'numbers.xls', bytes: Buffer.from(XLSX.CFB.write(out, { type: 'buffer' })), message: cells },
  ];
}

module.exports = { ods, madeSheet, xlsxRows, claimedSheets, binarySheets, zipped };
