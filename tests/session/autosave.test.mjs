// The autosave in Node: what it writes to the storage and when, by the clock the test steps;
// what it gives up when the storage fills (the earlier versions, oldest first, before the
// session) and what the user is told. The storage and the clock are stand-ins (stand-ins.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clock, freshSession, screen, storage } from './session.mjs';
import { autosaveNow, autosaveWorking, cancelAutosave, flushAutosave, autosave, sessionNotKept } from '../../page/js/01-session/autosave.js';
import { commitEdit } from '../../page/js/01-session/commit.js';
import { changeMics, editMicEdit } from '../../page/js/01-session/edits.js';
import { mics, setViewOnly } from '../../page/js/01-session/state.js';

const stored = () => storage.read('quorvel_autosave');
const nudge = x => commitEdit(editMicEdit(mics[0].id, m => { m.x = x; }));

test('a burst of edits writes once, 800 ms after the last one', () => {
  freshSession();
  let writes = 0;
  const set = storage.set;
  storage.set = function (k, v) { if (k === 'quorvel_autosave') writes++; return set.call(this, k, v); };
  try {
    for (let i = 0; i < 10; i++) {
      nudge(i);
      clock.runFor(100);
    }
    assert.equal(writes, 0);
    clock.runFor(700);
    assert.equal(writes, 1);
    assert.equal(stored().mics[0].x, 9);
  } finally {
    storage.set = set;
  }
});

test('a pending write: flushed at once, or dropped; a shared plot on view writes nothing', () => {
  freshSession();
  flushAutosave();
  assert.equal(stored(), null, 'nothing pending, nothing written');
  nudge(1);
  flushAutosave();
  assert.equal(stored().mics[0].x, 1, 'flushed');
  assert.equal(clock.pending, 0, 'and no longer pending');
  nudge(2);
  cancelAutosave();
  clock.runFor(800);
  assert.equal(stored().mics[0].x, 1, 'dropped');
  setViewOnly(true);
  try {
    nudge(3);
    assert.equal(clock.pending, 0);
    autosaveNow();
    assert.equal(stored().mics[0].x, 1, 'a shared plot is not saved over the device\'s session');
  } finally {
    setViewOnly(false);
  }
});

test('a full storage: earlier versions go first, oldest first; then the session stays as stored and the user is told until a write works', t => {
  // The time stands still: an earlier version is also kept every ten minutes.
  t.mock.timers.enable({ apis: ['Date'], now: Date.parse('2026-06-01T12:00:00Z') });
  freshSession();
  autosaveNow();
  autosaveNow();   // the version kept of the first write is the one of these ten minutes
  const size = JSON.stringify(stored()).length;
  // Three earlier versions, each about as large as the session, the newest first.
  const version = name => ({ t: 1, at: Date.now(), name, n: 9, why: '', data: JSON.stringify(Object.assign(stored(), { session: name })) });
  storage.set('quorvel_history', JSON.stringify([version('Newest'), version('Middle'), version('Oldest')]));
  const names = () => storage.read('quorvel_history').map(h => h.name);
  // Room for the session and two of them: the oldest goes, and the user is told.
  storage.limit = 3.5 * size;
  nudge(1);
  clock.runFor(800);
  assert.equal(stored().mics[0].x, 1);
  assert.deepEqual(names(), ['Newest', 'Middle']);
  assert.match(screen.notices.at(-1), /^Storage was full, so the oldest earlier version was removed to keep autosaving this session/);
  // A session that grows past the room the storage has even without them: what was stored stays,
  // versions and all, and the notice says so at each write that fails.
  screen.clear();
  const added = Array.from({ length: Math.ceil(3.5 * size / 2000) }, (_, i) => ({ id: 'big' + i, x: 0, z: 5, notes: 'n'.repeat(2000) }));
  commitEdit(changeMics('add', mics.concat(added)));
  clock.runFor(800);
  nudge(3);
  clock.runFor(800);
  assert.equal(stored().mics[0].x, 1);
  assert.deepEqual(names(), ['Newest', 'Middle']);
  assert.equal(screen.notices.filter(n => /^Storage is full: This session \(\d+ mics, 89 players\) is not saved on this device/.test(n)).length, 2);
  assert.equal(autosaveWorking(), false);
  // A write that works says so.
  storage.limit = Infinity;
  screen.clear();
  nudge(4);
  clock.runFor(800);
  assert.equal(stored().mics[0].x, 4);
  assert.deepEqual(screen.notices, ['Autosave works again: this session is saved on this device.']);
  assert.equal(autosaveWorking(), true);
});

test('a session local storage cannot hold even alone goes where there is room, its earlier versions kept; a refusal there is told', async t => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.parse('2026-06-01T12:00:00Z') });
  freshSession();
  autosaveNow();
  const size = JSON.stringify(stored()).length;
  storage.set('quorvel_history', JSON.stringify([{ t: 1, at: Date.now(), name: 'Earlier', n: 9, why: '', data: JSON.stringify(stored()) }]));
  // The browser's database as the storage hands it on: the copy sent answers reads, and each
  // write's answer (null: kept, '': full) lands after the write returns.
  const sent = [];
  let answer = null, landing = null, held = null;
  const get = storage.get;
  Object.assign(storage, {
    get(k) { return k === 'quorvel_autosave' && held !== null ? held : get.call(this, k); },
    keepElsewhere(k, v) { sent.push([k, JSON.parse(v).mics.length]); held = v; landing = Promise.resolve(answer); return true; },
    kept() { const p = landing; landing = null; return p; },
  });
  t.after(() => { delete storage.keepElsewhere; delete storage.kept; storage.get = get; storage.limit = Infinity; });
  storage.limit = 2.5 * size;
  const added = Array.from({ length: Math.ceil(3 * size / 2000) }, (_, i) => ({ id: 'big' + i, x: 0, z: 5, notes: 'n'.repeat(2000) }));
  commitEdit(changeMics('add', mics.concat(added)));
  screen.clear();
  clock.runFor(800);
  assert.deepEqual(sent, [['quorvel_autosave', mics.length]]);
  assert.equal(storage.read('quorvel_history').length, 1, 'the earlier version is put back');
  assert.match(sessionNotKept(), /is still being saved on this device/);
  await new Promise(setImmediate);
  assert.deepEqual([sessionNotKept(), screen.notices], ['', []]);
  // Refused there too: told, and named.
  answer = '';
  nudge(2);
  clock.runFor(800);
  await new Promise(setImmediate);
  assert.match(sessionNotKept(), /is not saved on this device \(storage is full\)/);
  assert.equal(screen.notices.filter(n => n.startsWith('Storage is full: ')).length, 1);
  // Kept there again: said so.
  answer = null;
  screen.clear();
  nudge(3);
  clock.runFor(800);
  await new Promise(setImmediate);
  assert.deepEqual([sessionNotKept(), screen.notices], ['', ['Autosave works again: this session is saved on this device.']]);
});

test('a storage that does not last is told once, and the session is kept in it for the page', () => {
  freshSession();
  storage.persistent = false;
  autosave();
  clock.runFor(800);
  nudge(5);
  clock.runFor(800);
  assert.equal(stored().mics[0].x, 5);
  assert.equal(autosaveWorking(), false);
  assert.deepEqual(screen.notices, ['This browser is not letting Quorvel store anything — your work lasts only until this page closes. Use ⬇ Save to keep it.']);
});
