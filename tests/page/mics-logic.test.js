// Model matching, position wording, the mirror rule of duplicates and the delay settings (the
// delays themselves: tests/model/delays.test.mjs).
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
    ['hall', true, 10, -10, '3.04m right of centre (7.02m from the right edge)  ·  3.04m into audience', '7.02m FROM RIGHT EDGE  ·  3.04m INTO AUDIENCE'],
    ['hall', true, -1.64042, 3.28084, '0.50m left of centre (9.56m from the left edge)  ·  1m upstage', '9.56m FROM LEFT EDGE  ·  1m UPSTAGE'],
  ];
  const got = await ev(cs => cs.map(([venue, metric, x, z]) => {
    commitEdit(changeVenue(venue)); commitEdit(changeUnits(metric ? 'm' : 'ft'));
    const zz = z === null ? undefined : z;
    return [posLabel(x, zz, { verbose: true }), posLabelShort(x, zz)];
  }), cases);
  await ev(() => { commitEdit(changeVenue('hall')); commitEdit(changeUnits('ft')); });
  got.forEach((g, i) => assert.deepEqual(g, cases[i].slice(4), JSON.stringify(cases[i].slice(0, 4))));
  assert.deepEqual(await ev(() => [getStageW(), getStageD()]), [66, 46]);
});

test('duplicates mirror names ending in a capital L or R, and their aims with them, and move plain copies', async () => {
  const cases = [
    // name, x, aim (undefined: none), expected name, expected x, expected aim
    ['Flank L', -20.4, undefined, 'Flank R', 20.4, undefined],
    ['Decca L', 0, undefined, 'Decca R', -2, undefined],   // a mirror on the centre line would sit on its source
    ['Out_R', 5.25, undefined, 'Out_L', -5.25, undefined], // exactly the other side
    ['Main L', -13.123359580052492, undefined, 'Main R', 13.123359580052492, undefined], // −4.00 m typed in metres: 4.00 m, not 3.99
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

// The sample rate an earlier build kept with them is the recording format's (tests/model/units.test.mjs).
test('stored delay settings are sanitised', async () => {
  const got = await ev(() => [
    sanitizeDelay({ ref: ['a', 'b c', 7, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'], tempC: 80, rate: 22050 }),
    sanitizeDelay({ tempC: '-40', rate: '96000' }),
    sanitizeDelay(null),
    sanitizeDelay({ ref: 'a', tempC: 'warm' }),
  ]);
  assert.deepEqual(got, [
    { ref: ['a', 'c', 'd', 'e', 'f', 'g', 'h', 'i'], tempC: 50 },
    { ref: [], tempC: -30 },
    { ref: [], tempC: 20 },
    { ref: [], tempC: 20 },
  ]);
});
