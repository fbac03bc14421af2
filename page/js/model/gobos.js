// Gobo and diffuser records (`PANELS`): the sanitiser and the footprint. Editing them on the
// stage lives in 03-stage/gobos.js.

import { RECORD_RANGES } from './records.js';
import { textOf } from './text.js';
import { inRange, isObj, num } from './values.js';

export function sanitizePanel(v) {
  if (!isObj(v)) return null;
  const x = num(v.x, NaN), z = num(v.z, NaN);
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  let label = v.label === undefined || v.label === null ? '' : textOf(v.label);
  if (label.length > 40) label = label.slice(0, 40);
  return {
    x: inRange(x, RECORD_RANGES.panelPosition),
    z: inRange(z, RECORD_RANGES.panelPosition),
    w: inRange(num(v.w, 4), RECORD_RANGES.panelWidth),
    d: inRange(num(v.d, 0.5), RECORD_RANGES.panelDepth),
    a: inRange(num(v.a, 0), RECORD_RANGES.angle),
    h: inRange(num(v.h, 6.5), RECORD_RANGES.panelHeight),
    label,
  };
}

export function sanitizePanelList(list, cap = 60) {
  if (!Array.isArray(list)) return [];
  return list.map(sanitizePanel).filter(Boolean).slice(0, cap);
}

export function panelCorners(p) {
  const r = (p.a || 0) * Math.PI / 180;
  const c = Math.cos(r), s = Math.sin(r);
  const hw = p.w / 2, hd = p.d / 2;
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]]
    .map(([u, v]) => [p.x + u * c + v * s, p.z - u * s + v * c]);
}
