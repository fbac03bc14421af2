// The host against hostile input: huge and odd addresses, special and huge files, a save cut
// short, foreign documents. Each case must end in a refusal or an error with the host alive, the
// window responsive and nothing outside the picked place touched. Everything is written inside
// the test's own temporary folder. Floods and oversized calls are in hostile-floods.test.js,
// failures of the host's own (a throwing callback, a full disk, a page process that ends) in
// host-failures.test.js.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome } = require('./lib/host');
const { settle, hostCall, peakGrowthKb, RESPONSIVE, aliveCheck } = require('./lib/probes');

test('hostile input', async (t) => {
  const home = tempHome();
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);
  const answer = path.join(home, 'dialog-answer');
  const openerLog = path.join(home, 'opened');
  fs.writeFileSync(answer, '');
  const h = await openHost({ home, env: { QUORVEL_TEST_DIALOG_ANSWER: answer, QUORVEL_TEST_OPENER_LOG: openerLog } });
  t.after(() => h.close());
  const s = h.session;
  const pid = h.driver.hostPid();
  const opened = () => (fs.existsSync(openerLog) ? fs.readFileSync(openerLog, 'utf8').split('\n').filter(Boolean) : []);
  const pick = async (p) => {
    fs.writeFileSync(answer, p);
    const r = await s.exec(settle(hostCall('dialog.open', {})));
    assert.deepEqual(r, { ok: true, v: p });
  };
  const alive = aliveCheck(s, pid);

  await t.test('addresses: huge and odd ones are refused, long valid ones open', async () => {
    const mb = 'x'.repeat(1 << 20);
    const cases = [
      ['https://quorvel.app/' + mb, /^address too long to open: 1048596 bytes, at most 131071$/],
      ['https://' + 'a.'.repeat(1 << 19) + 'quorvel.app/', /^address too long/],
      ['https://evil.example/' + mb, /^address too long/],
      ['https://quorvel.app/\u0000.evil.com', /^not allowed to open url/],
      ['https://quorvel.app/\t', /^not allowed to open url/],
      ['https://quorvel.app/ --new-window file:///etc/passwd', /^not allowed to open url/],
      ['https://quorvel.app/\u0085', /^not allowed to open url/],
      ['https://quorvel.app/\u2028', /^not allowed to open url/],
      ['https://quorvel.app/\u202Egnp.exe', /^not allowed to open url/],
      ['https://quorvel.app\\@evil.com/', /^not allowed to open url/],
      ['https://xn--quorvel-9za.app/', /^not allowed to open url/],
      ['https://quorvel.app.' + 'a'.repeat(100000) + '/', /^not allowed to open url/],
    ];
    for (const [url, refusal] of cases) {
      const r = await s.exec(settle('window.QuorvelNative.openExternal(arguments[0])'), url);
      assert.equal(r.ok, false, url.slice(0, 60));
      assert.match(r.e, refusal, url.slice(0, 60));
      assert.ok(r.e.length < 300, 'the refusal does not echo the whole address');
    }
    const long = 'https://www.quorvel.app/#view=' + 'z'.repeat(100000);
    assert.deepEqual(await s.exec(settle('window.QuorvelNative.openExternal(arguments[0])'), long), { ok: true, v: null });
    // A huge link clicked in the page: refused, the page stays.
    await s.exec(`const a = document.createElement('a'); a.href = 'https://quorvel.app/' + 'y'.repeat(1 << 20);
      a.target = '_blank'; document.body.appendChild(a); a.click(); a.remove();`);
    await alive('huge addresses');
    assert.deepEqual(opened(), [long]);
    assert.match(await s.url(), /^quorvel:\/\/localhost\//);
  });

  await t.test('files: devices, FIFOs, huge and swapped places are refused; big ones are read', async () => {
    const fifo = path.join(docs, 'pipe.json');
    fs.writeFileSync(path.join(docs, 'placeholder'), '');
    require('node:child_process').execFileSync('mkfifo', [fifo]);
    const huge = path.join(docs, 'huge.json');
    fs.closeSync(fs.openSync(huge, 'w'));
    fs.truncateSync(huge, 64 * 1024 * 1024 + 1);
    const cases = [
      ['/dev/zero', /^not a regular file: zero$/],
      [fifo, /^not a regular file: pipe.json$/],
      [huge, /^file too large: huge.json has 67108865 bytes, at most 67108864 are read$/],
      [docs, /not a regular file|Is a directory/],
    ];
    for (const [p, refusal] of cases) {
      await pick(p);
      const r = await s.exec(settle(hostCall('fs.readTextFile', p)));
      assert.equal(r.ok, false, p);
      assert.match(r.e, refusal, p);
    }
    await alive('special files');

    // A picked folder swapped for a link afterwards: neither read nor written through.
    const plots = path.join(docs, 'Plots');
    const elsewhere = path.join(home, 'Elsewhere');
    fs.mkdirSync(plots);
    fs.mkdirSync(elsewhere);
    const hall = path.join(plots, 'hall.json');
    fs.writeFileSync(hall, 'mine');
    fs.writeFileSync(path.join(elsewhere, 'hall.json'), 'outside');
    await pick(hall);
    fs.renameSync(plots, plots + '-old');
    fs.symlinkSync(elsewhere, plots);
    assert.match((await s.exec(settle(hostCall('fs.readTextFile', hall)))).e, /link/);
    assert.match((await s.exec(settle(hostCall('fs.writeFile', hall, [65])))).e, /link/);
    assert.equal(fs.readFileSync(path.join(elsewhere, 'hall.json'), 'utf8'), 'outside');
    assert.deepEqual(fs.readdirSync(elsewhere), ['hall.json']);

    // A backslash is part of a name.
    const odd = path.join(docs, 'x\\y.json');
    fs.mkdirSync(path.join(docs, 'x'));
    fs.writeFileSync(answer, odd);
    assert.deepEqual(await s.exec(settle('window.QuorvelNative.saveFile({ name: "x.json", blob: new Blob(["odd"]) })')),
      { ok: true, v: 'saved' });
    assert.equal(fs.readFileSync(odd, 'utf8'), 'odd');
    assert.deepEqual(fs.readdirSync(path.join(docs, 'x')), []);

    // A large session file is read whole, and the page keeps painting meanwhile. (The cost of a
    // read grows with its size, by seconds per ten megabytes on a busy machine: these files are
    // as large as their point needs; where the read limit lies is the unit tests' to show.)
    const big = path.join(docs, 'big.json');
    fs.writeFileSync(big, JSON.stringify({ notes: 'n'.repeat(10 * 1024 * 1024) }));
    await pick(big);
    const read = await s.exec(`window.__big = window.__QUORVEL__.fs.readTextFile(arguments[0]).then(t => t.length);
      ${RESPONSIVE}`, big);
    assert.equal(read, 'answered');
    assert.equal(await s.exec('return window.__big'), fs.statSync(big).size);

    // A file of NUL bytes: its text costs what its size does (a NUL byte as JSON text would take
    // six), at most 12.5 bytes of the host's memory a byte.
    const size = 16 * 1024 * 1024;
    const nul = path.join(docs, 'nul.json');
    fs.writeFileSync(nul, Buffer.alloc(size));
    await pick(nul);
    let shape;
    const grew = await peakGrowthKb(pid, async () => {
      await s.exec(`window.__nul = undefined; window.__QUORVEL__.fs.readTextFile(arguments[0])
        .then(t => { window.__nul = [t.length, /[^\\0]/.test(t)]; }, e => { window.__nul = String(e); });`, nul);
      shape = await s.waitFor('return window.__nul');
    });
    assert.deepEqual(shape, [size, false]);
    t.diagnostic(`host memory rose ${grew} kB for ${size / 1024 / 1024} MiB of NUL bytes`);
    assert.ok(grew * 1024 < size * 12.5, `the host's memory rose ${grew} kB`);
  });

  await t.test('a save killed half-way leaves nothing on the next save', async () => {
    const target = path.join(docs, 'plot.json');
    const stale = path.join(docs, '.quorvel-save-0123456789ab.tmp');
    fs.writeFileSync(stale, 'half a save');
    const old = new Date(Date.now() - 3600 * 1000);
    fs.utimesSync(stale, old, old);
    fs.writeFileSync(answer, target);
    assert.deepEqual(await s.exec(settle('window.QuorvelNative.saveFile({ name: "plot.json", blob: new Blob(["{}"]) })')),
      { ok: true, v: 'saved' });
    assert.equal(fs.existsSync(stale), false);
    assert.deepEqual(fs.readdirSync(docs).filter((n) => n.startsWith('.')), []);
  });

  await t.test('documents the page makes itself run no script: neither the key nor the host object is within their reach', async () => {
    await s.exec(`localStorage.removeItem('quorvel_probe');
      window.__beforeProbe = true;
      if (window.navigation) navigation.addEventListener('navigate', e => { window.__probeRefused = e.defaultPrevented; });
      const doc = '<script>localStorage.setItem("quorvel_probe", JSON.stringify({ internals: typeof __QUORVEL_INTERNALS__,' +
        ' host: typeof __QUORVEL__ }));<' + '/script>';
      location.href = URL.createObjectURL(new Blob([doc], { type: 'text/html' }));`);
    // The page refuses to leave for the document, or the window returns to the application page
    // by itself: either way the application page is the one shown, and the document's script,
    // which the policy's hashes do not name, never ran.
    await s.waitFor(`return window.__probeRefused === true || (window.__beforeProbe === undefined &&
      location.href === 'quorvel://localhost/' && document.readyState === 'complete' && window._initApp && _initApp.done === true)`);
    assert.equal(await s.exec(`return localStorage.getItem('quorvel_probe')`), null);
    await alive('a foreign document');
  });
});
