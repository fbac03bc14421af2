// Stage view: the microphone menu of a right click (or a long press) on a microphone: edit,
// duplicate or delete it, make a stereo pair of it and the other selected microphone, or split
// the pair it is in.

import { makeStereoPair, pairOf, splitStereoPair } from '../01-session/pairs.js';
import { selectMic } from '../02-mics/form.js';
import { duplicateMic } from '../02-mics/place.js';
import { deleteSelected } from './delete.js';
import { hitTestMic } from './pick.js';
import { _stagePointOf } from './placing.js';
import { pairToMake, _tellPairEdit } from './select.js';

export let _ctxMicId = null;            // microphone the open context menu acts on
export let _lpTimer = null;
export function _setLpTimer(v) { _lpTimer = v; return v; }             // pending long-press timer (set by the touch handlers)
export let _lpPoint = null;
export function _setLpPoint(v) { _lpPoint = v; return v; }             // client point where that touch began

export function showMicCtxMenu(id, x, y) {
  const menu = document.getElementById('micCtxMenu');
  if (!menu) return;
  _ctxMicId = id;
  const make = menu.querySelector('[data-arg="pair"]'), split = menu.querySelector('[data-arg="split"]');
  if (make) make.disabled = !_ctxPairToMake(id);
  if (split) split.disabled = !pairOf(id);
  menu.style.display = 'block';
  const w = menu.offsetWidth || 170;
  const h = menu.offsetHeight || 120;
  menu.style.left = Math.round(Math.max(8, Math.min(x, window.innerWidth - w - 8))) + 'px';
  menu.style.top = Math.round(Math.max(8, Math.min(y, window.innerHeight - h - 8))) + 'px';
}

export function hideMicCtxMenu() {
  const menu = document.getElementById('micCtxMenu');
  if (menu) menu.style.display = 'none';
  _ctxMicId = null;
}

// The two microphones the menu's "Make stereo pair" pairs: the two selected, the one under the
// menu among them; else null.
function _ctxPairToMake(id) {
  const ids = pairToMake();
  return ids && ids.indexOf(id) >= 0 ? ids : null;
}

export function ctxMenuAct(action) {
  const id = _ctxMicId;
  hideMicCtxMenu();
  if (id == null) return;
  if (action === 'edit') selectMic(id);
  else if (action === 'dup') duplicateMic(id);
  else if (action === 'pair') {
    const ids = _ctxPairToMake(id);
    if (ids) _tellPairEdit(() => makeStereoPair(ids[0], ids[1]));
  } else if (action === 'split') {
    if (pairOf(id)) _tellPairEdit(() => splitStereoPair(id));
  } else if (action === 'delete') {
    selectMic(id);
    deleteSelected();
  }
}

// A long press that moves more than 8 px, or ends, opens no menu.
function _cancelLongPress() {
  if (_lpTimer) clearTimeout(_lpTimer);
  _lpTimer = null;
}

// What this file sets going while the page loads (called from start.js).
export function wireContextMenu() {
  document.addEventListener('contextmenu', function (ev) {
    const cv = ev.target;
    if (!cv || cv.id !== 'stage3d') return;
    const p = _stagePointOf(ev, cv);
    const m = hitTestMic(p.sx, p.sy);
    if (!m) return;
    ev.preventDefault();
    showMicCtxMenu(m.id, ev.clientX, ev.clientY);
  });
  document.addEventListener('touchmove', function (ev) {
    if (!_lpTimer || !_lpPoint || !ev.touches || !ev.touches.length) return;
    const t = ev.touches[0];
    if (Math.hypot(t.clientX - _lpPoint.x, t.clientY - _lpPoint.y) > 8) _cancelLongPress();
  }, { passive: true });
  document.addEventListener('touchend', _cancelLongPress, { passive: true });
}
