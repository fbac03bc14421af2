// The pair card of the Mic List tab: fitting a pair to the orchestra (the solvers and the Fit
// buttons with their undo), the card's figures and verdict, and the stereo image strip.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast } = require('./harness.js');

const { openPage } = setup();
const open = opts => openHeld(openPage, opts);

// A symmetric pair `cm` apart with its midpoint at (x, z) ft, its aims `opening` degrees apart
// about `axis`: the two records (left first) as the page keeps them.
function pairRecords({ pattern = 'cardioid', cm = 17, opening = 110, axis = 0, x = 0, z = -12 }) {
  const r = axis * Math.PI / 180, h = cm / 30.48 / 2;
  const at = (id, name, k) => ({ id, ch: k < 0 ? 1 : 2, name, pattern, aim: axis + k * opening / 2,
    x: x + k * h * Math.cos(r), z: z - k * h * Math.sin(r), height: 10 });
  return [at('pl', 'Main L', -1), at('pr', 'Main R', 1)];
}

// Puts the pair on the plot as its only microphones (with `seats` as the seating when given),
// declares it a stereo pair and selects its left microphone; waits for the card.
async function selectPair(page, pair, seats) {
  await page.evaluate(({ two, seats }) => {
    const rec = { mics: two, _v: _SESSION_VERSION };
    if (seats) rec.instruments = seats;
    _applySessionRecord(_readSessionRecord(rec));
    setPairs([['pl', 'pr']]);
    selectMic('pl');
  }, { two: pairRecords(pair), seats });
  await page.waitForFunction(() => !document.getElementById('pairCard').hidden);
}

// What the pair records and the width the players take up, worked out again from the records on
// the plot (or given ones) with the model itself.
const measure = (page, two) => page.evaluate(two => {
  const [a, b] = two || pairMics(['pl', 'pr']);
  const an = stereoPairAnalysis(a, b, null, INSTRUMENTS), span = ensembleSpan(a, b, INSTRUMENTS);
  return { angle: an.angle, left: an.left, right: an.right, width: span && span.width, axis: an.axis, spacing: an.spacing, mid: an.mid };
}, two);

const card = page => page.evaluate(() => ({
  figs: Object.fromEntries(Array.from(document.querySelectorAll('#pairFigures .pair-fig'),
    el => [el.dataset.fig, el.querySelector('b').textContent])),
  verdict: document.getElementById('pairVerdict').textContent,
  notes: Array.from(document.querySelectorAll('#pairNotes span'), el => el.textContent),
}));

test('each fit brings the orchestra’s width to the recording angle and keeps what it should', async () => {
  const page = await openPage({ seed: 5 });
  // [case, seating template, pair, fit]
  const cases = [
    ['ORTF close to the strings, moved back', 'american', { cm: 17, opening: 110, z: -4 }, 'distance'],
    ['ORTF far back, moved in', 'chamber', { cm: 17, opening: 110, z: -45 }, 'distance'],
    ['a turned NOS pair along its own axis', 'american', { cm: 30, opening: 90, axis: 12, x: -3, z: -20 }, 'distance'],
    ['ORTF opened', 'american', { cm: 17, opening: 110, z: -30 }, 'angle'],
    ['ORTF closed', 'american', { cm: 17, opening: 110, z: -8 }, 'angle'],
    ['ORTF respaced', 'american', { cm: 17, opening: 110, z: -8 }, 'spacing'],
    ['a coincident pair spread apart', 'strings', { cm: 0, opening: 90, z: -30 }, 'spacing'],
    ['spaced omnis', 'american', { pattern: 'omni', cm: 50, opening: 0, z: -25 }, 'spacing'],
  ];
  const got = await page.evaluate(cases => cases.map(([, tpl, two, kind]) => {
    const players = ENSEMBLE_TEMPLATES[tpl].gen();
    const fit = { distance: fitPairDistance, angle: fitPairAngle, spacing: fitPairSpacing }[kind](two[0], two[1], players);
    if (fit.problem) return { problem: fit.problem };
    const [a, b] = fit.mics;
    const before = stereoPairAnalysis(two[0], two[1], null, players), after = stereoPairAnalysis(a, b, null, players);
    return { ids: [a.id, b.id], angle: after.angle, width: ensembleSpan(a, b, players).width,
      widthBefore: ensembleSpan(two[0], two[1], players).width, angleBefore: before.angle,
      aims: [a.aim, b.aim], axis: [before.axis, after.axis], spacing: [before.spacing, after.spacing],
      mid: [before.mid, after.mid], moved: [a.x - two[0].x, a.z - two[0].z, b.x - two[1].x, b.z - two[1].z],
      line: [Math.atan2(two[1].z - two[0].z, two[1].x - two[0].x), Math.atan2(b.z - a.z, b.x - a.x)] };
  }), cases.map(([name, tpl, pair, kind]) => [name, tpl, pairRecords(pair), kind]));
  const near = (x, y, tol, what) => assert.ok(Math.abs(x - y) <= tol, what + ': ' + x + ' against ' + y);
  cases.forEach(([name, , pair, kind], i) => {
    const g = got[i];
    assert.equal(g.problem, undefined, name + ': ' + g.problem);
    assert.deepEqual(g.ids, ['pl', 'pr'], name + ': the records come back in the order given');
    near(g.width, g.angle, 1, name + ': width and recording angle');
    assert.ok(Math.abs(g.widthBefore - g.angleBefore) > 5, name + ': the pair did not fit before');
    if (kind === 'distance') {
      // Both microphones move by the same step along the axis; aims and spacing stay.
      const t = pair.axis ? (pair.axis * Math.PI) / 180 : 0;
      near(g.moved[0], g.moved[2], 1e-3, name + ': x steps alike');
      near(g.moved[1], g.moved[3], 1e-3, name + ': z steps alike');
      near(g.moved[0] * Math.cos(t) - g.moved[1] * Math.sin(t), 0, 2e-3, name + ': the step is along the axis');
      assert.deepEqual(g.aims, [-pair.opening / 2 + (pair.axis || 0), pair.opening / 2 + (pair.axis || 0)], name + ': aims kept');
      near(g.spacing[1], g.spacing[0], 1e-3, name + ': spacing kept');
    } else if (kind === 'angle') {
      assert.deepEqual(g.moved, [0, 0, 0, 0], name + ': the microphones stay where they stand');
      near(g.axis[1], g.axis[0], 0.1, name + ': the aims open about the same axis');
    } else {
      near(g.mid[1].x, g.mid[0].x, 1e-3, name + ': the midpoint stays');
      near(g.mid[1].z, g.mid[0].z, 1e-3, name + ': the midpoint stays');
      assert.deepEqual(g.aims, [pair.axis || 0, pair.axis || 0].map((ax, k) => ax + (k ? 1 : -1) * pair.opening / 2), name + ': aims kept');
      if (pair.cm > 0) near(g.line[1], g.line[0], 1e-3, name + ': the capsules stay on their line');
    }
  });
});

test('where no setting fits, the fit says why and gives no records', async () => {
  const page = await openPage({ seed: 5 });
  const duo = [{ id: 'a', label: 'Vln', section: 'strings', x: -1, z: 20, ww: 2, wd: 2 }, { id: 'b', label: 'Pno', section: 'keyboard', x: 1, z: 20, ww: 2, wd: 2 }];
  // [case, pair, players ('american' or a list), fit, what it says, where the microphones may stand]
  const cases = [
    ['omnis cannot narrow by turning', { pattern: 'omni', cm: 50, opening: 0, z: -25 }, 'american', 'angle', /^Omnis hear every direction alike: turning them cannot narrow/],
    ['omnis cannot narrow enough by spacing', { pattern: 'omni', cm: 50, opening: 0, z: -25 }, duo, 'spacing',
      /^At its narrowest \(39 in apart\) the pair records \d+°, wider than the orchestra’s \d+°: spacing cannot narrow it enough\.$/],
    ['cardioids far back cannot narrow enough by turning', { cm: 17, opening: 110, z: -120 }, 'american', 'angle', /aims 180° apart.*turning cannot narrow it enough/],
    ['a pair among the players', { cm: 17, opening: 110, z: 12 }, 'american', 'spacing', /orchestra spans \d+°, more than any pair records/],
    ['no players', { cm: 17, opening: 110 }, [], 'distance', /no players on the stage/],
    ['coincident omnis', { pattern: 'omni', cm: 0, opening: 0 }, 'american', 'distance', /no stereo image.*fit its angle or its spacing first/],
    ['an unknown pattern', { pattern: 'shotgun' }, 'american', 'angle', /"shotgun" is not one the recording angle can use/],
    ['the place that fits is where no microphone may stand', { cm: 17, opening: 110, z: -40 }, duo, 'distance',
      /No place along the pair’s axis where a microphone may stand/, { x: [-33, 33], z: [-44, -30] }],
  ];
  const got = await page.evaluate(cases => cases.map(([, two, players, kind, limits]) => {
    const list = Array.isArray(players) ? players : ENSEMBLE_TEMPLATES[players].gen();
    return { distance: fitPairDistance, angle: fitPairAngle, spacing: fitPairSpacing }[kind](two[0], two[1], list, limits);
  }), cases.map(([name, pair, players, kind, , limits]) => [name, pairRecords(pair), players, kind, limits]));
  cases.forEach(([name, , , , says], i) => {
    assert.deepEqual(Object.keys(got[i]), ['problem'], name);
    assert.match(got[i].problem, says, name);
  });
});

test('the card: the pair’s figures and a verdict on the orchestra, in the units chosen', async () => {
  const page = await openPage({ seed: 5 });
  // [case, pair, metric, spacing shown, verdict]
  const cases = [
    ['too close: too narrow', { cm: 17, opening: 110, z: -4 }, false, '6.7 in', /the outer desks will sit in the loudspeakers \(at 100% left and 100% right\)\.$/],
    ['too far: too wide', { cm: 17, opening: 110, z: -60 }, true, '17 cm',
      /the orchestra will fill only the middle of the stereo image \(outer desks at [1-9]\d% left and [1-9]\d% right\)\.$/],
  ];
  for (const [name, pair, metric, spacing, verdict] of cases) {
    await page.evaluate(on => setMetric(on), metric);
    await selectPair(page, pair);
    const c = await card(page), m = await measure(page);
    assert.equal(c.figs.spacing, spacing, name);
    assert.equal(c.figs.axis, '0°', name);
    assert.equal(c.figs.aims, '−55° / +55° (110° apart)', name);
    assert.equal(c.figs.patterns, 'cardioid', name);
    assert.equal(c.figs.angle, Math.round(m.angle) + '° (' + Math.round(m.left) + '° left, ' + Math.round(m.right) + '° right)', name);
    assert.match(c.figs.width, new RegExp('^' + Math.round(m.width) + '° \\('), name);
    assert.match(c.verdict, new RegExp('^The orchestra spans ' + Math.round(m.width) + '°; the pair records ' + Math.round(m.angle) + '°: '), name);
    assert.match(c.verdict, verdict, name);
  }
  // A pair that cannot be analysed shows the sentence that says why, and no verdict or strip.
  await page.evaluate(() => { const m = pairMics(['pl', 'pr'])[1]; m.pattern = 'shotgun'; _commitEdit(null, { mics: true }); });
  const c = await card(page);
  assert.match(c.figs.angle, /"shotgun" is not one/);
  assert.equal(c.verdict, '');
  assert.equal(await page.isVisible('#stereoStrip'), false);
  // A Decca tree: its figures, and in the verdict's place what the model does not know and what
  // to judge instead; no strip and no list of players in the loudspeakers.
  await page.evaluate(() => { applyMicTemplate('decca', 'replace'); selectMic(pairMics(PAIRS[0])[0].id); });
  await page.waitForFunction(() => /^Stereo pair — Tree L \/ Tree R$/.test(document.getElementById('pairCardTitle').textContent));
  const tree = await card(page);
  assert.match(tree.figs.angle, /^\d+° \(/);
  assert.equal(tree.figs.channels, 'L Tree L · R Tree R');
  assert.match(tree.verdict, /wide spaced pair.*Judge the width.*Tree C stands between the two as a centre microphone.*Judge the image/);
  assert.equal(await page.isVisible('#stereoStrip'), false);
  assert.deepEqual(tree.notes.filter(n => /loudspeakers/.test(n)), []);
  assert.deepEqual(page.errors, []);
});

test('the card follows the selection and every edit', async () => {
  const page = await openPage({ seed: 5 });
  await selectPair(page, { cm: 17, opening: 110, z: -60 });
  assert.equal(await page.textContent('#pairCardTitle'), 'Stereo pair — Main L / Main R');
  const shown = on => page.waitForFunction(on => document.getElementById('pairCard').hidden === !on, on);

  await page.evaluate(() => cancelEdit());
  await shown(false);
  // The two microphones as the group selection show it again; another group does not.
  await page.evaluate(() => { multiMicIds.add('pl'); multiMicIds.add('pr'); setSelection({ mic: null, chair: null }); });
  await shown(true);
  await page.evaluate(() => { multiMicIds.delete('pr'); setSelection({ mic: null }); });
  await shown(false);
  await page.evaluate(() => { multiMicIds.clear(); setSelection({ mic: null }); });

  // An edit of a microphone shows at once: moved in close, the verdict turns.
  await page.evaluate(() => selectMic('pr'));
  await shown(true);
  const far = (await card(page)).verdict;
  await page.evaluate(() => {
    const two = pairMics(['pl', 'pr']);
    const before = two.map(_copy);
    two.forEach(m => { m.z = -4; });
    _commitEdit({ type: 'group', entries: two.map((m, i) => ({ type: 'edit-mic', before: before[i], after: _copy(m) })) }, { mics: true });
  });
  assert.match(far, /fill only the middle/);
  assert.match((await card(page)).verdict, /outer desks will sit in the loudspeakers/);
  await page.evaluate(() => undo());
  assert.equal((await card(page)).verdict, far);
  // The card's Swap button exchanges the channels as one edit; undo puts them back.
  await page.click('#pairCard [data-command="swapSelectedPair"]');
  assert.equal(await page.textContent('#pairCardTitle'), 'Stereo pair — Main R / Main L');
  assert.equal((await card(page)).figs.channels, 'L Main R · R Main L');
  await page.evaluate(() => undo());
  assert.equal(await page.textContent('#pairCardTitle'), 'Stereo pair — Main L / Main R');
  assert.deepEqual(page.errors, []);
});

test('the stereo image strip: sections and the selected player where they will be heard', async () => {
  const page = await openPage({ seed: 5 });
  const seat = (id, label, section, x, z) => ({ id, label, section, x, z, ww: 2, wd: 2 });
  const seats = [
    seat('h1', 'Harp 1', 'harp', -12, 20), seat('h2', 'Harp 2', 'harp', -10, 22),
    seat('b1', 'Tuba', 'brass', 11, 24), seat('s1', 'Vln I', 'strings', -4, 14), seat('s2', 'Vc', 'strings', 5, 14),
    seat('far', 'Far left', 'percussion', -40, 6),
  ];
  await selectPair(page, { cm: 17, opening: 110, z: -10 }, seats);
  await page.evaluate(() => setSelection({ chair: 'b1' }));
  await page.waitForFunction(() => !!document.querySelector('#stereoStrip .strip-player'));
  const strip = await page.evaluate(() => {
    const centre = el => { const r = el.getBoundingClientRect(); return r.left + r.width / 2; };
    const dot = sel => document.querySelector('#stereoStrip ' + sel);
    const speakers = Array.from(document.querySelectorAll('#stereoStrip .strip-speaker'), centre);
    return {
      speakers,
      harp: centre(dot('[data-section="harp"]')), brass: centre(dot('[data-section="brass"]')),
      vln1: centre(dot('[data-section="Vln I"]')), vc: centre(dot('[data-section="Vc"]')), percussion: centre(dot('[data-section="percussion"]')),
      player: centre(dot('.strip-player')), playerId: dot('.strip-player').dataset.player,
      lanes: Array.from(document.querySelectorAll('#stereoStrip .strip-label'), el => el.textContent),
    };
  });
  const [L, R] = strip.speakers;
  // The strings by desk: Vln I on the left and Vc on the right, not one lane averaged to the middle.
  assert.ok(L < strip.harp && strip.harp < strip.vln1 && strip.vln1 < strip.vc && strip.vc < strip.brass && strip.brass < R, JSON.stringify(strip));
  assert.ok(Math.abs(strip.percussion - L) < 1, 'a player far to the left sits in the left loudspeaker');
  assert.equal(strip.playerId, 'b1');
  assert.ok(Math.abs(strip.player - strip.brass) < 1, 'the selected player is where its section is heard');
  assert.deepEqual(strip.lanes, ['', 'Tuba', 'Vln I', 'Vc', 'Brass', 'Percussion', 'Harp']);
  const words = await page.evaluate(() => stereoImageOf(...pairMics(['pl', 'pr']), 11, 24).position);
  assert.deepEqual((await card(page)).notes, ['Tuba: ' + Math.round(words * 100) + '% of the way to the right loudspeaker.',
    'In the loudspeakers: 1 player (Far left).']);

  // A crossed pair of figure-8s takes a player at its side in a rear lobe: out of phase.
  await page.evaluate(() => {
    for (const m of pairMics(['pl', 'pr'])) { m.pattern = 'figure-8'; m.x = 0; m.aim = m.id === 'pl' ? -45 : 45; }
    _commitEdit(null, { mics: true });
  });
  const notes = (await card(page)).notes;
  assert.ok(notes.includes('Out of phase: 1 player (Far left).'), JSON.stringify(notes));
  assert.deepEqual(page.errors, []);
});

test('each Fit button makes one undoable edit of both microphones and says what changed', async () => {
  const page = await open({ seed: 5 });
  // [button, pair, the change the notice names]
  const cases = [
    ['distance', { cm: 17, opening: 110, z: -4 }, /^Pair moved \d+'\d+" back along its axis: /],
    ['angle', { cm: 17, opening: 110, z: -30 }, /^Aims set \d+° apart \(were 110°\): /],
    ['spacing', { cm: 17, opening: 110, z: -8 }, /^Spacing set to \d+(\.\d)? in \(was 6\.7 in\): /],
  ];
  for (const [kind, pair, change] of cases) {
    await selectPair(page, pair);
    const before = await page.evaluate(() => ({ mics: mics.map(_copy), undo: undoStack.length, verdict: document.getElementById('pairVerdict').textContent }));
    await page.click(`#pairCard [data-command="fitSelectedPair"][data-arg="${kind}"]`);
    const m = await measure(page);
    const t = await lastToast(page);
    assert.equal(t.kind, 'ok', kind);
    assert.match(t.text, change, kind);
    assert.match(t.text, new RegExp(': the pair records ' + Math.round(m.angle) + '°, the orchestra spans ' + Math.round(m.width) + '°\\.$'), kind);
    assert.ok(Math.abs(m.width - m.angle) <= 1, kind + ': ' + JSON.stringify(m));
    const after = await page.evaluate(() => ({ undo: undoStack.length, verdict: document.getElementById('pairVerdict').textContent,
      form: [document.getElementById('f_x').value, document.getElementById('f_z').value], shown: [_posFieldText(mics[0].x), _posFieldText(mics[0].z)] }));
    assert.equal(after.undo, before.undo + 1, kind + ': one edit');
    assert.match(after.verdict, /fill the stereo image from loudspeaker to loudspeaker/, kind);
    assert.deepEqual(after.form, after.shown, kind + ': the open form shows the fitted place');
    await page.evaluate(() => undo());
    const undone = await page.evaluate(() => ({ mics: mics.map(_copy), verdict: document.getElementById('pairVerdict').textContent }));
    assert.deepEqual(undone, { mics: before.mics, verdict: before.verdict }, kind + ': undo puts both microphones back');
    await page.clock.runFor(10000);   // the notices leave the buttons free
  }

  // Where nothing fits, the button says so and changes nothing.
  await selectPair(page, { pattern: 'omni', cm: 50, opening: 0, z: -25 });
  const before = await page.evaluate(() => ({ mics: mics.map(_copy), undo: undoStack.length }));
  await page.click('#pairCard [data-command="fitSelectedPair"][data-arg="angle"]');
  assert.match((await lastToast(page)).text, /^Omnis hear every direction alike: turning them cannot narrow/);
  assert.deepEqual(await page.evaluate(() => ({ mics: mics.map(_copy), undo: undoStack.length })), before);
  assert.deepEqual(page.errors, []);
});
