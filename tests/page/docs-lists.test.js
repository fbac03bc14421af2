// Input lists as engineers, production managers and librarians write them, through the table
// chooser: a title merged above the header, channels in ranges, pairs and two columns, headers in
// six languages, the encodings of their files, columns the plan has no field for, lengths in
// metres, a librarian's parts; what comes in and what the review says. The workbooks are written
// by Gnumeric's ssconvert at test time from the small sources in fixtures/lists.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { setup, captureDownloads, confirmTableAsks, downloads } = require('./harness');
const { ods, madeSheet } = require('./sheet-claims');
const { heldFilePage, putBackAfterEach } = require('./reuse-support');

const harness = setup();
const filePage = putBackAfterEach(harness.filePage);
const FIX = path.join(__dirname, 'fixtures/lists');
const source = name => fs.readFileSync(path.join(FIX, name));

// A workbook as Gnumeric writes it from `bytes` (a file named `from`), in a folder of its own.
const SSCONVERT_TYPES = { xlsx: 'Gnumeric_Excel:xlsx2', ods: 'Gnumeric_OpenCalc:odf' };
function gnumericWrites(bytes, from, kind) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-lists-'));
  try {
    const src = path.join(dir, from), out = path.join(dir, 'book.' + kind);
    fs.writeFileSync(src, bytes);
    const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: dir, XDG_CACHE_HOME: dir };
    execFileSync('ssconvert', ['--export-type=' + SSCONVERT_TYPES[kind], src, out], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    return fs.readFileSync(out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The Mahler list: its title merged across the columns, a date, a blank row, the header on row 4.
function mahlerOds() {
  const title = '<table:table-cell office:value-type="string" table:number-columns-spanned="5"><text:p>Input &amp; Mic List — Mahler 5</text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated="4"/>';
  const row = cells => ods.row(cells.map(c => ods.cell(c.replace(/&/g, '&amp;').replace(/"/g, '&quot;'))).join(''));
  return madeSheet('ods', ods.table('Mics', [ods.row(title), row(['12 May 2026']), ods.row('<table:table-cell/>'),
    row(['No.', 'Instrument', 'Microphone', 'Stand', 'Height']),
    row(['1', 'Vln I', 'KM 184', 'Tall boom', "8'"]), row(['2', 'Harp', 'KM 184', 'Short boom', '48"']),
    row(['3', 'Tree C', 'M 50', 'Flown', '12\'6"'])].join('')));
}

// What the documents tab shows after the chooser took a file: the draft's microphones (channel,
// name, model, stand, height in feet, stage-box input, +48 V, notes), its pairs by name, its notes,
// the review's own lines and the units it asks for.
function importFile(page, name, bytes) {
  return page.evaluate(async ([name, base64]) => {
    const data = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    await importTableFile({ target: { files: [new File([data], name)] } });
    const d = docImportResult;
    if (!d) return { error: document.getElementById('aiStatusText-docs').textContent };
    const byId = new Map(d.mics.map(m => [m.id, m.name]));
    const choice = document.getElementById('tableChoice');
    return {
      mics: d.mics.map(m => [m.ch, m.name, m.model, m.stand, m.height, m.input || '', m.phantom === undefined ? null : m.phantom, m.notes]),
      pairs: (d.pairs || []).map(p => p.map(id => byId.get(id))),
      notes: d.notes,
      review: choice ? choice.textContent : '',
      planUnits: d.planUnits || null,
      session: d.session,
      clashes: d.mics.filter(m => m._clash).map(m => m.name),
    };
  }, [name, bytes.toString('base64')]);
}

const ft = m => Math.round(m / 0.3048 * 100) / 100;
const FILE_SAID = 'Read as Windows-1252 (Western European), the encoding of a CSV from Excel on Windows.';

// Each layout: the file as the chooser gets it, and what must come in and be said.
const LISTS = [
  {
    what: 'a title merged over the header, a date under it (an .xlsx from Gnumeric)',
    name: 'Mahler 5.xlsx', bytes: () => gnumericWrites(mahlerOds(), 'mahler.ods', 'xlsx'),
    mics: [[1, 'Vln I', 'Neumann KM 184', 'Tall Boom', 8], [2, 'Harp', 'Neumann KM 184', 'Short Boom', 4], [3, 'Tree C', 'M 50', 'Flown', 12.5]],
    session: 'Input & Mic List — Mahler 5',
    review: ['row 4 taken as the header', 'Row 4: No. · Instrument · Microphone · Stand · Height',
      'Read: "No." as channel, "Instrument" as source, "Microphone" as microphone, "Stand" as stand, "Height" as height'],
  },
  {
    what: 'channels in ranges and pairs, "L/R" after the channels above, and a channel two rows claim',
    name: 'pairs.csv', bytes: () => source('pairs.csv'),
    mics: [[1, 'Vln I'], [2, 'Vln II'], [3, 'Outriggers L'], [4, 'Outriggers R'], [5, 'Vla'], [7, 'Horns L'], [8, 'Horns R'],
      [9, 'Tree L'], [10, 'Tree R'], [11, 'Hall ambience L'], [12, 'Hall ambience R'], [16, 'Woodwinds L'], [17, 'Woodwinds R'], [5, 'Vc']],
    pairs: [['Outriggers L', 'Outriggers R'], ['Horns L', 'Horns R'], ['Tree L', 'Tree R'], ['Hall ambience L', 'Hall ambience R'], ['Woodwinds L', 'Woodwinds R']],
    clashes: ['Vla', 'Vc'],
    notes: ['Channel 5 is claimed by 2 rows: Vla (line 5), Vc (line 10). Both are kept on channel 5; give one another channel before the session.',
      '"L/R" on line 8 read as channels 11 and 12, the next after the channels above.'],
  },
  {
    what: 'two channel columns, L and R, on one row (an .xlsx from Gnumeric)',
    name: 'two columns.xlsx', bytes: () => gnumericWrites(source('two-columns.csv'), 'two-columns.csv', 'xlsx'),
    mics: [[1, 'Main pair L'], [2, 'Main pair R'], [3, 'Outriggers L'], [4, 'Outriggers R'], [5, 'Soloist'],
      [6, 'Woodwind pair L'], [7, 'Woodwind pair R'], [8, 'Hall L'], [9, 'Hall R']],
    pairs: [['Main pair L', 'Main pair R'], ['Outriggers L', 'Outriggers R'], ['Woodwind pair L', 'Woodwind pair R'], ['Hall L', 'Hall R']],
    review: ['"Ch L" as channel, "Ch R" as channel'],
  },
  {
    what: 'German Excel\'s CSV: Windows-1252, semicolons, decimal commas, a height in metres without its unit',
    name: 'Kanalliste.csv', bytes: () => Buffer.from(source('kanal.csv').toString('utf8'), 'latin1'),
    mics: [[1, 'Hauptsystem L', 'Schoeps MK 2H', 'Großes Stativ', ft(3.6), 'SB1-1', true, 'AB 60 cm'],
      [2, 'Hauptsystem R', 'Schoeps MK 2H', 'Großes Stativ', ft(3.6), 'SB1-2', true, ''],
      [3, 'Stützmikrofon Harfe', 'Neumann KM 184', 'Kleines Stativ', ft(1.2), 'SB1-3', true, ''],
      [4, 'Kontrabässe', 'Neumann M 149', 'Kleines Stativ', ft(0.9), 'SB1-4', false, 'Röhre, eigenes Netzteil']],
    notes: [FILE_SAID], units: 'm',
    review: ['"Höhe" as height', '"Phantom" as +48 V', '"Stagebox" as stage-box input', 'The list’s lengths are in metres and the plan is in feet'],
  },
  {
    what: 'a French list in UTF-16 with its mark, tab-separated',
    name: 'liste.csv', bytes: () => Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(source('voie.tsv').toString('utf8'), 'utf16le')]),
    mics: [[1, 'Couple AB gauche', 'Sennheiser MKH 8020', 'Grand Pied', ft(3.2), 'B1', true, 'AB 70 cm'],
      [2, 'Couple AB droite', 'Sennheiser MKH 8020', 'Grand Pied', ft(3.2), 'B2', true, 'AB 70 cm'],
      [3, 'Hautbois', 'Neumann KM 184', 'Petit Pied', ft(1.1), 'B3', true, '']],
    notes: ['Read as UTF-16 (by its byte-order mark).'], units: 'm',
    review: ['"Voie" as channel', '"Boîtier" as stage-box input', '"Fantôme" as +48 V', '"Remarques" as notes'],
  },
  {
    what: 'an Italian list with its heights in centimetres (an .xlsx from Gnumeric)',
    name: 'lista.xlsx', bytes: () => gnumericWrites(source('canale.csv'), 'canale.csv', 'xlsx'),
    mics: [[1, 'Violini I', 'Neumann KM 184', 'Asta Alta', ft(2.5), '', true, 'leggio'], [2, 'Violoncelli', 'Neumann KM 184', 'Asta Bassa', ft(0.9), '', true, '']],
    units: 'm', review: ['"Altezza (cm)" as height', '"Guadagno" as gain'],
  },
  {
    what: 'a Spanish list in UTF-8 with its mark, semicolons and decimal commas',
    name: 'lista.csv', bytes: () => Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), source('canal.csv')]),
    mics: [[1, 'Arpa', 'Neumann KM 184', 'Pie Corto', ft(1.5), 'C1', true, 'cerca'], [2, 'Timbales', 'Sennheiser MD 441', 'Pie Corto', ft(1.8), 'C2', false, '']],
    units: 'm', review: ['"Previo" as preamp', '"Ganancia" as gain', '"Caja" as stage-box input', '"Observaciones" as notes'],
  },
  {
    what: 'a Dutch list with its heights in metres (an .ods from Gnumeric)',
    name: 'lijst.ods', bytes: () => gnumericWrites(source('kanaal.csv'), 'kanaal.csv', 'ods'),
    mics: [[1, 'Pauken', 'Sennheiser MD 441', 'Laag Statief', ft(1.6), '', null, ''], [2, 'Harp', 'Neumann KM 184', 'Laag Statief', ft(1.2), '', null, 'dichtbij']],
    units: 'm', review: ['"Hoogte (m)" as height', '"Voorversterker" as preamp'],
  },
  {
    what: 'a librarian\'s parts: players and a "Mic?" column (an .ods from Gnumeric)',
    name: 'instrumentation.ods', bytes: () => gnumericWrites(source('parts.csv'), 'parts.csv', 'ods'),
    mics: [[1, 'Violin I'], [2, 'Violin II'], [3, 'Viola'], [4, 'Cello'], [5, 'Oboe']],
    notes: ['1 part without a microphone (its "Mic?" says no): Double bass.'],
    review: ['Seat the players: 63 chairs for 6 parts, in place of the seating', '"Players" as players'],
  },
  {
    what: 'a column the plan has no field for, and the delays the plan works out',
    name: 'columns.csv', bytes: () => source('columns.csv'),
    mics: [[1, 'Tree C', 'M 50', '', 7, '', null, 'Colour: red'], [2, 'Harp', 'Neumann KM 184', '', 7, '', null, 'Colour: blue']],
    review: ['Not read into a field: "Colour", kept in the notes', 'Not read, the plan works it out: "Delay (ms)", "Delay (samples @ 48k)"'],
  },
  {
    what: 'a UTF-8 file with one line in another encoding',
    name: 'mixed.csv', bytes: () => Buffer.concat([Buffer.from('Ch,Source,Mic\n1,Flûte,KM 184\n2,'), Buffer.from([0x48, 0xFC, 0x67, 0x65, 0x6C]), Buffer.from(',MK 4\n')]),
    mics: [[1, 'Flûte'], [2, 'H\uFFFDgel']],
    notes: ['Line 3 is not UTF-8 like the lines above it: what could not be decoded reads "\uFFFD".'],
  },
];

test('input lists as people write them come in with their header, channels, words, columns and units', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  assert.equal(await page.evaluate(() => UNITS), 'ft');
  for (const list of LISTS) {
    const got = await importFile(page, list.name, list.bytes());
    assert.ok(got.mics, list.what + ': ' + got.error);
    const width = list.mics[0].length;
    assert.deepEqual(got.mics.map(m => m.slice(0, width)), list.mics, list.what);
    assert.deepEqual(got.pairs, list.pairs || [], list.what);
    assert.deepEqual(got.clashes, list.clashes || [], list.what);
    for (const n of list.notes || []) assert.ok(got.notes.includes(n), list.what + ': ' + n + '\n' + got.notes.join('\n'));
    for (const r of list.review || []) assert.ok(got.review.includes(r), list.what + ': ' + r + '\n' + got.review);
    assert.equal(got.planUnits, list.units || null, list.what);
    assert.equal(got.session, list.session || '', list.what);
  }
  assert.equal(page.errors.length, 0);
});

test('the review\'s choices: another header row, a column read into a field, the players seated, the plan\'s units; Import takes them as one step', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const draft = () => page.evaluate(() => ({
    names: docImportResult.mics.map(m => m.name),
    inputs: docImportResult.mics.map(m => m.input || ''),
    notes: docImportResult.mics.map(m => m.notes),
    chairs: docImportResult.instruments.length,
    units: docImportResult.planUnits || null,
    header: document.getElementById('tableHeaderSelect').value,
    button: document.getElementById('btnImport-docs').textContent,
  }));

  // The header: none (the columns by their place, the title a row of its own), then row 4 again.
  await importFile(page, 'Mahler 5.xlsx', gnumericWrites(mahlerOds(), 'mahler.ods', 'xlsx'));
  await page.selectOption('#tableHeaderSelect', '-1');
  let d = await draft();
  assert.deepEqual([d.header, d.names[0]], ['-1', 'Input & Mic List — Mahler 5']);
  await page.selectOption('#tableHeaderSelect', { label: 'Row 4: No. · Instrument · Microphone · Stand · Height' });
  assert.deepEqual((await draft()).names, ['Vln I', 'Harp', 'Tree C']);

  // A column kept in the notes, read into the stage-box input.
  await importFile(page, 'columns.csv', source('columns.csv'));
  await page.selectOption('[data-change="mapTableColumn"][data-col="3"]', 'input');
  d = await draft();
  assert.deepEqual([d.inputs, d.notes], [['red', 'blue'], ['', '']]);
  assert.match(await page.textContent('#tableChoice'), /"Colour" as stage-box input/);

  // A librarian's players seated, one chair a player, the seating replaced on Import.
  await importFile(page, 'instrumentation.ods', gnumericWrites(source('parts.csv'), 'parts.csv', 'ods'));
  await page.check('#tableSeatPlayers');
  d = await draft();
  assert.deepEqual([d.chairs, d.button], [63, '⬇ Import Full Session (Mics + Layout)']);
  await confirmTableAsks(page);
  await page.click('#btnImport-docs');
  const seated = await page.evaluate(() => {
    const by = {};
    for (const c of INSTRUMENTS) by[c.label] = (by[c.label] || 0) + 1;
    return { by, apart: INSTRUMENTS.every((a, i) => INSTRUMENTS.every((b, j) => i === j || Math.hypot(a.x - b.x, a.z - b.z) > 1)) };
  });
  assert.deepEqual(seated, { by: { 'Violin I': 16, 'Violin II': 14, Viola: 12, Cello: 10, 'Double bass': 8, Oboe: 3 }, apart: true });

  // A list in metres, the plan in feet: asked, kept in feet when so chosen, made metric by default.
  const kanal = Buffer.from(source('kanal.csv').toString('utf8'), 'latin1');
  await importFile(page, 'Kanalliste.csv', kanal);
  await page.selectOption('#tableUnitsSelect', 'ft');
  assert.equal((await draft()).units, 'ft');
  await page.selectOption('#tableUnitsSelect', 'm');
  await confirmTableAsks(page);
  await page.click('#btnImport-docs');
  const after = await page.evaluate(() => ({ units: UNITS, mics: mics.map(m => [m.ch, m.input, m.phantom]) }));
  assert.deepEqual(after, { units: 'm', mics: [[1, 'SB1-1', true], [2, 'SB1-2', true], [3, 'SB1-3', true], [4, 'SB1-4', false]] });
  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => [UNITS, mics.length, INSTRUMENTS.length]), ['ft', 5, 63], 'one step takes the import back');

  // Pairs come in as stereo pairs.
  await importFile(page, 'pairs.csv', source('pairs.csv'));
  await confirmTableAsks(page);
  await page.click('#btnImport-docs');
  const pairs = await page.evaluate(() => PAIRS.map(p => p.map(id => mics.find(m => m.id === id).name)));
  assert.deepEqual(pairs, [['Outriggers L', 'Outriggers R'], ['Horns L', 'Horns R'], ['Tree L', 'Tree R'], ['Hall ambience L', 'Hall ambience R'], ['Woodwinds L', 'Woodwinds R']]);
  assert.equal(page.errors.length, 0);
});

test('the .xlsx export reads back with its stage box, +48 V, pad, high-pass, pattern and units', async () => {
  const page = await heldFilePage(filePage, { seed: 3 });
  const MICS = [
    { id: 'a', ch: 1, name: 'Tree L', model: 'Neumann M 50', input: 'SB1 1', phantom: true, pad: 10, hpf: 40, pattern: 'omni', stand: 'Suspended / Flown', height: 11.5, x: -3, z: -2, notes: 'tree' },
    { id: 'b', ch: 2, name: 'Tree R', model: 'Neumann M 50', input: 'SB1 2', phantom: true, pad: 10, hpf: 40, pattern: 'omni', stand: 'Suspended / Flown', height: 11.5, x: 3, z: -2, notes: 'tree' },
    { id: 'c', ch: 3, name: 'Harp', model: 'Royer R-121', input: 'SB2 1', phantom: false, stand: 'Short Boom', height: 4, x: 10, z: 12, notes: '' },
  ];
  await page.evaluate(s => applySessionData(s), { session: 'Round trip', units: 'm', mics: MICS, pairs: [['a', 'b']], pairsOrdered: true });
  await page.evaluate(() => { for (const id of ['input', 'phantom', 'pad', 'hpf', 'pattern']) setChannelColumnShown(id, true); });
  await captureDownloads(page);
  await page.click('#saveMenuBtn');
  await page.click('#saveMenu >> text=Input list');
  await page.waitForFunction(() => window.__downloads.length === 1);
  const [file] = await downloads(page, { bytes: true });
  // Opened and saved again by Gnumeric, as a user's spreadsheet program would.
  const got = await importFile(page, 'back.xlsx', gnumericWrites(file.bytes, 'list.xlsx', 'xlsx'));
  // Lengths to the centimetre, as a metric plan writes them.
  const cm = v => Math.round(v * 30.48);
  const row = m => [m.ch, m.name, m.input, m.phantom, m.pad, m.hpf, m.pattern, cm(m.height), cm(m.x), cm(m.z)];
  const back = await page.evaluate(() => docImportResult.mics.map(m => [m.ch, m.name, m.input, m.phantom, m.pad, m.hpf, m.pattern, m.height, m.x, m.z]));
  assert.deepEqual(back.map(m => row({ ch: m[0], name: m[1], input: m[2], phantom: m[3], pad: m[4], hpf: m[5], pattern: m[6], height: m[7], x: m[8], z: m[9] })), MICS.map(row));
  assert.ok(!/not read into a field/i.test(got.review), got.review);
  assert.match(got.review, /"Delay \(ms\)"/);
  assert.equal(got.planUnits, null, 'a metric plan stays metric: nothing to ask');
  assert.match(got.review, /The list’s lengths are in metres, as the plan is/);
  assert.equal(page.errors.length, 0);
});
