#!/usr/bin/env node
// Writes the workbooks the spreadsheet import's tests read, into tests/page/fixtures/sheets/
// (or the folder given). Each shows one rule of the reading; the bad ones one way a file fails.
// Written with the same spreadsheet library the page loads (@e965/xlsx); the .ods and the .xls
// "from another program" are written by Python's odfpy and xlwt, the workbook with formulas
// without saved values by openpyxl, and the hidden rows and columns as .ods and .xls and the
// sections apart as .ods by Gnumeric's ssconvert, when they are installed (Debian: python3-odf, python3-xlwt,
// python3-openpyxl, gnumeric; tools/setup installs them), else those are left as they are.
//
//   tools/make-sheet-fixtures.js [out-dir]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const XLSX = require('@e965/xlsx');

const root = path.resolve(__dirname, '..');
const out = path.resolve(process.argv[2] || path.join(root, 'tests', 'page', 'fixtures', 'sheets'));
fs.mkdirSync(out, { recursive: true });

const HEAD = ['Ch', 'Source', 'Mic', 'Stand'];

function book(sheets, extra) {
  const wb = XLSX.utils.book_new();
  for (const [name, ws] of sheets) XLSX.utils.book_append_sheet(wb, ws, name);
  if (extra) extra(wb);
  return wb;
}

function save(name, wb, bookType = 'xlsx') {
  const data = XLSX.write(wb, { type: 'buffer', bookType, compression: true });
  fs.writeFileSync(path.join(out, name), data);
}

// Merged cells: one stand type over three rows, one source over two columns.
{
  const ws = XLSX.utils.aoa_to_sheet([HEAD, [1, 'Violin 1', 'KM 184', 'Tall boom'], [2, 'Violin 2', 'KM 184'],
    [3, 'Viola', 'KM 184'], [4, 'Cello'], [5, 'Bass', 'M 149', 'Short']]);
  ws['!merges'] = [XLSX.utils.decode_range('D2:D4'), XLSX.utils.decode_range('B5:C5')];
  save('merged.xlsx', book([['Strings', ws]]));
}

// Formulas: the channel numbers and one source are computed; their cached values are read.
{
  const ws = XLSX.utils.aoa_to_sheet([HEAD, [null, null, 'U 87'], [null, 'Harp', 'KM 184']]);
  ws.A2 = { t: 'n', v: 11, f: '10+1' };
  ws.B2 = { t: 's', v: 'Tree L', f: '"Tree "&"L"' };
  ws.A3 = { t: 'n', v: 12, f: 'A2+1' };
  save('formulas.xlsx', book([['Sheet1', ws]]));
}

// Dates and numbers as shown: a date with its format and heights with one decimal.
{
  const ws = XLSX.utils.aoa_to_sheet([['Ch', 'Source', 'Mic', 'Height', 'Notes'],
    [1, 'Tree C', 'M 50', 3.5, 46082], [2, 'Tree L', 'M 50', 12, 'rehearsal']]);
  ws.D2.z = '0.0'; ws.D3.z = '0.0';
  ws.E2.z = 'd mmm yyyy';
  save('dates.xlsx', book([['Sheet1', ws]]));
}

// Hidden rows and columns: a hidden channel row and a hidden notes column are not read.
{
  const ws = XLSX.utils.aoa_to_sheet([['Ch', 'Source', 'Notes', 'Mic'], [1, 'Flute', 'secret', 'KM 184'],
    [2, 'Spare', 'secret', 'U 87'], [3, 'Oboe', 'secret', 'KM 184']]);
  ws['!rows'] = [undefined, undefined, { hidden: true }];
  ws['!cols'] = [undefined, undefined, { hidden: true }];
  save('hidden.xlsx', book([['Winds', ws]]));
}

// A title and a blank row above the header, which stands in row 3.
{
  const ws = XLSX.utils.aoa_to_sheet([['Spring concert — input list'], [], HEAD, [1, 'Timpani', 'MD 441', 'Short'], [2, 'Harp', 'KM 184', 'Short']]);
  save('header-row3.xlsx', book([['List', ws]]));
}

// Several sheets: a cover without a table, a hidden sheet, then two tables.
{
  const cover = XLSX.utils.aoa_to_sheet([['Recording plan'], ['Hall: Great Hall']]);
  const hiddenTable = XLSX.utils.aoa_to_sheet([HEAD, [1, 'Old list', 'U 47', 'Tall']]);
  const strings = XLSX.utils.aoa_to_sheet([HEAD, [1, 'Violin 1', 'KM 184', 'Tall'], [2, 'Cello', 'KM 184', 'Short']]);
  const winds = XLSX.utils.aoa_to_sheet([HEAD, [5, 'Flute', 'KM 184', 'Tall'], [6, 'Oboe', 'KM 184', 'Tall'], [7, 'Horn', 'U 87', 'Tall']]);
  save('sheets.xlsx', book([['Cover', cover], ['Old', hiddenTable], ['Strings', strings], ['Winds', winds]], wb => {
    wb.Workbook = { Sheets: [{}, { Hidden: 1 }, {}, {}] };
  }));
}

// 500 channel rows: the first 400 are read.
{
  const rows = [HEAD];
  for (let i = 1; i <= 500; i++) rows.push([i, 'Source ' + i, 'KM 184', 'Tall']);
  save('rows-500.xlsx', book([['Sheet1', XLSX.utils.aoa_to_sheet(rows)]]));
}

// A sheet that reaches row 1,000,000 (its cells in the first rows and the last).
{
  const ws = XLSX.utils.aoa_to_sheet([HEAD, [1, 'Violin', 'KM 184', 'Tall']]);
  ws.A1000000 = { t: 's', v: 'end' };
  ws['!ref'] = 'A1:D1000000';
  save('million-rows.xlsx', book([['Sheet1', ws]]));
}

// A sheet whose size header says A1:C2 over 100,001 rows (past the row limit).
{
  const rows = '<row><c><v>1</v></c></row>'.repeat(100001);
  fs.writeFileSync(path.join(out, 'lying-size.xlsx'), zipOf(partsOf(book([['Sheet1', XLSX.utils.aoa_to_sheet([['x']])]]), {
    'xl/worksheets/sheet1.xml': xml => xml.replace(/<dimension ref="[^"]*"\/>/, '<dimension ref="A1:C2"/>')
      .replace(/<sheetData>[\s\S]*<\/sheetData>/, '<sheetData>' + rows + '</sheetData>'),
  })));
}

// One merged area over the whole sheet, its text in A1 and the sheet's cells A1:C3.
{
  const ws = XLSX.utils.aoa_to_sheet([['Orchestra']]);
  ws['!ref'] = 'A1:C3';
  ws['!merges'] = [XLSX.utils.decode_range('A1:XFD1048576')];
  save('whole-merge.xlsx', book([['Sheet1', ws]]));
}

// A workbook cut short, as a broken download leaves it.
{
  const whole = XLSX.write(book([['Sheet1', XLSX.utils.aoa_to_sheet([HEAD, [1, 'Violin', 'KM 184', 'Tall']])]]), { type: 'buffer', bookType: 'xlsx', compression: true });
  fs.writeFileSync(path.join(out, 'damaged.xlsx'), whole.subarray(0, Math.floor(whole.length / 2)));
}

// A password-protected workbook: the encrypted container a spreadsheet program writes.
{
  const cfb = XLSX.CFB.utils.cfb_new();
  const info = Buffer.alloc(64);
  info.writeUInt16LE(4, 0); info.writeUInt16LE(4, 2); info.writeUInt32LE(0x40, 4);
  XLSX.CFB.utils.cfb_add(cfb, 'EncryptionInfo', info);
  XLSX.CFB.utils.cfb_add(cfb, 'EncryptedPackage', Buffer.alloc(4096, 0x5a));
  fs.writeFileSync(path.join(out, 'encrypted.xlsx'), XLSX.CFB.write(cfb, { type: 'buffer' }));
}

// A zip bomb: a small file whose one sheet declares (and inflates to) 300 MiB.
{
  const entries = partsOf(book([['Sheet1', XLSX.utils.aoa_to_sheet([HEAD])]]), {});
  fs.writeFileSync(path.join(out, 'bomb.xlsx'), zipOf(entries.map(([name, data]) => [name, name === 'xl/worksheets/sheet1.xml' ? Buffer.alloc(300 * 1024 * 1024, 0x20) : data])));
}

// A workbook's parts as [name, bytes], the text of those named in `edit` changed by its function.
function partsOf(wb, edit) {
  const cfb = XLSX.CFB.read(XLSX.write(wb, { type: 'buffer', bookType: 'xlsx' }), { type: 'buffer' });
  return cfb.FullPaths.map((p, i) => [p.replace(/^[^/]*\//, ''), cfb.FileIndex[i]]).filter(([, e]) => e.type === 2)
    .map(([name, e]) => [name, edit[name] ? Buffer.from(edit[name](Buffer.from(e.content).toString())) : Buffer.from(e.content)]);
}

// Files that are no spreadsheet: text under a workbook's name, and a zip of something else.
fs.writeFileSync(path.join(out, 'text.xlsx'), 'Ch,Source\n1,Violin\n');
fs.writeFileSync(path.join(out, 'other.xlsx'), zipOf([['readme.txt', Buffer.from('not a workbook\n')]]));

// A plain deflating zip writer with honest sizes (the bomb needs one that is not the library's).
function zipOf(entries) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, data] of entries) {
    const packed = zlib.deflateRawSync(data, { level: 9 });
    const crc = zlib.crc32 ? zlib.crc32(data) : 0;
    const nm = Buffer.from(name);
    const lh = Buffer.alloc(30);
    lh.writeUInt32LE(0x04034b50, 0); lh.writeUInt16LE(20, 4); lh.writeUInt16LE(8, 8);
    lh.writeUInt32LE(crc >>> 0, 14); lh.writeUInt32LE(packed.length, 18); lh.writeUInt32LE(data.length, 22);
    lh.writeUInt16LE(nm.length, 26);
    const ch = Buffer.alloc(46);
    ch.writeUInt32LE(0x02014b50, 0); ch.writeUInt16LE(20, 4); ch.writeUInt16LE(20, 6); ch.writeUInt16LE(8, 10);
    ch.writeUInt32LE(crc >>> 0, 16); ch.writeUInt32LE(packed.length, 20); ch.writeUInt32LE(data.length, 24);
    ch.writeUInt16LE(nm.length, 28); ch.writeUInt32LE(offset, 42);
    locals.push(lh, nm, packed);
    centrals.push(ch, nm);
    offset += lh.length + nm.length + packed.length;
  }
  const cd = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(cd.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, cd, end]);
}

// The same small list saved by another program's writer: an OpenDocument sheet and an Excel 97
// workbook; and formulas saved without their values, as openpyxl writes them.
const PY = String.raw`
import sys, datetime
rows = [["Ch", "Source", "Mic", "Stand"], [1, "Violin 1", "KM 184", "Tall"], [2, "Cello", "U 87", "Short"]]
kind, dst = sys.argv[1], sys.argv[2]
if kind == "openpyxl":
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    for r in [["Ch", "Source", "Mic"], ["=10+1", "Tree L", "U 87"], ["=A2+1", "Harp", "KM 184"], [13, '="Ce"&"llo"', "KM 184"]]:
        ws.append(r)
    wb.save(dst)
elif kind == "ods":
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P
    doc = OpenDocumentSpreadsheet()
    t = Table(name="Orchestra")
    for r in rows:
        tr = TableRow()
        for v in r:
            if isinstance(v, int):
                c = TableCell(valuetype="float", value=v)
            else:
                c = TableCell(valuetype="string")
            c.addElement(P(text=str(v)))
            tr.addElement(c)
        t.addElement(tr)
    doc.spreadsheet.addElement(t)
    doc.save(dst)
else:
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Orchestra")
    for i, r in enumerate(rows):
        for j, v in enumerate(r):
            ws.write(i, j, v)
    wb.save(dst)
`;
for (const [kind, name] of [['ods', 'other-program.ods'], ['xls', 'other-program.xls'], ['openpyxl', 'unvalued.xlsx']]) {
  // Debian's Python first: the modules are installed for it, not for another python3 on the path.
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  try {
    execFileSync(python, ['-c', PY, kind, path.join(out, name)], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    console.error('make-sheet-fixtures: ' + name + ' not written (' + kind + ' writer missing: install python3-odf, python3-xlwt and python3-openpyxl)');
  }
}

// Sections apart, with a hidden row, saved by Gnumeric as OpenDocument: the empty rows between
// the sections and to the sheet's end written as repeated rows.
{
  const tmp = fs.mkdtempSync(path.join(require('os').tmpdir(), 'sheet-fixtures-'));
  const ws = XLSX.utils.aoa_to_sheet([['Spring concert — input list'], [], [], ['Strings'], HEAD, [1, 'Violin 1', 'KM 184', 'Tall'],
    [2, 'Violin 2', 'KM 184', 'Tall'], [], [], [], [], ['Winds'], [3, 'Flute', 'KM 184', 'Short'], [4, 'Spare', 'U 87', 'Short'],
    [5, 'Oboe', 'KM 184', 'Short'], [], [], [], ['Percussion'], [6, 'Timpani', 'MD 441', 'Short']]);
  ws['!rows'] = [];
  ws['!rows'][13] = { hidden: true };
  XLSX.writeFile(book([['Orchestra', ws]]), path.join(tmp, 'sections.xlsx'));
  try {
    execFileSync('ssconvert', ['--export-type=Gnumeric_OpenCalc:odf', path.join(tmp, 'sections.xlsx'), path.join(out, 'sections.ods')], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    console.error('make-sheet-fixtures: sections.ods not written (ssconvert missing: install gnumeric)');
  }
  fs.rmSync(tmp, { recursive: true });
}

// The workbook with hidden rows and columns as Gnumeric saves it: an OpenDocument sheet (its hidden
// row and column marked collapsed, and the run of empty rows to the sheet's end it writes) and an
// Excel 97 workbook.
for (const [type, name] of [['Gnumeric_OpenCalc:odf', 'hidden.ods'], ['Gnumeric_Excel:excel_biff8', 'hidden.xls']]) {
  try {
    execFileSync('ssconvert', ['--export-type=' + type, path.join(out, 'hidden.xlsx'), path.join(out, name)], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    console.error('make-sheet-fixtures: ' + name + ' not written (ssconvert missing: install gnumeric)');
  }
}
console.log('wrote ' + fs.readdirSync(out).length + ' files to ' + out);
