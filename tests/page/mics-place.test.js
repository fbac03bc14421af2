// Placing microphones on the stage, duplicating and mirroring them, and the menu's clear.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, putSession } = require('./harness');

const { openPage } = setup();

// Client position of a stage floor point.
function screenOf(page, x, z) {
  return page.evaluate(([x, z]) => {
    const p = project(x, 0, z);
    const r = document.getElementById('stage3d').getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  }, [x, z]);
}

test('Add Mic, then a click on the stage places a microphone there', async () => {
  const page = await openPage();
  await putSession(page, { mics: [{ id: 'a', ch: 1, name: 'A', x: 0, z: 0, height: 6 }, { id: 'b', ch: 3, name: 'B', x: 4, z: 0, height: 6 }] });
  await page.click('#btnAddMicHdr');
  assert.deepEqual(await page.evaluate(() => [placingMode, placingIndicator.classList.contains('active'),
    document.querySelector('.stage-pane').classList.contains('placing'), stage3d.style.cursor]), [true, true, true, 'crosshair']);

  const at = await screenOf(page, 20, -30);
  await page.mouse.click(at.x, at.y);
  const m = await page.evaluate(() => mics.at(-1));
  assert.match(m.id, /^\d+$/);
  assert.deepEqual([m.ch, m.name, m.height, m.color, m.model, m.stand, m.gain], [3, 'Mic 3', 6, '#c97e7e', '', '', '']);
  assert.ok(Math.abs(m.x - 20) <= 0.15 && Math.abs(m.z + 30) <= 0.15, JSON.stringify(m));
  assert.equal(Math.round(m.x * 10), m.x * 10);                // rounded to 0.1 ft
  assert.deepEqual(await page.evaluate(() => [placingMode, placingIndicator.classList.contains('active'), editingId === mics.at(-1).id,
    editForm.style.display, undoStack.at(-1).type]), [false, false, true, 'block', 'add-mic']);
  assert.deepEqual(await toasts(page), []);

  // Two placed within the same millisecond still get their own ids.
  await page.evaluate(() => { placeMicAt(1, 1); placeMicAt(2, 2); });
  assert.equal(await page.evaluate(() => new Set(mics.map(m => m.id)).size), 5);
});

test('a double-click places on empty floor, never on a microphone', async () => {
  const page = await openPage();
  await putSession(page, { mics: [{ id: 'a', ch: 1, name: 'A', x: -10, z: -20, height: 0 }] });
  const onMic = await screenOf(page, -10, -20);
  await page.mouse.dblclick(onMic.x, onMic.y);
  assert.equal(await page.evaluate(() => mics.length), 1);
  const empty = await screenOf(page, 15, -25);
  await page.mouse.dblclick(empty.x, empty.y);
  const m = await page.evaluate(() => mics.at(-1));
  assert.deepEqual([m.ch, m.name], [2, 'Mic 2']);
  assert.ok(Math.abs(m.x - 15) <= 0.15 && Math.abs(m.z + 25) <= 0.15);
});

test('duplicating: a left microphone becomes its right twin on the next channel', async () => {
  const page = await openPage();
  await putSession(page, { mics: [{ id: 'f', ch: 4, name: 'Flank L', model: 'DPA 4006', stand: 'Regular Boom', height: 11, x: -20.4, z: 6, gain: 30, color: '#c97e7e' },
    { id: 'g', ch: 9, name: 'Vc spot', x: 32, z: 8, height: 4 }] });
  await page.click('#micList .mic-card[data-mic-id="f"]');
  await page.click('#editForm button:has-text("Duplicate")');
  const twin = await page.evaluate(() => mics.at(-1));
  assert.match(twin.id, /^\d+_d$/);
  assert.deepEqual([twin.name, twin.x, twin.z, twin.ch, twin.model, twin.stand, twin.height, twin.gain, twin.color],
    ['Flank R', 20.4, 6, 10, 'DPA 4006', 'Regular Boom', 11, 30, '#c97e7e']);
  assert.equal(await page.evaluate(() => editingId), twin.id);
  const t = await toasts(page);
  assert.deepEqual([t.at(-1).kind, t.at(-1).text], ['ok', 'Mirrored Flank L → Flank R (CH 10)']);

  await page.click('#micList .mic-card[data-mic-id="g"] .mic-dup-btn');
  const copy = await page.evaluate(() => mics.at(-1));
  assert.deepEqual([copy.name, copy.x, copy.ch], ['Vc spot copy', 33, 11]);
  assert.equal((await toasts(page)).at(-1).text, 'Duplicated → Vc spot copy (CH 11)');
  await page.evaluate(() => duplicateMic('nobody'));
  assert.equal(await page.evaluate(() => mics.length), 4);

  // Ctrl+D on the stage: the left microphone of a pair becomes its right twin, aimed as its mirror image.
  await page.evaluate(() => {
    commitEdit(addMicEdit(sanitizeMic({ id: 'o', ch: 12, name: 'ORTF L', pattern: 'cardioid', aim: -55, x: -0.3, z: 5, height: 10 })));
    selectMic('o');
  });
  await page.keyboard.press('Control+d');
  const right = await page.evaluate(() => mics.at(-1));
  assert.deepEqual([right.name, right.x, right.aim, right.pattern], ['ORTF R', 0.3, 55, 'cardioid']);
  await page.evaluate(() => undo());
  assert.equal(await page.evaluate(() => mics.at(-1).name), 'ORTF L');
});

test('the menu\'s New clears at once, also beside a half-armed clear button, and does nothing without microphones', async () => {
  const page = await openPage();
  const n = await page.evaluate(() => mics.length);
  // The user pressed the header's clear once: New still clears, and the button reads as before.
  await page.click('#clearBtn');
  assert.notEqual(await page.textContent('#clearBtn'), '✕');
  await page.evaluate(() => clearAllMicsNow());
  assert.equal(await page.evaluate(() => mics.length), 0);
  assert.equal(await page.textContent('#clearBtn'), '✕');
  assert.equal((await toasts(page)).at(-1).text, 'All mics cleared');
  await page.evaluate(() => clearAllMicsNow());
  assert.equal((await toasts(page)).length, 1);
  // One step, which Undo takes back.
  await page.evaluate(() => undo());
  assert.equal(await page.evaluate(() => mics.length), n);
  assert.deepEqual(page.errors, []);
});
