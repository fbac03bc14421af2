// The hearing model: what each microphone hears of the orchestra and of the hall. Pure functions
// over the records (the room, a microphone, the seating), shared by the stage, the Mic List, the
// print and the recording notes. Lengths on the stage are in feet, as every position; the room
// and the model's distances are in metres.
//
//   Dc  = 0.057·√(q·V / T)            critical distance (Sabine): V m³, T s, q the players' directivity (the room's)
//   DF  = 1/√REE, REE = A² + B²/3     distance factor of the first-order pattern A + B·cos φ
//   D/R = 20·log10(DF·|g(φ)|·Dc / r)  direct to reverberant at the capsule, r and φ on the 3D path
//   a player's direct level ∝ W·g(φ)² / r², W its instrument's sound power at the session's dynamic
//   |g(φ)| is taken as at least NULL_FLOOR: no real capsule's null is infinitely deep

import { micPattern } from './catalogue.js';
import { capsuleOf, capsulePath, sourceOf } from './paths.js';
import { micAim, micPatternOf, micTilt, patternGain } from './patterns.js';
import { _SECTIONS_MAX } from './records.js';
import { _REC_SECTION_REACH, _nearestInReach, _recSectionNamed, _recSectionWords, _recWords, micRole } from './section-words.js';
import { BUILTIN_SECTION_KEYS, _sectionIn, sectionTableOf } from './sections.js';
import { _inRange, _isObj, _own, num } from './values.js';

// The directivity factor q of the players, as the room lets them radiate (the boundary factors:
// free field 1, against one hard plane 2, two 4, three 8). On a concert hall's stage, the floor
// with the shell close behind the players, they radiate into half the space: q 2, what a room
// read without one takes. With no shell (a church, a studio) the floor alone, whose reflection
// at mid frequencies comes as an early reflection of its own rather than doubling the direct
// sound: q 1. No published figure sets one against the other; see docs/models/hearing.md.
export const ORCHESTRA_Q = 2;
// The kinds of room to choose q by: `key`, q, `label` as the choice reads, `words` as a sentence.
export const ROOM_QS = Object.freeze([
  { key: 'shell', q: 2, label: 'On a stage with a shell (a concert hall): q 2', words: 'a shell behind them' },
  { key: 'open', q: 1, label: 'No shell (a church, a studio): q 1', words: 'no shell' },
].map(Object.freeze));

// A room's physical ranges: what the sanitiser clamps a stored room to, and what the model takes.
// From a practice room to the largest cathedrals; reverberation from a dead booth to a stone nave;
// q from the free field to a corner.
export const ROOM_RANGES = Object.freeze({ volume: [10, 500000], rt60: [0.1, 15], q: [1, 8] });

// Rooms to start from: volume (m³) and mid-frequency reverberation time, occupied (s), as
// L. Beranek, "Concert Halls and Opera Houses: Music, Acoustics, and Architecture", 2nd ed.,
// Springer, 2004, lists them for each hall; concert halls, whose stages have a shell (q).
export const ROOM_TYPES = Object.freeze([
  { key: 'musikverein', label: 'Vienna, Grosser Musikvereinssaal', volume: 15000, rt60: 2.0, q: 2 },
  { key: 'boston', label: 'Boston, Symphony Hall', volume: 18750, rt60: 1.9, q: 2 },
  { key: 'concertgebouw', label: 'Amsterdam, Concertgebouw', volume: 18780, rt60: 2.0, q: 2 },
  { key: 'philharmonie', label: 'Berlin, Philharmonie', volume: 21000, rt60: 1.9, q: 2 },
].map(Object.freeze));

// Sound power of the instruments at a stated dynamic, as sound power levels in dB re 1 pW:
// `lw` holds [pp, ff]; mf lies between them (see soundPowerLevel). `src` names the figures' place:
//   'Meyer §…'    J. Meyer, "Acoustics and the Performance of Music", 5th ed., Springer 2009,
//                 chapter 3, the section on each instrument's dynamics: the levels of rapid scales
//                 played pp and ff, as in playing (the extremes of single notes lie outside them)
//   'Weinzierl'   S. Weinzierl et al., "Sound power and timbre as cues for the dynamic strength of
//                 orchestral instruments", JASA 144, 1347 (2018), Table I: the softest single note
//                 at pp and the loudest at ff, extremes (for the timpani and the harp, which
//                 Meyer's figures here lack)
// Instruments neither gives take the figure of a named neighbour (`as`), said in the README.
//   key     the instrument; `abbr` its short label; `one`/`many` how a sentence names it
//   words   the words of a name or a player's label that name it (lower case; two-word phrases kept)
export const INSTRUMENT_POWER = Object.freeze([
  { key: 'horn', section: 'brass', abbr: 'Hn', one: 'horn', many: 'horns', lw: [86, 107], src: 'Meyer §3.1.1.2', words: ['horn', 'horns', 'hn', 'hns'] },
  { key: 'trumpet', section: 'brass', abbr: 'Tp', one: 'trumpet', many: 'trumpets', lw: [89, 104], src: 'Meyer §3.1.2.2', words: ['trumpet', 'trumpets', 'tpt', 'tp', 'trp'] },
  { key: 'trombone', section: 'brass', abbr: 'Tb', one: 'trombone', many: 'trombones', lw: [89, 105], src: 'Meyer §3.1.3.2',
    words: ['trombone', 'trombones', 'tbn', 'tb', 'trb', 'bass trombone', 'bass tb', 'bass trb', 'bass tbn', 'btb'] },
  { key: 'tuba', section: 'brass', abbr: 'Tuba', one: 'tuba', many: 'tubas', lw: [93, 108], src: 'Meyer §3.1.4.2', words: ['tuba', 'tubas', 'tba', 'bass tuba'] },
  { key: 'flute', section: 'woodwind', abbr: 'Fl', one: 'flute', many: 'flutes', lw: [82, 94], src: 'Meyer §3.2.1.2', words: ['flute', 'flutes', 'fl', 'alto flute', 'alto fl', 'bass flute', 'bass fl'] },
  { key: 'piccolo', section: 'woodwind', abbr: 'Picc', one: 'piccolo', many: 'piccolos', as: 'flute', words: ['piccolo', 'picc'] },
  { key: 'oboe', section: 'woodwind', abbr: 'Ob', one: 'oboe', many: 'oboes', lw: [83, 95], src: 'Meyer §3.2.2.2', words: ['oboe', 'oboes', 'ob'] },
  { key: 'englishhorn', section: 'woodwind', abbr: 'EH', one: 'cor anglais', many: 'cors anglais', lw: [79, 94], src: 'Meyer §3.2.2.4',
    words: ['eh', 'cor anglais', 'english horn', 'e horn', 'ca'] },
  { key: 'clarinet', section: 'woodwind', abbr: 'Cl', one: 'clarinet', many: 'clarinets', lw: [77, 97], src: 'Meyer §3.2.3.2',
    words: ['clarinet', 'clarinets', 'clar', 'cl', 'bcl', 'bass clarinet', 'bass clar', 'bass cl'] },
  { key: 'bassoon', section: 'woodwind', abbr: 'Bn', one: 'bassoon', many: 'bassoons', lw: [81, 96], src: 'Meyer §3.2.4.2', words: ['bassoon', 'bassoons', 'bn', 'bsn'] },
  { key: 'contrabassoon', section: 'woodwind', abbr: 'CBn', one: 'contrabassoon', many: 'contrabassoons', lw: [86, 96], src: 'Meyer §3.2.4.6',
    words: ['contrabassoon', 'cbn', 'cbsn'] },
  { key: 'saxophone', section: 'woodwind', abbr: 'Sax', one: 'saxophone', many: 'saxophones', as: 'clarinet', words: ['saxophone', 'saxophones', 'sax', 'alto sax', 'bass sax'] },
  { key: 'violin', section: 'strings', abbr: 'Vln', one: 'violin', many: 'violins', lw: [74, 94], src: 'Meyer §3.3.1.2', words: ['violin', 'violins', 'vln', 'vn'] },
  { key: 'viola', section: 'strings', abbr: 'Vla', one: 'viola', many: 'violas', lw: [73, 91], src: 'Meyer §3.3.2.2', words: ['viola', 'violas', 'vla', 'va'] },
  { key: 'cello', section: 'strings', abbr: 'Vc', one: 'cello', many: 'cellos', lw: [74, 96], src: 'Meyer §3.3.3.2', words: ['cello', 'cellos', 'celli', 'violoncello', 'vc', 'vcl'] },
  { key: 'bass', section: 'strings', abbr: 'Db', one: 'double bass', many: 'double basses', lw: [79, 96], src: 'Meyer §3.3.4.2',
    words: ['db', 'cb', 'kb', 'contrabass', 'bass', 'basses', 'double bass'] },
  { key: 'timpani', section: 'percussion', abbr: 'Timp', one: 'timpani', many: 'timpani', lw: [58, 108], src: 'Weinzierl', words: ['timpani', 'timp', 'tymp'] },
  { key: 'bassdrum', section: 'percussion', abbr: 'BD', one: 'bass drum', many: 'bass drums', as: 'timpani', words: ['bd', 'bass drum'] },
  { key: 'snare', section: 'percussion', abbr: 'SD', one: 'snare drum', many: 'snare drums', as: 'timpani', words: ['snare', 'sd', 'snare drum'] },
  { key: 'cymbals', section: 'percussion', abbr: 'Cym', one: 'cymbals', many: 'cymbals', as: 'timpani', words: ['cymbal', 'cymbals'] },
  { key: 'triangle', section: 'percussion', abbr: 'Tri', one: 'triangle', many: 'triangles', as: 'timpani', words: ['triangle'] },
  { key: 'harp', section: 'harp', abbr: 'Hp', one: 'harp', many: 'harps', lw: [54, 91], src: 'Weinzierl', words: ['harp', 'harps', 'hp'] },
  { key: 'piano', section: 'keyboard', abbr: 'Pno', one: 'piano', many: 'pianos', as: 'harp', words: ['piano', 'pno', 'pf'] },
  { key: 'celesta', section: 'keyboard', abbr: 'Cel', one: 'celesta', many: 'celestas', as: 'harp', words: ['celesta', 'celeste', 'cel'] },
  // Voices: a chorus (its players named so, or standing in a section of the user's own named so)
  // and singers named by their voice. Neither source gives a singer: they take the clarinet's.
  { key: 'chorus', section: null, abbr: 'Chor', one: 'chorus', many: 'chorus', as: 'clarinet', words: ['chorus', 'choir', 'chor'] },
  { key: 'voice', section: null, abbr: 'Voice', one: 'singer', many: 'singers', as: 'clarinet',
    words: ['voice', 'voices', 'vocal', 'vocals', 'singer', 'singers', 'soprano', 'sopr', 'mezzo', 'alto', 'contralto', 'tenor', 'baritone'] },
].map(Object.freeze));

// The dynamics the model plays at: pp and ff as the tables give them, mf between them (below).
export const DYNAMICS = Object.freeze(['pp', 'mf', 'ff']);
// The dynamic a session plays at unless it says another.
export const DEFAULT_DYNAMIC = 'ff';

// A player whose label names no instrument plays at its section's figure: the violin for the
// strings, the oboe for the woodwinds (in the middle of their figures), the horn for the brass,
// the harp for the harp, the piano for the keyboards; a chorus of the user's own (its label or
// key names one) sings. A percussion player named by section alone, and any other section of the
// user's own, take the oboe's, the middle of the table: unnamed percussion runs from a triangle to
// a bass drum, and no one figure stands for it.
const _SECTION_INSTRUMENT = Object.freeze({ strings: 'violin', woodwind: 'oboe', brass: 'horn', percussion: 'oboe', harp: 'harp', keyboard: 'piano' });
const _POWER_BY_KEY = new Map(INSTRUMENT_POWER.map(e => [e.key, e]));
const _POWER_WORDS = (() => {
  const out = new Map();
  for (const e of INSTRUMENT_POWER) for (const w of e.words) if (!out.has(w)) out.set(w, e);
  return out;
})();

/** A dynamic as a session keeps it: one of DYNAMICS, else the default. */
export function _sanitizeDynamic(v) {
  return DYNAMICS.includes(v) ? v : DEFAULT_DYNAMIC;
}

/**
 * An instrument's sound power level in dB re 1 pW at `dynamic` (pp, mf or ff): its own figures
 * or its neighbour's. mf stands where the markings pp p mp mf f ff, in equal steps of dB, put it:
 * three fifths of the way from pp to ff.
 */
export function soundPowerLevel(entry, dynamic) {
  const e = entry.as ? _POWER_BY_KEY.get(entry.as) : entry;
  const [pp, ff] = e.lw;
  const d = _sanitizeDynamic(dynamic);
  return d === 'pp' ? pp : d === 'ff' ? ff : pp + 0.6 * (ff - pp);
}

// Watts of a sound power level in dB re 1 pW.
function _levelWatts(db) {
  return Math.pow(10, db / 10 - 12);
}

// Each player's part as last read, by the player record itself: read again when its label, its
// section or that section's label (in the section table `table`) changes, so that a frame reads
// the words of a label only once.
//   section  the player's section key; inst  the instrument entry of its part, or null (a part
//   by section); key  the part's key; power  the entry whose figures it plays at
const _partCache = new WeakMap();
export function _playerPart(pl, table) {
  if (!pl || typeof pl !== 'object') return _readPart('', 'strings', table);
  let c = _partCache.get(pl);
  const sectionLabel = typeof pl.section === 'string' ? _sectionIn(table, pl.section).label : '';
  if (!c || c.label !== pl.label || c.sectionIn !== pl.section || c.sectionLabel !== sectionLabel) {
    c = Object.assign(_readPart(pl.label, typeof pl.section === 'string' ? pl.section : 'strings', table),
      { label: pl.label, sectionIn: pl.section, sectionLabel });
    _partCache.set(pl, c);
  }
  return c;
}

// A player's part from its label and section key: a section of the user's own whose label or
// key names a chorus makes every player in it sing in the chorus; else the instrument the label
// names; else the section, at its section's figure. `table`: the section table the section is of.
export function _readPart(label, section, table) {
  const chorus = !_own(_SECTION_INSTRUMENT, section) && _sectionNamesChorus(section, table) ? _POWER_BY_KEY.get('chorus') : null;
  const inst = chorus || _playerInstrument(label);
  if (inst) return { section, inst, key: inst.key, power: inst };
  const own = _own(_SECTION_INSTRUMENT, section) ? _SECTION_INSTRUMENT[section] : 'oboe';
  return { section, inst: null, key: 'section:' + section, power: _POWER_BY_KEY.get(own) };
}

// Whether a section's label or key names a chorus (its words name the chorus entry).
function _sectionNamesChorus(section, table) {
  const chorus = _POWER_BY_KEY.get('chorus');
  const named = t => _recWords(t).some(w => _POWER_WORDS.get(w) === chorus);
  return named(_sectionIn(table, section).label) || named(section);
}

// How far each section's level may be moved by hand, dB.
export const BALANCE_RANGE = Object.freeze([-30, 30]);

/** A section's level moved by hand in a session's `balance`, dB (0 when none). */
export function _balanceOf(balance, section) {
  return _own(balance, section) ? balance[section] : 0;
}

/**
 * A session's `balance` read from outside: { sectionKey: dB } with each figure within
 * BALANCE_RANGE, keys of at most 60 characters, 0s and what is not a number left out, at most
 * as many keys as the sections a plot holds; {} for anything else.
 */
export function _sanitizeBalance(v) {
  const out = {};
  if (!_isObj(v)) return out;
  let n = 0;
  for (const k of Object.keys(v)) {
    if (n >= BUILTIN_SECTION_KEYS.length + _SECTIONS_MAX) break;
    if (!k || k.length > 60 || k === '__proto__') continue;
    const d = typeof v[k] === 'number' ? v[k] : NaN;
    if (!Number.isFinite(d) || d === 0) continue;
    out[k] = Math.round(_inRange(d, BALANCE_RANGE) * 10) / 10;
    n++;
  }
  return out;
}

/**
 * A stored room read from outside: { volume m³, rt60 s, q } clamped to ROOM_RANGES (q to a
 * tenth), or null (no room). A room without a q that is a positive number (one written before
 * rooms kept theirs) has ORCHESTRA_Q.
 */
export function _sanitizeRoom(v) {
  if (!_isObj(v)) return null;
  const vol = typeof v.volume === 'number' ? v.volume : NaN, t = typeof v.rt60 === 'number' ? v.rt60 : NaN;
  if (!Number.isFinite(vol) || !Number.isFinite(t) || vol <= 0 || t <= 0) return null;
  const q = typeof v.q === 'number' && Number.isFinite(v.q) && v.q > 0 ? Math.round(_inRange(v.q, ROOM_RANGES.q) * 10) / 10 : ORCHESTRA_Q;
  return { volume: Math.round(_inRange(vol, ROOM_RANGES.volume)), rt60: Math.round(_inRange(t, ROOM_RANGES.rt60) * 100) / 100, q };
}

/** The players' directivity factor in `room`: its own q, ORCHESTRA_Q when it has none. */
export function roomQ(room) {
  return _isObj(room) && _own(room, 'q') ? room.q : ORCHESTRA_Q;
}

/** The critical distance in metres for a room of `volumeM3` and `rt60S` and a source of directivity `q`; NaN when any is no positive number. */
export function criticalDistance(volumeM3, rt60S, q) {
  const ok = v => typeof v === 'number' && Number.isFinite(v) && v > 0;
  if (!ok(volumeM3) || !ok(rt60S) || !ok(q)) return NaN;
  return 0.057 * Math.sqrt(q * volumeM3 / rt60S);
}

/** The critical distance in metres of `room` ({ volume m³, rt60 s, q }) for its players; NaN for a room the model cannot use. */
export function roomCriticalDistance(room) {
  return _isObj(room) ? criticalDistance(room.volume, room.rt60, roomQ(room)) : NaN;
}

/** What is wrong with a room for the model, as a sentence; '' when the model can use it. */
export function roomProblem(room) {
  if (!_isObj(room)) return 'No room is set: give the hall\'s volume and reverberation time to see what the microphones hear of it.';
  const bad = (v, range) => typeof v !== 'number' || !Number.isFinite(v) || v < range[0] || v > range[1];
  const vol = bad(room.volume, ROOM_RANGES.volume), t = bad(room.rt60, ROOM_RANGES.rt60);
  if (!vol && !t) {
    return bad(roomQ(room), ROOM_RANGES.q) ? 'The room\'s directivity factor q is not one the players can have (' + ROOM_RANGES.q[0] + '–' +
      ROOM_RANGES.q[1] + '): choose it in Settings ▸ Hall acoustics.' : '';
  }
  const what = vol && t ? 'volume and reverberation time' : vol ? 'volume' : 'reverberation time';
  return 'The room\'s ' + what + ' ' + (vol && t ? 'are' : 'is') + ' not a size a room has (' +
    ROOM_RANGES.volume[0] + '–' + ROOM_RANGES.volume[1] + ' m³, ' + ROOM_RANGES.rt60[0] + '–' + ROOM_RANGES.rt60[1] +
    ' s): give ' + (vol && t ? 'them' : 'it') + ' to see what the microphones hear of the hall.';
}

// What a first-order pattern with a null gives in it at the least, against its axis: 0.1 (−20 dB).
// An ideal null is infinitely deep; a real capsule's is not. A maker teaches a cardioid's as
// "in practice >20 dB" (DPA Microphones, Mic Dictionary, "Cardioid microphone"); we found no
// published figure for the others' nulls and give them the cardioid's. Patterns without a null
// (omni, wide cardioid) never come near it.
export const NULL_FLOOR = 0.1;

// A microphone's pattern entry: its own pattern, else its catalogue model's (micPattern); null
// for none or one of the user's own.
export function _micPatternEntry(m) {
  return _patternEntry(micPattern(m));
}

// A pattern entry from a pattern text or entry; null for none or one of the user's own.
function _patternEntry(pattern) {
  if (pattern && typeof pattern === 'object' && typeof pattern.a === 'number') return pattern;
  return micPatternOf(pattern);
}

/** The pattern's distance factor 1/√REE (omni 1, cardioid 1.73, hypercardioid 2); null for no known pattern. */
export function distanceFactor(pattern) {
  const p = _patternEntry(pattern);
  if (!p) return null;
  const a = p.a, b = 1 - p.a;
  return 1 / Math.sqrt(a * a + b * b / 3);
}

/** The angle of the pattern's null from its axis in degrees (cardioid 180, figure-8 90); null when it has none (omni, wide cardioid) or no known pattern. */
export function nullAngle(pattern) {
  const p = _patternEntry(pattern);
  if (!p || p.a > 0.5) return null;
  return Math.acos(-p.a / (1 - p.a)) * 180 / Math.PI;
}

// A microphone's name for a sentence.
export function _micTitle(m) {
  const n = m && typeof m.name === 'string' ? m.name.trim() : '';
  return n ? '“' + n + '”' : 'This microphone';
}

// What stops the model for a microphone, as a sentence; '' when it has a pattern the model knows
// (its own, or its model's).
export function _micProblem(m) {
  if (!m) return 'No such microphone.';
  if (_micPatternEntry(m)) return '';
  const typed = micPattern(m).trim();
  return _micTitle(m) + (typed ? '’s pattern “' + typed + '” is not one the model knows' : ' has no polar pattern') +
    ': choose omni, wide cardioid, cardioid, supercardioid, hypercardioid or figure-8 to see what it hears.';
}

/**
 * Direct to reverberant at microphone `mic` for a source at (x, z), height y (feet; y absent: a
 * seated player), in `room` ({ volume m³, rt60 s, q }): { db, r, off, dc, reach } with r the path
 * in metres, off its angle from the capsule's axis, dc the critical distance (the room's q) and
 * reach the microphone's own DF·Dc, or { problem } with a sentence when the room or the
 * microphone will not do.
 */
export function directToReverberant(mic, x, z, y, room) {
  const problem = roomProblem(room) || _micProblem(mic);
  if (problem) return { problem };
  const p = _micPatternEntry(mic);
  const dc = roomCriticalDistance(room);
  const path = capsulePath(mic, x, z, y);
  const r = Math.max(path.r, 0.01);
  const g = Math.max(Math.abs(patternGain(p, path.off)), NULL_FLOOR);
  const reach = distanceFactor(p) * dc;
  return { db: 20 * Math.log10(reach * g / r), r, off: path.off, dc, reach };
}

// The part a player plays: the instrument its label names (its first word or two), else its
// section. Gives the instrument's entry or null.
function _playerInstrument(label) {
  const w = _recWords(label);
  if (!w.length) return null;
  return (w.length > 1 && _POWER_WORDS.get(w[0] + ' ' + w[1])) || _POWER_WORDS.get(w[0]) || null;
}

// The instrument a microphone's name names, of its words the last (a two-word phrase first), or null.
function _namedInstrument(name) {
  const list = _recWords(name);
  let found = null;
  for (let i = 0; i < list.length; i++) {
    const two = i + 1 < list.length ? _POWER_WORDS.get(list[i] + ' ' + list[i + 1]) : undefined;
    if (two) { found = two; i++; continue; }
    if (_POWER_WORDS.has(list[i])) found = _POWER_WORDS.get(list[i]);
  }
  return found;
}

/**
 * The seating of a session record as the hearing model reads it, made once for many microphones:
 * each player's source (feet), its part's key and its power (watts at the session's dynamic, with
 * its section's balance), and the parts: { key, section, abbr, one, many }. It keeps what the
 * readings of a microphone need besides: the players, the section table and the stereo pairs.
 */
export function _hearingSeating(session) {
  const list = (session && session.instruments) || [];
  const table = sectionTableOf(session), balance = (session && session.balance) || {};
  const dynamic = session && session.dynamic;
  const watts = new Map(INSTRUMENT_POWER.map(e => [e, _levelWatts(soundPowerLevel(e, dynamic))]));
  const n = list.length;
  const out = { x: new Float64Array(n), z: new Float64Array(n), y: new Float64Array(n), w: new Float64Array(n), part: new Array(n), parts: new Map(), n,
    words: null, players: list, table, pairs: (session && session.pairs) || [] };
  for (let i = 0; i < n; i++) {
    const pl = list[i];
    const src = sourceOf(pl);
    const { section, inst, key, power } = _playerPart(pl, table);
    if (!out.parts.has(key)) {
      const label = _sectionIn(table, section).label || section;
      out.parts.set(key, inst ? { key, section: inst.section || section, abbr: inst.abbr, one: inst.one, many: inst.many }
        : { key, section, abbr: label, one: label.toLowerCase(), many: label.toLowerCase() });
    }
    out.x[i] = src.x; out.z[i] = src.z; out.y[i] = src.y;
    out.w[i] = watts.get(power) * Math.pow(10, _balanceOf(balance, section) / 10);
    out.part[i] = key;
  }
  // Each player's part as its place among the parts (in the order of `parts`).
  const index = new Map([...out.parts.keys()].map((k, j) => [k, j]));
  out.partIndex = Int32Array.from(out.part, k => index.get(k));
  return out;
}

/**
 * Where the sound of some of a seating's players comes from: the sources of the players whose
 * part is in `keys` (a Set of part keys; null: every player) weighed by their power, { x, z, y }
 * in feet; null when none of them sounds.
 */
export function _soundCentre(s, keys) {
  let sw = 0, x = 0, z = 0, y = 0;
  for (let i = 0; i < s.n; i++) {
    if (keys && !keys.has(s.part[i])) continue;
    sw += s.w[i]; x += s.w[i] * s.x[i]; z += s.w[i] * s.z[i]; y += s.w[i] * s.y[i];
  }
  return sw > 0 ? { x: x / sw, z: z / sw, y: y / sw } : null;
}

/** The orchestra's acoustic centre of a seating read by _hearingSeating: its players' sources weighed by their power, { x, z, y } in feet; null without players. */
export function acousticCentre(seating) {
  return _soundCentre(seating, null);
}

/**
 * Whether a microphone hears the whole orchestra: its name holds main, outrigger or ambience
 * words, or it is one of a pair (declared, or named as one: ORTF, A-B, XY …) whose name names no
 * instrument or section. The others are spots.
 */
export function hearsOrchestra(m, seating) {
  const role = micRole(m);
  if (role === 'main' || role === 'outrigger' || role === 'ambience') return true;
  if (role === 'spot') return false;
  const paired = role === 'pair' || seating.pairs.some(p => p[0] === m.id || p[1] === m.id);
  return paired && !_namedInstrument(m.name) && !_recSectionNamed(m, _seatingWords(seating));
}

// The words that name sections (see _recSectionWords), made once for a seating read by _hearingSeating.
function _seatingWords(seating) {
  if (!seating.words) seating.words = _recSectionWords(seating.players, seating.table);
  return seating.words;
}

/**
 * The direct level at microphone `m` of pattern `p` (an entry of MIC_PATTERNS) of each part of a
 * seating read by _hearingSeating, in the order of its `parts`: the sum over its players of their
 * power times g(φ)²/r² (g² at least NULL_FLOOR²), r the path in metres (at least 0.1) and φ the
 * angle from the capsule's axis, as capsulePath gives them. Worked out for the whole seating at
 * once: the axis is found once, and since g is first order in cos φ, g·r = a·r + (1 − a)·(path ·
 * axis) needs no angle.
 */
export function _directLevels(m, p, s) {
  const by = new Float64Array(s.parts.size);
  const cap = capsuleOf(m), ax0 = cap.ax[0], ax1 = cap.ax[1], ax2 = cap.ax[2];
  const mx = cap.x, my = cap.y, mz = cap.z, a = p.a, b = 1 - p.a;
  const xs = s.x, ys = s.y, zs = s.z, ws = s.w, at = s.partIndex, n = s.n;
  const near = 0.1 / 0.3048, ft2 = 0.3048 * 0.3048;   // in feet until the end
  const floor2 = NULL_FLOOR * NULL_FLOOR;
  for (let i = 0; i < n; i++) {
    const dx = xs[i] - mx, dy = ys[i] - my, dz = zs[i] - mz;
    const r2 = dx * dx + dy * dy + dz * dz;
    const r = Math.sqrt(r2);
    let v;
    if (r >= near) {
      const gr = a * r + b * (dx * ax0 + dy * ax1 + dz * ax2);
      v = Math.max(gr * gr, floor2 * r2) / (r2 * r2);
    } else {
      const g = r > 0 ? a + b * (dx * ax0 + dy * ax1 + dz * ax2) / r : 1;
      v = Math.max(g * g, floor2) / (near * near);
    }
    by[at[i]] += ws[i] * v;
  }
  for (let j = 0; j < by.length; j++) by[j] /= ft2;
  return by;
}

// The parts a spot plays to, as a set of part keys with its title, or a sentence: the
// instrument its name names, else the section its name names, else the part of the nearest
// chair within _REC_SECTION_REACH feet.
export function _spotTarget(m, s) {
  const inst = _namedInstrument(m.name);
  if (inst && s.parts.has(inst.key)) return { keys: new Set([inst.key]), title: inst.one };
  const named = _recSectionNamed(m, _seatingWords(s));
  if (named) {
    const keys = new Set([...s.parts.values()].filter(p => p.section === named).map(p => p.key));
    if (keys.size) return { keys, title: String(_sectionIn(s.table, named).label || named).toLowerCase() };
  }
  const best = _nearestInReach(m, s.x, s.z);
  if (best < 0) {
    return { problem: _micTitle(m) + ' names no section and no player sits within ' + _REC_SECTION_REACH +
      ' ft of it: name what it is for, or move it nearer its players.' };
  }
  const part = s.parts.get(s.part[best]);
  return { keys: new Set([part.key]), title: part.one };
}

/**
 * What microphone `micId` of the session record `session` hears of each part of the orchestra, relative to what it is there for:
 * { target: { keys, title, orchestra, centre }, list: [{ part, section, abbr, one, many, db, target }] } (the
 * parts loudest first, db 0 for the target; a main's target is the whole orchestra and every part
 * is below it), or { problem } with a sentence. Direct sound only: each player's power, its
 * distance and the pattern's gain on the 3D path. `seating`: the session's, from _hearingSeating
 * (made afresh when absent).
 */
export function spillOf(session, micId, seating = _hearingSeating(session)) {
  return _spillOfMic(session.mics.find(x => x.id === micId), seating);
}

// spillOf for a microphone record (one of the session's, or one as a fit would make it) and a
// seating read by _hearingSeating.
export function _spillOfMic(m, seating) {
  const problem = _micProblem(m);
  if (problem) return { problem };
  const s = seating;
  if (!s.n) return { problem: 'No players are seated: there is nothing to hear.' };
  const whole = hearsOrchestra(m, s);
  const target = whole ? { keys: null, title: 'orchestra' } : _spotTarget(m, s);
  if (target.problem) return { problem: target.problem };
  const p = _micPatternEntry(m);
  const by = _directLevels(m, p, s);
  const sums = new Map([...s.parts.keys()].map((k, j) => [k, by[j]]));
  let ref = 0;
  for (const [k, v] of sums) if (whole || target.keys.has(k)) ref += v;
  if (!(ref > 0)) return { problem: _micTitle(m) + ' does not hear its own players at all (they are in its null).' };
  const list = [];
  for (const [k, v] of sums) {
    const part = s.parts.get(k);
    const isTarget = !whole && target.keys.has(k);
    const db = v > 0 ? 10 * Math.log10(v / ref) : -120;
    list.push(Object.assign({}, part, { part: k, db: isTarget && target.keys.size === 1 ? 0 : Math.max(-120, db), target: isTarget }));
  }
  list.sort((a, b) => b.db - a.db);
  // Where the target's sound comes from.
  const centre = _soundCentre(s, whole ? null : target.keys);
  return { target: { keys: target.keys, title: target.title, orchestra: whole, centre }, list };
}

/** The loudest part a spot hears besides its target, from a spillOf result: the entry, or null. */
export function loudestNeighbour(spill) {
  if (!spill || !spill.list || spill.target.orchestra) return null;
  return spill.list.find(e => !e.target) || null;
}

/** A dB figure as the page writes it: whole dB, a true minus sign, "+" above 0, "±0". */
export function _dbText(db) {
  const r = Math.round(db);
  return (r > 0 ? '+' : r < 0 ? '−' : '±') + Math.abs(r) + ' dB';
}

/** "Tp −3 dB under Ob: the oboe spot hears the trumpets almost as loud as the oboes" for a spot's spillOf result; '' without a neighbour. */
export function spillSentence(spill) {
  const n = loudestNeighbour(spill);
  if (!n) return '';
  const own = spill.list.filter(e => e.target);
  const ownAbbr = own.length === 1 ? own[0].abbr : spill.target.title;
  const ownMany = own.length === 1 ? own[0].many : spill.target.title;
  const d = Math.round(n.db);
  const how = d >= 0 ? 'louder than' : d > -6 ? 'almost as loud as' : d > -12 ? 'well under' : 'far under';
  return n.abbr + ' ' + _dbText(n.db) + (d >= 0 ? ' over ' : ' under ') + ownAbbr + ': the ' + spill.target.title +
    ' spot hears the ' + n.many + ' ' + how + ' the ' + ownMany;
}

/**
 * A main pair's direct to reverberant in the words its card and its fit both use, from the whole
 * dB the page shows: "the orchestra is heard +3 dB over the hall", "… 2 dB under the hall",
 * "… as loud as the hall".
 */
export function hallHeardText(db) {
  const d = Math.round(db);
  return 'the orchestra is heard ' + (d > 0 ? '+' + d + ' dB over' : d < 0 ? Math.abs(d) + ' dB under' : 'as loud as') + ' the hall';
}

/**
 * A main microphone (or the middle of a pair, `mic` standing for both) against the hall: { ratio,
 * db, sentence } with ratio its distance to the orchestra's acoustic centre over the critical
 * distance ("the orchestra is heard +3 dB over the hall, at 1.4 × the critical distance"), or
 * { problem }. `seating` from _hearingSeating.
 */
export function mainsAgainstHall(mic, room, seating) {
  const c = acousticCentre(seating);
  if (!c) return { problem: 'No players are seated: there is no orchestra to hear.' };
  const dr = directToReverberant(mic, c.x, c.z, c.y, room);
  if (dr.problem) return dr;
  const ratio = dr.r / dr.dc;
  return { ratio, db: dr.db, sentence: hallHeardText(dr.db) + ', at ' + ratio.toFixed(1) + ' × the critical distance' };
}

/** One microphone standing for a pair: at the pair's middle (height too), aimed along the bisector of its aims, with the first's pattern (its own or its model's) and the mean tilt. */
export function pairAsOne(a, b) {
  const ta = micAim(a) * Math.PI / 180, tb = micAim(b) * Math.PI / 180;
  const aim = Math.atan2(Math.sin(ta) + Math.sin(tb), Math.cos(ta) + Math.cos(tb)) * 180 / Math.PI;
  return {
    id: a.id, name: a.name, pattern: micPattern(a),
    x: (num(a.x, 0) + num(b.x, 0)) / 2, z: (num(a.z, 0) + num(b.z, 0)) / 2, height: (num(a.height, 6) + num(b.height, 6)) / 2,
    aim: Number.isFinite(aim) ? aim : micAim(a), tilt: (micTilt(a) + micTilt(b)) / 2,
  };
}

/**
 * The hearing of the microphones `list` (default: all) of the session record `session` in its
 * room, as the spill table, the print and the recording
 * notes show it: [{ id, name, target, dr, neighbour, sentence, problem }] in list order, with
 * `target` the title of what it is there for ("orchestra" for the mains), `dr` the direct to
 * reverberant of the target's centre (null without a room the model can use), `neighbour` the
 * loudest other part ({ abbr, db }) of a spot, `sentence` what that means; `problem` a sentence in
 * place of them all. `seating`: the session's, from _hearingSeating (made afresh when absent).
 */
export function hearingTable(session, list = session.mics, seating = _hearingSeating(session)) {
  const room = session.room;
  const roomOk = !roomProblem(room);
  return (list || session.mics).map(m => {
    const row = { id: m.id, name: typeof m.name === 'string' ? m.name : '', target: '', dr: null, neighbour: null, sentence: '', problem: '' };
    const s = _spillOfMic(m, seating);
    if (s.problem) { row.problem = s.problem; return row; }
    row.target = s.target.title;
    if (roomOk) {
      const c = s.target.centre;
      row.dr = directToReverberant(m, c.x, c.z, c.y, room).db;
    }
    const n = loudestNeighbour(s);
    if (n) row.neighbour = { abbr: n.abbr, db: n.db };
    row.sentence = spillSentence(s);
    return row;
  });
}
