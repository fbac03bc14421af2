// Spreadsheet tables: the scanner's quoting, delimiter and line-end rules, the column recognition,
// and drafts from files as spreadsheet programs write them.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, putSession } = require('./harness');

const { openPage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);
const fixture = name => fs.readFileSync(path.join(__dirname, '../fixtures/docs', name), 'utf8');

test('open the page', async () => { page = await openPage({ seed: 7 }); });

test('the scanner splits cells and rows as spreadsheets quote them', async () => {
  const cases = [
    // text, rows
    ['a,b\nc,d', [['a', 'b'], ['c', 'd']]],
    ['\ufeffa,b\r\nc,d\re,f\r\n', [['a', 'b'], ['c', 'd'], ['e', 'f']]],          // BOM; CRLF and lone CR
    ['"x, y",z', [['x, y', 'z']]],                                                  // quoted delimiter
    ['"two\nlines",z\nnext,row', [['two\nlines', 'z'], ['next', 'row']]],          // quoted line break
    ['"say ""hi""",z', [['say "hi"', 'z']]],                                        // doubled quotes
    ['a, "b",c', [['a', '"b"', 'c']]],                                              // quote after a space is text
    ['ab"c",d', [['ab"c"', 'd']]],                                                  // quote inside a cell is text
    ['"ab"cd,e', [['abcd', 'e']]],                                                  // text after a closing quote
    ['"open, to the end\nstill', [['open, to the end\nstill']]],                    // unterminated quote
    ['a;b;c\n1,5;2,5;3', [['a', 'b', 'c'], ['1,5', '2,5', '3']]],                  // more ";" than ","
    ['a;b,c', [['a;b', 'c']]],                                                      // a tie goes to ","
    ['a\t"b\tc"\td', [['a', '"b', 'c"', 'd']]],                                     // quotes are plain in TSV
    ['a,b\n,,\n  ,\nc,d', [['a', 'b'], ['c', 'd']]],                               // blank rows dropped
    ["'=SUM(A1),'@x,'+1,'-2,'plain", [['=SUM(A1)', '@x', '+1', '-2', "'plain"]]],         // formula guard
    ['  padded  ,"  kept inside  "', [['padded', 'kept inside']]],
    ['', []],
  ];
  const got = await ev(cs => cs.map(([t]) => _parseTable(t)), cases);
  got.forEach((g, i) => assert.deepEqual(g, cases[i][1], JSON.stringify(cases[i][0])));
  // With a row limit, the rows past it are counted by the same quoting rules, not built.
  assert.deepEqual(await ev(() => [
    (r => [r, r.dropped])(_parseTable('a\nb\n"c\nd",e\n,,\n"",""\n  \nf', 2)),
    (r => [r, r.dropped])(_parseTable('a\tb\nc\t\n\t\t\nd\t"e', 1)),
    (r => [r.length, r.dropped])(_parseTable('a\nb', 2)),
  ]), [[[['a'], ['b']], 2], [[['a', 'b']], 2], [2, undefined]]);
  // The delimiter is chosen from the first 20 lines only.
  const late = Array(20).fill('a,b').join('\n') + '\nx;y;z;w;v';
  assert.deepEqual(await ev(t => _parseTable(t).pop(), late), ['x;y;z;w;v']);
});

test('a cell past 2,000 characters is kept cut as it is read, with its whole length and line', async () => {
  const A = n => 'A'.repeat(n);
  const cases = [
    // text, the kept cells' lengths, the rows' lines, the cut cells { line, chars }
    // Trimmed and its formula guard taken off before it is measured.
    ['x,   \'=' + A(2500) + '   \ny', [[1, 2000], [1]], [1, 2], [{ line: 1, chars: 2501 }]],
    ['x,' + A(2000) + '\n' + A(2001), [[1, 2000], [2000]], [1, 2], [{ line: 2, chars: 2001 }]],
    // Quoted over three lines (its last line feed trimmed), with a doubled quote: the next row's line counts them.
    ['h\n"' + A(3000) + '\n""' + A(10) + '\n",z\nq', [[1], [2000, 1], [1]], [1, 2, 5], [{ line: 2, chars: 3012 }]],
    ['a\t' + A(5000) + '\t"b\n', [[1, 2000, 2]], [1], [{ line: 1, chars: 5000 }]],
    // Blank however long: an empty cell, and a row of nothing but it is no row.
    [' '.repeat(5000) + ',\u00a0\u3000\nz', [[1]], [2], []],
    [Array(7).fill(A(2001)).join('\n'), Array(7).fill([2000]), [1, 2, 3, 4, 5, 6, 7], [1, 2, 3, 4, 5].map(line => ({ line, chars: 2001 }))],
  ];
  const got = await ev(cs => cs.map(t => (r => [r.map(row => row.map(c => c.length)), r.lines, r.cut.lines, r.cut.count])(_parseTable(t))), cases.map(c => c[0]));
  got.forEach((g, i) => assert.deepEqual(g, [cases[i][1], cases[i][2], cases[i][3], i === 5 ? 7 : cases[i][3].length], 'case ' + i));
  // What is kept is the cell's start, the quote's own character in it.
  assert.deepEqual(await ev(() => _parseTable('"ab""' + 'c'.repeat(3000) + '"')[0][0].slice(0, 6)), 'ab"ccc');
});

test('header cells name the columns, each key taken by its leftmost cell', async () => {
  const cases = [
    [['Ch', 'Source', 'Mic', 'Stand', 'Preamp', 'Gain', 'Height', 'Notes'],
      { ch: 0, source: 1, mic: 2, stand: 3, preamp: 4, gain: 5, height: 6, comments: 7 }],
    [['Channel Name', 'Position', 'Source'], { ch: 0, source: 1 }],
    [['Mic Pre', 'Mic Pre', 'Input'], { preamp: 0, mic: 1, ch: 2 }],
    [['#', 'Instrument', 'Microphone', 'Trim', 'Depth Onstage (ft)', 'From Left Edge (ft; audience view)'],
      { ch: 0, source: 1, mic: 2, gain: 3, depth: 4, fromLeft: 5 }],
    [['', 'z', 'Ht', 'Elevation'], { depth: 1, height: 2 }],
  ];
  assert.deepEqual(await ev(cs => cs.map(([c]) => _tableColumns(c)), cases), cases.map(c => c[1]));
});

test('rows are read under their header, or by fixed columns without one', async () => {
  const read = rows => ev(r => _tableToList(r), rows);
  // Title rows above the header are skipped.
  let r = await read([['Title'], ['by me'], ['Ch', 'Source', 'Mic'], ['Ch 5', 'Vc', 'KM 184'], ['5a', 'Db', ''], ['In 7', '', 'MK 4'], ['9', '', '']]);
  assert.deepEqual(r.list.channels.map(c => [c.ch, c.source, c.mic]), [[5, 'Vc', 'KM 184'], [null, 'Db', ''], [7, 'MK 4', 'MK 4']]);
  assert.equal(r.list.header.format, 'spreadsheet');
  // A header is looked for in the first 30 rows; one below them is not found, and the table is
  // read by fixed columns.
  const notes = n => Array.from({ length: n }, (_, i) => ['note ' + i]).concat([['Ch', 'Source', 'Mic'], ['1', 'Vla', 'MK 4']]);
  r = await read(notes(8));
  assert.deepEqual([r.header, r.list.channels.map(c => [c.ch, c.source, c.mic])], [8, [[1, 'Vla', 'MK 4']]]);
  r = await read(notes(30));
  assert.ok(!r.list.channels.some(c => c.source === 'Vla' && c.mic === 'MK 4'));
  // "Ch", "Stand", "Preamp" alone make no header; numbered rows use the channel-first columns.
  r = await read([['Ch', 'Stand', 'Preamp'], ['1', 'Harp', 'KM 184'], ['2', 'Timp', 'MK 4']]);
  assert.deepEqual(r.list.channels.map(c => [c.ch, c.source, c.mic]), [[1, 'Harp', 'KM 184'], [2, 'Timp', 'MK 4']]);
  // A first row holding a plain number is data.
  r = await read([['Chairs', '2.5', 'x'], ['1', 'Harp', 'KM 184'], ['2', 'Timp', 'MK 4']]);
  assert.equal(r.list.channels.length, 3);
  // Unnumbered rows: source first; a lone row needs two cells.
  r = await read([['Harp', 'KM 184', 'short boom']]);
  assert.deepEqual(r.list.channels.map(c => [c.ch, c.source, c.mic, c.stand]), [[null, 'Harp', 'KM 184', 'short boom']]);
  assert.equal((await read([['Harp']])).list.channels.length, 0);
  // A row with only a channel and a preamp is skipped.
  r = await read([['Ch', 'Source', 'Mic', 'Preamp'], ['1', '', '', 'A1'], ['2', 'Vla', '', 'A2']]);
  assert.deepEqual(r.list.channels.map(c => c.ch), [2]);
});

test('sheet positions need a depth and an edge distance', async () => {
  const r = await ev(() => _tableToList([
    ['Source', 'From Left Edge', 'From Right Edge', 'Depth'],
    ['A', '30', '', '8'], ['B', '', '30.5', '-2.5 (audience)'], ['C', '30', '36', ''], ['D', '', '', '5'],
    ['E', '10', '', '3 (audience)'], ['F', '12.5 ft', '', '4,5'],
  ]).positions);
  assert.deepEqual(r, [
    { fromLeft: 30, fromRight: null, z: 8 }, { fromLeft: null, fromRight: 30.5, z: -2.5 }, null, null,
    { fromLeft: 10, fromRight: null, z: -3 }, { fromLeft: 12.5, fromRight: null, z: 4.5 },
  ]);
});

test('a height column headed in feet reads bare numbers as feet', async () => {
  const heights = await ev(() => [
    _tableDraft('Source,Height (ft)\nA,35\nB,7.5\nC,7\'4', 'x.csv').mics.map(m => m.height),
    _tableDraft('Source,Height\nA,35\nB,7.5', 'x.csv').mics.map(m => m.height),
  ]);
  assert.deepEqual(heights, [[35, 7.5, 7.33], [2.92, 7.5]]);
});

test('only the first 400 rows are read, and the draft says how many were left', async () => {
  const text = 'Ch,Source,Mic\n' + Array.from({ length: 450 }, (_, i) => `${i + 1},Spot ${i + 1},MK 4`).join('\n');
  const d = await ev(t => { const d = _tableDraft(t, 'big.csv'); return { n: d.mics.length, last: d.notes[d.notes.length - 1] }; }, text);
  assert.equal(d.n, 399);
  assert.equal(d.last, '51 rows after the first 400 not read.');
});

test('a spreadsheet file with a byte-order mark, CRLF and quoted cells', async () => {
  const d = await ev(t => _tableDraft(t, 'concert.csv'), fixture('excel-bom-crlf.csv'));
  assert.deepEqual(d.mics.map(m => [m.ch, m.name, m.model, m.stand, m.preamp, m.gain, m.height]), [
    [1, 'Main L', 'Sennheiser MKH 8020', 'Tall Stand', 'Pre-1', 36, 7.33],
    [2, 'Main C', 'Sennheiser MKH 8020', 'Tall Stand', 'Pre-2', 36, 7.33],
    [3, 'Main R', 'Sennheiser MKH 8020', 'Tall Stand', 'Pre-3', 40, 7.33],
    [5, 'Harp', 'Neumann KM 184', 'Short Boom', 'Pre-5', 45, 5],
    [6, 'Vln I', 'Schoeps MK 4', 'Regular Boom', 'Pre-6', 42, 8.5],
  ]);
  assert.deepEqual(d.mics.map(m => m.notes), ['tree L', "1' forward, on the bar", 'two lines:\nsee "rig" sheet · Gain 40/45', '=SUM(A1)', '-12 dB pad']);
  assert.deepEqual(d.mics.map(m => m._src), ['seating', 'seating', 'seating', 'seating', 'seating']);
  assert.equal(d.venue, 'hall');
  assert.deepEqual(d.notes, ['1 spare channel skipped']);
});

test('a semicolon sheet with decimal commas keeps every row on its own position', async () => {
  const d = await ev(t => _tableDraft(t, 'hall.csv'), fixture('semicolon-decimal-comma.csv'));
  assert.deepEqual(d.mics.map(m => [m.ch, m.name, m.gain, m.height, m.x, m.z, m._src]), [
    [1, 'Main L', 34.5, 11.5, -3.5, 8.5, 'plot'],
    [2, 'Main R', 34.5, 11.5, 3.5, 8.5, 'plot'],
    [3, 'Hall L', 40, 12, -20, -20, 'plot'],
    [4, 'Hall L', 40, 12, -19, -21, 'plot'],
  ]);
  assert.equal(d.notes[0], "4 positions taken from the sheet's edge and depth columns.");
  assert.deepEqual(d.unplaced, []);
});

test('pasted rows from a spreadsheet program', async () => {
  const d = await ev(t => _tableDraft(t, 'the pasted rows'), fixture('sheets-paste.tsv'));
  assert.deepEqual(d.mics.map(m => [m.ch, m.name, m.model, m.stand, m.height, m.notes]), [
    [1, 'Decca L', 'Neumann M 50', 'Suspended', 12, '"tree"'],
    [2, 'Decca C', 'M 50', 'Suspended', 12, ''],
    [3, 'Out L', 'DPA 4006', "Manfrotto 12'", 10.5, ''],
    [4, 'Celesta', 'Neumann KM 184', 'Short Boom', 4, 'score desk, "soft"'],
  ]);
});

test('positions from the sheet are kept on the stage; unplaced names are listed', async () => {
  const text = 'Source,From Left Edge,Depth\nFar away,-40,80\nMystery,,\nOther,,\nHarp,,';
  const d = await ev(t => _tableDraft(t, 'x.csv'), text);
  assert.deepEqual(d.mics.map(m => [m.name, m.x, m.z, m._src]), [
    ['Far away', -33, 46, 'plot'], ['Mystery', 0, -3, 'unplaced'], ['Other', 3, -3, 'unplaced'], ['Harp', -25, 20.3, 'seating'],
  ]);
  assert.deepEqual(d.notes, ["1 position taken from the sheet's edge and depth columns.",
    '2 couldn’t be placed from their names — put in a row at the front to drag into place: Mystery, Other']);
});

test('tables without channel rows give the messages for a file, for pasted rows and for spares', async () => {
  const got = await ev(() => [
    _tableDraft('just words', 'list.csv').error,
    _tableDraft('just words', 'the pasted rows').error,
    _tableDraft('Ch,Source,Mic\n1,Spare,\n2,spare,KM 184', 'list.csv').error,
  ]);
  assert.deepEqual(got, [
    'No channel rows found in list.csv. Export the sheet as CSV with a header row (Ch, Source, Mic…) and load it again.',
    'No channel rows found. Copy the rows including the header (Ch, Source, Mic…) and paste again.',
    'No channel rows found in that table.',
  ]);
});

test('table files are known by their ending or type', async () => {
  const cases = [
    [{ name: 'list.CSV', type: '' }, true], [{ name: 'list.tab', type: '' }, true], [{ name: 'x.tsv', type: '' }, true],
    [{ name: 'x', type: 'text/tab-separated-values' }, true], [{ name: 'x', type: 'text/csv; charset=utf-8' }, true],
    [{ name: 'list.txt', type: 'text/plain' }, false], [null, false],
  ];
  assert.deepEqual(await ev(cs => cs.map(([f]) => isTableFile(f)), cases), cases.map(c => c[1]));
});

test('the channel-list export reads back into an equal session', async () => {
  const session = [
    { ch: 1, name: 'Main L', model: 'Schoeps MK 2H', preamp: 'Neve 1', gain: 36, stand: 'Suspended / Flown', height: 11.5, x: -3.5, z: 9, notes: 'tree, left' },
    { ch: 2, name: '=SUM(A1)', model: 'Neumann KM 184', preamp: '+pad', gain: -6, stand: 'Short Boom', height: 5, x: 0.3, z: -12.3, notes: '@home "quoted"' },
    { ch: 3, name: 'Hall L', model: 'DPA 4006', preamp: '', gain: '', stand: "Manfrotto 12'", height: 35, x: -20, z: -20, notes: '-3 dB\nsecond line' },
    { ch: '', name: 'Spare spot', model: '', preamp: '', gain: '', stand: '', height: 7, x: 33, z: 46, notes: '' },
  ];
  const text = fixture('export-readback.csv');
  await putSession(page, { mics: session.map((m, i) => Object.assign({ id: 'e' + i }, m)) }, { keep: true });
  const got = await ev(text => {
    // The exporter writes exactly the file this test reads, where this build has it.
    const exported = typeof _channelCsv === 'function' ? _channelCsv(mics, null) : null;
    docImportResult = _tableDraft(text, 'Hall_input_list.csv');
    importDocumentResults();
    const fields = ['ch', 'name', 'model', 'preamp', 'gain', 'stand', 'height', 'x', 'z', 'notes'];
    return { exported, back: mics.map(m => Object.fromEntries(fields.map(f => [f, m[f]]))), notes: docImportResult.notes };
  }, text);
  if (got.exported !== null) assert.equal(got.exported, text);
  // A microphone without a channel comes back numbered by its row.
  assert.deepEqual(got.back, session.map(m => Object.assign({}, m, { ch: m.ch === '' ? 4 : m.ch })));
  assert.deepEqual(got.notes, ["4 positions taken from the sheet's edge and depth columns."]);
});

test('headers in six languages name their columns, and the unit a header names is the unit of its lengths', async () => {
  const cases = [
    // header cells, columns, the height's unit
    [['Kanal', 'Quelle', 'Mikrofon', 'Stativ', 'Höhe in m', 'Vorverstärker', 'Verstärkung', 'Phantom', 'Stagebox', 'Bemerkung'],
      { ch: 0, source: 1, mic: 2, stand: 3, height: 4, preamp: 5, gain: 6, phantom: 7, input: 8, comments: 9 }, 'm'],
    [['Voie', 'Source', 'Micro', 'Pied', 'Hauteur (cm)', 'Préampli', 'Gain', 'Fantôme', 'Boîtier', 'Remarques'],
      { ch: 0, source: 1, mic: 2, stand: 3, height: 4, preamp: 5, gain: 6, phantom: 7, input: 8, comments: 9 }, 'cm'],
    [['Canale', 'Strumento', 'Microfono', 'Asta', 'Altezza [m]', 'Preamplificatore', 'Guadagno', 'Alimentazione phantom', 'Stage box', 'Note'],
      { ch: 0, source: 1, mic: 2, stand: 3, height: 4, preamp: 5, gain: 6, phantom: 7, input: 8, comments: 9 }, 'm'],
    [['Canal', 'Fuente', 'Micrófono', 'Pie', 'Altura (ft)', 'Previo', 'Ganancia', 'Fantasma', 'Caja', 'Observaciones'],
      { ch: 0, source: 1, mic: 2, stand: 3, height: 4, preamp: 5, gain: 6, phantom: 7, input: 8, comments: 9 }, 'ft'],
    [['Kanaal', 'Bron', 'Microfoon', 'Statief', 'Hoogte (in)', 'Voorversterker', 'Versterking', 'Fantoomvoeding', 'Stagebox', 'Opmerkingen'],
      { ch: 0, source: 1, mic: 2, stand: 3, height: 4, preamp: 5, gain: 6, phantom: 7, input: 8, comments: 9 }, 'in'],
    [['Ch', 'Stage Box Input', 'Source', 'Mic Model', 'Pattern', 'Preamp', 'Gain (dB)', '+48 V', 'Pad (dB)', 'High-pass (Hz)', 'Stand Type', 'Height (m)'],
      { ch: 0, input: 1, source: 2, mic: 3, pattern: 4, preamp: 5, gain: 6, phantom: 7, pad: 8, hpf: 9, stand: 10, height: 11 }, 'm'],
    // Two channel columns; a librarian's parts.
    [['Kanal L', 'Kanal R', 'Quelle'], { ch: 0, ch2: 1, source: 2 }, ''],
    [['No. of players', 'Part', 'Mic?', 'Height'], { players: 0, source: 1, wanted: 2, height: 3 }, ''],
  ];
  const got = await ev(cs => cs.map(([cells]) => [_tableColumns(cells), _headerUnit(cells[_tableColumns(cells).height] || '')]), cases);
  got.forEach((g, i) => assert.deepEqual(g, [cases[i][1], cases[i][2]], cases[i][0].join(' | ')));
  // The header is the row whose cells name the columns, wherever it stands: not a title merged
  // across the columns, nor a row naming fewer of them.
  const rows = [['Input & Mic List — Mahler 5', 'Input & Mic List — Mahler 5', 'Input & Mic List — Mahler 5'], ['Mic list, May 2026'],
    ['Ch', 'Source', 'Mic'], ['No.', 'Instrument', 'Microphone', 'Stand', 'Height'], ['1', 'Vln I', 'KM 184', 'Tall', '8']];
  assert.deepEqual(await ev(r => [_findHeaderRow(r), _findHeaderRow(r.slice(0, 1))], rows), [3, -1]);
});

test('channels as written: ranges, pairs, "L/R" from its base, and what names none', async () => {
  // Rows: a pair named as one ("Tree L/R") is named by its channels; of two channel columns, a row
  // with its first empty takes its second; a range of more than two numbers its microphones.
  const rows = await ev(() => _tableToList([['Ch L', 'Ch R', 'Source'], ['1', '2', 'Tree L/R'], ['', '3', 'Solo'], ['4-6', '', 'Choir']])
    .list.channels.map(c => [c.ch, c.source]));
  assert.deepEqual(rows, [[1, 'Tree L'], [2, 'Tree R'], [3, 'Solo'], [4, 'Choir 1'], [5, 'Choir 2'], [6, 'Choir 3']]);
  // A channel cell that names none is numbered by its place, and said.
  const d = await ev(() => _tableDraft('Ch,Source\n1,Vc\n5a,Db\n', 'x.csv'));
  assert.deepEqual([d.mics.map(m => m.ch), d.notes], [[1, 2], ['Channel "5a" of Db (line 3) names no channel: numbered 2 by its place in the list.']]);
  const cases = [
    // cell, base, channels (null: none), L/R
    ['7', 1, [7], false], ['007', 1, [7], false], ['Ch 8', 1, [8], false], ['Kanal 3', 1, [3], false], ['#12', 1, [12], false],
    ['1-2', 1, [1, 2], false], ['1–2', 1, [1, 2], false], ['20 - 23', 1, [20, 21, 22, 23], false], ['1/2', 1, [1, 2], false],
    ['7 & 8', 1, [7, 8], false], ['7 und 8', 1, [7, 8], false], ['7 e 8', 1, [7, 8], false], ['3+4', 1, [3, 4], false],
    ['L/R', 9, [9, 10], true], ['5 L/R', 9, [5, 6], true], ['Ch 5 L/R', 1, [5, 6], true], ['G/D', 4, [4, 5], true],
    ['2-1', 1, null], ['1-100', 1, null], ['5/5', 1, null], ['5a', 1, null], ['spare', 1, null], ['', 1, null],
  ];
  const got = await ev(cs => cs.map(([t, base]) => _tableChannels(t, base)), cases);
  got.forEach((g, i) => {
    const [t, , chans, side] = cases[i];
    assert.deepEqual(g && [g.chans, g.side], chans && [chans, side], JSON.stringify(t));
  });
});

test('a table file\'s encoding is told by its bytes, and what cannot be decoded is said with its line', async () => {
  const text = 'Kanal;Quelle\n1;Kontrabässe\n2;Großes Stativ\n';
  const utf16 = (s, be) => { const b = Buffer.from(s, 'utf16le'); if (be) b.swap16(); return b; };
  const cases = [
    // what, bytes, text (null: as written), encoding, said
    ['UTF-8', Buffer.from(text), null, 'UTF-8', []],
    ['UTF-8 with its mark', Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), Buffer.from(text)]), null, 'UTF-8', []],
    ['UTF-16LE with its mark', Buffer.concat([Buffer.from([0xFF, 0xFE]), utf16(text)]), null, 'UTF-16LE', ['Read as UTF-16 (by its byte-order mark).']],
    ['UTF-16BE with its mark', Buffer.concat([Buffer.from([0xFE, 0xFF]), utf16(text, true)]), null, 'UTF-16BE', ['Read as UTF-16 (by its byte-order mark).']],
    ['UTF-16LE without a mark', utf16(text), null, 'UTF-16LE', ['Read as UTF-16 (little-endian, without a byte-order mark).']],
    ['UTF-16BE cut in a character', Buffer.concat([Buffer.from([0xFE, 0xFF]), utf16(text, true), Buffer.from([0])]), text + '\uFFFD', 'UTF-16BE',
      ['Read as UTF-16 (by its byte-order mark).', 'The file ends in half a character, left out.']],
    ['UTF-16LE with a lone surrogate on line 2', Buffer.concat([Buffer.from([0xFF, 0xFE]), utf16('a\nb'), Buffer.from([0x00, 0xD8]), utf16('c\n')]), 'a\nb\uFFFDc\n', 'UTF-16LE',
      ['Read as UTF-16 (by its byte-order mark).', 'Line 2 holds a character that UTF-16 cannot hold: read as "\uFFFD".']],
    ['Windows-1252', Buffer.from(text + '3;Stütze – 2 €\n', 'latin1').map(b => (b === 0x13 ? 0x96 : b === 0xAC ? 0x80 : b)), null, 'Windows-1252',
      ['Read as Windows-1252 (Western European), the encoding of a CSV from Excel on Windows.']],
    ['Windows-1252 with a byte it lacks on line 3', Buffer.concat([Buffer.from('a\nb\nc', 'latin1'), Buffer.from([0x81]), Buffer.from('ü', 'latin1')]), 'a\nb\ncü', 'Windows-1252',
      ['Read as Windows-1252 (Western European), the encoding of a CSV from Excel on Windows.', 'Line 3 holds a byte (0x81) that Windows-1252 has no character for: left out.']],
  ];
  const got = await ev(cs => cs.map(([, b]) => _tableTextOf(Uint8Array.from(b))), cases.map(([w, b]) => [w, Array.from(b)]));
  got.forEach((g, i) => {
    const [what, , want, encoding, said] = cases[i];
    const expected = want === null ? (what === 'Windows-1252' ? text + '3;Stütze – 2 €\n' : text) : want;
    assert.deepEqual(g, { text: expected, encoding, said }, what);
  });
});

test('a UTF-8 list that holds "\uFFFD" itself is read as UTF-8; one broken after it is said with its line', async () => {
  const cases = [
    [Buffer.from('Ch,Source\n1,Harfe \uFFFD\n2,Pauken\n'), 'UTF-8', []],
    [Buffer.concat([Buffer.from('Ch,Source\n1,Harfe \uFFFD\n2,'), Buffer.from([0xFF]), Buffer.from('\n')]), 'UTF-8',
      ['Line 3 is not UTF-8 like the lines above it: what could not be decoded reads "\uFFFD".']],
  ];
  const got = await ev(cs => cs.map(b => (r => [r.encoding, r.said])(_tableTextOf(Uint8Array.from(b)))), cases.map(([b]) => Array.from(b)));
  assert.deepEqual(got, cases.map(([, encoding, said]) => [encoding, said]));
});

test('every height is held in its unit or said: one that cannot be read, one past what a stand reaches', async () => {
  const d = await ev(() => _tableDraft('Kanal;Quelle;Höhe\n1;Harfe;hoch\n2;Pauken;25\n3;Celesta;1,20\n4;Tuba;\n', 'x.csv'));
  assert.deepEqual(d.mics.map(m => m.height), [7, 40, 3.94, 7]);
  assert.deepEqual(d.notes.filter(n => /^Height/.test(n)), [
    'Height "hoch" of Harfe (line 2) not read: set to 2.13m by its stand.',
    'Height 25.00m of Pauken (line 3) is past what a stand reaches: held at 12.19m.',
  ]);
});

test('every column is read into its field, kept in the notes or named, with a header or without one', async () => {
  const got = await ev(() => {
    const read = (text, options) => {
      const d = _tableDraft(text, 'x.csv', options);
      return { notes: d.mics.map(m => m.notes), unread: d.table.columns.filter(c => !c.key).map(c => c.head), inputs: d.mics.map(m => m.input || '') };
    };
    const bare = '1,Harp,KM 184,Short,A1,40,5,,SB 3\n2,Timp,MD 441,Short,A2,30,5,,SB 4';
    const headed = 'Ch,Source,Mic,Farbe,Probe\n1,Harp,KM 184,rot,\n2,Timp,MD 441,,ja';
    return [read(bare), read(bare, { map: { 8: 'input' } }), read(headed), read(headed, { map: { 3: 'input', 4: '' } })];
  });
  assert.deepEqual(got, [
    { notes: ['column 9: SB 3', 'column 9: SB 4'], unread: ['column 9'], inputs: ['', ''] },
    { notes: ['', ''], unread: [], inputs: ['SB 3', 'SB 4'] },
    { notes: ['Farbe: rot', 'Probe: ja'], unread: ['Farbe', 'Probe'], inputs: ['', ''] },
    { notes: ['', 'Probe: ja'], unread: ['Probe'], inputs: ['rot', ''] },
  ]);
});
