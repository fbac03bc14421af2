// Helpers for the model-client tests: a page wired to the loopback stand-in, spies on the page's
// sleeps, requests and notices, and a driver that steps the fake clock through a call's waits.
'use strict';
const { startStandin } = require('../standin/model-service');
const { throughPage } = require('./harness');
const { before, after, beforeEach } = require('node:test');

const KEY = 'sk-ant-api03-' + 'k'.repeat(40);

// One stand-in per test file, fresh queue per page.
function standinFor() {
  let s;
  before(async () => { s = await startStandin(); });
  after(async () => { if (s) await s.close(); });
  beforeEach(() => { if (s) s.reset(); });
  return {
    get url() { return s.url; },
    // The stand-in's address for the page: through the page's own server (the page's policy lets
    // it connect to no loopback port of its own choosing).
    get relay() { return throughPage(s.url); },
    get server() { return s; },
  };
}

function spies() {
  window.__sleeps = [];
  window.__sleeping = 0;
  const sleep = _sleep;
  window._sleep = (ms, run) => {
    window.__sleeps.push({ ms, at: Date.now() });
    window.__sleeping++;
    return sleep(ms, run).then(() => { window.__sleeping--; });
  };
  window.__fetches = [];
  // The browser's own fetch, kept once a load: on a page that a reset brought back (filePage), the
  // spy of the last test is still in place, and spies are set again on the browser's own.
  const own = Symbol.for('quorvel.fetch');
  if (!window[own]) Object.defineProperty(window, own, { value: window.fetch });
  const f = window[own];
  window.fetch = (url, init) => {
    const rec = { url: String(url), at: Date.now(), method: (init && init.method) || 'GET' };
    window.__fetches.push(rec);
    return f(url, init).then(res => { rec.status = res.status; return res; });
  };
  window.__reads = 0;
  const read = _readReplyText;
  window._readReplyText = (...args) => read(...args).finally(() => { window.__reads++; });
  window.__toasts = [];
  const show = toast;
  window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m), ms }); return show(m, k, ms, a); };
}

/**
 * Opens the app with the relay pointed at the stand-in (mode "cloud" unless storage says
 * otherwise), a paused fake clock and the spies installed. A fresh stand-in queue is the caller's.
 */
async function openAi(openPage, standin, opts = {}) {
  const storage = Object.assign({ quorvel_ai_proxy: standin.relay, quorvel_ai_mode: 'cloud' }, opts.storage || {});
  for (const k of Object.keys(storage)) if (storage[k] === null) delete storage[k];
  const page = await openPage(Object.assign({}, opts, { storage, clock: true }));
  await page.evaluate(spies);
  await page.evaluate(() => _aiCredsReady);
  return page;
}

// Routes the vendor's API address to the stand-in (the key mode's requests).
async function routeVendor(page, standin) {
  await page.route('https://api.anthropic.com/**', async route => {
    const req = route.request();
    const u = new URL(req.url());
    try {
      const res = await fetch(standin.url + u.pathname + u.search, {
        method: req.method(), headers: req.headers(), body: req.postData() || undefined,
      });
      const headers = {};
      res.headers.forEach((v, k) => { headers[k] = v; });
      await route.fulfill({ status: res.status, headers, body: Buffer.from(await res.arrayBuffer()) });
    } catch (e) {
      await route.abort().catch(() => {});
    }
  });
}

// Types into the import dialog's key field, opening the dialog first.
async function typeKey(page, key) {
  await page.evaluate(() => openPhotoModal());
  await page.fill('#apiKeyInput', key);
}

// Starts askModel in the page; the outcome lands in window.__call.
async function startCall(page, { blocks = [{ type: 'text', text: 'hi' }], system = '', schema = null, images = 0, run = false } = {}) {
  await page.evaluate(({ blocks, system, schema, images, run }) => {
    const schemas = { SCHEMA_MIC_OBS, SCHEMA_MIC_FINAL, SCHEMA_SKETCH, SCHEMA_DOC_LIST, SCHEMA_DOC_PLOT, SCHEMA_BRIEF };
    const list = blocks.slice();
    for (let i = 0; i < images; i++) list.push({ type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: 'AAAA' } });
    const opts = schema ? { schema: schemas[schema] } : {};
    if (run) opts.run = window.__run;
    window.__call = { done: false };
    askModel(list, system, opts).then(
      v => { window.__call = { done: true, value: v }; },
      e => { window.__call = { done: true, error: { name: e && e.name, message: e && e.message } }; });
  }, { blocks, system, schema, images, run });
}

/**
 * Steps the clock through the call's cancellable waits until it ends; each wait is run out as
 * soon as it is pending. Returns window.__call.
 */
async function finishCall(page, { limit = 20 } = {}) {
  for (let i = 0; i < limit; i++) {
    await page.waitForFunction(() => window.__call.done || window.__sleeping > 0);
    if (await page.evaluate(() => window.__call.done)) break;
    const ms = await page.evaluate(() => window.__sleeps[window.__sleeps.length - 1].ms);
    await page.clock.runFor(ms);
  }
  return page.evaluate(() => window.__call);
}

// Waits for a condition in the page, running out each pause of the analysis as soon as it is
// pending (the page's clock is paused; requests go to the stand-in in real time). The condition is
// made a function of the page by the debugger's evaluation, which the page's policy (no eval of
// script text) leaves alone, where a wait on its text would evaluate it in the page.
async function settle(page, cond, arg) {
  await page.evaluate(`window.__settleCondition = ${cond}`);
  const holds = a => window.__settleCondition(a);
  for (let i = 0; i < 100; i++) {
    await page.waitForFunction(a => window.__settleCondition(a) || window.__sleeping > 0, arg);
    if (await page.evaluate(holds, arg)) return;
    await page.clock.runFor(await page.evaluate(() => window.__sleeps[window.__sleeps.length - 1].ms));
  }
  throw new Error(`not settled: (${cond})(${JSON.stringify(arg)})`);
}

module.exports = { KEY, standinFor, openAi, routeVendor, typeKey, startCall, finishCall, settle };
