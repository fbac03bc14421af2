// Time alignment: the delay to add to each channel so that the sound of its own players lines up
// with the main array (the centre of the reference microphones), in ms and in samples.
//
// A microphone's players are those the hearing model says it is there for: a spot's target (the
// players it covers from where it stands and points, its name narrowing among them, spots
// narrowed alike sharing them: _spotTarget), the whole orchestra on the stage for the mains,
// outriggers, ambience and pairs that play to no section. For
// each player, its path to the reference less its path to the capsule, in 3D from where its sound
// comes from (sourceOf), is how much sooner the capsule hears it than the reference does (an
// offstage player's path to the stage goes through the door, and so does the path of a player
// on the stage to a microphone among the offstage players: _heardPathFt); the
// delay is the mean of these over the players, each counted once, over the speed of sound. The
// mean is the one figure that leaves the smallest squared misalignment over the players; it is not
// weighed by loudness, so that the dynamic and the balance never move a delay. It is at most the
// capsule's own distance to the reference over c (the triangle's rule), and equals it for a player
// on the line from the reference through the capsule. Below 0 the microphone already hears its
// players after the reference: it gets no delay, and the lists say how late it is. A microphone
// with no players (no seating, or a spot that names nothing and stands near no chair) takes the
// capsule's distance to the reference instead.
//
// Whatever shows many delays finds the reference once (delayRefPoint) and passes it to
// micDelayOf for each microphone: the seating is read once for a reference.

import { hearingSeating, _heardLeadSum, _heardPathFt, _micOffstage, _orchestraReading, _seatingPlayers, _spotTarget, hearsOrchestra } from './hearing.js';
import { channelOf, formatOf } from './records.js';
import { _ROLE_RES, _roleWords } from './section-words.js';
import { num } from './values.js';

const _DELAY_MAIN_WORDS = _ROLE_RES.main;
const _DELAY_PAIR_WORDS = _ROLE_RES.pair;
const _DELAY_EXCLUDE_WORDS = _roleWords(['outrigger', 'ambience', 'spot']);

// The time-alignment settings of a session record without any: no chosen reference, 20 °C.
const _DELAY_UNSET = Object.freeze({ ref: Object.freeze([]), tempC: 20 });

/** The time-alignment settings of a session record ({ ref, tempC }; the defaults when it has none). */
export function delaySettings(session) {
  return (session && session.delay) || _DELAY_UNSET;
}

/** What a session record's delays are worked out at: its air temperature and its recording format's sample rate ({ tempC, rate }). */
export function delayTiming(session) {
  return { tempC: delaySettings(session).tempC, rate: formatOf(session).rate };
}

/** The speed of sound in feet per millisecond at `tempC` °C. */
export function soundFtPerMs(tempC) {
  return 3.280839895 * (331.3 + 0.606 * num(tempC, 20)) / 1000;
}

/** The automatic reference of microphones `list`, as ids: the named main microphones, else the named pairs, else the two lowest channels. */
export function delayAutoRefIds(list) {
  const byWords = function (re) {
    const out = [];
    for (let i = 0; i < list.length; i++) {
      const n = String(list[i].name == null ? '' : list[i].name);
      if (re.test(n) && !_DELAY_EXCLUDE_WORDS.test(n)) out.push(list[i].id);
    }
    return out;
  };
  let ids = byWords(_DELAY_MAIN_WORDS);
  if (ids.length) return ids;
  ids = byWords(_DELAY_PAIR_WORDS);
  if (ids.length) return ids;
  // Two lowest channels above 0; equal channels keep the list's order.
  let a = null, b = null;
  for (let i = 0; i < list.length; i++) {
    const c = channelOf(list[i]);
    if (!(c > 0)) continue;
    if (a === null || c < a.c) { b = a; a = { c: c, id: list[i].id }; }
    else if (b === null || c < b.c) b = { c: c, id: list[i].id };
  }
  ids = [];
  if (a) ids.push(a.id);
  if (b) ids.push(b.id);
  return ids;
}

// The reference's ids: those chosen in the settings that are on the plot, else the automatic ones
// (`autoIds` when the caller has found them already).
function _delayRefIds(session, autoIds) {
  const list = session.mics || [];
  const ref = delaySettings(session).ref;
  if (Array.isArray(ref) && ref.length) {
    const present = new Set();
    for (let i = 0; i < list.length; i++) present.add(list[i].id);
    const kept = ref.filter(function (id) { return present.has(id); });
    if (kept.length) return kept;
  }
  return autoIds || delayAutoRefIds(list);
}

/**
 * The time alignment's reference of a session record: the centre of its reference microphones
 * (see _delayRefIds), { x, y, z, ids, names, idSet } in feet, or null when there is none.
 * `autoIds`: the automatic reference, when the caller has found it already. `seatingOf`: gives the
 * session's seating as hearingSeating reads it (the page keeps the live one; made from the record
 * when absent), asked for once, by the first delay that needs it.
 */
export function delayRefPoint(session, autoIds, seatingOf) {
  const list = session.mics || [];
  const ids = _delayRefIds(session, autoIds);
  if (!ids.length) return null;
  const want = new Set(ids);
  let sx = 0, sy = 0, sz = 0, n = 0;
  const names = [], used = [];
  for (let i = 0; i < list.length; i++) {
    const m = list[i];
    if (!want.has(m.id)) continue;
    sx += num(m.x, 0); sy += num(m.height, 0); sz += num(m.z, 0); n++;
    used.push(m.id);
    names.push(m.name ? m.name : 'CH ' + m.ch);
  }
  if (!n) return null;
  // `sources`: the seating as the delays read it (_delaySources), once a delay needs it.
  return { x: sx / n, y: sy / n, z: sz / n, ids: used, names: names, idSet: new Set(used), sources: null, mics: Object.freeze(list.slice()),
    seatingOf: seatingOf || (() => hearingSeating(session)) };
}

// Each player's path to a reference (feet, `toRef`), kept for the last seating and reference
// position asked for: the page's references share the live seating, and each render makes one.
let _delaySeat = { s: null, refAt: '', toRef: null };

// The seating (`s`) with each player's path to the reference `ref` in feet (`toRef`), read once
// for a reference (a render finds it once for all its rows).
function _delaySources(ref) {
  if (ref.sources) return ref.sources;
  const s = ref.seatingOf();
  const at = ref.x + ',' + ref.y + ',' + ref.z;
  if (_delaySeat.s !== s || _delaySeat.refAt !== at) {
    // The reference stands on the stage: an offstage player reaches it through the door.
    const toRef = new Float64Array(s.n);
    for (let i = 0; i < s.n; i++) toRef[i] = _heardPathFt(s, i, ref.x, ref.y, ref.z, false);
    _delaySeat = { s, refAt: at, toRef };
  }
  ref.sources = { s, toRef: _delaySeat.toRef };
  return ref.sources;
}

// How much sooner microphone `mic` hears its players than the reference does, in feet of path
// (the mean over its players; see the head of this file), with their title ("orchestra",
// "oboe" …), how the cards name them ("Orchestra", "Violone") and how many they are:
// { lead, of, label, players }, or null when it has no players. The orchestra is the players on
// the stage: offstage players are timed only by the microphones that are theirs, and by the mains
// in a passage where only they play (through the door).
function _delayLead(mic, ref) {
  const { s, toRef } = _delaySources(ref);
  if (!s.n) return null;
  let mask = null, of, label, offSide = false;
  if (hearsOrchestra(mic, s)) ({ title: of, label } = _orchestraReading(s));
  else {
    const t = _spotTarget(mic, s, ref.mics);
    if (t.problem) return null;
    mask = t.mask;
    of = t.title;
    label = t.label;
    offSide = _micOffstage(mic, s, t.offstage);
  }
  const x = num(mic.x, 0), y = num(mic.height, 0), z = num(mic.z, 0);
  const places = _seatingPlayers(s, mask), n = places.length;
  if (!n) return null;
  let unread = 0;
  if (s.unread) for (const i of places) if (s.parts.get(s.part[i]).unread) unread++;
  return { lead: _heardLeadSum(s, places, x, y, z, offSide, toRef) / n, of, label, players: n, unread };
}

/**
 * DelayResult of one microphone against the reference `ref` (delayRefPoint) at the settings
 * `settings` ({ tempC, rate }, a session's delayTiming), or null for a reference microphone or
 * without a reference: { ft, ms, samples, after, of, label, players } with `ft` the capsule's
 * distance to the reference (feet), `ms` and `samples` the delay to add (never below 0), `after`
 * how many ms after the reference it already hears its players when it needs none (else 0), `of`
 * the title of its players ('' when the capsule's distance stood in for them), `label` how the
 * cards name them, `players` how many they are (0 without) and `unread` how many of them were read
 * as no instrument (their section's figure).
 */
export function micDelayOf(mic, ref, settings) {
  if (!ref || !mic || ref.idSet.has(mic.id)) return null;
  const dx = num(mic.x, 0) - ref.x, dy = num(mic.height, 0) - ref.y, dz = num(mic.z, 0) - ref.z;
  const ft = Math.sqrt(dx * dx + dy * dy + dz * dz);
  const lead = _delayLead(mic, ref);
  const signed = (lead ? lead.lead : ft) / soundFtPerMs(settings.tempC);
  // Later than the reference by less than the lists show (0.005 ms) is in line with it.
  const late = signed <= -0.005;
  const ms = late ? 0 : Math.max(0, signed);
  return { ft: ft, ms: ms, samples: Math.round(ms * settings.rate / 1000), after: late ? -signed : 0, of: lead ? lead.of : '',
    label: lead ? lead.label : '', players: lead ? lead.players : 0, unread: lead ? lead.unread : 0 };
}
