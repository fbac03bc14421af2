#!/usr/bin/env node
// The page's own start and memory, beside two floors measured in the same run: a blank page, and
// the same markup (the page's markup and style sheet with its scripts taken out), so that what the
// scripts cost shows apart from what the markup costs. Two starts of the page: the first start (no
// stored session: the sample set-up), and the start that restores the user's session, the bench's
// realistic plan (bench/plans.mjs: the orchestra with chorus, organ and offstage brass in a hall,
// 100 microphones with notes, 60 gobos) stored in the browser's profile as the page's autosave.
// Each build is served on a loopback port as the web edition is, its floor and the blank page
// beside it (so that the floor's fonts are the page's). In Chromium, a new browser for each sample on a profile of its own (a cold start; the stored
// session's profile a copy of one made before the samples) and one tab per profile that opens its
// targets in turn (a renderer that has shown the page before: a user opening it again in a browser
// that is open), and in WebKitGTK (the desktop program's engine, cold, first start) through the
// bare window of bench/host when it is built and a display is there.
//
//   tools/build-www && node bench/startup/page.js [--runs N] [--busy N] [WWW ...]
//
// WWW: built page folders to compare side by side (default www/), e.g. main's build beside this
// one; every sample of every folder and floor is taken in turn, so a slow phase of the machine
// hits all of them alike. --busy N runs N busy loops beside the samples (a loaded machine).
// Figures are medians of every sample: the load event and the first paint (the first contentful
// paint, ms from navigation start), the renderer's proportional set size (PSS, after the page has
// settled), and for the page the first stage frame counted in animation frames after the load
// event (Chromium); a multiple is the median of the samples' own (each beside the floor sampled in
// the same round). Cold starts spread widely (a new browser now and then takes a slow path of its
// own, on blank and page alike): every sample is kept, and more runs steady the medians.
// Goals, for each build, cold Chromium: the first start's load event within 1.2 × its markup's and
// the stored plan's within 1.4 ×, its first paint ≤ 50 ms over the markup's, and the first stage
// frame by the load event plus one frame; WebKitGTK cold: the first start's load event within
// 1.2 × its markup's (the bare window keeps no stored plan: bench/host/startup.js has the desktop
// program's start).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require(path.resolve(__dirname, '../../node_modules/playwright-core'));
const { median, loadWatch, Goals } = require('../report');
const { startStaticServer } = require('../../tools/static-server');
const { memoryMiB, processTree, webkitProcesses } = require('../procs');
const { scriptlessMarkup } = require('../app');

const root = path.resolve(__dirname, '../..');
const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const v = Number(args[i + 1]);
  args.splice(i, 2);
  return v;
}
const RUNS = option('--runs', 9);
const PAINT_GOAL = 50;
const LOAD_GOAL = 1.2;
const STORED_GOAL = 1.4;
// The user's stored session: a concert's plan, the orchestra's own chairs.
const PLAN = { mics: 100, players: 216, gobos: 60, room: true, name: 'Mahler 2 — stored' };
const AUTOSAVE_KEY = 'quorvel_autosave';
const BUSY = option('--busy', 0);
const SETTLE_MS = 1000;
const BARE_WINDOW = path.join(root, 'build/bench/host/bare_window');
const builds = (args.length ? args : [path.join(root, 'www')]).map(d => path.resolve(d));

// Runs before the page's scripts: notes when the stage is first painted and counts the animation
// frames from the load event on.
const probe = () => {
  window.__start = { frames: 0, firstPaintFrame: null, firstPaintAt: null, loadAt: null, contentfulPaint: null };
  const s = window.__start;
  new PerformanceObserver(list => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') s.contentfulPaint = e.startTime;
  }).observe({ type: 'paint', buffered: true });
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (...a) {
    if (s.firstPaintAt === null && this.canvas && this.canvas.id === 'stage3d') {
      s.firstPaintAt = performance.now();
      s.firstPaintFrame = s.loadAt === null ? 0 : s.frames;
    }
    return fill.apply(this, a);
  };
  addEventListener('load', () => {
    s.loadAt = performance.now();
    const tick = () => { s.frames++; if (s.frames < 5) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
};

const sleep = ms => new Promise(r => setTimeout(r, ms));

// One word, so that it has a first paint.
const BLANK = '<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head><body>blank</body></html>';

// The build's folder served on a loopback port as the web edition is (each file kept by the
// browser and asked again on use), with the blank page and its floor beside its page, so that
// all three load alike and the floor's fonts are the page's.
async function serve(www) {
  const floor = scriptlessMarkup(www);
  const own = { '/floor.html': floor, '/blank.html': BLANK };
  const server = await startStaticServer(www, 0, { revalidate: true, page: req => own[new URL(req.url, 'http://x').pathname] ?? null });
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// A Chromium of its own (one renderer) on the profile folder `profile`, with one tab that reaches
// only files and runs the probe.
async function probedTab(profile) {
  const context = await chromium.launchPersistentContext(profile, { executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--renderer-process-limit=1'], viewport: { width: 1400, height: 900 } });
  const page = context.pages()[0] || await context.newPage();
  await page.route(u => !u.href.startsWith('http://127.0.0.1:') && !u.href.startsWith('about:'), r => r.abort());
  await page.addInitScript(probe);
  return { browser: context.browser(), context, page };
}

// A profile whose page storage holds `text` as the page's autosave at each of the addresses
// `bases`: made once, by a browser of its own on their blank pages, and copied for each sample.
async function storedProfile(dir, bases, text) {
  const profile = path.join(dir, 'stored-profile');
  const { context, page } = await probedTab(profile);
  for (const base of bases) {
    await page.goto(base + 'blank.html');
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [AUTOSAVE_KEY, text]);
  }
  await context.close();
  return profile;
}

// A new profile folder under `dir` for one sample: empty, or a copy of `from`.
let profiles = 0;
function sampleProfile(dir, from) {
  const p = path.join(dir, 'profile-' + (++profiles));
  if (from) fs.cpSync(from, p, { recursive: true });
  return p;
}

// Opens the address in the tab: the load event, the first paint and the first stage frame, once
// three frames ran and the paint is reported.
async function loadIn(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.__start && window.__start.loadAt !== null && window.__start.frames >= 3 &&
    window.__start.contentfulPaint !== null);
  return page.evaluate(() => {
    const n = performance.getEntriesByType('navigation')[0];
    return { load: n ? n.loadEventStart : window.__start.loadAt, paint: window.__start.contentfulPaint,
      firstPaintFrame: window.__start.firstPaintFrame };
  });
}

// One Chromium sample: a browser of its own on the profile `profile` (of the `kind` "stored" when
// it holds the stored plan), the load event, the first stage frame, and the renderer's PSS once the
// page has settled.
async function chromiumSample(url, isPage, profile, kind) {
  const { browser, context, page } = await probedTab(profile);
  try {
    const r = await loadIn(page, url);
    if (kind === 'stored' && await page.inputValue('#sessionName') !== PLAN.name) throw new Error('the stored plan was not restored');
    await sleep(SETTLE_MS);
    const cdp = await browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    r.pss = processInfo.filter(i => i.type === 'renderer').reduce((s, i) => s + memoryMiB(i.id, 'Pss'), 0);
    if (!isPage) r.firstPaintFrame = null;
    return r;
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Chromium once its renderer has shown the page before (the page opened again in a browser that
// is open, or a reload): one browser for each profile kind and one tab, every target opened once
// and then in turn; the load event of each.
// Memory is not taken here, since one renderer keeps what every page before it left.
function warmChromium() {
  const tabs = new Map();
  const seen = new Set();
  const sample = async (url, isPage, profile, kind) => {
    if (!tabs.has(kind)) tabs.set(kind, await probedTab(profile));
    else fs.rmSync(profile, { recursive: true, force: true });
    const tab = tabs.get(kind);
    if (!seen.has(url + kind)) {
      seen.add(url + kind);
      await loadIn(tab.page, url);   // each page is shown once before its samples
    }
    const { load, paint } = await loadIn(tab.page, url);
    return { load, paint, pss: NaN, firstPaintFrame: null };
  };
  sample.close = () => Promise.all([...tabs.values()].map(t => t.context.close()));
  return sample;
}

// One WebKitGTK sample: the bare window of bench/host on the address with its probe, the load
// event it reports from inside the engine (ms from the time origin) and the PSS of its web
// processes once the page has settled.
function webkitSample(url) {
  return new Promise((resolve, reject) => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-'));
    const env = Object.assign({}, process.env, { HOME: home, XDG_DATA_HOME: home + '/data', XDG_CACHE_HOME: home + '/cache',
      GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1', QUORVEL_BENCH_PROBE: '1' });
    const child = spawn(BARE_WINDOW, [url], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let buf = '', done = false;
    const finish = (err, r) => {
      if (done) return;
      done = true;
      clearTimeout(limit);   // else the bench's process waits for it after its last sample
      // The engine's own processes outlive the window a while, writing their caches in its home:
      // the home goes once they have gone.
      const engine = processTree(child.pid).filter(p => p !== child.pid);
      child.kill('SIGTERM');
      child.once('exit', async () => {
        for (let i = 0; i < 200 && engine.some(p => fs.existsSync('/proc/' + p)); i++) await sleep(50);
        fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        err ? reject(err) : resolve(r);
      });
    };
    child.on('error', e => finish(e));
    child.stderr.on('data', async d => {
      buf += d;
      const m = /page report (\{.*\})\n/.exec(buf);
      if (done || !m) return;
      const { loadAt: load, contentfulPaint: paint } = JSON.parse(m[1]);
      buf = '';
      await sleep(SETTLE_MS);
      const pss = webkitProcesses(child.pid).reduce((s, p) => s + memoryMiB(p, 'Pss'), 0);
      finish(null, { load, paint: paint === undefined ? NaN : paint, pss });
    });
    const limit = setTimeout(() => finish(new Error('no load event from the bare window')), 120000);
  });
}

const fmt = (v, unit, w = 7) => (Number.isFinite(v) ? v.toFixed(unit === 'MB' ? 1 : 0) : '—').padStart(w) + ' ' + unit;

// Prints an engine's figures; gives each build's own start at first paint over its markup, its
// load event as a multiple of its markup's (the first start and the stored plan) and its first
// stage frame (the worst of the samples; null where the engine does not count it).
function report(engine, rows, names) {
  console.log(`\n== ${engine} (median of ${RUNS}${BUSY ? `, beside ${BUSY} busy loops of its own` : ''})`);
  const times = name => ({ load: median(rows[name].map(r => r.load)), paint: median(rows[name].map(r => r.paint)) });
  // The median of the rounds' own multiples of the markup's load event.
  const multiple = (name, floor) => median(rows[name].map((r, i) => r.load / rows[floor][i].load));
  const blank = times('blank');
  const bm = median(rows.blank.map(r => r.pss));
  console.log(`blank page: load event ${fmt(blank.load, 'ms')}, first paint ${fmt(blank.paint, 'ms')}, renderer PSS ${fmt(bm, 'MB')}`);
  const own = {};
  for (const name of names) {
    const page = times(name + ' page'), floor = times(name + ' floor'), stored = times(name + ' stored');
    const pm = median(rows[name + ' page'].map(r => r.pss)), fm = median(rows[name + ' floor'].map(r => r.pss));
    const frames = rows[name + ' page'].map(r => r.firstPaintFrame).filter(v => v !== null && v !== undefined);
    own[name] = { load: page.load - blank.load, paint: page.paint - floor.paint, pss: pm - bm, frame: frames.length ? Math.max(...frames) : null,
      loadTimes: multiple(name + ' page', name + ' floor'), storedTimes: multiple(name + ' stored', name + ' floor') };
    console.log(`${name}: first start load event ${fmt(page.load, 'ms')}, first paint ${fmt(page.paint, 'ms')};` +
      ` same markup: load event ${fmt(floor.load, 'ms')}, first paint ${fmt(floor.paint, 'ms')}`);
    console.log(`  load event × the markup's: first start ${own[name].loadTimes.toFixed(2)} ×, stored plan ` +
      (Number.isFinite(stored.load) ? `${own[name].storedTimes.toFixed(2)} × (${fmt(stored.load, 'ms', 0)}, first paint ${fmt(stored.paint, 'ms', 0)})` : 'not measured'));
    for (const [what, key] of [['at the load event', 'load'], ['at first paint', 'paint']]) {
      console.log(`  page's own start ${what.padEnd(17)} over blank ${fmt(page[key] - blank[key], 'ms')}   over the same markup ` +
        `${fmt(page[key] - floor[key], 'ms')}   (markup alone over blank ${fmt(floor[key] - blank[key], 'ms')})`);
    }
    console.log(`  page's own memory  over blank ${fmt(pm - bm, 'MB')}   over the same markup ${fmt(pm - fm, 'MB')}   (markup alone over blank ${fmt(fm - bm, 'MB')})`);
    if (frames.length) console.log(`  first stage frame: ${own[name].frame} animation frame(s) after the load event at worst`);
  }
  if (names.length > 1) {
    const [a, ...rest] = names;
    for (const b of rest) {
      console.log(`${b} / ${a}: page's own start ${(own[b].load / own[a].load).toFixed(2)}, at first paint over its markup ` +
        `${(own[b].paint / own[a].paint).toFixed(2)}, page's own memory ${(own[b].pss / own[a].pss).toFixed(2)}`);
    }
  }
  return own;
}

// Busy loops of our own, each stopped by its process id when the measurement ends.
const busy = [];
function stopLoops() { for (const p of busy.splice(0)) if (p.exitCode === null) p.kill('SIGKILL'); }
process.on('exit', stopLoops);
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => { stopLoops(); process.exit(130); });

(async () => {
  const load = loadWatch();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-startup-'));
  const served = [];
  try {
    // A name for each build: its folder, or the checkout above it.
    const names = builds.map(w => path.basename(w) === 'www' ? path.basename(path.dirname(w)) : path.basename(w));
    for (const w of builds) served.push(await serve(w));
    // [name, address, whether it is the page, the profile it starts on]: the stored plan's
    // targets on copies of a profile that holds it, the others on empty ones.
    const targets = [['blank', served[0].base + 'blank.html', false, 'empty']];
    served.forEach(({ base }, i) => {
      targets.push([names[i] + ' page', base + 'index.html', true, 'empty']);
      targets.push([names[i] + ' stored', base + 'index.html', true, 'stored']);
      targets.push([names[i] + ' floor', base + 'floor.html', false, 'empty']);
    });
    const { benchPlan } = await import('../plans.mjs');
    const seeded = await storedProfile(dir, served.map(s => s.base), JSON.stringify(benchPlan(PLAN)));
    for (let i = 0; i < BUSY; i++) busy.push(spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));

    const warm = warmChromium();
    const engines = [['Chromium, a new browser for each sample', chromiumSample], ['Chromium, a renderer that has shown the page before', warm]];
    if (fs.existsSync(BARE_WINDOW) && process.env.DISPLAY) {
      // The bare window keeps no profile of the bench's: its first starts only.
      const bare = (url, isPage, profile, kind) => {
        fs.rmSync(profile, { recursive: true, force: true });
        return kind === 'stored' ? { load: NaN, paint: NaN, pss: NaN } : webkitSample(url);
      };
      engines.push(['WebKitGTK (bare window of bench/host), first starts', bare]);
    } else console.log('WebKitGTK: skipped (build the bench/host targets and give a display, e.g. under xvfb-run)');
    const rows = engines.map(() => Object.fromEntries(targets.map(t => [t[0], []])));
    for (let run = 0; run < RUNS; run++) {
      for (const [e, [, sample]] of engines.entries()) {
        for (const [name, url, isPage, kind] of targets) {
          rows[e][name].push(await sample(url, isPage, sampleProfile(dir, kind === 'stored' ? seeded : null), kind));
        }
      }
      process.stderr.write(`run ${run + 1}/${RUNS} done\n`);
    }
    await warm.close();
    const own = engines.map(([engine], e) => report(engine, rows[e], names));
    console.log('');
    const goals = new Goals();
    for (const name of names) {
      goals.check(`${name}: first start's load event × its markup's, cold Chromium`, own[0][name].loadTimes, LOAD_GOAL);
      goals.check(`${name}: stored plan's load event × its markup's, cold Chromium`, own[0][name].storedTimes, STORED_GOAL);
      if (own[2]) goals.check(`${name}: first start's load event × its markup's, WebKitGTK cold`, own[2][name].loadTimes, LOAD_GOAL);
      goals.check(`${name}: own start at first paint over its markup, cold Chromium`, own[0][name].paint, PAINT_GOAL, { unit: ' ms', digits: 0 });
      goals.check(`${name}: first stage frame after the load event, cold Chromium`, own[0][name].frame, 1, { unit: ' frame(s)', digits: 0 });
    }
    goals.verdict(load);
  } finally {
    stopLoops();
    await Promise.all(served.map(({ server }) => new Promise(r => server.close(r))));
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch(e => { console.error(e); process.exitCode = 1; });
