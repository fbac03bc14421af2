// Floods of page calls and file reads against the real host: its resident memory before and after
// rounds of 10,000 calls (half read the file the user picked, half ask for an operation outside
// the grant), and its open descriptors after 30,000 reads of that file (each opens and closes it)
// and after a reload. Goals: memory that stops growing (the last round within 8 MB of the first:
// nothing kept per call), and descriptors within 8 of where they started after the reads and after
// the reload (none left open).
// Run under a display (bench/host/run starts Xvfb): node bench/host/flood.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam } = require('../../tests/e2e/lib/host');
const { processFigures } = require('../../tests/e2e/lib/probes');
const { loadWatch, Goals } = require('../report');

const CALLS = `return (async () => {
  let ok = 0;
  for (let round = 0; round < 10; round++) {
    const batch = [];
    for (let i = 0; i < 1000; i++) {
      batch.push((i % 2 ? window.__QUORVEL__.fs.readTextFile(arguments[0])
                        : window.__QUORVEL__.core.invoke('fs|remove', { path: '/x' })).then(() => ok++, () => 0));
    }
    await Promise.all(batch);
  }
  return ok; })()`;

const READS = `return (async () => {
  let read = 0;
  for (let round = 0; round < 30; round++) {
    const batch = [];
    for (let i = 0; i < 1000; i++) batch.push(window.__QUORVEL__.fs.readTextFile(arguments[0]).then(() => read++, () => 0));
    await Promise.all(batch);
  }
  return read; })()`;

(async () => {
  const load = loadWatch();
  const home = tempHome();
  const seam = dialogSeam(home);
  const log = path.join(home, 'log.txt');
  fs.writeFileSync(log, 'flood');
  seam.pick(log);
  const host = await openHost({ home, env: seam.env });
  let start, rounds, answered, read, afterReads, afterReload;
  try {
    const s = host.session;
    const pid = host.driver.hostPid();
    // The file the floods read is the one the user picked: the save dialog grants it.
    await s.exec('return window.__QUORVEL__.dialog.save({}).then(() => true)');
    start = processFigures(pid);
    rounds = [];
    answered = 0;
    for (let i = 0; i < Number(process.env.ROUNDS || 3); i++) {
      answered += await s.exec(CALLS, log);
      rounds.push(processFigures(pid).rssKb);
    }
    read = await s.exec(READS, log);
    afterReads = processFigures(pid);
    await s.exec('location.reload()');
    await s.waitFor('return document.readyState === "complete" && typeof window.QuorvelNative === "object"');
    // Reads are granted again once the page has its host object back.
    await s.waitFor('return window.__QUORVEL__.fs.readTextFile(arguments[0]).then(() => true, () => false)', log);
    afterReload = processFigures(pid);
  } finally {
    await host.close();
  }
  console.log(`host memory (RSS): ${start.rssKb} kB at start; after each round of 10,000 calls (${answered} reads answered in all): ` +
    `${rounds.join(', ')} kB`);
  console.log(`host descriptors: ${start.fds} at start, ${afterReads.fds} after 30,000 reads (${read} answered), ${afterReload.fds} after a reload`);
  const goals = new Goals();
  goals.check('memory, last round over the first', (rounds[rounds.length - 1] - rounds[0]) / 1024, 8, { unit: ' MB', digits: 1 });
  goals.check('descriptors after 30,000 reads, over the start', afterReads.fds - start.fds, 8, { unit: '', digits: 0 });
  goals.check('descriptors after a reload, over the start', afterReload.fds - start.fds, 8, { unit: '', digits: 0 });
  goals.verdict(load);
})().catch((e) => { console.error(e); process.exit(1); });
