// Passages: the plan keeps who plays at which dynamic, and the hearing reads the passage chosen
// (players who do not play in it are silent); a plan without passages reads as everyone at its
// dynamic.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hearingSeating, hearingTable, passageOf, playersDr } from '../../page/js/model/hearing.js';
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
  // Nobody on the stage plays: the mains say so too, and the one D/R rule gives no figure.
  const none = { passages: [{ name: 'Offstage band', dynamic: 'ff', plays: ['Offstage Tp'] }], passage: 'Offstage band' };
  assert.match(rows(none).tc.problem, /No player on the stage plays in “Offstage band”/);
  const s = mahler2(Object.assign({ mics: MICS }, none));
  assert.match(playersDr(MICS[2], s.room, hearingSeating(s)).problem, /None of its players plays in “Offstage band”/);
});
