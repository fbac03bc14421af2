// An orchestra's instrumentation as librarians and publishers write it, read into the players it
// names: the shorthand "3(III=picc).2+ca.2+bcl.2+cbn – 4.3.3.1 – timp.3perc – hp – cel –
// str (14.12.10.8.6)" and its word forms in English, German, French and Italian ("2 Fl., 2 Ob.,
// 2 Kl., 2 Fg. – 4 Hr., 2 Trp., Pk. – Str."). A tokenizer and a grammar of groups (between
// dashes), items (between commas, points and pluses) and brackets; the words are the instrument
// table's. Pure: text in, parts out.

import { INSTRUMENT_POWER, SECTION_WORD_GROUPS } from './instruments.js';

// The words for a string desk of two players, in the header languages.
export const DESK_WORDS = Object.freeze(['desk', 'desks', 'pult', 'pulte', 'pupitre', 'pupitres', 'leggio', 'leggii', 'atril', 'atriles',
  'lessenaar', 'lessenaars', 'pulpet', 'pulpety', 'pultů', 'pulty', 'pultok']);

// The most characters a line of instrumentation is read in: the longest written in words is a few
// hundred, and every cell of a list is tried.
export const INSTRUMENTATION_MOST = 600;

// The string counts a line that names the strings without counts is seated with, marked as a guess.
export const GUESSED_STRINGS = Object.freeze([12, 10, 8, 6, 4]);

// The parts of the woodwind and brass figures, in the order the shorthand writes them.
const _SLOTS = { woodwind: ['flute', 'oboe', 'clarinet', 'bassoon'], brass: ['horn', 'trumpet', 'trombone', 'tuba'] };
const _STRING_PARTS = [['Vln I', 'violin'], ['Vln II', 'violin'], ['Vla', 'viola'], ['Vc', 'cello'], ['Db', 'bass']];
// How a line names its sections, where it cannot read a part.
const _SECTION_NAMES = { woodwind: 'woodwinds', brass: 'brass', percussion: 'percussion', harp: 'harps', keyboard: 'keyboards', strings: 'strings' };

// A map of the table's words, each also with hyphens for its spaces ("tam tam", "tam-tam").
const _hyphened = pairs => new Map(pairs.flatMap(([w, v]) => (w.includes(' ') ? [[w, v], [w.replace(/ /g, '-'), v]] : [[w, v]])));
// A word of the table (one word or a phrase of two), each with the instrument row that claims it first.
const _WORDS = _hyphened(INSTRUMENT_POWER.filter(e => e.section).flatMap(e => e.words.map(w => [w, e])).reverse());
// The words naming the strings or the percussion as a whole ("str", "Streicher", "Schlgz.").
const _WHOLE = _hyphened([...SECTION_WORD_GROUPS.strings[0].map(w => [w, 'strings']), ...SECTION_WORD_GROUPS.percussion[0].map(w => [w, 'percussion'])]);
const _known = w => _WORDS.has(w) || _WHOLE.has(w);

// The words a doubling is written with: "III=picc", "2nd dbl picc", "2. auch Piccolo", "2e aussi piccolo".
const _DOUBLES = new Set(['dbl', 'dbls', 'doubling', 'doubles', 'double', 'doubled', 'also', 'auch', 'aussi', 'anche', 'and', 'u', 'und', 'et', 'e']);
const _ORDINAL_ENDS = new Set(['st', 'nd', 'rd', 'th', 'e', 'er', 'ère', 'ème', 'o', 'a']);
const _ROMAN = ['i', 'ii', 'iii', 'iv', 'v', 'vi', 'vii', 'viii'];

const _MOST_GROUPS = 16;
const _DASHES = '\u2012\u2013\u2014\u2015\u2212|;\n';

// A token at a time: spaces, a number, a word (its parts joined by hyphens, "tam-tam"), a point,
// a slash or a comma, any other sign.
const _TOKEN = /([^\S\n]+)|(\d+)|([\p{L}'’]+(?:-[\p{L}'’]+)*)|([./,])|([\s\S])/uy;
const _SIGNS = { '+': 'plus', '&': 'plus', '=': 'eq', '(': 'open', '[': 'open', ')': 'close', ']': 'close', '-': 'group' };

/**
 * The tokens of a line: { t: 'num' | 'word' | 'sep' | 'plus' | 'eq' | 'open' | 'close' | 'group' | 'other', v }.
 * A hyphen outside a word is a dash between groups. A point or a slash followed by a letter or
 * digit parts two items; one before a space ends an abbreviation and is dropped.
 */
function instrumentationTokens(text) {
  const s = String(text == null ? '' : text).normalize('NFC');
  const out = [];
  // Each token keeps where it stands, so that a message quotes the line as written.
  const push = (tk, at, end) => { tk.at = at; tk.end = end; tk.s = s; out.push(tk); };
  for (let i = 0; i < s.length;) {
    _TOKEN.lastIndex = i;
    const m = _TOKEN.exec(s);
    const end = i + m[0].length;
    if (m[2] !== undefined) push({ t: 'num', v: Number(m[2].slice(0, 4)) }, i, end);
    else if (m[3] !== undefined) {
      // Words joined by hyphens are one word where the table knows them so ("tam-tam"), else
      // groups ("timp-str").
      const w = m[3].toLowerCase();
      const parts = w.split('-');
      let at = i;
      for (let k = 0; k < parts.length;) {
        let j = parts.length;
        while (j > k + 1 && !_known(parts.slice(k, j).join('-'))) j--;
        const v = parts.slice(k, j).join('-');
        if (k) push({ t: 'group' }, at - 1, at);
        push({ t: 'word', v }, at, at + v.length);
        at += v.length + 1;
        k = j;
      }
    }
    else if (m[4] !== undefined) {
      if (m[4] === ',' || (end < s.length && /[\p{L}\p{N}]/u.test(s[end]))) push({ t: 'sep' }, i, end);
    } else if (m[5] !== undefined) {
      const c = m[5];
      if (_DASHES.includes(c)) push({ t: 'group' }, i, end);
      else if (_SIGNS[c]) push({ t: _SIGNS[c] }, i, end);
      // A label's colon and an ordinal's sign say nothing.
      else if (c !== ':' && c !== '°' && c !== 'º') push({ t: 'other', v: c }, i, end);
    }
    i = end;
  }
  return out;
}

// Tokens split at `is` outside brackets; a bracket left open closes at the end.
function _splitAt(tokens, is) {
  const parts = [[]];
  let depth = 0;
  for (const tk of tokens) {
    if (tk.t === 'open') depth++;
    else if (tk.t === 'close') depth = Math.max(0, depth - 1);
    if (depth === 0 && is(tk)) parts.push([]);
    else parts[parts.length - 1].push(tk);
  }
  return parts.filter(p => p.length);
}

// The text of tokens as the line writes them.
function _textOf(tokens) {
  return tokens.length ? tokens[0].s.slice(tokens[0].at, tokens[tokens.length - 1].end) : '';
}

// The instrument the words at `i` name (two words before one): { row, n } (words taken), or null.
function _instrumentAt(words, i) {
  const two = i + 1 < words.length ? _WORDS.get(words[i] + ' ' + words[i + 1]) : undefined;
  if (two) return { row: two, n: 2 };
  const one = _WORDS.get(words[i]);
  return one ? { row: one, n: 1 } : null;
}

// The label a part is seated under: its chair's label in the instrument table.
const _label = row => row.chairs[0][0];

// A bracket's reading: { count } ("(2)"), { doubles: [{ at, row }] } ("III=picc", "2. auch
// Piccolo", "picc"), { strings: [n…], desks } ("14.12.10.8.6", "8.7.6.5.4 Pulte"), or null.
function _bracket(tokens) {
  const nums = tokens.filter(t => t.t === 'num'), words = tokens.filter(t => t.t === 'word');
  if (nums.length === 1 && tokens.length === 1) return { count: nums[0].v };
  if (nums.length >= 4 && tokens.every(t => t.t === 'num' || t.t === 'sep' || (t.t === 'word' && DESK_WORDS.includes(t.v)))) {
    return { strings: nums.map(t => t.v), desks: words.length > 0 };
  }
  const doubles = [];
  for (const part of _splitAt(tokens, t => t.t === 'sep' || t.t === 'plus')) {
    let k = 0, at = null;
    if (part[k] && part[k].t === 'num') { at = part[k].v; k++; if (part[k] && part[k].t === 'word' && _ORDINAL_ENDS.has(part[k].v)) k++; } else if (part[k] && part[k].t === 'word' && _ROMAN.includes(part[k].v)
      && part[k + 1] && (part[k + 1].t === 'eq' || (part[k + 1].t === 'word' && _DOUBLES.has(part[k + 1].v)))) { at = _ROMAN.indexOf(part[k].v) + 1; k++; }
    while (part[k] && (part[k].t === 'eq' || (part[k].t === 'word' && _DOUBLES.has(part[k].v)))) k++;
    const rest = part.slice(k);
    if (!rest.length || rest.some(t => t.t !== 'word')) return null;
    const found = _instrumentAt(rest.map(t => t.v), 0);
    if (!found || found.n !== rest.length) return null;
    doubles.push({ at, row: found.row });
  }
  return doubles.length ? { doubles } : null;
}

// The parts of `players` of `row` with the doublings of `bracket`: a player who doubles is one
// chair of their own, labelled with both instruments ("Fl 3 / Picc"); null when a doubling names a
// player past the count.
function _withDoublings(row, players, bracket, item) {
  const doubles = bracket && bracket.doubles ? bracket.doubles : [];
  const chairs = new Map();
  for (const d of doubles) {
    const at = d.at === null ? players : d.at;
    if (!(at >= 1 && at <= players)) return null;
    chairs.set(at, (chairs.has(at) ? chairs.get(at) + ' / ' : _label(row) + ' ' + at + ' / ') + _label(d.row));
  }
  const out = [];
  if (players - chairs.size > 0) out.push({ label: _label(row), players: players - chairs.size, section: row.section, key: row.key, item });
  for (const [, label] of [...chairs].sort((a, b) => a[0] - b[0])) out.push({ label, players: 1, section: row.section, key: row.key, doubles: true, item });
  return out;
}

// The five string parts of counts `counts` (a guess when `guessed`).
function _strings(counts, guessed, item) {
  return _STRING_PARTS.map(([label, key], k) => ({ label, players: counts[k], section: 'strings', key, guessed, item })).filter(p => p.players > 0);
}

// An item of words ("2 Fl.", "Pk.", "Schlgz. (2)", "2 Flöten (2. auch Piccolo)", "timp",
// "3perc", "str (14.12.10.8.6)", "14/12/10/8/6" after the brass): its parts, or null.
function _wordItem(tokens, afterBrass) {
  const item = _textOf(tokens);
  const open = tokens.findIndex(t => t.t === 'open');
  const head = open < 0 ? tokens : tokens.slice(0, open);
  const inner = open < 0 ? null : tokens.slice(open + 1).filter(t => t.t !== 'close');
  const bracket = inner && inner.length ? _bracket(inner) : null;
  if (inner && inner.length && !bracket) return null;
  let k = 0, count = null;
  if (head[k] && head[k].t === 'num') count = head[k++].v;
  const words = [];
  for (; k < head.length; k++) {
    if (head[k].t === 'word') words.push(head[k].v);
    else if ((head[k].t === 'num' || head[k].t === 'sep') && words.length && _WHOLE.get(words[0]) === 'strings') continue;
    else return null;
  }
  const nums = head.filter(t => t.t === 'num').map(t => t.v);
  // Five counts alone after the brass are the strings.
  if (!words.length) return afterBrass && nums.length === 5 && tokens.every(t => t.t === 'num' || t.t === 'sep') ? _strings(nums, false, item) : null;
  if (_WHOLE.get(words[0]) === 'strings' || (words[0] === 'string' && words[1] === 'quintet')) {
    const counts = bracket && bracket.strings ? bracket.strings : nums.length >= 5 ? nums : null;
    if (counts && counts.length !== 5) return null;
    if (!counts) return _strings(GUESSED_STRINGS, true, item);
    return _strings(counts.map(n => n * (bracket && bracket.desks ? 2 : 1)), false, item);
  }
  const found = _instrumentAt(words, 0);
  if (_WHOLE.get(words[0]) === 'percussion' && !found) {
    const n = count !== null ? count : bracket && bracket.count ? bracket.count : 1;
    return n > 0 ? [{ label: 'Perc', players: n, section: 'percussion', key: 'percussion', item }] : [];
  }
  if (!found) return null;
  // Words after the instrument may only say which part it is ("Vln I") or be a second of the table's words.
  const rest = words.slice(found.n);
  if (found.row.key === 'violin' && rest.length === 1 && (rest[0] === 'i' || rest[0] === 'ii')) {
    return [{ label: rest[0] === 'i' ? 'Vln I' : 'Vln II', players: count !== null ? count : bracket && bracket.count ? bracket.count : 1, section: 'strings', key: 'violin', item }];
  }
  if (rest.some(w => !_WORDS.has(w))) return null;
  const players = count !== null ? count : bracket && bracket.count ? bracket.count : 1;
  if (players === 0) return [];
  return _withDoublings(found.row, players, bracket, item);
}

// A figure of the woodwinds or the brass ("3(III=picc)", "2+ca", "2", "0"): its parts, or null.
function _slotItem(tokens, key) {
  const [first, ...added] = _splitAt(tokens, t => t.t === 'plus');
  if (!first || first[0].t !== 'num') return null;
  const row = INSTRUMENT_POWER.find(e => e.key === key);
  const open = first.findIndex(t => t.t === 'open');
  if (first.length > 1 && open !== 1) return null;
  const bracket = open === 1 ? _bracket(first.slice(2).filter(t => t.t !== 'close')) : null;
  if (open === 1 && !(bracket && bracket.doubles)) return null;
  const out = first[0].v > 0 ? _withDoublings(row, first[0].v, bracket, _textOf(tokens)) : [];
  if (!out) return null;
  for (const more of added) {
    const parts = _wordItem(more, false);
    if (!parts) return null;
    out.push(...parts);
  }
  return out;
}

// Whether an item opens with a figure and names no instrument before its first plus: a figure of
// the woodwinds or the brass.
function _isFigure(tokens) {
  const first = _splitAt(tokens, t => t.t === 'plus')[0] || [];
  return first.length > 0 && first[0].t === 'num' && (first.length === 1 || first[1].t === 'open');
}

// The section an item's first word names, as a sentence names it, or ''.
function _namedSection(tokens) {
  const w = tokens.find(t => t.t === 'word');
  if (!w) return '';
  const found = _WHOLE.get(w.v) || (_WORDS.get(w.v) || {}).section;
  return found ? _SECTION_NAMES[found] : '';
}

/**
 * The instrumentation a line writes: { parts: [{ label, players, section, key, guessed?, doubles?,
 * item }], unread: [{ text, where }], guessed } (`where` the section an unread part stands among,
 * as a sentence names it; `guessed` whether string counts were guessed), or null when the line
 * is no instrumentation: fewer than three parts read, of fewer than two sections, or more parts
 * unread than read.
 */
export function readInstrumentation(text) {
  const s = String(text == null ? '' : text);
  if (s.length > INSTRUMENTATION_MOST) return null;
  const tokens = instrumentationTokens(s);
  const groups = _splitAt(tokens, t => t.t === 'group');
  // A line of more groups than an orchestra has sections is something else.
  if (groups.length > _MOST_GROUPS) return null;
  const parts = [], unread = [];
  let figures = 0, read = 0;
  for (const group of groups) {
    const items = _splitAt(group, t => t.t === 'sep');
    // Five counts alone after the brass are the strings ("14/12/10/8/6").
    if (figures > 0 && items.length === 5 && items.every(it => it.length === 1 && it[0].t === 'num')) {
      parts.push(..._strings(items.map(it => it[0].v), false, _textOf(group)));
      read += 5;
      continue;
    }
    // A group of figures, most of them read, is the woodwinds, the next the brass.
    const figured = items.filter(_isFigure).length;
    const slot = figures < 2 && items.length >= 2 && items.length <= 5 && figured * 2 > items.length && _isFigure(items[0]) ? (figures === 0 ? 'woodwind' : 'brass') : null;
    const got = [];
    const missed = [];
    if (slot) {
      figures++;
      items.forEach((it, k) => {
        const p = k < 4 ? _slotItem(it, _SLOTS[slot][k]) : null;
        if (p) got.push(...p); else missed.push({ text: _textOf(it), where: _SECTION_NAMES[slot] });
      });
    } else {
      // Items split further at a plus ("timp+3perc"); a strings word keeps the counts after it.
      let pieces = items.flatMap(it => _splitAt(it, t => t.t === 'plus'));
      pieces = pieces.reduce((acc, p) => {
        const last = acc[acc.length - 1];
        const strings = last && last[0].t === 'word' && _WHOLE.get(last[0].v) === 'strings';
        if (strings && p.every(t => t.t === 'num')) last.push({ t: 'sep' }, ...p); else acc.push(p.slice());
        return acc;
      }, []);
      for (const it of pieces) {
        const p = _wordItem(it, figures > 0);
        if (p) got.push(...p); else missed.push({ text: _textOf(it), where: _namedSection(it) });
      }
    }
    read += got.length ? items.length - missed.length : 0;
    const near = got.length ? _SECTION_NAMES[got[0].section] : '';
    for (const m of missed) unread.push({ text: m.text, where: m.where || near || 'line' });
    parts.push(...got);
  }
  const sections = new Set(parts.map(p => p.section));
  if (parts.length < 3 || sections.size < 2 || unread.length > read) return null;
  return { parts, unread, guessed: parts.some(p => p.guessed) };
}

/** The players of several instrumentations (a concert's works): of each part, the most any names. */
export function largestInstrumentation(readings) {
  const by = new Map();
  for (const r of readings) {
    for (const p of r.parts) {
      const had = by.get(p.label);
      if (!had || p.players > had.players || (p.players === had.players && had.guessed && !p.guessed)) by.set(p.label, p);
    }
  }
  // In score order: the sections as a score lists them, each part where a work first names it.
  const rank = Object.keys(_SECTION_NAMES);
  const seen = [...by.keys()];
  return [...by.values()].sort((a, b) => rank.indexOf(a.section) - rank.indexOf(b.section) || seen.indexOf(a.label) - seen.indexOf(b.label));
}
