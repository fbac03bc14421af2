// The players a spot microphone covers, from where it stands and points: those its pickup faces
// within its reach, on its own side of the offstage divide. A name only narrows among them
// (hearing.js), so a spot is never timed or judged to players it does not stand over.
//
//   a player's pickup level  L = g(φ)² / r²   (g the pattern's gain on the 3D path, at least
//                                              NULL_FLOOR; r at least 0.1 m)
//   covered                  L ≥ L_best · 10^(−COVER_DB/10), L_best the player it hears best
//
// The side: a microphone on the stage, or beyond its outline but nearer a player on the stage
// than any offstage one, is on the stage; one beyond the outline nearest an offstage player stands
// among them. Neither reads a word of its name.

import { capsuleOf } from './paths.js';
import { sectionIn } from './sections.js';
import { num, plural } from './values.js';

// How far under the player a spot hears best another may be heard and still be its own, dB: a
// tenfold distance on axis. Farther or deeper in its null, a player is a neighbour.
export const COVER_DB = 20;
// The floor of a first-order pattern's gain and the nearest a source is taken to be (0.1 m, feet): as the levels (hearing.js).
const FLOOR = 0.1, NEAR_FT = 0.1 / 0.3048;

/** Whether (x, z), feet, lies beyond the outline of `stage` ({ w, d }). */
export function beyondStage(stage, x, z) {
  return x < -stage.w / 2 || x > stage.w / 2 || z < 0 || z > stage.d;
}

/**
 * Whether microphone `m` stands among the offstage players of seating `s` (hearingSeating): beyond
 * the stage's outline, and the player nearest it in plan is offstage.
 */
export function standsOffstage(m, s) {
  const x = num(m && m.x, 0), z = num(m && m.z, 0);
  if (!beyondStage(s.stage, x, z)) return false;
  let best = Infinity, off = false;
  for (let i = 0; i < s.n; i++) {
    const dx = s.x[i] - x, dz = s.z[i] - z, d = dx * dx + dz * dz;
    if (d < best) { best = d; off = s.off[i] === 1; }
  }
  return off;
}

/**
 * How well the pickup of microphone `m` (pattern entry `p`, { a }: gain a + (1 − a)·cos φ) hears
 * each player of seating `s` on its side `offSide`: g(φ)²/r² in 1/ft², 0 for the players across
 * the divide. A Float64Array by player.
 */
export function pickupLevels(m, p, s, offSide) {
  const cap = capsuleOf(m), a = p ? p.a : 1, b = 1 - a, out = new Float64Array(s.n), want = offSide ? 1 : 0;
  for (let i = 0; i < s.n; i++) {
    if (s.off[i] !== want) continue;
    const dx = s.x[i] - cap.x, dy = s.y[i] - cap.y, dz = s.z[i] - cap.z;
    const r = Math.max(Math.sqrt(dx * dx + dy * dy + dz * dz), NEAR_FT);
    const g = Math.max(Math.abs(a + b * (dx * cap.ax[0] + dy * cap.ax[1] + dz * cap.ax[2]) / r), FLOOR);
    out[i] = g * g / (r * r);
  }
  return out;
}

/** The players `levels` (pickupLevels) covers, marked in a new mask; null when it hears none. */
export function coveredBy(levels) {
  let best = 0;
  for (let i = 0; i < levels.length; i++) if (levels[i] > best) best = levels[i];
  if (!(best > 0)) return null;
  const floor = best * Math.pow(10, -COVER_DB / 10), mask = new Uint8Array(levels.length);
  for (let i = 0; i < levels.length; i++) if (levels[i] >= floor) mask[i] = 1;
  return mask;
}

/** Whether the user picked the players of microphone `m` (its `players`). */
export function hasPick(m) {
  return !!m && Array.isArray(m.players) && m.players.length > 0;
}

/**
 * The players the user picked for microphone `m` (its `players`, chair ids) among those of seating
 * `s`, or null when it has no pick: { mask (by player; the picked that remain), count, gone (ids
 * no chair holds now), away (of those that remain, how many `covered` does not mark: moved out of
 * its reach or across the divide) }. A pick replaces the players found from where it stands; what
 * remains of it is used as it is, never topped up from them.
 */
export function pickedPlayers(m, s, covered) {
  if (!hasPick(m)) return null;
  const want = new Set(m.players), mask = new Uint8Array(s.n);
  let count = 0, away = 0;
  for (let i = 0; i < s.n; i++) {
    const id = s.players[i] && s.players[i].id;
    if (!want.has(id)) continue;
    mask[i] = 1;
    count++;
    want.delete(id);
    if (!covered || !covered[i]) away++;
  }
  return { mask, count, gone: want.size, away };
}

/** What has become of a pick (pickedPlayers), as the card and the form say it; '' while it holds. */
export function pickStaleText(pick) {
  if (!pick || (!pick.gone && !pick.away)) return '';
  const parts = [];
  if (pick.gone) parts.push(pick.gone + ' of the picked players ' + (pick.gone === 1 ? 'is' : 'are') + ' gone');
  if (pick.away) parts.push(pick.away + ' now ' + (pick.away === 1 ? 'stands' : 'stand') + ' out of its reach');
  return parts.join('; ');
}

/**
 * Whom the players `mask` marks of seating `s` are, as the card and the form say it: "For 20 of 80
 * Chorus (S, A)", "For Timp (offstage)", "For all 6 Vln I", "For 12 players (Vln, Vla)". The
 * count is of their section on their sides of the divide; the brackets name their labels, else
 * their parts, when four or fewer.
 */
export function playersForText(s, mask, offstage) {
  const sections = new Set(), labels = [], abbrs = [];
  const sides = new Set();
  let count = 0;
  for (let i = 0; i < s.n; i++) {
    if (!mask[i]) continue;
    count++;
    sides.add(s.off[i]);
    const part = s.parts.get(s.part[i]);
    sections.add(part.section);
    if (!labels.includes(s.labels[i])) labels.push(s.labels[i]);
    const abbr = part.abbr.replace(/^Off /, '');
    if (!abbrs.includes(abbr)) abbrs.push(abbr);
  }
  if (!count) return 'For no players';
  const names = labels.length <= 4 && labels.every(Boolean) ? labels : abbrs.length <= 4 ? abbrs : [];
  const off = offstage ? ' (offstage)' : '';
  const within = names.length ? ' (' + names.join(', ') + ')' : '';
  if (sections.size > 1) return 'For ' + plural(count, 'player') + within + off;
  const section = [...sections][0];
  let total = 0;
  for (let i = 0; i < s.n; i++) if (sides.has(s.off[i]) && s.parts.get(s.part[i]).section === section) total++;
  const label = sectionIn(s.table, section).label || section;
  if (count === 1 && names.length === 1) return 'For ' + names[0] + (total > 1 ? ' (1 of ' + total + ' ' + label + ')' : '') + off;
  if (count === total) return 'For all ' + count + ' ' + (names.length === 1 ? names[0] : label + within) + off;
  return 'For ' + count + ' of ' + total + ' ' + label + within + off;
}
