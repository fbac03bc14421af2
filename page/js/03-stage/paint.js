// Stage view: what every drawing of the canvas is made with: the monospaced face, colours as
// "#rrggbb", rounded rectangles, and polygons and segments between projected points (left out
// when a point is not finite).

import { MIC_DEFAULT_COLOR } from '../model/records.js';
import { ctx } from './camera.js';

export const MONO_FONT = 'DM Mono, monospace';

// Any colour the microphone sanitiser accepts ("#" and 3 to 8 hex digits) as "#rrggbb", so that
// alpha digits can be appended and channels read. Six digits come back unchanged; three and four
// are expanded CSS shorthands (a fourth digit, alpha, is dropped); five are padded with "0"; seven
// and eight keep their first six. Anything else gives the default accent.
const _hex6Cache = new Map();

export function hexColor6(c) {
  if (typeof c !== 'string') return MIC_DEFAULT_COLOR;
  if (c.length === 7 && /^#[0-9a-fA-F]{6}$/.test(c)) return c;
  let r = _hex6Cache.get(c);
  if (r) return r;
  const m = /^#([0-9a-fA-F]{3,8})$/.exec(c);
  if (!m) r = MIC_DEFAULT_COLOR;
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

export function strokeSegment(a, b, stroke, width) {
  if (!Number.isFinite(a.sx) || !Number.isFinite(b.sx)) return;
  ctx.beginPath();
  ctx.moveTo(a.sx, a.sy);
  ctx.lineTo(b.sx, b.sy);
  ctx.strokeStyle = stroke; ctx.lineWidth = width;
  ctx.stroke();
}
