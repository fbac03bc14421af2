// Workbooks (.xlsx, .xls, .ods) in the table import: what reaches the scanner from a sheet, the
// entry points, the sheet choice, files that fail, and the input list written as .xlsx and read
// back. The fixtures are written by tools/make-sheet-fixtures.js.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const XLSX = require('@e965/xlsx');
const { setup, confirmTableAsks, openHeld, lastToast, captureDownloads, downloads, gnumericReads } = require('./harness');
const { ods, madeSheet, xlsxRows, claimedSheets, binarySheets } = require('./sheet-claims');
const { ANSWER_LIMIT } = require('../time-limit');
const { heldFilePage, putBackAfterEach } = require('./reuse-support');

const harness = setup();
const { openPage } = harness;
const filePage = putBackAfterEach(harness.filePage);
const FIX = path.join(__dirname, 'fixtures/sheets');
const b64 = name => fs.readFileSync(path.join(FIX, name)).toString('base64');

// Reads a file through the table chooser's path and reports what the documents tab shows.
function importFile(page, name, base64, type = '') {
  return page.evaluate(async ([name, base64, type]) => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    await importTableFile({ target: { files: [new File([bytes], name, { type })] } });
    const choice = document.getElementById('sheetChoiceSelect');
    return {
      mics: docImportResult ? docImportResult.mics.map(m => [m.ch, m.name, m.model, m.stand]) : null,
      notes: docImportResult ? docImportResult.notes : null,
      title: document.getElementById('aiStatusText-docs').textContent,
      sheets: choice ? Array.from(choice.options, o => [o.textContent, o.selected]) : null,
    };
  }, [name, base64, type]);
}

// The rows of the sheet a workbook opens on, as the scanner receives them.
function sheetRows(page, base64) {
  return page.evaluate(async base64 => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const sheets = await _readWorkbook(bytes.buffer);
    const s = sheets[_firstTableSheet(sheets)];
    return { name: s.name, rows: _sheetTableRows(s) };
  }, base64);
}

test('a sheet reaches the scanner as its user sees it', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const cases = [
    // fixture, sheet, rows
    ['merged.xlsx', 'Strings', [['Ch', 'Source', 'Mic', 'Stand'], ['1', 'Violin 1', 'KM 184', 'Tall boom'],
      ['2', 'Violin 2', 'KM 184', 'Tall boom'], ['3', 'Viola', 'KM 184', 'Tall boom'], ['4', 'Cello', 'Cello'], ['5', 'Bass', 'M 149', 'Short']]],
    ['formulas.xlsx', 'Sheet1', [['Ch', 'Source', 'Mic', 'Stand'], ['11', 'Tree L', 'U 87'], ['12', 'Harp', 'KM 184']]],
    ['dates.xlsx', 'Sheet1', [['Ch', 'Source', 'Mic', 'Height', 'Notes'], ['1', 'Tree C', 'M 50', '3.5', '1 Mar 2026'],
      ['2', 'Tree L', 'M 50', '12.0', 'rehearsal']]],
    ['hidden.xlsx', 'Winds', [['Ch', 'Source', 'Mic'], ['1', 'Flute', 'KM 184'], ['3', 'Oboe', 'KM 184']]],
    ['header-row3.xlsx', 'List', [['Spring concert — input list'], ['Ch', 'Source', 'Mic', 'Stand'],
      ['1', 'Timpani', 'MD 441', 'Short'], ['2', 'Harp', 'KM 184', 'Short']]],
    // Saved by other programs' writers (odfpy, xlwt).
    ['other-program.ods', 'Orchestra', [['Ch', 'Source', 'Mic', 'Stand'], ['1', 'Violin 1', 'KM 184', 'Tall'], ['2', 'Cello', 'U 87', 'Short']]],
    ['other-program.xls', 'Orchestra', [['Ch', 'Source', 'Mic', 'Stand'], ['1', 'Violin 1', 'KM 184', 'Tall'], ['2', 'Cello', 'U 87', 'Short']]],
    // The hidden row and column as Gnumeric saves them: in OpenDocument (with its run of empty rows
    // to the sheet's end) as in Excel.
    ['hidden.ods', 'Winds', [['Ch', 'Source', 'Mic'], ['1', 'Flute', 'KM 184'], ['3', 'Oboe', 'KM 184']]],
    ['hidden.xls', 'Winds', [['Ch', 'Source', 'Mic'], ['1', 'Flute', 'KM 184'], ['3', 'Oboe', 'KM 184']]],
    // Sections apart, as Gnumeric saves them: the empty rows between them and to the sheet's end
    // as repeated rows, and a hidden row after them.
    ['sections.ods', 'Orchestra', [['Spring concert — input list'], ['Strings'], ['Ch', 'Source', 'Mic', 'Stand'],
      ['1', 'Violin 1', 'KM 184', 'Tall'], ['2', 'Violin 2', 'KM 184', 'Tall'], ['Winds'], ['3', 'Flute', 'KM 184', 'Short'],
      ['5', 'Oboe', 'KM 184', 'Short'], ['Percussion'], ['6', 'Timpani', 'MD 441', 'Short']]],
    // One merged area over the whole sheet: its text in each of the sheet's cells.
    ['whole-merge.xlsx', 'Sheet1', [['Orchestra', 'Orchestra', 'Orchestra'], ['Orchestra', 'Orchestra', 'Orchestra'], ['Orchestra', 'Orchestra', 'Orchestra']]],
    // Formulas saved without their values (openpyxl): empty cells, not 0.
    ['unvalued.xlsx', 'Sheet1', [['Ch', 'Source', 'Mic'], ['', 'Tree L', 'U 87'], ['', 'Harp', 'KM 184'], ['13', '', 'KM 184']]],
  ];
  for (const [file, sheet, rows] of cases) assert.deepEqual(await sheetRows(page, b64(file)), { name: sheet, rows }, file);
  assert.equal(page.errors.length, 0);
});

test('a workbook takes the table path: header search, the 400-row rule and the review', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const r = await importFile(page, 'header-row3.xlsx', b64('header-row3.xlsx'));
  assert.deepEqual(r.mics, [[1, 'Timpani', 'Sennheiser MD 441', 'Short'], [2, 'Harp', 'Neumann KM 184', 'Short']]);
  assert.equal(r.title, '2 channels from "header-row3.xlsx", sheet "List"');
  assert.equal(r.sheets, null, 'one sheet: nothing to choose');

  // 500 rows: the same draft and notes as the same rows in a CSV.
  const big = await importFile(page, 'rows-500.xlsx', b64('rows-500.xlsx'));
  const csv = await page.evaluate(() => {
    const lines = ['Ch,Source,Mic,Stand'];
    for (let i = 1; i <= 500; i++) lines.push(i + ',Source ' + i + ',KM 184,Tall');
    const d = _tableDraft(lines.join('\n'), 'rows.csv');
    return { mics: d.mics.map(m => [m.ch, m.name, m.model, m.stand]), notes: d.notes };
  });
  assert.equal(big.mics.length, 399);
  assert.deepEqual(big.mics, csv.mics);
  assert.deepEqual(big.notes, csv.notes);
  assert.ok(big.notes.includes('101 rows after the first 400 not read.'));
  assert.equal(page.errors.length, 0);
});

test('formulas saved without their values: read as empty, and the review names them', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const r = await importFile(page, 'unvalued.xlsx', b64('unvalued.xlsx'));
  // No channel 0: the channels without a number are numbered as in any table.
  assert.deepEqual(r.mics.map(m => [m[0], m[1]]), [[1, 'Tree L'], [2, 'Harp'], [13, 'KM 184']]);
  assert.ok(r.notes.includes('Formulas without a saved value, read as empty: A2, A3, B4. Open the file in a spreadsheet program and save it again to fill them in.'), r.notes.join(' | '));
  // Past the few named, the rest are counted.
  const many = await page.evaluate(() => _tableRowsDraft(Object.assign([['Ch', 'Source'], ['', 'Harp']],
    { unvalued: { count: 9, cells: ['A2', 'A3', 'A4', 'A5', 'A6', 'A7', 'A8', 'A9', 'A10'] } }), 'none').notes);
  assert.ok(many.includes('Formulas without a saved value, read as empty: A2, A3, A4, A5, A6, A7 and 3 more. Open the file in a spreadsheet program and save it again to fill them in.'), many.join(' | '));
  assert.equal(page.errors.length, 0);
});

test('several sheets: the first with a table opens, the review names it and offers the others', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const r = await importFile(page, 'sheets.xlsx', b64('sheets.xlsx'));
  assert.equal(r.title, '2 channels from "sheets.xlsx", sheet "Strings"');
  assert.deepEqual(r.mics.map(m => m[1]), ['Violin 1', 'Cello']);
  assert.deepEqual(r.sheets, [['Cover', false], ['Strings', true], ['Winds', false]], 'the hidden sheet is not offered');

  await page.selectOption('#sheetChoiceSelect', { label: 'Winds' });
  const s = await page.evaluate(() => ({
    mics: docImportResult.mics.map(m => m.name),
    title: document.getElementById('aiStatusText-docs').textContent,
    selected: document.getElementById('sheetChoiceSelect').selectedOptions[0].textContent,
  }));
  assert.deepEqual(s, { mics: ['Flute', 'Oboe', 'Horn'], title: '3 channels from "sheets.xlsx", sheet "Winds"', selected: 'Winds' });

  // Import takes the sheet chosen.
  await confirmTableAsks(page);
  await page.click('#btnImport-docs');
  assert.deepEqual(await page.evaluate(() => mics.map(m => [m.ch, m.name])), [[5, 'Flute'], [6, 'Oboe'], [7, 'Horn']]);
  assert.equal(page.errors.length, 0);
});

test('every way in takes a workbook, by its name or by its first bytes', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const requests = [];
  page.on('request', req => requests.push(new URL(req.url()).pathname));
  const file = { name: 'list.xlsx', mimeType: '', buffer: fs.readFileSync(path.join(FIX, 'header-row3.xlsx')) };
  const nameless = { ...file, name: 'list-from-mail' };
  const ready = async () => {
    await page.waitForFunction(() => docImportResult !== null && docImportResult.mics.length === 2);
    const r = await page.evaluate(() => document.getElementById('aiStatusText-docs').textContent);
    await page.evaluate(() => { _clearDocPreview(); });
    return r;
  };
  assert.deepEqual(requests.filter(p => /xlsx|sheet-worker/.test(p)), [], 'the page starts without the reader');

  // The table chooser, and a nameless zip there: read as a workbook, never as text.
  await page.setInputFiles('#tableFile', file);
  assert.equal(await ready(), '2 channels from "list.xlsx", sheet "List"');
  await page.setInputFiles('#tableFile', nameless);
  assert.equal(await ready(), '2 channels from "list-from-mail", sheet "List"');
  // The input-list slot, by name and (after the picture decoder gives up) by first bytes.
  await page.setInputFiles('#docInputListFile', file);
  await ready();
  await page.setInputFiles('#docInputListFile', nameless);
  await ready();
  assert.equal(await page.evaluate(() => docFiles.inputList), null);
  // A file dropped on the photo zone.
  await page.evaluate(b => {
    const bytes = Uint8Array.from(atob(b), c => c.charCodeAt(0));
    handleFileList([new File([bytes], 'drop.ods')]);
  }, b64('other-program.ods'));
  await page.waitForFunction(() => docImportResult !== null && docImportResult.mics.length === 2);
  await page.evaluate(() => { _clearDocPreview(); });
  // ⬆ Load, by first bytes.
  await page.evaluate(() => {
    const make = document.createElement.bind(document);
    document.createElement = tag => { const el = make(tag); if (tag === 'input') window.__loadInput = el; return el; };
    HTMLInputElement.prototype.click = function () {};
  });
  await page.evaluate(() => loadSession());
  await page.setInputFiles('input[type=file]:not([id])', nameless);
  assert.equal(await ready(), '2 channels from "list-from-mail", sheet "List"');
  // The desktop program's File ▸ Open answer: bytes beside the text.
  await page.evaluate(b => {
    const bytes = Uint8Array.from(atob(b), c => c.charCodeAt(0));
    return _openNativeAnswer(Promise.resolve({ name: 'hall list', text: new TextDecoder().decode(bytes), bytes }));
  }, b64('header-row3.xlsx'));
  assert.equal(await ready(), '2 channels from "hall list", sheet "List"');
  assert.equal(page.errors.length, 0);
});

// Zips that lie to the unpacking, made from the bomb (one sheet of 300 MiB of spaces, no comment):
// its sheet declared as 0 bytes, and the bomb appended to a good workbook behind an end record cut
// to the 20 bytes the library reads, so that only a search from the file's last bytes finds it.
function hostileZips() {
  const bomb = fs.readFileSync(path.join(FIX, 'bomb.xlsx'));
  const eachEntry = (zip, end, fn) => {
    for (let k = 0, at = zip.readUInt32LE(end + 16); k < zip.readUInt16LE(end + 8); k++) {
      const nameLen = zip.readUInt16LE(at + 28);
      fn(at, zip.toString('latin1', at + 46, at + 46 + nameLen));
      at += 46 + nameLen + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    }
  };
  const zero = Buffer.from(bomb);
  eachEntry(zero, zero.length - 22, (at, name) => {
    if (name !== 'xl/worksheets/sheet1.xml') return;
    zero.writeUInt32LE(0, at + 24);
    zero.writeUInt32LE(0, zero.readUInt32LE(at + 42) + 22);
  });
  const good = fs.readFileSync(path.join(FIX, 'header-row3.xlsx'));
  const tail = Buffer.from(bomb.subarray(0, bomb.length - 2));
  eachEntry(tail, tail.length - 20, at => tail.writeUInt32LE(tail.readUInt32LE(at + 42) + good.length, at + 42));
  tail.writeUInt32LE(tail.readUInt32LE(tail.length - 4) + good.length, tail.length - 4);
  return { 'zero-size.xlsx': zero, 'second-end.xlsx': Buffer.concat([good, tail]) };
}

test('files that fail end in a message naming them; the plot and the page stay as they were', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const before = await page.evaluate(() => JSON.stringify(mics));
  const limit = 'Or export the sheet as CSV and load that.';
  const hostile = hostileZips();
  const cases = [
    ['damaged.xlsx', 'Couldn’t open "damaged.xlsx": the workbook is damaged or incomplete. Save it again from your spreadsheet program and load it once more. ' + limit],
    ['encrypted.xlsx', 'Couldn’t open "encrypted.xlsx": the workbook is password-protected. Save a copy without a password and load it again.'],
    ['bomb.xlsx', 'Couldn’t open "bomb.xlsx": it unpacks to more than 200 MB, more than an input list needs. ' + limit],
    // Inflating stops at the limit whatever the part declares; the directory read is the library's.
    ['zero-size.xlsx', 'Couldn’t open "zero-size.xlsx": it unpacks to more than 200 MB, more than an input list needs. ' + limit],
    ['second-end.xlsx', 'Couldn’t open "second-end.xlsx": it unpacks to more than 200 MB, more than an input list needs. ' + limit],
    ['million-rows.xlsx', 'Couldn’t open "million-rows.xlsx": a sheet in it has 1,000,000 rows; up to 100,000 can be read. ' + limit],
    // A size header of A1:C2 over 100,001 rows: the rows are counted as they stand.
    ['lying-size.xlsx', 'Couldn’t open "lying-size.xlsx": a sheet in it has 100,001 rows; up to 100,000 can be read. ' + limit],
    ['text.xlsx', 'Couldn’t open "text.xlsx": it isn’t a spreadsheet (.xlsx, .xlsm, .xls, .ods or .csv).'],
    ['other.xlsx', 'Couldn’t open "other.xlsx": it isn’t a spreadsheet (.xlsx, .xlsm, .xls, .ods or .csv).'],
  ];
  for (const [file, text] of cases) {
    // A good draft first: a failed read leaves no half-read review behind.
    await importFile(page, 'header-row3.xlsx', b64('header-row3.xlsx'));
    const r = await importFile(page, file, hostile[file] ? hostile[file].toString('base64') : b64(file));
    assert.equal(r.mics, null, file);
    assert.deepEqual(await lastToast(page), { kind: 'err', text }, file);
  }
  // Larger than the file limit: refused before it is read.
  await page.evaluate(() => importTableFile({ target: { files: [new File([new Uint8Array(_SHEET_LIMITS.fileBytes + 1)], 'huge.xlsx')] } }));
  assert.equal((await lastToast(page)).text, 'Couldn’t open "huge.xlsx": it is larger than 16 MB. ' + limit);
  assert.equal(await page.evaluate(() => JSON.stringify(mics)), before);
  assert.equal(page.errors.length, 0);
});

test('repeats and sizes a file claims: refused by the claim, or read as the rows stand', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const before = await page.evaluate(() => JSON.stringify(mics));
  for (const { file, bytes, message } of claimedSheets()) {
    assert.ok(bytes.length < (file.endsWith('.ods') ? 4000 : 1200000), file + ' is a small file');
    const r = await importFile(page, file, bytes.toString('base64'));
    assert.equal(r.mics, null, file);
    assert.deepEqual(await lastToast(page), { kind: 'err', text: 'Couldn’t open "' + file + '": ' + message + ' Or export the sheet as CSV and load that.' }, file);
    assert.equal(await page.evaluate(() => JSON.stringify(mics)), before, file);
  }

  // Read as the rows stand: [file, content, the first rows, rows kept, rows after them].
  const read = [
    // A row repeated past the rows kept, empty rows and the sheet's end: the copies counted.
    ['repeated.ods', ods.table('S', ods.head + ods.row(ods.violin, 1000) + ods.row('<table:table-cell/>', 5) + ods.row(ods.cell('2') + ods.cell('Harp')) + ods.end),
      [['Ch', 'Source'], ['1', 'Violin'], ['1', 'Violin']], 400, 602],
    // A merged area, its covered cell, and spaces written as a count: read as written.
    ['merged.ods', ods.table('S', ods.head + ods.row('<table:table-cell office:value-type="string" table:number-columns-spanned="2"><text:p>Strings</text:p></table:table-cell><table:covered-table-cell/>') +
      ods.row(ods.cell('1') + ods.cell('Violin<text:s text:c="2"/>I'))), [['Ch', 'Source'], ['Strings', 'Strings'], ['1', 'Violin  I']], 3, 0],
    // A size header far past the three rows: only a hint.
    ['size.xlsx', xml => xml.replace(/<dimension ref="[^"]*"\/>/, '<dimension ref="A1:C1048576"/>'),
      [['Ch', 'Source'], ['1', 'Violin'], ['2', 'Cello']], 3, 0],
    // One value far to the right on each of 100,000 rows: 100,000 filled cells.
    ['far.xlsx', xlsxRows(100000, r => '<row r="' + r + '"><c r="XFD' + r + '"><v>' + r + '</v></c></row>'), [['1'], ['2'], ['3']], 400, 99600],
  ];
  for (const [file, content, start, kept, dropped] of read) {
    const base64 = madeSheet(file.endsWith('.ods') ? 'ods' : 'xlsx', content).toString('base64');
    const got = await page.evaluate(async base64 => {
      const sheets = await _readWorkbook(Uint8Array.from(atob(base64), c => c.charCodeAt(0)).buffer);
      return { start: sheets[0].rows.slice(0, 3), kept: sheets[0].rows.length, dropped: sheets[0].dropped };
    }, base64);
    assert.deepEqual(got, { start, kept, dropped }, file);
  }
  assert.equal(await page.evaluate(() => JSON.stringify(mics)), before);
  assert.equal(page.errors.length, 0);
});

test('binary workbooks are counted before they expand: their records as the parts of an .xlsx are', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const before = await page.evaluate(() => JSON.stringify(mics));
  for (const { file, bytes, message } of binarySheets()) {
    assert.ok(bytes.length <= 16 * 1024 * 1024, file + ' is within the file limit');
    const given = Date.now();
    const r = await importFile(page, file, bytes.toString('base64'));
    const ms = Date.now() - given;
    assert.equal(r.mics, null, file);
    assert.deepEqual(await lastToast(page), { kind: 'err', text: 'Couldn’t open "' + file + '": ' + message + ' Or export the sheet as CSV and load that.' }, file);
    assert.ok(ms < ANSWER_LIMIT, file + ': answered in ' + ms + ' ms');
    assert.equal(await page.evaluate(() => JSON.stringify(mics)), before, file);
  }
  assert.equal(page.errors.length, 0);
});

test('whatever fails in reading or showing a table ends in a notice, on every way in', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const before = await page.evaluate(() => JSON.stringify(mics));
  // The review fails as it does for a text longer than the engine holds.
  await page.evaluate(() => { _renderDocPreview = () => { throw new RangeError('Invalid string length'); }; });
  const failed = label => 'Couldn’t show ' + label + ' (Invalid string length). Your plot is unchanged.';
  const cases = [
    // [way in, the notice]
    ['the table chooser, a workbook', failed('"header-row3.xlsx", sheet "List"')],
    ['the desktop program\'s File ▸ Open, a workbook', failed('"hall list", sheet "List"')],
    ['the table chooser, a CSV', failed('list.csv')],
    ['pasted rows', failed('the pasted rows')],
  ];
  for (const [way, text] of cases) {
    const settled = await page.evaluate(async ([way, book]) => {
      const bytes = Uint8Array.from(atob(book), c => c.charCodeAt(0));
      const csv = 'Ch,Source,Mic\n1,Violin,KM 184\n';
      const run = {
        'the table chooser, a workbook': () => importTableFile({ target: { files: [new File([bytes], 'header-row3.xlsx')] } }),
        'the desktop program\'s File ▸ Open, a workbook': () => _openNativeAnswer(Promise.resolve({ name: 'hall list', text: '', bytes })),
        'the table chooser, a CSV': () => importTableFile({ target: { files: [new File([csv], 'list.csv')] } }),
        'pasted rows': () => { document.getElementById('tablePaste').value = csv; importTableFromPaste(); },
      }[way];
      return Promise.resolve(run()).then(() => 'settled', e => 'rejected: ' + e);
    }, [way, b64('header-row3.xlsx')]);
    assert.equal(settled, 'settled', way);
    assert.deepEqual(await lastToast(page), { kind: 'err', text }, way);
    assert.equal(await page.evaluate(() => docImportResult), null, way);
  }
  assert.equal(await page.evaluate(() => JSON.stringify(mics)), before);
  assert.equal(page.errors.length, 0);
});

test('a read that runs past the time limit is ended, and the page goes on', async () => {
  const page = await openHeld(openPage, {});
  // A worker that never answers, as one stuck in a hostile file would.
  await page.route('**/sheet-worker.js', route => route.fulfill({ contentType: 'text/javascript', body: 'self.onmessage = () => {};' }));
  await page.evaluate(b => {
    const bytes = Uint8Array.from(atob(b), c => c.charCodeAt(0));
    window.__read = importTableFile({ target: { files: [new File([bytes], 'slow.xlsx')] } }).then(() => 'done');
  }, b64('header-row3.xlsx'));
  await page.waitForFunction(() => window.__read !== undefined);
  await page.clock.runFor(59000);
  assert.equal(await page.evaluate(() => window.__toasts.some(t => /slow\.xlsx/.test(t.text))), false);
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => window.__read), 'done');
  assert.equal((await lastToast(page)).text, 'Couldn’t open "slow.xlsx": reading it took longer than 60 s. Or export the sheet as CSV and load that.');
  assert.equal(page.errors.length, 0);
});

test('Save ▸ Input list (.xlsx): the CSV export\'s columns as a workbook, read back as the CSV is', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const MICS = [
    { id: 'a', ch: 3, name: '=SUM(A1:A2)', model: 'MK 4', preamp: 'A1', gain: -3, stand: 'Tall', height: 10, x: -4, z: -2, notes: 'says "hi", ok' },
    { id: 'b', ch: '', name: '+Room L', model: 'KM 184', preamp: '', gain: '', stand: '', height: 6, x: 0, z: 0, notes: '-dash note' },
    { id: 'r', ch: 1, name: 'Tree C', model: 'M50', preamp: 'B', gain: 0, stand: 'Suspended / Flown', height: 12.5, x: 0, z: -2, notes: '' },
    { id: 'd', ch: 7, name: '@mention', model: 'U 87', height: 6, x: 5.25, z: 3.25 },
  ];
  await page.evaluate(s => applySessionData(s),
    { session: 'Gala: Night [1/2] * in the Great Hall?', mics: MICS, delay: { ref: ['r'], tempC: 20, rate: 48000 } });
  await captureDownloads(page);
  await page.click('#saveMenuBtn');
  await page.click('#saveMenu >> text=Input list');
  await page.waitForFunction(() => window.__downloads.length === 1);
  const [file] = await downloads(page, { bytes: true });
  assert.equal(file.name, await page.evaluate(() => fileName(liveSessionName(), '', '_input_list.xlsx')));
  assert.equal(file.type, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');

  // As a spreadsheet program sees it.
  const wb = XLSX.read(file.bytes, { type: 'buffer', cellStyles: true });
  assert.deepEqual(wb.SheetNames, ['Gala Night 1 2 in the Great Hal']);
  const ws = wb.Sheets[wb.SheetNames[0]];
  const csvHead = await page.evaluate(() => _channelCsv([], null).trim());
  assert.equal(XLSX.utils.sheet_to_json(ws, { header: 1 })[0].join(','), csvHead);
  const cell = ref => ws[ref] && [ws[ref].t, ws[ref].v, ws[ref].w];
  assert.deepEqual([cell('A2'), cell('G2'), cell('H2'), cell('L2'), cell('M2')],
    [['n', 1, '1'], ['n', 12.5, '12.5'], ['n', 33, '33.0'], ['s', 'ref', 'ref'], ['s', 'ref', 'ref']]);
  assert.deepEqual([cell('B3'), cell('E3'), cell('J3'), cell('L3'), cell('B4'), cell('B5'), cell('K5')],
    [['s', '=SUM(A1:A2)', '=SUM(A1:A2)'], ['n', -3, '-3'], ['n', -2, '-2.0'],
      ['n', Number(ws.L3.w), ws.L3.w], ['s', '@mention', '@mention'], ['s', '+Room L', '+Room L'], ['s', '-dash note', '-dash note']]);
  assert.match(ws.L3.w, /^\d+\.\d\d$/, 'delays show two decimals, as in the CSV');
  assert.ok(!Object.keys(ws).some(k => k[0] !== '!' && ws[k].f), 'no formulas');
  assert.ok(ws['!cols'].every(c => c.wch >= 6 && c.wch <= 42) && ws['!cols'][7].wch > ws['!cols'][0].wch, 'widths fit');
  const sheetXml = XLSX.CFB.find(XLSX.CFB.read(file.bytes, { type: 'buffer' }), '/xl/worksheets/sheet1.xml').content.toString();
  assert.match(sheetXml, /<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"\/>/);

  // Read back: the same draft as our own CSV gives.
  const back = await importFile(page, file.name, file.bytes.toString('base64'));
  const viaCsv = await page.evaluate(() => {
    const d = _tableDraft(_channelCsv(mics, liveDelayRefPoint()), 'list.csv');
    return d.mics.map(m => [m.ch, m.name, m.model, m.stand]);
  });
  assert.deepEqual(back.mics, viaCsv);
  const drafts = await page.evaluate(async b => {
    const strip = d => JSON.stringify(d.mics.map(({ id, ...m }) => m));
    const csv = _tableDraft(_channelCsv(mics, liveDelayRefPoint()), 'x');
    const bytes = Uint8Array.from(atob(b), c => c.charCodeAt(0));
    const sheets = await _readWorkbook(bytes.buffer);
    const sheet = _tableRowsDraft(_sheetTableRows(sheets[0]), 'none');
    return [strip(csv), strip(sheet), csv.notes, sheet.notes];
  }, file.bytes.toString('base64'));
  assert.equal(drafts[1], drafts[0]);
  assert.deepEqual(drafts[3], drafts[2]);
  assert.equal(page.errors.length, 0);
});

test('sheet names follow Excel\'s rules, and every one of them writes a workbook', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const cases = [
    ['Gala Night', 'Gala Night'],
    ['a/b\\c:d*e?f[g]h', 'a b c d e f g h'],
    ["'quoted'", 'quoted'],
    ['x'.repeat(40), 'x'.repeat(31)],
    ['  ', 'Input list'],
    ['[]:*?', 'Input list'],
    ['History', 'History list'],
    ['Ünïcödé 🎻 Sinfonie', 'Ünïcödé 🎻 Sinfonie'],
    // 31 UTF-16 units, as Excel and the library count them: a character outside the BMP takes two,
    // and is never cut in half.
    ['🎻'.repeat(20), '🎻'.repeat(15)],
    ['x'.repeat(30) + '𝄞 Clef', 'x'.repeat(30)],
    ['Gala ' + '𝄞'.repeat(13) + ' Night', 'Gala ' + '𝄞'.repeat(13)],
    // Direction controls go, as from every name that reaches a file.
    ['Gala \u202eNight\u2066 2026\u2069', 'Gala Night 2026'],
  ];
  const got = await page.evaluate(async cs => {
    const out = [];
    for (const [n] of cs) {
      const answer = await _sheetWorkerRun(_channelSheetRequest([], null, n));
      out.push([_xlsxSheetName(n), btoa(String.fromCharCode(...new Uint8Array(answer.bytes)))]);
    }
    return out;
  }, cases);
  assert.deepEqual(got.map(g => g[0]), cases.map(c => c[1]));
  assert.deepEqual(got.map(g => XLSX.read(Buffer.from(g[1], 'base64'), { type: 'buffer' }).SheetNames), cases.map(c => [c[1]]), 'as a reader sees the workbook');
});

// Saves the input list of the session on the page as .xlsx through the save menu: the file's bytes.
async function savedXlsx(page) {
  await captureDownloads(page);
  await page.click('#saveMenuBtn');
  await page.click('#saveMenu >> text=Input list');
  await page.waitForFunction(() => window.__downloads.length === 1);
  return (await downloads(page, { bytes: true }))[0].bytes;
}

test('Gnumeric reads the saved .xlsx back as the plot holds it: texts exactly, numbers as numbers', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  // [source, mic model, preamp, notes]: texts a spreadsheet would take for a number, a formula,
  // a boolean or one of its own _xHHHH_ codes, and a lone surrogate before a character.
  const texts = [
    ['007', '0042', '+4 dBu line', '-10 dB pad'],
    ['12345678901234567890', '1e5', '=SUM(A1:A2)', '_x0041_ and _x005F_x0042_'],
    ['TRUE', '-3', '@mention', 'line one\r\nline two'],
    ['a\uD800b', 'x\uDC00\uD83C\uDFBBy', '  padded  ', '<b>&amp;</b> "quoted"'],
  ];
  const MICS = texts.map(([name, model, preamp, notes], i) =>
    ({ id: 'm' + i, ch: i + 1, name, model, preamp, notes, gain: -2.5 * i, stand: '', height: 6 + i / 2, x: i - 1, z: -20 + 12 * i }));
  await page.evaluate(s => applySessionData(s), { session: 'Texts', mics: MICS });
  const read = gnumericReads(await savedXlsx(page));

  const well = s => s.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
  assert.deepEqual(read.rows.slice(1).map(r => [r[1], r[2], r[3], r[10]]), texts.map(t => t.map(well)), 'texts exactly');
  // Channel, gain, height, the positions and the depth as numbers (the depth without its words,
  // which are the note of a depth in the hall); the texts as texts.
  assert.deepEqual(read.rows.slice(1).map(r => [r[0], r[4], r[6], r[7], r[8], r[9]]), [
    ['1', '0', '6', '32', '34', '-20'],
    ['2', '-2.5', '6.5', '33', '33', '-8'],
    ['3', '-5', '7', '34', '32', '4'],
    ['4', '-7.5', '7.5', '35', '31', '16'],
  ]);
  const kinds = read.kinds.slice(1).map(r => r.slice(0, 11).join(' '));
  assert.deepEqual(kinds, Array(4).fill('number text text text number  number number number number text'));
  assert.deepEqual(read.comments, { J2: 'In the hall: on the audience side of the stage edge', J3: 'In the hall: on the audience side of the stage edge' });
  // The sheet prints landscape, its columns fitted across one page, its header row on every page.
  assert.deepEqual(read.print, { orientation: 'landscape', paper: read.print.paper, across: '1', repeatTop: '$1:$1' });
  assert.equal(page.errors.length, 0);
});

test('the saved .xlsx prints on the user\'s paper', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  for (const [paper, gnumeric] of [['A4', /^A4|iso_a4/], ['letter', /letter/i]]) {
    await page.evaluate(p => keepPrintPaper(p), paper);
    const read = gnumericReads(await savedXlsx(page));
    assert.match(read.print.paper, gnumeric, paper);
    assert.equal(read.print.orientation, 'landscape', paper);
  }
  assert.equal(page.errors.length, 0);
});

test('a text longer than a cell holds stops the .xlsx export with a message naming the cell and the limit', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  // Notes longer than a file's reader keeps (2000 characters): put by an edit of the list, which keeps them as given.
  await page.evaluate(() => {
    commitEdit(changeMics('long notes', [{ id: 'a', ch: 1, name: 'Tree L', height: 10, x: -3, z: 2, notes: 'ok' },
      { id: 'b', ch: 2, name: 'Tree R', height: 10, x: 3, z: 2, notes: 'n'.repeat(40000) }]));
  });
  await captureDownloads(page);
  await page.evaluate(() => exportInputListXlsx());
  assert.equal((await lastToast(page)).text,
    'Couldn’t write the .xlsx file: cell K3 (Notes) holds 40,000 characters, and a cell holds at most 32,767. Shorten it, or use Export CSV.');
  assert.equal(await page.evaluate(() => window.__downloads.length), 0);
});
