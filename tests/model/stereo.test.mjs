// What a stereo pair records: the recording angle against published values, the image of a source,
// the pair's bad inputs, the 3D path from a player to a capsule, and what an engineer relies on:
// the pair's own left and axis, heights, tilts and the model's reach.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defaultSeating } from '../../page/js/model/sections.js';
import { capsulePath, sourceOf } from '../../page/js/model/paths.js';
import { fitPairDistance } from '../../page/js/model/stereo-fit.js';
import { ensembleSpan, stereoImageOf, stereoImager, stereoPairAnalysis, stereoShift } from '../../page/js/model/stereo.js';
import { micAt as mic, pairsLeftFirst } from './sessions.mjs';

const FT = 0.3048;
const rad = d => d * Math.PI / 180;

// A symmetric pair on the stage: `cm` apart, aims opened by `angle` degrees, at z = 0.
const pair = (pattern, cm, angle) => ({ pattern, cm, angle });
const analyse = ({ pattern, cm, angle }) => {
  const half = cm / 30.48 / 2;
  const L = { id: 'L', x: -half, z: 0, pattern, aim: -angle / 2 };
  const R = { id: 'R', x: half, z: 0, pattern, aim: angle / 2 };
  return stereoPairAnalysis(L, R);
};

test('the recording angles of the published pairs', () => {
  // [technique, pair, published angle, tolerance]
  const cases = [
    ['ORTF', pair('cardioid', 17, 110), 96, 2],
    ['NOS', pair('cardioid', 30, 90), 81, 1],
    ['spaced omnis, 50 cm', pair('omni', 50, 0), 100, 2],
  ];
  for (const [name, p, want, tol] of cases) {
    const got = analyse(p);
    assert.ok(Math.abs(got.angle - want) <= tol, name + ': ' + got.angle + '° against ' + want + '°');
    assert.ok(Math.abs(got.left - got.right) < 0.01, name + ' is symmetric');
    assert.equal(got.micL && got.micL.id, 'L', name + ': the left microphone is the one given first');
  }
});

test('where a source is heard: middle, toward a side, in the loudspeaker, out of phase', () => {
  const ft = 17 / 30.48 / 2;
  const L = { x: -ft, z: 0, pattern: 'cardioid', aim: -55 }, R = { x: ft, z: 0, pattern: 'cardioid', aim: 55 };
  const at = deg => { const a = rad(deg); return stereoImageOf(L, R, 20 * Math.sin(a), 20 * Math.cos(a), 6); };
  const half = stereoPairAnalysis(L, R).right;
  const blumL = { x: 0, z: 0, pattern: 'figure-8', aim: -45 }, blumR = { x: 0, z: 0, pattern: 'figure-8', aim: 45 };
  const quarter = at(half / 2), edge = at(half + 0.5), left = at(-30);
  const span = ensembleSpan(L, R, [{ x: -20, z: 20, ww: 0, wd: 0 }, { x: 20, z: 20, ww: 0, wd: 0 }, { x: 0, z: 10 }]);
  assert.equal(at(0).position, 0);
  assert.deepEqual([span.left, span.right, span.width].map(Math.round), [-45, 45, 90], 'the outermost players, seen from the pair');
  assert.ok(stereoImager(L, R)(7, 12).position === stereoImageOf(L, R, 7, 12).position);
  assert.ok(quarter.position > 0.2 && quarter.position < 0.8 && !quarter.inSpeaker, JSON.stringify(quarter));
  assert.ok(edge.inSpeaker && edge.position === 1 && at(80).position === 1);
  assert.ok(left.position < 0 && left.position > -1, 'a source on the left is heard on the left');
  assert.equal(stereoImageOf(blumL, blumR, 0, 10).outOfPhase, false);
  assert.equal(stereoImageOf(blumL, blumR, 10, 0.01).outOfPhase, true, 'a side source is in one figure-8’s rear lobe');
  // The three points of the trade line are full deflection; half of a point is half-way; opposite
  // pulls cancel.
  const shifts = [stereoShift(0, 15), stereoShift(0.5, 6), stereoShift(1.12, 0), stereoShift(0, -7.5), stereoShift(0.56, 0), stereoShift(0.56, -7.5)];
  shifts.forEach((s, i) => assert.ok(Math.abs(s - [1, 1, 1, -0.5, 0.5, 0][i]) < 1e-9, 'shift ' + i + ' = ' + s));
});

test('pairs that cannot give an image say so in a sentence and draw nothing untrue', () => {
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
  for (const [name, a, b, sentence, angle] of cases) {
    const r = stereoPairAnalysis(a, b), img = stereoImageOf(a, b, 3, 10);
    const g = { angle: r.angle, sentence: r.sentence, position: img.position, problem: img.problem };
    assert.match(g.sentence, sentence, name);
    if (angle === null) assert.equal(g.angle, null, name);
    if (angle === 'number') assert.ok(Number.isFinite(g.angle), name + ': ' + g.angle);
    assert.ok(g.position === null ? !!g.problem : Number.isFinite(g.position) && Math.abs(g.position) <= 1, name + ': ' + JSON.stringify(g));
  }
});

test('the path from a player to a capsule, in three dimensions', () => {
  // [case, microphone, source (feet; y absent: a seated player on the floor), metres, degrees off axis]
  const cases = [
    ['level, on axis', { x: 0, z: 0, height: 6, aim: 0 }, { x: 0, z: 10, y: 6 }, 10 * FT, 0],
    ['straight down from a tilted capsule', { x: 0, z: 0, height: 6, aim: 0, tilt: 90 }, { x: 0, z: 0, y: 0 }, 6 * FT, 0],
    ['aimed across the stage, level', { x: 0, z: 0, height: 6, aim: 90 }, { x: 10, z: 0, y: 6 }, 10 * FT, 0],
    ['aimed across the stage, tilted 45° down', { x: 0, z: 0, height: 6, aim: 90, tilt: '45' }, { x: 10, z: 0, y: 6 }, 10 * FT, 45],
    ['a seated player 3 m under a level capsule', { x: 0, z: 0, height: 3 / FT, aim: 0 }, { x: 0, z: 1.8 / FT }, Math.hypot(1.8, 1.8), 45],
    ['a tilt past straight down is held at 90°', { x: 0, z: 0, height: 6, aim: 0, tilt: 400 }, { x: 0, z: 0, y: 0 }, 6 * FT, 0],
  ];
  for (const [name, m, s, r, off] of cases) {
    const got = capsulePath(m, s.x, s.z, s.y);
    assert.ok(Math.abs(got.r - r) < 1e-9, name + ': ' + got.r + ' m');
    assert.ok(Math.abs(got.off - off) < 1e-6, name + ': ' + got.off + '°');
  }
  // A player on a riser is heard from the riser's top plus a seated player's height.
  const y = [sourceOf({ x: 1, z: 2, riser: { h: 2 } }).y, sourceOf({ x: 1, z: 2 }).y];
  assert.ok(Math.abs(y[0] - (2 + 1.2 / FT)) < 1e-9 && Math.abs(y[1] - 1.2 / FT) < 1e-9, String(y));
});

test('what an engineer relies on: the pair’s own left and axis, heights, tilts and the model’s reach, with numbers', () => {
  const fig = (a) => a && { angle: a.angle, left: a.left, right: a.right, axis: a.axis, applies: a.applies, notes: a.notes.join(' '), sentence: a.sentence };
  // A source `m` metres out at `deg` from straight upstage of the origin, `hm` metres high.
  const at = (L, R, m, deg, hm) => stereoImageOf(L, R, m / FT * Math.sin(rad(deg)), m / FT * Math.cos(rad(deg)), hm / FT);
  const players = defaultSeating();
  const r = {};
  // A rear-facing ORTF: its left capsule (on its own left, +x) aims 125°, its right one −125°.
  const rearL = mic('rl', 0.085, 'cardioid', 125), rearR = mic('rr', -0.085, 'cardioid', -125);
  r.rear = fig(stereoPairAnalysis(rearL, rearR));
  r.rearImage = at(rearL, rearR, 8, 180 + 20, 1.8).position;        // a source on the pair's own right
  // The order stays when the left microphone is dragged past the right one; a pair wired the wrong way is said so.
  const oL = mic('L', -0.085, 'cardioid', -55), oR = mic('R', 0.085, 'cardioid', 55);
  r.dragged = stereoPairAnalysis(Object.assign({}, oL, { x: 0.3 / FT }), oR).micL.id;
  r.swapped = fig(stereoPairAnalysis(oR, oL));
  // Omnis 60 cm apart aimed anyhow.
  r.omni = fig(stereoPairAnalysis(mic('L', -0.3, 'omni', 0), mic('R', 0.3, 'omni', 90)));
  r.omniRear = fig(stereoPairAnalysis(mic('L', 0.3, 'omni', 0), mic('R', -0.3, 'omni', 0)));
  // Heights: 60 cm A-B 3 m up, a player 1.2 m high 2 m out at 40°; capsules at 3.0 and 3.6 m, a
  // centre player 5 m out; 60 cm A-B level with a player 2 m out at 20°.
  r.high = at(mic('L', -0.3, 'omni', 0, 3), mic('R', 0.3, 'omni', 0, 3), 2, 40, 1.2).position;
  const uL = mic('L', -0.3, 'omni', 0, 3), uR = mic('R', 0.3, 'omni', 0, 3.6);
  r.uneven = at(uL, uR, 5, 0, 1.2).position;
  r.unevenNotes = fig(stereoPairAnalysis(uL, uR)).notes;
  r.near = at(mic('L', -0.3, 'omni', 0, 1.2), mic('R', 0.3, 'omni', 0, 1.2), 2, 20, 1.2).position;
  const raised = sourceOf({ x: 0, z: 5 / FT, riser: { h: 3 } });
  r.riser = [at(uL, uR, 5, 0, 1.2).position, stereoImager(uL, uR)(raised.x, raised.z, raised.y).position];
  r.stacked = fig(stereoPairAnalysis(mic('L', 0, 'cardioid', -45, 2), mic('R', 0, 'cardioid', 45, 2.5)));
  // Rear lobes: a Blumlein pair, a source behind it and one at its side; a hypercardioid XY behind.
  const bL = mic('L', 0, 'figure-8', -45), bR = mic('R', 0, 'figure-8', 45);
  r.blumRear = at(bL, bR, 5, 180, 1.8);
  r.blumSide = at(bL, bR, 5, 90, 1.8);
  r.hyperRear = at(mic('L', 0, 'hypercardioid', -45), mic('R', 0, 'hypercardioid', 45), 5, 175, 1.8);
  // Hung: an ORTF 4 m up, each capsule tilted 0, 25 or 35° down, over an arc of players 6 m out
  // (one a degree, a seated player's height): the wedge's edges against the bearings where the
  // images first reach a loudspeaker, and the angle the same pair records with no players.
  const arc = [];
  for (let d = -88; d <= 88; d++) arc.push({ id: 'a' + d, x: 6 / FT * Math.sin(rad(d)), z: 6 / FT * Math.cos(rad(d)), ww: 0, wd: 0, d });
  r.hung = [0, 25, 35].map(tilt => {
    const L = mic('L', -0.085, 'cardioid', -55, 4, 0, { tilt }), R = mic('R', 0.085, 'cardioid', 55, 4, 0, { tilt });
    const an = stereoPairAnalysis(L, R, null, arc), image = stereoImager(L, R, arc);
    const reach = side => arc.filter(p => side * p.d > 0 && side * image(p.x, p.z).position >= 1).reduce((b, p) => Math.min(b, side * p.d), 180);
    return { angle: an.angle, level: stereoPairAnalysis(L, R).angle, edges: [an.left, an.right], reach: [reach(-1), reach(1)], sources: an.sourcesText };
  });
  r.unseated = stereoPairAnalysis(oL, oR, null, []).sourcesText;
  // An XY 90° pair tilted 20° reaches both loudspeakers, each only past 90°.
  r.xyTilted = fig(stereoPairAnalysis(mic('L', 0, 'cardioid', -45, 1.8, 0, { tilt: 20 }), mic('R', 0, 'cardioid', 45, 1.8, 0, { tilt: 20 })));
  // Pairs given right first (the audience's right), against the same pair given left first.
  r.reversed = Object.entries(pairsLeftFirst()).map(([name, [a, b]]) => {
    const right = stereoPairAnalysis(a, b, null, players), wrong = stereoPairAnalysis(b, a, null, players);
    return { name, right: Object.assign(fig(right), { mirrored: right.mirrored }), wrong: Object.assign(fig(wrong), { mirrored: wrong.mirrored }),
      width: ensembleSpan(b, a, players).width };
  });
  // Cardioids 1.2 m apart are as far past the spacing rule as omnis.
  const wL = mic('L', -0.6, 'cardioid', -10, 3, -4), wR = mic('R', 0.6, 'cardioid', 10, 3, -4);
  r.wideCardioids = Object.assign(fig(stereoPairAnalysis(wL, wR, null, players)), { fit: fitPairDistance(wL, wR, players).problem });

  const near = (v, want, tol) => Math.abs(v - want) <= tol;
  // [fault or promise, holds, what was got]
  const cases = [
    ['a rear-facing ORTF records 97° about its own axis', near(r.rear.angle, 97, 1) && near(r.rear.left, r.rear.right, 0.01) && near(Math.abs(r.rear.axis), 180, 1e-9), r.rear],
    ['…and hears its own right on the right', r.rearImage > 0.2, r.rearImage],
    ['the left microphone stays left when dragged past the right one', r.dragged === 'L', r.dragged],
    ['a pair wired the wrong way is said so', /Swap left and right/.test(r.swapped.notes), r.swapped],
    ['omnis are symmetric whatever their aims', near(r.omni.angle, 79.6, 0.2) && near(r.omni.left, r.omni.right, 0.01) && r.omni.axis === 0, r.omni],
    ['an omni pair declared the other way faces the other way', near(Math.abs(r.omniRear.axis), 180, 1e-9) && near(r.omniRear.angle, 79.6, 0.2), r.omniRear],
    ['a pair 3 m up gives the 3D image', near(r.high, 0.83, 0.01), r.high],
    ['unequal capsule heights pull a centre player toward the lower one, and the card says so', near(r.uneven, -0.64, 0.01) && /64% toward the left/.test(r.unevenNotes), [r.uneven, r.unevenNotes]],
    ['a near player is placed by the exact paths', near(r.near, 0.61, 0.01), r.near],
    ['a player on a riser is heard from its height', Math.abs(r.riser[1] - r.riser[0]) > 0.02, r.riser],
    ['capsules farther apart in height than across are beyond the model', !r.stacked.applies && /farther apart in height/.test(r.stacked.notes), r.stacked],
    ['a source behind a Blumlein pair is mirrored, in phase', r.blumRear.mirrored && !r.blumRear.outOfPhase, r.blumRear],
    ['a source at its side is out of phase, not mirrored', r.blumSide.outOfPhase && !r.blumSide.mirrored, r.blumSide],
    ['behind a hypercardioid XY: mirrored, in phase', r.hyperRear.mirrored && !r.hyperRear.outOfPhase, r.hyperRear],
    ...r.hung.map((h, i) => ['a hung ORTF tilted ' + [0, 25, 35][i] + '°: the wedge’s edges where the players 6 m out reach the loudspeakers',
      h.edges.every((e, k) => near(e, h.reach[k], 3)) && near(h.angle, [105, 121.5, 134][i], 1.5) && /19'8" out, 3'11" up$/.test(h.sources), h]),
    ['…where the level model said 97, 102 and 107°', r.hung.every((h, i) => near(h.level, [97.1, 101.8, 107.1][i], 0.1)), r.hung.map(h => h.level)],
    ['no players seated: distant sources level with the capsules, and it says so', /^level with the capsules and far away: no players/.test(r.unseated), r.unseated],
    ['a tilted XY reaching both loudspeakers past 90° is not said to miss one', r.xyTilted.angle === null && !/no source reaches/.test(r.xyTilted.sentence) &&
      /only 94° left or 94° right/.test(r.xyTilted.sentence), r.xyTilted],
    // About its own axis a pair facing the players is mirrored given right first, and one facing
    // the hall given left first; either way the one given right first is told to swap.
    ...r.reversed.map(v => {
      const hall = Math.abs(v.right.axis) > 90, flipped = hall ? v.right : v.wrong;
      return ['given right first, a ' + v.name + ' keeps its figures, is told to swap, and says which loudspeaker each side reaches',
        v.right.angle > 60 && near(v.wrong.angle, v.right.angle, 1e-6) && v.wrong.mirrored === !hall && v.right.mirrored === hall &&
        near(v.wrong.axis, v.right.axis, 1e-9) &&
        /mirrored \(\d+° left, \d+° right of its axis\): sources on its left reach the right loudspeaker, those on its right the left one\.$/.test(flipped.sentence) &&
        /Swap left and right/.test(v.wrong.notes) && !/Swap/.test(v.right.notes) &&
        (!hall || /^Facing the hall, wired as the audience hears it: the left microphone is the one on the audience’s left/.test(v.right.notes)), v];
    }),
    ['a reversed omni A-B faces the players, not the hall', r.reversed[4].wrong.axis === 0 && r.reversed[4].width < 180, r.reversed[4]],
    ['cardioids 1.2 m apart are beyond the model, with their figures', !r.wideCardioids.applies && Number.isFinite(r.wideCardioids.angle) &&
      /^Cardioids \d+ in apart are a wide spaced pair/.test(r.wideCardioids.notes) && /would not mean what it says/.test(r.wideCardioids.fit), r.wideCardioids],
  ];
  for (const [name, holds, got] of cases) assert.ok(holds, name + ': ' + JSON.stringify(got));
});
