// The tests' sessions and what they are made of, read by the model's reader as a file is: the
// model's functions take these records, and the page tests that need the same seating or
// microphones put them on a page (tests/page/harness.js: seatFullOrchestra).
import { defaultSeating } from '../../page/js/model/sections.js';
import { readSessionRecord } from '../../page/js/model/session-record.js';

const FT = 0.3048;

/** A section of the user's own that sings: the chorus the full orchestra stands in. */
export const CHORUS = Object.freeze({ key: 'chorus', label: 'Chorus', color: '#aa88cc' });

/**
 * A full orchestra with chorus, as a late-Romantic symphony fields it: the default seating's
 * strings brought to 16-14-12-10-8, its winds, five more horns to the left (ten), its percussion,
 * harps and keyboards, and a chorus of 100 (S, A, T, B) on risers behind, in a section of the
 * user's own named "Chorus". 200 players.
 */
export function fullOrchestra() {
  const seats = defaultSeating();
  const add = (label, section, x, z, riser) => seats.push(Object.assign({ id: 'full' + seats.length, label, section, x, z, ww: 2, wd: 2 },
    riser ? { riser: { h: riser, w: 4, d: 2, a: 0 } } : {}));
  add('Vln I', 'strings', -20, 22); add('Vln II', 'strings', -13, 27); add('Vla', 'strings', 20, 22); add('Vla', 'strings', 21, 19);
  add('Vc', 'strings', 13, 21); add('Db', 'strings', 22, 30);
  for (let i = 0; i < 5; i++) add('Hn ' + (6 + i), 'brass', -17.5 - i * 3, 33.5);
  ['S', 'A', 'T', 'B'].forEach((voice, row) => { for (let k = 0; k < 25; k++) add(voice, 'chorus', -24 + k * 2, 41.5 + row * 1.5, 1 + row); });
  return readSessionRecord({ instruments: seats, sections: [CHORUS] });
}

/** A section of the user's own for the vocal soloists. */
export const SOLOISTS = Object.freeze({ key: 'soloists', label: 'Soloists', color: '#cc8899' });

/**
 * Mahler's Second as it is recorded: the full orchestra (fullOrchestra) with an organ upstage
 * right and the soprano and alto soloists either side of the podium, and its microphones in feet
 * as the page keeps them, each pair declared left first:
 *   a Decca tree of omnis 11 ft up over the podium, Tree L and Tree R the pair, Tree C 1.5 ft
 *     forward between them (Tree L starts 2.2 ft from the soprano);
 *   an ORTF hung 14 ft up over the front of the chorus, facing it and tilted 30° down
 *     ("Chorus L", "Chorus R");
 *   an A-B of omnis 80 cm apart 10 ft up in front of the stage, with an ORTF hung between them.
 */
export function mahlerSecond() {
  const s = fullOrchestra();
  s.instruments.push({ id: 'organ', label: 'Organ', section: 'keyboard', x: 28, z: 44, ww: 4, wd: 3 },
    { id: 'sop', label: 'Soprano', section: 'soloists', x: -4.5, z: 4, ww: 2, wd: 2 },
    { id: 'alt', label: 'Alto', section: 'soloists', x: 4.5, z: 4, ww: 2, wd: 2 });
  s.sections = [CHORUS, SOLOISTS];
  // Each microphone's id is its name without the space ("Tree L": "TreeL").
  const ft = (name, x, z, height, pattern, aim, more) => Object.assign({ id: name.replace(' ', ''), name, x, z, height, pattern, aim }, more);
  const ortf = 0.085 / FT, ab = 0.4 / FT;
  s.mics = [
    ft('Tree L', -3.5, 6, 11, 'omni', 0), ft('Tree C', 0, 7.5, 11, 'omni', 0), ft('Tree R', 3.5, 6, 11, 'omni', 0),
    ft('Chorus L', -ortf, 40, 14, 'cardioid', -55, { tilt: 30 }), ft('Chorus R', ortf, 40, 14, 'cardioid', 55, { tilt: 30 }),
    ft('AB L', -ab, -8, 10, 'omni', 0), ft('AB R', ab, -8, 10, 'omni', 0),
    ft('ORTF L', -ortf, -8, 10, 'cardioid', -55), ft('ORTF R', ortf, -8, 10, 'cardioid', 55),
  ];
  s.pairs = [['TreeL', 'TreeR'], ['ChorusL', 'ChorusR'], ['ABL', 'ABR'], ['ORTFL', 'ORTFR']];
  return s;
}

// The Concertgebouw as L. Beranek lists it, and a large stone church (a figure typed by the user).
export const CONCERTGEBOUW = Object.freeze({ volume: 18780, rt60: 2 });
export const CHURCH = Object.freeze({ volume: 10000, rt60: 3 });

/**
 * Mahler's Second Symphony as it is seated in the Concertgebouw: the full orchestra above with
 * two timpanists (Timp 1, Timp 2), its percussion named (bass drum, cymbals, triangle, snare
 * drum, glockenspiel), two harps, no piano or celesta, the organ high at the back above the
 * chorus, a soprano and an alto downstage of the podium facing the hall, and four horns and four
 * trumpets offstage, beyond the stage's left edge (labels "Offstage Hn" and "Offstage Tp"). The
 * hall's room; `more` adds members (dynamic, mics …). 216 players.
 */
export function mahler2(more = {}) {
  const full = fullOrchestra();
  const seats = full.instruments.filter(p => p.label !== 'Piano' && p.label !== 'Cel').map(p => Object.assign({}, p));
  const perc = ['BD', 'Cym', 'Tri', 'SD', 'Glock'];
  seats.filter(p => p.label === 'Perc').forEach((p, i) => { p.label = perc[i]; });
  seats.find(p => p.label === 'Timp').label = 'Timp 1';
  const add = (label, section, x, z, extra) => seats.push(Object.assign({ id: 'm2_' + seats.length, label, section, x, z, ww: 2, wd: 2 }, extra));
  add('Timp 2', 'percussion', 6.5, 37, { ww: 4, wd: 4 });
  add('Organ', 'keyboard', 0, 50, { ww: 5, wd: 4, riser: { h: 6, w: 6, d: 5, a: 0 } });
  add('Soprano', 'soloists', -4, 1.5, { facing: 0, riser: { h: 0.67, w: 4, d: 4, a: 0 } });
  add('Alto', 'soloists', 4, 1.5, { facing: 0, riser: { h: 0.67, w: 4, d: 4, a: 0 } });
  for (let k = 0; k < 4; k++) add('Offstage Hn', 'brass', -46 + k * 3, 18, { facing: -90 });
  for (let k = 0; k < 4; k++) add('Offstage Tp', 'brass', -46 + k * 3, 23, { facing: -90 });
  return readSessionRecord(Object.assign({ instruments: seats, sections: [CHORUS, SOLOISTS], room: CONCERTGEBOUW, venue: 'hall' }, more));
}

/**
 * Early music in a church: thirteen players around a harpsichord, seated in an arc facing the
 * nave: two first and two second violins, a viola, a cello and a violone, the harpsichord, a
 * theorbo and a positive organ, an oboe, a recorder and a soprano. `more` adds members.
 */
export function baroqueChurch(more = {}) {
  const seat = (id, label, section, x, z, extra) => Object.assign({ id, label, section, x, z, ww: 2, wd: 2 }, extra);
  const seats = [
    seat('v1a', 'Vln I', 'strings', -9, 5), seat('v1b', 'Vln I', 'strings', -9, 8.5),
    seat('v2a', 'Vln II', 'strings', -5, 7), seat('v2b', 'Vln II', 'strings', -5, 10.5),
    seat('vla', 'Vla', 'strings', 5, 7), seat('vc', 'Vc', 'strings', 7.5, 5),
    seat('vne', 'Violone', 'strings', 11, 9, { ww: 2.4, wd: 2.6 }),
    seat('hpsd', 'Hpsd', 'keyboard', 1, 10, { ww: 3.2, wd: 7.5 }), seat('thb', 'Theorbo', 'strings', -3.5, 12),
    seat('pos', 'Positive', 'keyboard', 5, 13, { ww: 4, wd: 3 }),
    seat('ob', 'Ob', 'woodwind', 9, 14), seat('rec', 'Recorder', 'woodwind', 12.5, 12.5),
    seat('sop', 'Soprano', 'soloists', 0, 3, { facing: 0 }),
  ];
  return readSessionRecord(Object.assign({ instruments: seats, sections: [SOLOISTS], room: CHURCH, venue: 'hall' }, more));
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
export function baroqueChurchPlot() {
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
 * Pairs as an engineer sets them up in front of an orchestra, each given left first (the
 * microphone on the audience's left): hung 3 m up 4 m in front, the hall pair 15 m out in the
 * hall facing it. { name: [left, right] }.
 */
export function pairsLeftFirst() {
  return {
    'DIN': [micAt('a', -0.1, 'cardioid', -45, 3, -4), micAt('b', 0.1, 'cardioid', 45, 3, -4)],
    'Blumlein': [micAt('a', 0, 'figure-8', -45, 3, -4), micAt('b', 0, 'figure-8', 45, 3, -4)],
    'XY 120°': [micAt('a', 0, 'cardioid', -60, 3, -4), micAt('b', 0, 'cardioid', 60, 3, -4)],
    'hall-facing ORTF': [micAt('a', -0.085, 'cardioid', -125, 3, -15), micAt('b', 0.085, 'cardioid', 125, 3, -15)],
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

/**
 * The players a spot covers, worked out here apart from the model: of those on its side (offstage
 * when it stands beyond the `stage` { w, d } and the player nearest it in plan is offstage), the
 * ones whose g(φ)²/r² (g of the first-order pattern a + (1 − a)·cos φ, at least 0.1; r in feet, at
 * least 0.1 m) is within 20 dB of the best; `offstage(p)` says which players are offstage.
 */
export function coveredHere(mic, players, stage, offstage, a = 0.5) {
  const src = p => ({ x: p.x, z: p.z, y: (p.riser ? p.riser.h : 0) + 1.2 / FT });
  const beyond = mic.x < -stage.w / 2 || mic.x > stage.w / 2 || mic.z < 0 || mic.z > stage.d;
  const nearest = players.reduce((b, p) => (!b || Math.hypot(p.x - mic.x, p.z - mic.z) < Math.hypot(b.x - mic.x, b.z - mic.z) ? p : b), null);
  const off = beyond && offstage(nearest);
  const aim = (mic.aim || 0) * Math.PI / 180, tilt = (mic.tilt || 0) * Math.PI / 180;
  const axis = [Math.sin(aim) * Math.cos(tilt), -Math.sin(tilt), Math.cos(aim) * Math.cos(tilt)];
  const level = p => {
    const s = src(p), d = [s.x - mic.x, s.y - mic.height, s.z - mic.z], r = Math.max(Math.hypot(...d), 0.1 / FT);
    const g = Math.max(Math.abs(a + (1 - a) * (d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / r), 0.1);
    return g * g / (r * r);
  };
  const side = players.filter(p => !!offstage(p) === off), best = Math.max(...side.map(level));
  return side.filter(p => level(p) >= best / 100);
}
