// Failures of the host's own: an exception in a toolkit callback, a data folder that cannot be
// made or fills up, a page process that ends, two prints at once. Each host is started with the
// environment that brings its failures about.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { HOST_BINARY, openHost, launchHost, tempHome, hostEnv, pressKey, until, dialogWindow, visibleWindows, sideBySide } = require('./lib/host');
const { RESPONSIVE, webProcesses } = require('./lib/probes');

// A file answering the next dialog (QUORVEL_TEST_DIALOG_ANSWER) with `line`.
function answerFile(home, line) {
  const file = path.join(home, 'dialog-answer');
  fs.writeFileSync(file, line);
  return file;
}

// The callbacks of a download, a printout and a dialog's answer, each reached from the menu's
// keys: File ▸ Save Data Backup asks the save dialog (answered by the test), which refuses for
// the download case so that the page falls back to a download. One host at a time: a key goes
// to the window that holds the focus.
test('an exception inside a toolkit callback ends the host with status 101 and a message', async (t) => {
  const cases = [
    ['dialog', 'ctrl+shift+b', (home) => ({ QUORVEL_TEST_DIALOG_ANSWER: answerFile(home, path.join(home, 'b.json')) })],
    ['download', 'ctrl+shift+b', (home) => ({ QUORVEL_TEST_DIALOG_ANSWER: answerFile(home, 'error:refused'),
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

// The hosts below press no keys, so they run side by side (a dialog of one would take the
// keyboard from a key pressed for another); each start checks what its environment brings about.
const side = sideBySide();

side.test('an exception inside a toolkit callback after the load ends the host with status 101 and a message', async () => {
  const proc = spawn(HOST_BINARY, ['--automation'], {
    env: hostEnv(tempHome(), { QUORVEL_TEST_THROW_AFTER_LOAD: '1' }), stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const code = await new Promise((resolve) => proc.on('close', (c, signal) => resolve(signal || c)));
  assert.equal(code, 101);
  assert.match(stderr, /bad_alloc/);
});

side.test('an unwritable data folder keeps the page\'s storage in memory, and the page knows; two prints in quick succession make one printout', async (t) => {
  const home = tempHome();
  // The data folder cannot be made: its parent is a file.
  const blocked = path.join(home, 'blocked');
  fs.writeFileSync(blocked, '');
  const pdf = path.join(home, 'twice.pdf');
  const h = await openHost({ home, env: { XDG_DATA_HOME: blocked, QUORVEL_TEST_PRINT_TO: pdf } });
  t.after(() => h.close());
  const s = h.session;
  const pid = h.driver.hostPid();

  await t.test('the storage is in memory, and the page says so', async () => {
    assert.deepEqual(await s.exec('return [window.QuorvelNative.storage, deviceStore.persistent]'), ['memory', false]);
    // The page's own notice about storage that does not last, said once (the start has said it
    // already): asked for again, and every notice shown is kept.
    await s.exec(`window.__notices = [];
      _memoryStoreWarned = false;
      new MutationObserver(() => {
        for (const t of document.querySelectorAll('.toast')) if (!__notices.includes(t.textContent)) __notices.push(t.textContent);
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
      autosave(); flushAutosave();`);
    const notice = await s.waitFor('return __notices.find(t => /data folder/.test(t))');
    assert.match(notice, /Quorvel cannot use its data folder, so it keeps nothing you do after you close it/);
  });

  await t.test('two prints in quick succession make one printout and leave the page alive', async () => {
    const before = webProcesses(pid);
    await s.exec('window.print(); window.print();');
    await until(() => fs.existsSync(`${pdf}.done`), 'the printout');
    assert.equal(fs.readFileSync(`${pdf}.done`, 'utf8'), 'ok');
    assert.equal(await s.exec(RESPONSIVE), 'answered');
    assert.deepEqual(webProcesses(pid), before);
  });
});

side.test('a data folder that fills up is noticed; a page process that ends closes its dialogs and is replaced once, ending again at once it is left alone', async (t) => {
  const home = tempHome();
  const free = path.join(home, 'free-space');
  fs.writeFileSync(free, String(50 * 1024 * 1024 * 1024));
  const h = await openHost({ home, env: { QUORVEL_TEST_FREE_SPACE: free, QUORVEL_REPORT_LOAD: '1' } });
  t.after(() => h.close());
  const s = h.session;
  const pid = h.driver.hostPid();

  await t.test('a data folder that fills up after the start is noticed, and the page says so', async () => {
    await s.exec(`window.__notices = []; const t = window.notify;
      window.notify = (msg, ...rest) => { window.__notices.push(msg); return t(msg, ...rest); };`);
    assert.equal(await s.exec('return deviceStore.persistent'), true);
    fs.writeFileSync(free, '4096');
    const notice = await s.waitFor(`return window.__notices.find(m => /data folder/.test(m))`);
    assert.match(notice, /data folder stopped taking what Quorvel saves .*keeps nothing you change now/);
    assert.equal(await s.exec('return [deviceStore.persistent, autosaveWorking()]').then(String), 'false,false');
    // Room again: storage lasts once more.
    fs.writeFileSync(free, String(50 * 1024 * 1024 * 1024));
    await s.waitFor('return deviceStore.persistent');
  });

  // Last: the page goes for good.
  await t.test('the page\'s open dialogs close with its process, which is replaced once; ending again at once, it is left alone', async () => {
    const loads = () => (h.driver.log.match(/load finished/g) || []).length;
    await until(() => loads() === 1, 'the first page load');
    // The Ardour session's folder: a save dialog the page waits on.
    await s.exec(`window.QuorvelNative.saveFolder({ name: 'Ardour session', files: [] }); return true;`);
    const dialog = await dialogWindow(pid);
    const [first] = webProcesses(pid);
    process.kill(first, 'SIGKILL');
    await until(async () => !(await visibleWindows(pid)).includes(dialog), 'the dialog to close');
    await until(() => /the page's process stopped; reloading/.test(h.driver.log), 'the reload');
    assert.match(h.driver.log, /the page's open dialog was closed with it; nothing came of it/);
    await until(() => loads() >= 2, 'the second page load');
    const [second] = webProcesses(pid);
    assert.ok(second && second !== first, `a new page process: ${first} -> ${second}`);

    process.kill(second, 'SIGKILL');
    await until(() => /stopped again at once; not reloading/.test(h.driver.log), 'the refusal to reload again');
    assert.equal(fs.existsSync(`/proc/${pid}`), true, 'the program stays');
    assert.deepEqual(webProcesses(pid), []);
    assert.equal(loads(), 2);
  });
});

side.run('storage, page-process and printing failures, each host beside the others');
