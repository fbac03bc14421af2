// The Mic List: order, filter, tab count and legend; the two-press clear and delete with
// their timers; the "Undo" of their notices; the stage's context menu.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, putSession } = require('./harness');

const { openPage } = setup();

const PLOT = [
  { id: 'a', ch: 2, name: 'Decca L', model: 'Schoeps MK2H', stand: 'Suspended / Flown', preamp: 'Neve', gain: 0, height: 12, x: -5, z: 2, notes: '', color: '#c8a96e' },
  { id: 'b', ch: '', name: 'Harp spot', model: '', stand: 'Short Boom', preamp: '', gain: 30, height: 4, x: -24, z: 20, notes: 'low', color: '#7eb8c9' },
  { id: 'c', ch: 1, name: 'Decca C', model: 'Schoeps MK2H', stand: 'Suspended / Flown', preamp: 'Neve', gain: 42, height: 12, x: 0, z: 4, notes: '', color: '#c8a96e' },
  { id: 'd', ch: 12, name: 'Vln I spot', model: 'DPA 4011', stand: 'Short Boom', preamp: 'Focusrite', gain: 45, height: 7, x: -14, z: 9, notes: '', color: '#c97e7e' },
];

// The microphones `list` (PLOT by default) on the page, with their stereo `pairs`.
const load = (page, list, pairs) => putSession(page, { mics: list || PLOT, pairs });

const cards = page => page.$$eval('#micList .mic-card', els => els.map(e => e.dataset.micId));
const tabCount = page => page.textContent('#tab-btn-mics');
const legendLines = page => page.$$eval('#legend .legend-item:not(.legend-shade)', els => els.map(e => e.textContent));

test('cards in channel order, details, and a filter over name, model, preamp, notes and channel', async () => {
  const page = await openPage();
  await load(page);
  assert.deepEqual(await cards(page), ['b', 'c', 'a', 'd']);   // no channel first
  const card = await page.$eval('#micList .mic-card[data-mic-id="a"]', e => ({
    color: e.style.getPropertyValue('--mic-color'), text: e.querySelector('.mic-card-details').textContent }));
  assert.equal(card.color, '#5599ff');                          // flown
  assert.match(card.text, /Gain: 0dB/);                        // 0 dB is a gain
  assert.match(card.text, /28' FROM LEFT EDGE {2}· {2}2' UPSTAGE$/);
  // The two Decca microphones are the reference; the others show their delay and whose sound it
  // lines up (the harp spot stands by the harps, the violin spot by the first violins).
  const delays = await page.$$eval('#micList .mic-delay', els => els.map(e => [e.closest('.mic-card').dataset.micId, e.textContent]));
  assert.deepEqual(delays.map(d => d[0]), ['b', 'd']);
  assert.match(delays[0][1], /^⏱ \d+\.\d+ ms · timed to Harps, 2 players$/);

  const cases = [['decca', ['c', 'a']], ['focus', ['d']], ['LOW', ['b']], ['1', ['c', 'd']], ['boom', []]];
  for (const [f, want] of cases) {
    await page.fill('#micFilterInput', f);
    assert.deepEqual(await cards(page), want, f);
    assert.equal(await page.textContent('#micFilterCount'), want.length + '/4');
  }
  assert.match(await page.textContent('#micList'), /No mics match “boom”/);
  await page.fill('#micFilterInput', '');
  assert.equal(await page.textContent('#micFilterCount'), '');
});

test('the tab count and the legend follow the microphones, also while the filter matches nothing', async () => {
  const page = await openPage();
  await load(page);
  assert.equal(await tabCount(page), 'Mic List4');
  assert.deepEqual(await legendLines(page), ['Harp spot', 'CH1 Decca C', 'CH2 Decca L', 'CH12 Vln I spot']);
  await page.fill('#micFilterInput', 'zzz');
  await page.evaluate(() => commitEdit(deleteEdit({ mics: mics.slice(2).map(m => m.id) })));
  assert.equal(await tabCount(page), 'Mic List2');
  assert.deepEqual(await legendLines(page), []);
  assert.equal(await page.textContent('#micFilterCount'), '0/2');

  // Nine kept microphones: the legend names the first eight.
  await page.fill('#micFilterInput', 'spot');
  await load(page, Array.from({ length: 10 }, (_, i) => ({ id: 's' + i, ch: i + 1, name: 'Spot ' + i, x: 0, z: 5, height: 6 }))
    .concat([{ id: 'x', ch: 11, name: 'Main', x: 0, z: 0, height: 6 }]));
  const lines = await legendLines(page);
  assert.equal(lines.length, 8);
  assert.equal(lines[7], 'CH8 Spot 7');
  assert.equal(await tabCount(page), 'Mic List11');
});

test('each card shows its pattern, aim and tilt as stored, and its stereo pair, which follows a split', async () => {
  const page = await openPage();
  const base = { stand: 'Short Boom', height: 6, z: 5, model: '', color: '#c8a96e' };
  await load(page, [
    Object.assign({}, base, { id: 'l', ch: 1, name: 'ORTF L', pattern: 'cardioid', aim: -62.5, x: -0.3 }),
    Object.assign({}, base, { id: 'r', ch: 2, name: 'ORTF R', pattern: 'cardioid', aim: 62.5, tilt: 10, x: 0.3 }),
    Object.assign({}, base, { id: 't', ch: 3, name: 'Tree', model: 'Schoeps MK2H', x: 0, z: 8 }),
    Object.assign({}, base, { id: 's', ch: 4, name: 'Spot', model: 'Coles 4038', aim: 179.96, tilt: -12.5, x: 9 }),
  ], [['l', 'r']]);
  const read = () => page.$$eval('#micList .mic-card', els => els.map(e => [e.dataset.micId,
    ...['.mic-pattern', '.mic-aim', '.mic-pair'].map(s => e.querySelector(s) ? e.querySelector(s).textContent : null)]));
  // [id, pattern, aim and tilt, pair]
  assert.deepEqual(await read(), [
    ['l', 'Pattern: cardioid', 'Aim: −62.5° · tilt level', 'Stereo pair: left, with ORTF R'],
    ['r', 'Pattern: cardioid', 'Aim: +62.5° · tilt 10° down', 'Stereo pair: right, with ORTF L'],
    ['t', 'Pattern: omni from the model', 'Aim: 0° · tilt level', null],
    ['s', 'Pattern: —', 'Aim: +180° · tilt 12.5° up', null],
  ]);
  // The pair card writes the aims as stored too, not rounded to whole degrees.
  await page.evaluate(() => { selectMic('l'); renderPairCard(); });
  assert.equal(await page.textContent('#pairFigures [data-fig="aims"] b'), '−62.5° / +62.5° (124.4° apart)');
  // A split (an edit of the pairs alone) reaches the cards it changed.
  await page.evaluate(() => splitStereoPair('l'));
  assert.deepEqual((await read()).map(c => c[3]), [null, null, null, null]);
  assert.deepEqual(page.errors, []);
});

test('clear all: the first press arms for 3 s, the second clears, Undo brings the list back', async () => {
  const page = await openPage({ clock: true });
  await load(page);
  await page.click('#clearBtn');
  assert.equal(await page.textContent('#clearBtn'), '⚠ Confirm Clear?');
  await page.clock.runFor(2999);
  assert.equal(await page.textContent('#clearBtn'), '⚠ Confirm Clear?');
  await page.clock.runFor(1);
  assert.equal(await page.textContent('#clearBtn'), '✕');
  assert.equal(await page.evaluate(() => mics.length), 4);

  await page.click('#clearBtn');
  await page.clock.runFor(1500);
  await page.click('#clearBtn');
  assert.equal(await page.textContent('#clearBtn'), '✕');
  assert.deepEqual(await page.evaluate(() => [mics.length, localStorage.getItem('quorvel_autosave'), undoStack.at(-1).label]),
    [0, null, 'clear all mics']);
  assert.match(await page.textContent('#micList'), /No microphones yet/);
  assert.equal(await tabCount(page), 'Mic List');
  const t = await toasts(page);
  assert.deepEqual([t.at(-1).kind, t.at(-1).text], ['info', 'All mics cleared']);
  await page.click('#toast-container .toast button');
  assert.deepEqual(await cards(page), ['b', 'c', 'a', 'd']);

  // Nothing to clear: nothing arms.
  await load(page, []);
  await page.click('#clearBtn');
  assert.equal(await page.textContent('#clearBtn'), '✕');
});

test('delete from the form: 2.5 s to confirm, and never for a microphone it was not armed for', async () => {
  const page = await openPage({ clock: true });
  await load(page);
  await page.click('#micList .mic-card[data-mic-id="d"]');
  await page.click('#btnDeleteMic');
  assert.equal(await page.textContent('#btnDeleteMic'), '⚠ Confirm?');
  await page.clock.runFor(2499);
  assert.equal(await page.textContent('#btnDeleteMic'), '⚠ Confirm?');
  await page.clock.runFor(1);
  assert.equal(await page.textContent('#btnDeleteMic'), 'Delete');

  // Armed for one microphone, then another is opened: the next press only arms again.
  await page.click('#btnDeleteMic');
  await page.click('#micList .mic-card[data-mic-id="c"]');
  assert.equal(await page.textContent('#btnDeleteMic'), 'Delete');
  await page.click('#btnDeleteMic');
  assert.equal(await page.evaluate(() => mics.length), 4);
  assert.equal(await page.textContent('#btnDeleteMic'), '⚠ Confirm?');

  // Armed, then the selection changes behind the form's back (the stage clears it).
  await page.evaluate(() => { selectedId = null; });
  await page.click('#btnDeleteMic');
  assert.equal(await page.evaluate(() => mics.length), 4);

  await page.evaluate(() => selectMic('c'));
  await page.click('#btnDeleteMic');
  await page.click('#btnDeleteMic');
  assert.deepEqual(await cards(page), ['b', 'a', 'd']);
  assert.equal(await tabCount(page), 'Mic List3');
  assert.equal(await page.evaluate(() => editForm.style.display), 'none');
  const t = await toasts(page);
  assert.deepEqual([t.at(-1).kind, t.at(-1).text], ['info', 'Decca C deleted']);
});

test('a deletion notice undoes that deletion only, never a later edit', async () => {
  const page = await openPage({ clock: true });
  await load(page);
  // The held notices stack over the foot of the panel; the form's button is pressed directly.
  const deleteVia = async id => {
    await page.click(`#micList .mic-card[data-mic-id="${id}"]`);
    await page.$eval('#btnDeleteMic', b => { b.click(); b.click(); });
  };
  await deleteVia('d');
  await page.click('#toast-container .toast:last-child button');
  assert.deepEqual(await cards(page), ['b', 'c', 'a', 'd']);

  await deleteVia('d');
  // A later edit: duplicating the Decca L from its card.
  await page.click('#micList .mic-card[data-mic-id="a"] .mic-dup-btn');
  const before = await page.evaluate(() => mics.map(m => m.name));
  assert.ok(before.includes('Decca R') && !before.includes('Vln I spot'));
  await page.click('#toast-container .toast:has-text("Vln I spot deleted") button');
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.name)), before);
});

test('right-click on a microphone opens its menu, kept inside the window; elsewhere the browser menu stays', async () => {
  const page = await openPage({ viewport: { width: 1200, height: 800 } });
  await load(page);
  const at = await page.evaluate(() => {
    const m = mics.find(m => m.id === 'd');
    const p = project(m.x, m.height, m.z);
    const r = document.getElementById('stage3d').getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  });
  await page.mouse.click(at.x, at.y, { button: 'right' });
  assert.equal(await page.evaluate(() => [micCtxMenu.style.display, _ctxMicId].join()), 'block,d');
  await page.click('#micCtxMenu button:has-text("Duplicate")');
  assert.deepEqual(await page.evaluate(() => [micCtxMenu.style.display, mics.at(-1).name]), ['none', 'Vln I spot copy']);

  // An empty spot of the stage: the page leaves the event alone.
  const prevented = await page.evaluate(() => new Promise(resolve => {
    const cv = document.getElementById('stage3d');
    const r = cv.getBoundingClientRect();
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 5, clientY: r.top + 5 });
    cv.dispatchEvent(e);
    resolve(e.defaultPrevented);
  }));
  assert.equal(prevented, false);

  // Near the bottom-right corner the menu stays 8 px inside the window.
  await page.evaluate(() => showMicCtxMenu('a', 1195, 795));
  const box = await page.$eval('#micCtxMenu', e => e.getBoundingClientRect().toJSON());
  assert.equal(Math.round(box.right), 1200 - 8);
  assert.equal(Math.round(box.bottom), 800 - 8);
  await page.mouse.click(100, 100);
  assert.equal(await page.evaluate(() => micCtxMenu.style.display), 'none');
  assert.deepEqual(page.errors, []);
});

// The list selects as the stage does: Shift+click and Ctrl+click add a card to the group or take it
// out (a single selection joins first), without selecting the page's text, and two microphones so
// selected make a stereo pair.
test('Shift+click and Ctrl+click select in the list as on the stage, and two so selected make a stereo pair', async () => {
  const page = await openPage();
  await load(page);
  const state = () => page.evaluate(() => ({
    group: [...multiMicIds].sort(), selected: selectedId,
    marked: [...document.querySelectorAll('#micList .mic-card.selected')].map(e => e.dataset.micId).sort(),
    text: String(window.getSelection()), make: document.getElementById('selBarMakePair').disabled,
  }));
  const card = id => '#micList .mic-card[data-mic-id="' + id + '"] .mic-name';
  const STEPS = [
    ['a click selects one', () => page.click(card('a')), { group: [], selected: 'a', marked: ['a'], text: '', make: true }],
    ['Shift+click joins a second', () => page.click(card('c'), { modifiers: ['Shift'] }), { group: ['a', 'c'], selected: null, marked: ['a', 'c'], text: '', make: false }],
    ['Ctrl+click joins a third', () => page.click(card('d'), { modifiers: ['Control'] }), { group: ['a', 'c', 'd'], selected: null, marked: ['a', 'c', 'd'], text: '', make: true }],
    ['Ctrl+click takes it out again', () => page.click(card('d'), { modifiers: ['Control'] }), { group: ['a', 'c'], selected: null, marked: ['a', 'c'], text: '', make: false }],
  ];
  for (const [what, act, want] of STEPS) {
    await act();
    assert.deepEqual(await state(), want, what);
  }
  await page.click('#selBarMakePair');
  assert.deepEqual(await page.evaluate(() => PAIRS), [['a', 'c']]);
  // A plain click goes back to one.
  await page.click(card('b'));
  assert.deepEqual(await state(), { group: [], selected: 'b', marked: ['b'], text: '', make: true });
  assert.deepEqual(page.errors, []);
});
