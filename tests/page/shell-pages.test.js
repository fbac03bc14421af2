// The web site's files beside the page: the manifest, sitemap and crawler rules byte for byte,
// the information pages' frame, and the contact form's checks and request.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup } = require('./harness');

const WWW = process.env.QUORVEL_WWW || path.resolve(__dirname, '../../www');
const { openPage } = setup();
const crlf = lines => lines.join('\r\n') + '\r\n';

test('manifest, sitemap and crawler rules, byte for byte', () => {
  const shortcut = (name, description, url) => [
    '    {', `      "name": "${name}",`, `      "short_name": "${name}",`, `      "description": "${description}",`,
    `      "url": "${url}",`, '      "icons": [', '        {', '          "src": "icon-192.png",', '          "sizes": "192x192",',
    '          "type": "image/png"', '        }', '      ]', '    }'];
  const icon = (src, sizes, type, purpose) => ['    {', `      "src": "${src}",`, `      "sizes": "${sizes}",`,
    `      "type": "${type}"${purpose ? ',' : ''}`, ...(purpose ? [`      "purpose": "${purpose}"`] : []), '    }'];
  const join = blocks => blocks.map((b, i) => i < blocks.length - 1 ? [...b.slice(0, -1), b[b.length - 1] + ','] : b).flat();
  const manifest = crlf(['{',
    '  "name": "Quorvel \\u2014 Orchestral Recording",', '  "short_name": "Quorvel",',
    '  "description": "3D orchestral mic-plotting: stage plots, input lists and AI photo import. Works offline.",',
    '  "id": "./",', '  "start_url": "app",', '  "scope": "./",', '  "display": "standalone",', '  "orientation": "any",',
    '  "background_color": "#0a0c0f",', '  "theme_color": "#0a0c0f",', '  "icons": [',
    ...join([icon('icon.svg', 'any', 'image/svg+xml', 'any'), icon('icon-192.png', '192x192', 'image/png', 'any'),
      icon('icon-512.png', '512x512', 'image/png', 'any'), icon('icon-maskable-512.png', '512x512', 'image/png', 'maskable'),
      icon('apple-touch-icon.png', '180x180', 'image/png')]),
    '  ],',
    '  "launch_handler": {', '    "client_mode": [', '      "focus-existing",', '      "auto"', '    ]', '  },', '  "shortcuts": [',
    ...join([shortcut('AI Import', 'Import mics from an input list, mic plot or stage photos', 'app#ai'),
      shortcut('Templates', 'Start from an orchestra or studio template', 'app#templates')]),
    '  ]', '}']);
  assert.equal(fs.readFileSync(path.join(WWW, 'manifest.webmanifest'), 'latin1'), manifest);

  const urls = ['/', '/app', '/guides/', '/guides/orchestral-mic-plot', '/guides/decca-tree', '/guides/orchestral-input-list',
    '/guides/orchestral-spot-mics', '/guides/microphone-heights-orchestral-recording', '/guides/choir-and-orchestra-microphone-setup',
    '/guides/mic-plot-vs-stage-plot-vs-input-list', '/guides/mic-plot-template', '/contact', '/terms', '/privacy'];
  assert.equal(fs.readFileSync(path.join(WWW, 'sitemap.xml'), 'utf8'), crlf(['<?xml version="1.0" encoding="UTF-8"?>',
    '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">',
    ...urls.map(u => `  <url><loc>https://quorvel.app${u}</loc><lastmod>2026-10-09</lastmod></url>`), '</urlset>']));
  assert.equal(fs.readFileSync(path.join(WWW, 'robots.txt'), 'utf8'),
    crlf(['User-agent: *', 'Allow: /', '', 'Sitemap: https://quorvel.app/sitemap.xml']));
});

test('the icons are RGB images of their sizes; the page links the manifest and the icons', async () => {
  for (const [file, size] of [['icon-192.png', 192], ['icon-512.png', 512], ['icon-maskable-512.png', 512], ['apple-touch-icon.png', 180]]) {
    const png = fs.readFileSync(path.join(WWW, file));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]], [size, size, 8, 2], file);
  }
  const page = await openPage();
  const res = await page.evaluate(() => Promise.all(['manifest.webmanifest', 'icon.svg', 'apple-touch-icon.png']
    .map(u => fetch(u).then(r => r.status))));
  assert.deepEqual(res, [200, 200, 200]);
});

test('the four information pages share one frame and link each other', async () => {
  const page = await openPage({ path: '/privacy.html', app: false });
  const pages = {
    'privacy.html': ['Quorvel — Privacy Policy', '/privacy', 'Privacy Policy'],
    'terms.html': ['Quorvel — Terms of Service', '/terms', 'Terms of Service'],
    'contact.html': ['Contact — Quorvel', '/contact', 'Contact'],
    '404.html': ['Quorvel — Page not found', null, 'Page not found'],
  };
  for (const [file, [title, canonical, h1]] of Object.entries(pages)) {
    await page.goto(new URL('/' + file, page.url()).href);
    const f = await page.evaluate(() => ({
      title: document.title, lang: document.documentElement.lang,
      canonical: (document.querySelector('link[rel=canonical]') || {}).href || null,
      robots: (document.querySelector('meta[name=robots]') || {}).content || null,
      h1: document.querySelector('main.wrap h1').textContent,
      home: document.querySelector('header.wrap.top a.wordmark').getAttribute('href'),
      open: document.querySelector('header a.btn.btn-primary').getAttribute('href'),
      nav: [...document.querySelectorAll('footer nav[aria-label=Site] a')].map(a => a.getAttribute('href')),
      scripts: document.querySelectorAll('script').length,
    }));
    assert.deepEqual(f, { title, lang: 'en', canonical: canonical && 'https://quorvel.app' + canonical,
      robots: canonical ? null : 'noindex', h1, home: '/', open: '/app',
      nav: ['/', '/guides/', '/guides/mic-plot-template', '/terms', '/privacy', '/contact'],
      scripts: file === 'contact.html' ? 1 : 0 }, file);
  }
  await page.goto(new URL('/privacy.html', page.url()).href);
  assert.equal(await page.locator('main a[href="/contact"]').count(), 2);
  await page.goto(new URL('/terms.html', page.url()).href);
  assert.deepEqual(await page.$$eval('main a', as => as.map(a => a.getAttribute('href')).filter(h => !h.startsWith('mailto'))),
    ['/privacy', 'heic-to.LICENSE.txt', 'xlsx.LICENSE.txt', '/contact']);
});

// The contact page with the relay answered by a stand-in; each request's body is kept.
async function contact(query, answer) {
  const page = await openPage({ path: '/contact.html' + (query || ''), app: false });
  page.sent = [];
  await page.route('https://relay.velmarsund.com/contact', async route => {
    page.sent.push({ method: route.request().method(), type: route.request().headers()['content-type'], body: route.request().postData() });
    if (answer === 'offline') return route.abort('internetdisconnected');
    const a = answer || { status: 200, body: '{}' };
    return route.fulfill({ status: a.status, contentType: 'application/json', body: a.body });
  });
  return page;
}
const status = page => page.evaluate(() => ({ text: document.getElementById('status').textContent, kind: document.getElementById('status').className }));

test('the topic comes from the address', async () => {
  for (const [q, topic] of [['?topic=SuPpOrT', 'Support'], ['?topic=idea', 'Feature idea'], ['?topic=bug', 'Question'], ['', 'Question']]) {
    const page = await contact(q);
    assert.equal(await page.evaluate(() => contactForm.elements.topic.selectedOptions[0].text), topic, q);
  }
});

test('an unusable address or a too-short message is refused before anything is sent', async () => {
  const page = await contact();
  for (const email of ['', 'a@b', 'a@b.c', 'a b@c.de', 'a@b.c1', '<a>@b.cd']) {
    await page.fill('[name=email]', email);
    await page.fill('[name=message]', 'Hello there');
    await page.click('#sendBtn');
    assert.deepEqual(await status(page), { text: 'Please enter a valid email address so we can reply.', kind: 'err' }, email);
    assert.equal(await page.evaluate(() => document.activeElement.name), 'email');
  }
  await page.fill('[name=email]', 'ann@example.org');
  await page.fill('[name=message]', '  abcd  ');
  await page.click('#sendBtn');
  assert.deepEqual(await status(page), { text: 'Please write a message.', kind: 'err' });
  assert.equal(await page.evaluate(() => document.activeElement.name), 'message');
  // The limits are the fields' own and are shown; text put past them is refused too.
  assert.deepEqual(await page.$$eval('[name=name],[name=email],[name=message]', els => els.map(e => e.maxLength)), [100, 200, 5000]);
  assert.match(await page.textContent('#contactForm'), /up to 5000 characters/);
  // The field is named "Message"; the limit stands beside it as its description, not as the
  // page's small print (the footnote below).
  const field = page.getByRole('textbox', { name: 'Message', exact: true });
  assert.equal(await field.count(), 1);
  assert.equal(await field.evaluate(e => document.getElementById(e.getAttribute('aria-describedby')).textContent), '(up to 5000 characters)');
  assert.equal(await page.locator('main .small').count(), 1);
  // The note on how long messages are kept stands right below the form, beside the limits.
  assert.deepEqual(await page.evaluate(() => [contactForm.nextElementSibling.className, contactForm.nextElementSibling.textContent]),
    ['small', 'Messages are kept for up to 180 days to answer them and are never shared.']);
  assert.equal(await page.isVisible('main > form + p.small'), true);
  await page.evaluate(() => { contactForm.elements.message.value = 'x'.repeat(5001); });
  await page.click('#sendBtn');
  assert.deepEqual(await status(page), { text: 'The message is too long: at most 5000 characters (now 5001).', kind: 'err' });
  assert.deepEqual(page.sent, []);
});

test('a sent message carries exactly the form\'s fields; the form is cleared and usable again', async () => {
  const page = await contact('?topic=idea');
  await page.fill('[name=name]', ' Ann <b>Lee</b> ');
  await page.fill('[name=email]', '  ann@example.org ');
  await page.fill('[name=message]', '  Hello  ');
  await page.evaluate(() => { contactForm.elements.website.value = 'spam'; });
  assert.equal(await page.isVisible('[name=website]'), false, 'the trap field is out of sight');
  await page.click('#sendBtn');
  await page.waitForFunction(() => document.getElementById('status').className === 'ok');
  assert.equal(page.sent.length, 1);
  assert.equal(page.sent[0].method, 'POST');
  assert.equal(page.sent[0].type, 'application/json');
  assert.deepEqual(JSON.parse(page.sent[0].body), { name: ' Ann <b>Lee</b> ', email: 'ann@example.org', topic: 'Feature idea',
    message: 'Hello', website: 'spam', page: page.url() });
  assert.deepEqual(await status(page), { kind: 'ok',
    text: 'Thanks, your message is on its way. We’ll reply to ann@example.org, usually within a day or two.' });
  assert.deepEqual(await page.evaluate(() => [contactForm.elements.message.value, sendBtn.disabled]), ['', false]);
});

test('failures are told: the relay\'s own message as text, a default, and no connection', async () => {
  const cases = [
    [{ status: 429, body: '{"error":{"message":"<b>Slow down</b>"}}' }, '<b>Slow down</b>'],
    [{ status: 500, body: 'Internal error' }, 'Something went wrong. Please try again in a minute.'],
    [{ status: 400, body: '{"error":"flat"}' }, 'Something went wrong. Please try again in a minute.'],
    ['offline', 'Couldn’t reach Quorvel (no connection?). Please try again, or email hello@velmarsund.com.'],
  ];
  for (const [answer, text] of cases) {
    const page = await contact('', answer);
    await page.fill('[name=email]', 'ann@example.org');
    await page.fill('[name=message]', 'Hello there');
    await page.click('#sendBtn');
    await page.waitForFunction(() => document.getElementById('status').className === 'err');
    assert.deepEqual(await status(page), { text, kind: 'err' });
    assert.equal(await page.evaluate(() => document.querySelector('#status b')), null, 'never read as markup');
    assert.deepEqual(await page.evaluate(() => [contactForm.elements.message.value, sendBtn.disabled]), ['Hello there', false]);
  }
});
