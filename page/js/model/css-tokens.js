// CSS read as a browser reads it, so that a drawing's style sheet is judged by what the engine will
// apply: text into tokens (comments, strings, escapes, url tokens, numbers with their units),
// tokens into rules and declarations, selectors matched against elements. Only what a judge of a
// drawing needs is built: a selector the reader does not know matches every element, which makes
// the judge count more, never less.

// Code points as the tokenizer tests them.
const _isDigit = c => c >= 0x30 && c <= 0x39;
const _isHex = c => _isDigit(c) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
const _isLetter = c => (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A);
const _isNameStart = c => _isLetter(c) || c >= 0x80 || c === 0x5F;
const _isName = c => _isNameStart(c) || _isDigit(c) || c === 0x2D;
const _isSpace = c => c === 0x0A || c === 0x09 || c === 0x20;
const _isNonPrintable = c => (c >= 0 && c <= 8) || c === 0x0B || (c >= 0x0E && c <= 0x1F) || c === 0x7F;

// Line breaks as one, and NUL and lone surrogates as the replacement character.
function _preprocess(text) {
  return String(text).replace(/\r\n?|\f/g, '\n').replace(/\0|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

/**
 * The tokens of a CSS text, as { type, value } records: 'ident', 'function' (its name), 'at-keyword',
 * 'hash' (with `id` when it would read as an identifier), 'string', 'bad-string', 'url' (its
 * address), 'bad-url', 'delim', 'number', 'percentage' and 'dimension' (their `number` and, for a
 * dimension, `unit`), 'whitespace', 'CDO', 'CDC', and the punctuation ':', ';', ',', '[', ']',
 * '(', ')', '{', '}'. Comments give no token.
 */
export function cssTokens(input) {
  // Read by UTF-16 units: a character past ASCII is a name's character in either of its halves.
  const text = _preprocess(input);
  const n = text.length;
  const at = i => (i < n ? text.charCodeAt(i) : -1);
  const out = [];
  let i = 0;
  const validEscape = (a, b) => a === 0x5C && b !== 0x0A;
  const startsIdent = (a, b, c) => {
    if (a === 0x2D) return _isNameStart(b) || b === 0x2D || validEscape(b, c);
    if (_isNameStart(a)) return true;
    return validEscape(a, b);
  };
  const startsNumber = (a, b, c) => {
    if (a === 0x2B || a === 0x2D) return _isDigit(b) || (b === 0x2E && _isDigit(c));
    if (a === 0x2E) return _isDigit(b);
    return _isDigit(a);
  };
  // After the backslash: a hex escape (up to six digits and one white space) or the character.
  const escaped = () => {
    const c = at(i);
    if (c === -1) return 0xFFFD;
    if (_isHex(c)) {
      let hex = '';
      while (hex.length < 6 && _isHex(at(i))) hex += text[i++];
      if (_isSpace(at(i))) i++;
      const v = parseInt(hex, 16);
      return v === 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF ? 0xFFFD : v;
    }
    i++;
    return c;
  };
  const name = () => {
    let s = '';
    for (;;) {
      const from = i;
      while (_isName(at(i))) i++;
      s += text.slice(from, i);
      if (!validEscape(at(i), at(i + 1))) return s;
      i++;
      s += String.fromCodePoint(escaped());
    }
  };
  const number = () => {
    let s = '', integer = true;
    if (at(i) === 0x2B || at(i) === 0x2D) s += text[i++];
    while (_isDigit(at(i))) s += text[i++];
    if (at(i) === 0x2E && _isDigit(at(i + 1))) {
      integer = false;
      s += '.';
      i++;
      while (_isDigit(at(i))) s += text[i++];
    }
    const e = at(i), sign = at(i + 1);
    if ((e === 0x45 || e === 0x65) && (_isDigit(sign) || ((sign === 0x2B || sign === 0x2D) && _isDigit(at(i + 2))))) {
      integer = false;
      s += 'e';
      i++;
      if (!_isDigit(at(i))) s += text[i++];
      while (_isDigit(at(i))) s += text[i++];
    }
    return { number: Number(s), integer };
  };
  const string = quote => {
    let s = '';
    for (;;) {
      const c = at(i);
      if (c === quote) { i++; return { type: 'string', value: s }; }
      if (c === -1) return { type: 'string', value: s };
      if (c === 0x0A) return { type: 'bad-string', value: s };            // the break is left for a whitespace token
      if (c !== 0x5C) {
        const from = i;
        while (i < n && at(i) !== quote && at(i) !== 0x0A && at(i) !== 0x5C) i++;
        s += text.slice(from, i);
        continue;
      }
      i++;
      if (at(i) === -1) continue;
      if (at(i) === 0x0A) { i++; continue; }                            // an escaped line break joins the lines
      s += String.fromCodePoint(escaped());
    }
  };
  // What is left of a bad url: up to its closing bracket, escapes passed over.
  const badUrl = () => {
    for (;;) {
      const c = at(i);
      if (c === -1) return;
      i++;
      if (c === 0x29) return;
      if (validEscape(c, at(i))) escaped();
    }
  };
  const url = () => {
    let s = '';
    while (_isSpace(at(i))) i++;
    for (;;) {
      const c = at(i);
      if (c === 0x29) { i++; return { type: 'url', value: s }; }
      if (c === -1) return { type: 'url', value: s };
      if (_isSpace(c)) {
        while (_isSpace(at(i))) i++;
        if (at(i) === 0x29) { i++; return { type: 'url', value: s }; }
        if (at(i) === -1) return { type: 'url', value: s };
        badUrl();
        return { type: 'bad-url', value: '' };
      }
      if (c === 0x22 || c === 0x27 || c === 0x28 || _isNonPrintable(c)) { badUrl(); return { type: 'bad-url', value: '' }; }
      i++;
      if (c === 0x5C) {
        if (validEscape(c, at(i))) s += String.fromCodePoint(escaped());
        else { badUrl(); return { type: 'bad-url', value: '' }; }
      } else s += text[i - 1];
    }
  };
  const identLike = () => {
    const s = name();
    if (s.toLowerCase() === 'url' && at(i) === 0x28) {
      i++;
      while (_isSpace(at(i)) && _isSpace(at(i + 1))) i++;
      const q = _isSpace(at(i)) ? at(i + 1) : at(i);
      if (q === 0x22 || q === 0x27) return { type: 'function', value: s };
      return url();
    }
    if (at(i) === 0x28) { i++; return { type: 'function', value: s }; }
    return { type: 'ident', value: s };
  };
  const numeric = () => {
    const { number: v, integer } = number();
    if (startsIdent(at(i), at(i + 1), at(i + 2))) return { type: 'dimension', number: v, integer, unit: name() };
    if (at(i) === 0x25) { i++; return { type: 'percentage', number: v, integer }; }
    return { type: 'number', number: v, integer };
  };
  const PUNCT = { 0x28: '(', 0x29: ')', 0x2C: ',', 0x3A: ':', 0x3B: ';', 0x5B: '[', 0x5D: ']', 0x7B: '{', 0x7D: '}' };
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === 0x2F && at(i + 1) === 0x2A) {                              // a comment, to its end or the text's
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    if (_isSpace(c)) {
      while (_isSpace(at(i))) i++;
      out.push({ type: 'whitespace', value: ' ' });
    } else if (c === 0x22 || c === 0x27) {
      i++;
      out.push(string(c));
    } else if (c === 0x23) {
      if (_isName(at(i + 1)) || validEscape(at(i + 1), at(i + 2))) {
        i++;
        const id = startsIdent(at(i), at(i + 1), at(i + 2));
        out.push({ type: 'hash', value: name(), id });
      } else { i++; out.push({ type: 'delim', value: '#' }); }
    } else if (c === 0x2B || c === 0x2E) {
      if (startsNumber(c, at(i + 1), at(i + 2))) out.push(numeric());
      else { i++; out.push({ type: 'delim', value: String.fromCharCode(c) }); }
    } else if (c === 0x2D) {
      if (startsNumber(c, at(i + 1), at(i + 2))) out.push(numeric());
      else if (at(i + 1) === 0x2D && at(i + 2) === 0x3E) { i += 3; out.push({ type: 'CDC', value: '-->' }); }
      else if (startsIdent(c, at(i + 1), at(i + 2))) out.push(identLike());
      else { i++; out.push({ type: 'delim', value: '-' }); }
    } else if (c === 0x3C) {
      if (at(i + 1) === 0x21 && at(i + 2) === 0x2D && at(i + 3) === 0x2D) { i += 4; out.push({ type: 'CDO', value: '<!--' }); }
      else { i++; out.push({ type: 'delim', value: '<' }); }
    } else if (c === 0x40) {
      i++;
      if (startsIdent(at(i), at(i + 1), at(i + 2))) out.push({ type: 'at-keyword', value: name() });
      else out.push({ type: 'delim', value: '@' });
    } else if (c === 0x5C) {
      if (validEscape(c, at(i + 1))) out.push(identLike());
      else { i++; out.push({ type: 'delim', value: '\\' }); }
    } else if (_isDigit(c)) {
      out.push(numeric());
    } else if (_isNameStart(c)) {
      out.push(identLike());
    } else if (PUNCT[c]) {
      i++;
      out.push({ type: PUNCT[c], value: PUNCT[c] });
    } else {
      i++;
      out.push({ type: 'delim', value: text[i - 1] });
    }
  }
  return out;
}

// Component values: a token, or a block { type: 'block', open, items } or a function
// { type: 'call', name, items } holding their own.
const _CLOSE = { '{': '}', '[': ']', '(': ')' };
// The at-rules whose rules apply as if their condition held.
const _GROUPS = ['media', 'supports', 'layer', 'container', 'document', 'scope', 'starting-style'];
// How deep groups and nested rules (@media inside @supports …) are read; a sheet deeper says so.
export const CSS_GROUP_DEPTH = 32;

function _components(tokens) {
  const root = { items: [] };
  const stack = [root];
  for (const t of tokens) {
    const top = stack[stack.length - 1];
    if (stack.length > 1 && t.type === top.close) { stack.pop(); continue; }
    if (_CLOSE[t.type]) {
      const b = { type: 'block', open: t.type, close: _CLOSE[t.type], items: [] };
      top.items.push(b);
      stack.push(b);
    } else if (t.type === 'function') {
      const f = { type: 'call', name: t.value, close: ')', items: [] };
      top.items.push(f);
      stack.push(f);
    } else top.items.push(t);
  }
  return root.items;
}

const _trim = items => {
  let a = 0, b = items.length;
  while (a < b && items[a].type === 'whitespace') a++;
  while (b > a && items[b - 1].type === 'whitespace') b--;
  return items.slice(a, b);
};

/** The declarations of a list (a style attribute's text, or a rule's block): [{ name, value, important }], value as component values. */
export function cssDeclarations(input) {
  const items = typeof input === 'string' ? _components(cssTokens(input)) : input;
  const out = [];
  let run = [];
  const end = () => {
    const d = _trim(run);
    run = [];
    if (!d.length || d[0].type !== 'ident') return;
    let k = 1;
    while (k < d.length && d[k].type === 'whitespace') k++;
    if (k >= d.length || d[k].type !== ':') return;
    let value = _trim(d.slice(k + 1));
    let important = false;
    const last = value.length - 1;
    const bang = value.slice(0, last).map(v => v.type).lastIndexOf('delim');
    if (last > 0 && value[last].type === 'ident' && value[last].value.toLowerCase() === 'important' &&
        bang >= 0 && value[bang].value === '!' && value.slice(bang + 1, last).every(v => v.type === 'whitespace')) {
      important = true;
      value = _trim(value.slice(0, bang));
    }
    const raw = d[0].value;
    out.push({ name: raw.startsWith('--') ? raw : raw.toLowerCase(), value, important });
  };
  for (const it of items) {
    if (it.type === ';') end();
    else run.push(it);
  }
  end();
  return out;
}

/**
 * The rules of a style sheet: [{ selectors, declarations }] in their order, the rules of a
 * conditional group (@media, @supports, …) as if they always applied, and those of keyframes,
 * nested rules and other at-rules (@property …) with no selectors, reaching every element; `imports` counts the
 * @import rules, which bring in a sheet of their own; `deep` tells groups nested past
 * CSS_GROUP_DEPTH, left unread. `selectors` is null when the reader cannot
 * read them (such a rule applies to every element).
 */
export function cssRules(text) {
  const rules = [];
  let imports = 0, deep = false;
  // `everywhere`: inside keyframes, a nested rule or another at-rule, whose declarations may reach
  // any element (an animation, a selector relative to its parent, a registered property's value).
  const walk = (items, depth, everywhere) => {
    const inner = block => {
      if (depth >= CSS_GROUP_DEPTH) deep = true;
      else walk(block.items, depth + 1, true);
    };
    let prelude = [];
    for (let k = 0; k < items.length; k++) {
      const it = items[k];
      if (it.type === 'at-keyword' && !prelude.length) {
        const name = it.value.toLowerCase();
        let j = k + 1;
        while (j < items.length && items[j].type !== ';' && !(items[j].type === 'block' && items[j].open === '{')) j++;
        if (name === 'import') imports++;
        const block = j < items.length && items[j].type === 'block' ? items[j] : null;
        if (block && _GROUPS.includes(name)) {
          if (depth >= CSS_GROUP_DEPTH) deep = true;
          else walk(block.items, depth + 1, everywhere);
        } else if (block) {
          rules.push({ selectors: null, declarations: cssDeclarations(block.items) });
          inner(block);
        }
        k = j;
      } else if (it.type === 'block' && it.open === '{') {
        rules.push({ selectors: everywhere ? null : cssSelectors(_trim(prelude)), declarations: cssDeclarations(it.items) });
        if (it.items.some(x => x.type === 'block' && x.open === '{')) inner(it);
        prelude = [];
      } else if (!(it.type === 'CDO' || it.type === 'CDC') || prelude.length) {
        if (prelude.length || it.type !== 'whitespace') prelude.push(it);
      }
    }
  };
  walk(_components(cssTokens(text)), 0, false);
  return { rules, imports, deep };
}

/**
 * A selector list read into compound selectors, left to right: [[{ tag, ids, classes, attrs,
 * combinator }]] (the combinator joins a compound to the one at its left: ' ' descendant, '>'
 * child, '~' and '+' siblings, read as any element before it). Pseudo-classes are read as
 * matching. null when it does not read as selectors.
 */
export function cssSelectors(prelude) {
  const list = [];
  let cur = [];
  let part = null, comb = null;
  const fresh = () => ({ tag: null, ids: [], classes: [], attrs: [], combinator: null });
  const flush = () => {
    if (!part) return true;
    part.combinator = comb;
    cur.push(part);
    part = null;
    comb = null;
    return true;
  };
  for (let k = 0; k < prelude.length; k++) {
    const t = prelude[k];
    if (t.type === 'whitespace') { if (part) { flush(); comb = ' '; } continue; }
    if (t.type === ',') {
      flush();
      if (!cur.length) return null;
      list.push(cur);
      cur = [];
      comb = null;
      continue;
    }
    if (t.type === 'delim' && '>~+'.includes(t.value)) {
      flush();
      if (!cur.length) return null;
      comb = t.value;
      continue;
    }
    if (!part) part = fresh();
    if (t.type === 'ident') part.tag = t.value;
    else if (t.type === 'delim' && t.value === '*') part.tag = null;
    else if (t.type === 'delim' && t.value === '|') part.tag = null;               // a namespace prefix
    else if (t.type === 'hash') part.ids.push(t.value);
    else if (t.type === 'delim' && t.value === '.' && prelude[k + 1] && prelude[k + 1].type === 'ident') part.classes.push(prelude[++k].value);
    else if (t.type === 'block' && t.open === '[') {
      const a = _attributeSelector(_trim(t.items));
      if (!a) return null;
      part.attrs.push(a);
    } else if (t.type === ':') {
      if (prelude[k + 1] && prelude[k + 1].type === ':') k++;
      if (!prelude[k + 1] || !['ident', 'call'].includes(prelude[k + 1].type)) return null;
      k++;
    } else return null;
  }
  flush();
  if (!cur.length || comb) return null;
  list.push(cur);
  return list;
}

function _attributeSelector(items) {
  let k = 0;
  if (items[k] && items[k].type === 'delim' && items[k].value === '|') k++;
  if (!items[k] || items[k].type !== 'ident') return null;
  let name = items[k++].value;
  if (items[k] && items[k].type === 'delim' && items[k].value === '|' && items[k + 1] && items[k + 1].type === 'ident') { name = items[k + 1].value; k += 2; }
  while (items[k] && items[k].type === 'whitespace') k++;
  if (k >= items.length) return { name, op: '', value: '', fold: false };
  let op;
  if (items[k].type === 'delim' && '~|^$*'.includes(items[k].value) && items[k + 1] && items[k + 1].type === 'delim' && items[k + 1].value === '=') { op = items[k].value + '='; k += 2; }
  else if (items[k].type === 'delim' && items[k].value === '=') { op = '='; k++; }
  else return null;
  while (items[k] && items[k].type === 'whitespace') k++;
  if (!items[k] || !['ident', 'string'].includes(items[k].type)) return null;
  const value = items[k++].value;
  while (items[k] && items[k].type === 'whitespace') k++;
  const fold = !!(items[k] && items[k].type === 'ident' && items[k].value.toLowerCase() === 'i');
  return { name, op, value, fold };
}

function _attributeMatches(a, el) {
  const have = el.attrs.get(a.name);
  if (have === undefined) return false;
  const v = a.fold ? have.toLowerCase() : have, w = a.fold ? a.value.toLowerCase() : a.value;
  switch (a.op) {
    case '': return true;
    case '=': return v === w;
    case '~=': return w !== '' && v.split(/[ \t\n\r\f]+/).includes(w);
    case '|=': return v === w || v.startsWith(w + '-');
    case '^=': return w !== '' && v.startsWith(w);
    case '$=': return w !== '' && v.endsWith(w);
    default: return w !== '' && v.includes(w);
  }
}

/** Whether an element ({ tag, id, classes, attrs: Map, parent: index or -1 }) answers a compound selector. */
export function compoundMatches(c, el) {
  if (c.tag !== null && c.tag !== el.tag) return false;
  for (const id of c.ids) if (el.id !== id) return false;
  for (const cl of c.classes) if (!el.classes.includes(cl)) return false;
  for (const a of c.attrs) if (!_attributeMatches(a, el)) return false;
  return true;
}

/**
 * The elements (indices into `els`, parents before their children) one complex selector matches,
 * as a Uint8Array of 0 and 1, in a time bounded by its compounds times the elements: one pass a
 * compound, left to right, a descendant step carried down from each parent. A sibling step is
 * read as met by any match before it, which may match more, never less.
 */
export function selectorMatches(compounds, els) {
  const n = els.length;
  let prev = null, any = false;
  for (const c of compounds) {
    const here = new Uint8Array(n);
    const under = new Uint8Array(n);                     // an ancestor ends a match of the compounds so far
    let found = false;
    for (let e = 0; e < n; e++) {
      const up = els[e].parent;
      if (prev) under[e] = up >= 0 && (prev[up] || under[up]) ? 1 : 0;
      if (!compoundMatches(c, els[e])) continue;
      const ok = !prev || (c.combinator === '>' ? up >= 0 && prev[up] === 1 : c.combinator === ' ' ? under[e] === 1 : any);
      if (ok) { here[e] = 1; found = true; }
    }
    prev = here;
    any = found;
  }
  return prev || new Uint8Array(n);
}
