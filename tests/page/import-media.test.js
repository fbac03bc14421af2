// Media intake and the media library: photos, HEIC pictures (also under a JPEG name), videos,
// unsupported files, frames taken by hand, removal and Clear.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, openHeld, allToasts, blankPng } = require('./harness.js');

const { openPage } = setup();
const FIX = path.resolve(__dirname, '../fixtures/import');
const fixture = name => path.join(FIX, name);

async function openDialog(opts) {
  const page = await openHeld(openPage, opts);
  await page.evaluate(() => openPhotoModal('mics'));
  return page;
}

// Drops files on the drop zone as a browser would: [name, type, bytes as base64].
async function drop(page, files) {
  await page.evaluate(list => {
    const dt = new DataTransfer();
    for (const [name, type, b64] of list) dt.items.add(new File([Uint8Array.from(atob(b64), c => c.charCodeAt(0))], name, { type }));
    const zone = document.getElementById('dropZone');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, files);
}
const b64 = name => fs.readFileSync(fixture(name)).toString('base64');

// What reaches a decoder, in window.__decoded: the name of every file an object address is made for.
const trackDecoders = page => page.evaluate(() => {
  window.__decoded = [];
  const make = URL.createObjectURL;
  URL.createObjectURL = b => { if (b && b.name) window.__decoded.push(b.name); return make(b); };
});

// A picture drawn in the page, as PNG bytes in base64.
function drawnPng(page, w, h, transparent) {
  return page.evaluate(([w, h, transparent]) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const x = c.getContext('2d');
    if (!transparent) { x.fillStyle = '#336699'; x.fillRect(0, 0, w, h); }
    return c.toDataURL('image/png').split(',')[1];
  }, [w, h, transparent]);
}

// Size and the colour of the middle pixel of a library frame's JPEG.
function frameLook(page, item, frame = 0) {
  return page.evaluate(([i, f]) => new Promise(resolve => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      const p = x.getImageData(img.width >> 1, img.height >> 1, 1, 1).data;
      resolve({ w: img.width, h: img.height, rgb: [p[0], p[1], p[2]], jpeg: mediaItems[i].frames[f].base64.startsWith('/9j/') });
    };
    img.src = mediaItems[i].frames[f].thumb;
  }), [item, frame]);
}

test('photos are shrunk to 1568 px over white, a drop takes media and names what it skips', async () => {
  const page = await openDialog();
  const big = await drawnPng(page, 4032, 3024, false);
  const clear = await drawnPng(page, 1000, 800, true);
  await page.setInputFiles('#mediaFileInput', [
    { name: 'stage.png', mimeType: 'image/png', buffer: Buffer.from(big, 'base64') },
    { name: 'glass.png', mimeType: 'image/png', buffer: Buffer.from(clear, 'base64') },
  ]);
  await page.waitForFunction(() => mediaItems.length === 2);
  const byName = await page.evaluate(() => mediaItems.map(m => m.name));
  const big1 = await frameLook(page, byName.indexOf('stage.png'));
  const clear1 = await frameLook(page, byName.indexOf('glass.png'));
  assert.deepEqual([big1.w, big1.h, big1.jpeg], [1568, 1176, true]);
  assert.deepEqual([clear1.w, clear1.h], [1000, 800]);
  assert.ok(clear1.rgb.every(v => v > 245), 'transparent parts come out white: ' + clear1.rgb);
  assert.equal(await page.evaluate(() => document.getElementById('mediaFileInput').value), '', 'the input is emptied for the next pick');
  // The card in view shows its photo's own JPEG as the thumbnail, named by its label.
  await page.waitForFunction(() => (document.querySelector('#mediaGrid .media-item-thumb') || {}).src === mediaItems[0].frames[0].thumb);
  assert.equal(await page.getAttribute('#mediaGrid .media-item-thumb', 'alt'), byName[0]);

  // A JPEG, a video and a PDF; then five files of which none is named or typed as a picture or a video.
  await drop(page, [['a.jpg', 'image/jpeg', b64('photo.jpg')], ['clip.webm', 'video/webm', b64('clip.webm')],
    ['plot.pdf', 'application/pdf', b64('plot.pdf')]]);
  await page.waitForFunction(() => mediaItems.length === 4);
  const text = Buffer.from('just some notes').toString('base64');
  await drop(page, [['one.pdf', 'application/pdf', b64('plot.pdf')], ['two.txt', 'text/plain', text],
    ['three.zip', 'application/zip', text], ['four.mov', 'application/octet-stream', text], ['five.doc', '', text]]);
  await page.waitForFunction(() => window.__toasts.filter(t => t.kind === 'err').length === 2);
  const errs = (await allToasts(page)).filter(t => t.kind === 'err').map(t => t.text);
  assert.deepEqual(errs, [
    'Skipped 1 unsupported file: plot.pdf — use photos (JPG/PNG/HEIC) or video (MP4/MOV)',
    'Skipped 5 unsupported files: one.pdf, two.txt, three.zip — use photos (JPG/PNG/HEIC) or video (MP4/MOV)',
  ]);
  assert.equal(await page.evaluate(() => mediaItems.length), 4);
  assert.deepEqual(page.errors, []);
});

test('files named as pictures or videos are judged by their bytes: SVG pictures join, the others get their message without being decoded', async () => {
  const page = await openDialog();
  // What reaches a decoder (see trackDecoders, and the HEIC decoder's loading) and how long each notice stays.
  await trackDecoders(page);
  await page.evaluate(() => {
    window.__ms = [];
    const show = toast;
    window.toast = (m, k, ms, a) => { window.__ms.push(ms); return show(m, k, ms, a); };
  });
  // SVG pictures that begin with their document type, one of them after a declaration and a comment
  // longer than the first bytes read.
  const drawing = '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#336699"/></svg>';
  const plan = '<!DOCTYPE svg>\n' + drawing;
  const svg = '\uFEFF<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<!-- ' + 'Drawn by hand. '.repeat(40) + '-->\n' +
    '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n' + drawing;
  const text = Buffer.from('just some notes').toString('base64');
  await drop(page, [['drawing.svg', 'image/svg+xml', Buffer.from(svg).toString('base64')], ['plan.svg', 'image/svg+xml', Buffer.from(plan).toString('base64')],
    ['fake.jpg', 'image/jpeg', b64('plot.pdf')], ['notes.png', '', text], ['holiday.heic', '', text],
    ['broken.mp4', 'video/mp4', text]]);
  await page.waitForFunction(() => (mediaItems.length === 3 && window.__toasts.filter(t => t.kind === 'err').length === 3) ||
    window.__toasts.some(t => t.text.startsWith('Skipped')));
  const errs = (await allToasts(page)).filter(t => t.kind === 'err').map(t => t.text).sort();
  assert.deepEqual(errs, ['fake.jpg', 'holiday.heic', 'notes.png'].map(n => 'Couldn\'t read "' + n + '" as an image — use a JPG, PNG or PDF.'));
  const s = await page.evaluate(() => ({
    items: mediaItems.map(m => [m.name, m.type, m.frames.length, !!m._failed]).sort(),
    svg: mediaItems.filter(m => m.type === 'image').map(m => m.frames[0].base64.startsWith('/9j/')),
    card: Array.from(document.querySelectorAll('#mediaGrid .media-item')).map(c => c.textContent).find(t => t.includes('broken.mp4')),
    ms: window.__ms.filter(ms => ms === 8000).length,
    decoded: window.__decoded.sort(), heic: _heicLib,
  }));
  assert.deepEqual(s.items, [['broken.mp4', 'video', 0, true], ['drawing.svg', 'image', 1, false], ['plan.svg', 'image', 1, false]]);
  assert.deepEqual(s.svg, [true, true]);
  assert.match(s.card, /🎬 Video · 0 frames.*Video failed to load/);
  assert.equal(s.ms, 3, 'the three messages stay 8 s');
  assert.deepEqual([s.decoded, s.heic], [['drawing.svg', 'plan.svg'], null], 'only the pictures reached a decoder');
  assert.deepEqual(page.errors, []);
});

// Pictures whose headers claim more pixels than a picture may have, made here: a valid 1-bit PNG
// of 16,384 × 16,384 (32 KB), the fixture JPEG behind 100 KB of metadata with its frame header
// saying 20,000 × 20,000, and the headers alone of the other formats the import takes.
function hugePictures() {
  const u32be = n => { const b = Buffer.alloc(4); b.writeUInt32BE(n); return b; };
  const u16le = n => { const b = Buffer.alloc(2); b.writeUInt16LE(n); return b; };
  const u32le = n => { const b = Buffer.alloc(4); b.writeInt32LE(n); return b; };
  const png = blankPng(16384, 16384);
  const photo = fs.readFileSync(fixture('photo.jpg'));
  const jpeg = Buffer.concat([photo.subarray(0, 2), Buffer.from([0xFF, 0xE1, 0xFF, 0xFF]), Buffer.alloc(65533), Buffer.from([0xFF, 0xE2, 0x8C, 0xA2]), Buffer.alloc(36000), photo.subarray(2)]);
  for (let at = 2; ;) {
    const marker = jpeg[at + 1];
    if (marker === 0xC0) { jpeg.writeUInt16BE(20000, at + 5); jpeg.writeUInt16BE(20000, at + 7); break; }
    at += 2 + jpeg.readUInt16BE(at + 2);
  }
  const gif = Buffer.concat([Buffer.from('GIF89a'), u16le(65535), u16le(65535), Buffer.alloc(20)]);
  const webp = Buffer.concat([Buffer.from('RIFF'), u32le(30), Buffer.from('WEBPVP8X'), u32le(10), Buffer.from([0, 0, 0, 0]),
    Buffer.from([0xFF, 0x3F, 0, 0xFF, 0x3F, 0])]);
  const bmp = Buffer.concat([Buffer.from('BM'), u32le(54), u32le(0), u32le(54), u32le(40), u32le(20000), u32le(-15000), Buffer.alloc(28)]);
  const box = (type, ...data) => { const body = Buffer.concat(data.map(d => Buffer.from(d))); return Buffer.concat([u32be(8 + body.length), Buffer.from(type), body]); };
  const ispe = (w, h) => box('ispe', Buffer.alloc(4), u32be(w), u32be(h));
  const heic = Buffer.concat([box('ftyp', 'heic', Buffer.alloc(4), 'mif1heic'),
    box('meta', Buffer.alloc(4), box('iprp', box('ipco', ispe(320, 240), ispe(16384, 12288))))]);
  return [
    ['huge.png', 'image/png', png, '16,384 × 16,384 pixels (268 megapixels)'],
    ['huge.jpg', 'image/jpeg', jpeg, '20,000 × 20,000 pixels (400 megapixels)'],
    ['huge.gif', 'image/gif', gif, '65,535 × 65,535 pixels (4,295 megapixels)'],
    ['huge.webp', 'image/webp', webp, '16,384 × 16,384 pixels (268 megapixels)'],
    ['huge.bmp', 'image/bmp', bmp, '20,000 × 15,000 pixels (300 megapixels)'],
    ['huge.heic', '', heic, '16,384 × 12,288 pixels (201 megapixels)'],
  ];
}

test('a picture that would cost more than 120 megapixels to decode is refused before any decoder sees it', async () => {
  const page = await openDialog();
  await trackDecoders(page);
  const { hostilePictures, refusalOf } = await import('../model/pictures.mjs');
  // The headers that claim it, and the pictures whose frames, size markers or copies hold it.
  const pictures = hugePictures().map(([name, type, bytes, size]) => [name, type, bytes, 'it is ' + size, 'pixels'])
    .concat(hostilePictures().map(([name, type, bytes, ...rest]) => [name, type, Buffer.from(bytes), ...rest]));
  assert.ok(pictures[0][2].length < 40000, 'the PNG is small');
  await drop(page, pictures.map(([name, type, bytes]) => [name, type, bytes.toString('base64')]));
  await page.waitForFunction(n => window.__toasts.filter(t => t.kind === 'err').length === n, pictures.length);
  const errs = (await allToasts(page)).filter(t => t.kind === 'err').map(t => t.text).sort();
  assert.deepEqual(errs, pictures.map(p => refusalOf(p, 120, 'add')).sort());
  assert.deepEqual(await page.evaluate(() => [mediaItems.length, window.__decoded, _heicLib]), [0, [], null]);
  assert.deepEqual(page.errors, []);
});

test('drawings as drawing programs write them join: styled by classes, a pattern, blurs, 4,000 × 3,000', async () => {
  const page = await openDialog();
  await trackDecoders(page);
  const { honestDrawings } = await import('../model/pictures.mjs');
  const drawings = honestDrawings();
  await drop(page, drawings.map(([name, type, bytes]) => [name, type, Buffer.from(bytes).toString('base64')]));
  await page.waitForFunction(n => mediaItems.filter(m => m.frames.length).length === n || window.__toasts.some(t => t.kind === 'err'), drawings.length);
  assert.deepEqual((await allToasts(page)).filter(t => t.kind === 'err'), []);
  assert.deepEqual(await page.evaluate(() => mediaItems.map(m => [m.name, m.frames.length]).sort()), drawings.map(([name]) => [name, 1]).sort());
  assert.deepEqual(await page.evaluate(() => window.__decoded.sort()), drawings.map(([name]) => name).sort());
  assert.deepEqual(page.errors, []);
});

test('a HEIC photo, also one named as a JPEG, is converted and joins under its own name', async () => {
  const page = await openDialog();
  await page.setInputFiles('#mediaFileInput', [fixture('photo.heic')]);
  await page.waitForFunction(() => mediaItems.length === 1);
  await page.setInputFiles('#mediaFileInput', [fixture('photo-heic.jpg')]);
  await page.waitForFunction(() => mediaItems.length === 2);
  const items = await page.evaluate(() => mediaItems.map(m => [m.name, m.frames[0].label, m.frames[0].mimeType]));
  assert.deepEqual(items, [['photo.heic', 'photo.heic', 'image/jpeg'], ['photo-heic.jpg', 'photo-heic.jpg', 'image/jpeg']]);
  const look = await frameLook(page, 0);
  assert.deepEqual([look.w, look.h, look.jpeg], [320, 240, true]);
  const infos = (await allToasts(page)).map(t => t.kind + ': ' + t.text);
  assert.deepEqual(infos, ['info: Converting iPhone photo "photo.heic"…', 'info: Converting iPhone photo "photo-heic.jpg"…']);

  // A page that is not served cannot load the decoder.
  await page.evaluate(() => { isServed = () => false; });
  await page.setInputFiles('#mediaFileInput', [fixture('photo.heic')]);
  await page.waitForFunction(() => window.__toasts.some(t => t.kind === 'err'));
  const err = (await allToasts(page)).find(t => t.kind === 'err');
  assert.equal(err.text, 'Couldn\'t convert "photo.heic" (an iPhone HEIC photo) in this browser. Open Quorvel in Safari, or export it as JPEG (iPhone: Settings → Camera → Formats → Most Compatible).');
  assert.equal(await page.evaluate(() => mediaItems.length), 2);
  assert.deepEqual(page.errors, []);
});

test('a video gives five frames, Capture adds one, Re-extract brings it back to five', async () => {
  const page = await openDialog();
  await page.setInputFiles('#mediaFileInput', [fixture('clip.webm')]);
  await page.waitForFunction(() => mediaItems.length === 1 && mediaItems[0].frames.length === 5);
  let s = await page.evaluate(() => ({
    labels: mediaItems[0].frames.map(f => f.label),
    meta: document.querySelector('#mediaGrid .media-item-meta').textContent,
    label: document.getElementById('mediaLibraryLabel').textContent,
    badge: document.getElementById('totalFramesBadge').textContent,
    time: document.getElementById('scrubTime_1').textContent,
    analyse: ['mics', 'layout', 'sketch'].map(t => document.getElementById('btnAnalyse-' + t).disabled),
    drop: document.getElementById('dropZone').hidden,
  }));
  assert.deepEqual(s.labels, ['clip.webm @0:00', 'clip.webm @0:00', 'clip.webm @0:01', 'clip.webm @0:01', 'clip.webm @0:01']);
  assert.deepEqual([s.meta, s.label, s.badge, s.time, s.analyse, s.drop],
    ['🎬 Video · 5 frames', '1 source · 5 frames', '5 frames ready', '0:00 / 0:02', [false, false, false], true]);

  await page.evaluate(() => scrubItem(1, 50));
  assert.equal(await page.evaluate(() => document.getElementById('scrubTime_1').textContent), '0:01 / 0:02');
  await page.waitForFunction(() => !mediaItems[0].videoEl.seeking);
  await page.getByRole('button', { name: '📷 Capture' }).click();
  s = await page.evaluate(() => [mediaItems[0].frames.length, mediaItems[0].frames[5].label, document.getElementById('scrub_1').value]);
  assert.deepEqual(s, [6, 'clip.webm @0:01', '0']);

  // Two re-extractions in a row: only the second one's frames stay.
  await page.evaluate(() => { reExtractFrames(1); reExtractFrames(1); });
  await page.waitForFunction(() => mediaItems[0].frames.length === 5 && !mediaItems[0].videoEl.seeking);
  assert.equal(await page.evaluate(() => mediaItems[0].frames.length), 5);

  await page.getByRole('button', { name: 'Remove clip.webm' }).click();
  s = await page.evaluate(() => [mediaItems.length, document.getElementById('btnAnalyse-mics').disabled, document.getElementById('dropZone').hidden]);
  assert.deepEqual(s, [0, true, false]);
  assert.deepEqual(page.errors, []);
});

test('an MP4 video is taken in like the WebM one', async () => {
  const page = await openDialog();
  await page.setInputFiles('#mediaFileInput', [fixture('clip.mp4')]);
  await page.waitForFunction(() => mediaItems.length === 1 && (mediaItems[0].frames.length === 5 || mediaItems[0]._failed));
  assert.equal(await page.evaluate(() => mediaItems[0].frames.length), 5);
});

test('Clear empties the library and the photo tabs but keeps the reference plot and the other tabs', async () => {
  const page = await openDialog();
  await page.setInputFiles('#mediaFileInput', [fixture('photo.jpg')]);
  await page.waitForFunction(() => mediaItems.length === 1);
  await page.setInputFiles('#refPlotInput', [fixture('plot.pdf')]);
  await page.waitForFunction(() => refPlotBase64 !== null);
  await page.evaluate(() => {
    detectedMics = [{ id: 'a' }]; detectedLayout = [{ id: 'b' }]; detectedSketch.mics = [{ id: 'c' }];
    for (const t of ['mics', 'layout', 'sketch', 'docs']) { showAnalysing('t', 'b', false, t); showDone('Done', '', t); document.getElementById('btnImport-' + t).disabled = false; }
  });
  await page.getByRole('button', { name: '✕ Clear' }).click();
  const s = await page.evaluate(() => ({
    media: mediaItems.length, mics: detectedMics.length, layout: detectedLayout.length, sketch: detectedSketch.mics.length,
    panels: ['mics', 'layout', 'sketch', 'docs'].map(t => document.getElementById('aiStatus-' + t).classList.contains('active')),
    imports: ['mics', 'layout', 'sketch', 'docs'].map(t => document.getElementById('btnImport-' + t).disabled),
    drop: document.getElementById('dropZone').hidden, ref: refPlotBase64 !== null,
    grid: document.getElementById('mediaGrid').textContent,
  }));
  assert.deepEqual(s, { media: 0, mics: 0, layout: 0, sketch: 0, panels: [false, false, false, true], imports: [true, true, true, false],
    drop: false, ref: true, grid: 'No media added yet' });
});
