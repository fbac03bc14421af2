export function escHtml(v) {
  if (v === null || v === undefined) return '';
  const s = textOf(v);
  if (!/[&<>"']/.test(s)) return s;   // most texts need nothing: skip the five passes
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

// Text form of any value; an object whose conversion throws reads as the empty text.
export function textOf(v) {
  try {
    return String(v);
  } catch (e) {
    if (!(e instanceof TypeError)) throw e;   // no conversion (a symbol, an object without one)
    return '';
  }
}

// ── names that reach files ──────────────────────────────────────────────────
// Every name the page writes into a file, or gives a file, a folder, a sheet or a track (the
// session's, a microphone's, a section's) passes _cleanName: line breaks and other control
// characters become spaces; what XML 1.0 forbids (U+FFFE, U+FFFF, a lone half of a surrogate
// pair) is dropped, and so are the bidirectional embedding, override and isolate controls
// (U+202A–U+202E, U+2066–U+2069), which would show the rest of a name, its ending included, in
// another order than it is stored; runs of blanks become one space, and the ends are trimmed.

// What a name that needs nothing done to it never holds.
// eslint-disable-next-line no-control-regex
const _NAME_ODD = /[\u0000-\u001f\u007f-\u009f\ud800-\udfff\ufffe\uffff\u202a-\u202e\u2066-\u2069]|\s\s|^\s|\s$|[^\S ]/;
// eslint-disable-next-line no-control-regex
const _NAME_CONTROLS = /[\u0000-\u001f\u007f-\u009f]+/g;
const _NAME_NOT_XML = /[\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const _NAME_DIRECTION = /[\u202a-\u202e\u2066-\u2069]/g;

/**
 * The name `name` cleaned (see above); `why`, when given, receives what was changed ("line
 * breaks", "characters", "direction controls").
 */
export function cleanName(name, why) {
  let s = textOf(name);
  if (!_NAME_ODD.test(s)) return s;
  for (const [re, by, said] of [[_NAME_CONTROLS, ' ', 'line breaks'], [_NAME_NOT_XML, '', 'characters'], [_NAME_DIRECTION, '', 'direction controls']]) {
    const next = s.replace(re, by);
    if (next !== s) { s = next; if (why) why.push(said); }
  }
  return s.replace(/\s+/g, ' ').trim();
}

/** `s` cut to at most `chars` characters and `bytes` bytes of UTF-8, never inside a character. */
export function cutName(s, chars, bytes) {
  let n = 0, b = 0, at = 0;
  for (const ch of s) {
    const c = ch.codePointAt(0);
    b += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (n === chars || b > bytes) return s.slice(0, at);
    n++;
    at += ch.length;
  }
  return s;
}

/** `s` cut to at most `units` UTF-16 code units, never between the two halves of a character. */
export function cutUnits(s, units) {
  if (s.length <= units) return s;
  const low = s.charCodeAt(units);
  return s.slice(0, low >= 0xdc00 && low <= 0xdfff ? units - 1 : units);
}
