// Files given to the desktop program: on its command line, from the file manager, or by a second
// start while it runs. They open through the page's File ▸ Open path; the second start hands its
// file to the running window, found on the session bus, and ends (without a bus, through the data
// folder: data-folder.test.js).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, launchHost, homeOnBus, tempHome, HOST_BINARY, findWindows, visibleWindows, sideBySide, sessionFile } = require('./lib/host');


const ON_SCREEN = `return document.getElementById('sessionName').value === arguments[0] &&
  mics.length === 1 && mics[0].name === arguments[1]`;

// The tests run side by side, each on a data folder and bus of its own; none presses a key.
const side = sideBySide();

side.test('files given to the program open in its one window', async (t) => {
  const { home, docs, env } = await homeOnBus(t);
  const first = sessionFile(path.join(docs, 'first hall.json'), 'First Hall', 'Tree L');
  const second = sessionFile(path.join(docs, 'second.json'), 'Second Hall', 'Harp spot');
  fs.writeFileSync(path.join(docs, 'sibling.json'), '{}');

  // Given before the page has loaded, the file waits for it.
  const host = await openHost({ home, env, args: [first] });
  t.after(() => host.close());
  const s = host.session;
  const pid = host.driver.hostPid();

  await t.test('a session file on the command line is on screen, and only it is granted', async () => {
    await s.waitFor(ON_SCREEN, 'First Hall', 'Tree L');
    const read = (p) => s.exec(`return window.__QUORVEL__.fs.readTextFile(arguments[0]).then(() => 'read', e => String(e))`, p);
    assert.equal(await read(first), 'read');
    assert.match(await read(path.join(docs, 'sibling.json')), /^forbidden path/);
  });

  await t.test('the first document alone is told the file\'s name, to show it while it reads the file', async () => {
    assert.equal(await s.exec('return window.__QUORVEL__.app.opening'), 'first hall.json');
    assert.equal(await s.exec('return document.documentElement.classList.contains("opening-file")'), false, 'shown until read');
    // The mark tells the reloaded document from the one before it, which has started too.
    await s.exec('window.__beforeReload = true; location.reload()');
    await s.waitFor('return !window.__beforeReload && window._initApp && _initApp.done === true');
    assert.equal(await s.exec('return window.__QUORVEL__.app.opening === undefined'), true);
  });

  await t.test('the window carries the application\'s class', async () => {
    const mine = await visibleWindows(pid);
    for (const flag of ['--class', '--classname']) {
      const found = await findWindows(flag, '^com\\.velmarsund\\.quorvel$');
      assert.ok(found.some((w) => mine.includes(w)), `${flag}: ${found} against ${mine}`);
    }
  });

  await t.test('a second start hands its file to the running window and ends', async () => {
    const other = launchHost({ home, env, args: [second] });
    t.after(() => other.stop());
    assert.deepEqual(await other.exited, { code: 0, signal: null });
    await s.waitFor(ON_SCREEN, 'Second Hall', 'Harp spot');
    // It never opened a window of its own.
    assert.deepEqual(await findWindows('--pid', other.proc.pid), []);
  });

  await t.test('a file that holds no session changes nothing and says so', async () => {
    const notes = path.join(docs, 'notes.json');
    fs.writeFileSync(notes, '{"shopping": ["strings", "rosin"]}');
    await s.exec(`window.__toasts = []; const t = window.toast;
      window.toast = (msg, ...rest) => { window.__toasts.push(msg); return t(msg, ...rest); };`);
    const other = launchHost({ home, env, args: ['--', notes] });
    t.after(() => other.stop());
    assert.deepEqual(await other.exited, { code: 0, signal: null });
    const said = await s.waitFor(`return window.__toasts.find(m => /no Quorvel session/.test(m))`);
    assert.match(said, /your current plot is unchanged/);
    assert.equal(await s.exec(ON_SCREEN, 'Second Hall', 'Harp spot'), true);
  });

  await t.test('a file that cannot be read is named with the reason, on the page and on standard error, and the start fails', async () => {
    const gone = path.join(docs, 'gone hall.json');
    const other = launchHost({ home, env, args: [gone] });
    t.after(() => other.stop());
    assert.deepEqual(await other.exited, { code: 1, signal: null });
    assert.match(other.stderr(), /^quorvel: cannot open .*\/gone hall\.json: No such file or directory$/m);
    const said = await s.waitFor(`return window.__toasts.find(m => /gone hall/.test(m))`);
    assert.match(said, /^Could not open gone hall\.json: .*No such file or directory/);
    assert.equal(await s.exec(ON_SCREEN, 'Second Hall', 'Harp spot'), true);
  });

  await t.test('a file whose name is not UTF-8 opens', async () => {
    // "café" in Latin-1: the byte E9 alone. Node's strings cannot carry it as an argument, so a
    // shell's printf writes it.
    fs.writeFileSync(Buffer.concat([Buffer.from(docs + '/caf'), Buffer.from([0xe9]), Buffer.from(' hall.json')]),
      JSON.stringify({ session: 'Latin Hall', mics: [{ id: 'm1', ch: 1, name: 'Oboe spot', stand: 'Tall', x: 0, z: 10, height: 10 }] }));
    const other = launchHost({ home, env, binary: '/bin/sh',
      args: ['-c', 'exec "$0" "$(printf "%s/caf\\351 hall.json" "$1")"', HOST_BINARY, docs] });
    t.after(() => other.stop());
    assert.deepEqual(await other.exited, { code: 0, signal: null });
    assert.equal(other.stderr(), '');
    await s.waitFor(ON_SCREEN, 'Latin Hall', 'Oboe spot');
  });
});

side.test('without a session bus the first start opens its file itself', async () => {
  const home = tempHome();
  const file = sessionFile(path.join(home, 'alone.json'), 'Alone', 'Solo');
  const h = await openHost({ home, env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=' + path.join(home, 'no-bus') }, args: [file] });
  try {
    await h.session.waitFor(ON_SCREEN, 'Alone', 'Solo');
  } finally {
    await h.close();
  }
});

side.run('files given to the program');
