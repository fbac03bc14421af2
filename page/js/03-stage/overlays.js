// Stage view: the cached canvas rectangle of the pointer handlers, the coordinate read-out and
// the add-mic hint that keeps clear of it.

import { putMarkup } from '../00-base/screen.js';
import { toDisp, useMetric } from '../00-base/units.js';
import { editingId, getStageD, getStageW } from '../01-session/state.js';
import { posFieldText, posLabelShort, syncEditPosFields } from '../02-mics/position.js';
import { micById } from '../02-mics/state.js';
import { escHtml } from '../model/text.js';
import { viewHeight, viewWidth, canvas, writeOncePerFrame } from './camera.js';
import { draggingInst, draggingMic } from './gestures.js';

let _canvasRect = null;
let _coordEl = null;

// The floating action bar's box in the canvas's own pixels (null: not shown), read again only
// after the canvas's box is dropped (a resize, a scroll, a press) or the bar changes size, so that
// a frame asks no layout of the page.
let _barBox;

export function invalidateCanvasRect() { _canvasRect = null; _barBox = undefined; }

export function getActionBarBox() {
  if (_barBox !== undefined) return _barBox;
  _barBox = null;
  const bar = document.getElementById('mobileActions');
  if (bar && canvas) {
    const br = bar.getBoundingClientRect();
    if (br.width > 0) {
      const cr = getCanvasRect();
      const sx = viewWidth() / (cr.width || 1), sy = viewHeight() / (cr.height || 1);
      _barBox = { x: (br.left - cr.left) * sx, y: (br.top - cr.top) * sy, w: br.width * sx, h: br.height * sy };
    }
  }
  return _barBox;
}

export function getCanvasRect() {
  if (_canvasRect) return _canvasRect;
  if (canvas && canvas.getBoundingClientRect) {
    const r = canvas.getBoundingClientRect();
    _canvasRect = { left: r.left, top: r.top, width: r.width, height: r.height };
    return _canvasRect;
  }
  return { left: 0, top: 0, width: 1, height: 1 };
}

export function idleCoordHTML() {
  const W = getStageW(), D = getStageD();
  if (useMetric) return 'Stage <b>' + toDisp(W).toFixed(1) + ' m × ' + toDisp(D).toFixed(1) + ' m</b>';
  return 'Stage <b>' + Math.round(W) + '′ × ' + Math.round(D) + '′</b>';
}

function _isDragging() {
  return !!(draggingMic || draggingInst);
}

// The read-out's box keeps one size whatever its text (the style sheet), so a new text lays out
// nothing beyond it; `moving`: written under a pointer's move (writeOncePerFrame).
export function setCoordDisplay(html, moving) {
  writeOncePerFrame('coordDisplay', html, _writeCoord, null, moving);
}

// The open form's X and Z following the microphone `m` under a pointer's move. The form stands
// beside the stage, apart from it: where the engine paints a picture's changes as one box (the
// desktop program's, without compositing), a picture that changes both the canvas and the form
// paints the whole panel between them too, and a drag's pictures then come at half the rate. So
// they are written in a frame of their own, one in which the pointer did not move, or, while it
// keeps moving, every _POS_FRAMES frames (about ten times a second); only when their text
// changes, from the microphone's record as it is then, and only while it is still the form's.
const _POS_FRAMES = 6;
let _posOf = null, _posMoved = false, _posWaited = 0, _posFrame = 0;

export function syncDraggedPos(m) {
  _posOf = m.id;
  _posMoved = true;
  if (!_posFrame) _posFrame = requestAnimationFrame(_posFrameEnds);
}

function _posFrameEnds() {
  _posFrame = 0;
  if (_posOf === null) return;
  if (_posMoved && ++_posWaited < _POS_FRAMES) {
    _posMoved = false;
    _posFrame = requestAnimationFrame(_posFrameEnds);
    return;
  }
  endDraggedPos();
}

// The drag's end: the form shows where the microphone was left at once.
export function endDraggedPos() {
  if (_posOf === null) return;
  const m = micById(_posOf);
  _posOf = null;
  _posMoved = false;
  _posWaited = 0;
  if (m && m.id === editingId && _shownPos() !== posFieldText(m.x) + ' ' + posFieldText(m.z)) syncEditPosFields(m);
}

function _shownPos() {
  const fx = document.getElementById('f_x'), fz = document.getElementById('f_z');
  return (fx ? fx.value : '') + ' ' + (fz ? fz.value : '');
}

function _writeCoord(html) {
  if (!_coordEl) _coordEl = document.getElementById('coordDisplay');
  if (_coordEl) putMarkup(_coordEl, html);
}

export function _avoidHintOverlap() {
  const hint = document.querySelector('.add-mic-hint');
  const ro = _coordEl || document.getElementById('coordDisplay');
  if (!hint || !ro) return;
  const overlap = function () {
    const a = hint.getBoundingClientRect(), b = ro.getBoundingClientRect();
    return a.width > 0 && b.width > 0 && a.left < b.right + 10 && b.left < a.right + 10 &&
      a.top < b.bottom + 4 && b.top < a.bottom + 4;
  };
  if (_isDragging() && (hint.classList.contains('hint-compact') || hint.classList.contains('hint-raised'))) {
    const a = hint.getBoundingClientRect(), b = ro.getBoundingClientRect();
    if (a.left < b.right + 10 && b.left < a.right + 10 && a.top < b.bottom + 4 && b.top < a.bottom + 4) {
      hint.classList.add('hint-compact', 'hint-raised');
    }
    return;
  }
  hint.classList.remove('hint-compact', 'hint-raised');
  if (getComputedStyle(hint).display === 'none' || getComputedStyle(ro).display === 'none') return;
  if (!overlap()) return;
  hint.classList.add('hint-compact');
  if (overlap()) hint.classList.add('hint-raised');
}

// Read-out of an item being moved: its name in its colour, then the short position wording.
export function _itemReadout(color, name, x, z) {
  return '<span style="color:' + color + '">' + escHtml(name) + '</span> &nbsp; <b>' + posLabelShort(x, z) + '</b>';
}

// The read-out's idle text (start-up, units switch).
export function coordIdle() { setCoordDisplay(idleCoordHTML()); }

// The idle text again where the read-out rests (empty, or the stage's own text), not over an
// item's read-out: the screen part `coordIdle`.
export function coordIdleAtRest() {
  const cd = document.getElementById('coordDisplay');
  if (cd && (!cd.textContent || cd.textContent.startsWith('Stage '))) coordIdle();
}
