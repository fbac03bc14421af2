// Placing a microphone on the stage by hand: placing mode, then a press on the stage, or a
// double-click on an empty spot of the stage.

import { _commitEdit } from '../01-session/commit.js';
import { addMicEdit } from '../01-session/edits.js';
import { mics } from '../01-session/state.js';
import { selectMic } from '../02-mics/form.js';
import { _clampMicPoint, _newMicId, nextColor } from '../02-mics/place.js';
import { _vh, _vw } from './camera.js';
import { showInstruments } from './layers.js';
import { hitTestInstrument, hitTestMic, stageCoordFromMouse } from './pick.js';
import { hideSelectionBar } from './select.js';
import { _layoutStagePills } from './view.js';

export let placingMode = false;         // the next press on the stage places a new microphone

export function addMic() {
  _layoutStagePills();
  hideSelectionBar();
  _setPlacing(true);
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
    id: _newMicId(''),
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
  _commitEdit(entry, { mics: true });
}

// Canvas units of a pointer event on the stage canvas.
export function _stagePointOf(ev, cv) {
  const r = cv.getBoundingClientRect();
  const vw = _vw();
  const vh = _vh();
  return {
    sx: (ev.clientX - r.left) * vw / (r.width || 1),
    sy: (ev.clientY - r.top) * vh / (r.height || 1),
  };
}

// What this file sets going while the page loads (called from start.js).
export function _wirePlacing() {
  document.addEventListener('dblclick', function (ev) {
    const cv = ev.target;
    if (!cv || cv.id !== 'stage3d' || placingMode) return;
    const p = _stagePointOf(ev, cv);
    if (hitTestMic(p.sx, p.sy)) return;
    if (showInstruments && hitTestInstrument(p.sx, p.sy)) return;
    const s = stageCoordFromMouse(p.sx, p.sy);
    if (!s || !Number.isFinite(s.x) || !Number.isFinite(s.z)) return;
    const c = _clampMicPoint(s.x, s.z);
    placeMicAt(c.x, c.z);
  });
}
