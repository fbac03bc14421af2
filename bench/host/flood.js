// Floods of page calls and file handles against the real host: its resident memory before and
// after rounds of 10,000 calls, and its open descriptors after 30,000 opens and after a reload.
// Run under a display (bench/host/run starts Xvfb): node bench/host/flood.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome } = require('../../tests/e2e/lib/host');

function figures(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return { rssKb: Number(/VmRSS:\s+(\d+)/.exec(status)[1]), fds: fs.readdirSync(`/proc/${pid}/fd`).length };
}

const CALLS = `return (async () => {
  for (let round = 0; round < 10; round++) {
    const batch = [];
    for (let i = 0; i < 1000; i++) {
      batch.push((i % 2 ? window.__QUORVEL__.app.getName()
                        : window.__QUORVEL__.core.invoke('fs|remove', { path: '/x' })).catch(() => 0));
    }
    await Promise.all(batch);
  }
  return true; })()`;

const OPENS = `return (async () => {
  let opened = 0;
  for (let round = 0; round < 30; round++) {
    const batch = [];
    for (let i = 0; i < 1000; i++) batch.push(window.__QUORVEL__.fs.open(arguments[0], { append: true }).then(() => opened++, () => 0));
    await Promise.all(batch);
  }
  return opened; })()`;

(async () => {
  const home = tempHome();
  const answer = path.join(home, 'dialog-answer');
  const log = path.join(home, 'log.txt');
  fs.writeFileSync(answer, log);
  const host = await openHost({ home, env: { QUORVEL_TEST_DIALOG_ANSWER: answer } });
  try {
    const s = host.session;
    const pid = host.driver.hostPid();
    const start = figures(pid);
    const rounds = [];
    for (let i = 0; i < Number(process.env.ROUNDS || 3); i++) {
      await s.exec(CALLS);
      rounds.push(figures(pid).rssKb);
    }
    await s.exec('return window.__QUORVEL__.dialog.save({})');
    const opened = await s.exec(OPENS, log);
    const afterOpens = figures(pid);
    await s.exec('location.reload()');
    await s.waitFor('return document.readyState === "complete" && typeof window.QuorvelNative === "object"');
    await s.waitFor('return window.__QUORVEL__.fs.open(arguments[0], { append: true }).then(() => true, () => false)', log);
    const afterReload = figures(pid);
    console.log(`host memory (RSS): ${start.rssKb} kB at start; after each round of 10,000 calls: ${rounds.join(', ')} kB`);
    console.log(`host descriptors: ${start.fds} at start, ${afterOpens.fds} after 30,000 opens (${opened} granted), ` +
      `${afterReload.fds} after a reload`);
  } finally {
    await host.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
