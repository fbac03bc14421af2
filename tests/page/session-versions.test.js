// Earlier versions: the periodic rule, snapshots before a replace, the size limits and restoring.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, putSession } = require('./harness');

const { openPage, filePage } = setup();
const T0 = Date.parse('2026-06-01T12:00:00Z');
const rec = (name, n, extra) => JSON.stringify(Object.assign({
  session: name, mics: Array.from({ length: n }, (_, i) => ({ id: 'm' + i, name: 'M' + i })), venue: 'hall', panels: [],
  _savedAt: T0 - 3600000, _v: 4,
}, extra));
const history = page => page.evaluate(() => storedVersions());
// The file's one page at its start; its clock, paused at T0 at the load, goes on from test to test.
const onePage = () => filePage({ clock: T0 });

test('while the user works, one version is kept every ten minutes', async () => {
  const page = await openPage({ clock: T0 });
  await page.clock.runFor(800);                       // first write: nothing stored before, nothing to keep
  assert.equal((await history(page)).length, 0);
  await page.evaluate(() => { commitEdit(editMicEdit(mics[0].id, m => { m.x = 100; })); });
  await page.clock.runFor(800);                       // keeps the first write's session, starts the ten minutes
  assert.equal((await history(page)).length, 1);
  for (let minute = 1; minute <= 11; minute++) {
    await page.evaluate(m => { commitEdit(editMicEdit(mics[0].id, r => { r.x = m; })); }, minute);
    await page.clock.runFor(60000);
  }
  const list = await history(page);
  assert.equal(list.length, 2);
  assert.equal(list[0].why, '');
  // The new version holds the session as it was at the write before the ten-minute mark.
  assert.equal(JSON.parse(list[0].data).mics[0].x, 10);
});

test('snapshots: duplicates, the twelve-version limit and content rules', async () => {
  const page = await onePage();
  const out = await page.evaluate(([a, b, empty]) => {
    const r = [];
    r.push(_historySnapshot('load', a));
    r.push(_historySnapshot('load', a.replace(/"_savedAt":\d+/, '"_savedAt":5')));   // same but for its save time
    r.push(_historySnapshot('load', empty));
    r.push(_historySnapshot('load', 'not json'));
    for (let i = 0; i < 12; i++) r.push(_historySnapshot('', b.replace('"Second"', '"V' + i + '"')));
    return { r, names: storedVersions().map(h => h.name) };
  }, [rec('First', 2), rec('Second', 1), rec('', 0, { instruments: [] })]);
  assert.deepEqual(out.r.slice(0, 4), [true, false, false, false]);
  assert.equal(out.names.length, 12);
  assert.equal(out.names[0], 'V11');
  assert.ok(!out.names.includes('First'), 'the thirteenth version pushes out the oldest');
});

test('a full storage drops the oldest versions and never loses the stored list as a whole', async () => {
  const page = await openPage({ clock: T0, init: () => {
    const set = Storage.prototype.setItem;
    window.__limit = Infinity;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'quorvel_history' && String(v).length > window.__limit) throw new DOMException('full', 'QuotaExceededError');
      return set.call(this, k, v);
    };
  } });
  const out = await page.evaluate(([a]) => {
    for (let i = 0; i < 4; i++) _historySnapshot('', a.replace('"A"', '"V' + i + '"'));
    const before = localStorage.getItem('quorvel_history');
    window.__limit = before.length;                  // room for about four versions
    const fit = _historySnapshot('', a.replace('"A"', '"V4"'));
    const after = storedVersions().map(h => h.name);
    window.__limit = 10;                             // not even one fits
    const none = _historySnapshot('', a.replace('"A"', '"V5"'));
    return { fit, after, none, kept: localStorage.getItem('quorvel_history') !== null, names: storedVersions().map(h => h.name) };
  }, [rec('A', 3)]);
  assert.equal(out.fit, true);
  assert.equal(out.after[0], 'V4');
  assert.ok(!out.after.includes('V0'), 'oldest dropped first');
  assert.equal(out.none, false);
  assert.ok(out.kept, 'the list stays');
  assert.deepEqual(out.names, out.after);
});

test('the list dialog shows names, times, counts and reasons, escaped', async () => {
  const page = await onePage();
  const html = await page.evaluate(([a, b]) => {
    _historySnapshot('load', a);
    _historySnapshot('restore', b);
    openHistory();
    return { items: [...document.querySelectorAll('#historyList .history-item')].map(e => e.textContent),
      label: document.querySelector('#historyList button').getAttribute('aria-label'),
      open: document.getElementById('historyModal').classList.contains('active') };
  }, [rec('<b>One</b>', 1, { _savedAt: T0 - 86400000 }), rec('', 3, { _savedAt: undefined })]);
  assert.ok(html.open);
  assert.match(html.items[0], /^Untitled SessionToday .* · 3 mics · before a restore/);
  assert.match(html.items[1], /^<b>One<\/b>Yesterday .* · 1 mic · before opening a file/);
  assert.match(html.label, /^Restore Untitled Session from Today /);
  await page.keyboard.press('Tab');
  await page.evaluate(() => closeHistory());
  assert.equal(await page.evaluate(() => document.getElementById('historyModal').classList.contains('active')), false);
});

test('an empty list and a version that cannot be read', async () => {
  const page = await onePage();
  await page.evaluate(h => { localStorage.setItem('quorvel_history', h); restoreHistory(0); }, JSON.stringify([{ t: 1, at: 1, name: 'Bad', n: 1, why: '', data: '{broken' }]));
  assert.deepEqual((await toasts(page)).map(t => t.text), ['That version could not be read.']);
  await page.evaluate(() => { localStorage.removeItem('quorvel_history'); openHistory(); });
  assert.equal(await page.textContent('#historyList'), 'No earlier versions yet. They appear here as you work.');
});

test('restoring a version keeps the current session, and Undo in the toast goes back to it', async () => {
  const page = await onePage();
  await page.clock.runFor(800);
  const version = rec('Older take', 2, { venue: 'studio', instruments: [{ id: 'x1', label: 'Vc', x: 1, z: 5 }], _v: 4 });
  await page.evaluate(v => { renameSession('Current'); _historySnapshot('load', v); }, version);
  await page.evaluate(() => { undoStack.length = 0; pushUndo({ type: 'venue', before: 'hall', after: 'hall' }); restoreHistory(0); });
  let state = await page.evaluate(() => ({ name: document.getElementById('sessionName').value, n: mics.length, venue: VENUE,
    chairs: INSTRUMENTS.length, undo: undoStack.length, saved: JSON.parse(localStorage.getItem('quorvel_autosave')).session }));
  // The restored version starts a history of its own: the step made on the session it replaced is gone.
  assert.deepEqual(state, { name: 'Older take', n: 2, venue: 'studio', chairs: 1, undo: 0, saved: 'Older take' });
  const t = await toasts(page);
  assert.match(t[0].text, /^Restored Older take from .* · 2 mics$/);
  const list = await history(page);
  assert.deepEqual(list.map(h => [h.name, h.why]), [['Current', 'restore'], ['Older take', 'load']]);
  await page.click('#toast-container .toast button');
  state = await page.evaluate(() => ({ name: document.getElementById('sessionName').value, n: mics.length, venue: VENUE, chairs: INSTRUMENTS.length }));
  assert.deepEqual(state, { name: 'Current', n: 9, venue: 'hall', chairs: 89 });
  assert.ok((await toasts(page)).some(x => x.text === 'Back to where you were'));
});

test('a version written by an older build keeps the current seating', async () => {
  const page = await onePage();
  await page.evaluate(v => { _historySnapshot('', v); restoreHistory(0); }, rec('Old', 1, { _v: undefined, instruments: [{ id: 'q' }] }));
  assert.deepEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.length]), [1, 89]);
});

test('opening a plot with no microphones stores no version before it is replaced', async () => {
  // The clock stands still: no autosave writes a version of its own in between.
  const page = await onePage();
  const snapshot = () => page.evaluate(() => { snapshotBeforeReplace('load'); return [storedVersions().length, (storedVersions()[0] || {}).why]; });
  await putSession(page, { mics: [] }, { keep: true });
  const out = [(await snapshot())[0]];
  await putSession(page, { mics: [{ name: 'One' }] }, { keep: true });
  out.push(...await snapshot());
  assert.deepEqual(out, [0, 1, 'load']);
});

test('dates read Today, Yesterday, or month and day with the year only when it differs', async () => {
  const page = await onePage();
  const out = await page.evaluate(t0 => [_fmtWhen(t0 - 60000), _fmtWhen(t0 - 86400000), _fmtWhen(t0 - 10 * 86400000), _fmtWhen(t0 - 400 * 86400000)], T0);
  assert.match(out[0], /^Today /);
  assert.match(out[1], /^Yesterday /);
  assert.doesNotMatch(out[2], /2026|Today|Yesterday/);
  assert.match(out[3], /2025/);
});
