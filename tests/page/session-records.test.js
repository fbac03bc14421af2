// The page's own sanitisers (the camera, a hall) and lengths typed and shown in the units chosen.
// The model's record sanitisers are tested in Node: tests/model/records.test.mjs.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { filePage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

// Every test starts on the file's one page brought back to its start: what one test changes
// never reaches the next.
beforeEach(async () => {
  page = await filePage({ seed: 7 });
});

test('camera sanitiser wraps, clamps and keeps the live camera for bad input', async () => {
  const out = await ev(() => {
    azimuth = 10; elevation = 40; zoom = 7;
    return [
      _sanitizeCamera({ azimuth: -30, elevation: 5, zoom: 0 }),
      _sanitizeCamera({ azimuth: 725, elevation: 90, zoom: 100 }),
      _sanitizeCamera('camera'),
    ];
  });
  assert.deepEqual(out, [
    { azimuth: 330, elevation: 10, zoom: 7 },
    { azimuth: 5, elevation: 85, zoom: 30 },
    { azimuth: 10, elevation: 40, zoom: 7 },
  ]);
});

test('the page\'s own sanitisers, of the camera and of a hall, take hostile JSON values without throwing', async () => {
  const { HOSTILE_JSON, hostileFaults } = await import('../model/sessions.mjs');
  const out = await ev(text => {
    const fns = { _sanitizeCamera, _sanitizeHall };
    const results = Object.fromEntries(Object.entries(fns).map(([name, fn]) => [name, JSON.parse(text).map(v => {
      try { return { value: fn(v) }; } catch (e) { return { error: e.message }; }
    })]));
    return { results, polluted: ({}).polluted, p: ({}).p };
  }, HOSTILE_JSON);
  assert.deepEqual(Object.entries(out.results).flatMap(([name, results]) => hostileFaults(name, results)), []);
  assert.equal(out.polluted, undefined);
  assert.equal(out.p, undefined);
});

test('height and position input in feet and metres', async () => {
  const feet = [
    ['14', 14], ['14.5', 14.5], ["14'6", 14.5], ["14' 6", 14.5], ["14'6\"", 14.5], ['14′6″', 14.5], ['14’6”', 14.5],
    ["-2'6", -2.5], ['18"', 1.5], ['18in', 1.5], ['18IN', 1.5], ['18 in', 1.5], ["14'", 14], ['6ft', 6], ['6 ft', 6],
    ['word', NaN], ['', NaN], ['- 2', NaN], ['1,5', 1.5], ['−3', -3],
    // A text that is more than one length is refused, never read as its first number.
    ['66; DROP', NaN], ['66 ft 4', NaN], ['1,5,6', NaN], ['12abc', NaN], ["14'6\" x", NaN],
  ];
  const metric = [['4.2', 4.2], ['4.2 m', 4.2], ['420 cm', 4.2], ["4'2", NaN], ['1,5', 1.5], ['', NaN], ['20; DROP', NaN], ['3 ft', NaN]];
  const out = await ev(([f, m]) => {
    setUnits('ft');
    const a = f.map(([t]) => parseHeightInput(t));
    setUnits('m');
    const b = m.map(([t]) => parseHeightInput(t));
    setUnits('ft');
    return { a, b, odd: parseHeightInput("5'14") };
  }, [feet, metric]);
  feet.forEach(([t, want], i) => assert.ok(Object.is(out.a[i], want) || out.a[i] === want, `${t} → ${out.a[i]}`));
  metric.forEach(([t, want], i) => assert.ok(Object.is(out.b[i], want), `metric ${t} → ${out.b[i]}`));
  assert.ok(Math.abs(out.odd - 6.1667) < 0.001);
});

test('length display: fields, feet-and-inches and conversions', async () => {
  const out = await ev(() => {
    setUnits('ft');
    const ft = [9.5, 10, 9.25, 14.333, 0, NaN, ''].map(formatHeightDisp);
    const fi = [9.75, 5.99, -0.5, null, NaN].map(ftIn);
    setUnits('m');
    const m = [formatHeightDisp(14), ftIn(14), toDisp(10), fromDisp(3.048), unitSuffix(), ftIn(14, { of: 'height' })];
    setUnits('ft');
    return { ft, fi, m, suffix: unitSuffix(), same: [toDisp(10), fromDisp(10)] };
  });
  assert.deepEqual(out.ft, ['9.5', '10', '9.25', '14.33', '0', '', '']);
  assert.deepEqual(out.fi, ["9'9\"", "6'0\"", "-0'6\"", '—', '—']);
  // A field keeps the centimetre; a length written across the floor is to 2 cm, a height to the centimetre.
  assert.equal(out.m[0], '4.27'); assert.equal(out.m[1], '4.26m'); assert.equal(out.m[5], '4.27m');
  assert.ok(Math.abs(out.m[2] - 3.048) < 1e-12); assert.ok(Math.abs(out.m[3] - 10) < 1e-12);
  assert.equal(out.m[4], 'm'); assert.equal(out.suffix, "'");
  assert.deepEqual(out.same, [10, 10]);

  // Each surface's way of writing a length, through the one formatter: [feet, style, text].
  const styles = {
    plot: { metric: false, unsigned: true, bareFeet: true, bareInches: true },
    plotMetric: { metric: true, unsigned: true, bareFeet: true, bareInches: true },
    printList: { metric: false, primes: true, bareFeet: true },
  };
  const rows = [
    [5.5, 'plot', '5\'6"'], [6, 'plot', "6'"], [0.5, 'plot', '6"'], [0, 'plot', "0'"], [-2.25, 'plot', '2\'3"'],
    [11.99, 'plot', "12'"], [-1.5, 'plotMetric', '0.46m'],
    [5.5, 'printList', '5′6″'], [6, 'printList', '6′'], [0.999, 'printList', '1′'],
  ];
  const got = await ev(([rows, styles]) => rows.map(([ft, s]) => ftIn(ft, styles[s])), [rows, styles]);
  assert.deepEqual(got, rows.map(r => r[2]));
});
