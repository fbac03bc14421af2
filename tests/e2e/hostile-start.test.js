// The hostile files of hostile-files given on the command line, to a program of its own each:
// answered within ANSWER_LIMIT of reaching the page with a notice, the plot the program starts
// with, the program responsive.
'use strict';
const test = require('node:test');
const path = require('node:path');
const fs = require('node:fs');
const assert = require('node:assert/strict');
const { openHost, tempHome, noBus } = require('./lib/host');
const { aliveCheck } = require('./lib/probes');
const { hostileFiles, refusal, PLOT, WATCH, ANSWER_LIMIT } = require('./lib/hostile');

test('hostile files given on the desktop program\'s command line', async (t) => {
  const home = tempHome();
  const watch = path.join(home, 'watch.js');
  fs.writeFileSync(watch, WATCH);
  // The plot of a program given nothing: what a program given a hostile file at its start shows.
  const blankHome = tempHome();
  const blank = await openHost({ home: blankHome, env: { ...noBus(blankHome), QUORVEL_TEST_START_SCRIPT: watch } });
  let fresh;
  try {
    await blank.session.waitFor('return _initApp.done === true && Array.isArray(window.__notices)');
    fresh = await blank.session.exec(PLOT);
  } finally {
    await blank.close();
  }
  const files = hostileFiles();
  for (const f of files) {
    f.path = path.join(home, f.file);
    fs.writeFileSync(f.path, f.bytes());
  }

  // Given at the start, to a program of its own each (and the plot it starts with).
  for (const f of files.filter(x => x.ways.includes('command line'))) {
    await t.test(`${f.name} — command line`, async () => {
      const own = tempHome();
      const h = await openHost({ home: own, env: { ...noBus(own), QUORVEL_TEST_START_SCRIPT: watch }, args: [f.path] });
      try {
        const label = `${f.name} — command line`;
        const answer = await refusal(h.session, 0);
        const ms = answer.first.at - await h.session.exec('return window.__given[0]');
        t.diagnostic(`${label}: answered in ${ms} ms`);
        assert.deepEqual(answer.errors, [f.notice], label);
        assert.ok(ms < ANSWER_LIMIT, `${label}: answered in ${ms} ms`);
        assert.equal(await h.session.exec(PLOT), fresh, `${label}: the plot is the one it starts with`);
        await aliveCheck(h.session, h.driver.hostPid())(label);
      } finally {
        await h.close();
      }
    });
  }
});
