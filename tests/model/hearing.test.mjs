// What every microphone hears: the critical distance of published halls, the patterns' distance
// factors and nulls, direct to reverberant on the 3D path, the spill of a spot and its target,
// and a clear sentence in place of figures for every input the model cannot use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEFAULT_DYNAMIC, INSTRUMENT_POWER, NULL_FLOOR, ORCHESTRA_Q, _directLevels, _hearingSeating, _sanitizeDynamic, _spillOfMic,
  acousticCentre, criticalDistance, directToReverberant, distanceFactor, loudestNeighbour, mainsAgainstHall, nullAngle,
  soundPowerLevel, spillOf, spillSentence,
} from '../../page/js/model/hearing.js';
import { capsulePath, sourceOf } from '../../page/js/model/paths.js';
import { MIC_PATTERNS, micPatternOf, patternGain } from '../../page/js/model/patterns.js';
import { CHORUS, fullOrchestra, sessionOf } from './sessions.mjs';

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, what + ': ' + got + ' against ' + want);

test('published values: critical distances of halls, distance factors and nulls, D/R on and off axis', () => {
  // Halls: volume (m³) and occupied mid-frequency reverberation time (s) as L. Beranek, "Concert
  // Halls and Opera Houses", 2nd ed., 2004 lists them; Dc = 0.057·√(qV/T).
  const halls = [
    // [hall, V, T, Dc for q 1, Dc for the page's q]
    ['Vienna, Musikverein', 15000, 2.0, 4.94, 6.98],
    ['Boston, Symphony Hall', 18750, 1.9, 5.66, 8.01],
    ['Amsterdam, Concertgebouw', 18780, 2.0, 5.52, 7.81],
    ['Berlin, Philharmonie', 21000, 1.9, 5.99, 8.47],
  ];
  // Patterns: distance factor and null angle as the literature gives them (none given for the
  // wide cardioid, which has no null).
  const patterns = [
    ['omni', 1, null], ['wide cardioid', null, null], ['cardioid', 1.7, 180], ['supercardioid', 1.9, 126],
    ['hypercardioid', 2.0, 110], ['figure-8', 1.7, 90],
  ];
  const room = { volume: 15000, rt60: 2 };
  const dc = criticalDistance(room.volume, room.rt60, ORCHESTRA_Q) / 0.3048;   // in feet
  // A capsule 10 ft up aimed level upstage; a source straight ahead at its height, then at 90°.
  const mic = p => ({ id: 'x', x: 0, z: 0, height: 10, aim: 0, pattern: p });
  const dr = (m, x, z, y) => directToReverberant(m, x, z, y, room).db;
  assert.equal(ORCHESTRA_Q, 2);
  halls.forEach(([hall, v, t, one, two]) => {
    near(criticalDistance(v, t, 1), one, 0.01, hall + ', q 1');
    near(criticalDistance(v, t, ORCHESTRA_Q), two, 0.01, hall + ', q 2');
  });
  patterns.forEach(([name, df, angle]) => {
    if (df !== null) near(distanceFactor(name), df, 0.05, name + ' distance factor');
    if (angle === null) assert.equal(nullAngle(name), null, name + ' has no null');
    else near(nullAngle(name), angle, 0.6, name + ' null');
  });
  near(dr(mic('cardioid'), 0, dc, 10), 4.8, 0.05, 'cardioid on axis at Dc');
  near(dr(mic('cardioid'), dc, 0, 10), -1.2, 0.1, 'cardioid at 90° at Dc');
  near(dr(mic('omni'), 0, 2 * dc, 10), -6, 0.05, 'omni at 2·Dc');
  // Straight behind, a cardioid's ideal null: the rejection floor, 20 dB under on-axis.
  near(dr(mic('cardioid'), 0, -dc, 10), 4.8 - 20, 0.05, 'a cardioid\'s null at Dc: its floor, 20 dB under on-axis');
  near(dr(mic('figure-8'), dc, 0, 10), 4.8 - 20, 0.05, 'a figure-8\'s null at Dc: the same floor');
  // Tilted 90° down: a player on the floor below reads on axis, one level ahead at 90°.
  near(dr(Object.assign(mic('cardioid'), { tilt: 90 }), 0, 0, 10 - dc), 4.8, 0.05, 'a capsule tilted down hears the player below on axis');
  near(distanceFactor(MIC_PATTERNS[2]), Math.sqrt(3), 1e-9, 'a pattern entry reads as its text');
});

test('bad input: a sentence in place of figures, never an error', () => {
  const rooms = [
    // [case, room, what the sentence names]
    ['no room', undefined, /No room is set/],
    ['a text', 'big', /No room is set/],
    ['volume missing', { rt60: 2 }, /volume is not/],
    ['volume zero', { volume: 0, rt60: 2 }, /volume is not/],
    ['volume negative', { volume: -5, rt60: 2 }, /volume is not/],
    ['volume huge', { volume: 1e12, rt60: 2 }, /volume is not/],
    ['volume as text', { volume: '15000', rt60: 2 }, /volume is not/],
    ['reverberation zero', { volume: 15000, rt60: 0 }, /reverberation time is not/],
    ['reverberation huge', { volume: 15000, rt60: 1e6 }, /reverberation time is not/],
    ['reverberation as text', { volume: 15000, rt60: 'long' }, /reverberation time is not/],
    ['both wrong', { volume: NaN, rt60: -1 }, /volume and reverberation time are not/],
  ];
  const good = { id: 'g', x: 0, z: 0, height: 10, pattern: 'cardioid' };
  const hall = { volume: 15000, rt60: 2 };
  rooms.forEach(([label, room, re]) => {
    const dr = directToReverberant(good, 0, 20, 4, room), dc = criticalDistance(room && room.volume, room && room.rt60, 2);
    assert.match(dr.problem, re, label);
    assert.equal(dr.db, undefined, label + ' gives no figure');
    if (label !== 'volume huge' && label !== 'reverberation huge') assert.ok(Number.isNaN(dc), label + ': no critical distance');
  });
  assert.match(directToReverberant({ id: 'n', name: 'Spot Ob', x: 0, z: 0 }, 0, 20, 4, hall).problem, /“Spot Ob” has no polar pattern: choose omni/);
  assert.match(directToReverberant({ id: 'n', pattern: 'shotgun', x: 0, z: 0 }, 0, 20, 4, hall).problem, /“shotgun” is not one the model knows/);
  assert.ok([criticalDistance(15000, 2, 0), criticalDistance(15000, 2, 'two')].every(Number.isNaN), 'a directivity that is no positive number gives no distance');
});

test('spill: a spot hears its target at 0 dB and its neighbours below; the mains hear the orchestra', () => {
  // Two oboes and two trumpets in a line; a cardioid between them aimed at the oboes.
  const session = sessionOf({
    instruments: [
      { id: 'o1', label: 'Ob 1', section: 'woodwind', x: -1, z: 20 }, { id: 'o2', label: 'Ob 2', section: 'woodwind', x: 1, z: 20 },
      { id: 't1', label: 'Tp 1', section: 'brass', x: -1, z: 30 }, { id: 't2', label: 'Tp 2', section: 'brass', x: 1, z: 30 },
      { id: 'v1', label: 'Vln I', section: 'strings', x: 0, z: 5 },
    ],
    mics: [
      { id: 'ob', name: 'Oboe spot', x: 0, z: 16, height: 8, pattern: 'cardioid', aim: 0 },
      { id: 'ob8', name: 'Oboe spot', x: 0, z: 16, height: 8, pattern: 'figure-8', aim: 0 },
      { id: 'near', name: 'Spot 3', x: 0, z: 31, height: 8, pattern: 'omni' },
      { id: 'lost', name: 'Spot 4', x: 200, z: 200, height: 8, pattern: 'omni' },
      { id: 'bare', name: 'Spot 5', x: 0, z: 20, height: 8 },
      { id: 'main', name: 'Main L', x: -1, z: 2, height: 11, pattern: 'omni' },
      // The oboe spot's place and aim, its pattern only from its catalogue model (a cardioid).
      { id: 'byModel', name: 'Oboe spot', x: 0, z: 16, height: 8, model: 'Schoeps MK4', aim: 0 },
    ],
  });
  const seating = _hearingSeating(session);
  const hall = { volume: 15000, rt60: 2 };
  const cut = s => s.problem ? s : { target: s.target.title, orchestra: s.target.orchestra, list: s.list.map(e => [e.abbr, Math.round(e.db * 10) / 10, e.target]) };
  const spill = id => spillOf(session, id, seating);
  const mainMic = session.mics.find(m => m.id === 'main');
  const ob = cut(spill('ob')), fig8 = cut(spill('ob8'));

  // The seating at once against each player's own 3D path (capsulePath), for a capsule turned,
  // tilted and standing right over a player.
  const paths = [{ x: 3, z: 18, height: 7, aim: 37, tilt: 20 }, { x: 1, z: 20, height: 1.2 / 0.3048 + 0.2, aim: -120, tilt: -10 }].map(at => {
    const m = Object.assign({ id: 'q', pattern: 'supercardioid' }, at), p = micPatternOf(m.pattern);
    const want = new Float64Array(seating.parts.size);
    session.instruments.forEach((pl, i) => {
      const src = sourceOf(pl), path = capsulePath(m, src.x, src.z, src.y);
      const g = Math.max(Math.abs(patternGain(p, path.off)), NULL_FLOOR), r = Math.max(path.r, 0.1);
      want[seating.partIndex[i]] += seating.w[i] * g * g / (r * r);
    });
    const got = _directLevels(m, p, seating);
    return Math.max(...Array.from(want, (v, j) => Math.abs(got[j] - v) / v));
  });
  assert.ok(paths.every(e => e < 1e-9), 'the levels follow the players\' 3D paths: ' + paths);

  assert.equal(ob.target, 'oboe');
  assert.deepEqual(ob.list.filter(e => e[2]), [['Ob', 0, true]], 'the target, at 0 dB');
  assert.deepEqual(cut(spill('byModel')), ob, 'a pattern from the catalogue model hears as the same pattern typed');
  const tp = ob.list.find(e => e[0] === 'Tp');
  // Trumpets 9 dB more power than oboes at ff (104 against 95 dB), twice as far: a cardioid on axis both ways.
  assert.ok(tp[1] > -6 && tp[1] < 6, 'the trumpets are heard near the oboes: ' + tp[1]);
  assert.match(spillSentence(spill('ob')), /^Tp [+−±]\d+ dB (under|over) Ob: the oboe spot hears the trumpets /);
  const louder = spillOf(Object.assign({}, session, { balance: { brass: -10 } }), 'ob').list.find(e => e.abbr === 'Tp').db;
  near(louder, tp[1] - 10, 0.05, 'a section turned down by hand is heard that much lower');
  // A figure-8 hears the violins behind it as loud as from the front; the cardioid hears them less.
  const vln = s => s.list.find(e => e[0] === 'Vln')[1];
  assert.ok(vln(fig8) > vln(ob) + 6, 'the cardioid rejects the violins behind it');
  assert.equal(cut(spill('near')).target, 'trumpet', 'a spot that names nothing plays to the part of its nearest chair');
  assert.match(spill('lost').problem, /“Spot 4” names no section and no player sits within 12 ft of it/);
  assert.match(spill('bare').problem, /“Spot 5” has no polar pattern/);
  const main = cut(spill('main'));
  assert.equal(main.orchestra, true);
  assert.ok(main.list.every(e => e[1] <= 0 && !e[2]), 'every part is at or below the whole orchestra');

  // A cardioid 1.4 Dc in front of the orchestra's centre: 20·log10(1.73/1.4) = +1.8 dB.
  const c = acousticCentre(seating), dc = criticalDistance(15000, 2, ORCHESTRA_Q) / 0.3048;
  const far = mainsAgainstHall({ id: 'f', x: c.x, z: c.z - 1.4 * dc, height: c.y, pattern: 'cardioid', aim: 0 }, hall, seating);
  near(far.ratio, 1.4, 1e-6, 'the distance as a multiple of Dc');
  assert.equal(far.sentence, 'the orchestra is heard +2 dB over the hall, at 1.4 × the critical distance');
  const mains = mainsAgainstHall(mainMic, hall, seating);
  assert.ok(mains.ratio > 0 && /^the orchestra is heard ([+]\d+ dB over|\d+ dB under|as loud as) the hall, at \d+\.\d × the critical distance$/.test(mains.sentence), mains.sentence);
  assert.match(mainsAgainstHall(mainMic, null, seating).problem, /No room is set/);
  assert.ok(c.z > 20, 'the trumpets pull the acoustic centre upstage: ' + c.z);
});

// Sound power levels, dB re 1 pW, at pp and ff as the sources print them:
//   J. Meyer, "Acoustics and the Performance of Music", 5th ed., Springer 2009, chapter 3: rapid
//   scales played pp and ff, each instrument's section on its dynamics;
//   S. Weinzierl et al., "Sound power and timbre as cues for the dynamic strength of orchestral
//   instruments", JASA 144, 1347 (2018), Table I: the softest single note (pp) and the loudest (ff).
const PUBLISHED = [
  // [instrument, where, pp, ff]
  ['horn', 'Meyer §3.1.1.2', 86, 107], ['trumpet', 'Meyer §3.1.2.2', 89, 104], ['trombone', 'Meyer §3.1.3.2', 89, 105],
  ['tuba', 'Meyer §3.1.4.2', 93, 108], ['flute', 'Meyer §3.2.1.2', 82, 94], ['oboe', 'Meyer §3.2.2.2', 83, 95],
  ['englishhorn', 'Meyer §3.2.2.4', 79, 94], ['clarinet', 'Meyer §3.2.3.2', 77, 97], ['bassoon', 'Meyer §3.2.4.2', 81, 96],
  ['contrabassoon', 'Meyer §3.2.4.6', 86, 96], ['violin', 'Meyer §3.3.1.2', 74, 94], ['viola', 'Meyer §3.3.2.2', 73, 91],
  ['cello', 'Meyer §3.3.3.2', 74, 96], ['bass', 'Meyer §3.3.4.2', 79, 96],
  ['timpani', 'Weinzierl', 58, 108], ['harp', 'Weinzierl', 54, 91],
];
// The instruments neither source gives, and the neighbour whose figures they take.
const NEIGHBOURS = [
  ['piccolo', 'flute'], ['saxophone', 'clarinet'], ['bassdrum', 'timpani'], ['snare', 'timpani'], ['cymbals', 'timpani'],
  ['triangle', 'timpani'], ['piano', 'harp'], ['celesta', 'harp'], ['chorus', 'clarinet'], ['voice', 'clarinet'],
];

test('sound power: the published figures at pp and ff, mf between them, named neighbours, and the part each player plays', () => {
  // [label, section, the part it plays, its level at ff, dB]
  const players = [
    ['Vln I', 'strings', 'violin', 94], ['Desk 3', 'strings', 'section:strings', 94], ['Bass', 'strings', 'bass', 96],
    ['Bass Clar', 'woodwind', 'clarinet', 97], ['Alto Sax', 'woodwind', 'saxophone', 97], ['E Horn', 'woodwind', 'englishhorn', 94],
    ['CBn', 'woodwind', 'contrabassoon', 96], ['Hn 6', 'brass', 'horn', 107], ['Bass Tb', 'brass', 'trombone', 105],
    // Percussion named only by its section takes the middle of the table (the oboe's), not a drum's.
    ['Timp', 'percussion', 'timpani', 108], ['Perc', 'percussion', 'section:percussion', 95],
    ['Organ', 'keyboard', 'section:keyboard', 91],
    // A chorus of the user's own sings whatever its players are called; a singer is named by the voice.
    ['S', 'chorus', 'chorus', 97], ['Bass', 'chorus', 'chorus', 97], ['Soprano', 'strings', 'voice', 97], ['Choir', 'strings', 'chorus', 97],
    ['Synth', 'band', 'section:band', 95],
  ];
  const sections = [CHORUS, { key: 'band', label: 'Band', color: '#88aacc' }];
  const entry = k => INSTRUMENT_POWER.find(e => e.key === k);
  const level = s => Math.round((10 * Math.log10(s.w[0]) + 120) * 100) / 100;
  PUBLISHED.forEach(([k, src, pp, ff]) => {
    const e = entry(k);
    assert.deepEqual([e.src, soundPowerLevel(e, 'pp'), soundPowerLevel(e, 'ff')], [src, pp, ff], k + ': the source\'s figures');
    near(soundPowerLevel(e, 'mf'), pp + 0.6 * (ff - pp), 1e-9, k + ': mf three fifths of the way from pp to ff');
  });
  NEIGHBOURS.forEach(([k, as]) => assert.deepEqual([k, entry(k).as, soundPowerLevel(entry(k), 'ff')], [k, as, PUBLISHED.find(p => p[0] === as)[3]],
    k + ' takes ' + as + '\'s figures'));
  // Every instrument of the table is one of these rows.
  assert.deepEqual(INSTRUMENT_POWER.map(e => e.key).sort(), PUBLISHED.map(p => p[0]).concat(NEIGHBOURS.map(n => n[0])).sort(),
    'every instrument is published or named a neighbour');
  players.forEach(([label, section, part, db]) => {
    const s = _hearingSeating(sessionOf({ instruments: [{ id: 'p', label, section, x: 0, z: 10 }], sections, dynamic: 'ff' }));
    assert.deepEqual([s.part[0], level(s)], [part, db], label + ' in ' + section);
  });
  // A session that names no dynamic plays at the default; a dynamic that is not one of the three reads as it.
  const violin = { id: 'v', label: 'Vln I', section: 'strings', x: 0, z: 10 };
  assert.equal(level(_hearingSeating(sessionOf({ instruments: [violin] }))), 94, 'a session without a dynamic plays at ff');
  assert.deepEqual([DEFAULT_DYNAMIC, _sanitizeDynamic('fff'), _sanitizeDynamic('mf'), _sanitizeDynamic(undefined)], ['ff', 'ff', 'mf', 'ff']);
  // A whole seating: the same players sound 20 dB softer at pp when every one of them is a violin.
  const violins = Array.from({ length: 16 }, (_, i) => ({ id: 'v' + i, label: 'Vln I', section: 'strings', x: i, z: 10 }));
  ['pp', 'mf', 'ff'].forEach((d, i) => {
    const s = _hearingSeating(sessionOf({ instruments: violins, dynamic: d }));
    near(10 * Math.log10(s.w.reduce((a, b) => a + b, 0)) + 120, [74, 86, 94][i] + 10 * Math.log10(16), 1e-6, 'sixteen violins at ' + d);
  });
});

test('a full orchestra with chorus at ff: spots over their sections, the acoustic centre among the players, the hall pair at its floor', () => {
  const session = fullOrchestra();
  const players = session.instruments;
  // [spot (name, the chairs it hangs over: the label's first `n` in seating order, its front desk
  // or first chair; height ft; pattern), the part it plays to, the neighbours it may name]
  // The string spots hang about 3 ft above their instruments, the woodwind spots (solo spots, 5.5 ft:
  // about 0.5 m above the instrument) closer: the model spreads every player's sound evenly all
  // round, and ten horns at ff, four feet behind the clarinets, outweigh a woodwind a few feet off.
  const spots = [
    ['Vln 1', 'Vln I', 2, 7, 'cardioid', 'violin', ['violas', 'cellos', 'horns']],
    ['Vln 2', 'Vln II', 2, 7, 'cardioid', 'violin', ['violas', 'cellos', 'horns']],
    ['Viola', 'Vla', 2, 7, 'cardioid', 'viola', ['violins', 'cellos', 'horns']],
    ['Cello', 'Vc', 2, 7, 'cardioid', 'cello', ['violas', 'violins', 'double basses', 'horns']],
    ['Db', 'Db', 2, 7, 'cardioid', 'double bass', ['cellos', 'violas', 'horns', 'tubas']],
    ['Flute', 'Fl 1', 1, 5.5, 'hypercardioid', 'flute', ['horns', 'clarinets', 'oboes', 'piccolos']],
    ['Oboe', 'Ob 1', 1, 5.5, 'hypercardioid', 'oboe', ['horns', 'trumpets', 'flutes', 'bassoons']],
    ['Clarinet', 'Cl 1', 1, 5.5, 'hypercardioid', 'clarinet', ['horns', 'flutes', 'bassoons']],
    ['Bassoon', 'Bn 1', 1, 5.5, 'hypercardioid', 'bassoon', ['horns', 'trumpets', 'clarinets', 'oboes']],
  ];
  const room = { volume: 18780, rt60: 2 };
  const s = _hearingSeating(session);
  assert.equal(players.length, 89 + 6 + 5 + 100, '16-14-12-10-8 strings, ten horns and a chorus of a hundred');
  // Over the middle of the chairs named, pointing straight down.
  const over = (name, label, n, height, pattern) => {
    const ps = players.filter(p => p.label === label).slice(0, n);
    return { id: name, name, height, pattern, tilt: 90, x: ps.reduce((a, p) => a + p.x, 0) / ps.length, z: ps.reduce((a, p) => a + p.z, 0) / ps.length };
  };
  spots.forEach(([name, label, k, h, pattern, target, plausible]) => {
    const sp = _spillOfMic(over(name, label, k, h, pattern), s), n = loudestNeighbour(sp);
    const heard = { target: sp.target.title, loudest: sp.list[0].target, neighbour: n.many, db: Math.round(n.db * 10) / 10 };
    assert.equal(heard.target, target, name);
    assert.ok(heard.loudest && heard.db < 0, name + ' hears its own section loudest: ' + JSON.stringify(heard));
    assert.ok(plausible.includes(heard.neighbour), name + '\'s loudest neighbour is one beside it: ' + heard.neighbour);
  });
  // The centre stands among the players, not beyond them.
  const xs = players.map(p => p.x), zs = players.map(p => p.z), c = acousticCentre(s);
  const [x0, x1, z0, z1] = [Math.min(...xs), Math.max(...xs), Math.min(...zs), Math.max(...zs)];
  assert.ok(c.x > x0 + 10 && c.x < x1 - 10 && c.z > z0 + 10 && c.z < z1 - 5, 'centre ' + JSON.stringify(c));
  // A hall pair: cardioids 30 ft into the audience, facing the rear of the hall. Both sides read
  // their rejection floor, apart only by their distances to the centre (an ideal null gave −52
  // and −44 dB).
  const floor = 20 * Math.log10(distanceFactor('cardioid') * NULL_FLOOR * criticalDistance(room.volume, room.rt60, ORCHESTRA_Q));
  const hall = [-1, 1].map(side => ({ id: 'h' + side, name: 'Hall', x: side * 12, z: -30, height: 14, aim: side * 150, pattern: 'cardioid' }));
  const dbs = hall.map(m => directToReverberant(m, c.x, c.z, c.y, room).db);
  hall.forEach((m, i) => near(dbs[i], floor - 20 * Math.log10(capsulePath(m, c.x, c.z, c.y).r), 1e-6, 'the hall pair at its floor'));
  assert.ok(Math.abs(dbs[0] - dbs[1]) < 1, 'the two sides: ' + dbs);
});
