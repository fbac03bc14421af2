// The desktop program starts without a request to any outside host: the page, its files and its
// fonts come from the program itself. The host logs every load its web view starts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome } = require('./lib/host');

test('the desktop program starts with no request to an outside host, its fonts its own', async (t) => {
  const home = tempHome();
  const log = path.join(home, 'requests');
  const host = await openHost({ home, env: { QUORVEL_TEST_REQUEST_LOG: log } });
  t.after(() => host.close());
  const s = host.session;
  await s.waitFor('return window._initApp && window._initApp.done === true && document.readyState === "complete"');
  const fonts = await s.exec(`return document.fonts.ready.then(() => [...document.fonts]
    .filter(f => f.status !== 'unloaded').map(f => [f.family.replace(/"/g, ''), f.weight, f.style, f.status].join(' ')))`);
  // The letters from the program's font files, the symbols from the faces inline in the page.
  assert.ok(fonts.includes('DM Mono 400 normal loaded'), fonts.join(', '));
  assert.ok(fonts.some(f => /^Quorvel Symbols .* loaded$/.test(f)), fonts.join(', '));
  assert.deepEqual(fonts.filter(f => !f.endsWith(' loaded')), []);

  const requests = fs.readFileSync(log, 'utf8').split('\n').filter(Boolean);
  // The log sees the page's own loads, fonts among them…
  assert.ok(requests.includes('quorvel://localhost/app.js'), requests.join('\n'));
  assert.ok(requests.includes('quorvel://localhost/fonts/dm-mono-latin-400-normal.woff2'), requests.join('\n'));
  // …and nothing else.
  assert.deepEqual(requests.filter(u => !u.startsWith('quorvel://localhost/') && !/^(data|blob|about):/.test(u)), []);
});
