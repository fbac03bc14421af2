// Every player read as what it is: the instrument its chair names, else the words engineers write
// in its label and section, else its section's figure, said so; and the players a spot is for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { delayWhoseText } from '../../page/js/model/channels.js';
import { delayRefPoint, delayTiming, micDelayOf } from '../../page/js/model/delays.js';
import { hearingSeating, playerPart, hearingTable, spillOf } from '../../page/js/model/hearing.js';
import { _UNREAD_POWER, soundPowerLevel } from '../../page/js/model/instruments.js';
import { readSessionRecord, sessionRecordOf } from '../../page/js/model/session-record.js';
import { CHURCH, SOLOISTS } from './sessions.mjs';

const own = (key, label) => ({ key, label, color: '#8899aa' });
const SECTIONS = [SOLOISTS, own('chorus', 'Chorus'), own('singers', 'Singers'), own('vocal', 'Vocal ensemble'), own('coro', 'Coro'),
  own('choeur', 'Chœur'), own('voices', 'Voices'), own('band', 'Band'), own('continuo', 'Continuo')];

test('a player is its chair\'s instrument, else what its label says in its section, else its section\'s figure, marked unread', () => {
  const rows = [
    // [label, section, the chair's instrument, the part read, its numbers, read from]
    ['Rec 1', 'woodwind', undefined, 'recorder', '1', 'label'], ['Rec2', 'woodwind', undefined, 'recorder', '2', 'label'],
    ['S', 'soloists', undefined, 'soprano', '', 'label'], ['A', 'soloists', undefined, 'alto', '', 'label'],
    ['T', 'soloists', undefined, 'tenor', '', 'label'], ['B', 'soloists', undefined, 'bassvoice', '', 'label'],
    ['S1', 'soloists', undefined, 'soprano', '1', 'label'], ['A 2', 'soloists', undefined, 'alto', '2', 'label'],
    ['Sop', 'soloists', undefined, 'soprano', '', 'label'], ['Alt', 'soloists', undefined, 'alto', '', 'label'],
    ['Ten', 'soloists', undefined, 'tenor', '', 'label'], ['Bar', 'soloists', undefined, 'bassvoice', '', 'label'],
    // "Bass" is a voice where the section sings and a double bass elsewhere; a bass clarinet stays one.
    ['Bass', 'soloists', undefined, 'bassvoice', '', 'label'], ['Bass', 'strings', undefined, 'bass', '', 'label'],
    ['Bass', 'band', undefined, 'bass', '', 'label'], ['Bass Clar', 'soloists', undefined, 'bassclarinet', '', 'label'],
    ['Db', 'soloists', undefined, 'bass', '', 'label'],
    // A section named for a choir sings, whatever its singers are called.
    ...['chorus', 'singers', 'vocal', 'coro', 'choeur', 'voices'].map(k => ['B', k, undefined, 'chorus', '', 'chorus']),
    // The letters alone name no voice where nobody sings.
    ['S', 'strings', undefined, 'section:strings', '', 'unread'], ['B', 'band', undefined, 'section:band', '', 'unread'],
    ['Synth', 'band', undefined, 'section:band', '', 'unread'], ['Guitar', 'strings', undefined, 'section:strings', '', 'unread'],
    // The chair's instrument over any reading of its label.
    ['Flauto', 'continuo', 'recorder', 'recorder', '', 'picked'], ['Bass', 'soloists', 'bass', 'bass', '', 'picked'],
    ['Vln I', 'chorus', 'organ', 'organ', '1', 'picked'], ['Synth', 'band', 'celesta', 'celesta', '', 'picked'],
  ];
  const seating = hearingSeating(readSessionRecord({ instruments: rows.map(([label, section, instrument], i) =>
    ({ id: 'p' + i, label, section, instrument, x: i, z: 10 })), sections: SECTIONS }));
  rows.forEach(([label, section, pick, part, qual, how], i) => {
    const p = playerPart(seating.players[i], seating.table);
    assert.deepEqual([p.key, p.qual, p.how], [part, qual, how], label + ' in ' + section + (pick ? ' named ' + pick : ''));
  });
  // An unread player of a built-in section plays at its section's row; of the user's own, at the
  // middle of the table, no instrument's figure.
  const level = k => 10 * Math.log10(seating.w[k]) + 120;
  const at = (label, section) => rows.findIndex(r => r[0] === label && r[1] === section);
  assert.equal(Math.round(level(at('Guitar', 'strings'))), 94, 'a guitar in the strings: the violin\'s figure');
  assert.equal(Math.round(level(at('Synth', 'band')) * 10) / 10, soundPowerLevel(_UNREAD_POWER, 'ff'), 'a synth in a band: the middle of the table');
  assert.equal(seating.unread, 4);
  // The bass soloist sings at the bass voice's figure, not the double bass's.
  assert.equal(Math.round(level(at('Bass', 'soloists'))), 97);
  assert.equal(Math.round(level(at('Bass', 'strings'))), 96);
});

test('the chair\'s instrument travels in every file; one the table does not hold is dropped', () => {
  const rec = readSessionRecord({ instruments: [{ id: 'a', label: 'Flauto', section: 'woodwind', instrument: 'recorder' },
    { id: 'b', label: 'X', section: 'woodwind', instrument: 'kazoo' }, { id: 'c', label: 'Y', section: 'woodwind', instrument: 7 }] });
  assert.deepEqual(rec.instruments.map(p => p.instrument), ['recorder', undefined, undefined]);
  const again = readSessionRecord(JSON.parse(JSON.stringify(sessionRecordOf(rec))));
  assert.deepEqual(again.instruments.map(p => p.instrument), ['recorder', undefined, undefined]);
});

// A session of the early-music kind the table of cases comes from: two recorders, four soloists
// S, A, T and B (in the soloists' section), a bass soloist "Bass" beside a "Db" in the band, and a
// chorus in sections named "Singers" and "Vocal ensemble"; each spot hung 2 ft over its player.
function rigged() {
  const p = (id, label, section, x, z) => ({ id, label, section, x, z, ww: 2, wd: 2 });
  const players = [
    p('r1', 'Rec 1', 'woodwind', -6, 12), p('r2', 'Rec 2', 'woodwind', -3, 12),
    p('s', 'S', 'soloists', -6, 3), p('a', 'A', 'soloists', -2, 3), p('t', 'T', 'soloists', 2, 3), p('b', 'B', 'soloists', 6, 3),
    p('bass', 'Bass', 'soloists', 10, 3), p('db', 'Db', 'strings', 12, 8),
    p('g1', 'S', 'singers', -4, 20), p('g2', 'A', 'singers', -2, 20), p('v1', 'T', 'vocal', 2, 20), p('v2', 'B 2', 'vocal', 4, 20),
    p('syn', 'Synth', 'band', 14, 14),
  ];
  const spot = (name, id) => { const q = players.find(x => x.id === id); return { id: 'm_' + id, name, ch: 3 + players.indexOf(q), x: q.x, z: q.z - 2, height: 5, pattern: 'cardioid', aim: 0, tilt: 20 }; };
  const mics = [{ id: 'ml', ch: 1, name: 'Main L', x: -2, z: -6, height: 10, pattern: 'omni' }, { id: 'mr', ch: 2, name: 'Main R', x: 2, z: -6, height: 10, pattern: 'omni' },
    spot('Rec 1', 'r1'), spot('B', 'b'), spot('Bass', 'bass'), spot('S spot', 's'), spot('Synth', 'syn'), spot('Chorus', 'g1')];
  return readSessionRecord({ instruments: players, mics, sections: SECTIONS, room: CHURCH, delay: { ref: [], tempC: 14, rate: 48000 } });
}

test('a spot plays to the players its name names: a label ("Rec 1", "B", "Bass") before any reading of its words', () => {
  const session = rigged();
  const seating = hearingSeating(session);
  const ref = delayRefPoint(session), timing = delayTiming(session);
  const cases = [
    // [spot, its players (ids), how the delay card names them]
    ['m_r1', ['r1'], 'timed to Rec 1, 1 player'],
    ['m_b', ['b'], 'timed to B, 1 player'],
    ['m_bass', ['bass'], 'timed to Bass, 1 player'],
    ['m_s', ['s'], 'timed to S, 1 player'],
    ['m_syn', ['syn'], 'timed to Synth, 1 player (1 player read as its section’s figure)'],
    // The singers of both sections that sing as a chorus are one chorus.
    ['m_g1', ['g1', 'g2', 'v1', 'v2'], 'timed to Chorus, 4 players'],
  ];
  for (const [id, ids, whose] of cases) {
    const t = spillOf(session, id, seating).target;
    const got = session.instruments.filter((_, i) => t.mask[i]).map(p => p.id);
    assert.deepEqual(got, ids, id);
    assert.equal(delayWhoseText(micDelayOf(session.mics.find(m => m.id === id), ref, timing)), whose, id);
  }
  // The hearing table says which of a row's players are read as their section's figure.
  const rows = hearingTable(session, session.mics, seating);
  const row = id => rows.find(r => r.id === id);
  assert.deepEqual([row('m_syn').unread, row('m_b').unread, row('ml').unread], [1, 0, 1]);
  assert.match(row('m_syn').drOf, /1 player read as its section’s figure/);
  assert.doesNotMatch(row('m_b').drOf, /figure/);
});
