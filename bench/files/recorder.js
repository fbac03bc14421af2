#!/usr/bin/env node
// The recording session's REAPER project at 5000 tracks (5000 microphones with channels and
// 200-character notes, a stereo pair, the default seating) beside the input list's CSV export of
// the same session, side by side in one browser. Both are timed as the user runs them, the hand-off
// left out: Export CSV, and Save ▸ Recording session ▸ REAPER project with its format kept.
// Goal: the REAPER project within 1.5 × the CSV export. The track template and the Ardour session
// are shown for information.
//
//   tools/build-www && node bench/files/recorder.js [rounds]
'use strict';
const { openApp } = require('../app');

const ROUNDS = Number(process.argv[2]) || 9;
const TRACKS = 5000;
const GOAL = 1.5;

(async () => {
  const { browser, page } = await openApp(['--js-flags=--expose-gc']);
  const result = await page.evaluate(async ({ n, rounds }) => {
    const note = i => ('Note ' + i + ': 2nd desk, outside player; check the clip before the downbeat. ').repeat(4).slice(0, 200);
    applySessionData({
      session: 'Bench ' + n,
      mics: Array.from({ length: n }, (_, i) => ({
        id: 'm' + i, ch: i + 1, name: (i < 3 ? 'Tree ' : i % 7 === 0 ? 'Room ' : 'Spot ') + i, model: 'Schoeps MK4', stand: 'Short Boom',
        preamp: 'Neve 1073', gain: 30 + (i % 20), height: 6 + (i % 9), x: (i % 60) - 30, z: (i * 7) % 80 - 30, notes: note(i), color: '#c8a96e',
      })),
      pairs: [['m10', 'm11']],
    });
    _store.set('quorvel_recording_session', JSON.stringify({ sampleRate: 48000, bitDepth: 24, numbered: true }));
    // The hand-off is left out: the work timed is making the file.
    _downloadBlob = () => Promise.resolve('saved');
    const times = { csv: [], reaper: [], template: [], ardour: [] };
    const ops = {
      csv: () => exportCSV(),
      reaper: () => exportReaperProject(),
      template: () => exportReaperTemplate(),
      ardour: () => ardourSessionFiles({ sampleRate: 48000 }),
    };
    const keys = Object.keys(ops);
    for (let r = 0; r < rounds + 2; r++) {
      // The order turns each round, so that garbage one leaves is not always collected in the next.
      for (let j = 0; j < keys.length; j++) {
        const k = keys[(j + r) % keys.length];
        if (window.gc) window.gc();
        const t0 = performance.now();
        await ops[k]();
        if (r >= 2) times[k].push(performance.now() - t0);
      }
      document.getElementById('toast-container').replaceChildren();
    }
    const bytes = reaperProjectText({ sampleRate: 48000 }).length;
    const least = {};
    for (const k of keys) least[k] = Math.min(...times[k]);
    return { least, bytes };
  }, { n: TRACKS, rounds: ROUNDS });
  await browser.close();

  const { least, bytes } = result;
  const f = x => x.toFixed(1).padStart(8);
  console.log(`recording session at ${TRACKS} tracks, fastest of ${ROUNDS} rounds (ms); the project is ${(bytes / 1e6).toFixed(2)} M characters`);
  console.log('                               ms    × CSV');
  const row = (label, k) => console.log(`${label.padEnd(26)}${f(least[k])}   ${(least[k] / least.csv).toFixed(2).padStart(6)}`);
  row('CSV export', 'csv');
  row('REAPER project', 'reaper');
  row('REAPER track template', 'template');
  row('Ardour session (info)', 'ardour');
  const ratio = least.reaper / least.csv;
  console.log(`goal: REAPER project within ${GOAL} × the CSV export: ${ratio.toFixed(2)} ×, ${ratio <= GOAL ? 'met' : 'missed'}`);
})().catch(e => { console.error(e); process.exit(1); });
