// The session record: one writer and one reader carry a session through every way it is kept
// or handed on, with the list caps and the older-build rule in one place.
'use strict';
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { setup, captureDownloads, downloads } = require('./harness');

const { openPage, filePage } = setup();
// The file's one page, at its start (its clock paused, so that no notice leaves before its
// button is pressed).
const held = () => filePage({ clock: true });

// Every member of the session record holds something of its own here (the table test below
// checks that against the record of an empty session).
const FIXTURE = {
  session: 'Bruckner 7',
  mics: [
    { id: 'm1', ch: 1, name: 'Main L', model: 'MK2H', stand: 'Suspended / Flown', height: 12, x: -3, z: 8, color: '#336699', notes: 'tree', pattern: 'omni' },
    { id: 'm2', ch: 2, name: 'Spot Vc', stand: 'Floor', height: 4, x: 6, z: 14, gain: 40, color: '#c8a96e' },
    { id: 'm3', ch: 3, name: 'Main R', model: 'MK2H', height: 12, x: 3, z: 8, aim: 20, tilt: 15, pattern: 'omni' },
  ],
  instruments: [
    { id: 'p1', label: 'Vc 1', section: 'strings', x: 6, z: 15, ww: 2, wd: 2, facing: -30 },
    { id: 'p2', label: 'Timp', section: 'percussion', x: 0, z: 30, ww: 4, wd: 3, riser: { h: 2, w: 8, d: 6, a: 0 } },
    { id: 'p3', label: 'Alto 1', section: 'chorus', x: -8, z: 34 },
    { id: 'p4', label: 'Tp 5', section: 'brass', x: -40, z: 20, offstage: true },
  ],
  sections: [{ key: 'chorus', label: 'Chorus', color: '#aa5599' }],
  panels: [{ x: 5, z: 18, w: 4, d: 0.5, a: 30, h: 6.5, label: 'Gobo A' }],
  venue: 'studio',
  stage: { w: 80, d: 52.5 },
  room: { volume: 18750, rt60: 1.9 },
  balance: { brass: -6, strings: 3.5 },
  dynamic: 'mf',
  units: 'm',
  offstage: { lossDb: 25, door: { x: 40, z: 30 } },   // on the right wall of the 80 × 52.5 ft stage
  passages: [{ name: 'Adagio', dynamic: 'pp', plays: ['strings', 'Timp'], chairs: ['p4'] }, { name: 'Tutti', dynamic: 'ff', plays: [] }],
  passage: 'Adagio',
  delay: { ref: ['m1'], tempC: 24 },
  format: { rate: 96000, bits: 32 },
  pairs: [['m1', 'm3']],
  pairsOrdered: true,
  view: { recordingAngle: true },
  camera: { azimuth: 30, elevation: 40, zoom: 9, vw: 900, vh: 700 },
};

// Each member of the session as the page holds it, written by the record writer (JSON text; null
// for a member it leaves out), for every member of its table but the stamps of a write (save time,
// version).
const members = page => page.evaluate(() => {
  const r = _sessionRecord({ view: true });
  return Object.fromEntries(_SESSION_MEMBERS.filter(d => !d.stamp).map(d => [d.key, r[d.key] === undefined ? null : JSON.stringify(r[d.key])]));
});

let source;   // the fixture as applied, and the texts each way of keeping it writes
before(async () => {
  const page = await held();
  await captureDownloads(page);
  source = await page.evaluate(async f => {
    applySessionData(f);
    autosaveNow();
    await saveSessionHtml();
    saveSession();
    return {
      autosave: localStorage.getItem('quorvel_autosave'),
      current: currentSessionJson(),
      link: await packSession(viewPayload()),
      hall: _hallFromStage('Studio 2', { mics: 'all' }),
    };
  }, FIXTURE);
  await page.waitForFunction(() => window.__downloads.length === 2);
  const [html, json] = await downloads(page);
  Object.assign(source, { pageFile: html.text, backup: json.text, members: await members(page) });
  // An empty session on a fresh page: every member as a session that sets none of them has it.
  const blank = await held();
  await blank.evaluate(() => applySessionData({ instruments: [] }));
  source.empty = await members(blank);
});

// The session through every way it is kept or handed on and back into a fresh page, member by
// member. The members are those of the record writer's own table: a member added there that the
// fixture leaves at its default fails here until it is given a value, and then every way must
// carry it (or this table says that way leaves it out).
test('every member of the session comes back through every way it is kept or handed on', async () => {
  const fresh = async (fn, arg) => {
    const p = await held();
    if (fn) await p.evaluate(fn, arg);
    return p;
  };
  // A hall goes onto an empty plot, so that its microphones keep their ids and channels; it
  // carries the stage (room kind, seating, gobos) and the house microphones with their pairs.
  const HALL_LEAVES = ['session', 'camera', 'units', 'room', 'delay', 'format', 'balance', 'dynamic', 'offstage', 'passages', 'passage', 'view'];
  const WAYS = [
    // [way, a fresh page that received it, the members that way leaves out]
    ['autosave and reload', () => openPage({ storage: { quorvel_autosave: source.autosave } }), ['view']],
    ['earlier version', () => fresh(t => { _historySnapshot('', t); restoreHistory(0); }, source.current), ['view']],
    ['data backup opened with ⬆ Load', () => fresh(t => _openSessionText(t), source.backup), []],
    ['page file opened in a browser', () => openPage({ html: source.pageFile, path: '/saved/Bruckner_7.html' }), []],
    ['page file opened with ⬆ Load', () => fresh(t => _openSessionText(t), source.pageFile), []],
    ['view link', async () => {
      const p = await openPage({ hash: '#view=' + source.link });
      await p.waitForFunction(() => viewOnly && mics.length === 3);
      return p;
    }, ['camera']],
    ['saved hall', () => fresh(h => {
      localStorage.setItem('quorvel_halls', JSON.stringify([h]));
      applySessionData({ mics: [] });
      loadHallById(h.id);
    }, source.hall), HALL_LEAVES],
    ['hall link', async () => {
      const p = await fresh(() => applySessionData({ mics: [] }));
      await p.evaluate(async h => openSharedHall(await packSession({ hall: h, _v: 4 })), source.hall);
      await p.click('#toast-container .toast button:has-text("Add to my halls")');
      await p.click('#toast-container .toast button:has-text("Load it now")');
      return p;
    }, HALL_LEAVES],
  ];
  const keys = Object.keys(source.members);
  assert.deepEqual(keys.filter(k => source.members[k] === source.empty[k]), [], 'members the fixture leaves as an empty session has them');
  for (const [way, open, leaves] of WAYS) {
    const page = await open();
    const got = await members(page);
    for (const k of keys) {
      if (leaves.includes(k)) assert.notEqual(got[k], source.members[k], way + ' is said to leave out ' + k + ', yet carries it');
      else assert.equal(got[k], source.members[k], way + ': ' + k);
    }
    assert.deepEqual(page.errors.map(String), [], way);
    await page.context().close();
  }
});

test('the stored record: members in order, one version number, seating last', async () => {
  const rec = JSON.parse(source.autosave);
  // Beside the save time the autosave names its write (and the one it replaced) for the other tabs.
  const keys = Object.keys(rec).filter(k => k !== '_over');
  assert.deepEqual(keys, ['session', 'mics', 'camera', 'venue', 'units', 'stage', 'room', 'panels', 'delay', 'format', 'pairs', 'pairsOrdered', 'balance', 'dynamic', 'offstage', 'passages', 'passage', '_savedAt', '_write', '_v',
    'sections', 'instruments']);
  assert.equal(rec._v, 4);
  assert.deepEqual(Object.keys(JSON.parse(source.current)), keys.filter(k => k !== '_write'));
  // The files keep the order they always had, every later member after it; the page file adds
  // the version and the save time, the data backup neither.
  const fileOrder = ['session', 'mics', 'sections', 'instruments', 'panels', 'camera', 'venue', 'delay', 'units', 'stage', 'room', 'format', 'pairs', 'pairsOrdered', 'balance', 'dynamic', 'offstage', 'passages', 'passage', 'view'];
  assert.deepEqual(Object.keys(JSON.parse(source.backup)), fileOrder);
  const embedded = source.pageFile.slice(source.pageFile.indexOf('const _EMBEDDED_SESSION = ') + 26);
  assert.deepEqual(Object.keys(JSON.parse(JSON.parse(embedded.slice(0, embedded.indexOf(';</script>'))))), fileOrder.concat(['_v', '_savedAt']));
});

// Records as an earlier build or another program wrote them, some without members the page
// always keeps: read from a file they keep their own order and gain the missing members after
// it, in the order they always have, so the session is saved and packed into a link as the same
// text.
test('records written without some members keep their order and gain the missing ones in the same order', async () => {
  const page = await held();
  const old = [
    { name: 'Bare', ch: '7', gain: '', notes: 5 },
    { stand: 'Suspended / flown', id: 'm9', z: '4', x: 2, height: null, model: 'MK4', color: 'red', input: 12, extra: 1, ch: 2 },
    { id: 'm3', color: '#abc', height: '', preamp: 'Neve', brand: 'Schoeps', pattern: 'omni', name: 'Full', gain: 0 },
  ];
  const [saved, linked] = await page.evaluate(list => {
    applySessionData({ session: 'Old', mics: list });
    return [JSON.stringify(JSON.parse(currentSessionJson()).mics), JSON.stringify(viewPayload().mics)];
  }, old);
  assert.equal(saved.replace(/"mic_[0-9a-z]{7}"/, '"mic_?"'), '[' + [
    '{"name":"Bare","ch":7,"gain":"","notes":"5","id":"mic_?","x":0,"z":0,"height":6,"color":"#c8a96e","stand":""}',
    '{"stand":"Suspended / flown","id":"m9","z":4,"x":2,"height":6,"model":"MK4","color":"#c8a96e","input":"12","ch":2}',
    '{"id":"m3","color":"#abc","height":6,"preamp":"Neve","brand":"Schoeps","pattern":"omni","name":"Full","gain":0,"x":0,"z":0,"stand":""}',
  ].join(',') + ']');
  assert.equal(linked, saved);
});

const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));
const big = Object.assign({}, FIXTURE, {
  mics: many(5001, i => ({ id: 'm' + i, x: i % 60, z: 5 })),
  instruments: many(2001, i => ({ id: 'p' + i, x: i % 60, z: 10 })),
  panels: many(61, i => ({ x: i % 60, z: 20 })),
  _v: 4,
});

test('caps and the older-build rule, by way of arrival', async () => {
  const seatingOf = n => JSON.stringify({ mics: [{ id: 'a' }], instruments: many(n, i => ({ id: 'q' + i })) });
  // The page at its start, then receiving a session through one of its functions.
  const applied = async (fn, arg) => { const p = await held(); await p.evaluate(fn, arg); return p; };
  const rows = [
    // [case, a page that received it, microphones, chairs, gobos]
    ['a file is capped', () => applied(b => applySessionData(b), big), 5000, 2000, 60],
    ['a page file is capped', () => openPage({ embed: JSON.stringify(big) }), 5000, 2000, 60],
    ['the device autosave keeps all it made but the gobos', () => openPage({ storage: { quorvel_autosave: JSON.stringify(big) } }), 5001, 2001, 60],
    ['an older autosave keeps the default seating', () => openPage({ storage: { quorvel_autosave: JSON.stringify(Object.assign({}, FIXTURE, { _v: 3 })) } }), 3, 89, 1],
    ['an older earlier version keeps the current seating', () => applied(f => {
      _historySnapshot('', JSON.stringify(f)); restoreHistory(0);
    }, FIXTURE), 3, 89, 1],
    ['a file of any version brings its seating', () => applied(f => applySessionData(f), FIXTURE), 3, 4, 1],
    ['an empty seating empties the stage', () => applied(t => applySessionData(JSON.parse(t)), seatingOf(0)), 1, 0, 0],
    ['a missing seating keeps the stage', () => applied(() => applySessionData({ mics: [{ id: 'a' }] })), 1, 89, 0],
  ];
  for (const [label, open, nMics, nChairs, nPanels] of rows) {
    const page = await open();
    const got = await page.evaluate(() => [mics.length, INSTRUMENTS.length, PANELS.length]);
    assert.deepEqual(got, [nMics, nChairs, nPanels], label);
    await page.context().close();
  }
});

test('the reader leaves the page alone and refuses what is not a session', async () => {
  const page = await held();
  const got = await page.evaluate(([f, b]) => {
    const before = JSON.stringify([mics, INSTRUMENTS, PANELS, VENUE]);
    const rec = readLiveSessionRecord(f);
    const untouched = JSON.stringify([mics, INSTRUMENTS, PANELS, VENUE]) === before;
    const refused = [null, [], 'text', 3, undefined].map(v => readLiveSessionRecord(v));
    let thrown = null;
    try { applySessionData([1]); } catch (e) { thrown = e.message; }
    return { untouched, n: rec.mics.length, refused, thrown, empty: readLiveSessionRecord({}, { requireContent: true }),
      omitted: readLiveSessionRecord(b).omitted, uncapped: readLiveSessionRecord(b, { caps: {} }).omitted };
  }, [FIXTURE, big]);
  assert.deepEqual(got, { untouched: true, n: 3, refused: [null, null, null, null, null], thrown: 'no session found', empty: null,
    omitted: { mics: 1, instruments: 1, panels: 1 }, uncapped: { mics: 0, instruments: 0, panels: 0 } });
});

test('up to 64 sections of the user\'s own travel with the session; the built-in ones never take their places', async () => {
  const page = await held();
  const text = await page.evaluate(() => {
    // A section no player stands in is not kept, and does not count. The players stand in more
    // sections than a file's reader keeps: put by an edit of the seating, as players are added.
    for (let i = 0; i <= 65; i++) putSection('own' + i, { color: '#112233', label: 'Own ' + i });
    commitEdit(changeSeating('own sections', Array.from({ length: 65 }, (_, i) => sanitizeInst({ id: 'p' + (i + 1), label: 'P' + (i + 1), section: 'own' + (i + 1) }, INST_SECTIONS))));
    return currentSessionJson();
  });
  const rec = JSON.parse(text);
  assert.equal(rec.sections.length, 64);
  assert.deepEqual([rec.sections[0].key, rec.sections[63].key], ['own1', 'own64']);
  await page.context().close();
  // A fresh page (its section table has the built-in ones only) reads it back.
  const fresh = await openPage({ storage: { quorvel_autosave: text } });
  assert.deepEqual(await fresh.evaluate(() => [58, 59, 64, 65].map(i => INSTRUMENTS[i - 1].section)), ['own58', 'own59', 'own64', 'strings']);
});

test('the room, the balance, the dynamic and the stage: clamped to physical ranges, left out when there are none', async () => {
  const page = await held();
  const rooms = [
    // [stored room, as read]: q 1 to 8 to a tenth; a room written without one has a hall's, 2
    [{ volume: 18750, rt60: 1.9 }, { volume: 18750, rt60: 1.9, q: 2 }],
    [{ volume: 3, rt60: 0.01, q: 0.2 }, { volume: 10, rt60: 0.1, q: 1 }],
    [{ volume: 1e12, rt60: 1e6, q: 1e9 }, { volume: 500000, rt60: 15, q: 8 }],
    [{ volume: 800.4, rt60: 0.456, q: 1.26 }, { volume: 800, rt60: 0.46, q: 1.3 }],
    [{ volume: 20000, rt60: 4, q: 1 }, { volume: 20000, rt60: 4, q: 1 }],
    [{ volume: 20000, rt60: 4, q: '1' }, { volume: 20000, rt60: 4, q: 2 }],
    [{ volume: 20000, rt60: 4, q: -1 }, { volume: 20000, rt60: 4, q: 2 }],
    [{ volume: 0, rt60: 2 }, null],
    [{ volume: -5, rt60: 2 }, null],
    [{ volume: '15000', rt60: 2 }, null],
    [{ volume: 15000 }, null],
    [{ volume: 15000, rt60: NaN }, null],
    ['hall', null],
    [[15000, 2], null],
    [undefined, null],
  ];
  const balances = [
    // [stored balance, as read]
    [{ brass: -6, own1: 2.25 }, { brass: -6, own1: 2.3 }],
    [{ brass: 99, strings: -99 }, { brass: 30, strings: -30 }],
    [{ brass: 0, strings: '3', woodwind: null, __proto__: { harp: 4 } }, {}],
    [[1, 2], {}],
    ['loud', {}],
  ];
  const dynamics = [
    // [stored dynamic, as read]
    ['pp', 'pp'], ['mf', 'mf'], ['ff', 'ff'], ['FF', 'ff'], ['fff', 'ff'], [2, 'ff'], [undefined, 'ff'],
  ];
  const stages = [
    // [stored stage, as read]: 10 to 200 ft each way to the hundredth; what is no size is the 66 × 46 ft stage
    [{ w: 80, d: 52.5 }, { w: 80, d: 52.5 }],
    [{ w: 5, d: 500 }, { w: 10, d: 200 }],
    [{ w: 72.254, d: 55.846 }, { w: 72.25, d: 55.85 }],
    // 14 × 10 m, as typed in metres
    [{ w: 14 / 0.3048, d: 10 / 0.3048 }, { w: 45.93, d: 32.81 }],
    [{ w: 0, d: -3 }, { w: 66, d: 46 }],
    [{ w: '80', d: 50 }, { w: 66, d: 50 }],
    [{ w: 1e300 }, { w: 200, d: 46 }],
    ['big', { w: 66, d: 46 }],
    [undefined, { w: 66, d: 46 }],
  ];
  const got = await page.evaluate(([rooms, balances, dynamics, stages]) => ({
    rooms: rooms.map(([v]) => readLiveSessionRecord({ room: v }).room),
    balances: balances.map(([v]) => readLiveSessionRecord({ balance: v }).balance),
    dynamics: dynamics.map(([v]) => readLiveSessionRecord({ dynamic: v }).dynamic),
    stages: stages.map(([v]) => readLiveSessionRecord({ stage: v }).stage),
    // A session without them writes none of these members, shows no acoustics and the 66 × 46 ft stage.
    bare: (() => { applySessionData({ mics: [{ id: 'a' }] }); const rec = JSON.parse(currentSessionJson()); return ['room' in rec, 'balance' in rec, 'dynamic' in rec, 'stage' in rec, ROOM, DYNAMIC, STAGE]; })(),
    // A link and a data backup carry them.
    linked: (() => { applySessionData({ mics: [{ id: 'a' }], room: { volume: 900, rt60: 0.4, q: 1 }, balance: { harp: 5 }, dynamic: 'pp', stage: { w: 90, d: 60 } });
      const v = viewPayload(), b = _backupRecord(); return [v.room, b.room, JSON.parse(currentSessionJson()).room, v.balance, v.dynamic, b.dynamic, v.stage, b.stage]; })(),
  }), [rooms, balances, dynamics, stages]);
  rooms.forEach(([v, want], i) => assert.deepEqual(got.rooms[i], want, JSON.stringify(v)));
  balances.forEach(([v, want], i) => assert.deepEqual(got.balances[i], want, JSON.stringify(v)));
  dynamics.forEach(([v, want], i) => assert.equal(got.dynamics[i], want, JSON.stringify(v)));
  stages.forEach(([v, want], i) => assert.deepEqual(got.stages[i], want, JSON.stringify(v)));
  assert.deepEqual(got.bare, [false, false, false, false, null, 'ff', { w: 66, d: 46 }]);
  const church = { volume: 900, rt60: 0.4, q: 1 };
  assert.deepEqual(got.linked, [church, church, church, { harp: 5 }, 'pp', 'pp', { w: 90, d: 60 }, { w: 90, d: 60 }]);
  assert.deepEqual(page.errors.map(String), []);
});
