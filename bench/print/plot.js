#!/usr/bin/env node
// Building the mic plot document, label placement included, measured side by side in one
// headless Chromium for 50, 500 and 5000 microphones (same seating and gobos):
//   - build: the whole document text (plan, spot plan, channel list);
//   - placement: the label searches on their own, the build less the same build replaying the
//     spots the searches chose;
//   - floor: the same document with every label at its first candidate and no search.
//   - layout: the document laid out as the browser prints it: moved into the page's print layer
//     (as printing does), under print media, in a window the size of the printed page, its
//     markup parsed, styled and laid out; beside it the same without the spot-mic page (which
//     repeats the plan), and what taking the page itself out of the layout costs first.
// Build times are the page thread's CPU time (the engine's thread clock, through the DevTools
// protocol), so that other work on a busy machine does not count; layout times are the page's
// own clock around the forced layout (the frame the engine paints next is not part of it). Each
// figure is the least of several interleaved samples.
// Goals: placement at most a quarter of the build; the build within 1.5 × its floor; ten times
// the microphones at most twelve times the build and the layout; build + layout at 500
// microphones within 250 ms.
//
//   tools/build-www && node bench/print/plot.js [runs]
'use strict';
const { openApp } = require('../app');

const RUNS = Number(process.argv[2]) || 7;

(async () => {
  const { browser, page } = await openApp();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const cpu = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'ThreadTime').value * 1000;

  await page.evaluate(() => {
    let seed = 42;
    const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
    const names = ['Spot', 'Out', 'Vln', 'Vc', 'Wide', 'Amb', 'Harp', 'Room'];
    const makeMics = n => Array.from({ length: n }, (_, i) => _sanitizeMic({
      id: 'm' + i, ch: i + 1, name: names[i % names.length] + ' ' + (i >> 3) + (i % 2 ? ' L' : ' R'),
      stand: i % 4 ? 'Short Boom' : 'Suspended / Flown', height: 4 + Math.floor(rnd() * 14),
      x: Math.round((rnd() - 0.5) * 66 * 10) / 10, z: Math.round((rnd() * 90 - 44) * 10) / 10, color: '#c8a96e' }));
    const scenes = { 50: makeMics(50), 500: makeMics(500), 5000: makeMics(5000) };
    VENUE = 'hall';
    PANELS = Array.from({ length: 12 }, () => _sanitizePanel({ x: (rnd() - 0.5) * 60, z: rnd() * 44, w: 4, d: 0.8, a: rnd() * 180 }));

    const real = { mic: _plotPlaceMicLabel, dim: _plotPlaceDimLabel };
    // The floor: every label at its first candidate, no search.
    const floor = {
      mic(ctx, i, W, Ht) {
        const cx = ctx.cx[i], cy = ctx.cy[i], o = ctx.gx[i] < -0.05 ? -1 : 1;
        const ax = cx + 11 * o, x0 = o > 0 ? ax : ax - W;
        const b = { ax, x0, y0: cy - Ht / 2, x1: x0 + W, y1: cy + Ht / 2, start: o > 0 };
        _plotOccupy(ctx, b.x0, b.y0, b.x1, b.y1);
        return b;
      },
      dim(ctx, pts, W) {
        _plotOccupy(ctx, pts[0] - W / 2, pts[1] - 7.65, pts[0] + W / 2, pts[1] + 2.25);
        return { x: pts[0], y: pts[1] };
      },
    };
    // The replay: the spots the searches chose, recorded once, handed out again.
    const tapes = {};
    let tape = [], at = 0;
    const record = {
      mic(ctx, i, W, Ht) { const b = real.mic(ctx, i, W, Ht); tape.push(b); return b; },
      dim(ctx, pts, W, own) { const b = real.dim(ctx, pts, W, own); tape.push(b); return b; },
    };
    const replay = {
      mic(ctx) { const b = tape[at++]; _plotOccupy(ctx, b.x0, b.y0, b.x1, b.y1); return b; },
      dim(ctx, pts, W) { const b = tape[at++]; _plotOccupy(ctx, b.x - W / 2, b.y - 7.65, b.x + W / 2, b.y + 2.25); return b; },
    };
    const use = f => { window._plotPlaceMicLabel = f.mic; window._plotPlaceDimLabel = f.dim; };
    for (const n of [50, 500, 5000]) {
      use(record); tape = []; mics = scenes[n]; _plotDocument(_plotScene(), true);
      tapes[n] = tape;
    }
    use(real);
    window.__scenes = scenes;
    window.__bench = (kind, n, reps) => {
      use(kind === 'build' ? real : kind === 'replay' ? replay : floor);
      mics = scenes[n];
      for (let k = 0; k < reps; k++) { tape = tapes[n]; at = 0; _plotDocument(_plotScene(), true); }
      use(real);
    };
  });

  const result = {};
  for (const n of [50, 500, 5000]) {
    const reps = n === 50 ? 100 : n === 500 ? 12 : 2;
    const best = { build: Infinity, replay: Infinity, floor: Infinity };
    for (let r = 0; r < RUNS; r++) {
      for (const kind of ['build', 'replay', 'floor']) {
        const t0 = await cpu();
        await page.evaluate(([k, n, reps]) => window.__bench(k, n, reps), [kind, n, reps]);
        best[kind] = Math.min(best[kind], (await cpu() - t0) / reps);
      }
    }
    result[n] = { build: best.build, place: Math.max(0, best.build - best.replay), floor: best.floor };
  }

  // The layout as printing does it: landscape Letter less the document's page margins, in CSS pixels.
  await page.setViewportSize({ width: Math.round((11 - 0.7) * 96), height: Math.round((8.5 - 0.6) * 96) });
  await page.emulateMedia({ media: 'print' });
  await page.evaluate(() => {
    // The page's own print layer, as openPrintWindow puts it (without printing); the page itself
    // leaves the layout first, timed apart.
    window.__layout = (n, spot) => {
      mics = window.__scenes[n];
      const parts = _printLayerParts(_plotDocument(_plotScene(), spot));
      _removePrintLayer();
      void document.body.offsetHeight;
      let t0 = performance.now();
      const layer = document.createElement('div');
      layer.id = '_printContent';
      document.body.appendChild(layer);
      const style = document.createElement('style');
      style.id = '_printStyles';
      style.textContent = _printLayerCss(parts);
      document.head.appendChild(style);
      void document.body.offsetHeight;
      const out = performance.now() - t0;
      t0 = performance.now();
      layer.innerHTML = parts.body;
      void layer.getBoundingClientRect().height;
      const layout = performance.now() - t0;
      _removePrintLayer();
      void document.body.offsetHeight;
      return { out, layout };
    };
  });
  for (const n of [50, 500, 5000]) {
    const best = { layout: Infinity, noSpot: Infinity, out: Infinity };
    for (let r = 0; r < (n === 5000 ? Math.min(RUNS, 3) : RUNS); r++) {
      const a = await page.evaluate(n => window.__layout(n, true), n);
      const b = await page.evaluate(n => window.__layout(n, false), n);
      best.layout = Math.min(best.layout, a.layout);
      best.noSpot = Math.min(best.noSpot, b.layout);
      best.out = Math.min(best.out, a.out, b.out);
    }
    Object.assign(result[n], best);
  }
  await browser.close();

  const f = v => v.toFixed(2).padStart(8);
  console.log('mics      build ms  place ms  floor ms  place/build  build/floor   (page thread CPU time)');
  for (const n of [50, 500, 5000]) {
    const r = result[n];
    console.log(String(n).padEnd(8) + f(r.build) + '  ' + f(r.place) + '  ' + f(r.floor) + '      ' +
      (r.place / r.build).toFixed(2) + '         ' + (r.build / r.floor).toFixed(2));
  }
  const g1 = result[500].build / result[50].build, g2 = result[5000].build / result[500].build;
  console.log(`10 × mics: 50 → 500 costs ${g1.toFixed(1)} ×, 500 → 5000 costs ${g2.toFixed(1)} × (goal ≤ 12 ×)`);
  console.log('\nmics    build ms  layout ms  build+layout  without spot page  page out of layout   (print media, the page\'s clock)');
  const g = v => v.toFixed(1).padStart(9);
  for (const n of [50, 500, 5000]) {
    const r = result[n];
    console.log(String(n).padEnd(6) + g(r.build) + '  ' + g(r.layout) + '     ' + g(r.build + r.layout) + '          ' + g(r.noSpot) +
      '           ' + g(r.out));
  }
  const l1 = result[500].layout / result[50].layout, l2 = result[5000].layout / result[500].layout;
  console.log(`10 × mics, layout: 50 → 500 costs ${l1.toFixed(1)} ×, 500 → 5000 costs ${l2.toFixed(1)} × (goal ≤ 12 ×); ` +
    `build + layout at 500: ${(result[500].build + result[500].layout).toFixed(0)} ms (goal ≤ 250 ms)`);
  const ok = [50, 500, 5000].every(n => result[n].place <= result[n].build / 4 && result[n].build <= 1.5 * result[n].floor) &&
    g2 <= 12 && g1 <= 12 && l1 <= 12 && l2 <= 12 && result[500].build + result[500].layout <= 250;
  console.log(ok ? 'goals met' : 'GOALS NOT MET');
})().catch(e => { console.error(e); process.exit(1); });
