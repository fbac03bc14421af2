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
  assert.deepEqual(s, { n: 89, gobos: 4, venue: 'studio', movedX: 0 });

  // The default seating comes back whole after chairs were moved; in a hall there is no room note.
  await page.evaluate(() => setVenue('hall', true));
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

test('microphone templates bring the technique\'s patterns, aims and stereo pairs, in the same undoable step', async () => {
  const page = await open();
  // Every microphone of every template has a pattern the analysis knows (its own, or its catalogue
  // model's) and an aim in range.
  const unknown = await page.evaluate(() => Object.entries(MIC_TEMPLATES).flatMap(([k, t]) =>
    t.mics.filter(m => !micPatternOf(micPattern(m)) || Math.abs(micAim(m)) > 180).map(m => k + ': ' + m.name)));
  assert.deepEqual(unknown, []);

  // [card, button, the pairs by name, [name, pattern, aim] of some microphones, the first pair's recording angle]
  const cases = [
    ['ORTF', 'Load fresh', [['ORTF L', 'ORTF R']], [['ORTF L', 'cardioid', -55], ['ORTF R', 'cardioid', 55]], [95, 98]],
    ['Decca Tree', 'Load fresh', [['Tree L', 'Tree R']], [['Tree C', 'omni', 0], ['Out R', 'omni', 0]], null],
    ['Spaced AB', 'Load fresh', [['AB L', 'AB R']], [['AB C', 'omni', 0]], null],
    ['Surround', 'Load fresh', [['Main L', 'Main R']], [['Out L', 'cardioid', 0], ['Surr L', 'cardioid', -135], ['Big AB R', 'omni', 0]], null],
    ['TMS Standard', 'Load fresh', [['Main L', 'Main R']], [['Out L', 'wide cardioid', 0], ['E Horn', 'supercardioid', 0], ['Timp', 'cardioid', 0]], null],
    // Adding keeps the plot's own pair; the spot package brings none.
    ['ORTF', 'Add to existing', [['Own L', 'Own R'], ['ORTF L', 'ORTF R']], [], null],
    ['Spot Package', 'Add to plot', [['Own L', 'Own R']], [['Hn', 'cardioid', 0]], null],
  ];
  for (const [name, button, pairs, some, angle] of cases) {
    await page.evaluate(() => {
      mics = [{ id: 'a', ch: 1, name: 'Own L', x: -1 }, { id: 'b', ch: 2, name: 'Own R', x: 1 }];
      setPairs([['a', 'b']]);
      undoStack.length = 0;
    });
    await openDialog(page);
    await card(page, 'tplMicGrid', name).getByRole('button', { name: button }).click();
    const got = await page.evaluate(names => {
      const byName = n => mics.find(m => m.name === n);
      const [l, r] = pairMics(PAIRS[PAIRS.length - 1]) || [];
      return {
        pairs: PAIRS.map(p => p.map(id => mics.find(m => m.id === id).name)),
        some: names.map(n => [n, micPattern(byName(n)), micAim(byName(n))]),
        analysis: l && stereoPairAnalysis(l, r),
        undo: undoStack.length,
      };
    }, some.map(s => s[0]));
    assert.deepEqual(got.pairs, pairs, name + ' / ' + button);
    assert.deepEqual(got.some, some, name);
    assert.equal(got.undo, 1, name + ': one undo entry');
    if (angle) {
      assert.ok(got.analysis.angle >= angle[0] && got.analysis.angle <= angle[1], name + ': ' + got.analysis.sentence);
      assert.ok(Math.abs(got.analysis.spacing - 0.17) < 1e-9, name + ': 17 cm, ' + got.analysis.spacing);
    }
    // Undo puts back the plot's own pair with its microphones; redo the template's pairs.
    const steps = await page.evaluate(() => {
      const names = () => PAIRS.map(p => p.map(id => mics.find(m => m.id === id).name));
      undo();
      const back = names();
      redo();
      return [back, names()];
    });
    assert.deepEqual(steps, [[['Own L', 'Own R']], pairs], name + ': undo, redo');
  }
  assert.match(await page.evaluate(() => MIC_TEMPLATES.decca.desc + ' | ' + MIC_TEMPLATES.decca.mics[1].notes),
    /centre mic is not part of its two-channel recording angle.*\|.*not part of the L\/R pair/);
  assert.deepEqual(page.errors, []);
});
