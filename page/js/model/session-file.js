// Reading a session file's text: a data backup (the session as JSON) or a page file, a copy of the
// page that carries the session in the declaration of _EMBEDDED_SESSION. Every search here reads
// the text once from its start to its end, whatever the text holds: a file of repeated
// declarations that never close, strings that never end or lists nested millions deep costs one
// pass, not one pass per opener.

import { isObj } from './values.js';

// Put together as the page runs, so that the page's script never holds the declaration text it
// looks for.
export const EMBED_HEAD = ['const _EMBEDDED', '_SESSION = '].join('');

// The deepest nesting of lists and records a session text may have: far more than any session
// holds (a hostile member 20,000 levels deep is read and dropped), far less than a 16 MB text of
// brackets, which the engine's JSON reader takes seconds and hundreds of megabytes to build.
export const _SESSION_TEXT_DEPTH = 100000;

// A search for `find(from)` (the first place at or after `from`, or -1) in a text that is asked
// with starting points that only grow: an answer still ahead of the next start is given again
// without reading the text, so that the whole walk reads each character once.
function _forward(find) {
  let from = Infinity, found = -1;
  return at => {
    if (at >= from && (found < 0 || at <= found)) return found;
    from = at;
    found = find(at);
    return found;
  };
}

/**
 * The searches of one text, each reading it forward once: `find(needle)` finds a needle (one
 * search per needle), `quote(at)` the first double quote at or after `at` that no odd run of
 * backslashes escapes, and `literal(open)` the double-quoted literal that opens at `open` when the
 * engine's reader decodes it up to the first `";` that ends it: { close, value } or null.
 */
export function _textScan(text) {
  const needles = new Map();
  const find = needle => {
    if (!needles.has(needle)) needles.set(needle, _forward(at => text.indexOf(needle, at)));
    return needles.get(needle);
  };
  const quotes = find('"');
  const quote = _forward(at => {
    for (let q = quotes(at); q >= 0; q = quotes(q + 1)) if (!_escapedQuote(text, q, at)) return q;
    return -1;
  });
  // Where a literal may end: a quote that a semicolon follows and no odd run of backslashes
  // escapes (the run never reaches back past the literal's opening quote, so whether it is
  // escaped does not depend on where the search started).
  const ends = find('";');
  const closing = _forward(at => {
    for (let q = ends(at); q >= 0; q = ends(q + 1)) if (!_escapedQuote(text, q, 0)) return q;
    return -1;
  });
  // A literal the engine's reader decodes has no unescaped quote before its last: its one pass
  // both finds the end and decodes the text, where a walk through every escaped quote of a page
  // file's session costs more than the decoding. The reader stops at a literal's first fault,
  // at the latest at its first unescaped quote; after one literal that does not decode, the
  // rest are left to `quote`, so that a text of many such openers costs no refusal each.
  let decoding = true;
  const literal = open => {
    const close = decoding ? closing(open + 1) : -1;
    if (close < 0) return null;
    let value;
    try { value = JSON.parse(text.slice(open, close + 1)); } catch (e) { value = undefined; }
    if (typeof value === 'string') return { close, value };
    decoding = false;
    return null;
  };
  return { find, quote, literal };
}

/**
 * The declaration that starts at `at` (where _EMBED_HEAD stands), read forward: null, a
 * double-quoted literal, a single-quoted text, or an object up to the first "};"; then ";".
 * Returns {start, end, kind, body} or null; a literal that decodes has its text as `value`.
 * `scan` (from _textScan of the same text) carries what earlier calls found, so that a walk over
 * every declaration of a text reads it once.
 */
export function _embedDeclAt(text, at, scan = _textScan(text)) {
  let i = at + EMBED_HEAD.length;
  let kind, value;
  const bodyStart = i;
  if (text.startsWith('null', i)) {
    kind = 'null';
    i += 4;
  } else if (text.charCodeAt(i) === 34) {            // "…"
    kind = 'string';
    const decoded = scan.literal(i);
    const close = decoded ? decoded.close : scan.quote(i + 1);
    if (close < 0) return null;
    if (decoded) value = decoded.value;
    i = close + 1;
  } else if (text.charCodeAt(i) === 39) {            // '…' without a single quote inside
    kind = 'single';
    const close = scan.find("'")(i + 1);
    if (close < 0) return null;
    i = close + 1;
  } else if (text.charCodeAt(i) === 123) {           // { … };
    kind = 'object';
    const close = scan.find('};')(i + 1);
    if (close < 0) return null;
    i = close + 1;
  } else {
    return null;
  }
  if (text.charCodeAt(i) !== 59) return null;         // ;
  const d = { start: at, end: i + 1, kind, body: text.slice(bodyStart, i) };
  if (value !== undefined) d.value = value;
  return d;
}

/**
 * The declarations of a text in order, each read from where the one before ended (a declaration
 * inside another's literal is that literal's text, not one of its own); `scan` as for
 * _embedDeclAt.
 */
export function* _embedDecls(text, scan = _textScan(text)) {
  const heads = scan.find(EMBED_HEAD);
  for (let at = heads(0); at >= 0;) {
    const d = _embedDeclAt(text, at, scan);
    if (d) yield d;
    at = heads(d ? d.end : at + 1);
  }
}

/** The first declaration in the text, or null. */
export function findEmbedDecl(text) {
  const first = _embedDecls(text).next();
  return first.done ? null : first.value;
}

/**
 * Whether the JSON text between `from` and `to` nests lists and records no deeper than `limit`
 * (brackets inside strings are text): one pass, before the engine's reader builds any of it.
 */
export function _jsonDepthWithin(text, limit, from = 0, to = text.length) {
  // No deeper than the count of its openers: a text with few of them (every session a page
  // writes) is not walked character by character.
  if (_openersWithin(text, limit, from, to)) return true;
  let depth = 0;
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c === 34) {                                   // a string: to its closing quote
      i = _closingQuote(text, i + 1, to);
      if (i < 0) return true;                         // unclosed: the reader refuses it
    } else if (c === 91 || c === 123) {
      if (++depth > limit) return false;
    } else if (c === 93 || c === 125) {
      depth--;
    }
  }
  return true;
}

// The first double quote at or after `at` (before `to`) that no odd run of backslashes escapes,
// found by the engine's search (the strings of a session are most of its text), or -1.
function _closingQuote(text, at, to) {
  for (let q = text.indexOf('"', at); q >= 0 && q < to; q = text.indexOf('"', q + 1)) if (!_escapedQuote(text, q, at)) return q;
  return -1;
}

// Whether the double quote at `q` follows an odd run of backslashes (counted back to `at`).
function _escapedQuote(text, q, at) {
  let b = q - 1;
  while (b >= at && text.charCodeAt(b) === 92) b--;
  return (q - 1 - b) % 2 === 1;
}

// Whether the text between `from` and `to` holds at most `limit` of "[" and "{" together, each
// found by the engine's own search.
function _openersWithin(text, limit, from, to) {
  let n = 0;
  for (const c of ['[', '{']) {
    for (let i = text.indexOf(c, from); i >= 0 && i < to; i = text.indexOf(c, i + 1)) if (++n > limit) return false;
  }
  return true;
}

// The value of a JSON text, or undefined when it is not JSON or nests too deep to be read. Only a
// list or a record can nest: a text that starts with anything else (a string literal, a page's
// markup) goes to the reader as it is.
/** What the session reader throws for a text that holds no session: a file of something else. */
export class NotASession extends Error {
  constructor() {
    super('no session found');
    this.name = 'NotASession';
  }
}

function _parsedWithin(text) {
  const first = text.search(/\S/);
  const c = first < 0 ? 0 : text.charCodeAt(first);
  if ((c === 91 || c === 123) && !_jsonDepthWithin(text, _SESSION_TEXT_DEPTH, first)) return undefined;
  try {
    return JSON.parse(text);
  } catch (e) {
    if (!(e instanceof SyntaxError)) throw e;
    return undefined;   // no JSON: the next form is tried
  }
}

function _isSessionCandidate(v) {
  return isObj(v) && ['mics', 'instruments', 'panels'].some(k => Array.isArray(v[k]));
}

/**
 * The session held by a file's text: the whole text as JSON, else the newest string declaration
 * of a page file that decodes, else the older object form ("{…}" then ";" and a line feed).
 * Throws "no session found".
 */
export function parseSessionText(text) {
  text = String(text == null ? '' : text);
  let candidate = _parsedWithin(text);
  if (candidate === undefined) {
    const scan = _textScan(text);
    const literals = [];
    for (const d of _embedDecls(text, scan)) if (d.kind === 'string') literals.push(d);
    for (let i = literals.length - 1; i >= 0 && candidate === undefined; i--) {
      const d = literals[i];
      const inner = d.value !== undefined ? d.value : _parsedWithin(d.body);
      if (typeof inner !== 'string') continue;
      const v = _parsedWithin(inner);
      if (v !== null && typeof v === 'object') candidate = v;
    }
    if (candidate === undefined) {
      // The first object form only: its end is the first "};" and a line feed after it.
      const heads = scan.find(EMBED_HEAD), ends = scan.find('};\n');
      for (let at = heads(0); at >= 0; at = heads(at + 1)) {
        const open = at + EMBED_HEAD.length;
        if (text.charCodeAt(open) !== 123) continue;
        const close = ends(open);
        if (close < 0) break;
        candidate = _parsedWithin(text.slice(open, close + 1));
        if (candidate === undefined) throw new NotASession();
        break;
      }
    }
  }
  if (!_isSessionCandidate(candidate)) throw new NotASession();
  return candidate;
}
