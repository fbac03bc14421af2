// Instrument sections: the built-in table, the arc generator and the default symphony seating.
// A session's own sections join the built-in ones in its section table (sectionTableOf).

export const BUILTIN_SECTIONS = Object.freeze({
  strings: { color: '#d4894a', label: 'Strings' },
  woodwind: { color: '#5aaad4', label: 'Woodwinds' },
  brass: { color: '#d4b030', label: 'Brass' },
  percussion: { color: '#9a9888', label: 'Percussion' },
  harp: { color: '#b090d8', label: 'Harp' },
  keyboard: { color: '#a8c8b8', label: 'Keyboard' },
});
// The built-in keys, in their order; sections the user makes follow them in the table.
export const BUILTIN_SECTION_KEYS = Object.freeze(Object.keys(BUILTIN_SECTIONS));

export const STRING_SHADES = { 'Vln I': '#e8a45a', 'Vln II': '#9ecf6e', 'Vla': '#d8dde6', 'Vc': '#c964b4', 'Db': '#3fae52' };

export const PODIUM_Z = 2.5;

/**
 * The way a player faces, in radians from facing the audience (positive toward the audience's
 * left, as the chair form types it): its own facing, else in a studio the audience's way, else
 * the strings, woodwinds and brass toward the podium and every other section the audience's way.
 */
export function playerFacing(p, venue) {
  const f = p.facing;
  if (typeof f === 'number' && Number.isFinite(f)) return f * Math.PI / 180;
  if (venue === 'studio') return 0;
  if (p.section === 'strings' || p.section === 'woodwind' || p.section === 'brass') return Math.atan2(p.x, p.z - PODIUM_Z);
  return 0;
}

// The section entry of `key` in a section table ({ key: { label, color } }); only own keys count,
// so no typed name reaches Object's members. A key the table lacks reads as the strings.
export function sectionIn(table, key) {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : (table.strings || BUILTIN_SECTIONS.strings);
}

// The section table of a session record: the built-in sections and the record's own (`sections`,
// [{ key, label, color }]); a record that carries its table as `sectionTable` gives that.
const _tables = new WeakMap();
export function sectionTableOf(session) {
  if (session && session.sectionTable) return session.sectionTable;
  const list = session && Array.isArray(session.sections) ? session.sections : null;
  if (!list || !list.length) return BUILTIN_SECTIONS;
  let t = _tables.get(list);
  if (!t) {
    t = Object.assign({}, BUILTIN_SECTIONS);
    for (const s of list) Object.defineProperty(t, s.key, { value: { label: s.label, color: s.color }, enumerable: true });
    _tables.set(list, Object.freeze(t));
  }
  return t;
}

export function chairsAt(prefix, label, section, points, ww = 2, wd = 2) {
  return points.map((pt, i) => ({ id: prefix + i, label, section, x: pt[0], z: pt[1], ww, wd }));
}

// Rounds to 0.01 with halves away from zero.
function _r2(v) {
  return Math.sign(v) * Math.round(Math.abs(v) * 100 + 1e-9) / 100 + 0;
}

export function seatLine(z, x0, n, step) {
  const pts = [];
  for (let k = 0; k < n; k++) pts.push([Math.round((x0 + k * step) * 100) / 100 + 0, z]);
  return pts;
}

export const RUN_SPACING_FT = { upper: 3, cello: 3.5, bass: 4.25 };
export const SEAT_LABELS = { v1: 'Vln I', v2: 'Vln II', vla: 'Vla', vc: 'Vc', db: 'Db' };
const _RUN_SPACING = { v1: RUN_SPACING_FT.upper, v2: RUN_SPACING_FT.upper, vla: RUN_SPACING_FT.upper, vc: RUN_SPACING_FT.cello, db: RUN_SPACING_FT.bass };

export function seatRun(sec, n, sp, off) {
  const run = { sec, n, sp: sp === undefined ? _RUN_SPACING[sec] : sp };
  if (off) run.off = off;
  return run;
}

const _SEAT_AMERICAN = {
  cz: 4, rows: [9, 13.25, 17.5, 21.75, 26], inset: 1.2, gap: 1.2,
  left: [
    [seatRun('v1', 2), seatRun('v2', 2)], [seatRun('v1', 3), seatRun('v2', 3)], [seatRun('v1', 3), seatRun('v2', 3)],
    [seatRun('v1', 3), seatRun('v2', 3)], [seatRun('v1', 4), seatRun('v2', 2)],
  ],
  right: [
    [seatRun('vc', 2), seatRun('vla', 2)], [seatRun('vc', 3), seatRun('vla', 2)], [seatRun('vc', 4), seatRun('vla', 2)],
    [seatRun('db', 4), seatRun('vla', 2)], [seatRun('db', 3), seatRun('vla', 2)],
  ],
};

export function arcLayout(S) {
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

export function defaultSeating() {
  const arc = arcLayout(_SEAT_AMERICAN);
  const letters = 'abcdefghijklmnopqrstuvwxyz';
  const strings = [['v1', 'v1', 'Vln I', 2, 2], ['v2', 'v2', 'Vln II', 2, 2], ['vla', 'vl', 'Vla', 2, 2],
    ['vc', 'vc', 'Vc', 2.2, 2.2], ['db', 'db', 'Db', 2.4, 2.6]];
  const list = [];
  for (const [key, prefix, label, ww, wd] of strings) {
    arc[key].forEach((pt, i) => list.push({ id: prefix + letters[i], label, section: 'strings', x: pt[0], z: pt[1], ww, wd }));
  }
  const put = (ids, labels, section, pts, ww, wd) => pts.forEach((pt, i) =>
    list.push({ id: ids[i], label: labels[i], section, x: pt[0], z: pt[1], ww, wd }));
  put(['pic', 'fl1', 'fl2', 'ob1', 'ob2', 'ehn'], ['Picc', 'Fl 1', 'Fl 2', 'Ob 1', 'Ob 2', 'EH'], 'woodwind', seatLine(23.5, -7.5, 6, 3), 1.8, 1.8);
  put(['cl1', 'cl2', 'bcl', 'bn1', 'bn2', 'cbn'], ['Cl 1', 'Cl 2', 'BCl', 'Bn 1', 'Bn 2', 'CBn'], 'woodwind', seatLine(27, -7.5, 6, 3), 1.8, 1.8);
  put(['hn1', 'hn2', 'hn3', 'hn4', 'hn5'], ['Hn 1', 'Hn 2', 'Hn 3', 'Hn 4', 'Hn 5'], 'brass', seatLine(31, -14.5, 5, 3).reverse(), 2, 2);
  put(['tp1', 'tp2', 'tp3', 'tp4'], ['Tp 1', 'Tp 2', 'Tp 3', 'Tp 4'], 'brass', seatLine(31, 3.5, 4, 3), 2, 2);
  put(['tb1', 'tb2', 'tb3'], ['Tb 1', 'Tb 2', 'Tb 3'], 'brass', seatLine(34.5, 5, 3, 3.5), 2, 2);
  put(['tba'], ['Tuba'], 'brass', [[15.5, 34.5]], 2.6, 2.6);
  put(['tmp'], ['Timp'], 'percussion', [[-6.5, 35]], 4, 4);
  put(['pc1', 'pc2', 'pc3', 'pc4', 'pc5'], ['Perc', 'Perc', 'Perc', 'Perc', 'Perc'], 'percussion', seatLine(39, -15, 5, 3.5), 1.8, 1.8);
  put(['hp1'], ['Harp 1'], 'harp', [[-27, 20]], 3, 3);
  put(['hp2'], ['Harp 2'], 'harp', [[-23, 23.5]], 3, 3);
  put(['pno'], ['Piano'], 'keyboard', [[-25, 28]], 3.8, 2.6);
  put(['cel'], ['Cel'], 'keyboard', [[-21, 30.5]], 2.4, 2);
  return list;
}
