// Seating generators. Each returns a brand-new chair list and touches no live state; the
// templates and the written-brief import put their output on the stage.
//
// The arc geometry (_arcLayout, _R, _SP, _SEAT_LABELS, _SEAT_AMERICAN) lives in sections.js;
// this file only adds seat specifications and the generators built on them. It is named to
// sort after sections.js because the tables below read _SP at load time.

// Antiphonal ("Philadelphia") strings: violins split left and right, cellos inner left,
// basses at the front end of the two outer left rows.
import { _instrumentsOriginal } from '../01-session/sections.js';
import { _copy } from '../model/records.js';
import { _R, _SEAT_LABELS, _SP, _arcLayout, _chairs, _line } from '../model/sections.js';

const _SEAT_ANTIPHONAL = {
  cz: 4, inset: 1.2, gap: 1.2,
  rows: [9, 13.25, 17.5, 21.75, 26],
  left: [
    [_R('v1', 2, _SP.upper), _R('vc', 2, _SP.cello)],
    [_R('v1', 3, _SP.upper), _R('vc', 3, _SP.cello)],
    [_R('v1', 3, _SP.upper), _R('vc', 4, _SP.cello)],
    [_R('db', 3, _SP.bass), _R('v1', 3, _SP.upper)],
    [_R('db', 4, _SP.bass), _R('v1', 4, _SP.upper)],
  ],
  right: [
    [_R('v2', 2, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('v2', 3, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('v2', 3, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('v2', 3, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('v2', 2, _SP.upper), _R('vla', 2, _SP.upper)],
  ],
};

const _SEAT_CHAMBER = {
  cz: 4, inset: 1.2, gap: 1.2,
  rows: [9, 13.25, 17.5],
  left: [
    [_R('v1', 2, _SP.upper), _R('v2', 1, _SP.upper)],
    [_R('v1', 2, _SP.upper), _R('v2', 2, _SP.upper)],
    [_R('v1', 2, _SP.upper), _R('v2', 2, _SP.upper)],
  ],
  right: [
    [_R('vc', 2, _SP.cello), _R('vla', 1, _SP.upper)],
    [_R('vc', 2, _SP.cello), _R('vla', 2, _SP.upper)],
    [_R('db', 2, _SP.bass), _R('vla', 1, _SP.upper)],
  ],
};

const _SEAT_STRING_ORCH = {
  cz: 4, inset: 1.2, gap: 1.2,
  rows: [9, 13.25, 17.5, 21.75],
  left: [
    [_R('v1', 2, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('v1', 3, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('v1', 3, _SP.upper), _R('vla', 2, _SP.upper)],
    [_R('db', 3, _SP.bass)],
  ],
  right: [
    [_R('v2', 2, _SP.upper), _R('vc', 1, _SP.cello)],
    [_R('v2', 2, _SP.upper), _R('vc', 2, _SP.cello)],
    [_R('v2', 3, _SP.upper), _R('vc', 2, _SP.cello)],
  ],
};

// The default seating with its 54 string chairs re-seated antiphonally; every id, label,
// section and footprint stays, winds and the rest keep their places.
export function _genPhillyStrings() {
  const byKey = _arcLayout(_SEAT_ANTIPHONAL);
  const byLabel = Object.create(null);
  for (const key of Object.keys(byKey)) {
    if (Object.prototype.hasOwnProperty.call(_SEAT_LABELS, key)) byLabel[_SEAT_LABELS[key]] = byKey[key];
  }
  const used = Object.create(null);
  return _instrumentsOriginal.map(c => {
    const copy = _copy(c);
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
  const s = _arcLayout(_SEAT_CHAMBER);
  return [].concat(
    _chairs('ch_v1', 'Vln I', 'strings', s.v1 || []),
    _chairs('ch_v2', 'Vln II', 'strings', s.v2 || []),
    _chairs('ch_va', 'Vla', 'strings', s.vla || []),
    _chairs('ch_vc', 'Vc', 'strings', s.vc || []),
    _chairs('ch_db', 'Db', 'strings', s.db || [], 2.2, 2.2),
    _chairs('ch_fl', 'Fl', 'woodwind', _line(20, -4.5, 2, 3), 2.2, 2.2),
    _chairs('ch_ob', 'Ob', 'woodwind', _line(20, 1.5, 2, 3), 2.2, 2.2),
    _chairs('ch_cl', 'Cl', 'woodwind', _line(23.5, -4.5, 2, 3), 2.2, 2.2),
    _chairs('ch_bn', 'Bn', 'woodwind', _line(23.5, 1.5, 2, 3), 2.2, 2.2),
    _chairs('ch_hn', 'Hn', 'brass', _line(26.5, -11, 2, 3), 2.2, 2.2),
    _chairs('ch_tp', 'Tp', 'brass', _line(26.5, 8, 2, 3), 2.2, 2.2),
    [{ id: 'ch_tmp', label: 'Timp', section: 'percussion', x: 0, z: 30, ww: 4, wd: 4 }]
  );
}

// 29 chairs, strings only: 8/7/6/5/3 with the violins divided left and right.
export function _genStringOrch() {
  const s = _arcLayout(_SEAT_STRING_ORCH);
  return [].concat(
    _chairs('so_v1', 'Vln I', 'strings', s.v1 || []),
    _chairs('so_v2', 'Vln II', 'strings', s.v2 || []),
    _chairs('so_va', 'Vla', 'strings', s.vla || []),
    _chairs('so_vc', 'Vc', 'strings', s.vc || []),
    _chairs('so_db', 'Db', 'strings', s.db || [], 2.2, 2.2)
  );
}
