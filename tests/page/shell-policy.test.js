// The page's content security policy in the web edition: the built page holds the policy the
// desktop program sends, a normal start breaks none of it, and a connection it does not list is
// refused while the model service's addresses are let through.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { setup } = require('./harness');
const { securityPolicy } = require('../../tools/security-policy');

const { openPage } = setup();

// Every violation of the policy the page meets, from before its first script.
const recordViolations = () => {
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', e => {
    window.__violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI });
  });
};

test('the page holds the desktop program\'s policy, and a start and the import dialog break none of it', async () => {
  const page = await openPage({ init: recordViolations });
  const meta = await page.evaluate(() => [...document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]')].map(m => m.content));
  assert.deepEqual(meta, [securityPolicy(path.resolve(__dirname, '../../page')).meta]);
  assert.match(meta[0], /connect-src 'self' https:\/\/api\.anthropic\.com https:\/\/relay\.velmarsund\.com;/);
  await page.evaluate(() => { openPhotoModal('mics'); openSettings(); });
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  assert.deepEqual(page.errors, []);
});

test('a connection the policy does not list is refused; the model service and its relay are reached', async () => {
  const page = await openPage({ init: recordViolations });
  const loopback = 'http://127.0.0.1:9/v1/messages';
  await page.route(/^https:\/\/(api\.anthropic\.com|relay\.velmarsund\.com)\//, route => route.fulfill({
    status: 200, headers: { 'access-control-allow-origin': '*' }, body: 'answered',
  }));
  const cases = [
    ['https://relay.velmarsund.com/v1/messages', 'answered'],
    ['https://api.anthropic.com/v1/models', 'answered'],
    ['https://example.org/collect', 'TypeError'],
    // Another port of the page's own host is another origin.
    [loopback, 'TypeError'],
  ];
  for (const [url, outcome] of cases) {
    const got = await page.evaluate(u => fetch(u, { method: 'POST', body: 'x' }).then(r => r.text(), e => e.name), url);
    assert.equal(got, outcome, url);
  }
  await page.waitForFunction(() => window.__violations.length === 2);
  assert.deepEqual(await page.evaluate(() => window.__violations),
    [{ directive: 'connect-src', blocked: 'https://example.org/collect' }, { directive: 'connect-src', blocked: loopback }]);
});
