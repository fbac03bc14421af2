// Pairs and arrays judged as they are rigged, over Mahler's Second (mahlerSecond): the Decca tree
// fitted to the hall as one array and clear of the players where it ends, the chorus pair against
// the chorus, which capsule Make stereo pair puts on the left whichever way a pair faces, and
// which microphone between the two of a pair is a centre.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fitPairToHall } from '../../page/js/model/hearing-fit.js';
import { ROOM_TYPES, hearingSeating, pairAsOne, playersDr } from '../../page/js/model/hearing.js';
import { pairAgainstHall, pairTarget } from '../../page/js/model/pair-target.js';
import { fitPairDistance } from '../../page/js/model/stereo-fit.js';
import { ensembleSpan, pairCentreMic, stereoImageOf, stereoPairAnalysis, stereoPairOrder } from '../../page/js/model/stereo.js';
import { mahlerSecond, micAt } from './sessions.mjs';

const CONCERTGEBOUW = ROOM_TYPES.find(t => t.key === 'concertgebouw');
// Where the pair card lets a microphone stand (the form's limits), feet.
const STAND = { x: [-33, 33], z: [-44, 46] };
const near = (v, want, tol) => Math.abs(v - want) <= tol;
// The nearest any of `list` stands to a player of `players`, in plan (feet).
const clearance = (list, players) => Math.min(...list.flatMap(m => players.map(p => Math.hypot(p.x - m.x, p.z - m.z))));

function rigged() {
  const s = mahlerSecond();
  const by = name => s.mics.find(m => m.name === name);
  return { s, by, seating: hearingSeating(s) };
}

test('the Decca tree fitted to the hall moves as one array and ends clear of every player', () => {
  const { s, by, seating } = rigged();
  const tree = ['Tree L', 'Tree R', 'Tree C'].map(by);
  const centre = pairCentreMic(tree[0], tree[1], s.mics, s.pairs);
  const fit = want => fitPairToHall(tree[0], tree[1], CONCERTGEBOUW, want, STAND, seating, [centre]);
  const far = fit(-3), close = fit(3);
  const steps = far.mics && far.mics.map((m, i) => [m.x - tree[i].x, m.z - tree[i].z]);
  // [fault or promise, holds, what was got]
  const cases = [
    ['the tree starts within 3 ft of the soprano', clearance(tree, s.instruments) < 3, clearance(tree, s.instruments)],
    ['Tree C is the tree’s centre', centre === by('Tree C'), centre && centre.name],
    ['fitted to −3 dB, all three move, by one step along the axis (upstage is +z)', far.mics && far.mics.length === 3 &&
      far.mics.map(m => m.name).join() === 'Tree L,Tree R,Tree C' && steps.every(([dx, dz]) => dx === 0 && near(dz, far.move, 1e-3)) && far.move < -3, [far.move, steps]],
    ['…ending at least 3 ft from every player', far.mics && clearance(far.mics, s.instruments) >= 3, far.mics && clearance(far.mics, s.instruments)],
    ['…at −3 dB against the hall, read from the records it gives', far.mics && near(playersDr(pairAsOne(far.mics[0], far.mics[1]), CONCERTGEBOUW, seating).db, -3, 0.05) &&
      near(far.db, -3, 0.05), far.db],
    ['+3 dB lies only among the players: the tree is not hung over them', !close.mics && /^Only among the players would the pair hear the orchestra \+3 dB over the hall/.test(close.problem), close],
  ];
  for (const [name, holds, got] of cases) assert.ok(holds, name + ': ' + JSON.stringify(got));
});

// Mahler's Second at pp in Boston's Symphony Hall: the tree over the conductor, read as every
// spot is read (the sum over the players that play), hangs where the orchestra is heard +3 dB
// over the hall; the fit asks that of it, and says which players stand in the way when they do.
test('Mahler 2 at pp: the tree over the conductor fits +3 dB by the one D/R rule, or the refusal names the players in the way', () => {
  const BOSTON = ROOM_TYPES.find(r => r.key === 'boston');
  const fitted = (dropSoloists, want) => {
    const s = Object.assign(mahlerSecond(), { dynamic: 'pp' });
    if (dropSoloists) s.instruments = s.instruments.filter(p => p.section !== 'soloists');
    const seating = hearingSeating(s), by = name => s.mics.find(m => m.name === name);
    const tree = [by('Tree L'), by('Tree R')];
    const hung = pairAgainstHall(tree[0], tree[1], BOSTON, seating);
    return { hung, fit: fitPairToHall(tree[0], tree[1], BOSTON, want, STAND, seating, [pairCentreMic(tree[0], tree[1], s.mics, s.pairs)]) };
  };
  const bare = fitted(true, 3), sung = fitted(false, 3), zero = fitted(false, 0);
  const cases = [
    ['where it hangs the tree hears the orchestra about +3 dB over the hall', near(bare.hung.db, 3, 0.5) && near(sung.hung.db, 3, 0.5), [bare.hung, sung.hung]],
    ['without the soloists beside it, +3 dB fits where it hangs', bare.fit.mics && Math.abs(bare.fit.move) < 1.5 && near(bare.fit.db, 3, 0.05), bare.fit],
    ['with them, +3 dB lies within 3 ft of the soprano and the alto: the refusal names them', !sung.fit.mics &&
      JSON.stringify(sung.fit.among) === '["Soprano","Alto"]' && /\(within 3 ft of Soprano and Alto\)/.test(sung.fit.problem), sung.fit],
    ['0 dB fits clear of them, in front', zero.fit.mics && zero.fit.move < 0 && near(zero.fit.db, 0, 0.05), zero.fit],
  ];
  for (const [name, holds, got] of cases) assert.ok(holds, name + ': ' + JSON.stringify(got));
});

test('a pair is judged against its own players: the chorus pair against the chorus, the mains against the orchestra', () => {
  const { s, by, seating } = rigged();
  const [L, R] = [by('Chorus L'), by('Chorus R')];
  const target = pairTarget(L, R, seating);
  const chorus = s.instruments.filter(p => p.section === 'chorus');
  const own = ensembleSpan(L, R, target.players), all = ensembleSpan(L, R, s.instruments);
  const a = stereoPairAnalysis(L, R, s.mics, target.players, { pairs: s.pairs });
  const moved = fitPairDistance(L, R, target.players, STAND);
  const hall = pairAgainstHall(L, R, CONCERTGEBOUW, seating);
  const dr = playersDr(pairAsOne(L, R), CONCERTGEBOUW, seating, target.mask).db;
  const mains = [['Tree L', 'Tree R'], ['AB L', 'AB R'], ['ORTF L', 'ORTF R']].map(([l, r]) => pairTarget(by(l), by(r), seating));
  const cases = [
    ['the chorus pair is for the chorus, its 100 singers', !target.orchestra && target.title === 'chorus' &&
      target.players.length === chorus.length && target.players.every(p => p.section === 'chorus'), [target.title, target.players.length]],
    ['facing the chorus, it has the chorus in front of it (the whole ensemble would be all round it)', own.width < 180 && Math.abs(own.centre) < 1 && all.width > 180,
      [own, all.width]],
    // The outermost singers stand in the front row 24 ft either side, 1.5 ft upstage of the pair, on a riser 1 ft high.
    ['its recording angle is taken at the outer singers', a.applies && Number.isFinite(a.angle) && ['left', 'right'].every(k =>
      near(a.sources[k].distance, Math.hypot(24, 1.5) * 0.3048, 0.01) && near(a.sources[k].height, 0.3048 + 1.2, 0.01)), [a.angle, a.sources]],
    ['fitted to the chorus, it moves back over the orchestra, not into the hall', moved.mics && moved.move < 0 && moved.mics.every(m => m.z > 5) &&
      near(moved.angle, moved.width, 0.5), moved],
    ['against the hall it is the chorus that is heard', near(hall.db, dr, 1e-9) && /^its players \(the chorus\) are heard [+−±]\d+ dB against the hall, at \d\.\d × the critical distance$/.test(hall.sentence), hall],
    ['the tree, the A-B and the ORTF between are for the orchestra', mains.every(t => t.orchestra && t.players === s.instruments), mains.map(t => t.title)],
  ];
  for (const [name, holds, got] of cases) assert.ok(holds, name + ': ' + JSON.stringify(got));
});

test('Make stereo pair: the capsule on the audience’s left feeds the left channel whichever way the pair faces', () => {
  const { s, by } = rigged();
  const vln = s.instruments.find(p => p.label === 'Vln I' && p.x === -20);      // a first violin, on the audience's left
  const mains = stereoImageOf(by('AB L'), by('AB R'), vln.x, vln.z).position;
  // [case, two microphones (either order), the id that must feed the left channel]
  const cases = [
    ['an ORTF facing the stage', [micAt('r', 0.085, 'cardioid', 55, 3, -4), micAt('l', -0.085, 'cardioid', -55, 3, -4)], 'l'],
    ['an ORTF facing the hall', [micAt('r', 0.085, 'cardioid', 125, 3, -9), micAt('l', -0.085, 'cardioid', -125, 3, -9)], 'l'],
    ['an XY facing the hall, its capsules in one place', [micAt('r', 0, 'cardioid', 135, 3, -9), micAt('l', 0, 'cardioid', -135, 3, -9)], 'l'],
    ['an omni A-B aimed at the hall (omnis face the players)', [micAt('r', 0.3, 'omni', 180, 3, -9), micAt('l', -0.3, 'omni', 180, 3, -9)], 'l'],
    ['a pair facing across the stage to the right: its own left, upstage', [micAt('r', 0, 'cardioid', 90, 3, -9.1), micAt('l', 0, 'cardioid', 90, 3, -8.9)], 'l'],
  ];
  for (const [name, [a, b], left] of cases) {
    const orders = [stereoPairOrder(a, b, s.instruments), stereoPairOrder(b, a, s.instruments)];
    assert.deepEqual(orders.map(o => o[0].id), [left, left], name);
    const [L, R] = orders[0];
    const an = stereoPairAnalysis(L, R, null, s.instruments), notes = an.notes.join(' ');
    assert.ok(!/Swap left and right/.test(notes), name + ': ' + notes);
    if (/facing the hall/.test(name)) {
      // The first violins are heard on the left, as through the mains; the other way round, on
      // the right, and the card says to swap.
      const heard = stereoImageOf(L, R, vln.x, vln.z).position, wrong = stereoImageOf(R, L, vln.x, vln.z).position;
      assert.ok(mains < -0.4 && heard < -0.4 && wrong > 0.4, name + ': Vln I at ' + [mains, heard, wrong]);
      assert.match(notes, /^Facing the hall, wired as the audience hears it/, name);
      assert.match(stereoPairAnalysis(R, L, null, s.instruments).notes.join(' '), /^Facing the hall, the left microphone is the one on the audience’s right: .* Swap left and right\.$/, name);
    }
  }
});

test('a centre microphone is one microphone between the two: the tree’s, not an ORTF hung between an A-B', () => {
  const { s, by } = rigged();
  const abC = Object.assign({}, by('AB L'), { id: 'ABC', name: 'AB C', x: 0, z: -7.5 });
  const offside = Object.assign({}, abC, { id: 'Side', name: 'Side', x: by('AB L').x * 0.8 });
  // [case, left, right, microphones, declared pairs, the centre found (id or null), whether the model describes the pair]
  const cases = [
    ['the tree: Tree C between Tree L and Tree R', 'Tree L', 'Tree R', s.mics, s.pairs, 'Tree C', false],
    ['an 80 cm A-B with an ORTF hung between it, both declared pairs', 'AB L', 'AB R', s.mics, s.pairs, null, true],
    ['the ORTF between: the A-B stands outside it', 'ORTF L', 'ORTF R', s.mics, s.pairs, null, true],
    ['the A-B with one omni on its axis between: a centre', 'AB L', 'AB R', [by('AB L'), by('AB R'), abC], [['ABL', 'ABR']], 'AB C', false],
    ['…and one off to the side: none', 'AB L', 'AB R', [by('AB L'), by('AB R'), offside], [['ABL', 'ABR']], null, true],
  ];
  for (const [name, l, r, list, pairs, centre, applies] of cases) {
    const got = pairCentreMic(by(l), by(r), list, pairs), a = stereoPairAnalysis(by(l), by(r), list, s.instruments, { pairs });
    assert.equal(got ? got.name : null, centre, name);
    assert.equal(a.applies, applies, name + ': ' + a.notes.join(' '));
    assert.equal(/as a centre microphone/.test(a.notes.join(' ')), centre !== null, name);
  }
});
