// Shared pieces of the printed documents: the session name and date they carry and the channel
// order they list microphones in (the mic plot writes its lengths with _plotLen, beside the input
// list's columns in js/01-session/channels.js).

import { useMetric } from '../00-base/units.js';
import { liveSessionName } from '../01-session/autosave.js';
import { sortByChannel } from '../model/records.js';
import { textOf } from '../model/text.js';
import { lengthFigure, lengthFigureText } from '../model/units.js';

const _PRINT_UNTITLED = 'Untitled Session';
export const _PRINT_NO_MICS = 'No microphones to print. Add mics first.';
// The letters of the printed documents: the page's own faces (tools/build-www), the symbols' face
// ahead of them, so that a printout draws every letter and symbol it holds from the fonts the page
// brings, whatever the system has. The generic family last only for what none of them holds.
export const _PRINT_SANS = "'Quorvel Symbols','Archivo',sans-serif";
export const _PRINT_MONO = "'Quorvel Symbols','DM Mono','Archivo',monospace";
// Archivo's space is a fifth of an em, which runs a bold label's words together ("1 ORTF L"):
// the documents widen it by this much (em), and lay their labels out so (metrics.js).
export const _PRINT_WORD_SPACING = 0.15;

// The web edition's published address, written without its scheme, for messages that send the
// user there.
export const _PRINT_WEB_APP = 'quorvel.app/app';

export function _printSession() {
  return liveSessionName() || _PRINT_UNTITLED;
}

// Today's local date in US English long form: "December 12, 2026".
export function _printDate() {
  return new Date().toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}

// A copy of the list in printing order: by channel, a missing or zero channel counting as 999,
// equal channels in list order.
export function _printOrder(list) {
  return sortByChannel(list, 999);
}

// A size as the printed documents' headings write it, in the plan's units: "66&prime;" or
// "20.12 m" (markup).
export function _printSize(ft) {
  return useMetric ? lengthFigureText(ft, true) + ' m' : lengthFigure(ft, false) + '&prime;';
}

// A printed plan's grid step (planGrid of the model's units) as its heading writes it: "10&prime;", "2 m".
export function _printGridStep(grid) {
  return grid.step + (grid.metric ? ' m' : '&prime;');
}

// One decimal, as every scale-dependent coordinate of the plans is written.
export function oneDecimal(v) {
  return (Math.round(v * 10) / 10).toFixed(1);
}

// Markup with every character beyond ASCII written as a character reference. The browser reads
// the same text; the mic plot's document, kept ASCII throughout, stays a one-byte string, half
// the memory of a two-byte one.
export function _asciiMarkup(s) {
  // eslint-disable-next-line no-control-regex
  return /[^\x00-\x7f]/.test(s) ? s.replace(/[^\x00-\x7f]/gu, c => '&#' + c.codePointAt(0) + ';') : s;
}

// A text as an element's content in a printed document's markup, ASCII throughout: "&", "<" and
// ">" as their named references and every character beyond ASCII as a character reference
// (_asciiMarkup); quotes, which only an attribute's value must escape, as they are.
export function _printText(v) {
  const s = v === null || v === undefined ? '' : textOf(v);
  if (!/[&<>\x80-\uffff]/.test(s)) return s;   // most texts need nothing
  return _asciiMarkup(s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'));
}

// The few colours the printed documents write their texts in. The desktop program's engine
// embeds a face once for each colour its texts take, so a document keeps to these.
export const _PRINT_INK = '#111111';
export const _PRINT_GREY = '#666666';
export const _PRINT_RED = '#a31515';
export const _PRINT_WHITE = '#ffffff';

// A "#rrggbb" colour as [r, g, b] in 0..255.
function _rgb(hex) {
  const n = parseInt(String(hex).slice(1, 7), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

/** `hex` laid at opacity `alpha` over the colour `under` (both "#rrggbb"): the colour seen, "#rrggbb". */
export function _blendOver(hex, alpha, under) {
  const a = _rgb(hex), b = _rgb(under);
  return '#' + a.map((v, i) => Math.round(alpha * v + (1 - alpha) * b[i]).toString(16).padStart(2, '0')).join('');
}

// The relative luminance of a colour (WCAG 2).
function _luminance(hex) {
  const [r, g, b] = _rgb(hex).map(v => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The contrast of two "#rrggbb" colours (WCAG 2), from 1 to 21. */
export function _contrast(a, b) {
  const [hi, lo] = [_luminance(a), _luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The least contrast a printed label keeps with what it stands on (WCAG's for small text).
export const _PRINT_CONTRAST = 4.5;

/**
 * The ink of a label on a fill of colour `hex` at opacity `alpha` over `under`: the print's dark ink
 * or white, whichever reads, and the fill's opacity, lowered where neither does, so that the
 * label keeps _PRINT_CONTRAST. { ink, alpha }.
 */
export function _labelInk(hex, alpha, under) {
  for (let a = alpha; a > 0; a -= 0.05) {
    const seen = _blendOver(hex, a, under);
    const dark = _contrast(_PRINT_INK, seen), light = _contrast(_PRINT_WHITE, seen);
    if (Math.max(dark, light) >= _PRINT_CONTRAST) return { ink: dark >= light ? _PRINT_INK : _PRINT_WHITE, alpha: Math.round(a * 100) / 100 };
  }
  return { ink: _PRINT_INK, alpha: 0 };
}
