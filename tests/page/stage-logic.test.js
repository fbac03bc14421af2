// Stage view figures: projection, fitting, the fit test of a restored camera, snapping, hit radii
// and ties, marquee thresholds, group bounds, turning and the tool choice.
'use strict';
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, putSession } = require('./harness');

const { filePage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);
const near = (a, b, eps = 0.05) => Math.abs(a - b) <= eps;

// Every test starts on the file's one page brought back to its start: what one test changes never
// reaches the next. The cases size the canvas themselves; each test's end sizes it for its pane
// again, as the start had it.
beforeEach(async () => {
  page = await filePage({ seed: 7 });
});
afterEach(() => page.evaluate(() => resizeCanvas()));

// Every case sets the canvas size directly (CSS pixels, ratio 1) inside one task, so that no
// resize observer runs in between.
/* global _sized -- each case's eval(src) defines it in the page */
const sized = `function _sized(w, h) { canvasPixelRatio = 1; canvas.width = w; canvas.height = h; }`;

test('projection figures', async () => {
  const r = await ev(src => {
    eval(src);
    _sized(1000, 700);
    azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = 0;
    const a = project(0, 0, 0), b = project(0, 0, 46), up = project(10, 8, 20), floor = project(10, 0, 20);
    azimuth = 90;
    const right = project(33, 0, 20), left = project(-33, 0, 20);
    azimuth = 0;
    return { a, b, upX: up.sx, floorX: floor.sx, upY: up.sy, floorY: floor.sy, rd: right.depth, ld: left.depth };
  }, sized);
  assert.ok(near(r.a.sx, 500) && near(r.a.sy, 294), JSON.stringify(r.a));
  assert.ok(near(r.b.sx, 500) && near(r.b.sy, 294 - 46 * Math.sin(50 * Math.PI / 180) * 10), JSON.stringify(r.b));
  assert.equal(r.upX, r.floorX);             // at azimuth 0 height moves only sy
  assert.ok(r.upY < r.floorY);
  assert.ok(r.rd > r.ld);                     // at azimuth 90 the right edge is farthest

  // The frame's affine map puts every point where `project` does, at any camera.
  const worst = await ev(src => {
    eval(src);
    _sized(900, 600);
    const cams = [[0, 50, 5, 0, 0], [37.5, 12, 8.25, -40, 65], [-140, 89, 2.5, 13, -7], [215, 0, 14, 0, 300]];
    const pts = [[0, 0, 0], [-33, 0, 46], [12.5, 8, -20.25], [40, 3.5, 7]];
    let d = 0;
    for (const [az, el, z, px, py] of cams) {
      azimuth = az; elevation = el; zoom = z; panX = px; panY = py;
      const T = _affineMap();
      for (const [x, y, zz] of pts) {
        const p = project(x, y, zz);
        d = Math.max(d, Math.abs(T.ax * x + T.bx * zz + T.cx - p.sx), Math.abs(T.ay * x + T.by * zz + T.gy * y + T.cy - p.sy));
      }
    }
    azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = 0;
    return d;
  }, sized);
  assert.ok(worst < 1e-9, String(worst));
});

test('default framing for halls, portraits and studios', async () => {
  const cases = [
    // w, h, venue, mics (null: the sample's), expected zoom, panY, panX; a hall keeps the default seating
    [1000, 700, 'hall', [], 5, 177.38, 0],
    [700, 700, 'hall', [], 4.75, 230.66, 0],
    [400, 800, 'hall', [], 2.5, 155.93, 0],
    [800, 900, 'hall', [], 5.5, null, 0],
    // The sample's ambient pair 10 ft into the hall: the band starts 4 ft in front of it, at z −14.
    [700, 700, 'hall', null, 4.75, 208.83, 0],
    [1000, 700, 'studio', [[-5, 10], [5, 10]], 14, 313.39, 0],
  ];
  // Each case on the session the page started with, in its room; a studio without players or gobos.
  const start = await ev(() => _sessionRecord({ camera: false, savedAt: false }));
  const got = [];
  for (const [w, h, venue, ms] of cases) {
    const studio = venue === 'studio';
    await putSession(page, Object.assign({}, start, { venue }, ms ? { mics: ms.map(([x, z], k) => ({ id: 'f' + k, x, z, height: 6 })) } : {},
      studio ? { instruments: [], panels: [] } : {}));
    got.push(await ev(([src, w, h]) => {
      eval(src);
      _sized(w, h);
      applyDefaultView();
      return { zoom, panY, panX, lip: project(0, 0, 0), back: project(0, 0, 46), z24: project(0, 0, 24) };
    }, [sized, w, h]));
  }
  cases.forEach((c, i) => {
    const g = got[i];
    assert.equal(g.zoom, c[4], 'zoom of case ' + i);
    if (c[5] !== null) assert.ok(near(g.panY, c[5], 0.02), `panY of case ${i}: ${g.panY}`);
    assert.ok(near(g.panX, c[6]), 'panX of case ' + i);
  });
  assert.ok(near(got[0].lip.sy, 471.4, 0.1) && near(got[0].back.sy, 119, 0.1));
  assert.ok(near(got[1].z24.sy, 350, 0.1));
  // A studio with one microphone at z −30 has no frame; the fitted band starts at z −34.
  await putSession(page, { venue: 'studio', mics: [{ id: 'a', x: 0, z: -30, height: 6 }], instruments: [] });
  assert.deepEqual(await ev(() => [_studioFrame(), _fitZFront()]), [null, -34]);
});

test('a restored camera fits a canvas of like orientation and width', async () => {
  const cases = [
    // saved viewport, canvas, zoom, fits
    [[1600, 900], [800, 600], 5, false],
    [[1600, 900], [1200, 800], 5, true],
    [[1600, 900], [700, 800], 5, false],
    [null, [598, 700], 4.005, true],
    [null, [598, 700], 4.02, false],
    [null, [1000, 700], 30, true],
  ];
  const got = await ev(([src, cases]) => {
    eval(src);
    const z = zoom;
    const r = cases.map(([vp, [w, h], zz]) => {
      _sized(w, h);
      _restoredCamFrom(vp ? { vw: vp[0], vh: vp[1] } : null);
      zoom = zz;
      return _cameraFitsHere();
    });
    zoom = z; _restoredCamVp = null;
    return r;
  }, [sized, cases]);
  assert.deepEqual(got, cases.map(c => c[3]));
});

test('snapping rounds halves toward +∞ without float surprises', async () => {
  const cases = [
    [10.25, 0.1, 10.3], [-10.25, 0.1, -10.2], [0.05, 0.1, 0.1], [-0.05, 0.1, 0], [1.15, 0.1, 1.2],
    [2.675, 0.05, 2.7], [0.25, 0.5, 0.5], [-0.25, 0.5, 0], [0.74, 0.5, 0.5], [0.125, 0.25, 0.25],
    [-0.125, 0.25, 0], [33.04, 0.1, 33], [7, 0.1, 7],
  ];
  const got = await ev(cs => cs.map(([v, s]) => snapTo(v, s)), cases);
  assert.deepEqual(got, cases.map(c => c[2]));
  // A step never moves against its direction, and a value beyond a bound is not pulled back.
  const steps = [
    // v, d, lo, hi, step, expected
    [40, 0.5, -33, 33, 0.1, 40], [40, -0.5, -33, 33, 0.1, 33], [-10, -0.5, 0, 46, 0.1, -10],
    [-10, 0.5, 0, 46, 0.1, 0], [0.4, -0.1, -Infinity, Infinity, 0.5, 0.4], [0.3, 0.1, -Infinity, Infinity, 0.5, 0.5],
    [1, 0.2, -Infinity, Infinity, 0.5, 1], [5, 0, -33, 33, 0.1, 5], [32.8, 0.5, -33, 33, 0.1, 33],
  ];
  assert.deepEqual(await ev(cs => cs.map(([v, d, lo, hi, s]) => _stepToward(v, d, lo, hi, s)), steps), steps.map(c => c[5]));
});

test('hit radii and ties', async () => {
  // Each step on the session put before it, the canvas sized and the camera set in the same task.
  const at = fn => ev(([src, fn]) => {
    eval(src);
    _sized(1000, 700);
    azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = 0;
    return eval('(' + fn + ')')();
  }, [sized, fn.toString()]);
  const res = {};
  await putSession(page, { mics: [{ id: 'a', x: 0, z: 10, height: 0 }] }, { keep: true });
  Object.assign(res, await at(() => {
    const foot = project(0, 0, 10), head = project(0, 8, 10);
    return { at14: !!hitTestMic(foot.sx + 14, foot.sy), at139: !!hitTestMic(foot.sx + 13.9, foot.sy),
      head8: !!hitTestMic(head.sx, head.sy) };          // height 0 counts as 8 ft
  }));
  const far = { id: 'far', x: 0, z: 12, height: 6 }, near = { id: 'near', x: 0, z: 8, height: 6 };
  await putSession(page, { mics: [far, near] }, { keep: true });
  res.tie = await at(() => { const f1 = project(0, 0, 12), f2 = project(0, 0, 8); return (hitTestMic(f1.sx, (f1.sy + f2.sy) / 2, 20) || {}).id; });
  await putSession(page, { mics: [far, near, { id: 'twin', x: 0, z: 12, height: 6 }] }, { keep: true });
  res.same = await at(() => { const f1 = project(0, 0, 12); return hitTestMic(f1.sx, f1.sy).id; });
  await putSession(page, { instruments: [{ id: 'r', label: 'X', section: 'strings', x: 5, z: 10, ww: 2, wd: 2, riser: { h: 2, w: 4, d: 4, a: 0 } }] },
    { keep: true });
  Object.assign(res, await at(() => {
    const cf = project(5, 0, 10), ct = project(5, 2, 10);
    return { riserFloor: !!hitTestInstrument(cf.sx, cf.sy + 15.9), riserTop: !!hitTestInstrument(ct.sx, ct.sy - 15.9),
      chair16: !!hitTestInstrument(cf.sx, cf.sy + 16) };
  }));
  await putSession(page, { panels: [{ x: 0, z: 20, w: 4, d: 0.5, a: 0, h: 6.5, label: 'a' }, { x: 0.5, z: 20, w: 4, d: 0.5, a: 0, h: 6.5, label: 'b' },
    { x: 10, z: 20, w: 4, d: 0.5, a: 0, h: 0, label: 'flat' }] }, { keep: true });
  Object.assign(res, await at(() => {
    const g = project(0.2, 0, 20), up = project(0.2, 3, 20.25), flatUp = project(10, 3, 20.25), flatIn = project(10, 0, 20);
    return { gobo: hitTestPanel(g.sx, g.sy).label, goboFace: (hitTestPanel(up.sx, up.sy) || {}).label,
      flatAbove: hitTestPanel(flatUp.sx, flatUp.sy), flatIn: (hitTestPanel(flatIn.sx, flatIn.sy) || {}).label };
  }));
  assert.deepEqual(res, { at14: false, at139: true, head8: true, tie: 'near', same: 'far', riserFloor: true, riserTop: true,
    chair16: false, gobo: 'b', goboFace: 'b', flatAbove: null, flatIn: 'flat' });
});

test('the floor point under a pointer inverts the projection', async () => {
  const r = await ev(src => {
    eval(src);
    _sized(1000, 700);
    const out = [];
    for (const [az, el, z, px, py] of [[0, 50, 5, 0, 0], [123.4, 30, 7.5, 40, -20], [270, 85, 2, -100, 60]]) {
      azimuth = az; elevation = el; zoom = z; panX = px; panY = py;
      const p = project(12.5, 0, -7.25);
      const f = stageCoordFromMouse(p.sx, p.sy);
      out.push([+f.x.toFixed(6), +f.z.toFixed(6)]);
    }
    azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = 0;
    return out;
  }, sized);
  for (const [x, z] of r) { assert.ok(near(x, 12.5, 1e-6) && near(z, -7.25, 1e-6), JSON.stringify(r)); }
});

test('marquee thresholds, counting and the seating layer', async () => {
  await putSession(page, { mics: [{ id: 'm1', x: -2, z: 10, height: 6 }, { id: 'm2', x: 0, z: 10, height: 6 }, { id: 'm3', x: 2, z: 10, height: 6 }],
    instruments: [{ id: 'c1', label: 'A', section: 'strings', x: -1, z: 11, ww: 2, wd: 2 }, { id: 'c2', label: 'A', section: 'strings', x: 1, z: 11, ww: 2, wd: 2 }] });
  const r = await ev(src => {
    eval(src);
    _sized(1000, 700);
    azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = 0;
    clearMultiSelect(); selectedId = null; selectedInstId = null;
    const p = project(0, 0, 10.5);
    const run = (w, h) => {
      clearMultiSelect();
      marqueeActive = true;
      marqueeStartSX = p.sx; marqueeStartSY = p.sy; marqueeEndSX = p.sx + w; marqueeEndSY = p.sy + h;
      finishMarquee();
      return multiCount();
    };
    const res = {};
    const a = project(-2.5, 0, 9.5), b = project(2.5, 0, 11.5);
    res.tiny = run(3, 3);
    res.flat = run(4, 1);
    marqueeActive = true;
    marqueeStartSX = a.sx; marqueeStartSY = a.sy; marqueeEndSX = b.sx; marqueeEndSY = b.sy;
    clearMultiSelect();
    finishMarquee();
    res.all = [multiMicIds.size, multiInstIds.size];
    res.bar = [document.getElementById('selBarLabel').textContent, document.getElementById('selBarName').textContent];
    showInstruments = false;
    clearMultiSelect();
    marqueeActive = true;
    finishMarquee();
    res.hidden = [multiMicIds.size, multiInstIds.size];
    showInstruments = true;
    clearMultiSelect(); hideSelectionBar();
    return res;
  }, sized);
  assert.equal(r.tiny, 0);
  assert.deepEqual(r.all, [3, 2]);
  assert.deepEqual(r.bar, ['Group selection', '3 mics + 2 instruments — drag any to move all']);
  assert.deepEqual(r.hidden, [3, 0]);
  const t = await toasts(page);
  assert.ok(t.some(x => x.text === '3 items selected'), JSON.stringify(t));
});

test('group steps stop at the bounds and never turn back', async () => {
  const cases = [
    // members [kind, x, z], step dx, dz → limited step
    // the stage's edges do not stop a group: players and microphones stand within ±250 ft
    [[['mic', 33, 0], ['inst', 30, 46]], 10, 0, 10, 0],
    [[['inst', 0, 1], ['mic', 0, -44]], 0, -5, 0, -5],
    [[['mic', 248, 0], ['inst', -248, 10]], 5, 0, 2, 0],
    [[['mic', 248, 0], ['inst', -248, 10]], -5, 0, -2, 0],
    [[['mic', 0, -250]], 0, -1, 0, 0],
    [[['mic', 0, -250]], 0, 1, 0, 1],
    [[['mic', 260, 0], ['mic', 0, 0]], 2, 0, 0, 0],       // a member beyond a bound stops that side
    [[['mic', 260, 0], ['mic', 0, 0]], -2, 0, -2, 0],
    [[['inst', 0, -260], ['mic', 0, 0]], 0, -1, 0, 0],    // nor pulls the group back toward the bound
    [[['inst', 0, 249.8]], 0, 0.5, 0, 0.2],
  ];
  // The members are put by an edit of the microphones and the seating, which keeps a place beyond
  // the bounds as it is (a file's reader would hold it within them), and make the group selection.
  const got = await ev(cs => cs.map(([members, dx, dz]) => {
    const own = members.map(([k, x, z], i) => ({ k, rec: k === 'mic' ? { id: 'g' + i, x, z, height: 6 } : { id: 'g' + i, label: 'X', section: 'strings', x, z, ww: 2, wd: 2 } }));
    const of = k => own.filter(o => o.k === k).map(o => o.rec);
    commitEdit(oneStep('group', [changeMics('group', of('mic')), changeSeating('group', of('inst'))]));
    setMultiSelection({ mics: of('mic').map(m => m.id), chairs: of('inst').map(c => c.id) });
    const s = _limitGroupStep(dx, dz);
    return [+s.sx.toFixed(6), +s.sz.toFixed(6)];
  }), cases);
  assert.deepEqual(got, cases.map(c => [c[3], c[4]]));
});

test('turning chairs and gobos; the bar texts', async () => {
  await putSession(page, { instruments: [{ id: 't1', label: 'Vc', section: 'strings', x: 0, z: 10, ww: 2, wd: 2, facing: 170, riser: { h: 1, w: 4, d: 4, a: 170 } },
    { id: 't2', label: 'Harp', section: 'harp', x: 5, z: 10, ww: 2, wd: 2, facing: 12.3 }], panels: [{ x: 0, z: 5, w: 3.99, d: 0.5, a: -180, h: 6.5, label: '' }] },
  { keep: true });
  const r = await ev(() => {
    const res = {};
    selectedInstId = 't1'; clearMultiSelect();
    rotateSelectedInst(15);
    res.t1 = [INSTRUMENTS[0].facing, INSTRUMENTS[0].riser.a, undoStack[undoStack.length - 1].label];
    selectedInstId = 't2';
    rotateSelectedInst(15);
    res.t2 = INSTRUMENTS[1].facing;
    selectPanel(PANELS[0]);
    res.goboBar = [document.getElementById('selBarLabel').textContent, document.getElementById('selBarName').textContent];
    rotateSelectedInst(-15);
    res.gobo = [PANELS[0].a, selectedPanel === PANELS[0], document.getElementById('selBarRotVal').textContent];
    setUnits('m');   // feet asked for outright, whatever the plan's units
    res.fmt = [4, 3.99, 4.5, 0.8].map(w => ftIn(w, { metric: false, bareFeet: true }));
    setUnits('ft');
    hideSelectionBar(); selectedInstId = null;
    return res;
  });
  assert.deepEqual(r.t1, [-175, -175, 'turn Vc']);
  assert.equal(r.t2, 27);
  assert.deepEqual(r.goboBar, ['Gobo / diffuser', "panel — 4' wide"]);
  assert.deepEqual(r.gobo, [165, true, '165°']);
  assert.deepEqual(r.fmt, ["4'", "4'", '4\'6"', '0\'10"']);
});

test('tool choice, cursors and leaving the multi tool', async () => {
  const r = await ev(() => {
    const res = [];
    multiMicIds.add(mics[0].id);
    showSelectionBar('Group selection', 'x');
    setTool('pan');
    res.push([canvas.style.cursor, multiCount(), document.getElementById('btnToolPan').classList.contains('tool-active')]);
    setTool('multi');
    res.push([canvas.style.cursor, document.getElementById('btnToolOrbit').classList.contains('tool-active')]);
    setTool('pan');
    res.push([canvas.style.cursor, multiCount(), document.getElementById('selectionBar').classList.contains('visible')]);
    setTool('orbit');
    res.push(canvas.style.cursor);
    return res;
  });
  assert.deepEqual(r, [['move', 1, true], ['cell', false], ['move', 0, false], 'grab']);
});
