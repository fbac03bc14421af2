// What a stereo pair records: its recording angle and where each source will be heard between the
// loudspeakers. Two-channel model after Williams and Simonsen (see the README): a source's
// interchannel time and level differences, weighed against the trade line of full deflection.
// Pure functions of the records: the stage, the pair card, the print and the tests share them.

const SPEED_OF_SOUND = 343;          // m/s
const _FT_TO_M = 0.3048;
// The trade line of full deflection (the image at a loudspeaker), as (Δt ms, ΔL dB) points.
const STEREO_TRADE_LINE = Object.freeze([[0, 15], [0.5, 6], [1.12, 0]]);
const _LEVEL_FLOOR = 1e-6;           // |g| below this reads as this (a null gives 120 dB, not ∞)
const _SAME_PLACE_FT = 0.001;        // capsules closer than this (in plan) share one place

/**
 * How far toward a loudspeaker a pair of differences puts the image: 0 in the middle, ±1 on the
 * trade line (positive toward the right), beyond ±1 past it. `dt` in ms and `dL` in dB, both
 * positive when the right channel leads or is louder. Along one ray from the origin the shift
 * grows in proportion (a point at k times the line's point shifts k of the way). Differences that
 * pull opposite ways are weighed each on its own axis of the line and added.
 */
function stereoShift(dt, dL) {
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

function _pairPlan(m) {
  return { x: num(m.x, 0) * _FT_TO_M, z: num(m.z, 0) * _FT_TO_M };
}

// The two microphones of a pair as left and right: the left one has the smaller x; at the same x
// (one above the other, or a coincident pair) the one aimed further left.
function _leftRight(micA, micB) {
  const dx = num(micA.x, 0) - num(micB.x, 0);
  if (Math.abs(dx) > _SAME_PLACE_FT) return dx < 0 ? [micA, micB] : [micB, micA];
  return _wrapDegrees(micAim(micA) - micAim(micB)) <= 0 ? [micA, micB] : [micB, micA];
}

function _micLabel(m) {
  const ch = m.ch === '' || m.ch == null ? '' : 'CH' + m.ch + ' ';
  return ch + (m.name || 'mic');
}

// The differences a source in direction `bearing` (degrees, 0 upstage) gives the pair, with the
// gains each capsule takes it with.
function _differences(g, bearing) {
  const r = bearing * Math.PI / 180;
  const ux = Math.sin(r), uz = Math.cos(r);
  const gL = patternGain(g.patL, bearing - g.aimL);
  const gR = patternGain(g.patR, bearing - g.aimR);
  const dt = ((g.R.x - g.L.x) * ux + (g.R.z - g.L.z) * uz) / SPEED_OF_SOUND * 1000;
  const dL = 20 * Math.log10(Math.max(Math.abs(gR), _LEVEL_FLOOR) / Math.max(Math.abs(gL), _LEVEL_FLOOR));
  return { dt, dL, gL, gR };
}

// The geometry of a pair, or { problem } with the sentence that says why it cannot be analysed.
function _pairGeometry(micA, micB) {
  if (!micA || !micB) return { problem: 'A stereo pair needs two microphones.' };
  const [mL, mR] = _leftRight(micA, micB);
  for (const m of [mL, mR]) {
    const text = micPattern(m).trim();
    if (!text) return { problem: _micLabel(m) + ' has no polar pattern: choose one in its form to see what the pair records.' };
    if (!micPatternOf(text)) {
      return { problem: _micLabel(m) + '’s pattern "' + text + '" is not one the recording angle can use (' +
        MIC_PATTERNS.map(p => p.text).join(', ') + ').' };
    }
  }
  const aimL = micAim(mL), aimR = micAim(mR);
  const axis = _wrapDegrees(aimL + _wrapDegrees(aimR - aimL) / 2);
  const L = _pairPlan(mL), R = _pairPlan(mR);
  return {
    micL: mL, micR: mR, L, R, aimL, aimR, axis,
    patL: micPatternOf(micPattern(mL)), patR: micPatternOf(micPattern(mR)),
    spacing: Math.hypot(R.x - L.x, R.z - L.z),
    mid: { x: (num(mL.x, 0) + num(mR.x, 0)) / 2, z: (num(mL.z, 0) + num(mR.z, 0)) / 2 },
  };
}

const _ANGLE_STEP = 0.5;   // degrees between the samples of the search; refined by halving

// The half-angle on one side (side +1: right, −1: left): the smallest angle from the axis at which
// a source reaches that loudspeaker; null when none up to 180° does.
function _halfAngle(g, side) {
  const reached = th => side * stereoShift(..._dtL(g, g.axis + side * th)) >= 1;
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

function _dtL(g, bearing) {
  const d = _differences(g, bearing);
  return [d.dt, d.dL];
}

/**
 * The recording angle of a pair. Either microphone may come first; the left one has the smaller x.
 * Gives { angle, left, right, axis, spacing, micL, micR, patterns, wider, noImage, problem, sentence }:
 *   angle     the recording angle in degrees (left + right); null when wider than 180° or none
 *   left      the left side's half-angle (degrees from the axis); null when that side never
 *             reaches its loudspeaker within 180°; likewise `right`
 *   axis      the pair's axis (the bisector of the two aims), degrees
 *   spacing   the capsules' horizontal spacing, metres
 *   wider     the angle is wider than 180°
 *   noImage   the two channels are the same for every source: no stereo image at all
 *   problem   why the pair cannot be analysed (no or unknown pattern), else null
 *   sentence  the finding in plain words
 */
function stereoPairAnalysis(micA, micB) {
  const g = _pairGeometry(micA, micB);
  if (g.problem) {
    return { angle: null, left: null, right: null, axis: null, spacing: null, wider: false, noImage: false,
      problem: g.problem, sentence: g.problem };
  }
  const left = _halfAngle(g, -1), right = _halfAngle(g, 1);
  const base = { axis: g.axis, spacing: g.spacing, micL: g.micL, micR: g.micR, mid: g.mid,
    patterns: [g.patL.text, g.patR.text], problem: null };
  const same = g.spacing * 1000 / SPEED_OF_SOUND < 1e-6 && g.patL === g.patR &&
    (g.patL.a === 1 || Math.abs(_wrapDegrees(g.aimL - g.aimR)) < 1e-9);
  if (same) {
    return Object.assign(base, { angle: null, left: null, right: null, wider: false, noImage: true,
      sentence: 'Both microphones take every source alike (' + (g.patL.a === 1 ? 'omnis in one place' : 'one place, one aim') +
        '): the pair gives no stereo image.' });
  }
  const total = left !== null && right !== null ? left + right : null;
  const wider = total === null || total > 180;
  const angle = wider ? null : total;
  const sentence = wider
    ? 'The pair records wider than 180°: no source reaches a loudspeaker' + (left === null && right === null ? '.' : ' on ' + (left === null ? 'the left' : 'the right') + '.')
    : 'The pair records ' + Math.round(angle) + '° (' + Math.round(left) + '° left, ' + Math.round(right) + '° right of its axis).';
  return Object.assign(base, { angle, left, right, wider, noImage: false, sentence });
}

/**
 * Where a source at stage position (x, z) (feet) will be heard: { position, outOfPhase, inSpeaker,
 * angle, problem }. `position` runs from −1 (the left loudspeaker) to 1 (the right); `inSpeaker`
 * when the source reaches a loudspeaker or lies past it; `outOfPhase` when a capsule takes it with
 * reversed polarity (a figure-8's rear lobe, or the rear lobe of a super- or hypercardioid);
 * `angle` the source's direction from the pair's axis, degrees (positive to the right).
 * A pair that cannot be analysed gives position null and its `problem`.
 */
function stereoImageOf(micA, micB, x, z) {
  return _imageIn(_pairGeometry(micA, micB), x, z);
}

// The same for a pair's geometry worked out once (many sources against one pair).
function _imageIn(g, x, z) {
  if (g.problem) return { position: null, outOfPhase: false, inSpeaker: false, angle: null, problem: g.problem };
  const dx = num(x, 0) - g.mid.x, dz = num(z, 0) - g.mid.z;
  const bearing = dx === 0 && dz === 0 ? g.axis : Math.atan2(dx, dz) * 180 / Math.PI;
  const d = _differences(g, bearing);
  const shift = stereoShift(d.dt, d.dL);
  const position = Math.max(-1, Math.min(1, shift));
  return { position, outOfPhase: d.gL < 0 || d.gR < 0, inSpeaker: Math.abs(shift) >= 1,
    angle: _wrapDegrees(bearing - g.axis), problem: null };
}

/**
 * The images of many sources against one pair: a function (x, z) → the record of stereoImageOf.
 * The pair's geometry is worked out once.
 */
function stereoImager(micA, micB) {
  const g = _pairGeometry(micA, micB);
  return (x, z) => _imageIn(g, x, z);
}

/**
 * The angle the given players take up as seen from the pair's midpoint along its axis:
 * { left, right, width } in degrees (left the furthest to the left, negative), or null when no
 * player is given or the pair cannot be analysed. A player's footprint counts, not only its centre.
 */
function ensembleSpan(micA, micB, players) {
  const g = _pairGeometry(micA, micB);
  if (g.problem || !players || !players.length) return null;
  let lo = Infinity, hi = -Infinity;
  for (const p of players) {
    const hw = num(p.ww, 2) / 2, hd = num(p.wd, 2) / 2;
    for (const [cx, cz] of [[-hw, -hd], [hw, -hd], [hw, hd], [-hw, hd]]) {
      const dx = num(p.x, 0) + cx - g.mid.x, dz = num(p.z, 0) + cz - g.mid.z;
      if (dx === 0 && dz === 0) continue;
      const a = _wrapDegrees(Math.atan2(dx, dz) * 180 / Math.PI - g.axis);
      if (a < lo) lo = a;
      if (a > hi) hi = a;
    }
  }
  if (!Number.isFinite(lo)) return null;
  return { left: lo, right: hi, width: hi - lo };
}

/**
 * How far (feet) a pair's recording-angle wedge reaches from its midpoint `mid`: a little past the
 * furthest player, 10 to 90 feet; 30 when no player is given. The stage and the print draw it so.
 */
function pairWedgeReach(mid, players) {
  let r = 0;
  for (const p of players || []) r = Math.max(r, Math.hypot(num(p.x, 0) - mid.x, num(p.z, 0) - mid.z));
  return r > 0 ? Math.max(10, Math.min(90, r + 4)) : 30;
}
