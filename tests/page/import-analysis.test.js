// The photo analyses and the sketch reading against a loopback stand-in of the model service:
// the request bodies as sent (kept as golden files), failed and cut-off replies, stage sizes, and
// runs that overlap.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup } = require('./harness.js');
const { standinFor, openAi, settle } = require('./ai-support.js');
const { okReply } = require('../standin/model-service');

const { putBackAfterEach } = require('./reuse-support');

const filePage = putBackAfterEach(setup().filePage);
const standin = standinFor();
const GOLDEN = path.resolve(__dirname, '../fixtures/import/golden');

// Compares a request body with its golden file, byte for byte (QUORVEL_UPDATE_GOLDEN=1 rewrites it).
function golden(name, body) {
  const file = path.join(GOLDEN, name + '.json');
  if (process.env.QUORVEL_UPDATE_GOLDEN) { fs.mkdirSync(GOLDEN, { recursive: true }); fs.writeFileSync(file, body); return; }
  assert.equal(body, fs.readFileSync(file, 'utf8'), 'request body ' + name);
}

// The stand-in's view of the model requests: plan replies, read the bodies as sent (compact JSON).
const model = {
  push: (...replies) => standin.server.plan(...replies),
  get bodies() { return standin.server.requests.filter(r => r.path === '/v1/messages').map(r => JSON.stringify(r.body)); },
};
const reply = obj => ({ json: okReply(JSON.stringify(obj)) });
const replyText = text => ({ json: okReply(text) });
const failure = (status, message) => ({ status, json: { error: { message } } });

// The dialog with the relay at the stand-in, the given media (name → number of frames) and stage fields.
async function openWith(media, stage = {}) {
  const page = await openAi(filePage, standin);
  await page.evaluate(([media, stage]) => {
    openPhotoModal('mics');
    let n = 0;
    for (const [name, count] of media) {
      const frames = Array.from({ length: count }, (_, i) => ({ base64: 'F' + (++n), mimeType: 'image/jpeg', thumb: 'data:,', label: name + ' #' + i }));
      mediaItems.push({ id: ++_itemIdCounter, name, type: count > 1 ? 'video' : 'image', frames, videoURL: null, videoEl: null });
    }
    renderMediaLibrary();
    if (stage.w !== undefined) document.getElementById('ctx_w').value = stage.w;
    if (stage.d !== undefined) document.getElementById('ctx_d').value = stage.d;
  }, [media, stage]);
  return page;
}

const statusOf = (page, tab) => page.evaluate(t => ({
  title: document.getElementById('aiStatusText-' + t).textContent,
  body: document.getElementById('aiStatusBody-' + t).textContent,
  importOn: !document.getElementById('btnImport-' + t).disabled,
}), tab);
async function runTab(page, tab) {
  await page.evaluate(t => { setVisionMode(t); runAnalysis(); }, tab);
  await settle(page, t => /^(Found|Read|Analysis)/.test(document.getElementById('aiStatusText-' + t).textContent) &&
    !document.getElementById('aiStatus-' + t).classList.contains('thinking'), tab);
  return statusOf(page, tab);
}

test('microphones with a reference plot: four requests as sent, a failed batch shown as failed, only microphone fields kept', async () => {
  const page = await openWith([['stage.jpg', 1], ['walk.mov', 3]], { w: 52.5, d: 40 });
  await page.evaluate(() => { refPlotBase64 = 'JVBERi0xLjc='; refPlotMimeType = 'application/pdf'; });
  model.push(
    reply({ total_mics: 2, mics: [{ name: 'L', type: 'flown', side: 'left', notes: 'tree' }, { name: 'fl', type: 'stand', side: 'left' }] }),
    failure(400, 'Could not process image'),
    reply({ description: 'b2', confidence: 'high', mics: [{ name: 'fl', type: 'spot', x_estimate_ft: -4, z_estimate_ft: 22, height_ft: 6, confidence: 'medium' }] }),
    reply({ description: 'final', confidence: 'medium', mics: [
      { ch: 1, name: 'Decca L', stand: 'Suspended / Flown', height: 15, x: -5, z: 6, reasoning: 'rule', notes: 'L', onclick: 'x', color: 'red', extra: { deep: 1 } },
      { ch: 0, name: 'Fl', stand: 'Short Boom', height: '6 ft', x: 90, z: -80, notes: '' },
    ] }),
  );
  const s = await runTab(page, 'mics');
  assert.equal(s.title, 'Found 2 microphones · 2 batches · 4 images analysed · 1 batch failed');
  assert.equal(model.bodies.length, 4);
  ['mics-ref', 'mics-batch1-ref', 'mics-batch2-ref', 'mics-synth-ref'].forEach((name, i) => golden(name, model.bodies[i]));
  // eslint-disable-next-line no-regex-spaces -- the indentation of the JSON the model is sent
  assert.match(JSON.parse(model.bodies[3]).messages[0].content[0].text, /\nBATCH 1 \(low\):\n\[\]\n\nBATCH 2 \(high\):\n\[\n \{\n  "name": "fl",/);

  const dots = await page.evaluate(() => ['batchDot-mics-0', 'batchDot-mics-1', 'batchDot-mics-synth'].map(id => document.getElementById(id).className));
  assert.deepEqual(dots, ['pass-dot failed', 'pass-dot done', 'pass-dot done']);
  const recs = await page.evaluate(() => detectedMics.map(m => Object.keys(m).sort().join(',') + ' | ' + [m.ch, m.x, m.z, m.height].join(',')));
  assert.deepEqual(recs, [
    'ch,color,height,id,name,notes,stand,x,z | 1,-5,6,15',
    'ch,color,height,id,name,notes,stand,x,z | 2,26.25,-40,6',
  ]);
  assert.deepEqual(page.errors, []);
});

// A photo whose file holds where it was taken (an Exif segment after the start of the JPEG), and
// a reference plot PDF that names its author and the program that made it.
const FIX = path.resolve(__dirname, '../fixtures/import');
function photoWithLocation() {
  const jpeg = fs.readFileSync(path.join(FIX, 'photo.jpg'));
  const exif = Buffer.concat([Buffer.from('Exif\0\0MM\0*\0\0\0\x08', 'latin1'), Buffer.from('GPSLatitude 59.9139 N GPSLongitude 10.7522 E')]);
  const head = Buffer.from([0xff, 0xe1, (exif.length + 2) >> 8, (exif.length + 2) & 0xff]);
  return Buffer.concat([jpeg.subarray(0, 2), head, exif, jpeg.subarray(2)]);
}
const pdfWithAuthor = () => Buffer.from(fs.readFileSync(path.join(FIX, 'plot.pdf'), 'latin1').replace('<</Title', '<</Author (Jane Example)\n/Title'), 'latin1');

test('what goes to the model service holds no file name, no document author and no photo location', async () => {
  const page = await openWith([]);
  await page.setInputFiles('#mediaFileInput', [{ name: 'oslo-holiday-4711.jpg', mimeType: 'image/jpeg', buffer: photoWithLocation() }]);
  await page.waitForFunction(() => mediaItems.length === 1 && mediaItems[0].frames.length === 1);
  await page.setInputFiles('#refPlotInput', [{ name: 'jane-tour-plot.pdf', mimeType: 'application/pdf', buffer: pdfWithAuthor() }]);
  await page.waitForFunction(() => refPlotBase64 !== null);
  model.push(reply({ mics: [{ name: 'L', type: 'flown', side: 'left' }] }),
    reply({ confidence: 'high', mics: [{ name: 'L', type: 'flown', x_estimate_ft: -4, z_estimate_ft: 6, height_ft: 14 }] }),
    reply({ mics: [{ ch: 1, name: 'L', stand: 'Suspended / Flown', height: 14, x: -4, z: 6 }] }));
  assert.equal((await runTab(page, 'mics')).title, 'Found 1 microphone · 1 batch · 1 image analysed');
  const bodies = standin.server.requests.filter(r => r.path === '/v1/messages').map(r => r.body);
  assert.equal(bodies.length, 3);
  const sources = bodies.flatMap(b => b.messages.flatMap(m => m.content)).filter(c => c.source)
    .map(c => ({ type: c.type, bytes: Buffer.from(c.source.data, 'base64').toString('latin1') }));
  assert.deepEqual(sources.map(s => s.type), ['document', 'document', 'image']);
  for (const s of sources) {
    for (const kept of ['Exif', 'GPSLatitude', 'Jane Example', 'HeadlessChrome', 'plot.html']) assert.ok(!s.bytes.includes(kept), `${s.type}: ${kept}`);
  }
  // The plot is still the plot: a PDF of the file's length, its pages as they were.
  assert.ok(sources[0].bytes.startsWith('%PDF-1.4') && sources[0].bytes.length === pdfWithAuthor().length);
  const all = JSON.stringify(bodies);
  for (const name of ['oslo-holiday', 'jane-tour-plot']) assert.ok(!all.includes(name), name);
  assert.match(all, /Image 1: \\"photo 1\\"/);
});

test('a reply not as asked says what was wrong, and each value held at a default says which microphone, field and length', async () => {
  const found = 'Found 0 microphones · 1 batch · 1 image analysed';
  const none = 'No microphones detected — try a clearer image or different angle. ';
  const rows = [
    // [case, media, replies, title, body, microphones as [ch, name, height, x, z]]
    ['a height as a text, a position missing', [['a.jpg', 1]], [{ mics: [{ name: 'Fl', height_ft: 'abc', z_estimate_ft: 12 }] }],
      'Found 1 microphone · 1 batch · 1 image analysed',
      '“Fl” (ch 1): height "abc" is not a length — placed at 8.0\'. “Fl” (ch 1): no X given — placed at +0.0\'.', [[1, 'Fl', 8, 0, 12]]],
    ['an object where the list is asked', [['a.jpg', 1]], [{ mics: { name: 'Fl', height_ft: 6 } }], found,
      none + 'The model’s reply for batch 1 was not a list of microphones (its “mics” was an object) — nothing of it was used.', []],
    ['a list where the reply is asked', [['a.jpg', 1]], [[{ name: 'Fl' }]], found,
      none + 'The model’s reply for batch 1 was not a list of microphones (the reply was a list, not an object) — nothing of it was used.', []],
    ['no list at all', [['a.jpg', 1]], [{ description: 'a stage' }], found,
      none + 'The model’s reply for batch 1 was not a list of microphones (it held no “mics”) — nothing of it was used.', []],
    ['a final list with wrong types and an entry that is no record', [['walk.mov', 4]],
      [{ mics: [] }, { mics: [] }, { mics: [{ ch: 2, name: 'Vc', height: [7], x: 'left', z: 9 }, 'Vc 2'] }],
      'Found 1 microphone · 2 batches · 4 images analysed',
      'The model’s final reply held 1 entry that was no microphone — left out. “Vc” (ch 2): height is a list, not a length — placed at 8.0\'. ' +
      '“Vc” (ch 2): X "left" is not a length — placed at +0.0\'.', [[2, 'Vc', 8, 0, 9]]],
  ];
  for (const [label, media, replies, title, body, mics] of rows) {
    const page = await openWith(media, { w: 60, d: 40 });
    model.push(...replies.map(reply));
    assert.deepEqual(await runTab(page, 'mics'), { title, body, importOn: mics.length > 0 }, label);
    assert.deepEqual(await page.evaluate(() => detectedMics.map(m => [m.ch, m.name, m.height, m.x, m.z])), mics, label);
  }
});

test('one batch without a reference plot is mapped directly; a cut-off reply is shown as partial', async () => {
  const page = await openWith([['a.jpg', 1], ['b.jpg', 1]], { w: '', d: '0' });
  const full = JSON.stringify({ description: 'x', confidence: 'high', mics: [
    { type: 'Flown', section: 'main_array', visual_notes: 'T-bar', x_estimate_ft: 50, z_estimate_ft: 0, height_ft: 0 },
    { name: 'Out L', type: 'boom', section: 'outrigger', x_estimate_ft: -28, z_estimate_ft: -60, height_ft: 45 },
    { name: 'Lost', type: 'spot', x_estimate_ft: 1 },
  ] });
  model.push(replyText(full.slice(0, full.indexOf('{"name":"Lost"') + 12)));
  const s = await runTab(page, 'mics');
  assert.deepEqual(s, { title: 'Found 2 microphones · 1 batch · 2 images analysed',
    body: 'Partial — a reply was cut short, so some results may be missing.', importOn: true });
  assert.equal(model.bodies.length, 1);
  golden('mics-batch-direct', model.bodies[0]);
  const recs = await page.evaluate(() => detectedMics.map(m => [m.ch, m.name, m.stand, m.x, m.z, m.height, m.notes]));
  assert.deepEqual(recs, [
    [1, 'Mic 1', 'Suspended / Flown', 33, 0, 0.5, 'Main array — T-bar'],
    [2, 'Out L', 'Regular Boom', -28, -40, 30, 'outrigger'],
  ]);
  const dots = await page.evaluate(() => Array.from(document.querySelectorAll('#batchDotsContainer-mics .pass-label')).map(e => e.textContent));
  assert.deepEqual(dots, ['Synth', 'Final']);
});

test('stage sizes outside a stage\'s range fall back to the defaults in every prompt', async () => {
  // [the plan's units, width field, depth field (typed in those units), the photo prompt's stage
  // line's start, the brief's stage line (the session's stage, 66 × 46 ft, where a field is out of
  // range), the dialog's hint]
  const refused = (what, t, unit, range) => 'stage ' + what + ' ' + t + ' ' + unit + ' refused: a stage ' + what + ' is ' + range + ' ' + unit;
  const cases = [['ft', '250', '46', 'Stage 66ft wide × 46ft deep. X=0 centre, X=-33 stage-left wall, X=+33 stage-right wall.', '66 ft wide × 46 ft deep',
    refused('width', '250', 'ft', '10 to 200') + ' — the analyses leave it out.'],
  ['ft', '-20', '131', 'Stage 66ft wide × 46ft deep.', '66 ft wide × 46 ft deep',
    refused('width', '-20', 'ft', '10 to 200') + '; ' + refused('depth', '131', 'ft', '10 to 130') + ' — the analyses leave it out.'],
  ['ft', 'abc', '9', 'Stage 66ft wide × 46ft deep.', '66 ft wide × 46 ft deep', null],
  ['ft', '1e308', 'Infinity', 'Stage 66ft wide × 46ft deep.', '66 ft wide × 46 ft deep', null], ['ft', '1e-9', '-0', 'Stage 66ft wide × 46ft deep.', '66 ft wide × 46 ft deep', null],
  ['ft', '200', '130', 'Stage 200ft wide × 130ft deep. X=0 centre, X=-100 stage-left wall, X=+100', '200 ft wide × 130 ft deep', ''],
  ['ft', '52.5', '10', 'Stage 52.5ft wide × 10ft deep. X=0 centre, X=-26.25 stage-left wall, X=+26.25', '52.5 ft wide × 10 ft deep', ''],
  // In a plan in metres the fields are in metres, taken to the tenth of a foot; the range is said in metres.
  ['m', '20', '14', 'Stage 65.6ft wide × 45.9ft deep. X=0 centre, X=-32.8 stage-left wall', '65.6 ft wide × 45.9 ft deep', ''],
  ['m', '60.96', '3.05', 'Stage 200ft wide × 10ft deep.', '200 ft wide × 10 ft deep', ''],
  ['m', '61', '2', 'Stage 66ft wide × 46ft deep.', '66 ft wide × 46 ft deep',
    refused('width', '61', 'm', '3.05 to 60.96') + '; ' + refused('depth', '2', 'm', '3.05 to 39.62') + ' — the analyses leave it out.']];
  const page = await openWith([['a.jpg', 1]]);
  const lastPrompt = () => JSON.parse(model.bodies[model.bodies.length - 1]).messages[0].content;
  for (const [units, w, d, start, brief, hint] of cases) {
    const shown = await page.evaluate(([units, w, d]) => {
      if (UNITS !== units) commitEdit(changeUnits(units));
      document.getElementById('ctx_w').value = w;
      document.getElementById('ctx_d').value = d;
      ctxStageTyped();
      return { hint: document.getElementById('ctxStageHint').textContent, units: [...document.querySelectorAll('.ctx-stage-unit')].map(u => u.textContent),
        label: document.getElementById('ctx_w').getAttribute('aria-label') };
    }, [units, w, d]);
    assert.deepEqual(shown.units, [units, units], w + ' × ' + d + ': the fields\' unit');
    assert.equal(shown.label, 'Stage width in ' + (units === 'm' ? 'metres' : 'feet'));
    if (hint !== null) assert.equal(shown.hint, hint, w + ' × ' + d + ': the hint');
    else assert.match(shown.hint, /refused/, w + ' × ' + d + ': the hint');
    model.push(reply({ mics: [] }));
    await runTab(page, 'mics');
    const text = lastPrompt()[1].text;
    assert.ok(text.startsWith(start), w + ' × ' + d + ': ' + text.slice(0, 90));
    model.push(reply({ summary: '', ensemble: 'none', venue: 'hall', channels: [], notes: [] }));
    await page.evaluate(() => { document.getElementById('briefText').value = 'Brahms 2 with the house orchestra.'; analyseFromBrief(); });
    await settle(page, () => !document.getElementById('aiStatus-brief').classList.contains('thinking'));
    assert.ok(lastPrompt()[0].text.includes('\n- Stage: ' + brief + ', '), w + ' × ' + d + ' in the brief');
  }
});

test('seating: five of seven frames observed, sections merged, positions kept on the stage', async () => {
  const page = await openWith([['pan.mp4', 7]]);
  model.push(
    reply({ stage_calibration: { camera_offset: 'left', notes: 'no fraction' }, sections: [
      { instrument: 'Vln I', section: 'strings', side: 'left', rows: 2, players_per_row: [4, 4], rows_from_conductor: 1 },
      { instrument: 'Vc', section: 'strings', side: 'right', rows: 1, players_per_row: [4], rows_from_conductor: 5 },
      { instrument: 'Vln I', section: 'strings', side: 'right', rows: 3, players_per_row: [5, 5, 4], rows_from_conductor: 2 },
    ] }),
    reply({ description: 'd', positions: [
      { label: 'Vln I', section: 'strings', x: -2, z: 8 }, { label: '', section: 'winds', x: 40, z: 0 },
      { label: 'Harp', section: 'harp', x: '-22ft' }, { label: 'Timp', section: 'percussion', x: 0, z: 99 },
    ] }),
  );
  const s = await runTab(page, 'layout');
  assert.deepEqual(s, { title: 'Found 4 positions', body: '', importOn: true });
  golden('layout-observe', model.bodies[0]);
  golden('layout-coordinates', model.bodies[1]);
  const sent = JSON.parse(model.bodies[0]).messages[0].content.filter(b => b.type === 'image').map(b => b.source.data);
  assert.deepEqual(sent, ['F1', 'F3', 'F4', 'F6', 'F7']);
  const coord = JSON.parse(model.bodies[1]).messages[0].content[0].text;
  // eslint-disable-next-line no-regex-spaces -- the indentation of the JSON the model is sent
  assert.match(coord, /"stage_calibration": \{\},\n  "sections": \[\n    \{\n      "instrument": "Vln I",\n      "section": "strings",\n      "side": "left",\n      "rows": 3,/);
  const chairs = await page.evaluate(() => detectedLayout.map(c => [c.label, c.section, c.x, c.z, c.ww]));
  assert.deepEqual(chairs, [['Vln I', 'strings', -2, 8, 2.2], ['Player', 'winds', 33, 0, 2.2], ['Harp', 'harp', -22, 46 / 3, 2.2],
    ['Timp', 'percussion', 0, 46, 2.2]]);
  const rows = await page.evaluate(() => Array.from(document.querySelectorAll('#aiResults-layout .ai-inst-row')).map(r => r.textContent));
  assert.deepEqual(rows, ["Vln I StringsX -2.0'Z 8.0'", "Player StringsX +33.0'Z 0.0'", "Harp HarpX -22.0'Z 15.3'", "Timp PercussionX +0.0'Z 46.0'"]);
});

test('sketch: six pages sent, the stage size written only by a reading that maps', async () => {
  const page = await openWith([['walk.mov', 5], ['p1.jpg', 1], ['p2.jpg', 1]]);
  model.push(reply({ orientation: 'audience at bottom', stage: { width: 52, depth: 8 }, confidence: 'low', notes: '<b>n</b>',
    mics: [{ ch: null, name: '', model: 'MK4', stand: 'Tall', height: null, x: 40, z: -50, notes: '' }],
    sections: [{ label: 'Vln I', x: -10, z: 12, count: 14.5, spanW: -5, spanD: 6 }] }));
  let s = await runTab(page, 'sketch');
  // The microphone without a height stands at the default, and says so.
  assert.deepEqual(s, { title: 'Read: 1 mic + 1 section', body: 'Confidence: low · “Mic 1” (ch 1): no height given — placed at 10.0\'.', importOn: true });
  golden('sketch', model.bodies[0]);
  const labels = JSON.parse(model.bodies[0]).messages[0].content.filter(b => b.type === 'text').map(b => b.text);
  // Each page under its item's kind and place, not its file's name.
  assert.deepEqual(labels, ['Sketch page 1 (video 1):', 'Sketch page 2 (video 1):', 'Sketch page 3 (video 1):', 'Sketch page 4 (video 1):',
    'Sketch page 5 (video 1):', 'Sketch page 6 (photo 2):', 'Read the sketch(es) and return the JSON now.']);
  let st = await page.evaluate(() => ({ w: ctx_w.value, d: ctx_d.value, mics: detectedSketch.mics.map(m => [m.ch, m.name, m.height, m.x, m.z]),
    sections: detectedSketch.sections, html: document.getElementById('aiResults-sketch').innerHTML }));
  assert.deepEqual([st.w, st.d], ['52', '46']);
  assert.deepEqual(st.mics, [[1, 'Mic 1', 10, 26, -44]]);
  assert.deepEqual(st.sections, [{ label: 'Vln I', x: -10, z: 12, count: 15, spanD: 6 }]);
  assert.ok(st.html.includes('&lt;b&gt;n&lt;/b&gt;') && st.html.includes('🎻 1 section → 15 positions'), st.html);

  // A reading with nothing in it fails and changes neither the results nor the stage size.
  model.push(reply({ orientation: '', stage: { width: 80, depth: 60 }, mics: [], sections: [], notes: '', confidence: 'low' }));
  s = await runTab(page, 'sketch');
  assert.deepEqual(s, { title: 'Analysis failed', body: 'Nothing recognisable found — try a clearer photo, or add measurement labels to the sketch.', importOn: false });
  st = await page.evaluate(() => [ctx_w.value, ctx_d.value, detectedSketch.mics.length, detectedSketch.sections.length]);
  assert.deepEqual(st, ['52', '46', 1, 1]);
});

test('Analyse stays disabled while its tab runs, and an older run never overwrites a newer one', async () => {
  const page = await openWith([['a.jpg', 1]]);
  // The first request waits for the test to answer it; later ones go to the stand-in.
  await page.evaluate(() => {
    const send = askModel;
    window.__first = null;
    askModel = (...args) => {
      if (window.__first) return send(...args);
      return new Promise(resolve => { window.__first = resolve; });
    };
  });
  model.push(reply({ mics: [{ name: 'New', type: 'spot', x_estimate_ft: 1, z_estimate_ft: 2, height_ft: 3 }] }));
  await page.evaluate(() => runAnalysis());
  await settle(page, () => window.__first !== null);
  // A photo joining the library redraws it; the running tab's button stays off, the others come on.
  await page.evaluate(() => { mediaItems.push({ id: ++_itemIdCounter, name: 'b.jpg', type: 'image', frames: [{ base64: 'Fb', mimeType: 'image/jpeg', thumb: 'data:,', label: 'b' }] }); renderMediaLibrary(); });
  assert.deepEqual(await page.evaluate(() => ['mics', 'layout'].map(t => document.getElementById('btnAnalyse-' + t).disabled)), [true, false]);

  await page.evaluate(() => analyseForMics());
  await settle(page, () => detectedMics.length === 1);
  await page.evaluate(() => window.__first(JSON.stringify({ mics: [{ name: 'Old' }] })));
  await page.clock.runFor(2000);
  const s = await page.evaluate(() => [detectedMics.map(m => m.name), document.getElementById('aiStatusText-mics').textContent,
    document.getElementById('btnAnalyse-mics').disabled]);
  assert.deepEqual(s, [['New'], 'Found 1 microphone · 1 batch · 2 images analysed', false]);
});

test('entries of a reply that are not records are left out: reference plot, batches, synthesis, seating, sketch', async () => {
  const page = await openWith([['a.jpg', 1], ['walk.mov', 3]]);
  await page.evaluate(() => { refPlotBase64 = 'JVBERi0xLjc='; refPlotMimeType = 'application/pdf'; });
  model.push(
    reply({ total_mics: 3, mics: [null, { name: 'A', type: 'flown', side: 'left' }, 3] }),
    reply({ mics: [null, { name: 'A', x_estimate_ft: -4, z_estimate_ft: 6, height_ft: 14, confidence: 'high' }] }),
    reply({ mics: ['B', { name: 'B', x_estimate_ft: 3 }, [1]] }),
    reply({ mics: [null, { ch: 1, name: 'A', stand: 'Suspended / Flown', height: 14, x: -4, z: 6 }, 'C'] }),
  );
  let s = await runTab(page, 'mics');
  assert.equal(s.title, 'Found 1 microphone · 2 batches · 4 images analysed');
  const texts = model.bodies.map(b => JSON.parse(b).messages[0].content.filter(c => c.type === 'text').pop().text);
  assert.match(texts[1], /CONFIRMED MIC LIST from the reference plot diagram \(1 total mics\):\n {2}1\. "A" — flown, left side, \n/);
  assert.match(texts[3], /COMPLETE MIC LIST from reference diagram \(1 mics[^\n]*\n {2}1\. "A" \(flown, left\)\n/);
  assert.match(texts[3], /BATCH 1 \(medium\):\n\[\n \{\n {2}"name": "A",[^\]]*\]\n\nBATCH 2 \(medium\):\n\[\n \{\n {2}"name": "B",\n {2}"x": 3\n \}\n\]/);
  assert.deepEqual(await page.evaluate(() => detectedMics.map(m => [m.ch, m.name, m.x])), [[1, 'A', -4]]);

  // Without a reference plot: two batches and the synthesis.
  await page.evaluate(() => clearRefPlot());
  model.push(reply({ mics: [null, { name: 'A' }] }), reply({ mics: [] }), reply({ mics: [{ name: 'A', x: 1 }, null] }));
  s = await runTab(page, 'mics');
  assert.equal(s.title, 'Found 1 microphone · 2 batches · 4 images analysed');

  // A single batch mapped directly: only the records become microphones.
  await page.evaluate(() => { mediaItems.splice(1); renderMediaLibrary(); });
  model.push(reply({ mics: [null, { name: 'Solo', x_estimate_ft: 2, z_estimate_ft: 3 }, false] }));
  s = await runTab(page, 'mics');
  assert.equal(s.title, 'Found 1 microphone · 1 batch · 1 image analysed');
  assert.deepEqual(await page.evaluate(() => detectedMics.map(m => [m.ch, m.name])), [[1, 'Solo']]);

  model.push(
    reply({ sections: [null, { instrument: 'Vc', section: 'strings', rows: 1, players_per_row: [2] }] }),
    reply({ positions: [null, { label: 'Vc', section: 'strings', x: 3, z: 9 }, 'x'] }),
  );
  s = await runTab(page, 'layout');
  assert.equal(s.title, 'Found 1 position');
  assert.match(JSON.parse(model.bodies[model.bodies.length - 1]).messages[0].content[0].text, /"sections": \[\n {4}\{\n {6}"instrument": "Vc"/);

  model.push(reply({ orientation: '', stage: { width: null, depth: null }, notes: '', confidence: 'low',
    mics: [null, { ch: 2, name: 'Main L', x: 1, z: 2 }], sections: [7, { label: 'Vc', x: 3, z: 9, count: 2 }] }));
  s = await runTab(page, 'sketch');
  assert.equal(s.title, 'Read: 1 mic + 1 section');
  assert.deepEqual(await page.evaluate(() => [detectedSketch.mics.map(m => m.name), detectedSketch.sections.map(x => x.label)]), [['Main L'], ['Vc']]);
  model.push(reply({ orientation: '', stage: { width: null, depth: null }, notes: '', confidence: 'low', mics: [null], sections: ['Vln I'] }));
  s = await runTab(page, 'sketch');
  assert.equal(s.body, 'Nothing recognisable found — try a clearer photo, or add measurement labels to the sketch.');
  assert.deepEqual(page.errors, []);
});

test('the dialog\'s stage bounds the prompts and the positions alike, and the import keeps them', async () => {
  const page = await openWith([['a.jpg', 1]], { w: 100, d: 60 });
  model.push(reply({ mics: [{ name: 'Out R', x_estimate_ft: 45, z_estimate_ft: 55 }, { name: 'Far', x_estimate_ft: 70, z_estimate_ft: 80 },
    { name: 'Hall', x_estimate_ft: -70, z_estimate_ft: -50 }] }));
  await runTab(page, 'mics');
  assert.ok(JSON.parse(model.bodies[0]).messages[0].content[1].text.startsWith(
    'Stage 100ft wide × 60ft deep. X=0 centre, X=-50 stage-left wall, X=+50 stage-right wall.'));
  assert.deepEqual(await page.evaluate(() => detectedMics.map(m => [m.name, m.x, m.z])), [['Out R', 45, 55], ['Far', 50, 60], ['Hall', -50, -40]]);
  await page.evaluate(() => importResults());
  assert.deepEqual(await page.evaluate(() => mics.map(m => [m.name, m.x, m.z])), [['Out R', 45, 55], ['Far', 50, 60], ['Hall', -50, -40]]);

  model.push(reply({ sections: [] }), reply({ positions: [{ label: 'Hp', section: 'harp', x: -45, z: 55 }, { label: 'Timp', section: 'percussion', x: 70 }] }));
  await runTab(page, 'layout');
  assert.match(JSON.parse(model.bodies[2]).messages[0].content[0].text, /^Stage 100ft wide × 60ft deep\. X=0 conductor podium centre, X=-50ft=stage-left wall, X=\+50ft=stage-right wall\. Z=0 downstage edge, Z=60ft back wall\./);
  assert.deepEqual(await page.evaluate(() => detectedLayout.map(c => [c.label, c.x, c.z])), [['Hp', -45, 55], ['Timp', 50, 20]]);

  model.push(reply({ orientation: '', stage: { width: null, depth: null }, notes: '', confidence: 'low', sections: [],
    mics: [{ ch: 1, name: 'Tree', x: 45, z: 55 }, { ch: 2, name: 'Wide', x: -80, z: 90 }] }));
  await runTab(page, 'sketch');
  assert.match(JSON.parse(model.bodies[3]).system[0].text, /Stage is 100 ft wide, 60 ft deep\./);
  assert.deepEqual(await page.evaluate(() => detectedSketch.mics.map(m => [m.name, m.x, m.z])), [['Tree', 45, 55], ['Wide', -50, 60]]);
});

test('a pass whose request fails shows failed, a cancelled one stops: no dot is left pulsing', async () => {
  // [tab, media, replies, dot ids, their classes after the run, the panel's title]
  const cases = [
    ['mics', [['walk.mov', 4]], [reply({ mics: [] }), reply({ mics: [] }), failure(400, 'bad synthesis')],
      ['batchDot-mics-0', 'batchDot-mics-1', 'batchDot-mics-synth'], ['done', 'done', 'failed'], 'Analysis failed'],
    ['mics', [['a.jpg', 1]], [failure(400, 'bad batch')], ['batchDot-mics-0', 'batchDot-mics-synth'], ['failed', ''], 'Analysis failed'],
    ['layout', [['a.jpg', 1]], [reply({ sections: [] }), failure(400, 'bad coordinates')], ['bDot-layout-0', 'bDot-layout-synth'], ['done', 'failed'], 'Analysis failed'],
    ['layout', [['a.jpg', 1]], [failure(400, 'bad observation')], ['bDot-layout-0', 'bDot-layout-synth'], ['failed', ''], 'Analysis failed'],
    ['mics', [['a.jpg', 1]], [{ stall: true }], ['batchDot-mics-0', 'batchDot-mics-synth'], ['', ''], 'Analysis cancelled'],
  ];
  for (const [tab, media, replies, ids, classes, title] of cases) {
    const page = await openWith(media);
    model.push(...replies);
    let s;
    if (replies[0].stall) {
      await page.evaluate(t => { setVisionMode(t); runAnalysis(); }, tab);
      await page.waitForFunction(() => /active/.test((document.getElementById('batchDot-mics-0') || {}).className));
      await page.evaluate(() => cancelAnalysis());
      await settle(page, t => document.getElementById('aiStatusText-' + t).textContent === 'Analysis cancelled', tab);
      s = await statusOf(page, tab);
    } else {
      s = await runTab(page, tab);
    }
    assert.equal(s.title, title, tab + ' ' + classes);
    const got = await page.evaluate(list => list.map(id => document.getElementById(id).className.replace(/^pass-dot ?/, '')), ids);
    assert.deepEqual(got, classes, tab + ' ' + title);
    if (classes.includes('failed')) {
      const tip = await page.evaluate(list => document.getElementById(list).title, ids[classes.indexOf('failed')]);
      assert.match(tip, /failed: bad /);
    }
    standin.server.reset();
  }
});

test('an aim and a pattern a reply gives reach the imported microphones, wrapped and read; absent ones stay absent', async () => {
  // [aim sent, pattern sent, aim kept, pattern kept]; undefined: not sent / not on the microphone.
  const cases = [
    [-55, 'cardioid', -55, 'cardioid'],
    [400, 'Super-Cardioid', 40, 'supercardioid'],
    ['-190', 'shotgun', 170, 'shotgun'],
    [undefined, undefined, undefined, undefined],
    [null, 'fig 8', undefined, 'figure-8'],
  ];
  const facing = (c, i) => {
    const m = { name: 'M' + i };
    if (c[0] !== undefined) m.aim = c[0];
    if (c[1] !== undefined) m.pattern = c[1];
    return m;
  };
  const kept = () => page.evaluate(() => mics.map(m => [m.name, 'aim' in m ? m.aim : undefined, 'pattern' in m ? m.pattern : undefined]));
  const want = cases.map((c, i) => ['M' + i, c[2], c[3]]);
  const page = await openWith([['a.jpg', 1]]);

  // One batch, mapped directly.
  model.push(reply({ mics: cases.map((c, i) => Object.assign(facing(c, i), { type: 'spot', x_estimate_ft: i, z_estimate_ft: 5 })) }));
  await runTab(page, 'mics');
  await page.evaluate(() => importResults());
  assert.deepEqual(await kept(), want, 'direct');

  // Two batches and the synthesis.
  await page.evaluate(() => { mediaItems.push({ id: ++_itemIdCounter, name: 'v.mov', type: 'video', videoURL: null, videoEl: null,
    frames: [1, 2, 3].map(i => ({ base64: 'V' + i, mimeType: 'image/jpeg', thumb: 'data:,', label: 'v' + i })) }); renderMediaLibrary(); });
  model.push(reply({ mics: [] }), reply({ mics: [] }),
    reply({ mics: cases.map((c, i) => Object.assign(facing(c, i), { ch: i + 1, stand: 'Tall', height: 8, x: i, z: 5 })) }));
  await runTab(page, 'mics');
  await page.evaluate(() => importResults());
  assert.deepEqual(await kept(), want, 'synthesis');

  // The sketch.
  model.push(reply({ orientation: '', stage: { width: null, depth: null }, notes: '', confidence: 'low', sections: [],
    mics: cases.map((c, i) => Object.assign(facing(c, i), { ch: i + 1, x: i, z: 5 })) }));
  await runTab(page, 'sketch');
  await page.evaluate(() => importResults());
  assert.deepEqual(await kept(), want, 'sketch');
  assert.deepEqual(page.errors, []);
});

test('a reply naming 100,000 microphones is cut at the plan\'s 5,000 and says so; nothing past them reaches the review or the plan', async () => {
  const named = (n, word = 'M') => Array.from({ length: n }, (_, i) => ({ ch: i + 1, name: word + ' ' + (i + 1), type: 'spot', stand: 'Short Boom',
    x_estimate_ft: 1, z_estimate_ft: 5, height_ft: 6, x: 1, z: 5, height: 6 }));
  const cut = 'The reply named 100,000 microphones; the first 5,000 were read, 95,000 left out.';
  const two = 'Found 5000 microphones · 2 batches · 4 images analysed';
  const cases = [
    // [case, media, replies, title, body, a name the synthesis was sent, one it was not]
    ['one batch, mapped directly', [['a.jpg', 1]], [{ mics: named(100000) }], 'Found 5000 microphones · 1 batch · 1 image analysed', cut],
    ['the final list', [['v.mov', 4]], [{ mics: [] }, { mics: [] }, { mics: named(100000) }], two, cut],
    ['batches that name more than a plan holds between them', [['v.mov', 4]],
      [{ mics: named(3000, 'A') }, { mics: named(3000, 'B') }, { mics: named(100000) }], two,
      'The reply named 3,000 microphones; the first 2,000 were read, 1,000 left out. ' + cut, '\\"B 2000\\"', '\\"B 2001\\"'],
  ];
  for (const [label, media, replies, title, body, sent, unsent] of cases) {
    const page = await openWith(media);
    model.push(...replies.map(reply));
    assert.deepEqual(await runTab(page, 'mics'), { title, body, importOn: true }, label);
    // The synthesis, the last request, is sent the observations the cap kept and no other.
    const synthesis = model.bodies[model.bodies.length - 1];
    if (sent) assert.deepEqual([synthesis.includes(sent), synthesis.includes(unsent)], [true, false], label);
    assert.deepEqual(await page.evaluate(() => [detectedMics.length, detectedMics[4999].name,
      document.querySelectorAll('#aiResults-mics .ai-mic-row').length]), [5000, 'M 5000', 5000], label);
    await page.evaluate(() => importResults());
    assert.deepEqual(await page.evaluate(() => [mics.length, mics[0].name, mics[4999].name, mics.some(m => m.name === 'M 5001')]),
      [5000, 'M 1', 'M 5000', false], label);
    assert.deepEqual(page.errors, [], label);
  }
});

test('a reply that drips ends at the deadline of the whole reply, one that falls silent at the silence limit; Retry sends again and its reply lands', async () => {
  const sketch = reply({ orientation: '', stage: { width: null, depth: null }, notes: '', confidence: 'low', sections: [],
    mics: [{ ch: 1, name: 'Tree', x: 45, z: 55 }] });
  const cases = [
    // [the slow reply, bytes it drips (one every 30 s of the page's clock), when it ends, the message]
    [{ drip: true, json: okReply('{}') }, 5, 180000, 'The reply was still arriving after 3 minutes — API may be busy. Try again, or reduce images.'],
    [{ stallBody: true, json: okReply('{}') }, 0, 90000, 'Request timed out after 90 seconds — API may be busy. Try again, or reduce images.'],
  ];
  for (const [slow, drips, end, message] of cases) {
    const page = await openWith([['a.jpg', 1]]);
    // Each piece of the body the page has read.
    await page.evaluate(() => {
      window.__chunks = 0;
      const decode = TextDecoder.prototype.decode;
      TextDecoder.prototype.decode = function (bytes, opts) { if (opts && opts.stream) window.__chunks++; return decode.call(this, bytes, opts); };
    });
    model.push(slow);
    await page.evaluate(() => { setVisionMode('sketch'); runAnalysis(); });
    // The page's server hands the reply's head on with its first byte.
    await standin.server.waitFor(1);
    if (slow.stallBody) await page.waitForFunction(() => window.__chunks >= 1);
    let at = 0;
    for (let n = 1; n <= drips; n++) {
      assert.equal(standin.server.drip(), 1);
      await page.waitForFunction(k => window.__chunks >= k, n);
      await page.clock.runFor(30000);
      at += 30000;
    }
    await page.clock.runFor(end - at - 1);
    assert.equal((await statusOf(page, 'sketch')).body.includes(message), false, message);
    await page.clock.runFor(1);
    await settle(page, t => document.getElementById('aiStatusText-' + t).textContent === 'Analysis failed', 'sketch');
    const failed = await page.evaluate(() => ({
      body: document.getElementById('aiStatusBody-sketch').textContent,
      retry: [...document.querySelectorAll('#aiStatusBody-sketch button')].map(b => b.textContent),
    }));
    assert.ok(failed.body.includes(message), failed.body);
    assert.deepEqual(failed.retry, ['Retry']);
    assert.equal(model.bodies.length, 1);

    // Retry sends the same request again, and its reply lands.
    model.push(sketch);
    await page.evaluate(() => document.querySelector('#aiStatusBody-sketch button').click());
    // The run's own title ("Reading 1 sketch page…") also begins with "Read": wait for the run to end.
    await settle(page, t => /^(Found|Read)/.test(document.getElementById('aiStatusText-' + t).textContent) &&
      !document.getElementById('aiStatus-' + t).classList.contains('thinking'), 'sketch');
    assert.deepEqual(model.bodies, [model.bodies[0], model.bodies[0]]);
    assert.deepEqual(await page.evaluate(() => detectedSketch.mics.map(m => m.name)), ['Tree']);
    standin.server.reset();
  }
});
