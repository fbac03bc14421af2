// Placing a microphone on the stage by hand: placing mode, then a press on the stage, or a
// double-click on an empty spot of the stage; by the keyboard, on a free spot by the stage's centre.

import { commitEdit } from '../01-session/commit.js';
import { addMicEdit } from '../01-session/edits.js';
import { getStageD, mics } from '../01-session/state.js';
import { selectMic } from '../02-mics/form.js';
import { clampMicPoint, newMicId, nextColor } from '../02-mics/place.js';
import { viewHeight, viewWidth, canvas } from './camera.js';
import { showInstruments } from './layers.js';
import { hitTestInstrument, hitTestMic, stageCoordFromMouse } from './pick.js';
import { hideSelectionBar } from './select.js';
import { _layoutStagePills } from './view.js';

export let placingMode = false;         // the next press on the stage places a new microphone

// "＋ Add Mic": a press of the pointer starts placing mode, where the next press on the stage
// places the microphone; pressed by the keyboard (a click of no pointer, `detail` 0) it places one
// at once on a free spot by the stage's centre, selected, and the stage takes the focus, where the
// arrow keys move it and Enter opens it.
export function addMic(el, ev) {
  if (ev && ev.type === 'click' && ev.detail === 0) {
    placeMicFree();
    return;
  }
  _layoutStagePills();
  hideSelectionBar();
  _setPlacing(true);
}

/** A new microphone on a free spot by the stage's centre, selected, the stage focused. */
export function placeMicFree() {
  const at = _freeMicSpot(mics, getStageD());
  placeMicAt(at.x, at.z);
  if (canvas) canvas.focus();
}

// The spot nearest the stage's centre (`depth`: the stage's depth, ft) on a grid of 2 ft that
// no microphone stands within 1.5 ft of (pure).
export function _freeMicSpot(list, depth) {
  const centre = { x: 0, z: Math.round(depth / 4) * 2 };
  const free = (x, z) => !list.some(m => Math.hypot(m.x - x, m.z - z) < 1.5);
  for (let r = 0; r < 60; r++) {
    for (let i = -r; i <= r; i++) {
      for (const [dx, dz] of [[i, -r], [i, r], [-r, i], [r, i]]) {
        const x = centre.x + dx * 2, z = centre.z + dz * 2;
        if (free(x, z)) return clampMicPoint(x, z);
      }
    }
  }
  return centre;
}

export function cancelPlacing() {
  _setPlacing(false);
}

// Placing mode on or off: the indicator, the pane's mark and the canvas cursor.
function _setPlacing(on) {
  placingMode = on;
  const ind = document.getElementById('placingIndicator');
  if (ind) ind.classList.toggle('active', on);
  const pane = document.querySelector('.stage-pane');
  if (pane) pane.classList.toggle('placing', on);
  const cv = document.getElementById('stage3d');
  if (cv) cv.style.cursor = on ? 'crosshair' : 'grab';
}

export function placeMicAt(x, z) {
  const n = mics.length;
  const mic = {
    id: newMicId(''),
    ch: n + 1,
    name: 'Mic ' + (n + 1),
    model: '', preamp: '', gain: '', stand: '', notes: '',
    height: 6,
    x: x, z: z,
    color: nextColor(),
  };
  const entry = addMicEdit(mic);
  cancelPlacing();
  selectMic(mic.id);
  commitEdit(entry, { mics: true });
}

// Canvas units of a pointer event on the stage canvas.
export function _stagePointOf(ev, cv) {
  const r = cv.getBoundingClientRect();
  const vw = viewWidth();
  const vh = viewHeight();
  return {
    sx: (ev.clientX - r.left) * vw / (r.width || 1),
    sy: (ev.clientY - r.top) * vh / (r.height || 1),
  };
}

// What this file sets going while the page loads (called from start.js).
export function wirePlacing() {
  document.addEventListener('dblclick', function (ev) {
    const cv = ev.target;
    if (!cv || cv.id !== 'stage3d' || placingMode) return;
    const p = _stagePointOf(ev, cv);
    if (hitTestMic(p.sx, p.sy)) return;
    if (showInstruments && hitTestInstrument(p.sx, p.sy)) return;
    const s = stageCoordFromMouse(p.sx, p.sy);
    if (!s || !Number.isFinite(s.x) || !Number.isFinite(s.z)) return;
    const c = clampMicPoint(s.x, s.z);
    placeMicAt(c.x, c.z);
  });
}
