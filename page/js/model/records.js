// Session records and their sanitisers. Every record that comes from outside the running page
// (storage, files, links, halls, imports) passes through one of these before it joins the session.

import { preampGainRange } from './catalogue.js';
import { _POWER_BY_KEY, sanitizeDynamic } from './instruments.js';
import { patternText, wrapDegrees } from './patterns.js';
import { BUILTIN_SECTIONS, BUILTIN_SECTION_KEYS } from './sections.js';
import { stereoPairOrder } from './stereo.js';
import { textOf } from './text.js';
import { FT_M } from './units.js';
import { inRange, isObj, hasOwn, randChars, num } from './values.js';

// The stage a session is drawn on when it names none (every file from before sessions had one).
export const DEFAULT_STAGE = Object.freeze({ w: 66, d: 46 });

export const SAFE_ID = /^[A-Za-z0-9_.:-]{1,80}$/;
export const MIC_DEFAULT_COLOR = '#c8a96e';
export const COLOR_RE = /^#[0-9a-fA-F]{3,8}$/;

// The ranges every number read from outside (storage, files, links, halls, imports) is clamped
// to, as [lowest, highest]. Lengths in feet, angles in degrees. They are generous around the
// largest stage and house the page plans (a 200 ft import stage and the hall in front of it)
// and small enough that nothing drawn or printed from them grows without bound.
export const RECORD_RANGES = Object.freeze({
  position: [-250, 250],     // x and z of microphones and players
  micHeight: [-50, 250],     // a microphone's height above the stage floor
  channel: [0, 9999],        // a microphone's channel number
  gain: [-100, 100],         // a microphone's gain, dB, where its preamp names none of its own (micGainRange)
  pad: [0, 60],              // a microphone input's pad, dB taken off
  hpf: [0, 1000],            // a microphone input's high-pass filter, Hz (0: off)
  chairSize: [0.5, 40],      // a chair's footprint, ww and wd
  riserHeight: [0, 40],      // a riser's, gallery's or organ loft's height (0 or less: no riser)
  riserSize: [1, 40],        // a riser's width and depth
  angle: [-180, 180],        // facings and turns of chairs, risers and gobos
  aim: [-180, 180],          // the direction a microphone points (outside it wraps round)
  tilt: [-90, 90],           // how far below level a microphone points (negative: above)
  panelPosition: [-60, 60],  // x and z of gobos
  panelWidth: [0.3, 30],
  panelDepth: [0.1, 4],
  panelHeight: [0, 20],
  stage: [10, 200],          // the stage's width and depth
});

/**
 * A session's stage read from outside: { w, d } in feet, each within RECORD_RANGES.stage to the
 * hundredth of a foot (so that a stage given in metres keeps its centimetres); a size that is
 * missing or no positive number is the default's.
 */
export function sanitizeStage(v) {
  const size = (x, blank) => (typeof x === 'number' && Number.isFinite(x) && x > 0
    ? Math.round(inRange(x, RECORD_RANGES.stage) * 100) / 100 : blank);
  const s = isObj(v) ? v : {};
  return { w: size(s.w, DEFAULT_STAGE.w), d: size(s.d, DEFAULT_STAGE.d) };
}

// The import dialog's stage size (feet), the size its analyses and the brief's prompt start
// from: as deep as a stage the photos show may be, as wide as any stage.
export const IMPORT_STAGE_RANGE = Object.freeze({ w: [10, 200], d: [10, 130] });

/**
 * A stage size typed in the import dialog (`which`: 'w' or 'd') in the plan's units (metres when
 * `metric`, then taken to the tenth of a foot): its feet, or `fallback` when the text is empty,
 * no number or outside IMPORT_STAGE_RANGE.
 */
export function importStageSize(value, which, fallback, metric = false) {
  const n = typeof value === 'number' ? value : (String(value == null ? '' : value).trim() === '' ? NaN : Number(value));
  const ft = metric ? Math.round(n / FT_M * 10) / 10 : n;
  const [lo, hi] = IMPORT_STAGE_RANGE[which];
  return Number.isFinite(ft) && ft >= lo && ft <= hi ? ft : fallback;
}

// A microphone record's members: the one list that the sanitiser, the edit form, the imports and
// the checks of a session read. Any other member of a record read from outside is dropped.
//   name    the member
//   holds   "id"      a safe id of at most `max` characters (made afresh when it has none)
//           "text"    a text of at most `max` characters
//           "number"  a number within `range`, or the empty text for none
//           "length"  feet within `range`; `blank` when missing or empty, and when not a number
//           "colour"  "#" and 3 to 8 hex digits; `blank` otherwise
//           "angle"   degrees wrapped into a full turn and held within `range`; dropped when empty
//                     or not a number
//           "flag"    true or false (a text "on", "yes", "true", "1" or "+48" reads as true, "off",
//                     "no", "false" or "0" as false); dropped when anything else
//           "ids"     a list of safe ids, each once, at most `most` of them; dropped when none
//   blank   what the member holds when it is not given
//   always  every sanitised record has it (with its blank when it came without)
// The sanitiser fills the members a record lacks by kind (id, lengths, colour, texts), each kind
// in this list's order, so a record that comes without them gets them in the order it always
// has: id, x, z, height, color, stand.
export const MIC_MEMBERS = Object.freeze([
  { name: 'id', holds: 'id', max: 80, always: true },
  { name: 'ch', holds: 'number', range: RECORD_RANGES.channel, blank: '' },
  { name: 'name', holds: 'text', max: 120, blank: '' },
  { name: 'model', holds: 'text', max: 120, blank: '' },
  { name: 'brand', holds: 'text', max: 80, blank: '' },
  { name: 'pattern', holds: 'text', max: 40, blank: '' },
  { name: 'aim', holds: 'angle', range: RECORD_RANGES.aim, blank: 0 },
  { name: 'tilt', holds: 'angle', range: RECORD_RANGES.tilt, blank: 0 },
  { name: 'stand', holds: 'text', max: 80, blank: '', always: true },
  { name: 'preamp', holds: 'text', max: 80, blank: '' },
  // The stage-box input the microphone is patched to ("SB1 12"), and its input's phantom power
  // (+48 V), pad (dB) and high-pass filter (Hz), as the truck's input list gives them.
  { name: 'input', holds: 'text', max: 80, blank: '' },
  { name: 'phantom', holds: 'flag', blank: '' },
  { name: 'pad', holds: 'number', range: RECORD_RANGES.pad, blank: '' },
  { name: 'hpf', holds: 'number', range: RECORD_RANGES.hpf, blank: '' },
  { name: 'notes', holds: 'text', max: 2000, blank: '' },
  { name: 'x', holds: 'length', range: RECORD_RANGES.position, blank: 0, always: true },
  { name: 'z', holds: 'length', range: RECORD_RANGES.position, blank: 0, always: true },
  { name: 'height', holds: 'length', range: RECORD_RANGES.micHeight, blank: 6, always: true },
  { name: 'gain', holds: 'number', range: RECORD_RANGES.gain, blank: '' },
  { name: 'color', holds: 'colour', blank: MIC_DEFAULT_COLOR, always: true },
  // The members an import did not read from the user's cells but worked out (a channel from the
  // row's place, a height from the stand, a unit assumed): their names, space-separated.
  { name: 'guessed', holds: 'text', max: 60, blank: '' },
  // The players the user picked for a spot, by their chairs' ids; without it, those it covers
  // from where it stands (cover.js).
  { name: 'players', holds: 'ids', most: 2000 },
].map(Object.freeze));
export const MIC_MEMBER_NAMES = MIC_MEMBERS.map(d => d.name);
const _MIC_BY_NAME = new Map(MIC_MEMBERS.map(d => [d.name, d]));
const _MIC_BY_KIND = Object.fromEntries(['text', 'number', 'length', 'colour', 'angle', 'flag']
  .map(kind => [kind, MIC_MEMBERS.filter(d => d.holds === kind)]));

// The members a microphone holds as guesses (see `guessed`), known members only.
export function guessedMembers(m) {
  const t = m && typeof m.guessed === 'string' ? m.guessed : '';
  return t ? t.split(' ').filter(k => k !== 'guessed' && _MIC_BY_NAME.has(k)) : [];
}

// `rec`'s guesses without the members an edit from `before` gave a value of their own.
export function withoutEditedGuesses(before, rec) {
  const left = guessedMembers(rec).filter(k => before[k] === rec[k]);
  if (left.length) rec.guessed = left.join(' ');
  else if (rec.guessed !== undefined) rec.guessed = '';
  return rec;
}

// One member of the list by its name (undefined for a name the record does not keep).
export function micMember(name) {
  return MIC_MEMBERS[MIC_MEMBER_NAMES.indexOf(name)];
}

// A player record's members; any other member of a record read from outside is dropped.
// `offstage`: true for a player heard from beyond the stage (any other value is dropped).
// `instrument`: the instrument the chair names, a key of the instrument table (INSTRUMENT_POWER),
// which the hearing model reads over its label; a key the table does not hold is dropped.
export const _INST_MEMBERS = ['id', 'label', 'section', 'instrument', 'x', 'z', 'ww', 'wd', 'facing', 'riser', 'offstage'];

// A plain copy that keeps own members; "__proto__" stays an ordinary member and never
// reaches the prototype. A list is not a record: it gives an empty copy.
function _copyRecord(v) {
  const out = {};
  if (!isObj(v)) return out;
  for (const k of Object.keys(v)) {
    if (k === '__proto__') Object.defineProperty(out, k, { value: v[k], enumerable: true, writable: true, configurable: true });
    else out[k] = v[k];
  }
  return out;
}

// A copy of a record read from outside holding only the given members, in the record's own
// order; anything else (unknown members, "__proto__", inherited members) stays behind.
// `members` is a list or a Set of names.
export function knownMembers(v, members) {
  const out = {};
  if (!isObj(v)) return out;
  const set = members instanceof Set;
  for (const k of Object.keys(v)) if (set ? members.has(k) : members.indexOf(k) >= 0) out[k] = v[k];
  return out;
}

// A microphone's channel as a number: a number as it is, a non-empty text converted; NaN when
// there is none (missing, null, empty text) or the text is not a number.
export function channelOf(m) {
  const c = m ? m.ch : undefined;
  if (typeof c === 'number') return c;
  if (typeof c === 'string' && c.trim() !== '') return Number(c);
  return NaN;
}

// The highest channel number of a list; 0 when none has one.
export function hasChannel(m) {
  return m.ch !== '' && m.ch !== null && m.ch !== undefined;
}

// A gain counts as given unless it is absent or empty; 0 dB is a gain, and reads as one everywhere.
export function hasGain(m) {
  return m.gain !== '' && m.gain !== null && m.gain !== undefined;
}

export function highestChannel(list) {
  let hi = 0;
  for (const m of list) {
    const c = channelOf(m);
    if (Number.isFinite(c) && c > hi) hi = c;
  }
  return hi;
}

// Stable sort of a copy by channel; a missing or zero channel counts as `missing`.
export function sortByChannel(list, missing) {
  // Built by push, not into a preallocated array: the engine sorts an array with holes several
  // times slower, which showed at thousands of microphones.
  const keyed = [];
  for (let i = 0; i < list.length; i++) {
    const c = channelOf(list[i]);
    keyed.push({ m: list[i], i: i, c: (Number.isFinite(c) && c !== 0) ? c : missing });
  }
  keyed.sort(function (a, b) { return a.c - b.c || a.i - b.i; });
  const out = new Array(keyed.length);
  for (let i = 0; i < keyed.length; i++) out[i] = keyed[i].m;
  return out;
}

// A copy of a record that shares nothing with it: its own members, and one level of nested
// records (a chair's riser). Microphones, chairs and gobos are all copied with this; a member
// named "__proto__" stays an ordinary member.
export function recordCopy(r) {
  const out = _copyRecord(r);
  for (const k of Object.keys(out)) if (isObj(out[k])) out[k] = _copyRecord(out[k]);
  return out;
}
export function copies(list) { return (list || []).map(recordCopy); }

function _safeIdOr(v) { return typeof v === 'string' && SAFE_ID.test(v) ? v : ''; }

// A number member read from outside: a number, or a text that reads as one, within `range`; the
// empty text for anything else (true is no channel 1, nor [3] channel 3).
function _toNumOrEmpty(v, range) {
  const n = typeof v === 'number' || typeof v === 'string' ? num(v, NaN) : NaN;
  return Number.isFinite(n) ? inRange(n, range) : '';
}

// A flag member read from outside: true, false, or null when it says neither.
function _flagOf(v) {
  if (typeof v === 'boolean') return v;
  if (typeof v === 'number') return v === 1 ? true : v === 0 ? false : null;
  const t = typeof v === 'string' ? v.trim().toLowerCase() : '';
  if (['on', 'yes', 'true', '1', '+48', '+48v', '+48 v', '48v', 'p48'].includes(t)) return true;
  if (['off', 'no', 'false', '0'].includes(t)) return false;
  return null;
}

// The gains a microphone on `preamp` may be given, [lowest, highest] dB (see micGainRange).
function _gainRangeOf(preamp) {
  const p = preampGainRange(preamp);
  return p ? p.range : RECORD_RANGES.gain;
}

/**
 * The gains a microphone may be given, by its preamp: { range: [lowest, highest] dB, preamp: the
 * preamp's name or null, words: how a refusal says the range ("a gain on the Neve 1073 is +20 to
 * +80 dB") }. A preamp the catalogue lacks (PREAMP_GAINS) leaves RECORD_RANGES.gain.
 */
export function micGainRange(m) {
  const p = preampGainRange(m && m.preamp);
  const range = p ? p.range : RECORD_RANGES.gain;
  return { range, preamp: p ? p.name : null, words: 'a gain' + (p ? ' on the ' + p.name : '') + ' is ' + rangeText(range) + ' dB' };
}

/** A range as the refusals and notices write it: "−100 to +100", "+20 to +80", "0 to 60". */
export function rangeText([lo, hi]) {
  const signed = lo < 0 || hi > 0 && lo > 0;
  const end = v => (v < 0 ? '\u2212' + -v : (signed && v > 0 ? '+' : '') + v);
  return end(lo) + ' to ' + end(hi);
}

// A microphone record read from outside, built in one pass over its own members in their order:
// each known member as its kind holds it (an angle or a flag that says nothing is left out), then
// the members every record has that it lacks, in MIC_MEMBERS' order by kind: id, x, z, height,
// color, stand. The gain is held within the range of the preamp the record ends with.
export function sanitizeMic(value) {
  const m = {};
  let gain;
  if (isObj(value)) {
    for (const k of Object.keys(value)) {
      const d = _MIC_BY_NAME.get(k);
      if (d === undefined) continue;
      const v = value[k];
      switch (d.holds) {
        case 'id': m.id = _safeIdOr(v); break;
        case 'length': m[k] = _lengthOf(v, d); break;
        case 'text': m[k] = v === null ? (d.always ? d.blank : null) : _textOf(v, d.max); break;
        case 'number':
          if (k === 'gain') gain = v;    // a number is held once the preamp is known
          m[k] = v === null || v === '' ? v : _toNumOrEmpty(v, d.range);
          break;
        case 'colour': m[k] = _colourOr(v, d.blank); break;
        case 'angle': {
          const a = v === null || v === '' ? NaN : num(v, NaN);
          if (Number.isFinite(a)) m[k] = inRange(wrapDegrees(a), d.range) || 0;
          break;
        }
        case 'flag': {
          const f = _flagOf(v);
          if (f !== null) m[k] = f;
          break;
        }
        case 'ids': {
          const ids = _idsOf(v, d.most);
          if (ids.length) m[k] = ids;
          break;
        }
      }
    }
  }
  if (m.id === undefined) m.id = '';
  for (const d of _MIC_BY_KIND.length) if (m[d.name] === undefined) m[d.name] = _lengthOf(undefined, d);
  if (!m.id) m.id = 'mic_' + randChars(7);
  if (typeof m.gain === 'number') m.gain = _toNumOrEmpty(gain, _gainRangeOf(m.preamp));
  for (const d of _MIC_BY_KIND.colour) if (m[d.name] === undefined) m[d.name] = d.blank;
  if (typeof m.pattern === 'string') m.pattern = patternText(m.pattern);
  for (const d of _MIC_BY_KIND.text) if (d.always && m[d.name] === undefined) m[d.name] = d.blank;
  return m;
}

// A length member: feet within its range; its blank when missing or empty, and when not a number.
function _lengthOf(v, d) {
  return inRange(v === undefined || v === null || v === '' ? d.blank : num(v, d.blank), d.range);
}

// A text member: a text of at most `max` characters (a number or a flag as its text; '' for
// anything else).
function _textOf(v, max) {
  const t = typeof v === 'string' ? v : (typeof v === 'number' || typeof v === 'boolean') ? String(v) : '';
  return t.length > max ? t.slice(0, max) : t;
}

// An ids member: the safe ids of a list, each once, at most `most`; [] for anything else.
function _idsOf(v, most) {
  if (!Array.isArray(v)) return [];
  const out = new Set();
  for (let i = 0; i < v.length && out.size < most; i++) if (typeof v[i] === 'string' && SAFE_ID.test(v[i])) out.add(v[i]);
  return [...out];
}

function _colourOr(v, blank) { return typeof v === 'string' && COLOR_RE.test(v) ? v : blank; }

export function sanitizeRiser(r) {
  if (!isObj(r)) return null;
  const h = num(r.h, 0);
  if (!(h > 0)) return null;
  return {
    h: Math.min(h, RECORD_RANGES.riserHeight[1]),
    w: inRange(num(r.w, 4), RECORD_RANGES.riserSize),
    d: inRange(num(r.d, 4), RECORD_RANGES.riserSize),
    a: inRange(num(r.a, 0), RECORD_RANGES.angle),
  };
}

// A player's section key, when it names a built-in section or one of `sections`: the custom
// sections that arrive with it (a list, see sanitizeSectionList), or the section table the player
// joins ({ key: { label, color } }); else "strings".
function _sectionKeyOr(key, sections) {
  if (typeof key !== 'string') return 'strings';
  if (hasOwn(BUILTIN_SECTIONS, key)) return key;
  if (Array.isArray(sections)) return sections.some(s => s.key === key) ? key : 'strings';
  return isObj(sections) && hasOwn(sections, key) ? key : 'strings';
}

// `sections`: the custom sections read with the player or the table it joins (see _sectionKeyOr).
export function sanitizeInst(value, sections) {
  const p = knownMembers(value, _INST_MEMBERS);
  p.x = inRange(num(p.x, 0), RECORD_RANGES.position);
  p.z = inRange(num(p.z, 10), RECORD_RANGES.position);
  p.ww = inRange(num(p.ww, 2) || 2, RECORD_RANGES.chairSize);
  p.wd = inRange(num(p.wd, 2) || 2, RECORD_RANGES.chairSize);
  p.id = _safeIdOr(p.id) || ('inst_' + randChars(6));
  p.label = (p.label === undefined || p.label === null) ? 'Inst' : textOf(p.label);
  if (p.label.length > 60) p.label = p.label.slice(0, 60);
  if (hasOwn(p, 'riser')) {
    const r = sanitizeRiser(p.riser);
    if (r) p.riser = r; else delete p.riser;
  }
  if (hasOwn(p, 'facing')) {
    const f = p.facing === null ? NaN : num(p.facing, NaN);
    if (Number.isFinite(f)) p.facing = inRange(f, RECORD_RANGES.angle); else delete p.facing;
  }
  if (hasOwn(p, 'offstage') && p.offstage !== true) delete p.offstage;
  if (hasOwn(p, 'instrument') && !(typeof p.instrument === 'string' && _POWER_BY_KEY.has(p.instrument))) delete p.instrument;
  p.section = _sectionKeyOr(p.section, sections);
  return p;
}

// Sections the user made (Stage Plot ▸ custom section) travel with the session as
// [{key, label, color}]: a key of at most 60 characters that is not a built-in one, a label of
// at most 60 characters, a colour "#" and six hex digits. At most 64 of them (entries that are
// not kept, such as built-in keys, do not count); repeated keys keep the first. The keys of
// entries past the cap that would otherwise be kept are added to `leftOut` (a Set), if given.
export const SECTIONS_MAX = 64;
const _SECTION_COLOR_RE = /^#[0-9a-fA-F]{6}$/;

export function sanitizeSectionList(list, leftOut) {
  if (!Array.isArray(list)) return [];
  const out = [], seen = new Set(BUILTIN_SECTION_KEYS);
  for (const v of list) {
    if (out.length === SECTIONS_MAX && !leftOut) break;
    if (!isObj(v) || typeof v.key !== 'string' || !v.key || v.key.length > 60 || seen.has(v.key)) continue;
    seen.add(v.key);
    if (out.length === SECTIONS_MAX) { leftOut.add(v.key); continue; }
    const label = (typeof v.label === 'string' && v.label.trim() ? v.label : v.key).slice(0, 60);
    const color = typeof v.color === 'string' && _SECTION_COLOR_RE.test(v.color) ? v.color : '#a0c878';
    out.push({ key: v.key, label, color });
  }
  return out;
}

// What the section cap leaves out of a record's sections: `sections`, how many, and `moved`,
// the labels of the players (of the first `playerCap`) that named one of them and so stand in
// Strings now. Both are counted the way sanitizeSectionList and sanitizeInstList read them.
export function sectionsLeftOut(value, playerCap = Infinity) {
  const leftOut = new Set();
  if (!isObj(value)) return { sections: 0, moved: [] };
  const kept = sanitizeSectionList(value.sections, leftOut);
  const moved = [];
  if (leftOut.size && Array.isArray(value.instruments)) {
    for (const p of value.instruments.slice(0, playerCap)) {
      if (!isObj(p) || typeof p.section !== 'string' || !leftOut.has(p.section)) continue;
      const inst = sanitizeInst(p, kept);
      if (inst.section === 'strings') moved.push(inst.label);
    }
  }
  return { sections: leftOut.size, moved };
}

// The custom sections of a section table that some of `players` stand in, in the stored form
// above: sections no player is in any more (made earlier, or brought by an earlier file) are
// not kept with the session.
export function customSections(table, players) {
  const used = new Set(players.map(p => p.section));
  return sanitizeSectionList(Object.keys(table).filter(k => used.has(k)).map(k => ({ key: k, label: table[k].label, color: table[k].color })));
}

// Time-alignment settings: up to 8 reference ids and the air temperature. The sample rate its
// samples are counted at is the recording format's (sanitizeFormat).
function _delaySafeId(id) {
  return typeof id === 'string' && SAFE_ID.test(id);
}

export function sanitizeDelay(value) {
  if (!value || typeof value !== 'object') return { ref: [], tempC: 20 };
  const ref = Array.isArray(value.ref) ? value.ref.filter(_delaySafeId).slice(0, 8) : [];
  const tempC = Math.max(-30, Math.min(50, num(value.tempC, 20)));
  return { ref: ref, tempC: tempC };
}

// The passages of a plan: each a name, the dynamic it is played at and who plays in it (`plays`:
// section keys, instrument keys or players' labels; `chairs`, kept only when there are any: the
// ids of single chairs that play besides, one of a shared label; both empty: everyone). At most
// PASSAGES_MAX of them, names trimmed, unique and not blank, each at most 60 characters; at most
// 200 names of players and PASSAGE_CHAIRS_MAX chairs in one.
export const PASSAGES_MAX = 32;
export const PASSAGE_CHAIRS_MAX = 2000;
export function sanitizePassages(list) {
  if (!Array.isArray(list)) return [];
  const out = [], seen = new Set();
  for (const v of list) {
    if (out.length >= PASSAGES_MAX) break;
    if (!isObj(v) || typeof v.name !== 'string') continue;
    const name = v.name.trim().slice(0, 60);
    if (!name || seen.has(name.toLowerCase())) continue;
    seen.add(name.toLowerCase());
    const plays = [];
    if (Array.isArray(v.plays)) {
      for (const w of v.plays) {
        const t = typeof w === 'string' ? w.trim().slice(0, 60) : '';
        if (t && plays.length < 200 && !plays.includes(t)) plays.push(t);
      }
    }
    const chairs = Array.isArray(v.chairs) ? [...new Set(v.chairs.filter(_safeIdOr))].slice(0, PASSAGE_CHAIRS_MAX) : [];
    out.push(chairs.length ? { name, dynamic: sanitizeDynamic(v.dynamic), plays, chairs } : { name, dynamic: sanitizeDynamic(v.dynamic), plays });
  }
  return out;
}

/**
 * Passage `p` with the chairs `ids` of one label (`label`, '' for chairs that have none) made to
 * play (`on`) or not, by the label itself where it has one, else by their ids. A new record.
 */
export function passageWithLabel(p, label, ids, on) {
  const named = label.trim().toLowerCase(), out = new Set(ids);
  const plays = p.plays.filter(w => w.toLowerCase() !== named || !named);
  const chairs = (p.chairs || []).filter(id => !out.has(id));
  if (on && named) plays.push(label.trim());
  else if (on) chairs.push(...ids);
  return Object.assign({}, p, { plays, chairs });
}

/**
 * Passage `p` with chair `id` of label `label` (its chairs `ids`) made to play (`on`) or not, the
 * others of the label as they were: all of them by the label, some by their ids. A new record.
 */
export function passageWithChair(p, label, ids, id, on) {
  const named = label.trim().toLowerCase(), kept = new Set(p.chairs || []);
  const whole = named !== '' && p.plays.some(w => w.toLowerCase() === named);
  const playing = new Set(ids.filter(i => whole || kept.has(i)));
  if (on) playing.add(id); else playing.delete(id);
  const next = passageWithLabel(p, label, ids, named !== '' && playing.size === ids.length);
  if (named !== '' && playing.size === ids.length) return next;
  return Object.assign(next, { chairs: next.chairs.concat(ids.filter(i => playing.has(i))) });
}

/** Whether a passage (as sanitizePassages gives it) names no one: everyone plays in it. */
export function passageOfEveryone(p) {
  return !p.plays.length && !(p.chairs && p.chairs.length);
}

/** The chosen passage's name as a plan keeps it: one of `passages` (as sanitizePassages gives them), else '' (everyone at the plan's dynamic). */
export function sanitizePassage(name, passages) {
  const t = typeof name === 'string' ? name.trim().toLowerCase() : '';
  const p = t ? passages.find(x => x.name.toLowerCase() === t) : null;
  return p ? p.name : '';
}

// The recording format of a plan: the sample rates and bit depths it may be set to, and the format
// of a plan that names none, 48 kHz and 24 bits.
export const RECORDING_RATES = Object.freeze([44100, 48000, 88200, 96000, 176400, 192000]);
export const RECORDING_BITS = Object.freeze([16, 24, 32]);
export const DEFAULT_FORMAT = Object.freeze({ rate: 48000, bits: 24 });

/**
 * A plan's recording format read from outside: { rate, bits }, each one of RECORDING_RATES and
 * RECORDING_BITS, else the default's. A record from before the plan kept a format has its sample
 * rate in its time-alignment settings (`delay.rate`), which counts when the format names none.
 */
export function sanitizeFormat(value, delay) {
  const f = isObj(value) ? value : {};
  const older = isObj(delay) && !hasOwn(f, 'rate') ? delay.rate : undefined;
  const rate = num(hasOwn(f, 'rate') ? f.rate : older, NaN);
  const bits = num(f.bits, NaN);
  return {
    rate: RECORDING_RATES.indexOf(rate) >= 0 ? rate : DEFAULT_FORMAT.rate,
    bits: RECORDING_BITS.indexOf(bits) >= 0 ? bits : DEFAULT_FORMAT.bits,
  };
}

/** The recording format of a session record ({ rate, bits }; the default when it has none). */
export function formatOf(session) {
  return (session && session.format) || DEFAULT_FORMAT;
}

// Lists read from outside may repeat an id; every item after the first with a given id gets
// a fresh one, so that selecting, deleting and undoing act on exactly one item.
function _freshIds(list, prefix, len) {
  const seen = new Set();
  for (const item of list) {
    while (seen.has(item.id)) item.id = prefix + randChars(len);
    seen.add(item.id);
  }
  return list;
}

/** The records (not lists or other values) among the first `cap` members of `list`, in one pass. */
export function _recordsUpTo(list, cap = Infinity) {
  const out = [];
  const n = Math.min(list.length, cap);
  for (let i = 0; i < n; i++) if (isObj(list[i])) out.push(list[i]);
  return out;
}

// The sanitised microphones of an outside list (non-records and lists dropped, ids unique).
export function sanitizeMicList(list, cap = Infinity) {
  if (!Array.isArray(list)) return [];
  return _freshIds(_recordsUpTo(list, cap).map(v => sanitizeMic(v)), 'mic_', 7);
}

// `sections`: the custom sections that arrive with the list (see sanitizeInst).
export function sanitizeInstList(list, cap = Infinity, sections) {
  if (!Array.isArray(list)) return [];
  return _freshIds(_recordsUpTo(list, cap).map(v => sanitizeInst(v, sections)), 'inst_', 6);
}

export function safeId(v) {
  const s = v === null || v === undefined ? '' : textOf(v);
  return SAFE_ID.test(s) ? s : '';
}

export function isFlownStand(stand) {
  if (stand === null || stand === undefined) return false;
  return /susp|flown|fly|hang/i.test(textOf(stand));
}

// Stereo pairs read from outside: [[leftId, rightId], …] naming two different microphones of
// `micList`; a microphone is in one pair at most (the first that names it). Anything else is
// dropped. `unordered` (a list written before pairs kept their order) is { players }: each pair
// is put in order by the side of its axis (stereoPairOrder) with those players.
export function sanitizePairs(list, micList, unordered) {
  if (!Array.isArray(list) || !list.length) return [];
  const byId = new Map();
  for (const m of micList || []) byId.set(m.id, m);
  const used = new Set();
  const out = [];
  for (const p of list) {
    if (!Array.isArray(p) || p.length !== 2) continue;
    const [a, b] = p;
    if (typeof a !== 'string' || typeof b !== 'string' || a === b) continue;
    if (!byId.has(a) || !byId.has(b) || used.has(a) || used.has(b)) continue;
    used.add(a); used.add(b);
    if (!unordered) out.push([a, b]);
    else out.push(stereoPairOrder(byId.get(a), byId.get(b), unordered.players).map(m => m.id));
  }
  return out;
}

// A copy of a pair list that shares nothing with it.
export function copyPairs(list) { return (list || []).map(p => [p[0], p[1]]); }
