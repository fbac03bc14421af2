// The page's content security policy in the web edition: the built page holds the policy the
// desktop program sends, a normal start breaks none of it, and a connection it does not list is
// refused while the model service's addresses are let through.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { setup } = require('./harness');
const { securityPolicy } = require('../../tools/security-policy');

const { openPage } = setup();
const PAGE = path.resolve(__dirname, '../../page');
const WWW = process.env.QUORVEL_WWW || path.resolve(__dirname, '../../www');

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
  const html = fs.readFileSync(path.join(WWW, 'index.html'), 'utf8');
  const app = fs.readFileSync(path.join(WWW, 'app.js'), 'utf8');
  assert.deepEqual(meta, [securityPolicy(PAGE, { html, pageFileScript: '\n' + app + '\n' }).meta]);
  assert.doesNotMatch(meta[0], /unsafe-inline'[^;]*; style-src/);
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
  // Told once by the page's policy and once by its header.
  await page.waitForFunction(() => window.__violations.length === 4);
  assert.deepEqual([...new Set((await page.evaluate(() => window.__violations)).map(JSON.stringify))].map(JSON.parse),
    [{ directive: 'connect-src', blocked: 'https://example.org/collect' }, { directive: 'connect-src', blocked: loopback }]);
});

// Another origin on the loopback that counts what reaches it, and may answer with a page of its own.
async function collector(pageText = '') {
  const got = [];
  const server = http.createServer((req, res) => {
    got.push(req.method + ' ' + req.url);
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(pageText);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return { got, url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise(r => server.close(r)) };
}

test('a script that runs on the page can neither send the plan away nor leave, and an inline script it adds does not run', async () => {
  const away = await collector();
  try {
    // Each navigation the page starts, and whether it was refused once every listener had it.
    const recordNavigations = () => {
      window.__navigations = [];
      if (window.navigation) navigation.addEventListener('navigate', e => setTimeout(() => window.__navigations.push([e.destination.url, e.defaultPrevented])));
    };
    const page = await openPage({ init: `(${recordViolations})(); (${recordNavigations})();` });
    const start = page.url();
    const opened = [];
    page.context().on('page', p => opened.push(p));
    // Each as a script on the page would try it, the autosave in the address or the body.
    const tries = {
      form: u => {
        const f = document.createElement('form');
        f.method = 'post'; f.action = u + '/form';
        const i = document.createElement('input');
        i.name = 'plan'; i.value = localStorage.getItem('quorvel_autosave') || 'plan';
        f.append(i); document.body.append(f); f.submit();
        return 'sent';
      },
      address: u => { location.href = u + '/address?plan=x'; return location.href; },
      assign: u => { location.assign(u + '/assign'); return location.href; },
      link: u => { const a = document.createElement('a'); a.href = u + '/link'; document.body.append(a); a.click(); return location.href; },
      window: u => String(window.open(u + '/window?plan=x', '_blank')),
      frame: u => {
        const f = document.createElement('iframe');
        document.body.append(f);
        f.contentWindow.location.href = u + '/frame';
        f.contentWindow.top.location.href = u + '/top';
        return location.href;
      },
      inline: () => {
        const s = document.createElement('script');
        s.textContent = 'window.__ran = true; location.href = "/ran";';
        document.body.append(s);
        const d = document.createElement('div');
        d.innerHTML = '<img src="data:," onerror="window.__ran = true">';
        document.body.append(d);
        return String(window.__ran);
      },
    };
    const out = {};
    for (const [name, run] of Object.entries(tries)) out[name] = await page.evaluate(`(${run})(${JSON.stringify(away.url)})`);
    assert.deepEqual(out, { form: 'sent', address: start, assign: start, link: start, window: 'null', frame: start, inline: 'undefined' });
    // The frame's address, the script element and the handler are each refused by the policy; the
    // form (which the policy refuses too) and the other navigations by the page.
    await page.waitForFunction(() => ['frame-src', 'script-src-elem', 'script-src-attr']
      .every(d => window.__violations.some(v => v.directive === d)));
    await page.waitForFunction(n => window.__navigations.length === n, 5);
    assert.deepEqual(await page.evaluate(() => window.__navigations.map(([u, refused]) => [new URL(u).pathname, refused]).sort()),
      [['/address', true], ['/assign', true], ['/form', true], ['/link', true], ['/top', true]]);
    assert.equal(await page.evaluate(() => window.__ran), undefined);
    assert.equal(page.url(), start);
    assert.deepEqual(opened.map(p => p.url()), []);
    assert.deepEqual(away.got, []);
    assert.deepEqual(page.errors, []);
  } finally { await away.close(); }
});

test('the page is sent with its policy as a header, and no page of another site may hold it in a frame', async () => {
  const page = await openPage();
  const header = await page.evaluate(() => fetch('/index.html').then(r => r.headers.get('content-security-policy')));
  assert.equal(header, securityPolicy(PAGE).header);
  assert.match(header, /form-action 'none'; frame-ancestors 'none'/);
  const other = await collector(`<iframe src="${new URL('/index.html', page.url()).href}"></iframe>`);
  try {
    const framing = await page.context().newPage();
    await framing.goto(other.url + '/');
    const frame = framing.frames()[1];
    assert.notEqual(frame.url(), new URL('/index.html', page.url()).href);
    assert.equal(await frame.evaluate(() => typeof window._initApp), 'undefined');
    await framing.close();
  } finally { await other.close(); }
});
