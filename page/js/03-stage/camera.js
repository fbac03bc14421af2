// Stage view: the canvas and its size, the orbiting camera and its parallel projection, the
// pointer tool chosen and the camera sliders.

import { commitEdit } from '../01-session/commit.js';
import { clampTo, isObj, num } from '../model/values.js';

// The stage's canvas and the context drawn on, found once the page runs (wireCanvas, the first
// thing start.js wires).
export let canvas = null;
export let ctx = null;
export function wireCanvas() {
  canvas = document.getElementById('stage3d');
  try { ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null; } catch (e) { ctx = null; }
}

// Runs `paint` with every drawing of the stage going to the context `g` (a layer the renderer
// keeps) instead of the canvas's own.
export function _drawingInto(g, paint) {
  const own = ctx;
  ctx = g;
  try { paint(); } finally { ctx = own; }
}

// What the projection of a frame depends on, as a text: two frames with the same one project
// every point alike.
export function _viewKey() {
  return azimuth + ',' + elevation + ',' + zoom + ',' + panX + ',' + panY + ',' + canvasPixelRatio + ',' +
    (canvas ? canvas.width + 'x' + canvas.height : '');
}

// The live camera; the pan is never saved.
export let azimuth = 0;
export function setAzimuth(v) { azimuth = v; return v; }
export let elevation = 50;
export function setElevation(v) { elevation = v; return v; }
export let zoom = 5;
export function setZoom(v) { zoom = v; return v; }
export let panX = 0;
export function setPanX(v) { panX = v; return v; }
export let panY = 0;
export function setPanY(v) { panY = v; return v; }
export let viewInitialized = false;
export function _setViewInitialized(v) { viewInitialized = v; return v; }
export let activeTool = 'orbit';
export function _setActiveTool(v) { activeTool = v; return v; }
export let cameraUserSet = false;
export function _setCameraUserSet(v) { cameraUserSet = v; return v; }
export let _restoredCamVp = null;

// Projection cache: sines and cosines are recomputed only when an angle changes.
let _pAz = null, _pEl = null;
let _pSinAz = 0, _pCosAz = 1, _pSinEl = 0, _pCosEl = 1;
export function toRad(deg) { return deg * Math.PI / 180; }

function _syncProjection() {
  if (azimuth !== _pAz) {
    const t = toRad(azimuth);
    _pSinAz = Math.sin(t); _pCosAz = Math.cos(t); _pAz = azimuth;
  }
  if (elevation !== _pEl) {
    const p = toRad(elevation);
    _pSinEl = Math.sin(p); _pCosEl = Math.cos(p); _pEl = elevation;
  }
}

// Stage point (ft) → canvas CSS pixels {sx, sy} and the depth along the view (greater = farther).
export function project(x, y, z) {
  _syncProjection();
  const xr = x * _pCosAz - z * _pSinAz;
  const depth = x * _pSinAz + z * _pCosAz;
  const v = depth * _pSinEl + y * _pCosEl;
  const k = 2 * zoom;
  return { sx: viewWidth() / 2 + panX + xr * k, sy: 0.42 * viewHeight() + panY - v * k, depth: depth };
}

// The frame's projection as an affine map (the camera is orthographic): a stage point (x, y, z)
// lands at sx = ax·x + bx·z + cx, sy = ay·x + by·z + gy·y + cy, as `project` puts it up to
// floating rounding; for the many points of one frame.
export function _affineMap() {
  _syncProjection();
  const k = 2 * zoom;
  return {
    ax: _pCosAz * k, bx: -_pSinAz * k, cx: viewWidth() / 2 + panX,
    ay: -_pSinAz * _pSinEl * k, by: -_pCosAz * _pSinEl * k, gy: -_pCosEl * k, cy: 0.42 * viewHeight() + panY,
  };
}

// Rounds to the nearest multiple of step, a half going toward +∞. Works on the step count so that
// binary fractions do not decide the tie: 10.25 → 10.3 and −10.25 → −10.2 for a step of 0.1.
export function snapTo(v, step) {
  const q = Math.round(v / step * 1e6) / 1e6;   // 102.49999999 counts as 102.5
  const n = Math.floor(q + 0.5);
  return Number((n * step).toFixed(6));
}

// Moves value v by a step d inside [lo, hi], snapped, without ever going against d: a value
// already beyond a bound is not pulled back by a step toward it, and a snap that would land
// behind the start stays at the start. A zero step leaves the value alone.
export function _stepToward(v, d, lo, hi, step) {
  if (!d) return v;
  const n = snapTo(clampTo(v + d, lo, hi), step);
  return d > 0 ? Math.max(v, n) : Math.min(v, n);
}

export function cameraState() {
  return {
    azimuth: azimuth, elevation: elevation, zoom: zoom,
    vw: Math.round(viewWidth()), vh: Math.round(viewHeight())
  };
}

export function _restoredCamFrom(cam) {
  _restoredCamVp = null;
  if (!cam || typeof cam !== 'object') return;
  const vw = num(cam.vw, 0), vh = num(cam.vh, 0);
  if (vw > 0 && vh > 0) _restoredCamVp = { vw: vw, vh: vh };
}

// Text the stage writes outside the canvas (the read-out, the sliders), only when it changes.
// Under a pointer's move (`moving`) a key's first change in a frame is written at once and later
// ones wait for the next frame, so that a burst of moves writes each at most once a picture.
const _shownText = new Map();
const _waitingText = new Map();
const _writtenThisFrame = new Set();
let _textFrame = 0;

function _textFrameEnds() {
  _textFrame = 0;
  _writtenThisFrame.clear();
  const waiting = Array.from(_waitingText);
  _waitingText.clear();
  for (const [key, w] of waiting) writeOncePerFrame(key, w.text, w.write, w.shown, true);
}

// `shown` gives the text on screen where something else may write it too (a slider the user
// moves); without it, the last text written here is taken as shown.
export function writeOncePerFrame(key, text, write, shown, moving) {
  const now = shown ? shown() : _shownText.get(key);
  if (moving && _writtenThisFrame.has(key)) {
    if (now === text) _waitingText.delete(key);
    else _waitingText.set(key, { text: text, write: write, shown: shown });
    return;
  }
  _waitingText.delete(key);
  if (now === text) return;
  _shownText.set(key, text);
  _writtenThisFrame.add(key);
  if (!_textFrame) _textFrame = requestAnimationFrame(_textFrameEnds);
  write(text);
}

// The text a slider shows for `v`: its value as the input keeps it (clamped, to its step).
function _sliderText(el, v) {
  const lo = parseFloat(el.min), hi = parseFloat(el.max), step = parseFloat(el.step);
  let x = clampTo(Number(v), isFinite(lo) ? lo : -Infinity, isFinite(hi) ? hi : Infinity);
  if (step > 0 && isFinite(lo)) x = lo + Math.round((x - lo) / step) * step;
  return String(Math.round(x * 1e6) / 1e6);
}

export function _setSlider(id, v, moving) {
  const el = document.getElementById(id);
  if (el) writeOncePerFrame('slider:' + id, _sliderText(el, v), t => { el.value = t; }, () => el.value, moving);
}

export function _toolCursor() {
  return activeTool === 'pan' ? 'move' : activeTool === 'multi' ? 'cell' : 'grab';
}

export function updateCamera() {
  cameraUserSet = true;
  const a = document.getElementById('azimuth');
  const e = document.getElementById('elevation');
  const z = document.getElementById('zoomSlider');
  if (a) azimuth = parseFloat(a.value);
  if (e) elevation = parseFloat(e.value);
  if (z) zoom = parseFloat(z.value);
  // No undo entry: the view changed, not the plan (the stored camera only follows it).
  commitEdit(null, {});
}

// The user's own framing is dropped: the default framing applies again at the next layout.
export function dropUserFraming() {
  cameraUserSet = false;
}

export function _sanitizeCamera(value) {
  if (!isObj(value)) return { azimuth, elevation, zoom };
  const az = ((num(value.azimuth, azimuth) % 360) + 360) % 360;
  const el = clampTo(num(value.elevation, elevation), 10, 85);
  let z = num(value.zoom, zoom);
  if (z === 0) z = zoom;
  return { azimuth: az, elevation: el, zoom: clampTo(z, 2, 30) };
}

export let canvasPixelRatio = 1;
export function setCanvasPixelRatio(v) { canvasPixelRatio = v; return v; }
export function viewWidth() { return canvas ? canvas.width / canvasPixelRatio : 0; }
export function viewHeight() { return canvas ? canvas.height / canvasPixelRatio : 0; }
