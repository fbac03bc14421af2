// How much of the stage a player takes, by instrument: the footprint a new chair of that
// instrument is given (ft; `ww` across the stage, `wd` in depth, as a chair's record keeps them),
// which the stage and the printed plots draw. A player the table does not name sits on a chair of
// CHAIR_FOOTPRINT. Keyed by the instrument's key as the hearing model's instrument table names it
// (_readPart); `words` name it in a player's label where that table reads no instrument.
//   harpsichord  a double-manual instrument, about 3 ft wide and 7½ ft long, its tail toward the hall
//   piano        a concert grand, 5 ft wide and 9 ft long, lying across the stage
//   harp         the harp and its player's stool
//   timpani      a set of four drums in an arc, the player behind them
//   bass         a double bass, its player standing or on a stool (a violone as well)
//   organ        a continuo or chamber organ's console and its player

import { _readPart } from './hearing.js';
import { _recWords } from './section-words.js';

export const CHAIR_FOOTPRINT = Object.freeze({ ww: 2.2, wd: 2.2 });

export const INSTRUMENT_FOOTPRINTS = Object.freeze({
  harpsichord: Object.freeze({ ww: 3.2, wd: 7.5, words: Object.freeze(['harpsichord', 'hpsd', 'cembalo']) }),
  piano: Object.freeze({ ww: 9, wd: 5, words: Object.freeze(['piano', 'pno', 'pf']) }),
  harp: Object.freeze({ ww: 3, wd: 4, words: Object.freeze(['harp', 'harps', 'hp']) }),
  timpani: Object.freeze({ ww: 8, wd: 5, words: Object.freeze(['timpani', 'timp', 'tymp']) }),
  bass: Object.freeze({ ww: 2.5, wd: 3.5, words: Object.freeze(['db', 'cb', 'contrabass', 'bass', 'basses', 'violone']) }),
  organ: Object.freeze({ ww: 5, wd: 4, words: Object.freeze(['organ', 'org', 'positive', 'positiv', 'console']) }),
});

/**
 * The footprint of a player of `label` in `section` (of the section table `table`): { ww, wd } of
 * its instrument, else CHAIR_FOOTPRINT. The instrument is the hearing model's reading of the
 * label; a label it reads no instrument in is looked up by its first word here.
 */
export function footprintOf(label, section, table) {
  const part = _readPart(label, section, table || {});
  let key = Object.prototype.hasOwnProperty.call(INSTRUMENT_FOOTPRINTS, part.key) ? part.key : null;
  if (!key && !part.inst) {
    const words = _recWords(label);
    key = Object.keys(INSTRUMENT_FOOTPRINTS).find(k => INSTRUMENT_FOOTPRINTS[k].words.some(w => words.includes(w))) || null;
  }
  const f = key ? INSTRUMENT_FOOTPRINTS[key] : CHAIR_FOOTPRINT;
  return { ww: f.ww, wd: f.wd };
}
