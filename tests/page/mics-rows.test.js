// Long lists patch only the rows that changed: after any sequence of edits, the Mic List, the
// Input List and the delay reference menu hold exactly what a render from scratch writes.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { putBackAfterEach } = require('./reuse-support');

const filePage = putBackAfterEach(setup().filePage);
let page;

// n microphones of channels 1 to n, each with a member of every kind the lists show.
const spots = (n, more) => Array.from({ length: n }, (_, i) => Object.assign({ id: 'm' + i, ch: i + 1, name: 'Spot ' + i, model: 'MK4',
  stand: 'Short Boom', preamp: '', gain: 30, height: 6, x: i % 40 - 20, z: 10, notes: '', color: '#c8a96e' }, more));

async function fresh(n = 40) {
  page = await filePage({ seed: 5 });
  await putSession(page, { mics: spots(n) });
  // The players of the seating's largest label, left to right.
  await page.evaluate(() => {
    window.largestSection = () => {
      const by = new Map();
      for (const p of INSTRUMENTS) by.set(p.label, (by.get(p.label) || []).concat([p]));
      return [...by.values()].sort((a, b) => b.length - a.length)[0].sort((a, b) => a.x - b.x);
    };
  });
}

// Applies an edit (the session's own edits, as the page makes them), renders, and compares every list with a render from scratch; also counts
// the row elements that were kept, the rows whose microphone (or option) was there before, and
// the delay menu's choice after the patch and after the render from scratch. The Input List is
// compared with its header's hidden rows; the rows of the Mic List and the Input List are those of
// all their blocks.
const check = (edit) => page.evaluate((src) => {
  const lists = ['micList', 'inputTableBody', 'delayRef'].map(id => document.getElementById(id));
  const ghosts = document.getElementById('inputTableGhosts');
  const rowsOf = el => Array.from(el === lists[1] ? el.querySelectorAll('tr[data-mic-id]') : el === lists[0] ? el.querySelectorAll('.mic-card') : el.children);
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
    ['rename one', () => { commitEdit(editMicEdit(mics[7].id, m => { m.name = 'Harp <L> & "R"'; })); }, r => assert.ok(r.kept[1] === r.rows[1], 'table rows kept')],
    ['gain and height', () => { commitEdit(editMicEdit(mics[3].id, m => { m.gain = 0; m.height = 12.5; })); }, null],
    ['every other shown field, each alone on a microphone of its own', () => {
      const set = { model: 'KM 184', stand: 'Suspended / flown', preamp: 'API', gain: 12, height: 9.5, color: '#7eb8c9',
        notes: 'under the harp', x: 3.5, z: -2 };
      let i = 20;
      const changes = Object.keys(set).map(k => [mics[i++].id, { [k]: set[k] }]);
      changes.push([mics[39].id, { ch: 45 }]);   // still the last channel
      commitEdit(editMicMembers(changes, 'fields').entry);
    }, null],
    ['select one', () => { selectedId = 'm4'; }, null],
    ['new delay reference', () => { commitEdit(changeDelay({ ref: ['m10', 'm11'] })); }, null],
    // A row that moves, goes or comes leaves every other row's element in place.
    ['channel change reorders', () => { commitEdit(editMicEdit(mics[0].id, m => { m.ch = 99; })); }, r => assert.deepEqual(r.kept, r.rows)],
    ['remove one', () => { commitEdit(deleteEdit({ mics: [mics[5].id] })); }, r => assert.deepEqual(r.kept, r.rows)],
    ['add one', () => { commitEdit(addMicEdit({ id: 'n1', ch: '', name: '', model: '', stand: '', preamp: '', gain: '', height: 4, x: 0, z: 0, notes: '', color: '#fff' })); },
      r => assert.deepEqual(r.kept, r.rows.map(n => n - 1))],
    ['a list rewritten elsewhere', () => { document.getElementById('inputTableBody').innerHTML = '<div><table><tbody><tr><td>x</td></tr></tbody></table></div>'; }, null],
    // What every row reads beyond its own microphone: each change must reach the kept rows.
    ['a reference microphone moves', () => { commitEdit(editMicEdit(liveDelayRefPoint().ids[0], m => { m.x += 3; })); }, null],
    ['air temperature', () => { commitEdit(changeDelay({ tempC: 35 })); }, null],
    ['sample rate', () => { commitEdit(changeFormat({ rate: 96000 })); }, null],
    ['metric units', () => { commitEdit(changeUnits('m')); }, null],
    ['studio room', () => { commitEdit(changeVenue('studio')); }, null],
    ['the same records copied, as an undo puts them back', () => { commitEdit(changeMics('copies', copies(mics), null, true)); }, null],
    // A delay brings a microphone's own players in line: their places, their parts and the pairs.
    ['the players move', () => { moveItems(INSTRUMENTS.map(p => ({ kind: 'inst', id: p.id, x: p.x, z: p.z + 4 }))); }, null],
    ['the players are relabelled', () => {
      commitEdit(changeSeating('relabel', INSTRUMENTS.map(p => (p.label === 'Vln I' ? Object.assign({}, p, { label: 'Vla' }) : p))));
    }, null],
    ['names of no role', () => { commitEdit(editMicMembers([[mics[30].id, { name: 'Rig A' }], [mics[31].id, { name: 'Rig B' }]], 'names').entry); }, null],
    ['those two made a pair', () => { makeStereoPair(mics[30].id, mics[31].id); }, null],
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
  await check(() => { commitEdit(changeDelay({ ref: ['m1000'] })); });
  const cases = [
    ['channels swapped across the list', () => {
      const ch = mics.map(m => m.ch);
      for (let k = 0; k < 15; k++) {
        const a = k * 131, b = 1999 - k * 97;
        [ch[a], ch[b]] = [ch[b], ch[a]];
      }
      commitEdit(editMicMembers(mics.map((m, i) => [m.id, { ch: ch[i] }]), 'swap channels').entry);
    }],
    ['a stretch of channels reversed', () => {
      commitEdit(editMicMembers(Array.from({ length: 40 }, (_, i) => [mics[500 + i].id, { ch: 540 - i }]), 'reverse channels').entry);
    }],
    ['a card selected while its row moves to the end', () => {
      selectedId = 'm700';
      commitEdit(editMicMembers([[mics[700].id, { ch: 5000 }], [mics[701].id, { name: 'Harp' }]], 'move and rename').entry);
    }],
    ['removed here and there', () => { commitEdit(deleteEdit({ mics: Array.from({ length: 30 }, (_, k) => mics[k * 61 + 3].id) })); }],
    ['added on channels already taken', () => {
      const added = Array.from({ length: 25 }, (_, k) =>
        ({ id: 'n' + k, ch: k * 70 + 2, name: 'Added ' + k, model: '', stand: '', preamp: '', gain: '', height: 5, x: k, z: 3, notes: '', color: '#fff' }));
      commitEdit(changeMics('add', mics.concat(added), null, true));
    }],
    ['moved, renamed, removed and added at once, the menu choosing a microphone that moves', () => {
      const late = { id: 'late', ch: 1000.5, name: 'Late', model: '', stand: '', preamp: '', gain: '', height: 5, x: 0, z: 0, notes: '', color: '#fff' };
      const list = [late].concat(mics.filter(m => m.id !== 'm20').map(m => (m.id === 'm1500' ? Object.assign({}, m, { ch: 0.5 })
        : m.id === 'm10' ? Object.assign({}, m, { name: 'Renamed' }) : m)));
      selectedId = 'late';
      commitEdit(oneStep('at once', [changeDelay({ ref: ['m1500'] }), changeMics('at once', list, null, true)]));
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

test('a spot\'s card follows the players that a spot named alike takes from it', async () => {
  await fresh();
  const r = await page.evaluate(() => {
    const section = window.largestSection(), at = p => ({ x: p.x, z: p.z, name: section[0].label });
    const [a, b] = [mics[32].id, mics[33].id];
    commitEdit(editMicMembers([[a, at(section[0])], [b, at(section[section.length - 1])]], 'section spots').entry);
    const seen = () => {
      renderMicList();
      return [document.querySelector(`#micList .mic-card[data-mic-id="${a}"] .mic-players`).textContent,
        spotPlayers(micById(a), liveHearingSeating().seating, mics).count];
    };
    const before = seen();
    commitEdit(editMicEdit(b, m => Object.assign(m, at(section[Math.floor(section.length / 3)]))));
    return { before, after: seen() };
  });
  assert.ok(r.after[1] < r.before[1], JSON.stringify(r));
  for (const [text, count] of [r.before, r.after]) assert.match(text, new RegExp('^For ' + count + ' of '), JSON.stringify(r));
});

test('the selection mark follows the selected microphone after marks set in between', async () => {
  await fresh();
  const r = await page.evaluate(() => {
    selectedId = 'm2'; renderMicList();
    selectedId = 'm3'; syncMicListSelection();
    selectedId = 'm2'; renderMicList();
    return Array.from(document.querySelectorAll('#micList .mic-card.selected')).map(c => c.getAttribute('data-mic-id'));
  });
  assert.deepEqual(r, ['m2']);
});

test('a re-render after one microphone changed makes markup for that one alone, however long the list', async () => {
  page = await filePage({ seed: 5 });
  // Texts escaped for the lists' markup during a re-render after one rename, per list length.
  const escapes = [];
  for (const n of [50, 1000]) {
    await putSession(page, { mics: spots(n, { preamp: 'Neve', notes: 'n' }) });
    escapes.push(await page.evaluate(n => {
      const entry = editMicEdit(mics[n >> 1].id, m => { m.name = 'Harp'; });
      const real = escHtml;
      let calls = 0;
      escHtml = function (v) { calls++; return real(v); };
      try { renderMicList(); renderInputTable(); } finally { escHtml = real; }
      commitEdit(entry);
      return calls;
    }, n));
  }
  assert.equal(escapes[1], escapes[0], 'escapes at 50 and at 1000 microphones: ' + escapes);
});

test('the selection mark finds a card by any id a microphone may have', async () => {
  page = await filePage({ seed: 5 });
  await putSession(page, { mics: ['1st', 'a.b', 'x:y', 'q-_'].map((id, i) => ({ id, ch: i + 1, name: 'Spot ' + i, x: i, z: 0, height: 5 })) });
  const marks = await page.evaluate(() => {
    const out = [];
    for (const id of ['x:y', '1st', 'a.b', 'gone', null]) {
      selectedId = id;
      const found = syncMicListSelection();
      out.push([found, Array.from(document.querySelectorAll('#micList .mic-card.selected')).map(c => c.getAttribute('data-mic-id')).join()]);
    }
    return out;
  });
  assert.deepEqual(marks, [[true, 'x:y'], [true, '1st'], [true, 'a.b'], [false, ''], [true, '']]);
});
