// What every microphone hears: the critical distance of published halls, the patterns' distance
// factors and nulls, direct to reverberant on the 3D path, the spill of a spot and its target,
// and a clear sentence in place of figures for every input the model cannot use.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;
before(async () => { page = await openPage(); });
after(async () => { if (page) await page.context().close(); });

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, what + ': ' + got + ' against ' + want);

test('published values: critical distances of halls, distance factors and nulls, D/R on and off axis', async () => {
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
  const r = await page.evaluate(({ halls, patterns }) => {
    const room = { volume: 15000, rt60: 2 };
    const dc = criticalDistance(room.volume, room.rt60, ORCHESTRA_Q) / 0.3048;   // in feet
    // A capsule 10 ft up aimed level upstage; a source straight ahead at its height, then at 90°.
    const mic = p => ({ id: 'x', x: 0, z: 0, height: 10, aim: 0, pattern: p });
    return {
      q: ORCHESTRA_Q,
      dc: halls.map(h => [criticalDistance(h[1], h[2], 1), criticalDistance(h[1], h[2], ORCHESTRA_Q)]),
      df: patterns.map(p => [distanceFactor(p[0]), nullAngle(p[0])]),
      cardioidAxis: directToReverberant(mic('cardioid'), 0, dc, 10, room).db,
      cardioidSide: directToReverberant(mic('cardioid'), dc, 0, 10, room).db,
      omniTwice: directToReverberant(mic('omni'), 0, 2 * dc, 10, room).db,
      // Tilted 90° down: a player on the floor below reads on axis, one level ahead at 90°.
      tiltDown: directToReverberant(Object.assign(mic('cardioid'), { tilt: 90 }), 0, 0, 10 - dc, room).db,
      entry: distanceFactor(MIC_PATTERNS[2]),
    };
  }, { halls, patterns });
  assert.equal(r.q, 2);
  halls.forEach(([hall, , , one, two], i) => {
    near(r.dc[i][0], one, 0.01, hall + ', q 1');
    near(r.dc[i][1], two, 0.01, hall + ', q 2');
  });
  patterns.forEach(([name, df, angle], i) => {
    if (df !== null) near(r.df[i][0], df, 0.05, name + ' distance factor');
    if (angle === null) assert.equal(r.df[i][1], null, name + ' has no null');
    else near(r.df[i][1], angle, 0.6, name + ' null');
  });
  near(r.cardioidAxis, 4.8, 0.05, 'cardioid on axis at Dc');
  near(r.cardioidSide, -1.2, 0.1, 'cardioid at 90° at Dc');
  near(r.omniTwice, -6, 0.05, 'omni at 2·Dc');
  near(r.tiltDown, 4.8, 0.05, 'a capsule tilted down hears the player below on axis');
  near(r.entry, Math.sqrt(3), 1e-9, 'a pattern entry reads as its text');
});

test('bad input: a sentence in place of figures, never a page error', async () => {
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
  const r = await page.evaluate(rooms => {
    const good = { id: 'g', x: 0, z: 0, height: 10, pattern: 'cardioid' };
    return {
      rooms: rooms.map(([, room]) => [directToReverberant(good, 0, 20, 4, room), criticalDistance(room && room.volume, room && room.rt60, 2)]),
      noPattern: directToReverberant({ id: 'n', name: 'Spot Ob', x: 0, z: 0 }, 0, 20, 4, { volume: 15000, rt60: 2 }),
      ownPattern: directToReverberant({ id: 'n', pattern: 'shotgun', x: 0, z: 0 }, 0, 20, 4, { volume: 15000, rt60: 2 }),
      q: [criticalDistance(15000, 2, 0), criticalDistance(15000, 2, 'two')],
    };
  }, rooms);
  rooms.forEach(([label, , re], i) => {
    const [dr, dc] = r.rooms[i];
    assert.match(dr.problem, re, label);
    assert.equal(dr.db, undefined, label + ' gives no figure');
    if (label !== 'volume huge' && label !== 'reverberation huge') assert.ok(Number.isNaN(dc), label + ': no critical distance');
  });
  assert.match(r.noPattern.problem, /“Spot Ob” has no polar pattern: choose omni/);
  assert.match(r.ownPattern.problem, /“shotgun” is not one the model knows/);
  assert.ok(r.q.every(Number.isNaN), 'a directivity that is no positive number gives no distance');
  assert.deepEqual(page.errors.map(String), []);
});

test('spill: a spot hears its target at 0 dB and its neighbours below; the mains hear the orchestra', async () => {
  const r = await page.evaluate(() => {
    // Two oboes and two trumpets in a line; a cardioid between them aimed at the oboes.
    _setSeating([
      { id: 'o1', label: 'Ob 1', section: 'woodwind', x: -1, z: 20 }, { id: 'o2', label: 'Ob 2', section: 'woodwind', x: 1, z: 20 },
      { id: 't1', label: 'Tp 1', section: 'brass', x: -1, z: 30 }, { id: 't2', label: 'Tp 2', section: 'brass', x: 1, z: 30 },
      { id: 'v1', label: 'Vln I', section: 'strings', x: 0, z: 5 },
    ]);
    setMics([
      { id: 'ob', name: 'Oboe spot', x: 0, z: 16, height: 8, pattern: 'cardioid', aim: 0 },
      { id: 'ob8', name: 'Oboe spot', x: 0, z: 16, height: 8, pattern: 'figure-8', aim: 0 },
      { id: 'near', name: 'Spot 3', x: 0, z: 31, height: 8, pattern: 'omni' },
      { id: 'lost', name: 'Spot 4', x: 200, z: 200, height: 8, pattern: 'omni' },
      { id: 'bare', name: 'Spot 5', x: 0, z: 20, height: 8 },
      { id: 'main', name: 'Main L', x: -1, z: 2, height: 11, pattern: 'omni' },
    ]);
    const cut = s => s.problem ? s : { target: s.target.title, orchestra: s.target.orchestra, list: s.list.map(e => [e.abbr, Math.round(e.db * 10) / 10, e.target]) };
    const ob = spillOf('ob');
    return {
      ob: cut(ob), sentence: spillSentence(ob), fig8: cut(spillOf('ob8')), near: cut(spillOf('near')),
      // The seating at once against each player's own 3D path (capsulePath), for a capsule turned,
      // tilted and standing right over a player.
      paths: [{ x: 3, z: 18, height: 7, aim: 37, tilt: 20 }, { x: 1, z: 20, height: 1.2 / 0.3048 + 0.2, aim: -120, tilt: -10 }].map(at => {
        const m = Object.assign({ id: 'q', pattern: 'supercardioid' }, at), p = micPatternOf(m.pattern), s = _hearingSeating();
        const want = new Float64Array(s.parts.size);
        INSTRUMENTS.forEach((pl, i) => { const src = sourceOf(pl), path = capsulePath(m, src.x, src.z, src.y);
          const g = patternGain(p, path.off), r = Math.max(path.r, 0.1); want[s.partIndex[i]] += s.w[i] * g * g / (r * r); });
        const got = _directLevels(m, p, s);
        return Math.max(...Array.from(want, (v, j) => Math.abs(got[j] - v) / v));
      }),
      hall: mainsAgainstHall(mics.find(m => m.id === 'main'), { volume: 15000, rt60: 2 }),
      far: (() => { const c = acousticCentre(), dc = criticalDistance(15000, 2, ORCHESTRA_Q) / 0.3048;
        return mainsAgainstHall({ id: 'f', x: c.x, z: c.z - 1.4 * dc, height: c.y, pattern: 'cardioid', aim: 0 }, { volume: 15000, rt60: 2 }); })(),
      noHall: mainsAgainstHall(mics.find(m => m.id === 'main'), null),
      lost: spillOf('lost'), bare: spillOf('bare'), main: cut(spillOf('main')), centre: acousticCentre(),
      louder: (() => { setBalance({ brass: -10 }); const s = spillOf('ob'); setBalance({}); return s.list.find(e => e.abbr === 'Tp').db; })(),
    };
  });
  assert.ok(r.paths.every(e => e < 1e-9), 'the levels follow the players\' 3D paths: ' + r.paths);
  assert.equal(r.ob.target, 'oboe');
  assert.deepEqual(r.ob.list.filter(e => e[2]), [['Ob', 0, true]], 'the target, at 0 dB');
  const tp = r.ob.list.find(e => e[0] === 'Tp');
  // Trumpets 6 W·(0.3/0.05) louder, twice as far and behind nothing: a cardioid on axis both ways.
  assert.ok(tp[1] > -6 && tp[1] < 6, 'the trumpets are heard near the oboes: ' + tp[1]);
  assert.match(r.sentence, /^Tp [+−±]\d+ dB (under|over) Ob: the oboe spot hears the trumpets /);
  near(r.louder, tp[1] - 10, 0.05, 'a section turned down by hand is heard that much lower');
  // A figure-8 hears the violins behind it as loud as from the front; the cardioid hears them less.
  const vln = s => s.list.find(e => e[0] === 'Vln')[1];
  assert.ok(vln(r.fig8) > vln(r.ob) + 6, 'the cardioid rejects the violins behind it');
  assert.equal(r.near.target, 'trumpet', 'a spot that names nothing plays to the part of its nearest chair');
  assert.match(r.lost.problem, /“Spot 4” names no section and no player sits within 12 ft of it/);
  assert.match(r.bare.problem, /“Spot 5” has no polar pattern/);
  assert.equal(r.main.orchestra, true);
  assert.ok(r.main.list.every(e => e[1] <= 0 && !e[2]), 'every part is at or below the whole orchestra');
  // A cardioid 1.4 Dc in front of the orchestra's centre: 20·log10(1.73/1.4) = +1.8 dB.
  near(r.far.ratio, 1.4, 1e-6, 'the distance as a multiple of Dc');
  assert.equal(r.far.sentence, 'at 1.4 × the critical distance: the hall will be as loud as the orchestra');
  assert.ok(r.hall.ratio > 0 && /^at \d+\.\d × the critical distance: /.test(r.hall.sentence), r.hall.sentence);
  assert.match(r.noHall.problem, /No room is set/);
  assert.ok(r.centre.z > 20, 'the trumpets pull the acoustic centre upstage: ' + r.centre.z);
});
