// A plan the program opens is kept, whatever its size: the engine's local storage holds 5 MB a
// site, and what it has no room for the program keeps in its data folder. What is not kept is
// named before the program quits.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, until, pressKey, windowNamed, dataFolder } = require('./lib/host');

// A data backup of `count` microphones, each with a long note: 5,000 make some 5.3 MB, past the
// engine's local storage and within the program's own limits. The engine counts a text of Latin-1
// letters a byte each and any other two: the dash, as engineers type it, makes the stored session
// some 10 MB there, where ASCII alone would just fit.
function bigPlan(file, session, count = 5000) {
  const note = 'Cardioid on a tall stand — 30 cm above the desk, aimed at the bridge. '.repeat(13);
  const mics = Array.from({ length: count }, (_, i) => ({
    id: 'm' + i, ch: i % 1000 + 1, name: 'Spot ' + i, stand: 'Tall', x: (i % 100) - 50, z: Math.floor(i / 100), height: 10, notes: note,
  }));
  fs.writeFileSync(file, JSON.stringify({ session, mics }, null, 2));
  return file;
}

const ended = (pid) => {
  try { return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1][0] === 'Z'; } catch (_) { return true; }
};
const OPENED = 'return _initApp.done === true && mics.length === 5000 && liveSessionName() === arguments[0]';

test('a 5,000-microphone plan survives a quit and a restart of the program', async (t) => {
  const home = tempHome();
  const file = bigPlan(path.join(home, 'big.json'), 'Mahler 8');
  assert.ok(fs.statSync(file).size > 5.2e6, 'the plan is past the engine\'s 5 MB');
  const first = await openHost({ home, args: [file] });
  t.after(() => first.close());
  await first.session.waitFor(OPENED, 'Mahler 8');
  const pid = first.driver.hostPid();
  await pressKey(pid, 'ctrl+q');
  await until(() => ended(pid), 'the program to end without asking');
  assert.ok(fs.statSync(path.join(dataFolder(home), 'session.json')).size > 4e6, 'the data folder keeps the session');

  const next = await openHost({ home });
  t.after(() => next.close());
  await next.session.waitFor(OPENED, 'Mahler 8');
  assert.equal(await next.session.exec('return mics[4999].name'), 'Spot 4999');
});

test('a session the data folder does not take is told, and quitting asks first', async (t) => {
  // [what keeps the folder from taking it, done before the start or once the plan is open, what the
  // page says of it]
  const cases = [
    // The write's rename onto a folder fails.
    ['a folder in its place', { before: home => fs.mkdirSync(path.join(dataFolder(home), 'session.json'), { recursive: true }) },
      'cannot write session.json: Is a directory'],
    // The folder the engine writes is no longer where the next start looks.
    ['the data folder moved away', { after: home => fs.renameSync(dataFolder(home), dataFolder(home) + '.moved') },
      'the data folder was moved, removed or replaced while Quorvel ran'],
  ];
  for (const [what, { before, after }, why] of cases) {
    await t.test(what, async (t) => {
      const home = tempHome();
      if (before) before(home);
      const first = await openHost({ home, args: [bigPlan(path.join(home, 'big.json'), 'Gurre-Lieder')] });
      t.after(() => first.close());
      const s = first.session;
      await s.waitFor(OPENED, 'Gurre-Lieder');
      if (after) {
        await s.exec('flushAutosave()');
        after(home);
        await s.waitFor('return deviceStore.persistent === false');
        await s.exec(`renameSession('Gurre-Lieder, Part 2')`);
      }
      await s.exec('flushAutosave()');
      const told = await s.waitFor(`return Array.from(document.querySelectorAll('.toast'), t => t.textContent)
        .find(t => t.includes('could not save in its data folder')) || null`);
      assert.ok(told.includes(`could not save in its data folder (${why}): “Gurre-Lieder`), told);
      const named = await s.exec('return Promise.resolve(unsavedWork())');
      assert.match(named, /^“Gurre-Lieder(, Part 2)?” \(5000 mics, \d+ players\) is not saved on this device \(/);
      assert.ok(named.includes(`(${why}), and closing loses it`), named);
      const pid = first.driver.hostPid();
      await pressKey(pid, 'ctrl+q');
      await windowNamed(pid, /^Unsaved Changes$/);
      assert.equal(ended(pid), false, 'the program waits for the answer');
    });
  }
});
