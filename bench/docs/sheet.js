#!/usr/bin/env node
// Cost of importing a workbook (.xlsx) into a session draft, beside the floor of the same file
// read by the spreadsheet library itself (XLSX.read, then sheet_to_json with formatted text) in
// the page, in one browser, interleaved. The import runs as the page runs it: a fresh worker that
// loads the library, checks the zip, reads the sheet and hands its first rows to the scanner.
// Goals: the import of 5000 rows within 1.5 × the floor, and 10 × the rows within 12 × the cost.
//
//   tools/build-www && node bench/docs/sheet.js [rounds]
'use strict';
const path = require('path');
const XLSX = require(path.resolve(__dirname, '../../node_modules/@e965/xlsx'));
const { openApp } = require('../app');

const ROUNDS = Number(process.argv[2]) || 7;
const SIZES = [5000, 50000];

// Rows as the channel-list export writes them, numbers as numbers.
function workbook(n) {
  const rows = [['Channel', 'Source', 'Mic Model', 'Preamp', 'Gain (dB)', 'Stand Type', 'Height (ft)',
    'From Left Edge (ft; audience view)', 'From Right Edge (ft; audience view)', 'Depth Onstage (ft)', 'Notes',
    'Delay (ms)', 'Delay (samples @ 48k)']];
  for (let i = 0; i < n; i++) {
    rows.push([i + 1, (i % 2 ? 'Vln spot ' : 'Spot ') + i, 'Schoeps MK 4', 'Neve 1073', 30 + (i % 20),
      i % 3 ? 'Short Boom' : 'Suspended / Flown', 6 + (i % 9), i % 60, 66 - (i % 60),
      i % 4 ? (i * 7) % 40 : "'-3.0 (audience)", i % 5 ? '' : 'note, with a comma ' + i, 1.25, 60]);
  }
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Input list');
  return XLSX.write(wb, { type: 'buffer', bookType: 'xlsx', compression: true }).toString('base64');
}

(async () => {
  const { page, close } = await openApp([], { served: true });
  // Measured, not limited: a busy machine must not end a run.
  await page.evaluate(() => { _SHEET_LIMITS.timeMs = 3600e3; });
  const books = {};
  for (const n of SIZES) books[n] = workbook(n);
  await page.addScriptTag({ url: 'xlsx.js' });
  const result = await page.evaluate(async ({ books, sizes, rounds }) => {
    const bytes = {};
    for (const n of sizes) bytes[n] = Uint8Array.from(atob(books[n]), c => c.charCodeAt(0));
    const floor = async b => {
      const wb = XLSX.read(b, { type: 'array' });
      return XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1, raw: false });
    };
    const imp = async b => {
      const sheets = await _readWorkbook(b.slice().buffer).catch(e => { throw new Error(JSON.stringify(e)); });
      return _tableRowsDraft(_sheetTableRows(sheets[_firstTableSheet(sheets)]), 'none').mics;
    };
    const kinds = { floor, imp };
    const times = {};
    for (const n of sizes) for (const k in kinds) times[n + k] = [];
    let sink = 0;
    for (let r = 0; r < rounds + 1; r++) {
      for (const n of sizes) {
        for (const k in kinds) {                 // interleaved, so that noise hits all alike
          const t0 = performance.now();
          const out = await kinds[k](bytes[n]);
          const dt = performance.now() - t0;
          sink += out.length;
          if (r >= 1) times[n + k].push(dt);
        }
      }
    }
    const median = a => { const s = a.slice().sort((x, y) => x - y); return s[s.length >> 1]; };
    const med = {};
    for (const key in times) med[key] = median(times[key]);
    return { med, sink };
  }, { books, sizes: SIZES, rounds: ROUNDS });
  await close();

  const m = result.med;
  const f = v => v.toFixed(1) + ' ms';
  for (const n of SIZES) {
    console.log(`${n} rows (${Math.round(Buffer.byteLength(books[n], 'base64') / 1024)} KiB): floor ${f(m[n + 'floor'])}, import ${f(m[n + 'imp'])}` +
      `  → import / floor ${(m[n + 'imp'] / m[n + 'floor']).toFixed(2)}× (goal ≤ 1.5×)`);
  }
  const [a, b] = SIZES;
  console.log(`${b / a} × the rows: import ${(m[b + 'imp'] / m[a + 'imp']).toFixed(2)}× the cost (goal ≤ 12×), ` +
    `floor ${(m[b + 'floor'] / m[a + 'floor']).toFixed(2)}×`);
})().catch(e => { console.error(e); process.exit(1); });
