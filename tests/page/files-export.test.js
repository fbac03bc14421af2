// The channel list as CSV and plain text, the stage image, and the save menu.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, openHeld, recordToasts, allToasts, captureDownloads, downloads, exportedFile } = require('./harness');

const { openPage, filePage } = setup();
// The file's one page at its start, its timers held and its notices recorded (allToasts).
const held = async () => recordToasts(await filePage({ clock: true }));

const MICS = [
  { id: 'a', ch: 3, name: '=SUM(A1:A2)', model: 'MK 4', preamp: 'A1', gain: -3, stand: 'Tall', height: 10, x: -40, z: -12, notes: 'says "hi", ok' },
  { id: 'b', ch: '', name: '+Room L', model: '', preamp: '', gain: '', stand: '', height: 6, x: 0, z: 0, notes: '-dash note' },
  { id: 'r', ch: 1, name: 'Tree C', model: 'M50', preamp: 'B', gain: 0, stand: 'Suspended / Flown', height: 12, x: 0, z: -2, notes: '\tTab' },
  { id: 'd', ch: 1000, name: '@mention', height: 6, x: 5.25, z: 3.25 },
];
// No players are seated: each delay is its capsule's distance to the reference.
const SESSION = { session: 'Gala  Night', mics: MICS, instruments: [], units: 'ft', delay: { ref: ['r'], tempC: 20 }, format: { rate: 44100, bits: 24 } };

test('the CSV matches the fixtures byte for byte, in the plan\'s units', async () => {
  const page = await held();
  await page.evaluate(s => applySessionData(s), SESSION);
  for (const [units, fixture] of [['ft', 'files-input-list.csv'], ['m', 'files-input-list-m.csv']]) {
    await page.evaluate(u => commitEdit(changeUnits(u)), units);
    const csv = await exportedFile(page, 'exportCSV');
    assert.equal(csv.name, 'Gala_Night_input_list.csv');
    assert.equal(csv.type, 'text/csv');
    assert.equal(csv.text, fs.readFileSync(path.join(__dirname, 'fixtures', fixture), 'utf8'), units);
  }
  assert.deepEqual(await allToasts(page), [], 'no confirmation for the channel lists');
});

test('the plain-text list', async () => {
  const page = await held();
  await page.evaluate(s => applySessionData(s), { ...SESSION, mics: MICS.slice(0, 3) });
  const txt = await exportedFile(page, 'exportText');
  assert.equal(txt.name, 'Gala_Night_input_list.txt');
  assert.equal(txt.type, 'text/plain');
  assert.equal(txt.text, [
    'INPUT LIST — Gala  Night',
    '─'.repeat(60),
    '',
    'CH 1    Tree C                   M50                 ',
    '       Preamp: B | Gain: 0dB | Stand: Suspended / Flown | Height: 12\'0" | Delay: reference',
    '       Position: Centreline  ·  2\' into audience | \tTab',
    '',
    'CH 3    =SUM(A1:A2)              MK 4                ',
    '       Preamp: A1 | Gain: -3dB | Stand: Tall | Height: 10\'0" | Delay: 36.64 ms · 1616',
    '       Position: 40\' left of centre  ·  12\' into audience | says "hi", ok',
    '',
    'CH      +Room L                  —                   ',
    '       Preamp: — | Gain: — | Stand: — | Height: 6\'0" | Delay: 5.61 ms · 248',
    '       Position: Centreline  ·  0\' upstage | -dash note',
    '',
    '',
  ].join('\n'));

  // An empty list: the head alone, in both forms.
  await page.evaluate(() => applySessionData({ session: '', mics: [] }));
  assert.equal((await exportedFile(page, 'exportText')).text, 'INPUT LIST — Untitled Session\n' + '─'.repeat(60) + '\n\n');
  const csv = await exportedFile(page, 'exportCSV');
  assert.equal(csv.name, 'Untitled_Session_input_list.csv');
  assert.equal(csv.text.split('\n').length, 2);
});

test('the stage image: the canvas under a title band, scaled with the device pixels', async () => {
  const page = await openHeld(openPage, { deviceScaleFactor: 2 });
  const png = await page.evaluate(async () => {
    const src = document.getElementById('stage3d');
    const sizes = [src.width, src.height];
    const c = _stageImageCanvas();
    const g = c.getContext('2d');
    const px = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data);
    return { sizes, out: [c.width, c.height], corner: px(1, 1), dpr: canvasPixelRatio };
  });
  assert.equal(png.dpr, 2);
  assert.deepEqual(png.out, [png.sizes[0], png.sizes[1] + 88]);
  assert.deepEqual(png.corner, [0x0a, 0x0d, 0x12, 255]);

  await captureDownloads(page);
  await page.evaluate(() => exportStagePng());
  await page.waitForFunction(() => window.__downloads.length === 1);
  const [file] = await downloads(page);
  assert.deepEqual([file.name, file.type], ['Untitled_Session_stage.png', 'image/png']);
  assert.deepEqual(await allToasts(page), [{ kind: 'ok', text: 'Stage image saved (.png)' }]);

  await page.evaluate(() => {
    window.__toasts.length = 0;
    HTMLCanvasElement.prototype.toBlob = function (cb) { cb(null); };
    exportStagePng();
    HTMLCanvasElement.prototype.toBlob = function () { throw new Error('tainted canvas: the stage holds a picture from another site, ' + 'x'.repeat(40)); };
    exportStagePng();
  });
  assert.deepEqual(await allToasts(page), [
    { kind: 'err', text: 'Image export failed' },
    { kind: 'err', text: 'Image export failed: tainted canvas: the stage holds a picture from another site,' },
  ]);
});

// Every file the page hands over, named after a session whose name is long (150 characters, most
// of two or three bytes in UTF-8, one of four) and holds direction controls: in the browser its
// download, in the desktop program the name its save dialog suggests (through the host bridge).
test('every file\'s name fits the file systems with its ending, and holds no direction controls, in both editions', async () => {
  const NAME = 'Sinfonía № 9 — Großer Saal 🎻 \u202eevil.exe\u202c ' + 'Ω'.repeat(110);
  assert.equal(Array.from(NAME).length, 150);
  const EXPORTS = [
    ['exportCSV', '_input_list.csv'], ['exportText', '_input_list.txt'], ['exportStagePng', '_stage.png'],
    ['exportInputListXlsx', '_input_list.xlsx'], ['saveSession', '_quorvel.json'], ['saveSessionHtml', '.html'],
    ['exportReaperProject', '.RPP'], ['exportReaperTemplate', '.RTrackTemplate'], ['exportArdourSession', '.zip', ''],
  ];
  const host = () => {
    window.__asked = [];
    const save = o => { window.__asked.push(o.defaultPath); return Promise.resolve(null); };
    window.__QUORVEL__ = { dialog: { save }, fs: { writeFile: () => Promise.resolve(), writeFolder: () => Promise.resolve() } };
  };
  const editions = [
    ['browser', null, async page => { await captureDownloads(page); }, async page => (await downloads(page)).map(d => d.name)],
    ['desktop', { init: host }, async () => {}, page => page.evaluate(() => window.__asked)],
  ];
  const stem = 'Sinfonía_№_9_—_Großer_Saal_🎻_evil.exe_' + 'Ω'.repeat(110);
  // The browser on the file's page, the desktop program on a page of its own.
  for (const [edition, opts, start, names] of editions) {
    const page = opts ? await openHeld(openPage, opts) : await held();
    await page.evaluate(n => {
      applySessionData({ session: n, mics: [{ id: 'a', ch: 1, name: 'Tree L', x: 0, z: 5 }] });
      deviceStore.set('quorvel_recording_session', JSON.stringify({ sampleRate: 48000, bitDepth: 24 }));
    }, NAME);
    await start(page);
    for (const [i, [run]] of EXPORTS.entries()) {
      await page.evaluate(f => window[f](), run);
      await page.waitForFunction(n => (window.__downloads || window.__asked).length === n || window.__toasts.some(t => t.kind === 'err'), i + 1);
    }
    assert.deepEqual((await allToasts(page)).filter(t => t.kind === 'err'), [], edition);
    const got = await names(page);
    for (const [i, [run, tail, desktopTail = tail]] of EXPORTS.entries()) {
      const name = got[i], end = edition === 'desktop' ? desktopTail : tail;
      assert.ok(Buffer.byteLength(name) <= 255, `${edition} ${run}: ${Buffer.byteLength(name)} bytes`);
      assert.ok(name.endsWith(end) && stem.startsWith(name.slice(0, -end.length || undefined)), `${edition} ${run}: ${name}`);
      assert.doesNotMatch(name, /[\u202a-\u202e\u2066-\u2069]/, `${edition} ${run}`);
    }
    // The session's own files keep as much of the name as fits.
    assert.ok(got.slice(0, 6).every(n => Buffer.byteLength(n) > 250), edition);
  }
});

test('the save menu: placing, focus, closing and its entries', async () => {
  const page = await held();
  const menu = () => page.evaluate(() => {
    const m = document.getElementById('saveMenu');
    const b = document.getElementById('saveMenuBtn').getBoundingClientRect();
    return { shown: m.style.display === 'block', top: m.style.top, left: parseInt(m.style.left, 10), btnBottom: b.bottom, btnLeft: b.left,
      focus: document.activeElement.id || document.activeElement.textContent.slice(0, 12), inBody: m.parentNode === document.body };
  });
  await page.click('#saveMenuBtn');
  let m = await menu();
  assert.equal(m.shown, true);
  assert.equal(m.inBody, true);
  assert.equal(m.top, Math.round(m.btnBottom + 6) + 'px');
  assert.equal(m.left, Math.round(Math.min(m.btnLeft, 1400 - 290 - 10)));
  await page.mouse.click(300, 500);                       // a click elsewhere closes it
  assert.equal((await menu()).shown, false);

  // From the keyboard: focus goes to the first entry, Escape brings it back to ▾.
  await page.focus('#saveMenuBtn');
  await page.keyboard.press('Enter');
  m = await menu();
  assert.deepEqual([m.shown, m.focus], [true, '⬇ App file (']);
  await page.keyboard.press('Escape');
  m = await menu();
  assert.deepEqual([m.shown, m.focus], [false, 'saveMenuBtn']);

  // An entry closes the menu, then runs.
  await captureDownloads(page);
  await page.click('#saveMenuBtn');
  await page.click('#saveMenu >> text=Data backup');
  await page.waitForFunction(() => window.__downloads.length === 1);
  assert.equal((await menu()).shown, false);

  // In a narrow window it keeps 10 px from the left edge.
  const narrow = await openPage({ viewport: { width: 300, height: 700 } });
  await narrow.evaluate(() => toggleSaveMenu({ stopPropagation() {}, detail: 1 }));
  assert.equal(await narrow.evaluate(() => document.getElementById('saveMenu').getBoundingClientRect().left), 10);
});
