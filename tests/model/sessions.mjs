// The tests' session records and what they are made of, built the way the page holds them: the
// model's functions take these, and the page tests that need the same seating or microphones put
// them on a page (tests/page/harness.js: seatFullOrchestra).
import { _defaultSeating } from '../../page/js/model/sections.js';

const FT = 0.3048;

/**
 * A session record as the model reads it: the default seating and nothing else unless `parts`
 * (any of mics, pairs, instruments, sections, balance, dynamic, room …) says otherwise.
 */
export function sessionOf(parts = {}) {
  return Object.assign({ mics: [], pairs: [], instruments: _defaultSeating(), sections: [], balance: {} }, parts);
}

/** A section of the user's own that sings: the chorus the full orchestra stands in. */
export const CHORUS = Object.freeze({ key: 'chorus', label: 'Chorus', color: '#aa88cc' });

/**
 * A full orchestra with chorus, as a late-Romantic symphony fields it: the default seating's
 * strings brought to 16-14-12-10-8, its winds, five more horns to the left (ten), its percussion,
 * harps and keyboards, and a chorus of 100 (S, A, T, B) on risers behind, in a section of the
 * user's own named "Chorus". 200 players.
 */
export function fullOrchestra() {
  const seats = _defaultSeating();
  const add = (label, section, x, z, riser) => seats.push(Object.assign({ id: 'full' + seats.length, label, section, x, z, ww: 2, wd: 2 },
    riser ? { riser: { h: riser, w: 4, d: 2, a: 0 } } : {}));
  add('Vln I', 'strings', -20, 22); add('Vln II', 'strings', -13, 27); add('Vla', 'strings', 20, 22); add('Vla', 'strings', 21, 19);
  add('Vc', 'strings', 13, 21); add('Db', 'strings', 22, 30);
  for (let i = 0; i < 5; i++) add('Hn ' + (6 + i), 'brass', -17.5 - i * 3, 33.5);
  ['S', 'A', 'T', 'B'].forEach((voice, row) => { for (let k = 0; k < 25; k++) add(voice, 'chorus', -24 + k * 2, 41.5 + row * 1.5, 1 + row); });
  return sessionOf({ instruments: seats, sections: [CHORUS] });
}

/**
 * A microphone placed in metres, as the page keeps it in feet: `xm` across and `zm` up the stage,
 * `hm` high, with its pattern and aim; `more` adds members (a tilt).
 */
export function micAt(id, xm, pattern, aim, hm = 1.8, zm = 0, more) {
  return Object.assign({ id, name: id, x: xm / FT, z: zm / FT, height: hm / FT, pattern, aim }, more);
}

/**
 * A Baroque ensemble in a large stone church, in metres as the engineer measured it: 13 players
 * (strings 3-3-2-1, violone, harpsichord, theorbo and a soprano, the continuo and the voice in
 * sections of the user's own) on a 14 × 10 m stage, an ORTF pair hung 3.2 m up 1 m in front of the
 * edge, three spots, and an ambience pair 15 m down the nave; the church's acoustics and the
 * recording-angle view on. A session record as a file holds it (its lengths in feet).
 */
export function baroqueChurch() {
  const m = v => Math.round(v / FT * 100) / 100;
  const seat = (id, label, section, xm, zm, more) => Object.assign({ id, label, section, x: m(xm), z: m(zm), ww: 2, wd: 2 }, more);
  const instruments = [
    seat('v1a', 'Vln I', 'strings', -3.0, 2.8), seat('v1b', 'Vln I', 'strings', -2.2, 3.4), seat('v1c', 'Vln I', 'strings', -3.2, 4.0),
    seat('v2a', 'Vln II', 'strings', -1.4, 3.9), seat('v2b', 'Vln II', 'strings', -2.2, 4.6), seat('v2c', 'Vln II', 'strings', -1.2, 5.0),
    seat('vaa', 'Vla', 'strings', 1.6, 3.9), seat('vab', 'Vla', 'strings', 2.4, 4.6),
    seat('vc', 'Vc', 'strings', 2.8, 3.0), seat('vne', 'Violone', 'continuo', 3.6, 3.6),
    seat('hpd', 'Harpsichord', 'keyboard', 0, 4.6), seat('thb', 'Theorbo', 'continuo', 1.0, 5.6),
    seat('sop', 'Soprano', 'voice', 0, 2.0),
  ];
  const mic = (id, ch, name, xm, zm, hm, more) => Object.assign({ id, ch, name, x: m(xm), z: m(zm), height: m(hm), color: '#5599dd' }, more);
  const mics = [
    mic('ortfL', 1, 'ORTF L', -0.085, -1, 3.2, { stand: 'Suspended / Flown', pattern: 'cardioid', aim: -55, model: 'Schoeps MK4' }),
    mic('ortfR', 2, 'ORTF R', 0.085, -1, 3.2, { stand: 'Suspended / Flown', pattern: 'cardioid', aim: 55, model: 'Schoeps MK4' }),
    mic('sopSpot', 3, 'Soprano', 0, 1.2, 1.6, { stand: 'Short Boom', pattern: 'cardioid', color: '#c8a96e' }),
    mic('hpdSpot', 4, 'Harpsichord', 0.7, 4.9, 1.4, { stand: 'Short Boom', pattern: 'cardioid', color: '#c8a96e' }),
    mic('thbSpot', 5, 'Theorbo', 1.3, 5.2, 1.2, { stand: 'Short Boom', pattern: 'cardioid', color: '#c8a96e' }),
    mic('ambL', 6, 'Amb L', -3, -15, 4, { stand: 'Tall Stand', pattern: 'omni', color: '#8899bb' }),
    mic('ambR', 7, 'Amb R', 3, -15, 4, { stand: 'Tall Stand', pattern: 'omni', color: '#8899bb' }),
  ];
  return {
    session: 'Baroque in a church', venue: 'hall', stage: { w: m(14), d: m(10) }, mics, pairs: [['ortfL', 'ortfR'], ['ambL', 'ambR']],
    pairsOrdered: true, room: { volume: 12000, rt60: 4 }, panels: [], delay: {}, view: { recordingAngle: true },
    sections: [{ key: 'continuo', label: 'Continuo', color: '#c8b4e0' }, { key: 'voice', label: 'Voice', color: '#f0b8c8' }],
    instruments,
  };
}

/**
 * Pairs as an engineer sets them up in front of an orchestra, each given left first: hung 3 m up
 * 4 m in front, the hall pair 15 m out in the hall facing it. { name: [left, right] }.
 */
export function pairsLeftFirst() {
  return {
    'DIN': [micAt('a', -0.1, 'cardioid', -45, 3, -4), micAt('b', 0.1, 'cardioid', 45, 3, -4)],
    'Blumlein': [micAt('a', 0, 'figure-8', -45, 3, -4), micAt('b', 0, 'figure-8', 45, 3, -4)],
    'XY 120°': [micAt('a', 0, 'cardioid', -60, 3, -4), micAt('b', 0, 'cardioid', 60, 3, -4)],
    'hall-facing ORTF': [micAt('a', 0.085, 'cardioid', 125, 3, -15), micAt('b', -0.085, 'cardioid', -125, 3, -15)],
    'omni A-B 50 cm': [micAt('a', -0.25, 'omni', 0, 3, -4), micAt('b', 0.25, 'omni', 0, 3, -4)],
  };
}

/**
 * Values a file, a link or storage may hold where a record belongs, as JSON text so that Node and
 * the page read them alike ("__proto__" stays an own member of the record that names it).
 */
export const HOSTILE_JSON = (() => {
  const big = 'A'.repeat(100000);
  const markup = '<img src=x onerror=alert(1)>';
  const values = [
    null, true, 0, -1, 1e308, -1e308, 'x', big, [], [1, 2], {},
    { x: 1e308, z: -1e308, height: 1e308, ch: 1e308, gain: -1e308, w: 1e308, d: 1e308, a: 1e308, h: 1e308 },
    { x: 'NaN', z: 'Infinity', id: big, name: big, notes: big, label: big, section: big, color: big },
    { id: markup, name: markup, model: markup, stand: markup, label: markup, section: markup, color: markup },
    { toString: 1, valueOf: 1 }, { label: { toString: 1 }, x: { valueOf: 1, toString: 1 }, riser: { h: { valueOf: 2 } } },
    { riser: [], facing: {}, ww: 'wide', azimuth: [], elevation: {}, zoom: 'z', ref: 5, tempC: 'hot', rate: {} },
  ];
  return '[' + values.map(v => JSON.stringify(v)).join(',') +
    ',{"__proto__": {"polluted": 1}, "constructor": {"prototype": {"p": 1}}}]';
})();

/** The hostile values, read afresh. */
export function hostileValues() {
  return JSON.parse(HOSTILE_JSON);
}

/**
 * What is wrong with what a sanitiser `name` gave for the hostile values: `results` holds one
 * { value } or { error } each; a number member that is not finite, a text member (of `texts`)
 * over 2000 characters, or an id member that is no text, is a fault. Gives the faults as sentences.
 */
export function hostileFaults(name, results, texts = []) {
  const out = [];
  results.forEach((r, i) => {
    if ('error' in r) { out.push(name + ' threw on value ' + i + ': ' + r.error); return; }
    const v = r.value;
    if (!v || typeof v !== 'object') return;
    for (const k of ['x', 'z', 'height', 'w', 'd', 'a', 'h', 'azimuth', 'elevation', 'zoom']) {
      if (k in v && typeof v[k] === 'number' && !Number.isFinite(v[k])) out.push(name + ': ' + k + ' of value ' + i + ' is ' + v[k]);
    }
    for (const k of texts) {
      if (typeof v[k] === 'string' ? v[k].length > 2000 : k === 'id') out.push(name + ': ' + k + ' of value ' + i + ' is not a capped text');
    }
  });
  return out;
}
