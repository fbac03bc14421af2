// Access modes and credentials: the mode rules, the access rows, the key field's marks, the
// device token, and the key and token kept encrypted at rest and forgettable.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');
const { okReply } = require('../standin/model-service');
const { KEY, standinFor, openAi, typeKey, startCall, finishCall } = require('./ai-support');

const { openPage } = setup();
const standin = standinFor();

const accessView = page => page.evaluate(() => ({
  mode: aiMode(),
  keyField: !document.getElementById('apiKeyInput').hidden,
  label: document.getElementById('apiKeyLabel').textContent,
  hint: document.getElementById('apiKeyHint').textContent,
  settingsKey: !document.getElementById('settingsKeyRow').hidden,
  settingsCloud: !document.getElementById('settingsCloudRow').hidden,
  choice: document.getElementById('settingsAiMode').value,
  cloudOff: document.getElementById('aiModeCloudOpt').disabled,
  demoClass: document.getElementById('photoModal').classList.contains('demo-mode'),
  modeHint: document.getElementById('aiModeHint').textContent,
}));

test('the access mode follows the stored choice, the relay and the key, and every row shows it', async () => {
  const cases = [
    // Nothing chosen yet: the choice shows none, and says nothing is sent until one is made.
    ['new device with the built-in relay', {}, { mode: 'cloud', choice: '', keyField: false, settingsKey: false, settingsCloud: false, label: 'AI import access', cloudOff: false,
      hint: 'Not chosen yet · nothing is sent until you choose in Settings' }],
    ['a restored key of the vendor form', { quorvel_apikey: KEY }, { mode: 'key', keyField: true, settingsKey: true, label: 'Anthropic API Key',
      hint: 'Kept on this device only · photos, documents and their names sent only to Anthropic' }],
    ['stored cloud', { quorvel_ai_mode: 'cloud' }, { mode: 'cloud', settingsCloud: true, label: 'Quorvel Cloud',
      hint: 'No key needed · photos, documents and their names go to Quorvel Cloud, then Anthropic',
      modeHint: 'When you press Analyse, the photos, video frames and documents you added (without their file names, a photo’s location or a document’s author) and this device’s token go to Quorvel Cloud (relay.velmarsund.com), which passes them to Anthropic.' }],
    ['stored cloud whatever the key', { quorvel_apikey: KEY, quorvel_ai_mode: 'cloud' }, { mode: 'cloud' }],
    ['stored cloud without a relay', { quorvel_ai_mode: 'cloud', quorvel_ai_proxy: '' }, { mode: 'key', choice: '', cloudOff: true }],
    ['no mode and an empty relay', { quorvel_ai_proxy: '' }, { mode: 'key', choice: '', keyField: true }],
    ['stored demo', { quorvel_ai_mode: 'demo', quorvel_apikey: KEY }, { mode: 'demo', demoClass: true, keyField: false, label: 'Demo mode', hint: 'Sample results · nothing is uploaded',
      modeHint: 'Demo mode returns a realistic sample setup for any photo — nothing is uploaded. Switch to Cloud or your own key for real results.' }],
  ];
  for (const [name, storage, want] of cases) {
    // The paused clock keeps the key store's 10 s give-up away, however slow the machine.
    const page = await openPage({ storage, clock: true });
    await page.evaluate(() => _aiCredsReady);
    const view = await accessView(page);
    for (const [k, v] of Object.entries(want)) assert.equal(view[k], v, `${name}: ${k}`);
    if (!('choice' in want)) assert.equal(view.choice, view.mode, name);
    await page.context().close();
  }
});

test('on a fresh device nothing reaches the service until a way is chosen, and Settings says what goes where', async () => {
  standin.server.plan({ json: okReply('through') });
  const page = await openAi(openPage, standin, { storage: { quorvel_ai_mode: null } });
  await page.evaluate(() => refreshModelList());
  await startCall(page, { images: 1 });
  const call = await finishCall(page);
  assert.equal(call.error.message, await page.evaluate(() => _AI_CHOOSE_FIRST));
  assert.deepEqual([standin.server.requests.length, standin.server.preflights, await page.evaluate(() => window.__fetches.length)], [0, 0, 0]);
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_device')), null, 'no device token made');
  // Chosen in Settings, the same request goes.
  await page.evaluate(() => onAiModeChange('cloud'));
  assert.equal((await accessView(page)).choice, 'cloud');
  await startCall(page);
  assert.equal((await finishCall(page)).value, 'through');
  assert.equal(standin.server.requests.length, 1);
  assert.deepEqual(page.errors, []);
});

test('choosing the relay where none is configured falls back to the key with a notice', async () => {
  const page = await openPage({ storage: { quorvel_ai_proxy: '' } });
  await page.evaluate(() => { window.__t = []; const t = toast; window.toast = (m, k, ms) => { window.__t.push([m, k, ms]); return t(m, k, ms); }; });
  await page.evaluate(() => { onAiModeChange('cloud'); onAiModeChange('bogus'); });
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_ai_mode')), 'key');
  assert.deepEqual(await page.evaluate(() => window.__t), [['Quorvel Cloud is not configured in this build — use your own key or Demo.', 'err', 4000]]);
  await page.evaluate(() => onAiModeChange('demo'));
  assert.equal((await accessView(page)).mode, 'demo');
});

test('the key field is marked by form and length', async () => {
  const page = await openPage();
  const marks = await page.evaluate(() => ['', 'abc', 'abcd', 'sk-ant-' + 'a'.repeat(13), 'sk-ant-' + 'a'.repeat(14), '  sk-ant-' + 'a'.repeat(14) + '  ', 'xk-ant-' + 'a'.repeat(30)]
    .map(v => { onApiKeyChange(v); return document.getElementById('apiKeyInput').className; }));
  assert.deepEqual(marks, ['', '', 'error', 'error', 'valid', 'valid', 'error']);
});

test('the key is stored encrypted as it is typed, read back after a reload, and removed when cleared', async () => {
  const page = await openPage({ storage: { quorvel_ai_mode: 'key' }, clock: true });
  await typeKey(page, KEY);
  await page.evaluate(() => _secretWrites.get('quorvel_apikey'));
  const stored = await page.evaluate(() => localStorage.getItem('quorvel_apikey'));
  assert.match(stored, /^enc1:[A-Za-z0-9+/=]+$/);
  assert.ok(!stored.includes(KEY.slice(7, 20)));
  const vault = await page.evaluate(() => _vaultKey().then(k => ({ extractable: k.extractable, type: k.type, usages: k.usages })));
  assert.deepEqual(vault, { extractable: false, type: 'secret', usages: ['encrypt', 'decrypt'] });
  // Neither the markup nor anything a saved page would copy carries the key.
  assert.ok(!(await page.evaluate(() => document.documentElement.outerHTML)).includes(KEY));

  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  await page.evaluate(() => _aiCredsReady);
  assert.equal(await page.evaluate(() => getApiKey()), KEY);
  assert.equal(await page.evaluate(() => document.getElementById('apiKeyInput').className), 'valid');

  await typeKey(page, '');
  await page.evaluate(() => _secretWrites.get('quorvel_apikey'));
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_apikey')), null);
});

test('a key stored in the clear by an older version is encrypted on first read, and kept while the key store does not answer', async () => {
  const cases = [
    ['a key store', null, /^enc1:/],
    ['a key store that never answers', () => { indexedDB.open = () => ({}); }, new RegExp('^' + KEY + '$')],
  ];
  for (const [what, init, stored] of cases) {
    const page = await openPage({ storage: { quorvel_apikey: KEY }, clock: true, ...(init ? { init } : {}) });
    // The store that never answers is given up after 10 s; the working one answers with the clock held.
    if (init) await page.clock.runFor(10000);
    await page.evaluate(() => _aiCredsReady);
    assert.equal(await page.evaluate(() => getApiKey()), KEY, what);
    assert.match(await page.evaluate(() => localStorage.getItem('quorvel_apikey')), stored, what);
    await page.context().close();
  }
});

test('a key store that answers late gives the stored key back then, and its device token is kept meanwhile', async () => {
  const page = await openPage({ storage: { quorvel_ai_mode: 'key' }, clock: true });
  await page.evaluate(() => _aiCredsReady);
  const before = await page.evaluate(async (key) => {
    await _writeSecret('quorvel_apikey', key);
    const token = await _deviceToken();
    // The page starts again over a key store that answers only after 15 s.
    const real = indexedDB.open.bind(indexedDB);
    indexedDB.open = (...args) => {
      const slow = {};
      setTimeout(() => {
        const req = real(...args);
        for (const ev of ['upgradeneeded', 'success', 'error', 'blocked']) {
          req['on' + ev] = () => { slow.result = req.result; slow.error = req.error; if (slow['on' + ev]) slow['on' + ev](); };
        }
      }, 15000);
      return slow;
    };
    _vaultKeyPromise = null; _vaultKeyValue = null; _vaultLate = false; _deviceTokenValue = null;
    document.getElementById('apiKeyInput').value = '';
    _startKeyRestore();
    window.__token = null;
    _deviceToken().then(t => { window.__token = t; });
    return { token, sealed: localStorage.getItem('quorvel_device') };
  }, KEY);
  await page.clock.runFor(10000);
  await page.waitForFunction(() => window.__token);
  const meanwhile = await page.evaluate(() => [getApiKey(), window.__token, localStorage.getItem('quorvel_device'), localStorage.getItem('quorvel_apikey').startsWith('enc1:')]);
  assert.equal(meanwhile[0], '', 'no key while the store has not answered');
  assert.notEqual(meanwhile[1], before.token, 'a token of its own for a request meanwhile');
  assert.equal(meanwhile[2], before.sealed, 'the stored token kept');
  assert.equal(meanwhile[3], true, 'the stored key kept');
  await page.clock.runFor(5000);
  await page.waitForFunction(k => getApiKey() === k, KEY);
  assert.equal(await page.evaluate(() => _deviceToken()), before.token);
});

test('a stored key that can no longer be opened is dropped, not shown', async () => {
  const page = await openPage({ storage: { quorvel_apikey: 'enc1:' + Buffer.from('x'.repeat(40)).toString('base64') }, clock: true });
  await page.evaluate(() => _aiCredsReady);
  assert.equal(await page.evaluate(() => getApiKey()), '');
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_apikey')), null);
});

test('Settings saves the key encrypted and forgets the key and the device token', async () => {
  const page = await openAi(openPage, standin, { storage: { quorvel_ai_mode: 'key' } });
  await page.evaluate(() => openSettings());
  await page.fill('#settingsApiKey', KEY);
  await page.evaluate(() => saveSettings());
  await page.evaluate(() => _secretWrites.get('quorvel_apikey'));
  assert.match(await page.evaluate(() => localStorage.getItem('quorvel_apikey')), /^enc1:/);
  assert.equal(await page.evaluate(() => getApiKey()), KEY);

  await page.click('#forgetApiKeyBtn');
  await page.evaluate(() => _secretWrites.get('quorvel_apikey'));
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_apikey')), null);
  assert.deepEqual(await page.evaluate(() => [getApiKey(), document.getElementById('settingsApiKey').value]), ['', '']);

  await page.evaluate(() => onAiModeChange('cloud'));
  const first = await page.evaluate(() => _deviceToken());
  assert.match(await page.evaluate(() => localStorage.getItem('quorvel_device')), /^enc1:/);
  await page.click('#forgetDeviceBtn');
  await page.evaluate(() => _secretWrites.get('quorvel_device'));
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_device')), null);
  const second = await page.evaluate(() => _deviceToken());
  assert.notEqual(second, first);
});

test('the device token: made once, kept across reloads, a short one replaced; relay base without a doubled slash', async () => {
  standin.server.plan({ json: okReply('a') }, { json: okReply('b') });
  const page = await openAi(openPage, standin, { storage: { quorvel_device: 'short12345', quorvel_ai_proxy: standin.relay + '//' } });
  await startCall(page);
  await finishCall(page);
  const token = standin.server.requests[0].headers.authorization.slice(7);
  assert.match(token, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
  assert.equal(standin.server.requests[0].path, '/v1/messages');
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  await page.evaluate(() => { window.__call = { done: false }; askModel([{ type: 'text', text: 'x' }], '').then(v => { window.__call = { done: true, value: v }; }); });
  await page.waitForFunction(() => window.__call.done);
  assert.equal(standin.server.requests[1].headers.authorization, 'Bearer ' + token);
});

test('an analysis with a rejected key offers the access settings and demo mode', async () => {
  standin.server.plan({ status: 401, json: { error: { message: 'invalid x-api-key' } } });
  const page = await openAi(openPage, standin, { storage: { quorvel_ai_mode: 'key' } });
  const logs = [];
  page.on('console', m => logs.push(m.text()));
  await page.route('https://api.anthropic.com/**', route => route.fulfill({
    status: 401, headers: { 'access-control-allow-origin': '*' }, body: '{"error":{"message":"invalid x-api-key"}}',
  }));
  await typeKey(page, KEY);
  await startCall(page);
  const call = await finishCall(page);
  assert.equal(call.error.message, 'API key rejected (401) — check the key at console.anthropic.com.');
  assert.ok(!logs.some(l => l.includes(KEY)));
});

test('a key store that never answers delays a request by at most 10 s instead of holding it for ever', async () => {
  standin.server.plan({ json: okReply('through') });
  const page = await openPage({
    storage: { quorvel_ai_proxy: standin.relay, quorvel_ai_mode: 'cloud' }, clock: true,
    init: () => { indexedDB.open = () => ({}); },
  });
  await page.evaluate(() => { window.__out = null; askModel([{ type: 'text', text: 'x' }], '').then(v => { window.__out = v; }, e => { window.__out = e.message; }); });
  await page.clock.runFor(9999);
  assert.equal(await page.evaluate(() => window.__out), null);
  await page.clock.runFor(1);
  await page.waitForFunction(() => window.__out);
  assert.equal(await page.evaluate(() => window.__out), 'through');
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_device')), null, 'nothing stored in the clear');
});
