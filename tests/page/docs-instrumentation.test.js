// An orchestra's instrumentation in a list (a pasted cell, a CSV, a spreadsheet's cell) comes in
// as the players it names, seated by the seating's rules, never as microphones named after the
// works; string counts it does not give are marked, asked, and seated only once confirmed.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, confirmTableAsks } = require('./harness');
const { ods, madeSheet } = require('./sheet-claims');
const { heldFilePage, putBackAfterEach } = require('./reuse-support');

const harness = setup();
const filePage = putBackAfterEach(harness.filePage);

// The review after the table chooser took `bytes` as a file named `name`.
function review(page, name, bytes) {
  return page.evaluate(async ([name, base64]) => {
    const data = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    await importTableFile({ target: { files: [new File([data], name)] } });
    const d = docImportResult;
    if (!d) return { error: document.getElementById('aiStatusText-docs').textContent };
    const by = {};
    for (const c of d.instruments) by[c.label] = (by[c.label] || 0) + 1;
    return {
      mics: d.mics.map(m => m.name), chairs: by, notes: d.notes, asks: (d.asks || []).map(a => a.key),
      review: document.getElementById('tableChoice').textContent, button: document.getElementById('btnImport-docs').textContent,
    };
  }, [name, Buffer.from(bytes).toString('base64')]);
}

const WORKS = [
  'Work,Instrumentation',
  'Brahms: Symphony No. 2,"2.2.2.2 – 4.2.3.1 – timp – str (14.12.10.8.6)"',
  'Strauss: Don Juan,"3(III=picc).2+ca.2+bcl.2+cbn – 4.3.3.1 – timp.3perc – hp – cel – str (16.14.12.10.8)"',
].join('\n');

test('a list of works and their instrumentations seats the largest of them, part by part, and keeps the microphones', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const before = await page.evaluate(() => mics.map(m => m.id));
  const got = await review(page, 'programme.csv', WORKS);
  assert.deepEqual(got.mics, [], 'no microphone named "Work" or after a work');
  assert.deepEqual(got.chairs, { Fl: 2, 'Fl 3 / Picc': 1, Ob: 2, Eh: 1, Cl: 2, BCl: 1, Bn: 2, CBn: 1, Hn: 4, Tp: 3, Tb: 3, Tuba: 1, Timp: 1, Perc: 3, Harp: 1, Cel: 1,
    'Vln I': 16, 'Vln II': 14, Vla: 12, Vc: 10, Db: 8 });
  assert.ok(got.notes.some(n => n.startsWith('Instrumentation read (line 3, Strauss: Don Juan): 2 Fl, 1 Fl 3 / Picc, 2 Ob, 1 Eh')), got.notes.join('\n'));
  assert.ok(got.notes.includes('Seated for the 2 works together: each part with the most players any of them needs.'));
  assert.match(got.review, /Seat the players: 89 chairs for 21 parts/);
  assert.equal(got.button, '⬇ Import the Seating (Keep the Mics)');
  await page.click('#btnImport-docs');
  const after = await page.evaluate(() => ({ mics: mics.map(m => m.id), chairs: INSTRUMENTS.length,
    sections: [...new Set(INSTRUMENTS.filter(c => /^(Fl 3|Cel|Harp|Timp|Vc)/.test(c.label)).map(c => c.label + ':' + c.section))].sort() }));
  assert.deepEqual(after, { mics: before, chairs: 89, sections: ['Cel:keyboard', 'Fl 3 / Picc:woodwind', 'Harp:harp', 'Timp:percussion', 'Vc:strings'] });
  assert.equal(page.errors.length, 0);
});

test('German words in a spreadsheet cell: strings without counts marked as a guess and asked; an unread part named', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const cell = '2 Fl. (2. auch Picc.), 2 Ob., 2 Kl., 2 Fg. – 4 Hr., 2 Trp., 3 Pos., Pk., Schlgz. (2), Wurlitzer – Hf., Str.';
  const book = madeSheet('ods', ods.table('Besetzung', [ods.row(ods.cell('Mozart: Requiem')), ods.row(ods.cell(cell))].join('')));
  const got = await review(page, 'Besetzung.ods', book);
  assert.deepEqual(got.mics, []);
  assert.deepEqual(got.asks, ['strings']);
  assert.match(got.review, /\(Vln I, Vln II, Vla, Vc, Db ≈ guessed\)/);
  assert.ok(got.notes.includes('Could not read “Wurlitzer” in the brass (row 2, Mozart: Requiem): no chairs for it.'), got.notes.join('\n'));
  assert.equal(await page.isDisabled('#btnImport-docs'), true, 'the guess is asked before the import');
  assert.deepEqual(await confirmTableAsks(page), ['strings']);
  await page.click('#btnImport-docs');
  const by = await page.evaluate(() => { const o = {}; for (const c of INSTRUMENTS) o[c.label] = (o[c.label] || 0) + 1; return o; });
  assert.deepEqual(by, { Fl: 1, 'Fl 2 / Picc': 1, Ob: 2, Cl: 2, Bn: 2, Hn: 4, Tp: 2, Tb: 3, Timp: 1, Perc: 2, Harp: 1, 'Vln I': 12, 'Vln II': 10, Vla: 8, Vc: 6, Db: 4 });
  assert.equal(page.errors.length, 0);
});

test('an instrumentation above a channel list seats its players beside the channels; pasted alone, it is read too', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  // A channel whose notes list the players it covers stays a channel.
  const list = ['2 flauti, 2 oboi, 2 clarinetti, 2 fagotti, 4 corni, 2 trombe, timpani, archi (8.7.6.5.4 leggii)', 'Ch,Source,Mic,Notes', '1,Tree L,M 50,',
    '2,Tree R,M 50,', '3,Winds,KM 184,"2 Fl, 2 Ob – 2 Hn"'].join('\n');
  const got = await review(page, 'lista.csv', list);
  assert.deepEqual(got.mics, ['Tree L', 'Tree R', 'Winds']);
  assert.deepEqual([got.chairs['Vln I'], got.chairs.Db, got.chairs.Hn], [16, 8, 4]);
  assert.equal(got.button, '⬇ Import Full Session (Mics + Layout)');
  const pasted = await page.evaluate(async () => {
    document.getElementById('tablePaste').value = '2 flûtes, 2 hautbois, 2 clarinettes, 2 bassons, 4 cors, 2 trompettes, timbales, cordes';
    importTableFromPaste();
    return { mics: docImportResult.mics.length, chairs: docImportResult.instruments.length, asks: docImportResult.asks.map(a => a.key) };
  });
  assert.deepEqual(pasted, { mics: 0, chairs: 55, asks: ['strings'] });
  assert.equal(page.errors.length, 0);
});

test('a brief that writes an instrumentation seats its players in place of a template; guessed strings wait for a tick', async () => {
  const page = await heldFilePage(filePage, { seed: 3, clock: true });
  await page.evaluate(() => {
    deviceStore.set('quorvel_ai_mode', 'demo');
    openPhotoModal('brief');
    document.getElementById('briefText').value = 'Mozart, Symphony 40, Decca tree.\n1.2.2.2 – 2.0.0.0 – str\n2 Fl., 2 Ob., 2 Kl., 2 Fg. – 4 Hr., 2 Trp., Zimbelstern';
    briefChanged();
    analyseFromBrief();
  });
  await page.clock.runFor(700);
  await page.waitForFunction(() => briefResult !== null);
  const got = await page.evaluate(() => {
    const by = {};
    for (const c of briefResult.built.instruments) by[c.label] = (by[c.label] || 0) + 1;
    return { by, notes: briefResult.built.notes.slice(0, 2), title: document.getElementById('aiStatusText-brief').textContent,
      disabled: document.getElementById('btnImport-brief').disabled };
  });
  assert.deepEqual(got.by, { Fl: 2, Ob: 2, Cl: 2, Bn: 2, Hn: 4, Tp: 2, 'Vln I': 12, 'Vln II': 10, Vla: 8, Vc: 6, Db: 4 });
  assert.deepEqual(got.notes, ['Seated from the instrumentation in the brief: 2 Fl, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 12 Vln I ≈, 10 Vln II ≈, 8 Vla ≈, 6 Vc ≈, 4 Db ≈, 54 players.',
    'Could not read “Zimbelstern” in the brass (line 3 of the brief): no chairs for it.']);
  assert.match(got.title, /54 players from the instrumentation$/);
  assert.equal(got.disabled, true, 'the guessed strings are asked first');
  await page.check('[data-change="confirmBriefAsk"]');
  assert.equal(await page.isDisabled('#btnImport-brief'), false);
  await page.click('#btnImport-brief');
  assert.equal(await page.evaluate(() => INSTRUMENTS.length), 54);
  assert.equal(page.errors.length, 0);
});
