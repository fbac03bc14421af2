// Seating generators. Each returns a brand-new chair list and touches no live state; the
// templates and the written-brief import put their output on the stage.
//
// The arc geometry (_arcLayout, _R, _SP, _SEAT_LABELS, _SEAT_AMERICAN) lives in sections.js;
// this file only adds seat specifications and the generators built on them. It is named to
// sort after sections.js because the tables below read _SP at load time.

// Antiphonal ("Philadelphia") strings: violins split left and right, cellos inner left,
// basses at the front end of the two outer left rows.
import { instrumentsOriginal } from '../01-session/sections.js';
import { recordCopy } from '../model/records.js';
import { seatRun, SEAT_LABELS, RUN_SPACING_FT, arcLayout, chairsAt, seatLine } from '../model/sections.js';

const _SEAT_ANTIPHONAL = {
  cz: 4, inset: 1.2, gap: 1.2,
  rows: [9, 13.25, 17.5, 21.75, 26],
  left: [
    [seatRun('v1', 2, RUN_SPACING_FT.upper), seatRun('vc', 2, RUN_SPACING_FT.cello)],
    [seatRun('v1', 3, RUN_SPACING_FT.upper), seatRun('vc', 3, RUN_SPACING_FT.cello)],
    [seatRun('v1', 3, RUN_SPACING_FT.upper), seatRun('vc', 4, RUN_SPACING_FT.cello)],
    [seatRun('db', 3, RUN_SPACING_FT.bass), seatRun('v1', 3, RUN_SPACING_FT.upper)],
    [seatRun('db', 4, RUN_SPACING_FT.bass), seatRun('v1', 4, RUN_SPACING_FT.upper)],
  ],
  right: [
    [seatRun('v2', 2, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('v2', 3, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('v2', 3, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('v2', 3, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('v2', 2, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
  ],
};

const _SEAT_CHAMBER = {
  cz: 4, inset: 1.2, gap: 1.2,
  rows: [9, 13.25, 17.5],
  left: [
    [seatRun('v1', 2, RUN_SPACING_FT.upper), seatRun('v2', 1, RUN_SPACING_FT.upper)],
    [seatRun('v1', 2, RUN_SPACING_FT.upper), seatRun('v2', 2, RUN_SPACING_FT.upper)],
    [seatRun('v1', 2, RUN_SPACING_FT.upper), seatRun('v2', 2, RUN_SPACING_FT.upper)],
  ],
  right: [
    [seatRun('vc', 2, RUN_SPACING_FT.cello), seatRun('vla', 1, RUN_SPACING_FT.upper)],
    [seatRun('vc', 2, RUN_SPACING_FT.cello), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('db', 2, RUN_SPACING_FT.bass), seatRun('vla', 1, RUN_SPACING_FT.upper)],
  ],
};

const _SEAT_STRING_ORCH = {
  cz: 4, inset: 1.2, gap: 1.2,
  rows: [9, 13.25, 17.5, 21.75],
  left: [
    [seatRun('v1', 2, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('v1', 3, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('v1', 3, RUN_SPACING_FT.upper), seatRun('vla', 2, RUN_SPACING_FT.upper)],
    [seatRun('db', 3, RUN_SPACING_FT.bass)],
  ],
  right: [
    [seatRun('v2', 2, RUN_SPACING_FT.upper), seatRun('vc', 1, RUN_SPACING_FT.cello)],
    [seatRun('v2', 2, RUN_SPACING_FT.upper), seatRun('vc', 2, RUN_SPACING_FT.cello)],
    [seatRun('v2', 3, RUN_SPACING_FT.upper), seatRun('vc', 2, RUN_SPACING_FT.cello)],
  ],
};

// The default seating with its 54 string chairs re-seated antiphonally; every id, label,
// section and footprint stays, winds and the rest keep their places.
export function _genPhillyStrings() {
  const byKey = arcLayout(_SEAT_ANTIPHONAL);
  const byLabel = Object.create(null);
  for (const key of Object.keys(byKey)) {
    if (Object.prototype.hasOwnProperty.call(SEAT_LABELS, key)) byLabel[SEAT_LABELS[key]] = byKey[key];
  }
  const used = Object.create(null);
  return instrumentsOriginal.map(c => {
    const copy = recordCopy(c);
    const pts = byLabel[c.label];
    if (pts && pts.length) {
      const k = used[c.label] || 0;
      used[c.label] = k + 1;
      const p = pts[Math.min(k, pts.length - 1)];   // surplus chairs share the last point
      copy.x = p[0];
      copy.z = p[1];
    }
    return copy;
  });
}

// 34 chairs: strings 6/5/4/4/2, double winds, two horns, two trumpets, timpani.
export function _genChamber() {
  const s = arcLayout(_SEAT_CHAMBER);
  return [].concat(
    chairsAt('ch_v1', 'Vln I', 'strings', s.v1 || []),
    chairsAt('ch_v2', 'Vln II', 'strings', s.v2 || []),
    chairsAt('ch_va', 'Vla', 'strings', s.vla || []),
    chairsAt('ch_vc', 'Vc', 'strings', s.vc || []),
    chairsAt('ch_db', 'Db', 'strings', s.db || [], 2.2, 2.2),
    chairsAt('ch_fl', 'Fl', 'woodwind', seatLine(20, -4.5, 2, 3), 2.2, 2.2),
    chairsAt('ch_ob', 'Ob', 'woodwind', seatLine(20, 1.5, 2, 3), 2.2, 2.2),
    chairsAt('ch_cl', 'Cl', 'woodwind', seatLine(23.5, -4.5, 2, 3), 2.2, 2.2),
    chairsAt('ch_bn', 'Bn', 'woodwind', seatLine(23.5, 1.5, 2, 3), 2.2, 2.2),
    chairsAt('ch_hn', 'Hn', 'brass', seatLine(26.5, -11, 2, 3), 2.2, 2.2),
    chairsAt('ch_tp', 'Tp', 'brass', seatLine(26.5, 8, 2, 3), 2.2, 2.2),
    [{ id: 'ch_tmp', label: 'Timp', section: 'percussion', x: 0, z: 30, ww: 4, wd: 4 }]
  );
}

// 29 chairs, strings only: 8/7/6/5/3 with the violins divided left and right.
export function _genStringOrch() {
  const s = arcLayout(_SEAT_STRING_ORCH);
  return [].concat(
    chairsAt('so_v1', 'Vln I', 'strings', s.v1 || []),
    chairsAt('so_v2', 'Vln II', 'strings', s.v2 || []),
    chairsAt('so_va', 'Vla', 'strings', s.vla || []),
    chairsAt('so_vc', 'Vc', 'strings', s.vc || []),
    chairsAt('so_db', 'Db', 'strings', s.db || [], 2.2, 2.2)
  );
}
