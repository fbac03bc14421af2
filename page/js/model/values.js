// The plain values every part of the model reads: numbers from anything, ranges, records and
// their own members, counted nouns.

// Numeric conversion: unary plus when the result is finite, else the fallback.
export function num(v, fallback = 0) {
  let n;
  try { n = +v; } catch (e) { return fallback; }
  return Number.isFinite(n) ? n : fallback;
}

export function _clampTo(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v; }
export function _inRange(v, range) { return _clampTo(v, range[0], range[1]); }

export function _randChars(n) {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
}

// A count and its noun, the noun in the plural unless the count is 1: "1 mic", "3 mics",
// "2 batches" (`many`: the plural when it is not the noun and "s").
export function _plural(n, word, many = word + 's') { return n + ' ' + (n === 1 ? word : many); }

export function _isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
export function _own(obj, key) { return obj != null && Object.prototype.hasOwnProperty.call(obj, key); }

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
