// A plan in metres writes no length in feet or inches anywhere it goes: every output of the plan
// (the lists, the tabs, the printed documents, the recording sessions, the files that keep it, the
// view link, the form's hints, the stage's read-outs, the notices) is read whole for a figure
// marked in feet or inches. The same plan in feet shows feet in each, so the reader is seen to
// find them. files-units.test.js reads chosen figures of the same outputs; this reads all of it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, recordToasts, captureDownloads, downloads, exportedFile, printDocument } = require('./harness');

const { openPage, filePage, freshSession } = setup();

const FT = 0.3048;
// The plan, as measured in metres: a 16 × 12 m stage, an ORTF pair 3.2 m up, a harp spot and a
// hall pair, a harp on a riser. Names carry apostrophes and quotes after figures, which are no
// lengths.
const plan = units => ({
  session: 'Mahler\'s "Symphony 2"', units, venue: 'hall', stage: { w: 16 / FT, d: 12 / FT },
  format: { rate: 48000, bits: 24 },
  mics: [
    { id: 'l', ch: 1, name: 'ORTF L', model: 'MK4', stand: 'Regular Boom', height: 3.2 / FT, x: -0.085 / FT, z: -2 / FT, aim: -55 },
    { id: 'r', ch: 2, name: 'ORTF R', model: 'MK4', stand: 'Regular Boom', height: 3.2 / FT, x: 0.085 / FT, z: -2 / FT, aim: 55 },
    { id: 'h', ch: 3, name: 'Harp "Desk 2"', model: 'KM 184', stand: 'Short Boom', height: 1.25 / FT, x: 4.5 / FT, z: 5 / FT, notes: 'the player\'s left' },
    { id: 'a', ch: 4, name: 'Hall L', model: 'MK2H', stand: "Manfrotto 12'", height: 4.5 / FT, x: -6 / FT, z: -10 / FT },
    { id: 'b', ch: 5, name: 'Hall R', model: 'MK2H', stand: "Manfrotto 12'", height: 4.5 / FT, x: 6 / FT, z: -10 / FT },
  ],
  pairs: [['l', 'r'], ['a', 'b']],
  instruments: [
    { id: 'hp', label: 'Harp', section: 'strings', x: 4.5 / FT, z: 6 / FT, riser: { h: 0.4 / FT, w: 2.4 / FT, d: 2 / FT, a: 0 } },
    { id: 'v1', label: 'Vln I 1', section: 'strings', x: -2 / FT, z: 2 / FT },
    { id: 'vc', label: 'Vc 1', section: 'strings', x: 2 / FT, z: 3 / FT },
  ],
});

// A length in feet or inches: a figure followed by a foot or inch mark, or by a word or
// abbreviation of those units (not an area or a volume: ft³); or a heading that names them as
// its column's unit ("Height (ft)", "(ft; audience view)"). A straight quote
// after a figure closes a quotation opened before it on the line ("Symphony 2", name="Vln 1"),
// and is no mark; one after a letter ("Mahler's") never is.
const UNIT_WORD = /\d\s?(?:ft|feet|foot|inch(?:es)?)\b(?![²³])|\din\b|\d in\b(?!\s+\p{L})|\d\s?[′″]|\((?:ft|feet|in|inches)[);]/u;
const STRAIGHT = /\d(['"])/g;
function feetIn(text) {
  const found = [];
  for (const line of String(text).split('\n')) {
    const word = UNIT_WORD.exec(line);
    if (word) found.push(line.slice(Math.max(0, word.index - 30), word.index + 30));
    for (const m of line.matchAll(STRAIGHT)) {
      const q = m[1], before = line.slice(0, m.index + m[0].length - 1);
      // An opening quote of the same kind earlier on the line, after a space, start, a sign or a quote
      // (a CSV field's doubled quote), with no quote of that kind since: this one closes it.
      const opening = new RegExp(`(?:^|[\\s(\\[{=:,>"'])${q}[^${q}]*$`);
      if (!opening.test(before)) found.push(line.slice(Math.max(0, m.index - 30), m.index + 30));
    }
  }
  return found;
}

// The strings of a record, each on its own (a file's numbers are no words).
const stringsOf = v => (typeof v === 'string' ? [v] : v && typeof v === 'object' ? Object.values(v).flatMap(stringsOf) : []);
// A document's text as its reader sees it: its title, its body's text (the drawing's included) and
// the texts its elements carry for a pointer or a reader.
const textOf = (page, html) => page.evaluate(html => {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  for (const el of doc.querySelectorAll('script, style, template')) el.remove();
  return [doc.title, doc.body.textContent, ...[...doc.querySelectorAll('[title], [aria-label], [placeholder]')]
    .flatMap(e => ['title', 'aria-label', 'placeholder'].map(a => e.getAttribute(a)).filter(Boolean))].join('\n');
}, html);
// An element's text on the page, with its controls' values and the texts they carry.
const shown = (page, sel) => page.evaluate(sel => {
  const root = document.querySelector(sel);
  return [root.textContent, ...[...root.querySelectorAll('input, select, textarea')].map(e => e.value),
    ...[...root.querySelectorAll('[title], [aria-label], [placeholder]')]
      .flatMap(e => ['title', 'aria-label', 'placeholder'].map(a => e.getAttribute(a)).filter(Boolean))].join('\n');
}, sel);
const printed = async (page, fn) => textOf(page, (await printDocument(page, fn)).html);

// [output, read(page) → its text]
const OUTPUTS = [
  ['the CSV input list', async page => (await exportedFile(page, 'exportCSV')).text],
  ['the plain-text input list', async page => (await exportedFile(page, 'exportText')).text],
  ['the Mic List tab', async page => {
    await page.evaluate(() => { switchTab('mics'); renderMicList(); });
    return page.$eval('#micList', e => e.textContent);
  }],
  ['the Input List tab', async page => {
    await page.evaluate(() => { switchTab('export'); renderInputTable(); });
    return shown(page, '#tab-export');
  }],
  ['the Stage Plot tab', async page => {
    await page.evaluate(() => { switchTab('stageplot'); buildStagePlotPanel(); });
    return shown(page, '#tab-stageplot');
  }],
  ['the printed mic plot', page => printed(page, 'printMicPlot')],
  ['the printed input list', page => printed(page, 'printInputList')],
  ['the printed stage plot', page => printed(page, 'printStagePlot')],
  ['the REAPER project', page => page.evaluate(() => reaperProjectText(_recordingPlan({})))],
  ['the Ardour session', page => page.evaluate(() => Object.values(ardourSessionFiles(_recordingPlan({})))[0])],
  ['the data backup\'s words', page => page.evaluate(() => _backupRecord()).then(r => stringsOf(r).join('\n'))],
  ['the page file', async page => {
    await captureDownloads(page);
    const record = await page.evaluate(async () => { await saveSessionHtml(); return _pageFileRecord(); });
    const [file] = await downloads(page);
    return stringsOf(record).join('\n') + '\n' + await textOf(page, file.text);
  }],
  ['the view link\'s plot', async page => {
    const link = await page.evaluate(() => packSession(viewPayload()));
    const view = await openPage({ hash: '#view=' + link });
    try {
      await view.waitForFunction(() => viewOnly && mics.length === 5);
      assert.deepEqual(view.errors, []);
      return await view.evaluate(() => { renderMicList(); return document.getElementById('micList').textContent + '\n' + idleCoordHTML(); });
    } finally { await view.context().close(); }
  }],
  ['the mic form and its hints', async page => {
    await page.evaluate(() => selectMic('h'));
    return shown(page, '#editForm');
  }],
  ['the stage\'s read-outs', async page => page.evaluate(() => {
    const d = document.getElementById('coordDisplay');
    const m = mics.find(x => x.id === 'h');
    return [idleCoordHTML(), d.textContent, d.title, _itemReadout('#fff', m.name, m.x, m.z), ...mics.map(x => posLabelShort(x.x, x.z))].join('\n');
  })],
  ['the notices of a move', async page => {
    // A nudge of the selection, then a place typed beyond the stage, which the form holds at its edge.
    await page.evaluate(() => {
      window.__toasts = [];
      setSelection({ mic: 'h' });
      nudgeSelection({ key: 'ArrowRight', shiftKey: true });
      selectMic('h');
      document.getElementById('f_x').value = '400';
      saveMic();
    });
    const toasts = await page.evaluate(() => window.__toasts.map(t => t.text));
    assert.ok(toasts.length > 0, 'a notice of the held place');
    return toasts.join('\n') + '\n' + await page.$eval('#coordDisplay', e => e.textContent);
  }],
];

test('a plan in metres writes no length in feet or inches in any output; the same plan in feet does in each', async () => {
  // The reader itself: marks and words after figures, and none in names.
  assert.deepEqual(feetIn('Height: 4\'1"\n12 ft\n3′\n6 in\n2in\nHeight (ft)\n10.5 feet\nX (ft; audience view)'),
    ['Height: 4\'1"', 'Height: 4\'1"', '12 ft', '3′', '6 in', '2in', 'Height (ft)', '10.5 feet', 'X (ft; audience view)']);
  assert.deepEqual(feetIn('Mahler\'s "Symphony 2"\nname="Vln 1"\n\'Desk 2\'\n"Harp ""Desk 2"""\n2 in the front row\n<P 0.1 "7.0/x64"\nimperial (feet/inches)\n700000 ft³\n1.25 m'), []);
  const page = await filePage({ clock: true });
  for (const units of ['m', 'ft']) {
    // The notices recorded afresh: the reset takes the test's stand-ins away.
    await recordToasts(await freshSession(page, plan(units)));
    assert.equal(await page.evaluate(() => UNITS), units);
    for (const [output, read] of OUTPUTS) {
      const text = await read(page);
      assert.ok(text.trim(), output + ' in ' + units + ' says something');
      const feet = feetIn(text);
      if (units === 'm') assert.deepEqual(feet, [], output + ' of a plan in metres writes feet or inches');
      else assert.ok(feet.length > 0, output + ' of a plan in feet shows feet:\n' + text.slice(0, 2000));
    }
  }
  assert.deepEqual(page.errors, []);
});
