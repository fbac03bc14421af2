// The room: the players' directivity factor q chosen with it (a hall with a shell, a church or a
// studio without), the critical distance against Sabine's formula, rooms read from files, and
// the volume as it is typed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ORCHESTRA_Q, ROOM_QS, ROOM_TYPES, sanitizeRoom, directToReverberant, roomCriticalDistance, roomProblem, roomQ } from '../../page/js/model/hearing.js';
import { volumeFigure, volumeText } from '../../page/js/model/units.js';

const near = (v, want, tol) => Math.abs(v - want) <= tol;
const qOf = key => ROOM_QS.find(k => k.key === key).q;

test('q chosen with the room: the critical distance against Dc = 0.057·√(qV/T)', () => {
  const hall = ROOM_TYPES.find(t => t.key === 'concertgebouw');
  // [room, as chosen or read, q, V m³, T s, Dc m]
  const cases = [
    ['a concert hall picked from the list: a shell', { volume: hall.volume, rt60: hall.rt60, q: hall.q }, 2, 18780, 2, 7.81],
    ['a stone church of 20,000 m³, 3.5 s: no shell', { volume: 20000, rt60: 3.5, q: qOf('open') }, 1, 20000, 3.5, 4.31],
    ['a studio of 2,000 m³, 0.8 s: no shell', { volume: 2000, rt60: 0.8, q: qOf('open') }, 1, 2000, 0.8, 2.85],
    ['a room written before rooms kept their q: a hall’s', { volume: 15000, rt60: 2 }, 2, 15000, 2, 6.98],
  ];
  for (const [name, stored, q, V, T, dc] of cases) {
    const room = sanitizeRoom(stored);
    assert.equal(roomQ(room), q, name);
    assert.equal(roomProblem(room), '', name);
    const got = roomCriticalDistance(room);
    assert.ok(near(got, 0.057 * Math.sqrt(q * V / T), 1e-9) && near(got, dc, 0.01), name + ': ' + got + ' m');
  }
  assert.equal(ORCHESTRA_Q, 2);
  assert.ok(ROOM_TYPES.every(t => t.q === 2), 'the halls offered have shells');
  // The church typed as it was read before the volume said its unit: 20,000 ft³ at q 2 gave 3′4″.
  assert.ok(near(roomCriticalDistance({ volume: 566, rt60: 3.5, q: 2 }) / 0.3048, 3.36, 0.01));
  // Half the q: the same microphone hears its player 3 dB nearer the hall.
  const mic = { id: 'm', x: 0, z: 0, height: 10, pattern: 'cardioid', aim: 0 };
  const dr = q => directToReverberant(mic, 0, 20, 10, { volume: 20000, rt60: 3.5, q }).db;
  assert.ok(near(dr(2) - dr(1), 10 * Math.log10(2), 1e-9), String(dr(2) - dr(1)));
});

test('a room’s q read from outside: within 1 to 8, to a tenth; none or no number, a hall’s 2; out of range, a sentence', () => {
  // [stored q, as read]
  const cases = [[1, 1], [2, 2], [4.04, 4], [0.5, 1], [50, 8], [undefined, 2], ['1', 2], [0, 2], [-3, 2], [NaN, 2], [Infinity, 2]];
  for (const [q, want] of cases) assert.equal(sanitizeRoom({ volume: 9000, rt60: 3, q }).q, want, String(q));
  for (const q of [0.5, 9, 'one']) assert.match(roomProblem({ volume: 9000, rt60: 3, q }), /directivity factor q is not one the players can have \(1–8\)/, String(q));
  assert.match(directToReverberant({ id: 'm', x: 0, z: 0, pattern: 'omni' }, 0, 20, 4, { volume: 9000, rt60: 3, q: 20 }).problem, /directivity factor q/);
});

test('the volume as typed: in the unit beside the field unless the text gives its own', () => {
  const ft3 = 0.3048 ** 3;
  // [text, the field in m³, m³ read, unit]
  const cases = [
    ['20000', false, 20000 * ft3, 'ft³'],
    ['20000', true, 20000, 'm³'],
    ['20,000 m³', false, 20000, 'm³'],
    ['20 000 m3', false, 20000, 'm³'],
    ['706,293 cu ft', true, 706293 * ft3, 'ft³'],
    ['12.5 cubic metres', false, 12.5, 'm³'],
    // A decimal comma as in every typed figure; a comma before three digits groups thousands.
    ['14,5', true, 14.5, 'm³'],
    ['18750,5 m³', false, 18750.5, 'm³'],
    ['1,500', true, 1500, 'm³'],
    // A figure of any size is a volume: the field holds it within its range.
    ['0', true, 0, 'm³'],
    ['−5', true, -5, 'm³'],
    ['1e9 cu ft', true, 1e9 * ft3, 'ft³'],
  ];
  for (const [text, metric, m3, unit] of cases) {
    const got = volumeFigure(text, metric);
    assert.ok(got && near(got.m3, m3, 1e-6) && got.unit === unit, text + ': ' + JSON.stringify(got));
  }
  for (const text of ['', 'big', '20000 litres', 'm³', '1,2,3', '20000; DROP', '18,75,0']) assert.equal(volumeFigure(text, true), null, text);
  // Written back whole and grouped in thousands, as the engine's own en-US formatting groups it.
  for (const m3 of [0.4, 7, 999.5, 1000, 15000, 123456.7, 1234567, 2 ** 60, -2500]) {
    for (const metric of [true, false]) {
      const want = Math.round(metric ? m3 : m3 / ft3).toLocaleString('en-US') + (metric ? ' m³' : ' ft³');
      assert.equal(volumeText(m3, metric), want, `${m3} ${metric}`);
    }
  }
  assert.equal(volumeText(15000, true), '15,000 m³');
});
