#!/usr/bin/env node
// Opening a plan of 5000 microphones from a file, as ⬆ Load does once the file is read: from its
// text to the stage drawn and the lists of the open tab usable (the Mic List's cards and the spill
// table, every row there and laid out), beside its floor: the markup of those same lists, as the
// page writes them for this plan, set into the same tab at once and laid out, with nothing of
// Quorvel's run. The plan is the benches' realistic one (bench/plans.mjs: 2000 players in a hall,
// mains and spots with notes, 60 gobos), as a data backup's text. Before each opening the page
// holds a small plan in the same hall, as a user's page would; its earlier versions are cleared
// and its autosave written before the timing starts, and garbage of the round before collected.
// For information: reading and sanitising the file beside JSON.parse of it, the time to the stage's
// first frame, and the Input List made when its tab is shown afterwards.
// Goal: opened, drawn and usable within 2 × the floor. Figures are medians of the rounds; a
// multiple is the median of the rounds' own multiples.
//
//   tools/build-www --expose && node bench/files/open.js [rounds]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 7;
const MICS = 5000;
const GOAL = 2;

(async () => {
  const { benchPlan } = await import('../plans.mjs');
  const big = JSON.stringify(benchPlan({ mics: MICS, players: 2000, gobos: 60, room: true, name: 'Large' }), null, 2);
  const small = JSON.stringify(benchPlan({ mics: 20, players: 216, gobos: 4, room: true, name: 'Small' }));
  const load = loadWatch();
  const { page, close } = await openApp(['--js-flags=--expose-gc'], { served: true });
  let result;
  try {
    result = await page.evaluate(async ({ big, small, rounds, n }) => {
      const frame = () => new Promise(res => requestAnimationFrame(() => res()));
      const settle = async () => {
        flushAutosave();
        for (let i = 0; i < 2; i++) await new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
      };
      const fresh = async () => {
        applySessionData(JSON.parse(small));
        switchTab('mics');
        await settle();
        flushAutosave();
        deviceStore.del('quorvel_history');
        if (window.gc) window.gc();
      };
      const rows = () => ({
        cards: document.querySelectorAll('#micList .mic-card').length,
        spill: document.querySelectorAll('#spillTable tbody > tr').length,
      });
      // The lists as the page writes them for the plan, taken once (and checked to be whole).
      await fresh();
      if (_openSessionText(big) !== n) throw new Error('the plan was not opened');
      for (let i = 0; i < 600 && rows().spill < n; i++) await frame();
      const got = rows();
      if (got.cards !== n || got.spill !== n) throw new Error('the lists are not whole: ' + JSON.stringify(got));
      const markup = ['micList', 'spillTable'].map(id => {
        const el = document.getElementById(id);
        return { tag: el.tagName, cls: el.className, html: el.innerHTML };
      });
      const pane = document.getElementById('tab-mics');

      // The floor: the same markup set into the open tab at once, in elements of the same kind
      // (the page's lists kept out of the way), and laid out.
      const floor = () => {
        const own = ['micList', 'spillTable'].map(id => document.getElementById(id));
        for (const el of own) el.style.display = 'none';
        const t0 = performance.now();
        const made = markup.map(m => {
          const el = document.createElement(m.tag);
          el.className = m.cls;
          el.innerHTML = m.html;
          pane.appendChild(el);
          return el;
        });
        void pane.offsetHeight;
        const ms = performance.now() - t0;
        for (const el of made) el.remove();
        for (const el of own) el.style.display = '';
        return ms;
      };

      // Quorvel: the file's text opened; the stage's first frame is the first frame after it (its
      // drawing was asked for first); the lists are usable once every row is there and laid out.
      const open = async () => {
        const t0 = performance.now();
        if (_openSessionText(big) !== n) throw new Error('the plan was not opened');
        const opened = performance.now();
        await frame();
        const drawn = performance.now();
        const whole = () => { const r = rows(); return r.cards === n && r.spill === n; };
        // The spill table's rows are made in a task of their own once it is seen.
        for (let i = 0; i < 600 && !whole(); i++) {
          await new Promise(res => setTimeout(res, 0));
          if (!whole()) await frame();
        }
        if (!whole()) throw new Error('the lists were not made');
        void document.body.offsetHeight;
        const usable = performance.now();
        return { opened: opened - t0, drawn: drawn - t0, usable: Math.max(usable, drawn) - t0 };
      };

      const out = { floor: [], total: [], drawn: [], opened: [], parse: [], read: [], inputList: [] };
      for (let r = 0; r < rounds + 1; r++) {
        await fresh();
        const f = floor();
        await fresh();
        const q = await open();
        let t0 = performance.now();
        JSON.parse(big);
        const parse = performance.now() - t0;
        t0 = performance.now();
        readLiveSessionRecord(parseSessionText(big));
        const read = performance.now() - t0;
        await settle();
        t0 = performance.now();
        switchTab('export');
        void document.body.offsetHeight;
        const inputList = performance.now() - t0;
        if (document.querySelectorAll('#inputTableBody tr[data-mic-id]').length !== n) throw new Error('the Input List is not whole');
        if (r === 0) continue;                     // the first round warms the engine
        out.floor.push(f); out.total.push(q.usable); out.drawn.push(q.drawn); out.opened.push(q.opened);
        out.parse.push(parse); out.read.push(read); out.inputList.push(inputList);
      }
      return { times: out, chars: { file: big.length, markup: markup.map(m => m.html.length) } };
    }, { big, small, rounds: ROUNDS, n: MICS });
  } finally {
    await close();
  }

  const t = result.times;
  const mid = k => median(t[k]);
  const over = (k, floor) => median(t[k].map((v, i) => v / t[floor][i]));
  const f = x => x.toFixed(1).padStart(8);
  console.log(`opening a plan of ${MICS} microphones from a file (${(result.chars.file / 1e6).toFixed(2)} M characters), ` +
    `medians of ${ROUNDS} rounds (ms); its lists' markup ${(result.chars.markup[0] / 1e6).toFixed(2)} M (cards) + ` +
    `${(result.chars.markup[1] / 1e6).toFixed(2)} M (spill table) characters`);
  const row = (label, k, floor) => console.log(`${label.padEnd(44)}${f(mid(k))}${floor ? '   ' + over(k, floor).toFixed(2) + ' × ' + floor : ''}`);
  row('floor: the lists\' markup laid out once', 'floor');
  row('opened: drawn and the lists usable', 'total', 'floor');
  row('  the stage\'s first frame (info)', 'drawn', 'floor');
  row('  the opening call itself (info)', 'opened', 'floor');
  row('JSON.parse of the file (info)', 'parse');
  row('read and sanitised (info)', 'read', 'parse');
  row('the Input List when its tab shows (info)', 'inputList', 'floor');
  const goals = new Goals();
  goals.check(`opened, drawn and usable at ${MICS}, × the lists' markup laid out`, over('total', 'floor'), GOAL);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
