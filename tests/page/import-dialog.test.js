// The import dialog: who opens it on which tab, what each tab shows, the demo return, and the
// reference plot.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { setup, openHeld, allToasts, runUntil } = require('./harness.js');

const { openPage } = setup();
const fixture = name => path.resolve(__dirname, '../fixtures/import', name);

const shown = page => page.evaluate(() => {
  const vis = el => !!el && el.offsetParent !== null;
  return {
    tab: visionMode,
    drop: vis(document.getElementById('dropZone')),
    library: vis(document.getElementById('mediaLibrary')),
    stage: vis(document.querySelector('#photoModal .stage-context')),
    pane: Array.from(document.querySelectorAll('#photoModal .vis-pane')).filter(vis).map(p => p.id),
    selected: Array.from(document.querySelectorAll('#photoModal [role=tab]')).filter(t => t.getAttribute('aria-selected') === 'true').map(t => t.id),
  };
});

test('each tab shows its pane and the shared blocks by the library; the dialog reopens where it was left', async () => {
  const page = await openHeld(openPage);
  await page.click('#btnAiImport');
  // [tab, drop zone, library, stage size] with an empty library
  const empty = [['mics', true, false, true], ['layout', true, false, true], ['sketch', true, false, true],
    ['brief', false, false, true], ['docs', false, false, false]];
  for (const [tab, drop, library, stage] of empty) {
    await page.click('#vtab-' + tab);
    assert.deepEqual(await shown(page), { tab, drop, library, stage, pane: ['pane-' + tab], selected: ['vtab-' + tab] }, tab);
  }
  // A photo that finishes while the documents tab is open joins, but shows only on a photo tab.
  await page.setInputFiles('#mediaFileInput', [fixture('photo.jpg')]);
  await page.waitForFunction(() => mediaItems.length === 1);
  assert.deepEqual((await shown(page)).library, false);
  for (const [tab, drop, library] of [['layout', false, true], ['brief', false, false], ['mics', false, true]]) {
    await page.click('#vtab-' + tab);
    const s = await shown(page);
    assert.deepEqual([s.drop, s.library], [drop, library], tab);
  }

  await page.click('#vtab-layout');
  await page.click('#photoModal .modal-close');
  await page.click('#btnAiImport');
  assert.equal((await shown(page)).tab, 'layout');
  await page.evaluate(() => { closePhotoModal(); openPhotoModal('mics'); });
  assert.equal((await shown(page)).tab, 'mics');
  // The stage-plot tab's button opens the dialog on Stage Layout.
  await page.evaluate(() => { closePhotoModal(); switchTab('stageplot'); });
  await page.click('#spImportLayoutBtn');
  assert.equal((await shown(page)).tab, 'layout');
  assert.deepEqual(page.errors, []);
});

test('the demo return puts the earlier access mode back on the first close only', async () => {
  // [stored mode before the demo, stored after the first close]
  for (const [before, after] of [['key', 'key'], [null, null], ['cloud', 'cloud']]) {
    const page = await openHeld(openPage, before ? { storage: { quorvel_ai_mode: before } } : {});
    await page.evaluate(b => {
      _demoReturnMode = b === null ? '' : b;
      deviceStore.set('quorvel_ai_mode', 'demo');
      syncAiModeUI();
      openPhotoModal('mics');
    }, before);
    assert.equal(await page.evaluate(() => document.getElementById('photoModal').classList.contains('demo-mode')), true);
    await page.evaluate(() => closePhotoModal());
    assert.equal(await page.evaluate(() => deviceStore.get('quorvel_ai_mode')), after);
    await page.evaluate(() => { deviceStore.set('quorvel_ai_mode', 'demo'); openPhotoModal(); closePhotoModal(); });
    assert.equal(await page.evaluate(() => deviceStore.get('quorvel_ai_mode')), 'demo', 'a second close changes nothing');
  }
});

test('closing the dialog while an analysis runs lets it finish into its tab', async () => {
  const page = await openHeld(openPage, { storage: { quorvel_ai_mode: 'demo' } });
  await page.evaluate(() => {
    openPhotoModal('mics');
    mediaItems.push({ id: ++_itemIdCounter, name: 'a.jpg', type: 'image', frames: [{ base64: 'AAAA', mimeType: 'image/jpeg', thumb: 'data:,', label: 'a.jpg' }] });
    renderMediaLibrary();
    runAnalysis();
    closePhotoModal();
  });
  await runUntil(page, () => detectedMics.length === 7);
  await page.evaluate(() => openPhotoModal());
  assert.equal(await page.isVisible('#btnImport-mics'), true);
  assert.equal(await page.evaluate(() => document.getElementById('micTabBadge').className), 'done-badge');
});

test('the reference plot takes a PDF or a picture, refuses what it cannot read and keeps the earlier one', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => openPhotoModal('mics'));
  const state = () => page.evaluate(() => ({
    mime: refPlotBase64 === null ? null : refPlotMimeType,
    name: document.getElementById('refPlotName').textContent,
    thumb: !document.getElementById('refPlotThumb').hidden,
    preview: !document.getElementById('refPlotPreview').hidden,
    clear: !document.getElementById('clearRefBtn').hidden,
  }));
  await page.setInputFiles('#refPlotInput', [fixture('plot.pdf')]);
  await runUntil(page, () => refPlotBase64 !== null);
  assert.deepEqual(await state(), { mime: 'application/pdf', name: '📄 plot.pdf', thumb: false, preview: true, clear: true });
  const blocks = await page.evaluate(() => getRefPlotContent().map(b => [b.type, b.title || (b.text || '').slice(0, 27), b.source && b.source.media_type]));
  assert.deepEqual(blocks, [['text', 'REFERENCE MIC PLOT DIAGRAM:', undefined], ['document', 'Reference mic plot', 'application/pdf']]);

  const big = await page.evaluate(() => { const c = document.createElement('canvas'); c.width = 3000; c.height = 2000; return c.toDataURL('image/png').split(',')[1]; });
  await page.setInputFiles('#refPlotInput', [{ name: 'plan.png', mimeType: 'image/png', buffer: Buffer.from(big, 'base64') }]);
  await runUntil(page, () => refPlotMimeType === 'image/jpeg');
  assert.deepEqual(await state(), { mime: 'image/jpeg', name: '✓ plan.png', thumb: true, preview: true, clear: true });
  const size = await page.evaluate(() => new Promise(r => { const i = new Image(); i.onload = () => r([i.width, i.height]); i.src = 'data:image/jpeg;base64,' + refPlotBase64; }));
  assert.deepEqual(size, [2000, 1333]);

  // Neither a file named .pdf that holds no PDF nor a picture that does not decode replaces it.
  await page.setInputFiles('#refPlotInput', [{ name: 'fake.pdf', mimeType: 'application/pdf', buffer: Buffer.from('not a pdf') }]);
  await page.setInputFiles('#refPlotInput', [{ name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not a png') }]);
  await runUntil(page, () => window.__toasts.filter(t => t.kind === 'err').length === 2);
  assert.deepEqual((await allToasts(page)).filter(t => t.kind === 'err').map(t => t.text), [
    'Couldn\'t read "fake.pdf" as a PDF.',
    'Couldn\'t read "broken.png" as an image — use a JPG, PNG or PDF.',
  ]);
  assert.deepEqual(await state(), { mime: 'image/jpeg', name: '✓ plan.png', thumb: true, preview: true, clear: true });

  await page.getByRole('button', { name: 'Remove reference plot' }).click();
  const cleared = await page.evaluate(() => [getRefPlotContent(), document.getElementById('refPlotInput').value]);
  assert.deepEqual(cleared, [null, '']);
  assert.deepEqual((await state()).preview, false);
});

test('on a phone the frame count and the scrub time stay on one line, and the library keeps within its width', async () => {
  for (const width of [320, 390]) {
    const page = await openPage({ viewport: { width, height: 844 } });
    const got = await page.evaluate(() => {
      openPhotoModal('mics');
      const frames = Array.from({ length: 6 }, (_, i) => ({ base64: 'AAAA', mimeType: 'image/jpeg', thumb: 'data:,', label: 'take.mp4 @0:0' + i }));
      mediaItems.push({ id: ++_itemIdCounter, name: 'rehearsal-take-2.mp4', type: 'video', frames, videoURL: null, videoEl: null, duration: 2 });
      renderMediaLibrary();
      // The lines a text runs over: the distinct tops of its boxes.
      const lines = el => {
        const r = document.createRange();
        r.selectNodeContents(el);
        return [el.textContent, new Set(Array.from(r.getClientRects(), b => Math.round(b.top))).size];
      };
      const fits = sel => { const el = document.querySelector(sel); return el.scrollWidth <= el.clientWidth; };
      return {
        badge: lines(document.getElementById('totalFramesBadge')), time: lines(document.getElementById('scrubTime_' + _itemIdCounter)),
        head: fits('.media-library-head'), controls: fits('.media-item-video-controls'),
      };
    });
    assert.deepEqual(got, { badge: ['6 frames ready', 1], time: ['0:00 / 0:02', 1], head: true, controls: true }, width + ' px');
  }
});
