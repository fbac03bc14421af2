// Gobo and diffuser records (`PANELS`): the sanitiser and the footprint. Editing them on the
// stage lives in 03-stage/gobos.js.

import { RECORD_RANGES } from './records.js';
import { _text } from './text.js';
import { _inRange, _isObj, num } from './values.js';

export function _sanitizePanel(v) {
  if (!_isObj(v)) return null;
  const x = num(v.x, NaN), z = num(v.z, NaN);
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  let label = v.label === undefined || v.label === null ? '' : _text(v.label);
  if (label.length > 40) label = label.slice(0, 40);
  return {
    x: _inRange(x, RECORD_RANGES.panelPosition),
    z: _inRange(z, RECORD_RANGES.panelPosition),
    w: _inRange(num(v.w, 4), RECORD_RANGES.panelWidth),
    d: _inRange(num(v.d, 0.5), RECORD_RANGES.panelDepth),
    a: _inRange(num(v.a, 0), RECORD_RANGES.angle),
    h: _inRange(num(v.h, 6.5), RECORD_RANGES.panelHeight),
    label,
  };
}

export function _sanitizePanelList(list, cap = 60) {
  if (!Array.isArray(list)) return [];
  return list.map(_sanitizePanel).filter(Boolean).slice(0, cap);
}

export function _panelCorners(p) {
  const r = (p.a || 0) * Math.PI / 180;
  const c = Math.cos(r), s = Math.sin(r);
  const hw = p.w / 2, hd = p.d / 2;
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]]
    .map(([u, v]) => [p.x + u * c + v * s, p.z - u * s + v * c]);
}
