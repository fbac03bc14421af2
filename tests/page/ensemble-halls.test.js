// Saved halls: the save form with its 24-hall limit, applying a hall's seating, gobos and house
// microphones, deleting with undo, and a hall shared from one device and added on another.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast, allToasts, putSession } = require('./harness.js');

const { openPage } = setup();

const open = opts => openHeld(openPage, opts);

const storedHalls = list => ({ quorvel_halls: JSON.stringify(list) });
const stored = page => page.evaluate(() => loadHalls().map(h => [h.id, h.name]));

async function saveFromForm(page, name) {
  await page.evaluate(() => openTemplatesModal());
  if (!(await page.isVisible('#hallName'))) await page.click('#hallFormToggle');
  await page.fill('#hallName', name);
  await page.press('#hallName', 'Enter');
}

test('saving a hall from the form: 24 at most, a name in other letter case replaces', async () => {
  const halls = Array.from({ length: 24 }, (_, i) => ({ id: 'h' + i, name: 'Hall ' + i, savedAt: i }));
  const page = await open({ storage: storedHalls(halls) });

  await saveFromForm(page, '   ');
  assert.equal((await lastToast(page)).text, 'Give the hall a name first.');

  await saveFromForm(page, 'Hall 25');
  assert.equal((await lastToast(page)).text, 'You can keep 24 halls — delete one first.');
  assert.equal(await page.inputValue('#hallName'), 'Hall 25', 'the form keeps its text');

  await saveFromForm(page, 'HALL 7');
  const list = await stored(page);
  assert.equal(list.length, 24);
  assert.equal(list[0][1], 'HALL 7');
  assert.notEqual(list[0][0], 'h7');
  assert.ok(!list.some(h => h[1] === 'Hall 7'));
  // The sample set-up: 89 chairs and nine flown microphones, no gobos.
  assert.equal((await lastToast(page)).text, 'Hall saved: HALL 7 — 89 seats, 9 house mics');
  assert.equal(await page.inputValue('#hallName'), '');
  assert.equal(await page.isVisible('#hallForm'), false);
  assert.equal(await page.locator('#tplHallGrid .hall-card').count(), 24);
});

test('the save form\'s choices decide what a hall keeps, and its card tells', async () => {
  const page = await open();
  assert.equal(await page.evaluate(() => (openTemplatesModal(), document.querySelector('#tplHallGrid .hall-empty') !== null)), true);
  await page.evaluate(() => {
    commitEdit(addMicEdit(sanitizeMic({ id: 'spot', ch: 10, name: 'Spot', stand: 'Tall stand', x: 0, z: 0, height: 6 })));
    commitEdit(changeLayout('add gobo', { panels: PANELS.concat([sanitizePanel({ x: 1, z: 2 })]) }));
    commitEdit(changeStage({ w: 80, d: 46 }), { stage: true });
  });
  await page.evaluate(() => openTemplatesModal());
  await page.click('#hallFormToggle');
  await page.uncheck('#hallSeating');
  await page.check('input[name="hallMics"][value="all"]');
  await page.fill('#hallNotes', 'Rig <b>points</b>');
  await page.fill('#hallName', 'Kelso Hall');
  await page.getByRole('button', { name: 'Save hall' }).click();
  assert.equal((await lastToast(page)).text, 'Hall saved: Kelso Hall — 0 seats, 1 panel, 10 house mics');
  const cardText = await page.locator('#tplHallGrid .hall-card').innerText();
  assert.match(cardText, /Concert hall · 80 × 46 ft · 1 panel · 10 house mics/);
  assert.match(cardText, /Rig <b>points<\/b>/, 'notes show as text');
  assert.match(cardText, /saved \w{3} \d+, \d{4}/);
  assert.equal(await page.getAttribute('#tplHallGrid .hall-del', 'aria-label'), 'Remove Kelso Hall');
});

// A hall with house microphones merged into a plot holding channels 1 to 3.
const PLOT = [
  { id: 'a', ch: 1, name: 'Main L', x: -3, z: 4, height: 10 },
  { id: 'b', ch: 2, name: 'Main R', x: 3, z: 4, height: 10 },
  { id: 'c', ch: 3, name: 'Spot', x: 0, z: 20, height: 8 },
];

test('applying a hall merges its house microphones without repeating ids or channels', async () => {
  const page = await open();
  // The plot's microphones put in place (a history of their own), then the hall applied.
  const apply = async hall => {
    await putSession(page, { mics: PLOT }, { keep: true });
    return page.evaluate(h => {
      const ok = applyHall(h);
      return { ok, mics: mics.map(m => [m.id, m.ch, m.name]), undo: undoStack.map(e => e.type + (e.label ? ':' + e.label : '')) };
    }, hall);
  };

  // Channels 5, 1 and 2 arrive as 5, 4 and 6; a taken id is replaced.
  let r = await apply({ name: 'H', mics: [
    { id: 'x', ch: 5, name: 'Out L', x: -17, z: 4 },
    { id: 'a', ch: 1, name: 'Out R', x: 17, z: 4 },
    { id: 'y', ch: 2, name: 'Amb', x: 0, z: -20 },
    { id: 'z', name: 'Fill', x: 0, z: 30 },
  ] });
  const added = r.mics.slice(3);
  assert.deepEqual(added.map(m => m[1]), [5, 4, 6, 7]);
  assert.equal(added[0][0], 'x');
  assert.match(added[1][0], /^hm[0-9a-z]+_1$/);
  assert.deepEqual(r.undo, ['layout-set', 'mics-set:hall mics']);
  assert.equal((await lastToast(page)).text, 'H loaded · 4 house mics added');

  // Two hall microphones that share an id each end up with an id of their own.
  r = await apply({ name: 'H', mics: [
    { id: 'dup', ch: 7, name: 'Tree L', x: -3.5, z: 6 },
    { id: 'dup', ch: 8, name: 'Tree R', x: 3.5, z: 6 },
    { id: 'dup', ch: 9, name: 'Tree C', x: 0, z: 7.5 },
  ] });
  const ids = r.mics.map(m => m[0]);
  assert.equal(new Set(ids).size, ids.length, ids.join());

  // Everything already on the plot (same name, within 0.05 ft): nothing added, no mic entry.
  r = await apply({ name: 'H', mics: [{ id: 'q', ch: 9, name: 'Main L', x: -3.05, z: 3.95 }, { name: 'Spot', x: 0.04, z: 20 }] });
  assert.equal(r.mics.length, 3);
  assert.deepEqual(r.undo, ['layout-set']);
  assert.equal((await lastToast(page)).text, 'H loaded · house mics already on the plot');
});

test('a hall replaces gobos always and chairs only when it has some; undo steps back mics, then the layout', async () => {
  const page = await open();
  const r = await page.evaluate(() => {
    commitEdit(changeLayout('add gobo', { panels: PANELS.concat([sanitizePanel({ x: 1, z: 1 })]) }));
    const micsBefore = mics.length;
    applyHall({ name: 'Bare', venue: 'studio', stageW: 90, stageD: 300 });
    const bare = { n: INSTRUMENTS.length, gobos: PANELS.length, venue: VENUE, snap: instrumentsSnapshot.length, stage: STAGE };
    applyHall({ name: 'Full', instruments: [{ id: 'p1', label: 'Solo', x: 0, z: 5 }, { id: 'p2', label: 'Solo', x: 3, z: 5 }],
      panels: [{ x: 5, z: 5 }], mics: [{ id: 'hm', name: 'House', x: 0, z: -10 }] });
    const full = { n: INSTRUMENTS.length, gobos: PANELS.length, venue: VENUE, mics: mics.length, stage: STAGE };
    undo();
    const undo1 = { n: INSTRUMENTS.length, mics: mics.length };
    undo();
    const undo2 = { n: INSTRUMENTS.length, gobos: PANELS.length, venue: VENUE, stage: STAGE };
    return { micsBefore, bare, full, undo1, undo2 };
  });
  // A hall's stage is the session's from then on (held within 10 to 200 ft; 66 × 46 when it names none).
  assert.deepEqual(r.bare, { n: 89, gobos: 0, venue: 'studio', snap: 89, stage: { w: 90, d: 200 } });
  assert.deepEqual(r.full, { n: 2, gobos: 1, venue: 'hall', mics: r.micsBefore + 1, stage: { w: 66, d: 46 } });
  assert.deepEqual(r.undo1, { n: 2, mics: r.micsBefore });
  // The room and the stage the hall set go back with its layout: "Bare" had made it a 90 × 200 ft studio.
  assert.deepEqual(r.undo2, { n: 89, gobos: 0, venue: 'studio', stage: { w: 90, d: 200 } });
  assert.match((await allToasts(page)).map(t => t.text).join('\n'), /Full loaded · 2 seats · 1 house mic added/);
});

test('deleting a hall can be undone, back in first place unless the list is full by then', async () => {
  const halls = Array.from({ length: 24 }, (_, i) => ({ id: 'h' + i, name: 'Hall ' + i, savedAt: i }));
  const page = await open({ storage: storedHalls(halls) });
  await page.evaluate(() => openTemplatesModal());
  await page.getByRole('button', { name: 'Remove Hall 5' }).click();
  assert.equal((await lastToast(page)).text, 'Hall removed: Hall 5');
  assert.equal((await stored(page)).length, 23);
  await page.click('#toast-container .toast button:has-text("Undo")');
  let list = await stored(page);
  assert.deepEqual(list[0], ['h5', 'Hall 5']);
  assert.equal(list.length, 24);

  await page.getByRole('button', { name: 'Remove Hall 6' }).click();
  await saveFromForm(page, 'Newer');
  await page.click('#toast-container .toast:has-text("Hall removed") button');
  assert.equal((await lastToast(page)).text, 'You can keep 24 halls — delete one first.');
  list = await stored(page);
  assert.equal(list.length, 24);
  assert.ok(!list.some(h => h[0] === 'h6'));
});

test('a hall shared from one device is added and loaded on another', async () => {
  let copied = null;
  const sender = await open({ storage: storedHalls([{ id: 'hx', name: 'Orchard Hall', venue: 'studio', stageW: 70, stageD: 40,
    instruments: [{ id: 'c1', label: 'Vc', x: 2, z: 6, riser: { h: 1, w: 4, d: 4, a: 0 } }], panels: [{ x: 0, z: 9 }],
    mics: [{ id: 'k', ch: 1, name: 'Hang L', stand: 'Hanger', x: -4, z: 3 }] }]) });
  await sender.exposeFunction('__copied', t => { copied = t; });
  await sender.evaluate(() => { navigator.clipboard.writeText = t => (window.__copied(t), Promise.resolve()); });
  await sender.evaluate(() => openTemplatesModal());
  await sender.getByRole('button', { name: 'Share link' }).click();
  await sender.waitForFunction(() => window.__toasts.length > 0);
  assert.equal((await lastToast(sender)).text,
    'Link to "Orchard Hall" copied — whoever opens it can add the hall to their Quorvel.');
  assert.match(copied, /#hall=z[A-Za-z0-9_-]{8,}$/);

  const receiver = await open();
  const payload = await receiver.evaluate(l => hallHashFrom(l.slice(l.indexOf('#'))), copied);
  assert.equal(await receiver.evaluate(p => openSharedHall(p), payload), true);
  await receiver.click('#toast-container .toast button:has-text("Add to my halls")');
  await receiver.click('#toast-container .toast button:has-text("Load it now")');
  const r = await receiver.evaluate(() => ({ halls: loadHalls().map(h => h.name), venue: VENUE,
    chairs: INSTRUMENTS.map(c => [c.id, c.riser && c.riser.h]), gobos: PANELS.length,
    house: mics.filter(m => m.name === 'Hang L').length }));
  assert.deepEqual(r, { halls: ['Orchard Hall'], venue: 'studio', chairs: [['c1', 1]], gobos: 1, house: 1 });
  assert.deepEqual(receiver.errors, []);
});

test('a full device storage refuses the save and leaves list and form as they were', async () => {
  const page = await open({ storage: storedHalls([{ id: 'h1', name: 'Old', savedAt: 1 }]) });
  await page.evaluate(() => {
    const set = deviceStore.set;
    deviceStore.set = (k, v) => { if (k === 'quorvel_halls') throw new DOMException('full', 'QuotaExceededError'); return set.call(deviceStore, k, v); };
  });
  await saveFromForm(page, 'New');
  assert.deepEqual(await lastToast(page), { kind: 'err', text: "Couldn't save the hall — this device's storage is full." });
  assert.deepEqual(await stored(page), [['h1', 'Old']]);
  assert.equal(await page.inputValue('#hallName'), 'New');
  assert.equal(await page.isVisible('#hallForm'), true);
});

test('house microphones keep their aims and the pairs among them, through the stored hall, a hall link and the merge', async () => {
  const page = await open();
  const r = await page.evaluate(async () => {
    const flown = 'Suspended / Flown';
    applySessionRecord(readLiveSessionRecord({ mics: [
      { id: 'a', ch: 1, name: 'Main L', stand: flown, x: -1, z: 4, pattern: 'cardioid', aim: -45 },
      { id: 'b', ch: 2, name: 'Main R', stand: flown, x: 1, z: 4, pattern: 'cardioid', aim: 45 },
      { id: 'c', ch: 3, name: 'Spot L', stand: 'Short Boom', x: -8, z: 20 },
      { id: 'd', ch: 4, name: 'Spot R', stand: 'Short Boom', x: 8, z: 20 },
    ], pairs: [['a', 'b'], ['c', 'd']] }));
    // Only the flown microphones go with the hall, so only their pair does.
    const saved = _hallFromStage('House', { mics: 'flown' });
    const linked = _sanitizeHall((await unpackSession(await packSession({ hall: saved, _v: 4 }))).hall);
    const out = { saved: saved.pairs, linked: linked.pairs, aims: linked.mics.map(m => m.aim) };
    const names = () => PAIRS.map(p => p.map(id => mics.find(m => m.id === id).name));

    // A plot whose ids clash with the hall's: the merge re-makes them and the pair follows.
    applySessionRecord(readLiveSessionRecord({ mics: [{ id: 'a', ch: 1, name: 'Other', x: 5, z: 5 }] }));
    undoStack.length = 0;
    applyHall(linked);
    out.merged = { pairs: names(), ids: copyPairs(PAIRS)[0], aims: mics.map(m => micAim(m)), undo: undoStack.map(e => e.type + ':' + e.label) };
    undo();
    out.undone = names();
    redo();
    out.redone = names();

    // The microphones already on the plot, not paired: the hall pairs them, as an edit of its own.
    applyHall(Object.assign({}, linked, { pairs: [] }));
    commitEdit(changePairs('split stereo pairs', []));
    undoStack.length = 0;
    applyHall(linked);
    out.again = { pairs: names(), count: mics.length, undo: undoStack.map(e => e.type + ':' + e.label) };
    undo();
    out.againUndone = names();

    // A microphone already in a pair keeps it.
    commitEdit(changePairs('make stereo pair', [[mics[0].id, mics[1].id]]));
    applyHall(linked);
    out.kept = names();
    return out;
  });
  assert.deepEqual(r.saved, [['a', 'b']]);
  assert.deepEqual(r.linked, [['a', 'b']]);
  assert.deepEqual(r.aims, [-45, 45]);
  assert.deepEqual(r.merged.pairs, [['Main L', 'Main R']]);
  assert.notEqual(r.merged.ids[0], 'a', 'the clashing id was re-made');
  assert.deepEqual(r.merged.aims, [0, -45, 45]);
  assert.deepEqual(r.merged.undo, ['layout-set:undefined', 'mics-set:hall mics']);
  assert.deepEqual(r.undone, []);
  assert.deepEqual(r.redone, [['Main L', 'Main R']]);
  assert.deepEqual(r.again, { pairs: [['Main L', 'Main R']], count: 3, undo: ['layout-set:undefined', 'pairs:hall pairs'] });
  assert.deepEqual(r.againUndone, []);
  assert.deepEqual(r.kept, [['Other', 'Main L']]);
  assert.deepEqual(page.errors, []);
});
