// Long lists patch only the rows that changed: after any sequence of edits, the Mic List, the
// Input List and the delay reference menu hold exactly what a render from scratch writes.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;

async function fresh(n = 40) {
  page = await openPage({ seed: 5 });
  await page.evaluate((n) => {
    mics = Array.from({ length: n }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + i, model: 'MK4',
      stand: 'Short Boom', preamp: '', gain: 30, height: 6, x: i % 40 - 20, z: 10, notes: '', color: '#c8a96e' }));
    DELAY = { ref: [], tempC: 20 }; FORMAT = { rate: 48000, bits: 24 };   // written in place below, as a list's renders meet it
    renderMicList(); renderInputTable();
  }, n);
}

// Applies an edit, renders, and compares every list with a render from scratch; also counts
// the row elements that were kept, the rows whose microphone (or option) was there before, and
// the delay menu's choice after the patch and after the render from scratch. The Input List is
// compared with its header's hidden rows, and its rows are those of all its blocks.
const check = (edit) => page.evaluate((src) => {
  const lists = ['micList', 'inputTableBody', 'delayRef'].map(id => document.getElementById(id));
  const ghosts = document.getElementById('inputTableGhosts');
  const rowsOf = el => Array.from(el === lists[1] ? el.querySelectorAll('tr[data-mic-id]') : el.children);
  const markup = el => el.innerHTML + (el === lists[1] ? ghosts.innerHTML : '');
  const key = c => c.getAttribute('data-mic-id') ?? c.value;
  const before = lists.map(rowsOf);
  const keysBefore = before.map(rows => new Set(rows.map(key)));
  (0, eval)('(' + src + ')')();
  renderMicList(); renderInputTable();
  const patched = lists.map(markup);
  const kept = lists.map((el, i) => rowsOf(el).filter(c => before[i].includes(c)).length);
  const known = lists.map((el, i) => rowsOf(el).filter(c => keysBefore[i].has(key(c))).length);
  const value = [lists[2].value];
  for (const el of lists.concat(ghosts)) _forgetRows(el);
  renderMicList(); renderInputTable();
  value.push(lists[2].value);
  return { same: lists.map((el, i) => markup(el) === patched[i]), kept, known, value, rows: lists.map(el => rowsOf(el).length) };
}, edit.toString());

test('edits patch the lists into what a full render writes', async () => {
  await fresh();
  const cases = [
    ['rename one', () => { mics[7].name = 'Harp <L> & "R"'; }, r => assert.ok(r.kept[1] === r.rows[1], 'table rows kept')],
    ['gain and height', () => { mics[3].gain = 0; mics[3].height = 12.5; }, null],
    ['every other shown field, each alone on a microphone of its own', () => {
      const set = { model: 'KM 184', stand: 'Suspended / flown', preamp: 'API', gain: 12, height: 9.5, color: '#7eb8c9',
        notes: 'under the harp', x: 3.5, z: -2 };
      let i = 20;
      for (const k in set) mics[i++][k] = set[k];
      mics[39].ch = 45;   // still the last channel
    }, null],
    ['select one', () => { selectedId = 'm4'; }, null],
    ['new delay reference', () => { DELAY.ref = ['m10', 'm11']; }, null],
    // A row that moves, goes or comes leaves every other row's element in place.
    ['channel change reorders', () => { mics[0].ch = 99; }, r => assert.deepEqual(r.kept, r.rows)],
    ['remove one', () => { mics.splice(5, 1); }, r => assert.deepEqual(r.kept, r.rows)],
    ['add one', () => { mics.push({ id: 'n1', ch: '', name: '', model: '', stand: '', preamp: '', gain: '', height: 4, x: 0, z: 0, notes: '', color: '#fff' }); },
      r => assert.deepEqual(r.kept, r.rows.map(n => n - 1))],
    ['a list rewritten elsewhere', () => { document.getElementById('inputTableBody').innerHTML = '<div><table><tbody><tr><td>x</td></tr></tbody></table></div>'; }, null],
    // What every row reads beyond its own microphone: each change must reach the kept rows.
    ['a reference microphone moves', () => { const id = _delayRefPoint().ids[0]; mics.find(m => m.id === id).x += 3; }, null],
    ['air temperature', () => { DELAY.tempC = 35; }, null],
    ['sample rate', () => { FORMAT.rate = 96000; }, null],
    ['metric units', () => { setUnits('m'); }, null],
    ['studio room', () => { VENUE = 'studio'; }, null],
    ['the same records copied, as an undo puts them back', () => { mics = mics.map(m => Object.assign({}, m)); }, null],
    // A delay brings a microphone's own players in line: their places, their parts and the pairs.
    ['the players move', () => { for (const p of INSTRUMENTS) p.z += 4; }, null],
    ['the players are relabelled', () => { for (const p of INSTRUMENTS) if (p.label === 'Vln I') p.label = 'Vla'; }, null],
    ['names of no role', () => { mics[30].name = 'Rig A'; mics[31].name = 'Rig B'; }, null],
    ['those two made a pair', () => { setPairs([[mics[30].id, mics[31].id]]); }, null],
  ];
  for (const [name, edit, more] of cases) {
    const r = await check(edit);
    assert.deepEqual(r.same, [true, true, true], name + ': ' + JSON.stringify(r));
    if (more) more(r);
  }
});

test('at thousands of microphones, rows moved, removed and added in one edit keep every other row and match a full render', async () => {
  await fresh(2000);
  // A reference of its own, so that moving the lowest channels leaves every delay as it was.
  await check(() => { DELAY.ref = ['m1000']; });
  const cases = [
    ['channels swapped across the list', () => {
      for (let k = 0; k < 15; k++) {
        const a = mics[k * 131], b = mics[1999 - k * 97];
        [a.ch, b.ch] = [b.ch, a.ch];
      }
    }],
    ['a stretch of channels reversed', () => { for (let i = 0; i < 40; i++) mics[500 + i].ch = 540 - i; }],
    ['a card selected while its row moves to the end', () => { selectedId = 'm700'; mics[700].ch = 5000; mics[701].name = 'Harp'; }],
    ['removed here and there', () => { for (let k = 29; k >= 0; k--) mics.splice(k * 61 + 3, 1); }],
    ['added on channels already taken', () => {
      for (let k = 0; k < 25; k++) {
        mics.push({ id: 'n' + k, ch: k * 70 + 2, name: 'Added ' + k, model: '', stand: '', preamp: '', gain: '', height: 5, x: k, z: 3, notes: '', color: '#fff' });
      }
    }],
    ['moved, renamed, removed and added at once, the menu choosing a microphone that moves', () => {
      DELAY.ref = ['m1500'];
      mics.find(m => m.id === 'm1500').ch = 0.5;
      mics.find(m => m.id === 'm10').name = 'Renamed';
      mics.splice(mics.findIndex(m => m.id === 'm20'), 1);
      mics.unshift({ id: 'late', ch: 1000.5, name: 'Late', model: '', stand: '', preamp: '', gain: '', height: 5, x: 0, z: 0, notes: '', color: '#fff' });
      selectedId = 'late';
    }],
  ];
  for (const [name, edit] of cases) {
    const r = await check(edit);
    const what = name + ': ' + JSON.stringify(r);
    assert.deepEqual(r.same, [true, true, true], what);
    assert.equal(r.value[0], r.value[1], what);
    // Every row whose microphone was listed before keeps its element (a new delay reference
    // changes every card and table row, so only the menu is counted in that case).
    const lists = name.startsWith('moved, renamed') ? [2] : [0, 1, 2];
    for (const i of lists) assert.equal(r.kept[i], r.known[i], what);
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

test('a re-render after one microphone changed makes markup for that one alone, however long the list', async () => {
  page = await openPage({ seed: 5 });
  // Texts escaped for the lists' markup during a re-render after one rename, per list length.
  const escapes = await page.evaluate(() => {
    const out = [];
    for (const n of [50, 1000]) {
      mics = Array.from({ length: n }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + i, model: 'MK4',
        stand: 'Short Boom', preamp: 'Neve', gain: 30, height: 6, x: i % 40 - 20, z: 10, notes: 'n', color: '#c8a96e' }));
      renderMicList(); renderInputTable();
      mics[n >> 1].name = 'Harp';
      const real = escHtml;
      let calls = 0;
      escHtml = function (v) { calls++; return real(v); };
      try { renderMicList(); renderInputTable(); } finally { escHtml = real; }
      out.push(calls);
    }
    return out;
  });
  assert.equal(escapes[1], escapes[0], 'escapes at 50 and at 1000 microphones: ' + escapes);
});

test('the selection mark finds a card by any id a microphone may have', async () => {
  page = await openPage();
  const marks = await page.evaluate(() => {
    mics = ['1st', 'a.b', 'x:y', 'q-_'].map((id, i) => ({ id, ch: i + 1, name: 'Spot ' + i, x: i, z: 0, height: 5 }));
    renderMicList();
    const out = [];
    for (const id of ['x:y', '1st', 'a.b', 'gone', null]) {
      selectedId = id;
      const found = _syncMicListSelection();
      out.push([found, Array.from(document.querySelectorAll('#micList .mic-card.selected')).map(c => c.getAttribute('data-mic-id')).join()]);
    }
    return out;
  });
  assert.deepEqual(marks, [[true, 'x:y'], [true, '1st'], [true, 'a.b'], [false, ''], [true, '']]);
});
