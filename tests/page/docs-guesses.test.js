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
  await page.evaluate(t => { openPhotoModal('docs'); document.getElementById('tablePaste').value = t; importTableFromPaste(); }, text);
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
