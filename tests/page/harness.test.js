// The harness itself: the tests of a file share one page, and each test must find it as a fresh
// context would give it, whatever the test before it left behind.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const os = require('node:os');
const { setup, TIME_LIMIT, throughPage } = require('./harness');

const harness = setup();
const { openPage, filePage, freshSession } = harness;

// What a test could see of earlier tests on the page.
const traces = page => page.evaluate(async () => {
  const dbs = (await indexedDB.databases()).map(d => d.name).sort();
  let routed;
  try { routed = await (await fetch('/leftover.txt')).text(); } catch (e) { routed = String(e); }
  return {
    local: Object.keys(localStorage).sort(), session: Object.keys(sessionStorage).sort(), dbs,
    caches: (await caches.keys()).sort(), cookie: document.cookie, online: navigator.onLine,
    history: history.length, initScript: window.__leftover === true, routed: routed === 'routed',
    confirmed: confirm('leftover listener?'), width: innerWidth, media: matchMedia('print').matches,
    shift: window.__shift,
  };
});
// Presses a key no part of the page answers, noting whether Shift was held.
async function pressKey(page) {
  await page.evaluate(() => document.addEventListener('keydown', e => { window.__shift = e.shiftKey; }, { once: true }));
  await page.keyboard.press('ScrollLock');
}

let first;
test('a test leaves storage, a database, routes, an init script, listeners and more behind', async () => {
  const page = first = await openPage();
  await page.context().route('**/leftover.txt', r => r.fulfill({ body: 'routed' }));
  await page.route('**/leftover.txt', r => r.fulfill({ body: 'routed' }));
  await page.addInitScript(() => { window.__leftover = true; });
  page.on('dialog', d => d.accept());
  await page.setViewportSize({ width: 700, height: 500 });
  await page.keyboard.down('Shift');
  await page.evaluate(async () => {
    localStorage.setItem('leftover', '1');
    sessionStorage.setItem('leftover', '1');
    document.cookie = 'leftover=1; max-age=3600';
    await (await caches.open('leftover')).put('/leftover', new Response('x'));
    await new Promise((resolve, reject) => {
      const req = indexedDB.open('leftover', 1);
      req.onupgradeneeded = () => req.result.createObjectStore('s').put('v', 'k');
      req.onsuccess = () => { req.result.close(); resolve(); };
      req.onerror = () => reject(req.error);
    });
    history.pushState(null, '', '#a');
    history.pushState(null, '', '#b');
    window.open('/index.html#popup');
  });
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  const thrown = page.waitForEvent('pageerror');
  await page.evaluate(() => { setTimeout(() => { throw new Error('leftover error'); }); });
  await thrown;
  await pressKey(page);
  const t = await traces(page);
  const left = ['local', 'session', 'dbs', 'caches'].filter(k => t[k].includes('leftover'));
  assert.deepEqual({ left, cookie: t.cookie.includes('leftover'), initScript: t.initScript, routed: t.routed, confirmed: t.confirmed,
    shift: t.shift, width: t.width, errors: page.errors.length, pages: page.context().pages().length },
  { left: ['local', 'session', 'dbs', 'caches'], cookie: true, initScript: true, routed: true, confirmed: true,
    shift: true, width: 700, errors: 1, pages: 2 });
  await page.context().setOffline(true);
});

test('the next test finds none of it: the shared page looks as a fresh context does', async () => {
  // Both clocks held, so that neither page's own autosave comes between the two looks.
  const page = await openPage({ clock: true });
  assert.equal(page, first, 'the page is shared');
  const fresh = await openPage({ clock: true });
  assert.notEqual(fresh.context(), page.context(), 'a second page of a test has a context of its own');
  await pressKey(page);
  await pressKey(fresh);
  const seen = await traces(page);
  assert.deepEqual(seen, await traces(fresh));
  assert.equal(seen.local.includes('leftover') || seen.session.includes('leftover') || seen.dbs.includes('leftover'), false);
  assert.deepEqual(page.errors, []);
  assert.equal(page.context().pages().length, 1, 'the popup is closed');
  assert.equal(seen.width, 1400);
});

let clocked;
test('a test that sets the clock keeps it stepped through a reload', async () => {
  clocked = await openPage({ clock: true });
  assert.equal(await clocked.evaluate(() => new Date().toISOString()), '2026-06-01T12:00:00.000Z');
  await clocked.clock.runFor(5000);
  await clocked.reload();
  assert.equal(await clocked.evaluate(() => new Date().toISOString()), '2026-06-01T12:00:05.000Z');
  const other = await openPage();
  assert.notEqual(other.context(), clocked.context());
  assert.ok(await other.evaluate(() => Date.now()) > Date.parse('2026-12-01'), 'the other page of the test runs on real time');
});

test('the next test, on the same page, has a running clock', async () => {
  const page = await openPage();
  assert.equal(page, clocked);
  const now = await page.evaluate(() => Date.now());
  assert.ok(now > Date.parse('2026-12-01'));
  await page.waitForFunction(t => Date.now() > t, now);
  await page.waitForFunction(() => new Promise(r => setTimeout(() => r(true), 1)));
});

test('a clock installed after the start still clears the timers the page set before it', async () => {
  const page = await openPage();
  // The page's own timers, set on real time far ahead, and the browser's clear functions watched.
  await page.evaluate(() => {
    window.__cleared = [];
    for (const name of ['clearTimeout', 'clearInterval']) {
      const own = window[name];
      window[name] = id => { window.__cleared.push(id); return own(id); };
    }
    window.__ran = [];
    window.__early = setTimeout(() => window.__ran.push('early'), 3600e3);
    window.__interval = setInterval(() => window.__ran.push('interval'), 3600e3);
  });
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 3600e3);
  assert.deepEqual(await page.evaluate(() => {
    clearTimeout(window.__early);
    clearInterval(window.__interval);
    // A timer of the clock's own is still the clock's to clear.
    const held = setTimeout(() => window.__ran.push('held'), 10);
    clearTimeout(held);
    return window.__cleared.filter(id => id === window.__early || id === window.__interval || id >= 1e12)
      .map(id => id === window.__early ? 'early' : id === window.__interval ? 'interval' : 'a timer of the clock');
  }), ['early', 'interval']);
  await page.clock.runFor(20);
  assert.deepEqual(await page.evaluate(() => window.__ran), []);
});

let agent;
test('a page that speaks as another browser is a shared page', async () => {
  agent = await openPage({ contextOptions: { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Mobile/15E148' } });
  assert.equal(agent, clocked, 'the page is shared');
  assert.match(await agent.evaluate(() => navigator.userAgent), /iPhone/);
  assert.equal(await agent.evaluate(() => _installPlatform()), 'ios');
});

test('the next test has the browser\'s own user agent again', async () => {
  const page = await openPage();
  const fresh = await openPage({ contextOptions: { colorScheme: 'light' } });
  assert.equal(page, agent);
  assert.equal(await page.evaluate(() => navigator.userAgent), await fresh.evaluate(() => navigator.userAgent));
});

test('pages stand still: a transition ends as it starts and an animation takes no time, unless the test asks for motion', async () => {
  // An element with a long transition and an endless animation, its colour changed at once.
  const motion = page => page.evaluate(() => {
    const el = document.createElement('div');
    el.style.cssText = 'color: rgb(0, 0, 0); transition: color 60s linear; animation: harnessSpin 60s linear infinite';
    const keys = document.createElement('style');
    keys.textContent = '@keyframes harnessSpin { from { opacity: 0.2 } to { opacity: 0.8 } }';
    document.head.append(keys);
    document.body.append(el);
    getComputedStyle(el).color;
    el.style.color = 'rgb(255, 255, 255)';
    const out = { color: getComputedStyle(el).color, running: el.getAnimations().length, name: getComputedStyle(el).animationName };
    el.remove();
    keys.remove();
    return out;
  });
  for (const [opts, want] of [
    [{ app: false, path: '/404.html' }, { color: 'rgb(255, 255, 255)', running: 0, name: 'harnessSpin' }],
    [{ app: false, path: '/404.html', motion: true }, { color: 'rgb(0, 0, 0)', running: 2, name: 'harnessSpin' }],
  ]) {
    const page = await openPage(opts);
    assert.deepEqual(await motion(page), want, JSON.stringify(opts));
    // A new page of the context stands still too.
    if (!opts.motion) assert.deepEqual(await motion(await page.context().newPage()), want, 'a further page');
  }
});

test('the web site is fetched with the one time limit', async () => {
  // The class of the routes Playwright hands to handlers, from one of them.
  const probe = await openPage({ app: false, path: '/404.html' });
  let proto;
  await probe.route('**/probe', r => { proto = Object.getPrototypeOf(r); return r.fulfill({ body: '' }); });
  await probe.evaluate(() => fetch('/probe'));
  const fetchOf = proto.fetch;
  const limits = [];
  proto.fetch = function (o) { limits.push(o && o.timeout); return fetchOf.call(this, o); };
  try {
    await openPage({ site: true, embed: null });
  } finally {
    proto.fetch = fetchOf;
  }
  assert.ok(limits.length >= 2, 'the page and its files came through the route');
  assert.deepEqual([...new Set(limits)], [TIME_LIMIT]);
});

test('the page reaches the loopback and nothing beyond it, by name or by address', async (t) => {
  // A server on this machine's own outside address (when it has one) shows a request that got out;
  // the loopback one is a stand-in the page may reach.
  const outside = Object.values(os.networkInterfaces()).flat().find(a => a && a.family === 'IPv4' && !a.internal);
  const asked = [];
  const serve = host => new Promise(r => {
    const s = http.createServer((req, res) => { asked.push(host); res.end('here'); });
    s.listen(0, host, () => r(s));
  });
  const servers = [await serve('127.0.0.1'), ...(outside ? [await serve(outside.address)] : [])];
  t.after(() => Promise.all(servers.map(s => new Promise(r => s.close(r)))));
  const page = await openPage();
  const reach = url => page.evaluate(u => fetch(u, { mode: 'no-cors' }).then(() => 'reached', e => e.name), url);
  // The loopback stand-in through the page's own server (the page's policy refuses another port
  // of its host), and the same address asked directly.
  const [loopback, ...others] = servers.map(s => `http://${s.address().address}:${s.address().port}/`);
  const urls = ['https://example.com/', 'http://quorvel.app/', 'http://192.0.2.1/', 'http://[2001:db8::1]/',
    throughPage(loopback) + '/', loopback, ...others];
  assert.deepEqual(await Promise.all(urls.map(reach)), ['TypeError', 'TypeError', 'TypeError', 'TypeError', 'reached', 'TypeError',
    ...(outside ? ['TypeError'] : [])]);
  assert.deepEqual(asked, ['127.0.0.1']);
});

// A route's answer may stay in the browser's cache under the address it stood in for.
test('a test that answers the page\'s script by a route, with a line added', async () => {
  const page = await openPage();
  await page.route(/\/app\.js$/, async r => {
    const res = await r.fetch();
    await r.fulfill({ response: res, body: (await res.text()) + '\nwindow.__patched = true;\n' });
  });
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.equal(await page.evaluate(() => window.__patched), true);
});

test('the next test runs the script as the server has it', async () => {
  const page = await openPage();
  assert.equal(await page.evaluate(() => window.__patched === true), false);
});

// A page file of a test's own (an embedded session, a whole page text) is the server's answer, not
// a route's: the browser keeps the page's script in its cache as it does for the built page.
let ownAddresses;
test('a page of a test\'s own is answered by the server, again on a reload, with the page\'s script from the cache', async () => {
  const embedded = await openPage({ embed: '{"session":"Own","mics":[]}' });
  const own = await openPage({ app: false, html: '<!doctype html><title>own page</title><script src="/app.js"></script>', path: '/saved/own.html' });
  // Asked again and answered "not modified": a few hundred bytes of headers, not the script's megabyte.
  const script = p => p.evaluate(() => performance.getEntriesByType('resource').filter(e => /\/app\.js$/.test(e.name))
    .map(e => ({ asked: e.transferSize > 0, fromCache: e.transferSize < 10000 })));
  for (const page of [embedded, own]) await page.reload();
  await embedded.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.deepEqual(await embedded.evaluate(() => [_EMBEDDED_SESSION, document.getElementById('sessionName').value]),
    ['{"session":"Own","mics":[]}', 'Own']);
  assert.equal(await own.title(), 'own page');
  assert.deepEqual([await script(embedded), await script(own)], [[{ asked: true, fromCache: true }], [{ asked: true, fromCache: true }]]);
  ownAddresses = [embedded.url(), own.url()];
  // A session embedded in a page that is not there: the server's answer for a missing page.
  const missing = await openPage({ app: false, embed: '{}', path: '/missing.html' });
  assert.equal(await missing.evaluate(() => document.body.textContent), 'Not found');
});

test('the next test finds the built page and no page of the last test\'s own at their addresses', async () => {
  const page = await openPage();
  assert.equal(await page.evaluate(() => _EMBEDDED_SESSION), null);
  const [embedded, own] = await page.evaluate(urls => Promise.all(urls.map(async u => {
    const res = await fetch(u);
    return [res.status, (await res.text()).includes('const _EMBEDDED_SESSION = null;')];
  })), ownAddresses);
  assert.deepEqual({ embedded, own: own[0] }, { embedded: [200, true], own: 404 });
});

// The file's one page: what a test changes, the next finds put back on the same page, without a load.
const filePageLooks = page => page.evaluate(() => ({
  record: _sessionRecord({ savedAt: false }), sections: Object.keys(INST_SECTIONS),
  dialogs: document.querySelectorAll('.modal-overlay.active, #settingsModal.open').length,
  toasts: document.querySelectorAll('#toast-container .toast').length,
  storage: Object.entries(localStorage).sort(), session: Object.keys(sessionStorage),
  tab: document.querySelector('.tab.active').dataset.arg, history: [undoStack.length, redoStack.length],
  selected: selectedId, group: multiCount(), placing: placingMode, mine: window.__mine,
}));
let filed, filedStart;
test('a test changes the file\'s page: session, dialogs, notices, history, selection, tab, storage, stand-ins', async () => {
  const page = filed = await filePage({ clock: true });
  filedStart = await filePageLooks(page);
  await page.evaluate(() => {
    commitEdit(changeMics('add', mics.concat([sanitizeMic({ id: 'leftover', name: 'Left', x: 3, z: 9 })])), { mics: true });
    commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Renamed'; }));
    undo();
    setSelection({ mic: mics[0].id });
    addToMultiSelect(mics[1], 'mic');
    switchTab('stageplot');
    openSettings();
    openHistory();
    toast('left over', 'err', 0);
    localStorage.setItem('leftover', '1');
    sessionStorage.setItem('leftover', '1');
    window.__mine = 1;
    window.toast = () => null;
    addMic();
  });
  const changed = await filePageLooks(page);
  for (const k of ['record', 'dialogs', 'toasts', 'storage', 'tab', 'history', 'selected', 'group', 'placing', 'mine']) assert.notDeepEqual(changed[k], filedStart[k], k);
});

test('the next test finds the same page as it started, its own functions back', async () => {
  const page = await filePage({ clock: true });
  assert.equal(page, filed, 'the same page, not a new load');
  assert.deepEqual(await filePageLooks(page), filedStart);
  assert.equal(await page.evaluate(() => !!toast('mine', 'info')), true, 'the page\'s own notices');
  assert.deepEqual(harness.filePageCounts.loads, 1);
  // Given a session, the page holds that one, as putSession puts it.
  const again = await freshSession(page, { session: 'Given', mics: [{ id: 'g1', x: 1, z: 4 }] });
  assert.equal(again, page);
  assert.deepEqual(await page.evaluate(() => [SESSION_NAME, mics.map(m => m.id), undoStack.length]), ['Given', ['g1'], 0]);
  assert.rejects(() => filePage({ clock: false }), /one set of options/);
});

test('a test whose page threw, or was left with what no reset undoes, hands the next a new load', async () => {
  const page = await filePage({ clock: true });
  const thrown = page.waitForEvent('pageerror');
  // Thrown outside the evaluation, as nothing of the page catches it (an inline script would not run).
  await page.evaluate(() => queueMicrotask(() => { throw new Error('left over'); }));
  await thrown;
  const loads = harness.filePageCounts.loads;
  const next = await freshSession(page);
  assert.equal(harness.filePageCounts.loads, loads + 1, 'loaded again');
  assert.deepEqual(next.errors, []);
  assert.deepEqual(await filePageLooks(next), filedStart);
  await next.addInitScript('window.__init = 1');
  const third = await freshSession(next);
  assert.notEqual(third, next, 'an init script is no part of the start: a new context');
  assert.equal(await third.evaluate(() => window.__init), undefined);
  assert.deepEqual(harness.filePageCounts.loads, loads + 2);
});
