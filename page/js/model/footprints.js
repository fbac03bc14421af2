// How much of the stage a player takes: the footprint of the instrument its label names, as the
// instrument table gives it (instruments.js, `size`: ft across the stage and in depth), which a
// new chair is given and the stage and the printed plots draw. A player whose label names no
// instrument sits on a chair of CHAIR_FOOTPRINT.

import { _readPart } from './hearing.js';

export const CHAIR_FOOTPRINT = Object.freeze({ ww: 2.2, wd: 2.2 });

/**
 * The footprint of a player of `label` in `section` (of the section table `table`): { ww, wd } of
 * its instrument, else CHAIR_FOOTPRINT.
 */
export function footprintOf(label, section, table) {
  const inst = _readPart(label, section, table || {}).inst;
  return inst && inst.size ? { ww: inst.size[0], wd: inst.size[1] } : { ww: CHAIR_FOOTPRINT.ww, wd: CHAIR_FOOTPRINT.wd };
}
