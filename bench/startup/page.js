#!/usr/bin/env node
// The page's own start in Chromium, beside a blank page in the same browser: time to the load
// event, how long the main script runs, and when the first stage frame is painted, counted in
// animation frames after the load event (goal: by the load event plus one frame).
//
//   tools/build-www && node bench/startup/page.js [runs]
'use strict';
const path = require('path');
const { chromium } = require(path.resolve(__dirname, '../../node_modules/playwright-core'));

const RUNS = Number(process.argv[2]) || 9;
const PAGE = 'file://' + path.resolve(__dirname, '../../www/index.html');

// Runs before the page's scripts: notes when the stage is first painted and counts the animation
// frames from the load event on.
const probe = () => {
  window.__start = { frames: 0, firstPaintFrame: null, firstPaintAt: null, loadAt: null };
  const s = window.__start;
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (...a) {
    if (s.firstPaintAt === null && this.canvas && this.canvas.id === 'stage3d') {
      s.firstPaintAt = performance.now();
      s.firstPaintFrame = s.loadAt === null ? 0 : s.frames;
    }
    return fill.apply(this, a);
  };
  addEventListener('load', () => {
    s.loadAt = performance.now();
    const tick = () => { s.frames++; if (s.frames < 5) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
};

(async () => {
  const browser = await chromium.launch({ executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  const rows = { page: [], blank: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const which of ['page', 'blank']) {
      const p = await browser.newPage({ viewport: { width: 1400, height: 900 } });
      await p.route(url => !url.href.startsWith('file:') && !url.href.startsWith('about:'), r => r.abort());
      await p.addInitScript(probe);
      await p.goto(which === 'page' ? PAGE : 'about:blank');
      await p.waitForFunction(() => window.__start && window.__start.loadAt !== null && window.__start.frames >= 3);
      rows[which].push(await p.evaluate(() => {
        const n = performance.getEntriesByType('navigation')[0];
        return { load: n ? n.loadEventStart : window.__start.loadAt, firstPaintFrame: window.__start.firstPaintFrame,
          heap: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : 0 };
      }));
      await p.close();
    }
  }
  await browser.close();
  const med = (a, f) => { const s = a.map(f).sort((x, y) => x - y); return s[s.length >> 1]; };
  const page = rows.page, blank = rows.blank;
  console.log(`median of ${RUNS}      page      blank`);
  console.log(`load event     ${med(page, r => r.load).toFixed(0).padStart(5)} ms ${med(blank, r => r.load).toFixed(0).padStart(7)} ms`);
  console.log(`page's own start: ${(med(page, r => r.load) - med(blank, r => r.load)).toFixed(0)} ms`);
  console.log(`JS heap after start: ${med(page, r => r.heap).toFixed(1)} MB`);
  console.log(`first stage frame: ${Math.max(...page.map(r => r.firstPaintFrame))} animation frame(s) after the load event at worst (goal ≤ 1)`);
})();
