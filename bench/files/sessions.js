#!/usr/bin/env node
// Saving and opening the two session files and a view link at the largest size the files allow
// and at a tenth of the microphones, on the benches' realistic plan (bench/plans.mjs: 2000
// players in a hall with its acoustics, mains and spots with notes of 300–900 characters, 60
// gobos), side by side in one browser, each beside the floor of the same payload: the least
// plain script (nothing of Quorvel's) that makes or reads the same bytes, from values made before
// the timing starts:
//   data backup save   JSON.stringify of the file's record (indented, as the file is) + a Blob of it
//   page file save     JSON.stringify of the record, and of that text as the string literal the
//                      file carries it in + a Blob of it between the bytes of the page around it
//   backup open        JSON.parse of the file
//   page file open     the declaration found by indexOf + JSON.parse of its literal and of the text
//   view link open     base64url decoding + the browser's own inflating + JSON.parse
// Quorvel's figures are what the user's save or open does short of handing over or applying:
// making the record and the file, or reading and sanitising it (readLiveSessionRecord). The page is
// served over HTTP on a loopback port, as it is used: the page file takes the page's script from
// there. Each save is awaited, and the page file is checked to be one (its script inline, its
// session readable) and the floors' bytes the files' before anything is timed.
// Goals: at 5000 microphones the page file save within 1.5 × its floor and its open within 2 ×;
// 10 × the microphones within 12 × the cost of each save and open. Opening with everything it
// does to the page (lists, stage, the earlier version of the plot it replaces) is shown for
// information. Figures are medians of the rounds; a multiple of a floor is the median of the
// rounds' own multiples, so that both halves of each met the same load.
//
//   tools/build-www --expose && node bench/files/sessions.js [rounds]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 9;
const SIZES = [500, 5000];
const SAVE_GOAL = 1.5;
const OPEN_GOAL = 2;
const GROWTH_GOAL = 12;

(async () => {
  const { benchPlan } = await import('../plans.mjs');
  const plans = Object.fromEntries(SIZES.map(n => [n, benchPlan({ mics: n, players: 2000, gobos: 60, room: true, name: 'Bench ' + n })]));
  const load = loadWatch();
  const { page, close } = await openApp(['--js-flags=--expose-gc'], { served: true });
  let result;
  try {
    result = await page.evaluate(async ({ sizes, rounds, plans }) => {
      // Whatever opening or applying left to run (the stage's frame, lists, the autosave) runs
      // before the next timing starts: an awaited operation would otherwise pay for it.
      const settle = async () => {
        flushAutosave();
        for (let i = 0; i < 2; i++) await new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
      };
      const apply = async n => { applySessionData(JSON.parse(plans[n])); await settle(); };
      // Hand-offs and storage writes are left out: the work timed is making and reading the files.
      let handed = null;
      downloadBlob = (blob) => { handed = blob; return Promise.resolve('saved'); };
      const take = () => { const b = handed; handed = null; if (!b) throw new Error('no file was handed over'); return b; };
      // Garbage of the run before is collected first, so that each run pays only for its own.
      const time = async fn => { if (window.gc) window.gc(); const t0 = performance.now(); await fn(); return performance.now() - t0; };
      const appText = await (await fetch('app.js')).text();
      const check = (ok, what) => { if (!ok) throw new Error(what); };
      // The text a page file's declaration starts with (a constant of the page's).
      const HEAD = EMBED_HEAD;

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
      // The page file's declaration found as plain script finds it: its head, then the end of the
      // string literal after it.
      const literalOf = text => {
        const at = text.indexOf(HEAD);
        return text.slice(at + HEAD.length, text.indexOf('";', at) + 1);
      };
      const floorDecl = record => HEAD + JSON.stringify(JSON.stringify(record)).replace(/</g, '\\u003c') + ';';

      const files = {};
      for (const n of sizes) {
        await apply(n);
        saveSession();
        const backupBlob = take();
        const backup = await backupBlob.text();
        const saved = await saveSessionHtml();
        if (saved !== 'saved') throw new Error('the page file was not saved: ' + document.getElementById('toast-container').textContent);
        const pageBlob = take();
        const pageText = await pageBlob.text();
        // A page file: the script inline, not loaded from beside it, and the session readable.
        check(pageText.includes(appText), 'the page file does not carry the page’s script');
        check(!/<script[^>]*\ssrc="app\.js"/.test(pageText), 'the page file still loads app.js');
        const carried = parseSessionText(pageText);
        check(carried.mics && carried.mics.length === n, 'the page file does not carry the session');
        // The floors' values, and their bytes the files' own.
        const backupRecord = JSON.parse(backup);
        check(JSON.stringify(backupRecord, null, 2) === backup, 'the backup is not its record indented');
        const d = findEmbedDecl(pageText);
        check(literalOf(pageText) === d.body, 'the floor does not find the page file\'s session');
        check(floorDecl(carried) === pageText.slice(d.start, d.end), 'the floor does not write the page file\'s declaration');
        const enc = new TextEncoder();
        const around = [enc.encode(pageText.slice(0, d.start)), enc.encode(pageText.slice(d.end))];
        check(new Blob([around[0], floorDecl(carried), around[1]]).size === pageBlob.size, 'the floor\'s page file is not the page file\'s size');
        // A view link that its reader refuses as too large (long notes at the largest size) is
        // left out of the timing.
        let link = await packSession(viewPayload());
        let read = null;
        try { read = await unpackSession(link); } catch (e) { if (!/too large/.test(e.message)) throw e; link = null; }
        if (link) check(JSON.stringify(JSON.parse(await inflate(unb64(link.slice(1))))) === JSON.stringify(read), 'the floor reads another link');
        files[n] = { backup, backupRecord, page: pageText, pageRecord: carried, around, link, pageBytes: pageBlob.size };
      }
      const keys = ['floorSaveBackup', 'saveBackup', 'floorSavePage', 'savePage', 'floorOpenBackup', 'openBackup',
        'floorOpenPage', 'openPage', 'floorLink', 'openLink'];
      const out = {};
      for (const n of sizes) {
        out[n] = { applyBackup: [], applyLink: [] };
        for (const k of keys) out[n][k] = [];
      }
      for (let r = 0; r < rounds + 2; r++) {
        for (const n of sizes) {               // interleaved, so that noise hits both sizes alike
          await apply(n);
          const f = files[n];
          const ops = {
            floorSaveBackup: () => new Blob([JSON.stringify(f.backupRecord, null, 2)], { type: 'application/json' }),
            saveBackup: () => { saveSession(); take(); },
            floorSavePage: () => new Blob([f.around[0], floorDecl(f.pageRecord), f.around[1]], { type: 'text/html' }),
            savePage: async () => { await saveSessionHtml(); take(); },
            floorOpenBackup: () => JSON.parse(f.backup),
            openBackup: () => readLiveSessionRecord(parseSessionText(f.backup)),
            floorOpenPage: () => JSON.parse(JSON.parse(literalOf(f.page))),
            openPage: () => readLiveSessionRecord(parseSessionText(f.page)),
            floorLink: async () => JSON.parse(await inflate(unb64(f.link.slice(1)))),
            openLink: async () => readLiveSessionRecord(await unpackSession(f.link)),
          };
          // The order turns each round, so that garbage left by one operation is not always
          // collected during the same next one.
          for (let j = 0; j < keys.length; j++) {
            const k = keys[(j + r) % keys.length];
            if (!f.link && /Link$/.test(k)) continue;
            const ms = await time(ops[k]);
            if (r >= 2) out[n][k].push(ms);
          }
          // Opening with everything it does to the page (lists, stage, the snapshot of the plot it
          // replaces among the earlier versions), for information.
          // The layout of what it rendered is part of it, and is done before the next timing starts.
          deviceStore.del('quorvel_history');
          let ms = await time(() => { _openSessionText(f.backup); void document.body.offsetHeight; });
          if (r >= 2) out[n].applyBackup.push(ms);
          await settle();
          if (!f.link) continue;
          ms = await time(async () => { await _openSharedView(f.link); void document.body.offsetHeight; });
          if (r >= 2) out[n].applyLink.push(ms);
          leaveView();
          await settle();
        }
      }
      const bytes = {};
      for (const n of sizes) bytes[n] = { backup: files[n].backup.length, page: files[n].pageBytes, link: files[n].link ? files[n].link.length : NaN, script: appText.length };
      return { times: out, bytes };
    }, { sizes: SIZES, rounds: ROUNDS, plans: Object.fromEntries(SIZES.map(n => [n, JSON.stringify(plans[n])])) });
  } finally {
    await close();
  }

  const [a, b] = SIZES;
  const t = result.times;
  const mid = n => k => median(t[n][k]);
  // A figure over its floor, round by round.
  const over = (n, k, floor) => median(t[n][k].map((v, r) => v / t[n][floor][r]));
  const f = x => (Number.isFinite(x) ? x.toFixed(1) : '—').padStart(7);
  const mb = x => (x / 1e6).toFixed(2) + ' MB';
  const big = result.bytes[b];
  console.log(`session files, medians of ${ROUNDS} rounds (ms); at ${b}: backup ${mb(big.backup)}, page file ${mb(big.page)} ` +
    `(script ${mb(big.script)}), link ${Number.isFinite(big.link) ? (big.link / 1e6).toFixed(2) + ' M characters' : 'too large to open (left out)'}`);
  console.log(`                        ${a} mics  ${b} mics   × floor @${b}   ${b}/${a}`);
  const row = (label, k, floor) => console.log(`${label.padEnd(23)}${f(mid(a)(k))}   ${f(mid(b)(k))}   ${
    floor ? over(b, k, floor).toFixed(2).padStart(11) + '   ' : '              '}${(mid(b)(k) / mid(a)(k)).toFixed(2).padStart(8)}`);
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
  const goals = new Goals();
  goals.check(`page file save at ${b}, × its floor`, over(b, 'savePage', 'floorSavePage'), SAVE_GOAL);
  goals.check(`page file open at ${b}, × its floor`, over(b, 'openPage', 'floorOpenPage'), OPEN_GOAL);
  for (const [label, k] of [['page file save', 'savePage'], ['page file open', 'openPage'], ['backup save', 'saveBackup'], ['backup open', 'openBackup']]) {
    goals.check(`${label}, ${a} → ${b} mics`, mid(b)(k) / mid(a)(k), GROWTH_GOAL, { digits: 1 });
  }
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
