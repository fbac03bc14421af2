// The time alignment: each microphone's delay against the reference, at the session's air
// temperature and sample rate, over its own players; and the reference itself, chosen or found
// from the names and channels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { delayDistText, delayWhoseText, fmtDelay } from '../../page/js/model/channels.js';
import { delayAutoRefIds, delayRefPoint, delayTiming, micDelayOf } from '../../page/js/model/delays.js';
import { isOffstage } from '../../page/js/model/hearing.js';
import { readSessionRecord } from '../../page/js/model/session-record.js';
import { baroqueChurch, coveredHere, mahler2 } from './sessions.mjs';

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, what + ': ' + got + ' against ' + want);

// A session record of microphones `mics` at the time-alignment settings `delay` (no reference
// chosen, 20 °C unless given) and the sample rate `delay.rate` of its recording format (48 kHz
// unless given), no player seated unless `more` says otherwise.
const timed = (mics, { rate = 48000, ...delay } = {}, more = {}) =>
  readSessionRecord(Object.assign({ mics, instruments: [], delay: Object.assign({ ref: [], tempC: 20 }, delay), format: { rate, bits: 24 } }, more));

// Each microphone's delay, against the session's reference found once.
function delaysOf(session) {
  const ref = delayRefPoint(session);
  return session.mics.map(m => micDelayOf(m, ref, delayTiming(session)));
}

// Speed of sound from the time-alignment formula, computed here independently:
// c = 331.3 + 0.606·t m/s; delay = metres / c seconds; samples = delay · rate, rounded. With no
// player seated a microphone's delay is its capsule's distance to the reference over c.
test('delays follow distance, air temperature and sample rate', () => {
  for (const metres of [3, 6.096, 10, 25.5]) {
    for (const t of [-10, 20, 35]) {
      for (const rate of [44100, 48000, 96000, 192000]) {
        const ms = metres / (331.3 + 0.606 * t) * 1000;
        const ft = metres / 0.3048;
        const [ref, d] = delaysOf(timed([
          { id: 'ref', ch: 1, name: 'Decca C', x: 0, z: 0, height: 10 },
          // the distance split over all three axes
          { id: 'far', ch: 2, name: 'Spot', x: ft * 0.6, z: ft * 0.8 * 0.6, height: 10 + ft * 0.8 * 0.8 },
        ], { tempC: t, rate }));
        const c = JSON.stringify({ metres, t, rate });
        assert.ok(Math.abs(d.ft * 0.3048 - metres) < 1e-9, 'distance ' + c);
        assert.ok(Math.abs(d.ms - ms) < 1e-6 * ms, 'ms ' + c + ' got ' + d.ms);
        assert.equal(d.samples, Math.round(ms * rate / 1000), 'samples ' + c);
        assert.equal(ref, null);
      }
    }
  }
  // The worked figures: 20 ft and 10 ft at 20 °C and 48 kHz.
  const [, b, c] = delaysOf(timed([{ id: 'a', ch: 1, name: 'Main', x: 0, z: 0, height: 10 },
    { id: 'b', ch: 2, name: 'Spot', x: 20, z: 0, height: 10 }, { id: 'c', ch: 3, name: 'Spot', x: 0, z: 10, height: 10 }]));
  assert.deepEqual([fmtDelay(b, true), fmtDelay(c, true), fmtDelay(null), delayDistText(b, false), delayDistText(b, true)],
    ['17.75 ms · 852', '8.88 ms · 426', '—', '20.0′', '6.10 m']);
});

// A seated orchestra: each microphone's delay brings its own players in line with the reference
// (the Decca tree's centre): the mean over them of (path to the reference − path to the capsule)
// over c, worked out here from the players' sources (1.2 m above the floor or the riser's top).
// Hall and ambience microphones hear the orchestra after the tree already and get no delay.
const SRC = 1.2 / 0.3048;
const SEATS = [
  ...[[-12, 6], [-9, 6], [-12, 9], [-9, 9]].map(([x, z], i) => ({ id: 'v' + i, label: 'Vln I', section: 'strings', x, z })),
  { id: 'c1', label: 'Vc', section: 'strings', x: 9, z: 8 }, { id: 'c2', label: 'Vc', section: 'strings', x: 12, z: 8 },
  { id: 'o1', label: 'Ob 1', section: 'woodwind', x: 0, z: 22 }, { id: 'o2', label: 'Ob 2', section: 'woodwind', x: 3, z: 22 },
  { id: 'h1', label: 'Hn 1', section: 'brass', x: -8, z: 30 },
  { id: 'hp', label: 'Harp', section: 'harp', x: -24, z: 20 },
  ...[-9, -3, 3, 9].map((x, i) => ({ id: 'ch' + i, label: 'Chorus', section: 'chorus', x, z: 38, riser: { h: 3, w: 4, d: 3, a: 0 } })),
];
const TREE = [{ id: 'tl', ch: 1, name: 'Tree L', x: -3.5, z: 6, height: 11 }, { id: 'tc', ch: 2, name: 'Tree C', x: 0, z: 7.5, height: 11 },
  { id: 'tr', ch: 3, name: 'Tree R', x: 3.5, z: 6, height: 11 }];
const REF = { x: 0, y: 11, z: 6.5 };
const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z);
const srcOf = p => ({ x: p.x, z: p.z, y: (p.riser ? p.riser.h : 0) + SRC });
// The harp's source, and a point 2 ft from it toward the reference: a spot right at its player.
const HARP = srcOf(SEATS.find(p => p.id === 'hp'));
const NEAR_HARP = (() => { const d = dist(HARP, REF); return { x: HARP.x + 2 * (REF.x - HARP.x) / d, y: HARP.y + 2 * (REF.y - HARP.y) / d, z: HARP.z + 2 * (REF.z - HARP.z) / d }; })();

test('delays bring each microphone\'s own players in line with the reference', () => {
  const all = () => true;
  const rows = [
    // [microphone, its players, what its delay is measured against]
    [{ name: 'Hall L', x: -15, z: -30, height: 12 }, all, 'orchestra'],      // 30 ft into the audience: late already
    [{ name: 'Hall R', x: 15, z: -30, height: 12 }, all, 'orchestra'],
    [{ name: 'Outrigger L', x: -18, z: 8, height: 11 }, all, 'orchestra'],
    [{ name: 'Outrigger R', x: 18, z: 8, height: 11 }, all, 'orchestra'],
    // Behind the chorus, on its risers: each over its half, the two sharing the four singers.
    [{ name: 'Chorus L', x: -6, z: 44, height: 12 }, p => p.section === 'chorus' && p.x < 0],
    [{ name: 'Chorus R', x: 6, z: 44, height: 12 }, p => p.section === 'chorus' && p.x > 0],
    [{ name: 'Oboes', x: 1.5, z: 20, height: 8 }, p => /^Ob/.test(p.label)],
    [{ name: 'Vln I spot', x: -10.5, z: 7.5, height: 7 }, p => p.label === 'Vln I'],
    [{ name: 'Harp', x: NEAR_HARP.x, z: NEAR_HARP.z, height: NEAR_HARP.y }, p => p.id === 'hp'],   // right at its player: the distance figure
    [{ name: 'Spot far', x: 60, z: 60, height: 5 }, null, ''],               // names nothing, near no chair: the distance figure
  ];
  const c = (331.3 + 0.606 * 20) / 0.3048 / 1000;   // ft per ms at 20 °C
  const session = timed(TREE.concat(rows.map(([m], i) => Object.assign({ id: 'm' + i, ch: 10 + i }, m))), {},
    { instruments: SEATS, sections: [{ key: 'chorus', label: 'Chorus', color: '#aa5599' }] });
  const got = delaysOf(session).slice(TREE.length).map(d => Object.assign({ text: fmtDelay(d, true) }, d));
  rows.forEach(([mic, mine, of], i) => {
    const g = got[i];
    const cap = { x: mic.x, y: mic.height, z: mic.z };
    // A spot's own players are those of its name it covers; the mains hear them all.
    const players = !mine ? [] : (of === 'orchestra' ? SEATS : coveredHere(mic, SEATS, { w: 66, d: 46 }, isOffstage, 1)).filter(mine).map(srcOf);
    const lead = players.length ? players.reduce((a, p) => a + dist(p, REF) - dist(p, cap), 0) / players.length : dist(cap, REF);
    const ms = lead / c;
    const fig = v => v.toFixed(2);
    if (ms < 0) {
      assert.deepEqual([g.ms, g.samples, g.text], [0, 0, 'already ' + fig(-ms) + ' ms after the reference'], mic.name);
      assert.ok(Math.abs(g.after + ms) < 1e-9, mic.name + ': ' + g.after + ' ms after, against ' + -ms);
    } else {
      assert.ok(Math.abs(g.ms - ms) < 1e-9, mic.name + ': ' + g.ms + ' ms against ' + ms);
      assert.deepEqual([g.after, g.samples, g.text], [0, Math.round(ms * 48), fig(ms) + ' ms · ' + Math.round(ms * 48)], mic.name);
    }
    if (of !== undefined) assert.equal(g.of, of, mic.name);
    // Never more than the capsule's own distance over c.
    assert.ok(lead <= dist(cap, REF) + 1e-9, mic.name);
  });
  const by = name => got[rows.findIndex(r => r[0].name === name)];
  // The hall pair hears the orchestra some 30 ms after the tree; the chorus microphones behind
  // the chorus need far less than their distance to the tree; the spot right at the harp keeps it.
  assert.ok(by('Hall L').after > 25 && by('Hall R').after > 25, JSON.stringify([by('Hall L'), by('Hall R')]));
  assert.ok(by('Chorus L').ms < by('Chorus L').ft / c - 10, JSON.stringify(by('Chorus L')));
  assert.ok(Math.abs(by('Harp').ms - by('Harp').ft / c) < 1e-9, JSON.stringify(by('Harp')));

  // A seating given for the reference is the one read; without it the record's own is.
  const asked = [];
  const ref = delayRefPoint(session, undefined, () => { asked.push('seating'); return { n: 0 }; });
  assert.equal(micDelayOf(session.mics.find(m => m.name === 'Oboes'), ref, delayTiming(session)).of, '', 'no players given: the distance figure');
  micDelayOf(session.mics.find(m => m.name === 'Hall L'), ref, delayTiming(session));
  assert.deepEqual(asked, ['seating'], 'read once for the reference');
});

test('the automatic reference: main names, else pairs, else the two lowest channels', () => {
  const cases = [
    [['Decca L', 'Decca C', 'Decca R', 'Outrigger L'], [1, 2, 3, 4], ['m0', 'm1', 'm2']],
    [['Main-L', 'Main_R', 'MainC', 'Tree'], [1, 2, 3, 4], ['m0', 'm3']],      // "_" and letters join words
    [['Main Room L', 'ORTF pair', 'Vln spot'], [3, 2, 1], ['m1']],            // "room" excludes
    [['Main Room L', 'Hall L', 'Vln spot'], [3, 2, 1], ['m2', 'm1']],         // lowest channels, ascending
    [['A', 'B', 'C'], ['', 4, 4], ['m1', 'm2']],                              // equal channels keep list order
    [['A', 'B'], ['', ''], []],                                               // no reference at all
  ];
  for (const [names, chs, want] of cases) {
    const mics = names.map((n, i) => ({ id: 'm' + i, ch: chs[i], name: n, x: i, z: 0, height: 6 }));
    assert.deepEqual(delayAutoRefIds(mics), want, names.join(','));
    // The reference is their centre, its microphones in the list's order.
    const ref = delayRefPoint(timed(mics));
    assert.deepEqual(ref ? ref.ids : [], mics.map(m => m.id).filter(id => want.includes(id)), names.join(','));
  }
  // Nothing has a delay without a reference.
  const none = timed([{ id: 'a', ch: '', name: 'A' }, { id: 'b', ch: '', name: 'B' }]);
  assert.deepEqual(delaysOf(none), [null, null]);

  // A chosen reference that no longer exists falls back to the automatic one; one that does is
  // kept, the microphones it names the reference's centre.
  const two = [{ id: 'a', ch: 1, name: 'Tree', x: 0, z: 0, height: 10 }, { id: 'b', ch: 2, name: 'Spot', x: 5, z: 0, height: 10 }];
  const gone = delayRefPoint(timed(two, { ref: ['gone'] }));
  assert.deepEqual([gone.ids, gone.names], [['a'], ['Tree']]);
  const chosen = delayRefPoint(timed(two, { ref: ['b', 'gone', 'a'] }));
  assert.deepEqual([chosen.ids, chosen.x, chosen.y, chosen.z], [['a', 'b'], 2.5, 10, 0]);
  // A session record without time-alignment settings: the automatic reference at 20 °C and 48 kHz.
  const bare = readSessionRecord({ mics: two, instruments: [] });
  const d = micDelayOf(two[1], delayRefPoint(bare), delayTiming(bare));
  assert.equal(fmtDelay(d, true), '4.44 ms · 213');
});

// Each microphone's delay over its own players, worked out here: the mean of (path to the
// reference − path to the capsule) over them, in 3D from their sources, over c at 20 °C. An
// offstage player beyond the 66 × 46 ft stage's left wall (x < −33) reaches the reference, on the
// stage, through the wall's point nearest it (no door set), at its source's height.
const toStage = (pl, p, ref) => (isOffstage(pl) ? Math.abs(p.x + 33) + dist({ x: -33, y: SRC, z: p.z }, ref) : dist(p, ref));
const leadMs = (players, cap, ref) => players.reduce((a, pl) => a + toStage(pl, srcOf(pl), ref) - dist(srcOf(pl), cap), 0) / players.length / ((331.3 + 0.606 * 20) / 0.3048 / 1000);
// Over the middle of the first `n` players `pick` takes, `up` ft above their sources.
const overPlayers = (name, players, pick, n, up) => {
  const src = players.filter(pick).slice(0, n).map(srcOf);
  const c = ['x', 'y', 'z'].reduce((o, k) => Object.assign(o, { [k]: src.reduce((a, p) => a + p[k], 0) / src.length }), {});
  return { id: name, name, x: c.x, z: c.z, height: c.y + up, pattern: 'cardioid', tilt: 90 };
};

test('a spot is timed to its own players: of those it covers, the part or desk its name names, else its nearest chair\'s; the mains to the players on the stage', () => {
  const players = mahler2().instruments;
  const tree = [{ id: 't1', ch: 1, name: 'Tree L', x: -3.5, z: -4, height: 11 }, { id: 't2', ch: 2, name: 'Tree C', x: 0, z: -2.5, height: 11 },
    { id: 't3', ch: 3, name: 'Tree R', x: 3.5, z: -4, height: 11 }];
  const ref = { x: 0, y: 11, z: -3.5 };
  const is = l => p => p.label === l;
  const rows = [
    // [microphone's name, over whom it hangs (first n), its players, how the card names them]
    ['Vln 2', is('Vln II'), 2, is('Vln II'), 'Vln II'],
    ['2nd violins', is('Vln II'), 2, is('Vln II'), 'Vln II'],
    ['Vln I desk 1', is('Vln I'), 2, is('Vln I'), 'Vln I'],
    ['Violins', is('Vln II'), 2, p => /^Vln/.test(p.label), 'Violins'],
    ['Harp 1', is('Harp 1'), 1, is('Harp 1'), 'Harp 1'],
    ['Timp 2', is('Timp 2'), 1, is('Timp 2'), 'Timp 2'],
    ['Spot 9', is('Hn 7'), 1, is('Hn 7'), 'Hn 7'],                     // names no one: its nearest chair's players
    ['Trumpets', is('Tp 1'), 1, p => /^Tp/.test(p.label), 'Trumpets'],
    ['Offstage Tp', is('Offstage Tp'), 4, is('Offstage Tp'), 'Offstage Tp'],
    ['Offstage brass', isOffstage, 8, isOffstage, 'Offstage brass'],
    ['Outrigger L', is('Vln I'), 1, p => !isOffstage(p), 'the orchestra'],   // a main: the players on the stage
  ];
  const mics = rows.map(([name, over, n], i) => Object.assign(overPlayers(name, players, over, n, 3), { ch: 10 + i }));
  const session = mahler2({ mics: tree.concat(mics), delay: { ref: [], tempC: 20, rate: 48000 } });
  const got = delaysOf(session).slice(tree.length);
  rows.forEach(([name, , , mine, label], i) => {
    const own = (label === 'the orchestra' ? players : coveredHere(mics[i], players, { w: 66, d: 46 }, isOffstage)).filter(mine), d = got[i];
    near(d.ms, leadMs(own, { x: mics[i].x, y: mics[i].height, z: mics[i].z }, ref), 1e-9, name);
    assert.equal(delayWhoseText(d), 'timed to ' + label + ', ' + own.length + (own.length === 1 ? ' player' : ' players'), name);
  });
  // The second violins' spot is timed to its own desk's part, not to all thirty violins.
  const by = name => got[rows.findIndex(r => r[0] === name)];
  assert.ok(by('Vln 2').ms - by('Violins').ms > 1, JSON.stringify([by('Vln 2').ms, by('Violins').ms]));
});

// One offstage trumpet at P (−45, 22), beyond the stage's left wall, its sound 1.2 m up; the
// reference a main 11 ft up at R (0, −3); the door D in the stage's outline, set or the wall's point
// nearest the trumpet. The trumpet reaches the reference over |P→D| + |D→R|; an "Offstage Tp" spot
// among the offstage players (beyond the wall) hears it straight, |P→M|; one on the stage by the
// door hears it through the door too, |P→D| + |D→M|. The delay is the difference over c, 1126.71
// ft/s at 20 °C; worked out here from the lengths, and to the microsecond as written beside them.
test('an offstage player is timed through the door to the reference; a spot on the stage named for it is not its spot', () => {
  const c = (331.3 + 0.606 * 20) / 0.3048 / 1000;   // ft per ms
  const P = { x: -45, y: SRC, z: 22 }, R = { x: 0, y: 11, z: -3 };
  const among = { id: 'among', ch: 2, name: 'Offstage Tp', x: -44, z: 20, height: 8 };
  const by = { id: 'by', ch: 3, name: 'Offstage Tp', x: -30, z: 38, height: 8 };
  const at = m => ({ x: m.x, y: m.height, z: m.z });
  const rows = [
    // [door set, where the path crosses the outline, spot, ms: (path to R − path to M) / c]
    [{ x: -33, z: 40 }, { x: -33, z: 40 }, among, 63.599],   // (21.6333 + 54.6616 − 4.6377) ft / c
    [{ x: -33, z: 40 }, { x: -33, z: 40 }, by, 43.693],      // (21.6333 + 54.6616 − 21.6333 − 5.4321) ft / c
    [null, { x: -33, z: 22 }, among, 43.810],                // (12 + 41.9986 − 4.6377) ft / c
    [null, { x: -33, z: 22 }, by, 22.384],                   // (12 + 41.9986 − 12 − 16.7782) ft / c
  ];
  for (const [door, crossing, spot, ms] of rows) {
    const session = timed([{ id: 'main', ch: 1, name: 'Main', x: 0, z: -3, height: 11 }, spot], {},
      { instruments: [{ id: 'ot', label: 'Offstage Tp', section: 'brass', x: P.x, z: P.z }], offstage: { lossDb: 15, door } });
    const D = Object.assign({ y: SRC }, crossing), M = at(spot);
    const d = delaysOf(session)[1], what = JSON.stringify(door) + ', the spot ' + spot.id;
    if (spot === by) {
      // On the stage, whatever its name says: no player of its own there, so the capsule's distance.
      near(d.ms, dist(M, R) / c, 1e-9, what);
      assert.equal(d.of, '', what);
      continue;
    }
    const toM = dist(P, M);
    near(d.ms, (dist(P, D) + dist(D, R) - toM) / c, 1e-9, what);
    near(d.ms, ms, 0.0005, what + ', to the microsecond');
    assert.equal(delayWhoseText(d), 'timed to Offstage Tp, 1 player', what);
  }
});

test('early music in a church: the violone\'s spot is timed to the violone, not to all seven string players', () => {
  const players = baroqueChurch().instruments;
  const mains = [{ id: 'ml', ch: 1, name: 'Main L', x: -2, z: -6, height: 10 }, { id: 'mr', ch: 2, name: 'Main R', x: 2, z: -6, height: 10 }];
  const spot = Object.assign(overPlayers('Violone', players, p => p.label === 'Violone', 1, 2.5), { ch: 3 });
  const [d] = delaysOf(baroqueChurch({ mics: mains.concat([spot]), delay: { ref: [], tempC: 20, rate: 48000 } })).slice(2);
  const cap = { x: spot.x, y: spot.height, z: spot.z }, ref = { x: 0, y: 10, z: -6 };
  const strings = players.filter(p => p.section === 'strings' && p.label !== 'Theorbo');
  assert.equal(strings.length, 7);
  near(d.ms, leadMs(players.filter(p => p.label === 'Violone'), cap, ref), 1e-9, 'the violone alone');
  assert.ok(d.ms - leadMs(strings, cap, ref) > 5, 'the seven strings would give ' + leadMs(strings, cap, ref).toFixed(2) + ' ms, the violone ' + d.ms.toFixed(2));
  assert.equal(delayWhoseText(d), 'timed to Violone, 1 player');
});
