// The recording session every recording-software export writes: the input list's rows as mono
// tracks, grouped as an engineer lays out a session, with what each program shows of them. The
// rows come from the one channel table (channelTable), so the exports and the input list agree.
// A plan is made from a session record alone (recordingPlan): the page hands it the live session
// and what the device shows it with.

import { channelColumns } from './channels.js';
import { delayRefPoint } from './delays.js';
import { dbText, hearingSeating, _seatingWords, hearingTable, passageWhenText, roomCriticalDistance, roomProblem } from './hearing.js';
import { _channelCellText, channelContext, channelTable } from './input-list.js';
import { DEFAULT_STAGE, MIC_DEFAULT_COLOR, channelOf, highestChannel, formatOf } from './records.js';
import { _recChairs, _recSectionNamed, _recSectionOf, _recSectionWords, _recWords, micRole } from './section-words.js';
import { sectionIn, sectionTableOf } from './sections.js';
import { cleanName, cutName } from './text.js';
import { FT_M, lengthText, volumeText } from './units.js';
import { plural, num } from './values.js';

// How a recording session is laid out, which the device keeps (its sample rate and bit depth are
// the plan's recording format): the tracks are armed with their monitoring on "auto" (ready), the
// spots panned by where they stand (panSpots) and laid out in groups ("grouped") or in the input
// list's channel order ("channel") unless chosen otherwise.
const _REC_DEFAULTS = Object.freeze({ numbered: false, ready: true, panSpots: true, order: 'grouped' });
const RECORDING_ORDERS = Object.freeze(['grouped', 'channel']);

// The longest track name written, in characters and in bytes of UTF-8: longer names are cut (a
// port name of Ardour's holds the track's name and must stay within what the sound server takes).
const REC_NAME_MAX = 100;
const _REC_NAME_BYTES = 200;

/** The layout of a recording-session export with every member in range: the defaults for what is missing or unknown. */
export function recordingOptions(options) {
  const o = options || {};
  return {
    numbered: o.numbered === true,
    ready: typeof o.ready === 'boolean' ? o.ready : _REC_DEFAULTS.ready,
    panSpots: typeof o.panSpots === 'boolean' ? o.panSpots : _REC_DEFAULTS.panSpots,
    order: RECORDING_ORDERS.indexOf(o.order) >= 0 ? o.order : _REC_DEFAULTS.order,
  };
}

// A colour of the page ("#rgb", "#rgba", "#rrggbb" or "#rrggbbaa") as [r, g, b]; the default
// microphone colour for anything else.
function _recColor(hex) {
  let h = typeof hex === 'string' ? hex.replace(/^#/, '') : '';
  if (!/^[0-9a-f]+$/i.test(h) || [3, 4, 6, 8].indexOf(h.length) < 0) h = MIC_DEFAULT_COLOR.slice(1);
  if (h.length <= 4) h = h.split('').map(c => c + c).join('');
  return [0, 2, 4].map(i => parseInt(h.slice(i, i + 2), 16));
}

// A name of at most this many characters is within the byte limit.
const _REC_NAME_PLAIN = Math.floor(_REC_NAME_BYTES / 3);

// The cleaner of every name a recording file holds (a track's, a group's, the session's): the one
// every name that reaches a file passes (cleanName), then a name holding all three quote marks
// gets ' for ` (a REAPER text holds at most two of them), and the name is cut at REC_NAME_MAX
// characters and _REC_NAME_BYTES bytes of UTF-8 (never inside a character). `why` receives what
// was changed.
function _recSafeName(name, why) {
  let s = cleanName(name, why);
  if (s.indexOf('`') >= 0 && s.indexOf('"') >= 0 && s.indexOf("'") >= 0) { s = s.replace(/`/g, "'"); why.push('quote marks'); }
  if (s.length <= _REC_NAME_PLAIN) return s;
  const cut = cutName(s, REC_NAME_MAX, _REC_NAME_BYTES);
  if (cut !== s) { s = cut.trim(); why.push('length'); }
  return s;
}

// A file or folder name of the recording session with its ending `ext`: the session's name as
// _recSafeName leaves it, with blanks and the characters file systems or Ardour refuse in a name
// (/ \ : ; * ? " < > |) as "_", no leading dot, and at most _REC_NAME_BYTES bytes of UTF-8 with
// the ending, cut on a character boundary.
export function recFileName(title, ext) {
  const s = _recSafeName(title, []).replace(/[\s/\\:;*?"<>|]/g, '_').replace(/^\.+/, '_');
  return (cutName(s, Infinity, _REC_NAME_BYTES - new TextEncoder().encode(ext).length) || 'Untitled_Session') + ext;
}

// A track of a plan (see recordingPlan). Its `notes` are made when a writer first reads them, by
// `make` (the track template writes none), and kept.
class _RecTrack {
  constructor(mic, ch, name, color, delayMs) {
    this.mic = mic;
    this.ch = ch;
    this.name = name;
    this.color = color;
    this.delayMs = delayMs;
    this.group = null;
    this.pan = 0;
    this.delayOn = false;
    this.make = null;
    this.made = null;
  }

  get notes() {
    if (this.made === null) this.made = this.make();
    return this.made;
  }
}

// Whether the tracks of a group of this kind have their delays applied: a spot's are; the mains,
// outriggers and ambience are the main pickup, whose arrival differences are part of its image:
// they keep the figure, switched off. A track that hears its players after the reference already
// has no figure (its notes say how late).
function _recSpotKind(kind) {
  return kind === 'pair' || kind === 'section' || kind === 'spots';
}

// A track's line of what its microphone hears, in the passage the figures are for (`pass`, the
// seating's): "Hears in “Finale” at ff: oboe, D/R +4 dB; Tp −3 dB under Ob: …".
function _recHearingLine(r, pass) {
  return 'Hears' + passageWhenText(pass) + ': ' + r.target + (r.named ? ' (what \u201c' + r.name + '\u201d names is not within its reach)' : '') +
    (r.dr === null ? '' : ', D/R ' + dbText(r.dr)) + (r.sentence ? '; ' + r.sentence : '');
}

// A track's notes give the cells of its row that the column table lists for the track notes, in
// its order, each after its heading: a line of the microphone and how it is set up, then a line
// for each column named here. A heading's unit in brackets follows the value ("Height (ft)" and
// 14: "Height: 14 ft").
const _REC_NOTE_OWN_LINE = ['notes', 'delay'];

// The lines of a track's notes, each a list of its columns with their places in the channel table
// (`at`, by id), labels and units; `shown`, the optional columns turned on.
function _recNoteCols(table, at, shown) {
  const first = [], own = [];
  for (const c of channelColumns('track', shown)) {
    const col = table.columns[at[c.id]];
    const unit = /^(.*?)\s*\(([^)]*)\)$/.exec(col.head);
    const note = { i: at[c.id], id: c.id, col, label: (unit ? unit[1] : col.head) + ': ', unit: unit ? ' ' + unit[2] : '' };
    if (_REC_NOTE_OWN_LINE.indexOf(c.id) >= 0) own.push([note]);
    else first.push(note);
  }
  return [first].concat(own);
}

// A row's notes: a line for each group of cells with a value. `after` gives, by column id, what
// follows that cell's value.
function _recNotes(row, lines, after) {
  const out = [];
  for (const cols of lines) {
    let line = '';
    for (const c of cols) {
      const v = row[c.i];
      if (v === '' || v === null || v === undefined) continue;
      line += (line ? ' | ' : '') + c.label + _channelCellText(v, c.col) + (typeof v === 'number' ? c.unit : '') + (after[c.id] || '');
    }
    if (line) out.push(line);
  }
  return out;
}

/**
 * The recording session of the session record `session`, for `options`: the layout of
 * recordingOptions, and what the page shows the session with: `title`, the session's name (the
 * record's `name` unless given), `metric` (lengths in metres, else in feet: the record's units
 * unless given), `columns` (the input list's optional columns turned on, a Set of their ids) and
 * `seating` (the session's seating as hearingSeating reads it, when the caller keeps that reading:
 * what it has worked out of the seating's players is not worked out again).
 * The sample rate and bit depth are the record's recording format (formatOf). It gives:
 *   options   the layout as used, with the format's `sampleRate` and `bitDepth`
 *   title     the session's name, cleaned ("Untitled Session" when it has none); venue: its room;
 *             hall: its acoustics in words ('' without them)
 *   groups    [{ name, kind, color: [r, g, b], tracks }] in the session's order, none empty
 *   tracks    every track in the order chosen (grouped, or by channel):
 *             { mic, ch, name, color, notes: [line], delayMs, delayOn, pan, group }, `delayMs` the
 *             time alignment's delay (null for a reference or without one), `delayOn` whether the
 *             programs apply it, `pan` from -1 (left) to 1 (right); `notes` (with what the
 *             microphone hears) are worked out when a writer first reads them
 *   left      how many microphones have no channel (or none a program can patch) and are left out
 *   repeats   [{ ch, names }] for each channel more than one track records
 *   said      the sentences that tell what the export changed or left out
 */
export function recordingPlan(session, options) {
  const o = options || {};
  const format = formatOf(session);
  const opts = Object.assign(recordingOptions(o), { sampleRate: format.rate, bitDepth: format.bits });
  const metric = o.metric === undefined ? session.units === 'm' : !!o.metric;
  const list = session.mics || [];
  // The seating, read once for the delays and what each microphone hears (the caller's reading
  // when it keeps one).
  let seating = o.seating || null;
  const seatingOf = () => seating || (seating = hearingSeating(session));
  // The table the CSV export writes, with the time alignment's reference it was made with.
  const ref = delayRefPoint(session, undefined, seatingOf);
  const table = channelTable(list, channelContext(session, ref, { shown: o.columns, metric }));
  const colors = new Map();
  const colorOf = hex => {
    let c = colors.get(hex);
    if (!c) { c = _recColor(hex); colors.set(hex, c); }
    return c;
  };
  const at = {};
  table.columns.forEach((c, i) => { at[c.id] = i; });
  const noteCols = _recNoteCols(table, at, o.columns);
  const tracks = [];
  let left = 0, fractional = 0;
  const width = String(Math.max(1, highestChannel(list))).length;
  const changed = { 'line breaks': 0, characters: 0, 'direction controls': 0, 'quote marks': 0, length: 0 };
  const room = session.room || null;
  const hall = room && !roomProblem(room) ? room : null;
  // What each track's microphone hears, while the hall's acoustics are set (by microphone id):
  // worked out for every track at once when a writer first reads a track's notes.
  let heard = null;
  const heardOf = t => {
    if (!heard) heard = new Map(hall ? hearingTable(session, tracks.map(x => x.mic), seatingOf()).map(r => [r.id, r]) : []);
    return heard.get(t.mic.id);
  };
  // A track's notes, from its row of the table (see _RecTrack). Only a spot's delay is applied
  // (delayOn, below): the delay's note says it in samples at the session's rate too, and whether it
  // is applied; what the microphone hears, while the hall's acoustics are set, is a line of its own.
  const notesOf = (t, row) => {
    const delay = t.delayMs === null ? '' : ' (' + Math.round(t.delayMs * opts.sampleRate / 1000) + ' samples at ' +
      opts.sampleRate / 1000 + ' kHz)' + (_recSpotKind(t.group.kind) ? '' : ', not applied');
    const notes = _recNotes(row, noteCols, { delay });
    const hears = heardOf(t);
    if (hears && !hears.problem) notes.push(_recHearingLine(hears, seatingOf().passage));
    return notes;
  };
  for (let i = 0; i < table.rows.length; i++) {
    const m = table.mics[i], row = table.rows[i];
    const ch = channelOf(m);
    if (!(ch > 0)) { left++; continue; }
    if (!Number.isInteger(ch)) { left++; fractional++; continue; }
    const given = row[at.name] === '' ? 'Ch ' + ch : String(row[at.name]);
    const why = [];
    let name = _recSafeName(given, why);
    for (const w of why) changed[w]++;
    if (opts.numbered) name = String(ch).padStart(width, '0') + ' ' + name;
    const ms = typeof row[at.delay] === 'number' ? row[at.delay] : null;
    const t = new _RecTrack(m, ch, name, colorOf(m.color), ms);
    t.make = () => notesOf(t, row);
    tracks.push(t);
  }
  // The words that name sections: the seating's, when it has been read.
  const { groups, pairs } = _recordingGroups(session, tracks, ref, seating ? _seatingWords(seating) : null);
  const pans = _recPans(groups, pairs, opts.panSpots, (session.stage || DEFAULT_STAGE).w);
  const grouped = [];
  for (const g of groups) {
    const spot = _recSpotKind(g.kind);
    for (const t of g.tracks) {
      t.group = g;
      t.pan = pans.get(t);
      t.delayOn = spot && t.delayMs !== null;
      grouped.push(t);
    }
  }
  // The channel order is the order the tracks were read in.
  const ordered = opts.order === 'channel' ? tracks : grouped;
  const renamed = _recUniqueNames(ordered);

  const byCh = new Map();
  for (const t of ordered) {
    if (!byCh.has(t.ch)) byCh.set(t.ch, []);
    byCh.get(t.ch).push(t.name);
  }
  const repeats = [];
  for (const [ch, names] of byCh) if (names.length > 1) repeats.push({ ch, names });
  repeats.sort((a, b) => a.ch - b.ch);

  const said = [];
  if (left) {
    said.push(plural(left, 'mic') + ' without a channel left out' +
      (fractional ? ' (' + fractional + ' with a channel that is no whole number)' : '') + '.');
  }
  for (const r of repeats.slice(0, 3)) said.push('Channel ' + r.ch + ' feeds ' + r.names.length + ' tracks: ' + r.names.join(', ') + '.');
  if (repeats.length > 3) said.push('…and ' + plural(repeats.length - 3, 'more repeated channel') + '.');
  const made = [];
  if (changed['line breaks']) made.push(plural(changed['line breaks'], 'name') + ' with line breaks joined');
  if (changed.characters) made.push(plural(changed.characters, 'name') + ' without characters no file can hold');
  if (changed['direction controls']) made.push(plural(changed['direction controls'], 'name') + ' without the controls that would show it in another order');
  if (changed['quote marks']) made.push(plural(changed['quote marks'], 'name') + ' holding all three quote marks given \' for `');
  if (changed.length) made.push(plural(changed.length, 'name') + ' cut to ' + REC_NAME_MAX + ' characters or ' + _REC_NAME_BYTES + ' bytes');
  if (renamed) made.push(plural(renamed, 'repeated name') + ' numbered');
  if (made.length) said.push(made.join('; ') + '.');
  const given = o.title === undefined ? session.name : o.title;
  const title = _recSafeName(given === undefined || given === null ? '' : String(given), []) || 'Untitled Session';
  const hallText = hall ? volumeText(hall.volume, metric) + ', ' + hall.rt60 + ' s, critical distance ' +
    lengthText(roomCriticalDistance(hall) / FT_M, { metric, bareFeet: true, of: 'height' }) : '';
  return { options: opts, title, venue: session.venue, hall: hallText, groups, tracks: ordered, left, repeats, said };
}

// The names Ardour keeps for its own buses and ports.
const _REC_RESERVED_NAMES = Object.freeze(['Master', 'Monitor', 'Click', 'Control', 'Auditioner', 'LTC']);

// Names that repeat get " (2)", " (3)" … in track order, so that every track's name is its own:
// Ardour names each track's ports after it, with ":" as "-", so names the same but for those
// count as repeats too, as do the names Ardour keeps for itself. A repeated name takes the next
// number free for it, which is remembered, so that the numbering is one pass however many tracks
// share a name. Gives how many were renamed.
function _recUniqueNames(tracks) {
  const key = name => (name.indexOf(':') < 0 ? name : name.replace(/:/g, '-'));
  const taken = new Set(_REC_RESERVED_NAMES);
  for (const t of tracks) taken.add(key(t.name));
  // Every name its own, and none of Ardour's.
  if (taken.size === _REC_RESERVED_NAMES.length + tracks.length) return 0;
  const seen = new Set(_REC_RESERVED_NAMES);
  const next = new Map();
  let renamed = 0;
  for (const t of tracks) {
    const k0 = key(t.name);
    if (!seen.has(k0)) { seen.add(k0); continue; }
    let k = next.get(k0) || 2, name;
    do { name = t.name + ' (' + k++ + ')'; } while (taken.has(key(name)));
    next.set(k0, k);
    taken.add(key(name));
    seen.add(key(name));
    t.name = name;
    renamed++;
  }
  return renamed;
}

// How far behind the main microphones (into the hall, in feet) a pair stands to be an ambient pair.
const _REC_HALL_BEHIND = 6;

// What a track's name says it does (micRole), with the time alignment's reference as "main", and
// "ambience" for a pair that faces the hall (aimed more than 90° from upstage) or stands more than
// _REC_HALL_BEHIND feet behind the mains (`mainsZ`, their depth; null without a reference).
function _recRole(m, refIds, mainsZ) {
  if (refIds.has(m.id)) return 'main';
  const role = micRole(m);
  if (role !== 'pair') return role;
  const inHall = Math.abs(num(m.aim, 0)) > 90 || (mainsZ !== null && num(m.z, 0) < mainsZ - _REC_HALL_BEHIND);
  return inHall ? 'ambience' : role;
}

/**
 * The tracks grouped as a session is laid out: the main microphones first (the time alignment's
 * reference, `ref`, and the names with main or pair words), each declared stereo pair that is not
 * among them nor outriggers or ambience, the outriggers, the ambience, room and surround
 * microphones, then the spots by the section they play to (the seating's sections, in its order)
 * and last the spots no section is near. Each group has its `kind` ("mains", "outriggers",
 * "ambience": the microphones that arrive with or after the mains; "pair", "section", "spots":
 * those closer to their players). Tracks keep the channel order within a group; empty groups are
 * left out. `sectionWords`: the words that name sections (_recSectionWords of the session's
 * players), when the caller has them already.
 */
function _recordingGroups(session, tracks, ref, sectionWords) {
  const refIds = ref ? ref.idSet : new Set();
  const byId = new Map(tracks.map(t => [t.mic.id, t]));
  const role = new Map(tracks.map(t => [t, _recRole(t.mic, refIds, ref ? ref.z : null)]));
  const placed = new Set();
  const groups = [];
  const add = (name, kind, list, color) => {
    const free = list.filter(t => !placed.has(t));
    if (!free.length) return;
    for (const t of free) placed.add(t);
    groups.push({ name, kind, color: color || free[0].color, tracks: free });
  };
  const mains = tracks.filter(t => role.get(t) === 'main' || role.get(t) === 'pair');
  // A declared pair with a main microphone in it joins the mains.
  const pairs = (session.pairs || []).map(two => two.map(id => byId.get(id)).filter(Boolean)).filter(p => p.length === 2);
  for (const p of pairs) if (mains.indexOf(p[0]) >= 0 || mains.indexOf(p[1]) >= 0) for (const t of p) if (mains.indexOf(t) < 0) mains.push(t);
  add('Mains', 'mains', _recChannelOrder(tracks, mains));
  const far = t => role.get(t) === 'outrigger' || role.get(t) === 'ambience';
  for (const p of pairs) {
    if (far(p[0]) && far(p[1])) continue;
    const names = p.map(t => t.mic.name ? _recSafeName(String(t.mic.name), []) : 'Ch ' + t.ch);
    add(names[0] + ' / ' + names[1], 'pair', _recChannelOrder(tracks, p));
  }
  add('Outriggers', 'outriggers', tracks.filter(t => role.get(t) === 'outrigger'));
  add('Ambience', 'ambience', tracks.filter(t => role.get(t) === 'ambience'));
  const players = session.instruments || [], sections = sectionTableOf(session);
  const chairs = _recChairs(players), words = sectionWords || _recSectionWords(players, sections);
  const bySection = new Map();
  const spots = [];
  for (const t of tracks) {
    if (placed.has(t)) continue;
    const key = _recSectionNamed(t.mic, words) || _recSectionOf(t.mic, chairs);
    if (key === null || !Object.prototype.hasOwnProperty.call(sections, key)) { spots.push(t); continue; }
    if (!bySection.has(key)) bySection.set(key, []);
    bySection.get(key).push(t);
  }
  for (const key of Object.keys(sections)) {
    const section = sectionIn(sections, key);
    if (bySection.has(key)) add(_recSafeName(String(section.label || key), []) || key, 'section', bySection.get(key), _recColor(section.color));
  }
  add('Spots', 'spots', spots);
  return { groups, pairs };
}

// The side a name's words put a microphone on: -1 left ("L", "Left"), 1 right, 0 centre ("C",
// "Centre", "Center", "Mid"), null for none. The last side word counts ("L Surr R" is right).
function _recSideOf(name) {
  let side = null;
  for (const w of _recWords(name)) {
    if (w === 'l' || w === 'left') side = -1;
    else if (w === 'r' || w === 'right') side = 1;
    else if (w === 'c' || w === 'centre' || w === 'center' || w === 'mid') side = 0;
  }
  return side;
}

// Where each track is panned, from -1 (the left loudspeaker, the audience's left) to 1: the two of
// a declared pair hard left and right, as the pair declares them (a pair facing the hall has its
// left microphone at the audience's right); the
// mains, outriggers and ambience by their names' side words (centre without one); a spot by where
// it stands across the stage (its x over half the stage's width `stageW`, within ±1) when
// `bySpot`, else in the centre.
function _recPans(groups, pairs, bySpot, stageW) {
  const half = stageW / 2;
  const pan = new Map();
  for (const p of pairs) {
    pan.set(p[0], -1);
    pan.set(p[1], 1);
  }
  for (const g of groups) {
    const far = g.kind === 'mains' || g.kind === 'outriggers' || g.kind === 'ambience';
    for (const t of g.tracks) {
      if (pan.has(t)) continue;
      if (far) pan.set(t, _recSideOf(t.mic.name) || 0);
      else pan.set(t, bySpot ? Math.round(Math.max(-1, Math.min(1, num(t.mic.x, 0) / half)) * 1000) / 1000 : 0);
    }
  }
  return pan;
}

// The tracks of `some` in the order they have in `all` (the channel order).
function _recChannelOrder(all, some) {
  const set = new Set(some);
  return all.filter(t => set.has(t));
}
