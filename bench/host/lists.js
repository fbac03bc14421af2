// Hostile text lists in the desktop program: the real host opens a CSV with one cell of 4, 16 and
// 32 MB and one of a million short rows through its open dialog (answered by the test seam) to
// the review shown, beside the floor of the same file's bytes taken from the same dialog, decoded
// and split into lines bare in the same page, taking turns round by round. The web process's resident
// memory is sampled from /proc while each runs: the most it held over what it held before.
// Goals: each list within 3 × its floor, the 16 MB cell under a second, and the web process's
// peak within 4 × the file's size. Times are the page's own clock; medians of the rounds.
// Run under a display (bench/host/run starts Xvfb): node bench/host/lists.js [rounds]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam } = require('../../tests/e2e/lib/host');
const { processFigures } = require('../../tests/e2e/lib/probes');
const { webkitProcesses } = require('../procs');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 3;

// Writes the lists into the bench's own folder; their sizes in MB go into `sizes`.
const sizes = {};
function writeLists(dir) {
  const MB = 1048576, files = {};
  const rows = n => 'Ch,Source,Mic,Height,Notes\n' + '1,Vln I 1,KM 184,2.5 m,a\n'.repeat(n);
  const cell = n => 'Ch,Source,Mic\n1,' + 'A'.repeat(n) + ',KM 184\n2,Harp,MK 4\n';
  const texts = { cell4: () => cell(4 * MB), cell16: () => cell(16 * MB), cell32: () => cell(32 * MB - 64), million: () => rows(1000000) };
  for (const [k, text] of Object.entries(texts)) {
    files[k] = path.join(dir, k + '.csv');
    fs.writeFileSync(files[k], text());
    sizes[k] = fs.statSync(files[k]).size / MB;
  }
  return files;
}

// Opens the list the dialog answers with through "Open a spreadsheet or CSV input list" (`list`),
// or for the floor takes the same bytes from the same dialog and decodes and splits them bare;
// the page's clock gives its time, in __benchDone.
const START = `const list = arguments[0];
  window.__benchDone = null;
  _clearDocPreview();
  const t0 = performance.now();
  const work = list
    ? openTableImport().then(() => { document.getElementById('aiResults-docs').getBoundingClientRect(); return !!docImportResult; })
    : native().openFile({ extensions: ['csv'] }).then(a => new TextDecoder().decode(a.bytes).split('\\n').length > 0);
  work.then(ok => { window.__benchDone = ok ? performance.now() - t0 : NaN; }, () => { window.__benchDone = NaN; });
  return true;`;

(async () => {
  const load = loadWatch();
  const home = tempHome();
  const seam = dialogSeam(home);
  const files = writeLists(home);
  const host = await openHost({ home, env: seam.env });
  const kinds = ['cell4', 'cell16', 'cell32', 'million'];
  const f = {}, l = {};
  try {
    const s = host.session;
    await s.waitFor('return window._initApp && _initApp.done === true');
    await s.exec('openPhotoModal("docs"); return true;');
    const web = webkitProcesses(host.driver.hostPid())[0];
    const mb = () => processFigures(web).rssKb / 1024;
    const run = async (w, list) => {
      const start = mb();
      let peak = start;
      const timer = setInterval(() => { peak = Math.max(peak, mb()); }, 4);
      try {
        seam.pick(files[w]);
        await s.exec(START, list);
        const ms = await s.waitFor('return window.__benchDone');
        return { ms, peakMB: Math.max(peak, mb()) - start };
      } finally { clearInterval(timer); }
    };
    for (const k of kinds) { f[k] = []; l[k] = []; await run(k, false); await run(k, true); }
    for (let r = 0; r < ROUNDS; r++) for (const k of kinds) { f[k].push(await run(k, false)); l[k].push(await run(k, true)); }
  } finally {
    await host.close();
    for (const file of Object.values(files)) fs.rmSync(file, { force: true });
  }
  const at = (v, what) => median(v.map(x => x[what]));
  const ratio = (k, what) => median(l[k].map((x, r) => x[what] / f[k][r][what]));
  for (const k of kinds) {
    console.log(`${k} (${sizes[k].toFixed(1)} MB): the list ${at(l[k], 'ms').toFixed(0)} ms and ${at(l[k], 'peakMB').toFixed(0)} MB at most, `
      + `floor ${at(f[k], 'ms').toFixed(0)} ms and ${at(f[k], 'peakMB').toFixed(0)} MB`);
  }
  const goals = new Goals();
  for (const k of kinds) goals.check(`the ${k} list in the desktop program, × its floor`, ratio(k, 'ms'), 3);
  goals.check('the 16 MB cell read and shown in the desktop program', at(l.cell16, 'ms'), 1000, { unit: ' ms', digits: 0 });
  // The floor's own peak is too small beside the engine's noise to divide by: the list's is set
  // beside its file's size.
  for (const k of ['cell16', 'cell32', 'million']) goals.check(`the ${k} list's peak in the web process, × its file's size`, at(l[k], 'peakMB') / sizes[k], 4);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
