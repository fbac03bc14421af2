// The import dialog in the desktop program: an MP4 video decoded by the host's web engine gives
// its frames, a HEIC photo is converted by the decoder the host serves beside the page, a PDF
// reference plot is attached, and demo analyses are imported and undone in one step each.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost } = require('./lib/host');

const FIX = path.resolve(__dirname, '../fixtures/import');
const b64 = name => fs.readFileSync(path.join(FIX, name)).toString('base64');

// Hands a fixture to the dialog's intake as a picked file.
const TAKE = `const [name, type, data] = arguments;
  const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
  openPhotoModal('mics');
  handleFileList([new File([bytes], name, { type })]);
  return true;`;

test('media intake and a demo import in the desktop program', async (t) => {
  const host = await openHost();
  t.after(() => host.close());
  const s = host.session;

  await t.test('an MP4 video gives five frames through the host\'s media decoder', async () => {
    await s.exec(TAKE, 'clip.mp4', 'video/mp4', b64('clip.mp4'));
    await s.waitFor('const v = mediaItems.find(m => m.name === "clip.mp4"); return !!v && (v.frames.length === 5 || v._failed);');
    const frames = await s.exec(`const v = mediaItems.find(m => m.name === "clip.mp4");
      return { failed: !!v._failed, labels: v.frames.map(f => f.label), jpeg: v.frames.every(f => f.base64.startsWith('/9j/')),
        meta: document.querySelector('#mediaGrid .media-item-meta').textContent };`);
    assert.deepEqual(frames, { failed: false, jpeg: true, meta: '🎬 Video · 5 frames',
      labels: ['clip.mp4 @0:00', 'clip.mp4 @0:00', 'clip.mp4 @0:01', 'clip.mp4 @0:01', 'clip.mp4 @0:01'] });
  });

  await t.test('a HEIC photo the engine cannot show is converted by the served decoder', async () => {
    await s.exec(TAKE, 'photo.heic', '', b64('photo.heic'));
    await s.waitFor('return mediaItems.some(m => m.name === "photo.heic") || document.querySelector("#toast-container .toast-err") !== null');
    const got = await s.exec(`const m = mediaItems.find(m => m.name === "photo.heic");
      const err = document.querySelector("#toast-container .toast-err");
      return { added: !!m, jpeg: !!m && m.frames[0].base64.startsWith('/9j/'), error: err ? err.textContent : null };`);
    assert.deepEqual(got, { added: true, jpeg: true, error: null });
    const licence = await s.exec('return fetch("heic-to.LICENSE.txt").then(r => r.text()).then(t => t.includes("GNU LESSER GENERAL PUBLIC LICENSE"));');
    assert.equal(licence, true, 'the decoder\'s licence text is served beside it');
  });

  await t.test('a PDF reference plot is attached', async () => {
    await s.exec(`const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
      loadRefPlot({ target: { files: [new File([bytes], 'plot.pdf', { type: 'application/pdf' })] } }); return true;`, b64('plot.pdf'));
    await s.waitFor('return refPlotBase64 !== null');
    assert.deepEqual(await s.exec('return [refPlotMimeType, document.getElementById("refPlotName").textContent];'), ['application/pdf', '📄 plot.pdf']);
  });

  await t.test('a demo analysis is imported, and one Undo takes it back', async () => {
    const before = await s.exec(`deviceStore.set('quorvel_ai_mode', 'demo'); syncAiModeUI(); setVisionMode('mics');
      return mics.map(m => m.name);`);
    await s.exec('document.getElementById("btnAnalyse-mics").click(); return true;');
    await s.waitFor('return detectedMics.length === 7 && !document.getElementById("btnImport-mics").disabled');
    await s.exec('document.getElementById("btnImport-mics").click(); return true;');
    const imported = await s.exec(`return { names: mics.map(m => m.name), open: document.getElementById('photoModal').classList.contains('active') };`);
    assert.deepEqual(imported, { names: ['Main L', 'Main C', 'Main R', 'Out L', 'Out R', 'WW', 'Horns'], open: false });
    await s.exec('undo(); return true;');
    assert.deepEqual(await s.exec('return mics.map(m => m.name);'), before);

    // The sketch reading of the same media replaces microphones and seating in one step too.
    const seats = await s.exec('openPhotoModal("sketch"); document.getElementById("btnAnalyse-sketch").click(); return INSTRUMENTS.length;');
    await s.waitFor('return !document.getElementById("btnImport-sketch").disabled');
    await s.exec('document.getElementById("btnImport-sketch").click(); return true;');
    assert.deepEqual(await s.exec('return [mics.length, INSTRUMENTS.length];'), [2, 23]);
    await s.exec('undo(); return true;');
    assert.deepEqual(await s.exec('return [mics.map(m => m.name), INSTRUMENTS.length];'), [before, seats]);
  });
});
