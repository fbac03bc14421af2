// Stage view: the toolbar's camera tools: the pointer tool (orbit, pan or group selection), the
// auto-orbit, and the view reset.

import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { replaceMicsAndSeating } from '../01-session/edits.js';
import { instrumentsOriginal } from '../01-session/sections.js';
import { clearSelection, instrumentsSnapshot, micsLoadedSnapshot, VENUE } from '../01-session/state.js';
import { copies } from '../model/records.js';
import { _setActiveTool, _setCameraUserSet, _setSlider, _toolCursor, activeTool, azimuth, canvas, setAzimuth } from './camera.js';
import { applyDefaultView } from './framing.js';
import { clearMultiSelect, hideSelectionBar } from './select.js';
import { draw } from './view.js';

export let autoRotate = false;          // stage auto-orbit

let rotateInterval = null;

export function setTool(tool) {
  const prev = activeTool;
  _setActiveTool(tool);
  const btns = { orbit: 'btnToolOrbit', pan: 'btnToolPan', multi: 'btnToolMulti' };
  for (const t in btns) {
    const b = document.getElementById(btns[t]);
    if (b) b.classList.toggle('tool-active', t === tool);
  }
  if (prev === 'multi' && tool !== 'multi') {
    clearMultiSelect();
    hideSelectionBar();
  }
  if (canvas) canvas.style.cursor = _toolCursor();
}

export function _stopAutoRotate() {
  if (!autoRotate) return;
  autoRotate = false;
  clearInterval(rotateInterval);
  rotateInterval = null;
  const b = document.getElementById('btnRotate');
  if (b) { b.style.borderColor = ''; b.style.color = ''; }
}

export function toggleRotate() {
  if (autoRotate) { _stopAutoRotate(); return; }
  autoRotate = true;
  const b = document.getElementById('btnRotate');
  if (b) { b.style.borderColor = 'var(--accent)'; b.style.color = 'var(--accent)'; }
  clearInterval(rotateInterval);
  rotateInterval = setInterval(function () {
    setAzimuth((azimuth + 0.4) % 360);
    _setSlider('azimuth', azimuth);
    draw();
  }, 30);
}

// The toolbar's "⌖ Reset": the default view, the seating and the microphones as last loaded.
// The seating and microphones it replaces go into one undo entry.
export function resetCamera() {
  _setCameraUserSet(false);
  applyDefaultView();
  const snap = VENUE === 'studio' && instrumentsSnapshot.length ? instrumentsSnapshot : instrumentsOriginal;
  const entry = replaceMicsAndSeating('view-reset', 'view reset', {
    mics: micsLoadedSnapshot.length ? copies(micsLoadedSnapshot) : null, chairs: snap, onlyChanged: true,
  });
  clearSelection();
  clearMultiSelect();
  commitEdit(entry, { mics: true, seating: true, selection: true });
  toast('View, layout and mic positions reset', 'info', 2000);
}
