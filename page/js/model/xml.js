// An XML text read strictly and within bounds, as a browser's XML reader reads it before drawing
// it: the prologue (declaration, comments, processing instructions, one document type), one root
// element and its content, every tag closed in order, every attribute of a tag once, quoted, and
// its value with its character references and the five predefined entities resolved. What a
// browser would have to expand or fetch is refused instead of being read: a document type with
// declarations of its own (entities, default attributes), a reference to an entity it does not
// declare. Elements nested deeper than `depth` are refused too, as the browser's reader does.
//
// The reader calls `open(name, attributes)` for each element (its qualified name, and the
// attributes as [qualified name, value] pairs in their order), `close()` at its end and
// `text(value)` for character data and CDATA sections, and returns '' when the text is
// well-formed or what is wrong with it ("a tag is never closed (line 3)").

export const XML_LIMITS = Object.freeze({ depth: 256 });

// A name as XML writes it: its first character, then any of those, digits and marks.
const _NAME = /(?:[:A-Z_a-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u02FF\u0370-\u037D\u037F-\u1FFF\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD\u{10000}-\u{EFFFF}]|\u200C|\u200D)(?:[:A-Z_a-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u02FF\u0370-\u037D\u037F-\u1FFF\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD\u{10000}-\u{EFFFF}]|\u200C|\u200D|[-.0-9\u00B7\u203F\u2040]|[\u0300-\u036F])*/uy;
// The names most texts use, read faster.
const _ASCII_NAME = /[:A-Z_a-z][-.0-9:A-Z_a-z]*/y;
const _SPACE = /[ \t\r\n]*/y;
// Characters no XML text may hold (C0 controls but tab and line breaks, U+FFFE and U+FFFF).
const _BAD_CHAR = /(?![\t\n\r\x7F-\x9F])[\p{Cc}\uFFFE\uFFFF]/u;
const _PREDEFINED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: '\'' };
const _REFERENCE = /&(?:#([0-9]+)|#x([0-9A-Fa-f]+)|([^;&<\s]*))(;?)/g;

class _NotXml extends Error {}

// A character reference's character, when XML allows it.
function _charOf(code, written) {
  const ok = code === 0x9 || code === 0xA || code === 0xD || (code >= 0x20 && code <= 0xD7FF) ||
    (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  if (!ok) throw new _NotXml('it refers to a character XML does not allow (' + written.slice(0, 20) + ')');
  return String.fromCodePoint(code);
}

// A run of text or an attribute's value with its references resolved.
function _resolve(raw) {
  if (raw.indexOf('&') < 0) return raw;
  return raw.replace(_REFERENCE, (all, dec, hex, name, semi) => {
    if (!semi) throw new _NotXml('an ampersand is not the start of a reference (' + all.slice(0, 20) + ')');
    if (dec !== undefined) return _charOf(dec.length > 8 ? Infinity : Number(dec), all);
    if (hex !== undefined) return _charOf(hex.length > 7 ? Infinity : parseInt(hex, 16), all);
    if (Object.hasOwn(_PREDEFINED, name)) return _PREDEFINED[name];
    throw new _NotXml('it refers to an entity it does not declare (&' + name.slice(0, 40) + ';)');
  });
}

/**
 * Reads `text` as an XML document (see above), calling `on.open`, `on.close` and `on.text`;
 * returns '' when it is well-formed within `limits`, else what is wrong and on which line.
 */
export function readXml(text, on, limits = XML_LIMITS) {
  let at = 0;
  const fail = why => { throw new _NotXml(why); };
  const name = () => {
    _ASCII_NAME.lastIndex = at;
    let m = _ASCII_NAME.exec(text);
    if (!m || text.charCodeAt(_ASCII_NAME.lastIndex) > 0x7F) {
      _NAME.lastIndex = at;
      m = _NAME.exec(text);
      if (m) _ASCII_NAME.lastIndex = _NAME.lastIndex;
    }
    if (!m) fail('a name is missing or begins with a character no name may');
    at = _ASCII_NAME.lastIndex;
    return m[0];
  };
  const space = () => { _SPACE.lastIndex = at; _SPACE.exec(text); const had = _SPACE.lastIndex > at; at = _SPACE.lastIndex; return had; };
  const upTo = (end, what) => {
    const i = text.indexOf(end, at);
    if (i < 0) fail(what + ' is never closed');
    const s = text.slice(at, i);
    at = i + end.length;
    return s;
  };
  const quoted = what => {
    const q = text[at];
    if (q !== '"' && q !== '\'') fail(what + ' is not in quotes');
    at++;
    return upTo(q, what);
  };
  // Comments and processing instructions, wherever they stand.
  const misc = () => {
    if (text.startsWith('<!--', at)) {
      at += 4;
      const body = upTo('-->', 'a comment');
      if (body.indexOf('--') >= 0 || body.endsWith('-')) fail('a comment holds "--"');
      return true;
    }
    if (text.startsWith('<?', at)) {
      at += 2;
      if (/^xml$/i.test(name())) fail('an XML declaration stands after the start');
      upTo('?>', 'a processing instruction');
      return true;
    }
    return false;
  };
  const element = () => {
    const stack = [];
    do {
      if (text.startsWith('</', at)) {                 // an end tag: the open element's name
        at += 2;
        const n = name();
        space();
        if (text[at] !== '>') fail('an end tag holds more than its name');
        at++;
        if (n !== stack.pop()) fail('an end tag </' + n.slice(0, 40) + '> closes another element');
        on.close();
      } else if (text.startsWith('<!--', at) || text.startsWith('<?', at)) {
        misc();
      } else if (text.startsWith('<![CDATA[', at)) {
        if (!stack.length) fail('text stands outside the root element');
        at += 9;
        on.text(upTo(']]>', 'a CDATA section'));
      } else if (text[at] === '<') {                   // a start tag
        at++;
        const n = name(), attrs = [], seen = new Set();
        for (;;) {
          const spaced = space();
          if (text.startsWith('/>', at) || text[at] === '>') break;
          if (!spaced) fail('the attributes of <' + n.slice(0, 40) + '> are not apart');
          const a = name();
          space();
          if (text[at] !== '=') fail('the attribute ' + a.slice(0, 40) + ' has no value');
          at++;
          space();
          const raw = quoted('the value of ' + a.slice(0, 40));
          if (raw.indexOf('<') >= 0) fail('the value of ' + a.slice(0, 40) + ' holds "<"');
          if (seen.has(a)) fail('<' + n.slice(0, 40) + '> names the attribute ' + a.slice(0, 40) + ' twice');
          seen.add(a);
          attrs.push([a, _resolve(raw.replace(/[\t\r\n]/g, ' '))]);
        }
        if (stack.length >= limits.depth) fail('its elements nest more than ' + limits.depth + ' deep');
        on.open(n, attrs);
        if (text[at] === '/') { at += 2; on.close(); } else { at++; stack.push(n); }
      } else {                                         // character data up to the next tag
        const i = text.indexOf('<', at);
        const raw = text.slice(at, i < 0 ? text.length : i);
        if (raw.indexOf(']]>') >= 0) fail('text holds "]]>"');
        at = i < 0 ? text.length : i;
        if (!stack.length) fail('text stands outside the root element');
        on.text(_resolve(raw));
      }
      if (at >= text.length && stack.length) fail('the element <' + stack[stack.length - 1].slice(0, 40) + '> is never closed');
    } while (stack.length);
  };
  try {
    if (_BAD_CHAR.test(text)) fail('it holds a character XML does not allow');
    if (text.charCodeAt(0) === 0xFEFF) at = 1;
    if (/^<\?xml[ \t\r\n]/.test(text.slice(at, at + 6))) { at += 5; upTo('?>', 'the XML declaration'); }
    let doctype = false;
    for (;;) {
      space();
      if (misc()) continue;
      if (!doctype && text.startsWith('<!DOCTYPE', at)) {
        doctype = true;
        at += 9;
        if (!space()) fail('the document type has no name');
        name();
        space();
        if (text.startsWith('SYSTEM', at) || text.startsWith('PUBLIC', at)) {
          const pub = text.startsWith('PUBLIC', at);
          at += 6;
          space();
          quoted('the document type\'s identifier');
          if (pub) { space(); quoted('the document type\'s address'); }
          space();
        }
        if (text[at] === '[') fail('its document type declares entities or markup of its own');
        if (text[at] !== '>') fail('the document type is not closed');
        at++;
        continue;
      }
      break;
    }
    if (text[at] !== '<' || text.startsWith('<!', at)) fail('it has no root element');
    element();
    for (;;) {
      space();
      if (at >= text.length) break;
      if (!misc()) fail('something stands after the root element');
    }
    return '';
  } catch (e) {
    if (!(e instanceof _NotXml)) throw e;
    const line = text.slice(0, Math.min(at, text.length)).split('\n').length;
    return e.message + ' (line ' + line + ')';
  }
}
