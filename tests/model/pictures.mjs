// Pictures made byte by byte for the picture checks (tests/model/pictures.test.mjs) and the
// page's hostile pictures (tests/page/import-media.test.js, print-brand.test.js): small files
// whose headers claim little and whose frames, size markers or <use> copies hold much.
import zlib from 'node:zlib';

const u16le = v => [v & 255, v >> 8 & 255];
const u16be = v => [v >> 8 & 255, v & 255];
const u24le = v => [v & 255, v >> 8 & 255, v >> 16 & 255];
const u32be = v => [v >>> 24 & 255, v >>> 16 & 255, v >>> 8 & 255, v & 255];
const u32le = v => u32be(v).reverse();
export const bytes = (...parts) => Uint8Array.from(parts.flat(Infinity));
export const ascii = s => Array.from(s, c => c.charCodeAt(0));

// A GIF: its screen, then frames [x, y, w, h] each with an extension before it and two data blocks.
export const gif = (w, h, frames) => bytes(ascii('GIF89a'), u16le(w), u16le(h), 0x80, 0, 0, new Array(6).fill(0),
  frames.map(([x, y, fw, fh]) => [0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C, u16le(x), u16le(y), u16le(fw), u16le(fh), 0, 2, 3, 1, 2, 3, 1, 9, 0]), 0x3B);
// A PNG chunk, a PNG of `w`×`h` with animation frames [x, y, w, h].
const chunk = (type, data) => { const d = Buffer.from(bytes(data)); return [u32be(d.length), ascii(type), Array.from(d), u32be(zlib.crc32(Buffer.concat([Buffer.from(type), d])))]; };
export const png = (w, h, frames = []) => bytes([0x89, 0x50, 0x4E, 0x47, 13, 10, 26, 10], chunk('IHDR', [u32be(w), u32be(h), 8, 6, 0, 0, 0]),
  frames.length ? chunk('acTL', [u32be(frames.length), u32be(0)]) : [],
  frames.map(([x, y, fw, fh], i) => [chunk('fcTL', [u32be(i), u32be(fw), u32be(fh), u32be(x), u32be(y), 0, 1, 0, 1, 0, 0]), chunk('IDAT', [1, 2, 3])]),
  chunk('IEND', []));
// A WebP: an extended header (canvas), then animation frames [x, y, w, h] each holding a VP8L stream.
const riffChunk = (type, data) => { const d = bytes(data); return [ascii(type), u32le(d.length), Array.from(d), d.length & 1 ? [0] : []]; };
const vp8l = (w, h) => riffChunk('VP8L', [0x2f, u32le((w - 1) | (h - 1) << 14), 0, 0]);
export const webp = (w, h, frames) => { const body = bytes(ascii('WEBP'), riffChunk('VP8X', [2, 0, 0, 0, u24le(w - 1), u24le(h - 1)]), riffChunk('ANIM', [0, 0, 0, 0, 0, 0]),
  frames.map(([x, y, fw, fh]) => riffChunk('ANMF', [u24le(x / 2), u24le(y / 2), u24le(fw - 1), u24le(fh - 1), 0, 0, 0, 0, vp8l(fw, fh)])));
return bytes(ascii('RIFF'), u32le(body.length), Array.from(body)); };
// A JPEG: an application segment, `stray` bytes, then a frame header of `w`×`h` and a scan.
export const jpeg = (w, h, stray = []) => bytes(0xFF, 0xD8, 0xFF, 0xE0, u16be(16), ascii('JFIF'), 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, stray,
  0xFF, 0xFF, 0xC0, u16be(17), 8, u16be(h), u16be(w), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xFF, 0xDA, u16be(12), 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0, 1, 2, 0xFF, 0xD9);
// An icon of one 16×16 entry holding a PNG of `w`×`h`.
export const ico = (w, h) => { const p = png(w, h); return bytes(0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, u32le(p.length), u32le(22), Array.from(p)); };
export const svg = body => bytes(ascii('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">' + body + '</svg>'));
// `levels` of groups each drawing the level below `fan` times, then one copy of the top: the markup
// that draws level i once is `copy(i)`, a level's group `group(i, body)`; fan^levels rectangles.
export const levels = (fan, n, copy, group = (i, body) => '<g id="l' + i + '">' + body + '</g>') =>
  '<defs><rect id="l0" width="1" height="1"/>' + Array.from({ length: n }, (_, i) => group(i + 1, copy(i).repeat(fan))).join('') + '</defs>' + copy(n);
export const fanOut = (fan, n, href = 'href') => svg(levels(fan, n, i => '<use ' + href + '="#l' + i + '"/>'));
const pattern = (i, body) => '<pattern id="l' + i + '" width="1" height="1">' + body + '</pattern>';
// Patterns nine deep, ten a level, each level's rectangles filled by a rule of the style sheet.
const sheetLevels = rule => svg('<style>' + Array.from({ length: 10 }, (_, i) => rule(i)).join('\n') + '</style>' +
  levels(10, 9, i => '<rect class="c' + i + '" width="1" height="1"/>', pattern));
const nested = (deep, shapes) => 'its patterns fill one another ' + deep + ' deep: it draws about ' + shapes + ' shapes; drawings of up to 20,000 can be read';
const utf16le = s => bytes(0xFF, 0xFE, Array.from(s, c => [c.charCodeAt(0) & 255, c.charCodeAt(0) >> 8]));

// What a refusal says of a drawing that fans out, or that does not read as XML (and where).
export const FANS = 'it draws more than 20,000 shapes once its copies (<use>, patterns, markers) are made; drawings of up to 20,000 can be read';
const notRead = why => 'it does not read as a drawing: ' + why;

/**
 * Drawings made to cost a browser gigabytes, each written so that a check reading markup by
 * pattern misses what it draws: [file name, type, bytes, what the refusal says of it].
 */
export function hostileDrawings() {
  const text = s => bytes(ascii(s));
  return [
    ['escaped-href.svg', 'image/svg+xml', svg(levels(10, 6, i => '<use href="&#35;l' + i + '"/>')), FANS],
    ['gt-before-id.svg', 'image/svg+xml', svg(levels(10, 6, i => '<use href="#l' + i + '"/>', (i, b) => '<g data-x=">" id="l' + i + '">' + b + '</g>')), FANS],
    ['prefixed.svg', 'image/svg+xml', text('<s:svg xmlns:s="http://www.w3.org/2000/svg" xmlns:q="http://www.w3.org/1999/xlink">' +
      levels(10, 6, i => '<s:use q:href="#l' + i + '"/>', (i, b) => '<s:g id="l' + i + '">' + b + '</s:g>') + '</s:svg>'), FANS],
    ['written-every-way.svg', 'image/svg+xml', svg(levels(10, 6, i => ['<use href=" #l' + i + '&#10;"/>', '<use xlink:href=\'#%6C' + i + '\'/>',
      '<use\nhref = "&#x23;&#x6C;' + i + '" />'][i % 3])), FANS],
    ['patterns.svg', 'image/svg+xml', svg(levels(10, 6, i => '<rect width="1" height="1" fill="url(#l' + i + ')"/>', pattern)), nested(6, '4,700,000')],
    // Patterns nine deep, ten a level, reached by a style sheet's rule written every way CSS allows.
    ['class-rules.svg', 'image/svg+xml', sheetLevels(i => '.c' + i + '{fill:url(#l' + i + ')}'), nested(9, '4,700,000,000')],
    ['css-escapes.svg', 'image/svg+xml', sheetLevels(i => '.c' + i + (i % 2 ? '{fill:u\\72 l(#l' : '{fill:url(\\23 l') + i + ')}'), nested(9, '4,700,000,000')],
    ['custom-properties.svg', 'image/svg+xml', sheetLevels(i => 'svg{--l' + i + ':url(#l' + i + ')} .c' + i + '{fill:var(--w,var(--l' + i + '))}'),
      nested(9, '4,700,000,000')],
    ['inherited.svg', 'image/svg+xml', svg(levels(10, 6, i => '<g fill="url(#l' + i + ')"><rect width="1" height="1"/></g>', pattern)), nested(6, '7,000,000')],
    ['filters.svg', 'image/svg+xml', text('<svg xmlns="http://www.w3.org/2000/svg" width="3000pt" height="2250pt"><filter id="f"><feGaussianBlur stdDeviation="40"/>' +
      '<feMorphology radius="60"/></filter><rect width="100%" height="100%" style="filter: url(#f)"/></svg>'),
      'its filters work over about 4,700 megapixels (each filter over the area it is drawn on, once a step, more for a wide blur or morphology); ' +
      'filters over up to 1,000 megapixels can be read'],
    ['markers.svg', 'image/svg+xml', svg('<defs><rect id="r" width="1" height="1"/><marker id="m">' + '<use href="#r"/>'.repeat(100) +
      '</marker></defs><path style="marker-mid: url(\'#m\')" d="M0 0' + ' L1 1'.repeat(500) + '"/>'), FANS],
    ['style-sheet.svg', 'image/svg+xml', svg('<style><![CDATA[ rect { fill: url(#p) } ]]></style><defs><pattern id="p">' +
      '<circle r="1"/>'.repeat(200) + '</pattern></defs>' + '<rect width="1" height="1"/>'.repeat(200)), FANS],
    ['utf-16.svg', 'image/svg+xml', utf16le(new TextDecoder().decode(fanOut(10, 6))), FANS],
    ['begins-otherwise.svg', 'image/svg+xml', text('<!DOCTYPE html>' + new TextDecoder().decode(fanOut(10, 6)).replace(/^<\?xml[^>]*>\n/, '')), FANS],
    ['entities.svg', 'image/svg+xml', text('<?xml version="1.0"?>\n<!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">' +
      Array.from({ length: 9 }, (_, i) => '<!ENTITY ' + 'bcdefghij'[i] + ' "' + ('&' + 'abcdefghi'[i] + ';').repeat(10) + '">').join('') +
      ']>\n<svg xmlns="http://www.w3.org/2000/svg"><text>&j;</text></svg>'), notRead('its document type declares entities or markup of its own (line 2)')],
    ['deep.svg', 'image/svg+xml', svg('<g>'.repeat(100000) + '</g>'.repeat(100000)), notRead('its elements nest more than 256 deep (line 2)')],
    ['picture-inside.svg', 'image/svg+xml', svg('<defs><symbol id="s"><p:image xmlns:p="http://www.w3.org/2000/svg" href="data:image/png;base64,AAAA"/></symbol></defs><use href="#s"/>'),
      'it holds a picture or a page of its own'],
    ['masked.svg', 'image/svg+xml', svg('<rect width="9" height="9" style="mask-image: url(data:image/svg+xml;base64,AAAA)"/>'), 'it holds a picture or a page of its own'],
    ['undeclared.svg', 'image/svg+xml', svg('<text>&lol;</text>'), notRead('it refers to an entity it does not declare (&lol;) (line 2)')],
  ];
}

/**
 * Drawings as drawing programs write them, which every way a picture comes in takes: 500 shapes
 * styled by classes with gradients (one through a custom property), a hatch pattern on 100 shapes,
 * a moderate blur on ten groups, a drawing of 4,000 × 3,000 with a blurred shadow:
 * [file name, type, bytes].
 */
export function honestDrawings() {
  const text = s => bytes(ascii(s));
  return [
    ['classes.svg', 'image/svg+xml', text('<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">' +
      '<style>:root { --edge: url(#h) } .st0 { fill: url(#g); stroke: var(--edge) } .st1 { fill: url("#g") }</style>' +
      '<linearGradient id="g"><stop offset="0"/><stop offset="1"/></linearGradient><radialGradient id="h" href="#g"/>' +
      '<g class="st1">' + '<path class="st0" d="M0 0 L9 9 L9 0 Z"/>'.repeat(500) + '</g></svg>')],
    ['hatch.svg', 'image/svg+xml', text('<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600"><pattern id="hatch" width="8" height="8" patternUnits="userSpaceOnUse">' +
      '<path d="M0 0 L8 8" stroke="#000"/>'.repeat(4) + '</pattern><g fill="url(#hatch)">' + '<rect width="5" height="5"/>'.repeat(100) + '</g></svg>')],
    ['blur.svg', 'image/svg+xml', text('<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="1200"><filter id="soft"><feGaussianBlur stdDeviation="4"/>' +
      '<feOffset dx="2" dy="2"/></filter>' + '<g filter="url(#soft)"><circle r="40"/></g>'.repeat(10) + '</svg>')],
    ['large.svg', 'image/svg+xml', text('<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="3000" viewBox="0 0 400 300">' +
      '<defs><filter id="shadow"><feDropShadow dx="1" dy="1" stdDeviation="3"/></filter></defs><rect width="400" height="300" fill="#eee"/>' +
      '<text x="10" y="20" style="filter: url(#shadow)">Stage</text></svg>')],
  ];
}

/**
 * The hostile pictures every way a picture comes in refuses before a decoder sees it:
 * [file name, type, bytes, what the refusal says of it after 'Couldn’t use "NAME": ', and whether
 * it is refused for its pixels (the limit follows) or as a drawing].
 */
export function hostilePictures() {
  const big = 'it is 16,384 × 16,384 pixels (268 megapixels)';
  return [
    ['one-by-one.gif', 'image/gif', gif(1, 1, [[0, 0, 16384, 16384]]), big, 'pixels'],
    ['stray.jpg', 'image/jpeg', jpeg(16000, 16000, [0x00]), 'it is 16,000 × 16,000 pixels (256 megapixels)', 'pixels'],
    ['frames.png', 'image/png', png(10, 10, [[0, 0, 10, 10], [8, 8, 16376, 16376]]), big, 'pixels'],
    ['frames.webp', 'image/webp', webp(1, 1, [[0, 0, 16384, 16384]]), big, 'pixels'],
    ['logo.png', 'image/png', png(16384, 16384), big, 'pixels'],
    ['fan-out.svg', 'image/svg+xml', fanOut(10, 6), FANS, 'svg'],
    ['huge.svg', 'image/svg+xml', bytes(ascii('<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000"><filter id="f"><feGaussianBlur stdDeviation="9"/>' +
      '<feMorphology radius="9"/></filter><rect width="20000" height="20000" filter="url(#f)"/></svg>')), 'it is 20,000 × 20,000 pixels (400 megapixels)', 'pixels'],
  ].concat(hostileDrawings().map(d => d.concat('svg')));
}

/** The whole refusal of a hostile picture (see hostilePictures) where `megapixels` is the limit and `verb` what is done with a smaller copy. */
export function refusalOf([name, , , clause, kind], megapixels, verb) {
  return 'Couldn’t use "' + name + '": ' + clause + (kind === 'svg' ? '. Save it as a PNG or JPEG and ' + verb + ' that.'
    : '; pictures of up to ' + megapixels + ' megapixels can be read. Save a smaller copy and ' + verb + ' that.');
}
