// Autosave, restore at start-up, the sample set-up and the storage fallbacks.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, quota, storeQuota, refusingDatabase, captureDownloads, downloads } = require('./harness');

const { openPage, filePage, freshSession } = setup();
const T0 = Date.parse('2026-06-01T12:00:00Z');
// The file's one page, for the tests not about the start: its storage counts the writes of the
// autosave (window.__writes) and refuses a value longer than window.__limit, as quota() does; both
// set back at each test's start; the browser's database refuses what local storage has no room
// for. Its clock goes on from test to test.
const WATCHED_STORAGE = quota(Infinity) + refusingDatabase + `(() => { const set = Storage.prototype.setItem; window.__writes = 0;
  Storage.prototype.setItem = function (k, v) { if (k === 'quorvel_autosave') window.__writes++; return set.call(this, k, v); }; })();`;
async function watchedPage(session) {
  let page = await filePage({ clock: T0, init: WATCHED_STORAGE });
  if (session !== undefined) page = await freshSession(page, JSON.parse(session));
  await page.evaluate(() => { window.__limit = Infinity; window.__writes = 0; });
  return page;
}
const stored = (page, key = 'quorvel_autosave') => page.evaluate(k => localStorage.getItem(k), key);
const session = (extra) => JSON.stringify(Object.assign({
  session: 'Brahms 2', mics: [{ id: 'a1', name: 'Main L', x: -3, z: 9 }], camera: { azimuth: 30, elevation: 40, zoom: 6 },
  venue: 'studio', panels: [{ x: 1, z: 2 }], delay: { ref: [], tempC: 20, rate: 48000 }, _savedAt: T0 - 5 * 60000, _v: 4,
  instruments: [{ id: 'p1', label: 'Vln I', section: 'strings', x: -5, z: 6 }],
}, extra));

test('a first visit starts the sample set-up and stores it 800 ms later', async () => {
  const page = await openPage({ clock: T0 });
  const first = await page.evaluate(() => ({ n: mics.length, ids: mics.map(m => m.id).join(), chairs: INSTRUMENTS.length,
    venue: VENUE, panels: PANELS.length, name: document.getElementById('sessionName').value, restored: sessionWasRestored,
    copy: mics[0] !== sampleMics[0] }));
  assert.deepEqual(first, { n: 9, ids: 's1,s2,s3,s4,s5,s6,s7,s8,s9', chairs: 89, venue: 'hall', panels: 0, name: '', restored: false, copy: true });
  await page.clock.runFor(799);
  assert.equal(await stored(page), null);
  await page.clock.runFor(1);
  const rec = JSON.parse(await stored(page));
  assert.deepEqual(Object.keys(rec), ['session', 'mics', 'camera', 'venue', 'units', 'panels', 'delay', 'format', '_savedAt', '_write', '_v', 'instruments']);
  assert.equal(rec.mics.length, 9);
  assert.equal(rec._v, 4);
  assert.equal(rec.instruments.length, 89);
});

test('typing a session name autosaves it and a reload restores it without a toast', async () => {
  const page = await openPage();
  await page.fill('#sessionName', 'Mahler 5');
  await page.waitForFunction(() => localStorage.getItem('quorvel_autosave') && JSON.parse(localStorage.getItem('quorvel_autosave')).session === 'Mahler 5');
  await page.evaluate(() => { commitEdit(deleteEdit({ mics: mics.slice(1).map(m => m.id) })); autosaveNow(); });
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done);
  const got = await page.evaluate(() => ({ name: document.getElementById('sessionName').value, n: mics.length, restored: sessionWasRestored }));
  assert.deepEqual(got, { name: 'Mahler 5', n: 1, restored: true });
  assert.deepEqual(await toasts(page), []);
});

test('restore applies every member of the stored session', async () => {
  const page = await openPage({ storage: { quorvel_autosave: session() } });
  const got = await page.evaluate(() => ({
    name: document.getElementById('sessionName').value, mics: mics.map(m => m.id), venue: VENUE, panels: PANELS.length,
    chairs: INSTRUMENTS.map(p => p.id), camUser: cameraUserSet, az: azimuth, snap: micsLoadedSnapshot.length,
  }));
  assert.deepEqual(got, { name: 'Brahms 2', mics: ['a1'], venue: 'studio', panels: 1, chairs: ['p1'], camUser: true, az: 30, snap: 1 });
});

test('stored sessions: which are restored and what the user is told', async () => {
  const cases = [
    // [label, stored record, restored microphones or null for the sample set-up, chairs, toast]
    ['empty mics list', session({ mics: [], instruments: [], panels: [], session: '' }), null, 89, null],
    ['not JSON', '{oops', null, 89, 'Your autosaved session couldn’t be read (the stored copy is damaged), so Quorvel started with the sample set-up. The damaged copy is kept as it was: Settings → Earlier versions → Save file, or save it now.'],
    ['only non-objects', session({ mics: [1, 'x'] }), 0, 1, null],
    ['seating only', session({ mics: [], session: '' }), 0, 1, null],
    ['gobos only (stage cleared)', session({ mics: [], instruments: [], session: '' }), 0, 0, null],
    ['name only (stage cleared)', session({ mics: [], instruments: [], panels: [] }), 0, 0, null],
    ['no seating member', session({ instruments: undefined }), 1, 89, null],
    ['older build', session({ _v: undefined }), 1, 89, 'Session restored from an older build · 1 mic (seating reset to default)'],
    ['59 minutes', session({ _savedAt: T0 - 59 * 60000 }), 1, 1, null],
    ['60 minutes', session({ _savedAt: T0 - 60 * 60000 }), 1, 1, 'Session restored · saved 1 h ago · 1 mic'],
    ['90 minutes', session({ _savedAt: T0 - 90 * 60000 }), 1, 1, 'Session restored · saved 2 h ago · 1 mic'],
    ['2879 minutes', session({ _savedAt: T0 - 2879 * 60000 }), 1, 1, 'Session restored · saved 48 h ago · 1 mic'],
    ['2880 minutes', session({ _savedAt: T0 - 2880 * 60000 }), 1, 1, 'Session restored · saved 2 days ago · 1 mic'],
    ['no save time', session({ _savedAt: undefined }), 1, 1, 'Session restored · 1 mic'],
  ];
  for (const [label, text, nMics, nChairs, message] of cases) {
    const page = await openPage({ clock: T0, storage: { quorvel_autosave: text } });
    const got = await page.evaluate(() => ({ n: mics.length, sample: mics.length === 9 && mics[0].id === 's1', chairs: INSTRUMENTS.length }));
    if (nMics === null) assert.ok(got.sample, label + ': sample set-up');
    else assert.equal(got.n, nMics, label);
    assert.equal(got.chairs, nChairs, label + ': chairs');
    const t = await toasts(page);
    assert.deepEqual(t.map(x => x.text), message ? [message] : [], label + ': toast');
    await page.context().close();
  }
});

test('an older build is rewritten in the current form 800 ms later', async () => {
  const page = await openPage({ clock: T0, storage: { quorvel_autosave: session({ _v: undefined }) } });
  await page.clock.runFor(800);
  const rec = JSON.parse(await stored(page));
  assert.equal(rec._v, 4);
  assert.equal(rec.instruments.length, 89);
});

test('hiding the page writes a pending autosave at once; nothing pending, nothing written', async () => {
  const page = await watchedPage();
  await page.evaluate(() => localStorage.removeItem('quorvel_autosave'));
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.equal(await stored(page), null);
  await page.evaluate(() => { commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Hidden'; })); window.dispatchEvent(new Event('pagehide')); });
  assert.equal(JSON.parse(await stored(page)).mics[0].name, 'Hidden');
});

// A large plan just opened keeps the page busy past the autosave's time: the timer reaches the
// write late (the clock jumped past it), and the write waits for the page to rest, or is made at
// once when the page closes first. Either way a reload gives back the plan that was opened.
test('an autosave the page reaches late waits for the page to rest or its closing, and a reload restores the opened plan', async () => {
  for (const [how, written] of [
    ['rests', page => page.clock.runFor(100)],
    ['closes', page => page.evaluate(() => window.dispatchEvent(new Event('pagehide')))],
  ]) {
    const page = await watchedPage(session());
    await page.evaluate(() => autosaveNow());
    const opened = JSON.parse(session({ session: 'Opened', _savedAt: undefined }));
    opened.mics.push({ id: 'b2', name: 'Main R', x: 3, z: 9 });
    assert.equal(await page.evaluate(text => _openSessionText(text), JSON.stringify(opened)), 2, how);
    await page.clock.fastForward(2000);
    assert.equal(JSON.parse(await stored(page)).session, 'Brahms 2', how + ': not written while the page is busy');
    await written(page);
    assert.equal(JSON.parse(await stored(page)).session, 'Opened', how);
    await page.reload();
    await page.waitForFunction(() => window._initApp && window._initApp.done);
    const got = await page.evaluate(() => ({ name: document.getElementById('sessionName').value, mics: mics.map(m => m.name), restored: sessionWasRestored }));
    assert.deepEqual(got, { name: 'Opened', mics: ['Main L', 'Main R'], restored: true }, how);
  }
});

test('a full storage: the session is saved whole or the user is told, in a notice that comes back until a write works', async () => {
  const page = await watchedPage(session());
  await page.evaluate(() => autosaveNow());
  const unsaved = /^Storage is full: “Brahms 2” \(1 mic, 1 player\) is not saved on this device, not even without its earlier versions, and what you change now is lost when this page closes\. Save it to a file to keep it\.$/;
  const edit = x => page.evaluate(x => { replaceMic({ ...mics[0], x }); autosave(); }, x);
  // Nothing fits: the stored session stays, and the notice stays until it is closed.
  await page.evaluate(() => { window.__limit = 10; });
  await edit(1);
  await page.clock.runFor(800);
  assert.equal(JSON.parse(await stored(page)).mics[0].x, -3);
  let t = await toasts(page);
  assert.deepEqual(t.map(n => n.kind), ['err']);
  assert.match(t[0].text, unsaved);
  await page.clock.runFor(60000);
  assert.equal((await toasts(page)).filter(n => !n.leaving).length, 1, 'the notice stays');
  // Pushed away by other notices, it comes back at the next write that fails.
  await page.evaluate(() => { for (let i = 0; i < 3; i++) toast('other ' + i, 'info', 1000); });
  await page.clock.runFor(1000);
  assert.equal((await toasts(page)).filter(n => !n.leaving && unsaved.test(n.text)).length, 0);
  await edit(2);
  await page.clock.runFor(800);
  assert.equal((await toasts(page)).filter(n => !n.leaving && unsaved.test(n.text)).length, 1);
  assert.equal(await page.evaluate(() => autosaveWorking()), false);
  // Its button saves a file of the session.
  await captureDownloads(page);
  await page.click('#toast-container .toast button:has-text("Save to a file")');
  const [file] = await downloads(page);
  assert.equal(JSON.parse(file.text).mics[0].x, 2);
  // A write that works says so, and the notice goes.
  await page.evaluate(() => { window.__limit = 1e9; });
  await edit(3);
  await page.clock.runFor(800);
  assert.equal(JSON.parse(await stored(page)).mics[0].x, 3);
  t = (await toasts(page)).filter(n => !n.leaving).map(n => n.text);
  assert.ok(t.includes('Autosave works again: this session is saved on this device.') && !t.some(n => unsaved.test(n)), t.join('|'));
  assert.equal(await page.evaluate(() => autosaveWorking()), true);
});

test('a session past the storage\'s room is named as unsaved, and the tab asks before it closes until a write works', async () => {
  const page = await openPage({ clock: T0, storage: { quorvel_autosave: session() }, init: quota(1e9) + refusingDatabase });
  // What a cancelled closing looks like to the page: its before-unload event, prevented or not.
  const leavingAsks = () => page.evaluate(() => { const ev = new Event('beforeunload', { cancelable: true }); window.dispatchEvent(ev); return ev.defaultPrevented; });
  assert.deepEqual([await page.evaluate(() => unsavedWork()), await leavingAsks()], ['', false]);
  await page.evaluate(() => { window.__limit = 100; });
  await page.fill('#sessionName', 'Mahler 8');   // typed: the tab has been used, and may ask
  await page.clock.runFor(800);
  const named = /^“Mahler 8” \(1 mic, 1 player\) is not saved on this device \(storage is full\), and closing loses it\. Save it to a file to keep it\.$/;
  // The database's refusal lands after the write returns.
  await page.waitForFunction(() => /is not saved/.test(unsavedWork()));
  assert.match(await page.evaluate(() => unsavedWork()), named);
  const asked = new Promise(resolve => page.once('dialog', d => { resolve(d.type()); d.dismiss(); }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
  assert.equal(page.isClosed(), false, 'the tab stays');
  // Room again: the session is written, and closing asks nothing.
  await page.evaluate(() => { window.__limit = 1e9; });
  await page.fill('#sessionName', 'Mahler 9');
  await page.clock.runFor(800);
  assert.deepEqual([await page.evaluate(() => unsavedWork()), await leavingAsks()], ['', false]);
  assert.equal(JSON.parse(await stored(page)).session, 'Mahler 9');
});

test('a filling storage gives up the earlier versions, oldest first, before the session: after a reload every edit is there or a notice said it was not', async () => {
  // Three earlier versions of 30,000 characters in a storage of 150,000; each edit adds a
  // microphone with 2,000 characters of notes, until the session alone passes the quota.
  const version = i => ({ t: T0 - (4 - i) * 3600000, at: T0 - (4 - i) * 3600000, name: 'Earlier ' + i, n: 1, why: '',
    data: session({ session: 'Earlier ' + i, mics: Array.from({ length: 15 }, (_, k) => ({ id: 'v' + k, notes: 'n'.repeat(2000) })) }) });
  const history = JSON.stringify([version(3), version(2), version(1)]);
  const page = await openPage({ clock: T0, init: storeQuota(150000) + refusingDatabase, storage: { quorvel_autosave: session(), quorvel_history: history } });
  const unsaved = /^Storage is full: “Brahms 2” \(\d+ mics, 1 player\) is not saved on this device/;
  const removed = [];
  let firstUnsaved = null;
  // The notices shown since the last look.
  const newNotices = () => page.evaluate(() => [...document.querySelectorAll('#toast-container .toast:not([data-seen])')].map(t => {
    t.dataset.seen = '';
    return { kind: t.className.replace(/.*toast-/, ''), text: t.children[1].textContent };
  }));
  for (let i = 1; i <= 80; i++) {
    await page.evaluate(i => {
      commitEdit(changeMics('add', mics.concat([{ id: 'e' + i, name: 'Edit ' + i, x: i % 20, z: 5, notes: String(i).padEnd(2000, '.') }])), { mics: true });
    }, i);
    await page.clock.runFor(800);
    // The database's refusal lands after the write returns.
    await page.waitForFunction(() => deviceStore.kept() === null);
    for (const n of await newNotices()) {
      const m = /^Storage was full, so (the oldest earlier version was|the (\d) oldest earlier versions were) removed/.exec(n.text);
      if (m) removed.push({ at: i, n: m[2] ? +m[2] : 1, left: JSON.parse(await stored(page, 'quorvel_history') || '[]').map(h => h.name) });
    }
    const told = (await toasts(page)).some(n => !n.leaving && n.kind === 'err' && unsaved.test(n.text));
    if (firstUnsaved === null && told) firstUnsaved = i;
    if (firstUnsaved !== null) assert.ok(told, 'edit ' + i + ': the notice is on screen');
  }
  // The versions went oldest first (the newest, the session as the page found it, last), each
  // removal told, before any edit went unsaved.
  assert.ok(removed.length > 0 && firstUnsaved !== null, JSON.stringify({ removed, firstUnsaved }));
  const all = ['Brahms 2', 'Earlier 3', 'Earlier 2', 'Earlier 1'];
  let left = all.length;
  for (const r of removed) {
    left -= r.n;
    assert.deepEqual(r.left, all.slice(0, left), 'edit ' + r.at);
    assert.ok(r.at < firstUnsaved);
  }
  // After a reload: every edit before the notice.
  const kept = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map(k => [k, localStorage.getItem(k)])));
  await page.context().close();
  const again = await openPage({ clock: T0 + 3600000, storage: kept });
  const edits = await again.evaluate(() => mics.filter(m => /^e\d+$/.test(m.id)).map(m => +m.id.slice(1)));
  assert.deepEqual(edits, Array.from({ length: firstUnsaved - 1 }, (_, k) => k + 1));
});

test('storage that works only in memory is told once and the session lives for the page', async () => {
  const page = await openPage({ clock: T0, blockStorage: true });
  await page.clock.runFor(800);
  await page.evaluate(() => { autosave(); });
  await page.clock.runFor(800);
  const got = await page.evaluate(() => ({ persistent: deviceStore.persistent, saved: !!deviceStore.get('quorvel_autosave'), working: autosaveWorking() }));
  assert.deepEqual(got, { persistent: false, saved: true, working: false });
  const t = await toasts(page);
  assert.equal(t.length, 1);
  assert.equal(t[0].kind, 'err');
  assert.match(t[0].text, /only until this page closes/);
  assert.doesNotMatch(t[0].text, /autosaved/);
});

test('a full storage still gives back the stored session at start, and the failed autosave is told', async () => {
  const page = await openPage({ clock: T0, storage: { quorvel_autosave: session() }, init: quota(0) + refusingDatabase });
  const got = await page.evaluate(() => ({ name: document.getElementById('sessionName').value, ids: mics.map(m => m.id),
    persistent: deviceStore.persistent, restored: sessionWasRestored }));
  assert.deepEqual(got, { name: 'Brahms 2', ids: ['a1'], persistent: true, restored: true });
  await page.evaluate(() => { commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Edited'; })); });
  await page.clock.runFor(800);
  assert.equal(JSON.parse(await stored(page)).mics[0].name, 'Main L', 'the stored copy is kept as it was');
  const t = await toasts(page);
  assert.equal(t.length, 1);
  assert.equal(t[0].kind, 'err');
  assert.match(t[0].text, /^Storage is full: “Brahms 2” \(1 mic, 1 player\) is not saved on this device/);
});

test('a page file starts from its embedded session and keeps the device autosave as an earlier version', async () => {
  const device = session({ session: 'Device plot', mics: [{ id: 'd1', name: 'Dev' }] });
  const page = await openPage({ embed: session({ session: 'From file', _v: undefined }), clock: T0, storage: { quorvel_autosave: device } });
  const got = await page.evaluate(() => ({ name: document.getElementById('sessionName').value, ids: mics.map(m => m.id), chairs: INSTRUMENTS.length }));
  assert.deepEqual(got, { name: 'From file', ids: ['a1'], chairs: 1 }, 'embedded session without _v is not treated as older');
  const hist = JSON.parse(await stored(page, 'quorvel_history'));
  assert.equal(hist.length, 1);
  assert.equal(hist[0].why, 'load');
  assert.equal(JSON.parse(hist[0].data).session, 'Device plot');
  await page.clock.runFor(800);
  assert.equal(JSON.parse(await stored(page)).session, 'From file');
});

test('an unusable embedded session falls back to the device autosave', async () => {
  const device = session({ session: 'Device plot' });
  const page = await openPage({ embed: '{"mics": []}', storage: { quorvel_autosave: device } });
  assert.equal(await page.evaluate(() => document.getElementById('sessionName').value), 'Device plot');
  assert.deepEqual(await page.evaluate(() => storedVersions().filter(h => h.why === 'load')), []);
});

test('an embedded session equal to the device autosave stores no earlier version', async () => {
  const text = session();
  const page = await openPage({ embed: text.replace(/"_savedAt":\d+/, '"_savedAt":1'), storage: { quorvel_autosave: text } });
  assert.deepEqual(await page.evaluate(() => storedVersions().filter(h => h.why === 'load')), []);
});

test('the notice of an uncaught error promises the autosave only while it works', async () => {
  for (const [blockStorage, want] of [[false, 'Something went wrong (boom); your plan is kept'],
    [true, 'Something went wrong (boom); your plan is kept on this page, but it is not being autosaved: ⬇ Save your work']]) {
    const page = await openPage({ clock: T0, blockStorage });
    // Thrown outside the evaluation, as nothing of the page catches it (an inline script would not run).
    await page.evaluate(() => queueMicrotask(() => { throw new Error('boom'); }));
    const t = (await toasts(page)).filter(x => x.text.startsWith('Something went wrong') && x.text.includes('boom'));
    assert.equal(t.length, 1);
    assert.equal(t[0].text, want);
    await page.context().close();
  }
});

test('two tabs never save over each other unseen: the other tab\'s session is offered, and kept before it is replaced', async () => {
  const a = await openPage({ clock: T0, storage: { quorvel_autosave: session() } });
  const b = await a.context().newPage();
  await b.goto(a.url());
  await b.waitForFunction(() => window._initApp && window._initApp.done === true);
  const rename = (page, name) => page.evaluate(n => renameSession(n), name);
  const notices = async page => (await toasts(page)).map(t => t.text);
  const changed = /^This session was changed in another tab or window\./;
  const keptAside = /^Another tab saved over this tab’s last changes: they are kept in Settings → Earlier versions, and this tab saves them again at its next change\. Or load the other tab’s changes here\.$/;
  // Both write the session they restored: the same one, so neither is told anything.
  await a.clock.runFor(800);
  assert.deepEqual([await notices(a), await notices(b)], [[], []]);

  // B saves: A is told once however often B saves, and nothing of A's is written yet.
  await rename(b, 'Edited in B');
  await a.clock.runFor(800);
  await rename(b, 'Edited in B again');
  await a.clock.runFor(800);
  assert.equal((await notices(a)).filter(t => changed.test(t)).length, 1);
  assert.equal(JSON.parse(await stored(a)).session, 'Edited in B again');

  // A saves on: B's session is kept among the earlier versions first, and A says so.
  await rename(a, 'Edited in A');
  await a.clock.runFor(800);
  const versions = JSON.parse(await stored(a, 'quorvel_history'));
  assert.deepEqual([JSON.parse(versions[0].data).session, versions[0].why], ['Edited in B again', 'tab']);
  assert.equal(JSON.parse(await stored(a)).session, 'Edited in A');
  assert.ok((await notices(a)).includes('Another tab’s changes to this session are kept in Settings → Earlier versions.'));

  // B, told that its own session is now among the earlier versions, takes A's instead.
  assert.ok((await notices(b)).some(t => keptAside.test(t)));
  await b.click('#toast-container .toast button:has-text("Load changes")');
  assert.equal(await b.evaluate(() => sessionName.value), 'Edited in A');
  assert.equal(await b.evaluate(() => _autosaveTimer), null, 'nothing to write back');
});

test('two tabs saving in the same moment, round after round, lose no edit, and the tab whose edit went aside says so', async () => {
  const a = await openPage({ clock: T0, storage: { quorvel_autosave: session() } });
  const b = await a.context().newPage();
  await b.goto(a.url());
  await b.waitForFunction(() => window._initApp && window._initApp.done === true);
  const tabs = [a, b];
  // Both tabs name the session their own way and write it in one task, at the same moment.
  const save = (page, name) => page.evaluate(n => {
    document.getElementById('toast-container').innerHTML = '';
    commitEdit(changeName(n));
    autosaveNow();
  }, name);
  const keptAside = 'Another tab saved over this tab’s last changes: they are kept in Settings → Earlier versions';
  for (let round = 1; round <= 20; round++) {
    const names = ['A ' + round, 'B ' + round];
    await Promise.all(tabs.map((page, i) => save(page, names[i])));
    // Each edit is the stored session or among the earlier versions, as each tab reads the storage.
    for (const page of tabs) {
      await page.waitForFunction(want => {
        const history = JSON.parse(localStorage.getItem('quorvel_history') || '[]').map(h => h.data);
        const sessions = [localStorage.getItem('quorvel_autosave')].concat(history).map(t => JSON.parse(t).session);
        return want.every(n => sessions.includes(n));
      }, names);
    }
    // The tab whose edit is not the stored one says it is kept aside.
    const storedName = JSON.parse(await stored(a)).session;
    assert.ok(names.includes(storedName), 'round ' + round + ': ' + storedName);
    const aside = tabs[storedName === names[0] ? 1 : 0];
    await aside.waitForFunction(text => [...document.querySelectorAll('#toast-container .toast')].some(t => t.textContent.includes(text)), keptAside);
  }
  assert.deepEqual([a.errors, b.errors], [[], []]);
});

test('a save kept among the earlier versions for the other tab is put back when a list of versions written from an older copy leaves it out', async () => {
  const a = await openPage({ clock: T0, storage: { quorvel_autosave: session() } });
  const b = await a.context().newPage();
  await b.goto(a.url());
  await b.waitForFunction(() => window._initApp && window._initApp.done === true);
  const holds = name => (localStorage.getItem('quorvel_history') || '').includes(name);
  // A saves; B, saving next, keeps A's save among the earlier versions and writes over it.
  await a.evaluate(() => { setSessionName('Mine in A'); autosaveNow(); });
  await b.waitForFunction(() => JSON.parse(localStorage.getItem('quorvel_autosave')).session === 'Mine in A');
  await b.evaluate(() => { setSessionName('Written in B'); autosaveNow(); });
  await a.waitForFunction(holds, 'Mine in A');
  // A writes the versions from a copy that had not seen B's (one version of its own in it): B puts
  // A's save back.
  await a.evaluate(() => {
    const [h] = JSON.parse(localStorage.getItem('quorvel_history'));
    localStorage.setItem('quorvel_history', JSON.stringify([Object.assign({}, h, { name: 'Kept by A', why: 'load', data: h.data.replace('Mine in A', 'Kept by A') })]));
  });
  await a.waitForFunction(holds, 'Mine in A');
  assert.deepEqual(await b.evaluate(() => JSON.parse(localStorage.getItem('quorvel_history')).map(h => [JSON.parse(h.data).session, h.why])),
    [['Mine in A', 'tab'], ['Kept by A', 'load']]);
  // A list cut to make room (the one before less its oldest versions) stays as it was cut. B's
  // answer to a storage event has run once a listener added after its own hears that event.
  await b.evaluate(() => { window.__heard = []; window.addEventListener('storage', e => { if (e.key === 'quorvel_history') window.__heard.push(e.newValue); }); });
  await a.evaluate(() => localStorage.setItem('quorvel_history', '[]'));
  await b.waitForFunction(() => window.__heard.includes('[]'));
  assert.equal(await b.evaluate(() => localStorage.getItem('quorvel_history')), '[]');
  assert.deepEqual([a.errors, b.errors], [[], []]);
});

test('a save the other tab wrote over knowingly is kept by its own tab when the versions do not hold it', async () => {
  const page = await watchedPage(session());
  const got = await page.evaluate(() => {
    setSessionName('Mine');
    autosaveNow();
    const own = localStorage.getItem('quorvel_autosave');
    // The other tab's write names this one as the write it replaced, but the list of versions it
    // wrote first was lost to a write from an older copy.
    const theirs = JSON.stringify(Object.assign(JSON.parse(own), { session: 'Theirs', _write: 'other.1', _over: JSON.parse(own)._write }));
    localStorage.setItem('quorvel_autosave', theirs);
    localStorage.setItem('quorvel_history', '[]');
    window.dispatchEvent(new StorageEvent('storage', { key: 'quorvel_autosave', oldValue: own, newValue: theirs, storageArea: localStorage }));
    return JSON.parse(localStorage.getItem('quorvel_history')).map(h => [JSON.parse(h.data).session, h.why]);
  });
  assert.deepEqual(got, [['Mine', 'over']]);
  assert.deepEqual(page.errors, []);
});
