#!/usr/bin/env node
// Re-render cost of the Mic List and the Input List table (with its delay row) after an edit of
// one microphone, for 500 and for 5000 microphones of the realistic plan (bench/plans.mjs: 2000
// players in a hall, mains, pairs, spots with notes, 60 gobos), measured side by side in one browser. Each
// list is timed with its own tab showing, as it is when the user watches it change: the script
// (making and patching the markup) and the layout the browser then does for it.
// Beside the Mic List, in the same rounds, its floor: the layout alone after one text of the
// middle card is changed by hand, which no script can undercut while the list is one column of
// cards. Beside the Input List, its peer: the same rows as one plain table (the header and every
// row in one table, as the list was before it was laid out in blocks), laid out again after one
// text of its middle row is changed by hand. Each figure is printed also as a multiple of its
// floor or peer, taken round by round, which a busy machine moves far less.
// The Input List from scratch: rendered for microphones it has never shown (a session just
// opened) into an emptied list, and laid out; beside it its bare table, the same rows' markup
// written at once into one plain table and laid out (no script of Quorvel's).
// Typing in the microphone form: with the largest plan on the Mic List tab and a microphone in
// the middle of it open in the form, a key pressed in its name field (as the user presses it, one
// at a time) until the frame that shows it has been made (the key's time stamp to a task after
// the next animation frame); beside it, taking turns round by round, the same key in the same
// field of the page's markup as it stands then, its scripts taken out (served as a page of its
// own on the same origin, so that it reads the same style sheets and faces, in a browser of its
// own, its boxes scrolled as the page's are).
// Goals: a re-render of either list at 5000 microphones within 100 ms, and ten times the
// microphones at most twelve times the cost, of each re-render and of the Input List from scratch;
// a typed key within one frame (16.7 ms) and 1.3 × the scriptless markup's.
// Figures are medians of the rounds; the goals' multiples (of a floor, of the smaller size) are
// medians of the rounds' own multiples.
//
//   tools/build-www --expose && node bench/mics/render.js [rounds] [--busy] [--typing] [--field ID]
//
// --typing measures the typing alone; --field names the form's field typed in (f_name, the
// default, takes letters; any other, digits). --busy runs four busy loops per core beside the browser while it measures (and stops them),
// to show the figures on a loaded machine. QUORVEL_WWW names another built page to measure.
'use strict';
const os = require('os');
const { spawn } = require('child_process');
const path = require('path');
const { chromium } = require(path.resolve(__dirname, '../../node_modules/playwright-core'));
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const args = process.argv.slice(2);
const BUSY = args.includes('--busy');
const TYPING_ONLY = args.includes('--typing');
const FIELD = args.includes('--field') ? args[args.indexOf('--field') + 1] : 'f_name';
const ROUNDS = Number(args.find(a => /^\d+$/.test(a))) || 15;
const SIZES = [500, 5000];
const TYPING_ROUNDS = 7, TYPING_KEYS = 9;

// In the page measured: each keydown's time stamp to a task after the animation frame that
// follows it, kept in `window.__keyFrames`.
function listenForKeys() {
  window.__keyFrames = [];
  window.addEventListener('keydown', e => {
    const at = e.timeStamp;
    requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => window.__keyFrames.push(performance.now() - at);
      ch.port2.postMessage(0);
    });
  }, true);
}

// `TYPING_KEYS` keys typed one at a time into the field FIELD (letters into the name, digits into
// the others), each after the frame of the one before; gives the median key-to-frame in ms. The
// field is emptied first, so every round types the same text.
async function typeKeys(page) {
  await page.bringToFront();
  await page.evaluate(id => { window.__keyFrames = []; const f = document.getElementById(id); f.value = ''; f.focus(); }, FIELD);
  const settle = () => page.evaluate(() => new Promise(r => requestAnimationFrame(() => setTimeout(r, 20))));
  await settle();
  for (let i = 0; i < TYPING_KEYS; i++) {
    await page.keyboard.press(FIELD === 'f_name' ? String.fromCharCode(97 + i) : String((i + 1) % 10));
    await settle();
  }
  // The field let go, so that its caret makes no frames while the other page types (the two
  // pages may share a renderer).
  return median(await page.evaluate(() => { document.activeElement.blur(); return window.__keyFrames; }));
}

// The form open on the middle microphone of `plan` on the Mic List tab, and its floor: the page's
// markup as it then stands without its scripts, in a page of its own. Rounds take turns.
async function typed(page, plan) {
  await page.evaluate(p => {
    applySessionData(p);
    switchTab('mics');
    const m = mics[mics.length >> 1];
    selectMic(m.id);
    document.querySelector('#micList [data-mic-id="' + m.id + '"]').scrollIntoView({ block: 'center' });
  }, plan);
  // The lists held for later (the spill table once seen) and the stage's first frames made.
  await page.evaluate(() => new Promise(r => setTimeout(r, 2000)));
  await page.evaluate(listenForKeys);
  const html = await page.evaluate(() => '<!DOCTYPE html>' + document.documentElement.outerHTML.replace(/<script\b[^>]*>[\s\S]*?<\/script>/gi, ''));
  // Where the page's scrolled boxes stand, which the markup does not carry.
  const scrolled = await page.evaluate(() => Array.from(document.querySelectorAll('[id]'), el => [el.id, el.scrollTop]).filter(e => e[1] > 0));
  const base = page.url().replace(/[^/]*$/, '');
  // A browser of its own, so that the two pages never share a renderer's thread.
  const other = await chromium.launch({ executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  const bare = await other.newPage({ viewport: page.viewportSize() });
  await bare.route(u => !u.href.startsWith(base), r => r.abort());
  await bare.route(base + 'typing-floor.html', r => r.fulfill({ body: html, contentType: 'text/html' }));
  await bare.goto(base + 'typing-floor.html', { timeout: 180000 });
  await bare.evaluate(list => { for (const [id, top] of list) document.getElementById(id).scrollTop = top; }, scrolled);
  await bare.evaluate(() => new Promise(r => setTimeout(r, 1000)));
  await bare.evaluate(listenForKeys);
  const got = { page: [], floor: [], times: [] };
  for (let r = 0; r < TYPING_ROUNDS + 1; r++) {
    const a = await typeKeys(page), f = await typeKeys(bare);
    if (r === 0) continue;              // a warm-up round
    got.page.push(a); got.floor.push(f); got.times.push(a / f);
  }
  await other.close();
  return { page: median(got.page), floor: median(got.floor), times: median(got.times) };
}

// Busy loops of our own, each stopped by its process id when the measurement ends.
const loops = [];
function stopLoops() { for (const p of loops.splice(0)) if (p.exitCode === null) p.kill('SIGKILL'); }
process.on('exit', stopLoops);
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => { stopLoops(); process.exit(130); });

(async () => {
  const load = loadWatch();
  const { page, close } = await openApp([], { served: true });
  if (BUSY) {
    for (let i = 0; i < 4 * os.cpus().length; i++) loops.push(spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  }
  const busyLoops = loops.length;

  // The realistic plan (bench/plans.mjs: 2000 players in a hall, mains, pairs, spots with notes,
  // 60 gobos) at each size, the largest put on the page as opening its file does; each size's
  // microphones as the page's session reader reads them.
  const { benchPlan } = await import('../plans.mjs');
  const plans = SIZES.map(n => benchPlan({ mics: n }));
  const raw = TYPING_ONLY ? null : await page.evaluate(({ sizes, rounds, plans }) => {
    applySessionData(plans[plans.length - 1]);
    const sets = {};
    sizes.forEach((n, i) => { sets[n] = readLiveSessionRecord(plans[i]).mics; });
    // Each timed render follows a render of the same list and an edit of one microphone in the
    // middle of it, as a re-render after an edit in the form does, with that microphone's row or
    // card scrolled into view (a list lays out what is in view, and the user watches that row).
    let edits = 0;
    // The lists are put in place and a microphone changed directly, between timings a page round
    // trip, a re-render of every list and an autosave (as a session put or an edit committed) would
    // disturb.
    const show = (sel) => { document.querySelector(sel).scrollIntoView({ block: 'center' }); document.body.offsetHeight; };
    const time = (n, tab, fn) => {
      switchTab(tab);
      mics = sets[n];
      fn(); document.body.offsetHeight;
      const m = mics[mics.length >> 1];
      show((tab === 'mics' ? '#micList' : '#inputTableBody') + ' [data-mic-id="' + m.id + '"]');
      m.name = 'Edited ' + (++edits);
      m.gain = 20 + (edits % 30);
      const t0 = performance.now(); fn();
      const t1 = performance.now(); document.body.offsetHeight;
      return { script: t1 - t0, layout: performance.now() - t1 };
    };
    // The Mic List's floor: the list rendered and laid out, then one text of its middle card
    // written directly. The list's own record of its rows is dropped after, as it no longer holds.
    const floor = (n) => {
      switchTab('mics');
      mics = sets[n];
      renderMicList(); document.body.offsetHeight;
      const box = document.getElementById('micList');
      const cards = box.getElementsByClassName('mic-card');
      const card = cards[cards.length >> 1];
      show('#micList [data-mic-id="' + card.getAttribute('data-mic-id') + '"]');
      card.querySelector('.mic-name').textContent = 'Edited ' + (++edits);
      const t0 = performance.now(); document.body.offsetHeight;
      const took = performance.now() - t0;
      _forgetRows(box);
      return took;
    };
    // The Input List's peer: its header and rows as one table in place of the list, laid out,
    // then one text of its middle row written directly.
    const oneTable = (n) => {
      switchTab('export');
      mics = sets[n];
      renderInputTable();
      const list = document.getElementById('inputTable');
      const head = list.querySelector('.input-list-head');
      const plain = document.createElement('table');
      plain.className = 'input-list-table';
      plain.innerHTML = head.querySelector('colgroup').outerHTML + head.querySelector('thead').outerHTML + '<tbody></tbody>';
      const rows = list.querySelectorAll('#inputTableBody tr[data-mic-id]');
      plain.tBodies[0].innerHTML = Array.from(rows, r => r.outerHTML).join('');
      list.style.display = 'none';
      list.after(plain);
      document.body.offsetHeight;
      plain.tBodies[0].children[n >> 1].children[1].textContent = 'Edited ' + (++edits);
      const t0 = performance.now(); document.body.offsetHeight;
      const took = performance.now() - t0;
      plain.remove();
      list.style.display = '';
      return took;
    };
    // The Input List from scratch: emptied, then rendered for copies of the microphones (records
    // it has never made rows of, as after opening a session) and laid out.
    const scratch = (n) => {
      switchTab('export');
      mics = [];
      renderInputTable(); document.body.offsetHeight;
      mics = sets[n].map(m => Object.assign({}, m));
      const t0 = performance.now(); renderInputTable();
      const t1 = performance.now(); document.body.offsetHeight;
      return { script: t1 - t0, layout: performance.now() - t1 };
    };
    // Its bare table: the header and the rows the list shows, as markup made before the timing,
    // written at once into one plain table in place of the list and laid out.
    const bare = {};
    const bareScratch = (n) => {
      switchTab('export');
      const list = document.getElementById('inputTable');
      if (!bare[n]) {
        mics = sets[n];
        renderInputTable();
        const head = list.querySelector('.input-list-head');
        bare[n] = head.querySelector('colgroup').outerHTML + head.querySelector('thead').outerHTML + '<tbody>' +
          Array.from(list.querySelectorAll('#inputTableBody tr[data-mic-id]'), r => r.outerHTML).join('') + '</tbody>';
      }
      list.style.display = 'none';
      document.body.offsetHeight;
      const plain = document.createElement('table');
      plain.className = 'input-list-table';
      const t0 = performance.now();
      plain.innerHTML = bare[n];
      list.after(plain);
      document.body.offsetHeight;
      const took = performance.now() - t0;
      plain.remove();
      list.style.display = '';
      return took;
    };
    const t = {};
    for (const n of sizes) {
      t[n] = { scratch: { script: [], layout: [], wall: [], floor: [] } };
      for (const w of ['list', 'table']) t[n][w] = { script: [], layout: [], wall: [], floor: [] };
    }
    for (let r = 0; r < rounds + 2; r++) {
      for (const n of sizes) {            // interleaved, so that noise hits both sizes alike
        const got = { list: time(n, 'mics', renderMicList), table: time(n, 'export', renderInputTable) };
        got.list.floor = floor(n);
        got.table.floor = oneTable(n);
        got.scratch = scratch(n);
        got.scratch.floor = bareScratch(n);
        if (r < 2) continue;              // two warm-up rounds
        for (const w in got) {
          t[n][w].script.push(got[w].script); t[n][w].layout.push(got[w].layout);
          t[n][w].wall.push(got[w].script + got[w].layout);
          t[n][w].floor.push(got[w].floor);
        }
      }
    }
    switchTab('mics');
    return t;
  }, { sizes: SIZES, rounds: ROUNDS, plans });
  stopLoops();
  const result = {};
  const [a, b] = SIZES;
  let grew = null;
  if (raw) {
    for (const n of SIZES) {
      result[n] = {};
      for (const w in raw[n]) {
        const r = raw[n][w];
        // The multiple of the floor is taken round by round, so that both halves of it met the
        // same load.
        result[n][w] = { wall: median(r.wall), script: median(r.script), layout: median(r.layout),
          floor: median(r.floor), times: median(r.wall.map((x, i) => x / r.floor[i])) };
      }
    }

    // Ten times the microphones, as a multiple taken round by round (both sizes run in each round).
    grew = w => median(raw[b][w].wall.map((x, i) => x / raw[a][w].wall[i]));
    const row = (what, x, y, unit = 'ms') => console.log(`${what.padEnd(18)} ${x.toFixed(2).padStart(9)} ${unit.padEnd(2)} ${y.toFixed(2).padStart(10)} ${unit.padEnd(2)}   ×${(y / x).toFixed(2)}`);
    console.log(busyLoops ? `${busyLoops} busy loops of its own beside it` : 'no busy loops of its own');
    console.log(`${'median of ' + ROUNDS}`.padEnd(18) + `${(a + ' mics').padStart(12)} ${(b + ' mics').padStart(13)}   ratio (goal ≤ 12)`);
    for (const [w, name, floor] of [['list', 'Mic List', 'its floor'], ['table', 'Input List', 'one table'],
      ['scratch', 'Input List, new', 'its bare table']]) {
      row(name, result[a][w].wall, result[b][w].wall);
      row('  its script', result[a][w].script, result[b][w].script);
      row('  its layout', result[a][w].layout, result[b][w].layout);
      row('  ' + floor, result[a][w].floor, result[b][w].floor);
      row('  × ' + floor, result[a][w].times, result[b][w].times, '×');
    }
  }
  const typing = await typed(page, plans[plans.length - 1]);
  console.log(`typing a key in the form's ${FIELD} at ${b} mics: ${typing.page.toFixed(1)} ms to its frame, the scriptless markup ` +
    `${typing.floor.toFixed(1)} ms, ×${typing.times.toFixed(2)} (medians of ${TYPING_ROUNDS} rounds of ${TYPING_KEYS} keys)`);
  await close();
  const goals = new Goals();
  if (raw) goals.check(`Mic List re-render at ${b} mics`, result[b].list.wall, 100, { unit: ' ms', digits: 1 });
  if (raw) goals.check(`Input List re-render at ${b} mics`, result[b].table.wall, 100, { unit: ' ms', digits: 1 });
  if (raw) goals.check(`Mic List re-render, ${a} → ${b} mics`, grew('list'), 12, { digits: 1 });
  if (raw) goals.check(`Input List re-render, ${a} → ${b} mics`, grew('table'), 12, { digits: 1 });
  if (raw) goals.check(`Input List from scratch, ${a} → ${b} mics`, grew('scratch'), 12, { digits: 1 });
  goals.check(`a typed key's frame at ${b} mics`, typing.page, 16.7, { unit: ' ms', digits: 1 });
  goals.check(`a typed key at ${b} mics, × the scriptless markup`, typing.times, 1.3, { digits: 2 });
  goals.verdict(load);
})().catch(e => { stopLoops(); console.error(e); process.exit(1); });
