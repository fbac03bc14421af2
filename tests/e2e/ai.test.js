// The model client inside the real host: demo mode runs a whole analysis without any network,
// the key survives a restart only in its encrypted form, and the relay cannot be moved to
// another host.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { openHost, tempHome } = require('./lib/host');
const { startStandin } = require('../standin/model-service');

const KEY = 'sk-ant-api03-' + 'e'.repeat(40);

// Every request the page makes from now on, by address.
const WATCH_FETCH = `
  window.__fetches = [];
  const f = window.fetch;
  window.fetch = (url, init) => { window.__fetches.push(String(url)); return f(url, init); };
  return true;`;

test('the model client in the desktop program', async (t) => {
  const home = tempHome();
  const standin = await startStandin();
  let host = await openHost({ home });
  t.after(async () => { await host.close(); await standin.close(); });

  await t.test('demo mode, chosen in Settings, runs a whole analysis with no network', async () => {
    const s = host.session;
    await s.waitFor('return window._initApp && window._initApp.done === true');
    await s.exec(WATCH_FETCH);
    await s.exec(`openSettings();
      const c = document.getElementById('settingsAiMode'); c.value = 'demo'; c.dispatchEvent(new Event('change', { bubbles: true }));
      closeSettings(); document.getElementById('btnAiImport').click(); return true;`);
    const view = await s.exec(`return {
      open: document.getElementById('photoModal').classList.contains('active'),
      demo: document.getElementById('photoModal').classList.contains('demo-mode'),
      modelRow: getComputedStyle(document.querySelector('.model-row')).display,
      label: document.getElementById('apiKeyLabel').textContent };`);
    assert.deepEqual(view, { open: true, demo: true, modelRow: 'none', label: 'Demo mode' });

    const before = await s.exec('return performance.getEntriesByType("resource").length');
    await s.exec(`
      const run = showAnalysing('Analysing mic positions…', 'Pass 1 of 2', true, 'mics');
      const batch = () => askModel([{ type: 'text', text: 'photos' }], 'system', { schema: SCHEMA_MIC_OBS, run });
      runWithConcurrency([batch, batch], 1, run)
        .then(r => askModel([{ type: 'text', text: JSON.stringify(r.map(x => x.status)) }], '', { schema: SCHEMA_MIC_FINAL, run }))
        .then(text => { const mics = JSON.parse(text).mics; showDone('Found ' + mics.length + ' microphones', mics.map(m => m.name).join(', '), 'mics'); })
        .catch(e => showError(e.message, 'mics'));
      return true;`);
    assert.equal(await s.exec(`return document.getElementById('micTabBadge').className`), 'running-badge');
    await s.waitFor(`return document.getElementById('aiStatus-mics').classList.contains('done')`);
    const panel = await s.exec(`return [document.getElementById('aiStatusText-mics').textContent,
      document.getElementById('aiStatusBody-mics').textContent, document.getElementById('micTabBadge').className]`);
    assert.deepEqual(panel, ['Found 7 microphones', 'Main L, Main C, Main R, Out L, Out R, WW, Horns', 'done-badge']);
    assert.deepEqual(await s.exec('return window.__fetches'), []);
    const outside = await s.exec(`return performance.getEntriesByType('resource').slice(arguments[0])
      .map(e => e.name).filter(n => !n.startsWith('quorvel:'))`, before);
    assert.deepEqual(outside, []);
  });

  await t.test('a key typed in the dialog is kept encrypted and comes back after a restart', async () => {
    const s = host.session;
    await s.exec(`onAiModeChange('key'); document.getElementById('photoModal').classList.add('active');
      const f = document.getElementById('apiKeyInput'); f.value = arguments[0];
      f.dispatchEvent(new Event('input', { bubbles: true })); return true;`, KEY);
    await s.waitFor(`return (localStorage.getItem('quorvel_apikey') || '').startsWith('enc1:')`);
    assert.equal(await s.exec(`return localStorage.getItem('quorvel_apikey').includes(arguments[0].slice(13))`, KEY), false);
    await host.close();
    host = await openHost({ home });
    await host.session.waitFor('return window._initApp && window._initApp.done === true');
    assert.equal(await host.session.waitFor(`return _aiCredsReady.then(() => getApiKey())`), KEY);
  });

  await t.test('a relay address on another host cannot be reached from inside the program', async () => {
    const s = host.session;
    await s.exec(`localStorage.setItem('quorvel_ai_proxy', arguments[0]); onAiModeChange('cloud');
      window.__out = null;
      askModel([{ type: 'text', text: 'x' }], '').then(v => { window.__out = 'ok ' + v; }, e => { window.__out = e.message; });
      return true;`, standin.url);
    const out = await s.waitFor('return window.__out');
    assert.match(out, /^Network error — check your connection and try again\./);
    assert.equal(standin.requests.length, 0);
  });
});
