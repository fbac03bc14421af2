// Undo and redo in Node: the stack and its limit, every kind of entry applied both ways, the
// notices of a step and what the toolbar is told. The sample's microphones over the default
// seating at each test's start.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { freshSession, screen } from './session.mjs';
import { commitEdit, redo, undo, undoAction } from '../../page/js/01-session/commit.js';
import { placeItems, addMicEdit, changeLayout, changeMics, changeVenue, deleteEdit, editMicEdit, endMoveGesture, moveItems } from '../../page/js/01-session/edits.js';
import { INSTRUMENTS } from '../../page/js/01-session/sections.js';
import { mics, PANELS, _putVenue, selectedId, setSelection, VENUE } from '../../page/js/01-session/state.js';
import { _undoDesc, pushUndo, redoStack, undoStack } from '../../page/js/01-session/undo.js';
import { sanitizeMic } from '../../page/js/model/records.js';

beforeEach(() => freshSession());

test('the undo stack keeps fifty entries, a new edit clears redo, and the toolbar is told each change', () => {
  for (let i = 0; i < 51; i++) commitEdit({ type: 'move', kind: 'mic', id: 's1', x: i, z: i });
  assert.equal(undoStack.length, 50);
  assert.equal(undoStack[0].x, 1, 'the oldest went');
  assert.deepEqual(screen.of('history').at(-1), [{ undo: { what: 'move mic', steps: 50 }, redo: null }]);
  undo();
  assert.equal(redoStack.length, 1);
  assert.deepEqual(screen.of('history').at(-1), [{ undo: { what: 'move mic', steps: 49 }, redo: { what: 'move mic', steps: 1 } }]);
  commitEdit({ type: 'venue', before: 'hall', after: 'hall' });
  assert.deepEqual([undoStack.length, redoStack.length, undoStack[0].kind], [50, 0, 'mic']);
  assert.deepEqual(screen.of('history').at(-1), [{ undo: { what: 'room change', steps: 50 }, redo: null }]);
});

test('moves and group moves go back and forth; missing items are skipped', () => {
  // The records are looked up again after each step: a move puts a moved copy in place.
  const m = () => mics.find(x => x.id === 's1'), p = () => INSTRUMENTS.find(x => x.id === 'v1a');
  const from = { kind: 'mic', id: 's1', x: m().x, z: m().z };            // a drag from its start...
  placeItems([{ kind: 'mic', id: 's1', x: 5, z: 6 }]);                 // ...to here
  endMoveGesture(from);
  undo();
  assert.deepEqual([m().x, m().z], [-3.5, 9]);
  redo();
  assert.deepEqual([m().x, m().z], [5, 6]);
  pushUndo({ type: 'move-group', moves: [{ kind: 'mic', id: 's1', x: 0, z: 0 }, { kind: 'inst', id: 'v1a', x: 1, z: 1 }, { kind: 'mic', id: 'gone', x: 9, z: 9 }] });
  undo();
  assert.deepEqual([m().x, m().z, p().x, p().z], [0, 0, 1, 1]);
  assert.equal(redoStack.at(-1).moves.length, 2);
  pushUndo({ type: 'move', kind: 'mic', id: 'gone', x: 1, z: 1 });
  undo();
  assert.equal(redoStack.length, 0);
});

test('deleting and adding microphones and players', () => {
  commitEdit(addMicEdit(sanitizeMic({ id: 'late', ch: 99 })));
  commitEdit(deleteEdit({ mics: [mics[4].id] }));   // delete "Out R" (channel 5)...
  undo();                                             // ...comes back by channel order, not at its old place
  assert.equal(mics.map(x => x.id).join(), 's1,s2,s3,s4,s5,s6,s7,s8,s9,late');
  redo();
  assert.equal(mics.some(x => x.id === 's5'), false);
  commitEdit(addMicEdit(sanitizeMic({ id: 'new1', name: 'Spot', ch: 3 })));
  setSelection({ mic: 'new1' });
  undo();
  assert.deepEqual([mics.some(x => x.id === 'new1'), selectedId], [false, null]);
  redo();
  assert.deepEqual([mics.findIndex(x => x.id === 'new1'), selectedId], [3, null]);
  const p = INSTRUMENTS[3];
  commitEdit(deleteEdit({ chairs: [p.id] }));
  undo();
  assert.equal(INSTRUMENTS.findIndex(x => x.id === p.id), 3);
  // An entry whose place is past the seating's end, as no edit writes it: the chair goes last.
  const far = deleteEdit({ chairs: [p.id] });
  far.index = 500;
  commitEdit(far);
  undo();
  assert.equal(INSTRUMENTS.findIndex(x => x.id === p.id), INSTRUMENTS.length - 1);
});

test('a deleted group comes back whole, named by its description and its notices', () => {
  commitEdit(deleteEdit({ mics: [mics[0].id, mics[1].id], chairs: [INSTRUMENTS[5].id, INSTRUMENTS[2].id] }));
  assert.equal(_undoDesc(undoStack.at(-1)), 'delete-group');
  undo();
  assert.deepEqual([mics.length, INSTRUMENTS[2].id, INSTRUMENTS[5].id], [9, 'v1c', 'v1f']);
  redo();
  assert.deepEqual([mics.length, INSTRUMENTS.length], [7, 87]);
  assert.deepEqual(screen.notices.slice(-2), ['Undo: restored 4 items', 'Redo: deleted 4 items']);
});

test('whole-list entries install copies, so one entry can be applied again and again', () => {
  commitEdit(changeMics('clear all mics', []));
  undo();
  // A write into what undo put in place must not reach the entry: the records are frozen.
  assert.throws(() => { mics[0].name = 'changed'; }, TypeError);
  redo(); undo();
  assert.deepEqual([mics[0].name, mics.length], ['Main L', 9]);
  commitEdit(changeLayout('add gobo', { chairs: [], panels: [{ x: 1, z: 1, w: 4, d: 0.5, a: 0, h: 6.5, label: '' }] }));
  undo();
  assert.deepEqual([INSTRUMENTS.length, PANELS.length], [89, 0]);
  redo();
  assert.deepEqual([INSTRUMENTS.length, PANELS.length], [0, 1]);
});

test('edits of a microphone, the room, and sketch imports', () => {
  commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Renamed'; }));
  undo();
  assert.equal(mics[0].name, 'Main L');
  redo();
  assert.equal(mics[0].name, 'Renamed');
  const choose = v => commitEdit(changeVenue(v));
  choose('Studio');
  assert.equal(VENUE, 'hall', 'anything but "studio" is a hall');
  choose('studio');
  assert.equal(VENUE, 'studio');
  const n = undoStack.length;
  choose('studio');
  assert.equal(undoStack.length, n, 'the same room records nothing');
  _putVenue('hall');
  assert.equal(undoStack.length, n, "the state's own setter records nothing");
  choose('studio');
  undo();
  assert.equal(VENUE, 'hall');
  pushUndo({ type: 'sketch-import', micsBefore: [], micsAfter: [], instBefore: [], instAfter: [], touchedMics: true, touchedInst: false });
  undo();
  assert.deepEqual([mics.length, INSTRUMENTS.length], [0, 89]);
  pushUndo({ type: 'no-such-kind' });
  undo();
  assert.ok(screen.notices.includes('Undo: room back to concert hall'), screen.notices.join('|'));
  assert.ok(screen.notices.includes('Undo: sketch import reverted'), screen.notices.join('|'));
});

test('descriptions of every entry kind', () => {
  const rows = [
    [{ type: 'delete-mic', mic: { name: 'Main L' } }, 'delete Main L'], [{ type: 'delete-mic', mic: {} }, 'delete mic'],
    [{ type: 'delete-inst', inst: { label: 'Vc' } }, 'delete Vc'], [{ type: 'move-group', moves: [1, 2, 3] }, 'move 3 items'],
    [{ type: 'add-mic', mic: { name: 'Spot' } }, 'add Spot'], [{ type: 'edit-mic', after: { name: 'New' } }, 'edit New'],
    [{ type: 'layout-set' }, 'seating template'], [{ type: 'mics-set' }, 'mic template'], [{ type: 'venue' }, 'room change'],
    [{ type: 'sketch-import' }, 'sketch import'], [{ type: 'move', kind: 'inst' }, 'move inst'], [{ type: 'move' }, 'move item'],
    [{ type: 'odd', kind: 'gobo' }, 'move gobo'], [{ type: 'delete-group' }, 'delete-group'], [{}, 'change'],
    [{ type: 'layout-set', label: 'turn Vc' }, 'turn Vc'], [null, ''],
  ];
  assert.deepEqual(rows.map(([e]) => _undoDesc(e)), rows.map(([, want]) => want));
});

test('the Undo of a notice reverts only its own entry', () => {
  const entry = commitEdit(deleteEdit({ mics: [mics[0].id] }));
  const action = undoAction(entry);
  moveItems({ kind: 'mic', id: 's2', x: 42, z: mics[0].z });     // a later edit
  action.onClick();
  assert.deepEqual([mics.some(x => x.id === 's1'), mics.find(x => x.id === 's2').x], [false, 42]);
  undo();                                  // the later edit, by the toolbar
  action.onClick();                        // now the deletion is the newest again
  assert.equal(mics.some(x => x.id === 's1'), true);
  action.onClick();                        // already undone: nothing more happens
  assert.equal(redoStack.length, 2);
});
