// Workbooks that claim more than they hold, made here (each a few kilobytes) for the workbook
// tests and the memory benchmark (bench/docs/sheet-claims.js): an OpenDocument sheet holding a
// body of tables, or a three-row .xlsx whose sheet XML is changed.
'use strict';
const XLSX = require('@e965/xlsx');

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

/** The bytes of an .ods whose content is `content` (tables), or of an .xlsx whose sheet XML `content` changes. */
function madeSheet(kind, content) {
  const cfb = XLSX.CFB.utils.cfb_new();
  const add = (name, text) => XLSX.CFB.utils.cfb_add(cfb, name, Buffer.from(text));
  if (kind === 'ods') {
    const ns = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"';
    add('mimetype', 'application/vnd.oasis.opendocument.spreadsheet');
    add('META-INF/manifest.xml', '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>');
    add('styles.xml', '<office:document-styles ' + ns + '/>');
    add('content.xml', '<office:document-content ' + ns + ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"' +
      ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>' + content +
      '</office:spreadsheet></office:body></office:document-content>');
  } else {
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['Ch', 'Source'], [1, 'Violin'], [2, 'Cello']]), 'Sheet1');
    const book = XLSX.CFB.read(XLSX.write(wb, { type: 'buffer', bookType: 'xlsx' }), { type: 'buffer' });
    for (const [i, p] of book.FullPaths.entries()) {
      const e = book.FileIndex[i];
      if (e.type === 2) add(p.replace(/^[^/]*\//, ''), /sheet1\.xml$/.test(p) ? content(Buffer.from(e.content).toString()) : e.content);
    }
  }
  return Buffer.from(XLSX.CFB.write(cfb, { type: 'buffer', fileType: 'zip', compression: true }));
}

/** A change to an .xlsx's sheet XML: `n` rows of `row(r)` as its data, and no size header. */
const xlsxRows = (n, row) => xml => xml.replace(/<dimension ref="[^"]*"\/>/, '')
  .replace(/<sheetData>[\s\S]*<\/sheetData>/, '<sheetData>' + Array.from({ length: n }, (_, i) => row(i + 1)).join('') + '</sheetData>');

/**
 * The hostile sheets: { file, bytes, message }, `message` what the import says of the file after
 * 'Couldn’t open "FILE": ' and before the advice to load a CSV.
 */
function claimedSheets() {
  const rows = claim => 'a sheet in it has more than 100,000 rows (' + claim + '); up to 100,000 can be read.';
  const cells = claim => 'it holds more than 2,000,000 filled cells (' + claim + ').';
  return [
    // The 1 KB row bomb: one row repeated a billion times.
    ['row-bomb.ods', ods.table('S', ods.head + ods.row(ods.violin, 1e9)), rows('a row repeated 1,000,000,000 times')],
    ['rows-by-columns.ods', ods.table('S', ods.head + ods.row(ods.cell('x', 16384), 1048575)), rows('a row repeated 1,048,575 times')],
    ['columns.ods', ods.table('S', ods.head + ods.row(ods.cell('1') + ods.cell('x', 1e9))), cells('a cell repeated 1,000,000,000 times')],
    // A number cell repeated: the library copies cells of every kind.
    ['cell.ods', ods.table('S', ods.head + ods.row('<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="3000"></table:table-cell>', 1000)),
      cells('a cell repeated 3,000 times in a row repeated 1,000 times')],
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
  ].map(([file, content, message]) => ({ file, bytes: madeSheet(file.endsWith('.ods') ? 'ods' : 'xlsx', content), message }));
}

module.exports = { ods, madeSheet, xlsxRows, claimedSheets };
