#!/usr/bin/env node
// A picture's whole cost on the page's main thread under a real drag and a real orbit
// (Playwright's mouse, one step and one frame at a time): every task of the renderer's main
// thread from the gesture's first step to its last, read from Chromium's trace (handlers, script,
// style, layout, paint and the commit to the compositor alike), divided by the steps. The floor,
// in the same browser, is a plain 2D canvas of the stage's size drawing one quad per chair and a
// circle and a label per microphone at each step (bench/stage/drag.js's). Each round opens the
// page afresh; page and floor take turns; a multiple is the median of the rounds' own.
// Several WWW folders are run side by side (main's build beside this one).
// Goals: the realistic plan's drag and orbit at most 1.5 × the floor; orbits of 500 and 5000
// microphones over 2000 players at most 3 ×.
//
//   tools/build-www --expose && node bench/stage/picture.js [--rounds N] [--steps N] [WWW ...]
'use strict';
const path = require('path');
const { median, loadWatch, Goals } = require('../report');
const { floorPage, putPlan } = require('./drag');

const args = process.argv.slice(2);
const opt = (name, d) => { const i = args.indexOf(name); if (i < 0) return d; const v = Number(args[i + 1]); args.splice(i, 2); return v; };
const ROUNDS = opt('--rounds', 5);
const STEPS = opt('--steps', 20);
const TREES = args.length ? args : [process.env.QUORVEL_WWW || path.join(__dirname, '../../www')];

const CATEGORIES = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline'];

// The main-thread task time of the page that stamped `mark + ' start'` and `mark + ' end'`
// (console.timeStamp) in a trace, between the two stamps, in ms.
function mainThreadMs(trace, mark) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const stamp = what => events.find(e => e.name === 'TimeStamp' && e.args && e.args.data && e.args.data.message === mark + ' ' + what);
  const a = stamp('start'), b = stamp('end');
  if (!a || !b) throw new Error('the trace holds no stamps of ' + mark);
  const on = e => e.pid === a.pid && e.tid === a.tid && e.ph === 'X' && e.ts >= a.ts && e.ts + (e.dur || 0) <= b.ts;
  let tasks = events.filter(e => on(e) && e.name === 'RunTask');
  if (!tasks.length) tasks = events.filter(e => on(e) && e.name === 'ThreadControllerImpl::RunTask');
  return tasks.reduce((s, e) => s + (e.dur || 0), 0) / 1000;
}

// One gesture of STEPS moves from (x, y), each waited to its frame: ms of main-thread work a step.
async function gesture(browser, p, x, y, how, mark) {
  await p.mouse.move(x, y);
  await p.mouse.down();
  await p.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  await browser.startTracing(p, { categories: CATEGORIES });
  await p.evaluate(m => console.timeStamp(m + ' start'), mark);
  for (let i = 1; i <= STEPS; i++) {
    const k = i <= STEPS / 2 ? i : STEPS - i;   // there and back, so that the next gesture starts alike
    await p.mouse.move(x + (how === 'orbit' ? 6 * k : 3 * k), y + (how === 'orbit' ? 0 : 2 * k));
    await p.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  await p.evaluate(m => console.timeStamp(m + ' end'), mark);
  const trace = await browser.stopTracing();
  await p.mouse.up();
  return mainThreadMs(trace, mark) / STEPS;
}

// The tree's page, fresh, with `plan` put on it as opening a file does; the shapes of its first
// frame for the floor and where to grab (bench/stage/drag.js's choice).
async function freshStage(www, plan) {
  process.env.QUORVEL_WWW = www;
  delete require.cache[require.resolve('../app')];
  const { openApp } = require('../app');
  const app = await openApp();
  const shapes = await app.page.evaluate(putPlan, plan);
  return Object.assign(app, shapes);
}

(async () => {
  const load = loadWatch();
  const { benchPlan } = await import('../plans.mjs');
  const cases = [
    { name: 'drag, 60 microphones over the orchestra', plan: benchPlan({ mics: 60, players: 0 }), how: 'drag', goal: 1.5 },
    { name: 'orbit, 60 microphones over the orchestra', plan: benchPlan({ mics: 60, players: 0 }), how: 'orbit', goal: 1.5 },
    { name: 'orbit, 500 microphones over 2000 players', plan: benchPlan({ mics: 500 }), how: 'orbit', goal: 3 },
    { name: 'orbit, 5000 microphones over 2000 players', plan: benchPlan({ mics: 5000 }), how: 'orbit', goal: 3 },
  ];
  const figures = TREES.map(() => cases.map(() => ({ stage: [], floor: [], ratio: [] })));
  for (let r = 0; r < ROUNDS; r++) {
    for (const [i, c] of cases.entries()) {
      for (const [t, www] of TREES.entries()) {
        const app = await freshStage(www, c.plan);
        try {
          const floor = await app.browser.newPage({ viewport: app.page.viewportSize() });
          await floor.setContent(floorPage(Math.round(app.rect.w), Math.round(app.rect.h)));
          await floor.evaluate(([ch, ms, how]) => window.__scene(ch, ms, how), [app.chairs, [app.grab, ...app.heads.filter(h => h !== app.grab)], c.how]);
          const at = c.how === 'orbit' ? [app.rect.x + 30, app.rect.y + 30] : [app.rect.x + app.grab[0], app.rect.y + app.grab[1]];
          const floorAt = c.how === 'orbit' ? [30, 30] : [app.grab[0], app.grab[1]];
          const runStage = () => gesture(app.browser, app.page, ...at, c.how, 'stage');
          const runFloor = () => gesture(app.browser, floor, ...floorAt, c.how, 'floor');
          let s, f;
          if ((r + t) % 2) { f = await runFloor(); s = await runStage(); } else { s = await runStage(); f = await runFloor(); }
          const fig = figures[t][i];
          fig.stage.push(s); fig.floor.push(f); fig.ratio.push(s / f);
          console.log(`round ${r + 1}, ${path.basename(path.dirname(path.resolve(www)))}, ${c.name}: stage ${s.toFixed(1)} ms a picture, floor ${f.toFixed(1)} ms`);
        } finally { await app.close(); }
      }
    }
  }

  console.log(`\nmedians of ${ROUNDS} rounds of ${STEPS} steps, main-thread task time a picture:`);
  const goals = new Goals();
  for (const [t, www] of TREES.entries()) {
    const tree = TREES.length > 1 ? path.resolve(www) + ': ' : '';
    for (const [i, c] of cases.entries()) {
      const f = figures[t][i];
      console.log(`  ${tree}${c.name}: stage ${median(f.stage).toFixed(1)} ms, floor ${median(f.floor).toFixed(1)} ms, ${median(f.ratio).toFixed(2)} ×`);
      if (t === TREES.length - 1) goals.check(`${c.name}, × its floor`, median(f.ratio), c.goal);
    }
  }
  goals.verdict(load);
})();
