// Stage view: the default framing. The zoom and pan that take in the stage and everything that
// stands beyond it (in a studio, the set-up itself), and whether a saved camera suits this canvas
// or is refitted, keeping its angles.

import { INSTRUMENTS } from '../01-session/sections.js';
import { PANELS, VENUE, getStageD, getStageW, mics } from '../01-session/state.js';
import { _restoredCamFrom, _restoredCamVp, _sanitizeCamera, _setCameraUserSet, _setSlider, viewHeight, viewInitialized, viewWidth, azimuth, elevation, setAzimuth, setElevation, setPanX, setPanY, setZoom, zoom } from './camera.js';

const _FIT_ZFRONT_HALL = -8;
const _FIT_HEADROOM = 10;
const _SIN50 = Math.sin(50 * Math.PI / 180);

// The vertical pan that, at zoom 5, puts the back of the framed floor less the headroom (the
// stage's back edge, unless players stand behind it) at 17 % of the canvas height from the top.
export function _defaultPanY() { return -0.25 * viewHeight() + (_fitFrame().z1 - _FIT_HEADROOM) * _SIN50 * 10; }

export function _fitZFront() {
  if (VENUE === 'studio' && mics.length) {
    let m = Infinity;
    for (const mic of mics) {
      const z = typeof mic.z === 'number' && !isNaN(mic.z) ? mic.z : 0;
      if (z < m) m = z;
    }
    return Math.max(-44, Math.min(_FIT_ZFRONT_HALL, m - 4));
  }
  return _FIT_ZFRONT_HALL;
}

// The floor the default view frames, in feet: across the stage's width, in depth from the fitted
// front edge to the headroom beyond its back; in a hall widened to take in every microphone,
// player and gobo that stands beyond it (4 ft beside and in front of them, 8 ft behind).
function _fitFrame() {
  const half = getStageW() / 2;
  const f = { x0: -half, x1: half, z0: _fitZFront(), z1: getStageD() + _FIT_HEADROOM };
  if (VENUE === 'studio') return f;
  const take = it => {
    if (!it || !Number.isFinite(it.x) || !Number.isFinite(it.z)) return;
    if (it.x - 4 < f.x0) f.x0 = it.x - 4;
    if (it.x + 4 > f.x1) f.x1 = it.x + 4;
    if (it.z - 4 < f.z0) f.z0 = it.z - 4;
    if (it.z + 8 > f.z1) f.z1 = it.z + 8;
  };
  mics.forEach(take);
  INSTRUMENTS.forEach(take);
  PANELS.forEach(take);
  return f;
}

export function _fitZoom(limit) {
  if (limit === undefined) limit = 5;
  const vw = viewWidth(), vh = viewHeight();
  const f = _fitFrame();
  const zv = 0.86 * vh / ((f.z1 - f.z0) * _SIN50 * 2);
  const zh = (vw - 70) / (2 * (f.x1 - f.x0));
  return Math.max(2, Math.min(limit, zv, zh));
}

export function _narrowWindow() { return window.innerWidth <= 768; }

export function _studioFrame() {
  if (VENUE !== 'studio') return null;
  let n = 0, x0 = Infinity, x1 = -Infinity, z0 = Infinity, z1 = -Infinity;
  function add(it) {
    if (!it || !Number.isFinite(it.x) || !Number.isFinite(it.z)) return;
    n++;
    if (it.x < x0) x0 = it.x;
    if (it.x > x1) x1 = it.x;
    if (it.z < z0) z0 = it.z;
    if (it.z > z1) z1 = it.z;
  }
  mics.forEach(add);
  INSTRUMENTS.forEach(add);
  PANELS.forEach(add);
  if (n < 2) return null;
  x0 -= 4; x1 += 4; z0 -= 4; z1 += 8;
  const reserve = _narrowWindow() ? 76 : 0;
  const vw = viewWidth(), vh = viewHeight();
  const c = Math.max(2, Math.min(14, 0.82 * (vh - reserve) / ((z1 - z0) * _SIN50 * 2), (vw - 70) / (2 * (x1 - x0))));
  return { zoom: Math.round(c * 4) / 4, cx: (x0 + x1) / 2, cz: (z0 + z1) / 2, reserve: reserve };
}

// The vertical pan that puts the middle of the framed floor's depth at the middle of the canvas at zoom z.
export function _bandPanY(z) { const f = _fitFrame(); return 0.08 * viewHeight() + ((f.z1 + f.z0) / 2) * _SIN50 * z * 2; }

// The horizontal pan that puts the middle of the framed floor's width at the middle of the canvas at zoom z.
function _bandPanX(z) { const f = _fitFrame(); return 0 - ((f.x0 + f.x1) / 2) * z * 2; }

export function applyDefaultView() {
  const vw = viewWidth(), vh = viewHeight();
  setAzimuth(0); setElevation(50); setPanX(0);
  const fr = _studioFrame();
  if (fr) {
    setZoom(fr.zoom);
    setPanX(-fr.cx * zoom * 2);
    setPanY(0.08 * vh - fr.reserve / 2 + fr.cz * _SIN50 * zoom * 2);
    _setSlider('azimuth', 0);
    _setSlider('elevation', 50);
    const zs = document.getElementById('zoomSlider');
    if (zs) zs.value = Math.min(parseFloat(zs.max) || 30, zoom);
    return;
  }
  const portrait = vh > 1.05 * vw;
  const f = _fitZoom(portrait ? 7 : 5);
  if (f < 5 || portrait) {
    setZoom(Math.round(f * 4) / 4);
    setPanY(_bandPanY(zoom));
  } else {
    setZoom(5);
    setPanY(_defaultPanY());
  }
  setPanX(_bandPanX(zoom));
  _setSlider('azimuth', azimuth);
  _setSlider('elevation', elevation);
  _setSlider('zoomSlider', zoom);
}

export function _cameraFitsHere() {
  const vw = viewWidth(), vh = viewHeight();
  if (_restoredCamVp) {
    const s = _restoredCamVp;
    return (s.vw > s.vh) === (vw > vh) && Math.abs(Math.log(s.vw / vw)) < 0.6;
  }
  const f = _fitZoom(5);
  return !(f < 5 && zoom > f + 0.01);
}

export function _refitKeepingAngles() {
  const az = azimuth, el = elevation;
  _setCameraUserSet(false);
  applyDefaultView();
  setAzimuth(az); setElevation(el);
  _setSlider('azimuth', az);
  _setSlider('elevation', el);
}

// Puts a saved camera on the view: the user's camera from now on, refitted when it does not
// suit this canvas.
export function applyCameraRecord(cam) {
  const c = _sanitizeCamera(cam);
  setAzimuth(c.azimuth); setElevation(c.elevation); setZoom(c.zoom);
  _setCameraUserSet(true);
  _restoredCamFrom(cam);
  if (viewInitialized && viewHeight() > 100 && !_cameraFitsHere()) _refitKeepingAngles();
  for (const [id, v] of [['azimuth', azimuth], ['elevation', elevation], ['zoomSlider', zoom]]) {
    const el = document.getElementById(id);
    if (el) el.value = v;
  }
}
