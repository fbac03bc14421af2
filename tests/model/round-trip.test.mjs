// A plan written by the model, read back by it and exported: the record the reader gives is the
// one the model's functions read, so the session's name, seating, pairs, room and format reach
// the recording plan and both writers as they were written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ardourSessionFiles } from '../../page/js/model/recorder-ardour.js';
import { recordingPlan } from '../../page/js/model/recorder-plan.js';
import { reaperProjectText } from '../../page/js/model/recorder-reaper.js';
import { _SESSION_MEMBERS, readSessionRecord, sessionRecordOf } from '../../page/js/model/session-record.js';
import { mahler2 } from './sessions.mjs';

const spaced = readSessionRecord({
  mics: [{ id: 'L', ch: 1, name: 'AB L', x: -1.5, z: -6, height: 10, pattern: 'omni' },
    { id: 'R', ch: 2, name: 'AB R', x: 1.5, z: -6, height: 10, pattern: 'omni' },
    { id: 'hp', ch: 3, name: 'Harp', x: 14, z: 22, height: 4, pattern: 'cardioid' }],
  pairs: [['R', 'L']], pairsOrdered: true,
});

// [what, the session as the model holds it, its name as the recording programs take it, the Ardour file]
const PLANS = [
  ['a named plan in a hall, seated, in metres at 96 kHz / 32 bits',
    Object.assign(mahler2(), { mics: spaced.mics, pairs: spaced.pairs, name: 'Mahler 2 · Concertgebouw', units: 'm', format: { rate: 96000, bits: 32 } }),
    'Mahler 2 · Concertgebouw', 'Mahler_2_·_Concertgebouw.ardour'],
  ['a studio plan with no seating and no room, in feet at 44.1 kHz / 16 bits',
    Object.assign({}, spaced, { name: 'Quartet  take 2', venue: 'studio', format: { rate: 44100, bits: 16 } }),
    'Quartet take 2', 'Quartet_take_2.ardour'],
  ['an unnamed plan', Object.assign({}, spaced, { name: '' }), 'Untitled Session', 'Untitled_Session.ardour'],
];

test('a plan written, read back and exported keeps its name, seating, pairs, room and format', () => {
  for (const [what, session, title, ardour] of PLANS) {
    const read = readSessionRecord(JSON.parse(JSON.stringify(sessionRecordOf(session, { savedAt: false }))));
    for (const k of ['name', 'mics', 'instruments', 'pairs', 'room', 'format', 'units', 'venue']) assert.deepEqual(read[k], session[k], what + ': ' + k);
    assert.equal(read.seated, true, what);
    const plan = recordingPlan(read);
    assert.equal(plan.title, title, what);
    assert.deepEqual([plan.options.sampleRate, plan.options.bitDepth], [session.format.rate, session.format.bits], what);
    // The pair pans as it was declared: the microphone named first feeds the left.
    assert.deepEqual(plan.tracks.filter(t => t.mic.id === 'L' || t.mic.id === 'R').map(t => [t.mic.id, t.pan]), [['L', 1], ['R', -1]], what);
    // The hall's figures, when there is one, are in the notes of the plan and the project.
    assert.equal(/critical distance/.test(plan.hall), !!session.room, what);
    const rpp = reaperProjectText(plan, 0);
    assert.ok(rpp.startsWith('<REAPER_PROJECT 0.1 "7.0/x64" 0\n  <NOTES 0 2\n    |' + title + '\n'), what);
    assert.match(rpp, new RegExp('\\n  SAMPLERATE ' + session.format.rate + ' '), what);
    assert.deepEqual(Object.keys(ardourSessionFiles(plan)), [ardour], what);
  }
});

test('a file with no seating reads as none: an empty list, and the pairs as the file gives them', () => {
  const value = JSON.parse(JSON.stringify(sessionRecordOf(PLANS[1][1], { instruments: false, savedAt: false })));
  assert.equal('instruments' in value, false);
  const read = readSessionRecord(value);
  assert.deepEqual([read.name, read.instruments, read.seated, read.pairs], ['Quartet  take 2', [], false, [['R', 'L']]]);
  assert.equal(recordingPlan(read).title, 'Quartet take 2');
  // A seating an older build wrote is not read, as none.
  const older = readSessionRecord(Object.assign({}, value, { instruments: mahler2().instruments, _v: 1 }), { stored: true });
  assert.deepEqual([older.older, older.instruments, older.seated], [true, [], false]);
});

test('every member the writer writes is read back: a record written, read and written again is the same, member by member', () => {
  const read0 = readSessionRecord({
    session: 'Mahler 2 · Finale',
    mics: [{ id: 'L', ch: 1, name: 'AB L', x: -1.5, z: -6, height: 10, pattern: 'omni', guessed: 'ch height' }, { id: 'R', ch: 2, name: 'AB R', x: 1.5, z: -6, height: 10, pattern: 'omni' },
      { id: 'ch', ch: 3, name: 'Chorus L', x: 0, z: 33, height: 12, pattern: 'cardioid', players: ['c1', 'gone'] }],
    camera: { yaw: 0.4, pitch: 0.7, zoom: 1.3, panX: 12, panY: -8 },
    venue: 'studio', units: 'm', stage: { w: 50, d: 40 }, room: { volume: 12000, rt60: 2.4 },
    panels: [{ x: 3, z: 9, w: 4, d: 0.5, a: 30, h: 6.5, label: 'Gobo' }],
    delay: { ref: ['L'], tempC: 24 }, format: { rate: 96000, bits: 32 }, pairs: [['R', 'L']], pairsOrdered: true,
    balance: { brass: -3 }, dynamic: 'pp', offstage: { lossDb: 9, door: { x: 30, z: 40 } },
    passages: [{ name: 'Aufersteh’n', dynamic: 'pp', plays: ['Chorus'] }], passage: 'Aufersteh’n',
    view: { recordingAngle: true },
    sections: [{ key: 'offbrass', label: 'Offstage brass', color: '#cc8844' }],
    instruments: [{ id: 'c1', label: 'Chorus', section: 'chorus', x: 0, z: 30 }, { id: 'o1', label: 'Tpt (off)', section: 'offbrass', x: 30, z: 50 }],
  });
  const write = rec => JSON.parse(JSON.stringify(sessionRecordOf(rec, { view: true, savedAt: false, cameraOf: () => rec.camera, viewOf: () => rec.view })));
  const first = write(read0);
  // The fixture gives every member of the writer's table a value of its own, so that a member
  // added to the writer and not to the reader fails here.
  const members = _SESSION_MEMBERS.filter(d => !d.stamp).map(d => d.key);
  assert.deepEqual(members.filter(k => !(k in first)), [], 'members the fixture leaves out');
  const second = write(readSessionRecord(first));
  for (const k of members) assert.deepEqual(second[k], first[k], k);
  assert.equal(second.mics[0].guessed, 'ch height', 'the values an import worked out stay marked');
  // The players picked for a spot, kept by their chairs' ids, one gone as well.
  assert.deepEqual(second.mics[2].players, ['c1', 'gone']);
  assert.equal('players' in second.mics[0], false, 'a spot with no pick keeps none');
});
