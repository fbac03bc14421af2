// Stage view: fingers on the canvas (tap to select, drag a microphone, orbit or pan with one
// finger, pinch to zoom and pan, double tap to place, long press for the microphone menu), the
// in-page fullscreen of the stage pane, and the drag handle of the side panel.

import { toScreen } from '../00-base/screen.js';
import { deviceStore } from '../00-base/store.js';
import { placeItems, endMoveGesture } from '../01-session/edits.js';
import { editingId, PANELS, setSelection } from '../01-session/state.js';
import { selectMic } from '../02-mics/form.js';
import { pickingFor, togglePickedPlayer } from '../02-mics/players.js';
import { micById } from '../02-mics/state.js';
import { clampTo } from '../model/values.js';
import { _setCameraUserSet, _setSlider, activeTool, azimuth, canvas, elevation, panX, panY, setAzimuth, setElevation, setPanX, setPanY, setZoom, zoom } from './camera.js';
import { _lpPoint, _lpTimer, _setLpPoint, _setLpTimer, showMicCtxMenu } from './context-menu.js';
import { selectPanel } from './gobos.js';
import { showInstruments } from './layers.js';
import { _STAND_BOUNDS, _dragTo, _micReadout, _placeAtFloor } from './mouse.js';
import { endDraggedPos, invalidateCanvasRect, setCoordDisplay, syncDraggedPos } from './overlays.js';
import { _viewPoint, hitTestInstrument, hitTestMic, hitTestPanel, stageCoordFromMouse } from './pick.js';
import { placingMode } from './placing.js';
import { _instBarName, clearMultiSelect, showSelectionBar } from './select.js';
import { draw, resizeCanvas } from './view.js';

let _tPinchDist = null;   // distance of the first two touches at the last pinch step
let _tPinchMid = null;    // their midpoint then
let _tStart = null;       // one-finger start: {x, y, az, el, px, py}
let _tMic = null;         // touched microphone: {mic, start {x, z}, grab {x, z}, started}
let _tTapCand = null;     // {t, x, y} of a touch that began on empty floor and stayed put
let _tLastTap = null;

function _touchPoint(t) { return _viewPoint(t.clientX, t.clientY); }

// A finger's drag of a microphone ends as one edit, which shows what follows from the move.
function _finishTouchDrag() {
  const tm = _tMic;
  _tMic = null;
  if (tm && tm.started) endMoveGesture({ kind: 'mic', id: tm.mic.id, x: tm.start.x, z: tm.start.z });
  endDraggedPos();
}

function _cancelLp() {
  if (_lpTimer) { clearTimeout(_lpTimer); _setLpTimer(null); }
}

function _touchStart(e) {
  e.preventDefault();
  invalidateCanvasRect();
  const ts = e.touches;
  if (ts.length >= 2) {
    _tStart = null; _tTapCand = null; _tLastTap = null;
    _finishTouchDrag();
    _tPinchDist = Math.hypot(ts[0].clientX - ts[1].clientX, ts[0].clientY - ts[1].clientY);
    _tPinchMid = { x: (ts[0].clientX + ts[1].clientX) / 2, y: (ts[0].clientY + ts[1].clientY) / 2 };
    return;
  }
  const t = ts[0];
  const p = _touchPoint(t);
  const floor = stageCoordFromMouse(p.sx, p.sy);
  if (placingMode) {
    _placeAtFloor(floor);
    _tStart = null; _tPinchDist = null; _tPinchMid = null;
    return;
  }
  // Picking a spot's players: a tap on a chair takes it in or out; a drag still turns the view.
  if (pickingFor) {
    const chair = hitTestInstrument(p.sx, p.sy);
    if (chair) { togglePickedPlayer(chair.id); _tStart = null; return; }
  }
  const m = hitTestMic(p.sx, p.sy);
  if (m) {
    _cancelLp();
    _setLpPoint({ x: t.clientX, y: t.clientY });
    _setLpTimer(setTimeout(function () {
      _setLpTimer(null);
      _tStart = null; _tPinchDist = null; _tPinchMid = null; _tMic = null;
      showMicCtxMenu(m.id, _lpPoint.x, _lpPoint.y);
    }, 550));
  }
  let c = null, g = null;
  if (!m && showInstruments) {
    c = hitTestInstrument(p.sx, p.sy);
    if (!c && PANELS.length) g = hitTestPanel(p.sx, p.sy);
  }
  const now = Date.now();
  if (m || c || g) {
    _tTapCand = null;
  } else {
    const last = _tLastTap;
    if (last && now - last.t < 350 && Math.hypot(t.clientX - last.x, t.clientY - last.y) < 24) {
      _tLastTap = null;
      _placeAtFloor(floor);
      _tStart = null; _tPinchDist = null; _tPinchMid = null;
      return;
    }
    _tTapCand = { t: now, x: t.clientX, y: t.clientY };
  }
  if (m) {
    clearMultiSelect();
    selectMic(m.id);
    draw();
    _tMic = { mic: m, start: { x: m.x, z: m.z }, grab: floor, started: false };
  } else if (g) {
    selectPanel(g);
  } else if (c) {
    clearMultiSelect();
    setSelection({ chair: c.id, mic: null });
    showSelectionBar('Instrument', _instBarName(c));
    toScreen('stagePlotRows');
    draw();
  }
  _tStart = { x: t.clientX, y: t.clientY, az: azimuth, el: elevation, px: panX, py: panY };
  _tPinchDist = null; _tPinchMid = null;
}

function _touchMove(e) {
  e.preventDefault();
  const ts = e.touches;
  if (ts.length >= 2 && _tPinchDist) {
    const d = Math.hypot(ts[0].clientX - ts[1].clientX, ts[0].clientY - ts[1].clientY);
    _setCameraUserSet(true);
    setZoom(clampTo(zoom * d / _tPinchDist, 2, 30));
    _tPinchDist = d;
    _setSlider('zoomSlider', zoom, true);
    const mid = { x: (ts[0].clientX + ts[1].clientX) / 2, y: (ts[0].clientY + ts[1].clientY) / 2 };
    if (_tPinchMid) { setPanX(panX + (mid.x - _tPinchMid.x)); setPanY(panY + (mid.y - _tPinchMid.y)); }
    _tPinchMid = mid;
    draw();
    return;
  }
  if (ts.length !== 1 || !_tStart) return;
  const t = ts[0];
  const dx = t.clientX - _tStart.x, dy = t.clientY - _tStart.y;
  if (_tMic) {
    if (!_tMic.started) {
      if (Math.hypot(dx, dy) <= 6) return;
      _tMic.started = true;
      _cancelLp();
    }
    const p = _touchPoint(t);
    const floor = stageCoordFromMouse(p.sx, p.sy);
    placeItems([Object.assign({ kind: 'mic', id: _tMic.mic.id }, _dragTo(_tMic.start, _tMic.grab, floor, _STAND_BOUNDS, 0.1))]);
    const m = micById(_tMic.mic.id) || _tMic.mic;
    _tMic.mic = m;
    draw();
    setCoordDisplay(_micReadout(m), true);
    if (m.id === editingId) syncDraggedPos(m);
    return;
  }
  if (Math.abs(dx) > 4 || Math.abs(dy) > 4) { _setCameraUserSet(true); _tTapCand = null; }
  if (activeTool === 'pan') {
    setPanX(_tStart.px + dx); setPanY(_tStart.py + dy);
  } else {
    setAzimuth(((_tStart.az - 0.4 * dx) % 360 + 360) % 360);
    setElevation(clampTo(_tStart.el + 0.3 * dy, 10, 85));
    _setSlider('azimuth', azimuth, true);
    _setSlider('elevation', elevation, true);
  }
  draw();
}

function _touchEnd(e) {
  e.preventDefault();
  const n = e.touches.length;
  if (n < 2) { _tPinchDist = null; _tPinchMid = null; }
  if (n === 0) {
    _tStart = null;
    _finishTouchDrag();
    _tLastTap = _tTapCand;
    _tTapCand = null;
  }
}

function _touchCancel() {
  _tStart = null; _tPinchDist = null; _tPinchMid = null;
  _finishTouchDrag();
}

// ---- In-page fullscreen -------------------------------------------------------------------

// Whether the stage pane fills the window (the in-page fullscreen).
export function inPageFullscreen() {
  const pane = document.querySelector('.stage-pane');
  return !!pane && pane.classList.contains('fake-fullscreen');
}

export function toggleFullscreen() {
  const pane = document.querySelector('.stage-pane');
  if (!pane) return;
  const on = pane.classList.toggle('fake-fullscreen');
  const bar = document.getElementById('selectionBar');
  if (bar) { bar.style.top = ''; bar.style.bottom = ''; }
  document.body.classList.toggle('has-fullscreen', on);
  let ex = document.getElementById('_fsExitBtn');
  if (on) {
    if (!ex) {
      const tb = document.querySelector('.stage-toolbar') || document.body;
      tb.insertAdjacentHTML('afterbegin', '<button id="_fsExitBtn" type="button" data-command="toggleFullscreen">Exit Fullscreen</button>');
      ex = tb.firstElementChild;
      ex.style.cssText = 'order:-1;padding:6px 14px;background:rgba(10,12,16,0.92);color:#c8a96e;' +
        'border:1px solid #c8a96e88;border-radius:5px;cursor:pointer;font:inherit;font-size:12px;' +
        'letter-spacing:0.04em;flex-shrink:0;min-height:36px';
    }
    ex.style.display = 'block';
  } else if (ex) {
    ex.style.display = 'none';
  }
  const bf = document.getElementById('btnFullscreen');
  if (bf) {
    bf.title = on ? 'Exit expanded view' : 'Expand stage view';
    bf.classList.toggle('fs-active', on);
  }
  const ff = document.getElementById('fsFloatBtn');
  if (ff) {
    ff.textContent = on ? '✕' : '⛶';
    ff.title = on ? 'Exit fullscreen' : 'Fullscreen stage';
    ff.setAttribute('aria-label', ff.title);
  }
  setTimeout(resizeCanvas, 80);
}

// ---- Side-panel handle --------------------------------------------------------------------

// The heights the panel may take while its handle is dragged (and when a stored one comes back).
export function panelDragHeight(h) { return clampTo(h, 26, window.innerHeight * 0.8); }

// The side panel's last undocked height, once it has had one.
let _panelUndockedH = null;

function _setPanelHeight(panel, h) {
  panel.style.height = h + 'px';
  panel.style.maxHeight = h + 'px';
}

function _storePanelLayout(key, value) {
  try {
    deviceStore.set(key, value);
  } catch (e) {
    // storage full or refused (a DOMException): the panel keeps its place until the page closes
    if (!(e instanceof DOMException)) throw e;
  }
}

/** Whether the side panel is docked: folded down to its handle. */
function _panelIsDocked() {
  const panel = document.getElementById('sidePanel');
  return !!panel && panel.classList.contains('docked');
}

/** Docks the side panel (true), or brings it back up to its last undocked height (false). */
export function panelDock(dock) {
  const panel = document.getElementById('sidePanel');
  if (!panel || (!dock && !panel.classList.contains('docked'))) return;
  const h = dock ? 26 : (_panelUndockedH || Math.round(window.innerHeight * 0.42));
  if (dock && panel.offsetHeight > 90) _panelUndockedH = panel.offsetHeight;
  _setPanelHeight(panel, h);
  panel.classList.toggle('docked', !!dock);
  _storePanelLayout('quorvel_panel_dock', dock ? '1' : '0');
  resizeCanvas();
}

// What this file sets going while the page loads (called from start.js).
export function wireTouch() {
  if (canvas) {
    canvas.addEventListener('touchstart', _touchStart, { passive: false });
    canvas.addEventListener('touchmove', _touchMove, { passive: false });
    canvas.addEventListener('touchend', _touchEnd, { passive: false });
    canvas.addEventListener('touchcancel', _touchCancel, { passive: true });
  }
  (function () {
    const panel = document.getElementById('sidePanel');
    const handle = document.getElementById('panelHandle');
    if (!panel || !handle) return;
    let dragging = false, startY = 0, startH = 0, travelled = 0, mouseDrag = false;

    function dragTo(y, toggleDocked) {
      const d = startY - y;
      travelled = Math.max(travelled, Math.abs(d));
      const h = panelDragHeight(startH + d);
      _setPanelHeight(panel, h);
      if (toggleDocked) panel.classList.toggle('docked', h <= 90);
      resizeCanvas();
    }

    handle.addEventListener('touchstart', function (e) {
      e.preventDefault();
      dragging = true; mouseDrag = false; travelled = 0;
      startY = e.touches[0].clientY;
      startH = panel.getBoundingClientRect().height;
    }, { passive: false });
    document.addEventListener('touchmove', function (e) {
      if (!dragging || mouseDrag) return;
      dragTo(e.touches[0].clientY, true);
      e.preventDefault();
    }, { passive: false });
    document.addEventListener('touchend', function () {
      _cancelLp();
      if (!dragging || mouseDrag) return;
      dragging = false;
      const h = panel.getBoundingClientRect().height;
      if (travelled < 6) panelDock(!_panelIsDocked());
      else if (h <= 90) panelDock(true);
      else {
        _panelUndockedH = h;
        panel.classList.remove('docked');
        _storePanelLayout('quorvel_panel_dock', '0');
        _storePanelLayout('quorvel_panel_h', String(Math.round(h)));
      }
    });
    handle.addEventListener('mousedown', function (e) {
      dragging = true; mouseDrag = true; travelled = 0;
      startY = e.clientY;
      startH = panel.getBoundingClientRect().height;
      e.preventDefault();
    });
    document.addEventListener('mousemove', function (e) {
      if (dragging && mouseDrag) dragTo(e.clientY, false);
    });
    document.addEventListener('mouseup', function () {
      if (!(dragging && mouseDrag)) return;
      dragging = false; mouseDrag = false;
      setTimeout(resizeCanvas, 50);
    });
  })();
}
