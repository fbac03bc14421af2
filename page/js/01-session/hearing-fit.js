// The hearing model's fit actions, pure functions over the records: a spot's aim that puts its
// null on its loudest neighbour, and the distance of a main pair that gives a chosen direct to
// reverberant ratio in the hall. Each gives the records as they would be, or { problem }.

// How far below on-axis a spot's target may fall when its null is aimed away: 3 dB; and how far
// below on-axis the neighbour must fall to count as in the null: 20 dB.
const NULL_FIT_TARGET_DB = -3;
const NULL_FIT_DEPTH_DB = -20;

/**
 * The aim (degrees, its tilt kept) that puts microphone `micId`'s null on its loudest neighbour
 * (20 dB or more under on-axis) while its target stays within 3 dB of on-axis: { aim, was, neighbour (the part's
 * entry), before and after (the neighbour's dB against the target) } or { problem }.
 */
function fitNullToNeighbour(micId, seating) {
  const s = seating || _hearingSeating();
  const m = mics.find(x => x.id === micId);
  const spill = _spillOfMic(m, s);
  if (spill.problem) return { problem: spill.problem };
  if (spill.target.orchestra) return { problem: _micTitle(m) + ' hears the whole orchestra: it has no neighbour to turn away from.' };
  const n = loudestNeighbour(spill);
  if (!n) return { problem: _micTitle(m) + ' hears no other part: there is nothing to turn away from.' };
  const p = _patternEntry(m.pattern);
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
 * fitPairDistance): { mics, move (feet, positive toward where it points), db } or { problem }.
 */
function fitPairToHall(micA, micB, room, drDb, limits, seating) {
  const s = seating || _hearingSeating();
  const c = acousticCentre(s);
  if (!c) return { problem: 'No players are seated: there is no orchestra to fit the pair to.' };
  const first = directToReverberant(pairAsOne(micA, micB), c.x, c.z, c.y, room);
  if (first.problem) return { problem: first.problem };
  const axis = pairAsOne(micA, micB).aim * Math.PI / 180, ux = Math.sin(axis), uz = Math.cos(axis);
  const [lo, hi] = _fitAlongRange([micA, micB], ux, uz, limits);
  const moved = (m, t, round = v => v) => Object.assign({}, m, { x: round(num(m.x, 0) + t * ux), z: round(num(m.z, 0) + t * uz) });
  const dr = t => directToReverberant(pairAsOne(moved(micA, t), moved(micB, t)), c.x, c.z, c.y, room).db;
  const found = _nearestFit(t => dr(t) - drDb, 0, lo, hi, 0.5);
  if (found.at === null) {
    return { problem: 'No place along the pair’s axis where a microphone may stand gives ' + _dbText(drDb) + ' over the hall (from there: ' +
      _dbText(drDb + found.least.v) + ' to ' + _dbText(drDb + found.most.v) + ').' };
  }
  const t = found.at;
  const out = [micA, micB].map(m => moved(m, t, v => _fitRound(v, 3)));
  return { mics: out, move: t, db: dr(t) };
}
