#!/usr/bin/env node
// Saving and opening the two session files and a view link at the largest size the files allow
// (5000 microphones with 200-character notes, 2000 players, 60 gobos) and at a tenth of the
// microphones, side by side in one browser against the floor of the same work: JSON.stringify of
// the session record, and JSON.parse of its text plus the sanitisers (_readSessionRecord).
// Goals: each save and each open within 2 × its floor (a link also inflates, so more); 10 × the
// microphones within 12 × the cost. Opening with everything it does to the page (lists, stage,
// the earlier version of the plot it replaces) is shown for information.
//
//   tools/build-www && node bench/files/sessions.js [rounds]
'use strict';
const { openApp } = require('../app');

const ROUNDS = Number(process.argv[2]) || 9;
const SIZES = [500, 5000];

(async () => {
  const { browser, page } = await openApp(['--js-flags=--expose-gc']);
  const result = await page.evaluate(async ({ sizes, rounds }) => {
    const note = i => ('Note ' + i + ': 2nd desk, outside player; check the clip before the downbeat. ').repeat(4).slice(0, 200);
    const makeMics = n => Array.from({ length: n }, (_, i) => ({
      id: 'm' + i, ch: i + 1, name: 'Spot ' + i, model: 'Schoeps MK4', stand: 'Short Boom', preamp: 'Neve 1073',
      gain: 30 + (i % 20), height: 6 + (i % 9), x: (i % 60) - 30, z: (i * 7) % 80 - 30, notes: note(i), color: '#c8a96e',
    }));
    const players = Array.from({ length: 2000 }, (_, i) => ({ id: 'p' + i, label: 'Vln ' + i, section: 'strings', x: (i % 60) - 30, z: i % 46 }));
    const panels = Array.from({ length: 60 }, (_, i) => ({ x: i - 30, z: 30, w: 4, t: 0.5, a: 0, h: 6, label: 'G' + i }));
    // Hand-offs and storage writes are left out: the work timed is making and reading the files.
    let handed = null;
    _downloadBlob = (blob) => { handed = blob; return Promise.resolve('saved'); };
    const least = a => Math.min(...a);
    // Garbage of the run before is collected first, so that each run pays only for its own.
    const time = fn => { if (window.gc) window.gc(); const t0 = performance.now(); fn(); return performance.now() - t0; };

    const out = {};
    const files = {};
    for (const n of sizes) {
      applySessionData({ session: 'Bench ' + n, mics: makeMics(n), instruments: players, panels });
      saveSession();
      files[n] = { backupBlob: handed };
      saveSessionHtml();
      files[n].pageBlob = handed;
      files[n].link = await _packSession(_viewPayload());
      out[n] = { saveBackup: [], savePage: [], floorSave: [], floorSaveBlob: [], openBackup: [], openPage: [], floorOpen: [], applyBackup: [],
        openLink: [], applyLink: [] };
    }
    return (async () => {
      for (const n of sizes) {
        files[n].backup = await files[n].backupBlob.text();
        files[n].page = await files[n].pageBlob.text();
      }
      for (let r = 0; r < rounds + 2; r++) {
        for (const n of sizes) {               // interleaved, so that noise hits both sizes alike
          applySessionData({ session: 'Bench ' + n, mics: makeMics(n), instruments: players, panels });
          const rec = _sessionRecord({ savedAt: false, version: false });
          const ops = {
            floorSave: () => JSON.stringify(rec),
            floorSaveBlob: () => new Blob([JSON.stringify(rec)], { type: 'application/json' }),
            saveBackup: () => saveSession(),
            savePage: () => saveSessionHtml(),
            floorOpen: () => _readSessionRecord(JSON.parse(files[n].backup)),
            openBackup: () => _readSessionRecord(_parseSessionText(files[n].backup)),
            openPage: () => _readSessionRecord(_parseSessionText(files[n].page)),
          };
          // The order turns each round, so that garbage left by one operation is not always
          // collected during the same next one.
          const keys = Object.keys(ops);
          for (let j = 0; j < keys.length; j++) {
            const k = keys[(j + r) % keys.length];
            const ms = time(ops[k]);
            if (r >= 2) out[n][k].push(ms);
          }
          // Opening with everything it does to the page (lists, stage, the snapshot of the plot it
          // replaces among the earlier versions), for information.
          // The layout of what it rendered is part of it, and is done before the next timing starts.
          _store.del('quorvel_history');
          const ms = time(() => { _openSessionText(files[n].backup); void document.body.offsetHeight; });
          if (r >= 2) out[n].applyBackup.push(ms);
          await new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
          // A view link: unpacking (base64 and inflating) and reading, then the whole opening.
          if (window.gc) window.gc();
          let t0 = performance.now();
          _readSessionRecord(await _unpackSession(files[n].link));
          if (r >= 2) out[n].openLink.push(performance.now() - t0);
          if (window.gc) window.gc();
          t0 = performance.now();
          await _openSharedView(files[n].link);
          void document.body.offsetHeight;
          if (r >= 2) out[n].applyLink.push(performance.now() - t0);
          _leaveView();
          await new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
        }
      }
      const med = {};
      for (const n of sizes) {
        med[n] = {};
        for (const k of Object.keys(out[n])) med[n][k] = least(out[n][k]);
        med[n].bytes = { backup: files[n].backup.length, page: files[n].page.length, link: files[n].link.length };
      }
      return med;
    })();
  }, { sizes: SIZES, rounds: ROUNDS });
  await browser.close();

  const [small, large] = SIZES.map(n => result[n]);
  const f = x => x.toFixed(1).padStart(7);
  console.log(`session files, fastest of ${ROUNDS} rounds (ms); sizes: backup ${(large.bytes.backup / 1e6).toFixed(2)} MB, page file ${(large.bytes.page / 1e6).toFixed(2)} MB, link ${(large.bytes.link / 1e6).toFixed(2)} M characters at 5000`);
  console.log('                        500 mics  5000 mics   × floor @5000   5000/500');
  const ratio = (k, floor) => (large[k] / large[floor]).toFixed(2);
  const row = (label, k, floor, floor2) => console.log(`${label.padEnd(23)}${f(small[k])}   ${f(large[k])}   ${
    floor ? (ratio(k, floor) + (floor2 ? ' / ' + ratio(k, floor2) : '')).padStart(11) + '   ' : '              '}${(large[k] / small[k]).toFixed(2).padStart(8)}`);
  row('floor: stringify', 'floorSave');
  row('floor: stringify+blob', 'floorSaveBlob');
  row('save backup', 'saveBackup', 'floorSave', 'floorSaveBlob');
  row('save page file', 'savePage', 'floorSave', 'floorSaveBlob');
  row('floor: parse+read', 'floorOpen');
  row('open backup', 'openBackup', 'floorOpen');
  row('open page file', 'openPage', 'floorOpen');
  row('open view link', 'openLink', 'floorOpen');
  row('open + apply (info)', 'applyBackup', 'floorOpen');
  row('link + apply (info)', 'applyLink', 'floorOpen');
})().catch(e => { console.error(e); process.exit(1); });
