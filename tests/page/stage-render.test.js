// The renderer through a recording 2D context and a few pixel probes: painting order, flown
// microphones, rooms, risers, odd colours, and name labels that stay put and choose exactly what
// the straightforward search chooses.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { openPage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

// Installs the recorder once: every context call, every style set and every gradient stop is
// logged while window.__rec is an array.
const recorder = () => {
  if (window.__recInstalled) return;
  window.__recInstalled = true;
  const P = CanvasRenderingContext2D.prototype;
  for (const name of Object.getOwnPropertyNames(P)) {
    const d = Object.getOwnPropertyDescriptor(P, name);
    if (typeof d.value === 'function' && name !== 'constructor') {
      ctx[name] = function (...args) {
        const r = d.value.apply(ctx, args);
        if (window.__rec) window.__rec.push({ op: name, args: args.map(a => typeof a === 'number' ? Math.round(a * 100) / 100 : a) });
        if ((name === 'createRadialGradient' || name === 'createLinearGradient') && r) {
          const add = r.addColorStop.bind(r);
          r.addColorStop = (o, c) => { if (window.__rec) window.__rec.push({ op: 'stop', args: [o, c] }); add(o, c); };
        }
        return r;
      };
    } else if (d.set) {
      Object.defineProperty(ctx, name, {
        get() { return d.get.call(ctx); },
        set(v) { if (window.__rec) window.__rec.push({ op: 'set', args: [name, typeof v === 'string' ? v : String(v)] }); d.set.call(ctx, v); },
      });
    }
  }
};

// Draws one frame synchronously with the given session bits and returns the log.
const frame = (opts) => {
  window.__rec = [];
  try { drawStage(viewWidth(), viewHeight()); } finally { opts = window.__rec; window.__rec = null; }
  return opts;
};

// A maker of random scenes from `seed`: n microphones within `spread` ft of the middle, up to
// `rise` ft above their lowest, and 60 chairs of six labels (the sixth each its own) over a floor
// of w × d ft; each scene a session value ({ mics, instruments }).
const scatter = seed => {
  const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
  return (n, spread, rise, w, d) => {
    const mics = [], instruments = [];
    for (let i = 0; i < n; i++) {
      mics.push({ id: 'r' + i, ch: i + 1, x: (rnd() - 0.5) * 2 * spread, z: rnd() * spread - 5, height: 2 + rnd() * rise,
        name: 'Mic ' + (i % 7 ? i : 'long name ' + i), color: '#5599dd', stand: '' });
    }
    for (let i = 0; i < 60; i++) {
      instruments.push({ id: 'c' + i, label: ['Vln I', 'Vla', 'Vc', 'Hn', 'Perc', 'Solo ' + i][i % 6], section: 'strings',
        x: (rnd() - 0.5) * w, z: rnd() * d, ww: 2, wd: 2 });
    }
    return { mics, instruments };
  };
};

// Puts `parts` of the session on the page, the rest kept as it is.
const put = parts => putSession(page, parts, { keep: true });

// Each test draws on a page of its own, framed the same way, so that what one test changes
// never reaches the next.
async function fresh() {
  page = await openPage({ seed: 13, viewport: { width: 1400, height: 900 } });
  await ev(recorder);
  await ev(() => { azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY(); cameraUserSet = true; });
}

test('chairs and microphones are painted by depth, largest z first, at any azimuth', async () => {
  await fresh();
  await put({ mics: [{ id: 'a', ch: 1, x: 0, z: 10, height: 6, color: '#5599dd', stand: '' }, { id: 'b', ch: 2, x: 5, z: 30, height: 6, color: '#5599dd', stand: '' },
    { id: 'c', ch: 3, x: -5, z: -5, height: 6, color: '#5599dd', stand: '' }] });
  const r = await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    const out = [];
    for (const az of [0, 90, 180, 270]) {
      azimuth = az;
      const log = frame();
      out.push(log.filter(e => e.op === 'fillText' && /^[123]$/.test(e.args[0])).map(e => e.args[0]).join(''));
    }
    return out;
  }, frame.toString());
  assert.deepEqual(r, ['213', '213', '213', '213']);
  // The order is kept with a frozen list between frames: a new list (an edit) is sorted again, and
  // so is a list the page holds unfrozen, at every frame, even when a record changes in place.
  await put({ mics: [{ id: 'a', ch: 1, x: 0, z: 40, height: 6, color: '#5599dd', stand: '' }, { id: 'b', ch: 2, x: 5, z: 30, height: 6, color: '#5599dd', stand: '' },
    { id: 'c', ch: 3, x: -5, z: -5, height: 6, color: '#5599dd', stand: '' }] });
  const again = await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    const order = () => frame().filter(e => e.op === 'fillText' && /^[123]$/.test(e.args[0])).map(e => e.args[0]).join('');
    const out = [Object.isFrozen(mics), order()];
    mics = mics.map(m => Object.assign({}, m));
    out.push(order());
    mics[0].z = -20;
    out.push(order());
    return out;
  }, frame.toString());
  assert.deepEqual(again, [true, '123', '123', '231']);
});

test('flown microphones are blue and dashed; boom stands get their arm', async () => {
  await fresh();
  await put({ mics: [{ id: 'f', ch: 4, x: 0, z: 10, height: 14, color: '#c8a96e', stand: 'Suspended / Flown' },
    { id: 'g', ch: 5, x: 10, z: 10, height: 5, color: '#c8a96e', stand: 'Short Boom' }] });
  const r = await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    const log = frame();
    const i4 = log.findIndex(e => e.op === 'fillText' && e.args[0] === '4');
    const before4 = log.slice(0, i4);
    const dashes = before4.filter(e => e.op === 'setLineDash').map(e => JSON.stringify(e.args[0]));
    const i5 = log.findIndex(e => e.op === 'fillText' && e.args[0] === '5');
    const lines5 = log.slice(i4, i5).filter(e => e.op === 'lineTo').length;
    const rects5 = log.slice(i4, i5).filter(e => e.op === 'fillRect').length;
    // The head's colour where its ball is lit least, left of its channel figure and under its pill.
    const head = project(0, 14, 10), gold = project(10, 5, 10);
    const px = p => Array.from(ctx.getImageData(Math.round((p.sx - 6) * canvasPixelRatio), Math.round(p.sy * canvasPixelRatio), 1, 1).data);
    return { dashes: dashes.slice(-2), lines5, rects5, flown: px(head), plain: px(gold) };
  }, frame.toString());
  assert.deepEqual(r.dashes, ['[4,3]', '[]']);
  const [fr, , fb] = r.flown, [gr, , gb] = r.plain;
  assert.ok(fb > fr + 60 && gr > gb + 30, JSON.stringify(r));
  assert.ok(r.rects5 >= 1 && r.lines5 >= 1, 'stand and boom');
});

test('a stand covers the column from its foot up to its head at any camera, and nothing beside it', async () => {
  await fresh();
  // One microphone over the bare stage, drawn and taken away again: below its head's ball and its
  // name pill (which stand beside the head, at its height), what it adds is its stand alone.
  await put({ instruments: [], mics: [{ id: 's', ch: 1, x: 3, z: 12, height: 9, color: '#5599dd', stand: '' }] });
  const r = await ev(() => {
    const out = [];
    const one = mics;
    for (const [az, el] of [[0, 50], [37, 20], [200, 62], [301, 35]]) {
      azimuth = az; elevation = el;
      const grab = () => { drawStage(viewWidth(), viewHeight()); return ctx.getImageData(0, 0, ctx.canvas.width, ctx.canvas.height).data; };
      mics = one;
      const withStand = grab();
      mics = [];
      const bare = grab();
      const foot = project(3, 0, 12), head = project(3, 9, 12), w = ctx.canvas.width;
      const at = (x, y) => { const i = 4 * (Math.round(y * canvasPixelRatio) * w + Math.round(x * canvasPixelRatio)); return Math.max(Math.abs(withStand[i] - bare[i]), Math.abs(withStand[i + 1] - bare[i + 1]), Math.abs(withStand[i + 2] - bare[i + 2])); };
      // From just under the head's ball to just above the foot; beside it, 3 px either way.
      const rows = [];
      for (let y = head.sy + 14; y < foot.sy - 2; y += 3) rows.push(y);
      out.push({ az, rows: rows.length, upright: Math.abs(foot.sx - head.sx) < 1e-6,
        on: rows.filter(y => at(head.sx, y) > 8).length, beside: rows.filter(y => at(head.sx - 3, y) > 0 || at(head.sx + 3, y) > 0).length });
    }
    mics = one;
    return out;
  });
  for (const c of r) assert.ok(c.upright && c.rows >= 3 && c.on === c.rows && c.beside === 0, JSON.stringify(c));
});

test('hall and studio rooms: captions, seats and the flat studio floor', async () => {
  await fresh();
  const texts = log => log.filter(e => e.op === 'fillText').map(e => e.args[0]);
  // The front row's seats: the shapes of the path filled in its cushions' colour.
  const seat = log => {
    const k = log.findIndex(e => e.op === 'set' && e.args[0] === 'fillStyle' && e.args[1] === 'rgb(111,19,22)');
    let i = k;
    while (i > 0 && log[i].op !== 'beginPath') i--;
    return log.slice(i, k).filter(e => e.op === 'moveTo').length;
  };
  const draw = () => ev(frameSrc => eval('(' + frameSrc + ')')(), frame.toString());
  await put({ mics: [], venue: 'hall' });
  const hall = await draw();
  await put({ venue: 'studio' });
  const { studio, px, px2 } = await ev(frameSrc => {
    const studio = eval('(' + frameSrc + ')')();
    const p = project(-28, 0, 2.2);
    const px = ctx.getImageData(Math.round(p.sx * canvasPixelRatio), Math.round(p.sy * canvasPixelRatio), 1, 1).data;
    const q = project(-28, 0, -2.2);
    const px2 = ctx.getImageData(Math.round(q.sx * canvasPixelRatio), Math.round(q.sy * canvasPixelRatio), 1, 1).data;
    return { studio, px: Array.from(px), px2: Array.from(px2) };
  }, frame.toString());
  // The grid's figures follow the hall's own stage: across from its left edge, in depth from its front.
  await put({ stage: { w: 100, d: 30 } });
  const wide = await draw();
  const r = {
    hall: texts(hall).filter(t => /^[A-Z ]{6,}$/.test(t)), studio: texts(studio).filter(t => /^[A-Z ]{6,}$/.test(t)),
    hallSeats: seat(hall), studioSeats: seat(studio), floor: px, front: px2,
    rulers: texts(studio).filter(t => /'$/.test(t)).join(' '), wide: texts(wide).filter(t => /'$/.test(t)).join(' '),
  };
  assert.deepEqual(r.hall, ['AUDIENCE', 'UPSTAGE']);
  assert.deepEqual(r.studio, ['FRONT OF ROOM', 'BACK WALL']);
  assert.equal(r.hallSeats, 14);
  assert.equal(r.studioSeats, 0);
  assert.deepEqual(r.floor, [0x8c, 0x5e, 0x3c, 255]);
  assert.deepEqual(r.front, [0x8c, 0x5e, 0x3c, 255]);
  assert.equal(r.rulers, "0' 10' 20' 30' 40' 50' 60' 0' 10' 20' 30' 40'");
  assert.equal(r.wide, "0' 10' 20' 30' 40' 50' 60' 70' 80' 90' 0' 10' 20'");
});

test('a section recoloured in place recolours its chairs at the next frame, orbiting or not', async () => {
  await fresh();
  await put({ mics: [], instruments: [{ id: 'h1', label: 'Hn', section: 'strings', x: 0, z: 10, ww: 2, wd: 2 }, { id: 'h2', label: 'Hn', section: 'strings', x: 4, z: 12, ww: 2, wd: 2 }] });
  const r = await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    const fills = () => frame().filter(e => e.op === 'set' && e.args[0] === 'fillStyle' && /a0$/.test(e.args[1])).map(e => e.args[1]);
    const out = [Object.isFrozen(INSTRUMENTS), fills()];
    azimuth = 30;
    out.push(fills());
    putSection('strings', Object.assign({}, INST_SECTIONS.strings, { color: '#445566' }));
    out.push(fills());
    azimuth = 60;
    out.push(fills());
    return out;
  }, frame.toString());
  const before = r[1][0];
  assert.ok(before && before !== '#445566a0', JSON.stringify(r));
  assert.deepEqual(r, [true, [before, before], [before, before], ['#445566a0', '#445566a0'], ['#445566a0', '#445566a0']]);
});

test('risers lift their chair and carry their height in inches', async () => {
  await fresh();
  // A chorus row of risers of one height is captioned once.
  await put({ instruments: [{ id: 'r1', label: 'Timp', section: 'percussion', x: 0, z: 20, ww: 4, wd: 4, riser: { h: 1.5, w: 8, d: 6, a: 0 } }]
    .concat([0, 1, 2].map(k => ({ id: 'c' + k, label: 'S', section: 'strings', x: -4 + 2 * k, z: 40, ww: 1.8, wd: 1.8, riser: { h: 2, w: 2, d: 3, a: 0 } }))) });
  const r = await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    const log = frame();
    const caption = log.filter(e => e.op === 'fillText' && /riser$/.test(e.args[0])).map(e => e.args[0]);
    const label = log.find(e => e.op === 'fillText' && e.args[0] === 'Timp');
    const lifted = project(0, 1.5, 20);
    return { caption, labelY: label.args[2], liftedY: lifted.sy };
  }, frame.toString());
  assert.deepEqual(r.caption, ['24" riser', '18" riser']);
  assert.ok(Math.abs(r.labelY - r.liftedY) < 4, JSON.stringify(r));
});

test('any colour the sanitiser accepts draws without breaking the frame', async () => {
  await fresh();
  const colors = ['#abc', '#ABCD', '#abcde', '#a1b2c3', '#a1b2c3d', '#11223344'];
  await put({ mics: colors.map((c, i) => ({ id: 'k' + i, ch: i + 1, x: i * 4 - 10, z: 10, height: 6, color: c, stand: '' })) });
  const r = await ev(([frameSrc, colors]) => {
    const frame = eval('(' + frameSrc + ')');
    selectedId = 'k4'; multiMicIds.add('k2');
    let err = null, log = [];
    try { log = frame(); } catch (e) { err = String(e); }
    const drawn = log.filter(e => e.op === 'fillText' && /^[1-6]$/.test(e.args[0])).length;
    const bad = log.filter(e => e.op === 'stop' && !/^(#[0-9a-fA-F]{6}([0-9a-fA-F]{2})?|rgba?\(.*\)|#fff)$/.test(e.args[1])).map(e => e.args[1]);
    return { err, drawn, bad, hex: colors.map(hexColor6), kept: mics.map(m => m.color).join() === colors.join() };
  }, [frame.toString(), colors]);
  assert.equal(r.kept, true, 'the sanitiser keeps every colour');
  assert.equal(r.err, null);
  assert.equal(r.drawn, 6);
  assert.deepEqual(r.bad, []);
  assert.deepEqual(r.hex, ['#aabbcc', '#AABBCC', '#abcde0', '#a1b2c3', '#a1b2c3', '#112233']);
});

test('chair labels come in whole-pixel sizes, so that turning and zooming makes few fonts', async () => {
  // Labels carried by fewer than three chairs are written on the chair.
  await put({ instruments: [{ id: 'h1', label: 'Hp', section: 'harp', x: -6, z: 12, ww: 2, wd: 2 },
    { id: 'k1', label: 'Cel', section: 'keyboard', x: 6, z: 14, ww: 2.4, wd: 2 }] });
  const r = await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    const sizes = new Set();
    for (let i = 0; i < 60; i++) {
      azimuth = (i * 37) % 360; zoom = 3 + i * 0.13;
      for (const e of frame()) {
        const m = e.op === 'set' && e.args[0] === 'font' && /^700 ([\d.]+)px -apple-system/.exec(e.args[1]);
        if (m && e.args[1] !== _SEC_FONT) sizes.add(Number(m[1]));
      }
    }
    azimuth = 0; zoom = 5;
    return [...sizes].sort((a, b) => a - b);
  }, frame.toString());
  assert.ok(r.length > 2, 'the size follows the zoom');
  assert.ok(r.every(v => v >= 7 && v <= 11 && Number.isInteger(v)), r.join(' '));
});

test('name pills: the right side first, the left near the edge, and no change without a change', async () => {
  await fresh();
  const sample = await ev(() => sampleMics);
  const r = {};
  await put({ mics: [{ id: 'solo', ch: 1, x: 0, z: 5, height: 6, name: 'Solo', color: '#5599dd', stand: '' }] });
  Object.assign(r, await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    _pillDy.clear(); _secDy.clear();
    frame();
    const head = project(0, 6, 5);
    const solo = _namePillRects[0];
    return { dx: solo.x - head.sx, dy: solo.y - head.sy };
  }, frame.toString()));
  // Find a stage x whose capsule sits within a pill's width of the right edge.
  const x = await ev(() => {
    let x = 0;
    while (project(x, 6, 5).sx < viewWidth() - 30) x += 0.5;
    return x;
  });
  await put({ mics: [{ id: 'edge', ch: 2, x, z: 5, height: 6, name: 'Edge mic', color: '#5599dd', stand: '' }] });
  r.edgeLeft = await ev(([frameSrc, x]) => {
    eval('(' + frameSrc + ')')();
    const edge = _namePillRects[0], eh = project(x, 6, 5);
    return edge.x + edge.w <= eh.sx - 9 - 3;
  }, [frame.toString(), x]);
  // Two microphones at one spot: the first painted moves to right −34.
  await put({ mics: [{ id: 'p', ch: 3, x: 0, z: 5, height: 6, name: 'P', stand: '' }, { id: 'q', ch: 4, x: 0, z: 5, height: 6, name: 'Q', stand: '' }] });
  r.pair = await ev(frameSrc => {
    _pillDy.clear();
    eval('(' + frameSrc + ')')();
    return [_pillDy.get('p'), _pillDy.get('q')];
  }, frame.toString());
  // The default session twice: the same pills and section labels.
  await put({ mics: sample });
  Object.assign(r, await ev(frameSrc => {
    const frame = eval('(' + frameSrc + ')');
    frame(); frame();
    const a = JSON.stringify([_namePillRects, _secRects]);
    const pending = _relayoutFrame;
    frame();
    const b = JSON.stringify([_namePillRects, _secRects]);
    return { same: a === b, pending };
  }, frame.toString()));
  assert.deepEqual([r.dx, r.dy], [10, -8]);
  assert.equal(r.edgeLeft, true);
  assert.deepEqual(r.pair, ['R-34', 'R34']);
  assert.equal(r.same, true);
});

test('indexed label placement chooses exactly what the straightforward search chooses', async () => {
  await fresh();
  const scene = scatter(12345);
  const r = [];
  for (let round = 0; round < 8; round++) {
    const n = [30, 80, 81, 150, 300, 60, 24, 500][round];
    await put(scene(n, round % 2 ? 8 : 30, 16, 50, 40));
    const same = await ev(([frameSrc, round]) => {
      const frame = eval('(' + frameSrc + ')');
      selectedId = 'r3';
      azimuth = round * 45; elevation = 20 + round * 8; zoom = 3 + round;
      const results = [];
      for (const off of [false, true]) {
        labelIndexOff = off;
        _pillDy.clear(); _secDy.clear(); _namePillRects = [];
        frame(); frame();
        results.push(JSON.stringify([Array.from(_pillDy), Array.from(_secDy), _namePillRects, _secRects]));
      }
      return results[0] === results[1];
    }, [frame.toString(), round]);
    if (!same) r.push(round);
  }
  assert.deepEqual(r, []);
});

test('the stage is painted once at the start, and again only when a frame would show something new', async () => {
  // The page's clock stands still, so no frame is painted until it runs: by then every face has loaded.
  page = await openPage({ seed: 13, viewport: { width: 1400, height: 900 }, clock: true });
  await ev(() => {
    window.__frames = 0;
    const paint = drawStage;
    drawStage = (w, h) => { window.__frames++; return paint(w, h); };
    window.__asked = 0;
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = cb => { window.__asked++; return raf(cb); };
    return document.fonts.ready;
  });
  await page.clock.runFor(3000);
  assert.equal(await ev(() => window.__frames), 1, 'the start');

  // A face has loaded while the last frame had every face the stage uses: nothing to paint. One it
  // uses was missing from the last frame: a frame when the faces have loaded.
  const idle = await ev(() => {
    window.__asked = 0;
    document.fonts.dispatchEvent(new Event('loadingdone'));
    window.__face = new FontFace('DM Mono', 'url(/no-such-face.woff2)', { weight: '400' });
    document.fonts.add(window.__face);
    draw();
    return window.__asked;
  });
  await page.clock.runFor(100);
  await ev(() => document.fonts.dispatchEvent(new Event('loadingdone')));
  await page.clock.runFor(100);
  const painted = await ev(() => { document.fonts.delete(window.__face); return window.__frames; });
  assert.deepEqual([idle, painted >= 3], [1, true], 'the draw asked for above, then one for the face');

  // A second frame is asked for exactly when it would paint a label elsewhere: the section
  // labels are placed before the pills, against the last frame's pills. Crowded scenes, and the
  // sample set-up.
  const scene = scatter(12345);
  const start = await ev(() => _sessionRecord({ camera: false, savedAt: false }));
  const labels = [];
  for (const n of [30, 80, 60, 40, 24, 50, 70, 20, 0]) {
    const spread = labels.length % 2 ? 8 : 15;
    const scattered = scene(n, spread, 6, 2 * spread, spread);
    await put(n ? scattered : start);
    labels.push(await ev(frameSrc => {
      const frame = eval('(' + frameSrc + ')');
      _namePillRects = []; _pillDy.clear(); _secDy.clear(); _relayoutFrame = false;
      frame();
      const asked = _relayoutFrame;
      _relayoutFrame = false;
      const first = JSON.stringify([_secRects, _namePillRects]);
      frame();
      return [asked, first !== JSON.stringify([_secRects, _namePillRects])];
    }, frame.toString()));
  }
  assert.ok(labels.every(([asked, moved]) => asked === moved), JSON.stringify(labels));
  assert.ok(labels.some(r => r[0]) && labels.some(r => !r[0]), JSON.stringify(labels));
  assert.equal(labels[labels.length - 1][0], false, 'the sample set-up');
});

test('the backdrop copied into a frame is the one painted, and leaves nothing of the frame before', async () => {
  page = await openPage({ seed: 13, viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 });
  await ev(recorder);
  const sample = await ev(() => mics);
  // The same scene twice, its labels placed afresh each time; a frame of another between. Each
  // frame is drawn in the task that reads it.
  const bare = (src, first) => ev(([src, first]) => {
    const frame = eval('(' + src + ')');
    const pixels = () => ctx.getImageData(0, 0, ctx.canvas.width, ctx.canvas.height).data;
    const copies = log => log.filter(e => e.op === 'drawImage').length;
    _secDy.clear(); _pillDy.clear(); _namePillRects = [];
    if (first) {
      drawStage(viewWidth(), viewHeight() - 1);
      const painted = frame();           // the first frame at this size paints the gradient
      window.__pixels = pixels();
      return copies(painted);
    }
    const copied = frame();
    const a = window.__pixels, b = pixels();
    let differ = 0;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) differ++;
    return { dpr: canvasPixelRatio, copied: copies(copied), differ };
  }, [src, first]);
  await put({ mics: [] });
  const painted = await bare(frame.toString(), true);
  await put({ mics: sample });
  await ev(frameSrc => { eval('(' + frameSrc + ')')(); }, frame.toString());
  await put({ mics: [] });
  const r = Object.assign({ painted }, await bare(frame.toString(), false));
  assert.deepEqual(r, { dpr: 2, painted: 0, copied: 1, differ: 0 });
});

test('an orbit frame shows what the same frame painted directly shows: heads and outlines from sprites', async () => {
  // Outlines that many microphones share (four patterns, two aims) and some of their own, a
  // selected microphone, chairs and a riser; frames at the orbit's steps, then the last step
  // painted with no sprite. At two pixel ratios.
  const patterns = ['cardioid', 'omni', 'figure-8', 'supercardioid'];
  const base = scatter(777)(60, 20, 6, 40, 30);
  base.mics.forEach((m, i) => Object.assign(m, { pattern: patterns[i % 4], aim: i % 9 === 0 ? 7 * i : (i % 2) * 30, color: i % 5 ? '#5599dd' : '#c8a96e' }));
  base.instruments[0].riser = { h: 1.5, w: 8, d: 6, a: 20 };
  for (const dpr of [1, 2]) {
    page = await openPage({ seed: 13, viewport: { width: 900, height: 640 }, deviceScaleFactor: dpr });
    await put(base);
    const r = await ev(() => {
      cameraUserSet = true; zoom = 6; panX = 0; panY = _defaultPanY();
      selectedId = 'r4';
      for (let k = 0; k < 6; k++) { azimuth = 20 + 7 * k; elevation = 30 + 5 * k; drawStage(viewWidth(), viewHeight()); }
      const w = ctx.canvas.width, h = ctx.canvas.height;
      const orbit = ctx.getImageData(0, 0, w, h).data;
      _spritesOff = true;
      try { drawStage(viewWidth(), viewHeight()); } finally { _spritesOff = false; }
      const direct = ctx.getImageData(0, 0, w, h).data;
      // How far each pixel is from the nearest in colour of its neighbours (and itself) in the other
      // frame: a shape moved by less than a pixel comes near wherever its edges are sharp.
      let far = 0, worst = 0, moved = 0, drawn = 0;
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const i = 4 * (y * w + x);
          let best = 255;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              const X = x + dx, Y = y + dy;
              if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
              const j = 4 * (Y * w + X);
              best = Math.min(best, Math.max(Math.abs(orbit[i] - direct[j]), Math.abs(orbit[i + 1] - direct[j + 1]), Math.abs(orbit[i + 2] - direct[j + 2])));
            }
          }
          if (best > 24) far++;
          worst = Math.max(worst, best);
          if (Math.max(Math.abs(orbit[i] - direct[i]), Math.abs(orbit[i + 1] - direct[i + 1]), Math.abs(orbit[i + 2] - direct[i + 2])) > 8) moved++;
          if (direct[i] + direct[i + 1] + direct[i + 2] > 60) drawn++;
        }
      }
      return { dpr: canvasPixelRatio, pixels: w * h, far, worst, moved, drawn };
    });
    assert.equal(r.dpr, dpr);
    assert.ok(r.drawn > r.pixels / 4, 'a scene is painted: ' + JSON.stringify(r));
    // Outlines and heads land within an eighth of a device pixel of where they are painted
    // directly: their smoothed edges differ a little, and a head or an outline of another colour,
    // aim or pattern would differ by far more.
    assert.ok(r.moved > 0 && r.worst <= 80 && r.far <= r.pixels / 500, JSON.stringify(r));
  }
});

test('among many microphones, name pills stand only where they meet no other label, and the selected one keeps its own', async () => {
  await fresh();
  // 120 microphones within a few feet of each other: most pills find no free place.
  const crowd = Array.from({ length: 120 }, (_, i) => ({ id: 'k' + i, ch: i + 1, x: (i % 12) * 0.8 - 5, z: 10 + Math.floor(i / 12) * 0.8, height: 5,
    name: 'Crowd ' + i, color: '#5599dd', stand: '' }));
  await put({ mics: crowd });
  const r = await ev(frameSrc => {
    selectedId = 'k60';
    _pillDy.clear(); _namePillRects = [];
    // A frame that measures every name (new to it): each channel figure is still written in its
    // own font.
    mics = _frozen(mics.map(m => Object.assign({}, m, { name: m.name + ' again' })));
    const log = eval('(' + frameSrc + ')')();
    let font = '';
    const fonts = new Set();
    for (const e of log) {
      if (e.op === 'set' && e.args[0] === 'font') font = e.args[1];
      if (e.op === 'fillText' && /^\d+$/.test(e.args[0])) fonts.add(font.replace(/ ?"?DM Mono"?.*/, ''));
    }
    const rects = _namePillRects;
    const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    // The pills meet no other but for one (the selected microphone's, placed where it meets least).
    const apart = k => rects.every((a, i) => i === k || rects.every((b, j) => j <= i || j === k || !meets(a, b)));
    const meet = apart(-1) || rects.some((_, k) => apart(k)) ? 0 : 1;
    return { pills: rects.length, meet, selected: _pillDy.has('k60'), fonts: [...fonts].sort() };
  }, frame.toString());
  assert.ok(r.pills > 3 && r.pills < 120, JSON.stringify(r));
  assert.deepEqual([r.meet, r.selected, r.fonts], [0, true, ['bold 8px', 'bold 9px']]);
});

test('a moving camera lightens a frame only when the whole one did not fit; at rest the whole picture follows within 100 ms', async () => {
  page = await openPage({ seed: 13, clock: true, viewport: { width: 900, height: 640 } });
  await put(scatter(777)(60, 20, 6, 40, 30));
  // One of them selected: a lighter frame leaves its name out with the others'.
  await ev(() => { selectedId = 'r4'; });
  await page.clock.runFor(600);          // the start-up's frames, which measure this plan
  // Bytes of the frame on the canvas that differ from the same view drawn whole, directly.
  const differs = () => ev(() => {
    const w = ctx.canvas.width, h = ctx.canvas.height;
    const shown = ctx.getImageData(0, 0, w, h).data;
    drawStage(viewWidth(), viewHeight());
    const whole = ctx.getImageData(0, 0, w, h).data;
    let n = 0;
    for (let i = 0; i < shown.length; i++) if (shown[i] !== whole[i]) n++;
    return n;
  });
  const step = async () => { await ev(() => { cameraUserSet = true; azimuth += 4; draw(); }); await page.clock.runFor(17); };
  // [the last moving frame's script time, lightening on, the moving frames lighter?]
  for (const [measured, on, lighter] of [[0, true, false], [1000, false, false], [1000, true, true]]) {
    await ev(([ms, o]) => { movingFrameMs = ms; setLightFrames(o); }, [measured, on]);
    for (let k = 0; k < 3; k++) {
      await step();
      const n = await differs();
      assert.equal(n > 0, lighter, `measured ${measured} ms, lightening ${on}: ${n} bytes differ at step ${k}`);
    }
    await page.clock.runFor(100);
    assert.equal(await differs(), 0, `measured ${measured} ms, lightening ${on}: the picture at rest`);
  }
  assert.deepEqual(page.errors.map(String), []);
});
