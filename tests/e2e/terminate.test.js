// SIGTERM (a logout, a shutdown) ends the program as a quit does: the page's unsaved work is saved,
// and the data folder's socket and lock, and a private copy of a read-only data folder, are gone
// once it has ended with status 0, as after any clean end.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, launchHost, tempHome, readOnly, until, sideBySide, noBus, dataFolder, socketPath } = require('./lib/host');

const lockPath = (home) => path.join(dataFolder(home), 'quorvel.lock');
// The private copies of the data folder in `tmp`.
const copies = (tmp) => fs.readdirSync(tmp).filter((n) => n.startsWith('quorvel-data-'));

// Whether process `pid` has ended (or only waits to be reaped).
const ended = (pid) => {
  try { return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1][0] === 'Z'; } catch (_) { return true; }
};

const side = sideBySide();

side.test('SIGTERM takes the socket and the lock away', async (t) => {
  const home = tempHome();
  for (const end of ['SIGTERM', 'a second SIGTERM at once']) {
    const program = launchHost({ home, env: noBus(home) });
    t.after(() => program.stop());
    await until(() => fs.existsSync(lockPath(home)) && fs.existsSync(socketPath(home)), 'the lock and the socket');
    const socket = socketPath(home);
    program.proc.kill('SIGTERM');
    if (end !== 'SIGTERM') program.proc.kill('SIGTERM');
    assert.deepEqual(await program.exited, { code: 0, signal: null }, `${end}: ${program.stderr()}`);
    assert.equal(fs.existsSync(socket), false, `${end}: the socket`);
    assert.equal(fs.existsSync(lockPath(home)), false, `${end}: the lock`);
  }
});

side.test('SIGTERM removes the private copy of a read-only data folder', async (t) => {
  const home = tempHome();
  const tmp = path.join(home, 'tmp');
  fs.mkdirSync(tmp);
  fs.mkdirSync(dataFolder(home), { recursive: true });
  fs.writeFileSync(path.join(dataFolder(home), 'kept'), 'kept');
  t.after(await readOnly(dataFolder(home)));
  const program = launchHost({ home, env: { ...noBus(home), TMPDIR: tmp } });
  t.after(() => program.stop());
  await program.waitForLog(/cannot be written; what it holds is shown/);
  assert.equal(copies(tmp).length, 1);
  program.proc.kill('SIGTERM');
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderr());
  assert.deepEqual(copies(tmp), []);
});

side.test('SIGTERM saves what the microphone form holds unsaved, as Save before closing does', async (t) => {
  const home = tempHome();
  const first = await openHost({ home });
  t.after(() => first.close());
  const s = first.session;
  await s.waitFor('return _initApp.done === true');
  await s.exec(`selectMic(mics[1].id); const f = document.getElementById('f_name');
    f.value = 'Saved at logout'; f.dispatchEvent(new Event('input', { bubbles: true }));`);
  assert.ok(await s.exec('return unsavedWork()'), 'the form holds unsaved text');
  const pid = first.driver.hostPid();
  process.kill(pid, 'SIGTERM');
  await until(() => ended(pid), 'the program to end');
  await until(() => !fs.existsSync(lockPath(home)), 'the lock to go');

  const next = await openHost({ home });
  t.after(() => next.close());
  await next.session.waitFor('return _initApp.done === true');
  assert.equal(await next.session.exec('return mics[1].name'), 'Saved at logout');

  // A clean end (the window closed) takes them away too.
  const socket = socketPath(home);
  assert.ok(fs.existsSync(socket) && fs.existsSync(lockPath(home)));
  const nextPid = next.driver.hostPid();
  await next.session.req('DELETE', '/window');
  await until(() => ended(nextPid), 'the program to end');
  assert.equal(fs.existsSync(socket), false, 'the socket');
  assert.equal(fs.existsSync(lockPath(home)), false, 'the lock');
});

side.run('ending on SIGTERM');
