// Fitting a stereo pair to the players: the place along its axis, the angle between its aims or
// its spacing at which the players' width as seen from the pair (ensembleSpan) equals the pair's
// recording angle (stereoPairAnalysis, its sources at the players' distance and height), and
// tilting a pair as one bar. Pure functions of the records, which the pair card's actions and the
// tests share. Each takes the pair's left and right microphones in that order and gives { mics,
// angle, width, … }: the two records as they would be (copies, in the order given, only x, z, aim
// or tilt changed), with the recording angle and the width they give; or { problem } with the
// sentence that says why no setting fits (a pair the model does not describe is not fitted).
// The recording angle is not always monotonic in a setting: the search samples outward from the
// setting the pair has and refines each change of sign by halving, so it finds the fitting
// setting nearest to the present one.

import { wrapDegrees, capsuleAxis, micAim, micTilt, pairOpening } from './patterns.js';
import { RECORD_RANGES } from './records.js';
import { STEREO_WIDE_SPACING, ensembleSpan, stereoPairAnalysis } from './stereo.js';
import { num } from './values.js';
import { pairSpacingText } from './units.js';

const _FIT_OPENING = [0, 180];     // degrees between the two aims
const _FIT_SPACING = [0, 3];       // metres between the capsules
export const _FIT_CLOSE = 0.25;           // degrees: a width this close to the recording angle fits
const _FIT_REACH = 0.5;            // degrees: the records a fit gives (rounded) land at least this close
const _FIT_M_TO_FT = 1 / 0.3048;

// A value rounded to `places` decimals (no −0).
export function _fitRound(v, places) {
  const k = 10 ** places;
  return Math.round(v * k) / k + 0;
}

// The recording angle a pair's analysis gives, with "wider than 180°" and "no image" as Infinity
// (no source reaches a loudspeaker), so that a search can compare them with a width.
function _angleOrWide(a) {
  return a.angle === null ? Infinity : a.angle;
}

// Halves [a, b] (f(a) and f(b) of opposite signs) down to the zero of f; null when the change
// of sign is a jump (the value there is not within _FIT_CLOSE of zero).
function _fitRefine(f, a, fa, b) {
  for (let i = 0; i < 40; i++) {
    const m = (a + b) / 2, fm = f(m);
    if (Number.isNaN(fm)) return null;
    if (Math.abs(fm) < _FIT_CLOSE / 20) return m;
    if ((fm < 0) === (fa < 0)) { a = m; fa = fm; } else b = m;
  }
  const at = (a + b) / 2;
  return Math.abs(f(at)) < _FIT_CLOSE ? at : null;
}

/**
 * The setting nearest to `start` within [lo, hi] at which f (a setting → the recording angle less
 * the width) is zero, sampled every `step` outward on both sides (first on the side where f
 * comes nearer zero, so that the other side's walk can stop at the distance found). Gives { at }
 * (null when none fits) and the sampled extremes of f as { least, most }, each { at, v }.
 */
export function _nearestFit(f, start, lo, hi, step) {
  const s0 = Math.min(hi, Math.max(lo, start));
  const v0 = f(s0);
  const least = { at: s0, v: v0 }, most = { at: s0, v: v0 };
  if (Math.abs(v0) < _FIT_CLOSE) return { at: s0, least, most };
  const near = dir => Math.abs(f(Math.min(hi, Math.max(lo, s0 + dir * step))));
  const dirs = near(1) < near(-1) ? [1, -1] : [-1, 1];
  let best = null;
  for (const dir of dirs) {
    let a = s0, fa = v0;
    for (let k = 1; ; k++) {
      const b = Math.min(hi, Math.max(lo, s0 + dir * k * step));
      if (b === a || (best !== null && Math.abs(b - s0) >= Math.abs(best - s0))) break;
      const fb = f(b);
      if (fb < least.v) { least.at = b; least.v = fb; }
      if (fb > most.v) { most.at = b; most.v = fb; }
      const root = Math.abs(fb) < _FIT_CLOSE ? b
        : !Number.isNaN(fa) && !Number.isNaN(fb) && (fa < 0) !== (fb < 0) ? _fitRefine(f, a, fa, b) : null;
      if (root !== null) { best = root; break; }
      a = b; fa = fb;
    }
  }
  return { at: best, least, most };
}

// What every fit needs: the pair's analysis, and the players as seen from the pair; or { problem }.
function _fitStart(micA, micB, players) {
  const a = stereoPairAnalysis(micA, micB, null, players);
  if (a.problem) return { problem: a.problem };
  if (!a.noImage && a.applies === false) {
    return { problem: a.notes[0] + ' Fitting its recording angle to the orchestra would not mean what it says.' };
  }
  const span = ensembleSpan(micA, micB, players);
  if (!span) return { problem: 'There are no players on the stage to fit the pair to.' };
  return { a, span };
}

// A fit that keeps the pair where it is cannot take in players wider than any pair records.
function _fitTooWide(span) {
  if (span.width < 180) return null;
  return { problem: 'From where the pair stands the orchestra spans ' + _deg(span.width) +
    ', more than any pair records (180° at the most): move the pair back first (Fit distance).' };
}

// The answer of a fit: the records as they would be (in the order given), with the recording
// angle and the players' width they give.
// A setting found at the very edge of a jump to "wider than 180°" can land past it once rounded
// to what a record keeps: that is no answer, and is never said as an angle of 0°. Nor is one that
// lands further from the width than _FIT_REACH (the setting fits only between two that a record
// can hold, or where another player comes to set the orchestra's width).
function _fitAnswer(out, players, extra) {
  const a = stereoPairAnalysis(out[0], out[1], null, players), span = ensembleSpan(out[0], out[1], players);
  if (a.angle === null) {
    return { problem: 'The setting that would fit lies at the edge where the pair stops reaching a loudspeaker: no setting a microphone can hold fits exactly.' };
  }
  if (span && Math.abs(a.angle - span.width) > _FIT_REACH) {
    return { problem: 'The nearest setting a microphone can hold makes the pair record ' + _deg(a.angle) + ' against the orchestra’s ' +
      _deg(span.width) + ': the two meet only where another player comes to set the orchestra’s width. Fit another setting, or move the pair a little first.' };
  }
  return Object.assign({ mics: out, angle: a.angle, width: span ? span.width : null }, extra);
}

function _deg(v) {
  return Math.round(v) + '°';
}

// The sentence of a search that found nothing: which way the pair cannot go far enough.
function _fitMiss(r, width, what, setting) {
  const w = _deg(width);
  if (r.least.v > 0) {
    const rec = r.least.v === Infinity ? 'wider than 180°' : _deg(r.least.v + width);
    return 'At its narrowest (' + setting(r.least.at) + ') the pair records ' + rec + ', wider than the orchestra’s ' + w +
      ': ' + what + ' cannot narrow it enough.';
  }
  if (r.most.v < 0) {
    return 'At its widest (' + setting(r.most.at) + ') the pair records ' + _deg(r.most.v + width) + ', narrower than the orchestra’s ' +
      w + ': ' + what + ' cannot widen it enough.';
  }
  return 'No ' + what + ' makes the pair record exactly the orchestra’s ' + w + '.';
}

/**
 * Moves both microphones together along the pair's axis (spacing and aims kept) to where the
 * players' width equals the recording angle, within `limits` ({ x: [lo, hi], z: [lo, hi] }, feet;
 * default: the positions a record may hold).
 * Gives { mics, move (feet along the axis, positive toward where it points), angle, width } or
 * { problem }.
 */
export function fitPairDistance(micA, micB, players, limits) {
  const s = _fitStart(micA, micB, players);
  if (s.problem) return s;
  const { a } = s;
  if (a.noImage) return { problem: a.sentence + ' Moving the pair does not change that: fit its angle or its spacing first.' };
  const r = a.axis * Math.PI / 180, ux = Math.sin(r), uz = Math.cos(r);
  const [lo, hi] = _fitAlongRange([micA, micB], ux, uz, limits);
  const moved = (m, t, round = v => v) => Object.assign({}, m, { x: round(num(m.x, 0) + t * ux), z: round(num(m.z, 0) + t * uz) });
  // The recording angle moves with the pair too: its sources are the outer players, nearer or
  // further and seen from higher or lower.
  const f = t => {
    const A = moved(micA, t), B = moved(micB, t), sp = ensembleSpan(A, B, players);
    return sp ? _angleOrWide(stereoPairAnalysis(A, B, null, players)) - sp.width : NaN;
  };
  const found = _nearestFit(f, 0, lo, hi, 0.5);
  if (found.at === null) {
    const why = found.least.v > 0
      ? (found.least.v === Infinity ? 'from there the pair records wider than 180°' : 'from there the pair records at least ' + _deg(found.least.v) + ' more than the orchestra spans')
      : found.most.v < 0 ? 'from there the orchestra spans at least ' + _deg(-found.most.v) + ' more than the pair records'
        : 'the two cross only where another player comes to set the orchestra’s width';
    return { problem: 'No place along the pair’s axis where a microphone may stand makes the orchestra’s width equal what the pair records (' + why + ').' };
  }
  const t = found.at;
  return _fitAnswer([micA, micB].map(m => moved(m, t, v => _fitRound(v, 3))), players, { move: t });
}

// The distances t (feet) along (ux, uz) by which every record can move and stay within `limits`
// (see fitPairDistance).
export function _fitAlongRange(list, ux, uz, limits) {
  const all = RECORD_RANGES.position;
  const lx = (limits && limits.x) || all, lz = (limits && limits.z) || all;
  let lo = -Infinity, hi = Infinity;
  for (const m of list) {
    for (const [p, u, [p0, p1]] of [[num(m.x, 0), ux, lx], [num(m.z, 0), uz, lz]]) {
      if (Math.abs(u) < 1e-12) continue;
      const a = (p0 - p) / u, b = (p1 - p) / u;
      lo = Math.max(lo, Math.min(a, b));
      hi = Math.min(hi, Math.max(a, b));
    }
  }
  return [Math.min(0, lo), Math.max(0, hi)];
}

/**
 * Keeps both microphones where they are and sets their aims symmetric about the pair's axis,
 * opened by the angle (0–180°) at which the recording angle equals the players' width.
 * Gives { mics, opening, was (the opening before), angle, width } or { problem }.
 */
export function fitPairAngle(micA, micB, players) {
  const s = _fitStart(micA, micB, players);
  if (s.problem) return s;
  const { a, span } = s;
  if (a.patterns[0] === 'omni' && a.patterns[1] === 'omni') {
    return { problem: 'Omnis hear every direction alike: turning them cannot narrow or widen what the pair records. Fit its spacing or its distance instead.' };
  }
  const wide = _fitTooWide(span);
  if (wide) return wide;
  const L = a.micL, axis = a.axis;
  // The pair opens as a bar: tilted as it is, mirrored as it is; the left one turned to the axis
  // less half the opening (more, when mirrored), records in the order given.
  const bar = pairBar(micA, micB), barTilt = bar.problem ? 0 : bar.tilt, sense = a.mirrored ? -1 : 1;
  const aimed = (open, round = v => v) => [micA, micB].map(m => {
    const level = { aim: wrapDegrees(axis + (m === L ? -sense : sense) * open / 2), tilt: 0 };
    return Object.assign({}, m, barTilt ? _barTurned(level, axis, barTilt, round) : { aim: round(level.aim) });
  });
  const f = open => _angleOrWide(stereoPairAnalysis(...aimed(open), null, players)) - span.width;
  const was = pairOpening(micA, micB);
  const found = _nearestFit(f, was, _FIT_OPENING[0], _FIT_OPENING[1], 1);
  if (found.at === null) {
    return { problem: _fitMiss(found, span.width, 'turning', o => 'aims ' + Math.round(o) + '° apart') };
  }
  const open = _fitRound(found.at, 1);
  return _fitAnswer(aimed(open, v => _fitRound(v, 1)), players, { opening: open, was });
}

/**
 * Keeps the pair's midpoint and aims and sets the spacing (0–3 m, along the line the capsules
 * stand on, or across the axis when they stand in one place) at which the recording angle equals
 * the players' width. Gives { mics, spacing (m), was (m), angle, width } or { problem }.
 */
export function fitPairSpacing(micA, micB, players, limits, { metric = false } = {}) {
  const s = _fitStart(micA, micB, players);
  if (s.problem) return s;
  const { a, span } = s;
  const wide = _fitTooWide(span);
  if (wide) return wide;
  const L = a.micL, R = a.micR, mid = a.mid;
  let dx = num(R.x, 0) - num(L.x, 0), dz = num(R.z, 0) - num(L.z, 0);
  const d = Math.hypot(dx, dz);
  if (d > 1e-6) { dx /= d; dz /= d; } else {
    const r = a.axis * Math.PI / 180;
    dx = Math.cos(r); dz = -Math.sin(r);    // across the axis, toward its right
  }
  // The records in the order given, half the spacing either side of the midpoint.
  const spaced = (sp, round = v => v) => [micA, micB].map(m => {
    const h = (m === L ? -sp : sp) * _FIT_M_TO_FT / 2;
    return Object.assign({}, m, { x: round(mid.x + h * dx), z: round(mid.z + h * dz) });
  });
  const f = sp => _angleOrWide(stereoPairAnalysis(...spaced(sp), null, players)) - span.width;
  // A spacing wider than the model describes is no answer.
  const found = _nearestFit(f, a.spacing, _FIT_SPACING[0], Math.min(_FIT_SPACING[1], STEREO_WIDE_SPACING), 0.01);
  if (found.at === null) return { problem: _fitMiss(found, span.width, 'spacing', sp => pairSpacingText(sp, { metric }) + ' apart') };
  return _fitAnswer(spaced(found.at, v => _fitRound(v, 3)), players, { spacing: found.at, was: a.spacing });
}

// A capsule's axis ({ aim, tilt }, degrees) turned with a bar whose axis faces `axis` degrees in
// plan, tilted `by` degrees further down about the level line across it: { aim, tilt }, each
// through `round`. An axis turned straight up or down keeps its aim.
function _barTurned(m, axis, by, round = v => v) {
  const v = capsuleAxis(micAim(m), micTilt(m));
  const a = axis * Math.PI / 180, d = by * Math.PI / 180;
  const f = [Math.sin(a), 0, Math.cos(a)], e = [Math.cos(a), 0, -Math.sin(a)];
  const ve = v[0] * e[0] + v[2] * e[2], vf = v[0] * f[0] + v[2] * f[2], vu = v[1];
  const f2 = vf * Math.cos(d) + vu * Math.sin(d), u2 = vu * Math.cos(d) - vf * Math.sin(d);
  const x = ve * e[0] + f2 * f[0], z = ve * e[2] + f2 * f[2];
  const aim = Math.hypot(x, z) < 1e-9 ? micAim(m) : Math.atan2(x, z) * 180 / Math.PI;
  const tilt = Math.asin(Math.max(-1, Math.min(1, -u2))) * 180 / Math.PI;
  return { aim: round(wrapDegrees(aim)), tilt: round(tilt) + 0 };
}

/**
 * A pair as one bar: { axis, tilt, opening } in degrees, `axis` where the bisector of its two
 * capsules' axes points in plan, `tilt` how far that bisector points below level, `opening` the
 * angle between the two axes (pairOpening); or { problem } when they point opposite ways.
 */
export function pairBar(mL, mR) {
  const u = capsuleAxis(micAim(mL), micTilt(mL)), v = capsuleAxis(micAim(mR), micTilt(mR));
  const b = [u[0] + v[0], u[1] + v[1], u[2] + v[2]];
  const n = Math.hypot(b[0], b[1], b[2]);
  if (n < 1e-6) return { problem: 'The two microphones point opposite ways: they make no bar to tilt.' };
  const axis = Math.hypot(b[0], b[2]) > 1e-6 * n ? Math.atan2(b[0], b[2]) * 180 / Math.PI
    : wrapDegrees(micAim(mL) + wrapDegrees(micAim(mR) - micAim(mL)) / 2);
  const t = axis * Math.PI / 180;
  const tilt = Math.atan2(-b[1], b[0] * Math.sin(t) + b[2] * Math.cos(t)) * 180 / Math.PI;
  return { axis: wrapDegrees(axis), tilt: tilt + 0, opening: pairOpening(mL, mR) };
}

/**
 * Tilts a pair as one rigid bar: both capsules turned about the level line across the pair's
 * bisector (pairBar), so that the bisector points `tilt` degrees below level (−90…90), the
 * opening between them kept. Places stay. Gives { mics (copies, aim and tilt to a tenth of a
 * degree), tilt, was } or { problem }.
 */
export function tiltPair(mL, mR, tilt) {
  const bar = pairBar(mL, mR);
  if (bar.problem) return bar;
  const want = Math.max(-90, Math.min(90, tilt));
  const turned = [mL, mR].map(m => Object.assign({}, m, _barTurned(m, bar.axis, want - bar.tilt, v => _fitRound(v, 1))));
  return { mics: turned, tilt: want, was: bar.tilt };
}
