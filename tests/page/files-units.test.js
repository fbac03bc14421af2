// A plan's units and recording format carried through every file and output: a Baroque ensemble
// in a church planned in metres, its format set in the Input List, and every list, print, export
// and recording session read back as its receiver reads it, in metres with a person's rounding
// and no float's tail; then the same plan in feet. The files that keep the plan reopen in its
// units and format.
'use strict';
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const XLSX = require('@e965/xlsx');
const { setup, openHeld, captureDownloads, downloads, exportedFile, printDocument, parseCsv, pickTableForReview, addChorus } = require('./harness');
const { readRpp, valuesOf } = require('./rpp-read');

const { openPage } = setup();

const FT = 0.3048;
// The plan, in metres as the engineer measured it: a 14 × 10 m stage, an ORTF pair 3 m up 2 m
// into the nave, a harpsichord spot 1.234 m high at 2.528 m right and 3.288 m up (written to the
// centimetre in height, to 2 cm across the floor), a hall pair 4.5 m up 12 m out. No units: the
// device's (feet) until Settings says metres.
const PLAN = {
  session: 'Baroque at St Mary', venue: 'hall', stage: { w: 14 / FT, d: 10 / FT },
  mics: [
    { id: 'l', ch: 1, name: 'ORTF L', model: 'MK4', stand: 'Regular Boom', height: 3 / FT, x: -0.085 / FT, z: -2 / FT, aim: -55 },
    { id: 'r', ch: 2, name: 'ORTF R', model: 'MK4', stand: 'Regular Boom', height: 3 / FT, x: 0.085 / FT, z: -2 / FT, aim: 55 },
    { id: 'h', ch: 3, name: 'Harpsichord spot', model: 'KM 184', stand: 'Short Boom', height: 1.234 / FT, x: 2.528 / FT, z: 3.288 / FT },
    { id: 'a', ch: 4, name: 'Amb L', model: 'MK2H', stand: 'Tall', height: 4.5 / FT, x: -6 / FT, z: -12 / FT },
  ],
  pairs: [['l', 'r']],
  instruments: [
    { id: 'hc', label: 'Harpsichord', section: 'keyboard', x: 2.5 / FT, z: 4.2 / FT, riser: { h: 0.3 / FT, w: 2.4 / FT, d: 2 / FT, a: 0 } },
    { id: 'v1', label: 'Vln I', section: 'strings', x: -2 / FT, z: 2 / FT },
    { id: 'so', label: 'Soprano', section: 'strings', x: 0, z: 1 / FT },
  ],
};

// A figure with more decimals than a person writes (a float's tail, or 0.1234 m).
const TAIL = /\d\.\d{3,}/;
const tails = texts => texts.filter(t => TAIL.test(t));

// Every output of the plan, as its receiver reads it: [name, reader(page) → what it shows of the
// harpsichord spot and the plan, what it reads in metres, in feet]. Every text a reader returns
// is checked for tails too.
const HARPSI = 'Harpsichord spot';
const row = (table, name) => {
  const at = table[0].indexOf('Source') >= 0 ? table[0].indexOf('Source') : table[0].indexOf('SOURCE');
  return table.find(r => r[at] === name);
};
const cell = (table, name, head) => row(table, name)[table[0].indexOf(head)];
const OUTPUTS = [
  ['the Input List tab', async page => {
    await page.evaluate(() => { switchTab('export'); renderInputTable(); });
    const heads = await page.$$eval('.input-list-head thead th', ths => ths.map(th => th.textContent));
    const rows = await page.$$eval('#inputTableBody tr[data-mic-id]', trs => trs.map(tr => [...tr.cells].map(td => td.textContent)));
    const tip = await page.$eval('#inputTableBody tr[data-mic-id="h"] td.delay-cell', td => td.title);
    return [cell([heads, ...rows], HARPSI, 'Ht'), tip.split(' from the reference')[0], tip.match(/samples at \S+ kHz$/)[0],
      await page.inputValue('#delayRate'), await page.inputValue('#delayBits')];
  }, ['1.23m', '6.12 m', 'samples at 96 kHz', '96000', '32'], ['4\'1"', '20.1′', 'samples at 96 kHz', '96000', '32']],
  ['the Mic List and the read-outs', page => page.evaluate(() => {
    renderMicList();
    const card = [...document.querySelectorAll('.mic-card')].find(c => c.textContent.includes('Harpsichord spot'));
    return [card.textContent.match(/Height: (-?[\d.]+m|-?\d+'\d+")/)[0], idleCoordHTML().replace(/<\/?b>/g, ''), posLabelShort(mics[2].x, mics[2].z)];
  }), ['Height: 1.23m', 'Stage 14.0 m × 10.0 m', '4.48m FROM RIGHT EDGE  ·  3.28m UPSTAGE'],
  ['Height: 4\'1"', 'Stage 46′ × 33′', '14.7\' FROM RIGHT EDGE  ·  10.8\' UPSTAGE']],
  ['the Stage Plot tab', async page => {
    await page.evaluate(() => { switchTab('stageplot'); buildStagePlotPanel(); });
    return page.$$eval('#spList .sp-row:not(.sp-gobo-row)', rs => rs.map(r => r.querySelector('.sp-row-name').textContent + ' | ' +
      r.querySelector('.sp-row-pos').textContent)).then(r => r.filter(t => t.startsWith('Harpsichord')));
  }, ['Harpsichord | 9.50m from L edge · 4.20m UPSTAGE'], ['Harpsichord | 31.2\' from L edge · 13.8\' UPSTAGE']],
  ['the CSV', async page => {
    const csv = parseCsv((await exportedFile(page, 'exportCSV')).text);
    const want = ['Height', 'From Left Edge', 'Depth Onstage'].map(h => csv[0].find(c => c.startsWith(h)));
    return want.concat(want.map(h => cell(csv, HARPSI, h)), cell(csv, 'Amb L', want[2]), csv[0].find(c => c.startsWith('Delay (samples')));
  }, ['Height (m)', 'From Left Edge (m; audience view)', 'Depth Onstage (m; negative: audience side)', '1.23', '9.52', '3.28', '-12.00', 'Delay (samples @ 96k)'],
  ['Height (ft)', 'From Left Edge (ft; audience view)', 'Depth Onstage (ft; negative: audience side)', '4.05', '31.3', '10.8', '-39.4', 'Delay (samples @ 96k)']],
  ['the .xlsx, read by the workbook library', async page => {
    const book = XLSX.read((await exportedFile(page, 'exportInputListXlsx', { bytes: true })).bytes, { type: 'buffer', cellNF: true });
    const sheet = book.Sheets[book.SheetNames[0]];
    const rows = XLSX.utils.sheet_to_json(sheet, { header: 1, defval: '' });
    const at = rows.findIndex(r => r[rows[0].indexOf('Source')] === HARPSI);
    return ['Height', 'From Left Edge', 'Depth Onstage'].flatMap(h => {
      const c = rows[0].findIndex(x => x.startsWith(h));
      const got = sheet[XLSX.utils.encode_cell({ r: at, c })];
      return [rows[0][c], String(got.v), got.z || 'General', got.w];
    });
  }, ['Height (m)', '1.23', '0.00', '1.23', 'From Left Edge (m; audience view)', '9.52', '0.00', '9.52', 'Depth Onstage (m; negative: audience side)', '3.28', '0.00', '3.28'],
  ['Height (ft)', '4.05', 'General', '4.05', 'From Left Edge (ft; audience view)', '31.3', '0.0', '31.3', 'Depth Onstage (ft; negative: audience side)', '10.8', '0.0', '10.8']],
  ['the plain text', async page => {
    const text = (await exportedFile(page, 'exportText')).text;
    const block = text.split('\n\n').find(b => b.includes(HARPSI));
    return [block.match(/Height: [^ |]+/)[0], block.match(/Position: .*?(?= \||$)/m)[0]];
  }, ['Height: 1.23m', 'Position: 2.52m right of centre  ·  3.28m upstage'], ['Height: 4\'1"', 'Position: 8.3\' right of centre  ·  10.8\' upstage']],
  ['the REAPER project, through the recording dialog', async page => {
    await page.evaluate(() => deviceStore.del('quorvel_recording_session'));
    await captureDownloads(page);
    await page.evaluate(() => exportReaperProject());
    const shown = [await page.inputValue('#recordingRate'), await page.inputValue('#recordingBits')];
    await page.click('#recordingGo');
    await page.waitForFunction(() => window.__downloads.length === 1);
    const [file] = await downloads(page);
    const [project] = readRpp(file.text);
    const track = project.chunks.filter(c => c.name === 'TRACK').find(t => valuesOf(t, 'NAME')[0] === HARPSI);
    // The track's notes, where the SWS extension keeps them: by the track's id.
    const notes = project.chunks.find(c => c.name === 'EXTENSIONS').chunks.find(c => c.name === 'S&M_TRACKNOTES' && c.values[0] === valuesOf(track, 'TRACKID')[0]).text;
    return [...shown, valuesOf(project, 'SAMPLERATE')[0], project.chunks.find(c => c.name === 'NOTES').text[2],
      notes[0].split(' | ').find(w => w.startsWith('Height'))];
  }, ['96000', '32', '96000', '96 kHz, 32-bit float. Tracks from the Quorvel input list.', 'Height: 1.23 m'],
  ['96000', '32', '96000', '96 kHz, 32-bit float. Tracks from the Quorvel input list.', 'Height: 4.05 ft']],
  ['the Ardour session, unzipped', async page => {
    const zip = await exportedFile(page, 'exportArdourSession', { bytes: true });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-units-'));
    try {
      fs.writeFileSync(path.join(dir, 'plan.zip'), zip.bytes);
      const xml = execFileSync('python3', ['-c', 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nsys.stdout.write(z.read(z.namelist()[0]).decode())',
        path.join(dir, 'plan.zip')]).toString();
      const route = xml.split('<Route ').find(r => r.includes('name="' + HARPSI + '"'));
      const comment = /<Comment>([^<]*)<\/Comment>/.exec(route)[1];
      return [/sample-rate="(\d+)"/.exec(xml)[1], /name="native-file-data-format" value="(\w+)"/.exec(xml)[1],
        comment.split(/\n| \| /).find(w => w.startsWith('Height'))];
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }, ['96000', 'FormatFloat', 'Height: 1.23 m'], ['96000', 'FormatFloat', 'Height: 4.05 ft']],
  ['the printed input list', async page => {
    const doc = await printDocument(page, 'printInputList');
    return [cell([doc.heads, ...doc.rows], HARPSI, 'HEIGHT'), doc.html.match(/samples at [^)]*\)/)[0]];
  }, ['1.23m', 'samples at 96 kHz)'], ['4′1″', 'samples at 96 kHz)']],
  ['the printed mic plot', async page => {
    const doc = await printDocument(page, 'printMicPlot');
    const sub = doc.html.match(/Grid [^<&]*(&prime;)?/)[0].replace('&prime;', '′').trim();
    const svg = doc.html.slice(doc.html.indexOf('<svg'), doc.html.indexOf('</svg>'));
    const rulers = [...svg.matchAll(/class="pgy"[^>]*>([^<]*)</g)].map(m => m[1]);
    return [sub, rulers.slice(0, 3).join(' '), /DEPTH \((\w+)\)/.exec(svg)[1]];
  }, ['Grid 2 m', '-12m -10m -8m', 'm'], ['Grid 10′', "-40' -30' -20'", 'ft']],
  ['the printed stage plot', async page => {
    const doc = await printDocument(page, 'printStagePlot');
    return [doc.head[1].split(' · ')[1], doc.head[2].split(' · ').pop(), doc.texts.filter(t => /riser$/.test(t)).join(), doc.texts.find(t => t.startsWith('DEPTH'))];
  }, ['Stage 14.00 m wide × 10.00 m deep', 'grid 2 m', '0.30 m riser', 'DEPTH (m) from the stage edge'],
  ['Stage 45.9′ wide × 32.8′ deep', 'grid 10′', '12″ riser', 'DEPTH (ft) from the stage edge']],
];

let page;
before(async () => {
  page = await openHeld(openPage, { viewport: { width: 1600, height: 1000 } });
  await page.evaluate(p => applySessionData(p), PLAN);
  // The format set in the Input List.
  await page.evaluate(() => switchTab('export'));
  await page.selectOption('#delayRate', '96000');
  await page.selectOption('#delayBits', '32');
});

test('a plan in metres, then in feet, through every list, print, export and recording session', async () => {
  assert.equal(await page.evaluate(() => UNITS), 'ft', 'a plan without units takes the device\'s');
  for (const units of ['m', 'ft']) {
    // The units ticked in Settings; a change of the room before Save keeps the tick.
    await page.evaluate(() => openSettings());
    await page.setChecked('#settingsMetric', units === 'm');
    await page.selectOption('#settingsVenue', 'studio');
    await page.selectOption('#settingsVenue', 'hall');
    assert.equal(await page.isChecked('#settingsMetric'), units === 'm');
    await page.click('#settingsModal button:has-text("Save")');
    await page.clock.runFor(1500);
    assert.equal(await page.evaluate(() => UNITS), units);
    for (const [name, read, metres, feet] of OUTPUTS) {
      const got = await read(page);
      assert.deepEqual(got, units === 'm' ? metres : feet, name + ' in ' + units);
      assert.deepEqual(tails(got.map(String)), [], name + ' in ' + units + ': no float\'s tail');
    }
  }
  assert.deepEqual(page.errors, []);
});

// Every way the plan is kept and handed on brings back its units and its format, and a file from
// before plans kept them reads in the units of the device it is opened on.
test('the files that keep the plan reopen in its units and format', async () => {
  await page.evaluate(() => commitEdit(changeUnits('m')));
  await captureDownloads(page);
  const link = await page.evaluate(async () => { await saveSessionHtml(); saveSession(); return packSession(viewPayload()); });
  await page.waitForFunction(() => window.__downloads.length === 2);
  const [html, json] = await downloads(page);
  const older = JSON.parse(json.text);
  delete older.units;
  delete older.format;
  older.delay.rate = 88200;
  const WAYS = [
    // [way, a fresh page (its device's units) that received it, the units and format it reads]
    ['data backup', () => openHeld(openPage).then(async p => { await p.evaluate(t => _openSessionText(t), json.text); return p; }), 'm', [96000, 32]],
    ['page file', () => openPage({ html: html.text, path: '/saved/Baroque.html' }), 'm', [96000, 32]],
    ['view link', async () => {
      const p = await openPage({ hash: '#view=' + link });
      await p.waitForFunction(() => viewOnly && mics.length === 4);
      return p;
    }, 'm', [96000, 32]],
    ['an earlier build\'s backup, on a device in feet', () => openHeld(openPage).then(async p => { await p.evaluate(t => _openSessionText(t), JSON.stringify(older)); return p; }),
      'ft', [88200, 24]],
    ['an earlier build\'s backup, on a device in metres', () => openHeld(openPage, { storage: { quorvel_metric: '1' } })
      .then(async p => { await p.evaluate(t => _openSessionText(t), JSON.stringify(older)); return p; }), 'm', [88200, 24]],
  ];
  for (const [way, open, units, format] of WAYS) {
    const p = await open();
    assert.deepEqual(await p.evaluate(() => [UNITS, useMetric, FORMAT.rate, FORMAT.bits, mics.length]), [units, units === 'm', ...format, 4], way);
    await p.context().close();
  }
});

// The CSV in metres, read back for review: the import reads the units its headings name, and the
// review shows the plan's units.
test('the input list in metres comes back through the table import at its own heights and places', async () => {
  await page.evaluate(() => commitEdit(changeUnits('m')));
  const csv = await exportedFile(page, 'exportCSV');
  await page.evaluate(() => { switchTab('export'); mics = []; renderInputTable(); });
  const got = await pickTableForReview(page, () => page.click('#tab-export button:has-text("Open a spreadsheet or CSV input list")'),
    { name: 'baroque.csv', mimeType: 'text/csv', buffer: Buffer.from(csv.text) });
  assert.deepEqual(got.channels, ['ORTF L', 'ORTF R', HARPSI, 'Amb L']);
  const back = await page.evaluate(() => docImportResult.mics.map(m => [m.name, m.height, m.x, m.z]));
  for (const [name, height, x, z] of back) {
    const m = PLAN.mics.find(p => p.name === name);
    assert.ok(Math.abs(height - m.height) < 0.01 / FT, name + ' height ' + height);
    // The import places a microphone to the tenth of a foot.
    assert.ok(Math.abs(x - m.x) <= 0.05 + 0.005 / FT && Math.abs(z - m.z) <= 0.05 + 0.005 / FT, name + ' at ' + x + ', ' + z);
  }
  const review = await page.$$eval('#photoModal .ai-coord', els => els.map(e => e.textContent));
  assert.ok(review.some(t => t.includes('1.23m')), review.join(' / '));
  assert.deepEqual(tails(review), []);
});

// A plan made in metres from the page's own tables, as a newcomer makes it: a 14 × 10 m stage,
// the Chamber Orchestra seating, every microphone template, a chorus of 24 in a section of its
// own. What the tables give in feet (template heights and places, the chorus's riser step, the
// light stands named by their reach, the halls' volumes) is written as a metric engineer writes
// it: no figure marked in feet or inches anywhere, and the figures taken from those tables on
// round metric steps — heights on the quarter metre, places on the decimetre (the ORTF pair's
// 8.5 cm from the centre is metric already), risers on 20 cm.
const FEET_MARK = /\d\s*(?:['′"″]|ft\b|ft³)/;
const figures = texts => texts.flatMap(t => String(t).match(/-?\d+\.\d+/g) || []).map(Number);
const offStep = (list, step) => list.filter(v => Math.abs(v / step - Math.round(v / step)) > 1e-6);
const ORTF = name => /^ORTF /.test(name);
// The cells of the .xlsx's columns headed `heads`, a list each.
async function xlsxColumns(page, heads) {
  const book = XLSX.read((await exportedFile(page, 'exportInputListXlsx', { bytes: true })).bytes, { type: 'buffer' });
  const rows = XLSX.utils.sheet_to_json(book.Sheets[book.SheetNames[0]], { header: 1, defval: '' });
  return heads.map(h => rows.slice(1).map(r => r[rows[0].indexOf(h)]));
}
// The cells of a printed document's columns headed `heads`, in one list.
async function printedColumns(page, fn, heads) {
  const doc = await printDocument(page, fn);
  return doc.rows.flatMap(r => heads.map(h => r[doc.heads.indexOf(h)]));
}
// [where, read(page) → the texts it shows, the step in metres of its figures (null: any figure)]
const METRIC_PLACES = [
  ['the Mic List cards\' heights', page => page.evaluate(() => {
    switchTab('mics'); renderMicList();
    return [...document.querySelectorAll('.mic-card')].map(c => c.textContent.match(/Height: [^ ]+?m(?=[A-Z]|$| )/)[0]);
  }), 0.25],
  ['the Mic List cards\' stands', page => page.evaluate(() =>
    [...document.querySelectorAll('.mic-card')].map(c => c.textContent.match(/Stand: .*?(?=Height:)/)[0])), null],
  ['the stand choice of the edit form', page => page.$$eval('#f_stand option', os => os.map(o => o.textContent)), null],
  ['the CSV\'s heights', async page => {
    const csv = parseCsv((await exportedFile(page, 'exportCSV')).text);
    const h = csv[0].findIndex(c => c.startsWith('Height'));
    return csv.slice(1).map(r => r[h]).concat(csv[0][h]);
  }, 0.25],
  ['the CSV\'s places', async page => {
    const csv = parseCsv((await exportedFile(page, 'exportCSV')).text);
    const cols = ['From Left Edge', 'Depth Onstage'].map(w => csv[0].findIndex(c => c.startsWith(w)));
    return csv.slice(1).filter(r => !ORTF(r[csv[0].indexOf('Source')])).flatMap(r => cols.map(c => r[c]));
  }, 0.1],
  ['the CSV\'s every cell', async page => parseCsv((await exportedFile(page, 'exportCSV')).text).flat(), null],
  ['the .xlsx\'s heights', async page => (await xlsxColumns(page, ['Height (m)']))[0].map(h => h.toFixed(2)), 0.25],
  ['the plain text', async page => [(await exportedFile(page, 'exportText')).text.replace(/Position: [^|\n]*/g, '')], null],
  ['the printed input list\'s heights', async page => printedColumns(page, 'printInputList', ['HEIGHT']), 0.25],
  ['the printed mic plot\'s heights', async page => printedColumns(page, 'printMicPlot', ['Height']), 0.25],
  ['the stands of the .xlsx and the printed lists', async page => [
    ...(await xlsxColumns(page, ['Stand Type']))[0], ...await printedColumns(page, 'printInputList', ['STAND TYPE']),
    ...await printedColumns(page, 'printMicPlot', ['Stand'])], null],
  ['the chorus risers on the printed stage plot', async page => (await printDocument(page, 'printStagePlot')).texts.filter(t => /riser$/.test(t)), 0.2],
  ['the chorus risers in the chairs\' form', page => page.evaluate(() => {
    switchTab('stageplot');
    const rows = [...new Set(INSTRUMENTS.filter(c => c.label === 'Chorus').map(c => c.z))];
    return rows.map(z => {
      setSelection({ chair: INSTRUMENTS.find(c => c.label === 'Chorus' && c.z === z).id });
      syncChairForm();
      return document.getElementById('cf_riser').value;
    });
  }), 0.2],
  ['the halls of Settings', page => page.evaluate(() => {
    openSettings();
    const t = [...document.querySelectorAll('#settingsRoomType option')].map(o => o.textContent).filter(t => /\d/.test(t));
    closeSettings();
    return t;
  }), null],
];

test('a plan in metres from the templates and the forms writes no figure converted from feet', async () => {
  const page = await openHeld(openPage, { viewport: { width: 1600, height: 1000 } });
  await page.evaluate(() => {
    commitEdit(changeUnits('m'));
    commitEdit(changeStage({ w: 14 / 0.3048, d: 10 / 0.3048 }));
    applyEnsembleTemplate('chamber');
    applyMicTemplate('ortf', 'replace');
    for (const k of _MIC_TEMPLATE_ORDER) if (k !== 'ortf') applyMicTemplate(k, 'append');
    switchTab('stageplot');
  });
  await addChorus(page);
  assert.equal(await page.evaluate(() => INSTRUMENTS.filter(c => c.label === 'Chorus' && c.riser).length), 24);
  for (const [where, read, step] of METRIC_PLACES) {
    const texts = (await read(page)).map(String);
    assert.ok(texts.length > 0, where);
    assert.deepEqual(texts.filter(t => FEET_MARK.test(t)), [], where + ': marked in feet');
    if (step) assert.deepEqual(offStep(figures(texts), step), [], where + ': off the ' + step + ' m step');
  }
  // The light stands keep their names in feet, which a plan in feet writes.
  assert.ok(await page.evaluate(() => mics.some(m => m.stand === "Manfrotto 12'")));
  await page.evaluate(() => commitEdit(changeUnits('ft')));
  assert.ok((await METRIC_PLACES[2][1](page)).includes("Manfrotto 12'"));
  assert.deepEqual(page.errors, []);
});

// A first start on a device whose units are metres: the sample set-up, whose table is in feet,
// is written as a metric engineer writes it (heights on the quarter metre, places on the
// decimetre, a stage of whole metres), nowhere a figure converted from feet; on a device in feet
// it is the table as it stands.
const SAMPLE_PLACES = [
  ...METRIC_PLACES.filter(([where]) => ['the Mic List cards\' heights', 'the CSV\'s heights', 'the CSV\'s places', 'the CSV\'s every cell'].includes(where)),
  ['the Mic List cards\' places', page => page.evaluate(() =>
    [...document.querySelectorAll('.mic-card')].map(c => c.textContent.match(/(CL|[\d.]+m FROM \w+ EDGE)\s+·\s+[\d.]+m (UPSTAGE|INTO AUDIENCE)/)[0])), 0.1],
  ['the edit form of each microphone', page => page.evaluate(() => mics.flatMap(m => {
    selectMic(m.id);
    return ['#f_height', '#f_x', '#f_z'].map(f => document.querySelector(f).value);
  })), 0.05],
  ['the stage in Settings', page => page.evaluate(() => {
    openSettings();
    const size = [settingsStageW.value, settingsStageD.value];
    closeSettings();
    return size;
  }), 1],
];

test('a first start in metres shows the sample in round metric figures; in feet, as its table gives it', async () => {
  const page = await openHeld(openPage, { storage: { quorvel_metric: '1' } });
  assert.deepEqual(await page.evaluate(() => [UNITS, mics.length, undoStack.length]), ['m', 9, 0]);
  for (const [where, read, step] of SAMPLE_PLACES) {
    const texts = (await read(page)).map(String);
    assert.ok(texts.length > 0, where);
    assert.deepEqual(texts.filter(t => FEET_MARK.test(t)), [], where + ': marked in feet');
    assert.deepEqual(offStep(figures(texts), step || 0.01), [], where + ': off the ' + (step || 0.01) + ' m step');
  }
  // The record itself: every length within a hair of a round metric figure (the stage is kept to
  // the hundredth of a foot), the room for the sample's seating.
  const held = await page.evaluate(() => [getStageW(), getStageD(), ...mics.flatMap(m => [m.height, m.x, m.z])].map(ft => ft * 0.3048));
  assert.deepEqual(held.filter(m => Math.abs(m / 0.05 - Math.round(m / 0.05)) > 0.004 / 0.05), [], held.join(' '));
  assert.deepEqual(held.slice(0, 2).map(Math.round), [20, 14]);
  const feet = await openHeld(openPage);
  assert.deepEqual(await feet.evaluate(() => [UNITS, getStageW(), getStageD(), JSON.stringify(mics) === JSON.stringify(sampleMics)]), ['ft', 66, 46, true]);
  assert.deepEqual(page.errors.concat(feet.errors), []);
});
