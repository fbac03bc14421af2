// The web edition offline: the service worker installs on a loopback address, serves the page
// with the network cut, and a new build brings one update notice. Also the network notices and
// the build check against the caches.
'use strict';
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { setup } = require('./harness');

// A copy of the built page that the tests may change (a new build of the worker and the page).
const WWW = process.env.QUORVEL_WWW || path.resolve(__dirname, '../../www');
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-sw-'));
fs.cpSync(WWW, root, { recursive: true });
after(() => fs.rmSync(root, { recursive: true, force: true }));
const { openPage } = setup({ root });

const BUILD = /content="(desktop-[0-9a-f]{7})"/.exec(fs.readFileSync(path.join(root, 'index.html'), 'utf8'))[1];

function rebuild(from, to) {
  for (const f of ['sw.js', 'index.html', 'mic-plot.html']) {
    const p = path.join(root, f);
    fs.writeFileSync(p, fs.readFileSync(p, 'utf8').split(from).join(to));
  }
}

async function recordToasts(page) {
  await page.evaluate(() => {
    window.__toasts = [];
    const show = toast;
    window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push(String(m)); return show(m, k, ms, a); };
  });
}
const controlled = page => page.waitForFunction(() => navigator.serviceWorker.controller !== null);

test('the worker installs quietly, names its cache after the build and serves the page offline', async () => {
  const page = await openPage({ serviceWorkers: true });
  await recordToasts(page);
  await controlled(page);
  assert.deepEqual(await page.evaluate(() => caches.keys()), ['quorvel-' + BUILD]);
  assert.deepEqual(await page.evaluate(() => window.__toasts), [], 'a first installation is no update');
  assert.equal(await page.evaluate(() => _swCheckBuild()), false);

  await page.context().setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.equal(await page.evaluate(() => document.querySelector('meta[name="quorvel-build"]').content), BUILD);
  assert.ok(await page.evaluate(() => mics.length > 0), 'the editor runs');
  await page.context().setOffline(false);
});

// The installed app opens at the manifest's start address, or at one of its shortcuts: each is the
// app, from the server on a first visit and from the worker's cache offline; every file the
// manifest names is there.
test('the manifest\'s start address and shortcuts open the app online and offline, and every file it names is there', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'manifest.webmanifest'), 'utf8'));
  const named = [...manifest.icons, ...(manifest.screenshots || [])].map(i => i.src);
  const starts = [[manifest.start_url, null], ...manifest.shortcuts.map(s => [s.url, { '#ai': 'photoModal', '#templates': 'templatesModal' }[new URL(s.url, 'http://x/').hash]])];
  assert.equal(starts.length, 3);
  const opens = async (page, label) => {
    const from = new URL('manifest.webmanifest', page.url());
    for (const [address, dialog] of starts) {
      await page.goto('about:blank');
      const res = await page.goto(new URL(address, from).href);
      assert.equal(res.status(), 200, `${label}: ${address}`);
      await page.waitForFunction(() => window._initApp && window._initApp.done === true);
      // The dialog opens a moment after the page has started; a document without it yet waits on.
      if (dialog) await page.waitForFunction(id => !!document.getElementById(id) && document.getElementById(id).classList.contains('active'), dialog);
    }
  };
  const first = await openPage();
  assert.deepEqual(await first.evaluate(files => Promise.all(files.map(f => fetch(f).then(r => r.status))), named), named.map(() => 200), named.join(' '));
  await opens(first, 'from the server');

  const page = await openPage({ serviceWorkers: true });
  await controlled(page);
  await page.context().setOffline(true);
  try {
    await opens(page, 'offline');
  } finally {
    await page.context().setOffline(false);
  }
});

test('a new build installs beside the old one and is announced once', async () => {
  const NEXT = 'desktop-fffffff';
  const page = await openPage({ serviceWorkers: true });
  await controlled(page);
  await recordToasts(page);
  rebuild(BUILD, NEXT);
  try {
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => r.update()));
    await page.waitForFunction(() => window.__toasts.length > 0);
    // The new worker takes over and removes the older cache.
    // Each poll reads the cache names anew and looks at the last answer (the wait does not
    // await a promise).
    await page.waitForFunction(n => {
      caches.keys().then(k => { window.__cacheNames = k.join(); });
      return window.__cacheNames === 'quorvel-' + n;
    }, NEXT);
    assert.deepEqual(await page.evaluate(() => window.__toasts),
      ['A newer Quorvel is ready — reload to update (your session is autosaved).']);
    assert.equal(await page.evaluate(() => _swCheckBuild()), true, 'this page is the older build');
    assert.equal(await page.evaluate(() => window.__toasts.length), 1, 'told once per page life');
    await page.reload();
    await page.waitForFunction(() => window._initApp && window._initApp.done === true);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="quorvel-build"]').content), NEXT);
  } finally {
    rebuild(NEXT, BUILD);
  }
});

test('the build check reads the caches: another build is outdated, no cache is not', async () => {
  const page = await openPage();
  const out = await page.evaluate(async build => {
    const r = [await _swCheckBuild()];
    await caches.open('quorvel-desktop-0000001');
    r.push(await _swCheckBuild());
    await caches.open('quorvel-' + build);
    r.push(await _swCheckBuild());
    return r;
  }, BUILD);
  assert.deepEqual(out, [false, true, false]);
});

test('no worker inside the host or on a plain-http host name; loopback names and https may have one', async () => {
  const page = await openPage({ serviceWorkers: true, init: 'window.__QUORVEL__ = { dialog: {}, fs: {} };' });
  assert.deepEqual(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then(r => r.length)), 0);
  const allowed = await page.evaluate(() => [
    ['https:', 'quorvel.app'], ['http:', 'localhost'], ['http:', '127.0.0.1'], ['http:', '[::1]'],
    ['http:', 'quorvel.app'], ['http:', 'localhost.example'], ['file:', ''],
  ].map(([protocol, hostname]) => _swAllowedHere({ protocol, hostname })));
  assert.deepEqual(allowed, [true, true, true, true, false, false, false]);
});

test('going offline and back is told; the import dialog\'s note follows outside demo mode', async () => {
  const page = await openPage();
  await recordToasts(page);
  await page.evaluate(() => { localStorage.setItem('quorvel_ai_mode', 'key'); openPhotoModal('mics'); });
  const note = () => page.evaluate(() => aiOfflineNote.hidden);
  await page.context().setOffline(true);
  await page.waitForFunction(() => window.__toasts.length === 1);
  assert.equal(await note(), false);
  await page.evaluate(() => { localStorage.setItem('quorvel_ai_mode', 'demo'); syncOfflineNote(); });
  assert.equal(await note(), true, 'demo mode needs no network');
  await page.evaluate(() => localStorage.setItem('quorvel_ai_mode', 'key'));
  await page.context().setOffline(false);
  await page.waitForFunction(() => window.__toasts.length === 2);
  assert.equal(await note(), true);
  assert.deepEqual(await page.evaluate(() => window.__toasts), [
    'You’re offline. Quorvel keeps working and saving on this device; only AI Import needs a connection.', 'Back online']);
});
