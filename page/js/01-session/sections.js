// Instrument sections, the arc generator and the default symphony seating.

import { VENUE, _frozen } from './state.js';

export const INST_SECTIONS = {
  strings: { color: '#d4894a', label: 'Strings' },
  woodwind: { color: '#5aaad4', label: 'Woodwinds' },
  brass: { color: '#d4b030', label: 'Brass' },
  percussion: { color: '#9a9888', label: 'Percussion' },
  harp: { color: '#b090d8', label: 'Harp' },
  keyboard: { color: '#a8c8b8', label: 'Keyboard' },
};
// The built-in keys, in their order; sections the user makes follow them in the table.
export const BUILTIN_SECTION_KEYS = Object.freeze(Object.keys(INST_SECTIONS));

export const STRING_SHADES = { 'Vln I': '#e8a45a', 'Vln II': '#9ecf6e', 'Vla': '#d8dde6', 'Vc': '#c964b4', 'Db': '#3fae52' };

const _PODIUM_Z = 2.5;

// The section entry of a key; only own keys count, so no typed name reaches Object's members.
export function _section(key) {
  return Object.prototype.hasOwnProperty.call(INST_SECTIONS, key) ? INST_SECTIONS[key] : INST_SECTIONS.strings;
}

export function instColor(p) {
  if (p.section === 'strings' && Object.prototype.hasOwnProperty.call(STRING_SHADES, p.label)) return STRING_SHADES[p.label];
  return _section(p.section).color;
}

export function _chairFacing(p) {
  const f = p.facing;
  if (typeof f === 'number' && Number.isFinite(f)) return f * Math.PI / 180;
  if (VENUE === 'studio') return 0;
  if (p.section === 'strings' || p.section === 'woodwind' || p.section === 'brass') return Math.atan2(p.x, p.z - _PODIUM_Z);
  return 0;
}

export function _chairCorners(p, hw, hd) {
  const a = _chairFacing(p);
  const c = Math.cos(a), s = Math.sin(a);
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]]
    .map(([u, v]) => [p.x + u * c + v * s, p.z - u * s + v * c]);
}

export function _chairs(prefix, label, section, points, ww = 2, wd = 2) {
  return points.map((pt, i) => ({ id: prefix + i, label, section, x: pt[0], z: pt[1], ww, wd }));
}

// Rounds to 0.01 with halves away from zero.
function _r2(v) {
  return Math.sign(v) * Math.round(Math.abs(v) * 100 + 1e-9) / 100 + 0;
}

export function _line(z, x0, n, step) {
  const pts = [];
  for (let k = 0; k < n; k++) pts.push([Math.round((x0 + k * step) * 100) / 100 + 0, z]);
  return pts;
}

export const _SP = { upper: 3, cello: 3.5, bass: 4.25 };
export const _SEAT_LABELS = { v1: 'Vln I', v2: 'Vln II', vla: 'Vla', vc: 'Vc', db: 'Db' };
const _RUN_SPACING = { v1: _SP.upper, v2: _SP.upper, vla: _SP.upper, vc: _SP.cello, db: _SP.bass };

export function _R(sec, n, sp, off) {
  const run = { sec, n, sp: sp === undefined ? _RUN_SPACING[sec] : sp };
  if (off) run.off = off;
  return run;
}

const _SEAT_AMERICAN = {
  cz: 4, rows: [9, 13.25, 17.5, 21.75, 26], inset: 1.2, gap: 1.2,
  left: [
    [_R('v1', 2), _R('v2', 2)], [_R('v1', 3), _R('v2', 3)], [_R('v1', 3), _R('v2', 3)],
    [_R('v1', 3), _R('v2', 3)], [_R('v1', 4), _R('v2', 2)],
  ],
  right: [
    [_R('vc', 2), _R('vla', 2)], [_R('vc', 3), _R('vla', 2)], [_R('vc', 4), _R('vla', 2)],
    [_R('db', 4), _R('vla', 2)], [_R('db', 3), _R('vla', 2)],
  ],
};

export function _arcLayout(S) {
  const out = {};
  S.rows.forEach((r, i) => {
    for (const [side, runs] of [[-1, (S.left || [])[i]], [1, (S.right || [])[i]]]) {
      let s = S.inset, prevSp = null;
      for (const run of runs || []) {
        if (!run || !run.n) continue;
        if (prevSp !== null) s += prevSp + S.gap;
        s += run.off || 0;
        for (let k = 0; k < run.n; k++) {
          const theta = side * (Math.PI / 2 - s / r);
          (out[run.sec] = out[run.sec] || []).push([_r2(r * Math.sin(theta)), _r2(S.cz + r * Math.cos(theta))]);
          if (k < run.n - 1) s += run.sp;
        }
        prevSp = run.sp;
      }
    }
  });
  return out;
}

export function _defaultSeating() {
  const arc = _arcLayout(_SEAT_AMERICAN);
  const letters = 'abcdefghijklmnopqrstuvwxyz';
  const strings = [['v1', 'v1', 'Vln I', 2, 2], ['v2', 'v2', 'Vln II', 2, 2], ['vla', 'vl', 'Vla', 2, 2],
    ['vc', 'vc', 'Vc', 2.2, 2.2], ['db', 'db', 'Db', 2.4, 2.6]];
  const list = [];
  for (const [key, prefix, label, ww, wd] of strings) {
    arc[key].forEach((pt, i) => list.push({ id: prefix + letters[i], label, section: 'strings', x: pt[0], z: pt[1], ww, wd }));
  }
  const put = (ids, labels, section, pts, ww, wd) => pts.forEach((pt, i) =>
    list.push({ id: ids[i], label: labels[i], section, x: pt[0], z: pt[1], ww, wd }));
  put(['pic', 'fl1', 'fl2', 'ob1', 'ob2', 'ehn'], ['Picc', 'Fl 1', 'Fl 2', 'Ob 1', 'Ob 2', 'EH'], 'woodwind', _line(23.5, -7.5, 6, 3), 1.8, 1.8);
  put(['cl1', 'cl2', 'bcl', 'bn1', 'bn2', 'cbn'], ['Cl 1', 'Cl 2', 'BCl', 'Bn 1', 'Bn 2', 'CBn'], 'woodwind', _line(27, -7.5, 6, 3), 1.8, 1.8);
  put(['hn1', 'hn2', 'hn3', 'hn4', 'hn5'], ['Hn 1', 'Hn 2', 'Hn 3', 'Hn 4', 'Hn 5'], 'brass', _line(31, -14.5, 5, 3).reverse(), 2, 2);
  put(['tp1', 'tp2', 'tp3', 'tp4'], ['Tp 1', 'Tp 2', 'Tp 3', 'Tp 4'], 'brass', _line(31, 3.5, 4, 3), 2, 2);
  put(['tb1', 'tb2', 'tb3'], ['Tb 1', 'Tb 2', 'Tb 3'], 'brass', _line(34.5, 5, 3, 3.5), 2, 2);
  put(['tba'], ['Tuba'], 'brass', [[15.5, 34.5]], 2.6, 2.6);
  put(['tmp'], ['Timp'], 'percussion', [[-6.5, 35]], 4, 4);
  put(['pc1', 'pc2', 'pc3', 'pc4', 'pc5'], ['Perc', 'Perc', 'Perc', 'Perc', 'Perc'], 'percussion', _line(39, -15, 5, 3.5), 1.8, 1.8);
  put(['hp1'], ['Harp 1'], 'harp', [[-27, 20]], 3, 3);
  put(['hp2'], ['Harp 2'], 'harp', [[-23, 23.5]], 3, 3);
  put(['pno'], ['Piano'], 'keyboard', [[-25, 28]], 3.8, 2.6);
  put(['cel'], ['Cel'], 'keyboard', [[-21, 30.5]], 2.4, 2);
  return list;
}

// The live chair list, frozen with its chairs (see _frozen of state.js): the seating changes by
// a new list put in its place, so a reader holds the list of the moment it read it.
export let INSTRUMENTS = _frozen(_defaultSeating());
export const _instrumentsOriginal = INSTRUMENTS.map(p => Object.assign({}, p));

// The folders above change the seating through edits (edits.js), which use these.

/** The seating from now on: `list` itself, frozen with its chairs. */
export function setSeating(list) {
  INSTRUMENTS = _frozen(list);
}

/** Puts `chair` (the record itself, frozen) at `index` of the seating, or at its end. */
export function addChair(chair, index) {
  const list = INSTRUMENTS.slice();
  if (index >= 0 && index < list.length) list.splice(index, 0, chair);
  else list.push(chair);
  setSeating(list);
}

/** Takes the chair with id `id` out of the seating. */
export function removeChair(id) {
  const i = INSTRUMENTS.findIndex(c => c.id === id);
  if (i >= 0) setSeating(INSTRUMENTS.filter((c, k) => k !== i));
}

/** Puts `chair` (the record itself, frozen) in the place of the chair with its id, if there is one. */
export function replaceChair(chair) {
  const i = INSTRUMENTS.findIndex(c => c.id === chair.id);
  if (i >= 0) setSeating(INSTRUMENTS.map((c, k) => (k === i ? chair : c)));
}
