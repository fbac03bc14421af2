// The hearing model: what each microphone hears of the orchestra and of the hall. Pure functions
// over the records (the room, a microphone, the seating), shared by the stage, the Mic List, the
// print and the recording notes. Lengths on the stage are in feet, as every position; the room
// and the model's distances are in metres.
//
//   Dc  = 0.057·√(q·V / T)            critical distance (Sabine): V m³, T s, q the source's directivity
//   DF  = 1/√REE, REE = A² + B²/3     distance factor of the first-order pattern A + B·cos φ
//   D/R = 20·log10(DF·g(φ)·Dc / r)    direct to reverberant at the capsule, r and φ on the 3D path
//   a player's direct level ∝ W·g(φ)² / r², W its instrument's sound power

// The directivity factor the page takes for an orchestra on a stage: a source against one hard
// boundary (the stage floor, with the shell behind the players) radiates into half the space, q 2.
const ORCHESTRA_Q = 2;

// A room's physical ranges: what the sanitiser clamps a stored room to, and what the model takes.
// From a practice room to the largest cathedrals; reverberation from a dead booth to a stone nave.
const ROOM_RANGES = Object.freeze({ volume: [10, 500000], rt60: [0.1, 15] });

// Rooms to start from: volume (m³) and mid-frequency reverberation time, occupied (s), as
// L. Beranek, "Concert Halls and Opera Houses: Music, Acoustics, and Architecture", 2nd ed.,
// Springer, 2004, lists them for each hall.
const ROOM_TYPES = Object.freeze([
  { key: 'musikverein', label: 'Vienna, Grosser Musikvereinssaal', volume: 15000, rt60: 2.0 },
  { key: 'boston', label: 'Boston, Symphony Hall', volume: 18750, rt60: 1.9 },
  { key: 'concertgebouw', label: 'Amsterdam, Concertgebouw', volume: 18780, rt60: 2.0 },
  { key: 'philharmonie', label: 'Berlin, Philharmonie', volume: 21000, rt60: 1.9 },
].map(Object.freeze));

// Sound power of the instruments, as the peak power in watts of F. A. Everest and K. C. Pohlmann,
// "Master Handbook of Acoustics", Table 5-1 "Power of musical sources" (after Sivian, Dunn and
// White, 1931): the only cited figures at one dynamic (each at its loudest) we could check.
// Instruments the table lacks take the figure of the nearest one it has (`as`), said in the README.
//   key     the instrument; `abbr` its short label; `one`/`many` how a sentence names it
//   words   the words of a name or a player's label that name it (lower case; two-word phrases kept)
//   watts   the table's figure, or `as`: the instrument whose figure it takes
const INSTRUMENT_POWER = Object.freeze([
  { key: 'trombone', section: 'brass', abbr: 'Tb', one: 'trombone', many: 'trombones', watts: 6, words: ['trombone', 'trombones', 'tbn', 'tb', 'trb'] },
  { key: 'trumpet', section: 'brass', abbr: 'Tp', one: 'trumpet', many: 'trumpets', watts: 0.3, words: ['trumpet', 'trumpets', 'tpt', 'tp', 'trp'] },
  { key: 'tuba', section: 'brass', abbr: 'Tuba', one: 'tuba', many: 'tubas', watts: 0.2, words: ['tuba', 'tubas', 'tba'] },
  { key: 'horn', section: 'brass', abbr: 'Hn', one: 'horn', many: 'horns', watts: 0.05, words: ['horn', 'horns', 'hn', 'hns'] },
  { key: 'piccolo', section: 'woodwind', abbr: 'Picc', one: 'piccolo', many: 'piccolos', watts: 0.08, words: ['piccolo', 'picc'] },
  { key: 'flute', section: 'woodwind', abbr: 'Fl', one: 'flute', many: 'flutes', watts: 0.06, words: ['flute', 'flutes', 'fl'] },
  { key: 'clarinet', section: 'woodwind', abbr: 'Cl', one: 'clarinet', many: 'clarinets', watts: 0.05, words: ['clarinet', 'clarinets', 'clar', 'cl', 'bcl', 'bass clarinet'] },
  { key: 'oboe', section: 'woodwind', abbr: 'Ob', one: 'oboe', many: 'oboes', as: 'clarinet', words: ['oboe', 'oboes', 'ob', 'eh', 'cor anglais', 'english horn', 'e horn'] },
  { key: 'bassoon', section: 'woodwind', abbr: 'Bn', one: 'bassoon', many: 'bassoons', as: 'clarinet', words: ['bassoon', 'bassoons', 'bn', 'bsn', 'contrabassoon', 'cbn'] },
  { key: 'saxophone', section: 'woodwind', abbr: 'Sax', one: 'saxophone', many: 'saxophones', watts: 0.3, words: ['saxophone', 'saxophones', 'sax'] },
  { key: 'bass', section: 'strings', abbr: 'Db', one: 'double bass', many: 'double basses', watts: 0.16, words: ['db', 'cb', 'kb', 'contrabass', 'basses', 'double bass'] },
  { key: 'violin', section: 'strings', abbr: 'Vln', one: 'violin', many: 'violins', as: 'bass', words: ['violin', 'violins', 'vln', 'vn'] },
  { key: 'viola', section: 'strings', abbr: 'Vla', one: 'viola', many: 'violas', as: 'bass', words: ['viola', 'violas', 'vla', 'va'] },
  { key: 'cello', section: 'strings', abbr: 'Vc', one: 'cello', many: 'cellos', as: 'bass', words: ['cello', 'cellos', 'celli', 'violoncello', 'vc', 'vcl'] },
  { key: 'bassdrum', section: 'percussion', abbr: 'BD', one: 'bass drum', many: 'bass drums', watts: 25, words: ['bd', 'bass drum'] },
  { key: 'snare', section: 'percussion', abbr: 'SD', one: 'snare drum', many: 'snare drums', watts: 12, words: ['snare', 'sd', 'snare drum'] },
  { key: 'cymbals', section: 'percussion', abbr: 'Cym', one: 'cymbals', many: 'cymbals', watts: 10, words: ['cymbal', 'cymbals'] },
  { key: 'triangle', section: 'percussion', abbr: 'Tri', one: 'triangle', many: 'triangles', watts: 0.05, words: ['triangle'] },
  { key: 'timpani', section: 'percussion', abbr: 'Timp', one: 'timpani', many: 'timpani', as: 'bassdrum', words: ['timpani', 'timp', 'tymp'] },
  { key: 'piano', section: 'keyboard', abbr: 'Pno', one: 'piano', many: 'pianos', watts: 0.4, words: ['piano', 'pno', 'pf'] },
  { key: 'celesta', section: 'keyboard', abbr: 'Cel', one: 'celesta', many: 'celestas', as: 'piano', words: ['celesta', 'celeste', 'cel'] },
  { key: 'harp', section: 'harp', abbr: 'Hp', one: 'harp', many: 'harps', as: 'piano', words: ['harp', 'harps', 'hp'] },
].map(Object.freeze));
// A player whose label names no instrument plays at its section's figure: that of the section's
// first instrument above (strings the double bass's, percussion the bass drum's …), a section of
// the user's own the clarinet's, the table's middle.
const _POWER_BY_KEY = new Map(INSTRUMENT_POWER.map(e => [e.key, e]));
const _POWER_WORDS = (() => {
  const out = new Map();
  for (const e of INSTRUMENT_POWER) for (const w of e.words) if (!out.has(w)) out.set(w, e);
  return out;
})();
function _instrumentWatts(e) { return e.as ? _POWER_BY_KEY.get(e.as).watts : e.watts; }
const _SECTION_POWER = (() => {
  const out = new Map();
  for (const e of INSTRUMENT_POWER) if (!out.has(e.section)) out.set(e.section, e);
  return out;
})();

// Each player's part as last read, by the player record itself: read again when its label or
// section changes, so that a frame reads the words of a label only once.
const _partCache = new WeakMap();
function _playerPart(pl) {
  if (!pl || typeof pl !== 'object') return { section: 'strings', inst: null, key: 'section:strings' };
  let c = _partCache.get(pl);
  if (!c || c.label !== pl.label || c.sectionIn !== pl.section) {
    const section = typeof pl.section === 'string' ? pl.section : 'strings';
    const inst = _playerInstrument(pl.label);
    c = { label: pl.label, sectionIn: pl.section, section, inst, key: inst ? inst.key : 'section:' + section };
    _partCache.set(pl, c);
  }
  return c;
}

// How far each section's level may be moved by hand, dB.
const BALANCE_RANGE = Object.freeze([-30, 30]);

/** A section's level moved by hand, dB (0 when none): the session's `balance`. */
function _balanceOf(section) {
  return _own(BALANCE, section) ? BALANCE[section] : 0;
}

/**
 * A session's `balance` read from outside: { sectionKey: dB } with each figure within
 * BALANCE_RANGE, keys of at most 60 characters, 0s and what is not a number left out, at most
 * as many keys as the sections a plot holds; {} for anything else.
 */
function _sanitizeBalance(v) {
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

/** A stored room read from outside: { volume m³, rt60 s } clamped to ROOM_RANGES, or null (no room). */
function _sanitizeRoom(v) {
  if (!_isObj(v)) return null;
  const vol = typeof v.volume === 'number' ? v.volume : NaN, t = typeof v.rt60 === 'number' ? v.rt60 : NaN;
  if (!Number.isFinite(vol) || !Number.isFinite(t) || vol <= 0 || t <= 0) return null;
  return { volume: Math.round(_inRange(vol, ROOM_RANGES.volume)), rt60: Math.round(_inRange(t, ROOM_RANGES.rt60) * 100) / 100 };
}

/** The critical distance in metres for a room of `volumeM3` and `rt60S` and a source of directivity `q`; NaN when any is no positive number. */
function criticalDistance(volumeM3, rt60S, q) {
  const ok = v => typeof v === 'number' && Number.isFinite(v) && v > 0;
  if (!ok(volumeM3) || !ok(rt60S) || !ok(q)) return NaN;
  return 0.057 * Math.sqrt(q * volumeM3 / rt60S);
}

/** What is wrong with a room for the model, as a sentence; '' when the model can use it. */
function roomProblem(room) {
  if (!_isObj(room)) return 'No room is set: give the hall\'s volume and reverberation time to see what the microphones hear of it.';
  const bad = (v, range) => typeof v !== 'number' || !Number.isFinite(v) || v < range[0] || v > range[1];
  const vol = bad(room.volume, ROOM_RANGES.volume), t = bad(room.rt60, ROOM_RANGES.rt60);
  if (!vol && !t) return '';
  const what = vol && t ? 'volume and reverberation time' : vol ? 'volume' : 'reverberation time';
  return 'The room\'s ' + what + ' ' + (vol && t ? 'are' : 'is') + ' not a size a room has (' +
    ROOM_RANGES.volume[0] + '–' + ROOM_RANGES.volume[1] + ' m³, ' + ROOM_RANGES.rt60[0] + '–' + ROOM_RANGES.rt60[1] +
    ' s): give ' + (vol && t ? 'them' : 'it') + ' to see what the microphones hear of the hall.';
}

// A pattern entry from a pattern text or entry; null for none or one of the user's own.
function _patternEntry(pattern) {
  if (pattern && typeof pattern === 'object' && typeof pattern.a === 'number') return pattern;
  return micPatternOf(pattern);
}

/** The pattern's distance factor 1/√REE (omni 1, cardioid 1.73, hypercardioid 2); null for no known pattern. */
function distanceFactor(pattern) {
  const p = _patternEntry(pattern);
  if (!p) return null;
  const a = p.a, b = 1 - p.a;
  return 1 / Math.sqrt(a * a + b * b / 3);
}

/** The angle of the pattern's null from its axis in degrees (cardioid 180, figure-8 90); null when it has none (omni, wide cardioid) or no known pattern. */
function nullAngle(pattern) {
  const p = _patternEntry(pattern);
  if (!p || p.a > 0.5) return null;
  return Math.acos(-p.a / (1 - p.a)) * 180 / Math.PI;
}

// A microphone's name for a sentence.
function _micTitle(m) {
  const n = m && typeof m.name === 'string' ? m.name.trim() : '';
  return n ? '“' + n + '”' : 'This microphone';
}

// What stops the model for a microphone, as a sentence; '' when it has a pattern the model knows.
function _micProblem(m) {
  if (!m) return 'No such microphone.';
  if (_patternEntry(m.pattern)) return '';
  const typed = typeof m.pattern === 'string' && m.pattern.trim();
  return _micTitle(m) + (typed ? '’s pattern “' + m.pattern.trim() + '” is not one the model knows' : ' has no polar pattern') +
    ': choose omni, wide cardioid, cardioid, supercardioid, hypercardioid or figure-8 to see what it hears.';
}

/**
 * Direct to reverberant at microphone `mic` for a source at (x, z), height y (feet; y absent: a
 * seated player), in `room` ({ volume m³, rt60 s }): { db, r, off, dc, reach } with r the path
 * in metres, off its angle from the capsule's axis, dc the critical distance (q ORCHESTRA_Q) and
 * reach the microphone's own DF·Dc, or { problem } with a sentence when the room or the
 * microphone will not do.
 */
function directToReverberant(mic, x, z, y, room) {
  const problem = roomProblem(room) || _micProblem(mic);
  if (problem) return { problem };
  const p = _patternEntry(mic.pattern);
  const dc = criticalDistance(room.volume, room.rt60, ORCHESTRA_Q);
  const path = capsulePath(mic, x, z, y);
  const r = Math.max(path.r, 0.01);
  const g = Math.max(Math.abs(patternGain(p, path.off)), 1e-6);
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
 * The seating as the hearing model reads it, made once for many microphones: each player's
 * source (feet), its part's key and its power (watts, with its section's balance), and the
 * parts: { key, section, abbr, one, many }. `players` defaults to the live seating.
 */
function _hearingSeating(players) {
  const list = players || INSTRUMENTS;
  const n = list.length;
  const out = { x: new Float64Array(n), z: new Float64Array(n), y: new Float64Array(n), w: new Float64Array(n), part: new Array(n), parts: new Map(), n,
    words: null };
  for (let i = 0; i < n; i++) {
    const pl = list[i];
    const src = sourceOf(pl);
    const { section, inst, key } = _playerPart(pl);
    if (!out.parts.has(key)) {
      const label = _section(section).label || section;
      out.parts.set(key, inst ? { key, section: inst.section, abbr: inst.abbr, one: inst.one, many: inst.many }
        : { key, section, abbr: label, one: label.toLowerCase(), many: label.toLowerCase() });
    }
    const power = inst || _SECTION_POWER.get(section) || _POWER_BY_KEY.get('clarinet');
    out.x[i] = src.x; out.z[i] = src.z; out.y[i] = src.y;
    out.w[i] = _instrumentWatts(power) * Math.pow(10, _balanceOf(section) / 10);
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
function _soundCentre(s, keys) {
  let sw = 0, x = 0, z = 0, y = 0;
  for (let i = 0; i < s.n; i++) {
    if (keys && !keys.has(s.part[i])) continue;
    sw += s.w[i]; x += s.w[i] * s.x[i]; z += s.w[i] * s.z[i]; y += s.w[i] * s.y[i];
  }
  return sw > 0 ? { x: x / sw, z: z / sw, y: y / sw } : null;
}

/** The orchestra's acoustic centre: its players' sources weighed by their power, { x, z, y } in feet; null without players. */
function acousticCentre(seating) {
  return _soundCentre(seating || _hearingSeating(), null);
}

/**
 * Whether a microphone hears the whole orchestra: its name holds main, outrigger or ambience
 * words, or it is one of a pair (declared, or named as one: ORTF, A-B, XY …) whose name names no
 * instrument or section. The others are spots.
 */
function hearsOrchestra(m, seating) {
  const role = micRole(m);
  if (role === 'main' || role === 'outrigger' || role === 'ambience') return true;
  if (role === 'spot') return false;
  const paired = role === 'pair' || PAIRS.some(p => p[0] === m.id || p[1] === m.id);
  return paired && !_namedInstrument(m.name) && !_recSectionNamed(m, _seatingWords(seating));
}

// The words that name sections (see _recSectionWords), made once for a seating read by _hearingSeating.
function _seatingWords(seating) {
  if (!seating) return _recSectionWords();
  if (!seating.words) seating.words = _recSectionWords();
  return seating.words;
}

/**
 * The direct level at microphone `m` of pattern `p` (an entry of MIC_PATTERNS) of each part of a
 * seating read by _hearingSeating, in the order of its `parts`: the sum over its players of their
 * power times g(φ)²/r², r the path in metres (at least 0.1) and φ the angle from the capsule's
 * axis, as capsulePath gives them. Worked out for the whole seating at once: the axis is found
 * once, and since g is first order in cos φ, g·r = a·r + (1 − a)·(path · axis) needs no angle.
 */
function _directLevels(m, p, s) {
  const by = new Float64Array(s.parts.size);
  const cap = capsuleOf(m), ax0 = cap.ax[0], ax1 = cap.ax[1], ax2 = cap.ax[2];
  const mx = cap.x, my = cap.y, mz = cap.z, a = p.a, b = 1 - p.a;
  const xs = s.x, ys = s.y, zs = s.z, ws = s.w, at = s.partIndex, n = s.n;
  const near = 0.1 / 0.3048, ft2 = 0.3048 * 0.3048;   // in feet until the end
  for (let i = 0; i < n; i++) {
    const dx = xs[i] - mx, dy = ys[i] - my, dz = zs[i] - mz;
    const r2 = dx * dx + dy * dy + dz * dz;
    const r = Math.sqrt(r2);
    let v;
    if (r >= near) {
      const gr = a * r + b * (dx * ax0 + dy * ax1 + dz * ax2);
      v = gr * gr / (r2 * r2);
    } else {
      const g = r > 0 ? a + b * (dx * ax0 + dy * ax1 + dz * ax2) / r : 1;
      v = g * g / (near * near);
    }
    by[at[i]] += ws[i] * v;
  }
  for (let j = 0; j < by.length; j++) by[j] /= ft2;
  return by;
}

// The parts a spot plays to, as a set of part keys with its title, or a sentence: the
// instrument its name names, else the section its name names, else the part of the nearest
// chair within _REC_SECTION_REACH feet.
function _spotTarget(m, s) {
  const inst = _namedInstrument(m.name);
  if (inst && s.parts.has(inst.key)) return { keys: new Set([inst.key]), title: inst.one };
  const named = _recSectionNamed(m, _seatingWords(s));
  if (named) {
    const keys = new Set([...s.parts.values()].filter(p => p.section === named).map(p => p.key));
    if (keys.size) return { keys, title: String(_section(named).label || named).toLowerCase() };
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
 * What microphone `micId` hears of each part of the orchestra, relative to what it is there for:
 * { target: { keys, title, orchestra, centre }, list: [{ part, section, abbr, one, many, db, target }] } (the
 * parts loudest first, db 0 for the target; a main's target is the whole orchestra and every part
 * is below it), or { problem } with a sentence. Direct sound only: each player's power, its
 * distance and the pattern's gain on the 3D path. `seating` from _hearingSeating (made afresh
 * when absent).
 */
function spillOf(micId, seating) {
  return _spillOfMic(mics.find(x => x.id === micId), seating);
}

// spillOf for a microphone record (one of the session's, or one as a fit would make it).
function _spillOfMic(m, seating) {
  const problem = _micProblem(m);
  if (problem) return { problem };
  const s = seating || _hearingSeating();
  if (!s.n) return { problem: 'No players are seated: there is nothing to hear.' };
  const whole = hearsOrchestra(m, s);
  const target = whole ? { keys: null, title: 'orchestra' } : _spotTarget(m, s);
  if (target.problem) return { problem: target.problem };
  const p = _patternEntry(m.pattern);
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
function loudestNeighbour(spill) {
  if (!spill || !spill.list || spill.target.orchestra) return null;
  return spill.list.find(e => !e.target) || null;
}

/** A dB figure as the page writes it: whole dB, a true minus sign, "+" above 0, "±0". */
function _dbText(db) {
  const r = Math.round(db);
  return (r > 0 ? '+' : r < 0 ? '−' : '±') + Math.abs(r) + ' dB';
}

/** "Tp −3 dB under Ob: the oboe spot hears the trumpets almost as loud as the oboes" for a spot's spillOf result; '' without a neighbour. */
function spillSentence(spill) {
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

/** What a D/R in dB means at a main pair, as the end of a sentence. */
function _drVerdict(db) {
  if (db >= 6) return 'the orchestra will be well ahead of the hall';
  if (db >= 3) return 'the orchestra will be a little louder than the hall';
  if (db > -3) return 'the hall will be as loud as the orchestra';
  return 'the hall will be louder than the orchestra';
}

/**
 * A main microphone (or the middle of a pair, `mic` standing for both) against the hall: { ratio,
 * db, sentence } with ratio its distance to the orchestra's acoustic centre over the critical
 * distance, or { problem }.
 */
function mainsAgainstHall(mic, room, seating) {
  const c = acousticCentre(seating);
  if (!c) return { problem: 'No players are seated: there is no orchestra to hear.' };
  const dr = directToReverberant(mic, c.x, c.z, c.y, room);
  if (dr.problem) return dr;
  const ratio = dr.r / dr.dc;
  return { ratio, db: dr.db, sentence: 'at ' + ratio.toFixed(1) + ' × the critical distance: ' + _drVerdict(dr.db) };
}

/** One microphone standing for a pair: at the pair's middle (height too), aimed along the bisector of its aims, with the first's pattern and the mean tilt. */
function pairAsOne(a, b) {
  const ta = micAim(a) * Math.PI / 180, tb = micAim(b) * Math.PI / 180;
  const aim = Math.atan2(Math.sin(ta) + Math.sin(tb), Math.cos(ta) + Math.cos(tb)) * 180 / Math.PI;
  return {
    id: a.id, name: a.name, pattern: a.pattern,
    x: (num(a.x, 0) + num(b.x, 0)) / 2, z: (num(a.z, 0) + num(b.z, 0)) / 2, height: (num(a.height, 6) + num(b.height, 6)) / 2,
    aim: Number.isFinite(aim) ? aim : micAim(a), tilt: (micTilt(a) + micTilt(b)) / 2,
  };
}

/**
 * The hearing of every microphone in `room`, as the spill table, the print and the recording
 * notes show it: [{ id, name, target, dr, neighbour, sentence, problem }] in list order, with
 * `target` the title of what it is there for ("orchestra" for the mains), `dr` the direct to
 * reverberant of the target's centre (null without a room the model can use), `neighbour` the
 * loudest other part ({ abbr, db }) of a spot, `sentence` what that means; `problem` a sentence in
 * place of them all. `seating` from _hearingSeating (made afresh when absent).
 */
function hearingTable(room, list, seating = _hearingSeating()) {
  const roomOk = !roomProblem(room);
  return (list || mics).map(m => {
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
