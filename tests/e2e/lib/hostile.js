// What the hostile-file tests of the desktop program share (hostile-files, hostile-pictures and
// hostile-start): the files, the page's watch of its notices, and a running program with a plot of
// its own on which each row gives a file and checks the answer. The three files run side by side.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, launchHost, sessionBus, tempHome, dialogSeam, pressKey, sessionFile } = require('./host');
const { aliveCheck, peakGrowthKb, webProcesses } = require('./probes');
const { ANSWER_LIMIT } = require('../../time-limit');
const { HOSTILE_TEXTS } = require('../../hostile-sessions');
const { binarySheets } = require('../../page/sheet-claims');

// Run at the start of every document: notes each notice the page shows ({at, kind, text}, `at`
// by the wall clock) and when each file given to the program reached the page (`__given`), so
// that a file given on the command line, read before WebDriver reaches the page, is seen too.
const WATCH = `(function () {
  var notices = window.__notices = [], given = window.__given = [];
  var ev = window.__QUORVEL__ && window.__QUORVEL__.event;
  if (ev) {
    var listen = ev.listen;
    ev.listen = function (name, handler) {
      return listen.call(this, name, name !== 'open-file' ? handler : function (e) { given.push(Date.now()); return handler(e); });
    };
  }
  new MutationObserver(function (records) {
    records.forEach(function (r) {
      r.addedNodes.forEach(function (n) {
        if (!n.classList || !n.classList.contains('toast')) return;
        notices.push({ at: Date.now(), kind: n.className.replace(/.*toast-/, ''), text: n.children[1] ? n.children[1].textContent : n.textContent });
      });
    });
  }).observe(document, { childList: true, subtree: true });
})();`;

// The plot as the page keeps it: the session record and the sections.
const PLOT = 'return JSON.stringify([_sessionRecord({ savedAt: false, camera: false }), Object.keys(INST_SECTIONS)])';
// The most the program's or its page's memory may rise for a hostile file of `bytes` bytes (kB):
// 64 MB, and 12 bytes a byte of the file for its way through the bridge (as base64 text, as
// bytes, as text); a reader that expands what the file claims rises by gigabytes.
const MEMORY_KB = bytes => 64 * 1024 + Math.ceil(12 * bytes / 1024);
const REFUSED_TEXT = 'Could not load that file: no Quorvel session in it — your current plot is unchanged.';

// The hostile files: { name, file (its name), bytes (made when asked), notice, ways }.
function hostileFiles() {
  const texts = HOSTILE_TEXTS.map(({ name, session }, i) => ({
    name, file: 'hostile-' + (i + 1) + '.json', bytes: () => session.raw, notice: REFUSED_TEXT,
    ways: ['command line', 'second start', 'File ▸ Open'],
  }));
  const books = binarySheets().map(({ file, bytes, message }) => ({
    name: 'a binary workbook (' + file + ')', file, bytes: () => bytes,
    notice: 'Couldn’t open "' + file + '": ' + message + ' Or export the sheet as CSV and load that.',
    ways: ['command line', 'second start', 'File ▸ Open', 'File ▸ Open a Spreadsheet'],
  }));
  return texts.concat(books);
}

// The first notice of an error since `mark` notices, once shown, and the errors shown since.
async function refusal(s, mark) {
  const first = await s.waitFor('return window.__notices.slice(arguments[0]).find(n => n.kind === "err")', mark);
  const errors = await s.exec('return window.__notices.slice(arguments[0]).filter(n => n.kind === "err").map(n => n.text)', mark);
  return { first, errors };
}

// A running program with a plot of its own, handed over by a second start as a user's file is, for
// the test `t`: { s, pid, docs, home, watch, fresh (the plot of a program given nothing), GIVE (the
// ways to give it a file), givenBy, row (runs one row) }.
async function hostileProgram(t) {
  const home = tempHome();
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);
  const watch = path.join(home, 'watch.js');
  fs.writeFileSync(watch, WATCH);
  const bus = await sessionBus();
  t.after(() => bus.stop());
  const seam = dialogSeam(home);
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address, QUORVEL_TEST_START_SCRIPT: watch, ...seam.env };
  const host = await openHost({ home, env });
  t.after(() => host.close());
  const s = host.session;
  const pid = host.driver.hostPid();
  const alive = aliveCheck(s, pid);
  await s.waitFor('return _initApp.done === true && Array.isArray(window.__notices)');
  // The plot of a program given nothing: what a program given a hostile file at its start shows.
  const fresh = await s.exec(PLOT);

  const good = launchHost({ home, env, args: [sessionFile(path.join(docs, 'hall.json'), 'Hostile Hall', 'Harp spot')] });
  t.after(() => good.stop());
  assert.deepEqual(await good.exited, { code: 0, signal: null });
  await s.waitFor('return document.getElementById("sessionName").value === "Hostile Hall" && mics.length === 1');

  // The file given as `act` starts: a function giving when, once the answer has come.
  async function givenBy(act) {
    const given = Date.now();
    await act();
    return () => given;
  }
  // Gives the page `file` by `way`; resolves to a function giving when it was given.
  const GIVE = {
    async 'second start'(file) {
      const other = launchHost({ home, env, args: [file] });
      t.after(() => other.stop());
      assert.deepEqual(await other.exited, { code: 0, signal: null });
      return () => s.exec('return window.__given[window.__given.length - 1]');
    },
    'File ▸ Open': file => { seam.pick(file); return givenBy(() => pressKey(pid, 'ctrl+o')); },
    'File ▸ Open a Spreadsheet': file => { seam.pick(file); return givenBy(() => pressKey(pid, 'ctrl+shift+o')); },
  };

  // Runs one row on the running program: the file of `bytes` bytes given by `give`, the notice
  // `notice` (and no other error) within the answer limit, the plot and what `kept` reads as they
  // were, the program responsive, and the memory of the program and of its page within bounds.
  async function row(label, bytes, give, notice, kept = 'return null') {
    const before = await s.exec(PLOT);
    const keptBefore = await s.exec(kept);
    const mark = await s.exec('return window.__notices.length');
    const web = webProcesses(pid)[0];
    let answer, given, pageGrew;
    const hostGrew = await peakGrowthKb(pid, async () => {
      pageGrew = await peakGrowthKb(web, async () => {
        const when = await give();
        answer = await refusal(s, mark);
        given = await when();
      });
    });
    const ms = answer.first.at - given;
    t.diagnostic(`${label}: answered in ${ms} ms; the program rose ${Math.round(hostGrew / 1024)} MB, its page ${Math.round(pageGrew / 1024)} MB`);
    assert.deepEqual(answer.errors, [notice], label);
    assert.ok(ms < ANSWER_LIMIT, `${label}: answered in ${ms} ms`);
    assert.equal(await s.exec(PLOT), before, `${label}: the plot is as it was`);
    assert.equal(await s.exec(kept), keptBefore, label);
    await alive(label);
    const most = MEMORY_KB(bytes);
    assert.ok(hostGrew < most && pageGrew < most, `${label}: the program rose ${hostGrew} kB, its page ${pageGrew} kB, at most ${most}`);
  }

  return { s, pid, docs, home, watch, fresh, GIVE, givenBy, row };
}

module.exports = { hostileFiles, hostileProgram, refusal, PLOT, WATCH, ANSWER_LIMIT };
