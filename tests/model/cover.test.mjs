// The players a spot covers, from where it stands and points: timed and judged to the players
// under it, on its own side of the offstage divide, its name narrowing among them. Each delay is
// checked against one worked out here: (path to the reference − path to the capsule) over c at the
// plan's temperature, the mean over the players, to the sample at 96 kHz.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { delayRefPoint, delayTiming, micDelayOf } from '../../page/js/model/delays.js';
import { pickStaleText, playersForText } from '../../page/js/model/cover.js';
import { hearingSeating, hearingTable, isOffstage, spotPlayers } from '../../page/js/model/hearing.js';
import { CHORUS, coveredHere, mahler2 } from './sessions.mjs';

const FT = 0.3048, SRC = 1.2 / FT, STAGE = { w: 66, d: 46 };
const TREE = [{ id: 't1', ch: 1, name: 'Tree L', x: -3.5, z: -4, height: 11, pattern: 'omni' },
  { id: 't2', ch: 2, name: 'Tree C', x: 0, z: -2.5, height: 11, pattern: 'omni' }, { id: 't3', ch: 3, name: 'Tree R', x: 3.5, z: -4, height: 11, pattern: 'omni' }];
const REF = { x: 0, y: 11, z: -3.5 };
const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z);
const srcOf = p => ({ x: p.x, z: p.z, y: (p.riser ? p.riser.h : 0) + SRC });
// An offstage player beyond the left wall (x < −33, no door set) reaches the reference through
// the wall's point nearest it; a capsule among the offstage players hears it straight.
const toRef = p => (isOffstage(p) ? Math.abs(p.x + 33) + dist({ x: -33, y: SRC, z: p.z }, REF) : dist(srcOf(p), REF));
const TEMP = 14;
const cMs = (331.3 + 0.606 * TEMP) / FT / 1000;
const leadMs = (players, m) => players.reduce((a, p) => a + toRef(p) - dist(srcOf(p), { x: m.x, y: m.height, z: m.z }), 0) / players.length / cMs;

function delays(session) {
  const ref = delayRefPoint(session);
  return session.mics.map(m => micDelayOf(m, ref, delayTiming(session)));
}
const at96 = more => mahler2(Object.assign({ delay: { ref: [], tempC: TEMP }, format: { rate: 96000, bits: 24 } }, more));

test('an offstage timpani spot is timed and judged to the timpani by where it stands, not to the offstage trumpets nor to the stage\'s', () => {
  // Offstage timpani beyond the left wall, above the four offstage trumpets; a cardioid 0.9 m
  // upstage of them, aimed down the line at them and past them at the trumpets.
  const timp = (label, more) => Object.assign({ id: 'otimp', label, section: 'percussion', x: -40, z: 30, ww: 4, wd: 4, offstage: true }, more);
  const spot = name => ({ id: 'pk', ch: 9, name, x: -40, z: 30 + 0.9 / FT, height: SRC, pattern: 'cardioid', aim: 180 });
  for (const [label, more, name] of [['Timp', {}, 'Timp'], ['Timp', {}, 'Timp (off)'], ['Pk (off)', { instrument: 'timpani' }, 'Pk (off)'],
    ['Offstage Timp', {}, 'Spot 9'], ['Pk (off)', { instrument: 'timpani' }, 'Timp']]) {
    const session = at96({ mics: TREE.concat([spot(name)]) });
    session.instruments.push(timp(label, more));
    const players = session.instruments, own = players.filter(p => p.id === 'otimp');
    const d = delays(session)[3], what = label + ' / ' + name;
    const ms = leadMs(own, spot(name));
    assert.ok(Math.abs(d.ms - ms) < 1e-9, what + ': ' + d.ms + ' against ' + ms);
    assert.ok(Math.abs(d.samples - ms * 96) <= 1, what + ': ' + d.samples + ' samples against ' + ms * 96);
    assert.equal(d.players, 1, what);
    // Timed to the trumpets it would be more than 2 ms out.
    assert.ok(Math.abs(leadMs(players.filter(p => p.label === 'Offstage Tp'), spot(name)) - ms) > 2, what);
    const [row] = hearingTable(session, [session.mics[3]]);
    assert.equal(row.count, 1, what);
    assert.match(row.sentence, /^Off Tp /, what + ': the trumpets are its neighbour: ' + row.sentence);
  }
});

test('four spots over a chorus of 80 are each timed and judged to the 20 singers under it; "Sopranos" to the chorus\'s sopranos, not the soloist', () => {
  const base = mahler2().instruments.filter(p => p.section !== 'chorus');
  const chorus = [];
  ['S', 'A', 'T', 'B'].forEach((voice, row) => {
    for (let k = 0; k < 20; k++) chorus.push({ id: 'ch' + row + '_' + k, label: voice, section: 'chorus', x: -19 + k * 2, z: 41.5 + row * 1.5, ww: 2, wd: 2, riser: { h: 1 + row, w: 4, d: 2, a: 0 } });
  });
  const players = base.concat(chorus);
  const quarters = [['Chorus L', -15], ['Chorus LC', -5], ['Chorus RC', 5], ['Chorus R', 15]];
  const spots = quarters.map(([name, x], i) => ({ id: 'q' + i, ch: 20 + i, name, x, z: 43.75, height: 12, pattern: 'cardioid', tilt: 90 }));
  const sop = { id: 'sop', ch: 30, name: 'Sopranos', x: 0, z: 40.5, height: 5.5, pattern: 'cardioid', tilt: 60 };
  const session = at96({ instruments: players, sections: [CHORUS], mics: TREE.concat(spots, [sop]) });
  const got = delays(session).slice(TREE.length), rows = hearingTable(session, session.mics.slice(TREE.length));
  quarters.forEach(([name, x], i) => {
    const own = chorus.filter(p => Math.abs(p.x - x) < 5);
    assert.equal(own.length, 20);
    const ms = leadMs(own, spots[i]);
    assert.ok(Math.abs(got[i].ms - ms) < 1e-9, name + ': ' + got[i].ms + ' against ' + ms);
    assert.ok(Math.abs(got[i].samples - ms * 96) <= 1, name);
    assert.deepEqual([got[i].players, rows[i].count], [20, 20], name);
    // Timed to all 80 it would be samples out.
    assert.ok(Math.abs(leadMs(chorus, spots[i]) - ms) * 96 > 10, name);
  });
  // The sopranos it covers of the chorus (the soloist is 12 m downstage, behind its pickup).
  const own = coveredHere(sop, players, STAGE, isOffstage).filter(p => p.section === 'chorus' && p.label === 'S');
  assert.ok(own.length > 4 && own.length < 20, own.length + ' sopranos');
  const d = got[4];
  assert.ok(Math.abs(d.ms - leadMs(own, sop)) < 1e-9, 'Sopranos: ' + d.ms + ' against ' + leadMs(own, sop));
  assert.deepEqual([d.players, rows[4].count], [own.length, own.length]);
  assert.ok(d.ms > 10, 'not the soloist\'s (no delay)');
  // Without the quarter spots, one "Chorus" spot covers more of them than its quarter.
  const alone = at96({ instruments: players, sections: [CHORUS], mics: TREE.concat([Object.assign({}, spots[1], { name: 'Chorus' })]) });
  assert.ok(delays(alone)[3].players > 20);
  // A spot on the stage hears no offstage player as its own, whatever its name says.
  const by = at96({ mics: TREE.concat([{ id: 'x', ch: 9, name: 'Offstage Tp', x: -30, z: 23, height: 6, pattern: 'cardioid', aim: -90 }]) });
  const onStage = delays(by)[3];
  assert.ok(onStage.players > 0 && !/offstage/i.test(onStage.label), onStage.label);
  assert.equal(hearingSeating(by).off.filter(Boolean).length, 8);
});

test('spots named alike share the chorus by who hears each singer best; the two of a pair and two that hear alike share nothing away', () => {
  const base = mahler2().instruments.filter(p => p.section !== 'chorus');
  const chorus = [];
  for (let k = 0; k < 20; k++) chorus.push({ id: 'c' + k, label: 'S', section: 'chorus', x: -19 + k * 2, z: 41.5, ww: 2, wd: 2, riser: { h: 1, w: 4, d: 2, a: 0 } });
  const spot = (id, x) => ({ id, ch: 20 + id.charCodeAt(0) % 20, name: 'Chorus', x, z: 43.75, height: 12, pattern: 'cardioid', tilt: 90 });
  const counts = (mics, pairs = []) => {
    const session = at96({ instruments: base.concat(chorus), sections: [CHORUS], mics: TREE.concat(mics), pairs });
    return { rows: hearingTable(session, session.mics.slice(TREE.length)).map(r => r.count), delays: delays(session).slice(TREE.length).map(d => d.players) };
  };
  const alone = counts([spot('l', -8)]).rows[0];
  const cases = [
    // [what, spots, pairs, each spot's players]
    ['left and right', [spot('l', -8), spot('r', 8)], [], [10, 10]],
    ['left and right, a pair', [spot('l', -8), spot('r', 8)], [['l', 'r']], [alone, alone]],
    ['two in one place: the first by id keeps the singers, the other is left its own', [spot('b', -8), spot('a', -8)], [], [alone, alone]],
    ['three, the middle one between', [spot('l', -12), spot('m', 0), spot('r', 12)], [], null],
  ];
  for (const [what, mics, pairs, want] of cases) {
    const got = counts(mics, pairs);
    assert.deepEqual(got.delays, got.rows, what);
    if (want) assert.deepEqual(got.rows, want, what);
    else assert.ok(got.rows.every(n => n > 0 && n < alone) && got.rows.reduce((a, n) => a + n, 0) <= chorus.length, what + ': ' + got.rows);
  }
});

test('a spot\'s picked players replace those it covers, in its delay, its hearing and what the card says; a pick that no longer matches says so and uses what remains', () => {
  const chorus = [];
  ['S', 'A', 'T', 'B'].forEach((voice, row) => {
    for (let k = 0; k < 20; k++) chorus.push({ id: 'ch' + row + '_' + k, label: voice, section: 'chorus', x: -19 + k * 2, z: 41.5 + row * 1.5, ww: 2, wd: 2 });
  });
  const players = mahler2().instruments.filter(p => p.section !== 'chorus').concat(chorus);
  const spot = more => Object.assign({ id: 'q', ch: 20, name: 'Chorus L', x: -15, z: 43.75, height: 12, pattern: 'cardioid', tilt: 90 }, more);
  const plan = (m, seated = players) => at96({ instruments: seated, sections: [CHORUS], mics: TREE.concat([m]) });
  const look = session => {
    const s = hearingSeating(session), m = session.mics[3], t = spotPlayers(m, s, session.mics);
    return { d: delays(session)[3], row: hearingTable(session, [m])[0], t, text: t.mask ? playersForText(s, t.mask, t.offstage) : '', stale: pickStaleText(t.pick) };
  };
  const found = look(plan(spot()));
  assert.deepEqual([found.text, found.stale, found.d.players], ['For all 80 Chorus (S, A, T, B)', '', 80]);
  assert.notEqual(found.t.by, 'pick');
  // Each row: the pick, the seating, what the card says, what became of the pick, whom the figures
  // read (null: the picked that remain; a player offstage is heard through the wall, so not timed here).
  const sopranos = chorus.filter(p => p.label === 'S' && p.x < -10);
  const rows = [
    ['its sopranos', sopranos.map(p => p.id), players, 'For 5 of 80 Chorus (S)', '', sopranos],
    // Ids no chair holds, and a player moved offstage, across the divide.
    ['two gone, one moved away', ['gone1', 'ch0_0', 'gone2', 'ch0_1'], players.map(p => (p.id === 'ch0_1' ? Object.assign({}, p, { x: -40, offstage: true }) : p)),
      'For 2 of 80 Chorus (S)', '2 of the picked players are gone; 1 now stands out of its reach', null],
    // A violinist far downstage is still heard within reach: picked, it is timed to.
    ['a player of another section', ['ch3_0', players[0].id], players, 'For 2 players (' + players[0].label + ', B)', '', null],
  ];
  for (const [what, ids, seated, text, stale, own] of rows) {
    const m = spot({ players: ids }), got = look(plan(m, seated));
    assert.deepEqual([got.t.by, got.text, got.stale], ['pick', text, stale], what);
    const mine = own || seated.filter(p => ids.includes(p.id));
    assert.deepEqual([got.d.players, got.row.count], [mine.length, mine.length], what);
    if (mine.some(isOffstage)) continue;
    assert.ok(Math.abs(got.d.ms - leadMs(mine, m)) < 1e-9, what + ': ' + got.d.ms + ' against ' + leadMs(mine, m));
  }
  // Every picked player gone: said, and neither timed nor judged to the players it covers.
  const none = look(plan(spot({ players: ['gone1', 'gone2'] })));
  assert.match(none.t.problem, /^The 2 players picked for .* are gone: pick its players again/);
  assert.equal(none.d.players, 0);
  assert.ok(none.row.problem, 'no hearing row of the found players');
  // A main keeps the whole orchestra whatever it was given.
  const main = look(at96({ instruments: players, sections: [CHORUS], mics: TREE.concat([{ id: 'm', ch: 9, name: 'Outrigger L', x: -14, z: 2, height: 10, pattern: 'omni', players: ['ch0_0'] }]) }));
  assert.deepEqual([main.t.orchestra, main.d.of], [true, 'orchestra']);
});
