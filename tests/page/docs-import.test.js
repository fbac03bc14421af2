// The documents tab end to end: spreadsheet rows and files, the document slots, reading through
// a stand-in of the model service, the review and the import with its undo entries.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, openHeld, lastToast } = require('./harness');

const { openPage } = setup();
const FIX = path.join(__dirname, '../fixtures/docs');
const PNG_1PX = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

const state = page => page.evaluate(() => ({
  mics: mics.map(m => [m.ch, m.name]),
  chairs: INSTRUMENTS.length,
  panels: PANELS.length,
  venue: VENUE,
  open: document.getElementById('photoModal').classList.contains('active'),
  tab: visionMode,
  title: document.getElementById('aiStatusText-docs').textContent,
  body: document.getElementById('aiStatusBody-docs').textContent,
  panel: document.getElementById('aiStatus-docs').className,
  importOn: !document.getElementById('btnImport-docs').disabled,
  parseOn: !document.getElementById('btnAnalyse-docs').disabled,
  review: document.getElementById('aiResults-docs').innerText,
}));

test('pasted rows open the documents tab with a draft; Import replaces the mics and one Undo takes it back', async () => {
  const page = await openHeld(openPage, { seed: 1 });
  const before = await page.evaluate(() => mics.map(m => m.id));
  const chairs = await page.evaluate(() => INSTRUMENTS.length);
  await page.evaluate(() => openPhotoModal('docs'));
  await page.fill('#tablePaste', fs.readFileSync(path.join(FIX, 'sheets-paste.tsv'), 'utf8'));
  await page.evaluate(() => { setVisionMode('mics'); importTableFromPaste(); });
  let s = await state(page);
  assert.equal(s.open, true);
  assert.equal(s.tab, 'docs');
  assert.equal(s.title, '4 channels from the pasted rows');
  assert.equal(s.body, 'No AI used: free and works offline. Review below, then Import; everything stays editable.');
  assert.ok(s.importOn);
  assert.equal(s.parseOn, false, 'Parse stays off while no document is attached');
  assert.match(s.review, /Decca L/);
  assert.equal(await page.inputValue('#tablePaste') !== '', true, 'the box keeps its text');
  // A table brings channels only: the button says so, and the seating stays.
  assert.equal(await page.textContent('#btnImport-docs'), '⬇ Import Channels (Replace the Mics, Keep the Seating)');

  await page.click('#btnImport-docs');
  s = await state(page);
  assert.deepEqual(s.mics, [[1, 'Decca L'], [2, 'Decca C'], [3, 'Out L'], [4, 'Celesta']]);
  assert.equal(s.chairs, chairs);
  assert.equal(s.open, false);
  assert.deepEqual(await lastToast(page), { kind: 'ok', text: '4 channels imported' });
  assert.equal(await page.evaluate(() => selectedId === mics[0].id), true);

  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.id)), before);
  assert.equal(page.errors.length, 0);
});

test('an empty paste box and a table without channel rows', async () => {
  const page = await openHeld(openPage, {});
  await page.evaluate(() => openPhotoModal('docs'));
  await page.evaluate(() => importTableFromPaste());
  assert.deepEqual(await lastToast(page), { kind: 'info', text: 'Paste the rows from your spreadsheet into the box first.' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tablePaste');

  // A draft pending first, so that the failure is seen to clear it.
  await page.fill('#tablePaste', 'Source,Mic\nHarp,KM 184');
  await page.evaluate(() => importTableFromPaste());
  await page.fill('#tablePaste', 'hello');
  await page.evaluate(() => importTableFromPaste());
  const msg = 'No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.';
  assert.deepEqual(await lastToast(page), { kind: 'err', text: msg });
  const s = await state(page);
  assert.equal(s.panel, 'ai-status active error');
  assert.equal(s.body, msg);
  assert.equal(s.importOn, false);
  assert.equal(s.review, '');
  assert.equal(await page.evaluate(() => docImportResult), null);
});

test('a CSV picked in the input-list slot goes to the table import and leaves the slot alone', async () => {
  const page = await openHeld(openPage, {});
  await page.setInputFiles('#docInputListFile', { name: 'list.csv', mimeType: 'text/csv', buffer: fs.readFileSync(path.join(FIX, 'excel-bom-crlf.csv')) });
  await page.waitForFunction(() => docImportResult !== null);
  const s = await state(page);
  assert.equal(s.title, '5 channels from list.csv');
  assert.equal(await page.evaluate(() => [docFiles.inputList, document.getElementById('docInputListFile').value]).then(JSON.stringify), '[null,""]');
  // A file with no table in it names the file.
  await page.setInputFiles('#tableFile', { name: 'notes.csv', mimeType: 'text/csv', buffer: Buffer.from('nothing here') });
  await page.waitForFunction(() => docImportResult === null);
  assert.equal((await lastToast(page)).text,
    'No channel rows found in notes.csv. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.');
});

test('the desktop program\'s File menu entry: its dialog offers the chooser\'s tables, the file goes to the same review', async () => {
  const page = await openHeld(openPage, {
    init: () => {
      window.__opened = [];
      window.__QUORVEL__ = {
        dialog: { open: options => { window.__opened.push(options.filters[0].extensions); return window.__answer(); } },
        fs: { readFile: p => Promise.resolve(window.__files[p]) },
        event: { listen: (name, cb) => { if (name === 'menu') window.__menu = id => cb({ payload: id }); return Promise.resolve(1); } },
      };
    },
  });
  await page.evaluate(([csv, xlsx]) => {
    const bytes = b => Uint8Array.from(atob(b), c => c.charCodeAt(0));
    window.__files = { '/home/u/list.csv': bytes(csv), '/home/u/Orchestra list.xlsx': bytes(xlsx) };
  }, [fs.readFileSync(path.join(FIX, 'excel-bom-crlf.csv')).toString('base64'),
    fs.readFileSync(path.join(__dirname, 'fixtures/sheets/sheets.xlsx')).toString('base64')]);
  const kinds = await page.$eval('#tableFile', e => e.accept.split(',').filter(a => a.startsWith('.')).map(a => a.slice(1)));
  const before = await page.evaluate(() => mics.map(m => m.id));

  // The menu item.
  await page.evaluate(() => { window.__answer = () => Promise.resolve('/home/u/list.csv'); window.__menu('open-table'); });
  await page.waitForFunction(() => docImportResult !== null);
  let s = await state(page);
  assert.deepEqual([s.open, s.tab, s.title], [true, 'docs', '5 channels from list.csv']);
  // A workbook, a cancel and a failure of the dialog.
  const cases = [
    ['/home/u/Orchestra list.xlsx', '2 channels from "Orchestra list.xlsx", sheet "Strings"', true],
    [null, '', false],
    ['error:portal gone', '', false],
  ];
  for (const [answer, title, open] of cases) {
    await page.evaluate(answer => {
      _clearDocPreview();
      closePhotoModal();
      document.getElementById('aiStatusText-docs').textContent = '';
      window.__toasts.length = 0;
      window.__answer = () => (answer && answer.startsWith('error:') ? Promise.reject(new Error(answer.slice(6))) : Promise.resolve(answer));
      return openTableImport();
    }, answer);
    s = await state(page);
    assert.deepEqual([s.open, s.title], [open, title], String(answer));
    assert.deepEqual(await page.evaluate(() => window.__toasts), answer && answer.startsWith('error:') ? [{ kind: 'err', text: 'Could not open file' }] : [],
      String(answer));
  }
  assert.deepEqual(await page.evaluate(() => window.__opened), [kinds, kinds, kinds, kinds]);
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.id)), before, 'the plot waits for Import');
  assert.deepEqual(page.errors, []);
});

test('a list the desktop program\'s dialog gives is read from its bytes, bounded by its size and its cells', async () => {
  const page = await openHeld(openPage, {
    init: () => {
      window.__QUORVEL__ = { dialog: { open: () => Promise.resolve(window.__pick) }, fs: { readFile: p => Promise.resolve(window.__files[p]) } };
    },
  });
  const got = await page.evaluate(async () => {
    window.__files = {
      '/l/big.csv': new Uint8Array(32 * 1048576 + 1),
      '/l/long.csv': new TextEncoder().encode('Ch,Source,Mic\n1,' + 'A'.repeat(3000) + ',KM 184\n2,Harp,MK 4\n'),
    };
    openPhotoModal('docs');
    const read = async p => {
      window.__pick = p;
      await openTableImport();
      return docImportResult ? docImportResult.mics.map(m => m.name.length) : document.getElementById('aiStatusBody-docs').textContent;
    };
    return [await read('/l/big.csv'), await read('/l/long.csv')];
  });
  assert.deepEqual(got, ['Couldn’t open "big.csv": it is 32.0 MB, more than the 32 MB an input list may be. Your plot is unchanged.', [120, 4]]);
  assert.deepEqual(page.errors, []);
});

test('document slots: PDF by name or type, pictures, removal, stale reads and unreadable files', async () => {
  const page = await openHeld(openPage, {});
  await page.evaluate(() => openPhotoModal('docs'));
  const pdf = { name: 'LIST.PDF', mimeType: 'application/octet-stream', buffer: Buffer.from('%PDF-1.4 fake') };
  await page.setInputFiles('#docInputListFile', pdf);
  await page.waitForFunction(() => docFiles.inputList !== null);
  assert.deepEqual(await page.evaluate(() => [docFiles.inputList.isPdf, atob(docFiles.inputList.base64),
    document.getElementById('docInputListName').textContent, !document.getElementById('btnAnalyse-docs').disabled,
    docToContentBlock(docFiles.inputList, 'Microphone input list')]),
  [true, '%PDF-1.4 fake', '📄 LIST.PDF', true,
    { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: Buffer.from('%PDF-1.4 fake').toString('base64') }, title: 'Microphone input list' }]);

  await page.setInputFiles('#docMicPlotFile', { name: 'plot.png', mimeType: 'image/png', buffer: PNG_1PX });
  await page.waitForFunction(() => docFiles.micPlot !== null);
  assert.deepEqual(await page.evaluate(() => {
    const b = docToContentBlock(docFiles.micPlot, 'Mic / stage plot');
    return [docFiles.micPlot.isPdf, b.type, b.source.media_type, 'title' in b, document.getElementById('docMicPlotName').textContent,
      document.getElementById('docMicPlotThumb').style.display];
  }), [false, 'image', 'image/jpeg', false, '🖼 plot.png', '']);

  // Removing one slot keeps Parse on; removing both turns it off.
  await page.click('#clearDocInputList');
  assert.equal(await page.evaluate(() => !document.getElementById('btnAnalyse-docs').disabled), true);
  await page.click('#clearDocMicPlot');
  assert.deepEqual(await page.evaluate(() => [docFiles.micPlot, document.getElementById('btnAnalyse-docs').disabled,
    document.getElementById('docMicPlotPreview').style.display]), [null, true, 'none']);

  // A read that finishes after the slot was cleared, or after a later choice, changes nothing.
  const got = await page.evaluate(async () => {
    const pending = {};
    const real = _readDataUrl;
    window._readDataUrl = f => new Promise(resolve => { pending[f.name] = () => resolve('data:application/pdf;base64,' + btoa(f.name)); });
    const pick = name => ({ target: { files: [new File(['x'], name, { type: 'application/pdf' })] } });
    const settle = async name => { pending[name](); for (let i = 0; i < 4; i++) await Promise.resolve(); };
    loadDocFile('inputList', pick('first.pdf'));
    clearDocFile('inputList');
    loadDocFile('micPlot', pick('old.pdf'));
    loadDocFile('micPlot', pick('new.pdf'));
    await settle('first.pdf');
    await settle('new.pdf');
    await settle('old.pdf');
    window._readDataUrl = real;
    return [docFiles.inputList, docFiles.micPlot && docFiles.micPlot.name];
  });
  assert.deepEqual(got, [null, 'new.pdf']);

  // An unreadable PDF is reported; the slot keeps what it held.
  await page.evaluate(() => loadDocFile('micPlot', { target: { files: [{ name: 'broken.pdf', type: 'application/pdf' }] } }));
  await page.waitForFunction(() => window.__toasts.some(t => t.kind === 'err' && /broken\.pdf/.test(t.text)));
  assert.equal(await page.evaluate(() => docFiles.micPlot.name), 'new.pdf');
  // A text file that is no table fails as a picture.
  await page.setInputFiles('#docInputListFile', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('just text') });
  await page.waitForFunction(() => window.__toasts.filter(t => t.kind === 'err').length >= 2);
  assert.equal(await page.evaluate(() => docFiles.inputList), null);
});
