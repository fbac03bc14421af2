// Arrow-key nudges (bursts, undo, bounds) and touch gestures (tap, drag threshold, long press,
// double tap, pinch, one-finger orbit), driven through the browser on a paused clock.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts } = require('./harness');

const { openPage } = setup();
let page, cdp;
const ev = (fn, arg) => page.evaluate(fn, arg);

async function fresh() {
  page = await openPage({ seed: 5, clock: true });
  await ev(() => { azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY(); });
  cdp = await page.context().newCDPSession(page);
}

async function at(x, y, z) {
  return ev(([x, y, z]) => {
    const p = project(x, y, z), r = canvas.getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  }, [x, y, z]);
}

const micPos = id => ev(id => { const m = mics.find(m => m.id === id); return [m.x, m.z]; }, id);
const depth = () => ev(() => undoStack.length);
const press = async (key, ms) => { await page.keyboard.press(key); if (ms) await page.clock.runFor(ms); };

test('a burst of nudges is one undo entry; the window is 1000 ms', async () => {
  await fresh();
  await ev(() => selectMic('s1'));
  const d0 = await depth();
  for (let i = 0; i < 5; i++) await press('ArrowRight', 300);
  assert.deepEqual(await micPos('s1'), [-1, 9]);
  assert.equal(await depth(), d0 + 1);
  await ev(() => undo());
  assert.deepEqual(await micPos('s1'), [-3.5, 9]);
  await page.clock.runFor(2000);
  await press('ArrowUp', 1000);
  await press('ArrowUp', 1001);          // exactly 1000 ms continued; 1001 ms starts anew
  await press('ArrowUp');
  assert.equal(await depth(), d0 + 2);
  assert.deepEqual(await micPos('s1'), [-3.5, 10.5]);
  await press('Shift+ArrowLeft');
  assert.deepEqual(await micPos('s1'), [-3.6, 10.5]);
});

test('a nudge after an undo, a redo or another edit starts a new entry', async () => {
  await fresh();
  await ev(() => selectMic('s2'));
  await press('ArrowRight', 100);
  await ev(() => undo());
  await page.clock.runFor(100);
  const d = await depth();
  await press('ArrowRight', 100);        // within a second of the first, but after an undo
  assert.equal(await depth(), d + 1);
  await ev(() => undo());
  assert.deepEqual(await micPos('s2'), [0, 9]);
  await ev(() => redo());
  await press('ArrowRight', 100);        // after a redo
  await ev(() => undo());
  assert.deepEqual(await micPos('s2'), [0.5, 9]);
  await ev(() => addPanel());            // another recorded edit
  await page.keyboard.press('Escape');
  await ev(() => selectMic('s2'));
  await press('ArrowUp', 100);
  await ev(() => undo());
  assert.deepEqual(await micPos('s2'), [0.5, 9]);
  assert.equal(await ev(() => PANELS.length), 1);
  // Two microphones nudged in turn make two entries.
  const d2 = await depth();
  await press('ArrowDown', 100);
  await ev(() => selectMic('s3'));
  await press('ArrowDown', 100);
  assert.equal(await depth(), d2 + 2);
});

test('nudges never move against the key; each nudge is one edit, the lists shown once the keys rest', async () => {
  await fresh();
  // A chair at the front of what a file holds (250 ft into the hall) goes no further.
  await ev(() => {
    commitEdit(changeVenue('studio'));
    placeItems([{ kind: 'inst', id: INSTRUMENTS[0].id, x: INSTRUMENTS[0].x, z: -250 }]);
    selectedInstId = INSTRUMENTS[0].id; selectedId = null;
    window.__count = { renders: 0, saves: 0 };
    const r = renderMicList, a = autosave;
    window.renderMicList = function () { window.__count.renders++; return r.apply(this, arguments); };
    window.autosave = function () { window.__count.saves++; return a.apply(this, arguments); };
  });
  // [the chair's depth, lists rendered, autosaves asked for, undo entries], from the start.
  const d0 = await depth();
  const seen = async () => (await ev(() => [INSTRUMENTS[0].z, window.__count.renders, window.__count.saves])).concat([await depth() - d0]);
  await press('ArrowDown', 50);
  assert.deepEqual(await seen(), [-250, 0, 0, 0], 'at the bound: nothing moved, shown, saved or recorded');
  await press('ArrowUp', 50);
  assert.deepEqual(await seen(), [-249.5, 0, 1, 1], 'one nudge: one entry and one autosave; the lists wait for the keys to rest');
  await press('ArrowUp', 50);
  assert.deepEqual(await seen(), [-249, 0, 2, 1], 'the burst goes on in the same entry');
  await page.clock.runFor(249);
  assert.deepEqual(await seen(), [-249, 0, 2, 1], 'the lists wait 300 ms after the last key');
  await page.clock.runFor(1);
  assert.deepEqual(await seen(), [-249, 1, 2, 1], 'then they show the burst once');
  await page.clock.runFor(2000);
  assert.deepEqual(await seen(), [-249, 1, 2, 1], 'nothing follows');
  // A group with a chair at that bound cannot be moved further by a key toward the audience.
  await ev(() => { placeItems([{ kind: 'inst', id: INSTRUMENTS[0].id, x: INSTRUMENTS[0].x, z: -250 }]); selectedInstId = null; multiInstIds.add(INSTRUMENTS[0].id); multiMicIds.add('s1'); });
  const d = await depth();
  await press('ArrowDown', 50);
  assert.deepEqual(await ev(() => [INSTRUMENTS[0].z, mics[0].z]), [-250, 9]);
  assert.equal(await depth(), d);
  await press('ArrowRight', 50);
  assert.deepEqual(await ev(() => [INSTRUMENTS[0].x, mics[0].x]), [-8.5, -3]);
  assert.match(await ev(() => document.getElementById('coordDisplay').innerHTML), /Nudged 2 items/);
  // Delete removes the group with one entry and an Undo toast.
  await press('Delete', 10);
  assert.ok((await toasts(page)).some(t => t.text === '2 items deleted'));
  await press('Escape');
  assert.equal(await ev(() => multiCount()), 0);
});

async function touch(type, points) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(p => ({ x: p.x, y: p.y })) });
}

test('a finger drags a microphone only past 6 px, relative to where it touched', async () => {
  await fresh();
  const h = await at(-3.5, 14, 9);
  await touch('touchStart', [h]);
  assert.equal(await ev(() => selectedId), 's1');
  await touch('touchMove', [{ x: h.x + 5, y: h.y }]);
  assert.deepEqual(await micPos('s1'), [-3.5, 9]);
  await touch('touchMove', [{ x: h.x + 7, y: h.y }]);
  assert.deepEqual(await micPos('s1'), [-2.8, 9]);
  await touch('touchEnd', []);
  assert.deepEqual(await ev(() => undoStack[undoStack.length - 1]), { type: 'move', kind: 'mic', id: 's1', x: -3.5, z: 9 });
});

test('long press opens the microphone menu after 550 ms and then moves nothing', async () => {
  await fresh();
  const h = await at(3.5, 14, 9);
  await touch('touchStart', [h]);
  await page.clock.runFor(549);
  assert.equal(await ev(() => _ctxMicId), null);
  await page.clock.runFor(1);
  assert.equal(await ev(() => _ctxMicId), 's3');
  await touch('touchMove', [{ x: h.x + 40, y: h.y }]);
  assert.deepEqual(await micPos('s3'), [3.5, 9]);
  await touch('touchEnd', []);
});

test('double tap on empty floor places a microphone; slow or distant taps do not', async () => {
  await fresh();
  const p = await at(25, 0, 42);
  const n0 = await ev(() => mics.length);
  await touch('touchStart', [p]); await touch('touchEnd', []);
  await page.clock.runFor(400);
  await touch('touchStart', [p]); await touch('touchEnd', []);
  assert.equal(await ev(() => mics.length), n0);
  await page.clock.runFor(1000);
  await touch('touchStart', [p]); await touch('touchEnd', []);
  await page.clock.runFor(100);
  await touch('touchStart', [{ x: p.x + 30, y: p.y }]); await touch('touchEnd', []);
  assert.equal(await ev(() => mics.length), n0);
  await page.clock.runFor(1000);
  await touch('touchStart', [p]); await touch('touchEnd', []);
  await page.clock.runFor(300);
  await touch('touchStart', [{ x: p.x + 20, y: p.y }]); await touch('touchEnd', []);
  assert.equal(await ev(() => mics.length), n0 + 1);
});

test('pinch zooms, one finger orbits the other way round', async () => {
  await fresh();
  const p = await at(25, 0, 42);
  await touch('touchStart', [{ x: p.x - 50, y: p.y }, { x: p.x + 50, y: p.y }]);
  await touch('touchMove', [{ x: p.x - 100, y: p.y }, { x: p.x + 100, y: p.y }]);
  await touch('touchEnd', []);
  assert.equal(await ev(() => zoom), 10);
  await ev(() => { zoom = 5; panX = 0; panY = _defaultPanY(); });
  const q = await at(25, 0, 42);
  await touch('touchStart', [q]);
  await touch('touchMove', [{ x: q.x + 100, y: q.y + 100 }]);
  await touch('touchEnd', []);
  assert.deepEqual(await ev(() => [Math.round(azimuth * 1000) / 1000, Math.round(elevation * 1000) / 1000]), [320, 80]);
});
