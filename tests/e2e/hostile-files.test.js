// Hostile files given to the running desktop program: session texts of 16 MB made to cost a
// reader far more than their size (tests/hostile-sessions.js) and binary workbooks that hold far
// more than an input list (tests/page/sheet-claims.js), each by a second start and through
// File ▸ Open (a workbook also through File ▸ Open a Spreadsheet); each row is answered within
// ANSWER_LIMIT of the file reaching the page, with a notice, the plot as it was, the program
// responsive and its memory within a bound. The files are made when the test runs, in its own
// temporary folder (hostile-start gives the same files on the command line).
'use strict';
const test = require('node:test');
const path = require('node:path');
const fs = require('node:fs');
const { hostileFiles, hostileProgram } = require('./lib/hostile');

test('hostile files given to the running desktop program', async (t) => {
  const { docs, GIVE, row } = await hostileProgram(t);
  const files = hostileFiles();
  for (const f of files) {
    f.path = path.join(docs, f.file);
    fs.writeFileSync(f.path, f.bytes());
    f.size = fs.statSync(f.path).size;
    for (const way of f.ways.filter(w => GIVE[w])) {
      await t.test(`${f.name} — ${way}`, () => row(`${f.name} — ${way}`, f.size, () => GIVE[way](f.path), f.notice));
    }
  }
});
