#!/usr/bin/env node
// The desktop program under a hand's gestures: a drag of a microphone and an orbit of the camera
// over the realistic plan (60 microphones over the orchestra's chairs with its chorus, hall and
// gobos), made through the X server as a hand makes them (xdotool: the button pressed, a move
// every 16 ms, there and back), and the processor time its web process spent on them, read from
// /proc before the first move and once the last move's pictures are done.
// The floor is the bare window (bench/host/bare_window.cpp: GTK 3 and one WebKitGTK view, no
// acceleration) showing a plain canvas of the stage's size that draws one quad per chair and a
// circle and a label per microphone at each move (bench/stage/drag.js's floor), the shapes those
// of the program's own first picture of the plan. The same gestures go to both, in turn, round by
// round, each program started afresh; a multiple is the median of the rounds' own. The program
// counts its pictures (its animation frames), the floor its paints: where a program cannot keep up
// with the moves it draws fewer pictures, so each figure is also given for a picture.
// QUORVEL_BASE_BINARY: another build of the program, taking turns with this one.
// Goals: the program's web process at most 1.5 × the bare window's, for a gesture and a picture.
//
// The program's page must be built with its names exposed (tools/test's build, or
// cmake -DQUORVEL_EXPOSE_PAGE=ON): the plan is put on its stage as bench/stage/picture.js puts it.
// Needs a display (under xvfb-run without one).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/host/gestures.js [--rounds N] [--moves N] [--warm N] [QUORVEL BARE_WINDOW]
'use strict';
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { median, loadWatch, Goals } = require('../report');
const { floorPage, putPlan } = require('../stage/drag');
const { cpuMs, webkitProcesses } = require('../procs');
const { openHost, hostEnv, tempHome, tempDir, visibleWindows, run, until, sleep } = require('../../tests/e2e/lib/host');

const args = process.argv.slice(2);
const opt = (name, d) => { const i = args.indexOf(name); if (i < 0) return d; const v = Number(args[i + 1]); args.splice(i, 2); return v; };
const ROUNDS = opt('--rounds', 5);
const MOVES = opt('--moves', 60);
// Gestures of each kind made first and not measured: 0 measures a program's first drag and orbit,
// as a user's first are, with its script still being compiled.
const WARM = opt('--warm', 0);
const root = path.join(__dirname, '../..');
const HOST = args[0] || path.join(root, 'build/src/host/quorvel');
const BARE = args[1] || path.join(root, 'build/bench/host/bare_window');
// A move every 16 ms, as a hand's come at 60 pictures a second; once the last move is made, this
// long for its pictures (and the stage's whole picture after a lighter one) to be done.
const MOVE_MS = 16;
const SETTLE_MS = 300;

// The web process among the processes `pid` started, once there is one.
const webProcess = (pid) => until(() => webkitProcesses(pid)[0], 'the web process of ' + pid);

// The gesture's points, in the canvas's pixels from (x, y): out and back, so that a drag puts the
// microphone back where it was.
function points(x, y, how) {
  const out = [];
  for (let i = 1; i <= MOVES; i++) {
    const k = i <= MOVES / 2 ? i : MOVES - i;
    out.push(how === 'orbit' ? [x + 6 * k, y] : [x + 3 * k, y + 2 * k]);
  }
  return out;
}

// One gesture in X window `win`, whose canvas begins at (ox, oy) of the window, from canvas point
// (x, y): the processor time of the web process `pid` and of the program's own `ui` from the
// button's press to the last move's pictures (ms), and `during()`, called before the button is
// let go.
async function gesture(win, ox, oy, x, y, how, pid, ui, during) {
  const at = (p) => ['mousemove', '--window', win, String(Math.round(ox + p[0])), String(Math.round(oy + p[1]))];
  await run('xdotool', [...at([x, y]), 'mousedown', '1']);
  await sleep(SETTLE_MS);
  const moves = points(x, y, how).flatMap((p) => [...at(p), 'sleep', String(MOVE_MS / 1000)]);
  const before = cpuMs(pid), uiBefore = cpuMs(ui), t0 = Date.now();
  await run('xdotool', moves);
  const wall = Date.now() - t0;
  await sleep(SETTLE_MS);
  const spent = cpuMs(pid) - before, own = cpuMs(ui) - uiBefore;
  const ok = during ? await during() : true;
  await run('xdotool', ['mouseup', '1']);
  await sleep(SETTLE_MS);
  return { spent, own, wall, ok };
}

// The program with the plan on its stage: its window, where its canvas begins in the window, and
// the shapes of its first picture.
async function openProgram(binary, plan) {
  const app = await openHost({ binary });
  const { session } = app;
  if (!await session.exec('return typeof readLiveSessionRecord === "function"')) {
    await app.close();
    throw new Error('the program\'s page does not expose its names: build it with -DQUORVEL_EXPOSE_PAGE=ON (tools/test does)');
  }
  const shapes = await session.exec(`return (${putPlan})(arguments[0])`, plan);
  const win = await until(async () => (await visibleWindows(app.driver.host))[0], 'the program\'s window', 100);
  // The pictures drawn: the animation frames run (the stage draws in them).
  await session.exec('window.__frames = 0; let last = null; const raf = requestAnimationFrame.bind(window);' +
    'window.requestAnimationFrame = cb => raf(t => { if (t !== last) { window.__frames++; last = t; } cb(t); });');
  // Whether the camera turned during an orbit (it comes back by its end): read at the gesture's
  // pointer moves, after their handlers.
  await session.exec('window.__turned = false; addEventListener("mousemove", () => { if (window.__camera && _viewKey() !== window.__camera) window.__turned = true; });');
  // Where the page begins in the window: the pointer put at a point of the window, and the
  // page's own reading of it.
  await session.exec('window.__at = null; addEventListener("mousemove", e => { window.__at = [e.clientX, e.clientY]; }, true);');
  await run('xdotool', ['mousemove', '--window', win, '300', '300', 'mousemove', '--window', win, '301', '301']);
  const at = await session.waitFor('return window.__at');
  return { app, session, win, shapes, ox: 301 - at[0] + shapes.rect.x, oy: 301 - at[1] + shapes.rect.y, web: await webProcess(app.driver.host) };
}

// The bare window on the floor's page for `how`, the shapes drawn as the program drew them.
async function openFloor(shapes, how, dir) {
  const file = path.join(dir, `floor-${how}.html`);
  const heads = [shapes.grab, ...shapes.heads.filter((h) => h !== shapes.grab)];
  // Its pictures of a gesture are counted and told when the button is let go, through the bare
  // window's report (QUORVEL_BENCH_PROBE).
  fs.writeFileSync(file, floorPage(Math.round(shapes.rect.w), Math.round(shapes.rect.h)) +
    `<script>__scene(${JSON.stringify(shapes.chairs)}, ${JSON.stringify(heads)}, ${JSON.stringify(how)});
    let paints = 0; const drawn = paint; paint = () => { paints++; drawn(); };
    addEventListener('mousedown', () => { paints = 0; });
    addEventListener('mouseup', () => { webkit.messageHandlers.benchReport.postMessage(JSON.stringify({ paints })); });</script>`);
  const proc = spawn(BARE, ['file://' + file], { env: hostEnv(tempHome(), { QUORVEL_BENCH_PROBE: '1' }), stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  proc.stderr.on('data', (d) => { log += d; });
  const win = await until(async () => {
    if (proc.exitCode !== null) throw new Error('the bare window ended: ' + log);
    return (await visibleWindows(proc.pid))[0];
  }, 'the bare window', 100);
  const web = await webProcess(proc.pid);
  // The page fills the window; it has loaded once the bare window reports its load (three frames
  // after the load event).
  await until(() => /page report \{"responseEnd/.test(log), 'the floor\'s load');
  return {
    win, web, pid: proc.pid,
    // The pictures of its one gesture, once the button has been let go.
    frames: async () => (await until(() => /page report \{"paints":(\d+)\}/.exec(log), 'the floor\'s count of its pictures'))[1] * 1,
    close: async () => { proc.kill('SIGTERM'); await new Promise((r) => (proc.exitCode !== null ? r() : proc.once('exit', r))); },
  };
}

// The program's gestures: { drag, orbit }, each { spent, own, wall, frames }, and the shapes of
// its first picture.
async function programGestures(binary, plan) {
  const prog = await openProgram(binary, plan);
  const got = {};
  try {
    for (const how of HOWS) {
      const [x, y] = how === 'orbit' ? [30, 30] : prog.shapes.grab;
      // A drag that took no microphone, or an orbit that turned nothing, measured something else.
      let frames = 0;
      const during = async () => {
        frames = await prog.session.exec('return window.__frames');
        return prog.session.exec(how === 'drag' ? 'return !!draggingMic' : 'return window.__turned');
      };
      let g;
      for (let k = 0; k <= WARM; k++) {
        await prog.session.exec('window.__frames = 0; window.__turned = false; window.__camera = _viewKey();');
        g = await gesture(prog.win, prog.ox, prog.oy, x, y, how, prog.web, prog.app.driver.host, during);
      }
      if (!g.ok) throw new Error(`${binary}: its ${how} did not ${how === 'drag' ? 'take the microphone' : 'turn the camera'}`);
      got[how] = Object.assign(g, { frames });
    }
  } finally {
    await prog.app.close();
  }
  return { got, shapes: prog.shapes };
}

const HOWS = ['drag', 'orbit'];

(async () => {
  const load = loadWatch();
  const { benchPlan } = await import('../plans.mjs');
  const plan = benchPlan({ mics: 60, players: 0 });
  const dir = tempDir();
  // This build, and another one beside it (QUORVEL_BASE_BINARY), taking turns.
  const programs = [['this build', HOST]];
  if (process.env.QUORVEL_BASE_BINARY) programs.push(['base', process.env.QUORVEL_BASE_BINARY]);
  const figures = Object.fromEntries(programs.map(([name]) => [name, Object.fromEntries(HOWS.map((h) => [h,
    { program: [], floor: [], ratio: [], wall: [], frames: [], own: [], floorOwn: [], floorFrames: [], perPicture: [] }]))]));
  for (let r = 0; r < ROUNDS; r++) {
    const got = {};
    let shapes = null;
    for (const [name, binary] of (r % 2 ? programs.slice().reverse() : programs)) {
      const g = await programGestures(binary, plan);
      got[name] = g.got;
      if (name === 'this build') shapes = g.shapes;
    }
    const floor = {};
    for (const how of HOWS) {
      const w = await openFloor(shapes, how, dir);
      try {
        const [x, y] = how === 'orbit' ? [30, 30] : shapes.grab;
        floor[how] = await gesture(w.win, 0, 0, x, y, how, w.web, w.pid);
        floor[how].frames = await w.frames();
      } finally {
        await w.close();
      }
    }
    for (const [name] of programs) {
      for (const how of HOWS) {
        const p = got[name][how], f = floor[how], fig = figures[name][how];
        const perPicture = (p.spent / p.frames) / (f.spent / f.frames);
        fig.program.push(p.spent); fig.floor.push(f.spent); fig.ratio.push(p.spent / f.spent); fig.wall.push(p.wall);
        fig.frames.push(p.frames); fig.own.push(p.own); fig.floorOwn.push(f.own); fig.floorFrames.push(f.frames);
        fig.perPicture.push(perPicture);
        console.log(`round ${r + 1}, ${name}, ${how}: web process ${p.spent.toFixed(0)} ms, bare window's ${f.spent.toFixed(0)} ms ` +
          `(${(p.spent / f.spent).toFixed(2)} ×); the programs' own ${p.own.toFixed(0)} and ${f.own.toFixed(0)} ms; ` +
          `pictures ${p.frames} and ${f.frames} in a gesture of ${p.wall} ms (a picture ${perPicture.toFixed(2)} ×)`);
      }
    }
  }
  const goals = new Goals();
  for (const [name] of programs) {
    for (const how of HOWS) {
      const fig = figures[name][how];
      console.log(`${name}, ${how}, the realistic plan: the web process ${median(fig.program).toFixed(0)} ms a gesture of ${MOVES} moves ` +
        `(${median(fig.wall).toFixed(0)} ms, ${median(fig.frames)} pictures), the bare window's ${median(fig.floor).toFixed(0)} ms ` +
        `(${median(fig.floorFrames)} pictures); the program's own process ${median(fig.own).toFixed(0)} ms, the bare window's ` +
        `${median(fig.floorOwn).toFixed(0)} ms; a picture ${median(fig.perPicture).toFixed(2)} × the bare window's`);
      if (name !== 'this build') continue;
      goals.check(`${how}, the program's web process × the bare window's, a gesture`, median(fig.ratio), 1.5);
      goals.check(`${how}, the same, a picture`, median(fig.perPicture), 1.5);
    }
  }
  goals.verdict(load);
})().catch((e) => { console.error(e); process.exit(1); });
