// Turning the selected microphones by key, and making and splitting stereo pairs from the
// selection bar and the stage's microphone menu, each an undoable edit.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, putSession } = require('./harness');

const { openPage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

// Four microphones far enough apart on the stage to be told apart by a click: a pair L/R, a
// centre and an outrigger aimed nearly downstage.
const PLOT = [
  { id: 'L', ch: 1, name: 'Main L', x: -4, z: 6, height: 10, aim: -55, pattern: 'cardioid' },
  { id: 'R', ch: 2, name: 'Main R', x: 4, z: 6, height: 10, aim: 55, pattern: 'cardioid' },
  { id: 'C', ch: 3, name: 'Centre', x: 0, z: 12, height: 10 },
  { id: 'O', ch: 4, name: 'Outrigger', x: 12, z: 2, height: 10, aim: 175 },
];

beforeEach(async () => {
  if (page) await page.context().close();
  page = await openPage({ seed: 5 });
  await putSession(page, { mics: PLOT });
  await ev(() => {
    azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY();
    draw();
  });
});

const aims = () => ev(() => Object.fromEntries(mics.map(m => [m.id, micAim(m)])));
const lastToast = async () => (await toasts(page)).at(-1);

// A group selection, as Shift+clicks leave it.
const group = ids => ev(ids => { clearSelection(); clearMultiSelect(); for (const id of ids) multiMicIds.add(id); updateMultiSelectionBar(); }, ids);

// The client point of a microphone's foot on the stage.
const footOf = id => ev(id => {
  const m = mics.find(m => m.id === id), p = project(m.x, 0, m.z), r = canvas.getBoundingClientRect();
  return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
}, id);

test('[ and ] turn the selected microphone 15° and tell its new aim; each press is one undoable edit', async () => {
  await page.click('#micList .mic-card[data-mic-id="R"]');
  await page.keyboard.press(']');
  assert.deepEqual(await lastToast(), { kind: 'ok', text: 'CH2 · Main R aimed at 70°', leaving: false });
  assert.equal(await page.inputValue('#f_aim'), '70');
  for (let i = 0; i < 3; i++) await page.keyboard.press('[');
  assert.deepEqual(await ev(() => [micAim(mics[1]), mics[1].x, mics[1].z, undoStack.map(e => e.type).join()]),
    [25, 4, 6, 'edit-mic,edit-mic,edit-mic,edit-mic']);
  await ev(() => undo());
  assert.equal((await aims()).R, 40);

  // The desktop program's menu items do the same.
  await ev(() => menuCommand('turn-right'));
  assert.equal((await aims()).R, 55);

  // In a text field the key is typed; with no microphone selected it does nothing.
  await page.fill('#f_notes', '');
  await page.focus('#f_notes');
  await page.keyboard.press('[');
  assert.equal(await page.inputValue('#f_notes'), '[');
  await ev(() => { document.activeElement.blur(); cancelEdit(); });
  const steps = await ev(() => undoStack.length);
  await page.keyboard.press(']');
  assert.deepEqual([(await aims()).R, await ev(() => undoStack.length)], [55, steps]);
  assert.deepEqual(page.errors, []);
});

test('with a group selected, a key turns every microphone about its own centre as one step', async () => {
  await group(['L', 'R', 'O']);
  const before = await ev(() => mics.map(m => [m.x, m.z]));
  await page.keyboard.press(']');
  assert.deepEqual(await aims(), { L: -40, R: 70, C: 0, O: -170 });
  assert.deepEqual(await ev(() => mics.map(m => [m.x, m.z])), before);
  assert.equal((await lastToast()).text, '3 mics turned 15° toward the right');
  assert.deepEqual(await ev(() => undoStack.map(e => [e.type, e.label, e.entries.length])), [['group', 'turn 3 mics', 3]]);

  await page.keyboard.press('[');
  await page.keyboard.press('[');
  await ev(() => { undo(); undo(); });
  assert.deepEqual(await aims(), { L: -40, R: 70, C: 0, O: -170 });
  await ev(() => undo());
  assert.deepEqual(await aims(), { L: -55, R: 55, C: 0, O: 175 });
  await ev(() => redo());
  assert.deepEqual(await aims(), { L: -40, R: 70, C: 0, O: -170 });
  assert.deepEqual(page.errors, []);
});

test('the selection bar makes a pair of the two selected microphones and splits it; undo brings each back', async () => {
  const buttons = () => ev(() => [selBarPair.hidden, selBarMakePair.disabled, selBarSplitPair.disabled]);
  await page.click('#micList .mic-card[data-mic-id="R"]');
  assert.deepEqual(await buttons(), [false, true, true]);
  await group(['L', 'R', 'C']);
  assert.deepEqual(await buttons(), [false, true, true]);
  await group(['R', 'L']);
  assert.deepEqual(await buttons(), [false, false, true]);

  await page.click('#selBarMakePair');
  assert.deepEqual(await ev(() => PAIRS), [['L', 'R']]);          // left is the one with the smaller x
  assert.deepEqual(await lastToast(), { kind: 'ok', text: 'Stereo pair made: Main L and Main R.', leaving: false });
  assert.deepEqual(await buttons(), [false, false, false]);

  await page.click('#selBarSplitPair');
  assert.deepEqual([await ev(() => PAIRS), (await lastToast()).text], [[], 'Stereo pair split.']);
  assert.deepEqual(await buttons(), [false, false, true]);
  await ev(() => undo());
  assert.deepEqual([await ev(() => PAIRS), await buttons()], [[['L', 'R']], [false, false, false]]);
  await ev(() => undo());
  assert.deepEqual([await ev(() => PAIRS), await buttons()], [[], [false, false, true]]);
  await ev(() => redo());
  assert.deepEqual(await ev(() => PAIRS), [['L', 'R']]);

  // One microphone of a pair selected (Escape ends the group): split only. Microphones of two
  // pairs: neither is split.
  await page.keyboard.press('Escape');
  await page.click('#micList .mic-card[data-mic-id="L"]');
  assert.deepEqual(await buttons(), [false, true, false]);
  await ev(() => makeStereoPair('C', 'O'));
  await group(['R', 'C']);
  assert.deepEqual(await buttons(), [false, false, true]);
  // A chair selected: no pair buttons.
  await ev(() => { clearMultiSelect(); setSelection({ mic: null, chair: INSTRUMENTS[0].id }); showSelectionBar('Instrument', 'x'); });
  assert.equal((await buttons())[0], true);
  assert.deepEqual(page.errors, []);
});

test('the microphone menu makes a pair of the selected two it is opened on, and splits the pair it is opened on', async () => {
  const items = () => ev(() => ['pair', 'split'].map(a => micCtxMenu.querySelector(`[data-arg="${a}"]`).disabled));
  const rightClick = async id => { const p = await footOf(id); await page.mouse.click(p.x, p.y, { button: 'right' }); };

  await group(['L', 'R']);
  await rightClick('R');
  assert.deepEqual([await ev(() => _ctxMicId), await items()], ['R', [false, true]]);
  await page.click('#micCtxMenu button:has-text("Make stereo pair")');
  assert.deepEqual([await ev(() => [PAIRS, micCtxMenu.style.display]), (await lastToast()).text],
    [[[['L', 'R']], 'none'], 'Stereo pair made: Main L and Main R.']);

  // A microphone outside the group: the click selects it alone, so there is no pair to make.
  await rightClick('C');
  assert.deepEqual([await ev(() => [_ctxMicId, multiCount()]), await items()], [['C', 0], [true, true]]);
  await page.keyboard.press('Escape');

  await rightClick('L');
  assert.deepEqual(await items(), [true, false]);
  await page.click('#micCtxMenu button:has-text("Split stereo pair")');
  assert.deepEqual(await ev(() => PAIRS), []);
  await ev(() => undo());
  assert.deepEqual(await ev(() => PAIRS), [['L', 'R']]);
  assert.deepEqual(page.errors, []);
});
