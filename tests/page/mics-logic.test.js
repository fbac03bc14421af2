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
// c = 331.3 + 0.606·t m/s; delay = metres / c seconds; samples = delay · rate, rounded.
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
    mics = [{ id: 'a', ch: 1, name: 'Main', x: 0, z: 0, height: 10 },
      { id: 'b', ch: 2, name: 'Spot', x: 20, z: 0, height: 10 }, { id: 'c', ch: 3, name: 'Spot', x: 0, z: 10, height: 10 }];
    return [fmtDelay(micDelay(mics[1]), true), fmtDelay(micDelay(mics[2]), true), fmtDelay(null), _delayDistLabel(micDelay(mics[1]))];
  });
  assert.deepEqual(fmt, ['17.8 ms · 852', '8.88 ms · 426', '—', '20.0′']);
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
