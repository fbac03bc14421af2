// Model matching, position wording, the mirror rule of duplicates and the delay arithmetic.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

// Every test starts on a page of its own: what one test changes never reaches the next.
beforeEach(async () => {
  if (page) await page.context().close();
  page = await openPage({ seed: 3 });
});

test('model texts match the catalogue entry an engineer means', async () => {
  const cases = [
    ['MK5', 'SCHOEPS|MK5 (omni)|31.92'],              // both MK5 entries score alike: the first wins
    ['Schoeps MK5 (card)', 'SCHOEPS|MK5 (omni)|31.92'], // qualifiers take no part
    ['Schoeps CMC6 MK41', 'SCHOEPS|MK41|29.42'],       // ends with MK41, not a prefix MK4
    ['MKH 8040 stereo pair', 'SENNHEISER|MKH 8040|27.48'], // longer prefix beats MKH800
    ['Beyerdynamic M88', 'BEYER|M88|44.25'],           // the shown text
    ['Beyer M88', 'BEYER|M88|44.25'],                  // what a save writes back
    ['km 184', 'NEUMANN|KM184|29.98'],
    ['Neumann KM184 mt', 'NEUMANN|KM184|29.98'],       // brand+model prefix
    ['AKG 414', null],
    ['DPA 4011', null],
    ['(omni)', null],
    ['', null],
  ];
  const got = await ev(cs => cs.map(([t]) => { const e = catalogueModel(t); return e ? e.value : null; }), cases);
  assert.deepEqual(got, cases.map(c => c[1]));
  assert.deepEqual(await ev(() => [_modelLabel('SCHOEPS|MK5 (omni)|31.92'), _modelLabel('EXTINCT|BM9|42.62'),
    _modelLabel('|MK4|29'), _modelLabel('MK4'), _brandCase('dpa'), _brandCase('SENNHEISER')]),
  ['Schoeps MK5 (omni)', 'Extinct BM9', 'MK4', '', 'DPA', 'Sennheiser']);
});

test('position wording by room and unit', async () => {
  const cases = [
    // venue, metric, x, z, long (verbose), short
    ['hall', false, 10, 12, "10' right of centre (23' from the right edge)  ·  12' upstage", "23' FROM RIGHT EDGE  ·  12' UPSTAGE"],
    ['hall', false, -4.5, -6, "4.5' left of centre (28.5' from the left edge)  ·  6' into audience", "28.5' FROM LEFT EDGE  ·  6' INTO AUDIENCE"],
    ['hall', false, 0.04, 0, "Centreline  ·  0' upstage", "CL  ·  0' UPSTAGE"],
    ['hall', false, 0.05, null, "0.1' right of centre (33' from the right edge)", "33' FROM RIGHT EDGE"],
    ['hall', false, 33, 46, "33' right of centre (0' from the right edge)  ·  46' upstage", "0' FROM RIGHT EDGE  ·  46' UPSTAGE"],
    ['studio', false, -20, -3, "20' left of centre  ·  3' in front of the line", "20' LEFT OF CL  ·  3' IN FRONT"],
    ['studio', false, 7, 0, "7' right of centre  ·  0' upstage", "7' RIGHT OF CL  ·  0' BEHIND LINE"],
    ['hall', true, 10, -10, '3.05m right of centre (7.01m from the right edge)  ·  3.05m into audience', '7.01m FROM RIGHT EDGE  ·  3.05m INTO AUDIENCE'],
    ['hall', true, -1.64042, 3.28084, '0.50m left of centre (9.56m from the left edge)  ·  1m upstage', '9.56m FROM LEFT EDGE  ·  1m UPSTAGE'],
  ];
  const got = await ev(cs => cs.map(([venue, metric, x, z]) => {
    VENUE = venue; useMetric = metric;
    const zz = z === null ? undefined : z;
    return [posLabel(x, zz, { verbose: true }), posLabelShort(x, zz)];
  }), cases);
  await ev(() => { VENUE = 'hall'; useMetric = false; });
  got.forEach((g, i) => assert.deepEqual(g, cases[i].slice(4), JSON.stringify(cases[i].slice(0, 4))));
  assert.deepEqual(await ev(() => [getStageW(), getStageD()]), [66, 46]);
});

test('duplicates mirror names ending in a capital L or R, and their aims with them, and move plain copies', async () => {
  const cases = [
    // name, x, aim (undefined: none), expected name, expected x, expected aim
    ['Flank L', -20.4, undefined, 'Flank R', 20.4, undefined],
    ['Decca L', 0, undefined, 'Decca R', -2, undefined],   // a mirror on the centre line would sit on its source
    ['Out_R', 5.25, undefined, 'Out_L', -5.2, undefined],  // -5.25 rounds towards positive
    ['Flank-L', 3, undefined, 'Flank-R', -3, undefined],
    ['OutL', 1, undefined, 'OutR', -1, undefined],
    ['HALL', 3, undefined, 'HALR', -3, undefined],         // only the last character decides
    ['  Tree R  ', 8, undefined, 'Tree L', -8, undefined],
    ['ORTF L', -0.3, -55, 'ORTF R', 0.3, 55],              // the aim mirrors with the name
    ['Surr R', 13, 135, 'Surr L', -13, -135],
    ['XY L', 0.1, -62.5, 'XY R', -0.1, 62.5],              // as stored, to the tenth
    ['Tree C L', 0, 0, 'Tree C R', -2, 0],                 // an aim of 0 stays 0, not −0
    ['Odd L', 1, '-30', 'Odd R', -1, 30],                  // an aim a file gave as text
    ['Viola l', 3, 20, 'Viola l copy', 5, undefined],      // lower case does not mirror; the copy keeps its aim
    ['Vc spot', 32, undefined, 'Vc spot copy', 33, undefined], // capped at the stage side
    ['Vc spot', 33, undefined, 'Vc spot copy', 31, undefined], // already at the side: 2 ft to the left
    ['Vc spot', -10.25, undefined, 'Vc spot copy', -8.2, undefined],
    ['', 0, undefined, 'Mic copy', 2, undefined],
  ];
  const got = await ev(cs => cs.map(([name, x, aim]) => {
    const p = _duplicatePlacement(aim === null ? { name, x } : { name, x, aim });
    return [p.name, p.x, p.aim === undefined ? null : Object.is(p.aim, -0) ? '-0' : p.aim];
  }), cases.map(c => [c[0], c[1], c[2] === undefined ? null : c[2]]));
  got.forEach((g, i) => assert.deepEqual(g, [cases[i][3], cases[i][4], cases[i][5] === undefined ? null : cases[i][5]], JSON.stringify(cases[i].slice(0, 3))));
});

// Speed of sound from the time-alignment formula, computed here independently:
// c = 331.3 + 0.606·t m/s; delay = metres / c seconds; samples = delay · rate, rounded. With no
// player seated a microphone's delay is its capsule's distance to the reference over c.
test('delays follow distance, air temperature and sample rate', async () => {
  const cases = [];
  for (const metres of [3, 6.096, 10, 25.5]) {
    for (const t of [-10, 20, 35]) {
      for (const rate of [44100, 48000, 96000, 192000]) {
        const ms = metres / (331.3 + 0.606 * t) * 1000;
        cases.push({ metres, t, rate, ms, samples: Math.round(ms * rate / 1000) });
      }
    }
  }
  const got = await ev(cs => cs.map(c => {
    const ft = c.metres / 0.3048;
    mics = [
      { id: 'ref', ch: 1, name: 'Decca C', x: 0, z: 0, height: 10 },
      // the distance split over all three axes
      { id: 'far', ch: 2, name: 'Spot', x: ft * 0.6, z: ft * 0.8 * 0.6, height: 10 + ft * 0.8 * 0.8 },
    ];
    DELAY = { ref: [], tempC: c.t, rate: c.rate };
    _setSeating([]);
    const d = micDelay(mics[1]);
    return { ft: d.ft, ms: d.ms, samples: d.samples, refDelay: micDelay(mics[0]) };
  }), cases);
  got.forEach((g, i) => {
    const c = cases[i];
    assert.ok(Math.abs(g.ft * 0.3048 - c.metres) < 1e-9, 'distance ' + JSON.stringify(c));
    assert.ok(Math.abs(g.ms - c.ms) < 1e-6 * c.ms, 'ms ' + JSON.stringify(c) + ' got ' + g.ms);
    assert.equal(g.samples, c.samples, 'samples ' + JSON.stringify(c));
    assert.equal(g.refDelay, null);
  });
  // The worked figures: 20 ft and 10 ft at 20 °C and 48 kHz.
  const fmt = await ev(() => {
    DELAY = { ref: [], tempC: 20, rate: 48000 };
    _setSeating([]);
    mics = [{ id: 'a', ch: 1, name: 'Main', x: 0, z: 0, height: 10 },
      { id: 'b', ch: 2, name: 'Spot', x: 20, z: 0, height: 10 }, { id: 'c', ch: 3, name: 'Spot', x: 0, z: 10, height: 10 }];
    return [fmtDelay(micDelay(mics[1]), true), fmtDelay(micDelay(mics[2]), true), fmtDelay(null), _delayDistLabel(micDelay(mics[1]))];
  });
  assert.deepEqual(fmt, ['17.8 ms · 852', '8.88 ms · 426', '—', '20.0′']);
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

test('delays bring each microphone\'s own players in line with the reference', async () => {
  const all = () => true;
  const rows = [
    // [microphone, its players, what its delay is measured against]
    [{ name: 'Hall L', x: -15, z: -30, height: 12 }, all, 'orchestra'],      // 30 ft into the audience: late already
    [{ name: 'Hall R', x: 15, z: -30, height: 12 }, all, 'orchestra'],
    [{ name: 'Outrigger L', x: -18, z: 8, height: 11 }, all, 'orchestra'],
    [{ name: 'Outrigger R', x: 18, z: 8, height: 11 }, all, 'orchestra'],
    [{ name: 'Chorus L', x: -6, z: 44, height: 12 }, p => p.section === 'chorus'],   // behind the chorus, on its risers
    [{ name: 'Chorus R', x: 6, z: 44, height: 12 }, p => p.section === 'chorus'],
    [{ name: 'Oboes', x: 1.5, z: 20, height: 8 }, p => /^Ob/.test(p.label)],
    [{ name: 'Vln I spot', x: -10.5, z: 7.5, height: 7 }, p => p.label === 'Vln I'],
    [{ name: 'Harp', x: NEAR_HARP.x, z: NEAR_HARP.z, height: NEAR_HARP.y }, p => p.id === 'hp'],   // right at its player: the distance figure
    [{ name: 'Spot far', x: 60, z: 60, height: 5 }, null, ''],               // names nothing, near no chair: the distance figure
  ];
  const c = (331.3 + 0.606 * 20) / 0.3048 / 1000;   // ft per ms at 20 °C
  const got = await ev(([tree, seats, mics]) => {
    applySessionData({ mics: tree.concat(mics.map((m, i) => Object.assign({ id: 'm' + i, ch: 10 + i }, m))), instruments: seats,
      sections: [{ key: 'chorus', label: 'Chorus', color: '#aa5599' }], delay: { ref: [], tempC: 20, rate: 48000 } });
    const ref = _delayRefPoint();
    return mics.map((m, i) => { const d = micDelay(_micById('m' + i), ref); return Object.assign({ text: fmtDelay(d, true) }, d); });
  }, [TREE, SEATS, rows.map(r => r[0])]);
  rows.forEach(([mic, mine, of], i) => {
    const g = got[i];
    const cap = { x: mic.x, y: mic.height, z: mic.z };
    const players = mine ? SEATS.filter(mine).map(srcOf) : [];
    const lead = players.length ? players.reduce((a, p) => a + dist(p, REF) - dist(p, cap), 0) / players.length : dist(cap, REF);
    const ms = lead / c;
    const fig = v => v.toFixed(v < 10 ? 2 : 1);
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
});

test('the automatic reference: main names, else pairs, else the two lowest channels', async () => {
  const cases = [
    [['Decca L', 'Decca C', 'Decca R', 'Outrigger L'], [1, 2, 3, 4], ['m0', 'm1', 'm2']],
    [['Main-L', 'Main_R', 'MainC', 'Tree'], [1, 2, 3, 4], ['m0', 'm3']],      // "_" and letters join words
    [['Main Room L', 'ORTF pair', 'Vln spot'], [3, 2, 1], ['m1']],            // "room" excludes
    [['Main Room L', 'Hall L', 'Vln spot'], [3, 2, 1], ['m2', 'm1']],         // lowest channels, ascending
    [['A', 'B', 'C'], ['', 4, 4], ['m1', 'm2']],                              // equal channels keep list order
    [['A', 'B'], ['', ''], []],                                               // no reference at all
  ];
  const got = await ev(cs => cs.map(([names, chs]) => {
    mics = names.map((n, i) => ({ id: 'm' + i, ch: chs[i], name: n, x: i, z: 0, height: 6 }));
    DELAY = { ref: [], tempC: 20, rate: 48000 };
    return [_delayAutoRefIds(), mics.map(m => micDelay(m) === null)];
  }), cases);
  got.forEach((g, i) => assert.deepEqual(g[0], cases[i][2], cases[i][0].join(',')));
  assert.deepEqual(got[5][1], [true, true]);  // nothing has a delay without a reference

  // A chosen reference that no longer exists falls back to the automatic one.
  const fallback = await ev(() => {
    mics = [{ id: 'a', ch: 1, name: 'Tree', x: 0, z: 0, height: 10 }, { id: 'b', ch: 2, name: 'Spot', x: 5, z: 0, height: 10 }];
    DELAY = { ref: ['gone'], tempC: 20, rate: 48000 };
    const p = _delayRefPoint();
    return [p.ids, p.names];
  });
  assert.deepEqual(fallback, [['a'], ['Tree']]);
});

test('stored delay settings are sanitised', async () => {
  const got = await ev(() => [
    _sanitizeDelay({ ref: ['a', 'b c', 7, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'], tempC: 80, rate: 22050 }),
    _sanitizeDelay({ tempC: '-40', rate: '96000' }),
    _sanitizeDelay(null),
    _sanitizeDelay({ ref: 'a', tempC: 'warm' }),
  ]);
  assert.deepEqual(got, [
    { ref: ['a', 'c', 'd', 'e', 'f', 'g', 'h', 'i'], tempC: 50, rate: 48000 },
    { ref: [], tempC: -30, rate: 96000 },
    { ref: [], tempC: 20, rate: 48000 },
    { ref: [], tempC: 20, rate: 48000 },
  ]);
});
