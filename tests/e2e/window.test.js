// The window, the page delivery and the content-security policy of the real host.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { openHost, tempHome, run, until, visibleWindows, sideBySide, screenOfSize } = require('./lib/host');

// The tests run side by side, each with a host of its own; none presses a key.
const side = sideBySide();

side.test('on a 1280 × 800 screen the window fits and shows the whole page, its tabs and its foot', async (t) => {
  const screen = await screenOfSize(1280, 800);
  t.after(() => screen.stop());
  const host = await openHost({ env: { DISPLAY: screen.display } });
  t.after(() => host.close());
  const s = host.session;
  await s.waitFor('return _initApp.done === true');
  const rect = await s.windowRect();
  assert.ok(rect.width <= 1280 && rect.height <= 800, `${rect.width} x ${rect.height}`);
  // Every tab and both panes to their foot lie inside the view, not past its edges.
  const cut = await s.exec(`const out = [];
    const inside = (el) => { const r = el.getBoundingClientRect();
      return r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5; };
    for (const el of document.querySelectorAll('#sidePanel .tabs .tab, #sidePanel, .stage-pane'))
      if (el.getClientRects().length && !inside(el)) out.push(el.outerHTML.slice(0, 80));
    return [document.documentElement.scrollWidth <= innerWidth, document.documentElement.scrollHeight <= innerHeight, out];`);
  assert.deepEqual(cut, [true, true, []]);
});

side.test('the host window on the embedded page', async (t) => {
  const host = await openHost();
  t.after(() => host.close());
  const s = host.session;

  // A web server on another origin that would answer if the page could reach it.
  let hits = 0;
  const server = http.createServer((req, res) => { hits++; res.setHeader('Access-Control-Allow-Origin', '*'); res.end('reached'); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.after(() => server.close());
  const foreign = `http://127.0.0.1:${server.address().port}/`;

  await t.test('opens "main" at its size on the application page', async () => {
    assert.equal(await s.title(), 'Quorvel — Orchestral Recording');
    assert.equal(await s.url(), 'quorvel://localhost/');
    const rect = await s.windowRect();
    assert.deepEqual([rect.width, rect.height], [1320, 860]);
  });

  await t.test('serves HTML with the policy header and other assets without it', async () => {
    const headers = await s.exec(`return Promise.all(['/', '/native-bridge.js', '/no/such/page'].map(p =>
      fetch(p).then(r => [r.status, r.headers.get('Content-Type'), r.headers.get('Content-Security-Policy')])))`);
    assert.equal(headers[0][0], 200);
    assert.equal(headers[0][1], 'text/html');
    assert.match(headers[0][2], /default-src 'self'/);
    assert.deepEqual(headers[1], [200, 'text/javascript', null]);
    assert.equal(headers[2][0], 200, 'a missing path falls back to the application page');
    assert.match(headers[2][2], /object-src 'none'/);
  });

  await t.test('inline event handlers do not run under the policy', async () => {
    const ran = await s.exec(`
      const b = document.createElement('button');
      b.setAttribute('onclick', 'window.__inlineRan = 1');
      document.body.appendChild(b); b.click(); b.remove();
      return window.__inlineRan === 1;`);
    assert.equal(ran, false);
  });

  await t.test('WebAssembly may compile, script text may not be evaluated', async () => {
    const out = await s.exec(`
      const empty = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]);
      let evaluated;
      try { evaluated = eval('1 + 1'); } catch (e) { evaluated = e.name; }
      return WebAssembly.instantiate(empty).then(() => 'compiled', e => 'refused: ' + e)
        .then(wasm => [wasm, evaluated]);`);
    assert.deepEqual(out, ['compiled', 'EvalError']);
  });

  await t.test('a fetch to another origin fails in the web engine', async () => {
    const outcome = await s.exec(`return fetch(arguments[0]).then(() => 'fetched', e => 'failed: ' + e.name)`, foreign);
    assert.match(outcome, /^failed/);
    assert.equal(hits, 0);
  });

  await t.test('the window never navigates away from the host origin', async () => {
    const marker = await s.exec(`return window.__stay = Math.random()`);
    for (const url of [foreign, 'about:blank', 'data:text/html,<title>x</title>']) {
      try { await s.navigate(url); } catch (_) { /* the refused load may be reported as an error */ }
      // The view names the requested address until the refusal comes back; the document stays.
      await s.waitFor(`return location.href.startsWith('quorvel://localhost/')`);
      await s.waitFor(`return window.__stay === arguments[0]`, marker);
      assert.equal(await s.title(), 'Quorvel — Orchestral Recording', url);
      assert.match(await s.url(), /^quorvel:\/\/localhost\//, url);
    }
    await s.exec('window.location.href = arguments[0]', foreign);
    // A later navigation is decided after this one: once it has been refused, so has this.
    try { await s.navigate('about:blank'); } catch (_) { /* reported as an error */ }
    await s.waitFor(`return location.href.startsWith('quorvel://localhost/')`);
    assert.equal(await s.exec('return window.__stay'), marker, 'the page itself cannot leave either');
    assert.match(await s.url(), /^quorvel:\/\/localhost\//);
    assert.equal(hits, 0);
    assert.equal(await s.exec('return typeof window.QuorvelNative'), 'object');
  });
});

// A PNG of `size` x `size` pixels all of one colour ([r, g, b]).
function solidPng(size, [r, g, b]) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array(size).fill([r, g, b]).flat())]);
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(Array(size).fill(row)))), chunk('IEND', Buffer.alloc(0))]);
}

// The pixels (0xAARRGGBB) of every picture the window gives the window manager as its icon.
async function windowIconPixels(pid) {
  const win = await until(async () => (await visibleWindows(pid))[0], 'the window');
  const text = await until(async () => {
    const t = await run('xprop', ['-id', win, '-notype', '-f', '_NET_WM_ICON', '32c', '_NET_WM_ICON']).catch(() => '');
    return /=\s*\d/.test(t) && t;
  }, 'the window\'s icon');
  const values = text.slice(text.indexOf('=') + 1).split(',').map(Number);
  const pixels = [];
  for (let at = 0; at + 2 <= values.length;) {
    const [w, h] = values.slice(at, at + 2);
    pixels.push(...values.slice(at + 2, at + 2 + w * h));
    at += 2 + w * h;
  }
  return pixels;
}

// The sizes of application icons the icon theme looks in, as its index lists them.
function themeIconSizes() {
  const index = fs.readFileSync('/usr/share/icons/hicolor/index.theme', 'utf8');
  return [...index.matchAll(/^\[(\d+)x\1\/apps\]$/gm)].map((m) => Number(m[1]));
}

// The user's own icon, in the user's data folder, at every size the theme looks in: the theme
// prefers an icon of the size it asks for wherever it is, so an icon installed on the machine
// (the package's own, say) would otherwise show through at its sizes.
const green = 0xff00c000;
for (const installed of [true, false]) {
  side.test(`the window's icon is the icon theme's, by the application's id; the built-in picture only without one: ${installed ? 'installed' : 'not installed'}`, async () => {
    const home = tempHome();
    if (installed) {
      for (const size of themeIconSizes()) {
        const dir = path.join(home, 'data', 'icons', 'hicolor', `${size}x${size}`, 'apps');
        fs.mkdirSync(dir, { recursive: true });
        fs.writeFileSync(path.join(dir, 'com.velmarsund.quorvel.png'), solidPng(size, [0, 0xc0, 0]));
      }
    }
    const host = await openHost({ home });
    try {
      const pixels = await windowIconPixels(host.driver.hostPid());
      assert.ok(pixels.length >= 48 * 48, `${pixels.length} pixels`);
      const greens = pixels.filter((p) => p === green).length;
      if (installed) assert.equal(greens, pixels.length, 'every picture is the installed icon');
      else assert.ok(greens < pixels.length / 10, `the built-in picture: ${greens} of ${pixels.length} green`);
    } finally {
      await host.close();
    }
  });
}

side.run('the host window');
