#!/usr/bin/env node
// Intake of twenty 12-megapixel JPEG photos through the import dialog (the realistic plan of
// bench/plans.mjs on the page), against the floor of the
// same work done bare in the same browser: decode each photo and encode it as a JPEG of at most
// 1568 pixels, all twenty side by side. Goal: intake within 1.3 × the floor. Also reports what
// the library adds to the page's memory after intake (garbage collected), against the size of
// the prepared JPEG text and of the original photos: it should follow the former. Times are
// medians of the rounds; the ratio is the median of the rounds' own ratios.
//
//   tools/build-www --expose && node bench/import/intake.js [rounds]
'use strict';
const { openApp } = require('../app');
const { median, loadWatch, Goals } = require('../report');

const ROUNDS = Number(process.argv[2]) || 5;
const PHOTOS = 20;

(async () => {
  const load = loadWatch();
  const { browser, page } = await openApp();
  // The page holds the realistic plan (bench/plans.mjs: 500 microphones with notes over 2000
  // players in a hall, mains, pairs, 60 gobos), as opening its file puts it.
  const { benchPlan } = await import('../plans.mjs');
  await page.evaluate(plan => { applySessionData(plan); }, benchPlan());
  const cdp = await page.context().newCDPSession(page);
  const fs = require('fs');
  const bcdp = await browser.newBrowserCDPSession();
  // Proportional memory of the browser's renderer processes (the page's, in this benchmark) after
  // a garbage collection; Chromium keeps large strings outside the script heap, so the heap
  // figures alone would miss the library's pictures.
  const pagePss = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await new Promise(r => setTimeout(r, 300));
    const { processInfo } = await bcdp.send('SystemInfo.getProcessInfo');
    let kb = 0;
    for (const p of processInfo.filter(p => p.type === 'renderer')) {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    }
    const h = await cdp.send('Runtime.getHeapUsage');
    return { pss: kb * 1024, heap: h.usedSize + (h.backingStorageSize || 0) };
  };

  // Four distinct 4000 × 3000 photos with detail (noise over gradients), each used five times.
  const originalBytes = await page.evaluate(async n => {
    const blobs = [];
    for (let k = 0; k < 4; k++) {
      const c = document.createElement('canvas');
      c.width = 4000; c.height = 3000;
      const x = c.getContext('2d');
      const g = x.createLinearGradient(0, 0, 4000, 3000);
      g.addColorStop(0, ['#345', '#a63', '#263', '#622'][k]); g.addColorStop(1, '#eed');
      x.fillStyle = g; x.fillRect(0, 0, 4000, 3000);
      const img = x.getImageData(0, 0, 4000, 3000);
      for (let i = 0; i < img.data.length; i += 4) { const v = (Math.random() * 60) | 0; img.data[i] += v; img.data[i + 1] += v; img.data[i + 2] += v; }
      x.putImageData(img, 0, 0);
      blobs.push(await new Promise(r => c.toBlob(r, 'image/jpeg', 0.92)));
    }
    window.__benchBlobs = blobs;
    window.__benchFiles = () => Array.from({ length: n }, (_, i) => new File([blobs[i % 4]], 'photo' + i + '.jpg', { type: 'image/jpeg' }));
    return blobs.reduce((a, b) => a + b.size, 0) * n / 4;
  }, PHOTOS);

  const floor = () => page.evaluate(async () => {
    const files = window.__benchFiles();
    const t0 = performance.now();
    const out = await Promise.all(files.map(f => new Promise((resolve, reject) => {
      const url = URL.createObjectURL(f);
      const img = new Image();
      img.onload = () => {
        URL.revokeObjectURL(url);
        const s = Math.min(1, 1568 / Math.max(img.naturalWidth, img.naturalHeight));
        const c = document.createElement('canvas');
        c.width = Math.round(img.naturalWidth * s); c.height = Math.round(img.naturalHeight * s);
        c.getContext('2d').drawImage(img, 0, 0, c.width, c.height);
        resolve(c.toDataURL('image/jpeg', 0.9));
      };
      img.onerror = reject;
      img.src = url;
    })));
    const ms = performance.now() - t0;
    return out.length === files.length ? ms : NaN;
  });

  // With the dialog open the library draws every photo's thumbnail as it joins; closed, it does not.
  const intake = open => page.evaluate(async ([n, open]) => {
    if (open) openPhotoModal('mics'); else closePhotoModal();
    clearMedia();
    const t0 = performance.now();
    handleFileList(window.__benchFiles());
    await new Promise(resolve => {
      const check = () => (mediaItems.length === n ? resolve() : setTimeout(check, 2));
      check();
    });
    return performance.now() - t0;
  }, [PHOTOS, open]);

  const f = [], k = [], c = [];
  await floor(); await intake(true);      // warm-up
  for (let r = 0; r < ROUNDS; r++) { f.push(await floor()); k.push(await intake(true)); c.push(await intake(false)); }

  // Memory: the library as left by the last intake, against an empty library.
  const withLibrary = await pagePss();
  const prepared = await page.evaluate(() => mediaItems.reduce((a, m) => a + m.frames[0].base64.length, 0));
  await page.evaluate(() => clearMedia());
  const empty = await pagePss();

  const floorMs = median(f), intakeMs = median(k), closedMs = median(c);
  const openRatio = median(k.map((v, r) => v / f[r])), closedRatio = median(c.map((v, r) => v / f[r]));
  const mb = v => (v / 1048576).toFixed(1) + ' MB';
  console.log(`photos: ${PHOTOS} × 4000×3000 JPEG (${mb(originalBytes)} in all), rounds: ${ROUNDS}`);
  console.log(`floor (decode + 1568 px JPEG, side by side): median ${floorMs.toFixed(0)} ms`);
  console.log(`intake, dialog open (thumbnails drawn):       median ${intakeMs.toFixed(0)} ms`);
  console.log(`intake, dialog closed:                         median ${closedMs.toFixed(0)} ms`);
  console.log(`the library adds ${mb(withLibrary.heap - empty.heap)} to the script heap (strings included) and ${mb(withLibrary.pss - empty.pss)} to the page's memory; prepared JPEG text ${mb(prepared)}; originals ${mb(originalBytes)}`);
  await browser.close();
  const goals = new Goals();
  goals.check('intake with the dialog open, × the floor', openRatio, 1.3);
  goals.check('intake with the dialog closed, × the floor', closedRatio, 1.3);
  goals.verdict(load);
})().catch(e => { console.error(e); process.exit(1); });
