// A table file's text from its bytes: UTF-8 with or without its mark, UTF-16 (by its mark, or by
// the zero bytes of its Latin letters) and Windows-1252 (German or French Excel's CSV) told apart
// by the bytes themselves; what cannot be decoded is said, with its line. Pure: bytes in, text out.

// The bytes Windows-1252 leaves without a character.
const _CP1252_HOLES = new Set([0x81, 0x8D, 0x8F, 0x90, 0x9D]);

// The line (from 1) that byte `at` stands on, counting line feeds of `width` bytes (1 or 2;
// `high` the place of the byte that holds 10 within a unit).
function _lineAt(b, at, width = 1, high = 0) {
  let line = 1;
  for (let i = 0; i + width - 1 < at; i += width) if (b[i + high] === 10 && (width === 1 || b[i + 1 - high] === 0)) line++;
  return line;
}

// The first byte of `b` that breaks UTF-8 (-1: none), and how many characters of more than one
// byte it holds well formed before that.
function _utf8Scan(b) {
  let many = 0;
  for (let i = 0; i < b.length;) {
    const c = b[i];
    if (c < 0x80) { i++; continue; }
    const n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (n < 0) return { bad: i, many };
    for (let k = 1; k <= n; k++) if (i + k >= b.length || (b[i + k] & 0xC0) !== 0x80) return { bad: i, many };
    if ((c === 0xE0 && b[i + 1] < 0xA0) || (c === 0xED && b[i + 1] > 0x9F) || (c === 0xF0 && b[i + 1] < 0x90) || (c === 0xF4 && b[i + 1] > 0x8F)) return { bad: i, many };
    many++;
    i += n + 1;
  }
  return { bad: -1, many };
}

function _utf16(b, le, how) {
  const high = le ? 0 : 1;
  const text = new TextDecoder(le ? 'utf-16le' : 'utf-16be').decode(b);
  const said = [how];
  const bad = text.indexOf('\uFFFD');
  if (b.length % 2) said.push('The file ends in half a character, left out.');
  else if (bad >= 0) {
    said.push('Line ' + _lineAt(b, bad * 2, 2, high) + ' holds a character that UTF-16 cannot hold: read as "\uFFFD".');
  }
  return { text, encoding: le ? 'UTF-16LE' : 'UTF-16BE', said };
}

/**
 * The text of a table file's bytes: { text, encoding, said }, `said` what the review is told (the
 * encoding, where it was not UTF-8, and the lines that could not be decoded).
 */
export function _tableTextOf(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (b[0] === 0xEF && b[1] === 0xBB && b[2] === 0xBF) return _tableTextOf(b.subarray(3));
  if (b[0] === 0xFF && b[1] === 0xFE) return _utf16(b.subarray(2), true, 'Read as UTF-16 (by its byte-order mark).');
  if (b[0] === 0xFE && b[1] === 0xFF) return _utf16(b.subarray(2), false, 'Read as UTF-16 (by its byte-order mark).');
  // UTF-16 without its mark: a zero byte beside every Latin letter of the first lines.
  const n = Math.min(b.length, 4096) & ~1;
  let evenZero = 0, oddZero = 0;
  for (let i = 0; i < n; i++) if (b[i] === 0) { if (i % 2) oddZero++; else evenZero++; }
  if (n >= 4 && oddZero * 4 > n && evenZero === 0) return _utf16(b, true, 'Read as UTF-16 (little-endian, without a byte-order mark).');
  if (n >= 4 && evenZero * 4 > n && oddZero === 0) return _utf16(b, false, 'Read as UTF-16 (big-endian, without a byte-order mark).');
  const scan = _utf8Scan(b);
  if (scan.bad < 0) return { text: new TextDecoder('utf-8').decode(b), encoding: 'UTF-8', said: [] };
  // Well-formed characters of several bytes before the fault: a UTF-8 file with a broken line.
  if (scan.many > 0) {
    return {
      text: new TextDecoder('utf-8').decode(b),
      encoding: 'UTF-8',
      said: ['Line ' + _lineAt(b, scan.bad) + ' is not UTF-8 like the lines above it: what could not be decoded reads "\uFFFD".'],
    };
  }
  const said = ['Read as Windows-1252 (Western European), the encoding of a CSV from Excel on Windows.'];
  for (let i = 0; i < b.length; i++) {
    if (_CP1252_HOLES.has(b[i])) {
      said.push('Line ' + _lineAt(b, i) + ' holds a byte (0x' + b[i].toString(16).toUpperCase() + ') that Windows-1252 has no character for: left out.');
      break;
    }
  }
  const text = new TextDecoder('windows-1252').decode(b).replace(/[\u0081\u008D\u008F\u0090\u009D]/g, '');
  return { text, encoding: 'Windows-1252', said };
}
