#!/usr/bin/env node
// Cost of reading a spreadsheet table into a session draft, beside the floor of the same work done
// by plain script, in one browser, interleaved, on the page holding the realistic plan; the table
// is that plan's input list as the CSV export writes it (notes of 300–900 characters). The import builds the first 400 rows (the most a
// draft keeps) and only counts the rest: its floor splits the text into lines (every row counted)
// and the first 400 rows into cells. "scanner" is the scanner building every row, beside the
// plain split of every row into cells, for comparison.
// Goals: the import of 5000 rows within 3 × its floor, and 10 × the rows within 12 × the cost.
// Figures are medians of the rounds; a multiple of the floor is the median of the rounds' own
// multiples, so that both halves of each met the same load.
//
//   tools/build-www --expose && node bench/docs/table.js [rounds]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 15;
const SIZES = [5000, 50000];

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp();
  // The realistic plan (bench/plans.mjs: 5000 microphones with notes over 2000 players in a hall,
  // mains, pairs, 60 gobos) on the page, as opening its file puts it; the tables are its input
  // list as the page's CSV export writes it, its rows repeated for the larger size.
  const { benchPlan } = await import('../plans.mjs');
  const result = await page.evaluate(({ sizes, rounds, plan }) => {
    applySessionData(plan);
    const [header, ...body] = channelTableCsv(_liveChannelTable()).trimEnd().split('\n');
    const texts = {};
    for (const n of sizes) texts[n] = header + '\n' + Array.from({ length: n }, (_, i) => body[i % body.length]).join('\n') + '\n';

    const keep = _TABLE_MAX_ROWS;
    const floor = t => { const lines = t.split('\n'); return { length: lines.length, rows: lines.slice(0, keep + 1).map(l => l.split(',')) }; };
    const split = t => t.split('\n').map(l => l.split(','));
    const parse = t => _parseTable(t);
    const imp = t => _tableDraft(t, 'bench.csv');
    const kinds = { floor, split, parse, imp };
    const times = {};
    for (const n of sizes) for (const k in kinds) times[n + k] = [];
    let sink = 0;
    for (let r = 0; r < rounds + 2; r++) {
      for (const n of sizes) {
        for (const k in kinds) {                 // interleaved, so that noise hits all alike
          const t0 = performance.now();
          const out = kinds[k](texts[n]);
          const dt = performance.now() - t0;
          sink += out.length || (out.mics ? out.mics.length : 0);
          if (r >= 2) times[n + k].push(dt);
        }
      }
    }
    return { times, sink, bytes: sizes.map(n => texts[n].length) };
  }, { sizes: SIZES, rounds: ROUNDS, plan: benchPlan({ mics: 5000 }) });
  await browser.close();

  const m = {};
  for (const key in result.times) m[key] = median(result.times[key]);
  // The median of the rounds' own ratios of `k` to `l`.
  const over = (k, l) => median(result.times[k].map((t, r) => t / result.times[l][r]));
  const f = v => v.toFixed(2) + ' ms';
  for (const n of SIZES) {
    console.log(`${n} rows: import ${f(m[n + 'imp'])} beside its floor ${f(m[n + 'floor'])}: ${over(n + 'imp', n + 'floor').toFixed(2)}×; ` +
      `scanner ${f(m[n + 'parse'])} beside every row split ${f(m[n + 'split'])}: ${over(n + 'parse', n + 'split').toFixed(2)}×`);
  }
  const [a, b] = SIZES;
  console.log(`${b / a} × the rows: import ${over(b + 'imp', a + 'imp').toFixed(2)}× the cost, ` +
    `floor ${(m[b + 'floor'] / m[a + 'floor']).toFixed(2)}×`);
  const goals = new Goals();
  goals.check(`import of ${a} rows, × the floor`, over(a + 'imp', a + 'floor'), 3);
  goals.check(`import, ${a} → ${b} rows`, over(b + 'imp', a + 'imp'), 12, { digits: 1 });
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
