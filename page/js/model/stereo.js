// What a stereo pair records: its recording angle and where each source will be heard between the
// loudspeakers. Two-channel model after Williams and Simonsen (see the README): a source's
// interchannel time and level differences, weighed against the trade line of full deflection.
// A pair is ordered: its first microphone feeds the left channel, whichever way it faces. Where a
// player will be heard comes from the real paths to the two capsules (paths.js); the recording
// angle, from the same paths to sources at the distance and height of the outermost players on
// each side, or, with no players, from distant sources level with the capsules.
// Pure functions of the records: the stage, the pair card, the print and the tests share them.

import { micPattern } from './catalogue.js';
import { SOURCE_HEIGHT_FT, _capsulePathFrom, capsuleOf, sourceOf } from './paths.js';
import { MIC_PATTERNS, wrapDegrees, micAim, micPatternOf } from './patterns.js';
import { lengthText, pairSpacingText } from './units.js';
import { num } from './values.js';

const SPEED_OF_SOUND = 343;          // m/s
const _FT_TO_M = 0.3048;
// The trade line of full deflection (the image at a loudspeaker), as (Δt ms, ΔL dB) points.
const STEREO_TRADE_LINE = Object.freeze([[0, 15], [0.5, 6], [1.12, 0]]);
const _LEVEL_FLOOR = 1e-6;           // |g| below this reads as this (a null gives 120 dB, not ∞)

/**
 * How far toward a loudspeaker a pair of differences puts the image: 0 in the middle, ±1 on the
 * trade line (positive toward the right), beyond ±1 past it. `dt` in ms and `dL` in dB, both
 * positive when the right channel leads or is louder. Along one ray from the origin the shift
 * grows in proportion (a point at k times the line's point shifts k of the way). Differences that
 * pull opposite ways are weighed each on its own axis of the line and added.
 */
export function stereoShift(dt, dL) {
  if (!Number.isFinite(dt) || !Number.isFinite(dL)) return 0;
  if (dt === 0 && dL === 0) return 0;
  if ((dt >= 0) !== (dL >= 0) && dt !== 0 && dL !== 0) {
    return dt / STEREO_TRADE_LINE[2][0] + dL / STEREO_TRADE_LINE[0][1];
  }
  const sign = dt > 0 || dL > 0 ? 1 : -1;
  const t = Math.abs(dt), L = Math.abs(dL);
  const line = STEREO_TRADE_LINE;
  for (let i = 0; i < line.length - 1; i++) {
    const [t0, L0] = line[i], [t1, L1] = line[i + 1];
    // The ray through (t, L) crosses this segment when it lies between the segment's ends.
    const last = i === line.length - 2;
    if (t * L1 - L * t1 > 0 && !last) continue;
    // Solve (t, L)/k on the segment: L/k = L0 + (t/k − t0)·(L1 − L0)/(t1 − t0).
    const slope = (L1 - L0) / (t1 - t0);
    return sign * (L - slope * t) / (L0 - slope * t0);
  }
  return 0;
}

const _SAME_PLACE_M = 0.0003;     // capsules closer than this (in plan, metres) share one place
const _NEAR_M = 0.01;             // a source nearer a capsule than this (metres) counts as this far
export const STEREO_WIDE_SPACING = 1;    // metres: a spaced pair further apart is beyond the model
const STEREO_HEIGHT_NAMED = 0.02; // metres: capsule heights differing by more are named
const _HEIGHT_PROBE_M = 5;        // metres: how far out the player of the height note stands
const _CENTRE_SPAN = [0.2, 0.8];  // a centre microphone stands within this share of the way from left to right
const _CENTRE_MIN_SPACING = 0.3;  // metres: a pair narrower than this has no room for a centre

export function micLabel(m) {
  const ch = m.ch === '' || m.ch == null ? '' : 'CH' + m.ch + ' ';
  return ch + (m.name || 'mic');
}

// Whether a pattern text names a pattern whose aim matters (not an omni, not unknown).
function _aimCounts(m) {
  const p = micPatternOf(micPattern(m));
  return !!p && p.a < 1;
}

// The direction (degrees) a pair faces in plan, with its capsules at plan places pL and pR
// (metres) declared left and right: the perpendicular of the line joining them, turned so that
// the left one is on its left.
function _frontOfOrder(pL, pR) {
  const d = wrapDegrees(Math.atan2(-(pR.z - pL.z), pR.x - pL.x) * 180 / Math.PI);
  return d === -180 ? 180 : d;
}

// The mean place of the players in plan (feet), or null when there are none.
function _playersCentre(players) {
  let cx = 0, cz = 0, n = 0;
  for (const p of players || []) { cx += num(p.x, 0); cz += num(p.z, 0); n++; }
  return n ? { x: cx / n, z: cz / n } : null;
}

/**
 * The two microphones of a pair whose order is not declared, as [left, right]: left is the one on
 * the audience's left (the smaller x), whichever way the pair faces, so that a pair facing the
 * hall sends what is on the audience's left, and the players behind it, to the left loudspeaker
 * as the mains do. Capsules level with each other across the stage (one place, or one behind the
 * other): the one aimed further to the audience's left when both aims count (an omni's does not);
 * else the one on the left of the pair's axis, which is the bisector of the aims when both count,
 * for spaced capsules the perpendicular of the line joining them toward the players (upstage when
 * there are none), and for capsules in one place the aim that counts. One above the other, the
 * one aimed further left of the axis; else as given. Sessions written before pairs kept their
 * order are read so, and a pair made of two microphones is ordered so.
 */
export function stereoPairOrder(a, b, players) {
  const ca = _aimCounts(a), cb = _aimCounts(b);
  const ax = num(a.x, 0), az = num(a.z, 0), bx = num(b.x, 0), bz = num(b.z, 0);
  if (Math.abs(ax - bx) > 0.001) return ax < bx ? [a, b] : [b, a];
  if (ca && cb) {
    const sa = Math.sin(micAim(a) * Math.PI / 180), sb = Math.sin(micAim(b) * Math.PI / 180);
    if (Math.abs(sa - sb) > 1e-9) return sa < sb ? [a, b] : [b, a];
  }
  const spaced = Math.hypot(bx - ax, bz - az) * _FT_TO_M > _SAME_PLACE_M;
  let front;
  if (ca && cb) front = wrapDegrees(micAim(a) + wrapDegrees(micAim(b) - micAim(a)) / 2);
  else if (!spaced) front = ca || cb ? micAim(ca ? a : b) : 0;
  else {
    const mx = (ax + bx) / 2, mz = (az + bz) / 2;
    let nx = -(bz - az), nz = bx - ax;          // one perpendicular of the line a → b
    const c = _playersCentre(players);
    const toward = c ? [c.x - mx, c.z - mz] : [0, 1];
    if (nx * toward[0] + nz * toward[1] < 0) { nx = -nx; nz = -nz; }
    front = Math.atan2(nx, nz) * 180 / Math.PI;
  }
  const t = front * Math.PI / 180, rx = Math.cos(t), rz = -Math.sin(t);   // the front's right
  const d = (ax - bx) * rx + (az - bz) * rz;
  if (Math.abs(d) > 0.001) return d < 0 ? [a, b] : [b, a];
  return wrapDegrees(micAim(a) - front) <= wrapDegrees(micAim(b) - front) ? [a, b] : [b, a];
}

// The geometry of a pair (its left and right microphones as declared), or { problem } with the
// sentence that says why it cannot be analysed. `players` (optional): the seating, toward which
// a pair whose axis is the perpendicular of its capsules' line faces (front and back are alike
// to an omni).
function _pairGeometry(mL, mR, players) {
  if (!mL || !mR) return { problem: 'A stereo pair needs two microphones.' };
  for (const m of [mL, mR]) {
    const text = micPattern(m).trim();
    if (!text) return { problem: micLabel(m) + ' has no polar pattern: choose one in its form to see what the pair records.' };
    if (!micPatternOf(text)) {
      return { problem: micLabel(m) + '’s pattern "' + text + '" is not one the recording angle can use (' +
        MIC_PATTERNS.map(p => p.text).join(', ') + ').' };
    }
  }
  const capL = capsuleOf(mL), capR = capsuleOf(mR);
  const L = { x: capL.x * _FT_TO_M, y: capL.y * _FT_TO_M, z: capL.z * _FT_TO_M };
  const R = { x: capR.x * _FT_TO_M, y: capR.y * _FT_TO_M, z: capR.z * _FT_TO_M };
  const patL = micPatternOf(micPattern(mL)), patR = micPatternOf(micPattern(mR));
  const aimL = micAim(mL), aimR = micAim(mR);
  const spacing = Math.hypot(R.x - L.x, R.z - L.z);
  // The axis: where the aims point; a pair with an omni, whose aim means nothing, faces the
  // perpendicular of the line joining its capsules toward the players (with none, the side on
  // which its left capsule is on the left).
  let axis;
  if ((patL.a === 1 || patR.a === 1) && spacing > _SAME_PLACE_M) {
    axis = _frontOfOrder(L, R);
    const c = _playersCentre(players), t = axis * Math.PI / 180;
    const mx = (capL.x + capR.x) / 2, mz = (capL.z + capR.z) / 2;
    if (c && (c.x - mx) * Math.sin(t) + (c.z - mz) * Math.cos(t) < 0) axis = axis > 0 ? axis - 180 : axis + 180;
  } else if (patL.a === 1 && patR.a < 1) axis = aimR;
  else if (patR.a === 1 && patL.a < 1) axis = aimL;
  else axis = wrapDegrees(aimL + wrapDegrees(aimR - aimL) / 2);
  if (axis === -180) axis = 180;             // straight downstage reads one way, whichever aim comes first
  return {
    micL: mL, micR: mR, L, R, capL, capR, aimL, aimR, axis, patL, patR, spacing,
    mid: { x: (capL.x + capR.x) / 2, z: (capL.z + capR.z) / 2 },
    rise: R.y - L.y,
    pathL: {}, pathR: {},      // the paths of the last source worked out (see _capsulePathFrom)
    diff: {},                  // and its differences (see _sourceDifferences)
  };
}

// The differences a distant source in direction `bearing` (degrees, 0 upstage, level with the
// capsules) gives the pair, with the gains each capsule takes it with.
function _differences(g, bearing) {
  const r = bearing * Math.PI / 180;
  const ux = Math.sin(r), uz = Math.cos(r);
  const aL = g.capL.ax, aR = g.capR.ax;
  const gL = g.patL.a + (1 - g.patL.a) * (ux * aL[0] + uz * aL[2]);
  const gR = g.patR.a + (1 - g.patR.a) * (ux * aR[0] + uz * aR[2]);
  const dt = ((g.R.x - g.L.x) * ux + (g.R.z - g.L.z) * uz) / SPEED_OF_SOUND * 1000;
  const dL = 20 * Math.log10(Math.max(Math.abs(gR), _LEVEL_FLOOR) / Math.max(Math.abs(gL), _LEVEL_FLOOR));
  return { dt, dL, gL, gR };
}

// The differences a source at stage position (x, z), height y (feet) gives the pair over the real
// paths to its two capsules, written into `out`: dt, dL, the capsules' gains gL and gR, and the
// shift of stereoShift.
function _sourceDifferences(g, sx, sz, sy, out) {
  const pL = _capsulePathFrom(g.capL, sx, sz, sy, g.pathL), pR = _capsulePathFrom(g.capR, sx, sz, sy, g.pathR);
  const gL = g.patL.a + (1 - g.patL.a) * pL.cos, gR = g.patR.a + (1 - g.patR.a) * pR.cos;
  const rL = Math.max(pL.r, _NEAR_M), rR = Math.max(pR.r, _NEAR_M);
  out.gL = gL; out.gR = gR;
  out.dt = (rL - rR) / SPEED_OF_SOUND * 1000;
  out.dL = 20 * Math.log10((Math.max(Math.abs(gR), _LEVEL_FLOOR) / rR) / (Math.max(Math.abs(gL), _LEVEL_FLOOR) / rL));
  out.shift = stereoShift(out.dt, out.dL);
  return out;
}

const _ANGLE_STEP = 0.5;   // degrees between the samples of the search; refined by halving
const _ANGLE_SLACK = 1e-4; // degrees: two sides summing to this little over 180° (the search's rounding) record 180°

// The half-angle on one side of the pair's own axis (side +1: right, −1: left): the smallest
// angle from the axis at which a source there reaches that side's loudspeaker (`dir` 1), or the
// other side's (`dir` −1, a mirrored pair); null when none up to 180° does. `shiftAt(bearing,
// side)` gives the shift of the side's source in that direction.
function _halfAngle(g, side, dir, shiftAt) {
  const reached = th => dir * side * shiftAt(g.axis + side * th, side) >= 1;
  if (reached(0)) return 0;
  for (let th = _ANGLE_STEP; th <= 180 + 1e-9; th += _ANGLE_STEP) {
    if (!reached(th)) continue;
    let lo = th - _ANGLE_STEP, hi = th;
    for (let i = 0; i < 20; i++) {
      const mid = (lo + hi) / 2;
      if (reached(mid)) hi = mid; else lo = mid;
    }
    return hi;
  }
  return null;
}

function _shiftAt(g, bearing) {
  const d = _differences(g, bearing);
  return stereoShift(d.dt, d.dL);
}

/**
 * Where the recording angle takes its sources: on each side of the pair's axis, the place of the
 * player who sets the players' width on that side as seen from the pair (ensembleSpan), as
 * { left, right }, each { d, y } (its distance in plan from the pair's midpoint and its source's
 * height, feet) with `player`; null with no players, when distant sources level with the
 * capsules stand in.
 */
function _sideSources(g, span) {
  if (!span) return null;
  const at = p => {
    const s = sourceOf(p);
    return { d: Math.max(Math.hypot(s.x - g.mid.x, s.z - g.mid.z), _NEAR_M / _FT_TO_M), y: s.y, player: p };
  };
  return { left: at(span.outerLeft), right: at(span.outerRight) };
}

// The shift of a source in direction `bearing` for the search of the half-angles: at the side's
// source (see _sideSources), or distant and level with the capsules when there is none.
function _sourceShifter(g, sources) {
  if (!sources) return bearing => _shiftAt(g, bearing);
  const out = {};
  return (bearing, side) => {
    const s = side < 0 ? sources.left : sources.right, t = bearing * Math.PI / 180;
    return _sourceDifferences(g, g.mid.x + s.d * Math.sin(t), g.mid.z + s.d * Math.cos(t), s.y, out).shift;
  };
}

/**
 * A microphone standing between the two of a pair as a centre (a Decca tree's, a spaced pair's
 * centre fill): of `list`, the first not in the pair that stands in plan within the middle of the
 * line from left to right, no further in front of or behind it than three quarters of the
 * spacing, and at about the pair's height; null when none does. A microphone of another stereo
 * pair (of `pairs`, [[leftId, rightId], …]) is no centre: an ORTF hung between the two of an A-B
 * is a pair of its own, not one microphone mixed in as a centre.
 */
export function pairCentreMic(mL, mR, list, pairs) {
  if (!mL || !mR || !list || !list.length) return null;
  const lx = num(mL.x, 0) * _FT_TO_M, lz = num(mL.z, 0) * _FT_TO_M;
  const dx = num(mR.x, 0) * _FT_TO_M - lx, dz = num(mR.z, 0) * _FT_TO_M - lz;
  const d2 = dx * dx + dz * dz, d = Math.sqrt(d2);
  if (d < _CENTRE_MIN_SPACING) return null;
  const h = (num(mL.height, 6) + num(mR.height, 6)) / 2 * _FT_TO_M;
  const paired = new Set();
  for (const p of pairs || []) if (Array.isArray(p)) p.forEach(id => paired.add(id));
  for (const m of list) {
    if (!m || m === mL || m === mR || (m.id != null && (m.id === mL.id || m.id === mR.id || paired.has(m.id)))) continue;
    const px = num(m.x, 0) * _FT_TO_M - lx, pz = num(m.z, 0) * _FT_TO_M - lz;
    const t = (px * dx + pz * dz) / d2;
    if (t < _CENTRE_SPAN[0] || t > _CENTRE_SPAN[1]) continue;
    if (Math.abs(px * dz - pz * dx) / d > 0.75 * d) continue;
    if (Math.abs(num(m.height, 6) * _FT_TO_M - h) > Math.max(1, d / 2)) continue;
    return m;
  }
  return null;
}

// Patterns named in the plural, as a sentence begins: "Omnis", "Cardioids"; "Microphones" for two.
function _patternsPlural(g) {
  if (g.patL !== g.patR) return 'Microphones';
  const t = g.patL.text;
  return t.charAt(0).toUpperCase() + t.slice(1) + 's';
}

// Whether the pair faces the hall: its axis points downstage (more than 90° from upstage).
function _facesHall(axis) {
  return Math.abs(wrapDegrees(axis)) > 90;
}

// Whether the pair sends what is on the audience's left to the right loudspeaker: about its own
// axis, a pair facing the players is wired the wrong way round when it is mirrored (or so near
// its axis), and one facing the hall when it is not, for the audience's left is on its right.
// `reaches`: a side of the pair reaches a loudspeaker.
function _againstAudience(g, mirrored, reaches) {
  const hall = _facesHall(g.axis), sense = hall ? -1 : 1;
  return (reaches && mirrored !== hall) ||
    (sense * _shiftAt(g, g.axis + 20) < -0.05 && sense * _shiftAt(g, g.axis - 20) > 0.05);
}

// Whether the two-channel model describes the pair, and the sentences that say what it does not
// describe, what capsule heights do and how the pair is wired: the wrong way round (sources on
// the audience's left heard on the right, see _againstAudience), or, facing the hall, as the
// audience hears it. `pairs` the session's stereo pairs (see pairCentreMic): { applies, notes }.
function _pairScope(g, others, pairs, mirrored, reaches, metric) {
  const notes = [];
  let applies = true;
  const len = m => pairSpacingText(m, { metric });
  if (g.spacing > STEREO_WIDE_SPACING) {
    applies = false;
    notes.push(_patternsPlural(g) + ' ' + len(g.spacing) + ' apart are a wide spaced pair: their time differences are far past what moves an image ' +
      'between two loudspeakers, so the recording angle is a guide only. Judge the width, the hole in the middle and the ' +
      'outer desks by ear.');
  }
  const centre = pairCentreMic(g.micL, g.micR, others, pairs);
  if (centre) {
    applies = false;
    notes.push(micLabel(centre) + ' stands between the two as a centre microphone: where the players are heard depends on how ' +
      'much of it is mixed in, which a model of two channels does not know. Judge the image with the centre at its mixing level.');
  }
  const rise = Math.abs(g.rise);
  if (rise > STEREO_HEIGHT_NAMED && rise > g.spacing) {
    applies = false;
    notes.push('The capsules are farther apart in height (' + len(rise) + ') than across (' + len(g.spacing) + '): the model of a ' +
      'horizontal pair does not describe them. Judge the image by ear.');
  } else if (rise > STEREO_HEIGHT_NAMED) {
    const t = g.axis * Math.PI / 180, k = _HEIGHT_PROBE_M / _FT_TO_M;
    const im = _imageIn(g, g.mid.x + k * Math.sin(t), g.mid.z + k * Math.cos(t));
    const lower = g.rise > 0 ? 'left' : 'right';
    const pct = Math.round(Math.abs(im.position) * 100);
    notes.push('The ' + (g.rise > 0 ? 'right' : 'left') + ' capsule is ' + len(rise) + ' higher than the ' + lower +
      ': a player on the axis ' + (metric ? _HEIGHT_PROBE_M + ' m' : Math.round(_HEIGHT_PROBE_M / _FT_TO_M) + ' ft') + ' away is nearer the ' + lower + ' one and is heard ' +
      (pct === 0 ? 'in the middle.' : pct + '% toward the ' + (im.position < 0 ? 'left' : 'right') + ' loudspeaker.'));
  }
  // Wired the wrong way round: sources on the audience's left are heard on the right.
  const hall = _facesHall(g.axis);
  if (_againstAudience(g, mirrored, reaches)) {
    notes.push(hall
      ? 'Facing the hall, the left microphone is the one on the audience’s right: the hall on the audience’s left, and the players ' +
        'behind the pair on that side, are heard on the right, the other side from the mains. Swap left and right.'
      : 'The left microphone hears the right side of the pair: players on the right are heard on the left. ' +
        'Swap left and right, or turn the microphones.');
  } else if (hall) {
    notes.push('Facing the hall, wired as the audience hears it: the left microphone is the one on the audience’s left, so the hall and ' +
      'the players behind the pair are heard on the same sides as through the mains (about its own axis the pair is mirrored).');
  }
  return { applies, notes };
}

// What a pair records, in words: its angle and sides, mirrored or not, or why it has no angle.
function _angleSentence(angle, left, right, mirrored) {
  const deg = v => Math.round(v) + '°';
  const sides = deg(left) + ' left, ' + deg(right) + ' right of its axis';
  if (angle !== null) {
    return 'The pair records ' + deg(angle) + (mirrored
      ? ' mirrored (' + sides + '): sources on its left reach the right loudspeaker, those on its right the left one.'
      : ' (' + sides + ').');
  }
  const wide = 'The pair records wider than 180°' + (mirrored ? ', mirrored' : '');
  if (left !== null && right !== null) {
    return wide + ': a source reaches a loudspeaker only ' + deg(left) + ' left or ' + deg(right) + ' right of its axis.';
  }
  if (left === null && right === null) return wide + ': no source reaches a loudspeaker.';
  const side = left === null ? 'right' : 'left', other = left === null ? 'left' : 'right';
  return mirrored ? wide + ': sources on its ' + side + ' reach the ' + other + ' loudspeaker; none reaches the ' + side + ' one.'
    : wide + ': no source reaches a loudspeaker on the ' + other + '.';
}

// Where the recording angle's sources stand (_sideSources), in metres, and in words.
function _sourcesOut(sources, metric) {
  if (!sources) return { sources: null, sourcesText: 'level with the capsules and far away: no players are seated' };
  const side = s => lengthText(s.d, { metric }) + ' out, ' + lengthText(s.y, { metric, of: 'height' }) + ' up';
  const l = side(sources.left), r = side(sources.right);
  const m = s => ({ distance: s.d * _FT_TO_M, height: s.y * _FT_TO_M });
  return { sources: { left: m(sources.left), right: m(sources.right) },
    sourcesText: 'the outer players’ distance and height: ' + (l === r ? l : l + ' on the left, ' + r + ' on the right') };
}

/**
 * The recording angle of a pair: `left` and `right` its microphones in that order (the left
 * channel first), whichever way the pair faces. `others` (optional): the session's microphones,
 * to find one standing between the two as a centre (`pairs`, optional: the session's stereo
 * pairs, whose microphones are no centre). `players` (optional): the players the pair is judged
 * against, whose outermost on each side give the sources' distance and height (with none, distant
 * sources level with the capsules).
 * Gives { angle, left, right, axis, applies, notes, spacing, micL, micR, mid, patterns, wider,
 * mirrored, noImage, sources, sourcesText, problem, sentence }:
 *   angle     the recording angle in degrees (left + right); null when wider than 180° or none
 *   left      the left side's half-angle (degrees from the axis); null when that side never
 *             reaches a loudspeaker within 180°; likewise `right`
 *   mirrored  the sides reach the opposite loudspeakers (a pair given right first, or facing
 *             the hall so): sources on the left of the axis are heard on the right
 *   axis      the pair's axis, degrees: the bisector of the two aims; for a pair with an omni,
 *             the perpendicular of the line joining the capsules, toward the players
 *   applies   false where the two-channel model does not describe the pair (a spaced pair wider
 *             than STEREO_WIDE_SPACING, a centre microphone between the two, capsules farther
 *             apart in height than across, or a pair it cannot analyse): its figures are then no
 *             verdict
 *   notes     sentences: why the model does not apply and what to judge instead, what unequal
 *             capsule heights do, a pair wired the wrong way round (sources on the audience's
 *             left heard on the right), how a pair facing the hall is wired
 *   spacing   the capsules' horizontal spacing, metres
 *   wider     the angle is wider than 180°
 *   noImage   the two channels are the same for every source: no stereo image at all
 *   sources   where the angle's sources stand on each side: { left, right }, each { distance,
 *             height } in metres; null for distant sources level with the capsules
 *   sourcesText  the same in words
 *   problem   why the pair cannot be analysed (no or unknown pattern), else null
 *   sentence  the finding in plain words
 */
export function stereoPairAnalysis(mL, mR, others, players, { metric = false, pairs = null } = {}) {
  const g = _pairGeometry(mL, mR, players);
  if (g.problem) {
    return { angle: null, left: null, right: null, axis: null, applies: false, notes: [], spacing: null, wider: false,
      mirrored: false, noImage: false, sources: null, sourcesText: '', problem: g.problem, sentence: g.problem };
  }
  const base = { axis: g.axis, spacing: g.spacing, micL: g.micL, micR: g.micR, mid: g.mid,
    patterns: [g.patL.text, g.patR.text], problem: null, mirrored: false };
  const same = g.spacing * 1000 / SPEED_OF_SOUND < 1e-6 && g.patL === g.patR &&
    (g.patL.a === 1 || Math.abs(wrapDegrees(g.aimL - g.aimR)) < 1e-9);
  if (same) {
    return Object.assign(base, { angle: null, left: null, right: null, wider: false, noImage: true, applies: false, notes: [],
      sources: null, sourcesText: '',
      sentence: 'Both microphones take every source alike (' + (g.patL.a === 1 ? 'omnis in one place' : 'one place, one aim') +
        '): the pair gives no stereo image.' });
  }
  const sources = _sideSources(g, _seatingSpan(g, players));
  const shiftAt = _sourceShifter(g, sources);
  const sides = dir => [_halfAngle(g, -1, dir, shiftAt), _halfAngle(g, 1, dir, shiftAt)];
  const fits = ([l, r]) => l !== null && r !== null && l + r <= 180 + _ANGLE_SLACK;
  const count = ([l, r]) => (l === null ? 0 : 1) + (r === null ? 0 : 1);
  // A pair whose sides reach their own loudspeakers within 180°; else, when the opposite ones
  // do (or more of its sides reach them), a mirrored pair.
  let found = sides(1), mirrored = false;
  if (!fits(found)) {
    const back = sides(-1);
    if (fits(back) || count(back) > count(found)) { found = back; mirrored = true; }
  }
  const [left, right] = found;
  const total = left !== null && right !== null ? left + right : null;
  const wider = total === null || total > 180 + _ANGLE_SLACK;
  const angle = wider ? null : Math.min(180, total);
  return Object.assign(base, { angle, left, right, wider, mirrored, noImage: false, sentence: _angleSentence(angle, left, right, mirrored) },
    _sourcesOut(sources, metric), _pairScope(g, others, pairs, mirrored, left !== null || right !== null, metric));
}

/**
 * Where a source at stage position (x, z), height y (feet; y absent: a seated player on the
 * floor) will be heard through the pair `left`, `right`: { position, outOfPhase, mirrored,
 * inSpeaker, angle, problem }. The time and level differences come from the real paths to the
 * two capsules (heights included; level falls with distance) and each capsule's gain from the
 * angle between its axis (aim and tilt) and the source. `position` runs from −1 (the left
 * loudspeaker) to 1 (the right); `inSpeaker` when the source reaches a loudspeaker or lies past
 * it; `outOfPhase` when one capsule takes it with reversed polarity and the other not;
 * `mirrored` when both take it in their rear lobes (in phase, left and right exchanged); `angle`
 * the source's direction from the pair's axis in plan, degrees (positive to the right).
 * A pair that cannot be analysed gives position null and its `problem`.
 */
export function stereoImageOf(mL, mR, x, z, y) {
  return _imageIn(_pairGeometry(mL, mR), x, z, y);
}

// The same for a pair's geometry worked out once (many sources against one pair).
function _imageIn(g, x, z, y) {
  if (g.problem) return { position: null, outOfPhase: false, mirrored: false, inSpeaker: false, angle: null, problem: g.problem };
  const sx = num(x, 0), sz = num(z, 0), sy = y === undefined ? SOURCE_HEIGHT_FT : num(y, SOURCE_HEIGHT_FT);
  const { shift, gL, gR } = _sourceDifferences(g, sx, sz, sy, g.diff);
  const dx = sx - g.mid.x, dz = sz - g.mid.z;
  const bearing = dx === 0 && dz === 0 ? g.axis : Math.atan2(dx, dz) * 180 / Math.PI;
  return { position: Math.max(-1, Math.min(1, shift)), outOfPhase: gL * gR < 0, mirrored: gL < 0 && gR < 0,
    inSpeaker: Math.abs(shift) >= 1, angle: wrapDegrees(bearing - g.axis), problem: null };
}

/**
 * The images of many sources against one pair: a function (x, z, y) → the record of
 * stereoImageOf. The pair's geometry is worked out once; `players` (optional) as the seating the
 * pair faces (see stereoPairAnalysis), for the sources' `angle`.
 */
export function stereoImager(mL, mR, players) {
  const g = _pairGeometry(mL, mR, players);
  return (x, z, y) => _imageIn(g, x, z, y);
}

// The players' width as seen from a pair's geometry: { left, right, width, centre, outerLeft,
// outerRight } (see ensembleSpan), the outer ones the players that set each side; null when no
// player is given or the pair cannot be analysed.
function _seatingSpan(g, players) {
  if (g.problem || !players || !players.length) return null;
  let lo = Infinity, hi = -Infinity, outerLeft = null, outerRight = null;
  for (const p of players) {
    const hw = num(p.ww, 2) / 2, hd = num(p.wd, 2) / 2;
    for (const [cx, cz] of [[-hw, -hd], [hw, -hd], [hw, hd], [-hw, hd]]) {
      const dx = num(p.x, 0) + cx - g.mid.x, dz = num(p.z, 0) + cz - g.mid.z;
      if (dx === 0 && dz === 0) continue;
      const a = wrapDegrees(Math.atan2(dx, dz) * 180 / Math.PI - g.axis);
      if (a < lo) { lo = a; outerLeft = p; }
      if (a > hi) { hi = a; outerRight = p; }
    }
  }
  if (!Number.isFinite(lo)) return null;
  const c = _playersCentre(players), dx = c.x - g.mid.x, dz = c.z - g.mid.z;
  const centre = dx === 0 && dz === 0 ? 0 : wrapDegrees(Math.atan2(dx, dz) * 180 / Math.PI - g.axis);
  return { left: lo, right: hi, width: hi - lo, centre, outerLeft, outerRight };
}

/**
 * The angle the given players take up as seen from the pair's midpoint along its axis:
 * { left, right, width, centre } in degrees (left the furthest to the left, negative; `centre`
 * the direction of the players' mean place), or null when no player is given or the pair cannot
 * be analysed. A player's footprint counts, not only its centre. Players all round the pair, or
 * behind it, give a width over 180°.
 */
export function ensembleSpan(mL, mR, players) {
  const s = _seatingSpan(_pairGeometry(mL, mR, players), players);
  return s && { left: s.left, right: s.right, width: s.width, centre: s.centre };
}

/**
 * Whether a pair's recording angle is drawn as a wedge (on the stage and on the printed plan): only
 * where the model describes the pair and gives an angle of 180° or less. A pair beyond the model (a
 * Decca tree's outer pair, a wide A-B) keeps its figures and sentence on the card and in the print,
 * but a wedge would show an angle no listener hears.
 */
export function pairWedgeDrawn(a) {
  return !!a && !a.problem && !a.noImage && !a.wider && a.angle !== null && a.applies !== false;
}

/**
 * How far (feet) a pair's recording-angle wedge reaches from its midpoint `mid`: a little past the
 * furthest player, 10 to 90 feet; 30 when no player is given. The stage and the print draw it so.
 */
export function pairWedgeReach(mid, players) {
  let r = 0;
  for (const p of players || []) r = Math.max(r, Math.hypot(num(p.x, 0) - mid.x, num(p.z, 0) - mid.z));
  return r > 0 ? Math.max(10, Math.min(90, r + 4)) : 30;
}
