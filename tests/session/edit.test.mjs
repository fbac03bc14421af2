// The edit path in Node: every kind of edit changes the records, records the entry that takes it
// back, tells the screen once and is saved once the clock has run the autosave's wait; its undo
// and redo go the same way. No browser: the storage, the clock and the screen are stand-ins.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { clock, freshSession, screen, storage } from './session.mjs';
import { applyEdit, commitEdit, redo, undo } from '../../page/js/01-session/commit.js';
import { addMicEdit, changeDelay, changeLayout, changeName, changeStage, changeVenue, deleteEdit, editMicEdit, moveItems } from '../../page/js/01-session/edits.js';
import { INSTRUMENTS } from '../../page/js/01-session/sections.js';
import { DELAY, PANELS, SESSION_NAME, STAGE, VENUE, mics } from '../../page/js/01-session/state.js';
import { undoStack } from '../../page/js/01-session/undo.js';
import { sanitizeMic } from '../../page/js/model/records.js';

const stored = () => storage.read('quorvel_autosave');

test('each module of the session folder loads in Node, where no page, storage or timer of the browser\'s is defined', async () => {
  for (const name of ['window', 'document', 'localStorage', 'sessionStorage', 'requestAnimationFrame', 'IntersectionObserver']) {
    assert.equal(typeof globalThis[name], 'undefined', name + ' is not defined here');
  }
  const dir = new URL('../../page/js/01-session/', import.meta.url);
  const files = fs.readdirSync(dir).filter(f => f.endsWith('.js')).sort();
  assert.ok(files.length > 5, 'the session folder holds its modules');
  for (const f of files) assert.ok(Object.keys(await import(new URL(f, dir))).length > 0, f + ' exports its names');
});

test('each kind of edit is recorded, shown once and saved, and so are its undo and redo', () => {
  const rows = [
    // [edit, what the live records say, what the stored record says]
    ['adding a microphone', () => commitEdit(addMicEdit(sanitizeMic({ id: 'n1', name: 'Spot', ch: 12 }))), () => mics.length, r => r.mics.length],
    ['deleting two', () => commitEdit(deleteEdit({ mics: ['s1', 's2'] })), () => mics.length, r => r.mics.length],
    ['editing one', () => commitEdit(editMicEdit('s3', m => { m.name = 'Tree R'; })), () => mics[2].name, r => r.mics[2].name],
    ['deleting a chair', () => commitEdit(deleteEdit({ chairs: [INSTRUMENTS[0].id] })), () => INSTRUMENTS.length, r => r.instruments.length],
    ['adding a gobo', () => commitEdit(changeLayout('add gobo', { panels: [{ x: 1, z: 1, w: 4, d: 0.5, a: 0, h: 6.5, label: '' }] })), () => PANELS.length, r => r.panels.length],
    ['the room', () => commitEdit(changeVenue('studio')), () => VENUE, r => r.venue],
    ['the stage', () => commitEdit(changeStage({ w: 80, d: 50 })), () => STAGE.w, r => (r.stage ? r.stage.w : 66)],   // a record leaves the 66 × 46 ft stage out
    ['the delay temperature', () => commitEdit(changeDelay({ tempC: 25 })), () => DELAY.tempC, r => r.delay.tempC],
    ['the name', () => commitEdit(changeName('Gala')), () => SESSION_NAME, r => r.session ?? r.name],
    ['a nudge', () => moveItems([{ kind: 'mic', id: 's4', x: -20, z: 8 }]), () => mics[3].x, r => r.mics[3].x],
    ['picking a spot\'s players', () => commitEdit(editMicEdit('s3', m => { m.players = [INSTRUMENTS[0].id, INSTRUMENTS[1].id]; })),
      () => mics[2].players, r => r.mics[2].players],
    ['an edit given as its entry', () => applyEdit({ type: 'move', kind: 'mic', id: 's5', x: 21, z: 8 }), () => mics[4].x, r => r.mics[4].x],
  ];
  for (const [label, edit, live, inStore] of rows) {
    freshSession();
    const before = live();
    edit();
    const after = live();
    assert.notDeepEqual(after, before, label + ': the records change');
    assert.equal(undoStack.length, 1, label + ': one entry recorded');
    assert.equal(screen.of('session').length, 1, label + ': the screen told once');
    const [history] = screen.of('history').at(-1);
    assert.deepEqual([typeof history.undo.what, history.undo.steps, history.redo], ['string', 1, null], label + ': the history shown');
    assert.equal(stored(), null, label + ': nothing written before the wait');
    clock.runFor(799);
    assert.equal(stored(), null, label + ': nor just before it ends');
    clock.runFor(1);
    assert.deepEqual(inStore(stored()), after, label + ': saved');

    screen.clear();
    undo();
    assert.deepEqual([live(), undoStack.length], [before, 0], label + ': undone');
    assert.equal(screen.of('session').length, 1, label + ': the undo shown once');
    assert.deepEqual(screen.of('history').at(-1)[0].undo, null, label + ': nothing left to undo');
    clock.runFor(800);
    assert.deepEqual(inStore(stored()), before, label + ': the undo saved');

    redo();
    clock.runFor(800);
    assert.deepEqual([live(), inStore(stored())], [after, after], label + ': redone and saved');
  }
});

test('an edit that changes nothing records and saves nothing', () => {
  freshSession();
  commitEdit(changeVenue('hall'));
  commitEdit(editMicEdit('s1', () => {}));
  commitEdit(deleteEdit({ mics: ['gone'] }));
  assert.equal(undoStack.length, 0);
  assert.deepEqual(screen.of('history'), [], 'the history as it was');
});
