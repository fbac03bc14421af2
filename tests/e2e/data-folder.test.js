// The data folder and the one program that writes it. A later start finds the program holding
// the folder through its lock (here without a session bus) and hands its files over; a program
// that may not write the folder (another holds it, or it is read-only) shows what the folder
// holds, writes nothing to it and says so above everything else.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, launchHost, tempHome, readOnly, findWindows, until, sideBySide, noBus, dataFolder, socketPath, sessionFile } = require('./lib/host');

// Names the session `name` and waits until the autosave holds it; with `home`, until the data
// folder on disk holds it too (the engine writes the page's storage there a moment later, and a
// program started before then would read the folder as it was).
async function saveAs(s, name, home) {
  await s.exec(`renameSession(arguments[0]); flushAutosave();`, name);
  await s.waitFor(`return (localStorage.getItem('quorvel_autosave') || '').includes(arguments[0])`, name);
  if (home) await until(() => folderHolds(home, name), `the data folder to hold "${name}"`);
}

// Whether a file of the data folder's page storage holds `text` (stored as UTF-16).
function folderHolds(home, text) {
  const dir = path.join(dataFolder(home), 'localstorage');
  const needle = Buffer.from(text, 'utf16le');
  const files = fs.existsSync(dir) ? fs.readdirSync(dir) : [];
  return files.some(f => { try { return fs.readFileSync(path.join(dir, f)).includes(needle); } catch (e) { return false; } });
}

const SHOWN = `return _initApp.done === true && liveSessionName() === arguments[0]`;
// Where the page's storage is, whether it lasts, and the storage notice shown (or null).
const STORAGE = `return [window.QuorvelNative.storage, deviceStore.persistent,
  (Array.from(document.querySelectorAll('.toast')).find(t => /data folder/.test(t.textContent)) || {}).textContent || null]`;

// The tests run side by side, each on a data folder of its own; none presses a key.
const side = sideBySide();

side.test('later starts hand their files to the program holding the data folder, and one that crashed holds nothing', async (t) => {
  const home = tempHome();
  const env = noBus(home);
  const first = await openHost({ home, env });
  t.after(() => first.close());
  await first.session.waitFor('return _initApp.done === true');
  const s = first.session;
  await s.exec(`window.__toasts = []; const t = window.toast;
    window.toast = (msg, ...rest) => { window.__toasts.push(msg); return t(msg, ...rest); };`);

  // [what is given, the status the start ends with, what the running window then shows]
  const handed = sessionFile(path.join(home, 'handed.json'), 'Handed');
  const missing = path.join(home, 'missing hall.json');
  // What the host reads no file from: a FIFO (no writer ever comes), a folder, a sparse file past
  // the largest it reads.
  const fifo = path.join(home, 'fifo hall.json');
  require('node:child_process').execFileSync('mkfifo', [fifo]);
  const folder = path.join(home, 'folder hall.json');
  fs.mkdirSync(folder);
  const huge = path.join(home, 'huge hall.json');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, 10 * 1024 ** 3);
  const told = (name) => () => s.waitFor('return window.__toasts.find(m => m.includes(arguments[0]))', name);
  for (const [what, args, status, check] of [
    ['a session file', [handed], 0, () => s.waitFor(SHOWN, 'Handed')],
    ['nothing', [], 0, async () => assert.equal(await s.exec(SHOWN, 'Handed'), true)],
    ['a file that cannot be read', [missing], 1, told('missing hall')],
    ['a FIFO', [fifo], 1, told('fifo hall')],
    ['a folder', [folder], 1, told('folder hall')],
    ['a 10 GB file', [huge], 1, told('huge hall')],
  ]) {
    await t.test(what, async () => {
      const later = launchHost({ home, env, args });
      t.after(() => later.stop());
      assert.deepEqual(await later.exited, { code: status, signal: null });
      assert.deepEqual(await findWindows('--pid', later.proc.pid), [], 'no window of its own');
      await check();
    });
  }

  await t.test('a program that crashed leaves the folder to the next, which takes later starts in turn', async () => {
    // The handed session reached the folder on disk before the crash (the engine writes the page's
    // storage there a moment after the autosave): what the next program can find there.
    await s.exec('flushAutosave();');
    await until(() => folderHolds(home, 'Handed'), 'the data folder to hold "Handed"');
    process.kill(first.driver.hostPid(), 'SIGKILL');
    await first.close();
    const next = await openHost({ home, env });
    t.after(() => next.close());
    await next.session.waitFor(SHOWN, 'Handed');
    assert.deepEqual((await next.session.exec(STORAGE)).slice(0, 2), ['device', true]);
    const later = launchHost({ home, env, args: [sessionFile(path.join(home, 'again.json'), 'Again')] });
    t.after(() => later.stop());
    assert.deepEqual(await later.exited, { code: 0, signal: null });
    await next.session.waitFor(SHOWN, 'Again');
  });
});

// The socket a later start hands its files over on stands in the user's runtime folder, a
// folder of the program's own that only its user may enter; without $XDG_RUNTIME_DIR, in such a
// folder in the user's cache. A link planted in the folder's place is not followed: the socket
// then stands beside the lock, where later starts look too.
side.test('the socket stands in a private folder of the runtime folder, else of the cache, never through a link', async (t) => {
  // [what, the environment's own part, what is planted first, the socket's folder]
  const cases = [
    ['the runtime folder', {}, () => {}, (home) => path.join(home, 'run', 'quorvel')],
    ['no XDG_RUNTIME_DIR', { XDG_RUNTIME_DIR: undefined }, () => {}, (home) => path.join(home, 'cache', 'quorvel', 'runtime')],
    ['a link in the runtime folder\'s place', {}, (home) => {
      fs.mkdirSync(path.join(home, 'run'));
      fs.mkdirSync(path.join(home, 'outside'));
      fs.symlinkSync(path.join(home, 'outside'), path.join(home, 'run', 'quorvel'));
    }, (home) => dataFolder(home)],
  ];
  for (const [what, own, plant, folder] of cases) {
    await t.test(what, async (t) => {
      const home = tempHome();
      const env = { ...noBus(home), ...own };
      plant(home);
      const first = await openHost({ home, env });
      t.after(() => first.close());
      await first.session.waitFor('return _initApp.done === true');
      const socket = folder(home) === dataFolder(home) ? path.join(dataFolder(home), 'quorvel.socket') : socketPath(home, folder(home));
      assert.equal(fs.lstatSync(socket).isSocket(), true, socket);
      assert.equal(fs.lstatSync(socket).mode & 0o777, 0o600);
      if (folder(home) !== dataFolder(home)) {
        assert.equal(fs.lstatSync(folder(home)).mode & 0o777, 0o700);
        assert.equal(fs.existsSync(path.join(dataFolder(home), 'quorvel.socket')), false);
      } else {
        assert.deepEqual(fs.readdirSync(path.join(home, 'outside')), []);
      }
      const later = launchHost({ home, env, args: [sessionFile(path.join(home, 'handed.json'), 'Handed')] });
      t.after(() => later.stop());
      assert.deepEqual(await later.exited, { code: 0, signal: null }, later.stderr());
      await first.session.waitFor(SHOWN, 'Handed');
    });
  }
});

side.test('a second program on the data folder keeps nothing there, and the first loses nothing, closed in either order', async (t) => {
  // The program that reopens the folder after one order is the first program of the next.
  const home = tempHome();
  let first = null;
  for (const closedFirst of ['first', 'second']) {
    await t.test(`the ${closedFirst} closed first`, async () => {
      const env = noBus(home);
      if (!first) {
        const opened = await openHost({ home, env });
        t.after(() => opened.close());
        await opened.session.waitFor('return _initApp.done === true');
        first = opened;
      }
      // Names of this order's own: the folder may still hold the last order's.
      const early = 'First early, ' + closedFirst, late = 'First late, ' + closedFirst;
      await saveAs(first.session, early, home);

      // Under automation a later start keeps a window of its own: it cannot hand over.
      const second = await openHost({ home, env });
      t.after(() => second.close());
      await second.session.waitFor(SHOWN, early);
      const [storage, lasts, notice] = await second.session.exec(STORAGE);
      assert.deepEqual([storage, lasts], ['in-use', false]);
      assert.match(notice, /Another Quorvel window is using this data folder, .*keeps nothing you change/);
      await saveAs(second.session, 'Second edit');
      await saveAs(first.session, late);

      const [a, b] = closedFirst === 'first' ? [first, second] : [second, first];
      await a.close();
      await b.close();
      const next = await openHost({ home, env });
      t.after(() => next.close());
      await next.session.waitFor(SHOWN, late);
      assert.deepEqual((await next.session.exec(STORAGE)).slice(0, 2), ['device', true]);
      const stored = await next.session.exec(`return Object.keys(localStorage).map(k => localStorage.getItem(k)).join('\\n')`);
      assert.ok(!stored.includes('Second edit'), 'the second program wrote nothing to the folder');
      first = next;
    });
  }
});

side.test('a data folder moved away and copied back mid-run is told, and the edits stay on the page', async (t) => {
  const home = tempHome();
  const data = dataFolder(home);
  const h = await openHost({ home });
  t.after(() => h.close());
  const s = h.session;
  await s.waitFor('return _initApp.done === true');
  await saveAs(s, 'Before the restore', home);
  assert.deepEqual((await s.exec(STORAGE)).slice(0, 2), ['device', true]);
  // What a backup restore or a sync tool does: the folder goes, a copy of its files takes its place.
  fs.cpSync(data, `${data}.copy`, { recursive: true, filter: (f) => !fs.lstatSync(f).isSocket() });
  fs.renameSync(data, `${data}.away`);
  fs.renameSync(`${data}.copy`, data);
  const notice = await s.waitFor(`const n = Array.from(document.querySelectorAll('.toast'))
    .find(t => /data folder was moved, removed or replaced/.test(t.textContent)); return n && n.textContent`);
  assert.match(notice, /Your work is still here: use File ▸ Save App File… to keep it/);
  assert.deepEqual((await s.exec(STORAGE)).slice(0, 2), ['device', false]);
  await saveAs(s, 'After the restore');
  assert.equal(await s.exec(SHOWN, 'After the restore'), true);
});

side.test('a read-only data folder shows the saved plan and print settings, writes nothing and says so above the welcome', async (t) => {
  const home = tempHome();
  const data = dataFolder(home);
  const earlier = await openHost({ home });
  try {
    await earlier.session.waitFor('return _initApp.done === true');
    await saveAs(earlier.session, 'Kept plan');
  } finally {
    await earlier.close();
  }
  // The paper last chosen in the print dialog, as an earlier build kept it.
  fs.writeFileSync(path.join(data, 'page-setup.ini'),
    '[Page Setup]\nPPDName=Letter\nDisplayName=US Letter\nWidth=215.9\nHeight=279.4\n' +
    'MarginTop=6.35\nMarginBottom=6.35\nMarginLeft=6.35\nMarginRight=6.35\nOrientation=portrait\n');
  const listing = () => fs.readdirSync(data, { recursive: true }).sort()
    .map((f) => [f, fs.lstatSync(path.join(data, f)).mtimeMs]);
  const before = listing();
  const unlock = await readOnly(data);
  t.after(unlock);

  const pdf = path.join(home, 'plot.pdf');
  const host = await openHost({ home, env: { QUORVEL_TEST_PRINT_TO: pdf } });
  t.after(() => host.close());
  const s = host.session;
  await s.waitFor(SHOWN, 'Kept plan');
  const [storage, lasts, notice] = await s.exec(STORAGE);
  assert.deepEqual([storage, lasts], ['read-only', false]);
  assert.match(notice, /Quorvel cannot write to its data folder, so it shows your plan as last saved there/);

  await t.test('the notice stands above the welcome', async () => {
    // Automation never gets the welcome by itself.
    const top = await s.waitFor(`document.getElementById('onboardingModal').classList.add('active');
      const notice = Array.from(document.querySelectorAll('.toast')).find(t => /data folder/.test(t.textContent));
      const r = notice.getBoundingClientRect();
      const x = r.left + r.width / 2, y = r.top + r.height / 2;
      return getComputedStyle(notice).opacity === '1' && r.top >= 0 && r.bottom <= innerHeight &&
        notice.contains(document.elementFromPoint(x, y)) && document.elementFromPoint(x, y).closest('.toast') === notice;`);
    assert.equal(top, true);
  });

  await t.test('the paper an earlier build kept there is printed on, and kept in the settings folder from then on', async () => {
    // The page's own print, which names no paper.
    await s.exec('setTimeout(() => window.print(), 0)');
    await until(() => fs.existsSync(`${pdf}.done`), 'the printout');
    assert.equal(fs.readFileSync(`${pdf}.done`, 'utf8'), 'ok');
    const info = require('node:child_process').execFileSync('pdfinfo', [pdf]).toString();
    assert.match(info, /Page size:\s+612 x 792 pts/);
    assert.match(fs.readFileSync(path.join(home, 'config', 'quorvel', 'page-setup.ini'), 'utf8'), /PPDName=Letter/);
  });

  await t.test('edits are kept while it runs and never reach the folder', async () => {
    await saveAs(s, 'Changed here');
    await host.close();
    assert.deepEqual(listing(), before);
  });
});

side.run('the data folder');
