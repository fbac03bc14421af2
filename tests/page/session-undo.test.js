// Undo and redo of every entry kind, the stack limits, the buttons and the toasts.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, exportedFile, putSession } = require('./harness');

const { filePage } = setup();
let page;
// Every test starts on the file's one page brought back to its start: what one test changes
// never reaches the next.
beforeEach(async () => {
  page = await filePage({ clock: true });
});

// The sample's microphones over the default seating, no gobos, no history and no notices.
const reset = async () => {
  await putSession(page, Object.assign(await page.evaluate(() => ({ mics: sampleMics, instruments: _instrumentsOriginal })), { panels: [] }), { keep: true });
  await page.evaluate(() => { document.getElementById('toast-container').innerHTML = ''; });
};

test('the undo stack keeps fifty entries and a new edit clears redo', async () => {
  await reset();
  const out = await page.evaluate(() => {
    for (let i = 0; i < 51; i++) pushUndo({ type: 'move', kind: 'mic', id: 's1', x: i, z: i });
    const first = undoStack[0].x;
    undo();
    const redoBefore = redoStack.length;
    pushUndo({ type: 'venue', before: 'hall', after: 'hall' });
    return { n: undoStack.length, first, redoBefore, redoAfter: redoStack.length, kind: undoStack[0].kind };
  });
  assert.deepEqual(out, { n: 50, first: 1, redoBefore: 1, redoAfter: 0, kind: 'mic' });
});

test('moves and group moves go back and forth; missing items are skipped', async () => {
  await reset();
  const out = await page.evaluate(() => {
    // The records are looked up again after each step: a move puts a moved copy in place.
    const m = () => mics.find(x => x.id === 's1'), p = () => INSTRUMENTS.find(x => x.id === 'v1a');
    const r = {};
    const from = { kind: 'mic', id: 's1', x: m().x, z: m().z };            // a drag from its start...
    _placeItems([{ kind: 'mic', id: 's1', x: 5, z: 6 }]);                 // ...to here
    endMoveGesture(from);
    undo(); r.afterUndo = [m().x, m().z];
    redo(); r.afterRedo = [m().x, m().z];
    pushUndo({ type: 'move-group', moves: [{ kind: 'mic', id: 's1', x: 0, z: 0 }, { kind: 'inst', id: 'v1a', x: 1, z: 1 }, { kind: 'mic', id: 'gone', x: 9, z: 9 }] });
    undo(); r.group = [m().x, m().z, p().x, p().z]; r.redoMoves = redoStack[redoStack.length - 1].moves.length;
    pushUndo({ type: 'move', kind: 'mic', id: 'gone', x: 1, z: 1 });
    undo(); r.goneRedo = redoStack.length;
    return r;
  });
  assert.deepEqual(out.afterUndo, [-3.5, 9]);
  assert.deepEqual(out.afterRedo, [5, 6]);
  assert.deepEqual(out.group, [0, 0, 1, 1]);
  assert.equal(out.redoMoves, 2);
  assert.equal(out.goneRedo, 0);
});

test('deleting and adding microphones and players', async () => {
  await reset();
  const out = await page.evaluate(() => {
    const r = {};
    _commitEdit(addMicEdit(_sanitizeMic({ id: 'late', ch: 99 })));
    _commitEdit(deleteEdit({ mics: [mics[4].id] }));   // delete "Out R" (channel 5)...
    undo();                                    // ...comes back by channel order, not at its old place
    r.order = mics.map(x => x.id).join();
    redo(); r.afterRedo = mics.some(x => x.id === 's5');
    _commitEdit(addMicEdit(_sanitizeMic({ id: 'new1', name: 'Spot', ch: 3 }))); selectedId = 'new1';
    undo(); r.addUndo = [mics.some(x => x.id === 'new1'), selectedId];
    redo(); r.addRedo = [mics.findIndex(x => x.id === 'new1'), selectedId];
    const p = INSTRUMENTS[3];
    _commitEdit(deleteEdit({ chairs: [p.id] }));
    undo(); r.instIndex = INSTRUMENTS.findIndex(x => x.id === p.id);
    // An entry whose place is past the seating's end, as no edit writes it: the chair goes last.
    const far = deleteEdit({ chairs: [p.id] });
    far.index = 500;
    _commitEdit(far);
    undo(); r.appended = INSTRUMENTS.findIndex(x => x.id === p.id) === INSTRUMENTS.length - 1;
    return r;
  });
  assert.equal(out.order, 's1,s2,s3,s4,s5,s6,s7,s8,s9,late');
  assert.equal(out.afterRedo, false);
  assert.deepEqual(out.addUndo, [false, null]);
  assert.deepEqual(out.addRedo, [3, null]);
  assert.equal(out.instIndex, 3);
  assert.equal(out.appended, true);
});

test('a deleted group comes back whole, and its button title names it', async () => {
  await reset();
  const out = await page.evaluate(() => {
    _commitEdit(deleteEdit({ mics: [mics[0].id, mics[1].id], chairs: [INSTRUMENTS[5].id, INSTRUMENTS[2].id] }));
    const desc = _undoDesc(undoStack[undoStack.length - 1]);
    undo();
    const r = { desc, mics: mics.length, ids: [INSTRUMENTS[2].id, INSTRUMENTS[5].id] };
    redo();
    r.afterRedo = [mics.length, INSTRUMENTS.length];
    return r;
  });
  assert.equal(out.desc, 'delete-group');
  assert.equal(out.mics, 9);
  assert.deepEqual(out.ids, ['v1c', 'v1f']);
  assert.deepEqual(out.afterRedo, [7, 87]);
  const t = await toasts(page);
  assert.deepEqual(t.slice(-2).map(x => x.text), ['Undo: restored 4 items', 'Redo: deleted 4 items']);
});

test('whole-list entries install copies, so one entry can be applied again and again', async () => {
  await reset();
  const out = await page.evaluate(() => {
    _commitEdit(changeMics('clear all mics', []));
    undo();
    // A write into what undo put in place must not reach the entry: the records are frozen (the
    // write throws), and were they not, the entry would still hold copies of its own.
    try { (function () { 'use strict'; mics[0].name = 'changed'; })(); } catch (e) { /* frozen */ }
    redo(); undo();
    const r = { name: mics[0].name, n: mics.length };
    _commitEdit(changeLayout('add gobo', { chairs: [], panels: [{ x: 1, z: 1, w: 4, d: 0.5, a: 0, h: 6.5, label: '' }] }));
    r.title = document.getElementById('btnUndo') ? null : _undoDesc(undoStack[undoStack.length - 1]);
    undo(); r.layout = [INSTRUMENTS.length, PANELS.length];
    redo(); r.layoutRedo = [INSTRUMENTS.length, PANELS.length];
    return r;
  });
  assert.deepEqual([out.name, out.n], ['Main L', 9]);
  assert.deepEqual(out.layout, [89, 0]);
  assert.deepEqual(out.layoutRedo, [0, 1]);
});

test('edits of a microphone, the room, and sketch imports', async () => {
  await reset();
  const out = await page.evaluate(() => {
    const r = {};
    _commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Renamed'; }));
    undo(); r.undone = mics[0].name;
    redo(); r.redone = mics[0].name;
    const choose = v => _commitEdit(changeVenue(v));
    choose('Studio');   r.capital = VENUE;  // anything but "studio" is a hall
    choose('studio');   r.studio = VENUE;
    const n = undoStack.length;
    choose('studio');   r.sameRoom = undoStack.length === n;
    _putVenue('hall'); r.silent = undoStack.length === n;   // the state's own setter, which records nothing
    choose('studio');
    undo(); r.back = VENUE;
    pushUndo({ type: 'sketch-import', micsBefore: [], micsAfter: [], instBefore: [], instAfter: [], touchedMics: true, touchedInst: false });
    undo(); r.sketch = [mics.length, INSTRUMENTS.length];
    pushUndo({ type: 'no-such-kind' });
    undo(); r.unknown = [undoStack.length, redoStack.length];
    return r;
  });
  assert.deepEqual([out.undone, out.redone], ['Main L', 'Renamed']);
  assert.deepEqual([out.capital, out.studio, out.sameRoom, out.silent, out.back], ['hall', 'studio', true, true, 'hall']);
  assert.deepEqual(out.sketch, [0, 89]);
  const texts = (await toasts(page)).map(t => t.text);
  assert.ok(texts.includes('Undo: room back to concert hall'), texts.join('|'));
  assert.ok(texts.includes('Undo: sketch import reverted'), texts.join('|'));
});

test('descriptions of every entry kind', async () => {
  const out = await page.evaluate(() => [
    { type: 'delete-mic', mic: { name: 'Main L' } }, { type: 'delete-mic', mic: {} }, { type: 'delete-inst', inst: { label: 'Vc' } },
    { type: 'move-group', moves: [1, 2, 3] }, { type: 'add-mic', mic: { name: 'Spot' } }, { type: 'edit-mic', after: { name: 'New' } },
    { type: 'layout-set' }, { type: 'mics-set' }, { type: 'venue' }, { type: 'sketch-import' }, { type: 'move', kind: 'inst' },
    { type: 'move' }, { type: 'odd', kind: 'gobo' }, { type: 'delete-group' }, {}, { type: 'layout-set', label: 'turn Vc' }, null,
  ].map(_undoDesc));
  assert.deepEqual(out, ['delete Main L', 'delete mic', 'delete Vc', 'move 3 items', 'add Spot', 'edit New', 'seating template',
    'mic template', 'room change', 'sketch import', 'move inst', 'move item', 'move gobo', 'delete-group', 'change', 'turn Vc', '']);
});

test('toasts: at most three, text only, action buttons', async () => {
  await reset();
  await page.evaluate(() => {
    toast('one'); toast('two'); toast('three');
    toast('<b>four</b>', 'ok', 3000, { label: '', onClick() {} });
  });
  const t = await toasts(page);
  assert.deepEqual(t.map(x => [x.text, x.leaving]), [['one', true], ['two', false], ['three', false], ['<b>four</b>', false]]);
  assert.equal(await page.locator('#toast-container .toast button').count(), 0);
  await page.evaluate(() => {
    document.getElementById('toast-container').innerHTML = '';
    toast('with action', 'err', 9000, { label: 'Undo', onClick() { window.__clicked = true; throw new Error('boom'); } });
  });
  await page.click('#toast-container .toast button');
  assert.equal(await page.evaluate(() => window.__clicked), true);
  assert.equal(await page.locator('#toast-container .toast').count(), 0);
});

test('the Undo of a toast reverts only its own entry', async () => {
  await reset();
  const out = await page.evaluate(() => {
    const entry = _commitEdit(deleteEdit({ mics: [mics[0].id] }));
    const action = _undoAction(entry);
    moveItems({ kind: 'mic', id: 's2', x: 42, z: mics[0].z });     // a later edit
    action.onClick();
    const r = { restored: mics.some(x => x.id === 's1'), later: mics.find(x => x.id === 's2').x };
    undo();                                  // the later edit, by the toolbar
    action.onClick();                        // now the deletion is the newest again
    r.now = mics.some(x => x.id === 's1');
    action.onClick();                        // already undone: nothing more happens
    r.redo = redoStack.length;
    return r;
  });
  assert.deepEqual(out, { restored: false, later: 42, now: true, redo: 2 });
});

// A session put in place of another starts its own history (a restored version, a shared plot), or,
// opened from a file, is one step: Undo puts back the session it replaced, and only then the
// steps recorded on that one. Undo never applies the old steps to the new session.
test('a session put in place of another: Undo never applies the old steps to it, and an opened file is a step of its own', async () => {
  const opened = { session: 'Opened', mics: [{ id: 'o1', name: 'O', x: 0, z: 5 }], _v: 4 };
  const ways = [
    ['a file', r => _openSessionText(JSON.stringify(r)), { undone: ['imp'], twice: ['s1'] }],
    ['an earlier version', r => { _historySnapshot('', JSON.stringify(r)); restoreHistory(0); }, null],
    ['a view link', async r => { await _openSharedView(await _packSession(r)); _leaveView(); }, null],
  ];
  for (const [way, open, step] of ways) {
    await reset();
    const name = await page.evaluate(() => {
      // An import that replaced the microphones: one step on the stack.
      _commitEdit(changeMics('document import', [_sanitizeMic({ id: 'imp', name: 'Imported', x: 1, z: 1 })]));
      return sessionName.value;
    });
    await page.evaluate(`(${open})(${JSON.stringify(opened)})`);
    const got = await page.evaluate(() => {
      const shown = () => [sessionName.value, mics.map(m => m.id).slice(0, 1)];
      const disabled = btnUndo.disabled && btnRedo.disabled;
      undo();
      const undone = shown();
      undo();
      const twice = shown();
      redo();
      redo();
      return { disabled, undone, twice, redone: shown() };
    });
    if (step) {
      assert.deepEqual(got, { disabled: false, undone: [name, step.undone], twice: [name, step.twice], redone: ['Opened', ['o1']] }, way);
    } else {
      assert.deepEqual(got, { disabled: true, undone: ['Opened', ['o1']], twice: ['Opened', ['o1']], redone: ['Opened', ['o1']] }, way);
    }
  }
});

// The session's name is an edit of the session: what is typed in one visit to the header's field
// is one step, which Undo takes back to the name before and Redo gives again; the autosave keeps
// it, a reload brings it back, and an export is titled by it.
test('the session name: one step per visit to its field, undone and redone, saved, restored and titling an export', async () => {
  await reset();
  const shown = () => page.evaluate(() => [SESSION_NAME, sessionName.value]);
  const title = async () => (await exportedFile(page, 'exportText')).text.split('\n')[0];
  await page.click('#sessionName');
  await page.keyboard.type('Mahler 5');
  assert.deepEqual(await page.evaluate(() => [SESSION_NAME, undoStack.length, _undoDesc(undoStack[0])]), ['Mahler 5', 1, 'session name']);
  assert.equal(await title(), 'INPUT LIST — Mahler 5');
  await page.evaluate(() => undo());
  assert.deepEqual(await shown(), ['', '']);
  assert.equal(await title(), 'INPUT LIST — Untitled Session');
  await page.evaluate(() => redo());
  assert.deepEqual(await shown(), ['Mahler 5', 'Mahler 5']);

  // A later visit is a step of its own, back to the name the one before left.
  await page.evaluate(() => document.activeElement.blur());
  await page.fill('#sessionName', 'Mahler 6');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('9');
  assert.deepEqual(await page.evaluate(() => [SESSION_NAME, undoStack.length]), ['Mahler 9', 2]);
  await page.evaluate(() => undo());
  assert.deepEqual(await shown(), ['Mahler 5', 'Mahler 5']);
  await page.evaluate(() => redo());
  assert.deepEqual(await shown(), ['Mahler 9', 'Mahler 9']);

  await page.clock.runFor(800);
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('quorvel_autosave')).session), 'Mahler 9');
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.deepEqual(await shown(), ['Mahler 9', 'Mahler 9']);
  assert.equal(await title(), 'INPUT LIST — Mahler 9');
});
