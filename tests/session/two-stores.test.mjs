// Session stores as a script outside the page makes them: two side by side, each with its own
// storage, clock and screen, the browser's names made to throw (two-stores.mjs, run in a process
// of its own); and an edit that lands whole or not at all, whichever part of it fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { createSessionStore } from '../../page/js/01-session/session-store.js';
import { mics, setMics, stateSlot } from '../../page/js/01-session/state.js';
import { INST_SECTIONS, INSTRUMENTS, seatingSlot } from '../../page/js/01-session/sections.js';
import { commitEdit } from '../../page/js/01-session/commit.js';
import { undoStack } from '../../page/js/01-session/undo.js';

const mic = (id, ch) => ({ id, ch, name: 'Mic ' + ch, model: 'Schoeps MK4', stand: 'Tall stand', preamp: '', gain: 40, height: 10, x: ch, z: 5, color: '#5599dd', notes: '' });

test('two stores side by side keep their own sessions, histories, units and saves, and reach nothing of the browser', () => {
  const script = fileURLToPath(new URL('./two-stores.mjs', import.meta.url));
  const out = JSON.parse(execFileSync(process.execPath, [script], { encoding: 'utf8' }));
  assert.deepEqual(out.a, { mics: [['a0', 7, 8], ['b0', 3, 5], ['c0', -3, 5]], history: { undo: 4, redo: 1 }, name: '', units: 'ft' });
  assert.deepEqual(out.b, { mics: [['a1', 0, 5], ['b1', 3, 5], ['c1', -3, 5]], history: { undo: 3, redo: 1 }, name: '', units: 'm' });
  assert.deepEqual(out.storedA, { mics: ['a0', 'b0', 'c0'], name: '' });
  assert.deepEqual(out.storedB, { mics: ['a1', 'b1', 'c1'], name: '' });
  // A write that fails for another reason than a full storage is a fault, told once; the
  // earlier versions are not cleared for it, and the plan stays.
  assert.deepEqual(out.fault.notices.filter(n => /went wrong/.test(n)),
    ['Something went wrong saving the session on this device; your plan is kept (a bug in the write)']);
  assert.ok(out.fault.versions.includes('kept'));
  assert.equal(out.fault.mics, 4);
});

// A store whose screen and clock fail on demand.
function failingStore() {
  const fail = { screen: null, clock: false };
  const told = [];
  const store = createSessionStore({
    clock: { later: () => { if (fail.clock) throw new Error('no timer'); return 1; }, cancel() {} },
    screen: name => { if (name === fail.screen) throw new Error('the list would not draw'); },
    report: (what, e) => told.push(what + ': ' + e.message),
  });
  return { store, fail, told };
}

test('an edit lands whole or not at all, and each fault is reported with what was being done', () => {
  const cases = [
    // [what fails, the edit, mics after, undo steps after, what is told]
    ['the redraw', f => { f.screen = 'session'; }, 1, 1, ['showing your change: the list would not draw']],
    ['the autosave timer', f => { f.clock = true; }, 1, 1, ['saving your change on this device: no timer']],
    ['the edit itself, half-way', null, 0, 0, ['making your change: half-way']],
  ];
  for (const [what, arrange, nMics, steps, told] of cases) {
    const t = failingStore();
    if (arrange) arrange(t.fail);
    if (arrange) t.store.addMic(mic('m1', 1));
    else t.store.change(() => { setMics([mic('x', 9)]); throw new Error('half-way'); });
    assert.equal(t.store.mics.length, nMics, what);
    assert.equal(t.store.history.undo, steps, what);
    assert.deepEqual(t.told, told, what);
  }
});

test('an undo that throws half-way leaves the session and both stacks as they were', () => {
  const t = failingStore();
  t.store.addMic(mic('m1', 1));
  t.store.addMic(mic('m2', 2));
  // An entry whose applier fails after the first of its steps (its moves read once when it is
  // recorded, then unreadable): the microphone its first step removes is put back.
  let reads = 0;
  const unreadable = { type: 'move-group', get moves() { if (++reads > 1) throw new Error('an entry that cannot be read'); return []; } };
  t.store.run(() => commitEdit({ type: 'group', entries: [unreadable, { type: 'add-mic', mic: mic('m2', 2) }] }));
  const session = () => Object.assign(t.store.record(), { _savedAt: 0 });
  const before = session();
  t.store.undo();
  assert.deepEqual(session(), before);
  assert.deepEqual(t.store.history, { undo: 3, redo: 0 });
  assert.equal(t.told.length, 1);
  assert.match(t.told[0], /^undoing your change: /);
  // The fault does not stop the next step.
  t.store.run(() => undoStack.pop());
  t.store.undo();
  assert.deepEqual(t.store.mics.map(m => m.id), ['m1']);
});

test('the session in place is frozen through: a write through an alias or a helper\'s argument throws', () => {
  const t = failingStore();
  t.store.addMic(mic('m1', 1));
  t.store.run(() => {
    const held = Object.assign({}, stateSlot.take(), seatingSlot.take());
    // The selection is the screen's, not the session's.
    for (const k of ['multiMicIds', 'multiInstIds', 'selectedPanel', 'micsLoadedSnapshot', 'instrumentsSnapshot']) delete held[k];
    const thawed = [];
    const walk = (v, path) => {
      if (v === null || typeof v !== 'object') return;
      if (!Object.isFrozen(v)) thawed.push(path);
      for (const k of Object.keys(v)) walk(v[k], path + '.' + k);
    };
    for (const k of Object.keys(held)) walk(held[k], k);
    assert.deepEqual(thawed, []);
    const all = mics;
    const helper = list => list.push(mic('m2', 2));
    assert.throws(() => all.push(mic('m2', 2)), TypeError);
    assert.throws(() => helper(INSTRUMENTS), TypeError);
    assert.throws(() => { INSTRUMENTS[0].x = 3; }, TypeError);
    assert.throws(() => { INST_SECTIONS.strings = {}; }, TypeError);
  });
  assert.equal(t.store.mics.length, 1);
});
