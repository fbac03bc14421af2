// The pair card of the Mic List tab: fitting a pair to the orchestra (the solvers and the Fit
// buttons with their undo), the card's figures and verdict, and the stereo image strip.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast, putSession } = require('./harness.js');

const { openPage } = setup();
const open = opts => openHeld(openPage, opts);

// A symmetric pair `cm` apart with its midpoint at (x, z) ft and `height` ft up, its aims
// `opening` degrees apart about `axis`, each capsule tilted `tilt` degrees down: the two records
// (left first) as the page keeps them; `reversed`, the left one on the right and aimed there.
function pairRecords({ pattern = 'cardioid', cm = 17, opening = 110, axis = 0, x = 0, z = -12, height = 10, tilt, reversed = false }) {
  const r = axis * Math.PI / 180, h = cm / 30.48 / 2;
  const at = (id, name, k) => Object.assign({ id, ch: k < 0 ? 1 : 2, name, pattern, aim: axis + k * opening / 2,
    x: x + k * h * Math.cos(r), z: z - k * h * Math.sin(r), height }, tilt === undefined ? {} : { tilt });
  const side = reversed ? -1 : 1;
  return [at('pl', 'Main L', -side), at('pr', 'Main R', side)];
}

// Puts the pair on the plot as its only microphones (with `seats` as the seating when given),
// declares it a stereo pair and selects its left microphone; waits for the card.
async function selectPair(page, pair, seats) {
  await putSession(page, { mics: pairRecords(pair), pairs: [['pl', 'pr']], instruments: seats });
  await page.evaluate(() => selectMic('pl'));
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
    // Hung 4 m up, in front of the players: the recording angle moves with the pair.
    ['a hung ORTF tilted 35°, moved', 'american', { cm: 17, opening: 110, z: -30, height: 13.1, tilt: 35 }, 'distance'],
    ['a hung ORTF bar tilted 35°, opened as a bar', 'american', { cm: 17, opening: 120.4, z: -10, height: 13.1, tilt: 19.2 }, 'angle'],
    ['a DIN pair given right first, opened and kept mirrored', 'american', { cm: 20, opening: 90, z: -25, height: 10, reversed: true }, 'angle'],
  ];
  const got = await page.evaluate(cases => cases.map(([, tpl, two, kind]) => {
    const players = ENSEMBLE_TEMPLATES[tpl].gen();
    const fit = { distance: fitPairDistance, angle: fitPairAngle, spacing: fitPairSpacing }[kind](two[0], two[1], players);
    if (fit.problem) return { problem: fit.problem };
    const [a, b] = fit.mics;
    const before = stereoPairAnalysis(two[0], two[1], null, players), after = stereoPairAnalysis(a, b, null, players);
    const outer = pairImageSummary(a, b, players).outer;
    return { ids: [a.id, b.id], angle: after.angle, width: ensembleSpan(a, b, players).width,
      mirrored: [before.mirrored, after.mirrored], bar: [pairBar(two[0], two[1]).tilt, pairBar(a, b).tilt],
      outer: [outer.left.image.position, outer.right.image.position], verdict: pairVerdict(after, ensembleSpan(a, b, players), outer),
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
    near(g.width, g.angle, 0.5, name + ': width and recording angle');
    assert.ok(!(Math.abs(g.widthBefore - g.angleBefore) <= 5), name + ': the pair did not fit before');
    // The outer desks are heard at the loudspeakers (each on its own side or, for a mirrored
    // pair, on the other), unless the orchestra sits off the middle of the pair's angle; the card
    // says the players fill the image from loudspeaker to loudspeaker only where they are, and
    // else how far toward them the outer desks are heard.
    const side = pair.reversed ? -1 : 1;
    const reach = [-side * g.outer[0], side * g.outer[1]];
    const pct = v => Math.round(Math.min(1, Math.abs(v)) * 100) + '% ' + (v < 0 ? 'left' : 'right');
    if (!/ of the middle of the pair’s angle/.test(g.verdict)) {
      assert.ok(Math.max(...reach) >= 0.9 && Math.min(...reach) >= 0.85, name + ': outer desks at ' + g.outer + ': ' + g.verdict);
    }
    if (Math.min(...reach) >= 0.85) assert.match(g.verdict, /from loudspeaker to loudspeaker/, name);
    else {
      assert.ok(g.verdict.includes('the width matches the recording angle, but the outer desks are heard only at ' + pct(g.outer[0]) + ' and ' +
        pct(g.outer[1]) + '.') && !/loudspeaker to loudspeaker/.test(g.verdict), name + ': ' + g.verdict);
    }
    assert.deepEqual(g.mirrored, [!!pair.reversed, !!pair.reversed], name + ': mirrored as before');
    near(g.bar[1], g.bar[0], 0.1, name + ': the bar keeps its tilt');
    if (kind === 'distance') {
      // Both microphones move by the same step along the axis; aims and spacing stay.
      const t = pair.axis ? (pair.axis * Math.PI) / 180 : 0;
      near(g.moved[0], g.moved[2], 1e-3, name + ': x steps alike');
      near(g.moved[1], g.moved[3], 1e-3, name + ': z steps alike');
      near(g.moved[0] * Math.cos(t) - g.moved[1] * Math.sin(t), 0, 2e-3, name + ': the step is along the axis');
      assert.deepEqual(g.aims, [-1, 1].map(k => k * (pair.reversed ? -1 : 1) * pair.opening / 2 + (pair.axis || 0)), name + ': aims kept');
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
    await selectPair(page, pair);
    await page.evaluate(on => commitEdit(changeUnits(on ? 'm' : 'ft')), metric);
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
  await page.evaluate(() => commitEdit(editMicEdit('pr', m => { m.pattern = 'shotgun'; })));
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
  await page.evaluate(() => commitEdit(editMicMembers(pairMics(['pl', 'pr']).map(m => [m.id, { z: -4 }]), 'move in').entry));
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
  await page.evaluate(() => commitEdit(editMicMembers(pairMics(['pl', 'pr']).map(m => [m.id, { pattern: 'figure-8', x: 0, aim: m.id === 'pl' ? -45 : 45 }]),
    'crossed figure-8s').entry));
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
    const before = await page.evaluate(() => ({ mics: mics.map(recordCopy), undo: undoStack.length, verdict: document.getElementById('pairVerdict').textContent }));
    await page.click(`#pairCard [data-command="fitSelectedPair"][data-arg="${kind}"]`);
    const m = await measure(page);
    const t = await lastToast(page);
    assert.equal(t.kind, 'ok', kind);
    assert.match(t.text, change, kind);
    assert.match(t.text, new RegExp(': the pair records ' + Math.round(m.angle) + '°, the orchestra spans ' + Math.round(m.width) + '°\\.$'), kind);
    assert.ok(Math.abs(m.width - m.angle) <= 1, kind + ': ' + JSON.stringify(m));
    const after = await page.evaluate(() => ({ undo: undoStack.length, verdict: document.getElementById('pairVerdict').textContent,
      form: [document.getElementById('f_x').value, document.getElementById('f_z').value], shown: [posFieldText(mics[0].x), posFieldText(mics[0].z)] }));
    assert.equal(after.undo, before.undo + 1, kind + ': one edit');
    assert.match(after.verdict, /fill the stereo image from loudspeaker to loudspeaker/, kind);
    assert.deepEqual(after.form, after.shown, kind + ': the open form shows the fitted place');
    await page.evaluate(() => undo());
    const undone = await page.evaluate(() => ({ mics: mics.map(recordCopy), verdict: document.getElementById('pairVerdict').textContent }));
    assert.deepEqual(undone, { mics: before.mics, verdict: before.verdict }, kind + ': undo puts both microphones back');
    await page.clock.runFor(10000);   // the notices leave the buttons free
  }

  // Where nothing fits, the button says so and changes nothing.
  await selectPair(page, { pattern: 'omni', cm: 50, opening: 0, z: -25 });
  const before = await page.evaluate(() => ({ mics: mics.map(recordCopy), undo: undoStack.length }));
  await page.click('#pairCard [data-command="fitSelectedPair"][data-arg="angle"]');
  assert.match((await lastToast(page)).text, /^Omnis hear every direction alike: turning them cannot narrow/);
  assert.deepEqual(await page.evaluate(() => ({ mics: mics.map(recordCopy), undo: undoStack.length })), before);
  assert.deepEqual(page.errors, []);
});

test('the card\'s Tilt the pair turns both microphones as one bar in one undoable edit, and gives the angle between the capsules in 3D', async () => {
  const page = await open({ seed: 5 });
  const state = () => page.evaluate(() => ({ mics: mics.map(recordCopy), undo: undoStack.length }));
  await selectPair(page, { cm: 17, opening: 110, z: -10, height: 13.1 });
  const level = await state();
  assert.equal(await page.inputValue('#pairTilt'), '0', 'the field shows the pair’s tilt');
  // An ORTF bar tilted 35°: each capsule turned about the line across the pair.
  await page.fill('#pairTilt', '35');
  await page.click('#pairCard [data-command="tiltSelectedPair"]');
  const t = await lastToast(page);
  assert.equal(t.kind, 'ok');
  assert.equal(t.text, 'Pair tilted 35° down as a bar: aims −60.2° / +60.2°, capsules 19.2° down both (110.1° apart).');
  const tilted = await state();
  assert.equal(tilted.undo, level.undo + 1, 'one edit');
  assert.deepEqual(tilted.mics.map(m => [m.aim, m.tilt, m.x, m.z, m.height]), level.mics.map((m, i) => [i ? 60.2 : -60.2, 19.2, m.x, m.z, m.height]));
  const c = await card(page);
  assert.equal(c.figs.aims, '−60.2° / +60.2° (110.1° apart)');
  assert.equal(c.figs.tilt, '19.2° down both');
  assert.equal(await page.inputValue('#pairTilt'), '35');
  // Enter in the field tilts it too: back to level, the aims it had.
  await page.fill('#pairTilt', '0');
  await page.press('#pairTilt', 'Enter');
  const back = await state();
  assert.deepEqual(back.mics.map(m => [m.aim, m.tilt]), [[-55, 0], [55, 0]]);
  assert.equal(back.undo, level.undo + 2);
  await page.evaluate(() => { undo(); undo(); });
  assert.deepEqual(await state(), level, 'undo puts both microphones back');
  // What is not an angle below level tilts nothing and says what to type.
  for (const text of ['', '120']) {
    await page.clock.runFor(10000);   // the notices leave the button free
    await page.fill('#pairTilt', text);
    await page.click('#pairCard [data-command="tiltSelectedPair"]');
    assert.match((await lastToast(page)).text, /^Type how far below level the pair should point/, JSON.stringify(text));
    assert.deepEqual(await state(), level, JSON.stringify(text));
  }
  // Each capsule tilted 35° on its own: 110° in plan is 84.3° between the capsules, and as a bar
  // the pair points 51° down.
  await selectPair(page, { cm: 17, opening: 110, z: -10, height: 13.1, tilt: 35 });
  const own = await card(page);
  assert.equal(own.figs.aims, '−55° / +55° (84.3° apart)');
  assert.equal(own.figs.tilt, '35° down both');
  assert.equal(await page.inputValue('#pairTilt'), '50.7');
  assert.deepEqual(page.errors, []);
});

test('the card of a pair given right first, or facing away from the players, gives no width over 180° as a verdict', async () => {
  const page = await openPage({ seed: 5 });
  // [case, pair, axis shown, width shown, verdict, a note]
  const cases = [
    ['omni A-B given right first', { pattern: 'omni', cm: 50, opening: 0, z: -25, reversed: true }, '0°', /^\d+° \(\d+° left, \d+° right\)$/,
      /^The orchestra spans \d+°; the pair records \d+°, mirrored: .* Mirrored: the players on the left are heard on the right/, /Swap left and right/],
    // Facing the hall, the audience's left is the pair's own right: given so, it is mirrored
    // about its own axis and wired as the audience hears it; given the other way, told to swap.
    ['ORTF facing the hall, given the audience’s left first', { cm: 17, opening: 110, axis: 180, z: -50, reversed: true }, '+180°',
      /^more than 180°: the players are behind the pair$/, /^The orchestra is behind the pair: it faces away from the players/,
      /^Facing the hall, wired as the audience hears it: the left microphone is the one on the audience’s left/],
    ['ORTF facing the hall, given the audience’s right first', { cm: 17, opening: 110, axis: 180, z: -50 }, '+180°',
      /^more than 180°: the players are behind the pair$/, /^The orchestra is behind the pair: it faces away from the players/,
      /^Facing the hall, the left microphone is the one on the audience’s right: .* Swap left and right\.$/],
  ];
  for (const [name, pair, axis, width, verdict, note] of cases) {
    await selectPair(page, pair);
    const c = await card(page);
    assert.equal(c.figs.axis, axis, name);
    assert.match(c.figs.width, width, name);
    assert.match(c.figs.angle, /audience’s right first/.test(name) ? /^\d+° \(\d+° left, \d+° right\)$/ : /^\d+° mirrored \(\d+° left, \d+° right\)$/, name);
    assert.match(c.verdict, verdict, name);
    assert.ok(c.notes.some(n => note.test(n)), name + ': ' + c.notes.join(' | '));
  }
  assert.deepEqual(page.errors, []);
});

test('a chorus pair is judged and fitted against the chorus, the orchestra behind it notwithstanding', async () => {
  const page = await open({ seed: 5 });
  const { mahlerSecond } = await import('../model/sessions.mjs');
  await page.evaluate(s => {
    applySessionRecord(readLiveSessionRecord(Object.assign({ _v: _SESSION_VERSION }, s)));
    selectMic('ChorusL');
  }, mahlerSecond());
  await page.waitForFunction(() => !document.getElementById('pairCard').hidden);
  const c = await card(page);
  const label = await page.$eval('#pairFigures [data-fig="width"] span', el => el.textContent);
  assert.equal(label, 'Width of its players (the chorus)');
  assert.match(c.figs.width, /^\d+° \(\d+° left, \d+° right\)$/);
  assert.match(c.verdict, /^Its players \(the chorus\) span \d+°; the pair records \d+°: /);
  assert.ok(!/behind the pair/.test(c.verdict + c.figs.width), c.verdict);
  // In the loudspeakers, if anyone: singers only.
  assert.ok(c.notes.every(n => !/^In the loudspeakers/.test(n) || /\((S|A|T|B)( ×\d+)?(, (S|A|T|B)( ×\d+)?)*( and \d+ more)?\)\.$/.test(n)), c.notes.join(' | '));
  await page.click('#pairCard [data-command="fitSelectedPair"][data-arg="distance"]');
  const t = await lastToast(page);
  assert.match(t.text, /^Pair moved \d+'\d+" back along its axis: the pair records \d+°, its players \(the chorus\) span \d+°\.$/);
  const z = await page.evaluate(() => pairMics(['ChorusL', 'ChorusR']).map(m => m.z));
  assert.ok(z.every(v => v > 5 && v < 40), 'over the orchestra, not in the hall: ' + z);
  assert.deepEqual(page.errors, []);
});
