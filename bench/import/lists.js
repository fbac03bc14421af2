#!/usr/bin/env node
// Hostile text lists through the table chooser, as a user's file reaches it: a 16 MB cell, and
// 700,000 short rows (25 MB) beside a quarter of them, against the floor of the same bytes decoded
// and split into lines bare in the same page. Goals: each list shown within 10 × its floor, and
// the long list within 5 × the quarter (the read is linear in the file). Times are medians of the
// rounds; a ratio is the median of the rounds' own ratios.
//
//   tools/build-www --expose && node bench/import/lists.js [rounds]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 5;

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp();
  await page.evaluate(() => {
    const enc = new TextEncoder();
    const rows = n => 'Ch,Source,Mic,Stand,Height,Notes\n' + '1,Violin I desk 1,KM 184,Tall,2.5 m,a\n'.repeat(n);
    window.__benchLists = {
      cell: enc.encode('Ch,Source,Mic\n1,' + 'A'.repeat(16 * 1024 * 1024) + ',KM 184\n2,Harp,MK 4\n'),
      million: enc.encode(rows(700000)),
      quarter: enc.encode(rows(175000)),
    };
    openPhotoModal('docs');
  });
  const sizes = await page.evaluate(() => Object.fromEntries(Object.entries(window.__benchLists).map(([k, b]) => [k, b.length])));
  const floor = which => page.evaluate(w => {
    const t0 = performance.now();
    const lines = new TextDecoder().decode(window.__benchLists[w]).split('\n');
    return lines.length > 0 ? performance.now() - t0 : NaN;
  }, which);
  const list = which => page.evaluate(async w => {
    const t0 = performance.now();
    await importTableFile({ target: { files: [new File([window.__benchLists[w]], w + '.csv')] } });
    document.getElementById('aiResults-docs').getBoundingClientRect();
    return docImportResult ? performance.now() - t0 : NaN;
  }, which);

  const kinds = ['cell', 'million', 'quarter'];
  const f = {}, l = {};
  for (const k of kinds) { f[k] = []; l[k] = []; await floor(k); await list(k); }
  for (let r = 0; r < ROUNDS; r++) for (const k of kinds) { f[k].push(await floor(k)); l[k].push(await list(k)); }
  await browser.close();
  const mb = v => (v / 1048576).toFixed(1) + ' MB';
  for (const k of kinds) console.log(`${k} (${mb(sizes[k])}): the list ${median(l[k]).toFixed(0)} ms, floor ${median(f[k]).toFixed(0)} ms`);
  const goals = new Goals();
  for (const k of ['cell', 'million']) {
    goals.check(`the ${k} list, × its floor`, median(l[k].map((v, r) => v / f[k][r])), 10);
  }
  goals.check('the long list beside a quarter of it (4 × the bytes)', median(l.million.map((v, r) => v / l.quarter[r])), 5);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
