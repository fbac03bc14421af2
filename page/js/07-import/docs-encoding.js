// A table file's text from its bytes: UTF-8 with or without its mark, UTF-16 (by its mark, or by
// the zero bytes of its Latin letters), and the single-byte encodings of Western and Central
// Europe and the Mac told apart by how their readings' words read; what cannot be decoded is
// said, with its line. Pure: bytes in, text out.

import { _headerCells } from './docs-headers.js';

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

// The bytes read as UTF-8 by the engine, or null where they break it (the scan above then says
// where): a well-formed list is read in one native pass and one search. A decoder told to fail
// on a fault is many times slower in WebKit, and a "\uFFFD" may stand in the file itself.
function _utf8Whole(b) {
  const text = new TextDecoder('utf-8').decode(b);
  return text.indexOf('\uFFFD') < 0 || _utf8Scan(b).bad < 0 ? text : null;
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
 * encoding, where it was not UTF-8, and the lines that could not be decoded). `forced`: the
 * encoding the user chose ("UTF-8" or one of _SINGLE_BYTE's), else it is told by the bytes.
 */
export function _tableTextOf(bytes, forced = '') {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const chosen = _SINGLE_BYTE.find(c => c.encoding === forced);
  if (chosen) return _singleByte(b, chosen);
  if (forced === 'UTF-8') return { text: new TextDecoder('utf-8').decode(b), encoding: 'UTF-8', said: ['Read as UTF-8, as chosen.'] };
  if (b[0] === 0xEF && b[1] === 0xBB && b[2] === 0xBF) return _tableTextOf(b.subarray(3));
  if (b[0] === 0xFF && b[1] === 0xFE) return _utf16(b.subarray(2), true, 'Read as UTF-16 (by its byte-order mark).');
  if (b[0] === 0xFE && b[1] === 0xFF) return _utf16(b.subarray(2), false, 'Read as UTF-16 (by its byte-order mark).');
  // UTF-16 without its mark: a zero byte beside every Latin letter of the first lines.
  const n = Math.min(b.length, 4096) & ~1;
  let evenZero = 0, oddZero = 0;
  for (let i = 0; i < n; i++) if (b[i] === 0) { if (i % 2) oddZero++; else evenZero++; }
  if (n >= 4 && oddZero * 4 > n && evenZero === 0) return _utf16(b, true, 'Read as UTF-16 (little-endian, without a byte-order mark).');
  if (n >= 4 && evenZero * 4 > n && oddZero === 0) return _utf16(b, false, 'Read as UTF-16 (big-endian, without a byte-order mark).');
  const whole = _utf8Whole(b);
  if (whole !== null) return { text: whole, encoding: 'UTF-8', said: [] };
  const scan = _utf8Scan(b);
  // Well-formed characters of several bytes before the fault: a UTF-8 file with a broken line.
  if (scan.many > 0) {
    return {
      text: new TextDecoder('utf-8').decode(b),
      encoding: 'UTF-8',
      said: ['Line ' + _lineAt(b, scan.bad) + ' is not UTF-8 like the lines above it: what could not be decoded reads "\uFFFD".'],
    };
  }
  return _singleByte(b, null);
}

// The single-byte encodings a list from Europe comes in, in the order a tie goes: the label
// TextDecoder knows each by (ISO-8859-1 is read as Windows-1252, which holds it), its name and
// the words the review says it with.
export const _SINGLE_BYTE = [
  { label: 'windows-1252', encoding: 'Windows-1252', words: 'Windows-1252 (Western European), the encoding of a CSV from Excel on Windows' },
  { label: 'iso-8859-15', encoding: 'ISO-8859-15', words: 'ISO-8859-15 (Western European, with €)' },
  { label: 'windows-1250', encoding: 'Windows-1250', words: 'Windows-1250 (Central European), the encoding of a CSV from Excel on Windows in Central Europe' },
  { label: 'iso-8859-2', encoding: 'ISO-8859-2', words: 'ISO-8859-2 (Central European)' },
  { label: 'macintosh', encoding: 'Mac Roman', words: 'Mac Roman, the encoding of a list from an older Mac' },
];

// The letters beyond ASCII each language of the lists writes with: a reading whose letters keep to
// one language's is more likely right than one that mixes them.
const _LANG_LETTERS = ['äöüß', 'àâæçéèêëîïôœùûüÿ', 'àèéìíîòóù', 'áéíñóúü', 'éëïóöü', 'åäöé', 'æøåé', 'äöå',
  'ąćęłńóśźż', 'áčďéěíňóřšťúůýž', 'áäčďéíĺľňóôŕšťúýž', 'áéíóöőúüű'].map(l => new Set(l));

// The signs beyond ASCII a word of a list may begin or end with: quotes, dashes, degrees, currencies.
const _WORD_MARKS = new Set('«»¿¡°€£§©®„“”‘’‚–—…·×½¼¾²³µ' + String.fromCharCode(0x2122));

// How much of a list's start (bytes) its encoding is judged by.
const _SAMPLE_BYTES = 64 * 1024;

// How well `text` reads: its letters beyond ASCII kept to one language, no odd sign or control
// in a word, no capital inside a lowercase word, and header cells that name columns.
function _readingScore(text) {
  let symbols = 0, controls = 0, oddCase = 0;
  // Each letter counted once by its kind: a sample of one letter repeated costs no more than a list.
  const letters = new Map(), isLetter = new Map();
  for (const w of text.split(/[\s;,\t"'()[\]/.:-]+/)) {
    if (!/[\u0080-\uFFFF]/.test(w)) continue;
    for (let i = 0; i < w.length; i++) {
      const c = w[i];
      if (c < '\x80') continue;
      if (c <= '\x9F') { controls++; continue; }
      let letter = isLetter.get(c);
      if (letter === undefined) isLetter.set(c, letter = /\p{L}/u.test(c));
      if (letter) {
        const low = c.toLowerCase();
        letters.set(low, (letters.get(low) || 0) + 1);
        if (i > 0 && c !== low && w[i - 1] === w[i - 1].toLowerCase() && w[i - 1] !== w[i - 1].toUpperCase()) oddCase++;
      } else if ((i > 0 && i < w.length - 1) || !_WORD_MARKS.has(c)) symbols++;
    }
  }
  let best = -Infinity;
  for (const lang of _LANG_LETTERS) {
    let n = 0;
    for (const [c, k] of letters) n += lang.has(c) ? k : -k;
    if (n > best) best = n;
  }
  let named = 0;
  for (const line of text.split('\n', 30)) named = Math.max(named, Object.keys(_headerCells(line.split(/[;,\t]/)).map).length);
  return (letters.size ? best : 0) - 4 * symbols - 6 * controls - 2 * oddCase + 3 * named;
}

// A single-byte list read by the encoding whose reading scores best (or the one chosen), with
// the bytes it has no character for left out and said.
function _singleByte(b, chosen) {
  const sample = b.subarray(0, _SAMPLE_BYTES);
  let pick = chosen;
  if (!pick) {
    let best = -Infinity;
    for (const c of _SINGLE_BYTE) {
      const score = _readingScore(new TextDecoder(c.label).decode(sample));
      if (score > best) { best = score; pick = c; }
    }
  }
  const said = ['Read as ' + pick.words + (chosen ? ', as chosen.' : '.')];
  let text = new TextDecoder(pick.label).decode(b);
  const hole = text.search(/[\u0080-\u009F]/);
  if (hole >= 0) {
    // A single-byte reading keeps one character a byte, so the character's place is the byte's.
    said.push('Line ' + _lineAt(b, hole) + ' holds a byte (0x' + b[hole].toString(16).toUpperCase() + ') that ' + pick.encoding + ' has no character for: left out.');
    text = text.replace(/[\u0080-\u009F]/g, '');
  }
  return { text, encoding: pick.encoding, said };
}
