#!/usr/bin/env node
// Saving and opening the two session files and a view link at the largest size the files allow
// (5000 microphones with 200-character notes, 2000 players, 60 gobos) and at a tenth of the
// microphones, side by side in one browser, each beside the floor of the same payload:
//   data backup save   JSON.stringify of its record (indented, as the file is) + a Blob of it
//   page file save     JSON.stringify of its record + a Blob of the page's text around it
//   backup open        JSON.parse of the file + the sanitiser (_readSessionRecord)
//   page file open     JSON.parse of the session it carries + the sanitiser
//   view link open     base64 decoding + the browser's own inflating + JSON.parse + the sanitiser
// The page is served over HTTP on a loopback port, as it is used: the page file takes the page's
// script from there. Each save is awaited, and the page file is checked to be one (its script
// inline, its session readable, its size) before anything is timed.
// Goals: page file save within 2 × its floor, page file open within 2 × its floor; 10 × the
// microphones within 12 × the cost. Opening with everything it does to the page (lists, stage,
// the earlier version of the plot it replaces) is shown for information.
//
//   tools/build-www && node bench/files/sessions.js [rounds]
'use strict';
const { openApp } = require('../app');

const ROUNDS = Number(process.argv[2]) || 9;
const SIZES = [500, 5000];

(async () => {
  const { page, close } = await openApp(['--js-flags=--expose-gc'], { served: true });
  let result;
  try {
    result = await page.evaluate(async ({ sizes, rounds }) => {
      const note = i => ('Note ' + i + ': 2nd desk, outside player; check the clip before the downbeat. ').repeat(4).slice(0, 200);
      const makeMics = n => Array.from({ length: n }, (_, i) => ({
        id: 'm' + i, ch: i + 1, name: 'Spot ' + i, model: 'Schoeps MK4', stand: 'Short Boom', preamp: 'Neve 1073',
        gain: 30 + (i % 20), height: 6 + (i % 9), x: (i % 60) - 30, z: (i * 7) % 80 - 30, notes: note(i), color: '#c8a96e',
      }));
      const players = Array.from({ length: 2000 }, (_, i) => ({ id: 'p' + i, label: 'Vln ' + i, section: 'strings', x: (i % 60) - 30, z: i % 46 }));
      const panels = Array.from({ length: 60 }, (_, i) => ({ x: i - 30, z: 30, w: 4, t: 0.5, a: 0, h: 6, label: 'G' + i }));
      // Whatever opening or applying left to run (the stage's frame, lists, the autosave) runs
      // before the next timing starts: an awaited operation would otherwise pay for it.
      const settle = async () => {
        _flushAutosave();
        for (let i = 0; i < 2; i++) await new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
      };
      const apply = async n => { applySessionData({ session: 'Bench ' + n, mics: makeMics(n), instruments: players, panels }); await settle(); };
      // Hand-offs and storage writes are left out: the work timed is making and reading the files.
      let handed = null;
      _downloadBlob = (blob) => { handed = blob; return Promise.resolve('saved'); };
      const take = () => { const b = handed; handed = null; if (!b) throw new Error('no file was handed over'); return b; };
      const least = a => Math.min(...a);
      // Garbage of the run before is collected first, so that each run pays only for its own.
      const time = async fn => { if (window.gc) window.gc(); const t0 = performance.now(); await fn(); return performance.now() - t0; };
      const appText = await (await fetch('app.js')).text();

      // The link's floor: the same decoding, inflating and parsing with nothing of the page's
      // (the browser's own base64url decoder where it has one).
      const inflate = async bytes => {
        const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
        const chunks = [];
        let total = 0;
        for (let c = await reader.read(); !c.done; c = await reader.read()) { chunks.push(c.value); total += c.value.length; }
        const out = new Uint8Array(total);
        let at = 0;
        for (const c of chunks) { out.set(c, at); at += c.length; }
        return new TextDecoder().decode(out);
      };
      const unb64 = s => {
        if (Uint8Array.fromBase64) return Uint8Array.fromBase64(s, { alphabet: 'base64url' });
        const bin = atob(s.replace(/-/g, '+').replace(/_/g, '/'));
        const out = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
        return out;
      };

      const files = {};
      for (const n of sizes) {
        await apply(n);
        saveSession();
        const backup = await take().text();
        const saved = await saveSessionHtml();
        if (saved !== 'saved') throw new Error('the page file was not saved: ' + document.getElementById('toast-container').textContent);
        const pageText = await take().text();
        // A page file: the script inline, not loaded from beside it, and the session readable.
        if (!pageText.includes(appText)) throw new Error('the page file does not carry the page’s script');
        if (/<script[^>]*\ssrc="app\.js"/.test(pageText)) throw new Error('the page file still loads app.js');
        const carried = _parseSessionText(pageText);
        if (!carried.mics || carried.mics.length !== n) throw new Error('the page file does not carry the session');
        const recordJson = JSON.stringify(carried);
        if (pageText.length < appText.length + recordJson.length) throw new Error('the page file is too small');
        const d = _findEmbedDecl(pageText);
        const link = await _packSession(_viewPayload());
        files[n] = { backup, page: pageText, recordJson, link, shell: [pageText.slice(0, d.start), pageText.slice(d.end)] };
      }
      const out = {};
      for (const n of sizes) {
        out[n] = { floorSaveBackup: [], saveBackup: [], floorSavePage: [], savePage: [],
          floorOpenBackup: [], openBackup: [], floorOpenPage: [], openPage: [], floorLink: [], openLink: [],
          applyBackup: [], applyLink: [] };
      }
      for (let r = 0; r < rounds + 2; r++) {
        for (const n of sizes) {               // interleaved, so that noise hits both sizes alike
          await apply(n);
          const f = files[n];
          const ops = {
            floorSaveBackup: () => new Blob([JSON.stringify(_backupRecord(), null, 2)], { type: 'application/json' }),
            saveBackup: () => { saveSession(); take(); },
            floorSavePage: () => new Blob([f.shell[0], JSON.stringify(_pageFileRecord()), f.shell[1]], { type: 'text/html' }),
            savePage: async () => { await saveSessionHtml(); take(); },
            floorOpenBackup: () => _readSessionRecord(JSON.parse(f.backup)),
            openBackup: () => _readSessionRecord(_parseSessionText(f.backup)),
            floorOpenPage: () => _readSessionRecord(JSON.parse(f.recordJson)),
            openPage: () => _readSessionRecord(_parseSessionText(f.page)),
            floorLink: async () => _readSessionRecord(JSON.parse(await inflate(unb64(f.link.slice(1))))),
            openLink: async () => _readSessionRecord(await _unpackSession(f.link)),
          };
          // The order turns each round, so that garbage left by one operation is not always
          // collected during the same next one.
          const keys = Object.keys(ops);
          for (let j = 0; j < keys.length; j++) {
            const k = keys[(j + r) % keys.length];
            const ms = await time(ops[k]);
            if (r >= 2) out[n][k].push(ms);
          }
          // Opening with everything it does to the page (lists, stage, the snapshot of the plot it
          // replaces among the earlier versions), for information.
          // The layout of what it rendered is part of it, and is done before the next timing starts.
          _store.del('quorvel_history');
          let ms = await time(() => { _openSessionText(f.backup); void document.body.offsetHeight; });
          if (r >= 2) out[n].applyBackup.push(ms);
          await settle();
          ms = await time(async () => { await _openSharedView(f.link); void document.body.offsetHeight; });
          if (r >= 2) out[n].applyLink.push(ms);
          _leaveView();
          await settle();
        }
      }
      const med = {};
      for (const n of sizes) {
        med[n] = {};
        for (const k of Object.keys(out[n])) med[n][k] = least(out[n][k]);
        med[n].bytes = { backup: files[n].backup.length, page: files[n].page.length, link: files[n].link.length, script: appText.length };
      }
      return med;
    }, { sizes: SIZES, rounds: ROUNDS });
  } finally {
    await close();
  }

  const [small, large] = SIZES.map(n => result[n]);
  const f = x => x.toFixed(1).padStart(7);
  const mb = x => (x / 1e6).toFixed(2) + ' MB';
  console.log(`session files, fastest of ${ROUNDS} rounds (ms); at 5000: backup ${mb(large.bytes.backup)}, page file ${mb(large.bytes.page)} ` +
    `(script ${mb(large.bytes.script)}), link ${(large.bytes.link / 1e6).toFixed(2)} M characters`);
  console.log('                        500 mics  5000 mics   × floor @5000   5000/500');
  const row = (label, k, floor) => console.log(`${label.padEnd(23)}${f(small[k])}   ${f(large[k])}   ${
    floor ? (large[k] / large[floor]).toFixed(2).padStart(11) + '   ' : '              '}${(large[k] / small[k]).toFixed(2).padStart(8)}`);
  row('floor: backup', 'floorSaveBackup');
  row('save backup', 'saveBackup', 'floorSaveBackup');
  row('floor: page file', 'floorSavePage');
  row('save page file', 'savePage', 'floorSavePage');
  row('floor: parse backup', 'floorOpenBackup');
  row('open backup', 'openBackup', 'floorOpenBackup');
  row('floor: parse session', 'floorOpenPage');
  row('open page file', 'openPage', 'floorOpenPage');
  row('floor: inflate link', 'floorLink');
  row('open view link', 'openLink', 'floorLink');
  row('open + apply (info)', 'applyBackup', 'floorOpenBackup');
  row('link + apply (info)', 'applyLink', 'floorLink');
})().catch(e => { console.error(e); process.exit(1); });
