#!/usr/bin/env node
// Frame time of the stage renderer `drawStage`, measured side by side in one headless Chromium, every
// scene in the hall of the realistic plans (bench/plans.mjs) with their 60 gobos and notes:
//   - the sample set-up, 500 and 5000 microphones of the plan over the orchestra's own chairs, and
//     the largest session the files allow (5000 microphones, 2000 players, 60 gobos);
//   - label placement timed on its own inside those frames;
//   - the floor: the same frame with every label at its first candidate and no search at all,
//     the cost that the canvas itself sets for those shapes and texts;
//   - the stereo overlay: 2000 players and four stereo pairs with the recording-angle toggle on
//     (every pair's wedge, every player tinted and marked) beside the same frame with it off;
//   - the hearing model: 100 spot microphones over 2000 players in a hall, the frame with the
//     critical-distance ring beside the frame without a room, and the frame with a spot selected
//     (its reach and its spill tint) plus the Mic List's spill table rendered again beside the same
//     frame with the spot selected and no room;
//   - the spill table on the Mic List tab after an edit that moves one spot 4 ft (100 microphones
//     over 2000 players, 500 and 5000 over the orchestra's own chairs; sorted by name, where its row
//     stays, and by D/R, where it may move): the table made again and laid out, beside its floor,
//     the same change written by hand into the same table (the moved spot's row written once,
//     put in its new place) and laid out; in blocks timed on the wall and in CPU time of the
//     page's thread (which a busy machine disturbs far less), ratios paired round by round.
// Goals: placement at most a quarter of any frame; the largest frame within 1.5 × its floor;
// ten times the microphones (500 → 5000, same seating) at most twelve times the frame; the
// overlay at most 1.3 × the frame without it; the ring at most 1.1 ×, the spill tint and table at
// most 1.3 × the frame without a room; the spill table after a move at most 1.3 × its floor (in
// CPU time; the wall's ratio is printed beside it, and stands for it where the thread's CPU time
// could not be read in half the rounds).
// Times are medians; the machine's load, the goals and a verdict close the report
// (bench/report.js): on a busy machine only the ratios mean anything.
//
//   tools/build-www --expose && node bench/stage/frame.js [frames]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const FRAMES = Number(process.argv[2]) || 21;
// Rounds of the spill-table edit at 100 and 500 spots (each: five moves there and back, made by the
// page and by hand); 7 rounds of one at 5000.
const SPILL_ROUNDS = Math.max(15, FRAMES);

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp();
  // The realistic plans (bench/plans.mjs: a hall with its acoustics, mains, pairs, spots with
  // notes, 60 gobos): 5000 microphones over the orchestra's own chairs, 5000 and 100 over 2000.
  const { benchPlan } = await import('../plans.mjs');
  const plans = { orchestra: benchPlan({ mics: 5000, players: 0 }), large: benchPlan({ mics: 5000 }), hundred: benchPlan({ mics: 100 }) };

  const result = await page.evaluate(({ frames, plans }) => {
    // Each plan as the page's session reader reads it.
    const read = {};
    for (const k of Object.keys(plans)) read[k] = readLiveSessionRecord(plans[k]);
    const { orchestra, large, hundred } = read;
    const hall = orchestra.room;
    const scene = (rec, mics) => ({ mics, seats: rec.instruments, panels: rec.panels, pairs: rec.pairs, room: rec.room });
    // Four pairs: ORTF, NOS, spaced omnis at 50 cm and a coincident pair of figure-8s.
    const pairMic = (id, x, z, pattern, aim) => ({ id, ch: 90, name: id, stand: 'Tall Stand', x, z, height: 10, color: '#c8a96e', pattern, aim });
    const stereoMics = [
      pairMic('ortfL', -0.28, -4, 'cardioid', -55), pairMic('ortfR', 0.28, -4, 'cardioid', 55),
      pairMic('nosL', -8.5, 2, 'cardioid', -45), pairMic('nosR', -7.5, 2, 'cardioid', 45),
      pairMic('abL', 7.2, 2, 'omni', 0), pairMic('abR', 8.8, 2, 'omni', 0),
      pairMic('blumL', 0, 6, 'figure-8', -45), pairMic('blumR', 0, 6, 'figure-8', 45),
    ];
    const stereoPairs = [['ortfL', 'ortfR'], ['nosL', 'nosR'], ['abL', 'abR'], ['blumL', 'blumR']];
    const scenes = {
      sample: scene(orchestra, sampleMics.map(m => Object.assign({}, m))),
      mics500: scene(orchestra, orchestra.mics.slice(0, 500)),
      mics5000: scene(orchestra, orchestra.mics),
      largest: scene(large, large.mics),
    };
    const stereo = Object.assign(scene(large, sampleMics.map(m => Object.assign({}, m)).concat(stereoMics)), { pairs: stereoPairs });
    const hearing = scene(hundred, hundred.mics);
    // The spot the hearing model's frames select and the spill table's edit moves.
    const SPOT = 'm20';
    // Scenes and the hall are switched among the timed frames, so they are put in place directly:
    // putting a session as opening a file does re-renders every list and starts an autosave's timer.
    function use(s) {
      mics = s.mics; PANELS = s.panels; setPairs(s.pairs || []);
      INSTRUMENTS = s.seats.slice();
      setRoom(s.room);
      _pillDy.clear(); _secDy.clear(); _namePillRects = [];
    }

    // Placement time: the candidate searches and the obstacle stores, without the painting.
    let placeMs = 0;
    const wrap = name => {
      const f = window[name];
      window[name] = function () { const t0 = performance.now(); try { return f.apply(this, arguments); } finally { placeMs += performance.now() - t0; } };
      return f;
    };
    const orig = { choose: window._choosePill, prep: window._prepareNamePills, secObs: window._secObstacles,
      secFree: window._secFree, secCost: window._secCost };
    // The floor: the first candidate, no obstacle store, no search.
    const floorChoose = function (m, head, r, g, vw) {
      const xR = head.sx + r + 4, xL = head.sx - r - 4 - g - 5;
      const fitR = xR - 3 + g + 8 <= vw - 4, fitL = xL >= 2;
      const tx = fitR || !fitL ? xR : xL;
      return { key: (fitR || !fitL ? 'R' : 'L') + '0', tx: tx, x: tx - 3, y: head.sy - 8 };
    };
    const emptyStore = () => ({ x: [], y: [], w: [], h: [], kind: [], owner: [], grid: null, stamp: [], q: 0 });
    function setMode(mode) {
      Object.assign(window, { _choosePill: orig.choose, _prepareNamePills: orig.prep, _secObstacles: orig.secObs,
        _secFree: orig.secFree, _secCost: orig.secCost });
      if (mode === 'floor') {
        window._choosePill = floorChoose;
        window._prepareNamePills = function () { _pillStore = emptyStore(); _pillRectsNow = []; _pillCrowd = true; _pillSparse = false; };
        window._secObstacles = emptyStore;
        window._secFree = () => true;
      } else if (mode === 'timed') {
        for (const n of ['_choosePill', '_prepareNamePills', '_secObstacles']) wrap(n);
      }
    }
    const median = a => { const s = a.slice().sort((x, y) => x - y); return s[s.length >> 1]; };
    const vw = viewWidth(), vh = viewHeight();
    const out = {};
    for (const k of Object.keys(scenes)) out[k] = { frame: [], place: [], floor: [] };
    const overlay = { off: [], on: [] };
    const heard = { off: [], offSel: [], ring: [], spill: [], table: [], tinted: [] };
    const timeFrame = () => { const t0 = performance.now(); ctx.save(); drawStage(vw, vh); ctx.restore(); ctx.getImageData(0, 0, 1, 1); return performance.now() - t0; };
    for (let i = 0; i < frames + 2; i++) {
      for (const k of Object.keys(scenes)) {   // interleaved, so that noise hits every scene alike
        use(scenes[k]);
        setMode('floor');
        let t0 = performance.now(); ctx.save(); drawStage(vw, vh); ctx.restore(); ctx.getImageData(0, 0, 1, 1);
        const fl = performance.now() - t0;
        use(scenes[k]);
        setMode('timed');
        drawStage(vw, vh);                           // settle the remembered candidates first
        placeMs = 0;
        t0 = performance.now(); ctx.save(); drawStage(vw, vh); ctx.restore(); ctx.getImageData(0, 0, 1, 1);
        const fr = performance.now() - t0;
        if (i >= 2) { out[k].frame.push(fr); out[k].place.push(placeMs); out[k].floor.push(fl); }
      }
      use(stereo);
      setMode('plain');
      for (const on of i % 2 ? [true, false] : [false, true]) {   // each goes first every other time
        showRecordingAngle = on;
        drawStage(vw, vh);
        const ms = timeFrame();
        if (i >= 2) overlay[on ? 'on' : 'off'].push(ms);
      }
      showRecordingAngle = false;
      // The hearing model: no room, the ring alone, a spot's reach and tint with the table made.
      use(hearing);
      const runs = { off: () => { setRoom(null); setSelection({ mic: null }); return timeFrame(); },
        offSel: () => { setRoom(null); setSelection({ mic: SPOT }); return timeFrame(); },
        ring: () => { setRoom(hall); setSelection({ mic: null }); return timeFrame(); },
        spill: () => {
          setRoom(hall); setSelection({ mic: SPOT });
          const t0 = performance.now(); renderSpillTable(); const table = performance.now() - t0;
          const frame = timeFrame();
          heard.table.push(table); heard.tinted.push(frame);
          return frame + table;
        } };
      const order = Object.keys(runs);
      for (let j = 0; j < order.length; j++) {   // each goes first in turn
        const k = order[(i + j) % order.length];
        runs[k]();
        const ms = runs[k]();
        if (i >= 2) heard[k].push(ms);
      }
      setRoom(null);
      setSelection({ mic: null });
      renderSpillTable();
    }
    setMode('plain');

    // The spill table after a move, on the Mic List tab and laid out: driven block by block from
    // outside, which reads the page thread's CPU time around each block.
    switchTab('mics');
    const box = document.getElementById('spillTable');
    const layout = () => box.offsetHeight;
    const row = id => box.querySelector('tbody tr[data-mic="' + id + '"]');
    const spillScenes = [
      Object.assign(scene(hundred, hundred.mics), { name: '100 mics, 2000 players' }),
      Object.assign(scene(orchestra, orchestra.mics.slice(0, 500)), { name: '500 mics, the orchestra\'s ' + orchestra.instruments.length + ' players' }),
      Object.assign(scene(orchestra, orchestra.mics), { name: '5000 mics, the orchestra\'s ' + orchestra.instruments.length + ' players' }),
    ];
    let moved = null, state = null;
    window.__spillBench = {
      // Scene `i` in its hall, sorted by `key`, with the spot SPOT at either of its two places (4 ft
      // apart) and the table showing the second: each place's row (its cells and the row after it).
      open(i, key) {
        const sc = spillScenes[i];
        use(sc);
        setSelection({ mic: null });
        _spillSort = { key, dir: key === 'mic' ? 1 : -1 };
        moved = mics.find(x => x.id === SPOT);
        if (!sc.at) sc.at = [moved.x, moved.x + (moved.x > 0 ? -4 : 4)];
        state = sc.at.map(x => {
          moved.x = x;
          renderSpillTable();
          layout();
          const tr = row(SPOT), next = tr.nextElementSibling;
          return { x, cells: tr.innerHTML, next: next ? next.getAttribute('data-mic') : null };
        });
        return { name: sc.name, stays: state[0].next === state[1].next };
      },
      // `trips` moves to the first place and back, each laid out: made by the page, or the moved
      // row written by hand into the same table (its cells, and its place when that changes).
      // Starts and ends with the table and the records at the second place. Gives the wall ms.
      run(byPage, trips) {
        const tr = byPage ? null : row(SPOT);
        const next = byPage ? null : state.map(s => (s.next === null ? null : row(s.next)));
        const t0 = performance.now();
        for (let i = 0; i < trips; i++) {
          for (const to of [0, 1]) {
            if (byPage) {
              moved.x = state[to].x;
              renderSpillTable();
            } else {
              tr.innerHTML = state[to].cells;
              if (tr.nextElementSibling !== next[to]) tr.parentNode.insertBefore(tr, next[to]);
            }
            layout();
          }
        }
        return performance.now() - t0;
      },
      // For scale: the whole table's markup written once and laid out (median wall ms of 3).
      whole() {
        const ms = [];
        for (let i = 0; i < 3; i++) {
          const html = box.innerHTML;
          const t0 = performance.now(); box.innerHTML = html; layout(); ms.push(performance.now() - t0);
        }
        return median(ms);
      },
      close() {
        _spillSort = { key: 'mic', dir: 1 };
        setRoom(null);
        renderSpillTable();
      },
    };
    setPairs([]);
    const res = {};
    for (const k of Object.keys(out)) res[k] = { frame: median(out[k].frame), place: median(out[k].place), floor: median(out[k].floor) };
    return { vw, vh, res, overlay: { off: median(overlay.off), on: median(overlay.on) },
      heard: { off: median(heard.off), offSel: median(heard.offSel), ring: median(heard.ring), spill: median(heard.spill), table: median(heard.table), tinted: median(heard.tinted) } };
  }, { frames: FRAMES, plans });

  // The spill table: each round a block of moves made by the page and a block written by hand,
  // either first in turn, timed on the wall and in CPU time of the page's thread (less what
  // reading it and an empty call cost); the first round warms up. Ratios paired by round.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const cpuMs = async () => (await cdp.send('Performance.getMetrics')).metrics.find(x => x.name === 'ThreadTime').value * 1000;
  const timed = async (fn, arg) => { const c0 = await cpuMs(); const wall = await page.evaluate(fn, arg); return { wall, cpu: await cpuMs() - c0 }; };
  const empty = [];
  for (let i = 0; i < 15; i++) empty.push((await timed(() => 0)).cpu);
  const overhead = median(empty);
  const spill = [];
  for (let i = 0; i < 3; i++) {
    const trips = i < 2 ? 5 : 1, rounds = i < 2 ? SPILL_ROUNDS : 7, ops = 2 * trips;
    const sc = { rows: {} };
    for (const key of ['mic', 'dr']) {
      const info = await page.evaluate(([i, key]) => window.__spillBench.open(i, key), [i, key]);
      sc.name = info.name;
      const e = { page: { wall: [], cpu: [] }, hand: { wall: [], cpu: [] }, ratio: { wall: [], cpu: [] }, stays: info.stays };
      for (let r = 0; r <= rounds; r++) {
        const got = {};
        for (const byPage of r % 2 ? [false, true] : [true, false]) {
          const t = await timed(([byPage, trips]) => window.__spillBench.run(byPage, trips), [byPage, trips]);
          got[byPage ? 'page' : 'hand'] = { wall: t.wall / ops, cpu: Math.max(t.cpu - overhead, 0) / ops };
        }
        if (!r) continue;
        for (const k of ['wall', 'cpu']) {
          // A block whose CPU time does not rise above what an empty call costs (the thread's
          // clock was not read in between) gives no CPU figure for its round.
          if (!(got.page[k] > 0 && got.hand[k] > 0)) continue;
          e.page[k].push(got.page[k]); e.hand[k].push(got.hand[k]);
          e.ratio[k].push(got.page[k] / got.hand[k]);
        }
      }
      sc.rows[key] = { cpuRounds: e.ratio.cpu.length, rounds };
      for (const k of ['page', 'hand', 'ratio']) sc.rows[key][k] = { wall: median(e[k].wall), cpu: e[k].cpu.length ? median(e[k].cpu) : NaN };
      sc.rows[key].stays = e.stays;
    }
    sc.whole = await page.evaluate(() => window.__spillBench.whole());
    await page.evaluate(() => window.__spillBench.close());
    spill.push(sc);
  }

  const r = result.res;
  const f = v => v.toFixed(1).padStart(8);
  console.log(`stage frame, ${FRAMES} frames per scene, canvas ${Math.round(result.vw)} × ${Math.round(result.vh)} CSS px (median ms)`);
  console.log('scene        frame  placement    floor  place/frame  frame/floor');
  for (const k of Object.keys(r)) {
    console.log(k.padEnd(9) + f(r[k].frame) + ' ' + f(r[k].place) + '  ' + f(r[k].floor) + '    ' +
      (r[k].place / r[k].frame).toFixed(2).padStart(6) + '       ' + (r[k].frame / r[k].floor).toFixed(2));
  }
  const scale = r.mics5000.frame / r.mics500.frame;
  console.log(`5000 / 500 microphones: ${scale.toFixed(2)} × the frame (goal ≤ 12)`);
  const ov = result.overlay, overlayRatio = ov.on / ov.off;
  console.log(`stereo overlay, 2000 players, 4 pairs: ${ov.on.toFixed(1)} ms beside ${ov.off.toFixed(1)} ms without, ` +
    `${overlayRatio.toFixed(2)} × the frame (goal ≤ 1.3)`);
  const hd = result.heard, ringRatio = hd.ring / hd.off, spillRatio = hd.spill / hd.offSel;
  console.log(`hearing model, 100 spots, 2000 players: ring ${hd.ring.toFixed(1)} ms beside ${hd.off.toFixed(1)} ms without a room, ` +
    `${ringRatio.toFixed(2)} × (goal ≤ 1.1); a spot selected, its tint and the spill table ${hd.spill.toFixed(1)} ms beside ` +
    `${hd.offSel.toFixed(1)} ms without a room, ${spillRatio.toFixed(2)} × (goal ≤ 1.3); ` +
    `of which the tinted frame ${hd.tinted.toFixed(1)} ms and the table ${hd.table.toFixed(1)} ms`);
  console.log('the spill table after one spot moved 4 ft, made again by the page and laid out, beside its floor, the moved row written by hand ' +
    'into the same table and laid out (median ms a move, wall and CPU time of the page\'s thread; ratios the medians of paired rounds):');
  let spillWorst = 0, spillWorstWall = 0, spillNoCpu = 0;
  for (const sc of spill) {
    const cells = ['mic', 'dr'].map(k => {
      const e = sc.rows[k];
      // Without a CPU figure in at least half the rounds, the wall's ratio stands for the goal.
      const cpuOk = e.cpuRounds * 2 >= e.rounds;
      if (!cpuOk) spillNoCpu++;
      spillWorst = Math.max(spillWorst, cpuOk ? e.ratio.cpu : e.ratio.wall);
      spillWorstWall = Math.max(spillWorstWall, e.ratio.wall);
      return `by ${k === 'mic' ? 'name' : 'D/R'}${e.stays ? '' : ' (its row moves)'} ${e.page.wall.toFixed(1)} beside ${e.hand.wall.toFixed(1)} ` +
        (cpuOk ? `(CPU ${e.page.cpu.toFixed(1)} beside ${e.hand.cpu.toFixed(1)}): ${e.ratio.cpu.toFixed(2)} × (wall ${e.ratio.wall.toFixed(2)} ×)`
          : `(CPU time read in ${e.cpuRounds} of ${e.rounds} rounds: not used): wall ${e.ratio.wall.toFixed(2)} ×`);
    });
    console.log(`  ${sc.name}: ${cells.join('; ')}; the whole table written once ${sc.whole.toFixed(1)}`);
  }
  const goals = new Goals();
  goals.check('placement, × the frame (worst scene)', Math.max(...Object.keys(r).map(k => r[k].place / r[k].frame)), 0.25);
  goals.check('largest frame, × its floor', r.largest.frame / r.largest.floor, 1.5);
  goals.check('500 → 5000 microphones, × the frame', scale, 12, { digits: 1 });
  goals.check('stereo overlay, × the frame without it', overlayRatio, 1.3);
  goals.check('critical-distance ring, × the frame without a room', ringRatio, 1.1);
  goals.check('spill tint and table, × the frame without a room', spillRatio, 1.3);
  goals.check(`spill table after a move, × its floor (worst, CPU time${spillNoCpu ? '; ' + spillNoCpu + ' on the wall, their CPU time unread' : ''}; ` +
    `on the wall ${spillWorstWall.toFixed(2)} ×)`, spillWorst, 1.3);
  await browser.close();
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
