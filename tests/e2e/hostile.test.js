// The host against hostile input: huge and odd addresses, special and huge files, floods of
// calls and file handles, foreign documents and oversized calls. Each case must end in a
// refusal or an error with the host alive, the window responsive and nothing outside the
// picked place touched. Everything is written inside the test's own temporary folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { HOST_BINARY, openHost, launchHost, tempHome, hostEnv, pressKey, until } = require('./lib/host');

// A file answering the next dialog (QUORVEL_TEST_DIALOG_ANSWER) with `line`.
function answerFile(home, line) {
  const file = path.join(home, 'dialog-answer');
  fs.writeFileSync(file, line);
  return file;
}

const settle = (call) => `return (${call}).then(v => ({ ok: true, v }), e => ({ ok: false, e: String(e) }))`;
const host = (op, ...args) => `window.__QUORVEL__.${op}(${args.map((a) => JSON.stringify(a)).join(', ')})`;

// The host process's resident memory (kB) and open descriptors.
function processFigures(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return { rssKb: Number(/VmRSS:\s+(\d+)/.exec(status)[1]), fds: fs.readdirSync(`/proc/${pid}/fd`).length };
}

// How far the host's resident memory rises above where it stood while `work` runs (kB).
async function peakGrowthKb(pid, work) {
  const before = processFigures(pid).rssKb;
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');  // the peak counts from here
  await work();
  return Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) - before;
}

// The page is alive and paints: a few animation frames come and a call is answered.
const RESPONSIVE = `return new Promise(r => { let n = 0; const f = () => (++n < 3 ? requestAnimationFrame(f) : r(n));
  requestAnimationFrame(f); }).then(() => window.__QUORVEL__.app.getName())`;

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
    const r = await s.exec(settle(host('dialog.open', {})));
    assert.deepEqual(r, { ok: true, v: p });
  };
  const alive = async (what) => {
    assert.equal(await s.exec(RESPONSIVE), 'Quorvel', `responsive after ${what}`);
    assert.equal(fs.existsSync(`/proc/${pid}`), true, `alive after ${what}`);
  };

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
      const r = await s.exec(settle(host('fs.readTextFile', p)));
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
    assert.match((await s.exec(settle(host('fs.readTextFile', hall)))).e, /link/);
    assert.match((await s.exec(settle(host('fs.writeFile', hall, [65])))).e, /link/);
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

    // A large session file is read whole, and the page keeps painting meanwhile.
    const big = path.join(docs, 'big.json');
    fs.writeFileSync(big, JSON.stringify({ notes: 'n'.repeat(40 * 1024 * 1024) }));
    await pick(big);
    const read = await s.exec(`window.__big = window.__QUORVEL__.fs.readTextFile(arguments[0]).then(t => t.length);
      ${RESPONSIVE}`, big);
    assert.equal(read, 'Quorvel');
    assert.equal(await s.exec('return window.__big'), fs.statSync(big).size);

    // The largest file the host reads, all NUL bytes: its text costs what its size does.
    const nul = path.join(docs, 'nul.json');
    fs.writeFileSync(nul, Buffer.alloc(64 * 1024 * 1024));
    await pick(nul);
    let shape;
    const grew = await peakGrowthKb(pid, async () => {
      await s.exec(`window.__nul = undefined; window.__QUORVEL__.fs.readTextFile(arguments[0])
        .then(t => { window.__nul = [t.length, /[^\\0]/.test(t)]; }, e => { window.__nul = String(e); });`, nul);
      shape = await s.waitFor('return window.__nul');
    });
    assert.deepEqual(shape, [64 * 1024 * 1024, false]);
    t.diagnostic(`host memory rose ${grew} kB for 64 MiB of NUL bytes`);
    assert.ok(grew < 800 * 1024, `the host's memory rose ${grew} kB`);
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

  await t.test('floods: 10,000 calls and 30,000 file handles leave the host as it was', async () => {
    // Each round is one script of 1000 calls in flight at once, well inside the driver's script limit.
    const rounds = async (n, script, ...args) => {
      const out = [];
      for (let round = 0; round < n; round++) out.push(await s.exec(script, ...args));
      return out;
    };
    const before = processFigures(pid);
    const calls = await rounds(10, `return (async () => {
      let ok = 0, refused = 0;
      const batch = [];
      for (let i = 0; i < 1000; i++) {
        batch.push((i % 2 ? window.__QUORVEL__.app.getName() : window.__QUORVEL__.core.invoke('fs|remove', { path: '/x' }))
          .then(() => ok++, () => refused++));
      }
      await Promise.all(batch);
      return { ok, refused }; })()`);
    assert.deepEqual(calls.reduce((a, r) => ({ ok: a.ok + r.ok, refused: a.refused + r.refused })), { ok: 5000, refused: 5000 });
    const afterCalls = processFigures(pid);

    const log = path.join(docs, 'log.txt');
    fs.writeFileSync(answer, log);
    await s.exec(settle(host('dialog.save', {})));
    const opens = await rounds(30, `return (async () => {
      const out = { opened: 0, refused: 0, reasons: [] };
      const batch = [];
      for (let i = 0; i < 1000; i++) {
        batch.push(window.__QUORVEL__.fs.open(arguments[0], { append: true })
          .then(() => out.opened++, e => { out.refused++; out.reasons.push(String(e)); }));
      }
      await Promise.all(batch);
      out.reasons = [...new Set(out.reasons)];
      return out; })()`, log);
    assert.deepEqual(opens.reduce((a, r) => ({ opened: a.opened + r.opened, refused: a.refused + r.refused,
      reasons: [...new Set([...a.reasons, ...r.reasons])] })),
    { opened: 64, refused: 29936, reasons: ['too many open files: a page may hold 64'] });
    const afterOpens = processFigures(pid);

    // A reload closes the page's handles and the page loads again.
    await s.exec('location.reload()');
    await s.waitFor('return document.readyState === "complete" && typeof window.QuorvelNative === "object" && !window.__big');
    await s.waitFor(`return window.__QUORVEL__.fs.open(arguments[0], { append: true }).then(() => true, () => false)`, log);
    const afterReload = processFigures(pid);
    t.diagnostic(`host memory: ${before.rssKb} kB before, ${afterCalls.rssKb} kB after 10,000 calls`);
    t.diagnostic(`host descriptors: ${before.fds} before, ${afterOpens.fds} after 30,000 opens, ${afterReload.fds} after a reload`);
    assert.ok(afterCalls.rssKb - before.rssKb < 64 * 1024, 'memory stays bounded');
    assert.ok(afterOpens.fds - before.fds <= 64 + 8, `descriptors ${before.fds} -> ${afterOpens.fds}`);
    assert.ok(afterReload.fds - before.fds <= 8, `descriptors after the reload ${afterReload.fds}`);
    await alive('floods');
  });

  await t.test('oversized and keyless calls are refused before they are read', async () => {
    const r = await s.exec(`const text = '{"cmd":"app|name","key":"wrong","args":"' + 'x'.repeat(100 * 1000 * 1000) + '"}';
      return window.webkit.messageHandlers.quorvelIpc.postMessage(text).then(t => JSON.parse(t))`);
    assert.deepEqual(r, { ok: false, error: 'invalid invoke key' });
    // Three bytes a character: the key, then the size in bytes, before anything is copied out.
    const cases = [
      [`window.webkit.messageHandlers.quorvelIpc.postMessage('{"cmd":"app|name","key":"wrong","args":"' +
        '\u20ac'.repeat(89e6) + '"}').then(t => JSON.parse(t).error)`, /^invalid invoke key$/],
      [`window.__QUORVEL__.core.invoke('app|name', { pad: '\u20ac'.repeat(30e6) }).then(() => 'answered', e => String(e))`,
        /^call too large: \d+ bytes, at most 89544024$/],
    ];
    for (const [call, refusal] of cases) {
      let answer;
      const grew = await peakGrowthKb(pid, async () => {
        await s.exec(`window.__answer = undefined; ${call}.then(a => { window.__answer = a; });`);
        answer = await s.waitFor('return window.__answer');
      });
      assert.match(answer, refusal);
      t.diagnostic(`host memory rose ${grew} kB for ${answer}`);
      assert.ok(grew < 600 * 1024, `the host's memory rose ${grew} kB`);
    }
    const keyless = await s.exec(`return window.webkit.messageHandlers.quorvelIpc.postMessage(
      JSON.stringify({ cmd: 'app|name', key: 'x'.repeat(20), args: {} })).then(t => JSON.parse(t))`);
    assert.deepEqual(keyless, { ok: false, error: 'invalid invoke key' });
    await alive('oversized calls');
  });

  await t.test('documents the page makes itself get neither the key nor the host object', async () => {
    await s.exec(`localStorage.removeItem('quorvel_probe');
      const doc = '<script>localStorage.setItem("quorvel_probe", JSON.stringify({ internals: typeof __QUORVEL_INTERNALS__,' +
        ' host: typeof __QUORVEL__ }));<' + '/script>';
      location.href = URL.createObjectURL(new Blob([doc], { type: 'text/html' }));`);
    // The window returns to the application page by itself.
    const probe = await s.waitFor(`return location.href === 'quorvel://localhost/' && document.readyState === 'complete' &&
      localStorage.getItem('quorvel_probe')`);
    assert.deepEqual(JSON.parse(probe), { internals: 'undefined', host: 'undefined' });
    await alive('a foreign document');
  });
});

test('an exception inside a toolkit callback ends the host with status 101 and a message', async (t) => {
  const proc = spawn(HOST_BINARY, ['--automation'], {
    env: hostEnv(tempHome(), { QUORVEL_TEST_THROW_AFTER_LOAD: '1' }), stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const code = await new Promise((resolve) => proc.on('close', (c, signal) => resolve(signal || c)));
  assert.equal(code, 101);
  assert.match(stderr, /bad_alloc/);

  // The callbacks of a download, a printout and a dialog's answer, each reached from the menu's
  // keys: File ▸ Save Data Backup asks the save dialog (answered by the test), which refuses for
  // the download case so that the page falls back to a download.
  const cases = [
    ['dialog', 'ctrl+shift+s', (home) => ({ QUORVEL_TEST_DIALOG_ANSWER: answerFile(home, path.join(home, 'b.json')) })],
    ['download', 'ctrl+shift+s', (home) => ({ QUORVEL_TEST_DIALOG_ANSWER: answerFile(home, 'error:refused'),
      XDG_DOWNLOAD_DIR: path.join(home, 'dl') })],
    ['print', 'ctrl+p', (home) => ({ QUORVEL_TEST_PRINT_TO: path.join(home, 'out.pdf') })],
  ];
  for (const [where, keys, env] of cases) {
    await t.test(where, async () => {
      const home = tempHome();
      const host = launchHost({ home, args: ['--automation'],
        env: { QUORVEL_REPORT_LOAD: '1', QUORVEL_TEST_THROW_IN: where, ...env(home) } });
      try {
        await host.waitForLog(/load finished/);
        await pressKey(host.proc.pid, keys);
        assert.deepEqual(await host.exited, { code: 101, signal: null });
        assert.match(host.stderr(), new RegExp(`^quorvel host: [a-z ]+: test failure in ${where}$`, 'm'));
      } finally {
        await host.stop();
      }
    });
  }
});

test('an unwritable data folder keeps the page\'s storage in memory, and the page knows', async () => {
  const home = tempHome();
  // The data folder cannot be made: its parent is a file.
  const blocked = path.join(home, 'blocked');
  fs.writeFileSync(blocked, '');
  const h = await openHost({ home, env: { XDG_DATA_HOME: blocked } });
  try {
    assert.deepEqual(await h.session.exec('return [window.QuorvelNative.storageMemoryOnly, _store.persistent]'), [true, false]);
    // The page's own notice about storage that does not last.
    await h.session.exec('autosave(); _flushAutosave()');
    const notice = await h.session.waitFor(`return Array.from(document.querySelectorAll('.toast'))
      .map(t => t.textContent).find(t => /store anything/.test(t))`);
    assert.match(notice, /lasts only until this page closes/);
  } finally {
    await h.close();
  }
});

test('a data folder that fills up after the start is noticed, and the page says so', async () => {
  const home = tempHome();
  const free = path.join(home, 'free-space');
  fs.writeFileSync(free, String(50 * 1024 * 1024 * 1024));
  const h = await openHost({ home, env: { QUORVEL_TEST_FREE_SPACE: free } });
  try {
    const s = h.session;
    await s.exec(`window.__notices = []; const t = window._tell;
      window._tell = (msg, ...rest) => { window.__notices.push(msg); return t(msg, ...rest); };`);
    assert.equal(await s.exec('return _store.persistent'), true);
    fs.writeFileSync(free, '4096');
    const notice = await s.waitFor(`return window.__notices.find(m => /store anything/.test(m))`);
    assert.match(notice, /lasts only until this page closes/);
    assert.equal(await s.exec('return [_store.persistent, _autosaveWorking()]').then(String), 'false,false');
    // Room again: storage lasts once more.
    fs.writeFileSync(free, String(50 * 1024 * 1024 * 1024));
    await s.waitFor('return _store.persistent');
  } finally {
    await h.close();
  }
});

// The host's web processes (children named by the engine).
function webProcesses(pid) {
  const kids = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
  return kids.filter((k) => {
    try { return fs.readFileSync(`/proc/${k}/comm`, 'utf8').startsWith('WebKitWebProces'); } catch (_) { return false; }
  }).map(Number);
}

test('a page process that ends is replaced once; ending again at once, it is left alone', async () => {
  const host = launchHost({ env: { QUORVEL_REPORT_LOAD: '1' } });
  const loads = () => (host.stderr().match(/load finished/g) || []).length;
  try {
    await host.waitForLog(/load finished/);
    const [first] = webProcesses(host.proc.pid);
    process.kill(first, 'SIGKILL');
    await host.waitForLog(/the page's process stopped; reloading/);
    await until(() => loads() >= 2, 'the second page load');
    const [second] = webProcesses(host.proc.pid);
    assert.ok(second && second !== first, `a new page process: ${first} -> ${second}`);

    process.kill(second, 'SIGKILL');
    await host.waitForLog(/stopped again at once; not reloading/);
    assert.equal(host.proc.exitCode, null, 'the program stays');
    assert.deepEqual(webProcesses(host.proc.pid), []);
    assert.equal(loads(), 2);
  } finally {
    await host.stop();
  }
});

test('two prints in quick succession make one printout and leave the page alive', async () => {
  const home = tempHome();
  const pdf = path.join(home, 'twice.pdf');
  const h = await openHost({ home, env: { QUORVEL_TEST_PRINT_TO: pdf } });
  try {
    const pid = h.driver.hostPid();
    const before = webProcesses(pid);
    await h.session.exec('window.print(); window.print();');
    await until(() => fs.existsSync(`${pdf}.done`), 'the printout');
    assert.equal(fs.readFileSync(`${pdf}.done`, 'utf8'), 'ok');
    assert.equal(await h.session.exec(RESPONSIVE), 'Quorvel');
    assert.deepEqual(webProcesses(pid), before);
  } finally {
    await h.close();
  }
});
