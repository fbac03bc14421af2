// Ensemble and microphone templates, applied from the Templates dialog's cards.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast } = require('./harness.js');

const { openPage } = setup();

const open = opts => openHeld(openPage, opts);

async function openDialog(page) {
  await page.evaluate(() => openTemplatesModal());
  assert.equal(await page.isVisible('#templatesModal'), true);
}

function card(page, grid, name) {
  return page.locator(`#${grid} .tpl-card`, { has: page.locator('.tpl-name', { hasText: name }) });
}

test('a seating template replaces chairs and gobos in one undoable step and leaves a studio for the hall', async () => {
  const page = await open();
  await page.evaluate(() => {
    setVenue('studio', true);
    PANELS = [1, 2, 3, 4].map(i => _sanitizePanel({ x: i, z: 10 }));
    INSTRUMENTS[0].x = 0;   // a moved chair
    buildStagePlotPanel();
  });
  await openDialog(page);
  await card(page, 'tplEnsembleGrid', 'String Orchestra').getByRole('button', { name: 'Apply seating' }).click();

  let s = await page.evaluate(() => ({ n: INSTRUMENTS.length, gobos: PANELS.length, venue: VENUE,
    open: document.getElementById('templatesModal').classList.contains('active'),
    footer: document.getElementById('spFooter').textContent }));
  assert.deepEqual(s, { n: 29, gobos: 0, venue: 'hall', open: false, footer: '29 positions · Drag squares on stage to reposition' });
  assert.deepEqual(await lastToast(page), { kind: 'ok',
    text: 'Seating applied: String Orchestra (~29) (29 positions) · room set to Concert hall' });

  await page.evaluate(() => undo());
  s = await page.evaluate(() => ({ n: INSTRUMENTS.length, gobos: PANELS.length, venue: VENUE, movedX: INSTRUMENTS[0].x }));
  assert.deepEqual(s, { n: 89, gobos: 4, venue: 'hall', movedX: 0 });

  // The default seating comes back whole after chairs were moved; in a hall there is no room note.
  await openDialog(page);
  await card(page, 'tplEnsembleGrid', 'American seating').getByRole('button', { name: 'Apply seating' }).click();
  assert.equal(await page.evaluate(() => JSON.stringify(INSTRUMENTS) === JSON.stringify(_instrumentsOriginal)), true);
  assert.equal((await lastToast(page)).text, 'Seating applied: Symphony — American seating (default) (89 positions)');
  assert.deepEqual(page.errors, []);
});

test('microphone templates load fresh or add after the highest channel', async () => {
  const page = await open({ seed: 7 });
  // [what is on the plot, template card, button, channels after, toast]
  const cases = [
    [12, 'Decca Tree', 'Load fresh', [1, 2, 3, 4, 5], 'Loaded: Decca Tree + Outriggers — 5 mics'],
    [[30, 2], 'Decca Tree', 'Add to existing', [30, 2, 31, 32, 33, 34, 35], 'Added: Decca Tree + Outriggers — 5 mics'],
    [[12, 'CH99', ''], 'Spot Package', 'Add to plot', [12, 'CH99', '', 13, 14, 15, 16, 17, 18, 19], 'Added: + Orchestral Spot Package — 7 mics'],
    [[], 'Spot Package', 'Add to plot', [1, 2, 3, 4, 5, 6, 7], 'Added: + Orchestral Spot Package — 7 mics'],
    [[], 'ORTF', 'Load fresh', [1, 2], 'Loaded: ORTF Pair — 2 mics'],
    [[4], 'Surround', 'Add to existing', [4, 5, 6, 7, 8, 9, 10, 11, 12, 13], 'Added: Surround / Atmos Bed (9) — 9 mics'],
  ];
  for (const [plot, name, button, want, text] of cases) {
    await page.evaluate(p => {
      const chans = typeof p === 'number' ? Array.from({ length: p }, (_, i) => i + 1) : p;
      mics = chans.map((ch, i) => ({ id: 'm' + i, ch, name: 'M' + i, x: i, z: 0, height: 6 }));
      undoStack.length = 0;
    }, plot);
    await openDialog(page);
    await card(page, 'tplMicGrid', name).getByRole('button', { name: button }).click();
    const got = await page.evaluate(() => ({ ch: mics.map(m => m.ch), ids: mics.map(m => m.id), undo: undoStack.length }));
    assert.deepEqual(got.ch, want, `${name} / ${button}`);
    assert.equal(new Set(got.ids).size, got.ids.length, `${name}: ids unique`);
    assert.ok(got.ids.every(id => /^[A-Za-z0-9_.:-]{1,80}$/.test(id)), `${name}: ids safe`);
    assert.equal(got.undo, 1, `${name}: one undo entry`);
    assert.equal((await lastToast(page)).text, text);
  }

  // Undo of "Load fresh" brings the whole earlier list back.
  await page.evaluate(() => { mics = Array.from({ length: 12 }, (_, i) => ({ id: 'x' + i, ch: i + 1, name: 'X' })); });
  await openDialog(page);
  await card(page, 'tplMicGrid', 'Decca Tree').getByRole('button', { name: 'Load fresh' }).click();
  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.id)), Array.from({ length: 12 }, (_, i) => 'x' + i));
  assert.deepEqual(page.errors, []);
});

test('the spot package only ever adds, whatever the mode', async () => {
  const page = await open();
  await openDialog(page);
  const buttons = await card(page, 'tplMicGrid', 'Spot Package').locator('button').allTextContents();
  assert.deepEqual(buttons, ['Add to plot']);
  const r = await page.evaluate(() => {
    const n = mics.length;
    applyMicTemplate('spots', 'replace');
    applyMicTemplate('nope', 'replace');
    applyEnsembleTemplate('toString');
    return [n, mics.length, INSTRUMENTS.length, undoStack.length];
  });
  assert.deepEqual(r, [9, 16, 89, 1]);
});

test('the template cards are made when the dialog first opens, not at start-up', async () => {
  const page = await openPage();
  const count = () => page.evaluate(() => ['tplEnsembleGrid', 'tplMicGrid'].map(id => document.querySelectorAll('#' + id + ' .tpl-card').length));
  assert.deepEqual(await count(), [0, 0]);
  await openDialog(page);
  const made = await count();
  assert.ok(made[0] > 0 && made[1] > 0, String(made));
  await page.evaluate(() => { closeTemplatesModal(); openTemplatesModal(); });
  assert.deepEqual(await count(), made);
});
