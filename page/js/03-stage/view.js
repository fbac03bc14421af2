// Stage view: the canvas sized to its pane and its frames, asked for one at a time (draw) and
// painted by the renderer (one more when the labels moved); the read-outs placed over it, the
// toolbar's layer toggles, and the page's one notice for an uncaught error.

import { afterLoad } from '../00-base/env.js';
import { faultReported, reportFault, setKeptNote, tellUncaught } from '../00-base/faults.js';
import { autosaveWorking } from '../01-session/autosave.js';
import { setRecordingAngleShown, showRecordingAngle } from '../01-session/views.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { mics } from '../01-session/state.js';
import { textOf } from '../model/text.js';
import { cameraUserSet, canvasPixelRatio, setCanvasPixelRatio, _setViewInitialized, viewHeight, viewInitialized, viewWidth, _viewKey, canvas, ctx, setPanY, zoom } from './camera.js';
import { applyDefaultView, _bandPanY, _cameraFitsHere, _defaultPanY, _narrowWindow, _refitKeepingAngles } from './framing.js';
import { _endRelayoutFrame, _relayoutFrame } from './labels.js';
import { _setShowInstruments, showInstruments } from './layers.js';
import { _avoidHintOverlap, invalidateCanvasRect } from './overlays.js';
import { MONO_FONT } from './paint.js';
import { drawStage } from './render.js';

let _rafPending = false;
let _resizeRaf = 0;
let _sizedFor = '';
let _drawnBeforeFonts = false;

// `canvasTop`, the canvas's offset, when the caller has read it before writing anything, so that
// the page is not laid out again for it.
export function _layoutStagePills(canvasTop = null) {
  try {
    if (!canvas) return;
    const canvasAt = canvasTop === null ? (canvas.offsetTop || 0) : canvasTop;
    const top = canvasAt + 8;
    const pi = document.getElementById('placingIndicator');
    if (pi && pi.style.top !== top + 'px') pi.style.top = top + 'px';
    const cd = document.getElementById('coordDisplay');
    if (cd) {
      // A narrow window's style sheet places the read-out near the top of the pane; it keeps that
      // place unless the toolbar reaches below it (unfolded on a phone), and then sits 8 px under
      // the toolbar. Its bottom must then go, or the read-out stretches down over the canvas.
      if (cd.style.top) cd.style.removeProperty('top');
      if (cd.style.bottom) cd.style.removeProperty('bottom');
      if (_narrowWindow() && !(parseFloat(getComputedStyle(cd).top) >= canvasAt)) {
        cd.style.top = top + 'px';
        cd.style.bottom = 'auto';
      }
    }
    _avoidHintOverlap();
  } catch (e) {
    // a fault in placing them must not stop the canvas being sized
    reportFault('placing the stage\'s read-outs', e);
  }
}

// Sizes the canvas to its pane and paints at once (so that a resize never shows a stretched
// frame); `paint` false, and any sizing before the load event, leaves the painting to draw(), whose
// first frame comes right after the load event.
export function resizeCanvas(paint = true) {
  if (!canvas) return;
  invalidateCanvasRect();
  // Every size read before anything is written: one layout, where reads between writes made four.
  const size = _canvasPaneSize();
  const canvasTop = canvas.offsetTop || 0;
  _layoutStagePills(canvasTop);
  const w = size.w, h = size.h;
  setCanvasPixelRatio(size.dpr);
  _sizedFor = size.key;
  const bw = Math.floor(Math.max(w, 1) * canvasPixelRatio), bh = Math.floor(Math.max(h, 1) * canvasPixelRatio);
  canvas.width = bw;
  canvas.height = bh;
  canvas.style.width = Math.max(w, 1) + 'px';
  const fs = document.getElementById('fsFloatBtn');
  if (fs) fs.style.top = (canvasTop + 8) + 'px';
  if (!viewInitialized && viewHeight() > 100) {
    if (cameraUserSet && _cameraFitsHere()) {
      setPanY(Math.abs(zoom - 5) < 0.01 ? _defaultPanY() : _bandPanY(zoom));
    } else if (cameraUserSet) {
      _refitKeepingAngles();
    } else {
      applyDefaultView();
    }
    _setViewInitialized(true);
  } else if (viewInitialized && !cameraUserSet && viewHeight() > 100) {
    applyDefaultView();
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
// Once loaded they stay loaded until a face is added or taken away: the engine is asked again
// only then, not at every frame.
let _stageFontsIn = -1;      // the number of faces the page had when the stage's were last loaded
function _stageFontsLoaded() {
  if (!document.fonts) return true;
  if (_stageFontsIn === document.fonts.size) return true;
  try {
    const loaded = ['9px ' + MONO_FONT, 'bold 9px ' + MONO_FONT].every(f => document.fonts.check(f));
    _stageFontsIn = loaded ? document.fonts.size : -1;
    return loaded;
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // a font the engine cannot name: painted as it is
    return true;
  }
}

// While the camera moves, a frame whose whole picture did not fit in a frame the last time the
// camera moved is drawn lighter (drawStage); the whole picture follows once the camera has rested
// _REST_MS, within 100 ms of its last move. The budget is the script's half of a frame: a software
// canvas's rasterising costs about as much again.
const _FRAME_BUDGET_MS = 8;
const _REST_MS = 80;
export let lightFrames = true;
export function setLightFrames(on) { lightFrames = !!on; }
// The script time of the last whole frame drawn under a moving camera.
export let movingFrameMs = 0;
let _lastCamera = null;
let _restTimer = 0;
let _measuredMics = null, _measuredChairs = null;

function _cameraRests() {
  _restTimer = 0;
  draw();
}

// One frame, now.
// When its labels moved so far that the section labels would choose other places, one more
// frame follows, once (the labels' _relayoutFrame, asked for by this frame).
function _paint() {
  _drawnBeforeFonts = !_stageFontsLoaded();
  const asked = _relayoutFrame;
  const camera = _viewKey();
  const moved = _lastCamera !== null && camera !== _lastCamera;
  _lastCamera = camera;
  // Another plan is measured anew: its first frame under a moving camera is whole.
  if (_measuredMics !== mics || _measuredChairs !== INSTRUMENTS) {
    _measuredMics = mics; _measuredChairs = INSTRUMENTS;
    movingFrameMs = 0;
  }
  const light = lightFrames && moved && movingFrameMs > _FRAME_BUDGET_MS;
  const t0 = performance.now();
  ctx.save();
  try { drawStage(viewWidth(), viewHeight(), light); } finally { ctx.restore(); }
  if (moved && !light) movingFrameMs = performance.now() - t0;
  if (light) {
    if (_restTimer) clearTimeout(_restTimer);
    _restTimer = setTimeout(_cameraRests, _REST_MS);
  }
  if (_relayoutFrame && !asked) {
    requestAnimationFrame(function () {
      try { draw(); } finally { _endRelayoutFrame(); }
    });
  }
}

// A font has loaded: a frame only if the last one lacked one of the stage's faces (the page's
// other faces, which the stage does not use, load too).
function _fontsLoaded() {
  invalidateCanvasRect();   // the action bar's text may have changed width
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
export function canvasNeedsSizing() {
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
  if (!ctx || _rafPending || !_sizedFor) return;
  _rafPending = true;
  // The first frame waits for the load event: the page's markup and lists are on screen by then.
  afterLoad(() => requestAnimationFrame(function () {
    _rafPending = false;
    if (!ctx) return;
    try { _paint(); } catch (e) { reportFault('drawing the stage', e); }
  }));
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

const _LAYER_ON_STYLE = 'border-color:#c8844c;color:#c8844c;background:rgba(200,132,76,0.12)';
const _LAYER_OFF_STYLE = 'border-color:var(--border);color:var(--muted);background:none';

export function toggleInstrumentLayer() {
  _setShowInstruments(!showInstruments);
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
  syncRecordingAngleButton();
  draw();
}

// The toolbar's toggle shows the preference (at start, and after a file or link brought its own).
export function syncRecordingAngleButton() {
  const b = document.getElementById('btnRecAngle');
  if (!b) return;
  const on = String(showRecordingAngle);
  if (b.getAttribute('aria-pressed') === on && b.style.cssText) return;
  b.style.cssText = showRecordingAngle ? _LAYER_ON_STYLE : _LAYER_OFF_STYLE;
  b.setAttribute('aria-pressed', on);
}

// What this file sets going while the page loads (called from start.js).
export function wireView() {
  window.addEventListener('resize', requestCanvasResize);
  if (document.fonts) {
    document.fonts.ready.then(_fontsLoaded).catch(e => reportFault('drawing the stage in its fonts', e));
    document.fonts.addEventListener('loadingdone', _fontsLoaded);
  }
  window.addEventListener('scroll', function () { invalidateCanvasRect(); }, { capture: true, passive: true });
  afterLoad(_watchDpr);
  // Faults no guard caught go through the one reporter, told once until the user acts; the
  // notice says the plan reaches the device only while it does.
  setKeptNote(() => (autosaveWorking() ? '' : ' on this page, but it is not being autosaved: ⬇ Save your work'));
  window.addEventListener('error', function (ev) {
    const msg = ev && ev.message ? String(ev.message) : '';
    if (ev && faultReported(ev.error)) return;
    if (!msg || /script error/i.test(msg)) return;
    tellUncaught(ev.error instanceof Error ? ev.error.message : msg);
  });
  window.addEventListener('unhandledrejection', function (ev) {
    const r = ev ? ev.reason : undefined;
    if (faultReported(r)) return;
    tellUncaught(r === undefined || r === null ? '' : r && r.message ? textOf(r.message) : textOf(r));
  });
}
