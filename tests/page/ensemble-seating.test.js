// The four seatings, seat by seat, and the generators' purity.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness.js');

const { openPage } = setup();

// String positions per part, in the order the parts are seated (ft, x then z).
const AMERICAN = {
  v1: [[-8.92, 5.2], [-8.04, 8.05], [-13.2, 5.2], [-12.59, 8.13], [-11.34, 10.85], [-17.46, 5.2], [-17, 8.16], [-16.04, 11], [-21.72, 5.2], [-21.35, 8.17], [-20.57, 11.07], [-25.97, 5.2], [-25.66, 8.18], [-25.01, 11.11], [-24.02, 13.94]],
  v2: [[-5.36, 11.23], [-2.7, 12.59], [-8.64, 14.04], [-6.17, 15.73], [-3.38, 16.81], [-13.92, 14.61], [-11.9, 16.83], [-9.54, 18.67], [-18.83, 14.89], [-17.15, 17.37], [-15.15, 19.6], [-22.11, 17.68], [-20.39, 20.13]],
  vla: [[4.52, 11.78], [1.73, 12.83], [7.45, 14.96], [4.8, 16.35], [10.36, 18.1], [7.8, 19.66], [13.66, 20.93], [11.2, 22.64], [21.71, 18.31], [19.92, 20.71]],
  vc: [[8.92, 5.2], [7.8, 8.49], [13.2, 5.2], [12.43, 8.6], [10.79, 11.69], [17.46, 5.2], [16.87, 8.64], [15.61, 11.9], [13.73, 14.85]],
  db: [[21.72, 5.2], [21.07, 9.39], [19.62, 13.38], [17.43, 17.01], [25.97, 5.2], [25.43, 9.41], [24.21, 13.48]],
};
const ANTIPHONAL = {
  v1: [[-8.92, 5.2], [-8.04, 8.05], [-13.2, 5.2], [-12.59, 8.13], [-11.34, 10.85], [-17.46, 5.2], [-17, 8.16], [-16.04, 11], [-16.68, 17.95], [-14.61, 20.12], [-12.25, 21.97], [-19.09, 21.65], [-16.93, 23.73], [-14.55, 25.55], [-11.97, 27.08]],
  v2: [[8.92, 5.2], [8.04, 8.05], [13.2, 5.2], [12.59, 8.13], [11.34, 10.85], [17.46, 5.2], [17, 8.16], [16.04, 11], [21.72, 5.2], [21.35, 8.17], [20.57, 11.07], [25.97, 5.2], [25.66, 8.18]],
  vla: [[5.36, 11.23], [2.7, 12.59], [8.64, 14.04], [6.17, 15.73], [13.92, 14.61], [11.9, 16.83], [18.83, 14.89], [17.15, 17.37], [24.65, 12.25], [23.54, 15.04]],
  vc: [[-5.36, 11.23], [-2.21, 12.72], [-8.64, 14.04], [-5.72, 15.95], [-2.4, 17.03], [-13.92, 14.61], [-11.53, 17.16], [-8.69, 19.19], [-5.49, 20.62]],
  db: [[-21.72, 5.2], [-21.07, 9.39], [-19.62, 13.38], [-25.97, 5.2], [-25.43, 9.41], [-24.21, 13.48], [-22.35, 17.29]],
};

// The default seating's 54 string chairs: ids are the part prefix and a, b, c …
const PARTS = [['v1', 'v1', 'Vln I', 2, 2], ['v2', 'v2', 'Vln II', 2, 2], ['vla', 'vl', 'Vla', 2, 2], ['vc', 'vc', 'Vc', 2.2, 2.2], ['db', 'db', 'Db', 2.4, 2.6]];
function symphonyStrings(pos) {
  const rows = [];
  for (const [key, prefix, label, ww, wd] of PARTS) {
    pos[key].forEach(([x, z], i) => rows.push([prefix + 'abcdefghijklmnopqrstuvwxyz'[i], label, 'strings', x, z, ww, wd]));
  }
  return rows;
}

// Winds, brass, percussion, harps and keyboards of the default seating.
const FIXED = [
  ['pic', 'Picc', 'woodwind', -7.5, 23.5, 1.8, 1.8], ['fl1', 'Fl 1', 'woodwind', -4.5, 23.5, 1.8, 1.8],
  ['fl2', 'Fl 2', 'woodwind', -1.5, 23.5, 1.8, 1.8], ['ob1', 'Ob 1', 'woodwind', 1.5, 23.5, 1.8, 1.8],
  ['ob2', 'Ob 2', 'woodwind', 4.5, 23.5, 1.8, 1.8], ['ehn', 'EH', 'woodwind', 7.5, 23.5, 1.8, 1.8],
  ['cl1', 'Cl 1', 'woodwind', -7.5, 27, 1.8, 1.8], ['cl2', 'Cl 2', 'woodwind', -4.5, 27, 1.8, 1.8],
  ['bcl', 'BCl', 'woodwind', -1.5, 27, 1.8, 1.8], ['bn1', 'Bn 1', 'woodwind', 1.5, 27, 1.8, 1.8],
  ['bn2', 'Bn 2', 'woodwind', 4.5, 27, 1.8, 1.8], ['cbn', 'CBn', 'woodwind', 7.5, 27, 1.8, 1.8],
  ['hn1', 'Hn 1', 'brass', -2.5, 31, 2, 2], ['hn2', 'Hn 2', 'brass', -5.5, 31, 2, 2], ['hn3', 'Hn 3', 'brass', -8.5, 31, 2, 2],
  ['hn4', 'Hn 4', 'brass', -11.5, 31, 2, 2], ['hn5', 'Hn 5', 'brass', -14.5, 31, 2, 2],
  ['tp1', 'Tp 1', 'brass', 3.5, 31, 2, 2], ['tp2', 'Tp 2', 'brass', 6.5, 31, 2, 2], ['tp3', 'Tp 3', 'brass', 9.5, 31, 2, 2],
  ['tp4', 'Tp 4', 'brass', 12.5, 31, 2, 2], ['tb1', 'Tb 1', 'brass', 5, 34.5, 2, 2], ['tb2', 'Tb 2', 'brass', 8.5, 34.5, 2, 2],
  ['tb3', 'Tb 3', 'brass', 12, 34.5, 2, 2], ['tba', 'Tuba', 'brass', 15.5, 34.5, 2.6, 2.6],
  ['tmp', 'Timp', 'percussion', -6.5, 35, 4, 4], ['pc1', 'Perc', 'percussion', -15, 39, 1.8, 1.8],
  ['pc2', 'Perc', 'percussion', -11.5, 39, 1.8, 1.8], ['pc3', 'Perc', 'percussion', -8, 39, 1.8, 1.8],
  ['pc4', 'Perc', 'percussion', -4.5, 39, 1.8, 1.8], ['pc5', 'Perc', 'percussion', -1, 39, 1.8, 1.8],
  ['hp1', 'Harp 1', 'harp', -27, 20, 3, 3], ['hp2', 'Harp 2', 'harp', -23, 23.5, 3, 3],
  ['pno', 'Piano', 'keyboard', -25, 28, 3.8, 2.6], ['cel', 'Cel', 'keyboard', -21, 30.5, 2.4, 2],
];

// Chamber and string orchestra: ids are the prefix and the seat's index in its part.
function small(pos, prefix, woodwinds) {
  const rows = [];
  const parts = [['v1', 'v1', 'Vln I', 2], ['v2', 'v2', 'Vln II', 2], ['vla', 'va', 'Vla', 2], ['vc', 'vc', 'Vc', 2], ['db', 'db', 'Db', 2.2]];
  for (const [key, p, label, w] of parts) pos[key].forEach(([x, z], i) => rows.push([prefix + p + i, label, 'strings', x, z, w, w]));
  return rows.concat(woodwinds || []);
}
const CHAMBER = small({
  v1: [[-8.92, 5.2], [-8.04, 8.05], [-13.2, 5.2], [-12.59, 8.13], [-17.46, 5.2], [-17, 8.16]],
  v2: [[-5.36, 11.23], [-10.68, 11.85], [-8.64, 14.04], [-15.52, 12.08], [-13.92, 14.61]],
  vla: [[4.52, 11.78], [10.05, 12.63], [7.86, 14.67], [14.21, 14.21]],
  vc: [[8.92, 5.2], [7.8, 8.49], [13.2, 5.2], [12.43, 8.6]],
  db: [[17.46, 5.2], [16.66, 9.36]],
}, 'ch_', [
  ['ch_fl0', 'Fl', 'woodwind', -4.5, 20, 2.2, 2.2], ['ch_fl1', 'Fl', 'woodwind', -1.5, 20, 2.2, 2.2],
  ['ch_ob0', 'Ob', 'woodwind', 1.5, 20, 2.2, 2.2], ['ch_ob1', 'Ob', 'woodwind', 4.5, 20, 2.2, 2.2],
  ['ch_cl0', 'Cl', 'woodwind', -4.5, 23.5, 2.2, 2.2], ['ch_cl1', 'Cl', 'woodwind', -1.5, 23.5, 2.2, 2.2],
  ['ch_bn0', 'Bn', 'woodwind', 1.5, 23.5, 2.2, 2.2], ['ch_bn1', 'Bn', 'woodwind', 4.5, 23.5, 2.2, 2.2],
  ['ch_hn0', 'Hn', 'brass', -11, 26.5, 2.2, 2.2], ['ch_hn1', 'Hn', 'brass', -8, 26.5, 2.2, 2.2],
  ['ch_tp0', 'Tp', 'brass', 8, 26.5, 2.2, 2.2], ['ch_tp1', 'Tp', 'brass', 11, 26.5, 2.2, 2.2],
  ['ch_tmp', 'Timp', 'percussion', 0, 30, 4, 4],
]);
const STRING_ORCH = small({
  v1: [[-8.92, 5.2], [-8.04, 8.05], [-13.2, 5.2], [-12.59, 8.13], [-11.34, 10.85], [-17.46, 5.2], [-17, 8.16], [-16.04, 11]],
  v2: [[8.92, 5.2], [8.04, 8.05], [13.2, 5.2], [12.59, 8.13], [17.46, 5.2], [17, 8.16], [16.04, 11]],
  vla: [[-5.36, 11.23], [-2.7, 12.59], [-8.64, 14.04], [-6.17, 15.73], [-13.92, 14.61], [-11.9, 16.83]],
  vc: [[5.36, 11.23], [10.68, 11.85], [8.26, 14.36], [13.92, 14.61], [11.53, 17.16]],
  db: [[-21.72, 5.2], [-21.07, 9.39], [-19.62, 13.38]],
}, 'so_');

const SEATINGS = [
  ['default symphony (live list at start)', 'INSTRUMENTS', symphonyStrings(AMERICAN).concat(FIXED)],
  ['antiphonal symphony', '_genPhillyStrings()', symphonyStrings(ANTIPHONAL).concat(FIXED)],
  ['chamber orchestra', '_genChamber()', CHAMBER],
  ['string orchestra', '_genStringOrch()', STRING_ORCH],
];

test('every seat of the four seatings sits where the seating tables put it', async () => {
  const page = await openPage();
  for (const [name, expr, want] of SEATINGS) {
    const got = await page.evaluate(e => eval(e).map(c => [c.id, c.label, c.section, c.x, c.z, c.ww, c.wd,
      'facing' in c || 'riser' in c]), expr);
    assert.equal(got.length, want.length, name + ': chair count');
    got.forEach((row, i) => {
      assert.deepEqual(row, want[i].concat([false]), `${name}: chair ${i}`);
    });
  }
  assert.deepEqual(page.errors, []);
});

test('generators return fresh lists and leave the live seating alone', async () => {
  const page = await openPage();
  const r = await page.evaluate(() => {
    const live = JSON.stringify(INSTRUMENTS);
    const out = {};
    for (const g of [_genPhillyStrings, _genChamber, _genStringOrch, ENSEMBLE_TEMPLATES.american.gen]) {
      const a = g(), b = g();
      a[0].x = 999;
      out[g.name || 'american'] = { equalBefore: JSON.stringify(b) !== JSON.stringify(a), bUntouched: b[0].x !== 999 };
    }
    out.liveUntouched = JSON.stringify(INSTRUMENTS) === live;
    out.originalUntouched = instrumentsOriginal[0].x === -8.92;
    return out;
  });
  for (const [k, v] of Object.entries(r)) {
    if (typeof v === 'object') assert.deepEqual(v, { equalBefore: true, bUntouched: true }, k);
    else assert.equal(v, true, k);
  }
});

// A soloist (a concerto's piano or violin, singers) stands at the front by the conductor, on the
// stage, whatever part of the seating is near; a stage too small for the seating still seats them
// at its front.
test('a soloist is placed at the front, by the conductor', async () => {
  const page = await openPage();
  const places = await page.evaluate(() => [
    ['Piano soloist', 'strings', 1, { w: 66, d: 46 }],
    ['Violin solo', 'strings', 1, { w: 14 / 0.3048, d: 10 / 0.3048 }],
    ['Soprano', 'soloists', 2, { w: 66, d: 46 }],
  ].map(([label, section, n, stage]) => {
    if (section === 'soloists') putSection('soloists', { label: 'Soloists', color: '#cc8844' });
    return newChairPlaces(INSTRUMENTS, label, section, n, stage).map(p => [label, p.x, p.z, !!p.behind, stage.w]);
  }).flat());
  for (const [label, x, z, behind, w] of places) {
    assert.ok(!behind && z <= 10 && Math.abs(x) <= Math.min(12, w / 2), label + ' at ' + [x, z]);
  }
  assert.equal(places.length, 4);
  assert.deepEqual((await page.errors), []);
});
