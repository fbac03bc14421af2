#!/usr/bin/env node
// Workbooks in the table import (and the other bombs the import meets), in headless Chromium,
// each beside a floor with nothing of Quorvel's in it: a bare worker that loads the spreadsheet
// library (as the page ships it) and reads the same file with it (XLSX.read, then the first 400
// rows as formatted text, the rows the import keeps).
//
// 1. Time: a 5,000- and a 50,000-row .xlsx of the realistic plan's microphones imported as the
//    page imports them, the plan on the page (its worker, kept
//    between reads as the page keeps it, reads every row and hands the first 400 to the scanner,
//    which makes the draft), beside the floor's worker, also kept, in one page, interleaved;
//    medians of the rounds after the first, the import / floor ratio paired by round. Goals: the
//    import of 5,000 rows within 1.5 × the floor, and 10 × the rows within 12 × the cost.
// 2. Memory and time of each hostile sheet of tests/page/sheet-claims.js (repeats, counts and sizes
//    that claim more than the file holds): each read in a fresh browser, the renderer's peak
//    resident memory during the read (its worker runs there) over what it held before, and the
//    time to the refusal; beside the floor reading a sane 5,000-row .xlsx the same way in a blank
//    page. Goals: each refused within 2 s, at no more than the floor's peak + 64 MB. The same for
//    the other bombs the import and the links meet: a view link of 1.4 MB that inflates to 1 GiB,
//    and a 32 KB PNG of 16,384 × 16,384 pixels.
//
// The machine's load is printed before and after: on a busy machine the times are long and
// noisy, and only the ratios side by side mean much.
//
//   tools/build-www --expose && node bench/docs/sheet.js [rounds] [hostile rounds]
'use strict';
const fs = require('fs');
const path = require('path');
const XLSX = require(path.resolve(__dirname, '../../node_modules/@e965/xlsx'));
const { chromium } = require(path.resolve(__dirname, '../../node_modules/playwright-core'));
const { startStaticServer } = require('../../tools/static-server');
const { claimedSheets } = require('../../tests/page/sheet-claims');
const { deflatedRun, blankPng } = require('../../tests/page/harness');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 7;
const HOSTILE_ROUNDS = Number(process.argv[3]) || 3;
const SIZES = [5000, 50000];
const WWW = path.resolve(process.env.QUORVEL_WWW || path.join(__dirname, '../../www'));
const CHROMIUM = process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium';
const KEEP_ROWS = 400;

// The microphones of the realistic plan (bench/plans.mjs: 5000 with notes of 300–900 characters
// over 2000 players in a hall, mains, pairs, 60 gobos), which the app page holds while it imports.
let PLAN = null;

// Rows as the channel-list export writes them, numbers as numbers: the plan's microphones, again
// from the first for the larger size.
function workbook(n) {
  const rows = [['Channel', 'Source', 'Mic Model', 'Preamp', 'Gain (dB)', 'Stand Type', 'Height (ft)',
    'From Left Edge (ft; audience view)', 'From Right Edge (ft; audience view)', 'Depth Onstage (ft)', 'Notes',
    'Delay (ms)', 'Delay (samples @ 48k)']];
  for (let i = 0; i < n; i++) {
    const m = PLAN.mics[i % PLAN.mics.length];
    rows.push([i + 1, m.name, m.model, m.preamp, m.gain, m.stand, m.height, m.x + 33, 33 - m.x, m.z, m.notes, 1.25, 60]);
  }
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Input list');
  return XLSX.write(wb, { type: 'buffer', bookType: 'xlsx', compression: true });
}

// The floor's worker: the library as the page ships it, and nothing else.
const FLOOR_WORKER = `importScripts(self.name);
onmessage = e => {
  const wb = XLSX.read(new Uint8Array(e.data), { type: 'array', dense: true });
  const ws = wb.Sheets[wb.SheetNames[0]];
  const range = XLSX.utils.decode_range(ws['!ref']);
  range.e.r = Math.min(range.e.r, ${KEEP_ROWS} - 1);
  postMessage(XLSX.utils.sheet_to_json(ws, { header: 1, raw: false, range }).length);
};`;

// A browser with the built page served, on the app page or on a blank page of the same origin.
async function openBrowser(server, app) {
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  await page.route(url => !url.href.startsWith(base), r => r.abort());
  await page.route(base + 'bare.html', r => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>bare</title>' }));
  await page.goto(base + (app ? 'index.html' : 'bare.html'));
  if (app) {
    await page.waitForFunction(() => window._initApp && window._initApp.done === true, null, { timeout: 60000 });
    // Measured, not limited: a busy machine must not end a run.
    await page.evaluate(() => { _SHEET_LIMITS.timeMs = 3600e3; });
    await page.evaluate(plan => { applySessionData(plan); }, PLAN);
  }
  await page.evaluate(({ src, lib }) => {
    window.__floorWorker = () => new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })), { name: lib });
    window.__floorRead = (worker, buf) => new Promise(resolve => { worker.onmessage = e => resolve(e.data); worker.postMessage(buf, [buf]); });
  }, { src: FLOOR_WORKER, lib: base + 'xlsx.js' });
  return { browser, page };
}

// Part 1: the import of sane workbooks beside the floor, in one page.
async function timing(server) {
  const { browser, page } = await openBrowser(server, true);
  const books = {};
  for (const n of SIZES) books[n] = workbook(n).toString('base64');
  const times = await page.evaluate(async ({ books, sizes, rounds }) => {
    const bytes = {};
    for (const n of sizes) bytes[n] = Uint8Array.from(atob(books[n]), c => c.charCodeAt(0));
    const floorWorker = window.__floorWorker();
    const kinds = {
      floor: b => window.__floorRead(floorWorker, b.slice().buffer),
      imp: async b => {
        const sheets = await _readWorkbook(b.slice().buffer).catch(e => { throw new Error(JSON.stringify(e)); });
        return _tableRowsDraft(_sheetTableRows(sheets[_firstTableSheet(sheets)]), 'none').mics.length;
      },
    };
    const out = {};
    for (const n of sizes) for (const k in kinds) out[n + k] = [];
    for (let r = 0; r < rounds + 1; r++) {
      for (const n of sizes) {
        for (const k in kinds) {                 // interleaved, so that noise hits all alike
          const t0 = performance.now();
          await kinds[k](bytes[n]);
          if (r >= 1) out[n + k].push(performance.now() - t0);
        }
      }
    }
    floorWorker.terminate();
    return out;
  }, { books, sizes: SIZES, rounds: ROUNDS });
  await browser.close();
  return { times, kib: n => Math.round(Buffer.byteLength(books[n], 'base64') / 1024) };
}

// The resident memory of the browser's renderer processes: { rss, peak } in bytes, or the peak
// reset to what they hold now.
async function rendererMemory(browser, reset) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  let rss = 0, peak = 0;
  for (const p of processInfo.filter(q => q.type === 'renderer')) {
    if (reset) { fs.writeFileSync(`/proc/${p.id}/clear_refs`, '5'); continue; }
    const status = fs.readFileSync(`/proc/${p.id}/status`, 'utf8');
    rss += Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]) * 1024;
    peak += Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) * 1024;
  }
  await cdp.detach();
  return { rss, peak };
}

// One read in a fresh browser: { ms, growth (bytes over what the renderer held before), said }.
// `kind`: 'floor' (the bare worker), 'sheet' (the import), 'link' or 'picture'.
async function measured(server, bytes, kind) {
  const { browser, page } = await openBrowser(server, kind !== 'floor');
  await page.evaluate(b64 => { window.__bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0)); }, bytes.toString('base64'));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const before = await rendererMemory(browser);
  await rendererMemory(browser, true);
  const got = await page.evaluate(async kind => {
    const t0 = performance.now();
    let said;
    try {
      if (kind === 'sheet') {
        const sheets = await _readWorkbook(window.__bytes.slice().buffer);
        said = 'read (' + sheets.reduce((n, s) => n + s.rows.length + s.dropped, 0) + ' rows)';
      } else if (kind === 'floor') {
        const worker = window.__floorWorker();
        said = 'read (' + await window.__floorRead(worker, window.__bytes.slice().buffer) + ' rows kept)';
        worker.terminate();
      } else if (kind === 'link') {
        await unpackSession(new TextDecoder().decode(window.__bytes));
        said = 'opened';
      } else {
        await _imageFileForApi(new File([window.__bytes], 'huge.png', { type: 'image/png' }));
        said = 'decoded';
      }
    } catch (e) { said = e.code || e.message; }
    return { ms: performance.now() - t0, said: String(said).slice(0, 40) };
  }, kind);
  const after = await rendererMemory(browser);
  await browser.close();
  return { ms: got.ms, growth: after.peak - before.rss, said: got.said };
}

async function hostile(server) {
  const run = async (bytes, kind) => {
    const got = [];
    for (let r = 0; r < HOSTILE_ROUNDS; r++) got.push(await measured(server, bytes, kind));
    return { ms: median(got.map(g => g.ms)), growth: median(got.map(g => g.growth)), said: got[0].said };
  };
  const MB = b => (b / 1048576).toFixed(0).padStart(5) + ' MB';
  const line = (label, r, floor) => console.log(`  ${label.padEnd(36)} ${MB(r.growth)} ${r.ms.toFixed(0).padStart(6)} ms  ${r.said}` +
    (floor ? `  (floor ${r.growth >= floor.growth ? '+' : '−'}${MB(Math.abs(r.growth - floor.growth)).trim()})` : ''));
  const sane = workbook(5000);
  console.log(`\nhostile sheets, a link and a picture, each in a fresh browser (median of ${HOSTILE_ROUNDS}): the renderer's peak over what it held before, the time to the answer`);
  const floor = await run(sane, 'floor');
  line('floor: library, sane 5000 rows', floor);
  line('import, sane 5000 rows', await run(sane, 'sheet'), floor);
  const others = [
    ['view link inflating to 1 GiB', 'link', Buffer.from('z' + deflatedRun({ head: '{"mics":[],"x":"', unit: ' ', times: 1 << 30, tail: '"}' }).body.toString('base64url'))],
    ['PNG of 16,384 × 16,384', 'picture', blankPng(16384, 16384)],
  ];
  let worst = -Infinity, slowest = 0;
  for (const [file, kind, bytes] of [...claimedSheets().map(c => [c.file, 'sheet', c.bytes]), ...others]) {
    const r = await run(bytes, kind);
    worst = Math.max(worst, r.growth - floor.growth);
    slowest = Math.max(slowest, r.ms);
    line(file, r, floor);
  }
  return { worst, slowest };
}

(async () => {
  const load = loadWatch();
  console.log(load.text());
  PLAN = (await import('../plans.mjs')).benchPlan({ mics: 5000 });
  const server = await startStaticServer(WWW);
  try {
    const { times, kib } = await timing(server);
    const f = v => v.toFixed(1) + ' ms';
    const ratio = {};
    console.log(`\nsane workbooks (median of ${ROUNDS} rounds, ratio paired by round):`);
    for (const n of SIZES) {
      ratio[n] = median(times[n + 'imp'].map((t, r) => t / times[n + 'floor'][r]));
      console.log(`  ${n} rows (${kib(n)} KiB): floor ${f(median(times[n + 'floor']))}, import ${f(median(times[n + 'imp']))}` +
        `  → import / floor ${ratio[n].toFixed(2)} × (goal ≤ 1.5 ×)`);
    }
    const [a, b] = SIZES;
    const growth = median(times[b + 'imp']) / median(times[a + 'imp']);
    console.log(`  ${b / a} × the rows: import ${growth.toFixed(2)} × the cost (goal ≤ 12 ×), floor ${(median(times[b + 'floor']) / median(times[a + 'floor'])).toFixed(2)} ×`);
    const { worst, slowest } = await hostile(server);
    console.log('');
    const goals = new Goals();
    goals.check(`import of ${a} rows, × the floor`, ratio[a], 1.5);
    goals.check(`${b / a} × the rows, × the cost`, growth, 12);
    goals.check('hostile inputs, MB over the floor\'s peak', worst / 1048576, 64, { unit: ' MB', digits: 0 });
    goals.check('slowest answer to a hostile input', slowest, 2000, { unit: ' ms', digits: 0 });
    goals.verdict(load);
  } finally {
    await new Promise(r => server.close(r));
  }
})().catch(e => { console.error(e); process.exit(1); });
