#!/usr/bin/env node
// The printed mic plot's document for 50, 500 and 5000 microphones of the benches' plan
// (bench/plans.mjs: an orchestra of 2,000 chairs in a hall with its acoustics, mains, spots with
// notes, 60 gobos): its size, and the time the page takes to make it and lay it out as printing
// does, measured side by side in one headless Chromium:
//   - size: the document's characters, and how many of them are the notes' own text, which the
//     channel list prints in full;
//   - build: making the document's text (plans, spot page, channel list and hearing table, and
//     the list laid out once, a row of each shape, to be cut into printed pages), on the page
//     thread's CPU clock (the engine's thread clock, through the DevTools protocol), so that
//     other work on a busy machine does not count; placement: the label searches within it, the
//     build less the same build replaying the spots the searches chose;
//   - layout: the document moved into the page's print layer as printing does it (its markup
//     parsed into the layer, the layer and its styles put in, the page itself leaving the
//     layout), under print media, in a window the size of the printed page, and laid out;
//   - total: the build and the layout together on the page's clock, as the user waits for them
//     after asking to print;
//   - floor: the same content as plain markup with nothing of Quorvel's in it, laid out the same
//     way: a table of the channel list's rows and columns with the records' own texts (notes in
//     full), a table of the hearing table's rows, and two drawings (the plan and the spot page)
//     of one rectangle per chair and one circle and one text per microphone. The total is also
//     given as a multiple of its floor, taken round by round, which a busy machine moves far less
//     than the times.
// Every figure is the median of its rounds (7, or 3 at 5000 microphones).
// Goals: build + layout within 2 × its floor at 500 and at 5000 microphones; the document within
// 300,000 characters at 500; the placement at most a quarter of the build.
//
//   tools/build-www --expose && node bench/print/plot.js [rounds]
//
// QUORVEL_WWW names another built page to measure.
'use strict';
const { openApp } = require('../app');
const { loadWatch, median, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 7;
const SIZES = [50, 500, 5000];

(async () => {
  const load = loadWatch();
  const { benchPlan } = await import('../plans.mjs');
  const plans = {};
  for (const n of SIZES) plans[n] = benchPlan({ mics: n });
  const { browser, page } = await openApp();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const cpu = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'ThreadTime').value * 1000;

  await page.evaluate(({ sizes, plans }) => {
    // Each plan read by the page's session reader and put on the page once; between the timed
    // builds only its microphones are put back (the seating, gobos and room are the same).
    const scenes = {};
    for (const n of sizes) {
      _putSessionRecord(readLiveSessionRecord(plans[n]));
      scenes[n] = mics;
    }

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
      const doc = _plotDocument(_plotScene(), true);
      let notes = 0;
      for (const m of mics) notes += escHtml(m.notes || '').length;
      sizeOf[n] = { size: doc.length, notes };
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

    // The floor's documents: the same rows, texts, chairs and microphones as plain markup.
    const floors = {};
    const esc = v => String(v === undefined || v === null ? '' : v).replace(/&/g, '&amp;').replace(/</g, '&lt;');
    for (const n of sizes) {
      mics = scenes[n];
      const list = mics.slice().sort((a, b) => (a.ch || 999) - (b.ch || 999));
      let rows = '', marks = '', chairs = '';
      const X = x => (400 + x * 7).toFixed(1), Y = z => (500 - z * 7).toFixed(1);
      for (const p of INSTRUMENTS) chairs += '<rect x="' + X(p.x - 1.2) + '" y="' + Y(p.z + 1.2) + '" width="16.8" height="16.8"/>';
      for (const m of list) {
        rows += '<tr>';
        for (const v of [m.ch, m.name, m.model, m.stand, m.height, m.x, m.z, m.preamp, m.gain, m.notes]) rows += '<td>' + esc(v) + '</td>';
        rows += '</tr>';
        marks += '<circle cx="' + X(m.x) + '" cy="' + Y(m.z) + '" r="8"/><text x="' + X(m.x) + '" y="' + Y(m.z) + '">' + esc(m.ch + ' ' + m.name) + '</text>';
      }
      let heard = '';
      for (const r of _plotHearing(list).rows) heard += '<tr><td>' + esc(r.name) + '</td><td>' + esc(r.target) + '</td><td>' + esc(r.dr) + '</td><td>' + esc(r.sentence) + '</td></tr>';
      const svg = '<svg viewBox="0 0 800 560">' + chairs + marks + '</svg>';
      floors[n] = { body: svg + '<table>' + rows + '</table><table>' + heard + '</table>' + svg,
        css: '@media print{body>*:not(#_floorContent){display:none!important}#_floorContent{display:block!important}' +
          'svg{display:block;width:100%}rect{fill:#eee;stroke:#999}circle{fill:#fff;stroke:#c8a96e;stroke-width:2}text{font-size:8px;font-family:sans-serif}' +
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
  }, { sizes: SIZES, plans });
  const sizes = await page.evaluate(() => window.__sizes);

  // Build on the CPU clock (the build less its replay is the placement), each round a mean over
  // enough repetitions to be timed.
  const result = {};
  for (const n of SIZES) {
    const reps = n === 50 ? 40 : n === 500 ? 8 : 2;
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
    result[n] = Object.assign({}, sizes[n], { cpuBuild: median(build), place: median(place) });
  }

  // Build and layout as printing does them, on the page's clock, beside the floor: landscape
  // Letter less the document's page margins, in CSS pixels, under print media. The document and
  // its floor take turns, and which goes first alternates.
  await page.setViewportSize({ width: Math.round((11 - 0.7) * 96), height: Math.round((8.5 - 0.6) * 96) });
  await page.emulateMedia({ media: 'print' });
  for (const n of SIZES) {
    const rounds = n === 5000 ? Math.min(ROUNDS, 3) : ROUNDS;
    const build = [], layout = [], total = [], floor = [], ratio = [];
    await page.evaluate(n => { window.__print(n); window.__floor(n); }, n);
    for (let r = 0; r < rounds; r++) {
      let a, f;
      if (r % 2) { f = await page.evaluate(n => window.__floor(n), n); a = await page.evaluate(n => window.__print(n), n); }
      else { a = await page.evaluate(n => window.__print(n), n); f = await page.evaluate(n => window.__floor(n), n); }
      build.push(a.build); layout.push(a.layout); total.push(a.build + a.layout); floor.push(f); ratio.push((a.build + a.layout) / f);
    }
    Object.assign(result[n], { build: median(build), layout: median(layout), total: median(total), floor: median(floor), ratio: median(ratio) });
  }
  await browser.close();

  const f = (v, d = 1, w = 9) => v.toFixed(d).padStart(w);
  console.log('mics    document chars  the notes\' text  the rest  build ms (CPU)  placement ms  placement/build');
  for (const n of SIZES) {
    const r = result[n];
    console.log(String(n).padEnd(6) + String(r.size).padStart(16) + String(r.notes).padStart(17) + String(r.size - r.notes).padStart(10) +
      f(r.cpuBuild, 2, 16) + f(r.place, 2, 14) + f(r.place / r.cpuBuild, 2, 17));
  }
  console.log('\nmics    build ms  layout ms  build+layout ms  floor ms  build+layout/floor   (print media, the page\'s clock, medians)');
  for (const n of SIZES) {
    const r = result[n];
    console.log(String(n).padEnd(6) + f(r.build, 1, 10) + f(r.layout, 1, 11) + f(r.total, 1, 17) + f(r.floor, 1, 10) + f(r.ratio, 2, 20));
  }
  const goals = new Goals();
  goals.check('build + layout at 500, × its floor', result[500].ratio, 2);
  goals.check('build + layout at 5000, × its floor', result[5000].ratio, 2);
  goals.check('the document at 500', result[500].size, 300000, { unit: ' characters', digits: 0 });
  goals.check('the placement, at most of the build', Math.max(...SIZES.map(n => result[n].place / result[n].cpuBuild)), 0.25, { unit: '' });
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
