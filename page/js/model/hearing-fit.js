// The hearing model's fit actions, pure functions over the records: a spot's aim that puts its
// null on its loudest neighbour, and the distance of a main pair that gives a chosen direct to
// reverberant ratio in the hall. Each gives the records as they would be, or { problem }.

// How far below on-axis a spot's target may fall when its null is aimed away: 3 dB; and how far
// below on-axis the neighbour must fall to count as in the null: 20 dB.
import { dbText, hearingSeating, _heardCentre, _micOffstage, _micPatternEntry, _micTitle, spillOfMic, loudestNeighbour, nullAngle, pairAsOne, playersDr } from './hearing.js';
import { pairTarget } from './pair-target.js';
import { capsulePath } from './paths.js';
import { micAim, patternGain } from './patterns.js';
import { _FIT_CLOSE, _fitAlongRange, _fitRound, _nearestFit } from './stereo-fit.js';
import { num } from './values.js';

const NULL_FIT_TARGET_DB = -3;
const NULL_FIT_DEPTH_DB = -20;
// How near the pair's fit to the hall comes to the direct to reverberant asked for, dB.
const HALL_FIT_CLOSE_DB = 0.05;
// How near (in plan, feet) the fit to the hall lets a pair's microphone come to a player: 3 ft,
// about 1 m, so that it never hangs the mains over the orchestra.
const HALL_FIT_CLEAR_FT = 3;

/**
 * The aim (degrees, its tilt kept) that puts microphone `micId`'s null on its loudest neighbour
 * (20 dB or more under on-axis) while its target stays within 3 dB of on-axis: { aim, was, neighbour (the part's
 * entry), before and after (the neighbour's dB against the target) } or { problem }.
 */
export function fitNullToNeighbour(session, micId, seating = hearingSeating(session)) {
  const s = seating;
  const m = session.mics.find(x => x.id === micId);
  const spill = spillOfMic(m, s, false, session.mics);
  if (spill.problem) return { problem: spill.problem };
  if (spill.target.orchestra) return { problem: _micTitle(m) + ' hears the whole orchestra: it has no neighbour to turn away from.' };
  const n = loudestNeighbour(spill);
  if (!n) return { problem: _micTitle(m) + ' hears no other part: there is nothing to turn away from.' };
  const p = _micPatternEntry(m);
  const nul = nullAngle(p);
  if (nul === null) return { problem: 'An ' + p.text + ' has no null: choose a cardioid, supercardioid, hypercardioid or figure-8 to turn one toward the ' + n.many + '.' };
  // Where the target and the neighbour are heard from: through the door, for players across the offstage loss.
  const side = _micOffstage(m, s, spill.target.offstage), mask = spill.target.mask;
  const t = _heardCentre(s, i => mask[i] === 1, num(m.x, 0), num(m.z, 0), side);
  const c = _heardCentre(s, i => s.part[i] === n.part, num(m.x, 0), num(m.z, 0), side);
  const floor = Math.pow(10, NULL_FIT_TARGET_DB / 20);
  let best = null;
  for (let k = -360; k <= 360; k++) {
    const aim = k / 2;
    const trial = Object.assign({}, m, { aim });
    const gt = patternGain(p, capsulePath(trial, t.x, t.z, t.y).off);
    if (gt < floor) continue;
    const gn = Math.abs(patternGain(p, capsulePath(trial, c.x, c.z, c.y).off));
    if (!best || gn < best.gn - 1e-9 || (Math.abs(gn - best.gn) <= 1e-9 && gt > best.gt)) best = { aim, gn, gt };
  }
  if (!best || best.gn > Math.pow(10, NULL_FIT_DEPTH_DB / 20)) {
    const a = capsulePath(m, t.x, t.z, t.y).dir, b = capsulePath(m, c.x, c.z, c.y).dir;
    const apart = Math.acos(Math.max(-1, Math.min(1, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]))) * 180 / Math.PI;
    return { problem: 'No aim keeps the ' + spill.target.title + ' within 3 dB of on-axis with the null on the ' + n.many +
      ': ' + _micTitle(m) + ' sees them ' + Math.round(apart) + '° apart and its null is ' + Math.round(nul) + '° from its axis. Move it instead.' };
  }
  const was = micAim(m);
  const after = spillOfMic(Object.assign({}, m, { aim: best.aim }), s);
  const entry = after.list.find(e => e.part === n.part);
  return { aim: best.aim, was, neighbour: n, before: n.db, after: entry ? entry.db : n.db, target: spill.target.title };
}

/**
 * Moves a pair along its axis (spacing and aims kept), with the microphones rigged with it
 * (`more`: a Decca tree's centre, see pairArray) moved alike, to where its players (pairTarget:
 * the orchestra, or the chorus of a chorus pair) are heard `drDb` above the hall (direct to
 * reverberant, dB, at their centre) in `room`, within `limits` (see fitPairDistance). Where it
 * ends no microphone of the array stands within HALL_FIT_CLEAR_FT (in plan) of a player, and it
 * never passes over players but those it starts among. Gives { mics (the pair, then `more`),
 * move (feet, positive toward where it points), db, target } or { problem } (and `among`, the
 * labels of the players within HALL_FIT_CLEAR_FT of where the figure lies, when it lies only
 * among them). `db` is what the
 * records as given (their places rounded to 0.001 ft) read, within HALL_FIT_CLOSE_DB of `drDb`.
 */
export function fitPairToHall(micA, micB, room, drDb, limits, seating, more = []) {
  const s = seating;
  const target = pairTarget(micA, micB, s), c = target.centre;
  if (!c) return { problem: 'No players are seated: there is no orchestra to fit the pair to.' };
  const drOf = list => playersDr(pairAsOne(list[0], list[1]), room, s, target.mask);
  const first = drOf([micA, micB]);
  if (first.problem) return { problem: first.problem };
  const array = [micA, micB, ...more];
  const axis = pairAsOne(micA, micB).aim * Math.PI / 180, ux = Math.sin(axis), uz = Math.cos(axis);
  const stage = _fitAlongRange(array, ux, uz, limits);
  const moved = (m, t, round = v => v) => Object.assign({}, m, { x: round(num(m.x, 0) + t * ux), z: round(num(m.z, 0) + t * uz) });
  const dr = t => drOf([moved(micA, t), moved(micB, t)]).db;
  // The search takes a value within _FIT_CLOSE of zero for a fit: dB are scaled so that this
  // means within HALL_FIT_CLOSE_DB.
  const scale = _FIT_CLOSE / HALL_FIT_CLOSE_DB;
  const f = t => (dr(t) - drDb) * scale;
  // The nearest fit in the stretches clear of the players; the sampled extremes over all of them.
  let at = null, least = null, most = null;
  for (const [lo, hi] of _clearStretches(array, ux, uz, stage, s)) {
    if (at !== null && _distanceFromZero([lo, hi]) >= Math.abs(at)) break;
    const found = _nearestFit(f, 0, lo, hi, 0.5);
    if (found.at !== null && (at === null || Math.abs(found.at) < Math.abs(at))) at = found.at;
    if (!least || found.least.v < least.v) least = found.least;
    if (!most || found.most.v > most.v) most = found.most;
  }
  const who = target.orchestra ? 'the orchestra' : 'its players (the ' + target.title + ')';
  if (at === null) {
    const among = _nearestFit(f, 0, stage[0], stage[1], 0.5).at;
    const heard = least ? ' it hears ' + who + ' ' + dbText(drDb + least.v / scale) + ' to ' + dbText(drDb + most.v / scale) + ' over the hall.'
      : ' it would stand among them.';
    const close = among === null ? [] : _playersNear(array.map(m => moved(m, among)), s);
    return { problem: (among !== null ? 'Only among the players would the pair hear ' + who + ' ' + dbText(drDb) + ' over the hall' +
      (close.length ? ' (within ' + HALL_FIT_CLEAR_FT + ' ft of ' + _namesText(close) + ')' : '') + ': clear of them'
      : 'No place along the pair’s axis where a microphone may stand gives ' + dbText(drDb) + ' over the hall: from there') + heard, among: close };
  }
  const out = array.map(m => moved(m, at, v => _fitRound(v, 3)));
  return { mics: out, move: at, db: drOf(out).db, target };
}

// The labels of the players of seating `s` within HALL_FIT_CLEAR_FT (in plan) of a microphone of
// `list`, each once, in the seating's order: the players that keep a fit from standing there.
function _playersNear(list, s) {
  const r2 = HALL_FIT_CLEAR_FT * HALL_FIT_CLEAR_FT, out = [];
  for (let i = 0; i < s.n; i++) {
    const hit = list.some(m => { const dx = num(m.x, 0) - s.x[i], dz = num(m.z, 0) - s.z[i]; return dx * dx + dz * dz < r2; });
    const label = s.labels[i] || 'a player';
    if (hit && !out.includes(label)) out.push(label);
  }
  return out;
}

// "Soprano", "Soprano and Alto", "Soprano, Alto, Vln I and 3 more".
function _namesText(names) {
  const shown = names.length > 4 ? names.slice(0, 3).concat([(names.length - 3) + ' more']) : names;
  return shown.length > 1 ? shown.slice(0, -1).join(', ') + ' and ' + shown[shown.length - 1] : shown[0];
}

// How far (feet) a fit keeps from the edge of a stretch clear of the players, so that the places
// it writes, rounded to 0.001 ft, stay clear.
const _CLEAR_MARGIN_FT = 0.01;

// The stretches of `range` (feet along (ux, uz) from where the microphones stand) in which no
// microphone of `list` comes within HALL_FIT_CLEAR_FT (in plan) of a player of seating `s` (see
// hearingSeating), as [[lo, hi], …]: the one around 0; or, where a microphone starts that near
// a player, the nearest clear stretch on either side of the players it starts among. Beyond other
// players the microphones would hang over them on the way: those stretches are left out.
function _clearStretches(list, ux, uz, range, s) {
  const r2 = HALL_FIT_CLEAR_FT * HALL_FIT_CLEAR_FT;
  const cuts = [];
  for (const m of list) {
    const x0 = num(m.x, 0), z0 = num(m.z, 0);
    for (let i = 0; i < s.n; i++) {
      // |p0 + t·u − q|² < r²: t between the roots of t² + 2bt + c (u is a unit vector in plan).
      const dx = x0 - s.x[i], dz = z0 - s.z[i];
      const b = dx * ux + dz * uz, c = dx * dx + dz * dz - r2;
      const disc = b * b - c;
      if (disc <= 0) continue;
      cuts.push([-b - Math.sqrt(disc), -b + Math.sqrt(disc)]);
    }
  }
  // The cuts joined where they overlap; the one holding 0, where the microphones start.
  cuts.sort((p, q) => p[0] - q[0]);
  const blocks = [];
  for (const cut of cuts) {
    const last = blocks[blocks.length - 1];
    if (last && cut[0] <= last[1]) last[1] = Math.max(last[1], cut[1]);
    else blocks.push(cut.slice());
  }
  const start = blocks.find(([a, b]) => a < 0 && b > 0);
  const from = start ? start[0] : 0, to = start ? start[1] : 0;
  let lo = range[0], hi = range[1];
  for (const [a, b] of blocks) {
    if (b <= from) lo = Math.max(lo, b);
    else if (a >= to) hi = Math.min(hi, a);
  }
  const m = _CLEAR_MARGIN_FT;
  const out = start ? [[lo + m, from - m], [to + m, hi - m]] : [[lo + m, hi - m]];
  if (!start) { out[0][0] = Math.min(out[0][0], 0); out[0][1] = Math.max(out[0][1], 0); }
  return out.filter(([a, b]) => a <= b && b >= range[0] && a <= range[1]).map(([a, b]) => [Math.max(a, range[0]), Math.min(b, range[1])])
    .sort((p, q) => _distanceFromZero(p) - _distanceFromZero(q));
}

// How far a stretch [lo, hi] lies from 0.
function _distanceFromZero([lo, hi]) {
  return lo > 0 ? lo : hi < 0 ? -hi : 0;
}
