// Lengths as a person writes them in the plan's units: the figures of the sheets and the notes,
// the grid of a printed plan, the units a record names, and a recording session's notes in metres.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recordingPlan } from '../../page/js/model/recorder-plan.js';
import { sanitizeFormat, sanitizeMicList } from '../../page/js/model/records.js';
import { readSessionRecord, sessionRecordOf } from '../../page/js/model/session-record.js';
import { sanitizeUnits, gridFigure, lengthFigure, lengthFigureText, lengthText, planGrid } from '../../page/js/model/units.js';

const M = 1 / 0.3048;   // feet in a metre

test('a length\'s figure: positions to 2 cm or the tenth of a foot, heights to the centimetre or the hundredth', () => {
  const cases = [
    // [feet, what it measures, metres (number, text), feet (number, text)]
    [3 * M, 'height', 3, '3.00', 9.84, '9.84'],
    [9.84251968503937, 'height', 3, '3.00', 9.84, '9.84'],
    [12, 'height', 3.66, '3.66', 12, '12'],
    [9.5, 'height', 2.9, '2.90', 9.5, '9.5'],
    [11.15, 'position', 3.4, '3.40', 11.2, '11.2'],
    [12.47, 'position', 3.8, '3.80', 12.5, '12.5'],
    [-2, 'position', -0.6, '-0.60', -2, '-2'],
    // 2 cm steps across the floor, the centimetre in height: the same length of each kind
    [2.228 * M, 'position', 2.22, '2.22', 7.3, '7.3'],
    [2.228 * M, 'height', 2.23, '2.23', 7.31, '7.31'],
    [1.234 * M, 'position', 1.24, '1.24', 4, '4'],
    [1.234 * M, 'height', 1.23, '1.23', 4.05, '4.05'],
    // a length that rounds to nothing is 0, never −0
    [-0.01, 'position', 0, '0.00', 0, '0'],
    [1e-12 - 0.1 * M, 'position', -0.1, '-0.10', -0.3, '-0.3'],
  ];
  for (const [ft, of, m, mText, f, fText] of cases) {
    const what = ft + ' ft ' + of;
    assert.deepEqual([lengthFigure(ft, true, of), lengthFigureText(ft, true, of)], [m, mText], what);
    assert.deepEqual([lengthFigure(ft, false, of), lengthFigureText(ft, false, of)], [f, fText], what);
    assert.ok(!Object.is(lengthFigure(ft, true, of), -0) && !Object.is(lengthFigure(ft, false, of), -0), what);
  }
  // The text of a length: feet and inches, or metres rounded by what it measures (a position by default).
  assert.deepEqual([lengthText(3 * M, { metric: true }), lengthText(3 * M), lengthText(14, { metric: true })], ['3.00m', '9\'10"', '4.26m']);
  assert.deepEqual([lengthText(1.234 * M, { metric: true }), lengthText(1.234 * M, { metric: true, of: 'height' }), lengthText(-0.005 * M, { metric: true })],
    ['1.24m', '1.23m', '0.00m']);
});

test('a printed plan\'s grid is ruled in the plan\'s units', () => {
  const cases = [
    // [the plan's step in feet, metric, the step in its unit, the figures of lines -2, 0, 1 and 3 (signed)]
    [10, false, 10, ["-20'", "0'", "+10'", "+30'"]],
    [5, false, 5, ["-10'", "0'", "+5'", "+15'"]],
    [10, true, 2, ['-4m', '0m', '+2m', '+6m']],
    [5, true, 2, ['-4m', '0m', '+2m', '+6m']],
    [2, true, 0.5, ['-1m', '0m', '+0.5m', '+1.5m']],
    [40, true, 10, ['-20m', '0m', '+10m', '+30m']],
  ];
  for (const [feet, metric, step, figures] of cases) {
    const grid = planGrid(feet, metric);
    assert.equal(grid.step, step, feet + ' ' + metric);
    assert.ok(Math.abs(grid.ft * (metric ? 0.3048 : 1) - step) < 1e-9, 'the step in feet');
    assert.deepEqual([-2, 0, 1, 3].map(i => gridFigure(i, grid, true)), figures, feet + ' ' + metric);
  }
  assert.deepEqual([gridFigure(3, planGrid(5, false)), gridFigure(0, planGrid(5, true), true, true)], ["15'", '0'], 'unsigned; a bare 0');
});

test('a record\'s units and recording format: kept when they are one of the choices, else the fallback', () => {
  assert.deepEqual(['m', 'ft', 'M', 'metres', '', null, undefined, 1].map(v => sanitizeUnits(v)), ['m', 'ft', 'ft', 'ft', 'ft', 'ft', 'ft', 'ft']);
  assert.deepEqual([undefined, 'yards'].map(v => sanitizeUnits(v, 'm')), ['m', 'm']);
  const formats = [
    // [format, the time alignment as an earlier build kept it, read]
    [{ rate: 96000, bits: 32 }, undefined, { rate: 96000, bits: 32 }],
    [{ rate: '96000', bits: '16' }, undefined, { rate: 96000, bits: 16 }],
    [{ rate: 22050, bits: 20 }, { rate: 96000 }, { rate: 48000, bits: 24 }],
    [undefined, { ref: [], tempC: 20, rate: 88200 }, { rate: 88200, bits: 24 }],
    [{ bits: 16 }, { rate: 176400 }, { rate: 176400, bits: 16 }],
    [null, null, { rate: 48000, bits: 24 }],
    [[96000, 24], { rate: 'fast' }, { rate: 48000, bits: 24 }],
  ];
  for (const [format, delay, want] of formats) assert.deepEqual(sanitizeFormat(format, delay), want, JSON.stringify([format, delay]));
  // Through the record's reader: a record without units takes those the reader is given (the
  // device's); the writer writes both, and they come back as written.
  const read = (v, opts) => readSessionRecord(v, opts);
  assert.deepEqual([read({}).units, read({}, { units: 'm' }).units, read({ units: 'ft' }, { units: 'm' }).units, read({ units: 'm' }).units], ['ft', 'm', 'ft', 'm']);
  assert.deepEqual(read({ delay: { rate: 96000 } }).format, { rate: 96000, bits: 24 });
  const rec = read({ units: 'm', format: { rate: 192000, bits: 32 }, mics: [] });
  const written = sessionRecordOf(Object.assign(readSessionRecord({}), { units: rec.units, format: rec.format, stage: rec.stage, delay: rec.delay }), { savedAt: false });
  assert.deepEqual([written.units, written.format, written.delay], ['m', { rate: 192000, bits: 32 }, { ref: [], tempC: 20 }]);
  assert.deepEqual(read(JSON.parse(JSON.stringify(written))).format, { rate: 192000, bits: 32 });
});

// The recording session's notes say every length in the plan's units, as a person writes it.
test('a recording session\'s notes and hall in the plan\'s units, without a float\'s tail', () => {
  const mics = sanitizeMicList([{ id: 'a', ch: 1, name: 'Tree L', model: 'MK2H', height: 3 * M }, { id: 'b', ch: 2, name: 'Spot', height: 1.234 * M, x: 10 }]);
  const heights = units => recordingPlan(readSessionRecord({ mics, units, room: { volume: 15000, rt60: 2 } })).tracks
    .map(t => t.notes[0].split(' | ').find(w => w.startsWith('Height:')));
  assert.deepEqual(heights('m'), ['Height: 3.00 m', 'Height: 1.23 m']);
  assert.deepEqual(heights('ft'), ['Height: 9.84 ft', 'Height: 4.05 ft']);
  assert.deepEqual(heights(undefined), heights('ft'), 'a record without units: feet');
  assert.match(recordingPlan(readSessionRecord({ mics, units: 'm', room: { volume: 15000, rt60: 2 } })).hall, /critical distance 6\.98m$/);
  assert.match(recordingPlan(readSessionRecord({ mics, units: 'ft', room: { volume: 15000, rt60: 2 } })).hall, /ft³.*critical distance 22'11"$/);
});
