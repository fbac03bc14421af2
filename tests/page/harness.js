// Page test harness: a loopback static server on www/ and one Chromium per test file. The tests
// of a file take turns on a few browser contexts and pages, reset between tests (see
// resetShared), since opening a page in a fresh context costs several times a reused one.
//
// A file whose tests are not about loading the page uses one loaded page for all of them
// (filePage), which each test gets back at its start without a load (freshSession): some 50 ms
// of reset against some 250 ms for openPage's reset and load (half a second for its first
// load). See FILE_PAGE_RESET for what the reset puts back and what it checks, and tests/README.md.
'use strict';
const { before, after, beforeEach, afterEach } = require('node:test');
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const { execFileSync } = require('node:child_process');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { startStaticServer } = require('../../tools/static-server');
const { securityPolicy, scriptHash } = require('../../tools/security-policy');
const { TIME_LIMIT } = require('../time-limit');

const WWW = process.env.QUORVEL_WWW || path.resolve(__dirname, '../../www');
// Chromium's headless shell: the same engine as the browser without its windows and services, and
// a fraction of its processor time for each context and page (the page tests are bound by it).
const CHROMIUM = process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium-headless-shell';
const SITE = 'https://quorvel.app';
const HUMAN_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36';
const LAUNCH_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
// The browser reaches nothing beyond this machine: no host name resolves but the loopback address,
// and every request not to the loopback goes through a proxy (`refuser` below) that drops it
// unanswered; Chromium never sends the loopback through a proxy. Blocking there rather than by
// intercepting requests keeps the browser's cache, and with it the compiled script of the page.
const offNetwork = proxyPort => ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  `--proxy-server=http://127.0.0.1:${proxyPort}`];
// Pages are painted without backdrop blur and stand still. Without a GPU the browser composites
// in software, where every frame costs the renderer and the compositor some 10 ms of a core: a
// blurred backdrop costs some 150 ms of the compositor for every frame in which anything under it
// changes (the full-window overlay behind every dialog: a whole core while a dialog is open), and
// each transition or animation draws a frame every 16 ms while it runs (a hover's fade under every
// click, a bouncing arrow or a spinner for as long as it shows); Playwright's actions wait too,
// for a box that stays where it is. So transitions end as they start and animations take no time
// (each one's name stays, for a test that reads which one an element has); a test about the
// motion itself asks for `motion: true`. No test looks at the blurred pixels. The sheet is
// adopted, not added as an element, so the page's own document and sheets stay as built; it is
// marked, so that `motion` can take the still part out again.
const STILL_PAGE = `(() => { try {
  const s = new CSSStyleSheet();
  s.replaceSync('*, ::backdrop { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }');
  const still = new CSSStyleSheet();
  still.replaceSync('*, ::before, ::after, ::backdrop { transition-duration: 0s !important; transition-delay: 0s !important; ' +
    'animation-duration: 0s !important; animation-delay: 0s !important; animation-iteration-count: 1 !important; }');
  Object.defineProperty(still, 'harnessStill', { value: true });
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, s, still]; } catch (e) {} })();`;
// For a page whose motion a test examines: the page's transitions and animations as built.
const MOVING_PAGE = `(() => { try {
  document.adoptedStyleSheets = document.adoptedStyleSheets.filter(s => !s.harnessStill); } catch (e) {} })();`;
const VIEWPORT = { width: 1400, height: 900 };
const RESET_PATH = '/__harness-reset';
// How many pages of one test take turns on shared contexts.
const POOL = 3;
// Playwright's fake clock, as its own clock.install() injects it into a page. A clock installed
// after the page has started finds the page's own timers already set; the fake clock's clear
// functions would leave those running (a pending autosave then fires on real time, in the middle
// of a test), so a clear of a timer made before the clock goes to the browser's own clear.
const CLOCK_SOURCE = `(() => { const module = {};
${require(path.join(path.dirname(require.resolve('playwright-core/package.json')), 'lib/generated/clockSource.js')).source}
if (globalThis.__pwClock) return;
globalThis.__pwClock = (module.exports.inject())(globalThis);
const own = globalThis.__pwClock.builtins;
for (const name of ['clearTimeout', 'clearInterval', 'cancelAnimationFrame', 'cancelIdleCallback']) {
  const fake = globalThis[name];
  if (typeof fake !== 'function' || typeof own[name] !== 'function') continue;
  globalThis[name] = id => (typeof id === 'number' && id > 0 && id < 1e12 ? own[name](id) : fake(id));
} })();`;

// The event listeners an emitter has now, to tell them from those a test adds later.
const listenersOf = emitter => new Map(emitter.eventNames().map(e => [e, new Set(emitter.listeners(e))]));
function dropListeners(emitter, keep) {
  for (const e of emitter.eventNames()) {
    for (const l of emitter.listeners(e)) if (!(keep.get(e) && keep.get(e).has(l))) emitter.removeListener(e, l);
  }
}

// Seeds Math.random with a small deterministic generator (mulberry32).
function seedScript(seed) {
  return `(() => { let a = ${seed >>> 0}; Math.random = function () {
    a |= 0; a = a + 0x6D2B79F5 | 0; let t = Math.imul(a ^ a >>> 15, 1 | a);
    t = t + Math.imul(t ^ t >>> 7, 61 | t) ^ t; return ((t ^ t >>> 14) >>> 0) / 4294967296; }; })();`;
}

// A stand-in of an outside service on the loopback, reached through the page's own server: the
// path throughPage(url) gives, on the page's origin, is passed on to the stand-in at `url`
// (http://127.0.0.1:PORT) and its answer streamed back, so that a page whose security policy lets
// it connect to its own origin and the services' addresses only reaches the stand-in as it stands.
const THROUGH_PAGE = /^\/__loopback\/(\d+)(\/.*)?$/;
const throughPage = url => '/__loopback/' + new URL(url).port;
function throughPageServer(req) {
  const m = THROUGH_PAGE.exec(req.url);
  return m ? { port: Number(m[1]), path: m[2] || '/' } : null;
}

/**
 * Call once at the top of a test file.
 * openPage(options) → a Playwright page on the app, after start-up has run:
 *   storage:  { key: text } preloaded into localStorage before the page's script runs
 *   keepStartupHeld: true → the lists of tabs not shown yet stay unmade until their tab shows
 *   clock:    true → Playwright's fake clock, installed and paused before load
 *             (advance with page.clock.runFor(ms)); a number gives the start time in ms
 *   hash:     address fragment, e.g. '#view=…'
 *   seed:     seeds Math.random
 *   init:     extra init script (function or source text) run before the page's scripts
 *   viewport: { width, height } (default 1400 × 900)
 *   path:     page path (default '/index.html')
 *   blockStorage: true → localStorage throws (memory fallback)
 *   embed:    a session text served inside the page, as a saved page file carries it (the page
 *             at `path` and its query, see ownPage)
 *   serviceWorkers: true → the page may register its service worker (blocked otherwise)
 *   contextOptions: further browser-context options (touch, device scale, user agent…)
 *   app:      false → a page that is not the application (no start-up to wait for)
 *   human:    true → the browser does not say it is automated (user agent and webdriver flag)
 *   site:     true → the page is opened on the web site's https address (answered from www/)
 *   html:     a whole page text served at the page path (and its query) instead of the built page
 *   deviceScaleFactor: the device-pixel ratio (default 1)
 *   motion:   true → the page's transitions and animations run as built (see STILL_PAGE)
 * The page reaches the loopback only (this server and the stand-ins of outside services a test
 * starts there); anything beyond it fails as an unreachable host does. The page's security policy
 * lets it connect to its own origin only, besides the services' addresses: a stand-in is reached
 * through this server (throughPage), or a service's address routed to it (page.route).
 * Errors thrown on the page are collected in page.errors.
 * The pages a test opens take turns on the file's shared pages, each reset to a fresh context's
 * state (see resetShared), the fake clock included; past the first few pages of a test, a page
 * opened outside a test (a before() hook) and a page whose options need a context of its own
 * (human, serviceWorkers, contextOptions, a device scale) get a fresh context, as does the next
 * test after one that changed what cannot be undone (exposed functions, a CDP session, context
 * init scripts). A fresh context opened in a test is closed when the test ends.
 */
/**
 * filePage(options) → the file's one app page (openPage's options; each call of a file gives the
 * same ones): the first call loads and starts it, each later call brings it back to its start
 * (freshSession) and gives it. The page is no part of the pool and no test's end closes it (its
 * context's close() does nothing; a test may call it as for any page).
 * freshSession(page, session?) → the page to go on with, at its start: the start's session
 * and the view it shows (noted right after the first load, put back through readLiveSessionRecord and
 * applySessionRecord, as putSession does: history emptied, selection none, the autosave it
 * schedules cancelled), or `session` put so in its place; every dialog and menu closed by its
 * own close function (_escapeCloses) and the fields out of sight (a closed dialog's, the edit
 * form's) as the load left them; a shared
 * view left (leaveView); placing ended, the stage's tool as at the start, group selection empty; notices gone; the tab the page started on; local storage as the
 * load left it and session storage empty; the section table as the load left it (the page never
 * takes a section back: a session's own sections join the table for the page's life); the page's functions that a test replaced by a
 * stand-in put back and the test's own `__` members of the window deleted; the test's routes,
 * listeners, keys and buttons released. A test calls it itself to run several cases as rows on
 * one page (a table of cases in one test, freshSession between the rows).
 *   The reset then checks that the page came back: no page error since the last reset, no
 *   dialog open, history and selection empty, the session, section table, address and form
 *   fields as at the start. Where anything differs, or the test called what no reset undoes (init scripts,
 *   exposed functions, a CDP session, the viewport, emulated media…), the page is loaded again,
 *   in its own context where it can be (storage emptied first, the browser's cache kept), else
 *   in a new one; QUORVEL_FILE_PAGE_LOG=1 prints why, and `filePageCounts` counts the loads,
 *   resets and reasons. So a test never begins on what the one before it left, passed or failed.
 *   The fake clock (`clock: true`) is installed once with the first load and stays: a reused
 *   page's time goes on from where the last test left it (never back: the page's timers are
 *   set against it), and timers a test left pending stay pending until a test steps the clock;
 *   a test about a date sets it (page.clock.setSystemTime) or uses openPage.
 *   What the reset does not reach: the page's module state outside the session and the screen
 *   above (a device preference read at start, a cache of a list's markup, browser objects a test
 *   replaced: Storage.prototype, navigator…). A test that changes those, or is about the load
 *   itself (storage at start, a fresh origin, a page file, a link), uses openPage.
 */
// setup({ root }) serves another folder than www/.
function setup(options = {}) {
  let server, refuser, browser, baseURL;
  const contexts = [];
  // Started by whichever asks first: this runner may start a file's before() hooks side by side,
  // so a test file's own before() can open a page before this one has finished.
  let starting = null;
  const ready = () => starting || (starting = (async () => {
    // The pages a test has the server answer itself (openPage's embed and html) come before the
    // files; a page file made from a page that is not there is answered as the missing page.
    const page = req => {
      const own = ownPageFor(req);
      try { return own ? own() : null; } catch (e) { return null; }
    };
    // The built page's policy goes with it as a header too, as the web edition serves it.
    const policy = options.root ? null : securityPolicy(path.resolve(__dirname, '../../page')).header;
    server = await startStaticServer(options.root || WWW, 0, { revalidate: true, page, forward: throughPageServer, policy });
    baseURL = `http://127.0.0.1:${server.address().port}`;
    refuser = net.createServer(socket => socket.destroy());
    await new Promise((resolve, reject) => { refuser.once('error', reject); refuser.listen(0, '127.0.0.1', resolve); });
    browser = await chromium.launch({ executablePath: CHROMIUM, args: [...LAUNCH_ARGS, ...offNetwork(refuser.address().port)], timeout: TIME_LIMIT });
  })());
  before(ready);
  after(async () => {
    for (const c of contexts) await (c.closeForGood || c.close).call(c).catch(() => {});
    if (browser) await browser.close();
    if (server) await new Promise(r => server.close(r));
    if (refuser) await new Promise(r => refuser.close(r));
  });

  // Which test is running: depth counts the test and its subtests, testNo numbers the tests.
  let depth = 0, testNo = 0;
  beforeEach(() => { if (depth++ === 0) testNo++; });
  // Contexts a test opened for itself end with it: pages left over from earlier tests would take
  // memory and time from the rest of the file.
  const ownOfTest = [];
  afterEach(async () => {
    if (--depth === 0) {
      for (const c of ownOfTest.splice(0)) await c.close().catch(() => {});
      for (const [key, page] of ownPages) if (page.testNo === testNo) ownPages.delete(key);
    }
  });

  // Pages of a test's own, answered by the server at the page's path with a query of their own
  // (`?harness-page=N`), so that no route stands between the browser and its cache: the page's
  // script comes from the cache, compiled, as it does for the built page. Each is answered for as
  // long as the test that opened it runs (a reload gets it again).
  const ownPages = new Map();
  let ownPageNo = 0;
  const OWN_PAGE = 'harness-page';
  function ownPageFor(req) {
    let u;
    try { u = new URL(req.url, 'http://localhost'); } catch (e) { return null; }
    const page = ownPages.get(u.searchParams.get(OWN_PAGE));
    return page && page.path === u.pathname ? page.body : null;
  }
  // The address of a page of the test's own at `pagePath`, whose text body() gives at each request.
  function ownPage(pagePath, body) {
    const key = String(++ownPageNo);
    ownPages.set(key, { path: pagePath, body, testNo: depth > 0 ? testNo : 0 });
    return pagePath + '?' + OWN_PAGE + '=' + key;
  }

  // Errors thrown on a page, collected in page.errors.
  const watchErrors = page => {
    page.errors = [];
    page.on('pageerror', e => page.errors.push(e));
  };

  const newContext = async (opts = {}) => {
    const context = await browser.newContext({ viewport: opts.viewport || VIEWPORT, ...(opts.human ? { userAgent: HUMAN_UA } : {}),
      deviceScaleFactor: opts.deviceScaleFactor || 1,
      serviceWorkers: opts.serviceWorkers ? 'allow' : 'block', ...(opts.contextOptions || {}) });
    contexts.push(context);
    // Every wait of the page (functions, selectors, events, navigations) has the one time limit.
    context.setDefaultTimeout(TIME_LIMIT);
    context.setDefaultNavigationTimeout(TIME_LIMIT);
    await context.addInitScript(STILL_PAGE);
    return context;
  };

  // The shared pages: each { context, page, cdp, scripts, origins, tainted, clockOn, userAgent,
  // busyIn }. A test's pages take the first ones it is not using yet, up to POOL; past that it
  // gets fresh contexts, closed when the test ends. Gives the slot, or null when none is free.
  const pool = [];
  async function sharedPage() {
    const k = pool.findIndex(x => !x || x.busyIn !== testNo);
    if (k < 0 && pool.length >= POOL) return null;
    const at = k < 0 ? pool.length : k;
    const s0 = pool[at];
    if (s0 && !s0.tainted && !s0.page.isClosed()) {
      s0.busyIn = testNo;
      await resetShared(s0);
      return s0;
    }
    if (s0) await s0.context.closeForGood().catch(() => {});
    const context = await newContext();
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Page.enable');
    const s = pool[at] = { context, page, cdp, scripts: [], origins: new Set(), tainted: false, clockOn: false, userAgent: false, busyIn: testNo };
    // Closing a shared context hands it back for the test's next page (reset then), unless
    // what was done to it cannot be undone.
    context.closeForGood = context.close.bind(context);
    context.close = async () => {
      if (s.tainted) return context.closeForGood();
      s.busyIn = 0;
    };
    // What a test can change but no call undoes marks the context spent: the next test gets a new one.
    const spend = (obj, names) => {
      for (const name of names) {
        const fn = obj[name];
        obj[name] = function (...args) { s.tainted = true; return fn.apply(this, args); };
      }
    };
    spend(context, ['addInitScript', 'exposeBinding', 'exposeFunction', 'newCDPSession', 'setHTTPCredentials',
      'setGeolocation', 'setExtraHTTPHeaders', 'routeFromHAR', 'routeWebSocket']);
    spend(page, ['exposeBinding', 'exposeFunction', 'routeFromHAR', 'routeWebSocket', 'setExtraHTTPHeaders',
      'emulateMedia', 'addLocatorHandler']);
    // A routed answer can land in the browser's cache under the address it stood in for (a
    // page with a session spliced in, a script with a column added): the reset empties the
    // cache after any route, so that the next test gets the files as the server has them.
    for (const obj of [page, context]) {
      const route = obj.route;
      obj.route = function (...args) { s.routed = true; return route.apply(this, args); };
    }
    context.on('close', () => { s.tainted = true; });
    // Init scripts of a shared page go through the page's own CDP session, which can take them back.
    const addScript = async source => {
      const { identifier } = await cdp.send('Page.addScriptToEvaluateOnNewDocument', { source });
      s.scripts.push(identifier);
    };
    page.addInitScript = (script, arg) => addScript(typeof script === 'function' ? `(${script})(${arg === undefined ? 'undefined' : JSON.stringify(arg)})`
      : typeof script === 'object' ? (script.content !== undefined ? script.content : fs.readFileSync(script.path, 'utf8')) : String(script));
    // The fake clock, as Playwright's own (the same injected clock, stepped the same way), but
    // installed through those init scripts, so that the reset takes it away again.
    // The clock is the context's, as Playwright's is: a further page of the context gets it too.
    const clocked = [{ page, cdp }];
    const clockScripts = [];
    const inFrames = async source => {
      for (const f of clocked.flatMap(t => t.page.frames())) {
        try { await f.evaluate(source); } catch (e) { if (!f.isDetached() && !f.page().isClosed()) throw e; }
      }
    };
    const addClockScript = async source => {
      clockScripts.push(source);
      await addScript(source);
      for (const t of clocked.slice(1)) if (!t.page.isClosed()) await t.cdp.send('Page.addScriptToEvaluateOnNewDocument', { source });
    };
    // One step of the clock: noted for documents to come (the clock replays its log when a
    // document starts), then taken in the documents there are.
    const step = async (name, value) => {
      if (!s.clockOn) {
        s.clockOn = true;
        clockScripts.length = 0;
        await addClockScript(CLOCK_SOURCE);
        await inFrames(CLOCK_SOURCE);
      }
      const arg = value === undefined ? '' : String(value);
      await addClockScript(`globalThis.__pwClock.controller.log('${name}', ${Date.now()}${arg && ', ' + arg})`);
      await inFrames(`globalThis.__pwClock.controller.${name}(${arg})`);
    };
    const newPage = context.newPage.bind(context), newCDPSession = context.newCDPSession.bind(context);
    context.newPage = async () => {
      s.tainted = true;
      const p = await newPage();
      watchErrors(p);
      if (s.clockOn) {
        const c = await newCDPSession(p);
        await c.send('Page.enable');
        for (const source of clockScripts) await c.send('Page.addScriptToEvaluateOnNewDocument', { source });
        clocked.push({ page: p, cdp: c });
      }
      p.clock = clock;
      return p;
    };
    const timeOf = t => (t === undefined ? Date.now() : t instanceof Date ? t.getTime() : typeof t === 'string' ? Date.parse(t) : t);
    const clock = {
      install: (o = {}) => step('install', timeOf(o.time)),
      pauseAt: time => step('pauseAt', timeOf(time)),
      setFixedTime: time => step('setFixedTime', timeOf(time)),
      setSystemTime: time => step('setSystemTime', timeOf(time)),
      runFor: ms => step('runFor', +ms),
      fastForward: ms => step('fastForward', +ms),
      resume: () => step('resume'),
    };
    page.clock = clock;
    context.clock = clock;
    watchErrors(page);
    page.on('framenavigated', f => { if (/^https?:/.test(f.url())) s.origins.add(new URL(f.url()).origin); });
    s.listeners = { page: listenersOf(page), context: listenersOf(context) };
    return s;
  }

  // Brings the shared context and page back to a fresh context's state: other pages closed, no
  // routes, init scripts, listeners, cookies, permissions, storage of any origin the page visited
  // (local and session storage, IndexedDB, Cache Storage, service workers), keys or buttons held,
  // and back online.
  async function resetShared(s) {
    const { context, page, cdp } = s;
    for (const p of context.pages()) if (p !== page) await p.close();
    dropListeners(page, s.listeners.page);
    dropListeners(context, s.listeners.context);
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    await context.unrouteAll({ behavior: 'ignoreErrors' });
    // Init scripts go first, so that none of them runs in the documents below.
    for (const identifier of s.scripts.splice(0)) await cdp.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    s.clockOn = false;
    for (const key of ['Shift', 'Control', 'Alt', 'Meta']) await page.keyboard.up(key);
    for (const button of ['left', 'right', 'middle']) await page.mouse.up({ button });
    await page.mouse.move(-1, -1);
    await context.setOffline(false);
    if (s.userAgent) {
      await cdp.send('Emulation.setUserAgentOverride', { userAgent: '' });
      s.userAgent = false;
    }
    await context.clearCookies();
    await context.clearPermissions();
    // The page leaves its document for a blank one of the same origin (what its unload handlers
    // store is stored before the clearing), then the storage of every origin it visited is
    // cleared; session storage belongs to the page, so it is cleared from a document of each.
    let here = null;
    try { const u = new URL(page.url()); if (/^https?:$/.test(u.protocol)) here = u.origin; } catch (e) { here = null; }
    const origins = [...new Set([...(here ? [here] : []), ...s.origins])];
    s.origins.clear();
    // The test server answers the reset's address itself (with its page for a missing file); any
    // other origin gets a blank page from a route. A route turns the browser's cache off while it
    // is there and costs the next page its compiled script, so it is set only where needed.
    const blank = u => u.pathname === RESET_PATH && u.origin !== baseURL;
    const routed = origins.some(o => o !== baseURL);
    if (routed) await page.route(blank, route => route.fulfill({ contentType: 'text/html', body: '<!doctype html>' }));
    for (const origin of origins) {
      await page.goto(origin + RESET_PATH);
      await page.evaluate(() => sessionStorage.clear());
      await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
    }
    if (routed) await page.unroute(blank);
    if (!origins.length && page.url() !== 'about:blank') await page.goto('about:blank');
    await cdp.send('Page.resetNavigationHistory');
    if (s.routed) {
      await cdp.send('Network.clearBrowserCache');
      s.routed = false;
    }
  }

  async function openPage(opts = {}) {
    await ready();
    // Service workers only where a test asks for them: a worker would serve later loads
    // around the routes below.
    // A user agent alone is set on a shared page (the reset sets it back); other context options
    // need a context of their own.
    const { userAgent, ...otherOptions } = opts.contextOptions || {};
    const ua = userAgent || (opts.human ? HUMAN_UA : null);
    const ownContext = depth === 0 || opts.serviceWorkers || Object.keys(otherOptions).length > 0 ||
      (opts.deviceScaleFactor || 1) !== 1;
    const slot = ownContext ? null : await sharedPage();
    let context, page;
    if (slot) {
      ({ context, page } = slot);
      await page.setViewportSize(opts.viewport || VIEWPORT);
      // As a context's userAgent option sets it.
      if (ua) {
        await slot.cdp.send('Emulation.setUserAgentOverride', { userAgent: ua });
        slot.userAgent = true;
      }
    } else {
      context = await newContext(opts);
      if (depth > 0) ownOfTest.push(context);
      page = await context.newPage();
      watchErrors(page);
    }
    page.errors = [];
    // The web site's own address, answered from the local server: an https page on a real host name.
    if (opts.site) {
      await context.route(url => url.origin === SITE, async route => {
        const u = new URL(route.request().url());
        // A request still under way when its test closes the page loses its connection: that
        // is the end of the test, not a failure of it.
        try {
          // Each load on a connection of its own: a connection kept open between loads can be
          // closed by the server's idle timer just as the next load is sent on it (a reset).
          const res = await route.fetch({ url: baseURL + u.pathname + u.search, timeout: TIME_LIMIT,
            headers: { ...route.request().headers(), connection: 'close' } });
          await route.fulfill({ response: res });
        } catch (e) {
          // Anything but a closed page is worth a line: a load the stand-in could not answer.
          if (!/closed|disposed/i.test(String(e && e.message))) console.error(`stand-in for ${SITE} could not answer ${u.pathname}: ${e && e.message}`);
          await route.abort().catch(() => {});
        }
      });
    }
    if (opts.blockStorage) {
      await page.addInitScript(() => {
        Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('blocked', 'SecurityError'); } });
      });
    }
    if (opts.storage) {
      await page.addInitScript(items => {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, opts.storage);
    }
    if (opts.human) {
      // Headless Chromium says it is automated; the welcome dialog and install notices hide from that.
      await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'webdriver', { get: () => false }));
    }
    if (opts.motion) await page.addInitScript(MOVING_PAGE);
    if (opts.seed !== undefined) await page.addInitScript(seedScript(opts.seed));
    if (opts.init) await page.addInitScript(opts.init);
    let pagePath = opts.path || '/index.html';
    // A saved page file: the built page with the session in its declaration, read as served.
    if (opts.embed !== undefined) {
      const literal = JSON.stringify(opts.embed).replace(/</g, '\\u003c');
      const file = path.join(options.root || WWW, pagePath);
      const empty = 'const _EMBEDDED_SESSION = null;', full = 'const _EMBEDDED_SESSION = ' + literal + ';';
      // Its policy lets the declaration run as the page's saver has it (by its hash).
      pagePath = ownPage(pagePath, () => fs.readFileSync(file, 'utf8')
        .replace(empty, () => full).replace(scriptHash(empty), () => scriptHash(full)));
    } else if (opts.html !== undefined) {
      pagePath = ownPage(pagePath, () => opts.html);
    }
    if (opts.clock) {
      const t = typeof opts.clock === 'number' ? opts.clock : Date.parse('2026-06-01T12:00:00Z');
      await page.clock.install({ time: t - 60000 });
      await page.clock.pauseAt(t);
    }
    await page.goto((opts.site ? SITE : baseURL) + pagePath + (opts.hash || ''));
    if (opts.app !== false) {
      await page.waitForFunction(() => window._initApp && window._initApp.done === true);
      // The lists of the tabs not shown yet, made now so that tests see the whole page.
      if (!opts.keepStartupHeld) await page.evaluate(() => _finishStartup());
    }
    return page;
  }

  // The file's one page (filePage): opened once, kept across the file's tests (the pool never
  // takes it), and brought back to its start by freshSession. { page, opts, own, address,
  // listeners, start, loads, resets }
  let filed = null;
  const RELOAD_REASONS = [];
  async function openFilePage(opts) {
    if (filed) await filed.page.context().closeForGood().catch(() => {});
    const t0 = Date.now();
    const depthWas = depth;
    depth = 0;   // a context of its own, which no test's end closes
    let page;
    try { page = await openPage(opts); } finally { depth = depthWas; }
    const context = page.context();
    const own = { goto: page.goto.bind(page) };
    // What a test can change on the page but no reset undoes: the next test gets a new context.
    for (const [obj, names] of [[context, ['addInitScript', 'exposeBinding', 'exposeFunction', 'newCDPSession', 'setHTTPCredentials',
      'setGeolocation', 'setExtraHTTPHeaders', 'routeFromHAR', 'routeWebSocket', 'grantPermissions']],
    [page, ['addInitScript', 'exposeBinding', 'exposeFunction', 'routeFromHAR', 'routeWebSocket', 'setExtraHTTPHeaders',
      'emulateMedia', 'addLocatorHandler', 'setViewportSize', 'goto', 'reload', 'goBack', 'goForward', 'setContent']]]) {
      for (const name of names) {
        const fn = obj[name];
        obj[name] = function (...args) { page.tainted = name; return fn.apply(this, args); };
      }
    }
    // A test's "close the page when done" hands the page back for the next test.
    context.closeForGood = context.close.bind(context);
    context.close = async () => {};
    const counts = filed ? { loads: filed.loads, resets: filed.resets } : { loads: 0, resets: 0 };
    filed = { page, opts, own, address: page.url(), listeners: { page: listenersOf(page), context: listenersOf(context) }, ...counts };
    await started(t0);
    return page;
  }

  // The page just loaded and started: its start noted, the load counted and timed.
  async function started(t0) {
    // Noted, then put back once as every reset puts it back, so that each test of the file,
    // the first too, begins on the page as a reset leaves it (the form fields the page fills
    // from the session put on it are noted then).
    filed.start = await filed.page.evaluate(FILE_PAGE_START);
    const wrong = await filed.page.evaluate(FILE_PAGE_RESET, [filed.start, null]);
    if (wrong.length) throw new Error('filePage: the page does not come back to its start: ' + wrong.join('; '));
    await filed.page.evaluate(FORM_FIELDS);
    filed.loads++;
    filed.page.loadMs = Date.now() - t0;
  }

  // The file's page loaded again in its own context (which keeps the browser's cache and its
  // compiled script): first a blank document of the origin, so that what the page stores as it
  // leaves is stored before the storage is emptied; then the page's address, as openPage opened
  // it (its init scripts seed the storage again).
  async function reloadFilePage() {
    const { page, own, address } = filed;
    const t0 = Date.now();
    await own.goto(new URL(address).origin + RESET_PATH);
    await page.evaluate(() => { localStorage.clear(); sessionStorage.clear(); });
    page.errors.length = 0;
    await own.goto(address);
    if (filed.opts.app !== false) {
      await page.waitForFunction(() => window._initApp && window._initApp.done === true);
      if (!filed.opts.keepStartupHeld) await page.evaluate(() => _finishStartup());
    }
    await started(t0);
    return page;
  }

  // The file's one app page, in the start state: the first call opens and starts it (with
  // openPage's options), each later call brings it back (freshSession). Every call of a file
  // gives the same options (a different set is another page: open it with openPage).
  async function filePage(opts = {}) {
    if (!filed) return openFilePage(opts);
    if (JSON.stringify(opts) !== JSON.stringify(filed.opts)) throw new Error('filePage: one set of options a file (see openPage for another page)');
    return freshSession(filed.page);
  }

  // Brings the file's page back to its start (or, given `session`, to that session as putSession
  // puts it); gives the page to go on with: the same one, or a fresh load when the page did not
  // come back (an error thrown on it, a dialog still open, a state that differs from the start's).
  async function freshSession(page, session) {
    if (!filed || page !== filed.page) throw new Error('freshSession: not the file\'s page (filePage)');
    const t0 = Date.now();
    let why = page.isClosed() ? 'closed' : page.tainted ? page.tainted + ' called' : page.errors.length ? 'errors: ' + page.errors.map(String).join('; ') : null;
    if (!why) {
      try {
        const context = page.context();
        for (const p of context.pages()) if (p !== page) await p.close();
        dropListeners(page, filed.listeners.page);
        dropListeners(context, filed.listeners.context);
        // Sent together (the browser takes them in order; the reset waits for one answer, not
        // nine), and before the page's own reset, so that a drag the test left under way ends first.
        await Promise.all([
          page.unrouteAll({ behavior: 'ignoreErrors' }), context.unrouteAll({ behavior: 'ignoreErrors' }),
          ...['Shift', 'Control', 'Alt', 'Meta'].map(key => page.keyboard.up(key)),
          ...['left', 'right', 'middle'].map(button => page.mouse.up({ button })),
          page.mouse.move(-1, -1), context.setOffline(false)]);
        const wrong = await page.evaluate(FILE_PAGE_RESET, [filed.start, session === undefined ? null : session]);
        if (wrong.length) why = 'not back at its start: ' + wrong.join('; ');
        else if (page.errors.length) why = 'errors in the reset: ' + page.errors.map(String).join('; ');
      } catch (e) {
        why = 'reset failed: ' + (e && e.message);
      }
    }
    if (why) {
      // A reload, said where the file's own run shows it, so that a page that no longer comes
      // back (the reset missing a new part of the page) is seen, not only paid for.
      RELOAD_REASONS.push(why);
      if (process.env.QUORVEL_FILE_PAGE_LOG) console.error('filePage: loaded again (' + why.slice(0, 300) + ')');
      const again = page.isClosed() || page.tainted || filed.opts.site ? await openFilePage(filed.opts) : await reloadFilePage();
      if (session !== undefined) await putSession(again, session);
      return again;
    }
    filed.resets++;
    page.resetMs = Date.now() - t0;
    return page;
  }

  return { openPage, filePage, freshSession, get baseURL() { return baseURL; },
    get filePageCounts() { return filed ? { loads: filed.loads, resets: filed.resets, reloads: RELOAD_REASONS.slice() } : null; } };
}

// Run in the page right after its first load and start (filePage): what freshSession puts back
// and checks. The session record, the section table, the storage, the open tab, the values of the
// form fields, the page's function names as they are (a test's stand-in replaces one) and the
// names of the window's own members.
function FILE_PAGE_START() {
  const all = window.__quorvel;
  // The functions themselves cannot leave the page: kept on it, out of every test's reach by name.
  Object.defineProperty(window, Symbol.for('quorvel.filePage'), { value: {
    functions: Object.fromEntries(Object.keys(all).filter(n => typeof all[n] === 'function').map(n => [n, all[n]])),
    globals: new Set(Object.getOwnPropertyNames(window)),
  } });
  const storage = {};
  for (let i = 0; i < localStorage.length; i++) storage[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
  const tab = document.querySelector('.tab.active');
  return {
    record: _sessionRecord({ savedAt: false, view: true }),
    sections: JSON.stringify(INST_SECTIONS),
    storage,
    tab: tab ? tab.dataset.arg : null,
    tool: activeTool,
    address: location.href,
  };
}

// Notes the page's form fields and their values (those the page makes later, a dialog's part
// made when it first opens, are no part of the start).
function FORM_FIELDS() {
  const own = window[Symbol.for('quorvel.filePage')];
  own.fields = [...document.querySelectorAll('input, select, textarea')].map(e => [e, e.type === 'checkbox' || e.type === 'radio' ? e.checked : e.value]);
  return own.fields.length;
}

// Run in the page by freshSession: puts the page back as FILE_PAGE_START found it, through the
// page's own functions, and gives what still differs from it (nothing when the page is back).
function FILE_PAGE_RESET([start, session]) {
  const own = window[Symbol.for('quorvel.filePage')];
  // A test's stand-ins for the page's functions first, so that the steps below run the page's own.
  const all = window.__quorvel;
  for (const [name, fn] of Object.entries(own.functions)) if (all[name] !== fn) all[name] = fn;
  // The test's own members of the window (recorders of notices, downloads …).
  for (const name of Object.getOwnPropertyNames(window)) {
    if (!own.globals.has(name) && /^__/.test(name) && !/^__(quorvel|pw)/.test(name)) delete window[name];
  }
  for (let n = 0; n < 50 && _escapeCloses(); n++) { /* the next one on top */ }
  if (placingMode) cancelPlacing();
  if (activeTool !== start.tool) setTool(start.tool);
  if (viewOnly) leaveView();
  clearMultiSelect();
  // No microphone's form open as the session is put back: putting a session leaves the form's
  // microphone as it is and, with the units, opens that id's form again.
  clearSelection();
  // The section table only grows while a page lives (a session's own sections join it): the
  // sections a test brought are taken out and the start's put back before the session is shown.
  const sections = JSON.parse(start.sections);
  for (const key of Object.keys(INST_SECTIONS)) if (!Object.prototype.hasOwnProperty.call(sections, key)) delete INST_SECTIONS[key];
  for (const [key, record] of Object.entries(sections)) if (JSON.stringify(INST_SECTIONS[key]) !== JSON.stringify(record)) putSection(key, record);
  applySessionRecord(readLiveSessionRecord(start.record));
  clearSelection();
  switchTab(start.tab);
  for (const t of [...document.getElementById('toast-container').children]) t.remove();
  userActed();   // a fault a test told may be told again in the next
  localStorage.clear();
  for (const [k, v] of Object.entries(start.storage)) localStorage.setItem(k, v);
  // The autosave took in what the load found stored, not a save of the test's: else its next write
  // takes the stored text for another tab's.
  _tookStoredSession(localStorage.getItem('quorvel_autosave'));
  sessionStorage.clear();
  if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  const wrong = [];
  if (_topDialog()) wrong.push('dialog ' + _topDialog().id + ' open');
  if (location.href !== start.address) wrong.push('address ' + location.href);
  if (undoStack.length || redoStack.length) wrong.push('history not empty');
  if (multiCount() || selectedId !== null) wrong.push('selection');
  if (JSON.stringify(_sessionRecord({ savedAt: false, view: true })) !== JSON.stringify(start.record)) wrong.push('session');
  if (JSON.stringify(INST_SECTIONS) !== start.sections) wrong.push('sections');
  // A field out of sight (a closed dialog's, the edit form with nothing selected) is filled when
  // it shows: it goes back to what the load left in it. One in sight shows what the page holds
  // and must be as the load showed it. A field the page has since made anew (a list drawn
  // again) shows the session just put.
  const value = e => (e.type === 'checkbox' || e.type === 'radio' ? e.checked : e.value);
  for (const [e, v] of own.fields || []) {
    if (e.isConnected && value(e) !== v && !e.checkVisibility()) {
      if (e.type === 'checkbox' || e.type === 'radio') e.checked = v; else e.value = v;
    }
  }
  const fieldsOff = (own.fields || []).map(([e, v]) => [e, v, value(e)]).filter(([e, v, now]) => e.isConnected && now !== v);
  if (fieldsOff.length) wrong.push('form fields: ' + fieldsOff.slice(0, 5).map(([e, v, now]) => (e.id || e.name || e.className) + ' ' + JSON.stringify(v) + ' → ' + JSON.stringify(now)).join(', '));
  // The session the test asked for, put as putSession puts it (after the checks: the start's is
  // the one they compare with).
  if (session) applySessionRecord(readLiveSessionRecord(Object.assign({ pairsOrdered: true }, session)));
  cancelAutosave();
  return wrong;
}

// Opens the page, records every toast it shows from then on, and holds the page's timers still
// (a fake clock paused an hour ahead), so that on a busy machine no notice leaves before it is
// read or its button pressed. Advance time with page.clock.runFor(ms).
async function openHeld(openPage, opts) {
  const page = await recordToasts(await openPage(opts));
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 3600e3);
  return page;
}

// Records every toast the page shows from now on (allToasts, lastToast read them); gives the page.
// On the file's one page (filePage) the reset takes the recorder away.
async function recordToasts(page) {
  await page.evaluate(() => {
    window.__toasts = [];
    const show = toast;
    window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m) }); return show(m, k, ms, a); };
  });
  return page;
}
const lastToast = page => page.evaluate(() => window.__toasts[window.__toasts.length - 1]);
const allToasts = page => page.evaluate(() => window.__toasts);

// The toasts on screen, as { kind, text } records.
async function toasts(page) {
  return page.$$eval('#toast-container .toast', els => els.map(e => ({
    kind: (e.className.match(/toast-(\w+)/) || [])[1],
    text: e.children[1] ? e.children[1].textContent : e.textContent,
    leaving: !!e._leaving,
  })));
}

// Files the page hands to the browser download from now on, as { name, type, text, size }
// records in page order (read them with downloads(page); `bytes` adds each file's bytes as a
// Buffer); nothing reaches the disk.
async function captureDownloads(page) {
  await page.evaluate(() => {
    window.__downloads = [];
    window._downloadBlobClassic = (blob, name) => {
      const rec = { name, type: blob.type, text: null, size: blob.size, base64: null };
      window.__downloads.push(rec);
      rec.done = Promise.all([blob.text(), blob.arrayBuffer()]).then(([t, buf]) => {
        rec.text = t;
        let bin = '';
        const b = new Uint8Array(buf);
        for (let i = 0; i < b.length; i += 0x8000) bin += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
        rec.base64 = btoa(bin);
      });
    };
  });
}
const downloads = (page, { bytes = false } = {}) => page.evaluate(async () => {
  await Promise.all(window.__downloads.map(d => d.done));
  return window.__downloads.map(({ name, type, text, size, base64 }) => ({ name, type, text, size, base64 }));
}).then(list => list.map(({ base64, ...d }) => (bytes ? { ...d, bytes: Buffer.from(base64, 'base64') } : d)));

// The file the page function `fn` (a name) hands off, as downloads() gives it (`opts.bytes`
// adds its bytes); every earlier capture is dropped first.
async function exportedFile(page, fn, opts) {
  await captureDownloads(page);
  await page.evaluate(f => window[f](), fn);
  await page.waitForFunction(() => window.__downloads.length === 1);
  return (await downloads(page, opts))[0];
}

// A printed document's text with each drawing it draws again by reference (`<use href="#id"/>`
// of a group `<g id="id">` written once) written out where it is drawn, and the group's own
// wrapper taken away: the text the document would be if it wrote out every drawing it draws. A
// reference to no group, an id given twice or a group not closed throws.
function drawingsWrittenOut(html) {
  const groups = new Map(), kept = [];
  const open = /<g id="([^"]+)">/g;
  let at = 0, m;
  while ((m = open.exec(html))) {
    if (groups.has(m[1])) throw new Error('the id ' + m[1] + ' is given twice');
    const tags = /<g[\s>]|<\/g>/g;
    tags.lastIndex = open.lastIndex;
    let depth = 1, t;
    while (depth && (t = tags.exec(html))) depth += t[0] === '</g>' ? -1 : 1;
    if (depth) throw new Error('the group ' + m[1] + ' is not closed');
    const inner = html.slice(open.lastIndex, t.index);
    if (/<g id="/.test(inner)) throw new Error('the group ' + m[1] + ' holds another with an id');
    groups.set(m[1], inner);
    kept.push(html.slice(at, m.index), inner);
    at = open.lastIndex = tags.lastIndex;
  }
  kept.push(html.slice(at));
  return kept.join('').replace(/<use href="#([^"]*)"\/>/g, (use, id) => {
    if (!groups.has(id)) throw new Error('a reference to no drawing: ' + use);
    return groups.get(id);
  });
}

// Builds a printed document with the page function `fn` (a name) in place of printing it, and
// returns its text and its parsed form's readings (null when nothing was printed).
function printDocument(page, fn) {
  return page.evaluate(fn => {
    let html = null;
    const real = openPrintWindow;
    window.openPrintWindow = t => { html = t; };
    try { window[fn](); } finally { window.openPrintWindow = real; }
    if (html === null) return null;
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const svg = doc.querySelector('svg');
    return {
      html,
      title: doc.title,
      head: [...doc.querySelectorAll('.hdr-title, .hdr-sub, .hdr-meta, .title, .session, .meta')].map(e => e.textContent),
      footer: [...doc.querySelectorAll('.footer > span')].map(e => e.textContent),
      viewBox: svg && svg.getAttribute('viewBox'),
      texts: svg ? [...svg.querySelectorAll('text')].map(e => e.textContent) : [],
      dots: svg ? [...svg.querySelectorAll(':scope > circle')].map(c => c.nextElementSibling.textContent) : [],
      heads: [...doc.querySelectorAll('th')].map(e => e.textContent),
      rows: [...doc.querySelectorAll('tbody tr')].map(tr => [...tr.cells].map(td => td.textContent)),
      flown: [...doc.querySelectorAll('tbody tr')].map(tr => tr.className === 'flown'),
    };
  }, fn);
}

// Picks `file` (a Playwright file payload) in the file chooser that `open()` brings up, waits for
// the import dialog's review of it and returns what the user sees: which chooser opened, the
// dialog's tab, the review's title, its channels, the Import button's words, and the plot's
// microphones (unchanged until Import).
async function pickTableForReview(page, open, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), open()]);
  const from = await chooser.element().evaluate(e => e.id);
  await chooser.setFiles(file);
  await page.waitForFunction(() => docImportResult !== null);
  return { from, ...await page.evaluate(() => ({
    open: document.getElementById('photoModal').classList.contains('active'),
    tab: visionMode,
    title: document.getElementById('aiStatusText-docs').textContent,
    channels: docImportResult.mics.map(m => m.name),
    importLabel: document.getElementById('btnImport-docs').textContent,
    mics: mics.map(m => m.id),
  })) };
}

// Confirms, as the user ticks them, each value of the table in review that was not read from its
// cell; gives the keys confirmed.
async function confirmTableAsks(page) {
  const keys = [];
  for (;;) {
    const box = page.locator('[data-change="confirmTableAsk"]:not(:checked)').first();
    if (!await box.count()) return keys;
    keys.push(await box.getAttribute('data-ask'));
    await box.click();
  }
}

// Steps the page's paused clock until cond() holds in the page (at most `steps` steps of `ms`).
async function runUntil(page, cond, arg, { ms = 250, steps = 400 } = {}) {
  for (let i = 0; i < steps; i++) {
    if (await page.evaluate(cond, arg)) return;
    await page.clock.runFor(ms);
  }
  throw new Error('condition not reached: ' + cond);
}


// A PPM (P6) image from pdftoppm: { width, height, rgb(x, y) → [r, g, b], count(pred, box) }.
function readPpm(file) {
  const buf = fs.readFileSync(file);
  const head = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(buf.subarray(0, 64).toString('latin1'));
  const width = +head[1], height = +head[2], off = head[0].length;
  const rgb = (x, y) => { const i = off + 3 * (y * width + x); return [buf[i], buf[i + 1], buf[i + 2]]; };
  // Pixels of the box (fractions of the page, default the whole page) for which pred(r, g, b) holds.
  const count = (pred, box = [0, 0, 1, 1]) => {
    let n = 0;
    for (let y = Math.floor(box[1] * height); y < Math.floor(box[3] * height); y++) {
      for (let x = Math.floor(box[0] * width); x < Math.floor(box[2] * width); x++) if (pred(...rgb(x, y))) n++;
    }
    return n;
  };
  return { width, height, rgb, count };
}

// The text of a PDF file, one string per page, with every white space taken out. How a text
// extractor splits letter-spaced headings ("M I C PL OT") and where it breaks lines depends on
// the fonts, so a printout's text is compared without spaces: match 'MICPLOT', not 'MIC PLOT'.
function pdfText(pdf) {
  return execFileSync('pdftotext', ['-layout', pdf, '-']).toString().split('\f').slice(0, -1).map(t => t.replace(/\s+/g, ''));
}

// The print faces' metrics (page/js/05-print/print-metrics.json): the text face's reach above and
// below the baseline, and the symbols' face's with the code points it draws.
const PRINT_METRICS = JSON.parse(fs.readFileSync(path.resolve(__dirname, '../../page/js/05-print/print-metrics.json'), 'utf8'));

// The words of each page of a PDF as poppler's pdftotext places them: { text, line, x0, y0, x1, y1 }
// in points, `line` numbering the lines the tool found on the page. A word holding a symbol that
// the symbols' face draws has the box of that face's line metrics, which reach far beyond its
// glyphs (1.48 em above the baseline and 0.63 below, the widest of the fonts it was cut from); such
// a box is brought to the text face's reach about the same baseline, as for every other word.
function pdfWords(pdf) {
  const xml = execFileSync('pdftotext', ['-bbox-layout', pdf, '-']).toString();
  const sym = PRINT_METRICS['Quorvel Symbols'], text = PRINT_METRICS['Archivo 400'];
  const drawnBySymbols = w => [...w].some(ch => ch.codePointAt(0) >= 0x2100 && sym.widths[ch.codePointAt(0)] !== undefined);
  const unescape = t => t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  return [...xml.matchAll(/<page\b[^>]*>([\s\S]*?)<\/page>/g)].map(page => {
    const words = [];
    let line = 0;
    for (const l of page[1].matchAll(/<line\b[^>]*>([\s\S]*?)<\/line>/g)) {
      line++;
      for (const w of l[1].matchAll(/<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)<\/word>/g)) {
        const word = { text: unescape(w[5]), line, x0: +w[1], y0: +w[2], x1: +w[3], y1: +w[4] };
        if (drawnBySymbols(word.text)) {
          const size = (word.y1 - word.y0) * 1000 / (sym.ascent + sym.descent), base = word.y0 + size * sym.ascent / 1000;
          word.y0 = base - size * text.ascent / 1000;
          word.y1 = base + size * text.descent / 1000;
        }
        words.push(word);
      }
    }
    return words;
  });
}

// The pairs of words of different lines whose boxes overlap by more than `slack` points each way,
// page by page: [[page, a, b]] (one-based pages).
function overlappingWords(pages, slack = 0.25) {
  const out = [];
  pages.forEach((words, p) => {
    for (let i = 0; i < words.length; i++) {
      for (let j = i + 1; j < words.length; j++) {
        const a = words[i], b = words[j];
        if (a.line === b.line) continue;
        if (Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0) > slack && Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0) > slack) out.push([p + 1, a, b]);
      }
    }
  });
  return out;
}

// The faces a PDF embeds, by the names their descriptors give (without a subset's tag), each once;
// and the names of the faces the page brings for its printouts.
function pdfFonts(pdf) {
  const raw = fs.readFileSync(pdf).toString('latin1');
  return [...new Set([...raw.matchAll(/\/FontName\s*\/([A-Za-z0-9+_.-]+)/g)].map(m => m[1].replace(/^[A-Z]{6}\+/, '')))].sort();
}
const PRINT_FACES = Object.values(PRINT_METRICS).flatMap(f => (Array.isArray(f) ? f : [f.name]));

// The most a printed document of the tests' sessions may take (bytes), in either engine. Its faces
// are a few tens of kilobytes each (the desktop program's engine embeds a face whole, once for
// each colour its texts take; the documents keep to four) and its drawings vectors of tens of
// kilobytes a page; a drawing printed as an image, or a system face embedded whole (half a
// megabyte each, as the documents printed with the system's faces did), passes it many times over.
const PRINT_MOST_BYTES = 400000;

// The page as it prints (print media, so only the print layer shows), through Chromium's PDF
// output and poppler: { pages, size: [w, h] in points, text: one string per page without white
// space (see pdfText), images, words: each page's words with their boxes (pdfWords), fonts: the
// faces it embeds (pdfFonts), bytes: the file's size }. format: the paper (Playwright's name,
// default Letter), turned as the document's page rule says.
async function printedPages(page, dpi = 40, format = 'Letter') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-print-'));
  try {
    const pdf = path.join(dir, 'out.pdf');
    // A printed document prints once its faces are in (openPrintWindow).
    await page.evaluate(() => document.fonts.ready);
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true, format });
    const info = execFileSync('pdfinfo', [pdf]).toString();
    const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info).slice(1).map(Number);
    const text = pdfText(pdf);
    execFileSync('pdftoppm', ['-r', String(dpi), pdf, path.join(dir, 'p')]);
    const images = fs.readdirSync(dir).filter(f => f.endsWith('.ppm')).sort().map(f => readPpm(path.join(dir, f)));
    return { pages: images.length, size, text, images, words: pdfWords(pdf), fonts: pdfFonts(pdf), bytes: fs.statSync(pdf).size };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// What Gnumeric reads from a workbook (its bytes), through ssconvert in a folder of its own:
// { rows: the first sheet as CSV rows of texts, kinds: the same rows with each cell's kind of
// value ('number', 'text', 'boolean' or '' for none), comments: { 'J2': text }, print: its
// print set-up }. Gnumeric
// writes its own settings under HOME, so HOME is that folder too.
function gnumericReads(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-gnumeric-'));
  try {
    const book = path.join(dir, 'book.xlsx');
    fs.writeFileSync(book, bytes);
    const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: dir, XDG_CACHE_HOME: dir };
    const convert = out => execFileSync('ssconvert', [book, path.join(dir, out)], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    convert('book.csv');
    convert('book.gnumeric');
    const rows = parseCsv(fs.readFileSync(path.join(dir, 'book.csv'), 'utf8'));
    const xml = zlib.gunzipSync(fs.readFileSync(path.join(dir, 'book.gnumeric'))).toString();
    const KINDS = { 20: 'boolean', 30: 'number', 40: 'number', 60: 'text' };
    const kinds = rows.map(r => r.map(() => ''));
    for (const m of xml.matchAll(/<gnm:Cell Row="(\d+)" Col="(\d+)" ValueType="(\d+)"/g)) {
      if (kinds[+m[1]]) kinds[+m[1]][+m[2]] = KINDS[m[3]] || m[3];
    }
    const comments = {};
    for (const m of xml.matchAll(/<gnm:CellComment\b[^>]*>/g)) {
      const at = /ObjectBound="([^"]*)"/.exec(m[0]), text = /Text="([^"]*)"/.exec(m[0]);
      if (at && text) comments[at[1]] = text[1].replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
    }
    // The first sheet's print set-up as Gnumeric holds it: its orientation, paper, whether it is
    // fitted to one page across, and the rows repeated at the top of each page.
    const pick = (re, text) => (re.exec(text) || [])[1] || '';
    const info = pick(/<gnm:PrintInformation>([\s\S]*?)<\/gnm:PrintInformation>/, xml);
    const print = {
      orientation: pick(/<gnm:orientation>([^<]*)</, info),
      paper: pick(/<gnm:paper>([^<]*)</, info),
      across: pick(/<gnm:Scale type="size_fit" cols="(\d+)"/, info),
      // The rows repeated at the top: the sheet's name Print_Titles, as "$1:$1".
      repeatTop: pick(/<gnm:name>Print_Titles<\/gnm:name>\s*<gnm:value>[^<]*!\$A(\$\d+):\$XFD(\$\d+)</, xml)
        .replace(/^(\$\d+)$/, '$1:$1'),
    };
    return { rows, kinds, comments, print };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Rows of a CSV text (RFC 4180: quoted fields may hold commas, quotes doubled and line breaks).
function parseCsv(text) {
  const rows = [];
  let row = [], cell = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { cell += '"'; i++; } else if (c === '"') quoted = false; else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(cell); cell = ''; } else if (c === '\n') { row.push(cell); rows.push(row); row = []; cell = ''; } else cell += c;
  }
  if (cell !== '' || row.length) { row.push(cell); rows.push(row); }
  return rows;
}

// Puts a session on the page as opening a file does: `value`, a plain session value as a file
// holds it ({ session, mics, instruments, sections, pairs, room, balance, dynamic, stage, venue,
// delay, panels }), read by readLiveSessionRecord and put in place by applySessionRecord: its
// records sanitised and frozen, the undo history started afresh, the selection ended, the screen
// shown again and the autosave scheduled. A value without `instruments` keeps the seating; its
// pairs stand as given, [left, right] (unless the value says `pairsOrdered: false`). Options:
//   keep: true → what the value does not name stays as the page holds it (the live session under
//         it), where otherwise it is a new session's (no microphones, no gobos, a hall, …)
//   caps: the lists' caps (a file's by default; {} for none, where a test needs more than a file holds)
// Gives the numbers of microphones and players on the page.
async function putSession(page, value, opts = {}) {
  return page.evaluate(([value, opts]) => {
    const live = opts.keep ? _sessionRecord({ camera: false, savedAt: false, version: false }) : {};
    applySessionRecord(readLiveSessionRecord(Object.assign({ pairsOrdered: true }, live, value), opts.caps ? { caps: opts.caps } : {}));
    return { mics: mics.length, instruments: INSTRUMENTS.length };
  }, [value, { keep: !!opts.keep, caps: opts.caps }]);
}

// Puts a session on the page for a printing test (putSession, the seating kept unless `seats`
// names one, [] emptying it): microphones, their stereo pairs, seats, gobos, room kind, stage, hall,
// delay settings and session name; and the device's units and spot-page choice.
async function useSession(page, s) {
  await page.evaluate(s => {
    if (s.spot !== undefined) deviceStore.set('quorvel_print_spotpage', s.spot);
  }, { spot: s.spot });
  await putSession(page, { session: s.name || '', mics: s.mics || [], pairs: s.pairs, instruments: s.seats, panels: s.panels,
    venue: s.venue, stage: s.stage, room: s.room, delay: s.delay, format: s.format, units: s.metric ? 'm' : 'ft' }, { caps: {} });
}

// Seats a full orchestra with chorus on the page (tests/model/sessions.mjs: fullOrchestra, the
// record the model's tests read), the rest of the session kept: its players, and its section of
// the user's own named "Chorus", each chair as `edit` gives it back. Gives the number of players.
async function seatFullOrchestra(page, edit = c => c) {
  const { fullOrchestra } = await import('../model/sessions.mjs');
  const s = fullOrchestra();
  return (await putSession(page, { instruments: s.instruments.map(edit), sections: s.sections }, { keep: true })).instruments;
}

// Adds chairs through the Stage Plot's custom form (opened when it is not), as a user fills it: a
// name, a count, a section (`__custom__` with `customName`, and `color` if given, for a section of
// the user's own). Gives the chairs of that name, [section, x, z] each.
async function addCustom(page, name, count, section, customName, color) {
  if (!(await page.isVisible('#addInstForm'))) await page.click('#spAddBtn');
  await page.fill('#addInstLabel', name);
  await page.fill('#addInstCount', String(count));
  await page.selectOption('#addInstSection', section);
  if (customName !== undefined) {
    await page.fill('#addInstCustomSection', customName);
    if (color) await page.evaluate(c => { document.getElementById('addInstCustomColor').value = c; }, color);
  }
  await page.click('#addInstForm .btn.primary');
  return page.evaluate(n => INSTRUMENTS.filter(c => c.label === n).map(c => [c.section, c.x, c.z]), name);
}

// A chorus of 24 in a section of its own named "Chorus", added through the Stage Plot's form.
const addChorus = page => addCustom(page, 'Chorus', 24, '__custom__', 'Chorus');

// An init script (for openPage's `init`) that makes storage refuse every value longer than `limit`
// characters, as a nearly full device does; the page can change the limit through window.__limit.
const quota = limit => `(() => { const set = Storage.prototype.setItem; window.__limit = ${limit};
  Storage.prototype.setItem = function (k, v) {
    if (String(v).length > window.__limit) throw new DOMException('full', 'QuotaExceededError');
    return set.call(this, k, v); }; })();`;

// An init script (for openPage's `init`) that has the browser's database refuse every write as a
// full one does: with quota or storeQuota, a device whose storage is full as a whole (the page
// keeps a session local storage has no room for in the database).
const refusingDatabase = `(() => { IDBObjectStore.prototype.put = function () { throw new DOMException('full', 'QuotaExceededError'); }; })();`;

// An init script (for openPage's `init`) that gives the site's storage a quota of `limit`
// characters over all its keys and values, as a browser's own quota does: a write that would take
// the total past it is refused; the page can change the limit through window.__storeLimit.
const storeQuota = limit => `(() => { const set = Storage.prototype.setItem; window.__storeLimit = ${limit};
  Storage.prototype.setItem = function (k, v) {
    let total = 0;
    for (let i = 0; i < this.length; i++) { const key = this.key(i); if (key !== String(k)) total += key.length + this.getItem(key).length; }
    if (total + String(k).length + String(v).length > window.__storeLimit) throw new DOMException('full', 'QuotaExceededError');
    return set.call(this, k, v); }; })();`;

// What a session on the page looks like to a check of hostile input: `problems` lists every
// number out of its range (RECORD_RANGES), every record member the sanitisers do not keep or that
// is inherited, every text over its cap; `saved` is true when the session record (autosave and
// data backup forms) can be written, else the error; the ids of microphones and players, the
// section table as [key, colour] pairs, each player's section as [id, key] pairs and the stereo
// pairs; a pair naming a microphone that is not there is a problem too.
const sessionFacts = page => page.evaluate(() => {
  const R = RECORD_RANGES;
  const out = [];
  const inR = (what, v, range) => { if (!(typeof v === 'number' && v >= range[0] && v <= range[1])) out.push(what + ' = ' + v); };
  const plain = (what, r, members) => {
    if (Object.getPrototypeOf(r) !== Object.prototype) out.push(what + ' has a prototype of its own');
    for (const k of Object.getOwnPropertyNames(r)) if (members.indexOf(k) < 0) out.push(what + ' has ' + k);
  };
  for (const m of mics) {
    plain('mic ' + m.id, m, MIC_MEMBERS.map(d => d.name));
    for (const d of MIC_MEMBERS) {
      const v = m[d.name];
      if (d.holds === 'length' || (d.holds === 'number' && v !== undefined && v !== null && v !== '')) inR('mic ' + d.name, v, d.range);
      if (d.holds === 'angle' && v !== undefined) inR('mic ' + d.name, v, d.range);
      if (d.max && v !== undefined && v !== null && !(typeof v === 'string' && v.length <= d.max)) out.push('mic ' + d.name);
      if (d.holds === 'ids' && v !== undefined && !(Array.isArray(v) && v.length && v.length <= d.most && v.every(id => SAFE_ID.test(id)))) out.push('mic ' + d.name);
    }
  }
  for (const p of INSTRUMENTS) {
    plain('player ' + p.id, p, _INST_MEMBERS);
    inR('player x', p.x, R.position); inR('player z', p.z, R.position);
    inR('player ww', p.ww, R.chairSize); inR('player wd', p.wd, R.chairSize);
    if ('facing' in p) inR('player facing', p.facing, R.angle);
    if (typeof p.label !== 'string' || p.label.length > 60) out.push('player label');
    if (p.riser) {
      plain('riser', p.riser, ['h', 'w', 'd', 'a']);
      inR('riser h', p.riser.h, R.riserHeight); inR('riser w', p.riser.w, R.riserSize); inR('riser d', p.riser.d, R.riserSize); inR('riser a', p.riser.a, R.angle);
    }
  }
  for (const g of PANELS) {
    inR('gobo x', g.x, R.panelPosition); inR('gobo z', g.z, R.panelPosition); inR('gobo w', g.w, R.panelWidth);
    inR('gobo d', g.d, R.panelDepth); inR('gobo h', g.h, R.panelHeight); inR('gobo a', g.a, R.angle);
  }
  for (const p of PAIRS) {
    if (!Array.isArray(p) || p.length !== 2 || p[0] === p[1] || !p.every(id => mics.some(m => m.id === id))) out.push('pair ' + JSON.stringify(p));
  }
  if (ROOM !== null) {
    plain('room', ROOM, ['volume', 'rt60', 'q']);
    inR('room volume', ROOM.volume, ROOM_RANGES.volume); inR('room rt60', ROOM.rt60, ROOM_RANGES.rt60); inR('room q', ROOM.q, ROOM_RANGES.q);
  }
  plain('balance', BALANCE, Object.getOwnPropertyNames(BALANCE).filter(k => k !== '__proto__'));
  if (!DYNAMICS.includes(DYNAMIC)) out.push('dynamic = ' + DYNAMIC);
  for (const k of Object.getOwnPropertyNames(BALANCE)) inR('balance ' + k, BALANCE[k], BALANCE_RANGE);
  if (({}).polluted !== undefined || ({}).notes !== undefined || ({}).riser !== undefined) out.push('Object.prototype polluted');
  let saved;
  try {
    JSON.stringify(_sessionRecord());
    JSON.stringify(_backupRecord());
    JSON.stringify(viewPayload());
    saved = true;
  } catch (e) { saved = String(e); }
  return { problems: out, saved, micIds: mics.map(m => m.id), pairs: PAIRS, playerIds: INSTRUMENTS.map(p => p.id),
    sections: Object.keys(INST_SECTIONS).map(k => [k, INST_SECTIONS[k].color]), sectionOf: INSTRUMENTS.map(p => [p.id, p.section]) };
});

// Run in the page (either engine): the Input List as laid out in its blocks, beside the same
// rows as one table put in its place for the comparison. Cell widths of the header row, of the
// first row of every block and of the one table's header; how far below the header the rows
// start; the height the hidden rows take; the header table's height beyond its row.
function inputListBoxes() {
  const list = document.getElementById('inputTable');
  const head = list.querySelector('.input-list-head');
  const blocks = Array.from(list.querySelectorAll('.input-chunk'));
  const widths = tr => Array.from(tr.cells, c => Math.round(c.getBoundingClientRect().width * 10) / 10).join(' ');
  for (const b of blocks) b.style.contentVisibility = 'visible';   // every block laid out now
  const out = {
    head: widths(head.querySelector('thead tr')),
    blocks: blocks.map(b => widths(b.querySelector('tr[data-mic-id]'))),
    gap: list.querySelector('tr[data-mic-id]').getBoundingClientRect().top - head.getBoundingClientRect().bottom,
    hidden: Array.from(list.querySelectorAll('.input-ghosts tr')).reduce((h, tr) => h + tr.getBoundingClientRect().height, 0),
    extra: head.getBoundingClientRect().height - head.querySelector('thead tr').getBoundingClientRect().height,
  };
  for (const b of blocks) b.style.contentVisibility = '';
  const one = document.createElement('table');
  one.className = 'input-list-table';
  one.innerHTML = head.querySelector('colgroup').outerHTML + head.querySelector('thead').outerHTML + '<tbody>' +
    Array.from(list.querySelectorAll('tr[data-mic-id]'), tr => tr.outerHTML).join('') + '</tbody>';
  list.style.display = 'none';
  list.after(one);
  out.whole = widths(one.querySelector('thead tr'));
  one.remove();
  list.style.display = '';
  return out;
}

// Contrast of two CSS rgb() colours (WCAG relative luminance; alpha ignored).
function contrast(a, b) {
  const lum = c => {
    const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map(v => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Whether a placeholder colour reads as a hint on its field: at most half the contrast of a typed
// value's colour, yet legible (4.5 : 1).
function hintLooks(hint, value, field) {
  return { dim: contrast(hint, field) <= contrast(value, field) / 2, legible: contrast(hint, field) >= 4.5 };
}

/**
 * `unit` written `times` times between `head` and `tail`, deflated (raw) a megabyte at a time:
 * { body, crc, size }. Each piece ends on a byte boundary and reaches back into none before it, so
 * that one deflated megabyte of units serves every whole megabyte of them and the hundreds of
 * megabytes a bomb inflates to never exist here.
 */
function deflatedRun({ head = '', unit, times, tail = '' }) {
  const piece = { level: 9, finishFlush: zlib.constants.Z_SYNC_FLUSH };
  const one = Buffer.from(unit), first = Buffer.from(head), last = Buffer.from(tail);
  const perChunk = Math.max(1, Math.floor(1048576 / one.length));
  const units = n => Buffer.concat(Array(n).fill(one));
  const chunk = units(perChunk), packedChunk = zlib.deflateRawSync(chunk, piece);
  const rest = units(times % perChunk);
  const body = [zlib.deflateRawSync(first, piece)];
  let crc = zlib.crc32(first);
  for (let k = 0; k < Math.floor(times / perChunk); k++) {
    body.push(packedChunk);
    crc = zlib.crc32(chunk, crc);
  }
  body.push(zlib.deflateRawSync(rest, piece), zlib.deflateRawSync(last, { level: 9 }));
  crc = zlib.crc32(last, zlib.crc32(rest, crc));
  return { body: Buffer.concat(body), crc, size: first.length + one.length * times + last.length };
}

/** A valid black-and-white PNG of `width` × `height` pixels, all black: a few bytes a row. */
function blankPng(width, height) {
  const u32 = n => { const b = Buffer.alloc(4); b.writeUInt32BE(n); return b; };
  const chunk = (type, data) => Buffer.concat([u32(data.length), Buffer.from(type), data, u32(zlib.crc32(Buffer.concat([Buffer.from(type), data])))]);
  const row = Buffer.alloc(1 + Math.ceil(width / 8));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
    chunk('IHDR', Buffer.concat([u32(width), u32(height), Buffer.from([1, 0, 0, 0, 0])])),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(Array(height).fill(row)))), chunk('IEND', Buffer.alloc(0))]);
}

// The client position of a stage point (ft) under the page's current camera.
function stagePoint(page, x, y, z) {
  return page.evaluate(([x, y, z]) => {
    const p = project(x, y, z), r = canvas.getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  }, [x, y, z]);
}

// The commands' declarations as the build writes them for the desktop program's menu, read from
// the page's command table and menu layout.
function commandDeclarations() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-commands-'));
  try {
    const file = path.join(dir, 'commands.json');
    execFileSync(process.execPath, [path.resolve(__dirname, '../../tools/build-www'), '--declarations', file], { stdio: 'pipe' });
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { confirmTableAsks, commandDeclarations, SITE, TIME_LIMIT, setup, throughPage, deflatedRun, blankPng, hintLooks, contrast, toasts, openHeld, recordToasts, lastToast, allToasts, runUntil, printedPages, pdfText, pdfWords, overlappingWords, pdfFonts, PRINT_FACES, PRINT_MOST_BYTES, readPpm,
  captureDownloads, downloads, exportedFile, printDocument, drawingsWrittenOut, putSession, useSession, seatFullOrchestra, addCustom, addChorus, quota, storeQuota, refusingDatabase, sessionFacts, inputListBoxes, gnumericReads, parseCsv,
  pickTableForReview, stagePoint };
