// How much of the stage a player takes: the footprint of the instrument its label names, as the
// instrument table gives it (instruments.js, `size`: ft across the stage and in depth), which a
// new chair is given and the stage and the printed plots draw. A player whose label names no
// instrument sits on a chair of CHAIR_FOOTPRINT.

import { readPart } from './hearing.js';
import { sectionIn } from './sections.js';
import { num } from './values.js';

export const CHAIR_FOOTPRINT = Object.freeze({ ww: 2.2, wd: 2.2 });

// The size, ft each way, of a chair whose record gives none: the records' reader gives it, and
// earlier builds wrote it into every chair they saved (the seating templates' among them).
export const RECORD_CHAIR = 2;

// The plain squares (ft each way) a chair is given where nothing says what stands on it: the
// records' (RECORD_CHAIR), an ordinary chair's (CHAIR_FOOTPRINT: the seating templates' and the
// photo layout's), and the draft of a written list's. A chair of one of them has no footprint of
// its own: it takes its instrument's.
const _PLAIN_CHAIRS = Object.freeze([RECORD_CHAIR, CHAIR_FOOTPRINT.ww, 2.4]);

/**
 * The footprint of a player of `label` in `section` (of the section table `table`): { ww, wd } of
 * its instrument, else CHAIR_FOOTPRINT.
 */
export function footprintOf(label, section, table) {
  const size = _instrumentSize(label, section, table);
  return size ? { ww: size[0], wd: size[1] } : { ww: CHAIR_FOOTPRINT.ww, wd: CHAIR_FOOTPRINT.wd };
}

/**
 * The footprint a chair record is drawn with, { ww, wd } ft: its own size; or, where it has none
 * of its own (no size, or one of the plain squares of _PLAIN_CHAIRS), that of the instrument its
 * label names (in `table`, the section table), else the square as given. The record is read,
 * never changed.
 */
export function chairFootprint(c, table) {
  const ww = num(c.ww, 0), wd = num(c.wd, 0);
  const own = ww > 0 && wd > 0;
  if (own && !(ww === wd && _PLAIN_CHAIRS.includes(ww))) return { ww, wd };
  const size = _instrumentSize(c.label, c.section, table);
  if (size) return { ww: size[0], wd: size[1] };
  return own ? { ww, wd } : { ww: RECORD_CHAIR, wd: RECORD_CHAIR };
}

// The instrument's footprint by label, section and the section's label (what _readPart reads of
// them), kept per section table: the stage asks for every chair at every frame.
const _SIZES = new WeakMap();
const _NO_TABLE = {};
function _instrumentSize(label, section, table) {
  const t = table || _NO_TABLE;
  let sizes = _SIZES.get(t);
  if (!sizes) { sizes = new Map(); _SIZES.set(t, sizes); }
  const key = String(label) + '\n' + String(section) + '\n' + (typeof section === 'string' ? sectionIn(t, section).label : '');
  if (!sizes.has(key)) {
    const inst = readPart(label, section, t).inst;
    sizes.set(key, inst && inst.size ? inst.size : null);
  }
  return sizes.get(key);
}
