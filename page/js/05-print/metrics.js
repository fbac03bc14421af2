// The room a printed label takes, from the advance widths of the faces the documents print with
// (print-metrics.json, written by tools/make-print-metrics from the fonts the page brings): a
// document lays out its labels by these, so that the layout is the same on every system. A
// letter neither face holds is taken as an em wide. Kerning is left out: it only narrows a text.

import { _PRINT_WORD_SPACING } from './common.js';
import METRICS from './print-metrics.json';

const _EM = 1000;

// The face of a weight: the bold for 600 and above, as the engine picks among the two it has.
function _face(weight) {
  return METRICS[weight >= 600 ? 'Archivo 700' : 'Archivo 400'];
}

/**
 * The width of `text` at `size` px in the weight given (400 or 700 and what rounds to them), letter
 * spacing `spacing` px, its spaces widened as the documents widen them (_PRINT_WORD_SPACING).
 */
export function _textWidth(text, size, weight = 400, spacing = 0) {
  const face = _face(weight).widths, symbols = METRICS['Quorvel Symbols'].widths;
  let units = 0, n = 0;
  for (const ch of String(text)) {
    // The symbols' face stands first in the stacks and holds code points from U+2100 on.
    const cp = ch.codePointAt(0);
    const w = cp >= 0x2100 ? symbols[cp] : undefined;
    units += w !== undefined ? w : face[cp] !== undefined ? face[cp] : _EM;
    if (cp === 0x20 || cp === 0xa0) units += _PRINT_WORD_SPACING * _EM;
    n++;
  }
  return units * size / _EM + n * spacing;
}

/** How far the face reaches above and below the baseline, in px at `size`: { ascent, descent }. */
export function _textExtent(size, weight = 400) {
  const f = _face(weight);
  return { ascent: f.ascent * size / _EM, descent: f.descent * size / _EM };
}

/**
 * The faces a text at this weight draws from, where the widths of every letter of it are known:
 * 'a' the text face alone, 's' the symbols' face too; null where some letter is in neither (drawn
 * from a face of the system's, whose lines may be of another height).
 */
export function _facesOf(text, weight = 400) {
  const face = _face(weight).widths, symbols = METRICS['Quorvel Symbols'].widths;
  let out = 'a';
  for (const ch of String(text)) {
    const cp = ch.codePointAt(0);
    if (cp >= 0x2100 && symbols[cp] !== undefined) out = 's';
    else if (face[cp] === undefined) return null;
  }
  return out;
}
