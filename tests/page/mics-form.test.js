// The microphone edit form: filling, saving with its warnings, model choice and gain.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts } = require('./harness');

const { putBackAfterEach } = require('./reuse-support');

const filePage = putBackAfterEach(setup().filePage);
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

const SPOT = { id: 'vc', ch: 3, name: 'Vc spot', model: 'Schoeps MK5 (card)', stand: 'Short Boom', preamp: 'Neve 1073',
  gain: 40, height: 6, x: 10, z: 12, notes: '', color: '#7eb8c9' };

// Fresh plot with two microphones, the form opened on the spot by a click on its card. The spot
// is SPOT with the members of `extra`, less those named in `without` (a record of an older build).
// The list is put as an edit of the microphones puts it, its records as given (a pattern's
// spelling of its own stays as it is, where a file's reader writes it as the pattern), and the
// history starts afresh.
async function openSpot(extra, without = []) {
  await ev(([spot, extra, without]) => {
    const own = Object.assign({}, spot, extra || {});
    for (const k of without) delete own[k];
    commitEdit(changeMics('two microphones', [{ id: 'tree', ch: 1, name: 'Decca C', x: 0, z: 8, height: 10, stand: '', model: '', color: '#c8a96e' }, own]));
    _clearUndoHistory();
    document.getElementById('toast-container').innerHTML = '';
  }, [SPOT, extra, without]);
  await page.click('#micList .mic-card[data-mic-id="vc"]');
}

async function save() {
  await page.click('#editForm .form-actions .btn.primary');
  const t = await toasts(page);
  return t[t.length - 1];
}

// What a test could find of an earlier one: the session (as saved, without its time), the units,
// the tab shown, the form and selection, the undo history and the notices.
const leftover = () => ev(() => ({
  session: _withoutSavedAt(currentSessionJson()), metric: useMetric, tab: document.querySelector('.tab.active').textContent,
  form: document.getElementById('editForm').style.display,
  selected: [selectedId, editingId, document.querySelectorAll('.mic-card.selected').length], steps: [undoStack.length, redoStack.length],
  toasts: document.querySelectorAll('#toast-container .toast').length,
}));

// The tests share the file's one page: the form, not the start, is what they try, and a start
// costs more than any test here. Each test finds it at its start (its session, feet, the form
// closed, nothing selected, no history, no notices, no errors), and that it is so is checked,
// so that what one test changes never reaches the next.
let started;
beforeEach(async () => {
  page = await filePage({ seed: 5 });
  if (!started) started = await leftover();
  assert.deepEqual(await leftover(), started);
});

test('clicking a card fills the form; the model shows its catalogue match', async () => {
  await openSpot({ stand: 'gaffer clamp' });
  const f = await ev(() => ({
    shown: document.getElementById('editForm').style.display,
    title: document.getElementById('editFormTitle').textContent,
    ch: f_ch.value, name: f_name.value, gain: f_gain.value, height: f_height.value, x: f_x.value, z: f_z.value,
    model: f_model.value, other: f_model_other.style.display, stand: f_stand.value, standOther: f_stand_other.value,
    note: posFromEdgeNote.textContent, tab: document.querySelector('.tab.active').textContent,
    selected: [...document.querySelectorAll('.mic-card.selected')].map(c => c.dataset.micId),
  }));
  assert.deepEqual(f, {
    shown: 'block', title: 'Edit — Vc spot', ch: '3', name: 'Vc spot', gain: '40', height: '6', x: '10.0', z: '12.0',
    model: 'SCHOEPS|MK5 (omni)|31.92', other: 'none', stand: '__other__', standOther: 'gaffer clamp',
    note: "10' right of centre (23' from the right edge)  ·  12' upstage", tab: 'Mic List2', selected: ['vc'],
  });
});

test('saving reports every kept or clamped entry in one notice', async () => {
  const cases = [
    // field edits, expected notice, expected record members
    [{}, ['ok', 'CH3 · Vc spot saved'], { ch: 3, x: 10, z: 12 }],
    [{ f_ch: '' }, ['info', 'CH3 · Vc spot saved — channel kept as 3'], { ch: 3 }],
    [{ f_ch: '0' }, ['info', 'CH3 · Vc spot saved — channel 0 refused: 1 to 9999 — kept 3'], { ch: 3 }],
    [{ f_ch: '-3' }, ['info', 'CH3 · Vc spot saved — channel -3 refused: 1 to 9999 — kept 3'], { ch: 3 }],
    [{ f_ch: '2.7' }, ['info', 'CH3 · Vc spot saved — channel 2.7 taken as 3'], { ch: 3 }],
    [{ f_ch: '12' }, ['ok', 'CH12 · Vc spot saved'], { ch: 12 }],
    [{ f_name: '   ' }, ['info', 'CH3 · Vc spot saved — name kept as "Vc spot"'], { name: 'Vc spot' }],
    [{ f_height: 'tall' }, ['info', 'CH3 · Vc spot saved — height “tall” is not a number — kept 6 ft'], { height: 6 }],
    [{ f_height: '3,4' }, ['ok', 'CH3 · Vc spot saved'], { height: 3.4 }],
    [{ f_height: '300' }, ['info', 'CH3 · Vc spot saved — height 300 held at 250 ft (−50 ft to 250 ft)'], { height: 250 }],
    [{ f_height: '' }, ['info', 'CH3 · Vc spot saved — height left empty — kept 6 ft'], { height: 6 }],
    [{ f_height: '' }, ['info', 'CH3 · Vc spot saved — height left empty — kept 9.5 ft'], { height: 9.5 }, { height: 9.5 }],
    // Below the stage floor only in front of the stage (a pit), and said.
    [{ f_height: '-3' }, ['info', 'CH3 · Vc spot saved — height −3 ft refused: below the stage floor, where only a microphone in front of the stage (a pit) may hang — kept 6 ft'], { height: 6 }],
    [{ f_height: '-3', f_z: '-4' }, ['info', 'CH3 · Vc spot saved — height -3 ft: below the stage floor, in front of the stage (a pit)'], { height: -3, z: -4 }],
    [{ f_height: "14'6" }, ['ok', 'CH3 · Vc spot saved'], { height: 14.5 }],
    [{ f_x: 'left' }, ['info', 'CH3 · Vc spot saved — position “left” is not a number — kept 10 ft'], { x: 10 }],
    [{ f_x: '-40' }, ['ok', 'CH3 · Vc spot saved'], { x: -40 }],     // offstage, beyond the stage's side
    [{ f_x: '300' }, ['info', 'CH3 · Vc spot saved — position 300 held at 250 ft (−250 ft to 250 ft)'], { x: 250 }],
    [{ f_z: 'deep' }, ['info', 'CH3 · Vc spot saved — depth “deep” is not a number — kept 12 ft'], { z: 12 }],
    [{ f_z: '-50' }, ['ok', 'CH3 · Vc spot saved'], { z: -50 }],     // a hall microphone far into the audience
    [{ f_z: '-300' }, ['info', 'CH3 · Vc spot saved — depth -300 held at −250 ft (−250 ft to 250 ft)'], { z: -250 }],
    [{ f_ch: '', f_name: '', f_height: 'x', f_x: '-400', f_z: '500' },
      ['info', 'CH3 · Vc spot saved — channel kept as 3; name kept as "Vc spot"; height “x” is not a number — kept 6 ft; ' +
        'position -400 held at −250 ft (−250 ft to 250 ft); depth 500 held at 250 ft (−250 ft to 250 ft)'], { ch: 3, x: -250, z: 250 }],
    // A number field refuses trailing text, and a figure beyond its member's range, naming the range.
    [{ f_height: '66; DROP' }, ['info', 'CH3 · Vc spot saved — height “66; DROP” is not a number — kept 6 ft'], { height: 6 }],
    [{ f_x: '4 ft 2' }, ['info', 'CH3 · Vc spot saved — position “4 ft 2” is not a number — kept 10 ft'], { x: 10 }],
    // (A preamp the catalogue lacks: a gain within ±100 dB.)
    [{ f_preamp: 'Desk 3', f_gain: '300' }, ['info', 'CH3 · Vc spot saved — gain 300 dB refused: a gain is −100 to +100 dB — kept 40 dB'], { gain: 40 }],
    [{ f_gain: '48; DROP' }, ['info', 'CH3 · Vc spot saved — gain “48; DROP” is not a number — kept 40 dB'], { gain: 40 }],
    [{ f_preamp: 'Desk 3', f_gain: '−12' }, ['ok', 'CH3 · Vc spot saved'], { gain: -12 }],
    [{ f_gain: '52 dB' }, ['ok', 'CH3 · Vc spot saved'], { gain: 52 }],
    [{ f_preamp: 'Desk 3', f_gain: '-200' }, ['info', 'CH3 · Vc spot saved — gain -200 dB refused: a gain is −100 to +100 dB — left blank'], { gain: '' }, { gain: '' }],
    // A gain within its preamp's range (the spot's Neve 1073), the preamp named; a gain the preamp
    // chosen cannot take is held within it.
    [{ f_gain: '85' }, ['info', 'CH3 · Vc spot saved — gain 85 dB refused: a gain on the Neve 1073 is +20 to +80 dB — kept 40 dB'], { gain: 40 }],
    [{ f_gain: '-12' }, ['info', 'CH3 · Vc spot saved — gain -12 dB refused: a gain on the Neve 1073 is +20 to +80 dB — kept 40 dB'], { gain: 40 }],
    [{ f_gain: '24' }, ['ok', 'CH3 · Vc spot saved'], { gain: 24 }],
    [{ f_preamp: 'Neve 1073' }, ['info', 'CH3 · Vc spot saved — gain 10 dB held at 20 dB: a gain on the Neve 1073 is +20 to +80 dB'],
      { preamp: 'Neve 1073', gain: 20 }, { preamp: 'Desk 3', gain: 10 }],
    [{ f_preamp: 'Neve 1073', f_gain: '95' }, ['info', 'CH3 · Vc spot saved — gain 95 dB refused: a gain on the Neve 1073 is +20 to +80 dB — held at 20 dB'],
      { preamp: 'Neve 1073', gain: 20 }, { preamp: 'Desk 3', gain: 10 }],
    [{ f_preamp: 'Millennia HV-3', f_gain: '-6' }, ['ok', 'CH3 · Vc spot saved'], { preamp: 'Millennia HV-3', gain: -6 }],
    // The truck's members: the stage-box input, +48 V, pad and high-pass.
    [{ f_input: 'SB2 14', f_phantom: 'on', f_pad: '10', f_hpf: '80' }, ['ok', 'CH3 · Vc spot saved'], { input: 'SB2 14', phantom: true, pad: 10, hpf: 80 }],
    [{ f_phantom: 'off', f_pad: '70', f_hpf: '80Hz' }, ['info', 'CH3 · Vc spot saved — pad 70 dB refused: a pad is 0 to 60 dB — left blank'],
      { phantom: false, pad: undefined, hpf: 80 }],
    [{ f_hpf: 'low' }, ['info', 'CH3 · Vc spot saved — high-pass “low” is not a number — left blank'], { hpf: undefined }],
    // a microphone without a channel (the fourth member: the spot's own members)
    [{ f_ch: '', f_name: 'Spot 2' }, ['info', 'CH? · Spot 2 saved — still no channel'], { name: 'Spot 2' }, { ch: null }],
    [{ f_ch: '0' }, ['info', 'CH? · Vc spot saved — channel 0 refused: 1 to 9999 — still no channel'], { ch: '' }, { ch: '' }],
  ];
  // What the form's fields show: after a save each shows what the record kept, as the form fills
  // it, so that a figure refused or held is said once and the next save says nothing of it.
  const fields = () => ev(() => Object.fromEntries([...document.querySelectorAll('#editForm [data-member]')].map(el => [el.id, el.value])));
  for (const [edits, notice, rec, spot] of cases) {
    await openSpot(spot);
    for (const [id, v] of Object.entries(edits)) await ev(([id, v]) => { document.getElementById(id).value = v; }, [id, v]);
    const t = await save();
    assert.deepEqual([t.kind, t.text], notice, JSON.stringify(edits));
    const m = await ev(() => mics.find(m => m.id === 'vc'));
    for (const [k, v] of Object.entries(rec)) assert.equal(m[k], v, JSON.stringify(edits) + ' ' + k);
    const shown = await fields();
    await ev(() => selectMic('vc'));
    assert.deepEqual(shown, await fields(), 'the form shows what was kept after ' + JSON.stringify(edits));
    const again = await save();
    const still = m.ch === '' || m.ch == null ? ' — still no channel' : '';
    assert.equal(again.text, 'CH' + (m.ch === '' || m.ch == null ? '?' : m.ch) + ' · ' + m.name + ' saved' + still, 'a second save after ' + JSON.stringify(edits));
  }
});

test('a length field in metres holds a figure with its unit', async () => {
  await ev(() => setPlanUnits(true));
  await openSpot();
  const cases = [
    // [field, typed, notice's words, member, kept (ft, to the hundredth)]
    ['f_height', '250', 'height 250 held at 76.20 m (−15.24 m to 76.20 m)', 'height', 250],
    ['f_height', '3,4', '', 'height', 11.15],
    ['f_x', '400', 'position 400 held at 76.20 m (−76.20 m to 76.20 m)', 'x', 250],
    ['f_z', '-2,5', '', 'z', -8.2],
  ];
  for (const [id, typed, words, member, ft] of cases) {
    await openSpot();
    await page.fill('#' + id, typed);
    const t = await save();
    assert.equal(t.text, 'CH3 · Vc spot saved' + (words ? ' — ' + words : ''), typed);
    assert.equal(Math.round(await ev(k => mics.find(m => m.id === 'vc')[k], member) * 100) / 100, ft, typed);
  }
  await ev(() => setPlanUnits(false));
});

test('a save records one edit entry only when something changed', async () => {
  await openSpot({ model: 'Schoeps MK5 (card)' });
  await save();
  assert.deepEqual(await ev(() => [undoStack.length, mics[1].model]), [0, 'Schoeps MK5 (card)']);

  await page.fill('#f_notes', 'under the bridge');
  await page.press('#f_notes', 'Enter');                      // Enter in a field saves
  const entries = await ev(() => undoStack.map(e => [e.type, e.before.notes, e.after.notes]));
  assert.deepEqual(entries, [['edit-mic', '', 'under the bridge']]);

  // A record from an older build has no notes at all: saved untouched it records nothing; given
  // notes it records one step, and Undo brings back the record without them.
  await openSpot(null, ['notes']);
  await save();
  assert.equal(await ev(() => undoStack.length), 0);
  await openSpot(null, ['notes']);
  await page.fill('#f_notes', 'on the floor');
  await save();
  assert.deepEqual(await ev(() => undoStack.map(e => [e.type, 'notes' in e.before, e.after.notes])), [['edit-mic', false, 'on the floor']]);
  await ev(() => undo());
  assert.equal(await ev(() => 'notes' in mics[1]), false);

  // The members such a record gains come after its own, in the form's order, as a save has always
  // written them: the session is saved with its members in the same order.
  await openSpot(null, ['notes', 'gain', 'preamp']);
  await save();
  assert.deepEqual(await ev(() => Object.keys(mics[1])), ['id', 'ch', 'name', 'model', 'stand', 'height', 'x', 'z', 'color', 'preamp', 'gain', 'notes']);
});

test('choosing a catalogue model fills the suggested gain and says where it came from; the save writes the maker as the catalogue spells it', async () => {
  await openSpot();
  await page.selectOption('#f_model', 'BEYER|M88|44.25');
  assert.equal(await page.inputValue('#f_gain'), '44.3');
  assert.equal(await page.textContent('#f_gain_hint'), 'a starting figure from the Beyerdynamic M88\u2019s sensitivity');
  await page.fill('#f_gain', '44.3');                         // typed: the figure is the user's own
  assert.equal(await page.textContent('#f_gain_hint'), '');
  await save();
  assert.deepEqual(await ev(() => [mics[1].model, mics[1].gain]), ['Beyerdynamic M88', 44.3]);

  await page.selectOption('#f_model', '__other__');
  assert.equal(await page.isVisible('#f_model_other'), true);
  await page.fill('#f_model_other', '  Coles 4038 ');
  await save();
  assert.equal(await ev(() => mics[1].model), 'Coles 4038');
});

test('an untouched colour picker keeps a colour it cannot show', async () => {
  await openSpot({ color: '#abc' });
  assert.equal(await page.inputValue('#f_color'), '#aabbcc');
  await save();
  assert.deepEqual(await ev(() => [mics[1].color, undoStack.length]), ['#abc', 0]);
});

test('the stand "Other…" field and the sign flip', async () => {
  await openSpot();
  await page.selectOption('#f_stand', '__other__');
  assert.equal(await page.isVisible('#f_stand_other'), true);
  await page.fill('#f_stand_other', '');
  await page.fill('#f_x', "12'6");
  await page.click('#editForm button[title="Flip stage side (+/−)"]');
  assert.equal(await page.inputValue('#f_x'), "-12'6");
  assert.equal(await ev(() => posFromEdgeNote.textContent), "12.5' left of centre (20.5' from the left edge)  ·  12' upstage");
  await save();
  assert.deepEqual(await ev(() => [mics[1].stand, mics[1].x]), ['Other', -12.5]);
});

test('cancel closes the form and clears the selection', async () => {
  await openSpot();
  await page.click('#editForm .form-actions .btn:nth-child(2)');
  assert.deepEqual(await ev(() => [selectedId, editingId, editForm.style.display, document.querySelectorAll('.mic-card.selected').length]),
    [null, null, 'none', 0]);
  assert.deepEqual(page.errors, []);
});

test('a text field takes no more than the record keeps, so a reload shows what was saved', async () => {
  await openSpot();
  await page.selectOption('#f_model', '__other__');
  await page.selectOption('#f_stand', '__other__');
  const fields = [['#f_name', 'name'], ['#f_model_other', 'model'], ['#f_preamp', 'preamp'], ['#f_stand_other', 'stand'], ['#f_notes', 'notes']];
  const limits = await ev(() => Object.fromEntries(MIC_MEMBERS.map(d => [d.name, d.max])));
  for (const [sel, member] of fields) {
    await page.fill(sel, '');
    await page.focus(sel);
    await page.keyboard.insertText(member[0].repeat(limits[member] + 40));
    assert.equal((await page.inputValue(sel)).length, limits[member], sel);
    assert.equal(await page.textContent('#editFormSaved'), 'Cut at ' + limits[member] + ' characters, all this field keeps', sel + ': the cut is said');
  }
  await save();
  const [saved, reread] = await ev(() => {
    const texts = m => ['name', 'model', 'preamp', 'stand', 'notes'].map(f => m[f]);
    const rec = readLiveSessionRecord(JSON.parse(JSON.stringify(_sessionRecord())));
    return [texts(mics[1]), texts(rec.mics[1])];
  });
  assert.deepEqual(saved, fields.map(([, member]) => member[0].repeat(limits[member])));
  assert.deepEqual(reread, saved);
});

test('the pattern choice shows the record’s pattern, a text of its own as it is, and saves what is chosen', async () => {
  await openSpot();
  assert.deepEqual(await ev(() => Array.from(f_pattern.options, o => o.value)), ['', ...await ev(() => MIC_PATTERNS.map(p => p.text))]);
  const cases = [
    // the spot's pattern (undefined: none), what the choice shows, the choice made, the record's pattern after the save
    [undefined, 'omni', null, undefined],                             // none: its catalogue model's (MK5), not written
    ['cardioid', 'cardioid', 'figure-8', 'figure-8'],
    ['cardioid', 'cardioid', '', ''],
    ['Super-Cardioid', 'supercardioid', null, 'Super-Cardioid'],     // a spelling of a pattern shows as that pattern
    ['lobar (shotgun)', 'lobar (shotgun)', null, 'lobar (shotgun)'],  // a text of its own is a choice of its own
    ['lobar (shotgun)', 'lobar (shotgun)', 'omni', 'omni'],
  ];
  for (const [pattern, shown, pick, saved] of cases) {
    const what = JSON.stringify([pattern, pick]);
    await openSpot(pattern === undefined ? {} : { pattern });
    assert.equal(await page.inputValue('#f_pattern'), shown, what);
    if (pick !== null) await page.selectOption('#f_pattern', pick);
    await save();
    const [rec, steps] = await ev(() => [mics[1], undoStack.length]);
    assert.equal(rec.pattern, saved, what);
    assert.equal(steps, pick === null ? 0 : 1, what);
  }
  // The choice of its own goes when the form shows a microphone without it.
  await page.click('#micList .mic-card[data-mic-id="tree"]');
  assert.deepEqual(await ev(() => [f_pattern.value, f_pattern.querySelectorAll('option[data-own]').length]), ['', 0]);
});

test('the aim field: typed degrees wrap into −180…180; a text not understood is a warning and keeps the aim', async () => {
  const cases = [
    // the spot's aim (undefined: none), what is typed (null: the field as filled), notice ('ok', or
    // the words of an 'info' one), aim after, field after
    [undefined, null, 'ok', undefined, '0'],
    [undefined, '30', 'ok', 30, '30'],
    [undefined, '370', 'aim 370° taken as 10° (−180° to 180°)', 10, '10'],
    [undefined, '360', 'aim 360° taken as 0° (−180° to 180°)', undefined, '0'],       // a full turn is no aim: the record gains no member
    [30, '720', 'aim 720° taken as 0° (−180° to 180°)', 0, '0'],
    [30, '-540', 'aim -540° taken as -180° (−180° to 180°)', -180, '-180'],
    [30, '-190', 'aim -190° taken as 170° (−180° to 180°)', 170, '170'],
    [30, '180', 'ok', 180, '180'],
    [30, ' 45° ', 'ok', 45, '45'],
    [30, '−22.5', 'ok', -22.5, '-22.5'],
    [30, '12,5', 'ok', 12.5, '12.5'],
    [30, '', 'ok', 0, '0'],
    [30, 'north', 'aim "north" not understood — kept 30°', 30, '30'],
    [30, '1e9', 'aim "1e9" not understood — kept 30°', 30, '30'],
    [12.34, null, 'ok', 12.34, '12.3'],          // shown in tenths, kept as it is when untouched
  ];
  for (const [aim, typed, kind, after, field] of cases) {
    const what = JSON.stringify([aim, typed]);
    await openSpot(aim === undefined ? {} : { aim });
    if (typed !== null) await page.fill('#f_aim', typed);
    const t = await save();
    assert.equal(t.kind, kind === 'ok' ? 'ok' : 'info', what + ' ' + t.text);
    if (kind !== 'ok') assert.equal(t.text, 'CH3 · Vc spot saved — ' + kind);
    const [rec, steps] = await ev(() => [mics[1], undoStack.length]);
    assert.equal(rec.aim, after, what);
    assert.equal(steps, after === aim ? 0 : 1, what);
    assert.equal(await page.inputValue('#f_aim'), field, what);
  }
});

test('the tilt field: degrees below level, held within ±90°; a text not understood keeps the tilt', async () => {
  const cases = [
    // the spot's tilt (undefined: none), what is typed (null: the field as filled), notice, tilt after, field after
    [undefined, null, 'ok', undefined, '0'],
    [undefined, '35', 'ok', 35, '35'],
    [undefined, '0', 'ok', undefined, '0'],          // level: the record gains no member
    [20, '-12.5°', 'ok', -12.5, '-12.5'],
    [20, '120', 'info', 90, '90'],                   // held at straight down, and said so
    [20, 'down', 'info', 20, '20'],
  ];
  for (const [tilt, typed, kind, after, field] of cases) {
    const what = JSON.stringify([tilt, typed]);
    await openSpot(tilt === undefined ? {} : { tilt });
    if (typed !== null) await page.fill('#f_tilt', typed);
    const t = await save();
    assert.equal(t.kind, kind, what + ' ' + t.text);
    if (kind === 'info') assert.match(t.text, /— tilt /, what);
    const [rec, steps] = await ev(() => [mics[1], undoStack.length]);
    assert.equal(rec.tilt, after, what);
    assert.equal(steps, after === tilt ? 0 : 1, what);
    assert.equal(await page.inputValue('#f_tilt'), field, what);
  }
});

test('⟲/⟳ turn the microphone 15° from the aim the field shows, each turn one undoable edit of the aim alone', async () => {
  await openSpot({ aim: 170 });
  const turn = dir => page.click(`#editForm button[data-command="turnEditingMic"][data-arg="${dir === 'right' ? 15 : -15}"]`);
  await turn('right');
  assert.deepEqual(await ev(() => [mics[1].aim, f_aim.value]), [-175, '-175']);
  await turn('left');
  await turn('left');
  assert.deepEqual(await ev(() => [mics[1].aim, f_aim.value, undoStack.map(e => [e.type, e.after.aim])]),
    [155, '155', [['edit-mic', -175], ['edit-mic', 170], ['edit-mic', 155]]]);

  // A typed aim is where the turn starts (the field left, it is applied as a step of its own);
  // what is typed in the field the turn is pressed from stays unsaved.
  await page.fill('#f_aim', '40');
  await page.fill('#f_notes', 'not saved yet');
  await turn('right');
  assert.deepEqual(await ev(() => [mics[1].aim, mics[1].notes, f_aim.value, f_notes.value]), [55, '', '55', 'not saved yet']);

  await ev(() => undo());
  assert.deepEqual(await ev(() => [mics[1].aim, f_aim.value, undoStack.length]), [40, '40', 4]);
  assert.deepEqual(page.errors, []);
});

test('choosing a catalogue model fills its published pattern, which the user may change before saving', async () => {
  await openSpot({ pattern: 'lobar (shotgun)' });
  await page.selectOption('#f_model', 'SCHOEPS|MK8|31.92');
  assert.equal(await page.inputValue('#f_pattern'), 'figure-8');
  await page.selectOption('#f_model', 'SHURE|KSM44A (omni)|30.09');
  assert.equal(await page.inputValue('#f_pattern'), 'omni');
  await page.selectOption('#f_model', 'NEUMANN|TLM170|35.44');      // switchable: its usual setting
  assert.equal(await page.inputValue('#f_pattern'), 'cardioid');
  await page.selectOption('#f_model', 'DPA|4027|36.6');             // no published pattern: the choice stays
  assert.equal(await page.inputValue('#f_pattern'), 'cardioid');
  await page.selectOption('#f_model', 'NEUMANN|KM150|33.5');
  await page.selectOption('#f_pattern', 'supercardioid');
  await save();
  assert.deepEqual(await ev(() => [mics[1].model, mics[1].pattern]), ['Neumann KM150', 'supercardioid']);
});

test('every catalogue model names its pattern, one of the pattern texts, and the model choice lists each once', async () => {
  const UNKNOWN = ['DPA|4027|36.6'];      // no data sheet found for it
  const { faults, count, options } = await ev(unknown => {
    const texts = MIC_PATTERNS.map(p => p.text);
    const faults = MIC_CATALOGUE.filter(e => (unknown.includes(e.value) ? e.pattern !== '' : !texts.includes(e.pattern)))
      .map(e => e.value + ': ' + e.pattern);
    const options = Array.from(f_model.options).filter(o => o.value && o.value !== '__other__').map(o => [o.value, o.textContent]);
    return { faults, count: MIC_CATALOGUE.length, options };
  }, UNKNOWN);
  assert.deepEqual(faults, []);
  assert.ok(count > 70, String(count));
  assert.deepEqual(options, await ev(() => MIC_CATALOGUE.map(e => [e.value, e.text])));
  assert.equal(new Set(options.map(o => o[0])).size, options.length);
});

test('a microphone without a pattern of its own takes its catalogue model\'s, shown as from the model until edited', async () => {
  // [case, record's pattern, model, pattern read, from the model]
  const cases = [
    ['catalogue omni', undefined, 'Schoeps MK2H', 'omni', true],
    ['catalogue cardioid, empty pattern', '', 'Schoeps MK4', 'cardioid', true],
    ['own pattern wins', 'figure-8', 'Schoeps MK4', 'figure-8', false],
    ['own text of its own', 'lobar (shotgun)', 'Schoeps MK4', 'lobar (shotgun)', false],
    ['model not in the catalogue', undefined, 'Coles 4038', '', false],
    ['catalogue model with no published pattern', undefined, 'DPA 4027', '', false],
    ['no model', undefined, '', '', false],
  ];
  for (const [name, pattern, model, want, fromModel] of cases) {
    await openSpot({ pattern, model });
    const got = await ev(() => {
      const m = mics[1];
      const card = document.querySelector('#micList .mic-card[data-mic-id="vc"] .mic-pattern').textContent;
      return { source: micPatternSource(m), field: f_pattern.value, hint: f_pattern_hint.textContent, card };
    });
    assert.deepEqual(got.source, { text: want, fromModel }, name);
    assert.equal(got.field, want, name + ': the form');
    assert.equal(got.hint, fromModel ? 'from the model' : '', name + ': the hint');
    assert.equal(got.card, 'Pattern: ' + (want || '—') + (fromModel ? ' from the model' : ''), name + ': the card');
    // A save that leaves the choice as filled adds no pattern to the record, and the hearing model
    // still reads the pattern the form showed.
    await save();
    assert.deepEqual(await ev(() => [mics[1].pattern, undoStack.length]), [pattern, 0], name + ': untouched save');
    assert.equal(await ev(() => _micProblem(mics[1]) === ''), ['omni', 'cardioid', 'figure-8'].includes(want), name + ': the hearing model reads the pattern shown');
  }

  // Edited, the pattern becomes the microphone's own, and a second edit back to the model's sticks too.
  await openSpot({ model: 'Schoeps MK2H' });
  await page.selectOption('#f_pattern', 'cardioid');
  await save();
  await page.selectOption('#f_pattern', 'omni');
  await save();
  assert.deepEqual(await ev(() => [mics[1].pattern, f_pattern_hint.textContent, micPatternSource(mics[1]).fromModel]), ['omni', '', false]);

  // The sample set-up and a file without patterns: the model reads each pattern, nothing is written,
  // and the first pair a newcomer makes has a recording angle to show, not a missing pattern.
  const sample = await ev(() => {
    const rec = readLiveSessionRecord({ mics: sampleMics.map(m => Object.assign({}, m)) });
    const byName = n => rec.mics.find(m => m.name === n);
    return {
      patterns: rec.mics.map(m => [m.name, micPattern(m)]),
      written: rec.mics.filter(m => 'pattern' in m).length,
      outriggers: stereoPairAnalysis(byName('Out L'), byName('Out R')).problem,
    };
  });
  assert.deepEqual(sample.patterns, [['Main L', 'omni'], ['Main C', 'omni'], ['Main R', 'omni'], ['Out L', 'cardioid'], ['Out R', 'cardioid'],
    ['Surr L', 'cardioid'], ['Surr R', 'cardioid'], ['Big AB L', 'omni'], ['Big AB R', 'omni']]);
  assert.equal(sample.written, 0);
  assert.equal(sample.outriggers, null);
  assert.deepEqual(page.errors, []);
});

test('a save changes only the fields the user edited, in feet and in metres', async () => {
  // Values the fields show rounded or blank: the ORTF pair's offsets of ±0.2789 ft, a floor
  // microphone at height 0, a gain of 0, an aim in hundredths of a degree.
  const odd = { id: 'odd', ch: 9, name: 'Odd', model: '', stand: '', preamp: '', gain: 0, height: 0, x: 1.23456, z: -0.04921,
    aim: 12.34, notes: '', color: '#7eb8c9' };
  const record = () => ev(() => _withoutSavedAt(currentSessionJson()));
  for (const metric of [false, true]) {
    for (const [what, set] of [['ORTF', () => applyMicTemplate('ortf', 'fresh')], ['Surround', () => applyMicTemplate('surround9', 'fresh')],
      ['odd values', () => { commitEdit(addMicEdit(JSON.parse(JSON.stringify(window.__odd)))); }]]) {
      await ev(([on, o]) => { setUnits(on ? 'm' : 'ft'); window.__odd = o; }, [metric, odd]);
      await ev(set);
      await ev(() => { undoStack.length = 0; });
      const before = await record();
      for (const id of await ev(() => mics.map(m => m.id))) {
        await page.click(`#micList .mic-card[data-mic-id="${id}"]`);
        await save();
      }
      const label = what + (metric ? ' in metres' : ' in feet');
      const after = await record();
      assert.deepEqual(JSON.parse(after).mics, JSON.parse(before).mics, label);
      assert.equal(after, before, label);
      assert.equal(await ev(() => undoStack.length), 0, label);
    }
  }

  // An edited field is written as typed; the untouched ones beside it keep their precision (the
  // template's, in metres: 1.5 m from the edge, 3 m high).
  await ev(() => { setUnits('m'); applyMicTemplate('ortf', 'fresh'); });
  const left = await ev(() => mics[0].id);
  await page.click(`#micList .mic-card[data-mic-id="${left}"]`);
  await page.fill('#f_x', '-0.1');
  await save();
  assert.deepEqual(await ev(() => [mics[0].x, mics[0].z, mics[0].height, mics[0].aim]), [-0.1 / 0.3048, 1.5 / 0.3048, 3 / 0.3048, -55]);
});

test('after Save the form says "Saved" and the selection bar follows a rename; typing takes the word back', async () => {
  await openSpot();
  assert.equal(await page.textContent('#selBarName'), 'CH3 — Vc spot');
  assert.equal(await page.textContent('#editFormSaved'), '');
  await page.fill('#f_name', 'Amb R');
  await page.fill('#f_ch', '10');
  await save();
  assert.deepEqual([await page.textContent('#selBarName'), await page.textContent('#editFormSaved'), await page.textContent('#editFormTitle')],
    ['CH10 — Amb R', 'Saved', 'Edit — Amb R']);
  await page.fill('#f_notes', 'rear');
  assert.equal(await page.textContent('#editFormSaved'), '');
  await page.fill('#f_gain', '300');
  await save();
  assert.equal(await page.textContent('#editFormSaved'), 'Saved, with notes');
  // Another microphone shown: no word of the last save.
  await page.click('#micList .mic-card[data-mic-id="tree"]');
  assert.equal(await page.textContent('#editFormSaved'), '');
});

// What is typed and not saved goes to the microphone it was typed for when the form moves on (to
// another microphone from the stage, to another tab, the page closing), as one step told as a save
// is; the form's close asks first, and never drops it unasked.
test('typing the form has not saved is applied when the form moves on, and its close asks', async () => {
  const MOVES = [
    ['another microphone picked on the stage', () => selectMic('tree')],
    ['another tab', () => switchTab('stageplot')],
    ['the page closing', () => window.dispatchEvent(new Event('pagehide'))],
  ];
  for (const [move, fn] of MOVES) {
    await openSpot();
    await page.fill('#f_name', 'Vc desk 1');
    await page.fill('#f_height', '5.5');
    assert.match(await ev(() => unsavedWork()), /not saved yet/, move + ': closing the program asks');
    await ev(fn);
    assert.deepEqual(await ev(() => [mics[1].name, mics[1].height, undoStack.length]), ['Vc desk 1', 5.5, 1], move);
    assert.equal((await toasts(page)).pop().text, 'CH3 · Vc desk 1 saved', move + ': the save is told');
    assert.equal(await ev(() => unsavedWork()), '', move);
    await ev(() => switchTab('mics'));
  }

  // The close with typing asks; a second close applies it, Discard drops it.
  const press = what => (what === 'Escape' ? page.keyboard.press('Escape') : page.click(what));
  const CROSS = '#editForm button[aria-label="Close editor"]', CANCEL = '#editForm .form-actions .btn:nth-child(2)';
  const CLOSES = [
    ['Escape', 'Escape', 'Vc desk 1'],
    [CROSS, '#toast-container button >> text=Discard', 'Vc spot'],
    [CANCEL, '#toast-container button >> text=Apply', 'Vc desk 1'],
  ];
  for (const [first, then, name] of CLOSES) {
    await openSpot();
    await page.fill('#f_name', 'Vc desk 1');
    await press(first);
    assert.deepEqual(await ev(() => [editForm.style.display, f_name.value, mics[1].name]), ['block', 'Vc desk 1', 'Vc spot'], first + ': nothing changes before the answer');
    assert.match((await toasts(page)).pop().text, /^CH3 · Vc spot: The microphone form holds changes that are not saved yet/, first);
    await press(then);
    assert.deepEqual(await ev(() => [editForm.style.display, mics[1].name, undoStack.length]), ['none', name, name === 'Vc spot' ? 0 : 1], first + ', then ' + then);
  }
  assert.deepEqual(page.errors, []);
});

// Fields left one by one by Tab are applied as they are left, together one step of the history,
// which Undo takes back and Redo brings again whole.
test('Tab out of a field applies it; the fields of one visit are one step', async () => {
  await openSpot();
  await page.focus('#f_name');
  await page.fill('#f_name', 'Vc desk 1');
  await page.keyboard.press('Tab');
  assert.equal(await ev(() => mics[1].name), 'Vc desk 1');
  await page.fill('#f_notes', 'low');
  await page.focus('#f_notes');
  await page.keyboard.press('Tab');
  const now = () => ev(() => [mics[1].name, mics[1].notes, undoStack.length]);
  assert.deepEqual(await now(), ['Vc desk 1', 'low', 1]);
  assert.equal(await page.textContent('#editFormSaved'), 'Saved');
  await ev(() => undo());
  assert.deepEqual(await now(), ['Vc spot', '', 0]);
  await ev(() => redo());
  assert.deepEqual(await now(), ['Vc desk 1', 'low', 1]);
  assert.deepEqual(page.errors, []);
});
