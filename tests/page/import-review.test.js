// Review and import of the photo and sketch results: each import replaces what it read, records
// one undo entry, closes the dialog and confirms; one Undo takes the whole import back.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast, runUntil, putSession } = require('./harness.js');

const { openPage } = setup();

// The dialog in demo mode with one photo in the library, on the given tab.
async function openDemo(tab, opts = {}) {
  const page = await openHeld(openPage, Object.assign({ storage: { quorvel_ai_mode: 'demo' } }, opts));
  await page.evaluate(t => {
    openPhotoModal(t);
    mediaItems.push({ id: ++_itemIdCounter, name: 'stage.jpg', type: 'image', frames: [{ base64: 'AAAA', mimeType: 'image/jpeg', thumb: 'data:,', label: 'stage.jpg' }] });
    renderMediaLibrary();
  }, tab);
  return page;
}

async function analyse(page, tab) {
  await page.click('#btnAnalyse-' + tab);
  await runUntil(page, t => !document.getElementById('aiStatus-' + t).classList.contains('thinking'), tab);
}

const session = page => page.evaluate(() => ({
  mics: mics.map(m => [m.ch, m.name]), seats: INSTRUMENTS.length, gobos: PANELS.length, undo: undoStack.length,
  open: document.getElementById('photoModal').classList.contains('active'),
}));

test('detected microphones replace the list, numbered in review order; one Undo brings the old list back', async () => {
  const page = await openDemo('mics');
  await putSession(page, { mics: Array.from({ length: 30 }, (_, i) => ({ id: 'hand' + i, ch: i + 1, name: 'Hand ' + i, x: i - 15, z: 10 })) }, { keep: true });
  await analyse(page, 'mics');
  const rows = await page.evaluate(() => Array.from(document.querySelectorAll('#aiResults-mics .ai-mic-row')).map(r => r.textContent));
  assert.equal(rows.length, 7);
  assert.equal(rows[0], "1Main LSuspended / FlownX -3.3'Z 6.0' \u00a0↕ 14'0\"");
  await page.click('#btnImport-mics');

  let s = await session(page);
  assert.deepEqual(s.mics, [[1, 'Main L'], [2, 'Main C'], [3, 'Main R'], [4, 'Out L'], [5, 'Out R'], [6, 'WW'], [7, 'Horns']]);
  assert.deepEqual([s.undo, s.open], [1, false]);
  assert.deepEqual(await lastToast(page), { kind: 'ok', text: '7 mics imported' });
  const first = await page.evaluate(() => [selectedId === mics[0].id, document.getElementById('editForm').style.display !== 'none',
    mics.every(m => m.reasoning === undefined), mics[0].color]);
  assert.deepEqual(first, [true, true, true, '#c8a96e']);

  await page.evaluate(() => undo());
  s = await session(page);
  assert.equal(s.mics.length, 30);
  assert.equal(s.mics[29][1], 'Hand 29');
  assert.deepEqual(await lastToast(page), { kind: 'info', text: 'Undo: mic setup restored' });

  // The results stay in the dialog: importing them again is a second entry, undone on its own.
  await page.evaluate(() => { openPhotoModal(); importResults(); importResults(); undo(); });
  s = await session(page);
  assert.deepEqual([s.mics.length, s.undo], [7, 1]);
  assert.deepEqual(page.errors, []);
});

test('a seating import keeps microphones and gobos; Undo puts the chairs back', async () => {
  const page = await openDemo('layout');
  await putSession(page, { panels: [{ x: 1, z: 5 }] }, { keep: true });
  await page.evaluate(() => {
    detectedLayout = [{ id: 'vis_1_0', label: 'Vln I', section: 'strings', x: -2, z: 8, ww: 2.2, wd: 2.2 },
      { id: 'vis_1_1', label: 'Sax', section: 'winds', x: 2, z: 8, ww: 2.2, wd: 2.2 }];
    importResults();
  });
  let s = await session(page);
  assert.deepEqual([s.seats, s.gobos, s.undo, s.open, s.mics.length > 0], [2, 1, 1, false, true]);
  assert.deepEqual(await page.evaluate(() => INSTRUMENTS.map(c => c.section)), ['strings', 'strings']);
  assert.deepEqual(await lastToast(page), { kind: 'ok', text: '2 instruments imported' });
  await page.evaluate(() => undo());
  s = await session(page);
  assert.deepEqual([s.seats, s.gobos], [89, 1]);
  assert.deepEqual(await lastToast(page), { kind: 'info', text: 'Undo: seating restored' });
});

test('a sketch import replaces what the reading holds, and Undo only that', async () => {
  const page = await openDemo('sketch');
  await analyse(page, 'sketch');
  assert.equal(await page.evaluate(() => document.getElementById('aiStatusText-sketch').textContent), 'Read: 2 mics + 2 sections');
  await page.click('#btnImport-sketch');
  let s = await session(page);
  assert.deepEqual([s.mics, s.seats, s.undo], [[[1, 'Main L'], [2, 'Main R']], 23, 1]);
  assert.deepEqual(await lastToast(page), { kind: 'ok', text: 'Sketch imported: 2 mics + 23 positions' });
  await page.evaluate(() => undo());
  s = await session(page);
  assert.deepEqual(s.seats, 89);
  assert.deepEqual(await lastToast(page), { kind: 'info', text: 'Undo: sketch import reverted' });

  // [microphones read, sections read, channels after, seats after, toast]
  const cases = [
    [[[3, 'C'], [0, 'A'], [1, 'B']], [], [[1, 'A'], [1, 'B'], [3, 'C']], 89, 'Sketch imported: 3 mics'],
    [[], [{ label: 'Vc', x: 0, z: 20, count: 4 }], null, 4, 'Sketch imported: 4 positions'],
  ];
  for (const [micsRead, sections, after, seats, text] of cases) {
    const before = await page.evaluate(() => mics.map(m => [m.ch, m.name]));
    await page.evaluate(([m, sec]) => {
      detectedSketch.mics = m.map(([ch, name], i) => ({ id: 'sk1_' + i, ch, name, x: 0, z: 0, height: 10, color: '#5599dd' }));
      detectedSketch.sections = sec;
      setVisionMode('sketch');
      importResults();
    }, [micsRead, sections]);
    s = await session(page);
    assert.deepEqual(s.mics, after || before);
    assert.equal(s.seats, seats);
    assert.equal((await lastToast(page)).text, text);
    await page.evaluate(() => undo());
    assert.deepEqual((await session(page)).mics, before);
  }
});

test('positions from a larger stage stay where that stage puts them, and metric display shows metres', async () => {
  const page = await openDemo('mics', { storage: { quorvel_ai_mode: 'demo', quorvel_metric: '1' } });
  // The dialog's stage is typed in the plan's units: 45.72 × 30.48 m is 150 × 100 ft.
  await page.evaluate(() => { document.getElementById('ctx_w').value = '45.72'; document.getElementById('ctx_d').value = '30.48'; });
  await analyse(page, 'mics');
  // The demo reply scales with the typed stage: Out R at 45 ft stands beyond the drawn 66 ft
  // stage's wing, on the 150 ft stage the prompt described.
  const rec = await page.evaluate(() => detectedMics.map(m => [m.name, m.x, m.z]));
  assert.deepEqual(rec.find(r => r[0] === 'Out R'), ['Out R', 45, 15]);
  assert.deepEqual(rec.find(r => r[0] === 'Horns'), ['Horns', -22.5, 63]);
  const x = await page.evaluate(() => document.querySelectorAll('#aiResults-mics .ai-mic-row .ai-coord')[8].textContent);
  assert.equal(x, 'X +13.72m');
});

test('a cancelled analysis changes nothing: the earlier results stay and nothing can be imported', async () => {
  const page = await openDemo('mics');
  const before = await page.evaluate(() => mics.length);
  await page.evaluate(() => { detectedMics = [{ id: 'photo_1_0', ch: 1, name: 'Earlier', x: 0, z: 0, height: 8, color: '#c8a96e' }]; });
  await page.click('#btnAnalyse-mics');
  await page.getByRole('button', { name: '✕ Cancel' }).click();
  await runUntil(page, () => !document.getElementById('aiStatus-mics').classList.contains('thinking'));
  const s = await page.evaluate(() => ({
    title: document.getElementById('aiStatusText-mics').textContent,
    kept: detectedMics.map(m => m.name),
    importOn: !document.getElementById('btnImport-mics').disabled,
    analyseOn: !document.getElementById('btnAnalyse-mics').disabled,
    mics: mics.length,
  }));
  assert.deepEqual(s, { title: 'Analysis cancelled', kept: ['Earlier'], importOn: false, analyseOn: true, mics: before });
});
