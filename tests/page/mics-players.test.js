// Whom a spot is for: its card and form say which players, marked as found from where it stands
// until the user picks them; the stage marks them; the pick, made on the stage or from the form's
// list by the keyboard, is one undoable edit, kept in every file, and says so when it goes stale.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { filePage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

// A chorus of eight in two rows (sopranos and altos in front), a spot over its left half and a main.
const CHORUS = [];
['S', 'A'].forEach((voice, row) => {
  for (let k = 0; k < 4; k++) CHORUS.push({ id: 'c' + voice + k, label: voice, section: 'chorus', x: -9 + k * 6, z: 30 + row * 3, ww: 2, wd: 2 });
});
const SESSION = {
  mics: [{ id: 'main', ch: 1, name: 'Main L', x: -3, z: 6, height: 11, pattern: 'omni' },
    { id: 'sp', ch: 2, name: 'Chorus L', x: -6, z: 31.5, height: 10, pattern: 'cardioid', tilt: 90 },
    { id: 'sp2', ch: 3, name: 'Chorus R', x: 6, z: 31.5, height: 10, pattern: 'cardioid', tilt: 90 }],
  instruments: CHORUS,
  sections: [{ key: 'chorus', label: 'Chorus', color: '#aa88cc' }],
};

beforeEach(async () => {
  page = await filePage({ seed: 3 });
  await putSession(page, SESSION);
  await ev(() => { switchTab('mics'); azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY(); draw(); });
});

const card = id => ev(id => document.querySelector('#micList .mic-card[data-mic-id="' + id + '"] .mic-players').textContent, id);
const form = () => ev(() => document.getElementById('f_players_for').textContent);
const pick = () => ev(() => { const m = mics.find(m => m.id === 'sp'); return m.players ? [...m.players] : null; });
const marked = () => ev(() => [...markedChairIds()].sort());

// Client position of a chair's floor point under the current camera.
async function chairAt(id) {
  return ev(id => {
    const c = INSTRUMENTS.find(c => c.id === id), p = project(c.x, 0, c.z), r = canvas.getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  }, id);
}

// The stage's pixels over a chair and a little round it, drawn now, as one text.
const pixels = id => ev(id => {
  draw();
  const c = INSTRUMENTS.find(c => c.id === id), p = project(c.x, 0, c.z), k = canvasPixelRatio;
  return Array.from(ctx.getImageData(Math.round(p.sx * k) - 20, Math.round(p.sy * k) - 20, 40, 40).data).join(',');
}, id);

test('the card and form say whom a spot is for, found from where it stands; the stage marks them while it is selected', async () => {
  const left = ['cA0', 'cA1', 'cS0', 'cS1'];
  assert.equal(await card('sp'), 'For 4 of 8 Chorus (S, A) found from where it stands');
  assert.equal(await ev(() => document.querySelector('#micList .mic-card[data-mic-id="main"] .mic-players')), null, 'a main is for the orchestra');
  assert.deepEqual(await marked(), []);
  await page.click('#micList .mic-card[data-mic-id="sp"]');
  assert.equal(await form(), 'For 4 of 8 Chorus (S, A) found from where it stands, not picked');
  assert.deepEqual(await marked(), left);
  // The stage draws the marks round the chairs.
  const withMarks = await pixels('cS0');
  await page.click('#micList .mic-card[data-mic-id="main"]');
  assert.deepEqual(await marked(), []);
  assert.notEqual(await pixels('cS0'), withMarks);
  assert.equal(await form(), 'For the whole orchestra');
});

test('players picked on the stage: each press one undoable edit, Enter ends; "Found from where it stands" goes back', async () => {
  await page.click('#micList .mic-card[data-mic-id="sp"]');
  await page.click('#btnPickPlayers');
  assert.equal(await ev(() => pickingFor), 'sp');
  // Out of the found four, one pressed off; a chair of the other half pressed in.
  for (const id of ['cS0', 'cS2']) { const p = await chairAt(id); await page.mouse.click(p.x, p.y); }
  assert.deepEqual(await pick(), ['cS1', 'cS2', 'cA0', 'cA1']);
  assert.equal(await card('sp'), 'For 4 of 8 Chorus (S, A) picked');
  assert.equal(await form(), 'For 4 of 8 Chorus (S, A) picked');
  assert.deepEqual(await marked(), ['cA0', 'cA1', 'cS1', 'cS2']);
  assert.equal(await ev(() => selectedInstId), null, 'a press while picking selects no chair');
  await page.keyboard.press('Enter');
  assert.equal(await ev(() => pickingFor), null);
  // The figures read the pick: the delay's players are the four picked.
  assert.equal(await ev(() => micDelay(mics.find(m => m.id === 'sp')).players), 4);
  await ev(() => undo());
  assert.deepEqual(await pick(), ['cS1', 'cA0', 'cA1']);
  await ev(() => { undo(); });
  assert.equal(await pick(), null);
  assert.match(await card('sp'), /found from where it stands$/);
  await ev(() => { redo(); redo(); });
  await page.click('#btnFoundPlayers');
  assert.equal(await pick(), null);
  await ev(() => undo());
  assert.deepEqual(await pick(), ['cS1', 'cS2', 'cA0', 'cA1']);
});

test('players picked from the form\'s list by the keyboard; Escape ends picking on the stage and keeps the form', async () => {
  await page.click('#micList .mic-card[data-mic-id="sp"]');
  await page.click('.players-more summary');
  await page.focus('#f_players_list input[data-arg="cA3"]');
  await page.keyboard.press('Space');
  assert.deepEqual(await pick(), ['cS0', 'cS1', 'cA0', 'cA1', 'cA3']);
  assert.equal(await ev(() => document.activeElement.getAttribute('data-arg')), 'cA3', 'the box keeps the focus');
  // The section's box takes all of it in, then all out, each as one edit.
  await page.focus('#f_players_list input[data-change="pickSection"]');
  await page.keyboard.press('Space');
  assert.equal((await pick()).length, 8);
  await page.keyboard.press('Space');
  assert.equal(await pick(), null, 'none picked is no pick');
  assert.match(await form(), /found from where it stands/);
  // A part's box (the chairs labelled "A") takes the altos in beside the players found.
  await page.focus('#f_players_list input[data-label="A"]');
  await page.keyboard.press('Space');
  assert.deepEqual(await pick(), ['cS0', 'cS1', 'cA0', 'cA1', 'cA2', 'cA3']);
  assert.equal(await ev(() => undoStack.length), 4);
  await page.click('#btnPickPlayers');
  await page.keyboard.press('Escape');
  assert.equal(await ev(() => [pickingFor, editingId, document.getElementById('editForm').style.display].join()), ',sp,block');
});

test('a pick kept in every file; one that lost players says so and reads what remains', async () => {
  await putSession(page, Object.assign({}, SESSION, { mics: SESSION.mics.map(m => (m.id === 'sp' ? Object.assign({}, m, { players: ['cS0', 'gone', 'cA3'] }) : m)) }));
  const kept = await ev(async () => {
    const read = v => readLiveSessionRecord(JSON.parse(JSON.stringify(v))).mics.find(m => m.id === 'sp').players;
    return [read(_backupRecord()), read(_pageFileRecord()), read(viewPayload()), read(await unpackSession(await packSession(viewPayload()))),
      read(JSON.parse(currentSessionJson()))];
  });
  for (const got of kept) assert.deepEqual(got, ['cS0', 'gone', 'cA3']);
  assert.equal(await card('sp'), 'For 2 of 8 Chorus (S, A) picked · 1 of the picked players is gone');
  assert.equal(await ev(() => micDelay(mics.find(m => m.id === 'sp')).players), 2);
  await page.click('#micList .mic-card[data-mic-id="sp"]');
  assert.equal(await form(), 'For 2 of 8 Chorus (S, A) picked1 of the picked players is gone');
  // Every picked player gone: said, and not timed to the players found.
  await putSession(page, Object.assign({}, SESSION, { mics: SESSION.mics.map(m => (m.id === 'sp' ? Object.assign({}, m, { players: ['gone'] }) : m)) }));
  assert.match(await card('sp'), /^The 1 player picked for .* is gone: pick its players again/);
  assert.equal(await ev(() => micDelay(mics.find(m => m.id === 'sp')).players), 0);
});
