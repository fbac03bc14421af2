// What every microphone hears: the critical distance of published halls, the patterns' distance
// factors and nulls, direct to reverberant on the 3D path, the spill of a spot and its target,
// and a clear sentence in place of figures for every input the model cannot use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DOOR_HEIGHT_FT, NULL_FLOOR, ORCHESTRA_Q, _directLevels, hearingSeating, spillOfMic,
  acousticCentre, criticalDistance, directToReverberant, distanceFactor, hearingTable, isOffstage, offstageSaid, loudestNeighbour, mainsAgainstHall, nullAngle,
  playersDr, spillOf, spillSentence,
} from '../../page/js/model/hearing.js';
import { DEFAULT_DYNAMIC, DIRECTIVITY, INSTRUMENT_POWER, POWER_KINDS, SOURCE_KINDS, _DIR_TABLES, sanitizeDynamic, soundPowerLevel } from '../../page/js/model/instruments.js';
import { hasOwn } from '../../page/js/model/values.js';
import { aimToward, capsulePath, sourceOf } from '../../page/js/model/paths.js';
import { MIC_PATTERNS, micPatternOf, patternGain } from '../../page/js/model/patterns.js';
import { readSessionRecord } from '../../page/js/model/session-record.js';
import { fitNullToNeighbour } from '../../page/js/model/hearing-fit.js';
import { CHORUS, CHURCH, CONCERTGEBOUW, SOLOISTS, mahler2 } from './sessions.mjs';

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

// How a player radiates toward a direction `to` (a unit vector [x, y, z]), worked out here from
// the families' gains by angle: its main direction turned with the way it faces (its own facing,
// else strings, woodwinds and brass toward the podium at z 2.5 ft), the gain at the angle between
// them, as power against the mean over the sphere (summed here in a thousand rings).
function radiated(pl, family, to) {
  const d = DIRECTIVITY[family];
  const f = typeof pl.facing === 'number' ? pl.facing * Math.PI / 180
    : ['strings', 'woodwind', 'brass'].includes(pl.section) ? Math.atan2(pl.x, pl.z - 2.5) : 0;
  const front = [-Math.sin(f), 0, -Math.cos(f)], right = [-Math.cos(f), 0, Math.sin(f)];
  const az = d.az * Math.PI / 180, up = d.up * Math.PI / 180;
  const main = [0, 1, 2].map(k => Math.cos(up) * (Math.cos(az) * front[k] + Math.sin(az) * right[k]) + (k === 1 ? Math.sin(up) : 0));
  const gain = deg => { const t = deg / 45, k = Math.min(3, Math.floor(t)); return d.gains[k] + (d.gains[k + 1] - d.gains[k]) * (t - k); };
  let mean = 0;
  for (let i = 0; i < 1000; i++) {
    const th = (i + 0.5) * Math.PI / 1000;
    mean += Math.pow(10, gain(th * 180 / Math.PI) / 10) * Math.sin(th) * Math.PI / 2000;
  }
  const cos = Math.max(-1, Math.min(1, main[0] * to[0] + main[1] * to[1] + main[2] * to[2]));
  return Math.pow(10, gain(Math.acos(cos) * 180 / Math.PI) / 10) / mean;
}
const familyOf = label => ({ Ob: 'wind', Tp: 'bell', Vln: 'violin' })[label.split(' ')[0]];

test('spill: a spot hears its target at 0 dB and its neighbours below; the mains hear the orchestra', () => {
  // Two oboes and two trumpets in a line; a cardioid between them aimed at the oboes.
  const session = readSessionRecord({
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
  const seating = hearingSeating(session);
  const hall = { volume: 15000, rt60: 2 };
  const cut = s => s.problem ? s : { target: s.target.title, orchestra: s.target.orchestra, list: s.list.map(e => [e.abbr, Math.round(e.db * 10) / 10, e.target]) };
  const spill = id => spillOf(session, id, seating);
  const mainMic = session.mics.find(m => m.id === 'main');
  const ob = cut(spill('ob')), fig8 = cut(spill('ob8'));

  // The seating at once against each player's own 3D path (capsulePath) and its directivity toward
  // the capsule, for a capsule turned, tilted and standing right over a player.
  const paths = [{ x: 3, z: 18, height: 7, aim: 37, tilt: 20 }, { x: 1, z: 20, height: 1.2 / 0.3048 + 0.2, aim: -120, tilt: -10 }].map(at => {
    const m = Object.assign({ id: 'q', pattern: 'supercardioid' }, at), p = micPatternOf(m.pattern);
    const want = new Float64Array(seating.parts.size);
    session.instruments.forEach((pl, i) => {
      const src = sourceOf(pl), path = capsulePath(m, src.x, src.z, src.y);
      const g = Math.max(Math.abs(patternGain(p, path.off)), NULL_FLOOR), r = Math.max(path.r, 0.1);
      const toMic = [-path.dir[0], -path.dir[1], -path.dir[2]];
      want[seating.partIndex[i]] += seating.w[i] * g * g / (r * r) * radiated(pl, familyOf(pl.label), toMic);
    });
    const got = _directLevels(m, p, seating);
    return Math.max(...Array.from(want, (v, j) => Math.abs(got[j] - v) / v));
  });
  assert.ok(paths.every(e => e < 1e-3), 'the levels follow the players\' 3D paths and how they radiate: ' + paths);

  assert.equal(ob.target, 'oboe');
  assert.deepEqual(ob.list.filter(e => e[2]), [['Ob', 0, true]], 'the target, at 0 dB');
  assert.deepEqual(cut(spill('byModel')), ob, 'a pattern from the catalogue model hears as the same pattern typed');
  const tp = ob.list.find(e => e[0] === 'Tp');
  // Trumpets 9 dB more power than oboes at ff (104 against 95 dB), twice as far (−6 dB), a cardioid
  // on axis both ways; the trumpets' bells point at the spot (their family's gain there some 7 dB
  // over radiating alike all round), the oboes radiate up to it a little less than forward.
  assert.ok(tp[1] > 4 && tp[1] < 10, 'the trumpets are heard over the oboes: ' + tp[1]);
  assert.match(spillSentence(spill('ob')), /^Tp [+−±]\d+ dB (under|over) Ob: the oboe spot hears the trumpets /);
  const louder = spillOf(Object.assign({}, session, { balance: { brass: -10 } }), 'ob').list.find(e => e.abbr === 'Tp').db;
  near(louder, tp[1] - 10, 0.05, 'a section turned down by hand is heard that much lower');
  // A figure-8 hears the violins behind it as loud as from the front; the cardioid hears them less.
  const vln = s => s.list.find(e => e[0] === 'Vln')[1];
  assert.ok(vln(fig8) > vln(ob) + 6, 'the cardioid rejects the violins behind it');
  // Of two equally near chairs the last: its own player, its label the only one of its part.
  assert.equal(cut(spill('near')).target, 'Tp 2', 'a spot that names nothing plays to the players of its nearest chair');
  assert.match(spill('lost').problem, /“Spot 4” names no section and no player sits within 12 ft of it/);
  assert.match(spill('bare').problem, /“Spot 5” has no polar pattern/);
  const main = cut(spill('main'));
  assert.equal(main.orchestra, true);
  assert.ok(main.list.every(e => e[1] <= 0 && !e[2]), 'every part is at or below the whole orchestra');

  // A cardioid 1.4 Dc in front of the orchestra's centre. One source there, radiating alike all
  // round, would read 20·log10(1.73/1.4) = +1.8 dB; the mains read as the spots do, the sum over
  // the players, each at its own distance and directivity: the violin in front, the bells toward
  // the podium, read more.
  const c = acousticCentre(seating), dc = criticalDistance(15000, 2, ORCHESTRA_Q) / 0.3048;
  const farMic = { id: 'f', name: 'Main far', x: c.x, z: c.z - 1.4 * dc, height: c.y, pattern: 'cardioid', aim: 0 };
  const far = mainsAgainstHall(farMic, hall, seating);
  near(far.ratio, 1.4, 1e-6, 'the distance as a multiple of Dc');
  near(far.db, hearingTable(Object.assign({}, session, { room: hall }), [farMic])[0].dr, 1e-9, 'the table\'s row reads the same figure');
  assert.ok(far.db > 1.8 + 1, 'the sum over the players reads more than one source at their centre: ' + far.db);
  assert.match(far.sentence, /^the orchestra is heard \+\d+ dB over the hall, at 1\.4 × the critical distance$/);
  const mains = mainsAgainstHall(mainMic, hall, seating);
  assert.ok(mains.ratio > 0 && /^the orchestra is heard ([+]\d+ dB over|\d+ dB under|as loud as) the hall, at \d+\.\d × the critical distance$/.test(mains.sentence), mains.sentence);
  assert.match(mainsAgainstHall(mainMic, null, seating).problem, /No room is set/);
  assert.ok(c.z > 20, 'the trumpets pull the acoustic centre upstage: ' + c.z);
});

// Sound power levels, dB re 1 pW, at pp and ff, as the sources give them. Meyer's levels of
// playing (rapid scales, J. Meyer, "Acoustics and the Performance of Music", 5th ed., 2009, ch. 3,
// the instrument's section), as a public transcription of the chapter gives them:
const MEYER_SCALES = [
  // [instrument, section, pp, ff]
  ['horn', '§3.1.1.2', 86, 107], ['trumpet', '§3.1.2.2', 89, 104], ['trombone', '§3.1.3.2', 89, 105], ['tuba', '§3.1.4.2', 93, 108],
  ['flute', '§3.2.1.2', 82, 94], ['oboe', '§3.2.2.2', 83, 95], ['clarinet', '§3.2.3.2', 77, 97], ['bassoon', '§3.2.4.2', 81, 96],
  ['contrabassoon', '§3.2.4.6', 86, 96], ['violin', '§3.3.1.2', 74, 94], ['viola', '§3.3.2.2', 73, 91], ['cello', '§3.3.3.2', 74, 96],
  ['bass', '§3.3.4.2', 79, 96], ['piano', '§3.4.2', 88, 104],
];
// The rows for which no level of playing is published, as the research notes cite them (the
// converted extremes of S. Weinzierl et al., JASA 144, 1347 (2018), Table I, and the estimates with
// their reasoning), by the label a player is given on the stage: the figure the model plays each
// at must be within 3 dB of its row at pp and ff, and mf between them. A chorus is so many
// singers: forty at ff are 88 + 10·log10 40 = 104 dB.
const CITED = [
  // [label, section, pp, ff, players]
  ['Timp 1', 'percussion', 78, 103], ['Timp 2', 'percussion', 78, 103], ['Harp 1', 'harp', 72, 86], ['Harp', 'harp', 72, 86],
  ['Organ', 'keyboard', 72, 115], ['Positive', 'keyboard', 70, 92], ['Piano', 'keyboard', 88, 104], ['Grand piano', 'keyboard', 88, 104],
  ['Tri', 'percussion', 58, 80], ['Triangle', 'percussion', 58, 80], ['Soprano', 'soloists', 70, 100], ['Alto', 'soloists', 68, 96],
  ['Mezzo', 'soloists', 68, 96], ['Tenor', 'soloists', 70, 100], ['Baritone', 'soloists', 68, 97],
  ['S', 'chorus', 65, 88], ['Chorus', 'strings', 65, 88], ['B', 'chorus', 65 + 10 * Math.log10(40), 88 + 10 * Math.log10(40), 40],
];
const SECTIONS = [CHORUS, SOLOISTS, { key: 'band', label: 'Band', color: '#88aacc' }];
// The level (dB re 1 pW) a seating plays at, all its players together.
const levelOf = s => 10 * Math.log10(s.w.reduce((a, b) => a + b, 0)) + 120;
const seatedAs = (label, section, dynamic, n = 1) => hearingSeating(readSessionRecord({
  instruments: Array.from({ length: n }, (_, i) => ({ id: 'p' + i, label, section, x: i * 3, z: 10 })), sections: SECTIONS, dynamic }));

test('sound power: one kind of figure, each row cited; the rows without a published level within 3 dB of theirs', () => {
  const entry = k => INSTRUMENT_POWER.find(e => e.key === k);
  MEYER_SCALES.forEach(([k, sec, pp, ff]) => assert.deepEqual([entry(k).kind, entry(k).src, [...entry(k).lw]], ['scales', 'Meyer 2009, ' + sec, [pp, ff]], k));
  for (const e of INSTRUMENT_POWER) {
    // Every other row says how it was brought to a level of playing, or why it is estimated.
    if (e.kind !== 'scales') assert.ok(['converted', 'estimate'].includes(e.kind) && e.why.length > 20, e.key + ' says its kind and why');
    // And the kind of figure its source gives: a level of playing is a power of scales, or a
    // pressure level marked as read unconverted; a conversion from pressure states its arithmetic.
    assert.ok(POWER_KINDS.includes(e.kind) && hasOwn(SOURCE_KINDS, e.from), e.key + ' names its kind and its source\'s');
    if (e.kind === 'scales') assert.ok(e.from === 'scales' || (e.from === 'pressure' && /pressure level/.test(e.why) && /marked/.test(e.why)), e.key);
    if (e.kind === 'converted') assert.equal(e.from, 'notes', e.key);
    if (e.from === 'pressureAt') assert.match(e.why, /at (1|3) m|Lw = Lp/, e.key + ' states its conversion');
    assert.ok(e.lw[0] < e.lw[1] && e.size.length === 2 && DIRECTIVITY[e.radiates], e.key);
    // Each of its words names it, alone as a player's label (no earlier row claims the word).
    for (const w of e.words) assert.equal(seatedAs(w, e.section || 'soloists').part[0], e.key, e.key + ': “' + w + '”');
  }
  for (const [label, section, pp, ff, n] of CITED) {
    const at = d => levelOf(seatedAs(label, section, d, n));
    near(at('pp'), pp, 3, label + ' at pp');
    near(at('ff'), ff, 3, label + ' at ff');
    near(at('mf'), at('pp') + 0.6 * (at('ff') - at('pp')), 1e-9, label + ': mf three fifths of the way from pp to ff');
  }
  // The families' directivity indices, against J. Meyer's statistical directivity factors at
  // upper frequencies (ASA 1996, 3pAA1): strings about 2–3 (3–4.8 dB), woodwinds a little lower,
  // brass above 4 (6 dB); a voice 3–5 dB forward, drums and bars nearly alike all round.
  const di = f => _DIR_TABLES[f].di;
  assert.ok(di('violin') >= 3 && di('violin') <= 4.8 && di('lowstring') >= 2.5 && di('lowstring') <= 4.8, 'strings');
  assert.ok(di('wind') < di('violin') && di('wind') >= 2, 'woodwinds a little lower');
  assert.ok(['bell', 'tuba', 'horn'].every(f => di(f) > 6), 'brass above 6 dB');
  assert.ok(di('voice') >= 2.5 && di('voice') <= 5 && di('drum') < 2 && Math.abs(di('omni')) < 1e-3, 'voice, drums');
});

test('the part each player plays: its label\'s instrument past an "Offstage", else its section\'s', () => {
  const players = [
    // [label, section, the part it plays, its part's numbers, its level at ff, dB]
    ['Vln I', 'strings', 'violin', '1', 94], ['Vln II', 'strings', 'violin', '2', 94], ['2nd Vln', 'strings', 'violin', '2', 94],
    ['Vln I desk 3', 'strings', 'violin', '1.3', 94], ['Desk 3', 'strings', 'section:strings', '3', 94], ['Bass', 'strings', 'bass', '', 96],
    ['Violone', 'strings', 'violone', '', 91], ['Viola da gamba', 'strings', 'gamba', '', 88], ['Theorbo', 'strings', 'theorbo', '', 84],
    ['Bass Clar', 'woodwind', 'bassclarinet', '', 96], ['Alto Sax', 'woodwind', 'saxophone', '', 102], ['E Horn', 'woodwind', 'englishhorn', '', 95],
    ['Recorder', 'woodwind', 'recorder', '', 86], ['CBn', 'woodwind', 'contrabassoon', '', 96], ['Hn 6', 'brass', 'horn', '6', 107],
    ['Bass Tb', 'brass', 'trombone', '', 105], ['Nat Tp 2', 'brass', 'naturaltrumpet', '2', 102],
    ['Offstage Hn 3', 'brass', 'off:horn', '3', 107], ['Off-stage Tp', 'brass', 'off:trumpet', '', 104],
    // Percussion named only by its section plays at the snare drum's, the middle of the drums and cymbals.
    ['Timp', 'percussion', 'timpani', '', 103], ['Perc', 'percussion', 'section:percussion', '', 103], ['Glock', 'percussion', 'glockenspiel', '', 92],
    ['Organ', 'keyboard', 'organ', '', 115], ['Hpsd', 'keyboard', 'harpsichord', '', 88], ['Keys', 'keyboard', 'section:keyboard', '', 104],
    // A chorus of the user's own sings whatever its players are called; a soloist is named by the voice.
    ['S', 'chorus', 'chorus', '', 88], ['Bass', 'chorus', 'chorus', '', 88], ['Soprano', 'strings', 'soprano', '', 100],
    ['Solo Tenor', 'soloists', 'tenor', '', 100], ['Choir', 'strings', 'chorus', '', 88], ['Synth', 'band', 'section:band', '', 96],
    // The parts and scores of German, Italian, French, Spanish and Dutch orchestras: each its own
    // instrument; "Pos" a trombone, and among the keyboards a positive organ, never the grand organ.
    ['Kl 2', 'woodwind', 'clarinet', '2', 97], ['Klar', 'woodwind', 'clarinet', '', 97], ['Fg 1', 'woodwind', 'bassoon', '1', 96],
    ['Fag', 'woodwind', 'bassoon', '', 96], ['Oba', 'woodwind', 'oboe', '', 95], ['Ob d\'am', 'woodwind', 'oboe', '', 95],
    ['Pk', 'percussion', 'timpani', '', 103], ['Pk (off)', 'percussion', 'timpani', '', 103], ['Pos 3', 'brass', 'trombone', '3', 105],
    ['Tr 1', 'brass', 'trumpet', '1', 104], ['Tromba 2', 'brass', 'trumpet', '2', 104], ['Cemb', 'keyboard', 'harpsichord', '', 88],
    ['Org pos', 'keyboard', 'positive', '', 92], ['Positiv', 'keyboard', 'positive', '', 92], ['Continuo org', 'keyboard', 'positive', '', 92],
    ['Pos', 'keyboard', 'positive', '', 92], ['Fagott', 'woodwind', 'bassoon', '', 96], ['Hörner', 'brass', 'horn', '', 107],
  ];
  players.forEach(([label, section, part, qual, db]) => {
    const s = seatedAs(label, section, 'ff');
    assert.deepEqual([s.part[0], s.qual[0], Math.round(levelOf(s) * 100) / 100], [part, qual, db], label + ' in ' + section);
  });
  // A session that names no dynamic plays at the default; a dynamic that is not one of the three reads as it.
  assert.equal(levelOf(seatedAs('Vln I', 'strings')), 94, 'a session without a dynamic plays at ff');
  assert.deepEqual([DEFAULT_DYNAMIC, sanitizeDynamic('fff'), sanitizeDynamic('mf'), sanitizeDynamic(undefined)], ['ff', 'ff', 'mf', 'ff']);
  // Sixteen violins together, 20 dB softer at pp.
  ['pp', 'mf', 'ff'].forEach((d, i) => near(levelOf(seatedAs('Vln I', 'strings', d, 16)), [74, 86, 94][i] + 10 * Math.log10(16), 1e-6, 'sixteen violins at ' + d));
  assert.equal(soundPowerLevel(INSTRUMENT_POWER[0], 'mf'), 74 + 0.6 * 20);
});

// A neighbour within half a dB of a spot's own players is said to the tenth, on the side it is:
// −0.12 dB is not "±0 dB over … louder".
test('a spot\'s loudest neighbour within half a dB is said to the tenth, on its side', () => {
  const spill = db => ({ target: { title: 'chorus', orchestra: false }, list: [{ target: true, abbr: 'Chor', many: 'chorus' }, { target: false, abbr: 'Tb', many: 'trombones', db }] });
  const rows = [
    [-0.12, 'Tb −0.1 dB under Chor: the chorus spot hears the trombones almost as loud as the chorus'],
    [0.3, 'Tb +0.3 dB over Chor: the chorus spot hears the trombones louder than the chorus'],
    [0.01, 'Tb ±0 dB beside Chor: the chorus spot hears the trombones as loud as the chorus'],
    [-0.6, 'Tb −1 dB under Chor: the chorus spot hears the trombones almost as loud as the chorus'],
  ];
  for (const [db, said] of rows) assert.equal(spillSentence(spill(db)), said, String(db));
});

test('a chair left on the stage whose label says offstage, or that stands past the stage\'s edge, is said so', () => {
  const stage = { w: 66, d: 46 };
  const rows = [
    // [chair, what is said of it]
    [{ label: 'Pk (off)', x: 0, z: 20 }, /label says offstage/], [{ label: 'Tp fuori scena', x: 0, z: 20 }, /label says offstage/],
    [{ label: 'Hn hinter der Bühne', x: 0, z: 20 }, /label says offstage/], [{ label: 'Tp 1', x: -40, z: 20 }, /beyond the stage’s edge/],
    [{ label: 'Tp 1', x: 0, z: 50 }, /beyond the stage’s edge/], [{ label: 'Soprano', x: 0, z: -3 }, null],
    [{ label: 'Pk (off)', x: -40, z: 20, offstage: true }, null], [{ label: 'Offstage Tp', x: -40, z: 20 }, null], [{ label: 'Tp 1', x: 0, z: 20 }, null],
  ];
  for (const [chair, said] of rows) {
    const got = offstageSaid(chair, stage);
    if (said) assert.match(got, said, chair.label); else assert.equal(got, '', chair.label);
  }
  // The chair's label offers the box; ticked, the player is offstage and heard through the door.
  assert.deepEqual(['Pk (off)', 'Offstage Tp'].map(l => isOffstage({ label: l })), [false, true]);
});

// Mahler's Second in the Concertgebouw (tests/model/sessions.mjs: mahler2), its spots hung as an
// engineer hangs them: over the front desk or the first chair, straight down (the strings 3 ft
// above their instruments, the woodwinds' solo spots 1.6 ft, hypercardioids), or in front of the
// player and aimed at it (harps, organ, soloists, chorus). Each row: the spot, the players it
// hangs over (a label, or a test of the chair) and how many of them, its height (ft), pattern and
// how far toward the hall it hangs (0: straight down), the players it must play to (their label,
// or its title, and how many), the neighbours it may hear loudest after its own players, and
// those it may hear louder than its own players, with at most how many dB over them at pp, mf and
// ff, and why an engineer accepts it.
const label = l => p => p.label === l;
const MAHLER_SPOTS = [
  { name: 'Vln 1', over: label('Vln I'), n: 2, h: 7, pattern: 'cardioid', plays: ['Vln I', 16], beside: ['Vln II', 'Tp', 'Tb'] },
  { name: 'Vln 2', over: label('Vln II'), n: 2, h: 7, pattern: 'cardioid', plays: ['Vln II', 14], beside: ['Vln I', 'Tp', 'Tb', 'Fl'] },
  { name: 'Viola', over: label('Vla'), n: 2, h: 7, pattern: 'cardioid', plays: ['viola', 12], beside: ['Vc', 'Tb', 'Ob'],
    louder: { Tp: [3, 1.5, 0] }, why: 'the trumpets\' bells face the podium over the violas, and a trumpet\'s pp (89 dB) is 16 dB over a viola\'s' },
  { name: 'Cello', over: label('Vc'), n: 2, h: 7, pattern: 'cardioid', plays: ['cello', 10], beside: ['Tb', 'Db', 'Vla'],
    louder: { Tp: [0.5, -1, -1] }, why: 'at pp the trumpets, their bells toward the podium, as loud as the front desk of cellos' },
  { name: 'Db', over: label('Db'), n: 2, h: 7, pattern: 'cardioid', plays: ['double bass', 8], beside: ['Vc', 'Tp', 'Tb'] },
  { name: 'Flute', over: label('Fl 1'), n: 1, h: 5.5, pattern: 'hypercardioid', plays: ['flute', 2], beside: ['Picc', 'Cl', 'Hn', 'Tp'] },
  { name: 'Oboe', over: label('Ob 1'), n: 1, h: 5.5, pattern: 'hypercardioid', plays: ['oboe', 2], beside: ['Tp', 'Tb', 'Bn'] },
  { name: 'Clarinet', over: label('Cl 1'), n: 1, h: 5.5, pattern: 'hypercardioid', plays: ['clarinet', 2], beside: ['Hn', 'Picc', 'Fl'] },
  { name: 'Bassoon', over: label('Bn 1'), n: 1, h: 5.5, pattern: 'hypercardioid', plays: ['bassoon', 2], beside: ['Tb', 'Ob', 'BCl'],
    louder: { Tp: [2, 2, 2] }, why: 'the first trumpet\'s bell is 4½ ft behind the first bassoon and points at it' },
  { name: 'Horns', over: p => /^Hn/.test(p.label), n: 5, h: 8, pattern: 'cardioid', plays: ['horn', 10], beside: ['Tp', 'Tb', 'Timp', 'BD', 'Org'] },
  { name: 'Trumpets', over: p => /^Tp/.test(p.label), n: 4, h: 8, pattern: 'cardioid', plays: ['trumpet', 4], beside: ['Tuba', 'CBn', 'Timp'],
    louder: { Tb: [1.5, 2, 2.5] }, why: 'the trombones sit right behind the trumpets, 16 dB more power than one trumpet together' },
  { name: 'Trombones', over: p => /^Tb/.test(p.label), n: 3, h: 8, pattern: 'cardioid', plays: ['trombone', 3], beside: ['Tuba', 'Tp', 'Timp'] },
  { name: 'Tuba', over: label('Tuba'), n: 1, h: 7, pattern: 'cardioid', plays: ['tuba', 1], beside: ['Tb', 'Tp'] },
  { name: 'Timp 1', over: label('Timp 1'), n: 1, h: 7, pattern: 'cardioid', plays: ['Timp 1', 1], beside: ['SD', 'Tb', 'Org'],
    louder: { Hn: [7, 4.5, 3] }, why: 'the horns\' bells point back at the timpani 4 ft behind them; at pp a horn (86 dB) is 8 dB over a timpani roll' },
  { name: 'Timp 2', over: label('Timp 2'), n: 1, h: 7, pattern: 'cardioid', plays: ['Timp 2', 1], beside: ['Tuba', 'Tp', 'Tb'],
    louder: { Tb: [4, 0, 0] }, why: 'at pp the three trombones, 2½ ft in front of the second timpani, are 16 dB more power than its roll' },
  { name: 'Harp 1', over: label('Harp 1'), n: 1, h: 4.94, toward: 1.5, pattern: 'cardioid', plays: ['Harp 1', 1], beside: ['Vln', 'Tp'],
    louder: { Hn: [1, 5, 8] }, why: 'ten horns 10–16 ft away, each with 14–21 dB more power than a harp; its spot is for the harp\'s own passages' },
  { name: 'Harp 2', over: label('Harp 2'), n: 1, h: 4.94, toward: 1.5, pattern: 'cardioid', plays: ['Harp 2', 1], beside: ['Vln', 'Tp'],
    louder: { Hn: [2.5, 7, 9.5] }, why: 'as the first harp, nearer the horns' },
  { name: 'BD', over: label('BD'), n: 1, h: 7, pattern: 'cardioid', plays: ['bass drum', 1], beside: ['Chor', 'Cym'],
    louder: { Hn: [7, 1, 0] }, why: 'the horns\' bells point back at the percussion; a bass drum roll at pp (75 dB) is 11 dB under a horn\'s pp' },
  { name: 'SD', over: label('SD'), n: 1, h: 7, pattern: 'cardioid', plays: ['snare drum', 1], beside: ['Timp', 'Chor', 'Tb'],
    louder: { Hn: [4.5, 0, 0] }, why: 'as the bass drum' },
  { name: 'Cym', over: label('Cym'), n: 1, h: 7, pattern: 'cardioid', plays: ['cymbals', 1], beside: ['BD', 'Chor'],
    louder: { Hn: [11.5, 5, 0.5] }, why: 'a soft roll on a cymbal (70 dB) under the horns\' pp, their bells toward it' },
  { name: 'Tri', over: label('Tri'), n: 1, h: 6, pattern: 'cardioid', plays: ['triangle', 1], beside: [],
    louder: { Hn: [19, 18.5, 18] }, why: 'a triangle has 22–28 dB less power than a horn or a snare drum: its spot is for its own strokes' },
  { name: 'Glock', over: label('Glock'), n: 1, h: 6, pattern: 'cardioid', plays: ['glockenspiel', 1], beside: ['Chor', 'Tb', 'Tp'],
    louder: { Hn: [8, 4.5, 2], SD: [0, 2, 2.5] }, why: 'a glockenspiel at pp (65 dB) is 21 dB under a horn\'s pp; at ff the snare drum beside it is 11 dB more power' },
  { name: 'Organ', over: label('Organ'), n: 1, h: 11.94, toward: 3, pattern: 'cardioid', plays: ['organ', 1], beside: ['Chor', 'Tuba', 'Hn', 'SD'] },
  { name: 'Soprano', over: label('Soprano'), n: 1, h: 4.91, toward: 1.5, pattern: 'cardioid', plays: ['soprano', 1], beside: ['Tb', 'Vln'],
    louder: { Tp: [2.5, 0, 0] }, why: 'at pp the trumpets\' bells point at the podium beside the soloists, and a trumpet\'s pp (89 dB) is 19 dB over a soprano\'s' },
  { name: 'Alto', over: label('Alto'), n: 1, h: 4.91, toward: 1.5, pattern: 'cardioid', plays: ['alto', 1], beside: ['Tb', 'Vc'],
    louder: { Tp: [5, 0, 0] }, why: 'as the soprano; an alto\'s pp is 2 dB softer' },
  { name: 'Chorus L', over: p => p.section === 'chorus' && p.x < 0, n: 50, h: 13.4, toward: 1.5, pattern: 'cardioid', plays: ['chorus', 100], beside: ['Tuba', 'Tb', 'BD', 'Org'],
    louder: { Hn: [7, 6, 5], Org: [0, 0, 2.5] }, why: 'the horns\' bells point back at the chorus behind them: a hundred singers at pp (85 dB together) against ten horns (96 dB); at ff the organ\'s full plenum above' },
  { name: 'Chorus R', over: p => p.section === 'chorus' && p.x > 0, n: 50, h: 13.4, toward: 1.5, pattern: 'cardioid', plays: ['chorus', 100], beside: ['Tb', 'Tp', 'Timp'],
    louder: { Tuba: [10.5, 6, 2.5], Org: [0, 0, 2.5] }, why: 'the tuba\'s bell points up at the chorus spot above it: one tuba at pp (93 dB) is 11 dB over fifty singers\' pp' },
  { name: 'Spot 9', over: label('Hn 7'), n: 1, h: 7, pattern: 'cardioid', plays: ['Hn 7', 1], beside: [],
    louder: { 'other Hn': [3.5, 3.5, 3.5] }, why: 'a spot named for no one over the seventh horn plays to it alone; the nine other horns beside it are louder together' },
  { name: 'Offstage brass', over: isOffstage, n: 8, h: 8, pattern: 'cardioid', plays: ['offstage brass', 8], beside: ['Hn', 'Vln', 'Tp', 'Org'] },
  { name: 'Offstage Tp', over: label('Offstage Tp'), n: 4, h: 7, pattern: 'cardioid', plays: ['Offstage Tp', 4], beside: ['Off Hn'] },
  { name: 'Offstage Hn', over: label('Offstage Hn'), n: 4, h: 7, pattern: 'cardioid', plays: ['Offstage Hn', 4], beside: ['Off Tp'] },
];

// A spot of a MAHLER_SPOTS row, over the middle of its chairs' sources: straight down, or `toward`
// ft toward the hall and aimed at them.
function spotOf(row, players) {
  const src = players.filter(row.over).slice(0, row.n).map(sourceOf);
  const c = ['x', 'y', 'z'].reduce((o, k) => Object.assign(o, { [k]: src.reduce((a, p) => a + p[k], 0) / src.length }), {});
  const m = { id: row.name, name: row.name, pattern: row.pattern, x: c.x, z: c.z - (row.toward || 0), height: row.h, tilt: 90 };
  return row.toward ? Object.assign(m, aimToward(m, c)) : m;
}

const DYN = ['pp', 'mf', 'ff'];

test('Mahler 2 at pp, mf and ff: each spot plays to its own players and hears them loudest, or a neighbour an engineer accepts', () => {
  const players = mahler2().instruments;
  assert.equal(players.length, 89 + 6 + 5 + 100 - 2 + 1 + 1 + 2 + 8, '16-14-12-10-8 strings, ten horns, a chorus of a hundred, two timpani, organ, soloists, eight offstage');
  const mics = MAHLER_SPOTS.map(r => spotOf(r, players));
  const faults = [];
  DYN.forEach((dynamic, d) => {
    const session = mahler2({ dynamic, mics });
    const s = hearingSeating(session);
    MAHLER_SPOTS.forEach((row, i) => {
      const sp = spillOfMic(mics[i], s), n = loudestNeighbour(sp);
      const at = row.name + ' at ' + dynamic + ': ';
      if (sp.target.title !== row.plays[0] && sp.target.label !== row.plays[0]) faults.push(at + 'plays to ' + sp.target.title);
      if (sp.target.count !== row.plays[1]) faults.push(at + sp.target.count + ' players, not ' + row.plays[1]);
      const louder = (row.louder || {})[n.abbr];
      if (n.db >= 0 && !(louder && n.db <= louder[d])) faults.push(at + n.abbr + ' ' + n.db.toFixed(1) + ' dB over its own players');
      if (n.db < 0 && !row.beside.concat(Object.keys(row.louder || {})).includes(n.abbr)) faults.push(at + 'its loudest neighbour is ' + n.abbr);
    });
  });
  assert.deepEqual(faults, []);
});

test('Mahler 2: the woodwinds with the horns four feet behind, the soloists over the horns, and the acoustic centre and a hall pair', () => {
  const players = mahler2().instruments;
  const row = name => MAHLER_SPOTS.find(r => r.name === name);
  const heard = (session, name, abbr) => spillOfMic(spotOf(row(name), players), hearingSeating(session)).list.find(e => e.abbr === abbr).db;
  // Horns radiate backward and to the right along the bell: the clarinets, four feet in front of
  // them, hear them under their own players at every dynamic, more than 6 dB less than horns
  // turned (facing −135°) so that their bells point down the stage over the clarinets.
  const turned = dynamic => mahler2({ dynamic, instruments: players.map(p => (/^Hn/.test(p.label) ? Object.assign({}, p, { facing: -135 }) : p)) });
  for (const dynamic of DYN) {
    const hn = heard(mahler2({ dynamic }), 'Clarinet', 'Hn');
    assert.ok(hn < -1, 'the clarinet spot hears the horns under the clarinets at ' + dynamic + ': ' + hn);
    assert.ok(heard(turned(dynamic), 'Clarinet', 'Hn') > hn + 6, 'the horns\' bells turned toward the clarinets at ' + dynamic);
    // The soloists, facing the hall, their spots in front of them: the horns far under.
    for (const voice of ['Soprano', 'Alto']) assert.ok(heard(mahler2({ dynamic }), voice, 'Hn') < -9, voice + ' over the horns at ' + dynamic);
  }
  // The centre stands among the players on the stage, not beyond them, and the offstage players
  // do not move it.
  const s = hearingSeating(mahler2()), c = acousticCentre(s);
  const onStage = players.filter(p => !isOffstage(p));
  const xs = onStage.map(p => p.x), zs = onStage.map(p => p.z);
  const [x0, x1, z0, z1] = [Math.min(...xs), Math.max(...xs), Math.min(...zs), Math.max(...zs)];
  assert.ok(c.x > x0 + 10 && c.x < x1 - 10 && c.z > z0 + 10 && c.z < z1 - 5, 'centre ' + JSON.stringify(c));
  const without = acousticCentre(hearingSeating(mahler2({ instruments: onStage })));
  ['x', 'y', 'z'].forEach(k => near(c[k], without[k], 1e-9, 'the centre without the offstage players, ' + k));
  // A hall pair: cardioids 30 ft into the audience, facing the rear of the hall. Both sides read
  // their rejection floor, apart only by their distances to the centre (an ideal null gave −52
  // and −44 dB).
  const room = CONCERTGEBOUW;
  const floor = 20 * Math.log10(distanceFactor('cardioid') * NULL_FLOOR * criticalDistance(room.volume, room.rt60, ORCHESTRA_Q));
  const hall = [-1, 1].map(side => ({ id: 'h' + side, name: 'Hall', x: side * 12, z: -30, height: 14, aim: side * 150, pattern: 'cardioid' }));
  const dbs = hall.map(m => directToReverberant(m, c.x, c.z, c.y, room).db);
  hall.forEach((m, i) => near(dbs[i], floor - 20 * Math.log10(capsulePath(m, c.x, c.z, c.y).r), 1e-6, 'the hall pair at its floor'));
  assert.ok(Math.abs(dbs[0] - dbs[1]) < 1, 'the two sides: ' + dbs);
});

test('a spot\'s D/R: its own players\' direct sound against the reverberant field of every player at the dynamic', () => {
  // An organ, which radiates alike all round, and a cardioid 6 ft in front of it aimed at it, in a
  // church: alone, the single source's D/R, 20·log10(DF·g·Dc/r); with ten horns far off in the
  // same church the reverberant field is that of all eleven players, their powers at the dynamic
  // (organ 72/115, horn 86/107 dB): the horns' own direct sound is no part of the spot's.
  const organ = { id: 'org', label: 'Organ', section: 'keyboard', x: 0, z: 30 };
  const horns = Array.from({ length: 10 }, (_, i) => ({ id: 'h' + i, label: 'Hn', section: 'brass', x: -60 + 3 * i, z: 5 }));
  const spot = { id: 'o', name: 'Organ spot', pattern: 'cardioid', x: 0, z: 24, height: sourceOf(organ).y, aim: 0 };
  const alone = 20 * Math.log10(Math.sqrt(3) * criticalDistance(CHURCH.volume, CHURCH.rt60, ORCHESTRA_Q) / (6 * 0.3048));
  const dr = (instruments, dynamic) => hearingTable(readSessionRecord({ instruments, mics: [spot], room: CHURCH, dynamic }))[0].dr;
  for (const [dynamic, org, hn] of [['pp', 72, 86], ['mf', 72 + 0.6 * 43, 86 + 0.6 * 21], ['ff', 115, 107]]) {
    near(dr([organ], dynamic), alone, 1e-9, 'the organ alone at ' + dynamic);
    near(dr([organ].concat(horns), dynamic), alone - 10 * Math.log10(1 + 10 * Math.pow(10, (hn - org) / 10)), 1e-9, 'with the horns at ' + dynamic);
  }
  // What the table says of the figure: the spot's players against every player's reverberation.
  assert.equal(hearingTable(readSessionRecord({ instruments: [organ].concat(horns), mics: [spot], room: CHURCH, dynamic: 'pp' }))[0].drOf,
    'Organ, 1 player, against the reverberation of all 11 at pp');
});

// A spot's D/R against the whole ensemble at each dynamic, from the table the Mic List, the print
// and the recording notes show: [spot, [lowest, highest] at pp, mf and ff (null: any), why].
const MAHLER_DR = [
  ...['Vln 1', 'Vln 2', 'Viola', 'Cello', 'Db'].map(n => [n, [[-4, 4], [-4, 4], [-4, 4]], 'two players 3 ft under it, against the reverberation of all 210']),
  ['Harp 1', [[-3, 3], [-6, 0], [-9, -3]], 'a harp against a Mahler tutti: its range (14 dB) narrower than the orchestra\'s'],
  ['Timp 1', [[-3, 3], [2, 7], [3, 8]], 'the timpani roll louder against the orchestra the louder it plays'],
  ['Organ', [[-12, -4], [3, 10], [12, 18]], 'one soft stop at pp, the full plenum (115 dB of power) at ff'],
  ['Soprano', [[-3, 3], [4, 10], [7, 13]], 'a soloist 1½ ft from her spot'],
  ['Offstage brass', [[8, 11], [8, 11], [6.5, 9.5]], 'eight players 4 ft under it, the hall\'s reverberation of all 210 (offstage ones through the door)'],
];

test('Mahler 2: each spot\'s D/R against the whole ensemble at pp, mf and ff', () => {
  const players = mahler2().instruments;
  const mics = MAHLER_DR.map(([name]) => spotOf(MAHLER_SPOTS.find(r => r.name === name), players));
  const faults = [];
  DYN.forEach((dynamic, d) => {
    hearingTable(mahler2({ dynamic, mics })).forEach((row, i) => {
      const [lo, hi] = MAHLER_DR[i][1][d];
      if (!(row.dr >= lo && row.dr <= hi)) faults.push(row.name + ' at ' + dynamic + ': D/R ' + row.dr.toFixed(1) + ', not within ' + lo + '…' + hi);
    });
  });
  assert.deepEqual(faults, []);
});

test('offstage players: heard through the loss, left out of the acoustic centre, played to by the spots named for them', () => {
  const players = mahler2().instruments;
  const row = name => MAHLER_SPOTS.find(r => r.name === name);
  const spill = (name, more) => spillOfMic(spotOf(row(name), players), hearingSeating(mahler2(more)));
  const db = (sp, abbr) => sp.list.find(e => e.abbr === abbr).db;
  // The labels "Offstage Hn" and "Offstage Tp" make horns and trumpets of their own, offstage.
  const s = hearingSeating(mahler2());
  assert.deepEqual([...new Set(s.part.filter((k, i) => s.off[i]))], ['off:horn', 'off:trumpet']);
  for (const dynamic of DYN) {
    // The cellos and basses hear the offstage brass far under their own players through the
    // default 15 dB, and 15 dB louder with the door open in sight of them (0 dB); the offstage
    // spot hears the stage's horns through the same door.
    for (const name of ['Cello', 'Db']) {
      const shut = spill(name, { dynamic }), open = spill(name, { dynamic, offstage: { lossDb: 0 } });
      for (const abbr of ['Off Hn', 'Off Tp']) {
        assert.ok(db(shut, abbr) < -20, name + ' hears ' + abbr + ' at ' + dynamic + ': ' + db(shut, abbr));
        near(db(open, abbr) - db(shut, abbr), 15, 1e-9, name + ', ' + abbr + ' with the door open at ' + dynamic);
      }
    }
    const off = spill('Offstage brass', { dynamic }), open = spill('Offstage brass', { dynamic, offstage: { lossDb: 0 } });
    near(db(open, 'Hn') - db(off, 'Hn'), 15, 1e-9, 'the offstage spot hears the stage through the door at ' + dynamic);
  }
  // The stage's trumpet spot plays to the four on the stage, "Offstage Tp" to the four offstage.
  assert.deepEqual(['Trumpets', 'Offstage Tp'].map(n => [spill(n).target.label, spill(n).target.count, spill(n).target.offstage]),
    [['Trumpets', 4, false], ['Offstage Tp', 4, true]]);
});

// Offstage trumpets beyond the stage's left wall (x < −33 ft on the 66 × 46 ft stage), their
// bells toward the stage, and a door in the stage's outline: a microphone on the stage hears them
// over player → door → capsule, worked out here: the whole path's inverse square, the loss, the
// bell's directivity toward the door and the capsule's pattern toward the door. A microphone among
// them (beyond the stage, playing to offstage players) hears a player on the stage the same way.
test('an offstage player is heard over its path through the door: the whole path, the loss, and both directions taken toward the door', () => {
  const tp = { id: 'ot', label: 'Offstage Tp', section: 'brass', x: -45, z: 22, facing: -60 };
  const onStage = { id: 'tp', label: 'Tp', section: 'brass', x: -20, z: 24, facing: 150 };
  const level = (offstage, mic, offMic) => {
    const s = hearingSeating(readSessionRecord({ instruments: [tp, onStage], offstage }));
    const i = offMic ? 1 : 0;
    return _directLevels(mic, micPatternOf(mic.pattern), s, null, offMic)[s.partIndex[i]] / s.w[i];
  };
  // The same through the door `door` ({ x, z } on the outline, at the door's height), in metres.
  const through = (pl, door, mic, lossDb) => {
    const src = sourceOf(pl), d = { x: door.x, y: DOOR_HEIGHT_FT, z: door.z };
    const leg = Math.hypot(d.x - src.x, d.y - src.y, d.z - src.z);
    const onward = capsulePath(mic, d.x, d.z, d.y);   // the door as the capsule sees it
    const r = leg * 0.3048 + onward.r;
    const g = Math.max(Math.abs(patternGain(micPatternOf(mic.pattern), onward.off)), NULL_FLOOR);
    const out = [(d.x - src.x) / leg, (d.y - src.y) / leg, (d.z - src.z) / leg];
    return g * g / (r * r) * radiated(pl, 'bell', out) * Math.pow(10, -lossDb / 10);
  };
  // A capsule on the stage level with the door at (−33, 10): the door straight to its left (aim −90).
  const mic = (aim, pattern = 'cardioid', at = { x: -25, z: 10 }) => Object.assign({ id: 'm', name: 'Spot', height: DOOR_HEIGHT_FT, aim, pattern }, at);
  const door = { x: -33, z: 10 };
  const rows = [
    // [what, offstage, microphone, the door the path takes, offMic]
    ['an omni', { lossDb: 15, door }, mic(0, 'omni'), door, false],
    ['a cardioid aimed at the door: on axis, though the player stands 45° off it', { lossDb: 15, door }, mic(-90), door, false],
    ['a cardioid aimed upstage: the door 90° off axis (g = 0.5)', { lossDb: 15, door }, mic(0), door, false],
    ['a cardioid aimed away from the door: its floor', { lossDb: 15, door }, mic(90), door, false],
    ['no loss', { lossDb: 0, door }, mic(-90), door, false],
    ['no door set: the left wall\'s point nearest the player', { lossDb: 15 }, mic(-90), { x: -33, z: 22 }, false],
    ['a door upstage right', { lossDb: 15, door: { x: 33, z: 40 } }, mic(-90), { x: 33, z: 40 }, false],
    ['a capsule among the offstage players hears the stage through the door', { lossDb: 15, door }, mic(90, 'cardioid', { x: -44, z: 14 }), door, true],
    ['…through the wall\'s point nearest it when none is set', { lossDb: 15 }, mic(90, 'cardioid', { x: -44, z: 14 }), { x: -33, z: 14 }, true],
  ];
  for (const [what, offstage, m, via, offMic] of rows) {
    near(level(offstage, m, offMic) / through(offMic ? onStage : tp, via, m, offstage.lossDb), 1, 1e-4, what);   // the bell's table is kept degree by degree
  }
  // The cardioid toward the door against the omni: 0, −6.02 and −20 dB as the door is on axis, at 90° and behind.
  const db = m => 10 * Math.log10(level({ lossDb: 15, door }, m, false) / level({ lossDb: 15, door }, mic(0, 'omni'), false));
  assert.deepEqual([mic(-90), mic(0), mic(90)].map(m => Math.round(db(m) * 100) / 100), [0, -6.02, -20]);
});

// A harp spot aimed at the stage's left wall, with offstage trumpets beyond that wall: through a
// door by them (or the wall's nearest point) the trumpets are its loudest neighbour; through a door
// upstage right, 130 ft of path away and behind its cardioid, they fall far under the cellos.
test('a harp spot aimed at the left wall hears offstage trumpets beyond it only when their door is near', () => {
  const seats = [{ id: 'hp', label: 'Harp 1', section: 'harp', x: -27, z: 20 },
    ...[-12, -9, -6].map((x, k) => ({ id: 'vc' + k, label: 'Vc', section: 'strings', x, z: 12 })),
    ...[0, 1, 2, 3].map(k => ({ id: 'ot' + k, label: 'Offstage Tp', section: 'brass', x: -46 + 3 * k, z: 23, facing: -90 }))];
  const spot = { id: 'hp', name: 'Harp 1', x: -24.5, z: 21, height: 5, pattern: 'cardioid', aim: -90, tilt: 15 };
  const rows = [
    // [door, loudest neighbour, the trumpets' level against the harp: [lowest, highest] dB]
    [null, 'Off Tp', [0, 5]],
    [{ x: -33, z: 21 }, 'Off Tp', [0, 3]],
    [{ x: 33, z: 40 }, 'Vc', [-40, -30]],
    [{ x: 20, z: 46 }, 'Vc', [-40, -30]],
  ];
  for (const dynamic of DYN) {
    for (const [door, loudest, [lo, hi]] of rows) {
      const sp = spillOfMic(spot, hearingSeating(readSessionRecord({ instruments: seats, dynamic, offstage: { lossDb: 15, door } })));
      const offTp = sp.list.find(e => e.abbr === 'Off Tp').db, at = JSON.stringify(door) + ' at ' + dynamic;
      assert.equal(loudestNeighbour(sp).abbr, loudest, at);
      assert.ok(offTp >= lo && offTp <= hi, at + ': Off Tp ' + offTp.toFixed(1) + ' dB');
    }
  }
});

// "Aim the null at …" turns a spot's null toward where its neighbour is heard from: for offstage
// trumpets, the door. A harp spot 4 ft in front of the harp, aimed upstage at it; the trumpets
// beyond the left wall come in by a door in the front edge at (−20, 0), which the capsule sees
// 156.4° round (atan2(7, −16)): its null there is an aim of −23.6°, the harp 23.6° off axis. The
// trumpets' own direction (64° from the harp) leaves no aim that keeps the harp within 3 dB.
test('the null fit turns a spot\'s null toward the door its offstage neighbour comes through', () => {
  const seats = [{ id: 'hp', label: 'Harp 1', section: 'harp', x: -27, z: 20 },
    ...[0, 1, 2, 3].map(k => ({ id: 'ot' + k, label: 'Offstage Tp', section: 'brass', x: -46 + 3 * k, z: 23, facing: -90 }))];
  const spot = { id: 'hp', name: 'Harp 1', x: -27, z: 16, height: 5, pattern: 'cardioid', aim: 0 };
  const fit = door => fitNullToNeighbour(readSessionRecord({ instruments: seats, mics: [spot], offstage: { lossDb: 15, door } }), 'hp');
  const by = fit({ x: -20, z: 0 });
  assert.deepEqual([by.neighbour.abbr, by.aim], ['Off Tp', -23.5]);
  assert.match(fit(null).problem, /sees them 41° apart/, 'through the left wall\'s nearest point (−33, 23)');
});

test('the hearing table finds each spot\'s loudest neighbour and its D/R as the whole spill does, whichever parts it leaves unsummed', () => {
  const players = mahler2().instruments;
  // The plan's spots, and spots across the stage and among the offstage players, of every
  // pattern and aimed every way, named for no one (they play to the nearest chair's players).
  const patterns = ['omni', 'cardioid', 'figure-8', 'supercardioid', 'hypercardioid'];
  const grid = [];
  for (let x = -48; x <= 30; x += 6) {
    for (let z = -2; z <= 50; z += 4) {
      const k = grid.length;
      grid.push({ id: 'g' + k, name: 'Spot ' + k, x, z, height: 3 + k % 9, aim: (k * 47) % 360 - 180, tilt: (k * 13) % 90, pattern: patterns[k % patterns.length] });
    }
  }
  const mics = MAHLER_SPOTS.map(r => spotOf(r, players)).concat(grid);
  // The orchestra grown to 600 chairs by more desks of each part behind the rest, so that a part's
  // players stand far apart, with a spot before every fifth chair named for its player and a
  // number no desk has (its instrument's players), a desk (some of a part) or offstage players.
  const grown = players.slice();
  for (let k = 0; grown.length < 600; k++) {
    const p = players[k % players.length], row = Math.floor(k / players.length) + 1;
    grown.push(Object.assign({}, p, { id: 'more' + k, x: p.x + (row % 2 ? 1.5 : -1.5), z: p.z + 3 * row, riser: undefined }));
  }
  const named = grown.filter((p, i) => i % 5 === 0).map((p, i) => ({ id: 'n' + i, x: p.x + 1, z: p.z - 2, height: 4 + i % 5, tilt: 35,
    name: [p.label + ' ' + (i + 41), 'Vln I desk ' + (1 + i % 4), 'Offstage brass ' + i][i % 7 === 3 ? 1 : i % 11 === 5 ? 2 : 0],
    pattern: patterns[i % patterns.length], aim: (i * 29) % 120 - 60 }));
  // Offstage players are heard through the stage's edge nearest each, or through one door.
  const cases = [[{ dynamic: 'pp' }, mics], [{ dynamic: 'ff', offstage: { lossDb: 0 } }, mics], [{ dynamic: 'mf', offstage: { lossDb: 0, door: { x: -30, z: 20 } } }, mics],
    [{ dynamic: 'mf', instruments: grown }, named]];
  for (const [more, list] of cases) {
    const session = mahler2(Object.assign({ mics: list }, more));
    const seating = hearingSeating(session);
    const rows = hearingTable(session, list, seating);
    let spots = 0;
    list.forEach((m, i) => {
      const whole = spillOfMic(m, seating, false, session.mics), n = loudestNeighbour(whole);
      if (n) spots++;
      // The D/R of the players it is for, summed on their own.
      const dr = whole.problem ? null : playersDr(m, session.room, seating, whole.target.orchestra ? null : whole.target.mask, whole.target.offstage).db;
      assert.deepEqual([rows[i].neighbour, rows[i].sentence, rows[i].problem, rows[i].dr],
        [n && { abbr: n.abbr, db: n.db }, whole.problem ? '' : spillSentence(whole), whole.problem || '', dr], m.name + ' at ' + more.dynamic);
    });
    assert.ok(spots > list.length / 2, spots + ' spots with a neighbour');
  }
});
