// What a stereo pair records: the recording angle against published values, the image of a source,
// the pair's bad inputs, and how aims, patterns and pairs travel with the session.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;
before(async () => { page = await openPage({ seed: 3 }); });
after(async () => { if (page) await page.context().close(); });

// A symmetric pair on the stage: `cm` apart, aims opened by `angle` degrees, at z = 0.
const pair = (pattern, cm, angle) => ({ pattern, cm, angle });
const inPage = (pairs) => page.evaluate(pairs => pairs.map(({ pattern, cm, angle }) => {
  const half = cm / 30.48 / 2;
  const L = { id: 'L', x: -half, z: 0, pattern, aim: -angle / 2 };
  const R = { id: 'R', x: half, z: 0, pattern, aim: angle / 2 };
  const r = stereoPairAnalysis(L, R);
  return { angle: r.angle, left: r.left, right: r.right, sentence: r.sentence, leftId: r.micL && r.micL.id };
}), pairs);

test('the recording angles of the published pairs', async () => {
  // [technique, pair, published angle, tolerance]
  const cases = [
    ['ORTF', pair('cardioid', 17, 110), 96, 2],
    ['NOS', pair('cardioid', 30, 90), 81, 1],
    ['spaced omnis, 50 cm', pair('omni', 50, 0), 100, 2],
  ];
  const got = await inPage(cases.map(c => c[1]));
  cases.forEach(([name, , want, tol], i) => {
    assert.ok(Math.abs(got[i].angle - want) <= tol, name + ': ' + got[i].angle + '° against ' + want + '°');
    assert.ok(Math.abs(got[i].left - got[i].right) < 0.01, name + ' is symmetric');
    assert.equal(got[i].leftId, 'L', name + ': the left microphone is the one given first');
  });
});

test('where a source is heard: middle, toward a side, in the loudspeaker, out of phase', async () => {
  const r = await page.evaluate(() => {
    const ft = 17 / 30.48 / 2;
    const L = { x: -ft, z: 0, pattern: 'cardioid', aim: -55 }, R = { x: ft, z: 0, pattern: 'cardioid', aim: 55 };
    const at = deg => { const a = deg * Math.PI / 180; return stereoImageOf(L, R, 20 * Math.sin(a), 20 * Math.cos(a), 6); };
    const half = stereoPairAnalysis(L, R).right;
    const blumL = { x: 0, z: 0, pattern: 'figure-8', aim: -45 }, blumR = { x: 0, z: 0, pattern: 'figure-8', aim: 45 };
    return {
      centre: at(0), quarter: at(half / 2), edge: at(half + 0.5), left: at(-30), beyond: at(80),
      blumFront: stereoImageOf(blumL, blumR, 0, 10), blumSide: stereoImageOf(blumL, blumR, 10, 0.01),
      span: ensembleSpan(L, R, [{ x: -20, z: 20, ww: 0, wd: 0 }, { x: 20, z: 20, ww: 0, wd: 0 }, { x: 0, z: 10 }]),
      imager: stereoImager(L, R)(7, 12).position === stereoImageOf(L, R, 7, 12).position,
      shifts: [stereoShift(0, 15), stereoShift(0.5, 6), stereoShift(1.12, 0), stereoShift(0, -7.5), stereoShift(0.56, 0), stereoShift(0.56, -7.5)],
    };
  });
  assert.equal(r.centre.position, 0);
  assert.deepEqual([r.span.left, r.span.right, r.span.width].map(Math.round), [-45, 45, 90], 'the outermost players, seen from the pair');
  assert.ok(r.imager);
  assert.ok(r.quarter.position > 0.2 && r.quarter.position < 0.8 && !r.quarter.inSpeaker, JSON.stringify(r.quarter));
  assert.ok(r.edge.inSpeaker && r.edge.position === 1 && r.beyond.position === 1);
  assert.ok(r.left.position < 0 && r.left.position > -1, 'a source on the left is heard on the left');
  assert.equal(r.blumFront.outOfPhase, false);
  assert.equal(r.blumSide.outOfPhase, true, 'a side source is in one figure-8’s rear lobe');
  // The three points of the trade line are full deflection; half of a point is half-way; opposite
  // pulls cancel.
  r.shifts.forEach((s, i) => assert.ok(Math.abs(s - [1, 1, 1, -0.5, 0.5, 0][i]) < 1e-9, 'shift ' + i + ' = ' + s));
});

test('pairs that cannot give an image say so in a sentence and draw nothing untrue', async () => {
  // [case, left mic, right mic, what the sentence says, angle]
  const cases = [
    ['coincident omnis', { x: 0, pattern: 'omni', aim: 0 }, { x: 0, pattern: 'omni', aim: 0 }, /no stereo image/, null],
    ['same place, same aim', { x: 0, pattern: 'cardioid', aim: 20 }, { x: 0, pattern: 'cardioid', aim: 20 }, /no stereo image/, null],
    ['one above the other', { x: 0, height: 6, pattern: 'cardioid', aim: -45 }, { x: 0, height: 12, pattern: 'cardioid', aim: 45 }, /records \d+°/, 'number'],
    ['parallel spaced cardioids', { x: -2, pattern: 'cardioid', aim: 0 }, { x: 2, pattern: 'cardioid', aim: 0 }, /records \d+°/, 'number'],
    ['close omnis', { x: -0.3, pattern: 'omni' }, { x: 0.3, pattern: 'omni' }, /wider than 180°/, null],
    ['lost pattern', { x: -1, pattern: '' }, { x: 1, pattern: 'omni' }, /has no polar pattern/, null],
    ['unknown pattern', { x: -1, pattern: 'shotgun' }, { x: 1, pattern: 'omni' }, /"shotgun" is not one/, null],
    ['aims from files', { x: -0.28, pattern: 'cardioid', aim: 1e9 }, { x: 0.28, pattern: 'cardioid', aim: NaN }, /records|wider/, 'any'],
    ['text numbers', { x: '-0.3', z: 'x', pattern: 'CARDIOID', aim: '-55' }, { x: '0.3', pattern: 'Cardioid', aim: '55' }, /records \d+°/, 'number'],
  ];
  const got = await page.evaluate(cases => cases.map(([, a, b]) => {
    const r = stereoPairAnalysis(a, b);
    const img = stereoImageOf(a, b, 3, 10);
    return { angle: r.angle, sentence: r.sentence, position: img.position, problem: img.problem };
  }), cases);
  cases.forEach(([name, , , sentence, angle], i) => {
    const g = got[i];
    assert.match(g.sentence, sentence, name);
    if (angle === null) assert.equal(g.angle, null, name);
    if (angle === 'number') assert.ok(Number.isFinite(g.angle), name + ': ' + g.angle);
    assert.ok(g.position === null ? !!g.problem : Number.isFinite(g.position) && Math.abs(g.position) <= 1, name + ': ' + JSON.stringify(g));
  });
});

test('aim and pattern as the session reads them', async () => {
  const r = await page.evaluate(() => ({
    aims: [0, 55, -180, 180, 190, -190, 720.5, 1e9, -1e9, NaN, Infinity, '', null, '30', 'left', {}].map(a => {
      const m = _sanitizeMic({ aim: a });
      return 'aim' in m ? m.aim : 'absent';
    }),
    read: [undefined, '', 'x', 45].map(a => micAim({ aim: a })),
    patterns: ['Omnidirectional', 'subcardioid', 'card.', 'super-cardioid', 'HYPER', 'bidirectional', 'figure of eight', 'Fig-8', 'wide cardioid',
      'shotgun', ''].map(p => _sanitizeMic({ pattern: p }).pattern),
  }));
  assert.deepEqual(r.aims, [0, 55, -180, 180, -170, 170, 0.5, -80, 80, 'absent', 'absent', 'absent', 'absent', 30, 'absent', 'absent']);
  assert.deepEqual(r.read, [0, 0, 0, 45]);
  assert.deepEqual(r.patterns, ['omni', 'wide cardioid', 'cardioid', 'supercardioid', 'hypercardioid', 'figure-8', 'figure-8', 'figure-8',
    'wide cardioid', 'shotgun', '']);
});

test('pairs travel with the session record and dissolve with a deleted microphone until undone', async () => {
  const r = await page.evaluate(() => {
    const rec = _readSessionRecord({
      mics: [{ id: 'a', ch: 1, x: -1 }, { id: 'b', ch: 2, x: 1 }, { id: 'c', ch: 3 }, { id: 'd', ch: 4 }],
      pairs: [['a', 'b'], ['c', 'gone'], ['c', 'c'], ['b', 'c'], 'ab', ['c', 'd', 'e'], [1, 2], ['d', 'c']],
    });
    _applySessionRecord(rec);
    const out = { read: _copyPairs(PAIRS) };
    out.written = JSON.parse(_currentSessionJson()).pairs;
    const entry = { type: 'delete-mic', mic: _copy(mics[0]) };
    setMics(mics.slice(1));
    _commitEdit(entry, { mics: true });
    out.afterDelete = _copyPairs(PAIRS);
    undo();
    out.afterUndo = _copyPairs(PAIRS);
    redo();
    out.afterRedo = _copyPairs(PAIRS);
    undo();
    return out;
  });
  assert.deepEqual(r.read, [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(r.written, [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(r.afterDelete, [['d', 'c']]);
  assert.deepEqual(r.afterUndo, [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(r.afterRedo, [['d', 'c']]);
});

test('making, swapping and splitting a pair are undoable edits, and the selection shows its pair', async () => {
  const r = await page.evaluate(() => {
    _applySessionRecord(_readSessionRecord({ mics: [{ id: 'a', name: 'A', ch: 1, x: 1 }, { id: 'b', name: 'B', ch: 2, x: -1 }, { id: 'c', ch: 3, x: 0 }] }));
    const out = { made: makeStereoPair('a', 'b'), again: makeStereoPair('b', 'a'), self: makeStereoPair('a', 'a') };
    out.pairs = _copyPairs(PAIRS);
    out.moved = makeStereoPair('c', 'a');                  // 'a' leaves its pair for the new one
    out.movedPairs = _copyPairs(PAIRS);
    undo();
    out.undone = _copyPairs(PAIRS);
    setSelection({ mic: 'b', editing: 'b' });
    out.selected = selectedPair();
    out.live = livePairs().map(two => two.map(m => m.id));
    const depth = undoStack.length;
    out.swap = swapStereoPair('a');
    out.swapped = [_copyPairs(PAIRS), undoStack.length - depth];
    undo();
    out.unswapped = _copyPairs(PAIRS);
    out.split = splitStereoPair('b');
    out.notPaired = splitStereoPair('b');
    out.afterSplit = _copyPairs(PAIRS);
    undo();
    out.back = _copyPairs(PAIRS);
    return out;
  });
  assert.match(r.made, /Stereo pair made/);
  assert.match(r.again, /already a stereo pair/);
  assert.match(r.self, /exactly two/);
  assert.deepEqual(r.pairs, [['b', 'a']], 'the left microphone comes first');
  assert.deepEqual(r.movedPairs, [['c', 'a']]);
  assert.deepEqual(r.undone, [['b', 'a']]);
  assert.deepEqual(r.selected, ['b', 'a']);
  assert.deepEqual(r.live, [['b', 'a']]);
  assert.match(r.swap, /^Left and right swapped: A now feeds the left channel, B the right\.$/);
  assert.deepEqual(r.swapped, [[['a', 'b']], 1], 'one edit');
  assert.deepEqual(r.unswapped, [['b', 'a']]);
  assert.match(r.notPaired, /not part of a stereo pair/);
  assert.deepEqual(r.afterSplit, []);
  assert.deepEqual(r.back, [['b', 'a']]);
});

test('the path from a player to a capsule, in three dimensions', async () => {
  const ft = 0.3048;
  // [case, microphone, source (feet; y absent: a seated player on the floor), metres, degrees off axis]
  const cases = [
    ['level, on axis', { x: 0, z: 0, height: 6, aim: 0 }, { x: 0, z: 10, y: 6 }, 10 * ft, 0],
    ['straight down from a tilted capsule', { x: 0, z: 0, height: 6, aim: 0, tilt: 90 }, { x: 0, z: 0, y: 0 }, 6 * ft, 0],
    ['aimed across the stage, level', { x: 0, z: 0, height: 6, aim: 90 }, { x: 10, z: 0, y: 6 }, 10 * ft, 0],
    ['aimed across the stage, tilted 45° down', { x: 0, z: 0, height: 6, aim: 90, tilt: '45' }, { x: 10, z: 0, y: 6 }, 10 * ft, 45],
    ['a seated player 3 m under a level capsule', { x: 0, z: 0, height: 3 / ft, aim: 0 }, { x: 0, z: 1.8 / ft }, Math.hypot(1.8, 1.8), 45],
    ['a tilt past straight down is held at 90°', { x: 0, z: 0, height: 6, aim: 0, tilt: 400 }, { x: 0, z: 0, y: 0 }, 6 * ft, 0],
  ];
  const got = await page.evaluate(cases => cases.map(([, m, s]) => capsulePath(m, s.x, s.z, s.y)), cases);
  cases.forEach(([name, , , r, off], i) => {
    assert.ok(Math.abs(got[i].r - r) < 1e-9, name + ': ' + got[i].r + ' m');
    assert.ok(Math.abs(got[i].off - off) < 1e-6, name + ': ' + got[i].off + '°');
  });
  // A player on a riser is heard from the riser's top plus a seated player's height.
  const y = await page.evaluate(() => [sourceOf({ x: 1, z: 2, riser: { h: 2 } }).y, sourceOf({ x: 1, z: 2 }).y]);
  assert.ok(Math.abs(y[0] - (2 + 1.2 / ft)) < 1e-9 && Math.abs(y[1] - 1.2 / ft) < 1e-9, String(y));
});

test('what an engineer relies on: the pair’s own left and axis, heights, the model’s reach and verdicts with numbers', async () => {
  const r = await page.evaluate(() => {
    const ft = 0.3048, rad = d => d * Math.PI / 180;
    const mic = (id, xm, pattern, aim, hm = 1.8, zm = 0, more) => Object.assign({ id, name: id, x: xm / ft, z: zm / ft, height: hm / ft, pattern, aim }, more);
    const fig = (a) => a && { angle: a.angle, left: a.left, right: a.right, axis: a.axis, applies: a.applies, notes: a.notes.join(' '), sentence: a.sentence };
    // A source `m` metres out at `deg` from straight upstage of the origin, `hm` metres high.
    const at = (L, R, m, deg, hm) => stereoImageOf(L, R, m / ft * Math.sin(rad(deg)), m / ft * Math.cos(rad(deg)), hm / ft);
    const tpl = key => {
      const t = MIC_TEMPLATES[key], list = t.mics.map((m, i) => Object.assign({ id: key + i }, m));
      const [a, b] = t.pairs[0].map(i => list[i]);
      const an = stereoPairAnalysis(a, b, list);
      return Object.assign(fig(an), { verdict: pairVerdict(an, ensembleSpan(a, b, ENSEMBLE_TEMPLATES.american.gen())),
        fit: fitPairSpacing(a, b, ENSEMBLE_TEMPLATES.american.gen()).problem });
    };
    const out = {};
    // A rear-facing ORTF: its left capsule (on its own left, +x) aims 125°, its right one −125°.
    const rearL = mic('rl', 0.085, 'cardioid', 125), rearR = mic('rr', -0.085, 'cardioid', -125);
    out.rear = fig(stereoPairAnalysis(rearL, rearR));
    out.rearImage = at(rearL, rearR, 8, 180 + 20, 1.8).position;        // a source on the pair's own right
    // The order stays when the left microphone is dragged past the right one; a pair wired the wrong way is said so.
    const oL = mic('L', -0.085, 'cardioid', -55), oR = mic('R', 0.085, 'cardioid', 55);
    out.dragged = stereoPairAnalysis(Object.assign({}, oL, { x: 0.3 / ft }), oR).micL.id;
    out.swapped = fig(stereoPairAnalysis(oR, oL));
    // Files without the order are read by the side of each pair's axis and written ordered.
    const read = _readSessionRecord({ mics: [rearR, rearL, oR, oL, mic('a', 0.3, 'omni', 90, 3, 5), mic('b', -0.3, 'omni', 0, 3, 5)],
      pairs: [['rl', 'rr'], ['R', 'L'], ['a', 'b']], instruments: [{ id: 'p', x: 0, z: 30 }] });
    const kept = _readSessionRecord({ mics: [oR, oL], pairs: [['R', 'L']], pairsOrdered: true });
    _applySessionRecord(read);
    out.legacy = read.pairs;
    out.kept = kept.pairs;
    out.written = JSON.parse(_currentSessionJson()).pairsOrdered;
    // Omnis 60 cm apart aimed anyhow.
    out.omni = fig(stereoPairAnalysis(mic('L', -0.3, 'omni', 0), mic('R', 0.3, 'omni', 90)));
    out.omniRear = fig(stereoPairAnalysis(mic('L', 0.3, 'omni', 0), mic('R', -0.3, 'omni', 0)));
    // Heights: 60 cm A-B 3 m up, a player 1.2 m high 2 m out at 40°; capsules at 3.0 and 3.6 m, a
    // centre player 5 m out; 60 cm A-B level with a player 2 m out at 20°.
    out.high = at(mic('L', -0.3, 'omni', 0, 3), mic('R', 0.3, 'omni', 0, 3), 2, 40, 1.2).position;
    const uL = mic('L', -0.3, 'omni', 0, 3), uR = mic('R', 0.3, 'omni', 0, 3.6);
    out.uneven = at(uL, uR, 5, 0, 1.2).position;
    out.unevenNotes = fig(stereoPairAnalysis(uL, uR)).notes;
    out.near = at(mic('L', -0.3, 'omni', 0, 1.2), mic('R', 0.3, 'omni', 0, 1.2), 2, 20, 1.2).position;
    out.riser = [at(uL, uR, 5, 0, 1.2).position, stereoImager(uL, uR)(...Object.values(sourceOf({ x: 0, z: 5 / ft, riser: { h: 3 } })).slice(0, 2),
      sourceOf({ x: 0, z: 5 / ft, riser: { h: 3 } }).y).position];
    out.stacked = fig(stereoPairAnalysis(mic('L', 0, 'cardioid', -45, 2), mic('R', 0, 'cardioid', 45, 2.5)));
    // The orchestral standards.
    out.decca = tpl('decca');
    out.ab = tpl('ab');
    out.tms = tpl('tms');
    // Rear lobes: a Blumlein pair, a source behind it and one at its side; a hypercardioid XY behind.
    const bL = mic('L', 0, 'figure-8', -45), bR = mic('R', 0, 'figure-8', 45);
    out.blumRear = at(bL, bR, 5, 180, 1.8);
    out.blumSide = at(bL, bR, 5, 90, 1.8);
    out.hyperRear = at(mic('L', 0, 'hypercardioid', -45), mic('R', 0, 'hypercardioid', 45), 5, 175, 1.8);
    // One-sided: a cardioid left and an omni right, 20 cm, ±45°, in front of an orchestra.
    const players = ENSEMBLE_TEMPLATES.american.gen();
    const cL = mic('L', -0.1, 'cardioid', -45, 3, -3), cR = mic('R', 0.1, 'omni', 45, 3, -3);
    const cA = stereoPairAnalysis(cL, cR);
    out.oneSided = pairVerdict(cA, ensembleSpan(cL, cR, players), pairImageSummary(cL, cR, players).outer);
    // How far: the same ORTF further and further back; the strings by desk.
    out.far = [-12, -25].map(zm => {
      const L = mic('L', -0.085, 'cardioid', -55, 3, zm), R = mic('R', 0.085, 'cardioid', 55, 3, zm);
      return pairVerdict(stereoPairAnalysis(L, R), ensembleSpan(L, R, players), pairImageSummary(L, R, players).outer);
    });
    out.lanes = Object.fromEntries(pairImageSummary(mic('L', -0.085, 'cardioid', -55, 3, -6), mic('R', 0.085, 'cardioid', 55, 3, -6), players)
      .sections.map(s => [s.key, s.mean]));
    // Hung: an ORTF 4 m up, each capsule tilted 0, 25 or 35° down, over an arc of players 6 m out
    // (one a degree, a seated player's height): the wedge's edges against the bearings where the
    // images first reach a loudspeaker, and the angle the same pair records with no players.
    const arc = [];
    for (let d = -88; d <= 88; d++) arc.push({ id: 'a' + d, x: 6 / ft * Math.sin(rad(d)), z: 6 / ft * Math.cos(rad(d)), ww: 0, wd: 0, d });
    out.hung = [0, 25, 35].map(tilt => {
      const L = mic('L', -0.085, 'cardioid', -55, 4, 0, { tilt }), R = mic('R', 0.085, 'cardioid', 55, 4, 0, { tilt });
      const an = stereoPairAnalysis(L, R, null, arc), image = stereoImager(L, R, arc);
      const reach = side => arc.filter(p => side * p.d > 0 && side * image(p.x, p.z).position >= 1).reduce((b, p) => Math.min(b, side * p.d), 180);
      return { angle: an.angle, level: stereoPairAnalysis(L, R).angle, edges: [an.left, an.right], reach: [reach(-1), reach(1)], sources: an.sourcesText };
    });
    out.unseated = stereoPairAnalysis(oL, oR, null, []).sourcesText;
    // An XY 90° pair tilted 20° reaches both loudspeakers, each only past 90°.
    out.xyTilted = fig(stereoPairAnalysis(mic('L', 0, 'cardioid', -45, 1.8, 0, { tilt: 20 }), mic('R', 0, 'cardioid', 45, 1.8, 0, { tilt: 20 })));
    // Pairs given right first, hung 3 m up in front of the orchestra (the hall pair 15 m out in
    // the hall, facing it), against the same pair given left first.
    const given = {
      'DIN': [mic('a', -0.1, 'cardioid', -45, 3, -4), mic('b', 0.1, 'cardioid', 45, 3, -4)],
      'Blumlein': [mic('a', 0, 'figure-8', -45, 3, -4), mic('b', 0, 'figure-8', 45, 3, -4)],
      'XY 120°': [mic('a', 0, 'cardioid', -60, 3, -4), mic('b', 0, 'cardioid', 60, 3, -4)],
      'hall-facing ORTF': [mic('a', 0.085, 'cardioid', 125, 3, -15), mic('b', -0.085, 'cardioid', -125, 3, -15)],
      'omni A-B 50 cm': [mic('a', -0.25, 'omni', 0, 3, -4), mic('b', 0.25, 'omni', 0, 3, -4)],
    };
    out.reversed = Object.entries(given).map(([name, [a, b]]) => {
      const right = stereoPairAnalysis(a, b, null, players), wrong = stereoPairAnalysis(b, a, null, players), span = ensembleSpan(b, a, players);
      return { name, right: fig(right), wrong: Object.assign(fig(wrong), { mirrored: wrong.mirrored }), width: span.width,
        verdict: pairVerdict(wrong, span, pairImageSummary(b, a, players).outer) };
    });
    // Cardioids 1.2 m apart are as far past the spacing rule as omnis.
    const wL = mic('L', -0.6, 'cardioid', -10, 3, -4), wR = mic('R', 0.6, 'cardioid', 10, 3, -4);
    out.wideCardioids = Object.assign(fig(stereoPairAnalysis(wL, wR, null, players)), { fit: fitPairDistance(wL, wR, players).problem });
    return out;
  });
  const near = (v, want, tol) => Math.abs(v - want) <= tol;
  // [fault or promise, holds, what was got]
  const cases = [
    ['a rear-facing ORTF records 97° about its own axis', near(r.rear.angle, 97, 1) && near(r.rear.left, r.rear.right, 0.01) && near(Math.abs(r.rear.axis), 180, 1e-9), r.rear],
    ['…and hears its own right on the right', r.rearImage > 0.2, r.rearImage],
    ['the left microphone stays left when dragged past the right one', r.dragged === 'L', r.dragged],
    ['a pair wired the wrong way is said so', /Swap left and right/.test(r.swapped.notes), r.swapped],
    ['files without the order are read by the side of each pair’s axis', JSON.stringify(r.legacy) === JSON.stringify([['rl', 'rr'], ['L', 'R'], ['b', 'a']]), r.legacy],
    ['ordered files keep their order, and the session is written ordered', JSON.stringify(r.kept) === JSON.stringify([['R', 'L']]) && r.written === true, [r.kept, r.written]],
    ['omnis are symmetric whatever their aims', near(r.omni.angle, 79.6, 0.2) && near(r.omni.left, r.omni.right, 0.01) && r.omni.axis === 0, r.omni],
    ['an omni pair declared the other way faces the other way', near(Math.abs(r.omniRear.axis), 180, 1e-9) && near(r.omniRear.angle, 79.6, 0.2), r.omniRear],
    ['a pair 3 m up gives the 3D image', near(r.high, 0.83, 0.01), r.high],
    ['unequal capsule heights pull a centre player toward the lower one, and the card says so', near(r.uneven, -0.64, 0.01) && /64% toward the left/.test(r.unevenNotes), [r.uneven, r.unevenNotes]],
    ['a near player is placed by the exact paths', near(r.near, 0.61, 0.01), r.near],
    ['a player on a riser is heard from its height', Math.abs(r.riser[1] - r.riser[0]) > 0.02, r.riser],
    ['capsules farther apart in height than across are beyond the model', !r.stacked.applies && /farther apart in height/.test(r.stacked.notes), r.stacked],
    ['the Decca tree: figures and a sentence on its centre, no verdict, no fit', r.decca.angle > 0 && !r.decca.applies &&
      /Tree C stands between the two as a centre/.test(r.decca.notes) && r.decca.verdict === '' && /would not mean what it says/.test(r.decca.fit), r.decca],
    ['the wide A-B with its centre fill: the same', !r.ab.applies && /wide spaced pair/.test(r.ab.notes) && /AB C stands between/.test(r.ab.notes) && r.ab.verdict === '', r.ab],
    ['the TMS mains: wide omnis, no verdict and no fit that reports 0°', !r.tms.applies && /wide spaced pair/.test(r.tms.notes) && r.tms.verdict === '' &&
      !/ 0°/.test(r.tms.fit), r.tms],
    ['a source behind a Blumlein pair is mirrored, in phase', r.blumRear.mirrored && !r.blumRear.outOfPhase, r.blumRear],
    ['a source at its side is out of phase, not mirrored', r.blumSide.outOfPhase && !r.blumSide.mirrored, r.blumSide],
    ['behind a hypercardioid XY: mirrored, in phase', r.hyperRear.mirrored && !r.hyperRear.outOfPhase, r.hyperRear],
    ['a one-sided result is read as one-sided', /reaches only the right loudspeaker/.test(r.oneSided) && !/toward the middle/.test(r.oneSided), r.oneSided],
    ['the verdict says how far the outer desks reach', r.far.every(v => /outer desks at \d+% left and \d+% right/.test(v)) &&
      r.far[0].match(/\d+% left/)[0] !== r.far[1].match(/\d+% left/)[0], r.far],
    ['the strings are heard by desk: Vln I left, Vc right', r.lanes['Vln I'] < -0.1 && r.lanes.Vc > 0.1 && !('strings' in r.lanes), r.lanes],
    ...r.hung.map((h, i) => ['a hung ORTF tilted ' + [0, 25, 35][i] + '°: the wedge’s edges where the players 6 m out reach the loudspeakers',
      h.edges.every((e, k) => near(e, h.reach[k], 3)) && near(h.angle, [105, 121.5, 134][i], 1.5) && /19'8" out, 3'11" up$/.test(h.sources), h]),
    ['…where the level model said 97, 102 and 107°', r.hung.every((h, i) => near(h.level, [97.1, 101.8, 107.1][i], 0.1)), r.hung.map(h => h.level)],
    ['no players seated: distant sources level with the capsules, and it says so', /^level with the capsules and far away: no players/.test(r.unseated), r.unseated],
    ['a tilted XY reaching both loudspeakers past 90° is not said to miss one', r.xyTilted.angle === null && !/no source reaches/.test(r.xyTilted.sentence) &&
      /only 94° left or 94° right/.test(r.xyTilted.sentence), r.xyTilted],
    ...r.reversed.map(v => ['given right first, a ' + v.name + ' keeps its figures, mirrored, and says which loudspeaker each side reaches',
      v.right.angle > 60 && near(v.wrong.angle, v.right.angle, 1e-6) && v.wrong.mirrored && near(v.wrong.axis, v.right.axis, 1e-9) &&
      /mirrored \(\d+° left, \d+° right of its axis\): sources on its left reach the right loudspeaker, those on its right the left one\.$/.test(v.wrong.sentence) &&
      /Swap left and right/.test(v.wrong.notes), v]),
    ...r.reversed.map(v => ['…and its verdict gives no width over 180° (' + v.name + ')', !/spans (1[89]\d|[2-9]\d\d)°/.test(v.verdict) &&
      (v.width > 180 ? /^The orchestra is behind the pair/.test(v.verdict) : /, mirrored: .*Mirrored: the players on the left are heard on the right/.test(v.verdict)), v]),
    ['a reversed omni A-B faces the players, not the hall', r.reversed[4].wrong.axis === 0 && r.reversed[4].width < 180, r.reversed[4]],
    ['cardioids 1.2 m apart are beyond the model, with their figures', !r.wideCardioids.applies && Number.isFinite(r.wideCardioids.angle) &&
      /^Cardioids \d+ in apart are a wide spaced pair/.test(r.wideCardioids.notes) && /would not mean what it says/.test(r.wideCardioids.fit), r.wideCardioids],
  ];
  for (const [name, holds, got] of cases) assert.ok(holds, name + ': ' + JSON.stringify(got));
});
