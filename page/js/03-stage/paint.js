// Stage view: what every drawing of the canvas is made with: the monospaced face, colours as
// "#rrggbb", rounded rectangles, and polygons and segments between projected points (left out
// when a point is not finite).

import { _MIC_DEFAULT_COLOR } from '../model/records.js';
import { ctx } from './camera.js';

export const _MONO = 'DM Mono, monospace';

// Any colour the microphone sanitiser accepts ("#" and 3 to 8 hex digits) as "#rrggbb", so that
// alpha digits can be appended and channels read. Six digits come back unchanged; three and four
// are expanded CSS shorthands (a fourth digit, alpha, is dropped); five are padded with "0"; seven
// and eight keep their first six. Anything else gives the default accent.
const _hex6Cache = new Map();

export function _hex6(c) {
  if (typeof c !== 'string') return _MIC_DEFAULT_COLOR;
  if (c.length === 7 && /^#[0-9a-fA-F]{6}$/.test(c)) return c;
  let r = _hex6Cache.get(c);
  if (r) return r;
  const m = /^#([0-9a-fA-F]{3,8})$/.exec(c);
  if (!m) r = _MIC_DEFAULT_COLOR;
  else {
    const h = m[1];
    if (h.length <= 4) r = '#' + h[0] + h[0] + h[1] + h[1] + h[2] + h[2];
    else r = '#' + (h + '0').slice(0, 6);
  }
  if (_hex6Cache.size > 512) _hex6Cache.clear();
  _hex6Cache.set(c, r);
  return r;
}

export function _rrect(x, y, w, h, r) {
  if (ctx.roundRect) ctx.roundRect(x, y, w, h, r);
  else ctx.rect(x, y, w, h);
}

export function _finitePt(p) { return Number.isFinite(p.sx) && Number.isFinite(p.sy); }

export function _pathPoly(pts) {
  if (pts.length < 3) return false;
  for (let i = 0; i < pts.length; i++) if (!_finitePt(pts[i])) return false;
  ctx.beginPath();
  ctx.moveTo(pts[0].sx, pts[0].sy);
  for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].sx, pts[i].sy);
  ctx.closePath();
  return true;
}

export function _fillPoly(pts, fill) {
  if (!_pathPoly(pts)) return false;
  ctx.fillStyle = fill;
  ctx.fill();
  return true;
}

export function _strokePoly(pts, stroke, width) {
  if (!_pathPoly(pts)) return;
  ctx.strokeStyle = stroke; ctx.lineWidth = width;
  ctx.stroke();
}

export function _seg(a, b, stroke, width) {
  if (!Number.isFinite(a.sx) || !Number.isFinite(b.sx)) return;
  ctx.beginPath();
  ctx.moveTo(a.sx, a.sy);
  ctx.lineTo(b.sx, b.sy);
  ctx.strokeStyle = stroke; ctx.lineWidth = width;
  ctx.stroke();
}

// ---- Shapes painted by style ----------------------------------------------------------------
// Shapes gathered over many items (chairs, stands, polar outlines, name pills) and painted with one
// fill or stroke per style instead of one per item: a frame of thousands of items costs a few
// paints. Where two shapes of one style overlap, the overlap is painted once, as one shape's would
// be. A style is { fill } or { stroke, width, dash }; styles are painted in the order first used.

export function _styled() { return new Map(); }

// The list of shapes of `style` (named by `key`) in `batch`: each shape added is a run of screen
// points ({sx, sy}), closed or not.
function _shapesOf(batch, key, style) {
  let e = batch.get(key);
  if (!e) {
    e = { style, xy: [], ends: [], closed: [] };
    batch.set(key, e);
  }
  return e;
}

// Adds the polygon or polyline `pts` to the shapes of `style`; left out when a point is not finite.
export function _addShape(batch, key, style, pts, closed) {
  for (let i = 0; i < pts.length; i++) if (!_finitePt(pts[i])) return false;
  const e = _shapesOf(batch, key, style);
  for (let i = 0; i < pts.length; i++) e.xy.push(pts[i].sx, pts[i].sy);
  e.ends.push(e.xy.length);
  e.closed.push(closed);
  return true;
}

// Paints every style of `batch`, in the order first used, and empties it.
export function _paintStyled(batch) {
  for (const { style, xy, ends, closed } of batch.values()) {
    ctx.beginPath();
    let at = 0;
    for (let k = 0; k < ends.length; k++) {
      ctx.moveTo(xy[at], xy[at + 1]);
      for (let i = at + 2; i < ends[k]; i += 2) ctx.lineTo(xy[i], xy[i + 1]);
      // A fill closes each shape itself. A closed outline runs on past its start to its second
      // point, so that its first corner is joined as the others are: the engine's closing of a
      // shape costs in proportion to all the shapes before it in the path.
      if (closed[k] && style.fill === undefined) ctx.lineTo(xy[at], xy[at + 1]), ctx.lineTo(xy[at + 2], xy[at + 3]);
      at = ends[k];
    }
    if (style.fill !== undefined) {
      ctx.fillStyle = style.fill;
      ctx.fill();
      continue;
    }
    if (style.dash) ctx.setLineDash(style.dash);
    ctx.strokeStyle = style.stroke;
    ctx.lineWidth = style.width;
    ctx.stroke();
    if (style.dash) ctx.setLineDash([]);
  }
  batch.clear();
}
