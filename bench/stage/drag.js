#!/usr/bin/env node
// The stage under the mouse: real drags of a microphone and real orbits (Playwright's mouse, one
// step at a time) over the realistic plans (bench/plans.mjs): 500 and 5000 microphones over the
// orchestra's own chairs and over 2000 players in a hall. Each step's cost is the page's own work
// for it: the mouse handlers (from the event's first listener to its last) and the frame they ask
// for (the animation-frame callbacks, the canvas read back so that its drawing is done).
// The floor, in the same browser, is a plain 2D canvas of the same size with nothing of Quorvel's:
// on each step it draws one quad per chair and a circle and a label per microphone, the dragged
// circle where the pointer is, or every point turned about the middle for an orbit.
// Floor and stage take turns, round by round; a multiple is the median of the rounds' own.
// Goals: each case at most 3 × its floor; orbiting from 500 to 5000 microphones growing at most
// as its floor grows (the multiple of the growths at most 1).
//
//   tools/build-www --expose && node bench/stage/drag.js [rounds] [steps]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 5;
const STEPS = Number(process.argv[3]) || 20;

// In the page: times every mouse event's handlers and every animation frame's callbacks; `take()`
// gives the milliseconds since the last take.
function installTimer() {
  let spent = 0, start = 0;
  window.addEventListener('mousemove', () => { start = performance.now(); }, true);
  window.addEventListener('mousemove', () => { spent += performance.now() - start; }, false);
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = cb => raf(t => {
    const t0 = performance.now();
    try { cb(t); } finally {
      const c = document.querySelector('canvas');
      if (c) c.getContext('2d').getImageData(0, 0, 1, 1);
      spent += performance.now() - t0;
    }
  });
  window.__take = () => { const s = spent; spent = 0; return s; };
  window.__frame = () => new Promise(r => raf(() => raf(r)));
}

// The floor's page: a canvas of the stage's size; `__scene(chairs, mics)` takes the shapes (screen
// points of the plan's first frame); each mousemove while a button is down draws them.
function floorPage(w, h) {
  return `<!doctype html><body style="margin:0"><canvas id="c" width="${w}" height="${h}"></canvas><script>
  const c = document.getElementById('c'), g = c.getContext('2d');
  let chairs = [], mics = [], mode = 'drag', x0 = 0, y0 = 0, dx = 0, dy = 0, pending = false;
  window.__scene = (ch, ms, m) => { chairs = ch; mics = ms; mode = m; };
  function paint() {
    pending = false;
    const a = mode === 'orbit' ? dx / 200 : 0, co = Math.cos(a), si = Math.sin(a), cx = ${w} / 2, cy = ${h} / 2;
    const P = (x, y) => mode === 'orbit' ? [cx + (x - cx) * co - (y - cy) * si, cy + (x - cx) * si + (y - cy) * co] : [x, y];
    g.fillStyle = '#0c0a08'; g.fillRect(0, 0, ${w}, ${h});
    for (const q of chairs) {
      g.beginPath();
      for (let i = 0; i < 4; i++) { const p = P(q[2 * i], q[2 * i + 1]); i ? g.lineTo(p[0], p[1]) : g.moveTo(p[0], p[1]); }
      g.closePath(); g.fillStyle = '#a0604088'; g.fill();
    }
    g.font = '10px monospace';
    mics.forEach((m, i) => {
      const p = i === 0 && mode === 'drag' ? [m[0] + dx, m[1] + dy] : P(m[0], m[1]);
      g.beginPath(); g.arc(p[0], p[1], 9, 0, 2 * Math.PI); g.fillStyle = '#c8a96e'; g.fill();
      g.fillStyle = '#f0d888'; g.fillText(m[2], p[0] + 13, p[1] + 3);
    });
  }
  c.addEventListener('mousedown', e => { x0 = e.clientX; y0 = e.clientY; });
  c.addEventListener('mousemove', e => {
    if (!e.buttons) return;
    dx = e.clientX - x0; dy = e.clientY - y0;
    if (!pending) { pending = true; requestAnimationFrame(paint); }
  });
  </script>`;
}

// In the page: puts a plan on the stage directly (as bench/stage/frame.js does) and gives the
// canvas's box, the shapes of its frame for the floor, and where to grab: the head of a
// microphone near the middle, or a bare corner of the canvas for an orbit.
async function putPlan(p) {
  const rec = readLiveSessionRecord(p);
  // Frozen, as the session's own setters keep them.
  mics = _frozen(rec.mics); PANELS = _frozen(rec.panels); setPairs(rec.pairs || []); INSTRUMENTS = _frozen(rec.instruments.slice()); setRoom(rec.room);
  selectedId = null;
  draw();
  await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  const r = canvas.getBoundingClientRect();
  const chairs = INSTRUMENTS.map(c => [[-1, -1], [1, -1], [1, 1], [-1, 1]].flatMap(([a, b]) => { const q = project(c.x + a, 0, c.z + b); return [q.sx, q.sy]; }));
  const heads = mics.map(m => { const q = project(m.x, _micHeight(m), m.z); return [q.sx, q.sy, m.name || '']; });
  // The microphone nearest the middle whose head no other covers.
  let best = 0, bestD = Infinity;
  heads.forEach((h, i) => {
    const d = Math.hypot(h[0] - viewWidth() / 2, h[1] - 0.6 * viewHeight());
    if (d < bestD && heads.every((o, j) => j === i || Math.hypot(o[0] - h[0], o[1] - h[1]) > 12)) { best = i; bestD = d; }
  });
  return { rect: { x: r.left, y: r.top, w: r.width, h: r.height }, chairs, heads, grab: heads[best] };
}

module.exports = { floorPage, putPlan };

if (require.main === module) (async () => {
  const load = loadWatch();
  const { browser, page } = await openApp();
  const { benchPlan } = await import('../plans.mjs');
  const cases = [
    { name: 'drag, 500 microphones over the orchestra', plan: benchPlan({ mics: 500, players: 0 }), how: 'drag' },
    { name: 'drag, 5000 microphones over the orchestra', plan: benchPlan({ mics: 5000, players: 0 }), how: 'drag' },
    { name: 'orbit, 500 microphones over 2000 players', plan: benchPlan({ mics: 500 }), how: 'orbit' },
    { name: 'orbit, 5000 microphones over 2000 players', plan: benchPlan({ mics: 5000 }), how: 'orbit' },
  ];
  const floor = await browser.newPage({ viewport: page.viewportSize() });
  await page.evaluate(installTimer);
  const rect = await page.evaluate(() => { const r = canvas.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; });
  await floor.setContent(floorPage(Math.round(rect.w), Math.round(rect.h)));
  await floor.evaluate(installTimer);

  const put = plan => page.evaluate(putPlan, plan);

  // One gesture of `steps` moves from (x, y) in page `p`: the milliseconds of each step's work.
  async function gesture(p, x, y, how) {
    await p.mouse.move(x, y);
    await p.mouse.down();
    await p.evaluate(() => window.__frame());
    await p.evaluate(() => window.__take());
    const out = [];
    for (let i = 1; i <= STEPS; i++) {
      const k = i <= STEPS / 2 ? i : STEPS - i;   // there and back, so that the next gesture starts alike
      await p.mouse.move(x + (how === 'orbit' ? 6 * k : 3 * k), y + (how === 'orbit' ? 0 : 2 * k));
      await p.evaluate(() => window.__frame());
      out.push(await p.evaluate(() => window.__take()));
    }
    await p.mouse.up();
    await p.evaluate(() => window.__frame());
    return median(out);
  }

  const figures = cases.map(() => ({ stage: [], floor: [], ratio: [] }));
  for (let r = 0; r < ROUNDS; r++) {
    for (const [i, c] of cases.entries()) {
      const { chairs, heads, grab } = await put(c.plan);
      await floor.evaluate(([ch, ms, how]) => window.__scene(ch, ms, how), [chairs, [grab, ...heads.filter(h => h !== grab)], c.how]);
      const at = c.how === 'orbit' ? [rect.x + 30, rect.y + 30] : [rect.x + grab[0], rect.y + grab[1]];
      const floorAt = c.how === 'orbit' ? [30, 30] : [grab[0], grab[1]];
      let s, f;
      if (r % 2) { f = await gesture(floor, ...floorAt, c.how); s = await gesture(page, ...at, c.how); } else { s = await gesture(page, ...at, c.how); f = await gesture(floor, ...floorAt, c.how); }
      if (c.how === 'drag') await page.evaluate(() => { undo(); draw(); return window.__frame(); });
      figures[i].stage.push(s); figures[i].floor.push(f); figures[i].ratio.push(s / f);
      console.log(`round ${r + 1}, ${c.name}: stage ${s.toFixed(1)} ms a step, floor ${f.toFixed(1)} ms`);
    }
  }
  await browser.close();

  console.log(`\nmedians of ${ROUNDS} rounds of ${STEPS} steps:`);
  const goals = new Goals();
  for (const [i, c] of cases.entries()) {
    const f = figures[i];
    console.log(`  ${c.name}: stage ${median(f.stage).toFixed(1)} ms, floor ${median(f.floor).toFixed(1)} ms, ${median(f.ratio).toFixed(2)} ×`);
    goals.check(`${c.name}, × its floor`, median(f.ratio), 3);
  }
  const grow = k => median(figures[k].stage) / median(figures[k - 1].stage) / (median(figures[k].floor) / median(figures[k - 1].floor));
  console.log(`  orbit from 500 to 5000 microphones: stage × ${(median(figures[3].stage) / median(figures[2].stage)).toFixed(2)}, floor × ${(median(figures[3].floor) / median(figures[2].floor)).toFixed(2)}`);
  goals.check('orbit\'s growth from 500 to 5000 microphones, × its floor\'s', grow(3), 1);
  goals.verdict(load);
})();
