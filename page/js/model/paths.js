// The real path from a source to a capsule, in three dimensions: what the stereo model and the
// hearing model share. Records keep positions in feet: x across the stage (positive to the
// right, seen from the hall), z upstage, heights above the stage floor. Angles in degrees: a
// microphone's aim is 0 upstage and positive toward +x; its tilt is how far below level its
// axis points (negative: above level).

// A seated player's instrument above the floor (or the riser's top): 1.2 m.
import { wrapDegrees, capsuleAxis, micAim, micTilt } from './patterns.js';
import { num } from './values.js';

export const SOURCE_HEIGHT_FT = 1.2 / 0.3048;

/** Where a player's sound comes from, in feet: its place and its height (on its riser, if any). */
export function sourceOf(player) {
  const riser = player && player.riser && Number.isFinite(player.riser.h) ? Math.max(0, player.riser.h) : 0;
  return { x: num(player && player.x, 0), z: num(player && player.z, 0), y: riser + SOURCE_HEIGHT_FT };
}

/**
 * The aim and tilt (degrees, to a tenth, as records keep them) that point microphone `m`'s axis at
 * the point `p` ({ x, z, y } in feet, y its height): { aim, tilt }. A point straight below or above
 * the capsule keeps the microphone's aim.
 */
export function aimToward(m, p) {
  const x = num(m.x, 0), z = num(m.z, 0), y = num(m.height, 6);
  const dx = p.x - x, dz = p.z - z, flat = Math.hypot(dx, dz);
  const tenth = v => Math.round(v * 10) / 10 + 0;
  const aim = flat < 1e-9 ? micAim(m) : wrapDegrees(Math.atan2(dx, dz) * 180 / Math.PI);
  return { aim: tenth(aim), tilt: tenth(Math.atan2(y - p.y, flat) * 180 / Math.PI) };
}

/**
 * A capsule as the paths from sources to it need it: its place in feet ({ x, y, z }, y its height)
 * and the unit vector its axis points along (`ax`). Worked out once for many sources.
 */
export function capsuleOf(m) {
  return { x: num(m.x, 0), y: num(m.height, 6), z: num(m.z, 0), ax: capsuleAxis(micAim(m), micTilt(m)) };
}

// The path from a source at (x, z), height y (feet) to a capsule of capsuleOf, written into `out`
// (many sources against one capsule make no garbage): r the distance in metres, dx, dy, dz the
// path in metres from the capsule toward the source, cos the cosine of the angle between the
// capsule's axis and the source (1 for a source on the capsule itself).
export function _capsulePathFrom(cap, x, z, y, out) {
  const ft = 0.3048;
  const dx = (x - cap.x) * ft, dy = (y - cap.y) * ft, dz = (z - cap.z) * ft;
  const r = Math.sqrt(dx * dx + dy * dy + dz * dz);
  const ax = cap.ax;
  out.r = r; out.dx = dx; out.dy = dy; out.dz = dz;
  out.cos = r === 0 ? 1 : Math.max(-1, Math.min(1, (dx * ax[0] + dy * ax[1] + dz * ax[2]) / r));
  return out;
}

/**
 * The path from a source at (x, z), height y (feet; y absent: a seated player on the floor) to the
 * capsule of microphone `m`: { r, dir, off } with r the distance in metres, dir the unit vector
 * from the capsule toward the source ([x, y, z]) and off its angle from the capsule's axis in
 * degrees (0…180). A source on the capsule itself gives r 0 and off 0.
 */
export function capsulePath(m, x, z, y) {
  const cap = capsuleOf(m);
  const p = _capsulePathFrom(cap, num(x, 0), num(z, 0), y === undefined ? SOURCE_HEIGHT_FT : num(y, 0), {});
  const dir = p.r === 0 ? cap.ax : [p.dx / p.r, p.dy / p.r, p.dz / p.r];
  return { r: p.r, dir, off: Math.acos(p.cos) * 180 / Math.PI };
}
