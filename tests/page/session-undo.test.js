// Undo and redo on the page: the toolbar's buttons, the notices, a session put in place of
// another and the session's name typed in its field (the history's own logic: tests/session/).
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
  await putSession(page, Object.assign(await page.evaluate(() => ({ mics: sampleMics, instruments: instrumentsOriginal })), { panels: [] }), { keep: true });
  await page.evaluate(() => { document.getElementById('toast-container').innerHTML = ''; });
};

// The stage toolbar's Undo and Redo show what each would do, and run it; the history itself,
// every kind of entry and the notices of a step are tested in Node (tests/session/undo.test.mjs).
test('the toolbar\'s Undo and Redo show what each would do, and run it', async () => {
  await reset();
  const buttons = () => page.evaluate(() => [btnUndo, btnRedo].map(b => [b.disabled, b.title, b.style.opacity]));
  assert.deepEqual(await buttons(), [[true, 'Nothing to undo', '0.4'], [true, 'Nothing to redo', '0.4']]);
  await page.evaluate(() => { commitEdit(deleteEdit({ mics: ['s1'] })); commitEdit(changeVenue('studio')); });
  assert.deepEqual(await buttons(), [[false, 'Undo: room change (2)', '1'], [true, 'Nothing to redo', '0.4']]);
  await page.click('#btnUndo');
  await page.click('#btnUndo');
  assert.deepEqual(await buttons(), [[true, 'Nothing to undo', '0.4'], [false, 'Redo: delete Main L (2)', '1']]);
  assert.equal(await page.evaluate(() => mics.some(m => m.id === 's1')), true);
  await page.click('#btnRedo');
  assert.deepEqual(await page.evaluate(() => [mics.some(m => m.id === 's1'), VENUE]), [false, 'hall']);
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
  // The notice closes anyway; the action's fault reaches the page's errors.
  await page.waitForFunction(() => !Array.from(document.querySelectorAll('#toast-container .toast')).some(t => /with action/.test(t.textContent)));
  assert.ok(page.errors.some(e => /boom/.test(String(e && e.message || e))), 'the fault is among the page errors');
  page.errors.length = 0;
});

// A session put in place of another starts its own history (a restored version, a shared plot), or,
// opened from a file, is one step: Undo puts back the session it replaced, and only then the
// steps recorded on that one. Undo never applies the old steps to the new session.
test('a session put in place of another: Undo never applies the old steps to it, and an opened file is a step of its own', async () => {
  const opened = { session: 'Opened', mics: [{ id: 'o1', name: 'O', x: 0, z: 5 }], _v: 4 };
  const ways = [
    ['a file', r => _openSessionText(JSON.stringify(r)), { undone: ['imp'], twice: ['s1'] }],
    ['an earlier version', r => { _historySnapshot('', JSON.stringify(r)); restoreHistory(0); }, null],
    ['a view link', async r => { await _openSharedView(await packSession(r)); leaveView(); }, null],
  ];
  for (const [way, open, step] of ways) {
    await reset();
    const name = await page.evaluate(() => {
      // An import that replaced the microphones: one step on the stack.
      commitEdit(changeMics('document import', [sanitizeMic({ id: 'imp', name: 'Imported', x: 1, z: 1 })]));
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
