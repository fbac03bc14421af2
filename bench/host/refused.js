// Memory after refused opens: the real host opens, through File ▸ Open's way (the open dialog
// answered by the test seam), a 60 MB file that holds no session, OPENS times (default 5), and the
// page refuses it each time. The resident memory of the program and of its web process is read
// after the start (the floor), after the refused opens once the page has settled (SETTLE seconds,
// default 3), and, for the web process, once more after its collector has run (the bench makes it
// run by allocating and dropping a gigabyte in the page): what the page still holds then, it keeps.
// RUNS starts (default 3); with QUORVEL_BASE_BINARY, another build's program runs in turn with
// this one, run by run, beside it. Every figure is the most a run kept (the worst run), over the
// run's own floor.
// Goals: the program back within 48 MB of its floor (a file read for the page is not kept), and
// the web process within 48 MB of its floor once collected (the page keeps no reference to what
// it refused); the web process before its collector ran is given beside them.
// Run under a display (bench/host/run starts Xvfb): node bench/host/refused.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam, HOST_BINARY } = require('../../tests/e2e/lib/host');
const { processFigures } = require('../../tests/e2e/lib/probes');
const { webkitProcesses } = require('../procs');
const { loadWatch, Goals } = require('../report');

const OPENS = Number(process.env.OPENS) || 5;
const RUNS = Number(process.env.RUNS) || 3;
const FILE_MB = 60;
// How long the page is left after the last open before its memory is read (SETTLE, seconds).
const SETTLE_MS = 1000 * (Number(process.env.SETTLE) || 3);

// A text of `mb` MB that is no session (lines of words; neither JSON nor a page file).
function writeNoSession(file, mb) {
  const line = 'This line is part of a long text that holds no plan of microphones at all.\n';
  const block = line.repeat(Math.ceil((1 << 20) / line.length)).slice(0, 1 << 20);
  const fd = fs.openSync(file, 'w');
  for (let i = 0; i < mb; i++) fs.writeSync(fd, block);
  fs.closeSync(fd);
}

// The page's memory settles after its last work: a few frames came.
const SETTLED = `return new Promise(r => { let n = 0; const f = () => (++n < 10 ? requestAnimationFrame(f) : r(true));
  requestAnimationFrame(f); })`;
// Allocates and drops a gigabyte in the page, 32 MB at a time: the engine's collector runs on the way.
const CHURN = `let k = 0; for (let i = 0; i < 32; i++) { const b = new Uint8Array(32 << 20); b[1] = 1; k += b[1]; } return k;`;

// One start of the program `binary`: what its processes hold over their floor (MB) after the
// refused opens, [program, web process, web process once collected].
async function measure(binary) {
  const home = tempHome();
  const seam = dialogSeam(home);
  const file = path.join(home, 'not-a-session.json');
  writeNoSession(file, FILE_MB);
  const host = await openHost({ home, env: seam.env, binary });
  const mb = (pid) => processFigures(pid).rssKb / 1024;
  try {
    const s = host.session;
    const pid = host.driver.hostPid();
    await s.waitFor('return _initApp.done === true');
    await s.exec(SETTLED);
    const web = webkitProcesses(pid)[0];
    const start = [mb(pid), mb(web)];
    for (let i = 0; i < OPENS; i++) {
      seam.pick(file);
      await s.exec('loadSession()');
      await s.waitFor(`return Array.from(document.querySelectorAll('.toast')).some(t => /no Quorvel session/.test(t.textContent))`);
      await s.exec('document.querySelectorAll(".toast").forEach(t => t.remove())');
    }
    // A moment for the engine's collector and the allocators' own return of memory.
    const settle = async () => { await new Promise((r) => setTimeout(r, SETTLE_MS)); await s.exec(SETTLED); };
    await settle();
    const after = [mb(pid), mb(web)];
    await s.exec(CHURN);
    await settle();
    return [after[0] - start[0], after[1] - start[1], mb(web) - start[1]];
  } finally {
    await host.close();
    fs.rmSync(file, { force: true });
  }
}

(async () => {
  const load = loadWatch();
  const builds = [['this build', process.env.QUORVEL_HOST_BINARY || HOST_BINARY]];
  if (process.env.QUORVEL_BASE_BINARY) builds.push(['base build', process.env.QUORVEL_BASE_BINARY]);
  const kept = builds.map(() => []);
  for (let run = 0; run < RUNS; run++) {
    for (let b = 0; b < builds.length; b++) kept[b].push(await measure(builds[b][1]));
  }
  const f = (v) => v.toFixed(0);
  const worst = kept.map((runs) => [0, 1, 2].map((i) => Math.max(...runs.map((r) => r[i]))));
  builds.forEach(([name], b) => {
    console.log(`${name}: ${OPENS} refused opens of a ${FILE_MB} MB file, ${RUNS} runs, MB kept over the start ` +
      `(program / web process / web process once collected): ${kept[b].map((r) => r.map(f).join(' / ')).join('; ')}`);
  });
  const goals = new Goals();
  goals.check('program, after the opens over the start (worst run)', worst[0][0], 48, { unit: ' MB', digits: 0 });
  goals.check('web process, collected after the opens, over the start (worst run)', worst[0][2], 48, { unit: ' MB', digits: 0 });
  goals.verdict(load);
})().catch((e) => { console.error(e); process.exit(1); });
