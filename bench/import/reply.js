#!/usr/bin/env node
// A model reply that names far more microphones than a plan may hold, through the photo analysis
// to its review shown: one batch's observations of 100,000 microphones (mapped directly) and a
// final list of 100,000 (after a synthesis), the service's part stood in for by the reply's text
// handed to the analysis as it arrives. Each beside the floor of JSON.parse of the same text, in
// the same page, taking turns round by round. Goals: each reply answered (cut and told) within a
// second, and within 3 × its floor. Times are medians of the rounds; a ratio is the median of the
// rounds' own ratios.
//
//   tools/build-www --expose && node bench/import/reply.js [rounds] [microphones]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 5;
const MICS = Number(process.argv[3]) || 100000;

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp(['--js-flags=--expose-gc']);
  page.on('crash', () => console.error('the page crashed'));
  const sizes = await page.evaluate(n => {
    const obs = Array.from({ length: n }, (_, i) => ({ name: 'Vln ' + (i + 1), type: 'spot', side: 'left', section: 'violins_1',
      x_estimate_ft: (i % 60) - 30, z_estimate_ft: i % 40, height_ft: 'tall', confidence: 'high', visual_notes: 'a short boom over the desk' }));
    const fin = Array.from({ length: n }, (_, i) => ({ ch: i + 1, name: 'Vln ' + (i + 1), stand: 'Short Boom', height: 'tall',
      x: (i % 60) - 30, z: i % 40, reasoning: 'seen in two frames', notes: 'desk ' + (i + 1) }));
    window.__benchReplies = {
      direct: JSON.stringify({ description: 'a stage', confidence: 'high', mics: obs }),
      final: JSON.stringify({ description: 'a stage', confidence: 'high', mics: fin }),
    };
    openPhotoModal('mics');
    return Object.fromEntries(Object.entries(window.__benchReplies).map(([k, t]) => [k, t.length]));
  }, MICS);
  // The analysis of one photo (direct) or of two batches' photos (final), every request answered
  // by the text.
  const analysis = which => page.evaluate(async w => {
    if (window.gc) window.gc();
    const text = window.__benchReplies[w];
    const frames = n => Array.from({ length: n }, (_, i) => ({ base64: 'F' + i, mimeType: 'image/jpeg', thumb: 'data:,', label: 'p #' + i }));
    mediaItems.length = 0;
    mediaItems.push({ id: ++_itemIdCounter, name: 'p.jpg', type: 'image', frames: frames(w === 'direct' ? 1 : 4), videoURL: null, videoEl: null });
    // The batches' replies name none, the final list them all; no wait between the requests.
    window.askModel = async (blocks, sys, opts) => (w === 'direct' || (opts && opts.schema === SCHEMA_MIC_FINAL) ? text : '{"mics":[]}');
    window._sleep = async () => {};
    const t0 = performance.now();
    await analyseForMics();
    document.getElementById('aiResults-mics').getBoundingClientRect();
    return /^Found/.test(document.getElementById('aiStatusText-mics').textContent) ? performance.now() - t0 : NaN;
  }, which);
  const floor = which => page.evaluate(w => {
    if (window.gc) window.gc();
    const t0 = performance.now();
    const v = JSON.parse(window.__benchReplies[w]);
    return v.mics.length ? performance.now() - t0 : NaN;
  }, which);

  const kinds = ['direct', 'final'];
  const f = {}, a = {}, said = {};
  for (const k of kinds) { f[k] = []; a[k] = []; await floor(k); await analysis(k); }
  for (let r = 0; r < ROUNDS; r++) for (const k of kinds) { f[k].push(await floor(k)); a[k].push(await analysis(k)); }
  for (const k of kinds) {
    await analysis(k);
    said[k] = await page.evaluate(() => [detectedMics.length, document.querySelectorAll('#aiResults-mics .ai-mic-row').length,
      document.getElementById('aiStatusText-mics').textContent]);
  }
  await browser.close();
  for (const k of kinds) {
    console.log(`${k} (${MICS} microphones, ${(sizes[k] / 1048576).toFixed(1)} MB): the analysis ${median(a[k]).toFixed(0)} ms, `
      + `floor ${median(f[k]).toFixed(0)} ms; kept ${said[k][0]}, ${said[k][1]} rows shown, "${said[k][2]}"`);
  }
  const goals = new Goals();
  for (const k of kinds) goals.check(`the ${k} reply answered`, median(a[k]), 1000, { unit: ' ms', digits: 0 });
  for (const k of kinds) goals.check(`the ${k} reply, × its floor`, median(a[k].map((v, r) => v / f[k][r])), 3);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
