// Faults seen on screen: the floor and walls at every azimuth, the read-out in a narrow window,
// Escape and the context menu, the middle button under the Multi tool, and the stage plot's Clear
// with chairs in the group selection.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { openPage, filePage } = setup();

// Pixel brightness (the largest channel) at stage points, after one synchronous frame of an empty
// hall (no microphones nor gobos, the players hidden) seen from the given azimuth. The background
// behind the stage is darker than 30.
function probe(az) {
  showInstruments = false;
  azimuth = az; elevation = 30; zoom = 5; panX = 0; panY = _defaultPanY();
  drawStage(viewWidth(), viewHeight());
  const at = (x, y, z) => {
    const p = project(x, y, z);
    const d = ctx.getImageData(Math.round(p.sx * canvasPixelRatio), Math.round(p.sy * canvasPixelRatio), 1, 1).data;
    return Math.max(d[0], d[1], d[2]);
  };
  return { floor: at(0, 0, 23), left: at(-33, 20, 23), right: at(33, 20, 23) };
}

test('the stage floor paints at every azimuth and the side walls show when seen at an angle', async () => {
  const page = await filePage({ seed: 3 });
  await putSession(page, { mics: [], panels: [] }, { keep: true });
  try {
    for (const az of [0, 45, 90, 135, 180, 270, 315]) {
      const r = await page.evaluate(probe, az);
      assert.ok(r.floor > 60, `floor at ${az}°: ${JSON.stringify(r)}`);
      if (az % 90 !== 0 && az !== 135) {
        assert.ok(r.left > 60 && r.right > 60, `side walls at ${az}°: ${JSON.stringify(r)}`);
      }
    }
  } finally {
    // The players shown again, as the page's next test expects them.
    await page.evaluate(() => { showInstruments = true; });
  }
});

test('in a narrow window the read-out sits at the top and keeps its one line', async () => {
  const page = await openPage({ viewport: { width: 700, height: 900 } });
  const box = await page.evaluate(() => {
    resizeCanvas();
    const el = document.getElementById('coordDisplay'), r = el.getBoundingClientRect();
    const pane = document.querySelector('.stage-pane').getBoundingClientRect();
    return { height: r.height, top: r.top - pane.top, paneHeight: pane.height };
  });
  assert.ok(box.height < 40, 'one line high: ' + JSON.stringify(box));
  assert.ok(box.top < 100 && box.paneHeight > 300, 'at the top of the pane: ' + JSON.stringify(box));
});

test('Escape closes the microphone context menu', async () => {
  const page = await filePage({ seed: 3 });
  await page.evaluate(() => showMicCtxMenu(mics[0].id, 200, 200));
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('micCtxMenu').style.display), 'none');
});

test('the middle button pans under the Multi tool instead of starting a rectangle', async () => {
  const page = await filePage({ seed: 3 });
  await page.evaluate(() => { setTool('multi'); azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY(); draw(); });
  // An empty spot of the hall, far downstage of everything.
  const pt = await page.evaluate(() => {
    const p = project(30, 0, -30), r = canvas.getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  });
  const before = await page.evaluate(() => panX);
  await page.mouse.move(pt.x, pt.y);
  await page.mouse.down({ button: 'middle' });
  await page.mouse.move(pt.x + 40, pt.y, { steps: 4 });
  const during = await page.evaluate(() => ({ marquee: marqueeActive, panX }));
  await page.mouse.up({ button: 'middle' });
  assert.equal(during.marquee, false);
  assert.ok(during.panX > before + 20, `panned: ${before} → ${during.panX}`);
});

test("after the stage plot's Clear, Delete finds no removed chairs and records nothing", async () => {
  const page = await filePage({ seed: 3 });
  const r = await page.evaluate(() => {
    for (const c of INSTRUMENTS.slice(0, 3)) multiInstIds.add(c.id);
    clearStagePlot();
    clearStagePlot();
    const held = multiInstIds.size;
    const depth = undoStack.length;
    deleteSelected();
    return { chairs: INSTRUMENTS.length, held, added: undoStack.length - depth };
  });
  assert.deepEqual(r, { chairs: 0, held: 0, added: 0 });
});
