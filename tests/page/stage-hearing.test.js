// The hall's acoustics on the page: the room set in Settings (a room type or typed, in m³ or ft³,
// one undoable edit), the ring at the critical distance and a selected microphone's reach, a
// selected spot's spill as a tint of the players, and the pair card's distance against the hall.
// What the frame drew is read from the renderer's record (_hearingView) and the tint functions.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { setup, seatFullOrchestra } = require('./harness');

const { openPage } = setup();
let page;
before(async () => { page = await openPage({ seed: 5 }); });
after(async () => { if (page) await page.context().close(); });

// Oboes downstage, trumpets behind them; a cardioid oboe spot, an omni main pair in front.
const SESSION = {
  mics: [
    { id: 'ob', name: 'Oboe spot', x: 0, z: 18, height: 5, pattern: 'cardioid', aim: 0, color: '#88aadd' },
    { id: 'mL', name: 'Main L', x: -1, z: 2, height: 11, pattern: 'cardioid', aim: -30 },
    { id: 'mR', name: 'Main R', x: 1, z: 2, height: 11, pattern: 'cardioid', aim: 30 },
  ],
  pairs: [['mL', 'mR']],
  instruments: [
    { id: 'o1', label: 'Ob 1', section: 'woodwind', x: -1, z: 20 }, { id: 'o2', label: 'Ob 2', section: 'woodwind', x: 1, z: 20 },
    { id: 't1', label: 'Tp 1', section: 'brass', x: -1, z: 30 }, { id: 't2', label: 'Tp 2', section: 'brass', x: 1, z: 30 },
  ],
};

// The same in a hall, with a trumpet spot and a spot of no pattern (the spill table's rows).
const SPOTS_IN_ROOM = Object.assign({}, SESSION, {
  room: { volume: 15000, rt60: 2 },
  mics: SESSION.mics.concat([
    { id: 'tp', name: 'Trumpet spot', x: 0, z: 28, height: 5, pattern: 'hypercardioid', aim: 0 },
    { id: 'bare', name: 'Spot 9', x: 0, z: 25, height: 5 },
  ]),
});

// Draws one frame with `selected` and gives what the overlay drew.
const frame = selected => page.evaluate(selected => {
  setSelection({ mic: selected });
  drawStage(viewWidth(), viewHeight());
  return {
    rings: _hearingView.rings.map(r => ({ kind: r.kind, r: Math.round(r.r * 100) / 100, x: r.x, z: r.z })),
    tint: INSTRUMENTS.map(c => { const t = _chairSpillTint(c); return t && [c.label, Math.round(t.db), t.target, t.fill]; }),
  };
}, selected);

test('the ring at the critical distance, the selected microphone\'s reach and a spot\'s spill tint', async () => {
  await page.evaluate(s => applySessionData(s), SESSION);
  assert.deepEqual((await frame(null)).rings, [], 'a session without a room shows no acoustics');

  // The trumpets' bells point at the oboe spot: with the brass 10 dB down they are heard under the oboes.
  await page.evaluate(s => applySessionData(Object.assign({ room: { volume: 15000, rt60: 2 }, balance: { brass: -10 } }, s)), SESSION);
  const dcFt = await page.evaluate(() => criticalDistance(15000, 2, ORCHESTRA_Q) / 0.3048);
  const none = await frame(null);
  assert.equal(none.rings.length, 1);
  assert.equal(none.rings[0].kind, 'dc');
  assert.ok(Math.abs(none.rings[0].r - dcFt) < 0.01, 'the ring is Dc across');
  assert.ok(none.rings[0].z > 20 && none.rings[0].z < 30, 'around the acoustic centre, between oboes and trumpets: ' + none.rings[0].z);
  assert.ok(none.tint.every(t => t === null), 'nothing selected: no tint');

  const spot = await frame('ob');
  const reach = spot.rings.find(r => r.kind === 'reach');
  assert.ok(Math.abs(reach.r - Math.sqrt(3) * dcFt) < 0.02 && reach.x === 0 && reach.z === 18, 'a cardioid reaches 1.73 Dc around itself');
  const [ob1, , tp1] = spot.tint;
  assert.deepEqual(ob1.slice(0, 3), ['Ob 1', 0, true], 'the target\'s players are at 0 dB');
  assert.equal(tp1[2], false);
  assert.ok(tp1[1] < 0 && tp1[1] > -30, 'the trumpets are tinted by their level: ' + tp1[1]);
  assert.notEqual(ob1[3], tp1[3], 'target and neighbour differ in colour');

  // A player moved (as a drag moves it) moves the centre with it on the next frame.
  const nudge = dz => page.evaluate(dz => { const c = INSTRUMENTS[2]; placeItems([{ kind: 'inst', id: c.id, x: c.x, z: c.z + dz }]); }, dz);
  await nudge(10);
  const moved = await frame('ob');
  assert.ok(moved.rings[0].z > spot.rings[0].z + 1, 'the ring follows the players: ' + spot.rings[0].z + ' → ' + moved.rings[0].z);
  await nudge(-10);

  // A full orchestra with chorus: the ring stands among the players (not out among the percussion
  // or beyond the chorus).
  await seatFullOrchestra(page);
  const full = await frame(null);
  const box = await page.evaluate(() => [Math.min(...INSTRUMENTS.map(p => p.z)), Math.max(...INSTRUMENTS.map(p => p.z)), INSTRUMENTS.reduce((a, p) => a + p.z, 0) / INSTRUMENTS.length]);
  assert.ok(full.rings[0].z > box[0] + 10 && full.rings[0].z < box[1] - 5 && Math.abs(full.rings[0].z - box[2]) < 5,
    'the ring among the players: ' + full.rings[0].z + ' in ' + box);
  await page.evaluate(s => applySessionData(Object.assign({ room: { volume: 15000, rt60: 2 } }, s)), SESSION);

  // A main hears the orchestra: its reach is drawn, no spot tint.
  const main = await frame('mL');
  assert.ok(main.rings.some(r => r.kind === 'reach'));
  assert.ok(main.tint.every(t => t === null));

  // A microphone with no pattern: no reach, no tint, no error.
  await page.evaluate(() => commitEdit(editMicEdit(mics[0].id, m => { m.pattern = ''; })));
  const bare = await frame('ob');
  assert.deepEqual(bare.rings.map(r => r.kind), ['dc']);
  assert.ok(bare.tint.every(t => t === null));
  assert.deepEqual(page.errors.map(String), []);
});

test('the room in Settings: a room type, typed in ft³, refused text, undo and redo; the pair card against the hall', async () => {
  await page.evaluate(s => { applySessionData(s); setUnits('ft'); }, SESSION);
  const r = await page.evaluate(() => {
    openSettings();
    const type = document.getElementById('settingsRoomType');
    const vol = document.getElementById('settingsRoomVolume'), rt = document.getElementById('settingsRoomRt');
    const out = { types: Array.from(type.options).map(o => o.value) };
    const change = (el, v) => { el.value = v; el.dispatchEvent(new Event('change', { bubbles: true })); };
    change(type, 'boston');
    out.picked = [ROOM, vol.value, rt.value, document.getElementById('settingsRoomVolumeUnit').selectedOptions[0].textContent];
    // Typed in cubic feet: 353,147 ft³ is 10,000 m³.
    change(vol, '353,147');
    change(rt, '1.5');
    out.typed = [ROOM, type.value];
    // Each section the seating uses gets its level; −6 dB on the brass is one step of its own.
    const level = k => document.querySelector('#settingsSectionLevels input[data-arg="' + k + '"]');
    out.levels = Array.from(document.querySelectorAll('#settingsSectionLevels input')).map(i => i.dataset.arg);
    const tp = () => spillOf(liveSession(), 'ob').list.find(e => e.abbr === 'Tp').db;
    const before = tp();
    change(level('brass'), '-6');
    out.balance = [JSON.stringify(BALANCE), Math.round((tp() - before) * 10) / 10];
    undo();
    out.balanceUndone = JSON.stringify(BALANCE);
    // The dynamic: at pp the trumpets stand 6 dB over the oboes' power, at ff 9 dB (104 against 95);
    // one step of its own, undone like the others.
    const dynamic = document.getElementById('settingsDynamic');
    out.dynamicShown = [dynamic.value, document.getElementById('settingsDynamicRow').hidden];
    change(dynamic, 'pp');
    out.dynamic = [DYNAMIC, Math.round((tp() - before) * 10) / 10, JSON.parse(currentSessionJson()).dynamic];
    undo();
    out.dynamicUndone = [DYNAMIC, dynamic.value, 'dynamic' in JSON.parse(currentSessionJson())];
    change(level('woodwind'), 'loud');
    out.balanceRefused = [JSON.stringify(BALANCE), level('woodwind').value];
    change(vol, 'huge');
    out.refused = [ROOM, vol.value];
    setSelection({ mic: 'mL' });
    renderPairCard();
    const fig = document.querySelector('#pairFigures [data-fig="hall"] b');
    out.card = fig && fig.textContent;
    out.undone = [1, 2, 3].map(() => { undo(); return ROOM; });
    out.dynamicHidden = document.getElementById('settingsDynamicRow').hidden;
    redo();
    out.redone = ROOM;
    closeSettings();
    return out;
  });
  assert.deepEqual(r.types.slice(0, 2), ['', 'typed']);
  assert.ok(r.types.includes('musikverein') && r.types.includes('boston'));
  assert.deepEqual(r.picked, [{ volume: 18750, rt60: 1.9, q: 2 }, '662150', '1.9', 'ft³']);
  assert.deepEqual(r.typed, [{ volume: 10000, rt60: 1.5, q: 2 }, 'typed']);
  assert.deepEqual(r.levels, ['woodwind', 'brass']);
  assert.deepEqual(r.balance, ['{"brass":-6}', -6], 'the trumpets are heard 6 dB lower');
  assert.equal(r.balanceUndone, '{}');
  assert.deepEqual(r.dynamicShown, ['ff', false]);
  assert.deepEqual(r.dynamic, ['pp', -3, 'pp'], 'the trumpets 3 dB nearer the oboes at pp, and the session keeps it');
  assert.deepEqual(r.dynamicUndone, ['ff', 'ff', false]);
  assert.equal(r.dynamicHidden, true, 'no room: no dynamic to choose');
  assert.deepEqual(r.balanceRefused, ['{}', '0']);
  assert.deepEqual(r.refused[0], { volume: 10000, rt60: 1.5, q: 2 }, 'a text leaves the room as it was');
  assert.equal(r.refused[1], '353147', 'the field shows the volume kept');
  assert.match(r.card, /^the orchestra is heard ([+]\d+ dB over|\d+ dB under|as loud as) the hall, at \d+\.\d × the critical distance$/);
  // Each field typed is its own step; the room type before them; then no room.
  assert.deepEqual(r.undone, [{ volume: 10000, rt60: 1.9, q: 2 }, { volume: 18750, rt60: 1.9, q: 2 }, null]);
  assert.deepEqual(r.redone, { volume: 18750, rt60: 1.9, q: 2 });
  assert.deepEqual(page.errors.map(String), []);
});

test('the room in Settings: the volume in the unit beside it, in feet and in metres, and q chosen with the room', async () => {
  await page.evaluate(s => { applySessionData(s); setUnits('ft'); }, SESSION);
  const r = await page.evaluate(() => {
    const vol = document.getElementById('settingsRoomVolume'), rt = document.getElementById('settingsRoomRt');
    const unit = document.getElementById('settingsRoomVolumeUnit'), q = document.getElementById('settingsRoomQ');
    const hint = () => document.getElementById('settingsRoomHint').textContent;
    const change = (el, v) => { el.value = v; el.dispatchEvent(new Event('change', { bubbles: true })); };
    const room = () => ROOM && [Math.round(ROOM.volume), ROOM.rt60, ROOM.q];
    const out = {};
    openSettings();
    out.fresh = [unit.value, document.getElementById('settingsRoomQRow').hidden];
    // Feet shown: a bare number is cubic feet, as the unit beside it says; the hint gives both.
    change(vol, '20000');
    change(rt, '3.5');
    out.feet = [room(), vol.value, q.value, hint()];
    // A church has no shell: q 1, one step of its own.
    change(q, '1');
    out.church = [room(), hint()];
    // The same number with its unit typed, or in cubic metres chosen beside the field.
    change(vol, '20000 m³');
    out.typedUnit = [room(), unit.value, vol.value, hint()];
    change(unit, 'm3');
    out.shownInM3 = vol.value;
    change(vol, '18000');
    out.metres = [room(), vol.value];
    out.saved = JSON.parse(currentSessionJson()).room;
    undo();
    out.undone = room();
    undo();
    undo();
    out.undoneQ = [room(), q.value];
    // Metres shown: the field opens in cubic metres.
    closeSettings();
    setUnits('m');
    openSettings();
    out.metric = [unit.value, vol.value];
    closeSettings();
    setUnits('ft');
    // A room typed afresh in a studio has no shell.
    applySessionData({ mics: [], instruments: [] });
    commitEdit(changeVenue('studio'));
    openSettings();
    change(vol, '2000 m3');
    change(rt, '0.8');
    out.studio = [room(), q.value, Array.from(q.options, o => o.value)];
    closeSettings();
    return out;
  });
  assert.deepEqual(r.fresh, ['ft3', true], 'feet shown: ft³ beside the field; no room, no q to choose');
  // 20,000 ft³ is 566 m³, kept to the cubic metre: 19,988 ft³ as shown again.
  assert.deepEqual(r.feet.slice(0, 3), [[566, 3.5, 2], '19988', '2']);
  assert.match(r.feet[3], /^566 m³ \(19,988 ft³\), 3\.5 s: critical distance 3'4" for players with q 2 \(a shell behind them\)\./);
  assert.deepEqual(r.church[0], [566, 3.5, 1]);
  assert.match(r.church[1], /critical distance 2'5" for players with q 1 \(no shell\)/);
  assert.deepEqual(r.typedUnit.slice(0, 3), [[20000, 3.5, 1], 'ft3', '706293']);
  assert.match(r.typedUnit[3], /^20,000 m³ \(706,293 ft³\), 3\.5 s: critical distance 14'2" for players with q 1 \(no shell\)/);
  assert.equal(r.shownInM3, '20000', 'the field shows the room in the unit chosen');
  assert.deepEqual(r.metres, [[18000, 3.5, 1], '18000']);
  assert.deepEqual(r.saved, { volume: 18000, rt60: 3.5, q: 1 }, 'the session keeps q');
  assert.deepEqual(r.undone, [20000, 3.5, 1]);
  assert.deepEqual(r.undoneQ, [[566, 3.5, 2], '2'], 'q is undone as its own step');
  assert.deepEqual(r.metric, ['m3', '566']);
  assert.deepEqual(r.studio, [[2000, 0.8, 1], '1', ['2', '1']]);
  assert.deepEqual(page.errors.map(String), []);
});

test('the spill table: each mic\'s target, D/R and loudest neighbour, sortable, hidden without a room', async () => {
  await page.evaluate(s => { applySessionData(s); switchTab('mics'); }, SPOTS_IN_ROOM);
  const read = () => page.evaluate(() => {
    const box = document.getElementById('spillTable');
    return { hidden: box.hidden, rows: Array.from(box.querySelectorAll('tbody tr')).map(tr => Array.from(tr.cells).map(td => td.textContent)) };
  });
  const t = await read();
  assert.equal(t.hidden, false);
  assert.deepEqual(t.rows.map(r => r[0]), ['Main L', 'Main R', 'Oboe spot', 'Trumpet spot', 'Spot 9'], 'by name, the rows with a problem last');
  const ob = t.rows[2];
  assert.equal(ob[1], 'oboe');
  assert.match(ob[2], /^[+−±]\d+ dB$/);
  assert.match(ob[3], /^Tp [+−±]\d+ dB.*the oboe spot hears the trumpets/);
  assert.equal(t.rows[0][1], 'orchestra');
  assert.match(t.rows[4][1], /has no polar pattern/);

  // Sorted by D/R, loudest first; again, the other way round; the problem stays last.
  await page.click('#spillTable button[data-arg="dr"]');
  const down = (await read()).rows;
  await page.click('#spillTable button[data-arg="dr"]');
  const up = (await read()).rows;
  const db = r => Number(r[2].replace('−', '-').replace('±', '').replace(' dB', ''));
  const figures = rows => rows.slice(0, 4).map(db);
  assert.deepEqual(figures(down), figures(down).slice().sort((a, b) => b - a));
  assert.deepEqual(figures(up), figures(up).slice().sort((a, b) => a - b));
  assert.equal(down[4][0], 'Spot 9');
  assert.equal(up[4][0], 'Spot 9');
  // The spots stand nearer their players than the mains: their D/R is higher.
  assert.ok(db(down[0]) > db(down[3]));

  await page.evaluate(() => { pickRoomType(''); });
  assert.equal((await read()).hidden, true, 'no room: no table');

  // The first-visit sample and every microphone template over the default seating and over a full
  // orchestra with chorus: each of their microphones has figures in the table (their patterns
  // come from their catalogue models).
  const plans = ['sample'].concat(await page.evaluate(() => _MIC_TEMPLATE_ORDER));
  const tables = async () => page.evaluate(plans => plans.map(k => {
    const list = k === 'sample' ? sampleMics : _micTemplateResult(MIC_TEMPLATES[k], [], 'replace', 1, []).list;
    commitEdit(changeMics('plan ' + k, list.map(m => Object.assign({}, m))));
    renderSpillTable();
    const rows = Array.from(document.querySelectorAll('#spillTable tbody tr'));
    return { rows: rows.length, problems: rows.filter(tr => tr.querySelector('.spill-problem')).map(tr => tr.textContent) };
  }), plans);
  await page.evaluate(() => { commitEdit(changeSeating('default seating', defaultSeating())); pickRoomType('concertgebouw'); });
  for (const orchestra of ['default seating', 'full orchestra with chorus']) {
    if (orchestra !== 'default seating') await seatFullOrchestra(page);
    const got = await tables();
    plans.forEach((k, i) => {
      assert.ok(got[i].rows > 0, k);
      assert.deepEqual(got[i].problems, [], k + ' over the ' + orchestra + ': every microphone has figures');
    });
  }
  assert.deepEqual(page.errors.map(String), []);
});

test('passages in Settings: one added, who plays typed; the spill table and the tint read it; each step undone', async () => {
  await page.evaluate(s => { applySessionData(s); switchTab('mics'); }, SPOTS_IN_ROOM);
  const r = await page.evaluate(() => {
    openSettings();
    const change = (id, v) => { const el = document.getElementById(id); el.value = v; el.dispatchEvent(new Event('change', { bubbles: true })); };
    const rows = () => Object.fromEntries(Array.from(document.querySelectorAll('#spillTable tbody tr')).map(tr => [tr.cells[0].textContent, Array.from(tr.cells).slice(1).map(td => td.textContent)]));
    const tint = () => { setSelection({ mic: 'ob' }); drawStage(viewWidth(), viewHeight()); return INSTRUMENTS.map(c => { const t = _chairSpillTint(c); return t && c.label; }); };
    const out = { tutti: [rows(), tint()], editHidden: document.getElementById('settingsPassageEdit').hidden };
    document.querySelector('[data-command="addPassage"]').click();
    out.added = [PASSAGE, JSON.stringify(PASSAGES), document.getElementById('settingsPassageEdit').hidden];
    change('settingsPassagePlays', 'woodwind');
    change('settingsPassageName', 'Oboe solo');
    out.passage = [PASSAGE, JSON.parse(currentSessionJson()).passages, document.getElementById('settingsPassageHint').textContent];
    out.solo = [rows(), tint()];
    [1, 2, 3].forEach(() => undo());
    out.undone = [PASSAGE, PASSAGES.length, 'passages' in JSON.parse(currentSessionJson()), rows()['Trumpet spot']];
    closeSettings();
    return out;
  });
  assert.equal(r.editHidden, true, 'everyone at the session\'s dynamic: nothing to edit');
  assert.match(r.tutti[0]['Oboe spot'][2], /^Tp /);
  assert.deepEqual(r.added, ['Passage 1', '[{"name":"Passage 1","dynamic":"ff","plays":[]}]', false]);
  assert.deepEqual(r.passage, ['Oboe solo', [{ name: 'Oboe solo', dynamic: 'ff', plays: ['woodwind'] }], '2 of 4 players play']);
  const [solo, soloTint] = r.solo;
  assert.match(solo['Trumpet spot'].join(' '), /not play in “Oboe solo”/);
  assert.doesNotMatch(solo['Oboe spot'][2], /^Tp /, 'silent trumpets are no neighbour');
  assert.ok(r.tutti[1].includes('Tp 1') && !soloTint.includes('Tp 1'), 'the tint leaves the silent trumpets out: ' + JSON.stringify(soloTint));
  assert.deepEqual(r.undone.slice(0, 3), ['', 0, false]);
  assert.doesNotMatch(r.undone[3].join(' '), /not play/);
});

// "Fl 1-4", a flute and a piccolo sharing one label, beside an oboe; a woodwind spot over them.
const SHARED_LABEL = {
  room: { volume: 15000, rt60: 2 },
  mics: [{ id: 'ww', name: 'Woodwind', x: -1, z: 17, height: 6, pattern: 'cardioid', aim: 0 }],
  instruments: [
    { id: 'fl', label: 'Fl 1-4', section: 'woodwind', instrument: 'flute', x: -2, z: 20 },
    { id: 'picc', label: 'Fl 1-4', section: 'woodwind', instrument: 'piccolo', x: 0, z: 20 },
    { id: 'ob', label: 'Ob 1', section: 'woodwind', x: 4, z: 20 },
  ],
};

test('a passage plays one chair of a shared label, ticked in Settings; each tick one undo step, kept in the saved session; the spill table names the passage', async () => {
  await page.evaluate(s => { applySessionData(s); switchTab('mics'); }, SHARED_LABEL);
  const r = await page.evaluate(() => {
    openSettings();
    const list = () => document.getElementById('settingsPassageChairs');
    const tick = (command, value, on) => {
      const el = list().querySelector('input[data-change="' + command + '"][value="' + value + '"]');
      el.checked = on;
      el.dispatchEvent(new Event('change', { bubbles: true }));
    };
    // Each row as it reads, the ticks marked: [x] on, [-] some of the label's chairs, [ ] off.
    const rows = () => Array.from(list().children, row => Array.from(row.childNodes, n => (n.nodeType === 3 ? n.textContent
      : (n.querySelector('input').indeterminate ? '[-]' : n.querySelector('input').checked ? '[x]' : '[ ]') + n.textContent)).join(''));
    const state = () => ({ passage: JSON.parse(JSON.stringify(PASSAGES[0])), rows: rows(), hint: document.getElementById('settingsPassageHint').textContent,
      heading: document.querySelector('#spillTable h3').textContent, spot: document.querySelector('#spillTable tbody td.num').title });
    const out = { tutti: document.querySelector('#spillTable h3').textContent };
    addPassage();
    renamePassage('Bird calls');
    const depth = undoStack.length;
    out.everyone = state();
    tick('tickPassageChair', 'picc', true);
    out.picc = state();
    tick('tickPassageChair', 'fl', true);
    out.both = state();
    tick('tickPassageChair', 'fl', false);
    out.steps = undoStack.length - depth;
    undo();
    out.undone = state();
    redo();
    out.redone = state();
    tick('tickPassageLabel', 'Fl 1-4', false);
    out.labelOff = state();
    undo();
    // The session as it is saved, read back into the page.
    applySessionRecord(readLiveSessionRecord(JSON.parse(currentSessionJson())));
    _syncAcousticsUI();
    out.reread = state();
    closeSettings();
    return out;
  });
  assert.equal(r.tutti, 'What each mic hears at ff');
  assert.deepEqual(r.everyone.rows, ['[ ]Fl 1-4: [ ]flute, [ ]piccolo', '[ ]Ob 1'], 'no one named: everyone plays');
  assert.equal(r.everyone.hint, 'Everyone plays');
  assert.deepEqual(r.picc.passage, { name: 'Bird calls', dynamic: 'ff', plays: [], chairs: ['picc'] });
  assert.deepEqual(r.picc.rows, ['[-]Fl 1-4: [ ]flute, [x]piccolo', '[ ]Ob 1']);
  assert.equal(r.picc.hint, '1 of 3 players play');
  assert.equal(r.picc.heading, 'What each mic hears in “Bird calls” at ff');
  assert.match(r.picc.spot, /^Woodwinds, 1 of 3 players, against the reverberation of the 1 playing in “Bird calls” at ff$/);
  // Both chairs ticked are the label whole, as an older file names it.
  assert.deepEqual(r.both.passage, { name: 'Bird calls', dynamic: 'ff', plays: ['Fl 1-4'] });
  assert.deepEqual(r.both.rows, ['[x]Fl 1-4: [x]flute, [x]piccolo', '[ ]Ob 1']);
  assert.equal(r.steps, 3, 'one undo step a tick');
  assert.deepEqual(r.undone.passage, r.both.passage);
  assert.deepEqual(r.redone.passage, r.picc.passage);
  assert.deepEqual(r.redone.rows, r.picc.rows);
  assert.deepEqual(r.labelOff.passage, { name: 'Bird calls', dynamic: 'ff', plays: [] });
  assert.deepEqual([r.reread.passage, r.reread.rows, r.reread.hint, r.reread.heading], [r.picc.passage, r.picc.rows, r.picc.hint, r.picc.heading]);
  assert.deepEqual(page.errors.map(String), []);
});

test('a passage of offstage players: the main rows name them, the outrigger\'s card is timed to them through the door; back with everyone', async () => {
  const session = {
    room: { volume: 15000, rt60: 2 }, offstage: { lossDb: 15, door: { x: -33, z: 40 } },
    mics: [{ id: 'tc', ch: 1, name: 'Tree C', x: 0, z: -3, height: 11, pattern: 'omni' }, { id: 'ol', ch: 2, name: 'Outrigger L', x: -20, z: 6, height: 10, pattern: 'omni' }],
    instruments: SHARED_LABEL.instruments.concat([{ id: 'ot', label: 'Offstage Tp', section: 'brass', x: -45, z: 22 }]),
    passages: [{ name: 'Der große Appell', dynamic: 'ff', plays: ['Offstage Tp'] }],
  };
  await page.evaluate(s => { applySessionData(s); switchTab('mics'); }, session);
  const r = await page.evaluate(() => {
    const read = () => ({
      heading: document.querySelector('#spillTable h3').textContent,
      // By name: the table's sort is the one an earlier test left.
      targets: Array.from(document.querySelectorAll('#spillTable tbody tr'), tr => tr.cells[0].textContent + ': ' + tr.cells[1].textContent).sort(),
      card: document.querySelector('.mic-card[data-mic-id="ol"] .mic-delay').textContent,
    });
    const out = { everyone: read() };
    pickPassage('Der große Appell');
    out.band = read();
    undo();
    out.undone = read();
    return out;
  });
  assert.deepEqual(r.everyone.targets, ['Outrigger L: orchestra', 'Tree C: orchestra']);
  assert.match(r.everyone.card, /timed to the orchestra, 3 players$/);
  assert.equal(r.band.heading, 'What each mic hears in “Der große Appell” at ff');
  assert.deepEqual(r.band.targets, ['Outrigger L: offstage trumpets', 'Tree C: offstage trumpets']);
  assert.match(r.band.card, /timed to Offstage trumpets, 1 player$/);
  assert.notEqual(r.band.card, r.everyone.card);
  assert.deepEqual(r.undone, r.everyone);
  assert.deepEqual(page.errors.map(String), []);
});

test('the spill table after edits: only the rows that changed are written, in the order it is sorted by', async () => {
  await page.evaluate(s => { applySessionData(s); switchTab('mics'); sortSpillTable('mic'); sortSpillTable('dr'); }, SPOTS_IN_ROOM);
  const r = await page.evaluate(() => {
    // Each step: the rows (id and cells) and which of them are elements written since the step before.
    let seen = new Map();
    const step = () => {
      const trs = Array.from(document.querySelectorAll('#spillTable tbody tr'));
      const out = { rows: trs.map(tr => [tr.dataset.mic].concat(Array.from(tr.cells).map(td => td.textContent))), fresh: [], changed: [] };
      const now = new Map();
      for (const tr of trs) {
        const id = tr.dataset.mic, text = tr.textContent;
        if (seen.get(id) && seen.get(id).el !== tr) out.fresh.push(id);
        if (seen.get(id) && seen.get(id).text !== text) out.changed.push(id);
        now.set(id, { el: tr, text });
      }
      seen = now;
      return out;
    };
    const edit = (entry, parts) => commitEdit(entry, parts);
    const steps = { start: step() };
    // The trumpet spot drawn back among the trumpets: its D/R falls, it drops down the order.
    edit(editMicMembers([['tp', { z: 31, height: 9 }]]).entry, { mics: true });
    steps.moved = step();
    edit(addMicEdit({ id: 'ob2', name: 'Oboe close', x: 0, z: 19, height: 4, pattern: 'cardioid', aim: 0 }), { mics: true });
    steps.added = step();
    edit(deleteEdit({ mics: ['ob2'] }), { mics: true });
    steps.deleted = step();
    // A note changes no figure: nothing is written.
    edit(editMicMembers([['ob', { notes: 'on a short boom' }]]).entry, { mics: true });
    steps.noted = step();
    // The trumpets relabelled as trombones (the label as long as before, its first and last
    // letters the same): what the rows read besides their microphones changed.
    commitEdit(changeSeating('relabel', INSTRUMENTS.map(c => (c.label.startsWith('Tp') ? { ...c, label: 'Tb' + c.label.slice(2) } : c))));
    renderSpillTable();
    steps.relabelled = step();
    setSelection({ mic: 'ob' });
    drawStage(viewWidth(), viewHeight());
    steps.tint = [..._hearingView.spill.keys()].sort();
    sortSpillTable('mic');
    steps.byName = step();
    return steps;
  });
  const ids = rows => rows.map(x => x[0]);
  const db = row => Number(row[3].replace('−', '-').replace('±', '').replace(' dB', ''));
  const byDr = rows => rows.slice(0, -1).every((x, i, a) => i === 0 || db(a[i - 1]) >= db(x));
  assert.ok(byDr(r.start.rows) && ids(r.start.rows).at(-1) === 'bare', 'by D/R, loudest first, the problem last');
  assert.ok(ids(r.start.rows).indexOf('tp') < 2, 'the trumpet spot near the top: ' + ids(r.start.rows));

  assert.ok(byDr(r.moved.rows), 'still by D/R after the move: ' + r.moved.rows.map(x => x[0] + ' ' + x[3]));
  assert.ok(ids(r.moved.rows).indexOf('tp') > ids(r.start.rows).indexOf('tp'), 'the moved spot went down: ' + ids(r.moved.rows));
  assert.deepEqual([r.moved.changed, r.moved.fresh], [['tp'], []], 'its own row changed, in the element it had; no other');
  const tpBefore = r.start.rows.find(x => x[0] === 'tp'), tpAfter = r.moved.rows.find(x => x[0] === 'tp');
  assert.notEqual(tpAfter[3], tpBefore[3]);

  assert.ok(byDr(r.added.rows) && ids(r.added.rows).includes('ob2'), 'the new spot in its place: ' + ids(r.added.rows));
  assert.deepEqual([r.added.changed, r.added.fresh], [[], []]);
  assert.deepEqual(ids(r.deleted.rows), ids(r.moved.rows), 'deleted: its row gone, the rest as they were');
  assert.deepEqual([r.deleted.changed, r.deleted.fresh], [[], []]);
  assert.deepEqual([r.noted.changed, r.noted.fresh], [[], []]);

  const ob = r.relabelled.rows.find(x => x[0] === 'ob');
  assert.match(ob[4], /^Tb [+−±]\d+ dB.*the oboe spot hears the trombones/);
  assert.ok(r.tint.includes('trombone') && !r.tint.includes('trumpet'), 'the stage tint reads the new labels too: ' + r.tint);

  assert.deepEqual(ids(r.byName.rows), ['mL', 'mR', 'ob', 'tp', 'bare'], 'by name again');
  assert.deepEqual(page.errors.map(String), []);
});

// A move re-sorts only the rows made again, each put in at its place among the others: after each
// move, under each order, the table holds the rows in the order a table made from scratch gives,
// spots of one name and one place (whose order is the list's) and rows with a problem included.
test('the spill table after moves is in the order a table made from scratch gives, under every sort', async () => {
  const r = await page.evaluate(s => {
    const spots = Array.from({ length: 60 }, (_, i) => ({ id: 's' + i, name: i % 5 ? 'Spot ' + (i % 23) : 'Twin', x: (i % 9) - 4,
      z: i % 5 ? 12 + (i % 17) : 20, height: 5, pattern: i % 11 ? 'cardioid' : undefined, aim: 0 }));
    applySessionData(Object.assign({}, s, { mics: s.mics.concat(spots) }));
    switchTab('mics');
    const body = () => document.querySelector('#spillTable tbody');
    const ids = () => Array.from(body().rows, tr => tr.dataset.mic).join(' ');
    let seed = 7;
    const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
    const wrong = [];
    for (const [key, again] of [['mic', false], ['mic', true], ['target', false], ['dr', false], ['dr', true], ['neighbour', false]]) {
      sortSpillTable(key);
      if (again) sortSpillTable(key);
      for (let k = 0; k < 12; k++) {
        const m = mics[Math.floor(rnd() * mics.length)];
        const x = Math.round((rnd() - 0.5) * 40), z = Math.round(rnd() * 40);
        placeItems([{ kind: 'mic', id: m.id, x, z }]);
        renderSpillTable();
        const patched = ids();
        _spillLast = null;
        _forgetRows(body());
        renderSpillTable();
        if (ids() !== patched) wrong.push(key + (again ? ' again' : '') + ', move ' + k + ': ' + patched + ' / ' + ids());
      }
    }
    return { wrong, rows: body().rows.length };
  }, SPOTS_IN_ROOM);
  assert.equal(r.rows, 65);
  assert.deepEqual(r.wrong, []);
  assert.deepEqual(page.errors.map(String), []);
});

// A sequence of drops, as the stage records them, leaves under each order the rows a table written
// whole gives, cell for cell: the moved rows made again, every other row kept as it was.
test('the spill table after a sequence of drops holds what the table written whole holds', async () => {
  const r = await page.evaluate(s => {
    const from = moves => moves.map(m => ({ kind: m.kind || 'mic', id: m.id, x: m.x, z: m.z }));
    // Each drop puts the items at the places given; endMoveGesture records where they stood.
    const dropAt = moves => () => {
      const starts = moves.map(m => { const it = (m.kind === 'inst' ? INSTRUMENTS : mics).find(x => x.id === m.id); return { kind: m.kind || 'mic', id: m.id, x: it.x, z: it.z }; });
      placeItems(from(moves));
      endMoveGesture(starts);
    };
    const moves = [
      ['the trumpet spot drawn back among the trumpets', dropAt([{ id: 'tp', x: 0, z: 31 }])],
      ['the oboe spot taken towards the trumpets', dropAt([{ id: 'ob', x: 0, z: 27 }])],
      ['a main of the pair moved', dropAt([{ id: 'mL', x: -4, z: 6 }])],
      ['the spot of no pattern moved', dropAt([{ id: 'bare', x: 3, z: 21 }])],
      ['a spot taken off the stage into the hall', dropAt([{ id: 'ob', x: 0, z: -30 }])],
      ['two spots dropped as one group', dropAt([{ id: 'tp', x: -2, z: 22 }, { id: 'ob', x: 2, z: 19 }])],
      ['the last drop undone', () => undo()],
      ['a trumpet moved among the oboes', dropAt([{ kind: 'inst', id: 't1', x: 0, z: 21 }])],
      ['a spot dropped where it stood', dropAt([{ id: 'bare', x: 3, z: 21 }])],
    ];
    const body = () => document.querySelector('#spillTable tbody');
    const wrong = [];
    for (const key of ['mic', 'dr', 'neighbour']) {
      applySessionData(s);
      switchTab('mics');
      if (_spillSort.key !== key) sortSpillTable(key);
      renderSpillTable();
      for (const [name, move] of moves) {
        const before = body().innerHTML;
        move();
        renderSpillTable();
        const patched = body().innerHTML;
        _spillLast = null;
        _forgetRows(body());
        renderSpillTable();
        if (body().innerHTML !== patched) wrong.push(key + ', ' + name + ':\n' + patched + '\n' + body().innerHTML);
        if (name.startsWith('a spot dropped where') && patched !== before) wrong.push(key + ', ' + name + ': the table changed');
        if (name.startsWith('the trumpet spot') && patched === before) wrong.push(key + ', ' + name + ': the table stayed');
      }
    }
    return { wrong, rows: body().rows.length };
  }, SPOTS_IN_ROOM);
  assert.equal(r.rows, 5);
  assert.deepEqual(r.wrong, []);
  assert.deepEqual(page.errors.map(String), []);
});

test('fit actions: the null aimed at the loudest neighbour and the pair fitted to the hall, each one undoable edit', async () => {
  const withSpots = Object.assign({}, SESSION, {
    room: { volume: 15000, rt60: 2 },
    mics: SESSION.mics.concat([
      // Beside the oboes, the trumpets off to one side: a supercardioid can turn its null to them.
      { id: 'side', name: 'Oboe side', x: -8, z: 22, height: 5, pattern: 'supercardioid', aim: 90 },
      // In front of both: the trumpets stand straight behind the oboes, where no null can reach them.
      { id: 'line', name: 'Oboe line', x: 0, z: 8, height: 5, pattern: 'hypercardioid', aim: 0 },
      { id: 'om', name: 'Oboe omni', x: 0, z: 18, height: 5, pattern: 'omni' },
    ]),
  });
  await page.evaluate(s => { applySessionData(s); switchTab('mics'); }, withSpots);
  const r = await page.evaluate(() => {
    const out = {};
    const tp = id => spillOf(liveSession(), id).list.find(e => e.abbr === 'Tp').db;
    const gainToTarget = id => { const m = mics.find(x => x.id === id), s = spillOf(liveSession(), id), c = s.target.centre;
      return 20 * Math.log10(patternGain(micPatternOf(m.pattern), capsulePath(m, c.x, c.z, c.y).off)); };
    out.before = tp('side');
    document.querySelector('#spillTable button[data-command="aimNullAtNeighbour"][data-arg="side"]').click();
    out.after = tp('side');
    out.aim = mics.find(m => m.id === 'side').aim;
    out.target = gainToTarget('side');
    undo();
    out.undone = [mics.find(m => m.id === 'side').aim, tp('side')];
    out.omniButton = !!document.querySelector('#spillTable button[data-arg="om"]');
    out.omni = fitNullToNeighbour(liveSession(), 'om').problem;
    out.mains = fitNullToNeighbour(liveSession(), 'mL').problem;
    out.line = fitNullToNeighbour(liveSession(), 'line').problem;
    // The pair: fitted to +6 dB, then to −3 dB (further out).
    setSelection({ mic: 'mL' });
    renderPairCard();
    out.fitShown = !document.getElementById('pairHallFit').hidden;
    const pick = document.getElementById('pairHallDr');
    // Read as every microphone's D/R is: its players (the orchestra) summed against the hall.
    const at = () => playersDr(pairAsOne(mics.find(x => x.id === 'mL'), mics.find(x => x.id === 'mR')), ROOM, liveHearingSeating().seating).db;
    // What the toast says, beside what the card says then.
    const said = [], keep = window.toast;
    window.toast = m => { said.push(String(m)); };
    const card = () => { renderPairCard(); return document.querySelector('#pairFigures [data-fig="hall"] b').textContent; };
    pick.value = '6';
    document.querySelector('[data-command="fitSelectedPairToHall"]').click();
    out.six = at();
    out.words = [said[said.length - 1], card()];
    pick.value = '-3';
    document.querySelector('[data-command="fitSelectedPairToHall"]').click();
    out.minus3 = at();
    out.z = mics.find(x => x.id === 'mL').z;
    undo();
    out.back = at();
    out.far = fitPairToHall(mics[1], mics[2], ROOM, 40, { x: [-30, 30], z: [-10, 40] }, liveHearingSeating().seating).problem;
    out.noRoom = fitPairToHall(mics[1], mics[2], null, 3, undefined, liveHearingSeating().seating).problem;
    // The Decca tree over the default seating in the Concertgebouw, at ff, hung 10 ft further out
    // than the template has it: +6 dB lies nowhere clear of the players, and the tree stays where
    // it is; ±0 dB (about where it hangs), then +3 dB, are reached in front of them, read as every
    // microphone is read.
    commitEdit(changeSeating('default seating', defaultSeating()));
    pickRoomType('concertgebouw');
    applyMicTemplate('decca', 'replace');
    const tree = () => [mics[0], mics[2]];
    placeItems(tree().map(m => ({ kind: 'mic', id: m.id, x: m.x, z: m.z - 10 })));
    setSelection({ mic: tree()[0].id });
    const clear = () => Math.min(...tree().flatMap(m => INSTRUMENTS.map(p => Math.hypot(p.x - m.x, p.z - m.z))));
    out.decca = ['6', '0', '3'].map(want => {
      const z = tree()[0].z;
      pick.value = want;
      document.querySelector('[data-command="fitSelectedPairToHall"]').click();
      const dr = playersDr(pairAsOne(...tree()), ROOM, liveHearingSeating().seating).db;
      return { moved: tree()[0].z - z, dr, clear: clear(), said: said[said.length - 1], card: card() };
    });
    // Hung as the template hangs it, Tree C between the two: the fit moves all three as one
    // edit, and one undo puts all three back.
    applyMicTemplate('decca', 'replace');
    setSelection({ mic: mics[0].id });
    const three = () => mics.slice(0, 3).map(m => [m.name, m.x, m.z]);
    const hung = three();
    pick.value = '0';
    document.querySelector('[data-command="fitSelectedPairToHall"]').click();
    out.array = { hung, fitted: three(), said: said[said.length - 1] };
    undo();
    out.array.undone = three();
    window.toast = keep;
    return out;
  });
  assert.ok(r.after < r.before - 6, 'the trumpets drop: ' + r.before + ' → ' + r.after);
  assert.ok(r.target >= -3 - 1e-6, 'the oboes stay within 3 dB of on-axis: ' + r.target);
  assert.notEqual(r.aim, 90);
  assert.equal(r.undone[0], 90, 'undo brings the aim back');
  assert.ok(Math.abs(r.undone[1] - r.before) < 1e-9);
  assert.equal(r.omniButton, false, 'an omni has no null to aim');
  assert.match(r.omni, /An omni has no null/);
  assert.match(r.mains, /hears the whole orchestra/);
  assert.match(r.line, /^No aim keeps the oboe within 3 dB of on-axis with the null on the trumpets: “Oboe line” sees them \d+° apart and its null is 109° from its axis/);
  assert.equal(r.fitShown, true);
  assert.ok(Math.abs(r.six - 6) < 0.1, 'fitted to +6 dB: ' + r.six);
  assert.ok(Math.abs(r.minus3 + 3) < 0.1, 'then to −3 dB: ' + r.minus3);
  assert.ok(Math.abs(r.back - 6) < 0.1, 'undo takes the pair back to +6 dB: ' + r.back);
  // The card says what the toast says.
  assert.match(r.words[0], /^Pair moved .* along its axis: the orchestra is heard \+6 dB over the hall\.$/);
  assert.match(r.words[1], /^the orchestra is heard \+6 dB over the hall, at \d\.\d × the critical distance$/);
  const [six, zero, three] = r.decca;
  assert.equal(six.moved, 0, 'the tree is not hung over the players: ' + JSON.stringify(r.decca));
  assert.match(six.said, /^(Only among the players would the pair hear the orchestra \+6 dB over the hall \(within 3 ft of [^)]+\): clear of them|No place along the pair’s axis where a microphone may stand gives \+6 dB over the hall: from there) it hears the orchestra [+−±]\d+ dB to [+−±]\d+ dB over the hall\.$/);
  assert.ok(zero.moved !== 0 && Math.abs(zero.dr) < 0.1 && zero.clear >= 3 - 1e-6, 'the tree moved to ±0 dB, clear of the players: ' + JSON.stringify(zero));
  assert.ok(three.moved > 0 && Math.abs(three.dr - 3) < 0.1 && three.clear >= 3 - 1e-6, 'then on to +3 dB, still clear of them: ' + JSON.stringify(three));
  assert.match(zero.said, /the orchestra is heard as loud as the hall\.$/);
  assert.match(zero.card, /^the orchestra is heard as loud as the hall, at /);
  const { hung, fitted, undone } = r.array, step = fitted[0][2] - hung[0][2];
  assert.ok(step !== 0 && fitted.every((m, i) => m[0] === hung[i][0] && m[1] === hung[i][1] && Math.abs(m[2] - hung[i][2] - step) < 2e-3),
    'the tree moves as one: ' + JSON.stringify(r.array));
  assert.match(r.array.said, /^Pair moved .* along its axis, with CH2 Tree C: the orchestra is heard as loud as the hall\.$/);
  assert.deepEqual(undone, hung, 'one undo puts the three back');
  assert.match(r.far, /No place along the pair’s axis .* gives \+40 dB/);
  assert.match(r.noRoom, /No room is set/);
  assert.deepEqual(page.errors.map(String), []);
});

// A loft or gallery: a player's riser up to 40 ft stands at its height; a higher one is held, and
// the chair form's notice and an opened file's both name the player and the height kept.
test('heights said: a loft held at 40 ft in the chair form and from a file, naming the player', async () => {
  const r = await page.evaluate(async s => {
    applySessionData(Object.assign({}, s, { instruments: s.instruments.concat([{ id: 'org', label: 'Organ', section: 'keyboard', x: 0, z: 40 }]) }));
    const toasts = () => Array.from(document.querySelectorAll('#toast-container .toast')).map(t => t.textContent).join(' | ');
    document.getElementById('toast-container').textContent = '';
    setSelection({ chair: 'org' }); syncChairForm();
    const riser = document.getElementById('cf_riser');
    riser.value = '8';
    saveChairForm();
    const eight = [INSTRUMENTS.find(c => c.id === 'org').riser.h, toasts()];
    riser.value = '55';
    saveChairForm();
    const held = [INSTRUMENTS.find(c => c.id === 'org').riser.h, toasts()];
    document.getElementById('toast-container').textContent = '';
    await _openSessionText(JSON.stringify({ instruments: [{ id: 'o2', label: 'Organ', section: 'keyboard', x: 0, z: 50, riser: { h: 8 } },
      { id: 'g2', label: 'Gallery Tp', section: 'brass', x: 20, z: 60, riser: { h: 90 } }] }));
    return { eight, held, file: [INSTRUMENTS.map(c => c.riser && c.riser.h), toasts()] };
  }, SESSION);
  assert.deepEqual([r.eight[0], /held/.test(r.eight[1])], [8, false], 'an organ loft at 8 ft stands there, unsaid');
  assert.equal(r.held[0], 40);
  assert.match(r.held[1], /Organ .*riser 55 held at 40 ft \(0 ft to 40 ft\)/);
  assert.deepEqual(r.file[0], [8, 40]);
  assert.match(r.file[1], /Gallery Tp: the file’s riser height 90 ft is more than 40 ft; kept 40 ft/);
});

// Offstage players: a chair sent offstage by the chair form's box (a label beginning "Offstage"
// ticks it, and it cannot be unticked), heard by the oboe spot through the loss Settings gives,
// which is held within 0–60 dB; each change one undoable step.
test('offstage players: the chair form\'s box, a label that says so, and the loss in Settings', async () => {
  await page.evaluate(s => applySessionData(Object.assign({}, s, { room: { volume: 15000, rt60: 2 }, instruments: s.instruments.concat([
    { id: 'ot', label: 'Offstage Tp', section: 'brass', x: -40, z: 20 }, { id: 'pk', label: 'Pk (off)', section: 'percussion', x: 5, z: 30 }]) })), SESSION);
  const r = await page.evaluate(() => {
    const out = {};
    const box = () => document.getElementById('cf_offstage');
    // A label that says offstage elsewhere than at its start offers the box: the form and the list say it is heard on the stage.
    setSelection({ chair: 'pk' }); syncChairForm();
    const said = document.getElementById('chairFormSaid');
    out.offered = [box().checked, box().disabled, said.hidden, said.textContent];
    out.listed = [...document.querySelectorAll('#spList .sp-row')].filter(e => /heard on the stage/.test(e.textContent)).map(e => e.getAttribute('aria-label'));
    const heard = abbr => { const e = spillOf(liveSession(), 'ob').list.find(x => x.abbr === abbr); return e && Math.round(e.db * 10) / 10; };
    setSelection({ chair: 'ot' }); syncChairForm();
    out.byLabel = [box().checked, box().disabled];
    setSelection({ chair: 't2' }); syncChairForm();
    out.before = [box().checked, box().disabled, heard('Tp'), heard('Off Tp')];
    box().checked = true;
    box().dispatchEvent(new Event('change', { bubbles: true }));
    out.sent = [INSTRUMENTS.find(c => c.id === 't2').offstage, heard('Off Tp'), undoStack[undoStack.length - 1].label];
    openSettings();
    const loss = document.getElementById('settingsOffstageLoss');
    out.shown = loss.value;
    const change = v => { loss.value = v; loss.dispatchEvent(new Event('change', { bubbles: true })); };
    change('70');
    out.held = [OFFSTAGE.lossDb, loss.value, heard('Off Tp'), JSON.parse(currentSessionJson()).offstage];
    change('door');
    out.refused = [OFFSTAGE.lossDb, loss.value];
    undo();
    out.undone = [OFFSTAGE.lossDb, loss.value];
    undo();
    out.back = [INSTRUMENTS.find(c => c.id === 't2').offstage, heard('Tp')];
    closeSettings();
    return out;
  });
  assert.deepEqual(r.byLabel, [true, true], 'a label beginning “Offstage” ticks the box for good');
  assert.deepEqual(r.offered.slice(0, 3), [false, false, false], '“Pk (off)” offers the box');
  assert.match(r.offered[3], /label says offstage.*Tick Offstage/);
  assert.deepEqual(r.listed, ['Pk (off)']);
  assert.deepEqual(r.before.slice(0, 2), [false, false]);
  // Two trumpets on the stage, then one of them offstage where it sits (1, 30): heard through the
  // default 15 dB over its path out by the stage's nearest edge, the back wall 16 ft behind it
  // (1, 46), and on to the spot, 28.04 ft: 44.04 ft against 12.09 ft straight (−11.23 dB), out of
  // the back of its bell (−17.86 dB against −0.51 toward the spot), the edge on the spot's axis as
  // the trumpet was (+0.03 dB). One trumpet of the two (−3.01 dB), summed with "Offstage Tp".
  assert.equal(r.sent[0], true);
  const t2 = r.before[2] - 3.01 - 15 - 11.23 - (17.86 - 0.51) + 0.03;
  const both = 10 * Math.log10(Math.pow(10, r.before[3] / 10) + Math.pow(10, t2 / 10));
  assert.ok(Math.abs(r.sent[1] - both) < 0.15, 'one trumpet of two, through 15 dB and the back wall: ' + JSON.stringify([r.before, r.sent, both]));
  assert.equal(r.sent[2], 'place Tp 2');
  assert.equal(r.shown, '15');
  assert.deepEqual(r.held.slice(0, 2), [60, '60'], 'held at 60 dB');
  assert.ok(Math.abs(r.held[2] - (r.sent[1] - 45)) < 0.05, 'heard 45 dB further down');
  assert.deepEqual(r.held[3], { lossDb: 60 });
  assert.deepEqual(r.refused, [60, '60']);
  assert.deepEqual(r.undone, [15, '15']);
  assert.deepEqual(r.back, [undefined, r.before[2]]);
  assert.deepEqual(page.errors.map(String), []);
});

// A chair read as no instrument (a cornett, "Zink", which the table has no row for): the chair
// list, the spill table and the spot's delay say so;
// naming its instrument in the chair form (one undoable step, kept in the file) reads it as that.
test('a chair\'s instrument: unread labels said where they show, the chair form\'s choice over the label', async () => {
  await page.evaluate(s => { applySessionData(Object.assign({}, s, { instruments: s.instruments.concat([
    { id: 'syn', label: 'Zink', section: 'strings', x: 0, z: 16 }]), mics: s.mics.concat([
    { id: 'fs', name: 'Zink', x: 0, z: 14, height: 5, pattern: 'cardioid', aim: 0 }]) })); switchTab('mics'); }, SPOTS_IN_ROOM);
  const r = await page.evaluate(() => {
    const out = {};
    const row = () => { renderSpillTable(); return document.querySelector('#spillTable tr[data-mic="fs"]').textContent; };
    const list = () => { buildStagePlotPanel(); return Array.from(document.querySelectorAll('#spList .sp-row-unread')).map(e => e.closest('.sp-row').querySelector('.sp-row-name').textContent); };
    const part = () => spillOf(liveSession(), 'fs').list.find(e => e.target);
    out.unread = [row(), list(), part().abbr];
    setSelection({ chair: 'syn' }); syncChairForm();
    const pick = document.getElementById('cf_instrument');
    out.offered = [pick.options[0].textContent, pick.value, Array.from(pick.options).some(o => o.value === 'recorder')];
    pick.value = 'recorder';
    pick.dispatchEvent(new Event('change', { bubbles: true }));
    out.picked = [INSTRUMENTS.find(c => c.id === 'syn').instrument, part().abbr, row(), list(), undoStack[undoStack.length - 1].label,
      JSON.parse(currentSessionJson()).instruments.find(c => c.id === 'syn').instrument];
    undo();
    out.undone = [INSTRUMENTS.find(c => c.id === 'syn').instrument, part().abbr];
    return out;
  });
  assert.match(r.unread[0], /1 player read as its section’s figure/);
  assert.deepEqual(r.unread.slice(1), [['Zink'], 'Strings']);
  assert.deepEqual(r.offered, ['From the label: unread, its section’s figure', '', true]);
  assert.deepEqual([r.picked[0], r.picked[1]], ['recorder', 'Rec']);
  assert.doesNotMatch(r.picked[2], /section’s figure/);
  assert.deepEqual(r.picked.slice(3), [[], 'place Zink', 'recorder']);
  assert.deepEqual(r.undone, [undefined, 'Strings']);
  assert.deepEqual(page.errors.map(String), []);
});
