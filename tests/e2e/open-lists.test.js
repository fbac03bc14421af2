// An input list given to the desktop program (on its command line, or handed by a second start as
// the file manager does) opens in the same table review as a list picked in the web edition; a
// document it does not open is refused with the kinds it does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, launchHost, homeOnBus } = require('./lib/host');
const { zipped } = require('../page/sheet-claims');

// A list from a venue: semicolons, decimal commas, a pair, heights in metres; in Windows-1252.
const LIST = Buffer.from(['Kanal;Quelle;Mikrofon;Höhe', '1;Baum L;M 50;3,2', '2;Baum R;M 50;3,2', '3;Pauken;KM 184;1,8', '4/5;Holz L/R;MKH 8040;2,5'].join('\r\n'), 'latin1');

// The review as the page shows it: the draft's channels and notes, the table's own choices.
const REVIEW = `const d = docImportResult;
  return d && { mics: d.mics.map(m => [m.ch, m.name, m.model, m.height, m.guessed || '']), notes: d.notes,
    choice: document.getElementById('tableChoice').textContent, encoding: document.getElementById('tableEncodingSelect').value, button: document.getElementById('btnImport-docs').textContent,
    tab: visionMode, open: document.getElementById('photoModal').classList.contains('active') };`;

// The same bytes picked in the documents tab's chooser, as the web edition takes them.
const PICKED = `const [name, data] = arguments;
  const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
  docImportResult = null;
  return importTableFile({ target: { files: [new File([bytes], name)] } }).then(() => true);`;


test('an input list given to the desktop program opens in the table review', async (t) => {
  const { home, docs, env } = await homeOnBus(t);
  const list = path.join(docs, 'Kanalliste Wien.csv');
  fs.writeFileSync(list, LIST);

  const host = await openHost({ home, env, args: [list] });
  t.after(() => host.close());
  const s = host.session;
  let first;

  await t.test('on the command line: the review of the web edition, the plan unchanged until Import', async () => {
    first = await s.waitFor(REVIEW);
    assert.deepEqual(first.mics.map(m => m.slice(0, 3)), [[1, 'Baum L', 'M 50'], [2, 'Baum R', 'M 50'], [3, 'Pauken', 'Neumann KM 184'], [4, 'Holz L', 'Sennheiser MKH 8040'], [5, 'Holz R', 'Sennheiser MKH 8040']]);
    assert.deepEqual([first.tab, first.open], ['docs', true]);
    assert.equal(first.encoding, 'Windows-1252');
    assert.equal(await s.exec('return mics.some(m => m.name === "Baum L")'), false);
    await s.exec(PICKED, 'Kanalliste Wien.csv', LIST.toString('base64'));
    assert.deepEqual(await s.waitFor(REVIEW), first, 'picked in the documents tab, the same list reads the same');
  });

  await t.test('handed over by a second start, as the file manager does', async () => {
    await s.exec('docImportResult = null; closePhotoModal(); return true;');
    const other = launchHost({ home, env, args: [list] });
    t.after(() => other.stop());
    assert.deepEqual(await other.exited, { code: 0, signal: null });
    assert.deepEqual(await s.waitFor(REVIEW), first);
  });

  await t.test('a Word document is refused with the kinds of file the program opens', async () => {
    const brief = path.join(docs, 'Brief.docx');
    fs.writeFileSync(brief, zipped([['[Content_Types].xml', '<Types/>'], ['word/document.xml', '<w:document/>']]));
    await s.exec(`window.__toasts = []; const t = window.toast;
      window.toast = (msg, ...rest) => { window.__toasts.push(msg); return t(msg, ...rest); }; return true;`);
    const other = launchHost({ home, env, args: [brief] });
    t.after(() => other.stop());
    assert.deepEqual(await other.exited, { code: 0, signal: null });
    const said = await s.waitFor('return window.__toasts.find(m => /Brief\\.docx/.test(m))');
    assert.equal(said, 'Could not open Brief.docx: Quorvel opens a Quorvel session (.json, .html), an input list (.csv, .tsv, .tab) or a workbook (.xlsx, .xlsm, .xlsb, .xls, .ods). Your current plot is unchanged.');
  });
});
