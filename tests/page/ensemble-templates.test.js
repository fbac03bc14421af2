// Ensemble and microphone templates, applied from the Templates dialog's cards.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast, putSession, toasts } = require('./harness.js');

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
  await putSession(page, { venue: 'studio', panels: [1, 2, 3, 4].map(i => ({ x: i, z: 10 })) }, { keep: true });
  await page.evaluate(() => {
    placeItems([{ kind: 'inst', id: INSTRUMENTS[0].id, x: 0, z: INSTRUMENTS[0].z }]);   // a moved chair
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
  await page.evaluate(() => commitEdit(changeVenue('hall')));
  await openDialog(page);
  await card(page, 'tplEnsembleGrid', 'American seating').getByRole('button', { name: 'Apply seating' }).click();
  assert.equal(await page.evaluate(() => JSON.stringify(INSTRUMENTS) === JSON.stringify(instrumentsOriginal)), true);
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
    // The plot put by an edit of the list, which keeps a channel that stands as text (a file's reader
    // would not), and a history of its own.
    await page.evaluate(p => {
      const chans = typeof p === 'number' ? Array.from({ length: p }, (_, i) => i + 1) : p;
      commitEdit(changeMics('plot', chans.map((ch, i) => ({ id: 'm' + i, ch, name: 'M' + i, x: i, z: 0, height: 6 }))));
      _clearUndoHistory();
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
  await putSession(page, { mics: Array.from({ length: 12 }, (_, i) => ({ id: 'x' + i, ch: i + 1, name: 'X' })) }, { keep: true });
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
    // … and stands its spots just in front of their players, aimed upstage at them (the horns of the default seating).
    ['Spot Package', 'Add to plot', [['Own L', 'Own R']], [['Hn', 'cardioid', 0]], null],
  ];
  for (const [name, button, pairs, some, angle] of cases) {
    await putSession(page, { mics: [{ id: 'a', ch: 1, name: 'Own L', x: -1 }, { id: 'b', ch: 2, name: 'Own R', x: 1 }], pairs: [['a', 'b']] }, { keep: true });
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

test('a template\'s pair draws its recording-angle wedge only where the stereo model describes it, on the stage and in print', async () => {
  const page = await open();
  await page.evaluate(() => setRecordingAngleShown(true, false));
  // [card, wedge drawn, the pair's first microphone]: a spaced pair more than 1 m apart (the
  // trees, the A-B, the house mains 6 ft apart) is beyond the two-channel model.
  const cases = [
    ['ORTF', true, 'ORTF L'],
    ['Decca Tree', false, 'Tree L'],
    ['Spaced AB', false, 'AB L'],
    ['Surround', false, 'Main L'],
    ['TMS Standard', false, 'Main L'],
  ];
  for (const [name, drawn, first] of cases) {
    await openDialog(page);
    await card(page, 'tplMicGrid', name).getByRole('button', { name: 'Load fresh' }).click();
    const got = await page.evaluate(first => {
      drawStage(viewWidth(), viewHeight());
      const screen = _stereoView.wedges.length;
      let html = null;
      const real = openPrintWindow;
      window.openPrintWindow = t => { html = t; };
      try { printMicPlot(); } finally { window.openPrintWindow = real; }
      const doc = new DOMParser().parseFromString(html, 'text/html');
      // The pair card of the pair's first microphone.
      selectMic(mics.find(m => m.name === first).id);
      renderPairCard();
      const [l, r] = pairMics(PAIRS[0]);
      return {
        screen, print: doc.querySelectorAll('g.plot-pair-wedge').length,
        figures: [...doc.querySelectorAll('.plot-pair-fig span')].map(s => s.textContent),
        card: document.getElementById('pairFigures').textContent + ' | ' + document.getElementById('pairVerdict').textContent,
        analysis: stereoPairAnalysis(l, r, mics, INSTRUMENTS),
      };
    }, first);
    assert.deepEqual([got.screen, got.print], drawn ? [1, 1] : [0, 0], name + ': wedges on the stage and on the plan');
    // Either way the card and the print give the recording angle in figures, and beyond the model
    // the sentence that says what to judge instead.
    assert.equal(got.analysis.applies, drawn, name);
    const angle = Math.round(got.analysis.angle) + '°';
    assert.ok(got.figures.some(f => f.startsWith('recording angle ' + angle)), name + ': ' + got.figures.join(' | '));
    assert.ok(got.card.includes('Recording angle' + angle), name + ': ' + got.card);
    for (const note of got.analysis.notes) {
      assert.ok(got.figures.includes(note) && got.card.includes(note), name + ': ' + note);
    }
    if (!drawn) assert.match(got.analysis.notes.join(' '), /Judge/, name);
  }
  assert.deepEqual(page.errors, []);
});

test('the spot package places each spot over its own players as seated, aimed at them, and leaves out those with none', async () => {
  const page = await open();
  // The centre of the players whose labels start with one of `labels` (their sources, 1.2 m up),
  // worked out here from the chairs themselves; each spot's aim and tilt toward it, and its D/R
  // there in the Musikverein (15,000 m³, 2.0 s).
  const read = labels => page.evaluate(labels => {
    commitEdit(changeMics('clear all mics', []));
    applyMicTemplate('spots', 'append');
    return mics.map(m => {
      const own = INSTRUMENTS.filter(p => labels[m.name].some(l => p.label.startsWith(l)));
      if (!own.length) return { name: m.name, aim: m.aim, tilt: m.tilt, players: 0 };
      const c = ['x', 'z'].map(k => own.reduce((s, p) => s + p[k], 0) / own.length);
      const up = 1.2 / 0.3048 + own.reduce((s, p) => s + (p.riser ? p.riser.h : 0), 0) / own.length;
      const flat = Math.hypot(c[0] - m.x, c[1] - m.z);
      return { name: m.name, aim: m.aim, tilt: m.tilt, players: own.length, x: m.x, z: m.z, flat, front: c[1] - m.z,
        bearing: Math.atan2(c[0] - m.x, c[1] - m.z) * 180 / Math.PI, below: Math.atan2(m.height - up, flat) * 180 / Math.PI,
        dr: directToReverberant(m, c[0], c[1], up, { volume: 15000, rt60: 2 }).db };
    });
  }, labels);
  const labels = { 'WW L': ['Picc', 'Fl', 'Ob', 'EH'], 'WW R': ['Cl', 'BCl', 'Bn', 'CBn'], Hn: ['Hn'], Brass: ['Tp', 'Tb'],
    Timp: ['Timp'], Harp: ['Harp'], Db: ['Db'] };
  // [seating, the spots whose players it seats]
  const seatings = [
    ['american', Object.keys(labels)],
    ['philly', Object.keys(labels)],   // the basses on the left: their spot turns right round
    ['chamber', ['WW L', 'WW R', 'Hn', 'Brass', 'Timp', 'Db']],
    ['strings', ['Db']],
  ];
  for (const [seating, seated] of seatings) {
    await page.evaluate(k => applyEnsembleTemplate(k), seating);
    const spots = await read(labels);
    assert.deepEqual(spots.map(s => s.name), seated, seating + ': a spot whose players are not seated is left out');
    const left = Object.keys(labels).filter(n => !seated.includes(n));
    assert.equal((await lastToast(page)).text, 'Added: + Orchestral Spot Package — ' + seated.length + ' mic' + (seated.length === 1 ? '' : 's') +
      (left.length ? ' · left out ' + left.join(', ') + ': none of their players is seated' : ''), seating);
    for (const s of spots) {
      const what = seating + ': ' + s.name + ' ' + JSON.stringify(s);
      assert.ok(s.flat <= 5 && s.front > 0, what + ': over its players, just in front of them');
      assert.ok(Math.abs(((s.aim - s.bearing + 540) % 360) - 180) < 1, what + ': aimed at its players');
      assert.ok(Math.abs(s.tilt - s.below) < 1 && s.tilt > 0, what + ': tilted down to them');
      // Where the plot stands each spot near its players (the default seating), it hears them
      // well over the hall.
      if (seating === 'american') assert.ok(s.dr > 6, what + ': D/R');
    }
  }
  // Before the spots were aimed, the bass spot pointed upstage, away from the basses.
  const before = await page.evaluate(() => {
    applyEnsembleTemplate('american');
    const db = INSTRUMENTS.filter(p => p.label === 'Db');
    const c = ['x', 'z'].map(k => db.reduce((s, p) => s + p[k], 0) / db.length);
    const m = Object.assign({}, MIC_TEMPLATES.spots.mics[6], { pattern: '' });
    return directToReverberant(m, c[0], c[1], undefined, { volume: 15000, rt60: 2 }).db;
  });
  assert.ok(before < 0, 'the bass spot aimed upstage: ' + before);
  assert.deepEqual(page.errors, []);
});

// A seating the stage cannot hold keeps its published places and says which chairs stand off the
// stage, by part; asked, it is drawn in until every chair stands on the stage, or the stage grows
// to hold it, each one undoable step. In metres and in feet.
test('a seating applied to a stage too small for it names the chairs off it and offers to fit it', async () => {
  const page = await open();
  const offStage = () => page.evaluate(() => INSTRUMENTS.filter(c => Math.abs(c.x) > getStageW() / 2 || c.z < 0 || c.z > getStageD()).length);
  for (const [units, w, d, size] of [['m', 14 / 0.3048, 10 / 0.3048, '14.00 × 10.00 m'], ['ft', 46, 33, '46 × 33 ft']]) {
    await page.evaluate(([units, w, d]) => { commitEdit(changeUnits(units)); commitEdit(changeStage({ w, d })); document.getElementById('toast-container').innerHTML = ''; }, [units, w, d]);
    await page.evaluate(() => applyEnsembleTemplate('american'));
    assert.equal(await page.evaluate(() => JSON.stringify(INSTRUMENTS) === JSON.stringify(instrumentsOriginal)), true, units + ': nothing moves unasked');
    const off = await offStage();
    assert.ok(off > 0, units);
    const [notice] = await toasts(page);
    assert.match(notice.text, new RegExp('^Seating applied: Symphony — American seating \\(default\\) \\(89 positions\\) — ' + off +
      ' of 89 chairs stand off the ' + size + ' stage: .*Vln I \\d+ of 15.*\\. Nothing was moved\\.$'), notice.text);
    await page.click('#toast-container button >> text=Fit it to the stage');
    assert.equal(await offStage(), 0, units + ': fitted');
    assert.equal(await page.evaluate(() => crowdedPairs(INSTRUMENTS.map(c => ({ x: c.x, z: c.z, r: chairReach(c, INST_SECTIONS) }))).length), 0,
      units + ': no two chairs nearer than their footprints');
    const steps = await page.evaluate(() => undoStack.length);
    await page.evaluate(() => undo());
    assert.equal(await offStage(), off, units + ': Undo puts the published places back');
    await page.evaluate(() => { document.getElementById('toast-container').innerHTML = ''; applyEnsembleTemplate('american'); });
    await page.click('#toast-container button >> text=/^Make the stage/');
    assert.equal(await offStage(), 0, units + ': the stage holds it');
    assert.equal(await page.evaluate(() => undoStack.length), steps + 1);
  }
  // A stage that cannot hold the players even at their footprints says which parts, and offers only the larger stage.
  for (const [units, w, d, size] of [['m', 6 / 0.3048, 5 / 0.3048, '17.50 × 12.50 m'], ['ft', 20, 16, '57 × 40 ft']]) {
    await page.evaluate(([units, w, d]) => { commitEdit(changeUnits(units)); commitEdit(changeStage({ w, d })); document.getElementById('toast-container').innerHTML = ''; }, [units, w, d]);
    await page.evaluate(() => applyEnsembleTemplate('american'));
    const [notice] = await toasts(page);
    assert.match(notice.text, /Nothing was moved\. It cannot hold them even at their footprints: \d+ chairs would stand nearer a neighbour than their footprints allow \(.*Vln I /, units + ': ' + notice.text);
    assert.deepEqual(await page.$$eval('#toast-container button', bs => bs.map(b => b.textContent).filter(t => /stage/.test(t))), ['Make the stage ' + size], units);
  }
  assert.deepEqual(page.errors, []);
});

// Every way a whole seating comes in (a template, the Stage Plot's reset, a layout read from a
// photo, a generated seating) says the chairs off a stage too small for it and fits them by one path.
test('every seating put in place on a stage too small for it names the chairs off it, and fits by footprints', async () => {
  const page = await open();
  const wide = 'Array.from({ length: 12 }, (_, i) => ({ id: "p" + i, label: i < 8 ? "Vln I" : "Db", section: "strings", x: -40 + i * 6, z: 12 }))';
  const ways = [
    ['the reset', '() => resetOrchestraLayout()', /^Layout reset to default — 20 of 89 chairs stand off/],
    ['a photo layout', '() => { setDetectedLayout(' + wide + '); importDetectedLayout(); }', /^12 instruments imported — 4 of 12 chairs stand off the 14\.00 × 10\.00 m stage: Vln I 3 of 8, Db 1 of 4\. Nothing was moved\.$/],
    ['a generated seating', '() => applyEnsembleTemplate("philly")', /^Seating applied: Symphony — Antiphonal .* stand off the 14\.00 × 10\.00 m stage: /],
  ];
  for (const [way, run, said] of ways) {
    await page.evaluate(() => { commitEdit(changeUnits('m')); commitEdit(changeStage({ w: 14 / 0.3048, d: 10 / 0.3048 })); document.getElementById('toast-container').innerHTML = ''; });
    await page.evaluate(fn => eval(fn)(), run);
    const [notice] = await toasts(page);
    assert.match(notice.text, said, way);
    await page.click('#toast-container button >> text=Fit it to the stage');
    assert.deepEqual(await page.evaluate(() => [chairsOffStage(INSTRUMENTS, STAGE).length,
      crowdedPairs(INSTRUMENTS.map(c => ({ x: c.x, z: c.z, r: chairReach(c, INST_SECTIONS) }))).length]), [0, 0], way);
  }
  assert.deepEqual(page.errors, []);
});

// Each button of a template's card names the template it acts on, for a screen reader.
test('the template buttons name their template', async () => {
  const page = await open();
  await openDialog(page);
  for (const name of ['Apply seating: Chamber Orchestra (~33)', 'Load fresh: ORTF Pair', 'Add to existing: ORTF Pair', 'Add to plot: + Orchestral Spot Package']) {
    assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
  }
  assert.deepEqual(page.errors, []);
});
