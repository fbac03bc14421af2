// The real path from a source to a capsule, in three dimensions: what the stereo model and the
// hearing model share. Records keep positions in feet: x across the stage (positive to the
// right, seen from the hall), z upstage, heights above the stage floor. Angles in degrees: a
// microphone's aim is 0 upstage and positive toward +x; its tilt is how far below level its
// axis points (negative: above level).

// A seated player's instrument above the floor (or the riser's top): 1.2 m.
const SOURCE_HEIGHT_FT = 1.2 / 0.3048;

/** A microphone's tilt in degrees below level (−90…90); absent, empty or not a number: 0. */
function micTilt(m) {
  const v = m ? m.tilt : undefined;
  if (v === undefined || v === null || v === '') return 0;
  const d = typeof v === 'number' ? v : Number(v);
  if (!Number.isFinite(d)) return 0;
  return Math.max(-90, Math.min(90, d)) || 0;
}

/** The unit vector a capsule points along, [x, y, z] (y up), from its aim and tilt in degrees. */
function capsuleAxis(aimDeg, tiltDeg) {
  const a = aimDeg * Math.PI / 180, t = tiltDeg * Math.PI / 180;
  return [Math.sin(a) * Math.cos(t), -Math.sin(t), Math.cos(a) * Math.cos(t)];
}

/** Where a player's sound comes from, in feet: its place and its height (on its riser, if any). */
function sourceOf(player) {
  const riser = player && player.riser && Number.isFinite(player.riser.h) ? Math.max(0, player.riser.h) : 0;
  return { x: num(player && player.x, 0), z: num(player && player.z, 0), y: riser + SOURCE_HEIGHT_FT };
}

/**
 * The path from a source at (x, z), height y (feet; y absent: a seated player on the floor) to the
 * capsule of microphone `m`: { r, dir, off } with r the distance in metres, dir the unit vector
 * from the capsule toward the source ([x, y, z]) and off its angle from the capsule's axis in
 * degrees (0…180). A source on the capsule itself gives r 0 and off 0.
 */
function capsulePath(m, x, z, y) {
  const ft = 0.3048;
  const dx = (num(x, 0) - num(m.x, 0)) * ft;
  const dy = ((y === undefined ? SOURCE_HEIGHT_FT : num(y, 0)) - num(m.height, 6)) * ft;
  const dz = (num(z, 0) - num(m.z, 0)) * ft;
  const r = Math.hypot(dx, dy, dz);
  if (r === 0) return { r: 0, dir: capsuleAxis(micAim(m), micTilt(m)), off: 0 };
  const dir = [dx / r, dy / r, dz / r];
  const ax = capsuleAxis(micAim(m), micTilt(m));
  const c = Math.max(-1, Math.min(1, dir[0] * ax[0] + dir[1] * ax[1] + dir[2] * ax[2]));
  return { r, dir, off: Math.acos(c) * 180 / Math.PI };
}
