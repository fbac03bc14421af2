#!/usr/bin/env node
// Drawings through the import, as a dropped file reaches it: each hostile drawing of the tests
// (tests/model/pictures.mjs: copies, patterns nested through style sheets, escapes and custom
// properties, filters, a drawing of 20,000²) refused, and drawings as drawing programs write them
// (classes and gradients, a hatch, blurs, 4,000 × 3,000) read, beside the floor of a plain drawing
// 255 groups deep read the same way in the same page; and the most the check itself may cost, on
// drawings of nearly 1 MB: 20,000 shapes each styled, and a style sheet of 4,000 rules. Goals: a
// hostile drawing within 5 × the floor, an honest or a largest one (decoded and drawn by the
// engine too, when taken) within 40 ×; each told in milliseconds, the slowest under a second.
// Times are medians of the rounds; a ratio is the median of the rounds' own ratios.
//
//   tools/build-www --expose && node bench/import/drawings.js [rounds]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 5;

(async () => {
  const load = loadWatch();
  const { hostilePictures, honestDrawings } = await import('../../tests/model/pictures.mjs');
  const plain = '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">' + '<g>'.repeat(255) +
    '<rect width="100" height="100" fill="#369"/>' + '</g>'.repeat(255) + '</svg>';
  const head = '<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">';
  const styled = head + '<linearGradient id="g"/>' + '<rect style="fill:url(#g);stroke:var(--s,red)"/>'.repeat(19000) + '</svg>';
  const sheet = head + '<style>' + Array.from({ length: 4000 }, (_, i) => '.c' + i + ' rect, g#k' + i + ' { fill: url(#g); stroke: blue }').join('\n') +
    '</style><linearGradient id="g"/><g>' + Array.from({ length: 5000 }, (_, i) => '<rect class="c' + i + '"/>').join('') + '</g></svg>';
  const largest = [['styled-20000.svg', styled], ['sheet-4000.svg', sheet]].map(([name, text]) => [name, 'largest', Array.from(Buffer.from(text))]);
  const files = [['plain.svg', 'floor', Array.from(Buffer.from(plain))]]
    .concat(hostilePictures().filter(p => p[1] === 'image/svg+xml').map(([name, , bytes]) => [name, 'hostile', Array.from(bytes)]))
    .concat(honestDrawings().map(([name, , bytes]) => [name, 'honest', Array.from(bytes)]), largest);
  const { browser, page } = await openApp();
  await page.evaluate(list => { window.__benchDrawings = list.map(([name, , b]) => new File([new Uint8Array(b)], name, { type: 'image/svg+xml' })); }, files);
  // One drawing read as the import reads it: judged, then decoded and encoded when it is taken.
  const read = i => page.evaluate(async k => {
    const t0 = performance.now();
    let taken = true;
    try { await _imageFileForApi(window.__benchDrawings[k]); } catch (e) {
      if (!(e instanceof PictureRefused)) throw e;
      taken = false;
    }
    return { ms: performance.now() - t0, taken };
  }, i);

  const times = files.map(() => []);
  const taken = [];
  for (let i = 0; i < files.length; i++) taken.push((await read(i)).taken);
  for (let r = 0; r < ROUNDS; r++) for (let i = 0; i < files.length; i++) times[i].push((await read(i)).ms);
  await browser.close();

  const goals = new Goals();
  const floor = times[0];
  console.log(`the floor, ${files[0][0]}: ${median(floor).toFixed(1)} ms`);
  let slowest = 0;
  const wrong = [];
  for (let i = 1; i < files.length; i++) {
    const [name, kind] = files[i];
    const ms = median(times[i]);
    slowest = Math.max(slowest, ms);
    console.log(`${name} (${kind}, ${taken[i] ? 'taken' : 'refused'}): ${ms.toFixed(1)} ms`);
    goals.check(`${name}, ${taken[i] ? 'taken' : 'refused'}, × the floor`, median(times[i].map((v, r) => v / floor[r])), kind === 'hostile' ? 5 : 40);
    if (kind !== 'largest' && (kind === 'hostile') === taken[i]) wrong.push(name);
  }
  if (wrong.length) console.log('judged otherwise than the tests expect: ' + wrong.join(', '));
  goals.check('drawings judged otherwise than the tests expect', wrong.length, 0, { unit: '', digits: 0 });
  goals.check('the slowest drawing', slowest, 1000, { unit: ' ms', digits: 0 });
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
