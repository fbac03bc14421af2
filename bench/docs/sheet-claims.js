#!/usr/bin/env node
// Peak memory and time of the workbook worker reading each hostile sheet of the tests (repeats
// that claim a billion rows or cells, sizes that lie), beside the spreadsheet library's own
// reading of a sane 5,000-row .xlsx (XLSX.read, then sheet_to_json with formatted text). Each
// reading runs alone in a fresh Node process (V8, as in the browser's worker), on the worker
// script and library as the built page ships them, and its peak resident memory is the
// process's; the time is the read's, library load included. Goals: each hostile sheet within the
// floor's peak + 64 MB, and each refused within 2 s. Figures are medians of the rounds.
//
//   tools/build-www && node bench/docs/sheet-claims.js [rounds]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');
const { execFileSync } = require('child_process');
const { median, loadWatch, Goals } = require('../report');

const WWW = path.resolve(process.env.QUORVEL_WWW || path.join(__dirname, '../../www'));
const LIMITS = { inflatedBytes: 200 * 1024 * 1024, rows: 100000, cells: 2000000, copies: 100000, keepRows: 400 };

// One reading in this process: prints { ms, peakMB, answer }.
async function child(kind, file) {
  const bytes = fs.readFileSync(file);
  const lib = () => vm.runInThisContext(fs.readFileSync(path.join(WWW, 'xlsx.js'), 'utf8'));
  const t0 = performance.now();
  let answer;
  if (kind === 'floor') {
    lib();
    const wb = globalThis.XLSX.read(bytes, { type: 'buffer' });
    const rows = globalThis.XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1, raw: false });
    answer = { ok: true, rows: rows.length };
  } else {
    globalThis.self = globalThis;
    globalThis.importScripts = lib;
    vm.runInThisContext(fs.readFileSync(path.join(WWW, 'sheet-worker.js'), 'utf8'));
    answer = await new Promise(resolve => {
      globalThis.postMessage = resolve;
      const buf = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
      globalThis.onmessage({ data: { op: 'read', bytes: buf, limits: LIMITS } });
    });
    answer = answer.ok ? { ok: true, rows: answer.sheets.reduce((n, s) => n + s.rows.length + s.dropped, 0) } : { ok: false, code: answer.code };
  }
  const ms = performance.now() - t0;
  console.log(JSON.stringify({ ms, peakMB: process.resourceUsage().maxRSS / 1024, answer }));
}

// The sane sheet: rows as the channel-list export writes them.
function saneSheet(XLSX, n) {
  const rows = [['Channel', 'Source', 'Mic Model', 'Preamp', 'Gain (dB)', 'Stand Type', 'Height (ft)', 'Notes']];
  for (let i = 0; i < n; i++) rows.push([i + 1, 'Spot ' + i, 'Schoeps MK 4', 'Neve 1073', 30 + (i % 20), 'Short Boom', 6 + (i % 9), i % 5 ? '' : 'note ' + i]);
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Input list');
  return XLSX.write(wb, { type: 'buffer', bookType: 'xlsx', compression: true });
}

function main() {
  const load = loadWatch();
  const rounds = Number(process.argv[2]) || 3;
  const XLSX = require(path.resolve(__dirname, '../../node_modules/@e965/xlsx'));
  const { claimedSheets } = require('../../tests/page/sheet-claims');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sheet-claims-'));
  try {
    const files = [['sane-5000.xlsx', saneSheet(XLSX, 5000)], ...claimedSheets().map(s => [s.file, s.bytes])];
    for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), bytes);
    const run = (kind, name) => {
      const got = [];
      for (let r = 0; r < rounds; r++) {
        got.push(JSON.parse(execFileSync(process.execPath, [__filename, '--child', kind, path.join(dir, name)], { encoding: 'utf8' }).trim()));
      }
      return { ms: median(got.map(g => g.ms)), peakMB: median(got.map(g => g.peakMB)), answer: got[0].answer };
    };
    const floor = run('floor', 'sane-5000.xlsx');
    const line = (label, r) => `${label.padEnd(34)} ${r.peakMB.toFixed(0).padStart(5)} MB peak ${r.ms.toFixed(0).padStart(6)} ms  ` +
      (r.answer.ok ? `read (${r.answer.rows} rows)` : r.answer.code);
    console.log(line('library, sane 5000 rows (floor)', floor));
    console.log(line('worker, sane 5000 rows', run('worker', 'sane-5000.xlsx')));
    let worst = -Infinity, slowest = 0;
    for (const [name] of files.slice(1)) {
      const r = run('worker', name);
      worst = Math.max(worst, r.peakMB - floor.peakMB);
      if (!r.answer.ok) slowest = Math.max(slowest, r.ms);
      console.log(line('worker, ' + name, r) + `  (floor ${r.peakMB - floor.peakMB >= 0 ? '+' : ''}${(r.peakMB - floor.peakMB).toFixed(0)} MB)`);
    }
    const goals = new Goals();
    goals.check('hostile sheets, peak over the floor\'s (worst)', worst, 64, { unit: ' MB', digits: 0 });
    goals.check('hostile sheets, refused within (slowest)', slowest, 2000, { unit: ' ms', digits: 0 });
    goals.verdict(load);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--child') child(process.argv[3], process.argv[4]).catch(e => { console.error(e); process.exit(1); });
else main();
