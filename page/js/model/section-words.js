// What a microphone's name and place say it is for: the section its name names (an instrument,
// its plural or abbreviation, a section's label, a player's label) or the section of the nearest
// chair. The recording session groups its spots by them; the hearing model finds a spot's target.

// A spot microphone belongs to the section of the nearest chair within this many feet.
import { BUILTIN_SECTIONS, sectionIn } from './sections.js';
import { num } from './values.js';
import { SECTION_WORD_GROUPS } from './instruments.js';

export const _REC_SECTION_REACH = 12;

// Of the places (xs[i], zs[i]) (feet), the index of the one nearest microphone `m` in plan within
// _REC_SECTION_REACH (of equally near ones the last), or -1 when none is within reach.
export function _nearestInReach(m, xs, zs) {
  let best = -1, bestD = _REC_SECTION_REACH * _REC_SECTION_REACH;
  const x = num(m.x, 0), z = num(m.z, 0);
  for (let i = 0; i < xs.length; i++) {
    const dx = xs[i] - x, dz = zs[i] - z, d = dx * dx + dz * dz;
    if (d <= bestD) { bestD = d; best = i; }
  }
  return best;
}

// The section a spot microphone plays to when its name names none: that of the nearest chair
// within reach, or null.
// `chairs` holds the chairs' places and sections (see _recChairs).
export function _recSectionOf(m, chairs) {
  const i = _nearestInReach(m, chairs.x, chairs.z);
  return i < 0 ? null : chairs.section[i];
}

// The names of instruments, their plurals and the usual abbreviations in English, instrument by
// instrument, by the section that plays them (the words that name the section alone first): the
// instrument table's (instruments.js).
const _REC_INSTRUMENT_WORDS = SECTION_WORD_GROUPS;

// The words of a name in lower case: its runs of letters and digits (of plain ASCII, the quicker way).
// eslint-disable-next-line no-control-regex
const _REC_ASCII = /^[\u0000-\u007f]*$/;
export function _recWords(name) {
  const s = String(name == null ? '' : name).toLowerCase();
  return (_REC_ASCII.test(s) ? s.split(/[^a-z0-9]+/) : s.split(/[^\p{L}\p{N}]+/u)).filter(Boolean);
}

// The section a spot microphone's name names, or null: of the words of the name that name a
// section (an instrument, its section, a player's label of the seating, see _recSectionWords),
// the last, so that "Bass Clarinet" is a woodwind and "Double Bass" a string; a phrase of two
// words before a single one ("E Horn"). Whole words in any case. A name says what the microphone
// is for better than the chair it happens to stand nearest.
export function _recSectionNamed(m, words) {
  const read = _nameReading(m);
  const list = read.words || (read.words = _recWords(m.name));
  let found = null;
  for (let i = 0; i < list.length; i++) {
    const two = i + 1 < list.length ? words.get(list[i] + ' ' + list[i + 1]) : undefined;
    if (two !== undefined) { found = two; i++; continue; }
    if (words.has(list[i])) found = words.get(list[i]);
  }
  return found;
}

// The words _recSectionNamed knows, each with its section key: the sections' labels (and the
// singular of each), the first word of each label of a player in a section of the user's own, the
// instruments' names, then the first word of each player's label in the seating (`players`, in
// the sections of `table`); the first to claim a word keeps it. A section the user made is kept
// whole: an instrument none of whose players sits in its own section takes the section of the
// user's own whose players play it (the continuo's harpsichord and cello: "Hpsd" and "Vc" too).
export function _recSectionWords(players, table) {
  const words = new Map();
  const put = (w, key) => { if (w && !words.has(w)) words.set(w, key); };
  for (const key of Object.keys(table)) {
    const label = String(sectionIn(table, key).label || '').toLowerCase();
    put(label, key);
    if (label.endsWith('s')) put(label.slice(0, -1), key);
  }
  const seated = players.filter(p => p && typeof p.label === 'string' && Object.prototype.hasOwnProperty.call(table, p.section));
  const own = seated.filter(p => !Object.prototype.hasOwnProperty.call(BUILTIN_SECTIONS, p.section));
  for (const p of own) put(_recWords(p.label)[0], p.section);
  for (const key of Object.keys(_REC_INSTRUMENT_WORDS)) {
    if (!Object.prototype.hasOwnProperty.call(table, key)) continue;
    for (const inst of _REC_INSTRUMENT_WORDS[key]) {
      const plays = p => inst.includes(_recWords(p.label)[0]);
      const lender = seated.some(p => p.section === key && plays(p)) ? null : own.find(plays);
      for (const w of inst) put(w, lender ? lender.section : key);
    }
  }
  for (const p of seated) put(_recWords(p.label)[0], p.section);
  return words;
}

// The places and sections of the chairs of `players`, as _recSectionOf reads them.
export function _recChairs(players) {
  const list = players.filter(p => p && Number.isFinite(num(p.x, NaN)) && Number.isFinite(num(p.z, NaN)));
  return { x: Float64Array.from(list, p => num(p.x, 0)), z: Float64Array.from(list, p => num(p.z, 0)), section: list.map(p => p.section) };
}

// The words of a microphone's name that say what it does, by role. The time alignment takes its
// automatic reference from the main words (else the pair words) of names that hold none of the
// other roles' words; the recording session groups its tracks by the same words (micRole).
const MIC_ROLE_WORDS = Object.freeze({
  main: ['main', 'mains', 'tree', 'decca'],
  pair: ['ortf', 'ab', 'a-b', 'xy', 'blumlein', 'ms', 'm-s', 'omni pair', 'pair'],
  spot: ['spot', 'choir'],
  ambience: ['surround', 'surr', 'room', 'hall', 'amb', 'ambience', 'ambient', 'audience', 'rear', 'height'],
  outrigger: ['out', 'outrigger', 'outriggers', 'flank', 'flanks', 'wide'],
});
// Whole words of the roles named, in any case.
export function _roleWords(roles) {
  return new RegExp('\\b(' + roles.flatMap(r => MIC_ROLE_WORDS[r]).join('|') + ')\\b', 'i');
}
export const _ROLE_RES = Object.freeze(Object.fromEntries(Object.keys(MIC_ROLE_WORDS).map(r => [r, _roleWords([r])])));

/**
 * What a microphone's name says it does: "spot", "ambience" or "outrigger" when it holds one of
 * their words (in that order: "Wide ambient" is ambience), else "main" or "pair", else "".
 */
export function micRole(m) {
  const read = m && typeof m === 'object' ? _nameReading(m) : { role: null };
  if (read.role === null) {
    const n = String(m && m.name != null ? m.name : '');
    read.role = '';
    for (const role of ['spot', 'ambience', 'outrigger', 'main', 'pair']) if (_ROLE_RES[role].test(n)) { read.role = role; break; }
  }
  return read.role;
}

// What a microphone record's name says, kept while its name stays, as it is first asked for: its
// words (`words`, _recWords) and its role (`role`, micRole), which its delay, its hearing and the
// recording session's groups all read.
const _nameReadings = new WeakMap();
function _nameReading(m) {
  let read = _nameReadings.get(m);
  if (read === undefined || read.name !== m.name) {
    read = { name: m.name, words: null, role: null };
    _nameReadings.set(m, read);
  }
  return read;
}

// The parts of an orchestra as the lists of other languages name them, by the part label the
// seating gives its chairs: the first words of a name, in lower case (German, French, Italian,
// Spanish, Dutch, Swedish, Danish, Norwegian, Finnish, Polish, Czech, Hungarian).
export const PART_NAMES_ABROAD = Object.freeze({
  'Vln I': ['violine i', 'violinen i', 'erste violinen', 'violons i', 'premiers violons', 'violini i', 'primi violini', 'violines i', 'primeros violines',
    'violen i', 'eerste violen', 'violin i', 'violiner i', 'första violiner', 'første violiner', 'viulut i', 'skrzypce i', 'housle i', 'hegedű i'],
  'Vln II': ['violine ii', 'violinen ii', 'zweite violinen', 'violons ii', 'seconds violons', 'violini ii', 'secondi violini', 'violines ii', 'segundos violines',
    'violen ii', 'tweede violen', 'violin ii', 'violiner ii', 'andra violiner', 'anden violiner', 'viulut ii', 'skrzypce ii', 'housle ii', 'hegedű ii'],
  Vla: ['viole', 'viola', 'violas', 'bratsche', 'bratschen', 'altviolen', 'altviool', 'altfiol', 'altfioler', 'bratsch', 'bratsjer', 'alttoviulut', 'altówki', 'violy', 'brácsa', 'brácsák'],
  Vc: ['violoncelli', 'violoncello', 'violoncelle', 'violoncelles', 'violonchelos', 'violonchelo', 'celli', 'cellos', 'violoncellen', 'sellot', 'wiolonczele', 'violoncella', 'gordonkák', 'csellók'],
  Db: ['kontrabässe', 'kontrabass', 'contrebasses', 'contrebasse', 'contrabbassi', 'contrabbasso', 'contrabajos', 'contrabajo', 'contrabassen', 'kontrabasar', 'kontrabasser', 'kontrabassot', 'kontrabasy', 'nagybőgők', 'bőgők'],
  Harp: ['harfe', 'harpe', 'arpa', 'arpe', 'harpa', 'harppu', 'harfa', 'hárfa'],
  Timp: ['pauken', 'pauke', 'timbales', 'timpani', 'timbali', 'pukor', 'pauker', 'patarummut', 'kotły', 'tympány', 'üstdobok', 'üstdob'],
});

// The part `name` (lower case, trimmed) names in another language, or null.
export function partNamedAbroad(name) {
  for (const part of Object.keys(PART_NAMES_ABROAD)) {
    for (const w of PART_NAMES_ABROAD[part]) if (name === w || name.startsWith(w + ' ')) return part;
  }
  return null;
}
