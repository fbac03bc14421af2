// What a picture will cost to decode, read from its bytes before any decoder sees them: the
// largest area any of its frames covers (every frame of a GIF, an animated PNG or WebP, the size
// marker a JPEG decoder really uses, the largest entry of an icon, the largest image of a HEIF
// file), and for an SVG drawing how many shapes it draws once its <use> references are followed.
// A header may claim little and hold much (a GIF whose screen is 1 × 1 and whose first frame is
// 16,384²): the answer is what the decoder will allocate, not what the first header says.
//
// The walk is a generator that asks for the bytes it needs ([at, n], answered by the bytes there,
// shorter at the file's end), so that the page reads a file in windows and a test hands it bytes.

import { CSS_GROUP_DEPTH, compoundMatches, cssDeclarations, cssRules, selectorMatches } from './css-tokens.js';
import { readXml } from './xml.js';

// The most pixels a picture may have to be decoded for the import: 120 million, as many as the
// largest camera sensors but a 200-megapixel phone mode give. A decoder holds 4 bytes for each
// pixel (a 16,384 × 16,384 picture, which a 261 KB PNG can claim, takes over a gigabyte).
export const PICTURE_MAX_PIXELS = 120e6;
// A logo is drawn at most 600 × 200: 4,096 × 4,096 (64 MB decoded) is far more than it needs.
export const LOGO_MAX_PIXELS = 4096 * 4096;
// An SVG drawing is drawn only when it is small and simple: at most this many bytes, elements
// (after following every <use>, pattern and marker, each drawn copy counted) and <use> references
// inside one another; its filters working over at most a billion pixels (a second's work, a 4000 ×
// 3000 drawing with a few blurs well within it); its style sheet applied in at most 2 million steps
// (a rule's selectors and declarations for each element they may reach), its custom properties too.
export const SVG_LIMITS = Object.freeze({ bytes: 1048576, elements: 20000, useDepth: 8, filterWork: 1e9, sheetWork: 2e6 });

// How many steps (segments, chunks, blocks) a walk takes before it gives up: far more than a real
// picture of 64 MB has, far fewer than a file of empty blocks made to keep a reader busy.
const _WALK_STEPS = 4e6;

const _u16be = (b, i) => b[i] << 8 | b[i + 1];
const _u32be = (b, i) => (b[i] << 24 >>> 0) + (b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]);
const _u16le = (b, i) => b[i] | b[i + 1] << 8;
const _u24le = (b, i) => b[i] | b[i + 1] << 8 | b[i + 2] << 16;
const _u32le = (b, i) => (b[i] | b[i + 1] << 8 | b[i + 2] << 16) + b[i + 3] * 16777216;

/** The bytes from `from` (at most `len`) as text, one character per byte. */
export function ascii(b, from, len) {
  let s = '';
  for (let i = from; i < from + len && i < b.length; i++) s += String.fromCharCode(b[i]);
  return s;
}

/** Whether the bytes at `at` are `sig`. */
export function startsWith(b, sig, at = 0) {
  if (b.length < at + sig.length) return false;
  for (let i = 0; i < sig.length; i++) if (b[at + i] !== sig[i]) return false;
  return true;
}

// The area over the frames seen: their union's width and height.
function _extent() {
  const e = { w: 0, h: 0, frames: 0 };
  e.add = (x, y, w, h) => { e.w = Math.max(e.w, x + w); e.h = Math.max(e.h, y + h); e.frames++; };
  e.size = () => (e.frames ? { w: e.w, h: e.h, frames: e.frames } : null);
  return e;
}

// GIF: the logical screen, then every image descriptor (its place and size), skipping colour
// tables, extensions and image data block by block.
function* _gifCost(size) {
  let b = yield [0, 13];
  const e = _extent();
  e.add(0, 0, _u16le(b, 6), _u16le(b, 8));
  let at = 13 + (b[10] & 0x80 ? 3 * (2 << (b[10] & 7)) : 0);
  const skipBlocks = function* () {
    for (let step = 0; at < size && step < _WALK_STEPS; step++) {
      const n = (yield [at, 1])[0];
      at += 1;
      if (!n) return;
      at += n;
    }
  };
  for (let step = 0; at < size && step < _WALK_STEPS; step++) {
    b = yield [at, 10];
    if (b[0] === 0x21) {                               // an extension: its label, then blocks
      at += 2;
      yield* skipBlocks();
    } else if (b[0] === 0x2C) {                        // an image: its descriptor, table, data
      if (b.length < 10) break;
      e.add(_u16le(b, 1), _u16le(b, 3), _u16le(b, 5), _u16le(b, 7));
      at += 10 + (b[9] & 0x80 ? 3 * (2 << (b[9] & 7)) : 0) + 1;
      yield* skipBlocks();
    } else {
      break;                                           // the trailer, or damage: decoding stops
    }
  }
  return e.size();
}

// PNG: the header's size, and every frame control of an animated PNG.
function* _pngCost(size) {
  const e = _extent();
  for (let at = 8, step = 0; at + 12 <= size && step < _WALK_STEPS; step++) {
    const b = yield [at, 34];
    if (b.length < 8) break;
    const len = _u32be(b, 0), type = ascii(b, 4, 4);
    if (type === 'IHDR' && b.length >= 16) e.add(0, 0, _u32be(b, 8), _u32be(b, 12));
    else if (type === 'fcTL' && b.length >= 28) e.add(_u32be(b, 20), _u32be(b, 24), _u32be(b, 12), _u32be(b, 16));
    else if (type === 'IEND') break;
    at += 12 + len;
  }
  return e.size();
}

// A WebP bitstream's own size (VP8 or VP8L) in the chunk whose data starts at b[i].
function _webpBitstreamSize(type, b, i) {
  if (type === 'VP8 ' && startsWith(b, [0x9d, 0x01, 0x2a], i + 3)) return { w: _u16le(b, i + 6) & 0x3fff, h: _u16le(b, i + 8) & 0x3fff };
  if (type === 'VP8L' && b[i] === 0x2f) {
    const bits = _u32le(b, i + 1);
    return { w: (bits & 0x3fff) + 1, h: (Math.floor(bits / 16384) & 0x3fff) + 1 };
  }
  return null;
}

// WebP: the extended header's canvas, every animation frame (its place and size) and the size
// each bitstream gives, at the top and inside the frames.
function* _webpCost(size) {
  const e = _extent();
  const end = Math.min(size, 8 + _u32le(yield [0, 12], 4));
  const walk = function* (from, to, x, y) {
    for (let at = from, step = 0; at + 8 <= to && step < _WALK_STEPS; step++) {
      const b = yield [at, 40];
      const type = ascii(b, 0, 4), len = _u32le(b, 4);
      if (type === 'VP8X' && b.length >= 18) e.add(0, 0, _u24le(b, 12) + 1, _u24le(b, 15) + 1);
      else if (type === 'ANMF' && b.length >= 24) {
        const fx = x + 2 * _u24le(b, 8), fy = y + 2 * _u24le(b, 11);
        e.add(fx, fy, _u24le(b, 14) + 1, _u24le(b, 17) + 1);
        yield* walk(at + 24, Math.min(to, at + 8 + len), fx, fy);
      } else {
        const s = _webpBitstreamSize(type, b, 8);
        if (s) e.add(x, y, s.w, s.h);
      }
      at += 8 + len + (len & 1);
    }
  };
  yield* walk(12, end, 0, 0);
  return e.size();
}

// JPEG: the size marker the decoder uses, found as it finds markers: bytes that are no marker are
// skipped (a decoder warns of them and reads on), fill bytes (0xFF) too, and segments are passed
// by their length. The first frame header (SOF0–SOF15 but the table markers among them) gives
// the size; a scan or the end before it leaves none.
function* _jpegCost(size) {
  for (let at = 2, step = 0; at < size && step < _WALK_STEPS; step++) {
    const w = yield [at, 65536];
    if (!w.length) break;
    let i = 0;
    while (i < w.length && w[i] !== 0xFF) i++;
    while (i < w.length && w[i] === 0xFF) i++;
    if (i >= w.length) { at += Math.max(1, i - 1); continue; }   // the window ended in the search
    const marker = w[i];
    at += i + 1;
    if (marker === 0x00 || marker === 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker === 0xD9 || marker === 0xDA) break;
    const seg = yield [at, 7];
    if (seg.length < 2) break;
    if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
      return seg.length < 7 ? null : { w: _u16be(seg, 5), h: _u16be(seg, 3), frames: 1 };
    }
    at += _u16be(seg, 0);
  }
  return null;
}

// BMP: the oldest header has 16-bit sizes, the others signed 32-bit ones (a negative height runs
// from the top down).
function* _bmpCost() {
  const b = yield [0, 26];
  if (b.length < 26) return null;
  if (_u16le(b, 14) === 12) return { w: _u16le(b, 18), h: _u16le(b, 20), frames: 1 };
  const s32 = i => { const v = _u32le(b, i); return v >= 2147483648 ? v - 4294967296 : v; };
  return { w: Math.abs(s32(18)), h: Math.abs(s32(22)), frames: 1 };
}

// An icon: the largest of its entries, by the entry's own header when it holds a PNG.
function* _icoCost() {
  const head = yield [0, 6];
  const e = _extent();
  const n = _u16le(head, 4);
  for (let k = 0; k < n && k < 65536; k++) {
    const d = yield [6 + 16 * k, 16];
    if (d.length < 16) break;
    e.add(0, 0, d[0] || 256, d[1] || 256);
    const png = yield [_u32le(d, 12), 24];
    if (startsWith(png, [0x89, 0x50, 0x4E, 0x47]) && ascii(png, 12, 4) === 'IHDR') e.add(0, 0, _u32be(png, 16), _u32be(png, 20));
  }
  return e.size();
}

// HEIF (HEIC, AVIF): the largest image size ("ispe" property) in the "meta" box, found among the
// boxes at the top of the file.
function* _heifCost(size) {
  for (let at = 0, step = 0; at + 8 <= size && step < _WALK_STEPS; step++) {
    const h = yield [at, 16];
    if (h.length < 8) return null;
    let len = _u32be(h, 0), head = 8;
    if (len === 1) { len = _u32be(h, 8) * 4294967296 + _u32be(h, 12); head = 16; }
    else if (len === 0) len = size - at;
    if (len < head) return null;
    if (ascii(h, 4, 4) === 'meta') {
      const meta = yield [at, Math.min(len, 1048576)];
      const e = _extent();
      for (let i = 0; i + 16 <= meta.length; i++) {
        if (meta[i] === 0x69 && ascii(meta, i, 4) === 'ispe') e.add(0, 0, _u32be(meta, i + 8), _u32be(meta, i + 12));
      }
      return e.size();
    }
    at += len;
  }
  return null;
}

// The elements that bring a picture or a page of their own into a drawing (any prefix, any case).
const _SVG_FOREIGN = new Set(['image', 'feimage', 'foreignobject', 'iframe', 'img', 'video', 'object', 'embed', 'audio', 'canvas']);
const _PICTURE_URL = /^[\0- ]*data:[\0- ]*image\//i;
// The properties that draw a marker at each of a shape's points.
const _MARKER_PROPERTY = /^marker(?:-start|-mid|-end)?$/;
// The properties a child takes from its parent when it sets none of its own.
const _INHERITED = ['fill', 'stroke', 'marker', 'marker-start', 'marker-mid', 'marker-end'];
// The elements a fill, stroke or marker is drawn for (a <use> hands its own to what it copies).
const _PAINTED = new Set(['rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'path', 'text', 'tspan', 'textpath', 'use']);
// The elements whose href makes them a copy of another's content.
const _TEMPLATES = new Set(['pattern', 'lineargradient', 'radialgradient', 'filter']);
// How deep custom properties may refer to one another on one element.
const _VAR_DEPTH = 64;
// A length's unit in pixels, as CSS counts them (a font's size taken as 16 pixels).
const _PX = { '': 1, px: 1, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, q: 96 / 101.6, pt: 96 / 72, pc: 16, em: 16, rem: 16, ex: 8, ch: 8 };

// The element a reference names (#id, with its address around it cut and its escapes undone, as an
// address is read), or null when it names none of this drawing; 'outside' when it names another file.
function _svgTarget(ref, ids) {
  const url = ref.replace(/[\t\n\r]/g, '').replace(/^[\0- ]+|[\0- ]+$/g, '');
  const hash = url.indexOf('#');
  if (hash < 0) return url ? 'outside' : null;
  if (hash > 0) return 'outside';
  let frag = url.slice(hash + 1);
  const pointer = /^xpointer\(id\((["'])(.*)\1\)\)$/.exec(frag);
  if (pointer) frag = pointer[2];
  let decoded = frag;
  try { decoded = decodeURIComponent(frag); } catch (e) {
    if (!(e instanceof URIError)) throw e;           // a stray "%": the address keeps it as written
  }
  if (ids.has(decoded)) return ids.get(decoded);
  return ids.has(frag) ? ids.get(frag) : null;
}

// What a drawing's styles would cost past the limit of steps, thrown out of the count.
class _TooCostly extends Error {}

// The addresses a value (component values) names, its var()s looked up by `custom` (name to a list
// of addresses, or undefined), their fallbacks counted too: a list may hold more than the engine
// takes, never less. Strings are kept for the picture check. Each address found costs `budget` a step.
function _valueRefs(items, custom, budget) {
  const out = [];
  const work = [items];
  while (work.length) {
    for (const it of work.pop()) {
      if (it.type === 'url' || it.type === 'string') out.push(it.value);
      else if (it.type === 'call' || it.type === 'block') {
        if (it.type === 'call' && it.name.toLowerCase() === 'var') {
          const name = it.items.find(v => v.type !== 'whitespace');
          const found = name && name.type === 'ident' ? custom(name.value) : undefined;
          if (found) {
            budget.charge(found.length);
            for (const r of found) out.push(r);
          }
        }
        work.push(it.items);
      }
    }
  }
  budget.charge(out.length);
  return out;
}

// A length in pixels (a list of component values), null when it gives none (a percentage, auto,
// a unit of the screen), or undefined when it is a calculation or a var() this reader does not do.
function _lengthPx(items) {
  const t = items.filter(x => x.type !== 'whitespace');
  if (t.some(x => x.type === 'call' || x.type === 'block')) return undefined;
  if (t.length !== 1 || !(t[0].type === 'number' || t[0].type === 'dimension')) return null;
  const per = _PX[(t[0].unit || '').toLowerCase()];
  return per && t[0].number > 0 ? t[0].number * per : null;
}

// The size a drawing is drawn at, in pixels: the largest width and height its root is given (by an
// attribute, a style or a rule), else by its view box, else the engine's 300 × 150; or a string
// saying why its size cannot be read.
function _svgCanvas(root) {
  const sizes = { width: [], height: [] };
  for (const d of root.decls) if (d.name in sizes) sizes[d.name].push(d.value);
  for (const a of ['width', 'height']) if (root.attrs.has(a)) sizes[a].push(cssDeclarations('x:' + root.attrs.get(a))[0]?.value || []);
  const most = list => {
    let px = null;
    for (const v of list) {
      const l = _lengthPx(v);
      if (l === undefined) return undefined;
      if (l !== null) px = Math.max(px || 0, l);
    }
    return px;
  };
  let w = most(sizes.width), h = most(sizes.height);
  if (w === undefined || h === undefined) return 'its size is a calculation, which is not read';
  const box = String(root.attrs.get('viewBox') || '').trim().split(/[\s,]+/).map(Number);
  const vb = box.length === 4 && box[2] > 0 && box[3] > 0 && box.every(Number.isFinite) ? { w: box[2], h: box[3] } : null;
  if (w === null && h === null) return vb || { w: 300, h: 150 };
  if (w === null) w = vb ? h * vb.w / vb.h : 300;
  if (h === null) h = vb ? w * vb.h / vb.w : 150;
  return { w, h };
}

// What one filter primitive costs a pixel of the region: a pass for most, three box passes each way
// for a blur (more as its radius grows), a pass of the radius each way for morphology, the kernel
// for a convolution, a pass an octave for turbulence.
function _primitiveWeight(lower, attrs) {
  const nums = a => String(attrs.get(a) || '').trim().split(/[\s,]+/).map(Number).filter(Number.isFinite);
  const most = (a, d) => Math.max(d, ...nums(a).map(Math.abs));
  switch (lower) {
    case 'fegaussianblur': return 6 * Math.max(1, Math.log2(1 + most('stdDeviation', 0)));
    case 'fedropshadow': return 2 + 6 * Math.max(1, Math.log2(1 + most('stdDeviation', 2)));
    case 'femorphology': return 2 * (2 * Math.min(most('radius', 0), 1e6) + 1);
    case 'feconvolvematrix': { const o = nums('order'); return Math.min(o[0] || 3, 1e3) * Math.min(o[1] || o[0] || 3, 1e3); }
    case 'feturbulence': return 4 * Math.min(most('numOctaves', 1), 1e3);
    case 'fediffuselighting': case 'fespecularlighting': return 20;
    default: return 1;
  }
}

// What the CSS filter functions of a value cost a pixel, as the primitives they stand for.
function _cssFilterWeight(items) {
  let weight = 0;
  for (const it of items) {
    if (it.type !== 'call') continue;
    const f = it.name.toLowerCase();
    const radius = Math.max(0, ...it.items.filter(v => 'number' in v).map(v => Math.abs(v.number)));
    weight += f === 'blur' ? _primitiveWeight('fegaussianblur', new Map([['stdDeviation', String(radius)]]))
      : f === 'drop-shadow' ? _primitiveWeight('fedropshadow', new Map([['stdDeviation', String(radius)]])) : 1;
  }
  return weight;
}

/**
 * What an SVG drawing's text will cost: { elements, drawn, useDepth, patternDepth, filterWork,
 * canvas, refused } where `drawn` counts every element once for each time it is drawn (by a
 * <use>, as a pattern, a marker, a mask or a clip: every reference followed, however it reaches
 * the element: an attribute, a style, a style sheet's rule, a custom property, or a fill or
 * stroke its parent sets), `patternDepth` how deep patterns fill inside patterns, `filterWork`
 * the pixels its filters work over (the drawing's area for each filter drawn, times its steps),
 * `canvas` the size it is drawn at in pixels, and `refused` names what makes it no simple drawing
 * ('' when nothing does): text that does not read as XML (a document type that declares entities
 * or markup included), a picture or foreign content inside it, a copy of another file, a style
 * sheet that brings in another, or a reference that draws itself. The text is read by the strict
 * XML reader, its styles by the CSS reader (css-tokens.js), so that escapes of either are undone.
 */
export function _svgCost(text) {
  const out = { elements: 0, drawn: 0, useDepth: 0, patternDepth: 0, filterWork: 0, canvas: { w: 300, h: 150 }, refused: '' };
  const nodes = [];                                    // { tag, lower, id, classes, attrs, parent, kids, decls, vertices }
  const ids = new Map();
  const stack = [];
  const sheets = [];                                   // the style sheets' texts
  const styles = new Map();                            // each style attribute's text read once
  let inStyle = 0, stop = '';
  const malformed = readXml(text, {
    open(qname, list) {
      if (stop) return;
      const tag = qname.slice(qname.lastIndexOf(':') + 1), lower = tag.toLowerCase();
      if (_SVG_FOREIGN.has(lower)) { stop = 'it holds a picture or a page of its own'; return; }
      if (++out.elements > SVG_LIMITS.elements) { stop = 'elements'; return; }
      const attrs = new Map();
      for (const [a, v] of list) attrs.set(a.slice(a.lastIndexOf(':') + 1), v);
      const k = nodes.length;
      const node = { tag, lower, id: attrs.get('id') || '', classes: String(attrs.get('class') || '').split(/[ \t\n\r\f]+/).filter(Boolean),
        attrs, parent: stack.length ? stack[stack.length - 1] : -1, kids: [], decls: [], hrefs: [], vertices: 0, effects: 0 };
      nodes.push(node);
      if (node.parent >= 0) nodes[node.parent].kids.push(k);
      stack.push(k);
      if (lower === 'style') inStyle++;
      for (const a of ['d', 'points']) if (attrs.has(a)) node.vertices += (attrs.get(a).match(/[0-9.]+/g) || []).length;
      // Every attribute under any prefix: an id or an href may be written twice, and the one the
      // engine takes is not ours to guess. A presentation attribute is read as a CSS value.
      for (const [a, v] of list) {
        const local = a.slice(a.lastIndexOf(':') + 1);
        if (local === 'id' && !ids.has(v)) ids.set(v, k);
        else if (local === 'href') node.hrefs.push(v);
        else if (local === 'style') {
          if (!styles.has(v)) styles.set(v, cssDeclarations(v));
          for (const d of styles.get(v)) node.decls.push(d);
        } else if (v.includes('(')) node.decls.push({ name: local.toLowerCase(), value: cssDeclarations('x:' + v.replace(/;/g, ','))[0]?.value || [] });
      }
    },
    close() {
      if (stop) return;
      if (nodes[stack.pop()].lower === 'style') inStyle--;
    },
    text(value) { if (!stop && inStyle) sheets.push(value); },
  });
  if (malformed) { out.refused = 'it does not read as a drawing: ' + malformed; return out; }
  if (stop === 'elements') return Object.assign(out, { drawn: SVG_LIMITS.elements + 1 });
  if (stop) { out.refused = stop; return out; }
  if (!nodes.length) return out;
  const why = _applySheet(sheets.join('\n'), nodes);
  if (why) { out.refused = why; return out; }
  const canvas = _svgCanvas(nodes[0]);
  if (typeof canvas === 'string') { out.refused = canvas; return out; }
  out.canvas = canvas;
  let links;
  try {
    links = _svgLinks(nodes, ids);
  } catch (e) {
    if (!(e instanceof _TooCostly)) throw e;
    links = e.message;
  }
  if (typeof links === 'string') { out.refused = links; return out; }
  return _svgWalk(nodes, links, out);
}

// The style sheet's rules put beside each element's own declarations, in a time bounded by the
// rules' size times the elements they may reach (a selector of one compound only those its class,
// id or type names); '' or why it is refused.
function _applySheet(sheet, nodes) {
  if (!sheet.trim()) return '';
  const { rules, imports, deep } = cssRules(sheet);
  if (imports) return 'its style sheet brings in another (@import)';
  if (deep) return 'its style sheet nests its rules more than ' + CSS_GROUP_DEPTH + ' deep';
  const index = { id: new Map(), class: new Map(), tag: new Map() };
  const file = (map, key, e) => { if (!map.has(key)) map.set(key, []); map.get(key).push(e); };
  const all = nodes.map((node, e) => {
    if (node.id) file(index.id, node.id, e);
    for (const c of node.classes) file(index.class, c, e);
    file(index.tag, node.tag, e);
    return e;
  });
  const candidates = c => (c.ids.length ? index.id.get(c.ids[0]) : c.classes.length ? index.class.get(c.classes[0]) : c.tag !== null ? index.tag.get(c.tag) : all) || [];
  let work = 0;
  for (const r of rules) {
    if (!r.declarations.length) continue;
    let hit = all;
    if (r.selectors) {
      const found = new Uint8Array(nodes.length);
      for (const c of r.selectors) {
        const last = c[c.length - 1], some = candidates(last);
        work += some.length;
        if (c.length === 1) { for (const e of some) if (compoundMatches(last, nodes[e])) found[e] = 1; continue; }
        if (!some.length) continue;
        work += c.length * nodes.length;
        const m = selectorMatches(c, nodes);
        for (let e = 0; e < nodes.length; e++) found[e] |= m[e];
      }
      hit = [];
      for (let e = 0; e < nodes.length; e++) if (found[e]) hit.push(e);
    }
    work += hit.length * r.declarations.length;
    if (work > SVG_LIMITS.sheetWork) {
      const n = v => Number(v).toLocaleString('en-US');
      return 'its style sheet of ' + n(rules.length) + ' rules would take more than ' + n(SVG_LIMITS.sheetWork / 1e6) + ' million steps to apply to its ' +
        n(nodes.length) + ' elements';
    }
    for (const e of hit) for (const d of r.declarations) nodes[e].decls.push(d);
  }
  return '';
}

// Each element's references, [[target, how many times, kind]] with kind 'use', 'filter' or '',
// from its <use> or template href and from the addresses its declarations name once custom
// properties and inherited fills and strokes are followed; or why it is refused.
function _svgLinks(nodes, ids) {
  const n = v => Number(v).toLocaleString('en-US');
  let steps = 0;
  const budget = { charge(k) {
    steps += k;
    if (steps > SVG_LIMITS.sheetWork) throw new _TooCostly('its custom properties and styles would take more than ' + n(SVG_LIMITS.sheetWork / 1e6) + ' million steps to follow');
  } };
  const custom = new Array(nodes.length), paint = new Array(nodes.length);
  const links = nodes.map(() => []);
  const targets = new Map();
  const add = (k, refs, times, kind) => {
    for (const ref of refs) {
      if (!/^[\0- ]*#/.test(ref)) continue;                    // a font or an address: no drawing of its own
      if (!targets.has(ref)) targets.set(ref, _svgTarget(ref, ids));
      const t = targets.get(ref);
      if (t !== null && t !== 'outside') links[k].push([t, times, /gradient$/.test(nodes[t].lower) ? 'shade' : kind]);
    }
  };
  for (let k = 0; k < nodes.length; k++) {
    const node = nodes[k], up = node.parent;
    // Custom properties: the parent's, and its own resolved here (a cycle names nothing).
    const own = node.decls.length ? node.decls.filter(d => d.name.startsWith('--')) : node.decls;
    custom[k] = up >= 0 ? custom[up] : new Map();
    if (own.length) {
      budget.charge(custom[k].size + own.length);
      const mine = new Map(custom[k]), busy = new Set(), done = new Set();
      const look = name => {
        if (!own.some(d => d.name === name) || done.has(name)) return mine.get(name);
        if (busy.has(name)) return undefined;
        if (busy.size >= _VAR_DEPTH) throw new _TooCostly('its custom properties refer to one another more than ' + _VAR_DEPTH + ' deep');
        busy.add(name);
        const refs = new Set();
        for (const d of own) if (d.name === name) for (const r of _valueRefs(d.value, look, budget)) refs.add(r);
        busy.delete(name);
        done.add(name);
        for (const r of refs) if (_PICTURE_URL.test(r)) throw new _TooCostly('it holds a picture or a page of its own');
        mine.set(name, [...refs]);
        return mine.get(name);
      };
      for (const d of own) look(d.name);
      custom[k] = mine;
    }
    const get = name => custom[k].get(name);
    // What each property names, every declaration counted; a value without var() names the same
    // wherever it applies, and is read once.
    let named = null;
    for (const d of node.decls) {
      if (d.name.startsWith('--')) continue;
      let refs = d.refs;
      if (!refs) {
        let varied = false;
        refs = _valueRefs(d.value, name => { varied = true; return get(name); }, budget);
        if (!varied) d.refs = refs;
      } else budget.charge(1);
      if (!refs.length) continue;
      if (refs.some(r => _PICTURE_URL.test(r))) return 'it holds a picture or a page of its own';
      if (!named) named = new Map();
      named.set(d.name, (named.get(d.name) || []).concat(refs));
    }
    const sets = node.decls.length ? _INHERITED.map(p => node.decls.some(d => d.name === p)) : null;
    paint[k] = up >= 0 && !(sets && sets.includes(true)) ? paint[up]
      : _INHERITED.map((p, i) => (sets && sets[i] ? (named && named.get(p)) || [] : up >= 0 ? paint[up][i] : []));
    if (named) for (const [p, refs] of named) if (!_INHERITED.includes(p)) add(k, refs, 1, p === 'filter' ? 'filter' : '');
    // A filter written as CSS functions (blur(), drop-shadow(), …) works as its primitives would.
    for (const d of node.decls) if (d.name === 'filter' || d.name === 'backdrop-filter') node.effects += _cssFilterWeight(d.value);
    if (_PAINTED.has(node.lower)) _INHERITED.forEach((p, i) => add(k, paint[k][i], _MARKER_PROPERTY.test(p) ? Math.max(1, node.vertices) : 1, ''));
    for (const href of node.lower === 'use' || _TEMPLATES.has(node.lower) ? node.hrefs : []) {
      const t = _svgTarget(href, ids);
      if (t === 'outside' && node.lower === 'use') return 'a <use> in it copies another file';
      if (t !== null && t !== 'outside') links[k].push([t, 1, node.lower === 'use' ? 'use' : '']);
    }
  }
  return links;
}

// Each element's drawn count, depths and filter work, children and referenced elements first,
// walked with a stack of our own (a drawing may nest hundreds deep).
function _svgWalk(nodes, links, out) {
  const cap = 1e18;
  const area = out.canvas.w * out.canvas.h * 1.44;      // a filter's region: its shape's box and a tenth around it
  const n = nodes.length;
  const drawn = new Array(n).fill(-1), depth = new Array(n).fill(0), pdepth = new Array(n).fill(0), work = new Array(n).fill(0);
  const busy = new Uint8Array(n);
  const weight = k => nodes[k].kids.reduce((s, c) => s + _primitiveWeight(nodes[c].lower, nodes[c].attrs), 0);
  // A gradient is painted, not drawn: its stops are read once whoever refers to it, an element
  // inside it too.
  const next = k => nodes[k].kids.concat(links[k].filter(l => l[2] !== 'shade').map(l => l[0]));
  for (let root = 0; root < n; root++) {
    if (drawn[root] >= 0) continue;
    const stack = [root];
    while (stack.length) {
      const k = stack[stack.length - 1];
      if (!busy[k]) {
        busy[k] = 1;
        for (const c of next(k)) {
          if (busy[c] === 1 && drawn[c] < 0) { out.refused = 'it draws itself: a copy, pattern or marker in it refers to what holds it'; return out; }
          if (drawn[c] < 0) stack.push(c);
        }
        continue;
      }
      stack.pop();
      if (drawn[k] >= 0) continue;
      let count = 1, d = 0, pd = 0, w = area * nodes[k].effects;
      for (const c of nodes[k].kids) { count += drawn[c]; d = Math.max(d, depth[c]); pd = Math.max(pd, pdepth[c]); w += work[c]; }
      for (const [u, times, kind] of links[k]) {
        if (kind === 'shade') { count += times; continue; }
        const lower = nodes[u].lower;
        count += times * drawn[u];
        d = Math.max(d, depth[u] + (kind === 'use' ? 1 : 0));
        pd = Math.max(pd, pdepth[u] + (lower === 'pattern' ? 1 : 0));
        w += times * (work[u] + (kind === 'filter' && lower === 'filter' ? area * weight(u) : 0));
      }
      drawn[k] = Math.min(count, cap);
      depth[k] = d;
      pdepth[k] = pd;
      work[k] = Math.min(w, cap);
      busy[k] = 2;
    }
  }
  out.drawn = drawn[0];
  out.patternDepth = pdepth[0];
  out.filterWork = work[0];
  for (let k = 0; k < n; k++) out.useDepth = Math.max(out.useDepth, depth[k]);
  return out;
}

/**
 * A drawing's text from its bytes, decoded as the browser decodes it: by its byte-order mark, by
 * the way UTF-16 writes "<", else by the encoding its XML declaration names (UTF-8 when none).
 * A byte the encoding does not allow, or an encoding this reader does not know, gives null.
 */
export function _svgText(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let label = 'utf-8';
  if (startsWith(b, [0xFF, 0xFE]) || startsWith(b, [0x3C, 0x00])) label = 'utf-16le';
  else if (startsWith(b, [0xFE, 0xFF]) || startsWith(b, [0x00, 0x3C])) label = 'utf-16be';
  else if (!startsWith(b, [0xEF, 0xBB, 0xBF])) {
    const decl = /^<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._:-]+)["']/.exec(ascii(b, 0, 256));
    if (decl && !/^utf-?16/i.test(decl[1])) label = decl[1];
  }
  try {
    return new TextDecoder(label, { fatal: true }).decode(b);
  } catch (e) {
    if (e instanceof RangeError || e instanceof TypeError) return null;   // an unknown encoding, or a byte it does not allow
    throw e;
  }
}

/**
 * An SVG picture is text: after an optional byte-order mark, white space, an XML declaration,
 * comments, processing instructions and a document type of any name (its declarations passed
 * over), its root element is "svg" under any prefix; a document type named "svg" tells it too.
 * "image" when the text begins so, null when it does not, and undefined when the text ends inside
 * that prologue, before it can tell.
 */
export function svgKind(text) {
  let t = text.replace(/^(?:\xEF\xBB\xBF|\uFEFF)/, '');
  for (;;) {
    t = t.replace(/^[ \t\r\n\f]+/, '');
    let end;
    if (t.startsWith('<?')) end = t.indexOf('?>', 2) + 2;
    else if (t.startsWith('<!--')) end = t.indexOf('-->', 4) + 3;
    else if (/^<!DOCTYPE[ \t\r\n\f]/i.test(t)) {
      if (/^<!DOCTYPE[ \t\r\n\f]+svg(?=[ \t\r\n\f>[]|$)/i.test(t)) return 'image';
      const open = /^<!DOCTYPE[^[>]*(\[?)/i.exec(t);
      const close = open[1] ? t.indexOf(']', open[0].length) : open[0].length;
      end = close < 0 ? 0 : t.indexOf('>', close) + 1;
    } else break;
    if (end < 4) return undefined;
    t = t.slice(end);
  }
  if (/^<(?:[^\s<>/:!?]+:)?svg(?=[ \t\r\n\f>/]|$)/i.test(t)) return 'image';
  // The text ends inside the root's name, which may yet be "svg" (under a prefix or none).
  const root = /^<([^\s<>/!?]*)$/.exec(t);
  if (root && 'svg'.startsWith(root[1].slice(root[1].lastIndexOf(':') + 1).toLowerCase())) return undefined;
  const start = t.slice(0, 16).replace(/^(<!doctype)[ \t\r\n\f]+/i, '$1 ').toLowerCase();
  return t === '' || ['<!doctype', '<!--', '<?'].some(o => o.startsWith(start)) ? undefined : null;
}

// Whether a file's first bytes (up to 64 KiB) open an SVG drawing, in whatever encoding.
const _SVG_HEAD_BYTES = 65536;
export function isSvgHead(b) {
  const head = b.subarray(0, _SVG_HEAD_BYTES);
  if (svgKind(ascii(head, 0, head.length)) === 'image') return true;
  const be = head[0] === 0 || startsWith(head, [0xFE, 0xFF]);
  if (!(be || head[1] === 0 || startsWith(head, [0xFF, 0xFE]))) return false;
  return svgKind(new TextDecoder(be ? 'utf-16be' : 'utf-16le').decode(head.subarray(0, head.length & ~1))) === 'image';
}

/** Whether a file's name or type makes it a drawing for the engine, whatever its bytes hold. */
export function namedDrawing(file) {
  return /^image\/svg/i.test(String((file && file.type) || '')) || /\.svgz?$/i.test(String((file && file.name) || ''));
}

/**
 * The walk over a picture of `size` bytes whose first 32 bytes are `head`: a generator that asks
 * for bytes ([at, n]) and returns { w, h, frames } (the area its frames cover), or null for a
 * format it does not know or a header that does not tell.
 */
export function* pictureSizeSteps(head, size) {
  if (startsWith(head, [0x89, 0x50, 0x4E, 0x47])) return yield* _pngCost(size);
  if (ascii(head, 0, 4) === 'GIF8') return yield* _gifCost(size);
  if (ascii(head, 0, 4) === 'RIFF' && ascii(head, 8, 4) === 'WEBP') return yield* _webpCost(size);
  if (startsWith(head, [0xFF, 0xD8])) return yield* _jpegCost(size);
  if (ascii(head, 0, 2) === 'BM') return yield* _bmpCost();
  if (startsWith(head, [0x00, 0x00, 0x01, 0x00])) return yield* _icoCost();
  if (ascii(head, 4, 4) === 'ftyp') return yield* _heifCost(size);
  return null;
}

// Runs a walk over bytes at hand.
function _walkBytes(steps, bytes) {
  for (let r = steps.next(); ; ) {
    if (r.done) return r.value;
    const [at, n] = r.value;
    r = steps.next(bytes.subarray(Math.min(at, bytes.length), Math.min(at + n, bytes.length)));
  }
}

/**
 * A picture's verdict from its whole file's bytes: null when it may be decoded, else what makes
 * it too costly, for the refusal: { pixels: {w, h} } over `maxPixels`, or { svg: reason }. A file
 * ({name, type}) named or typed as a drawing is judged as one whatever its bytes begin with.
 */
export function _pictureVerdict(bytes, maxPixels, file = null) {
  if (namedDrawing(file) || isSvgHead(bytes)) return svgVerdict(bytes.length > SVG_LIMITS.bytes ? null : bytes, bytes.length, maxPixels);
  return sizeVerdict(_walkBytes(pictureSizeSteps(bytes.subarray(0, 32), bytes.length), bytes), maxPixels);
}

/** The verdict on a walked size ({w, h} or null). */
export function sizeVerdict(size, maxPixels) {
  return size && size.w * size.h > maxPixels ? { pixels: { w: size.w, h: size.h } } : null;
}

// A count as a refusal writes it: to two figures, "about" when cut.
function _about(v) {
  const r = Number(v.toPrecision(2));
  return (r === v ? '' : 'about ') + r.toLocaleString('en-US');
}

/**
 * The verdict on an SVG drawing's bytes (`data`, of `bytes` bytes; null past the limit, unread):
 * { svg: reason }, or { pixels: {w, h} } when its own size is over `maxPixels`.
 */
export function svgVerdict(data, bytes, maxPixels = PICTURE_MAX_PIXELS) {
  const n = v => Number(v).toLocaleString('en-US');
  if (bytes > SVG_LIMITS.bytes) return { svg: 'it is a drawing of ' + n(Math.ceil(bytes / 1024)) + ' KB; drawings of up to ' + n(SVG_LIMITS.bytes / 1024) + ' KB can be read' };
  const text = _svgText(data);
  if (text === null) return { svg: 'it does not read as a drawing: its text is not in an encoding a drawing may use' };
  const c = _svgCost(text);
  if (c.refused) return { svg: c.refused };
  const size = sizeVerdict({ w: Math.ceil(c.canvas.w), h: Math.ceil(c.canvas.h) }, maxPixels);
  if (size) return size;
  if (c.drawn > SVG_LIMITS.elements) {
    const limit = '; drawings of up to ' + n(SVG_LIMITS.elements) + ' can be read';
    if (c.patternDepth > 1) {
      return { svg: 'its patterns fill one another ' + c.patternDepth + ' deep: it draws ' + _about(c.drawn) + ' shapes' + limit };
    }
    return { svg: 'it draws more than ' + n(SVG_LIMITS.elements) + ' shapes' + (c.elements <= SVG_LIMITS.elements ? ' once its copies (<use>, patterns, markers) are made' : '') + limit };
  }
  if (c.useDepth > SVG_LIMITS.useDepth) return { svg: 'its copies (<use>) go ' + c.useDepth + ' deep inside one another; up to ' + SVG_LIMITS.useDepth + ' can be read' };
  if (c.filterWork > SVG_LIMITS.filterWork) {
    return { svg: 'its filters work over ' + _about(c.filterWork / 1e6) + ' megapixels (each filter over the area it is drawn on, once a step, ' +
      'more for a wide blur or morphology); filters over up to ' + n(SVG_LIMITS.filterWork / 1e6) + ' megapixels can be read' };
  }
  return null;
}

/** What a refusal says of the picture, after "it" is named: "it is 16,384 × 16,384 pixels (…)". */
export function pictureRefusalText(verdict, maxPixels) {
  if (verdict.svg) return verdict.svg;
  const n = v => Number(v).toLocaleString('en-US');
  const { w, h } = verdict.pixels;
  return 'it is ' + n(w) + ' × ' + n(h) + ' pixels (' + n(Math.round(w * h / 1e6)) + ' megapixels); pictures of up to ' +
    n(Math.round(maxPixels / 1e5) / 10) + ' megapixels can be read';
}
