// Stage view: picking. A pointer's place on the canvas and on the floor, and the microphone, chair
// or gobo under it.

import { INSTRUMENTS } from '../01-session/sections.js';
import { PANELS, mics } from '../01-session/state.js';
import { panelCorners } from '../model/gobos.js';
import { viewHeight, viewWidth, azimuth, elevation, panX, panY, project, toRad, zoom } from './camera.js';
import { getCanvasRect } from './overlays.js';

// Client position of a pointer → view coordinates (canvas CSS pixels).
export function _viewPoint(clientX, clientY) {
  const r = getCanvasRect();
  return {
    sx: (clientX - r.left) * viewWidth() / (r.width || 1),
    sy: (clientY - r.top) * viewHeight() / (r.height || 1)
  };
}

export function stageCoordFromMouse(sx, sy) {
  const t = toRad(azimuth), f = toRad(elevation), k = 2 * zoom;
  const a = (sx - (viewWidth() / 2 + panX)) / k;
  const s = (0.42 * viewHeight() + panY - sy) / (k * Math.sin(f));
  return { x: a * Math.cos(t) + s * Math.sin(t), z: -a * Math.sin(t) + s * Math.cos(t) };
}

function _dist(p, sx, sy) { return Math.hypot(p.sx - sx, p.sy - sy); }

export function hitTestMic(sx, sy, r) {
  if (r === undefined) r = 14;
  let best = null, bestD = r;
  for (const m of mics) {
    const d = Math.min(_dist(project(m.x, _micHeight(m), m.z), sx, sy), _dist(project(m.x, 0, m.z), sx, sy));
    if (d < bestD || (best && d === bestD && m.z < best.z)) { best = m; bestD = d; }
  }
  return best;
}

export function hitTestInstrument(sx, sy, r) {
  if (r === undefined) r = 16;
  let best = null, bestD = r;
  for (const c of INSTRUMENTS) {
    let d = _dist(project(c.x, 0, c.z), sx, sy);
    if (c.riser && c.riser.h > 0) d = Math.min(d, _dist(project(c.x, c.riser.h, c.z), sx, sy));
    if (d < bestD || (best && d === bestD && c.z < best.z)) { best = c; bestD = d; }
  }
  return best;
}

function _pointInPoly(x, y, poly) {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const a = poly[i], b = poly[j];
    if ((a.sy > y) !== (b.sy > y)) {
      const den = (b.sy - a.sy) || 1e-9;
      if (x < (b.sx - a.sx) * (y - a.sy) / den + a.sx) inside = !inside;
    }
  }
  return inside;
}

export function hitTestPanel(sx, sy) {
  for (let i = PANELS.length - 1; i >= 0; i--) {
    const p = PANELS[i];
    const cs = panelCorners(p);
    const bot = cs.map(function (c) { return project(c[0], 0, c[1]); });
    if (_pointInPoly(sx, sy, bot)) return p;
    if (p.h > 0) {
      const top = cs.map(function (c) { return project(c[0], p.h, c[1]); });
      for (let n = 0; n < 4; n++) {
        const n1 = (n + 1) % 4;
        if (_pointInPoly(sx, sy, [bot[n], bot[n1], top[n1], top[n]])) return p;
      }
    }
  }
  return null;
}

export function _micHeight(m) { return m.height ? m.height : 8; }
