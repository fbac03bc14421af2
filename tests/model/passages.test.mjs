// Passages: the plan keeps who plays at which dynamic, and the hearing reads the passage chosen
// (players who do not play in it are silent); a plan without passages reads as everyone at its
// dynamic.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { delayWhoseText } from '../../page/js/model/channels.js';
import { delayRefPoint, delayTiming, micDelayOf } from '../../page/js/model/delays.js';
import { hearingSeating, hearingTable, passageOf, playersDr, spillOf } from '../../page/js/model/hearing.js';
import { readSessionRecord, sessionRecordOf } from '../../page/js/model/session-record.js';
import { mahler2 } from './sessions.mjs';

// Spots 3.5 ft in front of Harp 1 and Timp 1, aimed at them, and the tree's centre over the podium.
const MICS = [
  { id: 'hp', name: 'Harp 1', x: -27, z: 16.5, height: 5, pattern: 'cardioid', aim: 0 },
  { id: 'tp', name: 'Timp 1', x: -6.5, z: 31.5, height: 5, pattern: 'cardioid', aim: 0 },
  { id: 'tc', name: 'Tree C', x: 0, z: 7.5, height: 11, pattern: 'omni', aim: 0 },
];
const rows = more => Object.fromEntries(hearingTable(mahler2(Object.assign({ dynamic: 'pp', mics: MICS }, more))).map(r => [r.id, r]));

test('a plan reads and writes its passages; one without them, or with none chosen, is everyone at its dynamic', () => {
  const cases = [
    // [passages as a file gives them, the chosen name, the passages read, the name read]
    [undefined, undefined, [], ''],
    ['tutti', 'tutti', [], ''],
    [[{ name: ' Adagio ', dynamic: 'pp', plays: [' strings ', 'Timp 1', 'strings', 7, ''] }], 'adagio',
      [{ name: 'Adagio', dynamic: 'pp', plays: ['strings', 'Timp 1'] }], 'Adagio'],
    // Blank, nameless and repeated names are left out; an unknown dynamic is the default; a name chosen that is none of them is none.
    [[{ name: '' }, { dynamic: 'pp' }, { name: 'Coda', dynamic: 'fff' }, { name: 'CODA', dynamic: 'pp' }, null], 'Scherzo',
      [{ name: 'Coda', dynamic: 'ff', plays: [] }], ''],
  ];
  for (const [passages, passage, want, chosen] of cases) {
    const r = readSessionRecord({ passages, passage });
    assert.deepEqual([r.passages, r.passage], [want, chosen], JSON.stringify(passages));
    const written = sessionRecordOf(r, { savedAt: false, version: false });
    assert.deepEqual([written.passages, written.passage], [want.length ? want : undefined, chosen || undefined]);
    assert.deepEqual(readSessionRecord(JSON.parse(JSON.stringify(written))).passages, want);
  }
  const s = readSessionRecord({ dynamic: 'mf', passages: [{ name: 'Tutti', dynamic: 'ff' }] });
  assert.deepEqual(passageOf(s), { name: '', dynamic: 'mf', plays: [] });
  assert.deepEqual(passageOf(Object.assign({}, s, { passage: 'Tutti' })), { name: 'Tutti', dynamic: 'ff', plays: [] });

  // Passages kept but none chosen, or one of everyone at the plan's dynamic, read as the plan without them.
  const plain = rows({});
  for (const more of [{ passages: [{ name: 'Strings', dynamic: 'pp', plays: ['strings'] }] },
    { passages: [{ name: 'All', dynamic: 'pp', plays: [] }], passage: 'All' }]) {
    const r = rows(more);
    for (const id of Object.keys(plain)) {
      assert.equal(r[id].dr, plain[id].dr, id);
      assert.deepEqual(r[id].neighbour, plain[id].neighbour, id);
    }
  }
});

test('a Mahler Second at pp: in a passage of strings, harps and timpani the harp and timpani spots hear their own instrument above their neighbours', () => {
  // Everyone at pp, the brass too: the horns drown both spots.
  const all = rows({});
  for (const id of ['hp', 'tp']) assert.ok(all[id].neighbour.db > 0, id + ' hears ' + all[id].neighbour.abbr + ' over its own player at pp tutti');

  const quiet = rows({ passages: [{ name: 'Strings and harps', dynamic: 'pp', plays: ['strings', 'harp', 'Timp 1', 'Timp 2'] }], passage: 'Strings and harps' });
  for (const id of ['hp', 'tp']) {
    const r = quiet[id];
    assert.ok(r.neighbour.db < 0 && !/Hn|Tbn|Tp/.test(r.neighbour.abbr), id + ': ' + JSON.stringify(r.neighbour));
    assert.ok(r.dr > all[id].dr + 5, id + ' D/R ' + r.dr + ' against ' + all[id].dr);
    assert.match(r.drOf, /against the reverberation of the \d+ playing in “Strings and harps” at pp/);
  }
  // The tree hears the players of the passage on the stage, and says how many.
  const seating = hearingSeating(mahler2({ dynamic: 'pp', passages: [{ name: 'S', dynamic: 'pp', plays: ['strings', 'harp', 'Timp 1', 'Timp 2'] }], passage: 'S' }));
  assert.equal(quiet.tc.count, seating.sounding);
  assert.ok(seating.sounding > 0 && seating.sounding < seating.onStage);

  // Without the timpani in it, the timpani spot says they are silent and gives no figure.
  const strings = rows({ passages: [{ name: 'Strings and harps', dynamic: 'pp', plays: ['strings', 'harp'] }], passage: 'Strings and harps' });
  assert.equal(strings.tp.dr, null);
  assert.match(strings.tp.problem, /Timp 1 does not play in “Strings and harps”, so “Timp 1” has nothing of its own to hear/);
  assert.ok(strings.hp.dr !== null && !strings.hp.problem);
  // Nobody on the stage plays: the mains hear the offstage players who do, through the door.
  const band = { passages: [{ name: 'Offstage band', dynamic: 'ff', plays: ['Offstage Tp'] }], passage: 'Offstage band' };
  const tree = rows(band).tc;
  assert.deepEqual([tree.problem, tree.target, tree.count], ['', 'offstage trumpets', 4]);
  const s = mahler2(Object.assign({ mics: MICS }, band));
  assert.equal(playersDr(MICS[2], s.room, hearingSeating(s)).db, tree.dr);
  // Nobody plays at all: the mains say so, and the one D/R rule gives no figure.
  const none = { passages: [{ name: 'Tacet', dynamic: 'ff', plays: ['Nobody'] }], passage: 'Tacet' };
  assert.match(rows(none).tc.problem, /No player on the stage plays in “Tacet”/);
  const t = mahler2(Object.assign({ mics: MICS }, none));
  assert.match(playersDr(MICS[2], t.room, hearingSeating(t)).problem, /None of its players plays in “Tacet”/);
});

// "Fl 1-4": a flute and a piccolo sharing one label, an oboe beside them, and a spot over the three.
const FLUTES = [
  { id: 'fl', label: 'Fl 1-4', section: 'woodwind', instrument: 'flute', x: -2, z: 20 },
  { id: 'picc', label: 'Fl 1-4', section: 'woodwind', instrument: 'piccolo', x: 0, z: 20 },
  { id: 'ob', label: 'Ob 1', section: 'woodwind', x: 4, z: 20 },
];
const FL_SPOT = { id: 'spot', name: 'Woodwind', x: -1, z: 17, height: 6, pattern: 'cardioid', aim: 0 };
const flutes = (passage, instruments = FLUTES) => readSessionRecord({ instruments, mics: [FL_SPOT], room: { volume: 15000, rt60: 2 },
  passages: [Object.assign({ name: 'Bird calls', dynamic: 'pp' }, passage)], passage: 'Bird calls' });

test('a passage plays single chairs of a shared label: kept by id in the file, and only they sound', () => {
  // [chairs as a file gives them, as read]: ids only, once each; none is no member (an older file's whole label).
  for (const [chairs, want] of [[['picc', 'picc', 7, '../x', ''], ['picc']], [[], undefined], [undefined, undefined], ['picc', undefined]]) {
    const r = flutes({ plays: ['Ob 1'], chairs });
    assert.deepEqual(r.passages[0].chairs, want, JSON.stringify(chairs));
    const written = JSON.parse(JSON.stringify(sessionRecordOf(r, { savedAt: false, version: false })));
    assert.deepEqual(readSessionRecord(written).passages, r.passages);
  }
  const sounds = r => Array.from(hearingSeating(r).w, w => w > 0);
  assert.deepEqual(sounds(flutes({ plays: ['Fl 1-4'] })), [true, true, false], 'the whole label, as an older file says it');
  assert.deepEqual(sounds(flutes({ plays: [], chairs: ['picc'] })), [false, true, false], 'the piccolo alone');
  assert.deepEqual(sounds(flutes({ plays: ['Ob 1'], chairs: ['picc', 'gone'] })), [false, true, true], 'a chair no longer seated is no one');

  // The spot over the chairs hears the piccolo as it would were the flute not seated at all.
  const [alone] = hearingTable(flutes({ plays: ['Ob 1'], chairs: ['picc'] }));
  const [without] = hearingTable(flutes({ plays: ['Ob 1', 'Fl 1-4'] }, FLUTES.filter(p => p.id !== 'fl')));
  const [both] = hearingTable(flutes({ plays: ['Ob 1', 'Fl 1-4'] }));
  assert.equal(alone.count, 3, 'it still covers every chair');
  assert.ok(Math.abs(alone.dr - without.dr) < 1e-9, alone.dr + ' against ' + without.dr);
  assert.ok(both.dr - alone.dr > 0.5, 'the flute adds to the label: ' + both.dr + ' against ' + alone.dr);
  assert.equal(alone.drOf, 'Woodwinds, 2 of 3 players, against the reverberation of the 2 playing in “Bird calls” at pp');

  // A spot over the flute, named for the label or for no one, takes the chair of the label that
  // plays; one named for the flute says it is silent.
  const over = name => Object.assign({}, FL_SPOT, { name, x: -2 });
  for (const [name, passage, heard] of [['Fl 1-4', { plays: [], chairs: ['picc'] }, 'Piccolo'], ['Spot 3', { plays: [], chairs: ['picc'] }, 'Piccolo'],
    ['Fl 1-4', { plays: ['Fl 1-4'] }, 'Flute'], ['Flute', { plays: [], chairs: ['picc'] }, null]]) {
    const [row, named] = hearingTable(Object.assign(flutes(passage), { mics: [over(name), Object.assign(over(heard || 'x'), { id: 'named' })] }));
    if (!heard) { assert.match(row.problem, /^Fl 1-4 does not play in “Bird calls”/, name); continue; }
    // The figure of a spot in its place named for the one chair's instrument.
    assert.deepEqual([row.count, row.problem, named.count, named.problem], [1, '', 1, ''], name);
    assert.ok(Math.abs(row.dr - named.dr) < 1e-9, name + ' ' + JSON.stringify(passage) + ': ' + row.dr + ' against ' + named.dr);
  }
});

// One offstage trumpet P beyond the stage's left wall, heard through the door D; an omni tree
// over the podium (the reference, R) and an omni outrigger O; the flute and oboe on the stage are
// silent. The mains' reading of the trumpet is worked out here from the path alone: for an omni
// and the trumpet the only player sounding, D/R = 10·log10(Dc²·Q/r²) with r = |P→D| + |D→M|, so
// two microphones differ by 20·log10 of their paths' ratio; the outrigger's delay is
// (|D→R| − |D→O|) / c.
test('a passage of offstage players: the mains name them and hear them through the door', () => {
  const SRC = 1.2 / 0.3048, P = { x: -45, y: SRC, z: 22 }, D = { x: -33, y: SRC, z: 40 };
  const tree = { id: 'tc', ch: 1, name: 'Tree C', x: 0, z: -3, height: 11, pattern: 'omni' };
  const out = { id: 'ol', ch: 2, name: 'Outrigger L', x: -20, z: 6, height: 10, pattern: 'omni' };
  const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z), at = m => ({ x: m.x, y: m.height, z: m.z });
  const session = readSessionRecord({ mics: [tree, out], room: { volume: 15000, rt60: 2 }, format: { rate: 96000, bits: 24 },
    instruments: FLUTES.concat([{ id: 'ot', label: 'Offstage Tp', section: 'brass', x: P.x, z: P.z }]), offstage: { lossDb: 15, door: { x: D.x, z: D.z } },
    passages: [{ name: 'Der große Appell', dynamic: 'ff', plays: ['Offstage Tp'] }], passage: 'Der große Appell' });
  const [tc, ol] = hearingTable(session);
  for (const r of [tc, ol]) {
    assert.deepEqual([r.problem, r.target, r.count, r.neighbour], ['', 'offstage trumpets', 1, null], r.name);
    assert.match(r.drOf, /^Offstage trumpets, 1 player, against the reverberation of the 1 playing in “Der große Appell” at ff$/);
  }
  const path = m => dist(P, D) + dist(D, at(m));
  assert.ok(Math.abs((tc.dr - ol.dr) - 20 * Math.log10(path(out) / path(tree))) < 1e-9, tc.dr + ', ' + ol.dr);
  // Not the on-stage players: through the door the trumpet is far under what the tree would hear of the flutes.
  const spill = spillOf(session, 'tc', hearingSeating(session));
  assert.deepEqual(spill.list.map(e => [e.abbr, e.db]), [['Offstage trumpets', 0]]);

  const ref = delayRefPoint(session), d = micDelayOf(out, ref, delayTiming(session));
  const ms = (dist(D, at(tree)) - dist(D, at(out))) / ((331.3 + 0.606 * 20) / 0.3048 / 1000);
  assert.ok(Math.abs(d.ms - ms) < 1e-9, d.ms + ' against ' + ms);
  assert.ok(Math.abs(d.samples - ms * 96) <= 1, d.samples + ' samples against ' + ms * 96);
  assert.equal(delayWhoseText(d), 'timed to Offstage trumpets, 1 player');
  // With the piccolo of "Fl 1-4" playing too, the mains hear both: the trumpet through the door beside it.
  const tutti = { name: 'Tutti', dynamic: 'ff', plays: [] }, picc = { name: 'Picc', dynamic: 'ff', plays: [], chairs: ['picc'] };
  const both = { name: 'Both', dynamic: 'ff', plays: ['Offstage Tp'], chairs: ['picc'] };
  const read = name => Object.assign({}, session, { passages: session.passages.concat([tutti, picc, both]), passage: name });
  const [mixed] = hearingTable(read('Both'));
  assert.deepEqual([mixed.target, mixed.count], ['orchestra and offstage trumpets', 2]);
  const direct = name => spillOf(read(name), 'tc', hearingSeating(read(name))).direct;
  assert.ok(Math.abs(direct('Both') / (direct('Picc') + direct('Der große Appell')) - 1) < 1e-12, 'the two sum');
  // Everyone at the session's dynamic: the orchestra on the stage again, the trumpet a part beside it.
  const everyone = hearingTable(Object.assign({}, session, { passage: '' }))[0];
  assert.deepEqual([everyone.target, everyone.count], ['orchestra', 3]);
});
