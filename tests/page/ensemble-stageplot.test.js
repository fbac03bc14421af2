// The Stage Plot tab: the grouped list and its position texts, adding from the catalogue and
// the custom form, selecting rows, removing, clearing and resetting.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, lastToast, allToasts } = require('./harness.js');

const { openPage } = setup();

const open = opts => openHeld(openPage, opts);

async function openTab(page) {
  await page.evaluate(() => switchTab('stageplot'));
  assert.equal(await page.isVisible('#spList'), true);
}

const seat = (page, chairs, venue) => page.evaluate(([c, v]) => {
  INSTRUMENTS.length = 0;
  c.forEach(x => INSTRUMENTS.push(x));
  setVenue(v, true);
  buildStagePlotPanel();
}, [chairs, venue]);

const rows = page => page.$$eval('#spList > div', els => els.map(e => e.classList.contains('sp-group-header')
  ? '# ' + e.textContent.trim()
  : [e.querySelector('.sp-row-name').textContent, (e.querySelector('.sp-count') || {}).textContent || '',
    e.querySelector('.sp-row-pos').textContent].filter(Boolean).join(' | ')));

test('the list groups chairs by section and part and words their positions for the room', async () => {
  const page = await open();
  await openTab(page);
  const chairs = [
    { id: 'p', label: 'Timp', section: 'percussion', x: 0, z: 10 },
    { id: 'a', label: 'Vla', section: 'strings', x: -12, z: 5 },
    { id: 'b', label: 'Solo', section: 'strings', x: -4.5, z: -2 },
    { id: 'c', label: 'Vla', section: 'strings', x: -3, z: 6 },
    { id: 'd', label: 'Vla', section: 'woodwind', x: 7.25, z: 3 },
  ];
  await seat(page, chairs, 'studio');
  assert.deepEqual(await rows(page), [
    '# Strings (3)', "Vla | ×2 | 12' L – 3' L", "Solo | 4.5' L · 2' FRONT",
    '# Woodwinds (1)', "Vla | 7.25' R · 3' BEHIND",
    '# Percussion (1)', "Timp | CL · 10' BEHIND",
  ]);
  await seat(page, chairs, 'hall');
  assert.deepEqual(await rows(page), [
    '# Strings (3)', "Vla | ×2 | 21'–30' from L edge", "Solo | 28.5' from L edge · 2' off",
    '# Woodwinds (1)', "Vla | 40.3' from L edge · 3' UPSTAGE",
    '# Percussion (1)', "Timp | CL · 10' UPSTAGE",
  ]);
  assert.equal(await page.textContent('#spFooter'), '5 positions · Drag squares on stage to reposition');
  assert.deepEqual(await page.$$eval('#spLegend .sp-section-badge', e => e.map(x => x.textContent)),
    ['Strings', 'Woodwinds', 'Brass', 'Percussion', 'Harp', 'Keyboard']);
});

test('catalogue adds step 2.5 ft right of the last chair of that label, and start a new row past 14 ft', async () => {
  const page = await open();
  await openTab(page);
  const add = async value => {
    await page.selectOption('#addInstSelect', value);
    await page.click('#addInstPanel button');
    return page.evaluate(() => { const c = INSTRUMENTS[INSTRUMENTS.length - 1]; return [c.label, c.section, c.x, c.z, c.ww, c.wd]; });
  };
  assert.deepEqual(await add('Vln I|strings'), ['Vln I', 'strings', -21.5, 14, 2.2, 2.2]);
  assert.deepEqual(await add('Fl|woodwind'), ['Fl', 'woodwind', 0, 27, 2.2, 2.2]);
  await page.evaluate(() => INSTRUMENTS.splice(INSTRUMENTS.findIndex(c => c.label === 'Timp'), 1));
  const timps = [];
  for (let i = 0; i < 7; i++) timps.push((await add('Timp|percussion')).slice(2, 4));
  assert.deepEqual(timps, [[4, 40], [6.5, 40], [9, 40], [11.5, 40], [14, 40], [16.5, 40], [4, 42.5]]);
  // Each chair added is one undoable step.
  assert.deepEqual(await page.evaluate(() => [INSTRUMENTS.length, undoStack.length]), [89 - 1 + 9, 9]);
  assert.deepEqual(await allToasts(page), []);
});

test('the custom form adds 1 to 32 chairs and makes sections only as own keys of the table', async () => {
  const page = await open();
  await openTab(page);
  const addCustom = async (name, count, section, customName, color) => {
    if (!(await page.isVisible('#addInstForm'))) await page.click('#spAddBtn');
    await page.fill('#addInstLabel', name);
    await page.fill('#addInstCount', String(count));
    await page.selectOption('#addInstSection', section);
    if (customName !== undefined) {
      await page.fill('#addInstCustomSection', customName);
      if (color) await page.evaluate(c => { document.getElementById('addInstCustomColor').value = c; }, color);
    }
    await page.click('#addInstForm .btn.primary');
    return page.evaluate(n => INSTRUMENTS.filter(c => c.label === n).map(c => [c.section, c.x, c.z]), name);
  };

  // Counts: 40 is cut to 32, 0 and empty count 1; rows of eight, 2.5 ft deeper each, x to 0.1 ft.
  const guitars = await addCustom('Guitar', 40, 'strings');
  assert.equal(guitars.length, 32);
  assert.deepEqual(guitars.slice(0, 3), [['strings', 0, 15], ['strings', 1.3, 15], ['strings', 2.5, 15]]);
  assert.deepEqual(guitars.slice(7, 9), [['strings', 8.8, 15], ['strings', -8.7, 17.5]]);
  assert.equal((await addCustom('Lute', 0, 'harp')).length, 1);
  assert.equal((await addCustom('Oud', '', 'keyboard')).length, 1);

  // An empty name adds nothing and keeps the form open.
  const n = await page.evaluate(() => INSTRUMENTS.length);
  await addCustom('  ', 3, 'brass');
  assert.equal(await page.evaluate(() => INSTRUMENTS.length), n);
  assert.equal(await page.isVisible('#addInstForm'), true);
  await page.getByRole('button', { name: '✕ Cancel' }).click();

  // Custom section names: a new section and names of Object's members.
  for (const [typed, key] of [['Brass Choir', 'brass_choir'], ['__proto__', '__proto__'], ['constructor', 'constructor']]) {
    const chairs = await addCustom('Singer ' + typed, 1, '__custom__', typed, '#123456');
    assert.equal(chairs[0][0], key, typed);
  }
  // A built-in section's key or label is refused (a session keeps no colour of a built-in section).
  for (const [typed, builtin] of [['strings', 'Strings'], [' WOODWINDS ', 'Woodwinds'], ['Harp', 'Harp']]) {
    assert.deepEqual(await addCustom('Singer ' + typed, 1, '__custom__', typed, '#123456'), [], typed);
    assert.deepEqual(await lastToast(page), { kind: 'err', text: `“${typed.trim()}” is a built-in section — choose ${builtin} in the list, or give your section another name.` });
    assert.equal(await page.isVisible('#addInstForm'), true);
  }
  const t = await page.evaluate(() => ({
    keys: Object.keys(INST_SECTIONS),
    proto: Object.getPrototypeOf(INST_SECTIONS) === Object.prototype,
    polluted: ({}).color !== undefined || ({}).label !== undefined,
    own: ['__proto__', 'constructor'].map(k => Object.prototype.hasOwnProperty.call(INST_SECTIONS, k) && INST_SECTIONS[k].label),
    choir: INST_SECTIONS.brass_choir,
    strings: INST_SECTIONS.strings,
    // A chair of these sections read back keeps it while the section exists.
    kept: ['__proto__', 'constructor', 'toString'].map(s => _sanitizeInst({ section: s }).section),
  }));
  assert.deepEqual(t.keys, ['strings', 'woodwind', 'brass', 'percussion', 'harp', 'keyboard', 'brass_choir', '__proto__', 'constructor']);
  assert.equal(t.proto, true);
  assert.equal(t.polluted, false);
  assert.deepEqual(t.own, ['__proto__', 'constructor']);
  assert.deepEqual(t.choir, { color: '#123456', label: 'Brass Choir' });
  assert.deepEqual(t.strings, { color: '#d4894a', label: 'Strings' });
  assert.deepEqual(t.kept, ['__proto__', 'constructor', 'strings']);
  const legend = await page.$$eval('#spLegend .sp-section-badge', e => e.map(x => x.textContent));
  assert.deepEqual(legend.slice(6), ['Brass Choir', '__proto__', 'constructor']);
  assert.deepEqual(page.errors, []);
});

test('a plot keeps 64 sections of its own: the form refuses a 65th, and a reload keeps all 64 with their players', async () => {
  const page = await open();
  await openTab(page);
  const add = (label, section) => page.evaluate(([l, sec]) => {
    document.getElementById('addInstLabel').value = l;
    document.getElementById('addInstCount').value = 1;
    document.getElementById('addInstSection').value = '__custom__';
    document.getElementById('addInstCustomSection').value = sec;
    confirmAddInstrument();
    return INSTRUMENTS.filter(c => c.label === l).map(c => c.section);
  }, [label, section]);
  // A section no player stands in any more is not kept, so it does not count.
  await add('Gone', 'Gone Section');
  await page.evaluate(() => _setSeating(INSTRUMENTS.filter(c => c.label !== 'Gone')));
  for (let i = 1; i <= 64; i++) assert.deepEqual(await add('P' + i, 'Sec ' + i), ['sec_' + i]);
  assert.deepEqual(await add('P65', 'Sec 65'), []);
  assert.deepEqual(await lastToast(page), { kind: 'err',
    text: 'A plot keeps at most 64 sections of its own, and this one has them all — put these players in one of its sections.' });
  // A section it has still takes players.
  assert.deepEqual(await add('P1b', 'sec 1'), ['sec_1']);
  const back = await page.evaluate(() => {
    const rec = _readSessionRecord(JSON.parse(_currentSessionJson()), { stored: true, caps: _STORED_CAPS });
    return { sections: rec.sections.length, omitted: rec.omitted, moved: rec.instruments.filter(c => /^P/.test(c.label) && c.section === 'strings').length };
  });
  assert.deepEqual(back, { sections: 64, omitted: { mics: 0, instruments: 0, panels: 0 }, moved: 0 });
});

test('rows select chairs; Shift toggles them in the group', async () => {
  const page = await open();
  await openTab(page);
  await seat(page, [
    { id: 'a', label: 'Vc', section: 'strings', x: 1, z: 5 },
    { id: 'b', label: 'Vc', section: 'strings', x: 4, z: 5 },
    { id: 'h', label: 'Harp', section: 'harp', x: -20, z: 20 },
  ], 'hall');
  await page.evaluate(() => { PANELS.push(_sanitizePanel({ x: 2, z: 30, a: 30, label: '' })); buildStagePlotPanel(); });
  assert.match((await rows(page)).slice(-2).join(' / '), /^# Gobos \/ diffusers \(1\) \/ gobo \| .+ · 30°$/);
  await page.click('#spList .sp-row:has-text("gobo")');
  assert.equal(await page.evaluate(() => selectedPanel === PANELS[0]), true);
  await page.click('#spList .sp-row:has-text("gobo") .sp-row-del');
  assert.deepEqual(await page.evaluate(() => [PANELS.length, undoStack[undoStack.length - 1].label]), [0, 'remove gobo']);
  const state = () => page.evaluate(() => ({ one: selectedInstId, group: [...multiInstIds].sort(),
    marked: [...document.querySelectorAll('#spList .sp-selected .sp-row-name')].map(e => e.textContent) }));
  await page.click('#spList .sp-row:has-text("Harp")');
  assert.deepEqual(await state(), { one: 'h', group: [], marked: ['Harp'] });
  await page.click('#spList .sp-row:has-text("Vc")', { modifiers: ['Shift'] });
  assert.deepEqual(await state(), { one: null, group: ['a', 'b', 'h'], marked: ['Vc', 'Harp'] });
  await page.click('#spList .sp-row:has-text("Harp")', { modifiers: ['Shift'] });
  assert.deepEqual(await state(), { one: null, group: ['a', 'b'], marked: ['Vc'] });
  await page.click('#spList .sp-row:has-text("Vc")');
  assert.deepEqual(await state(), { one: null, group: ['a', 'b'], marked: ['Vc'] });
});

test('removing a chair is undoable from its toast; clearing needs a second click within 3 s; reset restores the default', async () => {
  const page = await open();
  await openTab(page);
  await page.evaluate(() => PANELS.push(_sanitizePanel({ x: 0, z: 30 })));
  // "Remove one" on a row of several takes the last chair of that label.
  await page.click('#spList .sp-row:has-text("Vln I") .sp-row-del');
  assert.equal(await page.evaluate(() => INSTRUMENTS.some(c => c.id === 'v1o')), false);
  assert.deepEqual((await lastToast(page)).text, 'Instrument removed');
  await page.click('#toast-container .toast button:has-text("Undo")');
  assert.equal(await page.evaluate(() => INSTRUMENTS.findIndex(c => c.id === 'v1o')), 14);
  // Once another edit stands on top, a removal toast's Undo leaves that edit alone.
  await page.click('#spList .sp-row:has-text("Db") .sp-row-del');
  await page.evaluate(() => setVenue('studio'));
  await page.click('#toast-container .toast:has-text("Instrument removed") button');
  assert.deepEqual(await page.evaluate(() => [VENUE, INSTRUMENTS.some(c => c.id === 'dbg')]), ['studio', false]);

  const entries = await page.evaluate(() => undoStack.length);
  await page.click('#spClearBtn');
  assert.equal(await page.textContent('#spClearBtn'), '⚠ Confirm?');
  await page.clock.runFor(3000);
  assert.equal(await page.textContent('#spClearBtn'), '✕ Clear');
  await page.click('#spClearBtn');
  await page.clock.runFor(2900);
  await page.click('#spClearBtn');
  assert.deepEqual(await page.evaluate(() => [INSTRUMENTS.length, PANELS.length, undoStack.length]), [0, 1, entries + 1]);
  assert.equal(await page.textContent('#spClearBtn'), '✕ Clear');

  await page.click('#spResetBtn');
  assert.equal(await page.evaluate(() => JSON.stringify(INSTRUMENTS) === JSON.stringify(_instrumentsOriginal)), true);
  assert.equal((await lastToast(page)).text, 'Layout reset to default');
  assert.deepEqual(page.errors, []);
});

test('the header\'s title and buttons lie whole inside the tab at every window width beside the stage', async () => {
  const page = await openPage();
  await page.evaluate(() => switchTab('stageplot'));
  // 769 px is the narrowest two-column window, 1180/1181 the panel's step from 340 to 420 px,
  // 1320 the desktop window's default width.
  for (const width of [769, 900, 1024, 1180, 1181, 1280, 1320, 1440, 1920]) {
    await page.setViewportSize({ width, height: 900 });
    const got = await page.evaluate(() => {
      const box = el => el.getBoundingClientRect();
      // What can be seen: the header, cut by the tab and the panel (both hide their overflow).
      const frame = [document.querySelector('.sp-header'), document.querySelector('.stageplot-tab'), sidePanel].map(box)
        .reduce((a, b) => ({ left: Math.max(a.left, b.left), right: Math.min(a.right, b.right), top: Math.max(a.top, b.top), bottom: Math.min(a.bottom, b.bottom) }));
      const items = [document.querySelector('.sp-header h3'), ...document.querySelectorAll('.sp-header-actions .btn')];
      const name = el => el.id || el.tagName;
      const cut = items.filter(el => {
        const b = box(el);
        return b.width === 0 || b.left < frame.left || b.right > frame.right + 0.5 || b.top < frame.top || b.bottom > frame.bottom + 0.5;
      }).map(name);
      const overlapping = [];
      items.forEach((a, i) => items.slice(i + 1).forEach(b => {
        const p = box(a), q = box(b);
        if (p.left < q.right - 0.5 && q.left < p.right - 0.5 && p.top < q.bottom - 0.5 && q.top < p.bottom - 0.5) overlapping.push(name(a) + '/' + name(b));
      }));
      return { buttons: items.length - 1, cut, overlapping };
    });
    assert.deepEqual(got, { buttons: 6, cut: [], overlapping: [] }, width + ' px');
  }
});
