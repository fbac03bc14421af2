#!/usr/bin/env node
// Start-up time and memory of the real host beside its floor, measured side by side in one run.
//
// Three programs start in turn, RUNS times each (default 9), interleaved so that a slow phase of
// the machine hits all of them alike:
//   host        the desktop program
//   bare page   a bare GTK 3 window with one WebKitGTK view (acceleration off) loading the built page
//   bare markup the same bare window loading the page's markup with its scripts taken out (a copy
//               in a folder of the bench's own, its style sheets and fonts the build's)
//   bare blank  the same bare window loading about:blank
// Each reports its start-up milestones (QUORVEL_REPORT_LOAD, src/host/framework/trace.h) on the
// monotonic clock: when its window is shown, when the page is requested and committed, the load
// event as the window's side of the engine sees it (WebKit's "load finished"), and the first
// content on screen (the engine's first contentful paint, which the program asks the page for
// after the load event and dates back). The bench's figure is the time from starting the program
// to its first content, which includes everything the program does first (linking, the toolkit,
// the session bus, the window); the load event is given beside it. After the load event the
// proportional set size (PSS) of the whole process tree (program, web and network processes) is
// summed. Every figure is the median of the runs; the host over the bare page is the median of the
// runs' own ratios. The page starts as a first start (the sample set-up) in both programs: the bare
// window cannot be given a session, and bench/startup/page.js times the start of a stored plan.
//
// On a loaded machine the wall-clock figures wander; two steadier ones come beside them: the CPU time
// the web process has used when the page has settled, and its anonymous memory (PSS also counts shared
// library pages, whose share depends on what else runs). The bare window runs with its probe, which
// reports from inside the engine when the main script, DOMContentLoaded and the first paint of the
// stage ended (ms from navigation start).
// Goals: the host's first content within 1.05 × the bare window's on the same page, and its load
// event no later than the bare window's; the load event of the host and of the bare page within
// 1.2 × the bare markup's; the page's own start (bare page less bare blank, to the load event)
// within 100 ms and its own memory within 25 MB.
//
//   node bench/host/startup.js HOST_BINARY BARE_WINDOW_BINARY PAGE_FILE     (bench/host/run runs it)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { median, loadWatch, Goals } = require('../report');
const { processTree, memoryMiB, webkitProcesses, cpuMs } = require('../procs');
const { scriptlessMarkup } = require('../app');

const [hostBinary, bareBinary, pageFile] = process.argv.slice(2);
if (!pageFile) {
  console.error('usage: startup.js HOST_BINARY BARE_WINDOW_BINARY PAGE_FILE');
  process.exit(2);
}
const RUNS = Number(process.env.RUNS) || 9;
const SETTLE_MS = 1000 * (Number(process.env.SETTLE) || 1);
const MILESTONES = ['window shown', 'page requested', 'load committed', 'first content', 'load finished'];

const sleep = ms => new Promise(r => setTimeout(r, ms));
// One start of `argv`: the milestones (ms from the spawn), the bare window's probe report, and
// once settled the tree's PSS, the web process's CPU time and anonymous memory.
function measure(argv, bare, blank) {
  return new Promise((resolve, reject) => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-'));
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: home + '/data', XDG_CACHE_HOME: home + '/cache',
      QUORVEL_REPORT_LOAD: '1', QUORVEL_BENCH_PROBE: '1', GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' };
    const t0 = Number(process.hrtime.bigint()) / 1e6;   // the monotonic clock the programs report on
    const child = spawn(argv[0], argv.slice(1), { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const at = {};
    let probe = null, buf = '', done = false;
    const finish = async (err) => {
      if (done) return;
      done = true;
      let figures = null;
      if (!err) {
        await sleep(SETTLE_MS);   // let the page settle before its memory is read
        const web = webkitProcesses(child.pid);
        figures = { at, probe, pss: processTree(child.pid).reduce((s, p) => s + memoryMiB(p, 'Pss'), 0),
          cpu: web.reduce((s, p) => s + cpuMs(p), 0), anon: web.reduce((s, p) => s + memoryMiB(p, 'Anonymous'), 0) };
      }
      child.kill('SIGTERM');
      const killer = setTimeout(() => child.kill('SIGKILL'), 10000);
      child.once('exit', () => {
        clearTimeout(killer);
        fs.rmSync(home, { recursive: true, force: true });
        if (err) reject(err); else resolve(figures);
      });
    };
    child.on('error', finish);
    child.stderr.on('data', d => {
      buf += d;
      let nl;
      while ((nl = buf.indexOf('\n')) >= 0) {
        const line = buf.slice(0, nl);
        buf = buf.slice(nl + 1);
        const m = /quorvel: (.*) at ([\d.]+) ms$/.exec(line);
        if (m && MILESTONES.includes(m[1]) && at[m[1]] === undefined) at[m[1]] = Number(m[2]) - t0;
        const p = /quorvel: page report (\{.*\})$/.exec(line);
        if (p) probe = JSON.parse(p[1]);
        // Each is measured once its first content is dated (after its load event); the bare window
        // once its probe has reported too. A blank page has no content: its load event ends it.
        const shown = at['first content'] !== undefined || (blank && at['load finished'] !== undefined);
        if (shown && (!bare || probe)) finish(null);
      }
    });
    setTimeout(() => finish(new Error(`${argv.join(' ')}: no load event within 120 s`)), 120000).unref();
  });
}

(async () => {
  const load = loadWatch();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-markup-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const markupFile = path.join(dir, 'markup.html');
  const www = path.dirname(path.resolve(pageFile));
  fs.writeFileSync(markupFile, scriptlessMarkup(www, 'file://' + www + '/'), { flag: 'wx' });
  const peers = {
    host: [[hostBinary], false, false],
    'bare page': [[bareBinary, 'file://' + path.resolve(pageFile)], true, false],
    'bare markup': [[bareBinary, 'file://' + markupFile], true, false],
    'bare blank': [[bareBinary, 'about:blank'], true, true],
  };
  const got = Object.fromEntries(Object.keys(peers).map(k => [k, []]));
  for (let i = 0; i < RUNS; i++) {
    for (const [name, [argv, bare, blank]] of Object.entries(peers)) got[name].push(await measure(argv, bare, blank));
    console.log(`run ${i + 1}: ` + Object.keys(peers).map(k => {
      const r = got[k][got[k].length - 1];
      return `${k} ${(r.at['first content'] ?? NaN).toFixed(0)} / ${r.at['load finished'].toFixed(0)} ms ${r.pss.toFixed(0)} MB`;
    }).join('; '));
  }
  const med = (name, f) => median(got[name].map(f));
  const loadAt = r => r.at['load finished'];
  console.log(`\nmilestones, ms from the program's start (medians of ${RUNS})`);
  console.log(''.padEnd(12) + MILESTONES.map(m => m.padStart(16)).join(''));
  for (const name of Object.keys(peers)) {
    console.log(name.padEnd(12) + MILESTONES.map(m => med(name, r => r.at[m]).toFixed(0).padStart(16)).join(''));
  }
  for (const name of Object.keys(peers)) {
    console.log(`${name.padEnd(10)}: load event after ${med(name, loadAt).toFixed(0)} ms, PSS ${med(name, r => r.pss).toFixed(0)} MB, ` +
      `web process CPU at start-up ${med(name, r => r.cpu).toFixed(0)} ms, anonymous memory ${med(name, r => r.anon).toFixed(0)} MB`);
  }
  const ownStart = med('bare page', loadAt) - med('bare blank', loadAt);
  const ownMemory = med('bare page', r => r.pss) - med('bare blank', r => r.pss);
  console.log(`page's own start (bare page - bare blank): ${ownStart.toFixed(0)} ms; its own memory ${ownMemory.toFixed(0)} MB; ` +
    `its own CPU ${(med('bare page', r => r.cpu) - med('bare blank', r => r.cpu)).toFixed(0)} ms, ` +
    `anonymous memory ${(med('bare page', r => r.anon) - med('bare blank', r => r.anon)).toFixed(0)} MB`);
  const probes = got['bare page'].map(r => r.probe).filter(Boolean);
  if (probes.length) {
    const p = key => median(probes.map(x => x[key]).filter(v => v !== null && v !== undefined));
    console.log(`bare page inside the engine (ms from navigation start, medians): main script done ${p('domInteractive').toFixed(0)}, ` +
      `DOMContentLoaded handlers done ${p('dclEnd').toFixed(0)}, load event ${p('loadAt').toFixed(0)}, ` +
      `first contentful paint ${p('contentfulPaint').toFixed(0)}, first stage paint ${p('firstPaintAt').toFixed(0)} ` +
      `(${Math.max(...probes.map(x => x.firstPaintFrame || 0))} frame(s) after the load event at worst)`);
  }
  // The host over the bare window, run by run, so that both met the same load.
  const ratio = f => median(got.host.map((r, i) => f(r) / f(got['bare page'][i])));
  const shownAt = r => r.at['first content'];
  const memRatio = median(got.host.map((r, i) => r.pss / got['bare page'][i].pss));
  console.log(`host / bare page: first content ${ratio(shownAt).toFixed(2)} ×, load event ${ratio(loadAt).toFixed(2)} ×, memory ${memRatio.toFixed(2)} ×`);
  // Over the markup alone, from the program's start and from the page's request (which leaves out
  // what the programs do before they ask for it).
  const overMarkup = (name, f) => median(got[name].map((r, i) => f(r) / f(got['bare markup'][i])));
  const fromRequest = r => r.at['load finished'] - r.at['page requested'];
  for (const name of ['host', 'bare page']) {
    console.log(`${name} / bare markup: load event ${overMarkup(name, loadAt).toFixed(2)} ×, from the page's request ` +
      `${overMarkup(name, fromRequest).toFixed(2)} ×, first content ${overMarkup(name, shownAt).toFixed(2)} ×`);
  }
  console.log('');
  const goals = new Goals();
  goals.check('host / bare window on the same page, to the first content', ratio(shownAt), 1.05);
  goals.check('host / bare window on the same page, to the load event', ratio(loadAt), 1);
  goals.check('host\'s load event / bare window on the markup without scripts', overMarkup('host', loadAt), 1.2);
  goals.check('bare window: the page\'s load event / the markup\'s', overMarkup('bare page', loadAt), 1.2);
  goals.check('page\'s own start (bare page − bare blank, load event)', ownStart, 100, { unit: ' ms', digits: 0 });
  goals.check('page\'s own memory (bare page − bare blank)', ownMemory, 25, { unit: ' MB', digits: 0 });
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
