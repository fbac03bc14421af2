// Sanitisers, number reading, text guards, units and gobo geometry.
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
  page = await openPage({ seed: 7 });
});

test('num follows unary plus with a fallback for non-finite results', async () => {
  const cases = [
    [null, 10, 0], ['', 10, 0], ['  ', 10, 0], [false, 10, 0], [true, 10, 1],
    [undefined, 10, 10], ['7ft', 10, 10], [' 12 ', 10, 12], ['0x10', 0, 16], ['1e3', 0, 1000],
    ['Infinity', 5, 5], [NaN, 5, 5], [{}, 3, 3], [[], 3, 0], [[4], 3, 4],
  ];
  const got = await ev(cs => cs.map(([v, f]) => num(v, f)), cases.map(c => c.slice(0, 2)));
  assert.deepEqual(got, cases.map(c => c[2]));
});

test('microphone sanitiser: ids, channels, gains, texts, colours and stands', async () => {
  const out = await ev(() => {
    const long = 'x'.repeat(130);
    const cases = {
      numId: _sanitizeMic({ id: 42 }),
      spaceId: _sanitizeMic({ id: 'a b' }),
      longId: _sanitizeMic({ id: 'a'.repeat(81) }),
      goodId: _sanitizeMic({ id: 'Ab_9.:-' }),
      chText: _sanitizeMic({ ch: '12', gain: '-6' }),
      chBad: _sanitizeMic({ ch: 'CH3', gain: '-6dB' }),
      chNull: _sanitizeMic({ ch: null }),
      // Channels and gains only from numbers and texts that read as one.
      chOdd: [true, false, [3], ['4'], {}, '7', 7.5].map(v => { const m = _sanitizeMic({ ch: v, gain: v }); return [m.ch, m.gain]; }),
      texts: _sanitizeMic({ notes: true, name: { a: 1 }, model: long }),
      colours: ['#abc', '#abcde', '#AABBCCDD', 'red', '#12', '#123456789'].map(c => _sanitizeMic({ color: c }).color),
      stands: ['Suspended / flown', 'Suspended / Flown', 'suspended / FLOWN'].map(stand => _sanitizeMic({ stand }).stand),
      noStand: _sanitizeMic({}).stand,
      height: [undefined, null, '', 'x', '14'].map(h => _sanitizeMic({ height: h }).height),
      nonObject: _sanitizeMic(5),
    };
    cases.inputUntouched = (() => { const m = { id: 7, x: '3' }; _sanitizeMic(m); return m; })();
    return cases;
  });
  for (const k of ['numId', 'spaceId', 'longId']) assert.match(out[k].id, /^mic_[0-9a-z]{7}$/, k);
  assert.equal(out.goodId.id, 'Ab_9.:-');
  assert.equal(out.chText.ch, 12); assert.equal(out.chText.gain, -6);
  assert.equal(out.chBad.ch, ''); assert.equal(out.chBad.gain, '');
  assert.equal(out.chNull.ch, null);
  assert.deepEqual(out.chOdd, [['', ''], ['', ''], ['', ''], ['', ''], ['', ''], [7, 7], [7.5, 7.5]]);
  assert.equal(out.texts.notes, 'true'); assert.equal(out.texts.name, ''); assert.equal(out.texts.model.length, 120);
  assert.deepEqual(out.colours, ['#abc', '#abcde', '#AABBCCDD', '#c8a96e', '#c8a96e', '#c8a96e']);
  assert.deepEqual(out.stands, ['Suspended / flown', 'Suspended / Flown', 'suspended / FLOWN'], 'a stand is kept as it is spelled');
  assert.equal(out.noStand, '');
  assert.deepEqual(out.height, [6, 6, 6, 6, 14]);
  assert.equal(out.nonObject.x, 0); assert.equal(out.nonObject.height, 6);
  assert.deepEqual(out.inputUntouched, { id: 7, x: '3' });
});

test('player sanitiser: positions, footprints, risers, facing and sections', async () => {
  const out = await ev(() => ({
    zNull: _sanitizeInst({ z: null }).z,
    zMissing: _sanitizeInst({}).z,
    ww: [_sanitizeInst({ ww: 0 }).ww, _sanitizeInst({ ww: -3 }).ww],
    risers: [{ h: 0 }, { h: -1 }, { h: 9, w: 0.5, d: 100, a: 300 }, 'riser'].map(r => _sanitizeInst({ riser: r }).riser),
    facing: [270, 'left', null, -200, 45].map(f => _sanitizeInst({ facing: f }).facing),
    hasFacing: 'facing' in _sanitizeInst({ facing: 'left' }),
    sections: ['Strings', 'toString', '__proto__', 'constructor', 'brass', 5].map(s => _sanitizeInst({ section: s }).section),
    label: [undefined, null, 12, 'x'.repeat(70)].map(l => _sanitizeInst({ label: l }).label.length),
    badId: _sanitizeInst({ id: 'no way' }).id,
  }));
  assert.equal(out.zNull, 0); assert.equal(out.zMissing, 10);
  assert.deepEqual(out.ww, [2, 0.5]);
  assert.deepEqual(out.risers, [undefined, undefined, { h: 6, w: 1, d: 40, a: 180 }, undefined]);
  assert.deepEqual(out.facing, [180, undefined, undefined, -180, 45]);
  assert.equal(out.hasFacing, false);
  assert.deepEqual(out.sections, ['strings', 'strings', 'strings', 'strings', 'brass', 'strings']);
  assert.deepEqual(out.label, [4, 4, 2, 60]);
  assert.match(out.badId, /^inst_[0-9a-z]{6}$/);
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

test('every sanitiser takes hostile JSON values without throwing', async () => {
  const out = await ev(() => {
    const big = 'A'.repeat(100000);
    const markup = '<img src=x onerror=alert(1)>';
    const hostile = [
      null, true, 0, -1, 1e308, -1e308, 'x', big, [], [1, 2], {},
      JSON.parse('{"__proto__": {"polluted": 1}, "constructor": {"prototype": {"p": 1}}}'),
      { x: 1e308, z: -1e308, height: 1e308, ch: 1e308, gain: -1e308, w: 1e308, d: 1e308, a: 1e308, h: 1e308 },
      { x: 'NaN', z: 'Infinity', id: big, name: big, notes: big, label: big, section: big, color: big },
      { id: markup, name: markup, model: markup, stand: markup, label: markup, section: markup, color: markup },
      { toString: 1, valueOf: 1 }, { label: { toString: 1 }, x: { valueOf: 1, toString: 1 }, riser: { h: { valueOf: 2 } } },
      { riser: [], facing: {}, ww: 'wide', azimuth: [], elevation: {}, zoom: 'z', ref: 5, tempC: 'hot', rate: {} },
    ];
    const fns = { _sanitizeMic, _sanitizeInst, _sanitizeCamera, _sanitizePanel, _sanitizeDelay, _sanitizeHall };
    const failures = [];
    const textMembers = { _sanitizeMic: ['id', 'name', 'notes', 'model'], _sanitizeInst: ['id', 'label'], _sanitizePanel: ['label'] };
    let finite = true, capped = true;
    for (const [name, fn] of Object.entries(fns)) {
      for (const v of hostile) {
        try {
          const r = fn(v);
          if (r && typeof r === 'object') {
            for (const k of ['x', 'z', 'height', 'w', 'd', 'a', 'h', 'azimuth', 'elevation', 'zoom']) {
              if (k in r && typeof r[k] === 'number' && !Number.isFinite(r[k])) finite = false;
            }
            for (const k of textMembers[name] || []) {
              if (typeof r[k] === 'string' ? r[k].length > 2000 : k === 'id') capped = false;
            }
          }
        } catch (e) { failures.push(name + ': ' + e.message); }
      }
    }
    return { failures, finite, capped, polluted: ({}).polluted, p: ({}).p };
  });
  assert.deepEqual(out.failures, []);
  assert.ok(out.finite, 'numbers stay finite');
  assert.ok(out.capped, 'texts are capped');
  assert.equal(out.polluted, undefined);
  assert.equal(out.p, undefined);
});

test('markup in ids never reaches inline handlers and texts are escaped', async () => {
  const out = await ev(() => ({
    esc: [escHtml('<a href="x">\'&\'</a>'), escHtml(0), escHtml(null), escHtml(undefined)],
    jsId: [_jsId(12), _jsId("a'b"), _jsId('ok_1'), _jsId(null)],
    micId: _sanitizeMic({ id: '"><img src=x>' }).id,
  }));
  assert.deepEqual(out.esc, ['&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;', '0', '', '']);
  assert.deepEqual(out.jsId, ['12', '', 'ok_1', '']);
  assert.match(out.micId, /^mic_/);
});

test('lists read from outside give repeated ids fresh ones', async () => {
  const out = await ev(() => {
    const ms = _sanitizeMicList([{ id: 'a' }, { id: 'a' }, 3, { id: 'b' }, { id: 'a' }]);
    const ps = _sanitizeInstList([{ id: 'p' }, { id: 'p' }]);
    return { mics: ms.map(m => m.id), insts: ps.map(p => p.id) };
  });
  assert.equal(out.mics.length, 4);
  assert.equal(new Set(out.mics).size, 4);
  assert.deepEqual(out.mics.slice(0, 1), ['a']);
  assert.equal(out.mics[2], 'b');
  assert.equal(new Set(out.insts).size, 2);
});

test('flown stands', async () => {
  const got = await ev(() => ['Flying rig', 'Hanging', 'Overhang arm', 'Butterfly clamp', 'SUSPENDED', 'Tall stand', null, undefined]
    .map(isFlownStand));
  assert.deepEqual(got, [true, true, true, true, true, false, false, false]);
});

test('gobo sanitiser and corners', async () => {
  const out = await ev(() => ({
    plain: _sanitizePanel({ x: 0, z: 0 }),
    clamped: _sanitizePanel({ x: 75, z: 0, w: 50, d: 0, a: 200, h: -1, label: 'x'.repeat(50) }),
    xNull: _sanitizePanel({ x: null, z: 1 }),
    noZ: _sanitizePanel({ x: 1 }),
    text: _sanitizePanel('gobo'),
    c0: _panelCorners({ x: 0, z: 0, w: 4, d: 0.5, a: 0 }),
    c90: _panelCorners({ x: 0, z: 0, w: 4, d: 0.5, a: 90 })[0],
  }));
  assert.deepEqual(out.plain, { x: 0, z: 0, w: 4, d: 0.5, a: 0, h: 6.5, label: '' });
  assert.deepEqual(out.clamped, { x: 60, z: 0, w: 30, d: 0.1, a: 180, h: 0, label: 'x'.repeat(40) });
  assert.equal(out.xNull.x, 0);
  assert.equal(out.noZ, null);
  assert.equal(out.text, null);
  assert.deepEqual(out.c0, [[-2, 0.25], [2, 0.25], [2, -0.25], [-2, -0.25]]);
  assert.ok(Math.abs(out.c90[0] - 0.25) < 1e-9 && Math.abs(out.c90[1] - 2) < 1e-9);
});

test('height and position input in feet and metres', async () => {
  const feet = [
    ['14', 14], ['14.5', 14.5], ["14'6", 14.5], ["14' 6", 14.5], ["14'6\"", 14.5], ['14′6″', 14.5], ['14’6”', 14.5],
    ["-2'6", -2.5], ['18"', 1.5], ['18in', 1.5], ['18IN', 1.5], ['18 in', 18], ["14'", 14], ['6ft', 6],
    ['word', NaN], ['', NaN], ['- 2', NaN], ['1,5', 1],
  ];
  const metric = [['4.2', 4.2], ["4'2", 4], ['1,5', 1], ['', NaN]];
  const out = await ev(([f, m]) => {
    useMetric = false;
    const a = f.map(([t]) => parseHeightInput(t));
    useMetric = true;
    const b = m.map(([t]) => parseHeightInput(t));
    useMetric = false;
    return { a, b, odd: parseHeightInput("5'14") };
  }, [feet, metric]);
  feet.forEach(([t, want], i) => assert.ok(Object.is(out.a[i], want) || out.a[i] === want, `${t} → ${out.a[i]}`));
  metric.forEach(([t, want], i) => assert.ok(Object.is(out.b[i], want), `metric ${t} → ${out.b[i]}`));
  assert.ok(Math.abs(out.odd - 6.1667) < 0.001);
});

test('length display: fields, feet-and-inches and conversions', async () => {
  const out = await ev(() => {
    useMetric = false;
    const ft = [9.5, 10, 9.25, 14.333, 0, NaN, ''].map(formatHeightDisp);
    const fi = [9.75, 5.99, -0.5, null, NaN].map(ftIn);
    useMetric = true;
    const m = [formatHeightDisp(14), ftIn(14), toDisp(10), fromDisp(3.048), unitSuffix()];
    useMetric = false;
    return { ft, fi, m, suffix: unitSuffix(), same: [toDisp(10), fromDisp(10)] };
  });
  assert.deepEqual(out.ft, ['9.5', '10', '9.25', '14.33', '0', '', '']);
  assert.deepEqual(out.fi, ["9'9\"", "6'0\"", "-0'6\"", '—', '—']);
  assert.equal(out.m[0], '4.27'); assert.equal(out.m[1], '4.27m');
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
