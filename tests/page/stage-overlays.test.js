// Redraw coalescing, the error notice, the read-out, fullscreen, the toolbar and legend toggles,
// the auto-orbit, the side-panel handle on a phone-sized window and the small form helpers.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts } = require('./harness');

const { openPage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

test('ten draw requests in one task paint once; a request during a paint asks for the next frame', async () => {
  page = await openPage({ seed: 2, clock: true });
  // Count the frames that draw() paints. The resize observer reports on the engine's schedule,
  // not the page's clock, and a resize paints (and moves the labels, which asks for one more
  // frame): the window is not resized in this test, so its reports are set aside.
  await ev(() => {
    window.requestCanvasResize = () => {};
    window.__paints = 0;
    window.__counting = false;
    const real = drawStage;
    window.drawStage = function (w, h) {
      window.__paints++;
      if (window.__counting && window.__paints === 1) draw();
      return real(w, h);
    };
  });
  // Let the start-up's own paints (first frame, fonts) run out: five quiet frames in a row.
  let quiet = false;
  for (let round = 0; round < 40 && !quiet; round++) {
    await ev(() => { window.__paints = 0; });
    await page.clock.runFor(5 * 16);
    quiet = await ev(() => window.__paints === 0);
  }
  assert.ok(quiet, 'the start-up paints come to an end');
  await ev(() => {
    window.__counting = true;
    for (let i = 0; i < 10; i++) draw();
  });
  // The fake clock's animation frames fall on a 16 ms grid: each step of 16 ms holds one frame.
  const paints = [];
  for (let frame = 0; frame < 4; frame++) {
    await page.clock.runFor(16);
    paints.push(await ev(() => window.__paints));
  }
  assert.deepEqual(paints, [1, 2, 2, 2]);
});

test('a notice for each different uncaught error, its words cut short; "Script error" and the same error again show none', async () => {
  page = await openPage({ seed: 2 });
  await ev(() => {
    window.dispatchEvent(new ErrorEvent('error', { message: 'Script error.' }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'x'.repeat(100) }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'x'.repeat(100) }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'second' }));
  });
  assert.deepEqual((await toasts(page)).filter(x => x.kind === 'err').map(x => x.text),
    ['Something went wrong (' + 'x'.repeat(90) + '); your plan is kept', 'Something went wrong (second); your plan is kept']);
  page = await openPage({ seed: 2 });
  await ev(() => { window.dispatchEvent(new PromiseRejectionEvent('unhandledrejection', { promise: Promise.resolve(), reason: undefined })); });
  assert.deepEqual((await toasts(page)).filter(x => x.kind === 'err').map(x => x.text), ['Something went wrong; your plan is kept']);
});

test('the read-out and the sliders: idle text in feet and metres, written only on change and at most once a frame, in a box of one size', async () => {
  page = await openPage({ seed: 2, clock: true });
  await page.clock.runFor(600);          // past the start-up's own writes
  const r = await ev(() => {
    const el = document.getElementById('coordDisplay');
    const out = { idle: el.textContent };
    setUnits('m');
    out.metric = idleCoordHTML();
    setUnits('ft');
    window.__obs = new MutationObserver(() => {});
    window.__obs.observe(el, { childList: true, subtree: true, characterData: true });
    setCoordDisplay('<b>A</b>'); setCoordDisplay('<b>A</b>');
    out.writes = window.__obs.takeRecords().length;
    const box = () => { const b = el.getBoundingClientRect(); return b.width + 'x' + b.height; };
    out.box = box();
    setCoordDisplay('<span>' + 'w'.repeat(60) + '</span>', true);
    out.sameFrame = el.textContent;
    // Under a pointer's move a second text in a frame waits for the next. The sliders: the value
    // the input keeps (its step), written once a frame, and again where the user moved the slider
    // in between.
    const az = document.getElementById('azimuth');
    const proto = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
    window.__sets = 0;
    Object.defineProperty(az, 'value', { configurable: true, get() { return proto.get.call(this); }, set(v) { window.__sets++; proto.set.call(this, v); } });
    _setSlider('azimuth', 40.2, true); _setSlider('azimuth', 40.4, true); _setSlider('azimuth', 71, true);
    out.slider = [az.value, window.__sets];
    window.__box = box;
    return out;
  });
  assert.equal(r.idle, 'Stage 66′ × 46′');
  assert.equal(r.metric, 'Stage <b>20.1 m × 14.0 m</b>');
  assert.equal(r.writes, 1);
  assert.equal(r.sameFrame, 'A', 'a second text in the same frame waits for the next');
  assert.deepEqual(r.slider, ['40', 1]);
  await page.clock.runFor(20);
  const next = await ev(() => {
    const el = document.getElementById('coordDisplay'), az = document.getElementById('azimuth');
    const out = { text: el.textContent.length, box: window.__box(), slider: [az.value, window.__sets] };
    az.value = 10;                       // the user's own move
    return out;
  });
  assert.deepEqual(next, { text: 60, box: r.box, slider: ['71', 2] });
  await page.clock.runFor(20);
  assert.deepEqual(await ev(() => {
    setCoordDisplay('<span>short</span>', true);
    _setSlider('azimuth', 71, true);
    window.__obs.disconnect();
    return [document.getElementById('coordDisplay').textContent, window.__box(), document.getElementById('azimuth').value];
  }), ['short', r.box, '71']);
});

test('fullscreen toggles twice back to where it was; toolbar and legend fold', async () => {
  page = await openPage({ seed: 2 });
  await page.click('#btnFullscreen');
  let s = await ev(() => [document.querySelector('.stage-pane').classList.contains('fake-fullscreen'), document.body.classList.contains('has-fullscreen'),
    document.getElementById('btnFullscreen').title, document.getElementById('fsFloatBtn').textContent, document.getElementById('_fsExitBtn').style.display]);
  assert.deepEqual(s, [true, true, 'Exit expanded view', '✕', 'block']);
  await page.keyboard.press('Escape');
  s = await ev(() => [document.querySelector('.stage-pane').classList.contains('fake-fullscreen'), document.getElementById('btnFullscreen').title,
    document.getElementById('fsFloatBtn').title, document.getElementById('fsFloatBtn').textContent, document.getElementById('_fsExitBtn').style.display]);
  assert.deepEqual(s, [false, 'Expand stage view', 'Fullscreen stage', '⛶', 'none']);
  await ev(() => toggleToolbar());
  assert.deepEqual(await ev(() => [document.getElementById('toolbarWrap').classList.contains('collapsed'), document.getElementById('toolbarToggleIcon').textContent]), [true, '▸']);
  await page.click('#legendToggle');
  assert.deepEqual(await ev(() => [document.getElementById('legendBox').classList.contains('collapsed'), document.getElementById('legendToggle').textContent]), [false, '✕']);
});

test('the auto-orbit turns 0.4° every 30 ms and stops cleanly', async () => {
  page = await openPage({ seed: 2, clock: true });
  await page.clock.runFor(600);          // past the start-up sizings, which re-frame the view
  await ev(() => { azimuth = 0; toggleRotate(); });
  await page.clock.runFor(300);
  assert.equal(await ev(() => Math.round(azimuth * 10) / 10), 4);
  await ev(() => { toggleRotate(); toggleRotate(); toggleRotate(); });
  const a = await ev(() => azimuth);
  await page.clock.runFor(300);
  assert.equal(await ev(() => azimuth), a);
  assert.deepEqual(await ev(() => [document.getElementById('btnRotate').style.color, autoRotate]), ['', false]);
});

test('on a phone the panel handle docks, reopens and remembers its height', async () => {
  page = await openPage({ seed: 2, viewport: { width: 390, height: 800 } });
  assert.deepEqual(await ev(() => [document.getElementById('toolbarWrap').classList.contains('collapsed'), document.getElementById('toolbarToggleIcon').textContent]), [true, '▸']);
  const cdp = await page.context().newCDPSession(page);
  // The phone layout shows the handle; without it in place, show it here.
  await ev(() => { const h = document.getElementById('panelHandle'); if (getComputedStyle(h).display === 'none') h.style.display = 'flex'; });
  await page.locator('#panelHandle').scrollIntoViewIfNeeded();
  const box = await page.locator('#panelHandle').boundingBox();
  const touch = (type, pts) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: pts });
  assert.ok(box && box.height > 0 && box.x + box.width / 2 < 390, JSON.stringify(box));
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await touch('touchStart', [{ x, y }]);
  await touch('touchMove', [{ x, y: y + 2000 }]);
  await touch('touchEnd', []);
  assert.deepEqual(await ev(() => [document.getElementById('sidePanel').classList.contains('docked'), deviceStore.get('quorvel_panel_dock')]), [true, '1']);
  // Selecting a microphone brings the panel up for its form, at the height it remembers.
  assert.ok(await ev(() => mics.length > 0));
  await ev(() => selectMic(mics[0].id));
  assert.deepEqual(await ev(() => [document.getElementById('sidePanel').classList.contains('docked'), deviceStore.get('quorvel_panel_dock')]), [false, '0']);
  assert.equal(await ev(() => Math.round(parseFloat(document.getElementById('sidePanel').style.height))), 336);
});

test('stand choice, custom section row and random section colours', async () => {
  page = await openPage({ seed: 4 });
  const r = await ev(() => {
    const out = {};
    const colors = [];
    for (let i = 0; i < 200; i++) { randomInstColor(); colors.push(document.getElementById('addInstCustomColor').value); }
    out.ok = colors.every(c => /^#[0-9a-f]{6}$/.test(c));
    const ch = colors.map(c => [1, 3, 5].map(i => parseInt(c.slice(i, i + 2), 16)));
    out.max = [Math.min(...ch.map(v => Math.max(...v))), Math.max(...ch.map(v => Math.max(...v)))];
    out.min = [Math.min(...ch.map(v => Math.min(...v))), Math.max(...ch.map(v => Math.min(...v)))];
    return out;
  });
  assert.equal(r.ok, true);
  assert.ok(r.max[0] >= 185 && r.max[1] <= 234, JSON.stringify(r));
  assert.ok(r.min[0] >= 33 && r.min[1] <= 140, JSON.stringify(r));
});
