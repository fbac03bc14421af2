// Addresses outside the page: openExternal in a browser and inside the host, the host's
// handling of new-window links, the web site's base address and the site-links row.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, allToasts } = require('./harness');

const { openPage } = setup();

// A stand-in for the host's script object: the bridge builds window.QuorvelNative on it.
// refuse: addresses the opener turns down.
function hostInit(refuse) {
  return `window.__opened = []; window.__copied = [];
    window.__QUORVEL__ = { dialog: {}, fs: {}, opener: { openUrl(u) {
      window.__opened.push(u);
      return ${JSON.stringify(refuse || [])}.includes(u) ? Promise.reject(new Error('refused')) : Promise.resolve();
    } } };
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: t => { window.__copied.push(t); return Promise.resolve(); } } });`;
}

test('openExternal in a browser: only http(s), a new window without opener, else the page goes there', async () => {
  const page = await openPage();
  const out = await page.evaluate(() => {
    const calls = [];
    const win = {};
    window.open = (u, t) => { calls.push([u, t]); return win; };
    const r = ['https://quorvel.app/x', 'http://example.org/', 'mailto:a@b.c', 'privacy.html', '', undefined, null]
      .map(u => openExternal(u));
    return { r, calls, opener: win.opener };
  });
  assert.deepEqual(out.r, [true, true, false, false, false, false, false]);
  assert.deepEqual(out.calls, [['https://quorvel.app/x', '_blank'], ['http://example.org/', '_blank']]);
  assert.equal(out.opener, null);

  // A blocked window: the page itself navigates to the address.
  const target = new URL('/privacy.html', page.url()).href;
  const nav = page.waitForURL(target);
  assert.equal(await page.evaluate(u => { window.open = () => null; return openExternal(u); }, target), true);
  await nav;
});

test('a served page gets one site-links row; the base address is the fixed site on a loopback host', async () => {
  const page = await openPage();
  const row = await page.evaluate(() => {
    addSiteLinks();
    return {
      count: document.querySelectorAll('#siteLinks').length,
      inPanel: siteLinks.parentElement.id,
      label: siteLinks.getAttribute('aria-label'),
      links: [...siteLinks.querySelectorAll('a')].map(a => [a.textContent, a.getAttribute('href'), a.target]),
      install: getComputedStyle(siteLinks.querySelector('.install-link')).display,
      base: _siteBase(),
    };
  });
  assert.deepEqual(row, {
    count: 1, inPanel: 'sidePanel', label: 'About Quorvel',
    links: [['📲 Install app', '#', ''], ['Quorvel', './?home', ''], ['Terms', 'terms.html', '_blank'],
      ['Privacy', 'privacy.html', '_blank'], ['Contact', 'contact.html', '_blank']],
    install: 'none', base: 'https://quorvel.app',
  });
});

test('on the web site itself the base is the page\'s origin and the install link shows', async () => {
  const page = await openPage({ site: true });
  const out = await page.evaluate(() => ({ base: _siteBase(), install: getComputedStyle(document.querySelector('#siteLinks .install-link')).display }));
  assert.deepEqual(out, { base: 'https://quorvel.app', install: 'inline' });
  await page.click('#siteLinks .install-link a');
  assert.equal(await page.evaluate(() => installModal.classList.contains('active')), true);
});

test('inside the host: information links point at the web site and open in the system browser', async () => {
  const page = await openPage({ init: hostInit() });
  const hrefs = await page.$$eval('#privacyRow a', as => as.map(a => a.getAttribute('href')));
  assert.deepEqual(hrefs, ['https://quorvel.app/privacy', 'https://quorvel.app/terms', 'https://quorvel.app/contact']);
  assert.equal(await page.$('#siteLinks'), null, 'no site-links row in the host');
  const before = page.url();
  await page.evaluate(() => openSettings());
  assert.equal(await page.isVisible('#privacyRow'), true);
  await page.click('#privacyLink');
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://quorvel.app/privacy']);
  assert.equal(page.url(), before, 'the page stays');
  assert.equal(page.context().pages().length, 1, 'no second window');
});

test('inside the host a refused address offers to copy it', async () => {
  const refused = 'https://elsewhere.example/page?q=1';
  const page = await openHeld(openPage, { init: hostInit([refused]) });
  assert.equal(await page.evaluate(u => openExternal(u), refused), true);
  await page.waitForFunction(() => window.__toasts.length > 0);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Couldn\'t open the browser from here. Copy the address and open it in your browser.' }]);
  await page.click('#toast-container button:has-text("Copy address")');
  await page.waitForFunction(() => window.__toasts.length > 1);
  assert.deepEqual(await page.evaluate(() => window.__copied), [refused]);
  assert.deepEqual((await allToasts(page))[1], { kind: 'ok', text: 'Address copied' });
  assert.equal(await page.evaluate(() => openExternal('mailto:x@y.z')), false);
});
