#!/usr/bin/env node
// Re-render cost of the Mic List and the Input List table (with its delay row) after an edit of
// one microphone, for 500 and for 5000 microphones, measured side by side in one browser.
// Goals: a re-render of either list at 5000 microphones within 100 ms, and ten times the
// microphones at most twelve times the cost.
//
//   tools/build-www && node bench/mics/render.js [rounds]
'use strict';
const { openApp } = require('../app');

const ROUNDS = Number(process.argv[2]) || 15;
const SIZES = [500, 5000];

(async () => {
  const { browser, page } = await openApp();

  const result = await page.evaluate(({ sizes, rounds }) => {
    // A plausible session: a tree, outriggers, then spots with every field filled.
    const make = n => Array.from({ length: n }, (_, i) => ({
      id: 'm' + i, ch: (i % 7 === 6) ? '' : i + 1,
      name: i < 3 ? ['Tree L', 'Tree C', 'Tree R'][i] : (i % 2 ? 'Vln spot ' + i + ' L' : 'Spot ' + i),
      model: 'Schoeps MK4', stand: i % 3 ? 'Short Boom' : 'Suspended / Flown', preamp: 'Neve 1073',
      gain: 30 + (i % 20), height: 6 + (i % 9), x: (i % 60) - 30, z: (i * 7) % 80 - 30,
      notes: i % 5 ? '' : 'note ' + i, color: '#c8a96e',
    }));
    const sets = {};
    for (const n of sizes) sets[n] = make(n);
    // Script time (building the markup) and the layout the browser then does for it.
    // Each timed render follows a render of the same list and an edit of one microphone in the
    // middle of it, as a re-render after an edit in the form does.
    let edits = 0;
    const time = (n, fn) => {
      mics = sets[n];
      fn(); document.body.offsetHeight;
      const m = mics[mics.length >> 1];
      m.name = 'Edited ' + (++edits);
      m.gain = 20 + (edits % 30);
      const t0 = performance.now(); fn();
      const t1 = performance.now(); document.body.offsetHeight;
      return [t1 - t0, performance.now() - t1];
    };
    switchTab('export');   // both panes laid out the way the user sees them in turn
    const t = {};
    for (const n of sizes) t[n] = { list: [], table: [], tableScript: [], tableLayout: [] };
    for (let r = 0; r < rounds + 2; r++) {
      for (const n of sizes) {            // interleaved, so that noise hits both sizes alike
        const l = time(n, renderMicList);
        const tb = time(n, renderInputTable);
        if (r >= 2) {                     // two warm-up rounds
          t[n].list.push(l[0] + l[1]); t[n].table.push(tb[0] + tb[1]);
          t[n].tableScript.push(tb[0]); t[n].tableLayout.push(tb[1]);
        }
      }
    }
    const med = a => { const s = a.slice().sort((x, y) => x - y); return s[s.length >> 1]; };
    const out = {};
    for (const n of sizes) {
      out[n] = { list: med(t[n].list), table: med(t[n].table), tableScript: med(t[n].tableScript), tableLayout: med(t[n].tableLayout) };
    }
    return out;
  }, { sizes: SIZES, rounds: ROUNDS });

  const [a, b] = SIZES;
  const row = (what, x, y) => console.log(`${what.padEnd(16)} ${x.toFixed(2).padStart(9)} ms ${y.toFixed(2).padStart(10)} ms   ×${(y / x).toFixed(2)}`);
  console.log(`${'median of ' + ROUNDS}`.padEnd(16) + `${(a + ' mics').padStart(12)} ${(b + ' mics').padStart(13)}   ratio (goal ≤ 12)`);
  row('Mic List', result[a].list, result[b].list);
  row('Input List', result[a].table, result[b].table);
  row('  its script', result[a].tableScript, result[b].tableScript);
  row('  its layout', result[a].tableLayout, result[b].tableLayout);
  row('both', result[a].list + result[a].table, result[b].list + result[b].table);
  await browser.close();
})();
