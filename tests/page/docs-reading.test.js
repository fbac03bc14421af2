// Reading documents and drafting from a brief through a stand-in of the model service (and the
// demo replies): the prompts as sent, the drafts, the imports with their undo entries, runs that
// overlap, and the session's limits.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, openHeld, lastToast, allToasts, putSession } = require('./harness');
const { KEY, standinFor, routeVendor } = require('./ai-support.js');
const { okReply } = require('../standin/model-service');

const { heldFilePage, putBackAfterEach } = require('./reuse-support');

const harness = setup();
const { openPage } = harness;
const filePage = putBackAfterEach(harness.filePage);
const FIX = path.join(__dirname, '../fixtures/docs');
const fixture = name => fs.readFileSync(path.join(FIX, name), 'utf8');

const standin = standinFor();
const replyOf = rec => ({ json: okReply(JSON.stringify(rec)) });

// The loopback stand-in of the model service in the own-key mode, with a reply planned for each
// record given; `sent()` gives the message requests' bodies as the stand-in received them.
async function standIn(page, ...records) {
  standin.server.plan(...records.map(replyOf));
  await routeVendor(page, standin);
  await page.evaluate(key => {
    deviceStore.set('quorvel_ai_mode', 'key');
    document.getElementById('apiKeyInput').value = key;
  }, KEY);
  return {
    push: (...more) => standin.server.plan(...more.map(replyOf)),
    sent: () => standin.server.requests.filter(r => r.path === '/v1/messages').map(r => r.body),
  };
}

const attachBoth = page => page.evaluate(() => {
  docFiles.inputList = { base64: 'JVBERi0=', mimeType: 'application/pdf', isPdf: true, name: 'list.pdf' };
  docFiles.micPlot = { base64: '/9j/AA==', mimeType: 'image/jpeg', isPdf: false, name: 'plot.jpg' };
  _syncDocParseBtn();
});
const panel = (page, tab) => page.evaluate(t => ({
  cls: document.getElementById('aiStatus-' + t).className,
  title: document.getElementById('aiStatusText-' + t).textContent,
  body: document.getElementById('aiStatusBody-' + t).textContent,
  importOn: !document.getElementById('btnImport-' + t).disabled,
}), tab);
const waitPanel = (page, tab) => page.waitForFunction(t => /done|error/.test(document.getElementById('aiStatus-' + t).className)
  || document.getElementById('aiStatusText-' + t).textContent === 'Analysis cancelled', tab);

test('both documents: the list is read first, the plot prompt carries its rows, byte for byte', async () => {
  const page = await openPage({ seed: 2 });
  const [list, plot] = await page.evaluate(() => [_demoRecord(SCHEMA_DOC_LIST), _demoRecord(SCHEMA_DOC_PLOT)]);
  const model = await standIn(page, list, plot);
  await page.evaluate(() => openPhotoModal('docs'));
  await attachBoth(page);
  await page.click('#btnAnalyse-docs');
  await waitPanel(page, 'docs');
  const bodies = model.sent();
  assert.equal(bodies.length, 2);

  const system = 'You are a meticulous assistant to a professional recording engineer. You transcribe input lists and read mic plots exactly as drawn and written; you never invent data. Respond ONLY with the JSON requested.';
  const [first, second] = bodies;
  assert.equal(first.system[0].text, system);
  assert.deepEqual(first.messages[0].content, [
    { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: 'JVBERi0=' }, title: 'Microphone input list' },
    { type: 'text', text: fixture('list-prompt.txt') },
  ]);
  assert.equal(first.max_tokens, 24000);
  assert.ok(first.output_config && first.output_config.format.schema.properties.channels);

  const bare = fixture('plot-prompt-bare.txt');
  const cut = bare.indexOf('\n\n');
  const rows = [
    `  1 · Main L · MKH 8020 · Tall Stand · 7'4"`, `  2 · Main C · MKH 8020 · Tall Stand · 7'4"`,
    `  3 · Main R · MKH 8020 · Tall Stand · 7'4"`, `  4 · Vln L · SF-2 · Regular Boom · 5'9"`,
    `  5 · Vln R · SF-2 · Regular Boom · 5'9"`, `  6 · Cello L · SF-2 · Regular Boom · 4'8"`,
    `  7 · Cello R · SF-2 · Regular Boom · 4'8"`, `  9 · Surr L · 4006A · Tall Stand · 6'6"`, `  10 · Surr R · 4006A · Tall Stand · 6'6"`,
  ];
  const expected = bare.slice(0, cut) + "\n\nThe session's input list (channel · source · mic · stand · height):\n" + rows.join('\n') + bare.slice(cut);
  assert.deepEqual(second.messages[0].content[0], { type: 'image', source: { type: 'base64', media_type: 'image/jpeg', data: '/9j/AA==' } });
  assert.equal(second.messages[0].content[1].text, expected);

  const p = await panel(page, 'docs');
  assert.deepEqual(p, { cls: 'ai-status active done', title: '9 channels · 9 placed from the plot · 2 players',
    body: 'Studio layout. Review below, then Import — everything stays editable.', importOn: true });
  const notes = await page.evaluate(() => docImportResult.notes.slice(0, 2));
  assert.deepEqual(notes, ['Risers: Violin 10", Cello 10"', '1 spare channel skipped']);
  const review = await page.evaluate(() => document.getElementById('aiResults-docs').innerText);
  assert.match(review, /DEMO — Duo session: Violin & Cello · Studio A \(demo\)/);
  assert.match(review, /Studio \/ live room · players: Violin, Cello · 3 gobos \/ panels/);
});

test('a plot alone is one request; an input list without a channel table stops before the plot', async () => {
  const page = await heldFilePage(filePage);
  const plot = await page.evaluate(() => _demoRecord(SCHEMA_DOC_PLOT));
  const model = await standIn(page, { header: {}, extras: '' });
  await page.evaluate(() => openPhotoModal('docs'));
  await attachBoth(page);
  await page.evaluate(() => analyseFromDocuments());
  await waitPanel(page, 'docs');
  assert.equal(model.sent().length, 1);
  assert.deepEqual(await panel(page, 'docs'), { cls: 'ai-status active error', title: 'Analysis failed',
    body: 'Document import: No channel table found in the input list — is it the right document?', importOn: false });

  await page.evaluate(() => { clearDocFile('inputList'); });
  model.push(plot);
  await page.evaluate(() => analyseFromDocuments());
  await page.waitForFunction(() => /done|error/.test(document.getElementById('aiStatus-docs').className) && docImportResult);
  assert.equal(model.sent().length, 2);
  assert.equal(await page.evaluate(() => docImportResult.mics.map(m => m.name).join(',')), 'L,C,R,Vln L,Vln R,Vc L,Vc R,Surr L,Surr R');
  // No documents at all.
  await page.evaluate(() => { clearDocFile('micPlot'); analyseFromDocuments(); });
  assert.equal((await panel(page, 'docs')).body, 'Please attach at least one document (Input List or Mic Plot).');
});

test('the import replaces mics, seating and gobos and names the session; one Undo takes it all back, Redo brings it again', async () => {
  const page = await openHeld(openPage, { seed: 4 });
  await page.evaluate(() => { deviceStore.set('quorvel_ai_mode', 'demo'); openPhotoModal('docs'); });
  await attachBoth(page);
  const state = () => page.evaluate(() => ({ mics: mics.map(m => m.id), chairs: INSTRUMENTS.length, panels: PANELS.length, name: sessionName.value }));
  const before = await state();
  await page.evaluate(() => { analyseFromDocuments(); });
  await page.clock.runFor(700);
  await page.clock.runFor(700);
  await waitPanel(page, 'docs');
  await page.click('#btnImport-docs');
  const after = await page.evaluate(() => ({
    mics: mics.length, chairs: INSTRUMENTS.map(c => [c.label, c.riser && c.riser.h, c.facing]), panels: PANELS.length,
    venue: VENUE, name: document.getElementById('sessionName').value, open: document.getElementById('photoModal').classList.contains('active'),
  }));
  assert.deepEqual(after, { mics: 9, chairs: [['Violin', 0.833, -35], ['Cello', 0.833, 35]], panels: 3, venue: 'studio',
    name: 'DEMO — Duo session: Violin & Cello · Studio A (demo)', open: false });
  assert.deepEqual(await lastToast(page), { kind: 'ok', text: '9 channels imported · 2 players' });

  await page.evaluate(() => undo());
  assert.deepEqual(await state(), before);
  assert.deepEqual((await page.evaluate(() => window.__toasts.slice(-2).map(t => t.text))), ['Undo: seating restored', 'Undo: mic setup restored']);
  await page.evaluate(() => redo());
  assert.deepEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.length, PANELS.length, SESSION_NAME]), [9, 2, 3, after.name]);
  // The draft stays pending and can be imported again.
  assert.equal(await page.evaluate(() => !!docImportResult), true);
});

test('a second Parse while reading is ignored, and a table read meanwhile is not overwritten', async () => {
  const page = await heldFilePage(filePage);
  const [list, plot] = await page.evaluate(() => [_demoRecord(SCHEMA_DOC_LIST), _demoRecord(SCHEMA_DOC_PLOT)]);
  // The list's reply waits until the test lets it go.
  let release;
  const held = new Promise(r => { release = r; });
  const bodies = [];
  await page.route('https://api.anthropic.com/**', async route => {
    bodies.push(route.request().postData());
    const rec = bodies.length === 1 ? await held.then(() => list) : plot;
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(okReply(JSON.stringify(rec))) });
  });
  await page.evaluate(key => { deviceStore.set('quorvel_ai_mode', 'key'); document.getElementById('apiKeyInput').value = key; }, KEY);
  await page.evaluate(() => openPhotoModal('docs'));
  await attachBoth(page);
  await page.evaluate(() => { analyseFromDocuments(); analyseFromDocuments(); });
  await page.waitForFunction(() => document.getElementById('aiStatus-docs').classList.contains('thinking'));
  await page.fill('#tablePaste', 'Ch,Source,Mic\n1,Harp,KM 184');
  await page.evaluate(() => importTableFromPaste());
  release();
  await page.waitForFunction(() => !_docsRunning);
  assert.equal(bodies.length, 2, 'one reading: its list and its plot');
  assert.deepEqual(await page.evaluate(() => docImportResult.mics.map(m => m.name)), ['Harp']);
  assert.equal((await panel(page, 'docs')).title, '1 channel from the pasted rows');
});

test('a reading that ends after a table was read is offered in a notice; the table stays the draft until the user takes the reading', async () => {
  const page = await heldFilePage(filePage);
  const [list, plot] = await page.evaluate(() => [_demoRecord(SCHEMA_DOC_LIST), _demoRecord(SCHEMA_DOC_PLOT)]);
  let release;
  const held = new Promise(r => { release = r; });
  let n = 0;
  await page.route('https://api.anthropic.com/**', async route => {
    const rec = ++n === 1 ? await held.then(() => list) : plot;
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(okReply(JSON.stringify(rec))) });
  });
  await page.evaluate(key => { deviceStore.set('quorvel_ai_mode', 'key'); document.getElementById('apiKeyInput').value = key; openPhotoModal('docs'); }, KEY);
  await attachBoth(page);
  await page.evaluate(() => { analyseFromDocuments(); });
  await page.waitForFunction(() => document.getElementById('aiStatus-docs').classList.contains('thinking'));
  await page.fill('#tablePaste', 'Ch,Source,Mic\n1,Harp,KM 184');
  await page.evaluate(() => importTableFromPaste());
  release();
  await page.waitForFunction(() => !_docsRunning);
  assert.deepEqual(await page.evaluate(() => docImportResult.mics.map(m => m.name)), ['Harp']);
  assert.equal((await panel(page, 'docs')).title, '1 channel from the pasted rows');
  const notes = (await allToasts(page)).filter(t => t.kind === 'info').map(t => t.text);
  assert.deepEqual(notes, ['The documents have been read, but the table read meanwhile stays as the draft.']);

  await page.evaluate(() => closePhotoModal());
  await page.getByRole('button', { name: 'Use the documents' }).click();
  const s = await page.evaluate(() => ({ names: docImportResult.mics.map(m => m.name).join(','), tab: visionMode,
    open: document.getElementById('photoModal').classList.contains('active') }));
  assert.deepEqual(s, { names: 'Main L,Main C,Main R,Vln L,Vln R,Cello L,Cello R,Surr L,Surr R', tab: 'docs', open: true });
  assert.deepEqual(await panel(page, 'docs'), { cls: 'ai-status active done', title: '9 channels · 9 placed from the plot · 2 players',
    body: 'Studio layout. Review below, then Import — everything stays editable.', importOn: true });
  assert.match(await page.evaluate(() => document.getElementById('aiResults-docs').innerText), /Studio \/ live room · players: Violin, Cello/);
});

test('imports keep to the session limits and say what was left out', async () => {
  const page = await heldFilePage(filePage);
  const got = await page.evaluate(() => {
    const channels = Array.from({ length: 5003 }, (_, i) => ({ ch: i + 1, source: 'Spot ' + (i + 1), mic: 'MK 4' }));
    const performers = Array.from({ length: 60 }, () => ({ instrument: 'Choir', x: 0, z: 30, count: 40 }));
    docImportResult = _docBuildSession({ channels }, { placements: [], performers, panels: [] });
    importDocumentResults();
    return [mics.length, INSTRUMENTS.length, new Set(mics.map(m => m.id)).size];
  });
  assert.deepEqual(got, [5000, 2000, 5000]);
  assert.equal((await lastToast(page)).text,
    '5000 channels imported · 2000 players · 5000 to place by hand · 3 mics and 400 players left out (limits 5000 mics, 2000 players)');

  // Adding a brief draft to a session near the limit keeps every microphone already there.
  const added = await page.evaluate(() => {
    commitEdit(deleteEdit({ mics: mics.slice(4998).map(m => m.id) }));
    briefResult = { built: _docBuildSession({ channels: [{ source: 'A' }, { source: 'B' }, { source: 'C' }] }, null), ensemble: null, summary: '' };
    document.querySelector('input[name="briefMode"][value="add"]').checked = true;
    importBriefResults();
    return [mics.length, mics[4997].name, mics[4999].name];
  });
  assert.deepEqual(added, [5000, 'Spot 4998', 'B']);
  assert.equal((await lastToast(page)).text, '2 channels added from the draft · 1 mic left out (limits 5000 mics, 2000 players)');
});

test('brief: the Draft button, quick phrases and the prompt as sent', async () => {
  const page = await heldFilePage(filePage);
  await page.evaluate(() => openPhotoModal('brief'));
  const btn = () => page.evaluate(() => document.getElementById('btnAnalyse-brief').disabled);
  await page.fill('#briefText', '1234567');
  assert.equal(await btn(), true);
  await page.fill('#briefText', '12345678');
  assert.equal(await btn(), false);

  const phrases = await page.evaluate(() => {
    const el = document.getElementById('briefText');
    const out = [];
    el.value = 'Strings. . ';
    briefAdd('Decca tree with outriggers for the mains.'); out.push(el.value);
    briefAdd('Decca tree with outriggers for the mains.'); out.push(el.value);
    el.value = '';
    briefAdd('String orchestra.'); out.push(el.value, document.activeElement.id);
    return out;
  });
  assert.deepEqual(phrases, ['Strings. Decca tree with outriggers for the mains.', 'Strings. Decca tree with outriggers for the mains.',
    'String orchestra.', 'briefText']);

  const model = await standIn(page, { summary: '', ensemble: 'none', venue: 'hall', channels: [{ ch: 1, source: 'Main L' }], notes: [] });
  await putSession(page, { mics: [
    { id: 'a', ch: 2, name: 'Main L', model: 'Schoeps MK 2H', stand: 'Tall Boom', height: 11.5 },
    { id: 'b', ch: '', name: 'Spot', model: '', stand: '', height: 0 },
    { id: 'c', ch: 1, name: 'Harp', model: 'Neumann KM 184', stand: '', height: 5 },
  ], instruments: [{ id: 'p1', label: 'Vln I 1', x: 0, z: 5 }, { id: 'p2', label: 'Vln I 2', x: 1, z: 5 }, { id: 'p3', label: 'Vc', x: 3, z: 5 }, { id: 'p4', label: ' ', x: 4, z: 5 }] },
  { keep: true });
  await page.evaluate(() => {
    document.getElementById('ctx_w').value = '';
    document.getElementById('ctx_d').value = '52.5';
    document.getElementById('briefText').value = '  Brahms 2 with the house orchestra.\nDecca tree please, «room» stays as typed.  ';
    analyseFromBrief();
    analyseFromBrief();   // a second start while the first runs is ignored
  });
  await waitPanel(page, 'brief');
  const bodies = model.sent();
  assert.equal(bodies.length, 1);
  assert.equal(bodies[0].system[0].text, 'You are a senior classical recording engineer drafting a session setup for a colleague. Be practical and conventional; follow the brief over your own taste. Respond ONLY with the JSON requested.');
  assert.deepEqual(bodies[0].messages[0].content, [{ type: 'text', text: fixture('brief-prompt.txt') }]);
  assert.equal((await panel(page, 'brief')).title, '1 channel drafted');
});

test('brief: a demo draft on the symphony seating, replace and add modes, undo', async () => {
  const page = await openHeld(openPage, { seed: 9 });
  await page.evaluate(() => { deviceStore.set('quorvel_ai_mode', 'demo'); openPhotoModal('brief'); });
  const chairsBefore = await page.evaluate(() => INSTRUMENTS.map(c => c.id).join());
  await page.evaluate(() => {
    document.getElementById('briefText').value = 'Full symphony, Decca tree.';
    briefChanged();
    commitEdit(changeLayout('add gobo', { panels: [{ x: 0, z: 10, w: 4, d: 0.5, a: 0, h: 6.5, label: 'gobo' }] }));
    analyseFromBrief();
  });
  await page.clock.runFor(700);
  await waitPanel(page, 'brief');
  const p = await panel(page, 'brief');
  assert.equal(p.title, '22 channels drafted · Symphony — American seating');
  assert.equal(p.importOn, true);
  assert.equal(await page.evaluate(() => INSTRUMENTS.map(c => c.id).join()), chairsBefore, 'the live seating is back after the build');
  assert.match(await page.evaluate(() => document.querySelector('#aiResults-brief .brief-summary').textContent), /^DEMO — a Decca tree/);
  assert.equal(await page.evaluate(() => briefResult.built.notes.length), 4);

  // Add mode after a session whose highest channel is 12.
  await putSession(page, { mics: Array.from({ length: 3 }, (_, i) => ({ id: 'm' + i, ch: [4, 12, ''][i], name: 'Old ' + i })) }, { keep: true });
  await page.evaluate(() => {
    selectMic('m1');
    document.querySelector('input[name="briefMode"][value="add"]').checked = true;
    importBriefResults();
  });
  let s = await page.evaluate(() => ({ n: mics.length, chs: mics.slice(3).map(m => m.ch), gobos: PANELS.length, toast: window.__toasts.pop(),
    selected: selectedId, form: document.getElementById('editForm').style.display }));
  assert.equal(s.n, 25);
  assert.equal(s.selected, 'm1', 'adding keeps the selection');
  assert.notEqual(s.form, 'none', 'and the edit form');
  assert.deepEqual(s.chs, Array.from({ length: 22 }, (_, i) => 13 + i));
  assert.equal(s.gobos, 1, 'add mode keeps the gobos');
  assert.deepEqual(s.toast, { kind: 'ok', text: '22 channels added from the draft · seating set' });
  // Using it again gives fresh ids and channels after the new highest one.
  await page.evaluate(() => importBriefResults());
  s = await page.evaluate(() => ({ n: mics.length, ids: new Set(mics.map(m => m.id)).size, first: mics[25].ch }));
  assert.deepEqual(s, { n: 47, ids: 47, first: 35 });
  await page.evaluate(() => undo());
  assert.equal(await page.evaluate(() => mics.length), 25, 'one Undo takes back one use of the draft');

  // Replace mode: the template's seating replaces the chairs and the gobos go.
  await page.evaluate(() => { document.querySelector('input[name="briefMode"][value="replace"]').checked = true; importBriefResults(); });
  s = await page.evaluate(() => ({ n: mics.length, gobos: PANELS.length, chairs: INSTRUMENTS.length, toast: window.__toasts.pop().text }));
  assert.deepEqual(s, { n: 22, gobos: 0, chairs: 89, toast: '22 channels imported · 89 players' });
});

test('brief replies: a studio puts every mic in the front row; long replies are cut', async () => {
  const page = await heldFilePage(filePage);
  const channels = Array.from({ length: 70 }, (_, i) => ({ ch: i + 1, source: 'Spot ' + (i + 1), mic: 'MK 4', stand: 'Regular boom', comments: 'x'.repeat(300) }));
  const notes = ['n'.repeat(300), 'b', 'c', 'd', 'e', 'f', 'seventh'];
  const model = await standIn(page, { summary: 's'.repeat(400), ensemble: 'chamber', venue: 'studio', channels, notes });
  await page.evaluate(() => {
    openPhotoModal('brief');
    document.getElementById('briefSeating').checked = false;
    document.getElementById('briefText').value = 'A studio session, lots of spots.';
    analyseFromBrief();
  });
  await waitPanel(page, 'brief');
  const got = await page.evaluate(() => ({
    n: briefResult.built.mics.length, venue: briefResult.built.venue, chairs: briefResult.built.instruments.length,
    front: briefResult.built.mics.every(m => m._src === 'unplaced' && m.z === -3),
    notes: briefResult.built.notes.map(n => n.length), summary: briefResult.summary.length, ensemble: briefResult.ensemble,
    comments: briefResult.built.mics[0].notes.length,
  }));
  assert.deepEqual(got, { n: 64, venue: 'studio', chairs: 0, front: true, notes: [240, 1, 1, 1, 1, 1], summary: 300, ensemble: null, comments: 200 });
  const p = await panel(page, 'brief');
  assert.equal(p.title, '64 channels drafted');
  assert.equal(p.body, '64 mics go in a row at the front for you to place. Review below, then Use this draft — drag anything afterwards.');

  // Channels that are no records are no channels: a reply holding only such is an empty draft.
  model.push({ summary: 's', ensemble: 'none', venue: 'hall', channels: [null, 3, 'Main L'], notes: [] });
  await page.evaluate(() => analyseFromBrief());
  await waitPanel(page, 'brief');
  assert.deepEqual(await panel(page, 'brief'), { cls: 'ai-status active error', title: 'Analysis failed',
    body: 'Draft: The draft came back empty — try a fuller description (ensemble, hall, mains).', importOn: false });
});
