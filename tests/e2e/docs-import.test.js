// The documents and brief tabs in the desktop program: an input-list PDF and a mic-plot picture
// read in Demo mode, a brief drafted, a pasted table reviewed; each imported and taken back by Undo.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost } = require('./lib/host');

const TSV = fs.readFileSync(path.resolve(__dirname, '../fixtures/docs/sheets-paste.tsv'), 'utf8');
// A 1 × 1 PNG; the slot prepares it as a JPEG through the engine's canvas.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

test('documents, a brief and a table in the desktop program', async (t) => {
  const host = await openHost();
  t.after(() => host.close());
  const s = host.session;

  await t.test('an input-list PDF and a mic-plot picture are read, imported and undone', async () => {
    const before = await s.exec(`deviceStore.set('quorvel_ai_mode', 'demo'); syncAiModeUI(); openPhotoModal('docs');
      return { mics: mics.map(m => m.id), chairs: INSTRUMENTS.length };`);
    await s.exec(`const [png] = arguments;
      const pick = (name, type, bytes) => ({ target: { files: [new File([bytes], name, { type })] } });
      loadDocFile('inputList', pick('list.pdf', 'application/pdf', '%PDF-1.4 demo'));
      loadDocFile('micPlot', pick('plot.png', 'image/png', Uint8Array.from(atob(png), c => c.charCodeAt(0))));
      return true;`, PNG);
    await s.waitFor('return !!(docFiles.inputList && docFiles.micPlot) || !!document.querySelector("#toast-container .toast-err")');
    assert.equal(await s.exec('return docFiles.micPlot && docFiles.micPlot.base64.startsWith("/9j/");'), true);
    await s.exec('document.getElementById("btnAnalyse-docs").click(); return true;');
    await s.waitFor('return !document.getElementById("btnImport-docs").disabled');
    assert.equal(await s.exec('return document.getElementById("aiStatusText-docs").textContent;'), '9 channels · 9 placed from the plot · 2 players');
    await s.exec('document.getElementById("btnImport-docs").click(); return true;');
    assert.deepEqual(await s.exec('return [mics.length, INSTRUMENTS.length, VENUE];'), [9, 2, 'studio']);
    await s.exec('undo(); return true;');
    assert.deepEqual(await s.exec('return { mics: mics.map(m => m.id), chairs: INSTRUMENTS.length };'), before);
  });

  await t.test('a brief is drafted and used', async () => {
    await s.exec(`setVisionMode('brief'); const b = document.getElementById('briefText');
      b.value = 'Full symphony orchestra with a Decca tree.'; briefChanged();
      document.getElementById('btnAnalyse-brief').click(); return true;`);
    await s.waitFor('return !document.getElementById("btnImport-brief").disabled');
    await s.exec('document.getElementById("btnImport-brief").click(); return true;');
    assert.equal(await s.exec('return mics.length;'), 22);
    await s.exec('undo(); return true;');
  });

  await t.test('pasted spreadsheet rows are reviewed and imported without the model', async () => {
    await s.exec(`const [text] = arguments; openPhotoModal('docs'); document.getElementById('tablePaste').value = text;
      importTableFromPaste(); return true;`, TSV);
    assert.equal(await s.exec('return document.getElementById("aiStatusText-docs").textContent;'), '4 channels from the pasted rows');
    await s.exec('document.getElementById("btnImport-docs").click(); return true;');
    assert.deepEqual(await s.exec('return mics.map(m => m.name);'), ['Decca L', 'Decca C', 'Out L', 'Celesta']);
  });
});
