// Opens the built page (www/index.html, or index.html of the folder QUORVEL_WWW names) in
// headless Chromium for a benchmark, with every outside address refused. Resolves to
// { browser, page } once start-up has run.
'use strict';
const path = require('path');
const { chromium } = require(path.resolve(__dirname, '../node_modules/playwright-core'));

// extraArgs: more Chromium switches (e.g. '--js-flags=--expose-gc' to collect garbage between runs).
async function openApp(extraArgs = []) {
  const www = path.resolve(process.env.QUORVEL_WWW || path.join(__dirname, '../www'));
  const browser = await chromium.launch({ executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', ...extraArgs] });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.route(url => !url.href.startsWith('file:'), r => r.abort());
  await page.goto('file://' + path.join(www, 'index.html'));
  await page.waitForFunction(() => window._initApp && window._initApp.done === true, null, { timeout: 20000 }).catch(() => {});
  return { browser, page };
}

module.exports = { openApp };
