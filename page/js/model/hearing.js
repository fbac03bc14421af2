// The hearing model: what each microphone hears of the orchestra and of the hall. Pure functions
// over the records (the room, a microphone, the seating), shared by the stage, the Mic List, the
// print and the recording notes. Lengths on the stage are in feet, as every position; the room
// and the model's distances are in metres.
//
//   Dc  = 0.057·√(q·V / T)            critical distance (Sabine): V m³, T s, q the players' directivity (the room's)
//   DF  = 1/√REE, REE = A² + B²/3     distance factor of the first-order pattern A + B·cos φ
//   D/R = 20·log10(DF·|g(φ)|·Dc / r)  direct to reverberant at the capsule, r and φ on the 3D path
//   a player's direct level ∝ W·Q(θ)·g(φ)² / r², W its instrument's sound power at the session's
//   dynamic and Q(θ) its family's directivity toward the capsule (instruments.js)
//   a spot's D/R = 10·log10(DF²·Dc²·Σ_target W·Q·g²/r² / Σ_all W): its players' direct sound
//   against the reverberant field of every player
//   |g(φ)| is taken as at least NULL_FLOOR: no real capsule's null is infinitely deep

import { micPattern } from './catalogue.js';
import { DIRECTIVITY, _CHORUS_SECTION_WORDS, _DIR_TABLES, _POWER_BY_KEY, _POWER_WORDS, _SECTION_INSTRUMENT, _SINGING_VOICE_WORDS, _SOLO_SECTION_WORDS, _UNREAD_POWER, _WORDS_IN_SECTION, _offstageWordsAt, sanitizeDynamic, soundPowerLevel } from './instruments.js';
import { SOURCE_HEIGHT_FT, capsuleOf, capsulePath, sourceOf } from './paths.js';
import { beyondStage, coveredBy, hasPick, pickedPlayers, pickupLevels, standsOffstage } from './cover.js';
import { micAim, micPatternOf, micTilt, patternGain } from './patterns.js';
import { RECORD_RANGES, SECTIONS_MAX, passageOfEveryone, sanitizePassage, sanitizePassages, sanitizeStage } from './records.js';
import { _REC_SECTION_REACH, _nearestInReach, _recSectionNamed, _recSectionWords, _recWords, micRole } from './section-words.js';
import { BUILTIN_SECTION_KEYS, sectionIn, playerFacing, sectionTableOf } from './sections.js';
import { inRange, isObj, hasOwn, plural, num } from './values.js';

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

// Offstage players are heard through what stands between them and the stage (a door, a
// corridor): a loss in dB the session sets, within this range. Without a published figure for
// offstage brass, 15 dB is the middle of an estimate for an open door with the players out of its
// line of sight (12–20 dB; in line of sight 3–8 dB, a closed stage door 25–30 dB).
export const OFFSTAGE_LOSS_RANGE = Object.freeze([0, 60]);
// Their sound reaches the stage through one point of its outline, the door: the one the session
// sets (`door`, { x, z } in feet), or, with none (null), the stage's edge nearest each of them.
export const DEFAULT_OFFSTAGE = Object.freeze({ lossDb: 15, door: null });
// The door's height above the stage floor: where a seated player's sound comes from.
export const DOOR_HEIGHT_FT = SOURCE_HEIGHT_FT;

/**
 * A session's `offstage` read from outside: { lossDb, door }, the loss within OFFSTAGE_LOSS_RANGE
 * to the half dB (the default for anything else), the door { x, z } in feet to the hundredth, or
 * null (the nearest edge) for anything that is not two finite numbers. With `stage` ({ w, d }) the
 * door is held on that stage's outline (stageEdgePoint).
 */
export function sanitizeOffstage(v, stage = null) {
  const d = isObj(v) && typeof v.lossDb === 'number' && Number.isFinite(v.lossDb) ? v.lossDb : NaN;
  const lossDb = Number.isFinite(d) ? Math.round(inRange(d, OFFSTAGE_LOSS_RANGE) * 2) / 2 : DEFAULT_OFFSTAGE.lossDb;
  const given = isObj(v) && isObj(v.door) ? v.door : null;
  const fine = given && [given.x, given.z].every(n => typeof n === 'number' && Number.isFinite(n));
  let door = null;
  if (fine) {
    const at = n => Math.round(inRange(n, RECORD_RANGES.position) * 100) / 100 + 0;
    door = { x: at(given.x), z: at(given.z) };
    if (stage) door = _roundedPoint(stageEdgePoint(stage, door.x, door.z));
  }
  return { lossDb, door };
}

// A point to the hundredth of a foot, as a record keeps it.
function _roundedPoint(p) {
  return { x: Math.round(p.x * 100) / 100 + 0, z: Math.round(p.z * 100) / 100 + 0 };
}

/**
 * The point of the stage's outline nearest (x, z) (feet; `stage` { w, d }: x from −w/2 to w/2
 * across it, z from 0, its front edge, to d, its back wall): { x, z }. A point beyond the stage
 * comes to the edge straight in from it, one on the stage to the nearest of its four sides.
 */
export function stageEdgePoint(stage, x, z) {
  const hw = stage.w / 2, depth = stage.d;
  const cx = x < -hw ? -hw : x > hw ? hw : x, cz = z < 0 ? 0 : z > depth ? depth : z;
  if (cx !== x || cz !== z) return { x: cx, z: cz };
  const left = x + hw, right = hw - x, front = z, back = depth - z, least = Math.min(left, right, front, back);
  return least === left ? { x: -hw, z } : least === right ? { x: hw, z } : least === front ? { x, z: 0 } : { x, z: depth };
}

/** The door offstage players are heard through in a session record: its `offstage.door` on the outline of its stage, { x, z } feet; null for the edge nearest each player. */
export function offstageDoor(session) {
  const door = sanitizeOffstage(session && session.offstage).door;
  return door && stageEdgePoint(sanitizeStage(session && session.stage), door.x, door.z);
}

/** Whether a player's label begins "Offstage" ("Off-stage", "Off stage"), which makes it an offstage player. */
export function offstageByLabel(label) {
  return _offstageWordsAt(_recWords(label), 0) > 0;
}

/**
 * What a chair that is not offstage says of it ('' for nothing): a label that says offstage
 * elsewhere than at its start ("Pk (off)", "Tp fuori scena", "Hn hinter der Bühne") offers the
 * Offstage box; a chair beyond the sides or the back of `stage` ({ w, d }) is heard as on the
 * stage, with no loss.
 */
export function offstageSaid(pl, stage) {
  if (!pl || typeof pl !== 'object' || isOffstage(pl)) return '';
  const w = _recWords(pl.label);
  for (let i = 0; i < w.length; i++) {
    if (_offWordsAt(w, i)) return 'Its label says offstage, but its Offstage box is not ticked: it is heard as on the stage. Tick Offstage to hear it through the door.';
  }
  const x = num(pl.x, 0), z = num(pl.z, 0);
  if (beyondStage(stage, x, z) && z >= 0) return 'It stands beyond the stage\u2019s edge but is not offstage: it is heard as on the stage, with no loss. Tick Offstage to hear it through the door.';
  return '';
}

/** Whether a player is offstage: its flag, or a label that begins "Offstage". */
export function isOffstage(pl) {
  if (!pl || typeof pl !== 'object') return false;
  return pl.offstage === true || offstageByLabel(pl.label);
}

// Watts of a sound power level in dB re 1 pW.
function _levelWatts(db) {
  return Math.pow(10, db / 10 - 12);
}

// Each player's part as last read, by the player record itself: read again when its instrument,
// its label, its section or that section's label (in the section table `table`) changes, so that
// a frame reads the words of a label only once.
//   section  the player's section key; inst  the instrument entry of its part, or null (a part
//   by section); key  the part's key; power  the entry whose figures it plays at; qual  the
//   numbers its label gives after the instrument ("2" of "Vln II", "1.3" of "Vln I desk 3");
//   how  what it was read from: 'picked' (the chair's instrument), 'chorus' (its section sings as
//   a chorus), 'label' (a word of its label) or 'unread' (none of them: its section's figure);
//   words  its label's words, as a spot's name is compared with them
const _partCache = new WeakMap();
export function playerPart(pl, table) {
  if (!pl || typeof pl !== 'object') return readPart('', 'strings', table);
  let c = _partCache.get(pl);
  const sectionLabel = typeof pl.section === 'string' ? sectionIn(table, pl.section).label : '';
  if (!c || c.label !== pl.label || c.sectionIn !== pl.section || c.sectionLabel !== sectionLabel || c.picked !== pl.instrument) {
    c = Object.assign(readPart(pl.label, typeof pl.section === 'string' ? pl.section : 'strings', table, pl.instrument),
      { label: pl.label, sectionIn: pl.section, sectionLabel, picked: pl.instrument });
    _partCache.set(pl, c);
  }
  return c;
}

// A player's part from its label and section key, and the instrument its chair names (`pick`, a
// key of the instrument table; anything else names none): the chair's instrument over any reading
// of its label; else a section whose label or key names a chorus makes every player in it a
// singer of the chorus; else the instrument the label names (in a section that sings, the voice
// words first: "B" and "Bass" a bass voice); else its section's figure, marked unread.
// `table`: the section table the section is of.
export function readPart(label, section, table, pick) {
  const sings = _sectionSings(section, table);
  const read = _labelInstrument(label, sings !== '', section);
  const words = read.words.join(' ');
  const picked = typeof pick === 'string' ? _POWER_BY_KEY.get(pick) : undefined;
  if (picked) return { section, inst: picked, key: picked.key, power: picked, qual: read.qual, how: 'picked', words };
  // A chorus singer keeps the voice its label names ("S": soprano), which a spot's name may ask for.
  if (sings === 'chorus') { const c = _POWER_BY_KEY.get('chorus'); return { section, inst: c, key: c.key, power: c, qual: '', how: 'chorus', words, voice: read.inst ? read.inst.key : '' }; }
  if (read.inst) return { section, inst: read.inst, key: read.inst.key, power: read.inst, qual: read.qual, how: 'label', words };
  const power = hasOwn(_SECTION_INSTRUMENT, section) ? _POWER_BY_KEY.get(_SECTION_INSTRUMENT[section]) : _UNREAD_POWER;
  return { section, inst: null, key: 'section:' + section, power, qual: read.qual, how: 'unread', words };
}

// How a section sings, by the words of its label or key: 'chorus' (_CHORUS_SECTION_WORDS),
// 'solo' (_SOLO_SECTION_WORDS, or a voice the table names: "Sopranos"), '' for none. A built-in
// section never sings.
function _sectionSings(section, table) {
  if (hasOwn(_SECTION_INSTRUMENT, section)) return '';
  const texts = [sectionIn(table, section).label, section];
  const has = set => texts.some(t => _phrases(_recWords(t)).some(w => set.has(w)));
  if (has(_CHORUS_SECTION_WORDS)) return 'chorus';
  const voice = e => e && e.radiates === 'voice';
  return has(_SOLO_SECTION_WORDS) || texts.some(t => _recWords(t).some(w => voice(_POWER_WORDS.get(w)))) ? 'solo' : '';
}

// The words of a list and each two-word phrase of it.
function _phrases(words) {
  const out = words.slice();
  for (let i = 0; i + 1 < words.length; i++) out.push(words[i] + ' ' + words[i + 1]);
  return out;
}

// The words of a player's label or a microphone's name as the instrument words read them: those
// of _recWords, a number run onto letters written apart ("S1", "Rec2", "Hn3": "s 1").
function _labelWords(text) {
  const out = [];
  for (const w of _recWords(text)) {
    const m = /^(\p{L}+?)(\d{1,2})$/u.exec(w);
    if (m) out.push(m[1], m[2]); else out.push(w);
  }
  return out;
}

// Numbers as labels and names write a part or a desk: 2, 2nd, II, second.
const _ROMAN = Object.freeze({ i: 1, ii: 2, iii: 3, iv: 4, v: 5, vi: 6, vii: 7, viii: 8, ix: 9, x: 10 });
const _ORDINALS = Object.freeze({ first: 1, second: 2, third: 3, fourth: 4, fifth: 5, sixth: 6, seventh: 7, eighth: 8, ninth: 9, tenth: 10 });
// Words that may stand between an instrument and its numbers: "Vln I desk 3".
const _NUMBER_FILLERS = new Set(['desk', 'desks', 'chair', 'no', 'nr', 'stand', 'pult', 'player', 'part']);

// The number a word writes, or 0 for none.
function _numberWord(w) {
  if (/^\d{1,3}$/.test(w)) return Number(w);
  const o = /^(\d{1,3})(st|nd|rd|th)$/.exec(w);
  if (o) return Number(o[1]);
  return hasOwn(_ROMAN, w) ? _ROMAN[w] : hasOwn(_ORDINALS, w) ? _ORDINALS[w] : 0;
}

// The numbers of `words` from `i` on (fillers between them passed over), as "2" or "1.3"; '' for none.
function _numbersFrom(words, i) {
  const out = [];
  for (; i < words.length; i++) {
    const n = _numberWord(words[i]);
    if (n) out.push(n);
    else if (!_NUMBER_FILLERS.has(words[i])) break;
  }
  return out.join('.');
}

// The instrument a player's label names and the numbers after it: its first word or two, past an
// "Offstage", a "Solo" or a number ("2nd Vln"); in a section that sings (`sings`), the voice words
// of _SINGING_VOICE_WORDS before the table's; in `section`, its own readings (_WORDS_IN_SECTION). { inst (an entry or null), qual, words }.
function _labelInstrument(label, sings, section) {
  const w = _labelWords(label);
  let i = _offstageWordsAt(w, 0);
  if (w[i] === 'solo') i++;
  const lead = w[i] !== undefined && _numberWord(w[i]) ? String(_numberWord(w[i++])) : '';
  const voice = sings && i < w.length && _SINGING_VOICE_WORDS.has(w[i]) && !(i + 1 < w.length && _POWER_WORDS.has(w[i] + ' ' + w[i + 1]))
    ? _POWER_BY_KEY.get(_SINGING_VOICE_WORDS.get(w[i])) : undefined;
  const two = !voice && i + 1 < w.length ? _POWER_WORDS.get(w[i] + ' ' + w[i + 1]) : undefined;
  const own = !two && hasOwn(_WORDS_IN_SECTION, section) ? _WORDS_IN_SECTION[section].get(w[i]) : undefined;
  const inst = voice || two || (own && _POWER_BY_KEY.get(own)) || (i < w.length ? _POWER_WORDS.get(w[i]) : undefined) || null;
  const after = inst ? _numbersFrom(w, i + (two ? 2 : 1)) : _numbersFrom(w, i);
  return { inst, qual: after || lead, words: w };
}

// How far each section's level may be moved by hand, dB.
export const BALANCE_RANGE = Object.freeze([-30, 30]);

/** A section's level moved by hand in a session's `balance`, dB (0 when none). */
export function balanceOf(balance, section) {
  return hasOwn(balance, section) ? balance[section] : 0;
}

/**
 * A session's `balance` read from outside: { sectionKey: dB } with each figure within
 * BALANCE_RANGE, keys of at most 60 characters, 0s and what is not a number left out, at most
 * as many keys as the sections a plot holds; {} for anything else.
 */
export function sanitizeBalance(v) {
  const out = {};
  if (!isObj(v)) return out;
  let n = 0;
  for (const k of Object.keys(v)) {
    if (n >= BUILTIN_SECTION_KEYS.length + SECTIONS_MAX) break;
    if (!k || k.length > 60 || k === '__proto__') continue;
    const d = typeof v[k] === 'number' ? v[k] : NaN;
    if (!Number.isFinite(d) || d === 0) continue;
    out[k] = Math.round(inRange(d, BALANCE_RANGE) * 10) / 10;
    n++;
  }
  return out;
}

/**
 * A stored room read from outside: { volume m³, rt60 s, q } clamped to ROOM_RANGES (q to a
 * tenth), or null (no room). A room without a q that is a positive number (one written before
 * rooms kept theirs) has ORCHESTRA_Q.
 */
export function sanitizeRoom(v) {
  if (!isObj(v)) return null;
  const vol = typeof v.volume === 'number' ? v.volume : NaN, t = typeof v.rt60 === 'number' ? v.rt60 : NaN;
  if (!Number.isFinite(vol) || !Number.isFinite(t) || vol <= 0 || t <= 0) return null;
  const q = typeof v.q === 'number' && Number.isFinite(v.q) && v.q > 0 ? Math.round(inRange(v.q, ROOM_RANGES.q) * 10) / 10 : ORCHESTRA_Q;
  return { volume: Math.round(inRange(vol, ROOM_RANGES.volume)), rt60: Math.round(inRange(t, ROOM_RANGES.rt60) * 100) / 100, q };
}

/** The players' directivity factor in `room`: its own q, ORCHESTRA_Q when it has none. */
export function roomQ(room) {
  return isObj(room) && hasOwn(room, 'q') ? room.q : ORCHESTRA_Q;
}

/** The critical distance in metres for a room of `volumeM3` and `rt60S` and a source of directivity `q`; NaN when any is no positive number. */
export function criticalDistance(volumeM3, rt60S, q) {
  const ok = v => typeof v === 'number' && Number.isFinite(v) && v > 0;
  if (!ok(volumeM3) || !ok(rt60S) || !ok(q)) return NaN;
  return 0.057 * Math.sqrt(q * volumeM3 / rt60S);
}

/** The critical distance in metres of `room` ({ volume m³, rt60 s, q }) for its players; NaN for a room the model cannot use. */
export function roomCriticalDistance(room) {
  return isObj(room) ? criticalDistance(room.volume, room.rt60, roomQ(room)) : NaN;
}

/** What is wrong with a room for the model, as a sentence; '' when the model can use it. */
export function roomProblem(room) {
  if (!isObj(room)) return 'No room is set: give the hall\'s volume and reverberation time to see what the microphones hear of it.';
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

// The instrument a microphone's name names, of its words the last (a two-word phrase first), and
// the numbers that go with it: those after it ("Vln II", "Harp 1", "Vln I desk 2"), else one just
// before it ("2nd violins"). { inst, qual } or null.
function _namedInstrument(name) {
  const list = _labelWords(name);
  let found = null;
  for (let i = 0; i < list.length; i++) {
    const two = i + 1 < list.length ? _POWER_WORDS.get(list[i] + ' ' + list[i + 1]) : undefined;
    const one = two ? null : _POWER_WORDS.get(list[i]);
    if (!two && !one) continue;
    const after = _numbersFrom(list, i + (two ? 2 : 1));
    const before = i > 0 && _numberWord(list[i - 1]) ? String(_numberWord(list[i - 1])) : '';
    found = { inst: two || one, qual: after || before };
    if (two) i++;
  }
  return found;
}

// The words of a microphone's name that say its role, not whose it is: "B spot", "Rec 1 mic".
const _SPOT_WORDS = new Set(['spot', 'spots', 'mic', 'mics', 'microphone']);

// Whether a microphone's name says it is for offstage players.
function _namesOffstage(name) {
  const w = _recWords(name);
  for (let i = 0; i < w.length; i++) if (_offstageWordsAt(w, i)) return true;
  return false;
}

// A player's main direction of radiation as a unit vector in feet ([x, y, z]): its family's
// direction (DIRECTIVITY) turned with the way the player faces.
function _radiationAxis(pl, family, venue) {
  const d = DIRECTIVITY[family], a = playerFacing(pl, venue);
  // Facing the audience is −z; the player's right is the audience's left.
  const fx = -Math.sin(a), fz = -Math.cos(a), rx = fz, rz = -fx;
  const az = d.az * Math.PI / 180, up = d.up * Math.PI / 180;
  const hx = fx * Math.cos(az) + rx * Math.sin(az), hz = fz * Math.cos(az) + rz * Math.sin(az);
  return [hx * Math.cos(up), Math.sin(up), hz * Math.cos(up)];
}

// Degrees in a radian.
const _DEG = 180 / Math.PI;

// Every family's directivity table (_DIR_TABLES) in one array, 181 figures each, and where each
// family's begins (`_DIR_AT`, by family): the sums read a player's q from it by its place.
const _DIR_PACKED = new Float64Array(Object.keys(_DIR_TABLES).length * 181);
const _DIR_AT = Object.freeze(Object.fromEntries(Object.keys(_DIR_TABLES).map((f, k) => {
  _DIR_PACKED.set(_DIR_TABLES[f].q, k * 181);
  return [f, k * 181];
})));

// Of each family, the most its q can be in each of _COS_STEPS equal steps of the cosine of the
// angle from its main direction (from −1 up; _cosStep), at the family's place in _DIR_PACKED: a
// bound of Q(θ) read without the angle, which the search for a spot's loudest neighbour weighs
// parts by. Each step takes its neighbours' angles too, and a margin, against rounding.
const _COS_STEPS = 128;
const _DIR_BOUND = Float64Array.from(_DIR_PACKED, (v, i) => {
  const k = i % 181;
  return k < _COS_STEPS ? _qMostInStep(_DIR_PACKED.subarray(i - k, i - k + 181), k) : 0;
});

// The most a family's q (its table, `q`) can be in step `k` of _DIR_BOUND and the two beside it.
function _qMostInStep(q, k) {
  const lo = Math.acos(Math.min(1, -1 + 2 * (k + 2) / _COS_STEPS)) * _DEG, hi = Math.acos(Math.max(-1, -1 + 2 * (k - 1) / _COS_STEPS)) * _DEG;
  let most = 0;
  for (let d = Math.max(0, Math.floor(lo) - 1); d <= Math.min(180, Math.ceil(hi) + 1); d++) most = Math.max(most, q[d]);
  return most * (1 + 1e-9);
}

// The step of _DIR_BOUND a cosine falls in (one beyond ±1 in the last).
function _cosStep(c) {
  const k = Math.floor((c + 1) * (_COS_STEPS / 2));
  return k < 0 ? 0 : k >= _COS_STEPS ? _COS_STEPS - 1 : k;
}

/**
 * The seating of a session record as the hearing model reads it, made once for many microphones:
 * each player's source (feet), its part's key, its power (watts at the session's dynamic, with
 * its section's balance), its main direction of radiation and its family's directivity (`q`, its
 * table, and `qAt`, where that table begins in _DIR_PACKED), whether it is offstage, and the
 * parts: { key, section, abbr, one, many, off }. Offstage players are parts of their own ("off:" and the instrument's key) and are heard from the stage, and hear it,
 * through the session's offstage loss (`loss`, a factor of power) over the path through the door
 * (_doorPaths: `stage`, `door`, and each offstage player's door `doorX`, `doorZ` and its path to
 * it `toDoor`, feet). `reverb`: the power every
 * player gives the hall's reverberant field (offstage ones through the loss). It keeps what the
 * readings of a microphone need besides: the players, the section table and the stereo pairs; and,
 * as it is first asked for, the orchestra as
 * the mains hear it (`orchestra`, _orchestraReading).
 */
export function hearingSeating(session) {
  const list = (session && session.instruments) || [];
  const table = sectionTableOf(session), balance = (session && session.balance) || {};
  const passage = passageOf(session), venue = session && session.venue, dynamic = passage.dynamic;
  const playing = passageOfEveryone(passage) ? null : new Set(passage.plays.map(w => w.toLowerCase()));
  const chairs = new Set(passage.chairs || []);
  const lossDb = sanitizeOffstage(session && session.offstage).lossDb;
  const stage = sanitizeStage(session && session.stage), door = offstageDoor(session);
  const n = list.length;
  const out = { x: new Float64Array(n), z: new Float64Array(n), y: new Float64Array(n), w: new Float64Array(n), part: new Array(n), parts: new Map(), n,
    ax: new Float64Array(n), ay: new Float64Array(n), az: new Float64Array(n), q: new Array(n), qAt: new Int32Array(n), off: new Uint8Array(n), qual: new Array(n), labels: new Array(n),
    words: new Array(n), unread: 0,
    loss: Math.pow(10, -lossDb / 10), lossDb, reverb: 0, onStage: 0, sectionWords: null, players: list, table, pairs: (session && session.pairs) || [],
    orchestra: null, voice: new Array(n), passage, playing: 0, sounding: 0,
    stage, door, doorX: new Float64Array(n), doorZ: new Float64Array(n), toDoor: new Float64Array(n) };
  for (let i = 0; i < n; i++) {
    const pl = list[i];
    const src = sourceOf(pl);
    const { section, inst, key: own, power, qual, how, words, voice } = playerPart(pl, table);
    const off = isOffstage(pl);
    const key = (off ? 'off:' : '') + own;
    if (!out.parts.has(key)) {
      const label = sectionIn(table, section).label || section;
      const p = inst ? { key, section: inst.section || section, abbr: inst.abbr, one: inst.one, many: inst.many, inst: inst.key, unread: false }
        : { key, section, abbr: label, one: label.toLowerCase(), many: label.toLowerCase(), inst: null, unread: how === 'unread' };
      if (off) Object.assign(p, { abbr: 'Off ' + p.abbr, one: 'offstage ' + p.one, many: 'offstage ' + p.many });
      out.parts.set(key, Object.assign(p, { off }));
    }
    const family = power.radiates, axis = _radiationAxis(pl || {}, family, venue);
    out.x[i] = src.x; out.z[i] = src.z; out.y[i] = src.y;
    out.ax[i] = axis[0]; out.ay[i] = axis[1]; out.az[i] = axis[2]; out.q[i] = _DIR_TABLES[family].q; out.qAt[i] = _DIR_AT[family];
    out.labels[i] = pl && typeof pl.label === 'string' ? pl.label.trim() : '';
    const plays = !playing || (pl && chairs.has(pl.id)) || _playsIn(playing, section, inst, out.labels[i], sectionIn(table, section).label);
    out.w[i] = plays ? _levelWatts(soundPowerLevel(power, dynamic)) * Math.pow(10, balanceOf(balance, section) / 10) : 0;
    out.off[i] = off ? 1 : 0;
    out.part[i] = key;
    out.qual[i] = qual;
    out.words[i] = words;
    out.voice[i] = voice || '';
    if (how === 'unread') out.unread++;
    out.reverb += off ? out.w[i] * out.loss : out.w[i];
    if (!off) out.onStage++;
    if (plays) { out.playing++; if (!off) out.sounding++; }
  }
  _doorPaths(out);
  // Each player's part as its place among the parts (in the order of `parts`).
  const index = new Map([...out.parts.keys()].map((k, j) => [k, j]));
  out.partIndex = Int32Array.from(out.part, k => index.get(k));
  // Whether each part has a player in the chosen passage (by its place): a silent one is no neighbour.
  out.partSounds = new Uint8Array(out.parts.size);
  for (let i = 0; i < n; i++) if (out.w[i] > 0) out.partSounds[out.partIndex[i]] = 1;
  return out;
}

// Each player's door and its path to it, feet (DOOR_HEIGHT_FT above the stage floor): an
// offstage player's is the session's door, else the stage's edge nearest it; a player on the
// stage goes out by the session's door (none without one: the edge nearest the microphone that
// hears it from offstage, _crossingDoor).
function _doorPaths(s) {
  for (let i = 0; i < s.n; i++) {
    const at = s.door || (s.off[i] ? stageEdgePoint(s.stage, s.x[i], s.z[i]) : null);
    if (!at) { s.doorX[i] = NaN; s.doorZ[i] = NaN; s.toDoor[i] = NaN; continue; }
    s.doorX[i] = at.x; s.doorZ[i] = at.z;
    s.toDoor[i] = Math.hypot(at.x - s.x[i], DOOR_HEIGHT_FT - s.y[i], at.z - s.z[i]);
  }
}

/**
 * Whether microphone `m` stands among the offstage players: it plays to them (`offstage`, its
 * target's) and stands beyond the stage's outline. A microphone on the stage hears them through
 * the door, whatever it plays to.
 */
export function _micOffstage(m, s, offstage) {
  return !!offstage && beyondStage(s.stage, num(m.x, 0), num(m.z, 0));
}

// The door a listener at (x, z) on the side `offSide` (true: among the offstage players) hears the
// other side through, for the players on the stage: the session's, else the stage's edge nearest
// the listener; null for a listener on the stage (each offstage player's own door, _doorPaths).
function _crossingDoor(s, x, z, offSide) {
  return offSide ? s.door || stageEdgePoint(s.stage, x, z) : null;
}

/**
 * The length of the path, feet, by which player `i` of seating `s` is heard at the point (x, y, z)
 * (y its height), a listener on the side `offSide` (true: among the offstage players): straight
 * on the same side; across it, to the door (_doorPaths, _crossingDoor) and on from there.
 */
export function _heardPathFt(s, i, x, y, z, offSide) {
  if ((s.off[i] === 1) === offSide) {
    const dx = s.x[i] - x, dy = s.y[i] - y, dz = s.z[i] - z;
    return Math.sqrt(dx * dx + dy * dy + dz * dz);
  }
  const own = !offSide || s.door ? null : _crossingDoor(s, x, z, true);
  const dx = own ? own.x : s.doorX[i], dz = own ? own.z : s.doorZ[i];
  const leg = own ? Math.hypot(dx - s.x[i], DOOR_HEIGHT_FT - s.y[i], dz - s.z[i]) : s.toDoor[i];
  return leg + Math.hypot(dx - x, DOOR_HEIGHT_FT - y, dz - z);
}

/**
 * How much shorter the paths of the players `places` (their places in seating `s`, an Int32Array)
 * to the point (x, y, z) are than the lengths `toRef` gives them (by player), summed in the order
 * of `places`, feet: Σ toRef[i] − _heardPathFt(s, i, x, y, z, offSide).
 */
export function _heardLeadSum(s, places, x, y, z, offSide, toRef) {
  let sum = 0;
  for (let u = 0; u < places.length; u++) sum += toRef[places[u]] - _heardPathFt(s, places[u], x, y, z, offSide);
  return sum;
}

/**
 * Where the sound of the players `pick` accepts (by their place) comes from, weighed by their
 * power, as a listener at (x, z) on the side `offSide` (true: among the offstage players) hears
 * it: each one's source on the listener's side, the door it comes through from the other
 * (_doorPaths, _crossingDoor). { x, z, y } feet; null when none of them sounds.
 */
export function _heardCentre(s, pick, x, z, offSide) {
  const door = _crossingDoor(s, x, z, offSide);
  let sw = 0, cx = 0, cz = 0, cy = 0;
  for (let i = 0; i < s.n; i++) {
    if (!pick(i)) continue;
    const across = (s.off[i] === 1) !== offSide, w = s.w[i];
    sw += w;
    cx += w * (!across ? s.x[i] : door ? door.x : s.doorX[i]);
    cz += w * (!across ? s.z[i] : door ? door.z : s.doorZ[i]);
    cy += w * (across ? DOOR_HEIGHT_FT : s.y[i]);
  }
  return sw > 0 ? { x: cx / sw, z: cz / sw, y: cy / sw } : null;
}

/**
 * The passage the hearing of a session record reads: the one of its `passages` that `passage`
 * names, else everyone at the session's dynamic (name ''). { name, dynamic, plays, chairs? }, `plays` the
 * section keys, instrument keys or players' labels that play, `chairs` the ids of single chairs
 * that play besides (both empty: everyone).
 */
export function passageOf(session) {
  const list = sanitizePassages(session && session.passages);
  const name = sanitizePassage(session && session.passage, list);
  return list.find(p => p.name === name) || { name: '', dynamic: sanitizeDynamic(session && session.dynamic), plays: [] };
}

/** " in “Finale” at ff" (" at mf" for everyone at the session's dynamic): the passage (passageOf) a line of figures is for. */
export function passageWhenText(pass) {
  return (pass.name ? ' in \u201c' + pass.name + '\u201d' : '') + ' at ' + pass.dynamic;
}

// Whether a player plays in a passage whose players are `playing` (lower-case words): its
// section's key or label, its instrument's key or its own label is among them.
function _playsIn(playing, section, inst, label, sectionLabel) {
  return _playsByWord(playing, section, inst, sectionLabel) || (label !== '' && playing.has(label.toLowerCase()));
}

// Whether a passage's words name a player's section or instrument (not its label).
function _playsByWord(playing, section, inst, sectionLabel) {
  return playing.has(section) || (inst && playing.has(inst.key)) || (typeof sectionLabel === 'string' && playing.has(sectionLabel.toLowerCase()));
}

/**
 * The chairs of a session record's players by label, as the passage `p` (one of its passages)
 * names them: [{ label, chairs: [{ id, one, how }] }] in the seating's order, `one` the chair's
 * instrument ("piccolo"; numbered where a label has two of one), `how` what makes it play: 'word'
 * (its section or instrument is named), 'label', 'chair' (its own id) or '' (not named: silent,
 * or everyone when the passage names no one).
 */
export function passageChairs(session, p) {
  const table = sectionTableOf(session), byLabel = new Map();
  const playing = new Set(p.plays.map(w => w.toLowerCase())), chairs = new Set(p.chairs || []);
  for (const pl of (session && session.instruments) || []) {
    const label = typeof pl.label === 'string' ? pl.label.trim() : '';
    const { section, inst } = playerPart(pl, table);
    const how = _playsByWord(playing, section, inst, sectionIn(table, section).label) ? 'word'
      : label !== '' && playing.has(label.toLowerCase()) ? 'label' : chairs.has(pl.id) ? 'chair' : '';
    const one = inst ? inst.one : String(sectionIn(table, section).label || section).toLowerCase();
    if (!byLabel.has(label.toLowerCase())) byLabel.set(label.toLowerCase(), { label, chairs: [] });
    byLabel.get(label.toLowerCase()).chairs.push({ id: pl.id, one, how });
  }
  for (const g of byLabel.values()) {
    const seen = new Map();
    for (const c of g.chairs) seen.set(c.one, (seen.get(c.one) || 0) + 1);
    const k = new Map();
    for (const c of g.chairs) if (seen.get(c.one) > 1) { k.set(c.one, (k.get(c.one) || 0) + 1); c.one += ' ' + k.get(c.one); }
  }
  return [...byLabel.values()];
}

// "Harp 1 does not play in “Strings”, so “Hp spot” has nothing of its own to hear": what a
// reading says of players (`who`, `many` of them) silent in the chosen passage.
function _silentText(s, who, many, m) {
  return who + (many ? ' do' : ' does') + ' not play in \u201c' + s.passage.name + '\u201d, so ' + _micTitle(m) + ' has nothing of its own to hear.';
}

// Whether any of the players `mask` marks plays in the chosen passage.
function _maskSounds(s, mask) {
  for (const i of _maskedPlayers(s, mask)) if (s.w[i] > 0) return true;
  return false;
}

/**
 * Where the sound of some of a seating's players comes from: the sources of the players whose
 * part is in `keys` (a Set of part keys; null: every player on the stage) weighed by their power,
 * { x, z, y } in feet; null when none of them sounds.
 */
export function _soundCentre(s, keys) {
  let sw = 0, x = 0, z = 0, y = 0;
  for (let i = 0; i < s.n; i++) {
    if (keys ? !keys.has(s.part[i]) : s.off[i]) continue;
    sw += s.w[i]; x += s.w[i] * s.x[i]; z += s.w[i] * s.z[i]; y += s.w[i] * s.y[i];
  }
  return sw > 0 ? { x: x / sw, z: z / sw, y: y / sw } : null;
}

// The centre of the players marked in `mask`, weighed by their power; null when none sounds.
function _maskCentre(s, mask) {
  let sw = 0, x = 0, z = 0, y = 0;
  for (const i of _maskedPlayers(s, mask)) {
    sw += s.w[i]; x += s.w[i] * s.x[i]; z += s.w[i] * s.z[i]; y += s.w[i] * s.y[i];
  }
  return sw > 0 ? { x: x / sw, z: z / sw, y: y / sw } : null;
}

/** The orchestra's acoustic centre of a seating read by hearingSeating: its players' sources on the stage weighed by their power, { x, z, y } in feet; null without players on the stage. */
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

/** The words that name sections (see _recSectionWords), made once for a seating read by hearingSeating. */
export function _seatingWords(seating) {
  if (!seating.sectionWords) seating.sectionWords = _recSectionWords(seating.players, seating.table);
  return seating.sectionWords;
}

/**
 * The direct level at microphone `m` of pattern `p` (an entry of MIC_PATTERNS) of each part of a
 * seating read by hearingSeating, in the order of its `parts`: the sum over its players of their
 * power times Q(θ)·g(φ)²/r² (g² at least NULL_FLOOR²), r the path in metres (at least 0.1), φ the
 * angle from the capsule's axis, as capsulePath gives them, and θ the angle from the player's main
 * direction to the capsule. The players of `mask` (a Uint8Array by player; null: none) are
 * summed apart, in one more place at the end; `players` (their places in the seating, rising;
 * null: every player) leaves the others out (a place none of them adds to stays 0): a part's sum
 * is the same whichever parts are summed beside it. With `most` (_DIR_BOUND: the most q can be in
 * the step of the angle's cosine) in place of each player's q toward the capsule, it gives the most
 * each part may give (at least its sum). A player on the other side of the offstage loss
 * from the microphone (offstage for a microphone on the stage, on the stage for one that stands
 * among the offstage players: `offMic`, it plays to them, and it stands beyond the stage,
 * _micOffstage) is heard through the loss over the path through the door: r is the player's path
 * to the door and on to the capsule, φ the door's angle from the capsule's axis and θ the door's
 * from the player's main direction. Worked out for the whole seating at once: the axis is
 * found once, and since g is first order in cos φ, g·r = a·r + (1 − a)·(path · axis) needs no
 * angle.
 */
export function _directLevels(m, p, s, mask = null, offMic = false, players = null, most = null) {
  const by = new Float64Array(s.parts.size + (mask ? 1 : 0));
  _addLevels(capsuleOf(m), p, s, mask, _micOffstage(m, s, offMic), players, most, by);
  for (let j = 0; j < by.length; j++) by[j] /= _FT2;
  return by;
}

// Square feet in a square metre's stead: _addLevels sums in feet, _directLevels divides by this.
const _FT2 = 0.3048 * 0.3048;
// The nearest a source is taken to be to a capsule (0.1 m), feet.
const _NEAR_FT = 0.1 / 0.3048;

// The sums of _directLevels before that division, added into `by` (its places as _directLevels
// gives them), for the capsule `cap` (capsuleOf) on the side `offSide` of the offstage loss (true:
// among the offstage players, _micOffstage).
function _addLevels(cap, p, s, mask, offSide, players, most, by) {
  const parts = s.parts.size;
  const ax0 = cap.ax[0], ax1 = cap.ax[1], ax2 = cap.ax[2];
  const mx = cap.x, my = cap.y, mz = cap.z, a = p.a, b = 1 - p.a;
  const xs = s.x, ys = s.y, zs = s.z, ws = s.w, at = s.partIndex, n = s.n, off = s.off, qAt = s.qAt;
  const axs = s.ax, ays = s.ay, azs = s.az, loss = s.loss;
  const far = offSide ? 0 : 1;
  const near = _NEAR_FT;
  const floor2 = NULL_FLOOR * NULL_FLOOR;
  const count = players ? players.length : n;
  // A microphone among the offstage players hears the stage through one door.
  const door = _crossingDoor(s, mx, mz, offSide);
  for (let u = 0; u < count; u++) {
    const i = players ? players[u] : u;
    if (off[i] === far) {
      by[mask && mask[i] ? parts : at[i]] += ws[i] * loss * _throughDoor(s, i, door, cap, a, b, floor2, near, most);
      continue;
    }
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
    // The player's directivity toward the capsule (the path from the player is −d).
    const c = r > 0 ? -(dx * axs[i] + dy * ays[i] + dz * azs[i]) / r : 1;
    v *= most ? most[qAt[i] + _cosStep(c)] : _qAtCos(qAt[i], c);
    by[mask && mask[i] ? parts : at[i]] += ws[i] * v;
  }
}

// Player `i`'s Q(θ)·g(φ)²/r² at the capsule `cap` (feet) heard through a door (`door`, the one a
// microphone among the offstage players hears the stage through; null: the player's own door,
// _doorPaths): r the path to the door and on to the capsule, φ the door's angle from the capsule's
// axis, θ the door's from the player's main direction (`most`: _DIR_BOUND, the most q can be there).
function _throughDoor(s, i, door, cap, a, b, floor2, near, most) {
  const px = s.x[i], py = s.y[i], pz = s.z[i];
  const dx = door ? door.x : s.doorX[i], dz = door ? door.z : s.doorZ[i], dy = DOOR_HEIGHT_FT;
  const ex = dx - cap.x, ey = dy - cap.y, ez = dz - cap.z;
  const leg = door ? Math.hypot(dx - px, dy - py, dz - pz) : s.toDoor[i], on = Math.hypot(ex, ey, ez);
  const r = leg + on;
  const g = on > 0 ? a + b * (ex * cap.ax[0] + ey * cap.ax[1] + ez * cap.ax[2]) / on : 1;
  let v = Math.max(g * g, floor2) / Math.max(r, near) ** 2;
  // The player's directivity toward the door (toward the capsule when it stands in the door).
  const c = leg > 0 ? ((dx - px) * s.ax[i] + (dy - py) * s.ay[i] + (dz - pz) * s.az[i]) / leg
    : on > 0 ? -(ex * s.ax[i] + ey * s.ay[i] + ez * s.az[i]) / on : 1;
  return v * (most ? most[s.qAt[i] + _cosStep(c)] : _qAtCos(s.qAt[i], c));
}

// A family's q (its table at `at` in _DIR_PACKED) at the angle whose cosine is `c` from its main
// direction, linear between whole degrees.
function _qAtCos(at, c) {
  const t = Math.acos(c > 1 ? 1 : c < -1 ? -1 : c) * _DEG, k = t >= 180 ? 179 : t | 0, o = at + k, q = _DIR_PACKED[o];
  return q + (_DIR_PACKED[o + 1] - q) * (t - k);
}

// Each player's largest directivity factor q (of its family's table), read once for a seating.
const _qMaxOf = new WeakMap();
function _seatingQMax(s) {
  let out = _qMaxOf.get(s);
  if (!out) {
    const byTable = new Map();
    out = Float64Array.from(s.q, q => {
      if (!byTable.has(q)) byTable.set(q, Math.max(...q));
      return byTable.get(q);
    });
    _qMaxOf.set(s, out);
  }
  return out;
}

// The levels a spot's loudest neighbour is found by: _directLevels of the target (`mask`) and of
// each part that may be as loud at the microphone as the loudest found so far, the other parts'
// places left 0 and marked in `skipped` (a Uint8Array by part). The parts are taken from the one
// that may give the most down, each first bounded by the boxes its players stand in, a few
// neighbours to a box (_boxBound, _acrossBound), then by _directLevels with the most each player's
// directivity can be (_DIR_BOUND), and summed when it may still be the loudest; every comparison
// keeps a margin for rounding, so that the loudest is the one the whole sums give. Every part is summed when the first part summed is so faint that its figure is
// the floor (-120 dB). What the search reads of the seating besides the microphone is read once
// for however many spots share the target (_targetRest).
function _neighbourLevels(m, p, s, mask, offMic) {
  const parts = s.parts.size, rest = _targetRest(s, mask);
  const cap = capsuleOf(m), offSide = _micOffstage(m, s, offMic);
  // Part j's level (_directLevels' figure of its players the target leaves), or the most it can be.
  const sum = new Float64Array(parts + 1);
  const level = (j, most) => {
    sum[j] = 0;
    _addLevels(cap, p, s, mask, offSide, rest.players[j], most ? _DIR_BOUND : null, sum);
    return sum[j] / _FT2;
  };
  // For a pattern whose gain is at most 1, a part is bounded by the box its players stand in: along
  // the straight path on the microphone's side of the offstage loss, through the door across it
  // (_acrossBound); _directLevels bounds the parts of any other pattern.
  const boxed = p.a >= 0 && p.a <= 1, side = offSide ? 1 : 0;
  const door = _crossingDoor(s, cap.x, cap.z, offSide);
  const bound = new Float64Array(parts), fine = new Uint8Array(parts);
  for (let j = 0; j < parts; j++) {
    if (!rest.players[j].length) continue;
    if (!boxed) { fine[j] = 1; bound[j] = level(j, true); }
    else if (rest.off[j] === side) {
      const cells = rest.cells[j], most = rest.cellMost[j];
      for (let c = 0; c < most.length; c++) bound[j] += _boxBound(cap, p.a, cells, c * 6, most[c]);
    } else bound[j] = _acrossBound(s, cap, door, rest, j);
  }
  const by = _directLevels(m, p, s, mask, offMic, rest.target), ref = by[parts];
  // Each part once, the one that may give the most first (1: summed, 2: passed over).
  const seen = new Uint8Array(parts);
  let best = 0;
  for (let u = 0; u < parts; u++) {
    let j = -1;
    for (let k = 0; k < parts; k++) if (!seen[k] && (j < 0 || bound[k] > bound[j])) j = k;
    if (u > 0 && bound[j] < best * (1 - 1e-9)) break;
    if (u > 0 && !fine[j] && level(j, true) < best * (1 - 1e-9)) { seen[j] = 2; continue; }
    by[j] = level(j, false);
    seen[j] = 1;
    if (u === 0 && (!(by[j] > 0) || 10 * Math.log10(by[j] / ref) <= -119)) return { by: _directLevels(m, p, s, mask, offMic), skipped: new Uint8Array(parts) };
    if (by[j] > best) best = by[j];
  }
  const skipped = new Uint8Array(parts);
  for (let k = 0; k < parts; k++) skipped[k] = seen[k] === 1 ? 0 : 1;
  return { by, skipped };
}

// The most the players in a box can give at the capsule `cap` (capsuleOf) of a first-order
// pattern a + (1 − a)·cos φ, in _directLevels' terms along the straight path: `most` (their Σ W·q,
// each player's largest q) times the largest g²/r² the box allows (r from the box's nearest point
// and its farthest corner, the path along the axis at its corners), with a margin for rounding.
// `box` from `k`: the least and most x, y and z of the players, feet.
function _boxBound(cap, a, box, k, most) {
  const near = _NEAR_FT, floor2 = NULL_FLOOR * NULL_FLOOR, b = 1 - a;
  const x0 = box[k] - cap.x, x1 = box[k + 1] - cap.x, y0 = box[k + 2] - cap.y, y1 = box[k + 3] - cap.y;
  const z0 = box[k + 4] - cap.z, z1 = box[k + 5] - cap.z;
  const ex = x0 > 0 ? x0 : x1 < 0 ? -x1 : 0, ey = y0 > 0 ? y0 : y1 < 0 ? -y1 : 0, ez = z0 > 0 ? z0 : z1 < 0 ? -z1 : 0;
  const lo = Math.sqrt(ex * ex + ey * ey + ez * ez) * (1 - 1e-9);
  let v;
  if (lo < near) v = 1 / (near * near);
  else {
    const fx = Math.max(-x0, x1), fy = Math.max(-y0, y1), fz = Math.max(-z0, z1);
    const hi = Math.sqrt(fx * fx + fy * fy + fz * fz) * (1 + 1e-9);
    const ax = cap.ax;
    const least = Math.min(ax[0] * x0, ax[0] * x1) + Math.min(ax[1] * y0, ax[1] * y1) + Math.min(ax[2] * z0, ax[2] * z1);
    const utmost = Math.max(ax[0] * x0, ax[0] * x1) + Math.max(ax[1] * y0, ax[1] * y1) + Math.max(ax[2] * z0, ax[2] * z1);
    // g·r = a·r + (1 − a)·(path · axis) lies between its values at the least and the most of both.
    const gr = Math.max(Math.abs(a * lo + b * least), Math.abs(a * hi + b * utmost)) * (1 + 1e-9);
    const r2 = lo * lo;
    v = Math.max(Math.min(gr * gr / (r2 * r2), 1 / r2), floor2 / r2);
  }
  return most * v / _FT2 * (1 + 1e-9);
}

// The most the players of part `j` (its players the target leaves, `rest` of _targetRest) can
// give at the capsule `cap` (capsuleOf) across the offstage loss, for a pattern whose gain is at
// most 1, in _directLevels' terms: the loss times their Σ W·q (each player's largest q) over the
// least square of a path the box allows, with a margin for rounding. A path across is a player's
// path to its door and on from there: an offstage player's own (`door` null: the microphone stands
// on the stage; the part's doors and the least of their paths, `doors` and `leg`), or, for a
// microphone among the offstage players, the stage's players' to the one door it hears them
// through (`door`; their box).
function _acrossBound(s, cap, door, rest, j) {
  const near = _NEAR_FT, k = j * 6;
  const away = (box, x, y, z) => {
    const ex = Math.max(box[k] - x, 0, x - box[k + 1]), ey = Math.max(box[k + 2] - y, 0, y - box[k + 3]);
    const ez = Math.max(box[k + 4] - z, 0, z - box[k + 5]);
    return Math.sqrt(ex * ex + ey * ey + ez * ez);
  };
  const on = door ? Math.sqrt((door.x - cap.x) ** 2 + (DOOR_HEIGHT_FT - cap.y) ** 2 + (door.z - cap.z) ** 2) : 0;
  const lo = (door ? away(rest.box, door.x, DOOR_HEIGHT_FT, door.z) + on : rest.leg[j] + away(rest.doors, cap.x, cap.y, cap.z)) * (1 - 1e-9);
  const r = Math.max(lo, near);
  return s.loss * rest.most[j] / (r * r) / _FT2 * (1 + 1e-9);
}

// What a spot's search for its loudest neighbour reads of the seating besides the microphone,
// worked out once for a target (`mask`, by player) however many spots share it: the target's
// players (`target`), and of each part (by its place) the players the target leaves out
// (`players`, rising), whether the part is offstage (`off`), the box its players stand in (`box`:
// the least and most x, y and z in feet, six figures a part), the box of their doors (`doors`, as
// `box`; _doorPaths) and the least of their paths to them (`leg`, feet; offstage parts only), and
// their Σ W·q with each player's largest q (`most`); and the players cut into cells of
// _REST_CELL neighbours (taken front to back, left to right): part j's cells' boxes (`cells[j]`,
// six figures a cell, as `box`) and their Σ W·q (`cellMost[j]`).
const _REST_CELL = 8;
const _targetRests = new WeakMap();
function _targetRest(s, mask) {
  let t = _targetRests.get(mask);
  if (t) return t;
  const parts = s.parts.size, byPart = _partPlayers(s), inRows = _partPlayersInRows(s), qmax = _seatingQMax(s);
  t = { target: _maskedPlayers(s, mask), players: [], off: new Uint8Array(parts), box: new Float64Array(parts * 6), most: new Float64Array(parts),
    doors: new Float64Array(parts * 6), leg: new Float64Array(parts), cells: [], cellMost: [] };
  // A part none of the target's players is of is left whole: taken from the seating's whole rest.
  const none = _noPlayers(s), whole = mask === none ? null : _targetRest(s, none), touched = new Uint8Array(parts);
  for (const i of t.target) touched[s.partIndex[i]] = 1;
  // Widens the box of six figures at `o` of `box` to take in a point.
  const widen = (box, x, y, z, o = 0) => {
    if (x < box[o]) box[o] = x;
    if (x > box[o + 1]) box[o + 1] = x;
    if (y < box[o + 2]) box[o + 2] = y;
    if (y > box[o + 3]) box[o + 3] = y;
    if (z < box[o + 4]) box[o + 4] = z;
    if (z > box[o + 5]) box[o + 5] = z;
  };
  let j = 0;
  for (const part of s.parts.values()) {
    if (whole && !touched[j]) {
      t.players.push(whole.players[j]);
      t.cells.push(whole.cells[j]);
      t.cellMost.push(whole.cellMost[j]);
      t.off[j] = whole.off[j];
      t.box.set(whole.box.subarray(j * 6, j * 6 + 6), j * 6);
      t.doors.set(whole.doors.subarray(j * 6, j * 6 + 6), j * 6);
      t.leg[j] = whole.leg[j];
      t.most[j] = whole.most[j];
      j++;
      continue;
    }
    const list = [], box = [Infinity, -Infinity, Infinity, -Infinity, Infinity, -Infinity], doors = box.slice();
    let leg = Infinity;
    for (const i of byPart[j]) {
      if (mask[i]) continue;
      list.push(i);
      widen(box, s.x[i], s.y[i], s.z[i]);
      if (part.off) { widen(doors, s.doorX[i], DOOR_HEIGHT_FT, s.doorZ[i]); leg = Math.min(leg, s.toDoor[i]); }
      t.most[j] += s.w[i] * qmax[i];
    }
    t.players.push(Int32Array.from(list));
    // The players left, front to back and left to right, in cells of _REST_CELL.
    const count = Math.ceil(list.length / _REST_CELL), cells = new Float64Array(count * 6), cellMost = new Float64Array(count);
    for (let c = 0; c < count * 6; c += 2) { cells[c] = Infinity; cells[c + 1] = -Infinity; }
    let k = 0;
    for (const i of inRows[j]) {
      if (mask[i]) continue;
      const c = Math.floor(k++ / _REST_CELL);
      widen(cells, s.x[i], s.y[i], s.z[i], c * 6);
      cellMost[c] += s.w[i] * qmax[i];
    }
    t.cells.push(cells);
    t.cellMost.push(cellMost);
    t.off[j] = part.off ? 1 : 0;
    t.box.set(box, j * 6);
    t.doors.set(doors, j * 6);
    t.leg[j] = part.off ? leg : 0;
    j++;
  }
  _targetRests.set(mask, t);
  return t;
}

// A mask of no player, one a seating.
const _noneOf = new WeakMap();
function _noPlayers(s) {
  let m = _noneOf.get(s);
  if (!m) { m = new Uint8Array(s.n); _noneOf.set(s, m); }
  return m;
}

// Each part's players front to back, then left to right (in the seating's order where both tie),
// listed once for a seating: a target's rest takes them in this order, leaving out its own.
const _rowsByPart = new WeakMap();
function _partPlayersInRows(s) {
  let out = _rowsByPart.get(s);
  if (!out) {
    out = _partPlayers(s).map(list => list.slice().sort((a, b) => s.z[a] - s.z[b] || s.x[a] - s.x[b]));
    _rowsByPart.set(s, out);
  }
  return out;
}

// The keys and the entries of a seating's `parts` in its order ({ keys, entries }), listed once for a seating.
const _partLists = new WeakMap();
function _partList(s) {
  let l = _partLists.get(s);
  if (!l) { l = { keys: [...s.parts.keys()], entries: [...s.parts.values()] }; _partLists.set(s, l); }
  return l;
}

// The places of each part's players (by the part's place in `parts`), rising, listed once for a seating.
const _playersByPart = new WeakMap();
function _partPlayers(s) {
  let byPart = _playersByPart.get(s);
  if (!byPart) {
    byPart = Array.from({ length: s.parts.size }, () => []);
    for (let i = 0; i < s.n; i++) byPart[s.partIndex[i]].push(i);
    _playersByPart.set(s, byPart);
  }
  return byPart;
}

// The players whose label's words are `said` (an offstage player's also past its offstage words:
// "offstage tp 1" is "tp 1" too) on the side `off` of the offstage loss (1: offstage), marked in a
// new mask; null when there are none. The players are listed by their labels' words once for a
// seating, so that each spot's name is looked up, not compared with every label.
const _playersByWords = new WeakMap();
function _labelledPlayers(s, said, off) {
  let byWords = _playersByWords.get(s);
  if (!byWords) {
    byWords = new Map();
    const add = (words, i) => {
      const list = byWords.get(words);
      if (!list) byWords.set(words, [i]);
      else if (list[list.length - 1] !== i) list.push(i);
    };
    for (let i = 0; i < s.n; i++) {
      add(s.words[i], i);
      add(_withoutOffWords(s.words[i].split(' ')).join(' '), i);
    }
    _playersByWords.set(s, byWords);
  }
  const list = byWords.get(said);
  if (!list || !list.some(i => s.off[i] === off)) return null;
  const mask = new Uint8Array(s.n);
  for (const i of list) if (s.off[i] === off) mask[i] = 1;
  return mask;
}

// The places of the players a target's `mask` marks, rising (an Int32Array), listed once for a mask.
const _maskPlaces = new WeakMap();
function _maskedPlayers(s, mask) {
  let out = _maskPlaces.get(mask);
  if (!out) {
    const list = [];
    for (let i = 0; i < s.n; i++) if (mask[i]) list.push(i);
    out = Int32Array.from(list);
    _maskPlaces.set(mask, out);
  }
  return out;
}

/**
 * The places of the players of a seating (read by hearingSeating) that a target's `mask` marks,
 * rising (an Int32Array); null: every player on the stage, as the mains hear them. Listed once for
 * a target however many microphones read it.
 */
export function _seatingPlayers(s, mask) {
  return _maskedPlayers(s, mask || _orchestraReading(s).mask);
}

// The players a spot plays to, as a mark by player (`mask`), with `title` (how a sentence names
// them: "oboe", "Vln II", "strings"), `label` (how the card names them: "Vln II", "Violone",
// "Strings"), their `count`, the part keys they are of (`keys`), whether it stands among the
// offstage players (`offstage`, by where it stands: cover.js) and what narrowed them (`by`:
// 'name', or 'place' when its name names none of the players it covers, `named` then what the
// name asked for); or { problem } with a sentence. Of the players it covers (coveredBy):
//   those its name names (a label of players; the instrument or voice it names, narrowed to the
//   part or desk its numbers name, Vln II, Harp 1, Vln I desk 3; else the section it names), of
//   several parts the one it hears best;
// else those of the part and label of the player it hears best. Spots of `mics` (the session's)
// narrowed alike by their names and covering the same players share them: each player is the one of the spot that
// hears it best (four spots over a chorus each take their quarter; the two of a pair are one
// pickup and share none). Found once for a microphone, a seating and the spots beside it.
export function _spotTarget(m, s, mics = null) {
  if (hasPick(m)) return _pickedTarget(m, s);
  const claim = _spotClaim(m, s);
  if (claim.problem || !mics || !mics.length) return claim.target || claim;
  const spots = _spotRivals(s, mics), a = spots.byMic.get(m);
  if (!a || !_hasRival(a)) return claim.target;
  const was = a.targets.get(m);
  if (was && was.claim === claim) return was.target;
  const mask = claim.mask.slice();
  let k = 0;
  for (let i = 0; i < s.n; i++) {
    if (!mask[i]) continue;
    // Each player's spots hear it best first: the first of them that is no pair of this one decides.
    const own = claim.levels[i];
    for (const b of a.group.markers[i] || []) {
      if (b.o === m || _excluded(a, b)) continue;
      const v = b.c.levels[i];
      if (v > own || (v === own && String(b.o.id) < String(m.id))) mask[i] = 0;
      break;
    }
    k += mask[i];
  }
  const target = k ? _targetOf(s, mask, claim.target.title, claim.offSide, claim.target.label) : claim.target;
  Object.assign(target, { by: claim.target.by, named: claim.target.named });
  a.targets.set(m, { claim, target });
  return target;
}

// Whether spot `b` takes no players from spot `a` however well it hears them: the same
// microphone, or the other of a declared pair.
function _excluded(a, b) {
  return b === a || b.o.id === a.o.id || a.paired.has(b.o.id);
}

// Whether a spot of _spotRivals shares any of its players with another spot of its group.
function _hasRival(a) {
  if (a.rival === null) {
    a.rival = false;
    const mask = a.c.mask;
    for (let i = 0; i < mask.length && !a.rival; i++) {
      if (mask[i]) for (const b of a.group.markers[i]) if (!_excluded(a, b)) { a.rival = true; break; }
    }
  }
  return a.rival;
}

// A spot's target from the players the user picked (pickedPlayers): what remains of the pick,
// with `pick` saying what became of the rest; { problem } when none remains. Kept while the
// record and the seating stay.
const _pickedTargets = new WeakMap();
function _pickedTarget(m, s) {
  return _keptByReading(_pickedTargets, m, s, () => {
    const offSide = standsOffstage(m, s);
    const pick = pickedPlayers(m, s, coveredBy(pickupLevels(m, _micPatternEntry(m) || { a: 1 }, s, offSide)));
    return pick.count ? Object.assign(_targetOf(s, pick.mask, null, offSide), { by: 'pick', named: '', pick })
      : { problem: 'The ' + plural(pick.gone, 'player') + ' picked for ' + _micTitle(m) + (pick.gone === 1 ? ' is' : ' are') +
        ' gone: pick its players again, or let it take those it covers from where it stands.', pick };
  });
}

// What `make` finds for microphone `m` in seating `s`, kept in `cache` (by seating, then by
// record) while what the microphone's players are read from stays (_micSig).
function _keptByReading(cache, m, s, make) {
  let mine = cache.get(s);
  if (!mine) { mine = new WeakMap(); cache.set(s, mine); }
  const sig = _micSig(m), was = mine.get(m);
  if (was && was.sig === sig) return was.value;
  const value = make();
  mine.set(m, { sig, value });
  return value;
}

/**
 * The players spot `m` is for, of seating `s` (hearingSeating) beside the session's microphones
 * `mics`: its target (see _spotTarget: `mask`, `count`, `offstage`, `by` 'pick' for the user's
 * pick, else found from where it stands, and `pick` what became of a pick), { orchestra: true }
 * for a microphone that hears the whole orchestra, or { problem }.
 */
export function spotPlayers(m, s, mics = null) {
  if (!m) return { problem: 'No such microphone.' };
  if (hearsOrchestra(m, s)) return { orchestra: true };
  return _spotTarget(m, s, mics);
}

// Whether a list is frozen, asked of the engine once a list: WebKit's engine answers by visiting
// every element of an array, which a list of thousands asked once a row made rendering quadratic.
const _frozenLists = new WeakSet();
function _frozenList(list) {
  if (_frozenLists.has(list)) return true;
  if (!Object.isFrozen(list)) return false;
  _frozenLists.add(list);
  return true;
}

// The spots of `mics` narrowed alike, read once for a seating and a list of microphones (or the
// same records in another list): `byMic`, each spot's { o, c, at, group, paired, rival, targets }
// (the microphone, its claim, its place in the list, the ids it is paired with); a group's
// `markers` hold, for each player, the spots that mark it, those that hear it best first, so that
// who keeps a player is read from the few spots at its head rather than from every spot beside it.
const _rivalsOf = new WeakMap();
function _spotRivals(s, mics) {
  let bySeat = _rivalsOf.get(s);
  if (!bySeat) { bySeat = { lists: new WeakMap(), last: null }; _rivalsOf.set(s, bySeat); }
  // A frozen list is one reading's (a render's): read once; any other is read again when a record changed.
  const was = bySeat.lists.get(mics);
  if (was && _frozenList(mics)) return was;
  const sig = mics.map(o => (o ? o.id + '\u0000' + _micSig(o) : '')).join('\u0001');
  if (was && was.sig === sig) return was;
  const last = bySeat.last;
  if (last && last.sig === sig) { bySeat.lists.set(mics, last); return last; }
  // Spots narrowed alike, by what narrowed them and their side.
  const groups = new Map();
  const byMic = new Map();
  mics.forEach((o, at) => {
    // A picked spot keeps its pick whole, and takes nobody's.
    if (!o || hearsOrchestra(o, s) || hasPick(o)) return;
    const c = _spotClaim(o, s);
    // Spots named for no one keep the players of the chair each hears best.
    if (c.problem || c.target.by !== 'name') return;
    const k = c.key + '\u0000' + c.offSide;
    if (!groups.has(k)) groups.set(k, { spots: [], markers: null });
    groups.get(k).spots.push({ o, c, at, group: null, paired: null, rival: null, targets: new Map(), shared: null });
  });
  for (const g of groups.values()) {
    if (g.spots.length < 2) continue;
    const markers = new Array(s.n);
    for (const a of g.spots) {
      a.group = g;
      a.paired = new Set();
      for (const p of s.pairs) {
        if (p[0] === a.o.id) a.paired.add(p[1]);
        if (p[1] === a.o.id) a.paired.add(p[0]);
      }
      const mask = a.c.mask;
      for (let i = 0; i < mask.length; i++) if (mask[i]) (markers[i] || (markers[i] = [])).push(a);
      if (!byMic.has(a.o)) byMic.set(a.o, a);
    }
    markers.forEach((list, i) => list.sort((a, b) => b.c.levels[i] - a.c.levels[i] || (String(a.o.id) < String(b.o.id) ? -1 : String(a.o.id) > String(b.o.id) ? 1 : 0)));
    g.markers = markers;
  }
  const spots = { sig, byMic };
  bySeat.lists.set(mics, spots);
  bySeat.last = spots;
  return spots;
}

/**
 * What the players of spot `m` owe to the spots of `mics` that share them, as a text ('' for none):
 * its own record's reading and the places of the players the others took from it, in runs. A list
 * keeps a row while it stays; it grows with the players taken, not with the spots beside it.
 */
export function spotSharedWith(m, s, mics) {
  const a = _spotRivals(s, mics).byMic.get(m);
  if (!a || !_hasRival(a)) return '';
  if (a.shared === null) {
    const kept = _spotTarget(m, s, mics).mask, claimed = a.c.mask, runs = [];
    for (let i = 0; i < claimed.length; i++) {
      if (!claimed[i] || kept[i]) continue;
      let j = i;
      while (j + 1 < claimed.length && claimed[j + 1] && !kept[j + 1]) j++;
      runs.push(j > i ? i + '-' + j : String(i));
      i = j;
    }
    a.shared = _micSig(m) + '\u0001' + runs.join(',');
  }
  return a.shared;
}

// What a spot's players are read from: its name, place, height, aim and pattern.
function _micSig(m) {
  return [m.name, m.x, m.z, m.height, m.aim, m.tilt, m.pattern, m.model, Array.isArray(m.players) ? m.players.join(' ') : ''].join('\u0000');
}

// A spot's players before the spots beside it share them: { target, mask, key, levels, offSide }
// (`key` what narrowed them, the same for spots narrowed alike; `levels` pickupLevels), or
// { problem }. Kept for a microphone and a seating while what it is read from stays.
const _spotClaims = new WeakMap();
function _spotClaim(m, s) {
  return _keptByReading(_spotClaims, m, s, () => _findSpotClaim(m, s));
}

// Words of a name or label that say offstage, wherever they stand ("Pk (off)", "Tp fuori scena",
// "Hn hinter der Bühne"): _offstageWordsAt's, and these.
const _OFF_PHRASES = Object.freeze([['off'], ['fuori', 'scena'], ['hinter', 'der', 'bühne'], ['hinter', 'der', 'buhne'], ['hinter', 'bühne']]);
function _offWordsAt(w, i) {
  const n = _offstageWordsAt(w, i);
  if (n) return n;
  for (const ph of _OFF_PHRASES) if (ph.every((x, k) => w[i + k] === x)) return ph.length + (w[i + ph.length] === 'stage' ? 1 : 0);
  return 0;
}
// The words of a list without those that say offstage.
function _withoutOffWords(w) {
  const out = [];
  for (let i = 0; i < w.length;) { const n = _offWordsAt(w, i); if (n) i += n; else out.push(w[i++]); }
  return out;
}

function _findSpotClaim(m, s) {
  const offSide = standsOffstage(m, s), want = offSide ? 1 : 0;
  const levels = pickupLevels(m, _micPatternEntry(m) || { a: 1 }, s, offSide);
  const covered = coveredBy(levels);
  if (!covered) {
    return { problem: _micTitle(m) + ' stands ' + (offSide ? 'among the offstage players' : 'on the stage') + ' and no player sits on its side: move it nearer its players.' };
  }
  // Of the players `mask` marks that it covers, those of the part (and, with `sameLabel`, the
  // label; with `all`, of any part) of the one it hears best, of those that play in the passage
  // when any does (the piccolo of a label it shares with a silent flute); null when it covers none of them.
  const best = (mask, sameLabel, all = false) => {
    let b = -1;
    for (let i = 0; i < s.n; i++) {
      if (mask[i] && covered[i] && (b < 0 || (s.w[i] > 0) > (s.w[b] > 0) || ((s.w[i] > 0) === (s.w[b] > 0) && levels[i] >= levels[b]))) b = i;
    }
    if (b < 0) return null;
    const out = new Uint8Array(s.n);
    for (let i = 0; i < s.n; i++) if (mask[i] && covered[i] && (all || s.part[i] === s.part[b]) && (!sameLabel || s.labels[i] === s.labels[b])) out[i] = 1;
    return out;
  };
  const claim = (mask, key, title, label, by = 'name', named = '') => ({ target: Object.assign(_targetOf(s, mask, title, offSide, label), { by, named }),
    mask, key, levels, offSide });
  // The players of the parts `partOk` accepts on its side, of them those `test` accepts.
  const marked = (partOk, test) => {
    const byPart = _partPlayers(s), mask = new Uint8Array(s.n);
    let j = 0;
    for (const p of s.parts.values()) {
      if (partOk(p)) for (const i of byPart[j]) if (s.off[i] === want && (!test || test(i))) mask[i] = 1;
      j++;
    }
    return mask;
  };
  const words = _withoutOffWords(_labelWords(m.name)), own = words.filter(w => !_SPOT_WORDS.has(w)), said = own.join(' ');
  let asked = '';
  // A name that is a label of players ("B", "Rec 1 spot", "Pk (off)"): those players first.
  if (said) {
    const labelled = _labelledPlayers(s, said, want);
    const got = labelled && best(labelled, false);
    if (got) {
      const keys = new Set(Array.from(_maskedPlayers(s, got), i => s.part[i]));
      const part = keys.size === 1 ? s.parts.get([...keys][0]) : null, named = _namedInstrument(said);
      // A part whole, named by its instrument without numbers, is titled as its instrument ("Harp": harp).
      const whole = part && !marked(p => p.key === part.key, i => !got[i]).some(v => v);
      return claim(got, 'label\u0000' + said, whole && named && !named.qual && part.inst === named.inst.key ? named.inst.one : null);
    }
    if (labelled) asked = said;
  }
  const named = _namedInstrument(said);
  if (named) {
    const of = p => p.inst === named.inst.key, key = 'inst\u0000' + named.inst.key;
    const plays = i => of(s.parts.get(s.part[i])) || s.voice[i] === named.inst.key;
    // The players whose labels' numbers begin with the name's ("Vln I desk 2": Vln I 2, else Vln I).
    for (let q = named.qual; q; q = q.slice(0, Math.max(0, q.lastIndexOf('.')))) {
      const got = best(marked(() => true, i => plays(i) && (s.qual[i] === q || s.qual[i].startsWith(q + '.'))), false);
      if (got) return claim(got, key + '\u0000' + q, null);
    }
    const got = best(marked(() => true, plays), false);
    if (got) return claim(got, key, named.inst.one);
    asked = asked || named.inst.many;
  }
  const section = _recSectionNamed({ name: said }, _seatingWords(s));
  if (section) {
    const got = best(marked(p => p.section === section), false, true);
    const label = sectionIn(s.table, section).label || section;
    if (got) return claim(got, 'section\u0000' + section, String(label).toLowerCase(), label);
    asked = asked || String(label).toLowerCase();
  }
  // "Offstage" alone: every offstage player it covers.
  if (offSide && !said && _namesOffstage(m.name)) return claim(covered, 'offstage', 'offstage players', 'Offstage players');
  // Named for none of the players it covers (or for no one): those of the chair it hears best.
  if (!asked) {
    const near = _nearestInReach(m, Float64Array.from(s.x).map((x, i) => (s.off[i] === want ? x : Infinity)), s.z);
    if (near < 0) {
      return { problem: _micTitle(m) + ' names no section and no player sits within ' + _REC_SECTION_REACH +
        ' ft of it: name what it is for, or move it nearer its players.' };
    }
  }
  const got = best(covered, true);
  return claim(got, 'near\u0000' + s.part[_maskedPlayers(s, got)[0]] + '\u0000' + s.labels[_maskedPlayers(s, got)[0]], null, undefined, 'place', asked);
}
// A spot's target from the players marked in `mask`: titled `title` (null: their shared label, or
// their part's name) and labelled `label` (default: their shared label, else the title).
function _targetOf(s, mask, title, offstage, label) {
  const keys = new Set();
  let count = 0, shared = null;
  for (const i of _maskedPlayers(s, mask)) {
    keys.add(s.part[i]);
    count++;
    shared = shared === null ? s.labels[i] : shared === s.labels[i] ? shared : '';
  }
  const part = keys.size === 1 ? s.parts.get([...keys][0]) : null;
  const off = v => (offstage && !/^off/i.test(v) ? 'offstage ' + v : v);
  const t = off(title || shared || (part ? part.one : 'players'));
  const cap = v => v.charAt(0).toUpperCase() + v.slice(1);
  return { mask, keys, title: t, label: label ? (offstage ? cap(off(label.toLowerCase())) : label) : shared || cap(part && count > 1 ? part.many : t), count, offstage };
}

/**
 * What microphone `micId` of the session record `session` hears of each part of the orchestra, relative to what it is there for:
 * { target: { keys, mask, title, label, count, orchestra, offstage, centre }, list: [{ part, section, abbr, one, many, db, target }],
 * keys, direct } (the parts loudest first, db 0 for the target; a main's target is the whole
 * orchestra on the stage and every part is below it), or { problem } with a sentence. Direct
 * sound only: each player's power, its directivity, its distance and the pattern's gain on the 3D
 * path. A spot's target is one entry (its players, summed); the rest of a part it takes players
 * from is an entry of its own. `keys`: each player's entry (its `part`); `direct`: the target's
 * direct level (W/m² over 4π, as _directLevels sums it). `seating`: the session's, from
 * hearingSeating (made afresh when absent).
 */
export function spillOf(session, micId, seating = hearingSeating(session)) {
  return spillOfMic(session.mics.find(x => x.id === micId), seating, false, session.mics);
}

// spillOf for a microphone record (one of the session's, or one as a fit would make it) and a
// seating read by hearingSeating. With `neighbour`, a spot's list holds only its target and the
// parts that may be its loudest neighbour (_neighbourLevels): what hearingTable reads of it.
// `mics`: the session's microphones, the spots beside it that share its players (_spotTarget).
export function spillOfMic(m, seating, neighbour = false, mics = null) {
  const problem = _micProblem(m);
  if (problem) return { problem };
  const s = seating;
  if (!s.n) return { problem: 'No players are seated: there is nothing to hear.' };
  const p = _micPatternEntry(m);
  if (hearsOrchestra(m, s)) {
    const target = _orchestraReading(s);
    if (!target.across && !s.onStage) return { problem: 'Every player is offstage: there is no orchestra on the stage to hear.' };
    if (!target.across && !s.sounding) return { problem: 'No player on the stage plays in \u201c' + s.passage.name + '\u201d: there is no orchestra to hear.' };
    // Offstage players alone: summed apart (the last place), heard through the door.
    const by = _directLevels(m, p, s, target.across ? target.mask : null);
    let ref = target.across ? by[s.parts.size] : 0, j = 0;
    if (!target.across) for (const part of s.parts.values()) { if (!part.off) ref += by[j]; j++; }
    if (!(ref > 0)) return { problem: _micTitle(m) + ' does not hear its own players at all (they are in its null).' };
    const list = target.across ? [{ part: '@target', section: null, inst: null, off: true, abbr: target.label, one: target.title, many: target.title, db: 0, target: true }] : [];
    j = 0;
    for (const [k, part] of s.parts) {
      const v = by[j];
      if (!s.partSounds[j++] || (target.keys && target.keys.has(k))) continue;
      list.push(Object.assign({}, part, { part: k, db: v > 0 ? Math.max(-120, 10 * Math.log10(v / ref)) : -120, target: false }));
    }
    list.sort((a, b) => b.db - a.db);
    return { target, list, keys: target.across ? s.part.map((k, i) => (target.mask[i] ? '@target' : k)) : s.part, direct: ref };
  }
  const target = _spotTarget(m, s, mics);
  if (target.problem) return { problem: target.problem };
  if (!_maskSounds(s, target.mask)) {
    const who = target.label || target.title;
    return { problem: _silentText(s, who.charAt(0).toUpperCase() + who.slice(1), target.count > 1, m) };
  }
  const { by, skipped } = neighbour ? _neighbourLevels(m, p, s, target.mask, target.offstage)
    : { by: _directLevels(m, p, s, target.mask, target.offstage), skipped: null };
  const ref = by[s.parts.size];
  if (!(ref > 0)) return { problem: _micTitle(m) + ' does not hear its own players at all (they are in its null).' };
  const t = _targetReading(s, target);
  const list = [Object.assign({}, t.entry)];
  const { keys, entries } = _partList(s);
  for (let at = 0; at < keys.length; at++) {
    const k = keys[at], part = entries[at], v = by[at];
    if ((skipped && skipped[at]) || !s.partSounds[at] || (target.keys.has(k) && !t.rest.has(k))) continue;
    const e = Object.assign({}, part, { part: k, db: v > 0 ? Math.max(-120, 10 * Math.log10(v / ref)) : -120, target: false });
    const r = t.rest.get(k);
    // The rest of a part the target takes players from: named by its players' label when they share one.
    if (r) Object.assign(e, r.label ? { abbr: r.label, one: r.label, many: r.label } : { abbr: 'other ' + part.abbr, one: 'other ' + part.one, many: 'other ' + part.many });
    list.push(e);
  }
  list.sort((a, b) => b.db - a.db);
  return { target: t.target, list, keys: t.keys, direct: ref };
}

// The whole ensemble as a main's spillOf gives its target, read once for a seating: the orchestra
// on the stage; in a passage that offstage players play in, everyone who plays in it, the
// offstage ones heard through the door (`across`; `keys` their parts).
export function _orchestraReading(s) {
  if (!s.orchestra) {
    const mask = Uint8Array.from(s.w, w => (w > 0 ? 1 : 0)), keys = new Set(), off = [];
    for (let i = 0; i < s.n; i++) {
      if (!mask[i]) continue;
      if (s.off[i] && !keys.has(s.part[i])) off.push(s.parts.get(s.part[i]).many.replace(/^offstage /, ''));
      keys.add(s.part[i]);
    }
    if (off.length && !passageOfEveryone(s.passage)) {
      const band = 'offstage ' + (off.length > 3 ? 'players' : off.slice(0, -1).join(', ') + (off.length > 1 ? ' and ' : '') + off[off.length - 1]);
      const title = (s.sounding ? 'orchestra and ' : '') + band;
      s.orchestra = { keys, mask, title, label: title.charAt(0).toUpperCase() + title.slice(1), count: s.playing,
        orchestra: true, offstage: false, across: true, centre: _maskCentre(s, mask) };
    } else {
      s.orchestra = { keys: null, mask: Uint8Array.from(s.off, o => 1 - o), title: 'orchestra', label: 'Orchestra', count: s.sounding,
        orchestra: true, offstage: false, across: false, centre: _soundCentre(s, null) };
    }
  }
  return Object.assign({}, s.orchestra);
}

// What a spot's spillOf gives of its target (_spotTarget) besides the levels, read once for a
// target however many spots share it: the target with its centre (`target`), the rest of each part
// it takes players from (`rest`: how many and their shared label), its entry in the list (`entry`)
// and each player's entry (`keys`).
const _targetReadings = new WeakMap();
function _targetReading(s, target) {
  let t = _targetReadings.get(target);
  if (t) return { target: Object.assign({}, t.target), rest: t.rest, entry: t.entry, keys: t.keys };
  // The target is one part whole, or players of one or more: its entry keeps the part's key when whole.
  const rest = new Map(), byPart = _partPlayers(s);
  let j = 0;
  for (const k of s.parts.keys()) {
    if (target.keys.has(k)) {
      for (const i of byPart[j]) {
        if (target.mask[i]) continue;
        const r = rest.get(k);
        const label = s.labels[i];
        rest.set(k, r ? { n: r.n + 1, label: r.label === label ? label : '' } : { n: 1, label });
      }
    }
    j++;
  }
  const whole = target.keys.size === 1 && !rest.size ? [...target.keys][0] : null;
  const own = whole ? s.parts.get(whole) : null;
  const tkey = whole || '@target';
  const entry = Object.assign({ section: own ? own.section : null, inst: own ? own.inst : null, off: target.offstage },
    { part: tkey, abbr: own ? own.abbr : target.label, one: own ? own.one : target.title, many: own ? own.many : target.title, db: 0, target: true });
  t = { target: Object.assign({}, target, { orchestra: false, centre: _maskCentre(s, target.mask) }), rest, entry,
    keys: s.part.map((k, i) => (target.mask[i] ? tkey : k)) };
  _targetReadings.set(target, t);
  return _targetReading(s, target);
}

// A microphone's direct to reverberant from its spillOf result, in a room of critical distance
// `dc`: its players' direct sound at the capsule (a main's, every player on the stage) against the
// reverberant field of every player (offstage ones through the loss), dB; as playersDr.
function _micDr(m, spill, seating, dc) {
  const df = distanceFactor(_micPatternEntry(m));
  return 10 * Math.log10(df * df * dc * dc * spill.direct / seating.reverb);
}

/** The loudest part a spot hears besides its target, from a spillOf result: the entry, or null. */
export function loudestNeighbour(spill) {
  if (!spill || !spill.list || spill.target.orchestra) return null;
  return spill.list.find(e => !e.target) || null;
}

// How many of the players `mask` marks (by player) were read as no instrument (their section's figure).
function _unreadIn(s, mask) {
  if (!s.unread) return 0;
  let k = 0;
  for (const i of _maskedPlayers(s, mask)) if (s.parts.get(s.part[i]).unread) k++;
  return k;
}

/** "2 players read as their section's figure": what a row, a card or a list says of players whose label and chair name no instrument; '' for none. */
export function unreadText(count) {
  return count > 0 ? plural(count, 'player') + ' read as ' + (count === 1 ? 'its' : 'their') + ' section’s figure' : '';
}

/** Whether a player record is read as no instrument: its chair names none and its label, in its section (of `table`), reads as none. */
export function playerUnread(pl, table) {
  return playerPart(pl, table).how === 'unread';
}

/** A dB figure as the page writes it: whole dB, a true minus sign, "+" above 0, "±0". */
export function dbText(db) {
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
  // Within half a dB of its own players the neighbour is said to the tenth, on the side it is.
  const near = d === 0 && Math.abs(n.db) >= 0.05, level = near ? n.db : d;
  const how = level > 0 ? 'louder than' : level === 0 ? 'as loud as' : d > -6 ? 'almost as loud as' : d > -12 ? 'well under' : 'far under';
  const figure = near ? (n.db > 0 ? '+' : '−') + Math.abs(n.db).toFixed(1) + ' dB' : dbText(n.db);
  return n.abbr + ' ' + figure + (level > 0 ? ' over ' : level === 0 ? ' beside ' : ' under ') + ownAbbr + ': the ' + spill.target.title +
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
 * The one direct to reverberant of every microphone, mains and spots alike: the direct sound of
 * the players it is for (`mask`, by player; null: every player on the stage) at its capsule
 * against the reverberant field of every player,
 *   D/R = 10·log10(DF²·Dc²·Σ_players W·Q·g²/r² / Σ_all W)
 * (offstage players through the loss, _directLevels). { db, dc, centre } with `centre` where
 * their sound comes from, or { problem }. `seating` from hearingSeating; `offMic`: the microphone
 * stands among the offstage players.
 */
export function playersDr(mic, room, seating, mask = null, offMic = false) {
  const problem = roomProblem(room) || _micProblem(mic);
  if (problem) return { problem };
  const s = seating, m = mask || _orchestraReading(s).mask;
  const centre = _maskCentre(s, m);
  if (!centre) return { problem: s.n ? 'None of its players plays in \u201c' + s.passage.name + '\u201d, so ' + _micTitle(mic) + ' has nothing of its own to hear.' : 'No players are seated: there is no orchestra to hear.' };
  const p = _micPatternEntry(mic), df = distanceFactor(p), dc = roomCriticalDistance(room);
  const direct = _directLevels(mic, p, s, m, offMic)[s.parts.size];
  if (!(direct > 0)) return { problem: _micTitle(mic) + ' does not hear its own players at all (they are in its null).' };
  return { db: 10 * Math.log10(df * df * dc * dc * direct / s.reverb), dc, centre };
}

/**
 * A main microphone (or the middle of a pair, `mic` standing for both) against the hall: { ratio,
 * db, sentence } with db its direct to reverberant (playersDr, the orchestra on the stage) and
 * ratio its distance to the orchestra's acoustic centre over the critical distance ("the
 * orchestra is heard +3 dB over the hall, at 1.4 × the critical distance"), or { problem }.
 * `seating` from hearingSeating.
 */
export function mainsAgainstHall(mic, room, seating) {
  const dr = playersDr(mic, room, seating);
  if (dr.problem) return dr;
  const c = dr.centre, ratio = capsulePath(mic, c.x, c.z, c.y).r / dr.dc;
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
 * notes show it: [{ id, name, target, count, dr, drOf, neighbour, sentence, problem }] in list
 * order, with `target` the title of what it is there for ("orchestra" for the mains) and `count`
 * its players (those it covers, cover.js), `named` what its name asked for when it covers none of
 * them ('' else), `unread` how many of them were read as no instrument, `dr` the direct to
 * reverberant (null without a room the model can use): its players' direct sound (a main's, every
 * player on the stage) against the reverberant field of every player at the session's dynamic
 * (_micDr, one rule for mains and spots, as the pair card and its fit read it); `drOf` says whose
 * ("Vln II, 14 players, against the reverberation of all 210 at ff"). `neighbour` the loudest other part ({ abbr, db }) of a spot, `sentence`
 * what that means; `problem` a sentence in place of them all. `seating`: the session's, from
 * hearingSeating (made afresh when absent); `all`: the session's microphones frozen, one list for
 * the rows of one reading, so that the spots sharing players are read once for them all.
 */
export function hearingTable(session, list = session.mics, seating = hearingSeating(session), all = Object.freeze((session.mics || []).slice())) {
  const room = session.room;
  // What every row reads of the room and the dynamic, once.
  const roomOk = !roomProblem(room), dc = roomOk ? roomCriticalDistance(room) : NaN;
  const pass = seating.passage;
  const against = ', against the reverberation of ' + (!passageOfEveryone(pass) ? 'the ' + seating.playing + ' playing in \u201c' + pass.name + '\u201d' : 'all ' + seating.n) + ' at ' + pass.dynamic;
  return (list || session.mics).map(m => {
    const row = { id: m.id, name: typeof m.name === 'string' ? m.name : '', target: '', count: 0, named: '', unread: 0, dr: null, drOf: '', neighbour: null, sentence: '', problem: '' };
    const s = spillOfMic(m, seating, true, all);
    if (s.problem) { row.problem = s.problem; return row; }
    row.target = s.target.title;
    row.count = s.target.count;
    // What its name asked for when none of those players is within its reach.
    row.named = s.target.named || '';
    row.unread = _unreadIn(seating, s.target.mask);
    if (roomOk) {
      // One rule for the mains and the spots: the players it is for against every player's reverberation.
      row.dr = _micDr(m, s, seating, dc);
      // In a passage, the players of its own that are silent add nothing: said beside the count.
      let sounding = 0;
      for (const i of _maskedPlayers(seating, s.target.mask)) if (seating.w[i] > 0) sounding++;
      row.drOf = s.target.label + ', ' + (sounding < s.target.count ? sounding + ' of ' : '') + plural(s.target.count, 'player') + against;
      if (row.unread) row.drOf += ' (' + unreadText(row.unread) + ')';
    }
    const n = loudestNeighbour(s);
    if (n) row.neighbour = { abbr: n.abbr, db: n.db };
    row.sentence = spillSentence(s);
    return row;
  });
}
