// The hearing model's fit actions, pure functions over the records: a spot's aim that puts its
// null on its loudest neighbour, and the distance of a main pair that gives a chosen direct to
// reverberant ratio in the hall. Each gives the records as they would be, or { problem }.

// How far below on-axis a spot's target may fall when its null is aimed away: 3 dB; and how far
// below on-axis the neighbour must fall to count as in the null: 20 dB.
import { _dbText, _hearingSeating, _micPatternEntry, _micTitle, _soundCentre, _spillOfMic, acousticCentre, directToReverberant, loudestNeighbour, nullAngle, pairAsOne } from './hearing.js';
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
export function fitNullToNeighbour(session, micId, seating = _hearingSeating(session)) {
  const s = seating;
  const m = session.mics.find(x => x.id === micId);
  const spill = _spillOfMic(m, s);
  if (spill.problem) return { problem: spill.problem };
  if (spill.target.orchestra) return { problem: _micTitle(m) + ' hears the whole orchestra: it has no neighbour to turn away from.' };
  const n = loudestNeighbour(spill);
  if (!n) return { problem: _micTitle(m) + ' hears no other part: there is nothing to turn away from.' };
  const p = _micPatternEntry(m);
  const nul = nullAngle(p);
  if (nul === null) return { problem: 'An ' + p.text + ' has no null: choose a cardioid, supercardioid, hypercardioid or figure-8 to turn one toward the ' + n.many + '.' };
  const t = spill.target.centre, c = _soundCentre(s, new Set([n.part]));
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
  const after = _spillOfMic(Object.assign({}, m, { aim: best.aim }), s);
  const entry = after.list.find(e => e.part === n.part);
  return { aim: best.aim, was, neighbour: n, before: n.db, after: entry ? entry.db : n.db, target: spill.target.title };
}

/**
 * Moves a pair along its axis (spacing and aims kept) to where the orchestra's centre is heard
 * `drDb` above the hall (direct to reverberant, dB) in `room`, within `limits` (see
 * fitPairDistance), never bringing a microphone within HALL_FIT_CLEAR_FT (in plan) of a player:
 * { mics, move (feet, positive toward where it points), db } or { problem }. `db` is what the
 * records as given (their places rounded to 0.001 ft) read, within HALL_FIT_CLOSE_DB of `drDb`.
 */
export function fitPairToHall(micA, micB, room, drDb, limits, seating) {
  const s = seating;
  const c = acousticCentre(s);
  if (!c) return { problem: 'No players are seated: there is no orchestra to fit the pair to.' };
  const first = directToReverberant(pairAsOne(micA, micB), c.x, c.z, c.y, room);
  if (first.problem) return { problem: first.problem };
  const axis = pairAsOne(micA, micB).aim * Math.PI / 180, ux = Math.sin(axis), uz = Math.cos(axis);
  const stage = _fitAlongRange([micA, micB], ux, uz, limits);
  const [lo, hi] = _clearOfPlayers([micA, micB], ux, uz, stage, s);
  const moved = (m, t, round = v => v) => Object.assign({}, m, { x: round(num(m.x, 0) + t * ux), z: round(num(m.z, 0) + t * uz) });
  const dr = t => directToReverberant(pairAsOne(moved(micA, t), moved(micB, t)), c.x, c.z, c.y, room).db;
  // The search takes a value within _FIT_CLOSE of zero for a fit: dB are scaled so that this
  // means within HALL_FIT_CLOSE_DB.
  const scale = _FIT_CLOSE / HALL_FIT_CLOSE_DB;
  const f = t => (dr(t) - drDb) * scale;
  const found = _nearestFit(f, 0, lo, hi, 0.5);
  if (found.at === null) {
    const among = (lo > stage[0] || hi < stage[1]) && _nearestFit(f, 0, stage[0], stage[1], 0.5).at !== null;
    return { problem: (among ? 'Only among the players would the pair hear the orchestra ' + _dbText(drDb) + ' over the hall: in front of them'
      : 'No place along the pair’s axis where a microphone may stand gives ' + _dbText(drDb) + ' over the hall: from there') +
      ' it hears the orchestra ' + _dbText(drDb + found.least.v / scale) + ' to ' + _dbText(drDb + found.most.v / scale) + ' over the hall.' };
  }
  const t = found.at;
  const out = [micA, micB].map(m => moved(m, t, v => _fitRound(v, 3)));
  return { mics: out, move: t, db: directToReverberant(pairAsOne(out[0], out[1]), c.x, c.z, c.y, room).db };
}

// Of the range `range` (feet along (ux, uz) from where the microphones stand), the part around 0
// in which no microphone's place in plan comes within HALL_FIT_CLEAR_FT of a player of seating
// `s` (see _hearingSeating). Microphones that stand so near a player already keep the range.
function _clearOfPlayers(list, ux, uz, range, s) {
  let [lo, hi] = range;
  const r2 = HALL_FIT_CLEAR_FT * HALL_FIT_CLEAR_FT;
  for (const m of list) {
    const x0 = num(m.x, 0), z0 = num(m.z, 0);
    for (let i = 0; i < s.n; i++) {
      // |p0 + t·u − q|² < r²: t between the roots of t² + 2bt + c (u is a unit vector in plan).
      const dx = x0 - s.x[i], dz = z0 - s.z[i];
      const b = dx * ux + dz * uz, c = dx * dx + dz * dz - r2;
      if (c < 0) return range;
      const disc = b * b - c;
      if (disc <= 0) continue;
      const t1 = -b - Math.sqrt(disc), t2 = -b + Math.sqrt(disc);
      if (t1 > 0) hi = Math.min(hi, t1);
      else if (t2 < 0) lo = Math.max(lo, t2);
    }
  }
  return [lo, hi];
}
