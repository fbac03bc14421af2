// The settings dialog: what it shows when opened, what Save stores, and how storage failures
// are told.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, recordToasts, allToasts, hintLooks } = require('./harness');

const { openPage, filePage } = setup();
// The file's one page at its start, its timers held and its notices recorded (allToasts). The
// tests that change the device's own units, its storage or the page's markup keep pages of their own.
const held = async () => recordToasts(await filePage({ clock: true }));

const state = page => page.evaluate(() => ({
  open: settingsModal.classList.contains('open'),
  saved: settingsSavedMsg.style.opacity,
  metric: localStorage.getItem('quorvel_metric'),
  name: sessionName.value,
  stored: (JSON.parse(localStorage.getItem('quorvel_autosave') || '{}').session) || null,
  units: UNITS,
  ticked: settingsMetric.checked,
  storedUnits: JSON.parse(localStorage.getItem('quorvel_autosave') || '{}').units || null,
}));

test('opening fills the fields, the build line and the privacy row of a served page', async () => {
  const page = await held();
  await page.fill('#sessionName', 'Brahms 4');
  await page.click('button[title="Settings"]');
  const shown = await page.evaluate(() => ({
    name: settingsSessionName.value, build: appBuild.textContent, venue: settingsVenue.value,
    privacy: !privacyRow.hidden, install: getComputedStyle(installRow).display,
    focusInside: settingsModal.contains(document.activeElement),
  }));
  assert.equal(shown.name, 'Brahms 4');
  assert.match(shown.build, /^1\.0\.0 \(desktop-[0-9a-f]{7}\)$/);
  assert.equal(shown.venue, 'hall');
  assert.equal(shown.privacy, true, 'served over http');
  assert.equal(shown.install, 'none', 'not https: no install link');
  assert.equal(shown.focusInside, true, 'the dialog takes the focus as it opens');
  assert.deepEqual(await page.$$eval('#privacyRow a', as => as.map(a => [a.textContent, a.getAttribute('href'), a.target])), [
    ['Privacy policy', 'privacy.html', '_blank'], ['Terms', 'terms.html', '_blank'], ['Contact', 'https://quorvel.app/contact', '_blank']]);
});

test('Save stores the name, schedules an autosave, confirms and closes', async () => {
  const page = await held();
  await page.evaluate(() => openSettings());
  await page.fill('#settingsSessionName', '  Verdi Requiem ');
  await page.click('#settingsModal button:has-text("Save")');
  let s = await state(page);
  assert.equal(s.saved, '1');
  assert.equal(s.name, 'Verdi Requiem');
  await page.clock.runFor(800);
  assert.equal((await state(page)).stored, 'Verdi Requiem', 'the new name reaches the device without another edit');
  await page.clock.runFor(400);
  s = await state(page);
  assert.equal(s.open, false, 'closed after 1200 ms');
  assert.equal(s.saved, '1');
  await page.clock.runFor(800);
  assert.equal((await state(page)).saved, '0', 'the note fades after 2000 ms');
});

test('a blank name field leaves the name alone', async () => {
  const page = await held();
  await page.fill('#sessionName', 'Kept');
  await page.evaluate(() => openSettings());
  await page.fill('#settingsSessionName', '   ');
  await page.click('#settingsModal button:has-text("Save")');
  assert.equal((await state(page)).name, 'Kept');
});

// The units are the plan's: ticked, they change at once as an edit, whatever else the dialog
// changes before Save (the room, the stage), and Undo takes them back; the device keeps the last
// choice for the plans it starts.
test('the units tick is an edit of the plan: kept through the room, the stage and Save, undone by Undo', async () => {
  const page = await openHeld(openPage);
  // A microphone's form open behind the dialog (the sample's Main L, 14 ft up, 3.5 ft left).
  await page.evaluate(() => { selectMic('s1'); openSettings(); });
  const form = () => Promise.all(['#f_height', '#f_x'].map(f => page.inputValue(f)));
  assert.deepEqual(await form(), ['14', '-3.5']);
  await page.check('#settingsMetric');
  let s = await state(page);
  assert.deepEqual([s.units, s.ticked, s.metric], ['m', true, '1']);
  assert.equal(await page.inputValue('#settingsStageW'), '20.12', 'the stage\'s fields in metres at once');
  assert.deepEqual(await form(), ['4.27', '-1.07'], 'the open form in metres, as its labels say');
  await page.selectOption('#settingsVenue', 'studio');
  await page.fill('#settingsStageW', '18');
  await page.dispatchEvent('#settingsStageW', 'change');
  s = await state(page);
  assert.deepEqual([s.units, s.ticked], ['m', true], 'a change of the room or the stage leaves the tick');
  assert.equal(await page.evaluate(() => getStageW()), Math.round(18 / 0.3048 * 100) / 100, 'the stage typed in metres, kept to the hundredth of a foot');
  await page.click('#settingsModal button:has-text("Save")');
  await page.clock.runFor(1500);
  s = await state(page);
  assert.deepEqual([s.open, s.units, s.storedUnits], [false, 'm', 'm'], 'Save keeps metres, and the autosave has them');
  // Undo: the stage, the room, then the units.
  await page.evaluate(() => { undo(); undo(); undo(); openSettings(); });
  s = await state(page);
  assert.deepEqual([s.units, s.ticked, s.metric], ['ft', false, '1'], 'the plan back in feet; the device keeps metres for new plans');
  assert.equal(await page.inputValue('#settingsStageW'), '66');
  await page.evaluate(() => redo());
  assert.deepEqual(await page.evaluate(() => [UNITS, settingsMetric.checked, useMetric]), ['m', true, true]);
  assert.deepEqual(page.errors, []);
});

// A redraw that throws (here the units' labels, with an element id misspelt as a slip would)
// reaches the page's errors and the user, once for each tick (each is the user acting again), and
// the plan takes the change all the same.
test('a fault in the redraw of the units reaches the page\'s errors and a notice a tick; the plan keeps its units', async () => {
  const page = await held();
  await page.evaluate(() => {
    applyMetricLabels = function () { document.getElementById('label_hieght').innerHTML = ''; };
    openSettings();
  });
  await page.check('#settingsMetric');
  await page.uncheck('#settingsMetric');
  const faults = page.errors.map(e => e.message);
  assert.equal(faults.length, 2, faults.join('; '));
  for (const message of faults) assert.match(message, /^showing the units: Cannot set properties of null/);
  const told = (await allToasts(page)).filter(t => t.text.startsWith('Something went wrong'));
  assert.deepEqual(told, Array(2).fill({ kind: 'err', text: 'Something went wrong showing the units; your plan is kept' }));
  assert.deepEqual(await page.evaluate(() => [UNITS, undoStack.length]), ['ft', 2], 'both ticks are edits of the plan');
  await page.evaluate(() => undo());
  assert.equal(await page.evaluate(() => UNITS), 'm');
});

test('Cancel and Escape take back the units ticked in Settings; Save keeps them', async () => {
  const page = await openHeld(openPage);
  for (const [leave, units] of [['Cancel', 'ft'], ['Escape', 'ft'], ['Save', 'm']]) {
    await page.evaluate(() => { if (UNITS !== 'ft') setPlanUnits(false); openSettings(); });
    await page.check('#settingsMetric');
    assert.equal(await page.evaluate(() => UNITS), 'm', leave + ': ticked, the plan is in metres at once');
    if (leave === 'Escape') await page.keyboard.press('Escape');
    else await page.click('#settingsModal button:has-text("' + leave + '")');
    await page.clock.runFor(1500);
    const s = await state(page);
    assert.deepEqual([s.open, s.units, s.ticked, s.metric], [false, units, units === 'm', units === 'm' ? '1' : '0'], leave);
  }
  assert.deepEqual(page.errors, []);
});

test('the figure fields of Settings show their figures whole, and their labels are not cut', async () => {
  const page = await held();
  await page.evaluate(() => { pickRoomType(ROOM_TYPES[0].key); openSettings(); });
  await page.fill('#settingsRoomVolume', '18750');
  await page.fill('#settingsOffstageLoss', '12.5');
  const cut = await page.evaluate(() => [...document.querySelectorAll('#settingsModal .settings-inline')].filter(l => l.offsetParent)
    .flatMap(l => {
      const input = l.querySelector('input');
      const box = l.getBoundingClientRect(), row = l.parentElement.getBoundingClientRect();
      return [
        input && input.scrollWidth > input.clientWidth + 1 ? input.id + ' shows ' + input.clientWidth + ' of ' + input.scrollWidth + ' px' : '',
        l.scrollWidth > l.clientWidth + 1 || box.right > row.right + 1 ? l.textContent.trim().slice(0, 20) + ' cut' : '',
      ].filter(Boolean);
    }));
  assert.deepEqual(cut, []);
  // Typed figures by the one rule: a decimal comma, a loss held within its range and said so.
  await page.fill('#settingsOffstageLoss', '12,5');
  await page.dispatchEvent('#settingsOffstageLoss', 'change');
  await page.fill('#settingsOffstageLoss', '90');
  await page.dispatchEvent('#settingsOffstageLoss', 'change');
  assert.deepEqual([await page.evaluate(() => OFFSTAGE.lossDb), await page.inputValue('#settingsOffstageLoss')], [60, '60']);
  const said = (await allToasts(page)).map(t => t.text).filter(t => /^Offstage loss/.test(t));
  assert.deepEqual(said, ['Offstage loss 90 held at 60 dB (0 dB to 60 dB)']);
  await page.evaluate(() => undo());
  assert.equal(await page.evaluate(() => OFFSTAGE.lossDb), 12.5);
  assert.deepEqual(page.errors, []);
});

// The offstage door beside the loss, typed in the plan's units (metres: the 66 × 46 ft stage is
// 20.12 × 14.02 m, its left wall at X −10.06 m) by the rule of every length field: a figure on the
// wall kept, one beyond the stage held on its edge, a point on the stage held on its nearest edge,
// a text that is no length refused, both blank the edge nearest each player; each said in metres.
// Undo takes back the last; Cancel the door as Settings opened on it.
test('the offstage door typed in Settings: kept, held onto the stage\'s edge or refused in the plan\'s units; Undo and Cancel take it back', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => { setPlanUnits(true); openSettings(); });
  // Both figures in their fields, then the change of the second (each field reads the pair, as the stage's size does).
  const type = async (x, z) => {
    await page.evaluate(([a, b]) => { settingsOffstageDoorX.value = a; settingsOffstageDoorZ.value = b; }, [x, z]);
    await page.dispatchEvent('#settingsOffstageDoorZ', 'change');
    return page.evaluate(() => [OFFSTAGE.door, settingsOffstageDoorX.value, settingsOffstageDoorZ.value,
      window.__toasts.map(t => t.text).filter(t => /^Door/.test(t)).slice(-1)[0] || '']);
  };
  const rows = [
    // [X, Z typed, the door kept (ft), the fields after, what is said]
    ['-10,06', '9', { x: -33, z: 29.53 }, '-10.06', '9.00', ''],
    ['-12', '3', { x: -33, z: 9.84 }, '-10.06', '3.00', 'Door X -12 held at −10.06 m (−10.06 m to 10.06 m)'],
    ['0', '12', { x: 0, z: 46 }, '0.00', '14.02', 'Door 0.00 m, 12.00 m is on the stage: held at 0.00 m, 14.02 m, its nearest edge'],
    ['left', '5', { x: 0, z: 46 }, '0.00', '14.02', 'Door X “left” is not a number — kept 0.00 m, 14.02 m'],
    ['', '', null, '', '', ''],
  ];
  let said = '';
  for (const [x, z, door, fx, fz, note] of rows) {
    const got = await type(x, z);
    if (note) said = note;
    assert.deepEqual(got, [door, fx, fz, said], x + ', ' + z);
  }
  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => [OFFSTAGE.door, settingsOffstageDoorX.value, JSON.parse(currentSessionJson()).offstage.door]),
    [{ x: 0, z: 46 }, '0.00', { x: 0, z: 46 }], 'Undo puts the last door back, and the session keeps it');
  await page.click('#settingsModal button:has-text("Cancel")');
  assert.deepEqual(await page.evaluate(() => OFFSTAGE.door), null, 'Cancel: the door as Settings opened on it');
  assert.deepEqual(page.errors, []);
});

test('units the device cannot keep are told, and the plan has them all the same', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'quorvel_metric') throw new DOMException('full', 'QuotaExceededError');
      return set.call(this, k, v);
    };
    openSettings();
  });
  await page.check('#settingsMetric');
  await page.fill('#settingsSessionName', 'Tosca');
  await page.click('#settingsModal button:has-text("Save")');
  await page.clock.runFor(1500);
  const s = await state(page);
  assert.deepEqual([s.open, s.name, s.metric, s.units, s.storedUnits], [false, 'Tosca', null, 'm', 'm']);
  const errs = (await allToasts(page)).filter(t => t.kind === 'err').map(t => t.text);
  assert.deepEqual(errs, ['Couldn’t save the units for new plans on this device: its storage is full or blocked.']);
  assert.equal(s.stored, 'Tosca', 'the autosave still runs');
  assert.deepEqual(page.errors, []);
});

test('Cancel discards a typed name; a page without a build line keeps "this file"', async () => {
  const page = await openPage({ init: () => document.addEventListener('DOMContentLoaded', () => {
    document.querySelector('meta[name="quorvel-build"]').remove();
  }) });
  await page.evaluate(() => openSettings());
  assert.equal(await page.textContent('#appBuild'), 'this file');
  await page.fill('#settingsSessionName', 'Not this');
  await page.click('#settingsModal button:has-text("Cancel")');
  const s = await state(page);
  assert.deepEqual([s.open, s.name], [false, '']);
});

test('Settings over the import dialog hides it; every way out brings it back on its tab', async () => {
  const page = await held();
  for (const close of ['Escape', 'Cancel', 'Save']) {
    await page.evaluate(() => { openPhotoModal('docs'); openSettings(); });
    assert.deepEqual(await page.evaluate(() => [photoModal.classList.contains('active'), _photoModalBehindSettings]), [false, 'docs'], close);
    if (close === 'Escape') await page.keyboard.press('Escape');
    else await page.click(`#settingsModal button:has-text("${close}")`);
    await page.clock.runFor(1200);
    assert.deepEqual(await page.evaluate(() => [settingsModal.classList.contains('open'), photoModal.classList.contains('active'), visionMode]),
      [false, true, 'docs'], close);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => photoModal.classList.contains('active')), false, close + ': the second Escape closes the import dialog');
  }
  await page.evaluate(() => { openSettings(); closeSettings(); });
  assert.equal(await page.evaluate(() => photoModal.classList.contains('active')), false, 'nothing else opens');
});

test('a key that could not be stored is told too', async () => {
  const page = await openPage({ storage: { quorvel_ai_mode: 'key' } });
  await page.evaluate(() => {
    window.__errs = [];
    const show = toast;
    window.toast = (m, k, ms, a) => { if (k === 'err') window.__errs.push(m); return show(m, k, ms, a); };
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'quorvel_apikey') throw new DOMException('full', 'QuotaExceededError');
      return set.call(this, k, v);
    };
    openSettings();
  });
  await page.fill('#settingsApiKey', 'sk-ant-abc');
  await page.click('#settingsModal button:has-text("Save")');
  await page.waitForFunction(() => window.__errs.length > 0);
  assert.deepEqual(await page.evaluate(() => window.__errs), ['Couldn’t save the API key on this device: its storage is full or blocked.']);
});

test('placeholders in Settings read as hints, not as typed values', async () => {
  const page = await held();
  await page.evaluate(() => openSettings());
  const fields = await page.evaluate(() => Array.from(document.querySelectorAll('#settingsModal input[placeholder]'), el => {
    const cs = getComputedStyle(el);
    return { id: el.id, value: cs.color, hint: getComputedStyle(el, '::placeholder').color, field: cs.backgroundColor };
  }));
  assert.ok(fields.some(f => f.id === 'settingsSessionName'), 'the session name has its "Untitled Session"');
  for (const f of fields) {
    assert.deepEqual(hintLooks(f.hint, f.value, f.field), { dim: true, legible: true }, `${f.id}: ${f.hint} beside ${f.value} on ${f.field}`);
  }
});

// The stage's size and the room's figures are typed by the rule of every typed figure: a decimal
// comma or point, a figure outside the field's range held within it, a text that is no figure
// refused, each said once by one notice with the figure kept and its unit; the field then shows
// what was kept, and a refusal changes nothing. Each case starts from a 66 × 46 ft stage and the
// Musikverein (15,000 m³, 2 s), in the plan's units (the volume's unit follows them).
// [units, field, typed, the notice (null: none), the field after, [stage w, d (ft), room volume (m³), rt60 (s)]]
const TYPED_SETTINGS = [
  ['ft', 'StageW', '74,5', null, '74.5', [74.5, 46, 15000, 2]],
  ['ft', 'StageW', '1e308', 'Stage width 1e308 held at 200 ft (10 ft to 200 ft)', '200', [200, 46, 15000, 2]],
  ['ft', 'StageD', '66; DROP', 'Stage depth “66; DROP” is not a number — kept 46 ft', '46', [66, 46, 15000, 2]],
  ['ft', 'StageD', '4', 'Stage depth 4 held at 10 ft (10 ft to 200 ft)', '10', [66, 10, 15000, 2]],
  ['m', 'StageW', '14,5', null, '14.50', [47.57, 46, 15000, 2]],
  ['m', 'StageD', '80', 'Stage depth 80 held at 60.96 m (3.05 m to 60.96 m)', '60.96', [66, 200, 15000, 2]],
  ['m', 'StageW', 'wide', 'Stage width “wide” is not a number — kept 20.12 m', '20.12', [66, 46, 15000, 2]],
  ['m', 'RoomVolume', '16500,4', null, '16500', [66, 46, 16500, 2]],
  ['m', 'RoomVolume', '900 000', 'Volume 900 000 held at 500,000 m³ (10 m³ to 500,000 m³)', '500000', [66, 46, 500000, 2]],
  ['m', 'RoomVolume', 'huge', 'Volume “huge” is not a number — kept 15,000 m³', '15000', [66, 46, 15000, 2]],
  ['m', 'RoomVolume', '18.000', 'Volume 18.000 read as 18,000 m³', '18000', [66, 46, 18000, 2]],
  ['m', 'RoomVolume', '250.000', 'Volume 250.000 read as 250 m³', '250', [66, 46, 250, 2]],
  ['ft', 'RoomVolume', '18,000', 'Volume 18,000 read as 18,000 ft³', '18010', [66, 46, 510, 2]],   // whole cubic metres again
  ['m', 'RoomRt', '2,1', null, '2.1', [66, 46, 15000, 2.1]],
  ['m', 'RoomRt', '0', 'Reverberation time 0 held at 0.1 s (0.1 s to 15 s)', '0.1', [66, 46, 15000, 0.1]],
  ['ft', 'RoomRt', 'long', 'Reverberation time “long” is not a number — kept 2 s', '2', [66, 46, 15000, 2]],
  ['ft', 'RoomVolume', '600000,5', null, '599996', [66, 46, 16990, 2]],   // the room keeps whole cubic metres
  ['ft', 'RoomVolume', '1e9', 'Volume 1e9 held at 17,657,333 ft³ (353 ft³ to 17,657,333 ft³)', '17657333', [66, 46, 500000, 2]],
  ['ft', 'RoomVolume', '4 ft³', 'Volume 4 ft³ held at 353 ft³ (353 ft³ to 17,657,333 ft³)', '353', [66, 46, 10, 2]],
];

test('the stage\'s size and the room\'s figures typed in Settings, in feet and in metres, by the rule of every typed figure', async () => {
  const page = await held();
  const facts = () => page.evaluate(() => [getStageW(), getStageD(), ROOM.volume, ROOM.rt60]);
  for (const [units, field, typed, note, shown, after] of TYPED_SETTINGS) {
    const was = await page.evaluate(m => {
      commitEdit(changeUnits(m));
      commitEdit(changeStage({ w: 66, d: 46 }));
      pickRoomType('musikverein');
      openSettings();
      window.__toasts.length = 0;
      return undoStack.length;
    }, units);
    const id = '#settings' + field, label = units + ' ' + field + ' ' + typed;
    await page.fill(id, typed);
    await page.press(id, 'Tab');
    assert.deepEqual((await allToasts(page)).map(t => t.text), note ? [note] : [], label);
    assert.equal(await page.inputValue(id), shown, label + ': the field shows what was kept');
    assert.deepEqual(await facts(), after, label);
    if (/not a number/.test(note)) assert.equal(await page.evaluate(() => undoStack.length), was, label + ': nothing changed');
    else await page.evaluate(() => undo());
  }
  // Without a room both figures are needed; a figure refused there leaves its field blank.
  await page.evaluate(() => { pickRoomType(''); window.__toasts.length = 0; });
  await page.fill('#settingsRoomVolume', 'big');
  await page.press('#settingsRoomVolume', 'Tab');
  assert.deepEqual((await allToasts(page)).map(t => t.text), ['Volume “big” is not a number — left blank']);
  assert.match(await page.textContent('#settingsRoomHint'), /^Give the hall’s volume \(ft³, or with its unit: 20000 m³\) and its reverberation time \(s\)\.$/);
  await page.fill('#settingsRoomVolume', '20000 m³');
  await page.fill('#settingsRoomRt', '1,8');
  await page.press('#settingsRoomRt', 'Tab');
  assert.deepEqual(await page.evaluate(() => [ROOM.volume, ROOM.rt60]), [20000, 1.8]);
  // Cancel takes back the units ticked in the dialog; the stage typed meanwhile stays, in feet.
  await page.check('#settingsMetric');
  await page.fill('#settingsStageW', '14,5');
  await page.press('#settingsStageW', 'Tab');
  await page.click('#settingsModal button:has-text("Cancel")');
  assert.deepEqual(await page.evaluate(() => [UNITS, getStageW()]), ['ft', 47.57]);
  assert.deepEqual(page.errors, []);
});

// A figure of the room typed while the other is empty is kept (the dialog closed and opened again
// shows it) and said, until the other comes and the room is set.
test('a room volume typed without its reverberation time is kept until the time comes', async () => {
  const page = await held();
  await page.evaluate(() => { commitEdit(changeUnits('m')); pickRoomType(''); openSettings(); window.__toasts.length = 0; });
  await page.fill('#settingsRoomVolume', '18.000');
  await page.press('#settingsRoomVolume', 'Tab');
  assert.deepEqual((await allToasts(page)).map(t => t.text), ['Volume 18.000 read as 18,000 m³']);
  assert.equal(await page.textContent('#settingsRoomHint'), 'Volume 18,000 m³ kept here: give the hall’s reverberation time (s) to set its acoustics.');
  await page.evaluate(() => { closeSettings(); openSettings(); });
  assert.deepEqual([await page.inputValue('#settingsRoomVolume'), await page.evaluate(() => ROOM)], ['18000', null]);
  await page.fill('#settingsRoomRt', '1,9');
  await page.press('#settingsRoomRt', 'Tab');
  assert.deepEqual(await page.evaluate(() => [ROOM.volume, ROOM.rt60]), [18000, 1.9]);
  assert.deepEqual(page.errors, []);
});
