// Long lists patch only the rows that changed: after any sequence of edits, the Mic List, the
// Input List and the delay reference menu hold exactly what a render from scratch writes.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;

async function fresh() {
  page = await openPage({ seed: 5 });
  await page.evaluate(() => {
    mics = Array.from({ length: 40 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + i, model: 'MK4',
      stand: 'Short Boom', preamp: '', gain: 30, height: 6, x: i - 20, z: 10, notes: '', color: '#c8a96e' }));
    renderMicList(); renderInputTable();
  });
}

// Applies an edit, renders, and compares every list with a render from scratch; also counts
// the row elements that were kept.
const check = (edit) => page.evaluate((src) => {
  const lists = ['micList', 'inputTableBody', 'delayRef'].map(id => document.getElementById(id));
  const before = lists.map(el => Array.from(el.children));
  (0, eval)('(' + src + ')')();
  renderMicList(); renderInputTable();
  const patched = lists.map(el => el.innerHTML);
  const kept = lists.map((el, i) => Array.from(el.children).filter(c => before[i].includes(c)).length);
  for (const el of lists) _forgetRows(el);
  renderMicList(); renderInputTable();
  return { same: lists.map((el, i) => el.innerHTML === patched[i]), kept, rows: lists.map(el => el.children.length) };
}, edit.toString());

test('edits patch the lists into what a full render writes', async () => {
  await fresh();
  const cases = [
    ['rename one', () => { mics[7].name = 'Harp <L> & "R"'; }, r => assert.ok(r.kept[1] === r.rows[1], 'table rows kept')],
    ['gain and height', () => { mics[3].gain = 0; mics[3].height = 12.5; }, null],
    ['select one', () => { selectedId = 'm4'; }, null],
    ['new delay reference', () => { DELAY.ref = ['m10', 'm11']; }, null],
    ['channel change reorders', () => { mics[0].ch = 99; }, null],
    ['remove one', () => { mics.splice(5, 1); }, null],
    ['add one', () => { mics.push({ id: 'n1', ch: '', name: '', model: '', stand: '', preamp: '', gain: '', height: 4, x: 0, z: 0, notes: '', color: '#fff' }); }, null],
    ['a list rewritten elsewhere', () => { document.getElementById('inputTableBody').innerHTML = '<tr><td>x</td></tr>'; }, null],
  ];
  for (const [name, edit, more] of cases) {
    const r = await check(edit);
    assert.deepEqual(r.same, [true, true, true], name + ': ' + JSON.stringify(r));
    if (more) more(r);
  }
});

test('the selection mark follows the selected microphone after marks set in between', async () => {
  await fresh();
  const r = await page.evaluate(() => {
    selectedId = 'm2'; renderMicList();
    selectedId = 'm3'; _syncMicListSelection();
    selectedId = 'm2'; renderMicList();
    return Array.from(document.querySelectorAll('#micList .mic-card.selected')).map(c => c.getAttribute('data-mic-id'));
  });
  assert.deepEqual(r, ['m2']);
});
