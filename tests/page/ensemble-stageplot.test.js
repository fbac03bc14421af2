// The Stage Plot tab: the grouped list and its position texts, adding from the catalogue and
// the custom form, selecting rows, removing, clearing and resetting.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, lastToast, putSession, captureDownloads, downloads, addCustom } = require('./harness.js');

const { heldFilePage, putBackAfterEach } = require('./reuse-support');

const harness = setup();
const { openPage } = harness;
const filePage = putBackAfterEach(harness.filePage);

const open = () => heldFilePage(filePage);

async function openTab(page) {
  await page.evaluate(() => switchTab('stageplot'));
  assert.equal(await page.isVisible('#spList'), true);
}

const seat = (page, chairs, venue) => putSession(page, { instruments: chairs, venue }, { keep: true });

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
    '# Woodwinds (1)', "Vla | 7.3' R · 3' BEHIND",
    '# Percussion (1)', "Timp | CL · 10' BEHIND",
  ]);
  await seat(page, chairs, 'hall');
  assert.deepEqual(await rows(page), [
    '# Strings (3)', "Vla | ×2 | 21'–30' from L edge", "Solo | 28.5' from L edge · 2' off",
    '# Woodwinds (1)', "Vla | 40.3' from L edge · 3' UPSTAGE",
    '# Percussion (1)', "Timp | CL · 10' UPSTAGE",
  ]);
  // A plan in metres: every position in metres, to the centimetre.
  await page.evaluate(() => commitEdit(changeUnits('m')));
  assert.deepEqual(await rows(page), [
    '# Strings (3)', 'Vla | ×2 | 6.40m–9.14m from L edge', 'Solo | 8.68m from L edge · 0.60m off',
    '# Woodwinds (1)', 'Vla | 12.26m from L edge · 0.92m UPSTAGE',
    '# Percussion (1)', 'Timp | CL · 3.04m UPSTAGE',
  ]);
  assert.equal(await page.textContent('#spFooter'), '5 positions · Drag squares on stage to reposition');
  assert.deepEqual(await page.$$eval('#spLegend .sp-section-badge', e => e.map(x => x.textContent)),
    ['Strings', 'Woodwinds', 'Brass', 'Percussion', 'Harp', 'Keyboard']);
});

// The catalogue's "+ Add" below the list.
async function addCatalogue(page, value) {
  await page.selectOption('#addInstSelect', value);
  await page.click('#addInstPanel button');
}

// A row of the list selected (all its chairs), and the chairs' form filled and applied with Enter.
async function typeInForm(page, label, fields) {
  await page.click('#spList .sp-row:has(.sp-row-name:text-is("' + label + '"))');
  const ids = Object.keys(fields);
  for (const id of ids) await page.fill('#' + id, fields[id]);
  await page.press('#' + ids[ids.length - 1], 'Enter');
}

// The seating as the tests compare it.
const seating = page => page.evaluate(() => INSTRUMENTS.map(c => ({ id: c.id, label: c.label, section: c.section, x: c.x, z: c.z,
  r: Math.max(c.ww, c.wd) / 2, riser: c.riser ? c.riser.h : 0, facing: c.facing })));
// The chair nearest to `c` other than itself.
const nearest = (all, c) => all.filter(o => o.id !== c.id).reduce((a, o) => (Math.hypot(o.x - c.x, o.z - c.z) < Math.hypot(a.x - c.x, a.z - c.z) ? o : a));
const orchestra = all => all.filter(c => c.section !== 'chorus' && c.section !== 'soloists' && !/^Offstage/.test(c.label));
// The pairs of chairs whose footprints, as the stage draws them (turned to where each faces), overlap.
const overlappingChairs = page => page.evaluate(() => {
  const outline = c => { const f = drawnChairSize(c); return chairCorners(c, f.ww / 2, f.wd / 2); };
  const axes = pts => pts.map((p, i) => { const q = pts[(i + 1) % pts.length]; return [q[1] - p[1], p[0] - q[0]]; });
  const apart = (a, b) => axes(a).concat(axes(b)).some(([ax, az]) => {
    const pa = a.map(p => p[0] * ax + p[1] * az), pb = b.map(p => p[0] * ax + p[1] * az);
    return Math.max(...pa) <= Math.min(...pb) + 1e-6 || Math.max(...pb) <= Math.min(...pa) + 1e-6;
  });
  const all = INSTRUMENTS.map(c => [c.label + ' ' + c.x + ',' + c.z, outline(c)]), out = [];
  all.forEach(([a, pa], i) => all.slice(i + 1).forEach(([b, pb]) => { if (!apart(pa, pb)) out.push(a + ' / ' + b); }));
  return out;
});

// The Mahler 2 seating made with the Stage Plot tab's forms, the Settings fields and the keys
// alone, step by step on one page: each step is one row, with what it must give. The stage is the
// hall's; new chairs go beside their own; the chorus stands in rows on risers behind the
// orchestra; typed positions and the keys reach past the stage's edges; at the end no two chairs
// share a spot and the view frames them all.
test('the Mahler 2 seating from the forms and the keys: stage sizes, chairs beside their own, chorus, offstage and typed places', async () => {
  const page = await open();
  await openTab(page);
  const labelled = (all, label) => all.filter(c => c.label === label);
  const before = await seating(page);
  let chorusWas, offWas;
  const added = all => all.filter(c => !before.some(b => b.id === c.id));
  const STEPS = [
    ['the hall\'s stage, typed in Settings in metres: 22 × 17 m', async () => {
      await page.evaluate(() => { setUnits('m'); openSettings(); });
      await page.fill('#settingsStageW', '22');
      await page.fill('#settingsStageD', '17');
      await page.press('#settingsStageD', 'Tab');
      await page.evaluate(() => { setUnits('ft'); closeSettings(); commitEdit(null, { units: true }); });
    }, async () => {
      assert.deepEqual(await page.evaluate(() => [STAGE, undoStack.map(e => e.type), document.getElementById('settingsStageW').value]),
        [{ w: 72.18, d: 55.77 }, ['stage', 'stage'], '72.18']);
    }],
    ['strings to 16-14-12-10-8 from the catalogue, each new chair beside its own part, none on the front lip', async () => {
      for (const v of ['Vln I', 'Vln II', 'Vla', 'Vla', 'Vc', 'Db']) await addCatalogue(page, v + '|strings');
    }, async all => {
      assert.deepEqual(['Vln I', 'Vln II', 'Vla', 'Vc', 'Db'].map(l => labelled(all, l).length), [16, 14, 12, 10, 8]);
      for (const c of added(all)) {
        assert.ok(c.z - c.r >= 2, 'off the lip ' + JSON.stringify(c));
        // The cellos' wedge is closed by the violas, the basses and the lip: the tenth stands among the strings.
        if (c.label === 'Vc') assert.equal(nearest(all, c).section, 'strings', JSON.stringify(c));
        else assert.equal(nearest(all, c).label, c.label, JSON.stringify(c));
      }
    }],
    ['ten horns, third flute, oboe and clarinet from the form, each beside its instrument', async () => {
      await addCustom(page, 'Hn', 5, 'brass');
      for (const l of ['Fl 3', 'Ob 3', 'Cl 3']) await addCustom(page, l, 1, 'woodwind');
    }, async all => {
      assert.equal(all.filter(c => /^Hn/.test(c.label)).length, 10);
      for (const c of labelled(all, 'Hn')) assert.match(nearest(all, c).label, /^Hn/, JSON.stringify(c));
      // The woodwinds' rows are full: each third stands at the end of a row or behind one (beside
      // a woodwind chair, diagonally at most), each on a spot of its own.
      const thirds = ['Fl 3', 'Ob 3', 'Cl 3'].map(l => labelled(all, l)[0]);
      for (const c of thirds) assert.ok(all.some(o => o.id !== c.id && o.section === 'woodwind' && Math.hypot(o.x - c.x, o.z - c.z) <= 4.5), JSON.stringify(c));
      assert.equal(new Set(thirds.map(c => c.x + ',' + c.z)).size, 3);
    }],
    ['an organ beside the keyboards, on an organ console\u2019s footprint', () => addCatalogue(page, 'Org|keyboard'), async all => {
      const org = labelled(all, 'Org')[0];
      assert.equal(org.r, 2.5);
      const gap = Math.min(...all.filter(c => c.section === 'keyboard' && c.id !== org.id).map(c => Math.hypot(c.x - org.x, c.z - org.z) - c.r - org.r));
      assert.ok(gap <= 3, 'beside a keyboard: ' + JSON.stringify(org) + ' ' + gap);
    }],
    ['a chorus of 100 in a section of its own: rows on risers behind the orchestra, a step higher each', () =>
      addCustom(page, 'Chorus', 100, '__custom__', 'Chorus', '#aa5599'), async all => {
      const chorus = labelled(all, 'Chorus');
      assert.equal(chorus.length, 100);
      const back = Math.max(...orchestra(all).map(c => c.z + c.r));
      const rows = [...new Set(chorus.map(c => c.z))].sort((a, b) => a - b);
      assert.ok(rows.length >= 3 && Math.min(...rows) > back, JSON.stringify({ rows, back }));
      rows.forEach((z, i) => {
        const row = chorus.filter(c => c.z === z);
        assert.deepEqual([...new Set(row.map(c => c.riser))], [Math.round((i + 1) * 8 / 12 * 100) / 100], 'row ' + i);
        assert.ok(row.every(c => Math.abs(c.x) + c.r <= 72.18 / 2), 'row ' + i + ' fits the stage');
      });
    }],
    ['the chorus selected by its row: 44 presses of ArrowUp move it 22 ft upstage, past the back wall; one undo takes it back', async () => {
      chorusWas = labelled(await seating(page), 'Chorus').map(c => c.z);
      await page.click('#spList .sp-row:has(.sp-row-name:text-is("Chorus"))');
      for (let i = 0; i < 44; i++) await page.keyboard.press('ArrowUp');
    }, async all => {
      const now = labelled(all, 'Chorus').map(c => c.z);
      assert.deepEqual(now, chorusWas.map(z => z + 22));
      assert.ok(Math.min(...now) > 55.77, 'behind the back wall');
      await page.keyboard.press('Control+z');
      assert.deepEqual(labelled(await seating(page), 'Chorus').map(c => c.z), chorusWas);
    }],
    ['offstage trumpets: their row selected and X typed in the form, the group\'s middle 40 ft left of centre, past the stage\'s edge', async () => {
      offWas = (await addCustom(page, 'Offstage Tp', 4, 'brass')).map(c => [c[1], c[2]]);
      await typeInForm(page, 'Offstage Tp', { cf_x: '-40' });
    }, async all => {
      const off = labelled(all, 'Offstage Tp');
      assert.equal((Math.min(...off.map(c => c.x)) + Math.max(...off.map(c => c.x))) / 2, -40);
      const step = off[0].x - offWas[0][0];
      assert.deepEqual(off.map(c => [c.x - step, c.z]), offWas, 'moved as one');
      assert.ok(Math.min(...off.map(c => c.x)) < -72.18 / 2);
      assert.equal(await page.evaluate(() => undoStack[undoStack.length - 1].label), 'place 4 chairs');
    }],
    ['two soloists typed in their form: downstage of the podium, on an 8" riser, facing the hall', async () => {
      await addCustom(page, 'Soprano', 1, '__custom__', 'Soloists');
      await addCustom(page, 'Alto', 1, '__custom__', 'Soloists');
      await typeInForm(page, 'Soprano', { cf_x: '-4', cf_z: "1'6\"", cf_riser: '8"', cf_facing: '0' });
      await typeInForm(page, 'Alto', { cf_x: '4', cf_z: '1.5', cf_riser: '8"', cf_facing: '0' });
    }, async all => {
      assert.deepEqual(['Soprano', 'Alto'].map(l => { const c = labelled(all, l)[0]; return [c.section, c.x, c.z, c.riser, c.facing]; }),
        [['soloists', -4, 1.5, 0.67, 0], ['soloists', 4, 1.5, 0.67, 0]]);
    }],
  ];
  for (const [name, act, check] of STEPS) {
    await act();
    await check(await seating(page), name);
  }
  const all = await seating(page);
  const overlaps = [];
  all.forEach((a, i) => all.slice(i + 1).forEach(b => {
    if (Math.hypot(a.x - b.x, a.z - b.z) < a.r + b.r) overlaps.push(a.label + ' / ' + b.label);
  }));
  assert.deepEqual(overlaps, [], 'no two chairs on one spot');
  // The default view frames every chair and microphone.
  const outside = await page.evaluate(() => {
    dropUserFraming(); applyDefaultView();
    const out = [];
    for (const it of mics.concat(INSTRUMENTS)) {
      const p = project(it.x, 0, it.z);
      if (!(p.sx >= 0 && p.sx <= viewWidth() && p.sy >= 0 && p.sy <= viewHeight())) out.push(it.name || it.label);
    }
    return out;
  });
  assert.deepEqual(outside, []);
  assert.deepEqual(page.errors, []);
});

// The catalogue below the list: every chair the instrument table offers, by section, the voices
// last; a chair added takes its instrument's footprint, beside its own or behind the seating, and a
// singer stands in the section of the user's own the table names for its voice, made once.
test('the catalogue offers the instrument table\'s chairs; each comes with its footprint, a singer in a section of its own', async () => {
  const page = await open();
  await openTab(page);
  const menu = await page.$$eval('#addInstSelect optgroup', gs => gs.map(g => [g.label, g.querySelectorAll('option').length]));
  assert.deepEqual(menu.map(g => g[0]), ['Strings', 'Woodwind', 'Brass', 'Percussion', 'Harp and keyboards', 'Voices']);
  const offered = await page.$$eval('#addInstSelect option', os => os.map(o => o.value));
  for (const v of ['Vln I|strings', 'Violone|strings', 'Theorbo|strings', 'Recorder|woodwind', 'Nat Tp|brass', 'Triangle|percussion',
    'Hpsd|keyboard', 'Positive|keyboard', 'Org|keyboard', 'Soprano|soloists', 'Chorus|chorus']) assert.ok(offered.includes(v), v);
  const before = await page.evaluate(() => INSTRUMENTS.length);
  const added = [];
  for (const v of ['Theorbo|strings', 'Hpsd|keyboard', 'Soprano|soloists', 'Alto|soloists']) {
    await addCatalogue(page, v);
    added.push(await page.evaluate(() => { const c = INSTRUMENTS[INSTRUMENTS.length - 1]; return [c.label, c.section, c.instrument, c.ww, c.wd]; }));
  }
  // Each names the instrument it was chosen as.
  assert.deepEqual(added, [['Theorbo', 'strings', 'theorbo', 2.6, 2.6], ['Hpsd', 'keyboard', 'harpsichord', 3.2, 7.5],
    ['Soprano', 'soloists', 'soprano', 2, 2], ['Alto', 'soloists', 'alto', 2, 2]]);
  assert.deepEqual(await page.evaluate(() => [INSTRUMENTS.length, INST_SECTIONS.soloists.label, undoStack.length]), [before + 4, 'Soloists', 4]);
  assert.deepEqual(await overlappingChairs(page), [], 'no new chair on another');
  assert.deepEqual(page.errors, []);
});

test('the custom form adds 1 to 200 chairs and makes sections only as own keys of the table', async () => {
  const page = await open();
  await openTab(page);
  await page.evaluate(() => commitEdit(changeStage({ w: 200, d: 120 })));
  // Counts by the rule of every typed figure: whole chairs, 1 to 200, an empty count 1; a count
  // taken otherwise than typed is said with what was added, and a text that is no count adds nothing.
  const counts = [
    // [name, typed, chairs added, notice (null: none of the count's)]
    ['Guitar', '250', 200, { kind: 'info', text: 'Count 250 held at 200 (1 to 200): 200 Guitar chairs added' }],
    ['Lute', '0', 1, { kind: 'info', text: 'Count 0 held at 1 (1 to 200): 1 Lute chair added' }],
    ['Cittern', '−3', 1, { kind: 'info', text: 'Count −3 held at 1 (1 to 200): 1 Cittern chair added' }],
    ['Viol', '2.7', 3, { kind: 'info', text: 'Count 2.7 taken as 3: 3 Viol chairs added' }],
    ['Theorbo', '2,4', 2, { kind: 'info', text: 'Count 2,4 taken as 2: 2 Theorbo chairs added' }],
    ['Oud', '', 1, null],
    ['Harpsichord', 'two', 0, { kind: 'err', text: 'Count “two” is not a number — no chair added' }],
  ];
  for (const [name, typed, added, notice] of counts) {
    await page.evaluate(() => { window.__toasts.length = 0; });
    assert.equal((await addCustom(page, name, typed, 'strings')).length, added, typed);
    const said = await page.evaluate(() => window.__toasts.filter(t => /^Count /.test(t.text)));
    assert.deepEqual(said.map(t => ({ kind: t.kind, text: t.text })), notice ? [notice] : [], typed);
  }
  await page.getByRole('button', { name: '✕ Cancel' }).click();

  // An empty name adds nothing and keeps the form open.
  const n = await page.evaluate(() => INSTRUMENTS.length);
  await addCustom(page, '  ', 3, 'brass');
  assert.equal(await page.evaluate(() => INSTRUMENTS.length), n);
  assert.equal(await page.isVisible('#addInstForm'), true);
  await page.getByRole('button', { name: '✕ Cancel' }).click();

  // Custom section names: a new section and names of Object's members.
  for (const [typed, key] of [['Brass Choir', 'brass_choir'], ['__proto__', '__proto__'], ['constructor', 'constructor']]) {
    const chairs = await addCustom(page, 'Singer ' + typed, 1, '__custom__', typed, '#123456');
    assert.equal(chairs[0][0], key, typed);
  }
  // A built-in section's key or label is refused (a session keeps no colour of a built-in section).
  for (const [typed, builtin] of [['strings', 'Strings'], [' WOODWINDS ', 'Woodwinds'], ['Harp', 'Harp']]) {
    assert.deepEqual(await addCustom(page, 'Singer ' + typed, 1, '__custom__', typed, '#123456'), [], typed);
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
    kept: ['__proto__', 'constructor', 'toString'].map(s => sanitizeInst({ section: s }, INST_SECTIONS).section),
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

// A section of the user's own, once made, is offered in the form's section choice before
// "Custom…", and more players join it from there without typing its name again.
test('a section of one\'s own is offered in "Section / Color" once it exists', async () => {
  const page = await open();
  await openTab(page);
  const choice = () => page.$$eval('#addInstSection option', os => os.map(o => o.value + ':' + o.textContent));
  const BUILT_IN = ['strings:Strings', 'woodwind:Woodwind', 'brass:Brass', 'percussion:Percussion', 'harp:Harp', 'keyboard:Keyboard'];
  await page.click('#spAddBtn');
  assert.deepEqual(await choice(), [...BUILT_IN, '__custom__:Custom…']);
  await addCustom(page, 'Theorbo', 1, '__custom__', 'Continuo', '#aa7744');
  await page.click('#spAddBtn');
  assert.deepEqual(await choice(), [...BUILT_IN, 'continuo:Continuo', '__custom__:Custom…']);
  assert.deepEqual(await addCustom(page, 'Violone', 1, 'continuo').then(c => c.map(x => x[0])), ['continuo']);
  assert.deepEqual(page.errors, []);
});

test('the chair form reads its figures by the rule of every field and says what it held or refused', async () => {
  const page = await open();
  await openTab(page);
  await seat(page, [{ id: 'solo', label: 'Solo', section: 'strings', x: 2, z: 5 }], 'hall');
  const cases = [
    // [fields, notice, the chair after (x, z, riser height)]
    [{ cf_x: '-3,5' }, null, [-3.5, 5, 0]],
    [{ cf_riser: '1,5' }, null, [2, 5, 1.5]],
    [{ cf_x: '400' }, 'Solo placed — X 400 held at 250 ft (−250 ft to 250 ft)', [250, 5, 0]],
    [{ cf_riser: '45' }, 'Solo placed — riser 45 held at 40 ft (0 ft to 40 ft)', [2, 5, 40]],
    [{ cf_z: 'deep' }, 'Solo left as it was — Z “deep” is not a number — kept 5 ft', [2, 5, 0]],
  ];
  for (const [fields, notice, after] of cases) {
    await seat(page, [{ id: 'solo', label: 'Solo', section: 'strings', x: 2, z: 5 }], 'hall');
    await page.evaluate(() => { window.__toasts.length = 0; });
    await typeInForm(page, 'Solo', fields);
    const said = await page.evaluate(() => window.__toasts.map(t => t.text).filter(t => /^Solo /.test(t)));
    assert.deepEqual(said, notice ? [notice] : [], JSON.stringify(fields));
    assert.deepEqual(await page.evaluate(() => { const c = INSTRUMENTS.find(c => c.id === 'solo'); return [c.x, c.z, c.riser ? c.riser.h : 0]; }), after, JSON.stringify(fields));
  }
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
  await page.evaluate(() => commitEdit(deleteEdit({ chairs: INSTRUMENTS.filter(c => c.label === 'Gone').map(c => c.id) })));
  for (let i = 1; i <= 64; i++) assert.deepEqual(await add('P' + i, 'Sec ' + i), ['sec_' + i]);
  assert.deepEqual(await add('P65', 'Sec 65'), []);
  assert.deepEqual(await lastToast(page), { kind: 'err',
    text: 'A plot keeps at most 64 sections of its own, and this one has them all — put these players in one of its sections.' });
  // A section it has still takes players.
  assert.deepEqual(await add('P1b', 'sec 1'), ['sec_1']);
  const back = await page.evaluate(() => {
    const rec = readLiveSessionRecord(JSON.parse(currentSessionJson()), { stored: true, caps: STORED_CAPS });
    return { sections: rec.sections.length, omitted: rec.omitted, moved: rec.instruments.filter(c => /^P/.test(c.label) && c.section === 'strings').length };
  });
  assert.deepEqual(back, { sections: 64, omitted: { mics: 0, instruments: 0, panels: 0 }, moved: 0 });
});

test('a plot holds as many players as a file keeps: the form adds up to 2,000, says so, and a saved file opens with all of them', async () => {
  const page = await open();
  await openTab(page);
  await page.evaluate(() => _setSeating(Array.from({ length: 1950 }, (_, i) => ({ id: 'p' + i, label: 'Vn', section: 'strings', x: (i % 100) / 10 - 5, z: 5 + Math.floor(i / 100) }))));
  const add = (label, count) => page.evaluate(([l, n]) => {
    document.getElementById('addInstLabel').value = l;
    document.getElementById('addInstCount').value = n;
    document.getElementById('addInstSection').value = 'brass';
    confirmAddInstrument();
    return [INSTRUMENTS.length, INSTRUMENTS.filter(c => c.label === l).length];
  }, [label, count]);
  // [label, how many asked for, the plot's players and the label's after, the notice]
  const cases = [
    ['Hn', 30, [1980, 30], null],
    ['Tpt', 200, [2000, 20], 'Added 20 of 200 Tpt chairs: a plot holds at most 2,000 players (as many as a saved file keeps), and this one has 1,980.'],
    ['Tbn', 1, [2000, 0], 'No chair added: a plot holds at most 2,000 players (as many as a saved file keeps), and this one has 2,000.'],
  ];
  for (const [label, n, after, notice] of cases) {
    const before = await lastToast(page);
    assert.deepEqual(await add(label, n), after, label);
    assert.deepEqual(await lastToast(page), notice ? { kind: 'err', text: notice } : before, label);
  }
  // The one-click add of the instrument list is held to the same cap.
  await page.evaluate(() => { const s = document.getElementById('addInstSelect'); s.value = Array.from(s.options).find(o => o.value).value; addInstrumentToPlot(); });
  assert.equal(await page.evaluate(() => INSTRUMENTS.length), 2000);
  const reopened = await page.evaluate(() => {
    const backup = JSON.stringify(_backupRecord());
    _setSeating([]);
    _openSessionText(backup);
    return [INSTRUMENTS.length, window.__toasts.slice(-1)[0].text];
  });
  assert.equal(reopened[0], 2000);
  assert.doesNotMatch(reopened[1], /left out/);
  // A plot from an earlier build's autosave may hold more: its file's save says what opening it leaves out.
  await captureDownloads(page);
  await page.evaluate(() => { _setSeating(INSTRUMENTS.concat(Array.from({ length: 50 }, (_, i) => ({ id: 'old' + i, label: 'Va', section: 'strings', x: i / 10, z: 30 })))); saveSession(); });
  await downloads(page);
  assert.deepEqual(await lastToast(page), { kind: 'ok', text: 'Data backup saved (.json) — restore it anytime with ⬆ Load. This plot holds more than a file keeps, ' +
    'so opening the file leaves some out · 50 players left out (limits 5000 mics, 2000 players)' });
  assert.deepEqual(page.errors, []);
});

test('rows select chairs; Shift toggles them in the group', async () => {
  const page = await open();
  await openTab(page);
  await seat(page, [
    { id: 'a', label: 'Vc', section: 'strings', x: 1, z: 5 },
    { id: 'b', label: 'Vc', section: 'strings', x: 4, z: 5 },
    { id: 'h', label: 'Harp', section: 'harp', x: -20, z: 20 },
  ], 'hall');
  await page.evaluate(() => commitEdit(changeLayout('add gobo', { panels: PANELS.concat([sanitizePanel({ x: 2, z: 30, a: 30, label: '' })]) })));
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
  await page.evaluate(() => commitEdit(changeLayout('add gobo', { panels: PANELS.concat([sanitizePanel({ x: 0, z: 30 })]) })));
  // "Remove one" on a row of several takes the last chair of that label.
  await page.click('#spList .sp-row:has-text("Vln I") .sp-row-del');
  assert.equal(await page.evaluate(() => INSTRUMENTS.some(c => c.id === 'v1o')), false);
  assert.deepEqual((await lastToast(page)).text, 'Instrument removed');
  await page.click('#toast-container .toast button:has-text("Undo")');
  assert.equal(await page.evaluate(() => INSTRUMENTS.findIndex(c => c.id === 'v1o')), 14);
  // Once another edit stands on top, a removal toast's Undo leaves that edit alone.
  await page.click('#spList .sp-row:has-text("Db") .sp-row-del');
  await page.evaluate(() => commitEdit(changeVenue('studio')));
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
  assert.equal(await page.evaluate(() => JSON.stringify(INSTRUMENTS) === JSON.stringify(instrumentsOriginal)), true);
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

// Each seating of the templates and a Baroque ensemble with a continuo of the user's own: a new
// player of each of its parts, and of instruments it lacks, lands on the stage, off its front lip,
// beside a chair of its own section and near its own part, with its instrument's footprint.
test('a new chair lands beside its section in every seating, with its instrument\u2019s footprint', async () => {
  const page = await open();
  const baroque = [
    ['Vln I', 'strings', -8, 6], ['Vln I', 'strings', -11, 7], ['Vln II', 'strings', -5, 9], ['Vln II', 'strings', -8, 10],
    ['Va', 'strings', 6, 8], ['Harpsichord', 'continuo', 0, 12, 3.2, 7.5], ['Theorbo', 'continuo', -4, 14], ['Violone', 'continuo', 4, 14, 2.5, 3.5],
    ['Vc', 'continuo', 3, 10], ['Soprano', 'soloists', 0, 4],
  ].map(([label, section, x, z, ww = 2.2, wd = 2.2], i) => ({ id: 'b' + i, label, section, x, z, ww, wd }));
  const out = await page.evaluate(baroque => {
    putSection('continuo', { label: 'Continuo', color: '#aa7744' });
    putSection('soloists', { label: 'Soloists', color: '#cc88aa' });
    const seatings = Object.fromEntries(['american', 'philly', 'chamber', 'strings'].map(k => [k, ENSEMBLE_TEMPLATES[k].gen()]));
    seatings.baroque = baroque;
    const stage = { w: 66, d: 46 };
    const rows = [];
    for (const [name, seating] of Object.entries(seatings)) {
      const parts = new Map(seating.map(c => [c.label + '|' + c.section, [c.label, c.section]]));
      for (const extra of [['Hn', 'brass'], ['Harpsichord', 'keyboard'], ['Timp', 'percussion'], ['Harp', 'harp']]) parts.set(extra.join('|'), extra);
      for (const [label, section] of parts.values()) {
        const [at] = newChairPlaces(seating, label, section, 1, stage);
        const r = Math.max(at.ww, at.wd) / 2;
        const gap = c => Math.hypot(c.x - at.x, c.z - at.z) - Math.max(c.ww, c.wd) / 2 - r;
        const own = seating.filter(c => c.section === section), part = own.filter(c => c.label === label);
        // The gaps from a continuo keyboard's footprint (as drawn, facing the hall) to the podium's and to the nearest cello's.
        const edge = (x, z) => Math.hypot(Math.max(0, Math.abs(x - at.x) - at.ww / 2), Math.max(0, Math.abs(z - at.z) - at.wd / 2));
        const cellos = seating.filter(c => c.label === 'Vc');
        const continuo = label === 'Harpsichord' && !seating.some(c => c.label === label) && cellos.length
          ? { podium: edge(0, 2.5) - 1.5, cello: Math.min(...cellos.map(c => edge(c.x, c.z) - Math.max(c.ww, c.wd) / 2)) } : null;
        rows.push({ name, label, section, at, r, continuo, onStage: Math.abs(at.x) <= stage.w / 2 - r && at.z + r <= stage.d, offLip: at.z - r >= 2,
          toSection: own.length ? Math.min(...own.map(gap)) : null, part: part.length ? Math.min(...part.map(gap)) : null });
      }
    }
    return rows;
  }, baroque);
  assert.ok(out.length > 60);
  for (const row of out) {
    const what = row.name + ' ' + row.label + ' ' + JSON.stringify(row.at);
    assert.ok(row.onStage && row.offLip, 'on the stage, off the lip: ' + what);
    // Beside its section (a new section stands behind the seating), and never across the stage from its own part.
    // (Footprints count as circles here: a timpani set's reaches 4 ft round it.)
    // A harpsichord with none of its part seated plays the continuo, by the podium and the cellos.
    // (In the antiphonal seating the violins close the front round the podium: it stands by the principal cello.)
    if (row.continuo) assert.ok((row.continuo.podium <= 4 || row.name === 'philly') && row.continuo.cello <= 3, 'by the podium and the cellos: ' + what + ' ' + JSON.stringify(row.continuo));
    else if (row.toSection !== null) assert.ok(row.toSection <= (row.r > 2 ? 6 : 4.5), 'beside its section: ' + what + ' ' + row.toSection);
    if (row.part !== null) assert.ok(row.part <= 12, 'near its part: ' + what + ' ' + row.part);
  }
  // Footprints by instrument.
  const size = label => out.find(r => r.label === label).at;
  assert.deepEqual(['Harpsichord', 'Timp', 'Harp', 'Vln I'].map(l => [size(l).ww, size(l).wd]), [[3.2, 7.5], [8, 5], [3, 4], [2, 2]]);
});

// A Bach Mass planned in metres: a 14 × 10 m stage, the Chamber Orchestra seating from the
// Templates dialog, a chorus of 24 in a section of its own from the form and a harpsichord from the
// catalogue. Every chair lands on the stage, on a spot of its own; where a stage has no room, the
// notice says so, adds nothing, and its buttons make the stage deeper or place them behind it.
test('the Bach Mass: every new chair on the stage, or a notice that offers a deeper stage or a place behind it', async () => {
  const page = await open();
  await openTab(page);
  const M = 1 / 0.3048;
  const plan = async (w, d, units) => {
    await page.evaluate(([w, d, units]) => { commitEdit(changeUnits(units)); commitEdit(changeStage({ w, d })); openTemplatesModal(); }, [w, d, units]);
    await page.click('.tpl-card:has-text("Chamber Orchestra") button');
    // The clock of the held page stands still: its notices stay until taken away.
    await page.evaluate(() => document.getElementById('toast-container').replaceChildren());
  };
  // The chairs (of `label`, else all) that stand off the stage.
  const onStage = label => page.evaluate(label => INSTRUMENTS.filter(c => {
    const f = drawnChairSize(c), r = Math.max(f.ww, f.wd) / 2;
    return (!label || c.label === label) && !(Math.abs(c.x) <= STAGE.w / 2 - r && c.z >= r && c.z <= STAGE.d - r);
  }).map(c => c.label + ' ' + c.x + ',' + c.z), label);
  await plan(14 * M, 10 * M, 'm');
  await addCustom(page, 'Chorus', 24, '__custom__', 'Chorus', '#aa5599');
  await addCatalogue(page, 'Hpsd|keyboard');
  const all = await seating(page);
  assert.deepEqual(await onStage(), [], 'every chair on the stage');
  assert.deepEqual(await overlappingChairs(page), [], 'no chair on another');
  const chorus = all.filter(c => c.label === 'Chorus');
  assert.equal(chorus.length, 24);
  // The chorus stands as one block of rows, each row a riser step of 20 cm above the one before.
  const rows = [...new Set(chorus.map(c => c.z))].sort((a, b) => a - b);
  rows.forEach((z, i) => assert.deepEqual([...new Set(chorus.filter(c => c.z === z).map(c => Math.round(c.riser * 0.3048 * 1e6) / 1e6))], [(i + 1) * 2 / 10]));
  assert.ok(rows.length >= 2 && rows.length <= 6, JSON.stringify(rows));
  // The harpsichord stands by the conductor's podium and the cellos.
  const hpsd = all.find(c => c.label === 'Hpsd');
  assert.ok(Math.hypot(hpsd.x, hpsd.z - 2.5) < 8 && Math.min(...all.filter(c => c.label === 'Vc').map(c => Math.hypot(c.x - hpsd.x, c.z - hpsd.z))) < 6, JSON.stringify(hpsd));
  assert.deepEqual(page.errors, []);

  // A stage with no room, in metres and in feet: the notice names the stage in the plan's units and adds nothing.
  const CASES = [
    ['m', 12.5 * M, 10 * M, 'No room on the 12.50 × 10.00 m stage for 24 new Chorus: nothing added yet.', /^Make the stage (\d+\.\d0) m deep$/],
    ['ft', 41, 33, "No room on the 41 × 33 ft stage for 24 new Chorus: nothing added yet.", /^Make the stage (\d+) ft deep$/],
  ];
  for (const [units, w, d, said, deeper] of CASES) {
    await plan(w, d, units);
    const before = await seating(page);
    await addCustom(page, 'Chorus', 24, '__custom__', 'Chorus', '#aa5599');
    assert.deepEqual(await lastToast(page), { kind: 'err', text: said }, units);
    assert.deepEqual(await seating(page), before, 'nothing added: ' + units);
    const buttons = await page.$$eval('#toast-container .toast:last-child button', bs => bs.map(b => b.textContent));
    assert.equal(buttons.length, 2, units);
    assert.match(buttons[0], deeper);
    assert.equal(buttons[1], 'Place them behind it');
    // Deeper: the chorus and the stage in one edit, every chair on the stage; one undo takes both back.
    await page.click('#toast-container button:has-text("Make the stage")');
    const depth = Number(deeper.exec(buttons[0])[1]) * (units === 'm' ? M : 1);
    assert.ok(Math.abs(await page.evaluate(() => STAGE.d) - depth) < 0.01, units);
    assert.equal((await seating(page)).filter(c => c.label === 'Chorus').length, 24);
    assert.deepEqual(await onStage('Chorus'), [], 'on the deeper stage: ' + units);
    await page.keyboard.press('Control+z');
    assert.deepEqual([await seating(page), await page.evaluate(() => STAGE.d)], [before, Math.round(d * 100) / 100], 'undone: ' + units);
    // Behind it: placed where asked, and said so.
    await addCustom(page, 'Chorus', 24, '__custom__', 'Chorus', '#aa5599');
    await page.click('#toast-container button:has-text("Place them behind it")');
    assert.equal((await onStage('Chorus')).length, 24, units);
    assert.match((await lastToast(page)).text, /^The 24 new Chorus stand off the .* stage, behind it\.$/);
  }
  assert.deepEqual(page.errors, []);
});

test('a chair with no footprint of its own is drawn with its instrument\'s, on the stage and in print, and its record stays as read', async () => {
  const page = await open();
  // [label, section, the record's size (none: the reader's 2 × 2 ft), the footprint drawn]
  const cases = [
    ['Harpsichord', 'keyboard', null, [3.2, 7.5]],
    ['Harpsichord', 'keyboard', [2.2, 2.2], [3.2, 7.5]],     // a seating template's ordinary chair
    ['Piano', 'keyboard', [2.4, 2.4], [9, 5]],               // a written list's draft
    ['Db', 'strings', [2, 2], [2.4, 2.6]],                   // as earlier builds saved every chair
    ['Organ', 'keyboard', [2, 2], [5, 4]],
    ['Harpsichord', 'keyboard', [4, 6], [4, 6]],              // a size of its own is kept
    ['Timp', 'percussion', [4, 4], [4, 4]],
    ['Harp', 'harp', [2.2, 3], [2.2, 3]],
    ['Gtr', 'strings', [2.4, 2.4], [2.4, 2.4]],               // no instrument: the square as given
  ];
  const chairs = cases.map(([label, section, size], i) => Object.assign({ id: 'f' + i, label, section, x: -20 + i * 5, z: 10 },
    size ? { ww: size[0], wd: size[1] } : {}));
  await seat(page, chairs);
  const got = await page.evaluate(() => {
    const sc = _stagePlotScene();
    // The printed stage plot's chairs: each polygon's area in square feet (turned to face the
    // conductor or not), in the seating's order (all stand equally deep).
    const plot = _stagePlotSvg(sc);
    const areas = [...plot.svg.matchAll(/<g class="sp-chair"><polygon points="([^"]+)"/g)].map(m => {
      const pts = m[1].split(' ').map(p => p.split(',').map(Number));
      const twice = pts.reduce((a, p, i) => { const q = pts[(i + 1) % pts.length]; return a + p[0] * q[1] - q[0] * p[1]; }, 0);
      return Math.abs(twice) / 2 / plot.scale / plot.scale;
    });
    return { records: INSTRUMENTS.map(c => [c.ww, c.wd]), screen: INSTRUMENTS.map(c => { const f = drawnChairSize(c); return [f.ww, f.wd]; }),
      print: sc.insts.map(c => [c.ww, c.wd]), areas };
  });
  assert.deepEqual(got.records, cases.map(c => c[2] || [2, 2]), 'the records as read');
  assert.deepEqual(got.screen, cases.map(c => c[3]), 'on the stage');
  assert.deepEqual(got.print, cases.map(c => c[3]), 'in print');
  // (The plot writes its points to a tenth of a px: an area is true to within 2 %.)
  assert.equal(got.areas.length, cases.length);
  cases.forEach(([label, , , [ww, wd]], i) => assert.ok(Math.abs(got.areas[i] / (ww * wd) - 1) < 0.02, 'the printed ' + label + ': ' + got.areas[i] + ' sq ft'));
});

test('a group of the list opens to its chairs, each selected and removed on its own', async () => {
  const page = await open();
  await openTab(page);
  await seat(page, [
    { id: 'a', label: 'Vln I', section: 'strings', x: -12, z: 5 }, { id: 'b', label: 'Vln I', section: 'strings', x: -9.04, z: 7.33 },
    { id: 'c', label: 'Vc', section: 'strings', x: 4, z: 6 },
  ], 'studio');
  assert.deepEqual(await rows(page), ['# Strings (3)', "Vln I | ×2 | 12' L – 9' L", "Vc | 4' R · 6' BEHIND"]);
  await page.click('#spList .sp-row-open');
  assert.deepEqual(await rows(page), ['# Strings (3)', "Vln I | ×2 | 12' L – 9' L", "Vln I 1 | 12' L · 5' BEHIND", "Vln I 2 | 9' L · 7.3' BEHIND",
    "Vc | 4' R · 6' BEHIND"]);
  await page.click('#spList .sp-chair-row:has-text("Vln I 2")');
  assert.deepEqual(await page.evaluate(() => [selectedInstId, multiInstIds.size]), ['b', 0]);
  await page.click('#spList .sp-chair-row:has-text("Vln I 1") .sp-row-del');
  assert.deepEqual(await page.evaluate(() => INSTRUMENTS.map(c => c.id)), ['b', 'c']);
  // In metres, to the centimetre.
  await page.evaluate(() => { commitEdit(changeUnits('m')); buildStagePlotPanel(); });
  assert.deepEqual(await rows(page), ['# Strings (2)', 'Vln I | 2.76m L · 2.24m BEHIND', 'Vc | 1.22m R · 1.82m BEHIND']);
  await page.evaluate(() => { commitEdit(changeUnits('ft')); });
  assert.deepEqual(page.errors, []);
});

// The list writes places from the stage's left edge signed, and marks a part beyond an edge: the
// American seating on a 14 × 10 m stage.
test('the list signs places left of the stage and marks a part beyond an edge', async () => {
  const page = await open();
  await page.evaluate(() => { commitEdit(changeUnits('m')); commitEdit(changeStage({ w: 14 / 0.3048, d: 10 / 0.3048 })); applyEnsembleTemplate('american'); });
  await openTab(page);
  const rows = await page.$$eval('#spList .sp-row', els => Object.fromEntries(els.map(e => [e.getAttribute('aria-label'), e.querySelector('.sp-row-pos').textContent])));
  assert.match(rows['Vln I'], /^−0\.92 ?m–\d+\.\d\d ?m from L edge ⚠ beyond the L edge$/, rows['Vln I']);
  assert.match(rows['Db'], /from L edge ⚠ beyond the R edge$/, rows['Db']);
  assert.doesNotMatch(rows['Vla'], /⚠/, rows['Vla']);
  assert.deepEqual(page.errors, []);
});

// The notices of a chorus the stage has no room for, over those of a seating it cannot hold, stand
// clear of "＋ Add one": a press where it stands adds the harpsichord.
test('the notices of a chorus leave "＋ Add one" to the next press', async () => {
  for (const viewport of [{ width: 1920, height: 1080 }, { width: 1280, height: 800 }]) {
    const page = await openPage({ viewport, clock: true });
    await page.evaluate(() => {
      commitEdit(changeUnits('m'));
      commitEdit(changeStage({ w: 14 / 0.3048, d: 10 / 0.3048 }));
      applyEnsembleTemplate('american');
      switchTab('stageplot');
    });
    await addCustom(page, 'Chorus', 60, '__custom__', 'Chorus', '#aa5599');
    const shown = await page.$$eval('#toast-container .toast', els => els.map(e => e.textContent));
    assert.equal(shown.length, 2, JSON.stringify(shown));
    assert.match(shown[1], /^✕No room on the 14\.00 × 10\.00 m stage for 60 new Chorus: nothing added yet\./);
    await page.selectOption('#addInstSelect', 'Hpsd|keyboard');
    const b = await page.locator('#addInstPanel button').boundingBox();
    await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    assert.equal(await page.evaluate(() => INSTRUMENTS.filter(c => c.label === 'Hpsd').length), 1, viewport.width + ' × ' + viewport.height);
    assert.deepEqual(page.errors, []);
  }
});
