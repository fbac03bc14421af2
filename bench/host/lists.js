// Hostile text lists in the desktop program: the real host's page reads a CSV with one cell of
// 4, 16 and 32 MB and one of a million short rows through the table chooser to the review shown,
// as a picked file reaches it, beside the floor of the same file's bytes read, decoded and split
// into lines bare in the same page, taking turns round by round. The web process's resident
// memory is sampled from /proc while each runs: the most it held over what it held before.
// Goals: each list within 3 × its floor, the 16 MB cell under a second, and the web process's
// peak within 2 × the floor's. Times are the page's own clock; medians of the rounds.
// Run under a display (bench/host/run starts Xvfb): node bench/host/lists.js [rounds]
'use strict';
const { openHost } = require('../../tests/e2e/lib/host');
const { processFigures } = require('../../tests/e2e/lib/probes');
const { webkitProcesses } = require('../procs');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 3;

// Makes the lists in the page, 1 MB of the cell at a time (the driver's calls are bounded in time).
const MAKE = `const MB = 1048576, enc = new TextEncoder();
  const rows = n => 'Ch,Source,Mic,Height,Notes\\n' + '1,Vln I 1,KM 184,2.5 m,a\\n'.repeat(n);
  const cell = n => enc.encode('Ch,Source,Mic\\n1,' + 'A'.repeat(n) + ',KM 184\\n2,Harp,MK 4\\n');
  window.__benchLists = { cell4: cell(4 * MB), cell16: cell(16 * MB), cell32: cell(32 * MB - 64), million: enc.encode(rows(1000000)) };
  openPhotoModal('docs');
  return true;`;

// Starts one list (`list`) or its floor in the page; the page's clock gives its time, in __benchDone.
const START = `const [w, list] = arguments;
  window.__benchDone = null;
  const t0 = performance.now();
  const file = new File([window.__benchLists[w]], w + '.csv');
  const work = list
    ? importTableFile({ target: { files: [file] } }).then(() => { document.getElementById('aiResults-docs').getBoundingClientRect(); return !!docImportResult; })
    : file.arrayBuffer().then(b => new TextDecoder().decode(b).split('\\n').length > 0);
  work.then(ok => { window.__benchDone = ok ? performance.now() - t0 : NaN; }, () => { window.__benchDone = NaN; });
  return true;`;

(async () => {
  const load = loadWatch();
  const host = await openHost();
  const kinds = ['cell4', 'cell16', 'cell32', 'million'];
  const f = {}, l = {};
  try {
    const s = host.session;
    await s.waitFor('return window._initApp && _initApp.done === true');
    await s.exec(MAKE);
    const web = webkitProcesses(host.driver.hostPid())[0];
    const mb = () => processFigures(web).rssKb / 1024;
    const run = async (w, list) => {
      const start = mb();
      let peak = start;
      const timer = setInterval(() => { peak = Math.max(peak, mb()); }, 4);
      try {
        await s.exec(START, w, list);
        const ms = await s.waitFor('return window.__benchDone');
        return { ms, peakMB: Math.max(peak, mb()) - start };
      } finally { clearInterval(timer); }
    };
    for (const k of kinds) { f[k] = []; l[k] = []; await run(k, false); await run(k, true); }
    for (let r = 0; r < ROUNDS; r++) for (const k of kinds) { f[k].push(await run(k, false)); l[k].push(await run(k, true)); }
  } finally { await host.close(); }
  const at = (v, what) => median(v.map(x => x[what]));
  const ratio = (k, what) => median(l[k].map((x, r) => x[what] / f[k][r][what]));
  for (const k of kinds) {
    console.log(`${k}: the list ${at(l[k], 'ms').toFixed(0)} ms and ${at(l[k], 'peakMB').toFixed(0)} MB at most, `
      + `floor ${at(f[k], 'ms').toFixed(0)} ms and ${at(f[k], 'peakMB').toFixed(0)} MB`);
  }
  const goals = new Goals();
  for (const k of kinds) goals.check(`the ${k} list in the desktop program, × its floor`, ratio(k, 'ms'), 3);
  goals.check('the 16 MB cell read and shown in the desktop program', at(l.cell16, 'ms'), 1000, { unit: ' ms', digits: 0 });
  for (const k of ['cell16', 'cell32', 'million']) goals.check(`the ${k} list's peak in the web process, × its floor's`, ratio(k, 'peakMB'), 2);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
