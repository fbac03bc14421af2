// The Input List tab: the channel table, the delay row and its settings, the print
// option, and the side-panel tabs with their keys.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const XLSX = require('@e965/xlsx');
const { setup, exportedFile, printDocument, parseCsv, inputListBoxes, pickTableForReview, gnumericReads, putSession } = require('./harness');

const { heldFilePage, putBackAfterEach } = require('./reuse-support');

const harness = setup();
const { openPage } = harness;
const filePage = putBackAfterEach(harness.filePage);

const PLOT = [
  { id: 'a', ch: 2, name: 'Tree L', model: 'Schoeps MK2H', stand: 'Suspended / flown', preamp: 'Neve', gain: 0, height: 12, x: -5, z: 2, color: '#c8a96e' },
  { id: 'b', ch: '', name: 'Harp spot', model: '', stand: "Manfrotto 12' clamp", preamp: '', gain: 30, height: 0, x: 12, z: 20, color: '#7eb8c9' },
  { id: 'c', ch: 1, name: 'Tree R', model: '', stand: 'Regular Boom', preamp: 'Neve', gain: 42, height: 12, x: 5, z: 2, color: '#c8a96e' },
  { id: 'd', ch: 12, name: '<b>Vln</b>', model: '', stand: 'Medium Boom', preamp: '', gain: 45, height: 7.5, x: -14, z: 9, color: '#c97e7e' },
];

// The microphones `list` (PLOT by default) on the page, the seating kept (or `instruments`).
const load = (page, list, instruments) => putSession(page, { mics: list || PLOT, instruments });

const rows = page => page.$$eval('#inputTableBody tr[data-mic-id]', trs => trs.map(tr => [...tr.cells].map(td => td.textContent)));
const delayCells = page => page.$$eval('#inputTableBody tr[data-mic-id] td.delay-cell', tds => tds.map(td => [td.textContent, td.title]));

test('the table lists channels in order with short stands and the delay of each channel', async () => {
  const page = await filePage({ clock: true });
  await load(page);
  await page.click('.tab:has-text("Input List")');
  const r = await rows(page);
  assert.deepEqual(r.map(x => x.slice(0, 7)), [
    ['1', 'Tree R', '—', 'Reg Boom', 'Neve', '42dB', `12'0"`],
    ['2', 'Tree L', 'Schoeps MK2H', 'Flown', 'Neve', '0dB', `12'0"`],   // 0 dB is a gain
    ['12', '<b>Vln</b>', '—', 'Med Boom', '—', '45dB', `7'6"`],
    ['—', 'Harp spot', '—', "Manf 12' clamp", '—', '30dB', '—'],   // no channel last; height 0
  ]);
  // The tree is the reference; the others get distance, samples and rate in the tooltip.
  const d = await delayCells(page);
  assert.deepEqual(d.slice(0, 2), [['ref', 'reference mic'], ['ref', 'reference mic']]);
  assert.match(d[2][0], /^\d+\.\d{2} ms · [\d,]+ samples @ 48k$/);
  assert.match(d[2][1], /^\d+\.\d′ from the reference; brings Violins \(\d+ players\) in line with it · \d+ samples at 48 kHz$/);

  // A click on a row opens that microphone in the Mic List.
  await page.click('#inputTableBody tr:has-text("Harp spot")');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.tab.active').id, editingId, editForm.style.display]),
    ['tab-btn-mics', 'b', 'block']);
});

// Every output of the input list reads a microphone's channel, gain and height from the one
// column table: the same records give the same cells on screen, in print, in the CSV, in the
// .xlsx and in the plain text, and the same cells are blank. Per record: [channel, gain, height]
// as each output writes them, the height in a plan in feet and then in one in metres.
const ALIKE = [
  [{ id: 'a', ch: 1, name: 'Tree C', gain: 0, height: 12 }, {   // 0 dB is a gain like any other
    screen: ['1', '0dB', `12'0"`, '3.66m'], print: ['1', '0dB', '12′', '3.66m'], csv: ['1', '0', '12', '3.66'], xlsx: [1, 0, 12, 3.66],
    text: ['1', '0dB', `12'0"`, '3.66m'] }],
  [{ id: 'b', ch: '', name: 'Harp', gain: '', height: 5.5 }, {   // a missing channel, a blank gain
    screen: ['—', '—', `5'6"`, '1.68m'], print: ['—', '—', '5′6″', '1.68m'], csv: ['', '', '5.5', '1.68'], xlsx: ['', '', 5.5, 1.68],
    text: ['', '—', `5'6"`, '1.68m'] }],
  [{ id: 'c', ch: 0, name: 'Spare', gain: -6, height: 0 }, {   // print: channel 0 is none and a height of 0 none given;
    // the exports write both as stored, the plain text the height as any length
    screen: ['0', '-6dB', '—', '—'], print: ['—', '-6dB', '—', '—'], csv: ['0', '-6', '0', '0.00'], xlsx: [0, -6, 0, 0], text: ['0', '-6dB', `0'0"`, '0.00m'] }],
  [{ id: 'd', name: 'Pit', height: -2.5 }, {   // no channel or gain member at all; a height below the stage
    screen: ['—', '—', `-2'6"`, '-0.76m'], print: ['—', '—', '-2′6″', '-0.76m'], csv: ['', '', '-2.5', '-0.76'], xlsx: ['', '', -2.5, -0.76],
    text: ['', '—', `-2'6"`, '-0.76m'] }],
];

// A table as the tests read every output: its headings, then a row per microphone. `recs` are
// records of a heading and its cell; a cell a record lacks is empty.
function labelled(recs) {
  const heads = [...new Set(recs.flatMap(Object.keys))];
  return [heads].concat(recs.map(r => heads.map(h => (r[h] === undefined ? '' : r[h]))));
}

// The labelled cells of lines such as "Gain: 0dB | Height: 12'0\"", beside those given in `rec`.
function cellsOf(lines, rec) {
  for (const part of lines.flatMap(l => l.trim().split(' | '))) {
    const at = part.indexOf(': ');
    if (at > 0) rec[part.slice(0, at)] = part.slice(at + 2);
  }
  return rec;
}

// Every output of the input list, as the session on the page gives it, read as a table. The plain
// text's first line gives a microphone's "CH" and "Source", its other lines and the track notes
// their labelled cells; a track's "Source" is its name.
const OUTPUTS = {
  screen: async page => {
    await page.evaluate(() => renderInputTable());
    return [await page.$$eval('.input-list-head thead th', ths => ths.map(th => th.textContent))].concat(await rows(page));
  },
  print: async page => {
    const doc = await printDocument(page, 'printInputList');
    return [doc.heads].concat(doc.rows);
  },
  plot: page => page.evaluate(() => {
    let html = null;
    const real = openPrintWindow;
    window.openPrintWindow = t => { html = t; };
    try { printMicPlot(); } finally { window.openPrintWindow = real; }
    const list = new DOMParser().parseFromString(html, 'text/html').querySelector('table.chl');
    return [[...list.querySelectorAll('th')].map(th => th.textContent)]
      .concat([...list.querySelectorAll('tbody tr')].map(tr => [...tr.cells].map(td => td.textContent)));
  }),
  csv: async page => parseCsv((await exportedFile(page, 'exportCSV')).text),
  xlsx: async page => {
    const book = XLSX.read((await exportedFile(page, 'exportInputListXlsx', { bytes: true })).bytes, { type: 'buffer' });
    return XLSX.utils.sheet_to_json(book.Sheets[book.SheetNames[0]], { header: 1, defval: '' });
  },
  text: async page => {
    const blocks = (await exportedFile(page, 'exportText')).text.split('\n\n').slice(1, -1).map(b => b.split('\n'));
    return labelled(blocks.map(([first, ...rest]) => cellsOf(rest, { CH: first.slice(3, 7).trim(), Source: first.slice(8, 32).trim() })));
  },
  track: async page => labelled((await page.evaluate(() => _recordingPlan().tracks.map(t => [t.name, t.notes])))
    .map(([name, notes]) => cellsOf(notes, { Source: name }))),
};
// The output of the column table each one is.
const OUTPUT_OF = { csv: 'sheet', xlsx: 'sheet' };

// Of each output named in `heads`, each microphone's cells under the headings given there, by its
// cell under the first.
async function everyOutput(page, heads) {
  const pick = (table, heads) => {
    const at = heads.map(h => table[0].indexOf(h));
    assert.ok(at.every(i => i >= 0), 'headings ' + heads + ' in ' + table[0]);
    return Object.fromEntries(table.slice(1).map(r => [r[at[0]], at.slice(1).map(i => (r[i] === undefined ? '' : r[i]))]));
  };
  const got = {};
  for (const out of Object.keys(heads)) got[out] = pick(await OUTPUTS[out](page), heads[out]);
  return got;
}

const SHEET = unit => ['Source', 'Channel', 'Gain (dB)', 'Height (' + unit + ')'];
const ALIKE_HEADS = unit => ({
  screen: ['Source', 'Ch', 'Gain', 'Ht'], print: ['SOURCE', 'CH', 'GAIN', 'HEIGHT'], csv: SHEET(unit), xlsx: SHEET(unit), text: ['Source', 'CH', 'Gain', 'Height'],
});

test('every output writes a channel, a gain and a height alike, and leaves the same cells blank', async () => {
  const page = await heldFilePage(filePage);
  await page.evaluate(list => applySessionData({ session: 'Alike', mics: list }), ALIKE.map(c => c[0]));
  for (const metric of [false, true]) {
    await page.evaluate(m => commitEdit(changeUnits(m ? 'm' : 'ft')), metric);
    const got = await everyOutput(page, ALIKE_HEADS(metric ? 'm' : 'ft'));
    for (const [rec, want] of ALIKE) {
      for (const out of Object.keys(want)) {
        const w = want[out].slice(0, 2).concat(want[out][metric ? 3 : 2]);
        assert.deepEqual(got[out][rec.name], w, rec.name + ' ' + out + (metric ? ', in metres' : ''));
      }
    }
  }
  assert.deepEqual(page.errors, []);
});

// Every output gives a delay alike: the milliseconds (and samples) to add, "ref" for the
// reference, and for a microphone that already hears its players after the reference (a hall
// microphone 30 ft into the audience) how late it is, in place of a delay: nothing to add.
test('every output gives each delay alike, and says how late a microphone is that needs none', async () => {
  const page = await heldFilePage(filePage);
  await page.evaluate(() => applySessionData({ session: 'Late', instruments: [{ id: 'p', label: 'Ob 1', section: 'woodwind', x: 0, z: 20 }], mics: [
    { id: 't', ch: 1, name: 'Tree C', height: 11, x: 0, z: 6 },
    { id: 'o', ch: 2, name: 'Oboe', height: 7, x: 0, z: 18 },
    { id: 'h', ch: 3, name: 'Hall L', height: 12, x: -15, z: -30 },
  ] }));
  const [spot, hall] = await page.evaluate(() => ['o', 'h'].map(id => micDelay(micById(id))));
  assert.ok(spot.ms > 0 && hall.after > 25 && hall.ms === 0, JSON.stringify([spot, hall]));
  const fig = v => v.toFixed(2);
  const late = 'already ' + fig(hall.after) + ' ms after the reference';
  const sheet = ['Source', 'Delay (ms)', 'Delay (samples @ 48k)'];
  const got = await everyOutput(page, { screen: ['Source', 'Delay'], print: ['SOURCE', 'DELAY'], csv: sheet, xlsx: sheet, text: ['Source', 'Delay'], track: ['Source', 'Delay'] });
  const want = {
    // [the reference, the oboe spot, the hall microphone]
    // The screen's figure is one to type into a console: the hundredth of a ms, and the samples.
    screen: [['ref'], [fig(spot.ms) + ' ms · ' + spot.samples.toLocaleString('en-US') + ' samples @ 48k'], [late]],
    print: [['ref'], [fig(spot.ms) + ' · ' + spot.samples], [late]],
    csv: [['ref', 'ref'], [spot.ms.toFixed(2), String(spot.samples)], [late, '0']],
    xlsx: [['ref', 'ref'], [Number(spot.ms.toFixed(2)), spot.samples], [late, 0]],
    text: [['reference'], [fig(spot.ms) + ' ms · ' + spot.samples], [late]],
    track: [['ref'], [spot.ms.toFixed(2) + ' ms (' + spot.samples + ' samples at 48 kHz)'], [late]],
  };
  for (const out of Object.keys(want)) assert.deepEqual([got[out]['Tree C'], got[out].Oboe, got[out]['Hall L']], want[out], out);
  // The Mic List's card and the tab's tooltip say it too, the card whose sound it lines up.
  assert.equal(await page.$eval('#micList [data-mic-id="h"] .mic-delay', e => e.textContent), '⏱ ' + late + ' · timed to the orchestra, 1 player');
  assert.equal(await page.$eval('#micList [data-mic-id="o"] .mic-delay', e => e.textContent), '⏱ ' + fig(spot.ms) + ' ms · timed to Ob 1, 1 player');
  await page.evaluate(() => renderInputTable());
  assert.match(await page.$eval('#inputTableBody tr[data-mic-id="h"] td.delay-cell', td => td.title),
    new RegExp('^\\d+\\.\\d′ from the reference; hears the orchestra \\(1 player\\) ' + fig(hall.after).replace('.', '\\.') + ' ms after it already: no delay$'));
  // The oboe moves back 6 ft (an edit of the seating alone): the lists show its spot's new delay.
  const moved = await page.evaluate(() => {
    commitEdit(changeSeating('move', INSTRUMENTS.map(p => Object.assign({}, p, { z: p.z + 6 }))), { seating: true });
    return fmtDelay(micDelay(micById('o')));
  });
  assert.notEqual(moved, fig(spot.ms) + ' ms');
  assert.equal(await page.$eval('#micList [data-mic-id="o"] .mic-delay', e => e.textContent), '⏱ ' + moved + ' · timed to Ob 1, 1 player');
  assert.ok((await page.$eval('#inputTableBody tr[data-mic-id="o"] td.delay-cell', td => td.textContent)).startsWith(moved + ' · '));
  assert.deepEqual(page.errors, []);
});

// A column of the input list's own, put into the column table as the page's script loads: its
// entry first in the table, its id last in every output's list, and nothing else. A column of the
// line checks, "ok" for every microphone with a model.
const PHANTOM = "{ id: 'lineCheck', heads: { screen: 'Line', print: 'LINE', plot: 'Line', sheet: 'Line Check', text: 'Line' }, " +
  "reads: ['model'], value: m => (m.model ? 'ok' : null) },";
// Per output: the heading of the microphones' names, the column's heading, and its cells for a
// microphone with a model and for one without.
const PHANTOM_CELLS = {
  screen: ['Source', 'Line', 'ok', '—'],
  print: ['SOURCE', 'LINE', 'ok', '—'],
  plot: ['Source / Name', 'Line', 'ok', '—'],
  csv: ['Source', 'Line Check', 'ok', ''],
  xlsx: ['Source', 'Line Check', 'ok', ''],
  text: ['Source', 'Line', 'ok', '—'],
  track: ['Source', 'Line Check', 'ok', ''],   // a blank cell is left out of the notes
};

test('a column added to the column table shows in every output of the input list', async () => {
  const page = await openPage();
  await page.route(/\/app\.js$/, async route => {
    const res = await route.fetch();
    // The bundle declares the page's top-level constants with `var`.
    const src = (await res.text()).replace(/\b(?:const|var) _CHANNEL_COLUMNS = \[/, head => head + PHANTOM)
      .replace(/\b(?:const|var) _CHANNEL_ORDER = \{[^}]*\}/, order => order.replace(/\]/g, ", 'lineCheck']"));
    await route.fulfill({ response: res, body: src });
  });
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  await page.evaluate(() => _finishStartup());
  // Every output of the table lists the column last, and this test reads every output.
  const last = await page.evaluate(() => Object.fromEntries(Object.keys(_CHANNEL_ORDER).map(out => [out, channelColumns(out).at(-1).id])));
  const read = [...new Set(Object.keys(PHANTOM_CELLS).map(out => OUTPUT_OF[out] || out))];
  assert.deepEqual(Object.keys(last).sort(), read.sort());
  assert.deepEqual(Object.values(last), read.map(() => 'lineCheck'));

  await page.evaluate(list => applySessionData({ session: 'Phantom', mics: list }), [
    { id: 'a', ch: 1, name: 'Tree C', model: 'M50', height: 12, x: 0, z: -2 },
    { id: 'b', ch: 2, name: 'Harp', model: '', height: 6, x: 12, z: 14 },
  ]);
  const got = await everyOutput(page, Object.fromEntries(Object.entries(PHANTOM_CELLS).map(([out, [name, head]]) => [out, [name, head]])));
  for (const [out, [, , given, blank]] of Object.entries(PHANTOM_CELLS)) {
    assert.deepEqual([got[out]['Tree C'], got[out].Harp], [[given], [blank]], out);
  }
  assert.deepEqual(page.errors, []);
});

// The columns a user turns on in the tab: a microphone's pattern, aim and tilt, and the truck's
// columns (the stage-box input, +48 V, pad and high-pass). Per output: the headings of the name and
// of the columns it lists, and per record its cells under them (the recording session's track notes
// list the truck's columns only, a blank cell left out).
const RIGGING = [
  // The pattern its catalogue model gives; aimed and tilted down; patched with phantom, pad and filter.
  [{ id: 'a', ch: 1, name: 'ORTF L', model: 'Schoeps MK4', aim: -62.5, tilt: 10, x: -1, z: 5, height: 10, input: 'SB1 1', phantom: true, pad: 10, hpf: 80 }, {
    screen: ['cardioid (from the model)', '−62.5°', '10° down', 'SB1 1', '+48V', '−10 dB', '80 Hz'],
    csv: ['cardioid (from the model)', '-62.5', '10.0', 'SB1 1', 'on', '10', '80'],
    xlsx: ['cardioid (from the model)', -62.5, 10, 'SB1 1', 'on', 10, 80],
    track: ['SB1 1', 'on', '10 dB', '80 Hz'] }],
  // Its own pattern; level; phantom off (a ribbon).
  [{ id: 'b', ch: 2, name: 'Harp', pattern: 'supercardioid', aim: 90, x: -20, z: 20, height: 6, phantom: false }, {
    screen: ['supercardioid', '+90°', 'level', '—', 'off', '—', '—'], csv: ['supercardioid', '90.0', '0.0', '', 'off', '', ''],
    xlsx: ['supercardioid', 90, 0, '', 'off', '', ''], track: ['', 'off', '', ''] }],
  // No pattern at all; upstage, tilted up; nothing said of its input.
  [{ id: 'c', ch: 3, name: 'Room', tilt: -15, x: 0, z: -20, height: 12 }, {
    screen: ['—', '0°', '15° up', '—', '—', '—', '—'], csv: ['', '0.0', '-15.0', '', '', '', ''], xlsx: ['', 0, -15, '', '', '', ''],
    track: ['', '', '', ''] }],
];
const TRUCK_SCREEN = ['Box in', '48V', 'Pad', 'HPF'];
const RIGGING_HEADS = {
  screen: ['Source', 'Pattern', 'Aim', 'Tilt', ...TRUCK_SCREEN], print: ['SOURCE', 'PATTERN', 'AIM', 'TILT', 'BOX IN', '+48V', 'PAD', 'HPF'],
  plot: ['Source / Name', 'Pattern', 'Aim', 'Tilt', 'Box In', '+48V', 'Pad', 'HPF'],
  csv: ['Source', 'Pattern', 'Aim (°; 0 = away from the audience; + = clockwise seen from above)', 'Tilt (° below level)',
    'Stage Box Input', '+48 V', 'Pad (dB)', 'High-pass (Hz)'],
  text: ['Source', 'Pattern', 'Aim', 'Tilt', 'Box in', '+48 V', 'Pad', 'High-pass'],
  track: ['Source', 'Stage Box Input', '+48 V', 'Pad', 'High-pass'],
};
RIGGING_HEADS.xlsx = RIGGING_HEADS.csv;

test('the optional columns (pattern, aim, tilt, the truck\u2019s) are off until turned on in the tab, then every output shows them, after a reload too', async () => {
  const page = await openPage();
  await page.evaluate(list => applySessionData({ session: 'Rigging', mics: list }), RIGGING.map(c => c[0]));
  const heads = async () => {
    const out = {};
    for (const o of Object.keys(RIGGING_HEADS)) out[o] = (await OUTPUTS[o](page))[0].filter(h => RIGGING_HEADS[o].slice(1).includes(h));
    return out;
  };
  // Off at first in every output, whose columns stay as they were.
  assert.deepEqual(await heads(), Object.fromEntries(Object.keys(RIGGING_HEADS).map(o => [o, []])));
  // The CSV as the page's own table import reads it back.
  const readBack = () => page.evaluate(() => JSON.stringify(_tableDraft(_channelCsv(mics, liveDelayRefPoint()), 'list.csv')
    .mics.map(({ id, ...m }) => m)));
  const plain = await readBack();

  await page.click('.tab:has-text("Input List")');
  for (const name of ['Pattern', 'Aim', 'Tilt', ...TRUCK_SCREEN]) await page.getByRole('checkbox', { name, exact: true }).check();
  const check = async () => {
    const got = await everyOutput(page, RIGGING_HEADS);
    for (const [rec, want] of RIGGING) {
      for (const out of Object.keys(RIGGING_HEADS)) {
        // The tab, the prints and the plain text write the cells alike; the sheets take the degrees.
        assert.deepEqual(got[out][rec.name], want[out] || want.screen, rec.name + ' ' + out);
      }
    }
  };
  await check();
  // With them on, the CSV reads back with them too: the truck's columns, a pattern of its own (not
  // its model's), the aim and the tilt; every other member as without them.
  const RIG = ['input', 'phantom', 'pad', 'hpf', 'pattern', 'aim', 'tilt'];
  const rigged = JSON.parse(await readBack());
  assert.equal(JSON.stringify(rigged.map(m => Object.fromEntries(Object.entries(m).filter(([k]) => !RIG.includes(k))))), plain,
    'the CSV with the columns on reads back as without them, and with them');
  assert.deepEqual(rigged.map(m => RIG.map(k => m[k])),
    RIGGING.map(([r]) => [r.input, r.phantom, r.pad, r.hpf, r.pattern, r.aim || 0, r.tilt || 0]));
  // Gnumeric reads the .xlsx's pattern, input and phantom as text and the aim, tilt, pad and filter as numbers.
  const book = gnumericReads((await exportedFile(page, 'exportInputListXlsx', { bytes: true })).bytes);
  const at = RIGGING_HEADS.xlsx.map(h => book.rows[0].indexOf(h));
  assert.deepEqual(book.rows.slice(1).map(r => at.map(i => r[i])),
    RIGGING.map(([rec, want]) => [rec.name, ...want.xlsx.map(String)]));
  assert.deepEqual(book.kinds.slice(1).map(r => at.slice(1).map(i => r[i])), [
    ['text', 'number', 'number', 'text', 'text', 'number', 'number'],
    ['text', 'number', 'number', '', 'text', '', ''],
    ['', 'number', 'number', '', '', '', '']]);
  // The choice is the device's: a reload keeps it, and the boxes show it.
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  await page.evaluate(list => applySessionData({ session: 'Rigging', mics: list }), RIGGING.map(c => c[0]));
  await check();
  await page.click('.tab:has-text("Input List")');
  assert.deepEqual(await page.$$eval('#inputColumns input', bs => bs.map(b => b.checked)), [true, true, true, true, true, true, true]);
  // Turned off again, a column leaves every output.
  await page.getByRole('checkbox', { name: 'Tilt' }).uncheck();
  const after = await heads();
  for (const o of Object.keys(RIGGING_HEADS)) assert.deepEqual(after[o].sort(), RIGGING_HEADS[o].slice(1).filter(h => !/^tilt/i.test(h)).sort(), o);
  assert.deepEqual(page.errors, []);
});

test('without any reference the delay cells say so', async () => {
  const page = await filePage({ clock: true });
  await load(page, [{ id: 'x', ch: '', name: 'Harp', x: 0, z: 5, height: 6 }, { id: 'y', ch: '', name: 'Celeste', x: 3, z: 5, height: 6 }]);
  assert.deepEqual(await delayCells(page), [['—', 'no reference'], ['—', 'no reference']]);
  assert.equal(await page.$eval('#delayRef', s => s.options[0].textContent), 'Auto — none yet');
  // A lone microphone with a channel is its own reference.
  await load(page, [{ id: 'x', ch: 1, name: 'Harp', x: 0, z: 5, height: 6 }]);
  assert.deepEqual(await delayCells(page), [['ref', 'reference mic']]);
  assert.equal(await page.$$eval('#micList .mic-delay', e => e.length), 0);

  // An empty plan: no table and no delays, only the recording format of the delay row.
  await load(page, []);
  assert.deepEqual(await page.evaluate(() => [inputTable.style.display, delayRow.style.display, inputEmpty.style.display, inputTableBody.children.length,
    delayRef.getClientRects().length + delayNote.getClientRects().length]), ['none', '', '', 0, 0]);
  assert.match(await page.textContent('#inputEmpty'), /No microphones yet\.\s*Add mics in the Mic List tab\./);
});

test('reference, temperature and rate are set from the delay row', async () => {
  const page = await filePage({ clock: true });
  // No players: every delay is its capsule's distance to the reference.
  await load(page, PLOT, []);
  await page.click('.tab:has-text("Input List")');
  const opts = await page.$$eval('#delayRef option', os => os.map(o => [o.value, o.textContent]));
  assert.deepEqual(opts, [['', 'Auto — Tree L + Tree R'], ['c', '1 Tree R'], ['a', '2 Tree L'], ['d', '12 <b>Vln</b>'], ['b', 'Harp spot']]);
  assert.equal(await page.textContent('#delayNote'),
    'Delay = (paths from its players to the reference − paths from them to the capsule) ÷ speed of sound (1127 ft/s at 68 °F): ' +
    'the orchestra on the stage for mains and hall mics, its own players for a spot (the part or desk its name names, else its nearest chair’s); ' +
    'with no players, the capsule’s distance to the reference. ' +
    'Add it to the channel to line it up with the mains; a mic already after the reference takes none. Samples at 48 kHz.');

  // One chosen reference: it reads "ref", the tree gets delays.
  await page.selectOption('#delayRef', 'd');
  const d = await delayCells(page);
  assert.deepEqual(d.map(x => x[0] === 'ref'), [false, false, true, false]);
  assert.equal(await page.evaluate(() => JSON.stringify(DELAY.ref)), '["d"]');

  // 150 °F is above the range: 50 °C is stored and the field shows 122 once it is left.
  await page.fill('#delayTemp', '150');
  await page.press('#delayTemp', 'Tab');
  assert.equal(await page.evaluate(() => DELAY.tempC), 50);
  assert.equal(await page.inputValue('#delayTemp'), '122');
  assert.match(await page.textContent('#delayNote'), /\(1186 ft\/s at 122 °F\)/);
  const lastNotice = () => page.evaluate(() => { const t = [...document.querySelectorAll('#toast-container .toast')].pop(); return t ? t.textContent : ''; });
  assert.match(await lastNotice(), /Air temperature 150 held at 122 °F \(−22 °F to 122 °F\)/);
  // A text that is not one figure is refused, named, and the field shows the figure kept.
  for (const typed of ['warm', '68; DROP']) {
    await page.fill('#delayTemp', typed);
    await page.press('#delayTemp', 'Tab');
    assert.equal(await page.evaluate(() => DELAY.tempC), 50);
    assert.match(await lastNotice(), new RegExp('Air temperature “' + typed + '” is not a number — kept 122 °F'));
    assert.equal(await page.inputValue('#delayTemp'), '122');
  }

  await page.selectOption('#delayRate', '96000');
  assert.match((await delayCells(page))[0][1], / samples at 96 kHz$/);
  assert.match(await page.textContent('#delayNote'), /Samples at 96 kHz\.$/);

  // Metric display: the temperature is read and shown in °C, distances in metres.
  await page.evaluate(() => { setUnits('m'); renderInputTable(); });
  assert.equal(await page.textContent('#delayTempUnit'), '°C');
  await page.fill('#delayTemp', '-5');
  await page.press('#delayTemp', 'Tab');
  assert.equal(await page.evaluate(() => DELAY.tempC), -5);
  assert.match((await delayCells(page))[0][1], /^\d+\.\d\d m from the reference/);
  assert.match(await page.textContent('#delayNote'), /\(328 m\/s at -5 °C\)/);
  // A decimal comma or point keeps its tenth, and the field and the note show it.
  for (const [typed, tempC] of [['21,5', 21.5], ['18.5 °C', 18.5]]) {
    await page.fill('#delayTemp', typed);
    await page.press('#delayTemp', 'Tab');
    assert.equal(await page.evaluate(() => DELAY.tempC), tempC);
    assert.equal(await page.inputValue('#delayTemp'), String(tempC));
    assert.match(await page.textContent('#delayNote'), new RegExp('at ' + tempC + ' °C\\)'));
  }

  // The chosen reference is deleted: the choice and the delays fall back to the automatic ones.
  await page.evaluate(() => commitEdit(deleteEdit({ mics: ['d'] })));
  assert.equal(await page.inputValue('#delayRef'), '');
  assert.deepEqual((await delayCells(page)).map(x => x[0] === 'ref'), [true, true, false]);

  // Several stored references show as their centre; choosing that entry changes nothing.
  await page.evaluate(() => commitEdit(changeDelay({ ref: ['a', 'c'] })));
  assert.deepEqual(await page.$eval('#delayRef', s => [s.value, s.selectedOptions[0].textContent]), ['__multi__', 'Centre of 2 mics']);
});

test('the spot-mic page option survives a reload', async () => {
  const page = await openPage();
  assert.equal(await page.isChecked('#optSpotPage'), true);
  await page.click('.tab:has-text("Input List")');
  await page.click('#optSpotPage');
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_print_spotpage')), '0');
  await page.reload();
  await page.waitForFunction(() => window._initApp && window._initApp.done === true);
  assert.equal(await page.isChecked('#optSpotPage'), false);
});

test('an empty Input List opens a spreadsheet input list for review', async () => {
  const page = await filePage({ clock: true });
  await load(page, []);
  await page.click('.tab:has-text("Input List")');
  const got = await pickTableForReview(page, () => page.click('#tab-export button:has-text("Open a spreadsheet or CSV input list")'),
    { name: 'Orchestra list.xlsx', mimeType: '', buffer: fs.readFileSync(path.join(__dirname, 'fixtures/sheets/sheets.xlsx')) });
  delete got.importLabel;
  assert.deepEqual(got, { from: 'tableFile', open: true, tab: 'docs', title: '2 channels from "Orchestra list.xlsx", sheet "Strings"',
    channels: ['Violin 1', 'Cello'], mics: [] });
  assert.deepEqual(page.errors, []);
});

test('tabs switch by click and by keys', async () => {
  const page = await filePage({ clock: true });
  const state = () => page.evaluate(() => ({
    tabs: [...document.querySelectorAll('.tab')].map(t => t.getAttribute('aria-selected')).join(),
    pane: document.querySelector('.tab-content.active').id,
    focus: document.activeElement.textContent.replace(/\d+$/, ''),
  }));
  await page.focus('#tab-btn-mics');
  await page.keyboard.press('ArrowLeft');      // wraps to the last tab
  assert.deepEqual(await state(), { tabs: 'false,false,true', pane: 'tab-stageplot', focus: 'Stage Plot' });
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await state(), { tabs: 'true,false,false', pane: 'tab-mics', focus: 'Mic List' });
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await state(), { tabs: 'false,true,false', pane: 'tab-export', focus: 'Input List' });
  await page.keyboard.press('Home');
  assert.equal((await state()).pane, 'tab-mics');
  await page.focus('.tab:nth-child(2)');
  await page.keyboard.press('Enter');
  assert.equal((await state()).pane, 'tab-export');
  assert.deepEqual(page.errors, []);
});

// A long list is laid out in blocks, each a table of its own; what the user sees must be one
// table: the columns of every block are those one table of all the rows would have, the header
// stays one row tall and in view, and the widest texts count wherever they stand.
test('a long list in blocks has the columns of one table, wherever its widest texts stand', async () => {
  const page = await openPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.click('.tab:has-text("Input List")');
  await load(page, Array.from({ length: 1100 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + (i % 90), model: 'KM 184',
    stand: 'Short Boom', preamp: 'API', gain: 30, height: 6, x: (i % 40) - 20, z: 10, color: '#c8a96e' })));
  // Each case is an edit of the list, as the edit form and the delete key make them.
  const cases = [
    ['plain rows', () => {}],
    ['a long unbroken name in the last block', () => { commitEdit(editMicMembers([[mics[1050].id, { name: 'Contrabassoon&tuba-section-left' }]]).entry); }],
    ['that name shortened again, the next widest elsewhere', () => {
      commitEdit(editMicMembers([[mics[1050].id, { name: 'Cbsn' }], [mics[420].id, { model: 'Large diaphragm omni on a long cable run' }]], 'edit').entry);
    }],
    ['wide letters against many narrow ones', () => {
      commitEdit(editMicMembers([[mics[610].id, { preamp: 'WWWWWWWW' }], [mics[611].id, { preamp: 'iiiiiiiiiiiiiiii' }], [mics[612].id, { stand: 'Suspended / flown' }]], 'edit').entry);
    }],
    ['a long channel number and a dropped gain', () => { commitEdit(editMicMembers([[mics[3].id, { ch: 123456 }], [mics[700].id, { gain: 0 }]], 'edit').entry); }],
    ['rows removed before the widest, which changes block', () => { commitEdit(deleteEdit({ mics: mics.slice(100, 250).map(m => m.id) })); }],
  ];
  for (const [name, edit] of cases) {
    await page.evaluate(`(${edit})(); renderInputTable();`);
    const c = await page.evaluate(`(${inputListBoxes})()`);
    assert.equal(c.head, c.whole, name + ': header');
    for (const b of c.blocks) assert.equal(b, c.whole, name + ': a block');
    assert.deepEqual([c.gap, c.hidden, c.extra], [0, 0, 0], name + ': the header is its row alone, the rows right below it');
  }
  // The header stays at the top of the tab when the list is scrolled to its end.
  const stuck = await page.evaluate(async () => {
    const tab = document.getElementById('tab-export');
    tab.scrollTop = tab.scrollHeight;
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
    return [document.querySelector('.input-list-head').getBoundingClientRect().top, tab.getBoundingClientRect().top, tab.scrollTop > 10000];
  });
  assert.equal(stuck[0], stuck[1]);
  assert.equal(stuck[2], true);
  // To assistive technology the header and the blocks are one table.
  const table = page.getByRole('table', { name: 'Input list' });
  assert.equal(await table.getByRole('columnheader').count(), 8);
  assert.equal(await table.getByRole('row').count(), 1 + 950);
  assert.equal(await table.getByRole('row').nth(950).getByRole('cell').count(), 8);
  // The last row is reached and opens its microphone.
  await page.click('#inputTableBody tr[data-mic-id="m1099"]');
  assert.equal(await page.evaluate(() => editingId), 'm1099');
  assert.deepEqual(page.errors, []);
});
