// Spreadsheets in the real host: a workbook opened through File ▸ Open and a CSV through File ▸
// Open a Spreadsheet or CSV Input List (its bytes, whatever their encoding) reach the table
// import's review (its reader and worker served by the host under its policy), and the input list
// saved as .xlsx through the native save dialog.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const XLSX = require('@e965/xlsx');
const { openHost, tempHome, pressKey, dialogSeam } = require('./lib/host');
const { gnumericReads } = require('../page/harness');
const { claimedSheets } = require('../page/sheet-claims');

const FIX = path.join(__dirname, '../page/fixtures/sheets');

test('File ▸ Open takes a workbook and File ▸ Open a Spreadsheet a CSV to the review; the input list saves as .xlsx', async (t) => {
  const home = tempHome();
  const { env, pick } = dialogSeam(home);
  const host = await openHost({ home, env });
  t.after(() => host.close());
  const s = host.session;
  const pid = host.driver.hostPid();

  await t.test('File ▸ Open with an .xlsx', async () => {
    const book = path.join(home, 'Orchestra list.xlsx');
    fs.copyFileSync(path.join(FIX, 'sheets.xlsx'), book);
    const before = await s.exec('return JSON.stringify(mics)');
    pick(book);
    await pressKey(pid, 'ctrl+o');
    await s.waitFor('return docImportResult !== null && !!document.getElementById("sheetChoiceSelect")');
    const got = await s.exec(`return {
      names: docImportResult.mics.map(m => m.name),
      title: document.getElementById('aiStatusText-docs').textContent,
      sheets: Array.from(document.getElementById('sheetChoiceSelect').options, o => o.textContent),
    }`);
    assert.deepEqual(got, {
      names: ['Violin 1', 'Cello'],
      title: '2 channels from "Orchestra list.xlsx", sheet "Strings"',
      sheets: ['Cover', 'Strings', 'Winds'],
    });
    assert.equal(await s.exec('return JSON.stringify(mics)'), before, 'the plot waits for Import');
  });

  await t.test('File ▸ Open a Spreadsheet or CSV Input List with a .csv', async () => {
    const list = path.join(home, 'Hall list.csv');
    fs.copyFileSync(path.join(__dirname, '../fixtures/docs/excel-bom-crlf.csv'), list);
    await s.exec('_clearDocPreview(); closePhotoModal(); return true;');
    const before = await s.exec('return JSON.stringify(mics)');
    pick(list);
    await pressKey(pid, 'ctrl+shift+o');
    await s.waitFor('return docImportResult !== null');
    const got = await s.exec(`return {
      open: document.getElementById('photoModal').classList.contains('active'),
      title: document.getElementById('aiStatusText-docs').textContent,
      button: document.getElementById('btnImport-docs').textContent,
    }`);
    assert.deepEqual(got, { open: true, title: '5 channels from Hall list.csv',
      button: '⬇ Import Channels (Replace the Mics, Keep the Seating)' });
    assert.equal(await s.exec('return JSON.stringify(mics)'), before, 'the plot waits for Import');
  });

  await t.test('File ▸ Open a Spreadsheet or CSV Input List with German Excel\'s CSV: Windows-1252 read by its bytes', async () => {
    const list = path.join(home, 'Kanalliste.csv');
    const text = fs.readFileSync(path.join(FIX, '../lists/kanal.csv'), 'utf8');
    fs.writeFileSync(list, Buffer.from(text, 'latin1'));
    await s.exec('_clearDocPreview(); closePhotoModal(); return true;');
    pick(list);
    await pressKey(pid, 'ctrl+shift+o');
    await s.waitFor('return docImportResult !== null');
    const got = await s.exec(`return {
      names: docImportResult.mics.map(m => m.name),
      stands: docImportResult.mics.map(m => m.stand),
      said: docImportResult.notes[0],
      header: document.getElementById('tableHeaderSelect').value,
    }`);
    assert.deepEqual(got, {
      names: ['Hauptsystem L', 'Hauptsystem R', 'Stützmikrofon Harfe', 'Kontrabässe'],
      stands: ['Großes Stativ', 'Großes Stativ', 'Kleines Stativ', 'Kleines Stativ'],
      said: 'Read as Windows-1252 (Western European), the encoding of a CSV from Excel on Windows.',
      header: '0',
    });
  });

  await t.test('File ▸ Open with a 1 KB .ods claiming a billion rows: refused with the claim, the plot kept', async () => {
    const bomb = claimedSheets().find(c => c.file === 'row-bomb.ods');
    const file = path.join(home, bomb.file);
    fs.writeFileSync(file, bomb.bytes);
    await s.exec(`_clearDocPreview(); closePhotoModal(); window.__toasts = []; const t = window.toast;
      window.toast = (msg, ...rest) => { window.__toasts.push(msg); return t(msg, ...rest); }; return true;`);
    const before = await s.exec('return JSON.stringify(mics)');
    pick(file);
    await pressKey(pid, 'ctrl+o');
    const said = await s.waitFor('return window.__toasts.find(m => /row-bomb/.test(m))');
    assert.equal(said, 'Couldn’t open "row-bomb.ods": ' + bomb.message + ' Or export the sheet as CSV and load that.');
    assert.equal(await s.exec('return JSON.stringify(mics)'), before);
  });

  await t.test('Save ▸ Input list (.xlsx) writes a workbook', async () => {
    const target = path.join(home, 'list.xlsx');
    pick(target);
    await s.exec(`window.__saved = null; exportInputListXlsx().then(() => { window.__saved = true; }); return true;`);
    await s.waitFor('return window.__saved === true');
    const wb = XLSX.read(fs.readFileSync(target), { type: 'buffer' });
    const rows = XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1 });
    const n = await s.exec('return mics.length');
    assert.equal(rows.length, n + 1);
    assert.equal(rows[0][0], 'Channel');
  });

  await t.test('the saved workbook\'s texts read back in Gnumeric as typed', async () => {
    const target = path.join(home, 'texts.xlsx');
    pick(target);
    const names = ['007', '-10 dB pad', '=A1', '_x0041_', 'a\uD800b'];
    await s.exec(`applySessionData({ session: 'Texts', mics: ${JSON.stringify(names)}.map((name, i) =>
      ({ id: 'm' + i, ch: i + 1, name, notes: '+4 dBu line', height: 6, x: 0, z: -20 })) });
      window.__saved = null; exportInputListXlsx().then(() => { window.__saved = true; }); return true;`);
    await s.waitFor('return window.__saved === true');
    const read = gnumericReads(fs.readFileSync(target));
    assert.deepEqual(read.rows.slice(1).map(r => [r[0], r[1], r[9], r[10]]),
      names.map((n, i) => [String(i + 1), n.replace('\uD800', '\uFFFD'), '-20', '+4 dBu line']));
  });
});
