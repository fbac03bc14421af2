#!/usr/bin/env node
// Hostile text lists through the table chooser, as a user's file reaches it: one cell of 4, 16 and
// 32 MB (the largest a list may be), a 16 MB cell of "é" in Windows-1252, a million short rows
// (25 MB) and a quarter of them, each beside the floor of the same file's bytes read, decoded (in
// the encoding the list is read in) and split into lines bare in the same page, taking turns
// round by round. Memory: the page's processes sampled from /proc while each runs, the
// most they held over what they held before it (garbage collected first), beside the floor's.
// Goals: each list within 3 × its floor and 2 × the floor's memory, the long cell under a second,
// and the million rows within 5 × the quarter (the read is linear in the file). Times are medians
// of the rounds; a ratio is the median of the rounds' own ratios.
//
//   tools/build-www --expose && node bench/import/lists.js [rounds]
'use strict';
const { openApp } = require('../app');
const { read, processTree } = require('../procs');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 5;
const MB = 1024 * 1024;

// The resident memory of Chromium's page processes, MB.
function renderersMB() {
  let kb = 0;
  for (const p of processTree(process.pid)) {
    if (!read(`/proc/${p}/cmdline`).includes('--type=renderer')) continue;
    kb += Number((/^VmRSS:\s+(\d+)/m.exec(read(`/proc/${p}/status`)) || [])[1] || 0);
  }
  return kb / 1024;
}

// Runs `work` while sampling the page's memory: { ms, peakMB } (the most held over the start).
async function sampled(page, work) {
  await page.evaluate(() => { if (window.gc) window.gc(); });
  const start = renderersMB();
  let peak = start;
  const timer = setInterval(() => { peak = Math.max(peak, renderersMB()); }, 4);
  try {
    const ms = await work();
    peak = Math.max(peak, renderersMB());
    return { ms, peakMB: peak - start };
  } finally { clearInterval(timer); }
}

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp(['--js-flags=--expose-gc']);
  await page.evaluate(MB => {
    const enc = new TextEncoder();
    const rows = n => 'Ch,Source,Mic,Height,Notes\n' + '1,Vln I 1,KM 184,2.5 m,a\n'.repeat(n);
    const cell = n => enc.encode('Ch,Source,Mic\n1,' + 'A'.repeat(n) + ',KM 184\n2,Harp,MK 4\n');
    window.__benchLists = {
      cell4: cell(4 * MB), cell16: cell(16 * MB), cell32: cell(32 * MB - 64),
      million: enc.encode(rows(1000000)), quarter: enc.encode(rows(250000)),
      latin16: cell(16 * MB).map(b => (b === 65 ? 0xE9 : b)),
    };
    openPhotoModal('docs');
  }, MB);
  const sizes = await page.evaluate(() => Object.fromEntries(Object.entries(window.__benchLists).map(([k, b]) => [k, b.length])));
  const floor = which => sampled(page, () => page.evaluate(async w => {
    const t0 = performance.now();
    const bytes = await new File([window.__benchLists[w]], w + '.csv').arrayBuffer();
    const lines = new TextDecoder(w === 'latin16' ? 'windows-1252' : 'utf-8').decode(bytes).split('\n');
    return lines.length > 0 ? performance.now() - t0 : NaN;
  }, which));
  const list = which => sampled(page, () => page.evaluate(async w => {
    const t0 = performance.now();
    await importTableFile({ target: { files: [new File([window.__benchLists[w]], w + '.csv')] } });
    document.getElementById('aiResults-docs').getBoundingClientRect();
    return docImportResult ? performance.now() - t0 : NaN;
  }, which));

  const kinds = ['cell4', 'cell16', 'cell32', 'latin16', 'million', 'quarter'];
  const f = {}, l = {};
  for (const k of kinds) { f[k] = []; l[k] = []; await floor(k); await list(k); }
  for (let r = 0; r < ROUNDS; r++) for (const k of kinds) { f[k].push(await floor(k)); l[k].push(await list(k)); }
  await browser.close();
  const ms = (v, what) => median(v.map(x => x[what]));
  const ratio = (k, what) => median(l[k].map((x, r) => x[what] / f[k][r][what]));
  for (const k of kinds) {
    console.log(`${k} (${(sizes[k] / MB).toFixed(1)} MB): the list ${ms(l[k], 'ms').toFixed(0)} ms and ${ms(l[k], 'peakMB').toFixed(0)} MB at most, `
      + `floor ${ms(f[k], 'ms').toFixed(0)} ms and ${ms(f[k], 'peakMB').toFixed(0)} MB`);
  }
  const goals = new Goals();
  for (const k of ['cell4', 'cell16', 'cell32', 'latin16', 'million']) goals.check(`the ${k} list, × its floor`, ratio(k, 'ms'), 3);
  for (const k of ['cell16', 'cell32', 'million']) goals.check(`the ${k} list's memory, × its floor's`, ratio(k, 'peakMB'), 2);
  goals.check('the 16 MB cell read and shown', ms(l.cell16, 'ms'), 1000, { unit: ' ms', digits: 0 });
  goals.check('the million rows beside a quarter of them (4 × the bytes)', median(l.million.map((v, r) => v.ms / l.quarter[r].ms)), 5);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
