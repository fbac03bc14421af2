// The invoke key and the grant, exercised from the page the way a hostile script would.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { openHost, tempHome, until } = require('./lib/host');

// Posts a raw call on the channel and reports "ok: <value>" or "refused: <reason>".
const RAW_CALL = `
  const [cmd, args, key] = arguments;
  const text = JSON.stringify(key === undefined ? { cmd, args } : { cmd, key, args });
  return window.webkit.messageHandlers.quorvelIpc.postMessage(text).then(reply => {
    const r = JSON.parse(reply);
    return r.ok ? 'ok: ' + JSON.stringify(r.value) : 'refused: ' + r.error;
  });`;

test('page calls pass the invoke key and the grant', async (t) => {
  const home = tempHome();
  const openerLog = path.join(home, 'opened');
  const host = await openHost({ home, env: { QUORVEL_TEST_OPENER_LOG: openerLog } });
  const opened = () => (fs.existsSync(openerLog) ? fs.readFileSync(openerLog, 'utf8').split('\n').filter(Boolean) : []);
  t.after(() => host.close());
  const s = host.session;

  await t.test('calls without the run\'s key are refused before the grant', async () => {
    for (const key of [undefined, '', '0000000000000000000', 'x'.repeat(20)]) {
      assert.equal(await s.exec(RAW_CALL, 'event|listen', { event: 'menu', handler: 1 }, key), 'refused: invalid invoke key', String(key));
    }
  });

  await t.test('operations outside the grant are refused, naming the operation', async () => {
    const cases = [
      // what the page never calls is not offered either
      ['app|name', {}],
      ['event|emit', { event: 'menu', payload: 'quit' }],
      ['event|unlisten', { event: 'menu', handler: 1 }],
      ['fs|open', { path: '/tmp/x' }],
      ['resources|close', { rid: 1 }],
      ['dialog|message', { message: 'hi' }],
      ['dialog|confirm', { message: 'sure?' }],
      ['fs|read_dir', { path: '/tmp' }],
      ['fs|write_text_file', { path: '/tmp/x', data: 'x' }],
      ['fs|remove', { path: '/tmp/x' }],
      ['window|set_title', { title: 'x' }],
      ['window|close', {}],
      ['window|title', {}],
      ['tray|new', {}],
      ['menu|popup', {}],
      ['shell|execute', { program: 'sh' }],
    ];
    for (const [cmd, args] of cases) {
      const out = await s.exec(`return window.__QUORVEL__.core.invoke(arguments[0], arguments[1]).then(v => 'ok', e => 'refused: ' + e)`, cmd, args);
      assert.equal(out, `refused: ${cmd} not allowed`, cmd);
    }
    const own = await s.exec(`return window.__QUORVEL__.core.invoke('plain_command', {}).then(v => 'ok', e => 'refused: ' + e)`);
    assert.equal(own, 'refused: command plain_command not found');
  });

  await t.test('granted operations are admitted', async () => {
    assert.equal(await s.exec(`return window.__QUORVEL__.event.listen('menu', () => {}).then(() => 'ok', e => 'refused: ' + e)`), 'ok');
    // Admitted, then refused by the operation itself.
    assert.equal(await s.exec(`return window.__QUORVEL__.webview.print({ document: 'none' }).then(() => 'ok', e => 'refused: ' + e)`),
      'refused: not a document of this application: "none"');
  });

  await t.test('the opener refuses every address outside its pattern', async () => {
    const refused = [
      'https://QUORVEL.APP/', 'https://quorvel.app:8443/', 'https://user@quorvel.app/', 'https://quorvel.app.evil.com/',
      'https://quorvel.appx/', 'http://quorvel.app/', 'file:///etc/passwd', 'javascript:alert(1)',
      'data:text/html,hi', 'quorvel://localhost/', 'https://evil.com/?https://quorvel.app/',
    ];
    for (const url of refused) {
      const out = await s.exec(`return window.QuorvelNative.openExternal(arguments[0]).then(() => 'opened', e => 'refused: ' + e)`, url);
      assert.match(out, /^refused: not allowed to open url/, url);
    }
  });

  await t.test('addresses on the two sites open in the system browser, also from links', async () => {
    assert.equal(await s.exec(`return window.QuorvelNative.openExternal('https://www.quorvel.app/terms').then(() => 'opened')`), 'opened');
    await s.exec(`
      for (const [href, target] of [['https://velmarsund.com/contact', '_blank'], ['https://velmarsund.com/same', ''],
                                    ['/index.html', '_blank'], ['https://velmarsund.com/last', '_blank']]) {
        const a = document.createElement('a');
        a.href = href; a.target = target;
        a.innerHTML = '<span>link</span>';
        a.addEventListener('click', e => { if (!e.defaultPrevented) e.preventDefault(); });
        document.body.appendChild(a);
        a.firstChild.click();
        a.remove();
      }`);
    // The last link opens after the others have been dealt with.
    await until(() => opened().includes('https://velmarsund.com/last'), 'the last link to open').catch(() => {});
    // Each link is handed to the opener on its own, so their order in the log is not fixed.
    assert.deepEqual([...opened()].sort(), ['https://velmarsund.com/contact', 'https://velmarsund.com/last', 'https://www.quorvel.app/terms']);
    assert.match(await s.url(), /^quorvel:\/\/localhost\//);
  });

  await t.test('a script that runs on the page can neither send the plan away nor leave, and an inline script it adds does not run', async () => {
    const header = await s.exec(`return fetch('/index.html').then(r => r.headers.get('content-security-policy'))`);
    assert.match(header, /form-action 'none'; frame-ancestors 'none'/);
    assert.doesNotMatch(header.split(';').find(d => d.trim().startsWith('script-src')), /unsafe-inline/);
    // Another origin on the loopback, which counts what reaches it.
    const got = [];
    const server = http.createServer((req, res) => { got.push(req.url); res.end(); });
    await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
    t.after(() => server.close());
    const away = `http://127.0.0.1:${server.address().port}`;
    const out = await s.exec(`
      const away = arguments[0];
      window.__same = 1;
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', e => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));
      const f = document.createElement('form');
      f.method = 'post'; f.action = away + '/form';
      document.body.append(f); f.submit();
      const opened = window.open(away + '/window', '_blank');
      const el = document.createElement('script');
      el.textContent = 'window.__ran = true;';
      document.body.append(el);
      return { opened: String(opened), ran: String(window.__ran) };`, away);
    assert.deepEqual(out, { opened: 'null', ran: 'undefined' });
    await s.waitFor(`return window.__violations.some(v => v.startsWith('form-action')) && window.__violations.some(v => v.includes('inline'))`);
    // Each navigation on its own, as a later one would replace the one before it.
    const tries = [
      ['/address', 'location.href = arguments[0]'],
      ['/assign', 'location.assign(arguments[0])'],
      ['/link', 'const a = document.createElement("a"); a.href = arguments[0]; document.body.append(a); a.click()'],
    ];
    for (const [where, how] of tries) {
      await s.exec(`${how}; return 1`, away + where + '?plan=x');
      await until(() => host.driver.log.includes(`navigation to ${away}${where}?plan=x refused`), `the navigation to ${where} refused`);
    }
    assert.equal(await s.exec(`return [window.__same, window.__ran, location.protocol].join(' ')`), '1  quorvel:');
    assert.deepEqual(got, []);
    assert.deepEqual(opened().filter(u => u.startsWith(away)), []);
  });

  await t.test('alert and confirm are the engine\'s own dialogs', async () => {
    assert.deepEqual(await s.exec(`return [window.alert, window.confirm].map(f => /\\[native code\\]/.test(String(f)))`),
      [true, true]);
    // A confirmation waits for its answer and gives it back as a yes or no.
    for (const [answer, expected] of [['accept', true], ['dismiss', false]]) {
      await s.exec(`delete window.__answer; setTimeout(() => { window.__answer = window.confirm('sure?'); }, 0); return 1`);
      await until(() => s.req('GET', '/alert/text').catch(() => null), 'the confirmation to show');
      assert.equal(await s.req('GET', '/alert/text'), 'sure?');
      await s.req('POST', `/alert/${answer}`, {});
      assert.equal(await s.waitFor(`return window.__answer === undefined ? null : String(window.__answer)`), String(expected));
    }
  });
});
