// Where new chairs go: beside or behind the chairs they join (the same part, else the same
// instrument, else the same section), never onto another chair nor the conductor's podium; a new
// section as a block of free places, behind the seating where the stage is deep enough; a chorus
// in rows on risers, each voice added in rows of its own; a soloist at the front by the conductor; a continuo keyboard by the podium and
// the cellos. A chair the stage has no room for is placed behind the seating and marked `behind`,
// for the caller to say so. Places are to the half foot, as a dragged chair snaps (snapTo). Pure:
// the seating and the stage in, the new chairs' places out.

import { INST_SECTIONS, chairFacing, drawnChairSize } from '../01-session/sections.js';
import { snapTo } from '../03-stage/camera.js';
import { footprintOf } from '../model/footprints.js';
import { readPart } from '../model/hearing.js';
import { RECORD_RANGES } from '../model/records.js';
import { chairReach } from '../model/seating-fit.js';
import { PODIUM_Z, sectionIn } from '../model/sections.js';
import { FT_M } from '../model/units.js';
import { num } from '../model/values.js';

const _PLACE_CLEAR = 0.8;       // ft kept free between two chairs' footprints
const _PLACE_PITCH = 3;         // ft between the chairs of a block's row, and between its rows
// The front of the stage kept free of new chairs, ft from its edge to a new chair's footprint: the
// lip where the conductor's podium and the front microphones stand (at most a third of the stage).
const _PLACE_LIP = 2;
// How far (ft) from the nearest chair of its own part a place beside its section may be before the
// free place of the stage nearest to the part is looked for.
const _PLACE_FAR = 6;
// A chorus: each singer's footprint and the room across a row (ft), a row's depth (ft), the step
// of its risers from row to row (8 in; in a plan in metres, 20 cm: `stepM`), and the room kept free
// at each side of the stage (ft).
const _CHORUS_ROWS = Object.freeze({ size: 1.8, pitch: 2, depth: 3, step: 8 / 12, stepM: 0.2, side: 3 });
// The conductor's podium, kept free of new chairs: its centre (ft) and how far it reaches from it.
const _PODIUM = Object.freeze({ x: 0, z: PODIUM_Z, r: 1.5 });

// How far a chair reaches from its centre (ft), by the footprint it is drawn with.
function _chairReach(c) {
  return chairReach(c, INST_SECTIONS);
}

// The circles a footprint of ww × wd ft at (x, z), turned by `facing` (radians, as chairCorners
// turns it), is kept free as: as many as its long side holds of its short one, in a line along the
// long side, each of half the short side's reach; one for a square.
function _footCircles(x, z, ww, wd, facing) {
  const short = Math.min(ww, wd), long = Math.max(ww, wd), k = Math.max(1, Math.ceil(long / short - 1e-9));
  const step = k > 1 ? (long - short) / (k - 1) : 0, co = Math.cos(facing), si = Math.sin(facing);
  const out = [];
  for (let i = 0; i < k; i++) {
    const t = (i - (k - 1) / 2) * step, u = ww > wd ? t : 0, v = ww > wd ? 0 : t;
    out.push({ x: x + u * co + v * si, z: z - u * si + v * co, r: short / 2 });
  }
  return out;
}

// Records by squares of 4 ft of the floor, for what stands near a point.
function _floorCells() {
  const cell = 4, cells = new Map();
  const key = (i, j) => i + ',' + j;
  return {
    add(rec) {
      const k = key(Math.floor(rec.x / cell), Math.floor(rec.z / cell));
      if (!cells.has(k)) cells.set(k, []);
      cells.get(k).push(rec);
    },
    // Each record within `reach` ft of (x, z) (and some a little further) to `visit`, until it answers true.
    some(x, z, reach, visit) {
      const n = Math.ceil(reach / cell), i0 = Math.floor(x / cell), j0 = Math.floor(z / cell);
      for (let i = i0 - n; i <= i0 + n; i++) {
        for (let j = j0 - n; j <= j0 + n; j++) {
          for (const rec of cells.get(key(i, j)) || []) if (visit(rec)) return true;
        }
      }
      return false;
    },
  };
}

// The chairs on the floor, each as the circles of its footprint (_footCircles): whether the new
// chair's footprint (`foot`, { ww, wd } ft, facing the audience) at (x, z) keeps _PLACE_CLEAR from
// every one, and the chair nearest to a point (within 8 ft; null when none).
function _placeGrid(chairs, foot) {
  const cells = _floorCells();
  let most = 0;
  const keep = (x, z, r, chair = null) => {
    if (r > most) most = r;
    cells.add({ x, z, r, chair });
  };
  const add = c => {
    const f = drawnChairSize(c);
    for (const o of _footCircles(num(c.x), num(c.z), f.ww, f.wd, chairFacing(c))) keep(o.x, o.z, o.r, c);
  };
  chairs.forEach(add);
  const own = _footCircles(0, 0, foot.ww, foot.wd, 0);
  const free = (x, z) => own.every(a => !cells.some(x + a.x, z + a.z, a.r + most + _PLACE_CLEAR,
    o => Math.hypot(o.x - x - a.x, o.z - z - a.z) < a.r + o.r + _PLACE_CLEAR - 1e-9));
  const nearest = (x, z) => {
    let best = 8, near = null;
    cells.some(x, z, best, o => {
      const d = Math.hypot(o.x - x, o.z - z);
      if (o.chair && d < best) { best = d; near = o.chair; }
      return false;
    });
    return near;
  };
  return { add, keep, free, nearest };
}

// A label as the placing compares it: trimmed, lower case; and its first word ("fl" of "Fl 3").
function _placeLabel(label) { return String(label == null ? '' : label).trim().toLowerCase(); }
function _placeWord(label) { return _placeLabel(label).split(/\s+/)[0]; }

// Whether players of `label` in `section` sing in a chorus (the label, or the section, names one).
function _placesChorus(label, section) {
  return readPart(label, section, INST_SECTIONS).key === 'chorus';
}

// A new chair's footprint, [across, deep] in feet: that of the instrument its label names (the
// instrument table's), else an ordinary chair (footprintOf).
function _placeSize(label, section) {
  const f = footprintOf(label, section, INST_SECTIONS);
  return [f.ww, f.wd];
}

// How near a chair is to a new one of `label` in `section`: 0 its own part, 1 its instrument (a
// label that starts with the same word: "Fl 1" for "Fl 3"), 2 its section, 3 another section.
function _kinOf(c, label, section) {
  if (!c) return 0;
  return _placeLabel(c.label) === _placeLabel(label) ? 0 : _placeWord(c.label) === _placeWord(label) ? 1 : c.section === section ? 2 : 3;
}

// Whether (x, z) with reach r lies on the stage (w × d ft).
function _onStage(x, z, r, stage) {
  return Math.abs(x) <= stage.w / 2 - r && z >= r && z <= stage.d - r;
}

/** Whether a new chair's place (as newChairPlaces gives it, with its footprint) lies on the stage (w × d ft). */
export function _placeOnStage(p, stage) {
  return _onStage(p.x, p.z, Math.max(p.ww, p.wd) / 2, stage);
}

// Whether a new chair of reach r at (x, z) keeps off the stage's front lip (see _PLACE_LIP).
function _offLip(z, r, stage) {
  return z - r >= Math.min(_PLACE_LIP, stage.d / 3);
}

// The places beside and behind the chairs of a section where a new chair of reach r may go, kept
// up to date as chairs join: `around(a)` adds those of chair `a` (beside it along its row, on an arc
// along the arc, and behind it, away from where it looks), `placed(c)` looks again at the places
// near a chair just put down, and `best(cx, cz)` is the free place that keeps closest to its own:
// first one whose nearest chair is of its own part, then its instrument, then its section (one
// whose nearest chair is another's stands among them); then one beside its own part, instrument,
// section; then the one nearest (cx, cz). A place beside a chair on the stage stays on the stage.
function _placePool(grid, stage, label, section, r) {
  const pool = new Map(), near = _floorCells();
  const look = p => {
    p.free = grid.free(p.x, p.z);
    p.kin = _kinOf(grid.nearest(p.x, p.z), label, section);
  };
  const around = a => {
    const ax = num(a.x), az = num(a.z), reach = _chairReach(a);
    const s = Math.max(_PLACE_PITCH, r + reach + _PLACE_CLEAR), on = _onStage(ax, az, reach, stage);
    const level = _kinOf(a, label, section), f = chairFacing(a), co = Math.cos(f), si = Math.sin(f);
    for (const [u, v] of [[-s, 0], [s, 0], [0, s], [-s, s], [s, s]]) {
      const x = snapTo(ax + u * co + v * si, 0.5), z = snapTo(az - u * si + v * co, 0.5);
      if (Math.abs(x) > RECORD_RANGES.position[1] || Math.abs(z) > RECORD_RANGES.position[1]) continue;
      if (on && !_onStage(x, z, r, stage)) continue;
      if (!_offLip(z, r, stage)) continue;
      const key = x + ',' + z;
      const had = pool.get(key);
      if (had) { had.level = Math.min(had.level, level); continue; }
      const p = { x, z, level };
      look(p);
      pool.set(key, p);
      near.add(p);
    }
  };
  const placed = c => near.some(num(c.x), num(c.z), 8 + _PLACE_CLEAR, p => { look(p); return false; });
  // Where no free place has a chair of its own part nearest, the one nearest to a chair of its
  // part comes first: the part grows at its edge rather than among another part.
  const part = [];
  const fromPart = p => part.reduce((d, c) => Math.min(d, Math.hypot(num(c.x) - p.x, num(c.z) - p.z)), Infinity);
  const before = (p, q) => (Math.min(p.kin, 1) - Math.min(q.kin, 1) || p.gap - q.gap || p.kin - q.kin || p.level - q.level ||
    p.cost - q.cost || q.z - p.z || p.x - q.x) < 0;
  const best = (cx, cz) => {
    let win = null;
    for (const p of pool.values()) {
      if (!p.free) continue;
      p.cost = Math.hypot(p.x - cx, p.z - cz);
      p.gap = p.kin === 0 || !part.length ? 0 : Math.round(fromPart(p) * 2) / 2;
      if (!win || before(p, win)) win = p;
    }
    return win;
  };
  const joined = c => { if (_kinOf(c, label, section) === 0) part.push(c); };
  return { around, placed, best, joined, fromPart };
}

// The free place on the stage, off its lip, nearest to (cx, cz) for a chair of reach r whose
// nearest chair is of `section` (else any free place): the places of a 1 ft grid tried from the
// nearest out; null when the stage has none.
function _nearestFree(grid, stage, r, cx, cz, section) {
  const spots = [];
  for (let x = Math.ceil(-stage.w / 2 + r); x <= stage.w / 2 - r; x++) {
    for (let z = Math.ceil(r); z <= stage.d - r; z++) if (_offLip(z, r, stage)) spots.push([x, z, Math.hypot(x - cx, z - cz)]);
  }
  spots.sort((a, b) => a[2] - b[2] || b[1] - a[1] || a[0] - b[0]);
  const free = spots.filter(([x, z]) => grid.free(x, z));
  const beside = free.find(([x, z]) => { const c = grid.nearest(x, z); return c && c.section === section; });
  const at = beside || free[0];
  return at ? { x: at[0], z: at[1] } : null;
}

// The depth (ft) just behind every chair of the seating, with room kept free; 4 ft for none.
function _behindSeating(chairs) {
  let back = -Infinity;
  for (const c of chairs) back = Math.max(back, num(c.z) + _chairReach(c));
  return Number.isFinite(back) ? back + _PLACE_CLEAR : 4;
}

// The places of a block of n: rows of `per` (the last holds the rest), each centred on cx, the
// front one at z0 and each next `depth` ft further upstage; `row` counts them from the front.
function _blockAt(n, per, cx, z0, pitch, depth) {
  const out = [];
  for (let row = 0; out.length < n; row++) {
    const k = Math.min(per, n - out.length);
    for (let j = 0; j < k; j++) out.push({ x: snapTo(cx + (j - (k - 1) / 2) * pitch, 0.5), z: z0 + row * depth, row });
  }
  return out;
}

// n places in rows behind the seating, centred across the stage: as few rows as the stage's width
// allows (`pitch` ft between places, `side` ft free at each side), as even as they can be; the
// first row `depth` / 2 behind the seating, the next ones `depth` further back each.
function _blockRows(chairs, n, stage, { pitch, depth, side, size }) {
  const across = Math.max(1, Math.floor((stage.w - 2 * side - size) / pitch) + 1);
  const rows = Math.ceil(n / across);
  const z0 = Math.ceil((_behindSeating(chairs) + depth / 2) * 2) / 2;
  return _blockAt(n, Math.ceil(n / rows), 0, z0, pitch, depth);
}

// A block of n free places on the stage, off its lip, for footprints of reach r, `pitch` ft apart
// in a row and rows `depth` ft apart: the rows behind the seating (`behind`) where they stand on
// the stage, else, of the blocks with as few rows as can be (never more rows than twice the places
// of a row), the one furthest upstage, then nearest the centre line; null when the stage has room
// for none.
function _freeBlock(grid, stage, n, pitch, depth, r, behind) {
  const seen = new Map();
  const fits = p => {
    const key = p.x + ',' + p.z;
    if (!seen.has(key)) seen.set(key, _onStage(p.x, p.z, r, stage) && _offLip(p.z, r, stage) && grid.free(p.x, p.z));
    return seen.get(key);
  };
  if (behind.every(fits)) return behind;
  const lip = Math.min(_PLACE_LIP, stage.d / 3);
  for (let across = Math.min(n, Math.floor((stage.w - 2 * r) / pitch) + 1); across >= 1; across--) {
    const rows = Math.ceil(n / across), per = Math.ceil(n / rows);
    if (rows > 2 * per) break;
    const xMost = stage.w / 2 - r - (per - 1) * pitch / 2;
    for (let z0 = Math.floor((stage.d - r - (rows - 1) * depth) * 2) / 2; z0 - r >= lip; z0 -= 0.5) {
      for (let i = 0; Math.ceil(i / 2) / 2 <= xMost; i++) {
        const block = _blockAt(n, per, (i % 2 ? -1 : 1) * Math.ceil(i / 2) / 2, z0, pitch, depth);
        if (block.every(fits)) return block;
      }
    }
  }
  return null;
}

// Places the stage has no room for, marked `behind` where they stand off it.
function _markBehind(places, r, stage) {
  return places.map(p => (_onStage(p.x, p.z, r, stage) ? p : Object.assign({}, p, { behind: true })));
}

// Whether a player of `label` in `section` is a soloist: the label or the section's name says so.
function _placesSoloist(label, section) {
  const words = String(label || '') + ' ' + String(section || '') + ' ' + String(sectionIn(INST_SECTIONS, section).label || '');
  return /\b(solo|soloists?|soli|concerto|solisten|solistes)\b/i.test(words);
}

// Whether a player of `label` in `section` plays a continuo keyboard (the instrument table's `continuo`).
function _placesContinuo(label, section) {
  const inst = readPart(label, section, INST_SECTIONS).inst;
  return !!(inst && inst.continuo);
}

// Where a continuo keyboard goes when none of its part is seated: between the podium and the
// cello nearest to it (the principal, who plays the continuo with it), or by the podium when no
// cello is seated.
function _continuoTarget(chairs) {
  let cello = null, best = Infinity;
  for (const c of chairs) {
    if (readPart(c.label, c.section, INST_SECTIONS).key !== 'cello') continue;
    const d = Math.hypot(num(c.x) - _PODIUM.x, num(c.z) - _PODIUM.z);
    if (d < best) { best = d; cello = c; }
  }
  return cello ? { x: (_PODIUM.x + num(cello.x)) / 2, z: (_PODIUM.z + num(cello.z)) / 2 } : { x: _PODIUM.x, z: _PODIUM.z };
}

/**
 * Where `n` new chairs of `label` in `section` go on a seating of `chairs` and a stage of
 * `stage` ({ w, d } ft): a list of { x, z, ww, wd } (the footprint of the instrument the label
 * names, see _placeSize) and, for a chorus, its riser ({ h, w, d, a }); none stands on the front
 * lip or the podium. A place the stage has no room for lies behind the seating and is marked
 * `behind: true`. `metric`: the plan is in metres, and a riser's height a round figure of them.
 *   a chorus          rows of free places, behind the orchestra where the stage is deep enough,
 *                     each row on risers a step higher than the one in front of it (the first a
 *                     step above the highest chorus riser already there): a voice added to a
 *                     chorus stands in rows of its own
 *   a continuo keyboard with none of its part seated   the free place nearest to the middle
 *                     between the podium and the cellos
 *   a part, an instrument or a section that has chairs   one by one, the free place beside or
 *                     behind its chairs nearest to their middle, else the free place of the stage
 *                     nearest to them
 *   a new section     a block of free places, behind the seating where the stage is deep enough
 */
export function newChairPlaces(chairs, label, section, n, stage, metric = false) {
  const seated = chairs.slice();
  const out = [];
  const chorus = _placesChorus(label, section);
  const size = chorus ? [_CHORUS_ROWS.size, _CHORUS_ROWS.size] : _placeSize(label, section), r = Math.max(size[0], size[1]) / 2;
  const grid = _placeGrid(seated, { ww: size[0], wd: size[1] });
  grid.keep(_PODIUM.x, _PODIUM.z, _PODIUM.r);
  if (chorus) {
    const c = _CHORUS_ROWS;
    let floor = 0;
    for (const p of seated) if (p.riser && _placesChorus(p.label, p.section)) floor = Math.max(floor, num(p.riser.h, 0));
    const behind = _blockRows(seated, n, stage, c);
    const block = _freeBlock(grid, stage, n, c.pitch, c.depth, r, behind) || _markBehind(behind, r, stage);
    for (const p of block) {
      const h = Math.min(RECORD_RANGES.riserHeight[1], metric
        ? Math.round((floor * FT_M + (p.row + 1) * c.stepM) * 100) / 100 / FT_M
        : Math.round((floor + (p.row + 1) * c.step) * 100) / 100);
      const place = { x: p.x, z: p.z, ww: c.size, wd: c.size, riser: { h, w: c.pitch, d: c.depth, a: 0 } };
      out.push(p.behind ? Object.assign(place, { behind: true }) : place);
    }
    return out;
  }
  const pitch = Math.max(_PLACE_PITCH, 2 * r + _PLACE_CLEAR);
  const rows = k => _blockRows(seated, k, stage, { pitch, depth: pitch, side: 2, size: 2 * r });
  const own = seated.filter(c => c.section === section);
  const put = at => {
    const chair = { x: at.x, z: at.z, ww: size[0], wd: size[1] };
    out.push(at.behind ? Object.assign({ behind: true }, chair) : chair);
    const placed = { label, section, x: chair.x, z: chair.z, ww: chair.ww, wd: chair.wd };
    seated.push(placed);
    grid.add(placed);
    return placed;
  };
  // A soloist stands at the front, by the conductor, on the conductor's left as the audience sees it.
  if (_placesSoloist(label, section)) {
    for (let i = 0; i < n; i++) {
      const t = { x: _PODIUM.x - _PODIUM.r - r - 1 - i * (2 * r + _PLACE_CLEAR), z: _PODIUM.z };
      put(_nearestFree(grid, stage, r, t.x, t.z, null) || _markBehind(rows(1), r, stage)[0]);
    }
    return out;
  }
  // A continuo keyboard without its part seated stands by the podium and the cellos.
  if (_placesContinuo(label, section) && !seated.some(c => _kinOf(c, label, section) === 0)) {
    const t = _continuoTarget(seated);
    for (let i = 0; i < n; i++) put(_nearestFree(grid, stage, r, t.x, t.z, null) || _markBehind(rows(1), r, stage)[0]);
    return out;
  }
  // A new section stands whole as a block.
  const block = own.length ? null : _freeBlock(grid, stage, n, pitch, pitch, r, rows(n)) || _markBehind(rows(n), r, stage);
  if (block) {
    block.forEach(put);
    return out;
  }
  const pool = _placePool(grid, stage, label, section, r);
  // The chairs of its part, of its instrument and of the rest of its section, summed: a new chair
  // keeps nearest to the middle of the most particular of them.
  const sums = [0, 1, 2].map(() => ({ x: 0, z: 0, n: 0 }));
  const join = c => {
    const g = sums[_kinOf(c, label, section)];
    g.x += num(c.x); g.z += num(c.z); g.n++;
  };
  for (const c of own) { join(c); pool.around(c); pool.joined(c); }
  for (let i = 0; i < n; i++) {
    const k = sums[0].n ? [sums[0]] : sums[1].n ? [sums[1]] : sums;
    const m = k.reduce((t, g) => ({ x: t.x + g.x, z: t.z + g.z, n: t.n + g.n }), { x: 0, z: 0, n: 0 });
    // A chair with no free place beside its own stands at the free place of the stage nearest to
    // them, else behind the seating.
    let at = pool.best(m.x / m.n, m.z / m.n);
    // A place beside its section far from its own part gives way to the free place nearest the part.
    if (!at || (at.kin !== 0 && sums[0].n && pool.fromPart(at) > _PLACE_FAR)) {
      const free = _nearestFree(grid, stage, r, m.x / m.n, m.z / m.n, section);
      if (free && (!at || pool.fromPart(free) < pool.fromPart(at))) at = free;
    }
    const placed = put(at || _markBehind(rows(1), r, stage)[0]);
    pool.placed(placed); pool.around(placed); pool.joined(placed); join(placed);
  }
  return out;
}
