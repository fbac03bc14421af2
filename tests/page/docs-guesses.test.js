// Input lists whose values are not all written in their cells: each value the reading worked out
// (a channel from the row's place, a height from the stand, a unit assumed, columns by their place)
// is marked on its row, asked before Import and kept marked in the plan; numbers out of range are
// no channels; lists too large are bounded.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, confirmTableAsks } = require('./harness');

const { filePage } = setup();
const ft = m => Math.round(m / 0.3048 * 100) / 100;

// Rows pasted into the documents tab's box and read, as the user does.
const paste = (page, text) => page.evaluate(t => { openPhotoModal('docs'); document.getElementById('tablePaste').value = t; importTableFromPaste(); }, text);

// The draft of a list text: each microphone's channel, name, height in feet and guesses, the
// review's questions and its notes.
const draftOf = (page, text, label = 'list.csv') => page.evaluate(([t, l]) => {
  const d = _tableDraft(t, l);
  if (d.error) return { error: d.error };
  return { mics: d.mics.map(m => [m.ch, m.name, m.height, m.guessed || '']), asks: d.asks.map(a => a.key), units: d.table.units, notes: d.notes };
}, [text, label]);

test('a bare height takes the unit the list writes anywhere; a unit assumed or a height set by the stand is marked and asked', async () => {
  const page = await filePage();
  const cases = [
    // what, text, heights (ft), guesses, asks, the list's units
    ['other cells in metres', 'Source;Height\nTree L;3.2\nTree R;2,5 m\nTimpani;1.8\n', [ft(3.2), ft(2.5), ft(1.8)], ['', '', ''], ['ch'], 'm'],
    ['the header in cm', 'Quelle;Höhe (cm)\nHarfe;180\nPauken;1,2 m\n', [ft(1.8), ft(1.2)], ['', ''], ['ch'], 'm'],
    ['another length column\'s header', 'Ch,Source,Height,Depth (m)\n1,Tree,3.2,\n', [ft(3.2)], [''], [], 'm'],
    ['the unit in brackets', 'Ch,Source,Height\n1,Tree,2.5 (m)\n2,Spot,250 cm\n', [ft(2.5), ft(2.5)], ['', ''], [], 'm'],
    ['every height bare, the plan in feet', 'Ch,Source,Height\n1,Tree L,3.2\n2,Tree R,3.2\n', [3.2, 3.2], ['height', 'height'], ['unit'], ''],
    ['a height not read and one not given', 'Ch,Source,Height\n1,Tree,max\n2,Harp,see plot\n3,Vc,\n4,Db,5\'\n', [7, 7, 7, 5], ['height', 'height', 'height', ''], ['height'], 'ft'],
  ];
  for (const [what, text, heights, guesses, asks, units] of cases) {
    const d = await draftOf(page, text);
    assert.deepEqual([d.mics.map(m => m[2]), d.mics.map(m => m[3].replace('ch', '').trim()), d.asks, d.units], [heights, guesses, asks, units], what);
  }
});

test('a list without a header waits for its columns to be confirmed; the guesses stay marked in the plan until given', async () => {
  const page = await filePage();
  // No header; the heights in cm in the fourth column, which the user reads as the height; a row
  // without a channel.
  const text = '1;Harfa;KM 184;120 cm\n;Pauky;MK 4;\n';
  await paste(page, text);
  const state = () => page.evaluate(() => ({
    on: !document.getElementById('btnImport-docs').disabled,
    asks: [...document.querySelectorAll('[data-change="confirmTableAsk"]')].map(b => b.dataset.ask),
    marks: [...document.querySelectorAll('#aiResults-docs .ai-mic-row')].map(r => r.querySelectorAll('.guess-mark').length),
  }));
  await page.selectOption('[data-change="mapTableColumn"][data-col="3"]', 'height');
  assert.deepEqual(await state(), { on: false, asks: ['columns', 'ch', 'height'], marks: [0, 2] });
  assert.deepEqual(await confirmTableAsks(page), ['columns', 'ch', 'height']);
  assert.equal((await state()).on, true);
  await page.click('#btnImport-docs');
  const plan = await page.evaluate(() => mics.map(m => [m.ch, m.name, m.guessed || '']));
  assert.deepEqual(plan, [[1, 'Harfa', ''], [2, 'Pauky', 'ch height']]);
  assert.equal(await page.locator('.mic-card .guess-mark').count(), 2);
  // The plan's record keeps the marks; a height the user gives is no guess any more.
  const after = await page.evaluate(() => {
    const kept = readLiveSessionRecord(JSON.parse(JSON.stringify(_sessionRecord()))).mics[1].guessed;
    commitEdit(editMicEdit(mics[1].id, m => { m.height = 4; }));
    return [kept, mics[1].guessed];
  });
  assert.deepEqual(after, ['ch height', 'ch']);
  assert.equal(page.errors.length, 0);
});

test('channels are whole numbers in the record\'s range, pairs as written; anything else is numbered by its place, marked and said', async () => {
  const page = await filePage();
  const cases = [
    // cell, channels (null: none)
    ['1e308', null], ['\u22125', null], ['-5', null], ['99999999999999999999', null], ['10000', null], ['0', null], ['2.5', null],
    ['9999', [9999]], ['13 L / 14 R', [13, 14]], ['13L/14R', [13, 14]], ['7 e 8', [7, 8]], ['1e2', null],
  ];
  const got = await page.evaluate(cs => cs.map(([t]) => (r => r && r.chans)(_tableChannels(t, 1))), cases);
  got.forEach((g, i) => assert.deepEqual(g, cases[i][1], cases[i][0]));
  const d = await draftOf(page, 'Ch,Source\n1e308,Tree\n\u22125,Harp\n13 L / 14 R,Outriggers\n');
  assert.deepEqual(d.mics.map(m => [m[0], m[1], m[3]]), [[1, 'Tree', 'ch height'], [2, 'Harp', 'ch height'], [13, 'Outriggers L', 'height'], [14, 'Outriggers R', 'height']]);
  assert.ok(d.notes.includes('Channel "1e308" of Tree (line 2) names no channel: numbered 1 by its place in the list.'), d.notes.join('\n'));
});

test('sockets, stereo inputs and a pair on one input\'s sockets are kept as inputs; their channels numbered by place, marked and asked', async () => {
  const page = await filePage();
  const d = await page.evaluate(() => {
    const d = _tableDraft('Ch,Source,Height\nSB2-05,Harp,1 m\nST 1,Piano,1 m\n1a/1b,Tree,3 m\n8,Vc,1 m\n', 'box.csv');
    const byId = new Map(d.mics.map(m => [m.id, m.name]));
    return {
      mics: d.mics.map(m => [m.ch, m.name, m.input || '', m.guessed || '']),
      pairs: d.pairs.map(p => p.map(id => byId.get(id))),
      asks: d.asks.map(a => a.key),
      notes: d.notes.filter(n => /names/.test(n)),
    };
  });
  assert.deepEqual(d.mics, [[1, 'Harp', 'SB2-05', 'ch'], [2, 'Piano L', 'ST 1 L', 'ch'], [3, 'Piano R', 'ST 1 R', 'ch'],
    [4, 'Tree L', '1a', 'ch'], [5, 'Tree R', '1b', 'ch'], [8, 'Vc', '', '']]);
  assert.deepEqual(d.pairs, [['Piano L', 'Piano R'], ['Tree L', 'Tree R']]);
  assert.deepEqual(d.asks, ['ch']);
  assert.deepEqual(d.notes, [
    '"SB2-05" on line 2 names the inputs it is patched to, not channels: kept as the input; the channels numbered by their place in the list (marked ≈).',
    '"ST 1" on line 3 names a stereo input, not channels: kept as the input; the channels numbered by their place in the list (marked ≈).',
    '"1a/1b" on line 4 names the inputs it is patched to, not channels: kept as the input; the channels numbered by their place in the list (marked ≈).',
  ]);
});

test('a list is bounded before it is read and a cell by its length; the review shows a long name cut and says so', async () => {
  const page = await filePage();
  const got = await page.evaluate(async () => {
    const read = async (name, parts) => {
      await importTableFile({ target: { files: [new File(parts, name)] } });
      const area = document.getElementById('aiResults-docs');
      return {
        error: docImportResult ? '' : document.getElementById('aiStatusBody-docs').textContent,
        names: docImportResult ? docImportResult.mics.map(m => m.name.length) : [],
        notes: docImportResult ? docImportResult.notes : [],
        shown: area.innerHTML.length,
      };
    };
    openPhotoModal('docs');
    const long = 'A'.repeat(16 * 1024 * 1024);
    return {
      cell: await read('long.csv', ['Ch,Source,Mic\n1,', long, ',KM 184\n2,Harp,MK 4\n']),
      big: await read('big.csv', ['Ch,Source\n', 'x'.repeat(33 * 1024 * 1024)]),
      // A million short rows: the first 400 read, the rest counted.
      rows: (r => [r.length, r.dropped])(_parseTable('Ch,Source\n' + '1,a\n'.repeat(1000000), _TABLE_MAX_ROWS)),
    };
  });
  assert.deepEqual(got.cell.names, [120, 4]);
  assert.ok(got.cell.notes.includes('1 cell longer than 2,000 characters cut to their first 2,000: line 2 (16,777,216 characters).'), got.cell.notes.join('\n'));
  assert.ok(got.cell.notes.includes('AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA… (line 2): the name is 2,000 or more characters long: cut to its first 120.'), got.cell.notes.join('\n'));
  assert.ok(got.cell.shown < 20000, 'the review holds no long cell: ' + got.cell.shown);
  assert.equal(got.big.error, 'Couldn’t open "big.csv": it is 33.0 MB, more than the 32 MB an input list may be. Your plot is unchanged.');
  assert.deepEqual(got.rows, [400, 999601]);
  assert.equal(page.errors.length, 0);
});

test('a parts list beyond the seating\'s limit says how many are seated and how many not; a count that is no whole number seats none', async () => {
  const page = await filePage();
  await paste(page, 'Part,Players\nViolin I,100000000\nViolin II,14999\nFlute,1\nOboe,1e308\nHorn,\u22125\n');
  assert.equal((await page.textContent('.table-seat')).trim(),
    'Seat the players: 81 chairs for 3 parts, in place of the seating (100,015,000 players listed: 81 seated, 100,014,919 not; at most 40 a part and 2,000 in all)');
  await page.check('#tableSeatPlayers');
  const d = await page.evaluate(() => ({ chairs: docImportResult.instruments.length, notes: docImportResult.notes }));
  assert.equal(d.chairs, 81);
  assert.ok(d.notes.includes('Oboe (line 5): players "1e308" is not a whole number: no chairs.'), d.notes.join('\n'));
  assert.ok(d.notes.includes('Horn (line 6): players "\u22125" is not a whole number: no chairs.'), d.notes.join('\n'));
  // Desks seat two players each.
  const desks = await page.evaluate(() => _tableToList([['Part', 'Players'], ['Violine I', '8 Pulte'], ['Violoncelli', '5 pupitres'], ['Flöte', '2']]).parts);
  assert.deepEqual(desks, [{ label: 'Violine I', players: 16 }, { label: 'Violoncelli', players: 10 }, { label: 'Flöte', players: 2 }]);
});

test('single-byte encodings are told apart by how their words read, said, and changed in the review with the list read again', async () => {
  const page = await filePage();
  // Each list written afresh in its encoding (by Node's own tables for those it has; the others by
  // the bytes of the letters they hold).
  const latin2 = { 'ł': 0xB3, 'Ł': 0xA3, 'ó': 0xF3, 'ź': 0xBC, 'ż': 0xBF, 'ę': 0xEA, 'ř': 0xF8, 'ě': 0xEC, 'č': 0xE8, 'í': 0xED, 'ý': 0xFD, 'á': 0xE1, 'š': 0xB9, 'Č': 0xC8, 'ú': 0xFA };
  const cp1250 = Object.assign({}, latin2, { 'ź': 0x9F, 'š': 0x9A });
  const mac = { 'ô': 0x99, 'é': 0x8E, 'û': 0x9E, 'è': 0x8F, 'à': 0x88 };
  const latin9 = { 'œ': 0xBD, 'é': 0xE9, '€': 0xA4 };
  const bytesOf = (text, table) => Array.from(text, c => (c.charCodeAt(0) < 128 ? c.charCodeAt(0) : table[c]));
  const cases = [
    ['Polish, ISO-8859-2', 'Nr;Źródło;Wysokość\n1;Kotły;1,2 m\n2;Harfa - Łódź;1 m\n'.replace('Ź', 'Z').replace('ś', 's').replace('ć', 'c'), latin2, 'ISO-8859-2', 'Kotły'],
    ['Czech, Windows-1250', 'Č.;Nástroj;Výška\n1;Střední stojan;1 m\n2;Kotle, čtyři;1 m\n3;Harfa, šest;1 m\n', cp1250, 'Windows-1250', 'Střední stojan'],
    ['French, Mac Roman', 'Voie;Source;Fantôme\n1;Flûtes;oui\n2;Célesta;non\n3;Harpe à pédales;oui\n', mac, 'Mac Roman', 'Flûtes'],
    ['French, ISO-8859-15', 'Voie;Source\n1;Chœur;\n2;Cœur des sopranos, 5 €;\n', latin9, 'ISO-8859-15', 'Chœur'],
    ['German, Windows-1252', 'Kanal;Quelle\n1;Kontrabässe\n2;Großes Stativ – hinten\n', { 'ä': 0xE4, 'ß': 0xDF, '–': 0x96 }, 'Windows-1252', 'Kontrabässe'],
  ];
  const got = await page.evaluate(cs => cs.map(([, , , bytes]) => (r => [r.encoding, r.text])(_tableTextOf(Uint8Array.from(bytes)))),
    cases.map(([what, text, table]) => [what, text, table, bytesOf(text, table)]));
  got.forEach(([encoding, text], i) => {
    const [what, written, , want] = cases[i];
    assert.deepEqual([encoding, text], [want, written], what);
  });

  // The review says the reading and reads the file again by the encoding chosen.
  const czech = bytesOf(cases[1][1], cp1250);
  const names = () => page.evaluate(() => docImportResult.mics.map(m => m.name));
  await page.evaluate(async b => {
    openPhotoModal('docs');
    await importTableFile({ target: { files: [new File([Uint8Array.from(b)], 'cesky.csv')] } });
  }, czech);
  assert.equal(await page.inputValue('#tableEncodingSelect'), 'Windows-1250');
  assert.ok((await page.evaluate(() => docImportResult.notes)).includes('Read as Windows-1250 (Central European), the encoding of a CSV from Excel on Windows in Central Europe.'));
  assert.deepEqual(await names(), ['Střední stojan', 'Kotle, čtyři', 'Harfa, šest']);
  await page.selectOption('#tableEncodingSelect', 'Windows-1252');
  assert.deepEqual(await names(), ['Støední stojan', 'Kotle, èty\u0159i'.replace('\u0159', 'ø'), 'Harfa, šest']);
  assert.ok((await page.evaluate(() => docImportResult.notes)).includes('Read as Windows-1252 (Western European), the encoding of a CSV from Excel on Windows, as chosen.'));
  assert.equal(page.errors.length, 0);
});

test('headers in Swedish, Danish, Norwegian, Finnish, Polish, Czech and Hungarian name their columns, their bare lengths asked as metres', async () => {
  const page = await filePage();
  const all = { ch: 0, source: 1, mic: 2, stand: 3, height: 4, phantom: 5, comments: 6 };
  const cases = [
    [['Kanal', 'Källa', 'Mikrofon', 'Stativ', 'Höjd (m)', 'Fantommatning', 'Anmärkning'], all],
    [['Kanal', 'Kilde', 'Mikrofon', 'Stativ', 'Højde', 'Fantomfødning', 'Bemærkning'], all],
    [['Kanal', 'Kilde', 'Mikrofon', 'Stativ', 'Høyde', 'Fantom', 'Merknad'], all],
    [['Kanava', 'Lähde', 'Mikrofoni', 'Jalusta', 'Korkeus', 'Phantom', 'Huomautus'], all],
    [['Nr', 'Źródło', 'Mikrofon', 'Statyw', 'Wysokość', 'Zasilanie', 'Uwagi'], all],
    [['Č.', 'Nástroj', 'Mikrofon', 'Stojan', 'Výška', 'Fantom', 'Poznámka'], all],
    [['Csatorna', 'Hangszer', 'Mikrofon', 'Állvány', 'Magasság', 'Fantomtáp', 'Megjegyzés'], all],
  ];
  const got = await page.evaluate(cs => cs.map(([cells]) => _tableColumns(cells)), cases);
  got.forEach((g, i) => assert.deepEqual(g, cases[i][1], cases[i][0].join(' | ')));
  // The Czech list: its header found, no column by its place; its bare heights asked as metres.
  const d = await draftOf(page, 'Č.;Nástroj;Výška;Fantom\n1;Harfa;1,2;ano\n2;Tympány;1,5;ne\n');
  assert.deepEqual([d.mics.map(m => [m[0], m[1], m[2], m[3]]), d.asks, d.notes.filter(n => /48 V/.test(n))], [[[1, 'Harfa', ft(1.2), 'height'], [2, 'Tympány', ft(1.5), 'height']], ['unit'], []]);
  const phantom = await page.evaluate(() => ['ja', 'nej', 'nei', 'kyllä', 'ei', 'tak', 'nie', 'ano', 'ne', 'igen', 'nem'].map(_tableYes));
  assert.deepEqual(phantom, [true, false, false, true, false, true, false, true, false, true, false]);
});

test('the review\'s preview keeps empty cells in their place, lists each row\'s notes, and counts three claims of a channel as three', async () => {
  const page = await filePage();
  await paste(page, 'Ch,Source,,Mic,Colour\n5,Vla,,KM 184,red\n5,Vc,,KM 184,\n5,Db,,MK 4,blue\n');
  const got = await page.evaluate(() => ({
    header: document.getElementById('tableHeaderSelect').selectedOptions[0].textContent,
    notes: [...document.querySelectorAll('#aiResults-docs .ai-mic-row .doc-row-notes')].map(n => n.textContent),
    claim: docImportResult.notes[0],
  }));
  assert.deepEqual(got, {
    header: 'Line 1: Ch · Source · – · Mic · Colour',
    notes: ['Colour: red', 'Colour: blue'],
    claim: 'Channel 5 is claimed by 3 rows: Vla (line 2), Vc (line 3), Db (line 4). All 3 are kept on channel 5; give all but one another channel before the session.',
  });
});

test('a CSV the desktop program is given (its command line, the file manager) opens in the same review as in the web edition', async () => {
  const page = await filePage();
  const csv = 'Kanal;Quelle;Höhe (m)\n1;Harfe;1,2\n2;Pauken;1,5\n';
  const got = await page.evaluate(async text => {
    const bytes = Uint8Array.from(Array.from(text, c => c.charCodeAt(0)));
    await _openNativeAnswer(Promise.resolve({ name: 'liste.csv', text, bytes }));
    return {
      title: document.getElementById('aiStatusText-docs').textContent,
      mics: docImportResult.mics.map(m => m.name),
      encoding: document.getElementById('tableEncodingSelect').value,
    };
  }, csv);
  assert.deepEqual(got.mics, ['Harfe', 'Pauken']);
  assert.equal(got.title, '2 channels from liste.csv');
  assert.equal(got.encoding, 'Windows-1252');
  assert.equal(page.errors.length, 0);
});

test('section names in the table\'s languages are the parts of the seating: spots placed on them, players seated in their sections', async () => {
  const page = await filePage();
  const cases = [
    ['Viole', 'Vla'], ['Violoncelli', 'Vc'], ['Arpa', 'Harp'], ['Violines I', 'Vln I'], ['Eerste violen', 'Vln I'], ['Violine 2', 'Vln II'],
    ['Pauken', 'Timp'], ['Kontrabässe', 'Db'], ['Altówki', 'Vla'], ['Tympány', 'Timp'], ['Hárfa', 'Harp'], ['Violin I', 'Vln I'], ['Harp', 'Harp'],
  ];
  const got = await page.evaluate(cs => cs.map(([n]) => _sectionPartOf(n.toLowerCase())), cases);
  assert.deepEqual(got, cases.map(c => c[1]));
  const sections = await page.evaluate(() => _partsChairs([{ label: 'Arpa', players: 1 }, { label: 'Pauken', players: 1 }, { label: 'Viole', players: 2 }], { w: 60, d: 40 })
    .map(c => [c.label, c.section]));
  assert.deepEqual(sections, [['Arpa', 'harp'], ['Pauken', 'percussion'], ['Viole', 'strings'], ['Viole', 'strings']]);
});
