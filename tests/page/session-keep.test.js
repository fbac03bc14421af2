// Nothing lost, nothing unbounded: a full storage never lets a file replace a session it could not
// keep, damaged stored sessions are kept aside and explained, a print stores pending edits first,
// every way in keeps to the session's caps and says what they left out, and long work shows a
// notice first.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, allToasts, toasts, quota, storeQuota, refusingDatabase, captureDownloads, downloads, putSession } = require('./harness');

const { openPage, filePage } = setup();
// The file's one page (its clock paused at T0, going on from test to test), recording every notice
// shown from now on, as openHeld's page does.
async function held() {
  const page = await filePage({ clock: T0 });
  await page.evaluate(() => {
    window.__toasts = [];
    const show = toast;
    window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m) }); return show(m, k, ms, a); };
  });
  return page;
}
const T0 = Date.parse('2026-06-01T12:00:00Z');
const micsOf = (n, tag = 'm') => Array.from({ length: n }, (_, i) => ({ id: tag + i, ch: i + 1, name: tag + ' ' + i, x: (i % 60) - 30, z: 10 }));
const sessionText = (name, n, extra = {}) => JSON.stringify({ session: name, mics: micsOf(n), instruments: [], panels: [], _savedAt: T0 - 60000, _v: 4, ...extra });
const LIMITS = '(limits 5000 mics, 2000 players)';

async function pickFile(page, name, text) {
  const chooser = page.waitForEvent('filechooser');
  await page.evaluate(() => loadSession());
  await (await chooser).setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
}

const onScreen = page => page.evaluate(() => ({ name: document.getElementById('sessionName').value, n: mics.length }));
const clickToast = (page, label) => page.click('#toast-container .toast button >> text=' + label);

test('a file never replaces a plot that the storage could not keep, unless the user says so', async () => {
  // [what the storage takes, the limit for a value as a function of the session's stored length]
  // and what the storage then says once the opened session's autosave is due.
  const cases = [
    ['room for the autosave but not for an earlier version', len => len + 500, []],
    ['room for nothing', () => 10, ['Storage is full: “Other” (2 mics, 0 players) is not saved on this device, not even without its earlier versions, and what you change now is lost when this page closes. Save it to a file to keep it.']],
  ];
  for (const [label, limit, said] of cases) {
    const page = await openHeld(openPage, { init: quota(1e9) });
    await page.evaluate(lim => {
      renameSession('Mine');
      flushAutosave();       // nothing left pending from the start
      window.__limit = eval(lim)(currentSessionJson().length);
    }, limit.toString());
    const before = await onScreen(page);
    await pickFile(page, 'other.json', sessionText('Other', 2));
    await page.waitForFunction(() => window.__toasts.length > 0);
    const [ask] = await allToasts(page);
    assert.equal(ask.kind, 'err', label);
    assert.match(ask.text, /couldn’t be kept among the earlier versions .* or open anyway\.$/, label);
    assert.deepEqual(await onScreen(page), before, label + ': the plot stays');
    await clickToast(page, 'Open anyway');
    assert.deepEqual(await onScreen(page), { name: 'Other', n: 2 }, label);
    await page.clock.runFor(1000);
    const after = (await allToasts(page)).slice(1);
    // Kept nowhere else, the plot it replaced comes back with Undo.
    assert.deepEqual(after.filter(t => t.kind === 'ok'), [{ kind: 'ok', text: 'Session loaded · 2 mics. Undo brings back the plot it replaced.' }], label);
    assert.deepEqual(after.filter(t => t.kind !== 'ok').map(t => t.text), said, label);
    await page.context().close();
  }

  // Restoring an earlier version asks the same way.
  const page = await openHeld(openPage, { init: quota(1e9) });
  await page.evaluate(text => {
    _historySnapshot('', text);
    autosave();
    flushAutosave();
    renameSession('Mine');
    window.__limit = deviceStore.get('quorvel_history').length + 10;
  }, sessionText('Earlier', 3));
  await page.evaluate(() => restoreHistory(0));
  const [ask] = await allToasts(page);
  assert.match(ask.text, /so restoring would lose it/);
  assert.equal((await onScreen(page)).name, 'Mine');
  await clickToast(page, 'Restore anyway');
  assert.deepEqual(await onScreen(page), { name: 'Earlier', n: 3 });
});

test('a damaged stored autosave is kept aside as it was, and the user is told how to get it back', async () => {
  const good = sessionText('Gala', 3);
  // [label, stored text, what is open after the start: null for the sample set-up, notice]
  const cases = [
    ['truncated', good.slice(0, -40), null, /^Your autosaved session couldn’t be read .*started with the sample set-up\./],
    ['one bad character', good.replace('"mics":[{', '"mics":[{{'), null, /^Your autosaved session couldn’t be read/],
    ['microphones not a list', good.replace(/"mics":\[.*?\],"instruments"/, '"mics":{"0":{"id":"a"}},"instruments"'), 'Gala', /^Part of your autosaved session couldn’t be read/],
    ['not an object', '[1,2]', null, /^Your autosaved session couldn’t be read/],
  ];
  for (const [label, text, openName, notice] of cases) {
    const page = await openPage({ clock: T0, storage: { quorvel_autosave: text } });
    const got = await page.evaluate(() => ({ sample: mics.length === 9 && mics[0].id === 's1', name: document.getElementById('sessionName').value }));
    if (openName === null) assert.ok(got.sample, label + ': sample set-up');
    else assert.equal(got.name, openName, label);
    const shown = (await toasts(page)).map(t => t.text);
    assert.equal(shown.length, 1, label);
    assert.match(shown[0], notice, label);
    assert.match(shown[0], /Settings → Earlier versions → Save file/, label);
    // The autosave writes over the damaged text; the copy kept aside stays exactly as it was.
    await page.clock.runFor(2000);
    assert.notEqual(await page.evaluate(() => localStorage.getItem('quorvel_autosave')), text, label);
    assert.deepEqual(await page.evaluate(() => recoveryList().map(r => [r.why, r.data])), [['autosave', text]], label);
    // Found again (a damaged link restores the autosave once more), it is not kept twice.
    await page.evaluate(t => _keepDamaged('autosave', t), text);
    assert.equal(await page.evaluate(() => recoveryList().length), 1, label);
    await page.context().close();
  }
});

test('a damaged copy is saved as a file from the notice or from Earlier versions, also when it could not be kept', async () => {
  const text = '{"session":"Gala","mics":[{"id":"a","na';
  const page = await openPage({ clock: T0, storage: { quorvel_autosave: text } });
  await captureDownloads(page);
  await page.evaluate(() => openHistory());
  const row = await page.$eval('#historyList .history-item', e => e.textContent);
  assert.match(row, /^Damaged autosave.*could not be read, kept as it was stored/);
  await page.click('#historyList .history-item >> text=Save file');
  await clickToast(page, 'Save a copy');
  const files = await downloads(page);
  assert.deepEqual(files.map(f => [f.text, /^damaged_autosave_\d{4}-\d\d-\d\d_\d{4}_quorvel\.json$/.test(f.name)]), [[text, true], [text, true]]);

  // Storage that refuses the copy: the notice says so, and its button still saves the text.
  const full = await openPage({ clock: T0, storage: { quorvel_autosave: text },
    init: () => { const set = Storage.prototype.setItem; Storage.prototype.setItem = function (k, v) { if (k === 'quorvel_recovery') throw new DOMException('full', 'QuotaExceededError'); return set.call(this, k, v); }; } });
  await captureDownloads(full);
  const [shown] = (await toasts(full)).map(t => t.text);
  assert.match(shown, /couldn’t be kept on this device \(storage is full\): save it now/);
  await clickToast(full, 'Save a copy');
  assert.deepEqual((await downloads(full)).map(f => f.text), [text]);
});

test('a page file whose own session is damaged says so, and opens the device session or the sample', async () => {
  const own = sessionText('Device plot', 2);
  // [label, embedded text, stored autosave, name open after the start, notice]
  const cases = [
    ['truncated, nothing stored', sessionText('From file', 4).slice(0, -30), undefined, '', /^This file’s session couldn’t be read \(the file is damaged\), so the sample set-up is open instead\./],
    ['truncated, a session stored', sessionText('From file', 4).slice(0, -30), own, 'Device plot', /so your own session on this device is open instead\./],
    ['microphones not a list', sessionText('From file', 0, { mics: 'none', instruments: [{ id: 'p' }] }), undefined, 'From file', /^Part of this file’s session couldn’t be read/],
  ];
  for (const [label, embed, stored, name, notice] of cases) {
    const page = await openPage({ clock: T0, embed, storage: stored ? { quorvel_autosave: stored } : undefined });
    assert.equal(await page.evaluate(() => document.getElementById('sessionName').value), name, label);
    const shown = (await toasts(page)).filter(t => t.kind === 'err').map(t => t.text);
    assert.equal(shown.length, 1, label);
    assert.match(shown[0], notice, label);
    await page.context().close();
  }
  // An empty page file (no session in it) is no damage: nothing is said.
  const page = await openPage({ clock: T0, embed: '{"mics": []}' });
  assert.deepEqual(await page.$$eval('#toast-container .toast', els => els.length), 0);
});

test('printing stores a name typed just before, before the print dialog can hold the tab', async () => {
  const page = await filePage({ clock: T0 });
  await page.evaluate(() => { window.openPrintWindow = () => {}; });
  const stored = () => page.evaluate(() => (JSON.parse(localStorage.getItem('quorvel_autosave')) || {}).session);
  // Each print on the same page, with a name of its own typed just before it.
  for (const [print, name] of [['printChecked("plot")', 'Gala night'], ['printChecked("list")', 'Gala night 2'], ['printStagePlot()', 'Gala night 3']]) {
    await page.clock.runFor(1000);
    await page.fill('#sessionName', name);
    assert.notEqual(await stored(), name, 'the autosave is still pending');
    await page.evaluate(p => eval(p), print);
    assert.equal(await stored(), name, print);
  }
});

test('model replies keep to the session caps and say what they left out', async () => {
  const page = await held();
  const run = setupFn => page.evaluate(fn => {
    window.__toasts.length = 0;
    eval(fn)();
    return { mics: mics.length, seats: INSTRUMENTS.length, toast: window.__toasts.map(t => [t.kind, t.text]) };
  }, setupFn.toString());
  const many = n => `Array.from({ length: ${n} }, (_, i) => ({ id: 'r' + i, name: 'R' + i, x: 0, z: 5, height: 8 }))`;
  const cases = [
    ['photo analysis', `() => { detectedMics = ${many(6000)}; importDetectedMics(); }`,
      { mics: 5000, toast: [['info', '5000 mics imported · 1000 mics left out ' + LIMITS]] }],
    ['seating', `() => { detectedLayout = ${many(6000)}.map(c => ({ ...c, label: 'Vln', section: 'strings' })); importDetectedLayout(); }`,
      { seats: 2000, toast: [['info', '2000 instruments imported · 4000 players left out ' + LIMITS]] }],
    ['sketch', `() => { detectedSketch.mics = ${many(6000)};
        detectedSketch.sections = Array.from({ length: 300 }, (_, i) => ({ label: 'Vln', x: 0, z: 20, count: 24 }));
        importSketchResults(); }`,
      { mics: 5000, seats: 2000, toast: [['info', 'Sketch imported: 5000 mics + 2000 positions · 1000 mics and 5200 players left out ' + LIMITS]] }],
    ['within the caps', `() => { detectedMics = ${many(3)}; importDetectedMics(); }`, { mics: 3, toast: [['ok', '3 mics imported']] }],
  ];
  for (const [label, fn, want] of cases) {
    const got = await run(fn);
    for (const k of Object.keys(want)) assert.deepEqual(got[k], want[k], label + ': ' + k);
  }
});

test('every way in says how many entries a cap left out', async () => {
  const page = await held();
  const big = JSON.parse(sessionText('Big', 5050));
  const last = () => page.evaluate(() => window.__toasts[window.__toasts.length - 1]);
  const cut = ' · 50 mics left out ' + LIMITS;

  // A hall merged into a plot near the cap fills it and says what did not fit.
  await putSession(page, { mics: micsOf(4990, 'own') }, { keep: true });
  await page.evaluate(() => applyHall({ name: 'Hall', mics: Array.from({ length: 60 }, (_, i) => ({ id: 'h' + i, name: 'House ' + i, x: i - 30, z: 40 })) }));
  assert.equal(await page.evaluate(() => mics.length), 5000);
  assert.deepEqual(await last(), { kind: 'info', text: 'Hall loaded · 10 house mics added' + cut });
  // A plot already at the cap takes none, and says so rather than "already on the plot".
  await page.evaluate(() => applyHall({ name: 'Hall', mics: [{ id: 'x', name: 'Other', x: 1, z: 1 }] }));
  assert.deepEqual(await last(), { kind: 'info', text: 'Hall loaded · 1 mic left out ' + LIMITS });

  // Opening a file.
  await pickFile(page, 'big.json', JSON.stringify(big));
  await page.waitForFunction(() => /^Session loaded/.test(window.__toasts[window.__toasts.length - 1].text));
  assert.deepEqual(await last(), { kind: 'info', text: 'Session loaded · 5000 mics' + cut + '. Undo brings back the plot it replaced, which is also in Settings → Earlier versions.' });

  // Restoring an earlier version that holds more than the cap.
  await page.evaluate(t => { _historySnapshot('', t); restoreHistory(0); }, JSON.stringify(big));
  assert.match((await last()).text, /^Restored Big from .* · 5000 mics · 50 mics left out \(limits 5000 mics, 2000 players\)$/);

  // A view link.
  await page.evaluate(async b => { await _openSharedView(await packSession(b)); }, big);
  assert.deepEqual(await last(), { kind: 'info', text: 'This shared plot is larger than Quorvel opens' + cut + '.' });

  // A page file that carries more than the cap.
  const file = await openPage({ clock: T0, embed: JSON.stringify(big) });
  assert.equal(await file.evaluate(() => mics.length), 5000);
  assert.match((await toasts(file))[0].text, /^Session restored( · saved .*)? · 5000 mics · 50 mics left out \(limits 5000 mics, 2000 players\)$/);

  // The device's own autosave is capped on its gobos only: more microphones and players than a file
  // may hold all come back, and the notice names no limit it did not apply.
  const own = JSON.stringify({ ...big, panels: Array.from({ length: 70 }, (_, i) => ({ x: i % 30, z: 5 })) });
  const restored = await openPage({ clock: T0, storage: { quorvel_autosave: own } });
  assert.equal(await restored.evaluate(() => mics.length), 5050);
  assert.deepEqual((await toasts(restored)).map(t => t.text), ['Session restored · 5050 mics · 10 gobos left out (limit 60 gobos)']);

  // The gobos' limit is named when it cut.
  assert.equal(await page.evaluate(() => capNote({ mics: 1, instruments: 2, panels: 3 })),
    ' · 1 mic, 2 players and 3 gobos left out (limits 5000 mics, 2000 players, 60 gobos)');
});

test('opening a large file or link and printing a large plot show a notice that is painted before the work', async () => {
  const page = await held();
  const notices = () => page.$$eval('#toast-container .toast', els => els.filter(e => !e._leaving).map(e => e.textContent));
  // A file of over a million characters: the notice first, the plot unchanged until the page has painted it.
  const big = sessionText('Large', 4000, { instruments: [], panels: [] }).replace(/"name":"m /g, '"notes":"' + 'n'.repeat(200) + '","name":"m ');
  assert.ok(big.length > 1e6);
  await pickFile(page, 'large.json', big);
  await page.waitForFunction(() => window.__toasts.length > 0);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Opening a large session (' + (Math.round(big.length / 1e5) / 10) + ' MB)…' }]);
  assert.notEqual((await onScreen(page)).name, 'Large');
  await page.clock.runFor(100);
  await page.waitForFunction(() => window.__toasts.length > 1);
  assert.deepEqual(await onScreen(page), { name: 'Large', n: 4000 });
  assert.deepEqual((await allToasts(page))[1], { kind: 'ok', text: 'Session loaded · 4000 mics. Undo brings back the plot it replaced, which is also in Settings → Earlier versions.' });
  await page.clock.runFor(300);
  assert.ok(!(await notices(page)).some(t => /Opening a large session/.test(t)), 'the notice has gone');

  // A view link of over 300,000 characters (notes that do not compress): the notice, then the plot.
  await page.evaluate(async () => {
    window.__toasts.length = 0;
    const abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    const rnd = () => abc[Math.floor(Math.random() * 64)];
    const list = Array.from({ length: 2000 }, (_, i) => ({ id: 'v' + i, name: 'V' + i, notes: Array.from({ length: 200 }, rnd).join('') }));
    window.__link = await packSession({ session: 'Linked', mics: list });
    window.__opening = _openSharedView(window.__link);
  });
  const linkLength = await page.evaluate(() => window.__link.length);
  assert.ok(linkLength > 300000, String(linkLength));
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Opening a large shared plot…' }]);
  assert.equal((await onScreen(page)).name, 'Large');
  await page.clock.runFor(100);
  assert.equal(await page.evaluate(() => window.__opening), true);
  assert.deepEqual(await onScreen(page), { name: 'Linked', n: 2000 });
  await page.evaluate(() => leaveView());

  // Printing 2000 microphones: the notice, then the document once the page has painted it.
  await page.evaluate(() => { window.__printed = []; window.openPrintWindow = (html, kind) => window.__printed.push(kind); window.__toasts.length = 0; });
  await page.evaluate(() => printChecked('list'));
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Preparing the printout of 2000 mics…' }]);
  assert.deepEqual(await page.evaluate(() => window.__printed), []);
  await page.clock.runFor(100);
  await page.waitForFunction(() => window.__printed.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__printed), ['input-list']);
});

// The desktop program as the page's bridge gives it: the session it keeps in its data folder
// (`kept`, a text or null), and its keepSession, which records the name of each session handed
// over (null for a removal) and refuses with window.__keepFails while that is set.
const keptByProgram = kept => `(() => { window.__kept = []; window.__keepFails = null;
  window.QuorvelNative = { platform: 'linux', storage: 'device', storageMemoryOnly: false, keptSession: ${JSON.stringify(kept)},
    keepSession(text) { window.__kept.push(text === null ? null : JSON.parse(text).session);
      return window.__keepFails ? Promise.reject(window.__keepFails) : Promise.resolve(); } }; })();`;

test('the desktop program keeps the session local storage has no room for, and what it could not keep is named', async () => {
  const local = sessionText('Local', 2, { _savedAt: T0 - 120000 });
  // At the start the newer of the two is read.
  for (const [kept, shown] of [[sessionText('Kept', 3, { _savedAt: T0 - 60000 }), { name: 'Kept', n: 3 }],
    [sessionText('Kept', 3, { _savedAt: T0 - 180000 }), { name: 'Local', n: 2 }]]) {
    const page = await openPage({ clock: T0, storage: { quorvel_autosave: local }, init: quota(1e9) + keptByProgram(kept) });
    assert.deepEqual(await onScreen(page), shown, shown.name);
  }
  const page = await openPage({ clock: T0, init: quota(1e9) + keptByProgram(null) });
  const rename = async name => {
    await page.evaluate(name => renameSession(name), name);
    await page.clock.runFor(800);
  };
  const unsaved = () => page.evaluate(() => Promise.resolve(unsavedWork()));
  await page.evaluate(() => { window.__limit = 100; });
  await rename('Big');
  assert.equal(await unsaved(), '');
  assert.deepEqual(await page.evaluate(() => [window.__kept, localStorage.getItem('quorvel_autosave'), JSON.parse(deviceStore.get('quorvel_autosave')).session]),
    [['Big'], null, 'Big']);

  await page.evaluate(() => { window.__keepFails = 'cannot write session.json: No space left on device'; });
  await rename('Bigger');
  assert.match(await unsaved(), /^“Bigger” \(9 mics, 89 players\) is not saved on this device \(cannot write session\.json: No space left on device\), and closing loses it/);
  assert.ok((await toasts(page)).some(t => t.kind === 'err' && t.text.startsWith('Quorvel could not save in its data folder (cannot write session.json: No space left on device): “Bigger”')));
  // Save in the question before closing writes it again.
  await page.evaluate(() => { window.__keepFails = null; });
  assert.equal(await page.evaluate(() => Promise.resolve(saveUnsavedWork())), 'saved');
  assert.deepEqual(await page.evaluate(() => window.__kept), ['Big', 'Bigger', 'Bigger']);

  // Room in local storage again: the program's copy is removed.
  await page.evaluate(() => { window.__limit = 1e9; });
  await rename('Small');
  assert.deepEqual(await page.evaluate(() => [window.__kept.at(-1), JSON.parse(localStorage.getItem('quorvel_autosave')).session]), [null, 'Small']);
  assert.equal(await unsaved(), '');
});

// A plan of 5,000 microphones with long notes: some 5.2 MB of session text, past local storage's
// room of 5,000,000 characters.
const bigPlan = name => ({ session: name, instruments: [], panels: [],
  mics: Array.from({ length: 5000 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + i, x: (i % 60) - 30, z: 10, notes: 'n'.repeat(950) })) });
const ROOM = storeQuota(5e6);
// What a cancelled closing looks like to the page: its before-unload event, prevented or not.
const leavingAsks = page => page.evaluate(() => { const ev = new Event('beforeunload', { cancelable: true }); window.dispatchEvent(ev); return ev.defaultPrevented; });
const inDatabase = page => page.evaluate(() => new Promise((resolve, reject) => {
  const req = indexedDB.open('quorvel');
  req.onerror = () => reject(req.error);
  req.onsuccess = () => {
    const db = req.result;
    if (!db.objectStoreNames.contains('kept')) { db.close(); resolve(null); return; }
    const get = db.transaction('kept').objectStore('kept').get('quorvel_autosave');
    get.onsuccess = () => { db.close(); resolve(get.result === undefined ? null : get.result); };
    get.onerror = () => reject(get.error);
  };
}));

test('a browser keeps the session local storage has no room for in its database, and reads it back whole at the next start', async () => {
  const page = await openPage({ clock: T0, init: ROOM });
  await putSession(page, bigPlan('Big'));
  const during = await page.evaluate(() => { autosave(); flushAutosave(); return [currentSessionJson().length, unsavedWork()]; });
  assert.ok(during[0] > 5.1e6, 'the session is past the room: ' + during[0] + ' characters');
  // While the write is under way it is named, and closing asks.
  assert.match(during[1], /^“Big” \(5,?000 mics, 0 players\) is still being saved on this device, and closing now may lose it\.$/);
  await page.waitForFunction(() => unsavedWork() === '');
  assert.equal(await leavingAsks(page), false);
  const kept = await inDatabase(page);
  assert.equal(JSON.parse(kept).mics.length, 5000);
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_autosave')), null);
  assert.equal((await toasts(page)).filter(t => t.kind === 'err').length, 0);
  const before = await page.evaluate(() => JSON.stringify(mics));

  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.deepEqual(await onScreen(page), { name: 'Big', n: 5000 });
  assert.equal(await page.evaluate(() => JSON.stringify(mics)), before, 'whole');

  // A newer session that local storage takes again: the database's copy is removed, and the next
  // start reads local storage's.
  await page.evaluate(() => { commitChange(() => deleteEdit({ mics: mics.slice(10).map(m => m.id) })); renameSession('Small'); });
  await page.clock.runFor(800);
  await page.waitForFunction(() => unsavedWork() === '' && localStorage.getItem('quorvel_autosave_in_db') === null);
  assert.equal(await inDatabase(page), null);
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.deepEqual(await onScreen(page), { name: 'Small', n: 10 });
});

test('a browser whose database refuses the session says so, names it, and asks before the tab closes', async () => {
  const page = await openPage({ clock: T0, init: ROOM + refusingDatabase });
  await page.evaluate(() => { window.__toasts = []; const show = toast; window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m) }); return show(m, k, ms, a); }; });
  await putSession(page, bigPlan('Big'));
  await page.evaluate(() => { autosave(); flushAutosave(); });
  await page.waitForFunction(() => /is not saved/.test(unsavedWork()));
  assert.match(await page.evaluate(() => unsavedWork()), /^“Big” \(5,?000 mics, 0 players\) is not saved on this device \(storage is full\), and closing loses it\. Save it to a file to keep it\.$/);
  assert.equal(await leavingAsks(page), true);
  assert.ok((await allToasts(page)).some(t => t.kind === 'err' && t.text.startsWith('Storage is full: “Big”')));
  assert.equal(await inDatabase(page), null);
});

test('another tab never writes over the session the browser\'s database keeps unseen', async () => {
  const a = await openPage({ clock: T0, init: ROOM });
  const b = await a.context().newPage();
  await b.goto(a.url());
  await b.waitForFunction(() => window._initApp && window._initApp.done === true);
  await putSession(a, bigPlan('Big'));
  await a.evaluate(() => { autosave(); flushAutosave(); });
  await a.waitForFunction(() => unsavedWork() === '');
  // B hears of it through local storage's note, and reads the database's copy.
  await b.waitForFunction(() => (deviceStore.get('quorvel_autosave') || '').length > 5e6);
  // B's edit would write over it: with no room to keep it among the earlier versions, B stops.
  await b.evaluate(() => renameSession('Edited in B'));
  await a.clock.runFor(800);
  assert.ok((await toasts(b)).some(t => /^Another tab saved changes to this session and there is no room to keep them, so this tab stops autosaving\./.test(t.text)));
  assert.equal(JSON.parse(await inDatabase(a)).session, 'Big');
  await b.click('#toast-container .toast button:has-text("Load changes")');
  assert.deepEqual(await onScreen(b), { name: 'Big', n: 5000 });
});
