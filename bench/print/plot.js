#!/usr/bin/env node
// The printed mic plot's document for 50, 500 and 5000 microphones (same seating and gobos):
// its size, and the time the page takes to make it and lay it out as printing does, measured
// side by side in one headless Chromium:
//   - size: the document's characters;
//   - build: making the document's text (plans, spot page, channel list, and the list laid out
//     once, a row of each shape, to be cut into printed pages), on the page thread's
//     CPU clock (the engine's thread clock, through the DevTools protocol), so that other work on
//     a busy machine does not count; placement: the label searches within it, the build less the
//     same build replaying the spots the searches chose;
//   - layout: the document moved into the page's print layer as printing does it (its markup
//     parsed into the layer, the layer and its styles put in, the page itself leaving the
//     layout), under print media, in a window the size of the printed page, and laid out;
//   - total: the build and the layout together on the page's clock, as the user waits for them
//     after asking to print;
//   - floor: a plain document with nothing of Quorvel's in it, one table row of ten short cells
//     per microphone and two drawings holding one circle and one text per microphone each, laid
//     out the same way. The layout is also given as a multiple of its floor, taken round by
//     round, which a busy machine moves far less than the times.
// Every figure is the median of its rounds (7, or 3 at 5000 microphones); the machine's load is
// printed before and after.
// Goals: build + layout within 250 ms at 500 microphones; ten times the microphones at most
// twelve times the build + layout; the placement at most a quarter of the build.
//
//   tools/build-www --expose && node bench/print/plot.js [rounds]
//
// QUORVEL_WWW names another built page to measure.
'use strict';
const os = require('os');
const { openApp } = require('../app');

const ROUNDS = Number(process.argv[2]) || 7;
const SIZES = [50, 500, 5000];
const median = a => { const s = a.slice().sort((x, y) => x - y); return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const loadText = () => {
  const load = os.loadavg()[0], cores = os.cpus().length;
  return `load ${load.toFixed(1)} on ${cores} cores (${(load / cores).toFixed(2)} per core: ${load / cores > 1 ? 'a busy machine' : 'quiet'})`;
};

(async () => {
  const loadBefore = loadText();
  const { browser, page } = await openApp();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const cpu = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'ThreadTime').value * 1000;

  await page.evaluate(sizes => {
    let seed = 42;
    const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
    const names = ['Spot', 'Out', 'Vln', 'Vc', 'Wide', 'Amb', 'Harp', 'Room'];
    const makeMics = n => Array.from({ length: n }, (_, i) => _sanitizeMic({
      id: 'm' + i, ch: i + 1, name: names[i % names.length] + ' ' + (i >> 3) + (i % 2 ? ' L' : ' R'),
      stand: i % 4 ? 'Short Boom' : 'Suspended / Flown', height: 4 + Math.floor(rnd() * 14),
      x: Math.round((rnd() - 0.5) * 66 * 10) / 10, z: Math.round((rnd() * 90 - 44) * 10) / 10, color: '#c8a96e' }));
    const scenes = {};
    for (const n of sizes) scenes[n] = makeMics(n);
    // Put in place directly, as the scenes are between the timed builds: putting a session as opening
    // a file does re-renders every list and starts an autosave's timer.
    VENUE = 'hall';
    PANELS = Array.from({ length: 12 }, () => _sanitizePanel({ x: (rnd() - 0.5) * 60, z: rnd() * 44, w: 4, d: 0.8, a: rnd() * 180 }));

    // The replay: the spots the searches chose, recorded once, handed out again.
    const real = { mic: _plotPlaceMicLabel, dim: _plotPlaceDimLabel };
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
    const sizeOf = {};
    for (const n of sizes) {
      use(record); tape = []; mics = scenes[n];
      sizeOf[n] = _plotDocument(_plotScene(), true).length;
      tapes[n] = tape;
    }
    use(real);
    window.__sizes = sizeOf;
    window.__build = (kind, n, reps) => {
      use(kind === 'replay' ? replay : real);
      mics = scenes[n];
      for (let k = 0; k < reps; k++) { tape = tapes[n]; at = 0; _plotDocument(_plotScene(), true); }
      use(real);
    };

    // The floor's documents: plain markup of the same number of rows, circles and texts.
    const floors = {};
    for (const n of sizes) {
      let rows = '', marks = '';
      for (let i = 0; i < n; i++) {
        rows += '<tr>';
        for (let c = 0; c < 10; c++) rows += '<td>r' + i + ' c' + c + '</td>';
        rows += '</tr>';
        const x = (40 + (i * 37) % 720).toFixed(1), y = (40 + (i * 53) % 480).toFixed(1);
        marks += '<circle cx="' + x + '" cy="' + y + '" r="8"/><text x="' + x + '" y="' + y + '">' + i + ' Spot ' + i + '</text>';
      }
      const svg = '<svg viewBox="0 0 800 560">' + marks + '</svg>';
      floors[n] = { body: svg + '<table>' + rows + '</table>' + svg,
        css: '@media print{body>*:not(#_floorContent){display:none!important}#_floorContent{display:block!important}' +
          'svg{display:block;width:100%}circle{fill:#fff;stroke:#c8a96e;stroke-width:2}text{font-size:8px;font-family:sans-serif}' +
          'table{width:100%;border-collapse:collapse}td{font-size:9px;padding:2px 8px}}' };
    }
    const leave = ids => { for (const id of ids) { const el = document.getElementById(id); if (el) el.remove(); } void document.body.offsetHeight; };
    // The document built and laid out as openPrintWindow puts it into the print layer (without
    // printing), on the page's clock; the layer goes again after.
    window.__print = n => {
      mics = scenes[n];
      leave(['_printContent', '_printStyles']);
      const t0 = performance.now();
      const parts = _printLayerParts(_plotDocument(_plotScene(), true));
      const t1 = performance.now();
      const layer = document.createElement('div');
      layer.id = '_printContent';
      layer.innerHTML = parts.body;
      document.body.appendChild(layer);
      const style = document.createElement('style');
      style.id = '_printStyles';
      style.textContent = _printLayerCss(parts);
      document.head.appendChild(style);
      void layer.getBoundingClientRect().height;
      const t2 = performance.now();
      leave(['_printContent', '_printStyles']);
      return { build: t1 - t0, layout: t2 - t1 };
    };
    window.__floor = n => {
      leave(['_floorContent', '_floorStyles']);
      const t0 = performance.now();
      const layer = document.createElement('div');
      layer.id = '_floorContent';
      layer.innerHTML = floors[n].body;
      document.body.appendChild(layer);
      const style = document.createElement('style');
      style.id = '_floorStyles';
      style.textContent = floors[n].css;
      document.head.appendChild(style);
      void layer.getBoundingClientRect().height;
      const t = performance.now() - t0;
      leave(['_floorContent', '_floorStyles']);
      return t;
    };
  }, SIZES);
  const sizes = await page.evaluate(() => window.__sizes);

  // Build on the CPU clock (the build less its replay is the placement), each round a mean over
  // enough repetitions to be timed.
  const result = {};
  for (const n of SIZES) {
    const reps = n === 50 ? 100 : n === 500 ? 12 : 2;
    const build = [], place = [];
    for (let r = 0; r < ROUNDS; r++) {
      const took = {};
      for (const kind of ['build', 'replay']) {
        const t0 = await cpu();
        await page.evaluate(([k, n, reps]) => window.__build(k, n, reps), [kind, n, reps]);
        took[kind] = (await cpu() - t0) / reps;
      }
      build.push(took.build);
      place.push(Math.max(0, took.build - took.replay));
    }
    result[n] = { size: sizes[n], cpuBuild: median(build), place: median(place) };
  }

  // Build and layout as printing does them, on the page's clock, beside the floor: landscape
  // Letter less the document's page margins, in CSS pixels, under print media.
  await page.setViewportSize({ width: Math.round((11 - 0.7) * 96), height: Math.round((8.5 - 0.6) * 96) });
  await page.emulateMedia({ media: 'print' });
  for (const n of SIZES) {
    const rounds = n === 5000 ? Math.min(ROUNDS, 3) : ROUNDS;
    const build = [], layout = [], total = [], floor = [], ratio = [];
    await page.evaluate(n => { window.__print(n); window.__floor(n); }, n);
    for (let r = 0; r < rounds; r++) {
      const a = await page.evaluate(n => window.__print(n), n);
      const f = await page.evaluate(n => window.__floor(n), n);
      build.push(a.build); layout.push(a.layout); total.push(a.build + a.layout); floor.push(f); ratio.push(a.layout / f);
    }
    Object.assign(result[n], { build: median(build), layout: median(layout), total: median(total), floor: median(floor), ratio: median(ratio) });
  }
  await browser.close();
  const loadAfter = loadText();

  const f = (v, d = 1, w = 9) => v.toFixed(d).padStart(w);
  console.log('mics    document chars  build ms (CPU)  placement ms  placement/build');
  for (const n of SIZES) {
    const r = result[n];
    console.log(String(n).padEnd(6) + String(r.size).padStart(16) + f(r.cpuBuild, 2, 16) + f(r.place, 2, 14) + f(r.place / r.cpuBuild, 2, 17));
  }
  console.log('\nmics    build ms  layout ms  build+layout ms  floor layout ms  layout/floor   (print media, the page\'s clock, medians)');
  for (const n of SIZES) {
    const r = result[n];
    console.log(String(n).padEnd(6) + f(r.build, 1, 10) + f(r.layout, 1, 11) + f(r.total, 1, 17) + f(r.floor, 1, 17) + f(r.ratio, 2, 14));
  }
  const growth = (a, b, k) => result[b][k] / result[a][k];
  console.log(`10 × mics: build + layout 50 → 500 ${growth(50, 500, 'total').toFixed(1)} ×, 500 → 5000 ${growth(500, 5000, 'total').toFixed(1)} ×; ` +
    `layout alone ${growth(50, 500, 'layout').toFixed(1)} × and ${growth(500, 5000, 'layout').toFixed(1)} ×; its floor ${growth(50, 500, 'floor').toFixed(1)} × and ` +
    `${growth(500, 5000, 'floor').toFixed(1)} ×`);
  console.log(`before: ${loadBefore}; after: ${loadAfter}`);
  const goals = [
    [`build + layout at 500: ${result[500].total.toFixed(0)} ms (goal ≤ 250 ms)`, result[500].total <= 250],
    [`500 → 5000: ${growth(500, 5000, 'total').toFixed(1)} × (goal ≤ 12 ×)`, growth(500, 5000, 'total') <= 12 && growth(50, 500, 'total') <= 12],
    [`placement at most ${Math.max(...SIZES.map(n => result[n].place / result[n].cpuBuild)).toFixed(2)} of the build (goal ≤ 0.25)`,
      SIZES.every(n => result[n].place <= result[n].cpuBuild / 4)],
  ];
  console.log('verdict: ' + goals.map(([text, ok]) => text + (ok ? ' met' : ' NOT MET')).join('; ') +
    (goals.every(g => g[1]) ? ' — goals met' : ' — GOALS NOT MET'));
})().catch(e => { console.error(e); process.exit(1); });
