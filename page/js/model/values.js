// The plain values every part of the model reads: numbers from anything, ranges, records and
// their own members, counted nouns.

// Numeric conversion: unary plus when the result is finite, else the fallback.
export function num(v, fallback = 0) {
  let n;
  try { n = +v; } catch (e) {
    if (!(e instanceof TypeError)) throw e;   // no number (a symbol, a big integer, an object without a conversion)
    return fallback;
  }
  return Number.isFinite(n) ? n : fallback;
}

export function clampTo(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v; }
export function inRange(v, range) { return clampTo(v, range[0], range[1]); }

export function randChars(n) {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
}

// A count and its noun, the noun in the plural unless the count is 1: "1 mic", "3 mics",
// "2 batches" (`many`: the plural when it is not the noun and "s").
export function plural(n, word, many = word + 's') { return n + ' ' + (n === 1 ? word : many); }

export function isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
export function hasOwn(obj, key) { return obj != null && Object.prototype.hasOwnProperty.call(obj, key); }

/**
 * A number as a person types it in a field: the whole text, trimmed, is one number ("−" and "–"
 * are minus signs; a comma is the decimal point when it is the only one: "1,5"), followed by one of
 * `units` at most (lower-case words, tried in order: "66 ft" with ['ft']). NaN for anything else,
 * so that "66; DROP" is refused rather than read as 66.
 */
export function typedNumber(text, units = []) {
  let t = String(text == null ? '' : text).trim().replace(/^[−–]/, '-');
  const lower = t.toLowerCase();
  for (const u of units) {
    if (lower.endsWith(u)) { t = t.slice(0, t.length - u.length).trim(); break; }
  }
  if (/^[+-]?\d+,\d+$/.test(t)) t = t.replace(',', '.');
  return /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(t) ? parseFloat(t) : NaN;
}

/**
 * A figure typed in a field, by the one rule every field of the page reads its numbers with: the
 * text read by `read` (a length reader for a length; `typedNumber` with `units` by default, so
 * that "21,5" is 21.5 as "21.5" is), taken to the nearest whole number where `whole` asks, then
 * held within `range` ([lo, hi], in what `read` gives), or refused outside it where `outside` is
 * 'refuse'. A figure with one separator and three digits after it ("18.000") is read in
 * thousands or as a decimal as the field's `plausible` values ([lo, hi], its range unless given)
 * take it, `readAs` saying which. Gives { typed, value, blank, refused, outside, held, readAs }:
 * `value` is the figure kept (NaN for a blank or a refused text), `held` says it is not the figure
 * typed, `outside` that the figure typed lies outside `range`.
 */
export function typedFigure(text, { read = t => typedNumber(t, units), units = [], whole = false, range = null, outside = 'hold', plausible = range } = {}) {
  const typed = String(text == null ? '' : text).trim();
  const out = { typed, value: NaN, blank: !typed, refused: false, outside: false, held: false, readAs: '' };
  if (!typed) return out;
  let figure = read(typed);
  const two = _twoReadings(typed, read);
  if (two) {
    const fits = v => Number.isFinite(v) && (!plausible || (v >= plausible[0] && v <= plausible[1]));
    // The reading the field's plausible values take, else the field's own.
    if (fits(two.thousands) !== fits(two.decimal)) figure = fits(two.thousands) ? two.thousands : two.decimal;
    if (Number.isFinite(figure)) out.readAs = figure === two.thousands ? 'thousands' : 'decimal';
  }
  if (!Number.isFinite(figure)) { out.refused = true; return out; }
  let value = whole ? Math.round(figure) : figure;
  if (range && (value < range[0] || value > range[1])) {
    out.outside = true;
    if (outside === 'refuse') { out.refused = true; return out; }
    value = inRange(value, range);
  }
  out.value = value;
  out.held = Math.abs(value - figure) > 1e-9;
  return out;
}

// A figure with one separator and three digits after it ("18.000", "18,000 m³") reads two ways:
// { decimal, thousands } as `read` gives them, or null for any other text or readings that agree.
function _twoReadings(typed, read) {
  const m = /^([+\-−–]?\d{1,3})[.,](\d{3})([^\d.,]*)$/.exec(typed);
  if (!m) return null;
  const decimal = read(m[1] + '.' + m[2] + m[3]), thousands = read(m[1] + m[2] + m[3]);
  return Number.isFinite(decimal) && Number.isFinite(thousands) && decimal !== thousands ? { decimal, thousands } : null;
}

/**
 * What a field says of a figure it did not keep as typed (`reading`, from typedFigure), '' for one
 * kept as typed: `what` names the field ("position", "Count"), `shown(value)` writes a value with
 * its unit ("76.20 m"), `range` is the field's, and `kept` says what the field keeps when the text
 * is refused ("kept 40 dB", "left blank"), `words` what the range is in words of its own ("a gain on
 * the Neve 1073 is +20 to +80 dB"). The words are the same in every field:
 * 'position 400 held at 76.20 m (−76.20 m to 76.20 m)', 'Count 2.7 taken as 3',
 * 'gain "loud" is not a number — kept 40 dB', 'pad 70 dB refused: 0 dB to 60 dB — left blank',
 * 'Volume 18.000 read as 18,000 m³'.
 */
export function figureNote(what, reading, { shown = String, range = null, kept = '', words = '' } = {}) {
  const signed = v => String(shown(v)).replace(/^-/, '\u2212');
  const span = words || (range ? signed(range[0]) + ' to ' + signed(range[1]) : '');
  if (reading.refused && !reading.outside) return what + ' “' + reading.typed + '” is not a number' + (kept ? ' — ' + kept : '');
  if (reading.refused) return what + ' ' + reading.typed + ' refused: ' + span + (kept ? ' — ' + kept : '');
  if (!reading.held) return reading.readAs ? what + ' ' + reading.typed + ' read as ' + signed(reading.value) : '';
  if (reading.outside) return what + ' ' + reading.typed + ' held at ' + signed(reading.value) + (span ? ' (' + span + ')' : '');
  return what + ' ' + reading.typed + ' taken as ' + signed(reading.value);
}

