// A PDF's own description of itself taken out before the file leaves the device: who wrote it, the
// program that made it, its title, subject and keywords (the document information dictionary),
// and the XMP metadata packet, which repeats them and may add the history of the file's edits.
// Each is overwritten in place with as many blanks, so that every byte after it keeps its offset
// and the file's table of objects still points where it did. What the file keeps compressed (an
// information dictionary inside an object stream, a compressed XMP stream) cannot be reached so
// and is left as it is.

// An entry of the information dictionary and the start of its value: a literal "(…)" or hex "<…>" text.
const _INFO_ENTRY = /\/(Author|Creator|Producer|Title|Subject|Keywords)[\0\t\n\f\r ]*(\((?!\))|<(?!<))/g;
// The XMP packet: the metadata element, or its description where it stands without one.
const _XMP = [['<x:xmpmeta', '</x:xmpmeta>'], ['<rdf:RDF', '</rdf:RDF>']];

// The index of the ")" that closes the literal text opened at `open` (nested pairs of brackets
// count, a backslash escapes the next character); -1 when the file ends first.
function _literalEnd(s, open) {
  let depth = 0;
  for (let i = open; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 0x5c) i++;
    else if (c === 0x28) depth++;
    else if (c === 0x29 && --depth === 0) return i;
  }
  return -1;
}

/**
 * `binary`: the file's bytes as a text of one character a byte (as atob gives it). Gives the same
 * length of text with the values of the information dictionary blanked (a literal text's
 * characters become spaces, a hex text's digits zeros) and each XMP packet turned to spaces.
 */
export function pdfWithoutMetadata(binary) {
  const cuts = [];
  for (const m of binary.matchAll(_INFO_ENTRY)) {
    const open = m.index + m[0].length - 1;
    const hex = m[2] === '<';
    const end = hex ? binary.indexOf('>', open) : _literalEnd(binary, open);
    if (end > open + 1) cuts.push([open + 1, end, hex ? '0' : ' ']);
  }
  for (const [first, last] of _XMP) {
    for (let at = binary.indexOf(first); at >= 0; at = binary.indexOf(first, at + 1)) {
      const end = binary.indexOf(last, at);
      if (end < 0) break;
      cuts.push([at, end + last.length, ' ']);
    }
  }
  if (!cuts.length) return binary;
  cuts.sort((a, b) => a[0] - b[0]);
  const out = [];
  let from = 0;
  for (const [start, end, fill] of cuts) {
    if (end <= from) continue;
    const s = Math.max(start, from);
    out.push(binary.slice(from, s), fill === '0' ? binary.slice(s, end).replace(/[0-9A-Fa-f]/g, '0') : ' '.repeat(end - s));
    from = end;
  }
  out.push(binary.slice(from));
  return out.join('');
}
