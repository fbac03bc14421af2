// The edit path: every kind of edit reaches the autosave and the screen through one function,
// undo and redo included, while rebuilding a list alone saves nothing; the folders below the
// screen reach it through parts that start-up has wired.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { filePage, freshSession } = setup();
const T0 = Date.parse('2026-06-01T12:00:00Z');

// The stored record 800 ms after the page's last edit.
async function savedAfterEdit(page) {
  await page.clock.runFor(800);
  return page.evaluate(() => JSON.parse(localStorage.getItem('quorvel_autosave')));
}

test('each kind of edit is saved and shown, and so is its undo', async () => {
  const rows = [
    // [edit, the change, what the stored record then says, what the screen then shows, both, undoable]
    ['placing a microphone', () => placeMicAt(4, 12), r => r.mics.length, () => document.querySelectorAll('#micList .mic-card').length, 10, true],
    ['duplicating one', () => duplicateMic('s1'), r => r.mics.length, () => document.querySelectorAll('#micList .mic-card').length, 10, true],
    ['deleting one', () => { selectedId = 's2'; deleteSelected(); }, r => r.mics.length, () => document.querySelectorAll('#micList .mic-card').length, 8, true],
    ['editing one in the form', () => { selectMic('s3'); document.getElementById('f_name').value = 'Tree R'; saveMic(); },
      r => r.mics[2].name, () => document.querySelector('#micList .mic-card[data-mic-id="s3"] .mic-name').textContent, 'Tree R', true],
    ['adding a gobo', () => addPanel(), r => r.panels.length, () => document.querySelectorAll('#spList .sp-gobo-row').length, 1, true],
    ['an ensemble template', () => applyEnsembleTemplate('strings'), r => r.instruments.length, () => INSTRUMENTS.length, 29, true],
    ['the room', () => commitEdit(changeVenue('studio')), r => r.venue, () => document.getElementById('settingsVenue').value, 'studio', true],
    ['clearing the stage plot', () => { clearStagePlot(); clearStagePlot(); }, r => r.instruments.length, () => document.querySelectorAll('#spList .sp-row').length, 0, true],
    ['the delay temperature', () => setDelayTemp('77'), r => r.delay.tempC, () => DELAY.tempC, 25, true],
  ];
  // Each row on the file's page brought back to its start, whose session is then stored.
  let page = await filePage({ clock: T0 });
  for (const [label, edit, stored, shown, want, undoable] of rows) {
    page = await freshSession(page);
    const before = await page.evaluate(() => { autosaveNow(); return localStorage.getItem('quorvel_autosave'); });
    await page.evaluate(edit);
    const rec = await savedAfterEdit(page);
    const onScreen = await page.evaluate(shown);
    assert.deepEqual([stored(rec), onScreen], [want, want], label);
    assert.equal(await page.evaluate(() => undoStack.length), undoable ? 1 : 0, label + ': undo entries');
    await page.evaluate(() => undo());
    const back = await savedAfterEdit(page);
    assert.deepEqual(stored(back), stored(undoable ? JSON.parse(before) : rec), label + ': after undo');
  }
});

test('rebuilding a list or filtering it schedules no save', async () => {
  const page = await filePage({ clock: T0 });
  const pending = await page.evaluate(() => {
    renderMicList(); renderInputTable(); buildStagePlotPanel(); setMicFilter('main');
    return _autosaveTimer !== null;
  });
  assert.equal(pending, false);
});

test('every part of the screen a lower folder may ask for is drawn once the page has started', async () => {
  const page = await filePage({ clock: T0 });
  assert.deepEqual(await page.evaluate(() => SCREEN_PARTS.filter(name => !_screenParts.has(name))), []);
  // A misspelt part is a fault at once, not a redraw that silently never happens.
  assert.match(await page.evaluate(() => { try { toScreen('stag'); return 'drawn'; } catch (e) { return e.message; } }),
    /no such part of the screen: stag/);
});
