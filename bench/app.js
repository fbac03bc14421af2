// Opens the built page (www/index.html, or index.html of the folder QUORVEL_WWW names) in
// headless Chromium for a benchmark, with every outside address refused. Resolves to
// { browser, page, close } once start-up has run.
'use strict';
const fs = require('fs');
const path = require('path');
const { chromium } = require(path.resolve(__dirname, '../node_modules/playwright-core'));
const { startStaticServer } = require('../tools/static-server');

// extraArgs: more Chromium switches (e.g. '--js-flags=--expose-gc' to collect garbage between runs).
// served: serve www/ on a loopback port instead of opening the file (workers need an origin);
// then `close()` also stops the server.
async function openApp(extraArgs = [], { served = false } = {}) {
  const browser = await chromium.launch({ executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', ...extraArgs] });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const www = path.resolve(process.env.QUORVEL_WWW || path.join(__dirname, '../www'));
  let server = null, base = 'file://' + www + '/';
  if (served) {
    server = await startStaticServer(www);
    base = 'http://127.0.0.1:' + server.address().port + '/';
  }
  await page.route(url => !url.href.startsWith(base), r => r.abort());
  await page.goto(base + 'index.html');
  await page.waitForFunction(() => window._initApp && window._initApp.done === true, null, { timeout: 20000 }).catch(() => {});
  const close = async () => { await browser.close(); if (server) await new Promise(r => server.close(r)); };
  return { browser, page, close };
}

// The floor of the page's start: the built page's markup and style sheet with its scripts taken out
// (and the early fetch of its script). `base`, an address of the build's folder, is set for a copy
// kept elsewhere, so that its style sheets and fonts are the build's own.
function scriptlessMarkup(www, base = null) {
  let html = fs.readFileSync(path.join(www, 'index.html'), 'utf8').replace(/<script\b[^>]*>[\s\S]*?<\/script>/gi, '')
    .replace(/<link\b[^>]*\bas="script"[^>]*>/gi, '');
  if (base) html = html.replace(/<head\b[^>]*>/i, m => `${m}<base href="${base}">`);
  return html;
}

module.exports = { openApp, scriptlessMarkup };
