// The stage view of stereo pairs: the recording-angle wedge of the selected pair (and of every pair
// under the toolbar's toggle), the players tinted by where they will be heard, the pairs that must
// draw no wedge, and each microphone's polar outline. What the frame drew is read from the
// renderer's record (_stereoView) and from pixels at computed screen points, never from text.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { openPage } = setup();
let page;
before(async () => { page = await openPage({ seed: 3 }); });
after(async () => { if (page) await page.context().close(); });

// Puts a scene on the page (or on `on`) and draws one frame at once, seen from above (studio
// floor, no seating unless given): s = { mics, pairs, players, selected, toggle, at: [x, z] the
// view's centre, zoom, raw }. Players are plain chairs whose labels are blank, so no text lies over
// them. With `raw`, the microphones are put by an edit of the list, which keeps values as given
// that a file's reader would not (an aim past a turn, a position that is no number).
const scene = async (s, on = page) => {
  const list = s.mics.map(m => Object.assign({ ch: 1, height: 1, stand: '', color: '#88aadd' }, m));
  await putSession(on, { venue: 'studio', mics: s.raw ? [] : list, pairs: s.pairs, panels: [],
    instruments: (s.players || []).map((p, i) => Object.assign({ id: 'p' + i, label: ' '.repeat(i + 1), section: 'brass', ww: 2.4, wd: 2.4, facing: 0 }, p)) });
  return on.evaluate(([s, list]) => {
    if (s.raw) commitEdit(changeMics('raw', list, s.pairs || []));
    clearSelection();
    clearMultiSelect();
    if (s.selected) selectedId = s.selected;
    showRecordingAngle = !!s.toggle;
    showInstruments = true;
    azimuth = 0; elevation = 85; zoom = s.zoom || 8; panX = 0; panY = 0;
    const c = project(s.at ? s.at[0] : 0, 0, s.at ? s.at[1] : 10);
    panX = viewWidth() / 2 - c.sx; panY = viewHeight() / 2 - c.sy;
    cameraUserSet = true;
    drawStage(viewWidth(), viewHeight());
    return { wedges: _stereoView.wedges, tintPair: _stereoView.tintPair, players: Array.from(_stereoView.players.entries()) };
  }, [s, list]);
};

// A symmetric pair turned by `axis` degrees about (x, z): capsules `cm` apart across the axis,
// aims opened by `angle`; `ids` the pair as declared, left first (the records come right first).
function pair(prefix, pattern, cm, angle, axis = 0, x = 0, z = 0) {
  const t = axis * Math.PI / 180, half = cm / 30.48 / 2;
  const L = { id: prefix + 'L', x: x - half * Math.cos(t), z: z + half * Math.sin(t), pattern, aim: axis - angle / 2 };
  const R = { id: prefix + 'R', x: x + half * Math.cos(t), z: z - half * Math.sin(t), pattern, aim: axis + angle / 2 };
  return { mics: [R, L], ids: [L.id, R.id] };
}

// The largest channel and each channel of a pixel at a stage point on the floor (CSS px offsets).
const pixel = (x, z, dx = 0, dy = 0) => page.evaluate(([x, z, dx, dy]) => {
  const p = project(x, 0, z);
  return Array.from(ctx.getImageData(Math.round((p.sx + dx) * canvasPixelRatio), Math.round((p.sy + dy) * canvasPixelRatio), 1, 1).data.slice(0, 3));
}, [x, z, dx, dy]);

test('a selected pair draws its wedge with edges at its recording angle; the toggle draws every pair', async () => {
  // ORTF turned 20° to the right, at (2, 4); a NOS pair further left.
  const ortf = pair('o', 'cardioid', 17, 110, 20, 2, 4), nos = pair('n', 'cardioid', 30, 90, 0, -12, 4);
  const base = { mics: [...ortf.mics, ...nos.mics], pairs: [ortf.ids, nos.ids], at: [2, 14] };

  assert.deepEqual((await scene(base)).wedges, [], 'nothing selected, toggle off: no wedge');

  const r = await scene({ ...base, selected: 'oL' });
  assert.equal(r.wedges.length, 1);
  const w = r.wedges[0];
  assert.deepEqual(w.ids, ortf.ids);
  // Published ORTF: 96° ± 2°, so each edge 48° ± 1° from the axis.
  assert.ok(Math.abs(w.edges[0].bearing - (20 - 48)) <= 1 && Math.abs(w.edges[1].bearing - (20 + 48)) <= 1, JSON.stringify(w.edges));
  const geo = await page.evaluate(w => {
    const apex = project(2, 0, 4);
    return w.edges.map(e => {
      const t = e.bearing * Math.PI / 180, d = project(2 + Math.sin(t), 0, 4 + Math.cos(t));
      const ux = d.sx - apex.sx, uy = d.sy - apex.sy, vx = e.sx - apex.sx, vy = e.sy - apex.sy;
      const a = stereoPairAnalysis(...pairMics(PAIRS[0]));
      return { off: Math.abs(ux * vy - uy * vx) / Math.hypot(ux, uy) / Math.hypot(vx, vy), along: ux * vx + uy * vy > 0,
        apex: Math.hypot(w.apex.sx - apex.sx, w.apex.sy - apex.sy), label: e.label, want: Math.round(e === w.edges[0] ? a.left : a.right) + '°' };
    });
  }, w);
  for (const g of geo) {
    assert.ok(g.off < 1e-6 && g.along && g.apex < 1e-6, 'the edge runs from the pair’s midpoint along its bearing: ' + JSON.stringify(g));
    assert.equal(g.label, g.want);
  }
  // The edges are painted: the left one in the ramp's blue, the right one in its orange, half-way out.
  const mid = e => ({ dx: (e.sx - w.apex.sx) / 2, dy: (e.sy - w.apex.sy) / 2 });
  const [left, right] = await Promise.all(w.edges.map(e => pixel(2, 4, mid(e).dx, mid(e).dy)));
  assert.ok(left[2] > left[0] + 60, 'left edge blue: ' + left);
  assert.ok(right[0] > right[2] + 60, 'right edge orange: ' + right);

  // The toolbar's toggle: every pair's wedge, the players tinted by the selected pair, else the first.
  await page.click('#btnRecAngle');
  assert.equal(await page.evaluate(() => showRecordingAngle), true);
  assert.equal(await page.getAttribute('#btnRecAngle', 'aria-pressed'), 'true');
  const all = await scene({ ...base, toggle: true, players: [{ x: 0, z: 20 }] });
  assert.deepEqual(all.wedges.map(x => x.ids), [ortf.ids, nos.ids]);
  assert.deepEqual(all.tintPair, ortf.ids, 'no selection: the first pair tints');
  assert.deepEqual((await scene({ ...base, toggle: true, selected: 'nR', players: [{ x: 0, z: 20 }] })).tintPair, nos.ids);
  // The View menu's item runs the same toggle.
  await page.evaluate(() => menuCommand('recording-angle'));
  assert.equal(await page.evaluate(() => showRecordingAngle), false);
  assert.deepEqual(page.errors, []);
});

test('players are tinted by where they are heard and marked in the loudspeaker or out of phase', async () => {
  // Coincident figure-8s at ±45° (records about 70°): left and right inside the angle, one
  // past it in phase, one past it in a rear lobe, each 14 ft from the pair.
  const blum = pair('b', 'figure-8', 0, 90, 0, 0, 0);
  const at = deg => ({ x: 14 * Math.sin(deg * Math.PI / 180), z: 14 * Math.cos(deg * Math.PI / 180) });
  const players = [at(-18), at(18), at(40), at(-70)];
  const r = await scene({ mics: blum.mics, pairs: [blum.ids], selected: 'bL', players, at: [0, 8], zoom: 9 });
  const got = new Map(r.players);
  const [left, right, speaker, rear] = ['p0', 'p1', 'p2', 'p3'].map(id => got.get(id));
  const ramp = await page.evaluate(() => [stereoRampColor(-1), stereoRampColor(1)]);

  assert.ok(left.position < -0.2 && !left.inSpeaker && !left.outOfPhase, JSON.stringify(left));
  assert.ok(right.position > 0.2 && !right.inSpeaker && !right.outOfPhase, JSON.stringify(right));
  assert.ok(speaker.inSpeaker && !speaker.outOfPhase && speaker.fill === ramp[1], JSON.stringify(speaker));
  assert.ok(rear.outOfPhase && rear.position < 0, JSON.stringify(rear));

  // On screen: the left chair leans blue and the right one orange; the one in the loudspeaker is
  // the ramp's end colour, solid, with a white outline; the one out of phase is striped.
  const hex = h => [1, 3, 5].map(i => parseInt(h.slice(i, i + 2), 16));
  const centre = p => pixel(p.x, p.z);
  const [pl, pr, ps] = await Promise.all([centre(players[0]), centre(players[1]), centre(players[2])]);
  assert.ok((pl[2] - pl[0]) - (pr[2] - pr[0]) > 60, 'left chair blue, right one orange: ' + pl + ' / ' + pr);
  assert.ok(ps.every((v, i) => Math.abs(v - hex(ramp[1])[i]) <= 2), 'solid end colour: ' + ps + ' against ' + ramp[1]);
  const rim = await page.evaluate(([p, q]) => {
    // The whitest pixel on a line from the chair's centre out across its upstage edge (the chair
    // is 2.4 ft deep, so its edge lies 1.2 ft up the screen).
    const whitest = c => {
      const o = project(c.x, 0, c.z), e = project(c.x, 0, c.z + 1.2);
      let best = 0;
      for (let k = 0.6; k <= 1.4; k += 0.05) {
        const d = ctx.getImageData(Math.round((o.sx + k * (e.sx - o.sx)) * canvasPixelRatio), Math.round((o.sy + k * (e.sy - o.sy)) * canvasPixelRatio), 1, 1).data;
        best = Math.max(best, Math.min(d[0], d[1], d[2]));
      }
      return best;
    };
    return { speaker: whitest(p), inside: whitest(q) };
  }, [players[2], players[1]]);
  assert.ok(rim.speaker > rim.inside + 60, 'a white outline only in the loudspeaker: ' + JSON.stringify(rim));
  const stripes = await page.evaluate(ps => ps.map(c => {
    const o = project(c.x, 0, c.z);
    const d = ctx.getImageData(Math.round(o.sx * canvasPixelRatio) - 4, Math.round(o.sy * canvasPixelRatio) - 4, 9, 9).data;
    let lo = 255, hi = 0;
    for (let i = 0; i < d.length; i += 4) { const v = Math.max(d[i], d[i + 1], d[i + 2]); lo = Math.min(lo, v); hi = Math.max(hi, v); }
    return hi - lo;
  }), [players[3], players[0]]);
  assert.ok(stripes[0] > 80 && stripes[1] < 20, 'striped out of phase, plain otherwise: ' + stripes);
  assert.deepEqual(page.errors, []);
});

test('pairs without a recording angle draw no wedge and tint nothing untrue, without a page error', async () => {
  // [case, left, right, draws a wedge, tints the players]
  const cases = [
    ['coincident omnis', { x: 0, pattern: 'omni' }, { x: 0, pattern: 'omni' }, false, false],
    ['same place, same aim', { x: 0, pattern: 'cardioid', aim: 20 }, { x: 0, pattern: 'cardioid', aim: 20 }, false, false],
    ['wider than 180°', { x: -0.3, pattern: 'omni' }, { x: 0.3, pattern: 'omni' }, false, true],
    ['lost pattern', { x: -1, pattern: '' }, { x: 1, pattern: 'omni' }, false, false],
    ['unknown pattern', { x: -1, pattern: 'shotgun' }, { x: 1, pattern: 'cardioid' }, false, false],
    ['aims from files', { x: -0.28, pattern: 'cardioid', aim: 1e9 }, { x: 0.28, pattern: 'cardioid', aim: NaN }, 'any', true],
    ['aims past a turn, sanitised', () => ({ x: -0.28, pattern: 'cardioid', aim: -1e9 }), () => ({ x: 0.28, pattern: 'cardioid', aim: 1e9 }), 'any', true],
    ['no position', { x: NaN, z: Infinity, pattern: 'cardioid', aim: -55 }, { x: 'x', pattern: 'cardioid', aim: 55 }, 'any', 'any'],
    // Beyond the model: its figures on the card, but no wedge and no image of the players.
    ['one above the other', { x: 0, height: 4, pattern: 'cardioid', aim: -45 }, { x: 0, height: 6, pattern: 'cardioid', aim: 45 }, false, false],
    ['wide spaced omnis', { x: -3.5, pattern: 'omni' }, { x: 3.5, pattern: 'omni' }, false, false],
  ];
  for (const [name, a, b, wedge, tint] of cases) {
    const sanitise = typeof a === 'function';
    const mics = await page.evaluate(([a, b, sanitise]) => [a, b].map((m, i) => {
      const r = Object.assign({ id: 'm' + i, ch: i + 1, z: 0 }, m);
      return sanitise ? sanitizeMic(r) : r;
    }), [sanitise ? a() : a, sanitise ? b() : b, sanitise]);
    for (const toggle of [false, true]) {
      const r = await scene({ mics, pairs: [['m0', 'm1']], selected: toggle ? null : 'm0', toggle, players: [{ x: -6, z: 12 }, { x: 6, z: 12 }], raw: true });
      const expect = await page.evaluate(() => stereoPairAnalysis(mics[0], mics[1], mics, INSTRUMENTS));
      if (wedge !== 'any') assert.equal(r.wedges.length, wedge ? 1 : 0, name);
      else assert.equal(r.wedges.length, expect.angle === null ? 0 : 1, name);
      if (tint !== 'any') assert.equal(r.players.length, tint ? 2 : 0, name);
      for (const [, p] of r.players) assert.ok(Number.isFinite(p.position) && Math.abs(p.position) <= 1, name + ': ' + JSON.stringify(p));
      for (const w of r.wedges) assert.ok(w.edges.every(e => Number.isFinite(e.sx) && Number.isFinite(e.sy) && Number.isFinite(e.bearing)), name);
    }
  }
  assert.deepEqual(page.errors, []);
});

test('the polar outline: a figure-8 has two lobes, the rear one reversed; a cardioid one; an unknown pattern none', async () => {
  const lobes = await page.evaluate(() => MIC_PATTERNS.map(p => {
    const l = _polarLobes(p);
    const radius = lobe => Math.max(...lobe.pts.map((v, i) => (i % 2 ? Math.hypot(lobe.pts[i - 1], v) : 0)));
    const behind = lobe => lobe.pts.every((v, i) => i % 2 === 0 || v <= 1e-9);
    return { text: p.text, rear: l.map(x => x.rear), front: radius(l[0]), back: l[1] ? radius(l[1]) : 0, behind: l[1] ? behind(l[1]) : null };
  }));
  // [pattern, lobes (rear flags), largest rear radius]
  const want = [['omni', [false], 0], ['wide cardioid', [false], 0], ['cardioid', [false], 0],
    ['supercardioid', [false, true], 0.26], ['hypercardioid', [false, true], 0.5], ['figure-8', [false, true], 1]];
  want.forEach(([text, rear, back], i) => {
    const g = lobes[i];
    assert.equal(g.text, text);
    assert.deepEqual(g.rear, rear, text);
    assert.ok(Math.abs(g.front - 1) < 1e-9 && Math.abs(g.back - back) < 0.01, text + ': ' + JSON.stringify(g));
    if (g.behind !== null) assert.ok(g.behind, text + ': the rear lobe lies behind the capsule');
  });

  // Drawn: a figure-8 aimed to +x paints its rear lobe to the left of the capsule, where a
  // cardioid and a pattern the page does not know paint nothing.
  const rearPixel = async pattern => {
    await scene({ mics: [{ id: 'f', name: '', pattern, aim: 90, x: 0, z: 10 }], at: [0, 10], zoom: 10 });
    // 0.5 of the outline's radius (28 px) behind the capsule, which is 9 px across.
    return page.evaluate(() => { const h = project(0, 1, 10); return Array.from(ctx.getImageData(Math.round((h.sx - 15) * canvasPixelRatio), Math.round(h.sy * canvasPixelRatio), 1, 1).data.slice(0, 3)); });
  };
  const [fig8, cardioid, unknown] = [await rearPixel('figure-8'), await rearPixel('cardioid'), await rearPixel('shotgun')];
  assert.deepEqual(unknown, cardioid);
  assert.ok(fig8.some((v, i) => Math.abs(v - cardioid[i]) >= 4), 'the rear lobe shows: ' + fig8 + ' against ' + cardioid);
  assert.deepEqual(page.errors, []);
});

test('wedge labels stay on their own pair\'s edges, inside the canvas and clear of each other, wide and narrow', async () => {
  // Four pairs whose apexes lie a few feet apart, so that their edges run side by side.
  const pairs = [pair('a', 'cardioid', 17, 110, 0, 0, 0), pair('b', 'cardioid', 30, 90, 0, -3, 0),
    pair('c', 'cardioid', 17, 110, 20, 3, 1), pair('d', 'cardioid', 30, 90, -10, 0, -3)];
  const s = { mics: pairs.flatMap(p => p.mics), pairs: pairs.map(p => p.ids), toggle: true, selected: 'cL', at: [0, 12] };
  for (const viewport of [{ width: 1600, height: 1000 }, { width: 390, height: 844 }]) {
    const narrow = await openPage({ seed: 3, viewport });
    try {
      const r = await scene(s, narrow);
      const view = await narrow.evaluate(() => ({ w: viewWidth(), h: viewHeight() }));
      const name = viewport.width + ' px';
      assert.equal(r.wedges.length, 4, name);
      const boxes = [];
      for (const w of r.wedges) {
        for (const e of w.edges) {
          const b = e.box;
          if (!b) continue;
          assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= view.w && b.y + b.h <= view.h, name + ': cut ' + JSON.stringify(b));
          // The box's centre lies on its edge, or at most one label height beside it.
          const cx = b.x + b.w / 2, cy = b.y + b.h / 2, dx = e.sx - w.apex.sx, dy = e.sy - w.apex.sy;
          const t = Math.max(0, Math.min(1, ((cx - w.apex.sx) * dx + (cy - w.apex.sy) * dy) / (dx * dx + dy * dy)));
          const off = Math.hypot(w.apex.sx + t * dx - cx, w.apex.sy + t * dy - cy);
          assert.ok(off <= b.h + 0.5, name + ': ' + off.toFixed(1) + ' px from its edge');
          boxes.push(b);
        }
      }
      for (let i = 0; i < boxes.length; i++) {
        for (let j = i + 1; j < boxes.length; j++) {
          const [a, b] = [boxes[i], boxes[j]];
          assert.ok(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y, name + ': overlap ' + JSON.stringify([a, b]));
        }
      }
      // Every edge is labelled, narrow too.
      assert.equal(boxes.length, 8, name);
      assert.deepEqual(narrow.errors, []);
    } finally {
      await narrow.context().close();
    }
  }
});

test('a hung pair\'s wedge edges lie where the tinted players reach the loudspeakers, and a mirrored pair paints each edge as the loudspeaker it reaches', async () => {
  // An ORTF 4 m up, each capsule tilted 35° down, over an arc of players 6 m out, one every 2°.
  const hung = pair('h', 'cardioid', 17, 110);
  hung.mics.forEach(m => Object.assign(m, { height: 4 / 0.3048, tilt: 35 }));
  const arc = [];
  for (let d = -80; d <= 80; d += 2) arc.push({ x: 6 / 0.3048 * Math.sin(d * Math.PI / 180), z: 6 / 0.3048 * Math.cos(d * Math.PI / 180), d });
  const r = await scene({ mics: hung.mics, pairs: [hung.ids], selected: 'hL', players: arc, at: [0, 10], zoom: 6 });
  assert.equal(r.wedges.length, 1);
  const tint = new Map(r.players);
  const edges = r.wedges[0].edges.map(e => e.bearing);
  // On each side, the innermost player heard in the loudspeaker and the outermost heard short of it.
  for (const [k, side] of [[0, -1], [1, 1]]) {
    const mine = arc.map((p, i) => ({ d: p.d, t: tint.get('p' + i) })).filter(p => side * p.d > 0);
    const inner = Math.min(...mine.filter(p => p.t.inSpeaker).map(p => side * p.d));
    const outer = Math.max(...mine.filter(p => !p.t.inSpeaker).map(p => side * p.d));
    assert.ok(outer < side * edges[k] + 0.5 && side * edges[k] - 0.5 < inner && inner - outer <= 3, 'side ' + side + ': edge ' + edges[k] + ', players ' + [outer, inner]);
  }

  // Given right first, an ORTF is mirrored: its left edge reaches the right loudspeaker.
  const ortf = pair('r', 'cardioid', 17, 110, 0, 2, 4);
  const m = await scene({ mics: ortf.mics, pairs: [ortf.ids.slice().reverse()], selected: 'rL', at: [2, 14] });
  const w = m.wedges[0];
  assert.ok(w && w.mirrored, JSON.stringify(m.wedges));
  const mid = e => ({ dx: (e.sx - w.apex.sx) / 2, dy: (e.sy - w.apex.sy) / 2 });
  const [left, right] = await Promise.all(w.edges.map(e => pixel(2, 4, mid(e).dx, mid(e).dy)));
  assert.ok(left[0] > left[2] + 60, 'left edge orange: ' + left);
  assert.ok(right[2] > right[0] + 60, 'right edge blue: ' + right);
  assert.deepEqual(page.errors, []);
});
