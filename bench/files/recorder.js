#!/usr/bin/env node
// The recording session's exports at 5000 tracks (the realistic plan of bench/plans.mjs: 5000
// microphones with channels and notes over 2000 players in a hall, its pairs and 60 gobos) beside the input list's CSV export of the same
// session, side by side in one browser. Each is timed as the user runs it, the hand-off left out:
// Export CSV, and Save ▸ Recording session ▸ REAPER project, REAPER track template and Ardour
// session with their format kept (the Ardour session as the .zip of its folder the browser hands
// over). The CSV export is Quorvel's own, a reference and not a floor.
//
// With the hall's acoustics set, each track's notes end with a line of what its microphone hears,
// which the CSV does not write: there the REAPER project is set beside its floor, a plain writer
// of the same bytes (the project's lines, made before the timing, joined into one text and handed
// to a Blob, which encodes it), and so is the Ardour session's state file (for information).
// Without a room (the same plan with no acoustics: no line of what is heard) the REAPER project
// is set beside the CSV export, and its plan beside the CSV's channel table alone.
// The REAPER project and the Ardour archive with a room are also set beside the same export of the
// session without its room: the same tracks written alike, without the line of what each hears.
// Goals: with a room the REAPER project within 3 × its plain writer, and it and the Ardour archive
// within 3 × the same export without the room; without one within 1.5 × the
// CSV export; the Ardour archive within 5 × the CSV export. Shown for information: the REAPER
// project beside the CSV export with a room, the track template, and the two halves of the REAPER
// project: its plan (the tracks, their groups and notes with what each microphone hears, from the
// same channel table the CSV export writes) and its bytes written from a plan made already.
//
// Growth: the REAPER project at 500 and 5000 tracks, unnumbered, with 1, 8 and 5000 distinct
// names (repeated names are numbered); goal: 10 × the tracks within 12 × the time.
//
// Ardour: how long ardour7-lua (when installed) takes to load the written session at 250, 500 and
// 1000 tracks on its dummy backend, less its time for a session of one track; the page warns
// before writing a session above RECORDING_ARDOUR_WARN tracks.
//
// Every figure is a median: of the rounds (after rounds to warm up), and the ratios of one round's
// or one pass's figures to each other, so that a machine's load moving between runs does not move them.
// Each goal's two sides are timed in rounds of their own, the two taking turns to go first, so
// that what the other exports leave behind (garbage, memory to be given back) falls on both
// alike: the Ardour archive's tens of megabytes handed to the browser each time slow the next
// exports. The spread of those rounds' ratios (the middle half of them) is printed beside the median.
//
//   tools/build-www --expose && node bench/files/recorder.js [rounds] [--no-ardour] [--no-growth]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 15;
// Rounds run before the timed ones, so that the engine has compiled the paths the exports take.
const WARM_UP = 3;
// The growth is timed in this many passes, each the smaller session then the larger, and its step
// is the median of the passes' steps: the load of a shared machine drifts less within a pass.
const PASSES = 5;
const ARDOUR = process.argv.indexOf('--no-ardour') < 0;
// --no-growth leaves the growth out (its passes take most of the run).
const GROWTH = process.argv.indexOf('--no-growth') < 0;
const TRACKS = 5000;
// The REAPER project with a room, × its plain writer; without a room, × the CSV export.
const FLOOR_GOAL = 3;
const GOAL = 1.5;
const ARCHIVE_GOAL = 5;
const GROWTH_GOAL = 12;
const ARDOUR_SIZES = [250, 500, 1000];

// The bench's session: the realistic plan (bench/plans.mjs: an orchestra of 2000 chairs in a hall
// with its acoustics, mains, pairs, spots with notes, 60 gobos) of `n` microphones, each with its
// channel, read and put on the page as opening its file does; with `names` distinct names (all
// distinct when 0: the plan's own); without the hall's acoustics when `room` is false.
async function setSession(page, n, names, room = true) {
  const { benchPlan } = await import('../plans.mjs');
  const rec = benchPlan({ mics: n, name: 'Bench ' + n, room });
  if (names) rec.mics.forEach((m, i) => { m.name = 'Spot ' + (i % names); });
  await page.evaluate(r => { applySessionData(r); }, rec);
}

// The exports as the user runs them, the hand-off left out: `rounds` rounds after WARM_UP rounds
// that are not kept, each export of `keys` once a round, the order turning each round so that
// garbage one leaves is not always collected in the next. Gives each export's times, round by round.
function timeExports(page, keys, rounds, format) {
  return page.evaluate(async ({ keys, rounds, format, warm }) => {
    deviceStore.set('quorvel_recording_session', JSON.stringify(format));
    // The hand-off is left out: the work timed is making the file. Each export is checked to have
    // handed over what it names.
    let handed = null;
    downloadBlob = (blob, name) => { handed = { blob, name }; return Promise.resolve('saved'); };
    // A plan made already, its notes read once.
    const plan = _recordingPlan(format);
    for (const t of plan.tracks) if (!t.notes) throw new Error('a track without notes');
    // The floors' lines, made before the timing: the REAPER project's as the export writes it
    // (dated now, as the export dates it: the same number of digits) and the Ardour state file's.
    const decode = parts => { const d = new TextDecoder(); return parts.map(p => d.decode(p, { stream: true })).join('') + d.decode(); };
    const linesOf = text => text.slice(0, -1).split('\n');
    const floors = {};
    if (keys.includes('floor')) floors.reaper = linesOf(decode(reaperProjectParts(plan, Date.now() / 1000)));
    if (keys.includes('ardourFloor')) floors.ardour = linesOf(decode(ardourState(plan).parts));
    // A plain writer: the lines joined into one text, which the Blob encodes as UTF-8.
    const plain = (lines, name) => {
      let text = '';
      for (const l of lines) text += l + '\n';
      handed = { name, blob: new Blob([text], { type: 'application/octet-stream' }) };
    };
    const planOf = room => recordingPlan(room ? liveSession() : Object.assign({}, liveSession(), { room: null }),
      Object.assign({ columns: shownColumns(), seating: liveHearingSeating().seating }, format));
    const reaperOf = room => { handed = { name: '.RPP', blob: new Blob(reaperProjectParts(planOf(room), Date.now() / 1000)) }; };
    const archiveOf = room => {
      const state = ardourState(planOf(room));
      handed = { name: '.zip', blob: new Blob(zipParts([{ name: 'Bench/' + state.name, parts: state.parts }], new Date())) };
    };
    const ops = {
      csv: () => exportCSV(),
      // The CSV export's channel table alone, without its text.
      table: () => { handed = { name: '', blob: { size: _liveChannelTable().rows.length } }; },
      floor: () => plain(floors.reaper, '.RPP'),
      ardourState: () => { const parts = ardourState(_recordingPlan(format)).parts; handed = { name: '.ardour', blob: new Blob(parts) }; },
      ardourFloor: () => plain(floors.ardour, '.ardour'),
      reaper: () => exportReaperProject(),
      template: () => exportReaperTemplate(),
      ardour: () => exportArdourSession(),
      // The plan with every track's notes (made when a writer first reads them), as the project writes it.
      plan: () => { handed = { name: '', blob: { size: _recordingPlan(format).tracks.reduce((n, t) => n + t.notes.length, 0) } }; },
      bytes: () => { handed = { name: '', blob: { size: reaperProjectParts(plan).reduce((n, p) => n + p.length, 0) } }; },
      // The export of the live session and of the same session without its room: the same tracks
      // without the line of what each hears, written alike.
      reaperRoom: () => reaperOf(true),
      reaperNoRoom: () => reaperOf(false),
      ardourRoom: () => archiveOf(true),
      ardourNoRoom: () => archiveOf(false),
    };
    const ends = { csv: '.csv', reaper: '.RPP', template: '.RTrackTemplate', ardour: '.zip', plan: '', bytes: '', table: '',
      floor: '.RPP', ardourState: '.ardour', ardourFloor: '.ardour', reaperRoom: '.RPP', reaperNoRoom: '.RPP', ardourRoom: '.zip', ardourNoRoom: '.zip' };
    // Each floor writes as many bytes as what it stands beside.
    const sizes = {};
    const times = Object.fromEntries(keys.map(k => [k, []]));
    for (let r = 0; r < rounds + warm; r++) {
      for (let j = 0; j < keys.length; j++) {
        const k = keys[(j + r) % keys.length];
        if (window.gc) window.gc();
        const t0 = performance.now();
        await ops[k]();
        if (r >= warm) times[k].push(performance.now() - t0);
        if (!handed || !handed.name.endsWith(ends[k]) || !handed.blob.size) throw new Error('the ' + k + ' export handed over nothing');
        if (k === 'reaper' || k === 'floor') sizes[k] = handed.blob.size;
        if (k === 'ardourState' || k === 'ardourFloor') sizes[k] = handed.blob.size;
        handed = null;
      }
      document.getElementById('toast-container').replaceChildren();
    }
    for (const [a, b] of [['reaper', 'floor'], ['ardourState', 'ardourFloor']]) {
      if (sizes[a] !== undefined && sizes[b] !== undefined && sizes[a] !== sizes[b]) throw new Error(b + ' wrote ' + sizes[b] + ' bytes, not ' + sizes[a]);
    }
    return times;
  }, { keys, rounds, format, warm: WARM_UP });
}

// Seconds ardour7-lua takes to load each session (files of ardourSessionFiles) and close it.
function ardourLoads(list) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-ardour-'));
  try {
    return list.map((files, i) => {
      const [file] = Object.keys(files);
      const dir = path.join(root, 's' + i);
      fs.mkdirSync(dir);
      fs.writeFileSync(path.join(dir, file), files[file]);
      const lua = path.join(root, 'load' + i + '.lua');
      fs.writeFileSync(lua, 'AudioEngine:set_backend("None (Dummy)", "", "")\nlocal s = load_session(' + JSON.stringify(dir) + ', ' +
        JSON.stringify(file.replace(/\.ardour$/, '')) + ')\nprint("@routes " .. (s and s:get_routes():size() or -1))\nclose_session()\n');
      const t0 = process.hrtime.bigint();
      const out = execFileSync('ardour7-lua', [lua], { cwd: root, env: { ...process.env, HOME: root, XDG_CONFIG_HOME: root, XDG_CACHE_HOME: root },
        encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'] });
      const s = Number(process.hrtime.bigint() - t0) / 1e9;
      const routes = Number((/@routes (-?\d+)/.exec(out) || [])[1]);
      return { s, routes };
    });
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp(['--js-flags=--expose-gc']);
  await setSession(page, TRACKS, 0);
  // The layout the device keeps; the plan's format is its default, 48 kHz and 24 bits.
  const format = { numbered: true };
  const times = await timeExports(page, ['csv', 'reaper', 'template', 'plan', 'bytes'], ROUNDS, format);
  const project = await timeExports(page, ['csv', 'reaper'], ROUNDS, format);
  const archive = await timeExports(page, ['csv', 'ardour'], ROUNDS, format);
  const floored = await timeExports(page, ['reaper', 'floor'], ROUNDS, format);
  const ardourFloored = await timeExports(page, ['ardourState', 'ardourFloor'], ROUNDS, format);
  const heard = await timeExports(page, ['reaperRoom', 'reaperNoRoom'], ROUNDS, format);
  const archiveHeard = await timeExports(page, ['ardourRoom', 'ardourNoRoom'], ROUNDS, format);
  const sizes = () => page.evaluate(() => {
    let zip = 0;
    downloadBlob = blob => { zip = blob.size; return Promise.resolve('saved'); };
    return exportArdourSession().then(() => ({ reaper: _reaperProject(_recordingPlan()).length, zip,
      csv: new TextEncoder().encode(channelTableCsv(_liveChannelTable())).length }));
  });
  const bytes = await sizes();
  // The same plan without the hall's acoustics.
  await setSession(page, TRACKS, 0, false);
  const bare = await timeExports(page, ['csv', 'reaper', 'table', 'plan', 'bytes'], ROUNDS, format);
  const bareOwn = await timeExports(page, ['csv', 'reaper'], ROUNDS, format);
  const bareBytes = await sizes();

  // Each export beside its reference of the same round (the CSV export unless named): the median
  // of the rounds' ratios, and their middle half.
  const ratios = (t, k, by = 'csv') => t[k].map((x, r) => x / t[by][r]);
  const quartiles = v => { const s = v.slice().sort((a, b) => a - b); return [s[Math.floor((s.length - 1) / 4)], s[Math.ceil(3 * (s.length - 1) / 4)]]; };
  // A table's rows: [label, ms, × its reference, the middle half of the rounds' ratios or null].
  const rowsOf = (t, keys, by = 'csv', own = false) => keys.map(([label, k]) =>
    [label, median(t[k]), k === by ? 1 : median(ratios(t, k, by)), own && k !== by ? quartiles(ratios(t, k, by)) : null]);
  const withRoom = rowsOf(times, [['CSV export', 'csv'], ['REAPER project', 'reaper'], ['REAPER track template', 'template'],
    ['  REAPER: its plan', 'plan'], ['  REAPER: its bytes', 'bytes']]);
  const withRoomOwn = rowsOf(project, [['CSV export', 'csv'], ['REAPER project', 'reaper']], 'csv', true)
    .concat(rowsOf(archive, [['CSV export', 'csv'], ['Ardour session (.zip)', 'ardour']], 'csv', true));
  const overFloor = rowsOf(floored, [['plain writer', 'floor'], ['REAPER project', 'reaper']], 'floor', true)
    .concat(rowsOf(ardourFloored, [['plain writer', 'ardourFloor'], ['Ardour state file', 'ardourState']], 'ardourFloor', true));
  const overNoRoom = rowsOf(heard, [['without a room', 'reaperNoRoom'], ['REAPER project', 'reaperRoom']], 'reaperNoRoom', true)
    .concat(rowsOf(archiveHeard, [['without a room', 'ardourNoRoom'], ['Ardour archive', 'ardourRoom']], 'ardourNoRoom', true));
  const noRoom = rowsOf(bare, [['CSV export', 'csv'], ['  CSV: its channel table', 'table'], ['REAPER project', 'reaper'],
    ['  REAPER: its plan', 'plan'], ['  REAPER: its bytes', 'bytes']]);
  const noRoomOwn = rowsOf(bareOwn, [['CSV export', 'csv'], ['REAPER project', 'reaper']], 'csv', true);
  const planOverTable = median(ratios(bare, 'plan', 'table'));

  const growth = [];
  for (const names of GROWTH ? [1, 8, 0] : []) {
    const small = [], large = [], steps = [];
    for (let p = 0; p < PASSES; p++) {
      const t = [];
      for (const n of [TRACKS / 10, TRACKS]) {
        await setSession(page, n, names);
        t.push(median((await timeExports(page, ['reaper'], ROUNDS, { numbered: false })).reaper));
      }
      small.push(t[0]);
      large.push(t[1]);
      steps.push(t[1] / t[0]);
    }
    growth.push({ names: names || TRACKS, t: [median(small), median(large)], step: median(steps), steps });
  }

  const lua = ARDOUR && process.env.PATH.split(path.delimiter).some(d => d && fs.existsSync(path.join(d, 'ardour7-lua')));
  let loads = null;
  if (lua) {
    const sessions = [];
    for (const n of [1].concat(ARDOUR_SIZES)) {
      await setSession(page, n, 0);
      sessions.push(await page.evaluate(() => ardourSessionFiles(_recordingPlan())));
    }
    loads = ardourLoads(sessions);
  }
  const warnAt = await page.evaluate(() => RECORDING_ARDOUR_WARN);
  await browser.close();

  const f = x => x.toFixed(1).padStart(8);
  const mb = x => (x / 1e6).toFixed(2) + ' MB';
  const table = (head, rows, by = '× CSV') => {
    console.log(head);
    console.log(`${''.padEnd(26)}      ms    ${by} (median of the rounds' ratios)`);
    for (const [label, ms, x, mid] of rows) {
      console.log(`${label.padEnd(26)}${f(ms)}   ${x.toFixed(2).padStart(6)}` + (mid ? `   (middle half of the rounds ${mid.map(v => v.toFixed(2)).join('–')})` : ''));
    }
  };
  console.log(`recording session at ${TRACKS} tracks, medians of ${ROUNDS} rounds after ${WARM_UP} to warm up (ms)`);
  console.log(`with the hall's acoustics: the CSV is ${mb(bytes.csv)}, the REAPER project ${mb(bytes.reaper)}, the Ardour archive ${mb(bytes.zip)}`);
  table('', withRoom);
  table('in rounds of their own:', withRoomOwn);
  table('beside a plain writer of the same bytes, in rounds of their own:', overFloor, '× floor');
  table('beside the same export without a room (no line of what each track hears), in rounds of their own:', overNoRoom, '× floor');
  console.log(`\nwithout a room: the CSV is ${mb(bareBytes.csv)}, the REAPER project ${mb(bareBytes.reaper)}`);
  table('', noRoom);
  console.log(`${'  its plan × the table'.padEnd(26)}${''.padStart(8)}   ${planOverTable.toFixed(2).padStart(6)}`);
  table('in rounds of their own:', noRoomOwn);

  if (GROWTH) console.log(`\nREAPER project, unnumbered, ${TRACKS / 10} → ${TRACKS} tracks (ms, medians; the step is the median of ${PASSES} passes' steps)`);
  else console.log('\nREAPER project\'s growth: not timed (--no-growth)');
  let worst = 0;
  for (const g of growth) {
    worst = Math.max(worst, g.step);
    console.log(`${String(g.names).padStart(5)} distinct names ${f(g.t[0])} → ${f(g.t[1])}   ${g.step.toFixed(1)} ×   (passes ${g.steps.map(x => x.toFixed(1)).join(', ')})`);
  }

  if (!ARDOUR) console.log('\nArdour load: not timed (--no-ardour)');
  else if (!loads) console.log('\nArdour load: ardour7-lua is not installed (Debian package ardour)');
  else {
    const [one, ...rest] = loads;
    console.log(`\nArdour loads the session (ardour7-lua, dummy backend), less its ${one.s.toFixed(1)} s for one track; the page warns above ${warnAt} tracks`);
    rest.forEach((l, i) => console.log(`${String(ARDOUR_SIZES[i]).padStart(5)} tracks ${(l.s - one.s).toFixed(1).padStart(7)} s   (${l.routes} routes)`));
  }
  console.log('');
  const goals = new Goals();
  goals.check(`REAPER project at ${TRACKS} tracks with a room, × its plain writer`, overFloor[1][2], FLOOR_GOAL);
  goals.check(`REAPER project at ${TRACKS} tracks with a room, × the same without its hearing lines`, overNoRoom[1][2], FLOOR_GOAL);
  goals.check(`Ardour archive at ${TRACKS} tracks with a room, × the same without its hearing lines`, overNoRoom[3][2], FLOOR_GOAL);
  goals.check(`REAPER project at ${TRACKS} tracks without a room, × the CSV export`, noRoomOwn[1][2], GOAL);
  goals.check(`Ardour archive at ${TRACKS} tracks, × the CSV export`, withRoomOwn[3][2], ARCHIVE_GOAL);
  if (GROWTH) goals.check(`REAPER project, ${TRACKS / 10} → ${TRACKS} tracks (worst of the names)`, worst, GROWTH_GOAL, { digits: 1 });
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
