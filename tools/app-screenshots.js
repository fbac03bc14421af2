// The web app's screenshots, made from the built page itself: the page in outDir served on the
// loopback and shown by headless Chromium at a wide and a narrow window, each saved as a PNG in
// outDir/screenshots/ and named in outDir's manifest (the install dialogs of browsers show them).
// The page starts as it does for automation (the sample set-up, no welcome), reaching nothing
// beyond this machine.
'use strict';
const fs = require('fs');
const path = require('path');
const { startStaticServer } = require('./static-server');

const CHROMIUM = process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium-headless-shell';
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
// The sizes: a desktop window beside which the side panel stands, and a phone held upright.
const SHOTS = [
  { file: 'screenshots/wide.png', width: 1600, height: 1000, form: 'wide', label: 'The stage in 3D with the orchestra, the microphones and the mic list' },
  { file: 'screenshots/narrow.png', width: 390, height: 844, form: 'narrow', mobile: true, label: 'The stage and the mic list on a phone' },
];
const TIME_LIMIT = 120000;

/** Makes the screenshots of the page built in `outDir` and names them in its manifest. */
async function makeAppScreenshots(outDir) {
  if (!fs.existsSync(CHROMIUM)) {
    throw new Error('the web app\u2019s screenshots need Chromium at ' + CHROMIUM + ' (tools/setup installs it); --no-screenshots builds without them');
  }
  const { chromium } = require('playwright-core');
  const server = await startStaticServer(outDir, 0);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ARGS, timeout: TIME_LIMIT });
  try {
    fs.mkdirSync(path.join(outDir, 'screenshots'), { recursive: true });
    for (const s of SHOTS) {
      const context = await browser.newContext({ viewport: { width: s.width, height: s.height }, isMobile: !!s.mobile, hasTouch: !!s.mobile, serviceWorkers: 'block' });
      const page = await context.newPage();
      await page.goto('http://127.0.0.1:' + server.address().port + '/', { timeout: TIME_LIMIT });
      // Started: the sample set-up's microphones listed, and the stage drawn twice since.
      // (Run in the page, written as text: this file is Node's.)
      await page.waitForFunction("document.querySelectorAll('#micList .mic-card').length > 0", null, { timeout: TIME_LIMIT });
      await page.evaluate('new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))');
      await page.screenshot({ path: path.join(outDir, s.file) });
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  const file = path.join(outDir, 'manifest.webmanifest');
  const manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
  manifest.screenshots = SHOTS.map(s => ({ src: s.file, sizes: s.width + 'x' + s.height, type: 'image/png', form_factor: s.form, label: s.label }));
  fs.writeFileSync(file, JSON.stringify(manifest, null, 2) + '\n');
}

module.exports = { makeAppScreenshots, APP_SCREENSHOTS: SHOTS };
