// Stage view: default framing, canvas sizing, redraw scheduling, the view reset and the page's
// one notice for an uncaught error.

import { _text } from '../model/text.js';
import { _afterLoad } from '../00-base/env.js';
import { toast } from '../00-base/toasts.js';
import { _faultReported } from '../00-base/faults.js';
import { _autosaveWorking } from '../01-session/autosave.js';
import { _commitEdit, clearSelection } from '../01-session/commit.js';
import { replaceMicsAndSeating } from '../01-session/edits.js';
import { _copies } from '../model/records.js';
import { INSTRUMENTS, _instrumentsOriginal } from '../01-session/sections.js';
import { PANELS, VENUE, _instrumentsSnapshot, _micsLoadedSnapshot, getStageD, getStageW, mics } from '../01-session/state.js';
import { setRecordingAngleShown, showRecordingAngle } from '../01-session/views.js';
import { _cameraFitsHere, _cameraUserSet, _refitKeepingAngles, _setCameraUserSet, _setSlider, _setViewInitialized, _viewInitialized, azimuth, canvas, ctx, elevation, setAzimuth, setElevation, setPanX, setPanY, setZoom, zoom } from './camera.js';
import { _avoidHintOverlap, _setCoordLenBucket, invalidateCanvasRect } from './overlays.js';
import { _MONO, _draw } from './render.js';
import { clearMultiSelect } from './select.js';

export let _dpr = 1;
const _FIT_ZFRONT_HALL = -8;
const _FIT_HEADROOM = 10;
let _rafPending = false;
let _resizeRaf = 0;
let _sizedFor = '';
let _drawnBeforeFonts = false;
let _errorToastShown = false;
const _SIN50 = Math.sin(50 * Math.PI / 180);

export function _vw() { return canvas ? canvas.width / _dpr : 0; }
export function _vh() { return canvas ? canvas.height / _dpr : 0; }

// The vertical pan that, at zoom 5, puts the back of the framed floor less the headroom (the
// stage's back edge, unless players stand behind it) at 17 % of the canvas height from the top.
export function _defaultPanY() { return -0.25 * _vh() + (_fitFrame().z1 - _FIT_HEADROOM) * _SIN50 * 10; }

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
  const vw = _vw(), vh = _vh();
  const f = _fitFrame();
  const zv = 0.86 * vh / ((f.z1 - f.z0) * _SIN50 * 2);
  const zh = (vw - 70) / (2 * (f.x1 - f.x0));
  return Math.max(2, Math.min(limit, zv, zh));
}

function _narrowWindow() { return window.innerWidth <= 768; }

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
  const vw = _vw(), vh = _vh();
  const c = Math.max(2, Math.min(14, 0.82 * (vh - reserve) / ((z1 - z0) * _SIN50 * 2), (vw - 70) / (2 * (x1 - x0))));
  return { zoom: Math.round(c * 4) / 4, cx: (x0 + x1) / 2, cz: (z0 + z1) / 2, reserve: reserve };
}

// The vertical pan that puts the middle of the framed floor's depth at the middle of the canvas at zoom z.
function _bandPanY(z) { const f = _fitFrame(); return 0.08 * _vh() + ((f.z1 + f.z0) / 2) * _SIN50 * z * 2; }

// The horizontal pan that puts the middle of the framed floor's width at the middle of the canvas at zoom z.
function _bandPanX(z) { const f = _fitFrame(); return 0 - ((f.x0 + f.x1) / 2) * z * 2; }

export function _applyDefaultView() {
  const vw = _vw(), vh = _vh();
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

// The toolbar's "⌖ Reset": the default view, the seating and the microphones as last loaded.
// The seating and microphones it replaces go into one undo entry.
export function resetCamera() {
  _setCameraUserSet(false);
  _applyDefaultView();
  const snap = VENUE === 'studio' && _instrumentsSnapshot.length ? _instrumentsSnapshot : _instrumentsOriginal;
  const entry = replaceMicsAndSeating('view-reset', 'view reset', {
    mics: _micsLoadedSnapshot.length ? _copies(_micsLoadedSnapshot) : null, chairs: snap, onlyChanged: true,
  });
  clearSelection();
  clearMultiSelect();
  _commitEdit(entry, { mics: true, seating: true, selection: true });
  toast('View, layout and mic positions reset', 'info', 2000);
}

export function _layoutStagePills() {
  try {
    if (!canvas) return;
    const top = (canvas.offsetTop || 0) + 8;
    const pi = document.getElementById('placingIndicator');
    if (pi) pi.style.top = top + 'px';
    const cd = document.getElementById('coordDisplay');
    if (cd) {
      // A narrow window's style sheet places the read-out near the top of the pane; it keeps that
      // place unless the toolbar reaches below it (unfolded on a phone), and then sits 8 px under
      // the toolbar. Its bottom must then go, or the read-out stretches down over the canvas.
      cd.style.removeProperty('top');
      cd.style.removeProperty('bottom');
      if (_narrowWindow() && !(parseFloat(getComputedStyle(cd).top) >= (canvas.offsetTop || 0))) {
        cd.style.top = top + 'px';
        cd.style.bottom = 'auto';
      }
    }
    _setCoordLenBucket(-1);
    _avoidHintOverlap();
  } catch (e) { /* layout helpers never break sizing */ }
}

// Sizes the canvas to its pane and paints at once (so that a resize never shows a stretched
// frame); `paint` false, and any sizing before the load event, leaves the painting to draw(), whose
// first frame comes right after the load event.
export function resizeCanvas(paint = true) {
  if (!canvas) return;
  invalidateCanvasRect();
  _layoutStagePills();
  const size = _canvasPaneSize();
  const w = size.w, h = size.h;
  _dpr = size.dpr;
  _sizedFor = size.key;
  const bw = Math.floor(Math.max(w, 1) * _dpr), bh = Math.floor(Math.max(h, 1) * _dpr);
  canvas.width = bw;
  canvas.height = bh;
  canvas.style.width = Math.max(w, 1) + 'px';
  const fs = document.getElementById('fsFloatBtn');
  if (fs) fs.style.top = (canvas.offsetTop + 8) + 'px';
  if (!_viewInitialized && _vh() > 100) {
    if (_cameraUserSet && _cameraFitsHere()) {
      setPanY(Math.abs(zoom - 5) < 0.01 ? _defaultPanY() : _bandPanY(zoom));
    } else if (_cameraUserSet) {
      _refitKeepingAngles();
    } else {
      _applyDefaultView();
    }
    _setViewInitialized(true);
  } else if (_viewInitialized && !_cameraUserSet && _vh() > 100) {
    _applyDefaultView();
  }
  if (!paint || document.readyState !== 'complete') { draw(); return; }
  try {
    _paint();
  } catch (e) {
    draw();
  }
}

// The faces of the stage's text (the regular and the bold of its monospaced face; the rest are
// the system's own). A frame painted before they had loaded is painted again when they have.
function _stageFontsLoaded() {
  try {
    return !document.fonts || ['9px ' + _MONO, 'bold 9px ' + _MONO].every(f => document.fonts.check(f));
  } catch (e) {
    return true;
  }
}

// One frame, now.
function _paint() {
  _drawnBeforeFonts = !_stageFontsLoaded();
  ctx.save();
  try { _draw(_vw(), _vh()); } finally { ctx.restore(); }
}

// A font has loaded: a frame only if the last one lacked one of the stage's faces (the page's
// other faces, which the stage does not use, load too).
function _fontsLoaded() {
  if (_drawnBeforeFonts) draw();
}

// The size the canvas takes from its pane: the pane's width, the canvas's own height and the
// pixel ratio (at most 2).
function _canvasPaneSize() {
  const parent = canvas.parentElement;
  let w = parent ? parent.clientWidth : 0;
  if (!w) w = 300;
  let h = canvas.clientHeight;
  if (!h) h = ((parent && parent.clientHeight) || 400) - 40;
  const dpr = Math.min(window.devicePixelRatio || 1, 2);
  return { w: w, h: h, dpr: dpr, key: w + 'x' + h + '@' + dpr };
}

// Whether the pane now calls for another size than the last sizing used. A resize observer's
// first report, which only restates the size the start-up already gave the canvas, then costs
// no second sizing and paint.
export function _canvasNeedsSizing() {
  if (!canvas) return false;
  return _canvasPaneSize().key !== _sizedFor;
}

export function requestCanvasResize() {
  invalidateCanvasRect();
  if (_resizeRaf) return;
  _resizeRaf = requestAnimationFrame(function () {
    _resizeRaf = 0;
    resizeCanvas();
  });
}

// Nothing is drawn before the start has sized the canvas (_sizedFor): a frame of the unsized canvas
// would be drawn again at once, and would hold up the page's load.
export function draw() {
  try {
    if (!ctx || _rafPending || !_sizedFor) return;
    _rafPending = true;
    // The first frame waits for the load event: the page's markup and lists are on screen by then.
    _afterLoad(() => requestAnimationFrame(function () {
      _rafPending = false;
      if (!ctx) return;
      try { _paint(); } catch (e) { console.warn('draw error:', e); }
    }));
  } catch (e) { /* never throws */ }
}

function _watchDpr() {
  const r = window.devicePixelRatio || 1;
  const mq = window.matchMedia('(resolution: ' + r + 'dppx)');
  const onChange = function () {
    if (mq.matches) return;
    if (mq.removeEventListener) mq.removeEventListener('change', onChange);
    else mq.removeListener(onChange);
    requestCanvasResize();
    _watchDpr();
  };
  if (mq.addEventListener) mq.addEventListener('change', onChange);
  else mq.addListener(onChange);
}

function _showErrorToast(text) {
  try { toast('Something went wrong: ' + text, 'err', 7000); } catch (e) { /* ignore */ }
}

// The seating layer is drawn and can be picked (the toolbar's toggle).
export let showInstruments = true;

const _LAYER_ON_STYLE = 'border-color:#c8844c;color:#c8844c;background:rgba(200,132,76,0.12)';

const _LAYER_OFF_STYLE = 'border-color:var(--border);color:var(--muted);background:none';

export function toggleInstrumentLayer() {
  showInstruments = !showInstruments;
  for (const id of ['btnInstLayer', 'spToggleBtn']) {
    const b = document.getElementById(id);
    if (b) b.style.cssText = showInstruments ? _LAYER_ON_STYLE : _LAYER_OFF_STYLE;
  }
  draw();
}

// The recording angle of every stereo pair and the players tinted by where they are heard (the
// toolbar's toggle, the View menu's item and Ctrl+Shift+G; the preference showRecordingAngle, kept
// by js/01-session/views.js); without it only the selected pair shows them. The mic plot prints
// the same when it is on.
export function toggleRecordingAngle() {
  setRecordingAngleShown(!showRecordingAngle);
  _syncRecordingAngleButton();
  draw();
}

// The toolbar's toggle shows the preference (at start, and after a file or link brought its own).
export function _syncRecordingAngleButton() {
  const b = document.getElementById('btnRecAngle');
  if (!b) return;
  const on = String(showRecordingAngle);
  if (b.getAttribute('aria-pressed') === on && b.style.cssText) return;
  b.style.cssText = showRecordingAngle ? _LAYER_ON_STYLE : _LAYER_OFF_STYLE;
  b.setAttribute('aria-pressed', on);
}

// What this file sets going while the page loads (called from start.js).
export function _wireView() {
  try { window.addEventListener('resize', requestCanvasResize); } catch (e) { /* no listener */ }
  try {
    if (document.fonts) {
      document.fonts.ready.then(_fontsLoaded).catch(() => {});
      document.fonts.addEventListener('loadingdone', _fontsLoaded);
    }
  } catch (e) { /* labels keep the fallback face */ }
  try { window.addEventListener('scroll', function () { invalidateCanvasRect(); }, { capture: true, passive: true }); } catch (e) { /* no listener */ }
  try { _afterLoad(_watchDpr); } catch (e) { /* no watch */ }
  try {
    window.addEventListener('error', function (ev) {
      const msg = ev && ev.message ? String(ev.message) : '';
      if (ev && _faultReported(ev.error)) return;
      if (_errorToastShown || !msg || /script error/i.test(msg)) return;
      _errorToastShown = true;
      // Promise the autosave only while it really reaches the device.
      _showErrorToast(msg.slice(0, 90) + (_autosaveWorking()
        ? ' — your data is autosaved; reload if the view misbehaves.'
        : ' — reload if the view misbehaves, but ⬇ Save your work first: it is not being autosaved.'));
    });
    window.addEventListener('unhandledrejection', function (ev) {
      if (_errorToastShown) return;
      _errorToastShown = true;
      const r = ev ? ev.reason : undefined;
      let text = '';
      if (r !== undefined && r !== null) {
        text = r && r.message ? _text(r.message) : _text(r);
      }
      if (!text) text = 'async error';
      _showErrorToast(text.slice(0, 90));
    });
  } catch (e) { /* no notices */ }
}
