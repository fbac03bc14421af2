// A seating drawn in onto a stage too small for it: its rows compressed toward the front centre,
// then the chairs spaced to their players' footprints, each footprint kept whole on the stage and
// off the conductor's podium. Where the stage cannot hold the players even so, the parts left
// crowded are named instead, and the stage that holds the seating as it stands is given.

import { chairFootprint } from './footprints.js';
import { PODIUM_Z } from './sections.js';
import { FT_M } from './units.js';
import { num } from './values.js';

// The podium kept free (ft): its centre and reach, as the new chairs keep off it.
const _PODIUM = Object.freeze({ x: 0, z: PODIUM_Z, r: 1.5 });
// How many passes of spacing may run before the stage is taken to be too small, and over how
// many the spacing must gain.
const _PASSES = 600, _STALL = 60;
// Places are kept to the hundredth of a foot; the spacing keeps this much more apart, so that the
// rounding never brings two footprints together.
const _ROUND = 100, _SLACK = 0.02;

/** How far a chair reaches from its centre (ft): half the larger side of its footprint, whichever way it faces. */
export function chairReach(c, table) {
  const f = chairFootprint(c, table);
  return Math.max(f.ww, f.wd) / 2;
}

/**
 * The pairs of chairs (indexes into `places`, each { x, z, r } in ft) nearer each other than
 * their footprints allow, and those on the podium (j = -1).
 */
export function crowdedPairs(places) {
  const out = [];
  for (let i = 0; i < places.length; i++) {
    const a = places[i];
    if (Math.hypot(a.x - _PODIUM.x, a.z - _PODIUM.z) < a.r + _PODIUM.r - 1e-6) out.push([i, -1]);
    for (let j = i + 1; j < places.length; j++) {
      const b = places[j];
      if (Math.hypot(a.x - b.x, a.z - b.z) < a.r + b.r - 1e-6) out.push([i, j]);
    }
  }
  return out;
}

// Whether a place of reach r stands whole on the stage (w × d ft).
function _within(p, stage) {
  return Math.abs(p.x) <= stage.w / 2 - p.r + 1e-6 && p.z >= p.r - 1e-6 && p.z <= stage.d - p.r + 1e-6;
}

// A place beyond an edge of the stage brought inside it, a rounding's width within the edge.
function _clamp(p, stage) {
  const m = 1 / _ROUND, hw = stage.w / 2 - p.r, lo = p.r, hi = stage.d - p.r;
  if (Math.abs(p.x) > hw) p.x = Math.sign(p.x) * Math.max(0, hw - m);
  if (hi < lo) p.z = stage.d / 2;
  else if (p.z < lo) p.z = Math.min(lo + m, stage.d / 2);
  else if (p.z > hi) p.z = Math.max(hi - m, stage.d / 2);
}

// One pass of spacing: each pair nearer than its footprints is pushed apart along the line of
// their centres, half each; a chair on the podium is pushed off it, sideways where an edge holds
// it. Gives how far, in all, the chairs stood too near (ft; 0 when none did).
function _spaceOnce(places, stage) {
  let over = 0;
  const cell = 2 * places.reduce((m, p) => Math.max(m, p.r), _PODIUM.r) + _SLACK;
  const cells = new Map();
  places.forEach((p, i) => {
    const k = Math.floor(p.x / cell) + ',' + Math.floor(p.z / cell);
    if (!cells.has(k)) cells.set(k, []);
    cells.get(k).push(i);
  });
  places.forEach((a, i) => {
    const pneed = a.r + _PODIUM.r + _SLACK;
    let pd = Math.hypot(a.x - _PODIUM.x, a.z - _PODIUM.z);
    if (pd < pneed) {
      over += pneed - pd;
      const ux = pd > 1e-9 ? (a.x - _PODIUM.x) / pd : (i % 2 ? 1 : -1), uz = pd > 1e-9 ? (a.z - _PODIUM.z) / pd : 0;
      a.x += ux * (pneed - pd); a.z += uz * (pneed - pd);
      _clamp(a, stage);
      pd = Math.hypot(a.x - _PODIUM.x, a.z - _PODIUM.z);
      if (pd < pneed) a.x = _PODIUM.x + (a.x < _PODIUM.x || (a.x === _PODIUM.x && i % 2) ? -1 : 1) * Math.sqrt(Math.max(0, pneed * pneed - (a.z - _PODIUM.z) ** 2));
    }
    const ci = Math.floor(a.x / cell), cj = Math.floor(a.z / cell);
    for (let di = -1; di <= 1; di++) {
      for (let dj = -1; dj <= 1; dj++) {
        for (const j of cells.get((ci + di) + ',' + (cj + dj)) || []) {
          if (j <= i) continue;
          const b = places[j], need = a.r + b.r + _SLACK;
          let dx = b.x - a.x, dz = b.z - a.z;
          const d = Math.hypot(dx, dz);
          if (d >= need - _SLACK / 4) continue;
          over += need - d;
          if (d < 1e-9) { dx = (i + j) % 2 ? 1 : -1; dz = 0.5; } else { dx /= d; dz /= d; }
          const n = Math.hypot(dx, dz), push = (need - d) / 2;
          a.x -= dx / n * push; a.z -= dz / n * push;
          b.x += dx / n * push; b.z += dz / n * push;
          _clamp(a, stage); _clamp(b, stage);
        }
      }
    }
  });
  return over;
}

// The parts of which `is(chair, index)` holds for some chairs, in the seating's order:
// [{ label, n, of }], n of the part's `of` chairs.
function _partsWhere(chairs, is) {
  const parts = new Map();
  chairs.forEach((c, i) => {
    const label = String(c.label || c.section || 'chair');
    const part = parts.get(label) || { label, n: 0, of: 0 };
    part.of++;
    if (is(c, i)) part.n++;
    parts.set(label, part);
  });
  return [...parts.values()].filter(p => p.n > 0);
}

/** The chairs whose centres stand off the stage (w × d ft), by part ([{ label, n, of }]); empty when none does. */
export function chairsOffStage(chairs, stage) {
  return _partsWhere(chairs, c => Math.abs(num(c.x)) > stage.w / 2 || num(c.z) < 0 || num(c.z) > stage.d);
}

// A stage size (ft) rounded up to a figure of the plan's units: the half metre, or the foot.
function _roundUp(ft, metric) {
  return metric ? Math.ceil(ft * FT_M * 2 - 1e-9) / 2 / FT_M : Math.ceil(ft - 1e-9);
}

/**
 * The stage (w × d ft, rounded up to the half metre with `metric`, else the foot) that holds every
 * chair's footprint where it stands now; never smaller than `stage`.
 */
export function stageHolding(chairs, stage, table, metric = false) {
  let w = stage.w, d = stage.d;
  for (const c of chairs) {
    const r = chairReach(c, table);
    w = Math.max(w, _roundUp(2 * (Math.abs(num(c.x)) + r), metric));
    d = Math.max(d, _roundUp(num(c.z) + r, metric));
  }
  return { w, d };
}

/**
 * The seating `chairs` (records with id, label, section, x, z and their sizes; `table` the section
 * table their footprints are read by) fitted to a stage of w × d ft:
 *   moves    [{ kind: 'inst', id, x, z }] for the chairs that move, the seating drawn in toward the
 *            front centre (`scale`: { x, z }, by how much) and then spaced so that no two chairs
 *            stand nearer than their footprints' reach nor on the podium, every footprint whole on
 *            the stage; empty when `crowded` is not
 *   crowded  the parts the stage cannot hold at their footprints, [{ label, n, of }]: n of the
 *            part's `of` chairs left too near another; empty when the fit holds
 *   stage    the stage that holds the seating where it stands (stageHolding)
 */
export function fitSeating(chairs, stage, table, metric = false) {
  let sx = 1, sz = 1;
  const places = chairs.map(c => ({ x: num(c.x), z: num(c.z), r: chairReach(c, table) }));
  for (const p of places) {
    if (Math.abs(p.x) + p.r > stage.w / 2 && p.x !== 0) sx = Math.min(sx, Math.max(0, stage.w / 2 - p.r - 1 / _ROUND) / Math.abs(p.x));
    if (p.z + p.r > stage.d && p.z > 0) sz = Math.min(sz, Math.max(0, stage.d - p.r - 1 / _ROUND) / p.z);
  }
  for (const p of places) { p.x *= sx; p.z *= sz; _clamp(p, stage); }
  // Footprints that take more floor than the stage has never fit; spacing that stops gaining stops.
  const floor = places.reduce((s, p) => s + Math.PI * p.r * p.r, 0);
  const before = [];
  for (let pass = 0; pass < _PASSES && floor <= stage.w * stage.d; pass++) {
    const over = _spaceOnce(places, stage);
    if (!over) break;
    before.push(over);
    if (pass >= _STALL && over > 0.97 * before[pass - _STALL]) break;
  }
  // Rounded, never past an edge it stood within.
  const down = v => Math.floor(v * _ROUND + 1e-9) / _ROUND, up = v => Math.ceil(v * _ROUND - 1e-9) / _ROUND;
  for (const p of places) {
    const hw = down(stage.w / 2 - p.r), on = _within(p, stage);
    p.x = Math.round(p.x * _ROUND) / _ROUND;
    p.z = Math.round(p.z * _ROUND) / _ROUND;
    if (on && hw >= 0) p.x = Math.max(-hw, Math.min(hw, p.x));
    if (on) p.z = Math.max(up(p.r), Math.min(down(stage.d - p.r), p.z));
  }
  const near = crowdedPairs(places);
  const bad = new Set();
  for (const [i, j] of near) { bad.add(i); if (j >= 0) bad.add(j); }
  places.forEach((p, i) => { if (!_within(p, stage)) bad.add(i); });
  const crowded = _partsWhere(chairs, (c, i) => bad.has(i));
  const moves = crowded.length ? [] : chairs.map((c, i) => ({ kind: 'inst', id: c.id, x: places[i].x, z: places[i].z }))
    .filter((m, i) => m.x !== num(chairs[i].x) || m.z !== num(chairs[i].z));
  return { moves, crowded, scale: { x: sx, z: sz }, stage: stageHolding(chairs, stage, table, metric) };
}
