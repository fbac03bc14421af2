// The normalisers of transcribed rows and the positions guessed from source names.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { openPage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

test('open the page', async () => { page = await openPage({ seed: 5 }); });

test('ditto marks repeat the value above, with any addition', async () => {
  const rows = [
    { ch: 1, source: 'Main L', mic: 'MKH 800', stand: '//', comments: 'pad', height: '7\'4"', gain: '' },
    { ch: 2, source: 'Main C', mic: '//', stand: 'Tall Stand', comments: 'ditto more', height: '"', gain: '' },
    { ch: 3, source: 'Main R', mic: '〃', stand: '// AEA ST Bar', comments: '', height: '', gain: '36' },
    { ch: 4, source: '//', mic: 'ditto', stand: '', comments: '//', height: '//', gain: "''" },
    { ch: 5, source: 'X', mic: 'do.', stand: '', comments: '', height: '', gain: 'same' },
    { ch: 6, source: 'Y', mic: 'same', stand: '', comments: '', height: '', gain: '' },
    { ch: 7, source: 'Z', mic: 'do.x', stand: '', comments: '', height: '', gain: '' },
    { ch: 8, source: 'Q', mic: '"MKH"', stand: '', comments: '', height: '', gain: '' },
    { ch: 9, source: 'W', mic: '// + pad', stand: '', comments: '', height: '', gain: '' },
  ];
  const out = await ev(r => { const o = _docResolveDitto(r); return { o, untouched: r[1].mic }; }, rows);
  assert.equal(out.untouched, '//', 'the given rows stay as they were');
  const col = f => out.o.map(r => r[f]);
  assert.deepEqual(col('mic'), ['MKH 800', 'MKH 800', 'MKH 800', 'MKH 800', 'MKH 800', 'MKH 800', 'do.x', '"MKH"', '"MKH" + pad']);
  assert.deepEqual(col('stand').slice(0, 4), ['', 'Tall Stand', 'Tall Stand', '']);
  assert.deepEqual(out.o[2]._extra, ['AEA ST Bar']);
  assert.deepEqual(col('comments').slice(0, 4), ['pad', 'pad; more', '', 'pad; more']);
  assert.deepEqual(col('height').slice(0, 4), ['7\'4"', '7\'4"', '', '7\'4"']);
  assert.deepEqual(col('gain').slice(2, 5), ['36', '36', '36']);
  assert.deepEqual(col('source').slice(3, 4), ['//'], 'sources never take a ditto');
  // A first-row ditto with an addition gives the addition alone.
  assert.deepEqual(await ev(() => _docResolveDitto([{ comments: 'ditto more', mic: '// + pad' }]).map(r => [r.comments, r.mic])),
    [['more', '+ pad']]);
});

test('heights in feet and inches as people write them', async () => {
  const cases = [
    ['7\'4"', 7 + 4 / 12], ['7’ 4”', 7 + 4 / 12], ["7' 4", 7 + 4 / 12], ['7ft4', 7 + 4 / 12],
    ['7 feet 4 inches', 7 + 4 / 12], ['7-4', 7 + 4 / 12], ['12 ft 6 in', 12.5], ['20"', 20 / 12],
    ['34.5', 2.875], ['30', 30], ['31', 31 / 12], ['3m', 3 / 0.3048], ['approx 7\'4" high', 7 + 4 / 12],
    ['tall', null], ['', null], [null, null], ['0', 0], ['-3', null], ['2,5 m', 2.5 / 0.3048], [' 8 FT ', 8],
  ];
  const got = await ev(cs => cs.map(([v]) => _parseFtIn(v)), cases);
  got.forEach((g, i) => {
    const want = cases[i][1];
    if (want === null) assert.equal(g, null, String(cases[i][0]));
    else assert.ok(Math.abs(g - want) < 1e-9, `${cases[i][0]} gave ${g}`);
  });
});

test('makers are put in front of models, stands get catalogue wording', async () => {
  const models = [
    ['neumann u87', 'neumann u87'], ['u87', 'Neumann u87'], ['M 149', 'Neumann M 149'], ['M160', 'Beyerdynamic M160'],
    ['R44', 'AEA R44'], ['R-121', 'Royer R-121'], ['MKH 8040', 'Sennheiser MKH 8040'], ['MK 21', 'Schoeps MK 21'],
    ['KM 184 Neumann', 'Neumann KM 184'], ['4006-TL/balls', 'DPA 4006-TL/balls'], ['  MKH   800 ', 'Sennheiser MKH 800'],
    ['', ''], ['Mystery 9', 'Mystery 9'], ['e 904', 'Sennheiser e 904'], ['C414', 'AKG C414'],
  ];
  assert.deepEqual(await ev(cs => cs.map(([t]) => _docCanonModel(t)), models), models.map(c => c[1]));

  const stands = [
    ['hanging from grid', false, 'Suspended / Flown'], ['hanging from grid', true, 'Hanging From Grid'],
    ['flown', true, 'Flown'], ['short boom', false, 'Short Boom'], ["MANFROTTO 12'", false, "Manfrotto 12'"],
    ['tall boom', false, 'Tall Boom'], ['KM stand', false, 'KM Stand'], ['motor winch', false, 'Suspended / Flown'],
    ['', true, ''], ['  regular   boom ', true, 'Regular Boom'],
  ];
  assert.deepEqual(await ev(cs => cs.map(([t, k]) => _docCanonStand(t, k)), stands), stands.map(c => c[2]));

  const heights = [["Manfrotto 12'", 8], ['Short Boom', 5], ['Suspended / Flown', 12], ['Regular Boom', 7], ['', 7], ['Tower', 8]];
  assert.deepEqual(await ev(cs => cs.map(([s]) => _docDefaultHeight(s)), heights), heights.map(c => c[1]));
  assert.deepEqual(await ev(() => [_docNorm('Vln I-L'), _docNorm('vln i l'), _docNorm(null)]), ['vlnil', 'vlnil', '']);
});

test('a model whose best catalogue match is discontinued gets no maker', async () => {
  const got = await ev(() => {
    const ext = MIC_CATALOGUE.find(e => e.value.startsWith('EXTINCT|'));
    const model = ext.value.split('|')[1];
    return [model, _docCanonModel(model)];
  });
  assert.equal(got[1], got[0]);
});

test('gains read the first number (a decimal comma too) and keep what else was written', async () => {
  const cases = [
    ['+45 dB', 45, ''], ['-25', -25, ''], ['34.5', 34.5, ''], ['40/45', 40, 'Gain 40/45'],
    ['34,5', 34.5, ''], ['+44,5 dB', 44.5, ''], ['high', '', 'Gain high'], ['', '', ''], ['0', 0, ''],
  ];
  assert.deepEqual(await ev(cs => cs.map(([t]) => { const g = _docGain(t); return [g.gain, g.note]; }), cases),
    cases.map(c => c.slice(1)));
});

test('positions from source names', async () => {
  const fixed = [
    ['Hall L', [-20, -20]], ['Surr Ls', [-20, -20]], ['Rear R', [20, -34]], ['Balcony', [0, -34]], ['Room', [0, -20]],
    ['Decca R', [3.5, 9]], ['Tree-L', [-3.5, 9]], ['Tree C', [0, 9]], ['Main pair L', [-3.5, 9]],
    ['Out L', [-22, 9]], ['Outrigger', [22, 9]], ['Wide R', [22, 9]],
    ['AB L', [-4, 8]], ['Spaced pair R', [4, 8]], ['ORTF', [0, 8]], ['M/S', [0, 8]],
    ['Choir L', [-8, 42]], ['Soloist', [0, 42]], ['Sopr R', [8, 42]], ['Bass choir', [0, 42]],
    ['MainA L', null], ['Height R', null], ['violins', null], ['Far L', null], ['', null],
    // the default seating
    ['Vln I', [-17.9, 6.8]], ['Vln II L', [-14.9, 14.7]], ['Vc R', [16, 7.4]], ['Brass L', [-1.7, 30.6]],
    ['WW', [0, 23.8]], ['Harp', [-25, 20.3]],
  ];
  const got = await ev(cs => cs.map(([n]) => { const p = _guessPosFromLayout(n); return p ? [p.x, p.z] : null; }), fixed);
  got.forEach((g, i) => assert.deepEqual(g, fixed[i][1], fixed[i][0]));

  // Spellings of the violin parts and the order of the alias rules.
  const parts = await ev(() => ['second violins', '2nd vln', 'vln ii', 'first violins', '1st vln', 'vln 1', 'vl1',
    'bass', 'double bass', 'bass clarinet', 'bass drum', 'bass trombone', 'contrabassoon', 'cello', 'celesta',
    'english horn', 'harpsichord', 'flugelhorn'].map(_sectionPartOf));
  assert.deepEqual(parts, ['Vln II', 'Vln II', 'Vln II', 'Vln I', 'Vln I', 'Vln I', 'Vln I',
    'Db', 'Db', 'BCl', 'Perc', 'Tb', 'CBn', 'Vc', 'Cel', 'EH', 'Harp', 'Fl']);
});

test('name positions follow the seating on the stage', async () => {
  const seating = await ev(() => INSTRUMENTS);
  await putSession(page, { instruments: [{ label: 'Vln I 1', x: -10, z: 4 }, { label: 'Vln I 2', x: -6, z: 6 }, { label: 'Vc', x: 8, z: 5 }] }, { keep: true });
  const got = await ev(() => ['Tuba', 'WW L', 'Vln I', 'Vc L', 'Cello right'].map(n => _guessPosFromLayout(n)));
  await putSession(page, { instruments: seating }, { keep: true });
  assert.deepEqual(got, [null, null, { x: -8, z: 3.5 }, { x: 5, z: 3.5 }, { x: 11, z: 3.5 }]);
});
