// Memory after refused opens: the real host opens, through File ▸ Open's way (the open dialog
// answered by the test seam), a 60 MB file that holds no session, N times (default 5), and the
// page refuses it each time. The resident memory of the program and of its web process is read
// after the start (the floor) and after the refused opens, each once the page has settled.
// Goals: each process back within 48 MB of its floor (a file read is not kept: the program's and
// the page's buffers are given back, not held for the next).
// Run under a display (bench/host/run starts Xvfb): node bench/host/refused.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam, until } = require('../../tests/e2e/lib/host');
const { processFigures } = require('../../tests/e2e/lib/probes');
const { webkitProcesses } = require('../procs');
const { loadWatch, Goals } = require('../report');

const OPENS = Number(process.env.OPENS) || 5;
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

// The page's memory settles after its last work: it has no notice left and a few frames came.
const SETTLED = `return new Promise(r => { let n = 0; const f = () => (++n < 10 ? requestAnimationFrame(f) : r(true));
  requestAnimationFrame(f); })`;

(async () => {
  const load = loadWatch();
  const home = tempHome();
  const seam = dialogSeam(home);
  const file = path.join(home, 'not-a-session.json');
  writeNoSession(file, FILE_MB);
  const host = await openHost({ home, env: seam.env });
  let start, after, web, refused = 0;
  const mb = (pid) => processFigures(pid).rssKb / 1024;
  try {
    const s = host.session;
    const pid = host.driver.hostPid();
    await s.waitFor('return _initApp.done === true');
    await s.exec(SETTLED);
    web = webkitProcesses(pid)[0];
    start = { host: mb(pid), web: mb(web) };
    for (let i = 0; i < OPENS; i++) {
      seam.pick(file);
      await s.exec('loadSession()');
      await s.waitFor(`return Array.from(document.querySelectorAll('.toast')).some(t => /no Quorvel session/.test(t.textContent))`);
      refused++;
      await s.exec('document.querySelectorAll(".toast").forEach(t => t.remove())');
    }
    // A moment for the engine's collector and the allocators' own return of memory.
    await until(async () => { await s.exec(SETTLED); return true; }, 'settling');
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    await s.exec(SETTLED);
    after = { host: mb(pid), web: mb(web) };
  } finally {
    await host.close();
    fs.rmSync(file, { force: true });
  }
  const f = (v) => v.toFixed(0);
  console.log(`${refused} refused opens of a ${FILE_MB} MB file: program ${f(start.host)} → ${f(after.host)} MB, ` +
    `web process ${f(start.web)} → ${f(after.web)} MB (resident)`);
  const goals = new Goals();
  goals.check('program, after the opens over the start', after.host - start.host, 48, { unit: ' MB', digits: 0 });
  goals.check('web process, after the opens over the start', after.web - start.web, 48, { unit: ' MB', digits: 0 });
  goals.verdict(load);
})().catch((e) => { console.error(e); process.exit(1); });
