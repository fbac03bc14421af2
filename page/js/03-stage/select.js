// Stage view: picking and selection. The floor point under a pointer, the microphone, chair and
// gobo hit tests, the group selection with its marquee, the floating selection bar, turning a
// chair or gobo by 15°, making and splitting a stereo pair of the selection, and deleting the
// selection.
//
// `selectedId`, `selectedInstId`, `selectedPanel`, `multiMicIds` and `multiInstIds` are declared
// with the session state. `selectedPanel` holds the selected record of `PANELS` itself.

import { toScreen } from '../00-base/screen.js';
import { toast } from '../00-base/toasts.js';
import { _commitEdit, clearSelection, setSelection } from '../01-session/commit.js';
import { changeChair, changeLayout, deleteEdit } from '../01-session/edits.js';
import { makeStereoPair, pairOf, splitStereoPair, swapStereoPair } from '../01-session/pairs.js';
import { INSTRUMENTS, _chairFacing, _section } from '../01-session/sections.js';
import { PANELS, mics, multiInstIds, multiMicIds, selectedId, selectedInstId, selectedPanel, setMultiSelection } from '../01-session/state.js';
import { _undoAction, undoStack } from '../01-session/undo.js';
import { selectedMicIds } from '../02-mics/aim.js';
import { _hideEditForm } from '../02-mics/form.js';
import { _micById } from '../02-mics/state.js';
import { _panelCorners } from '../model/gobos.js';
import { _plural, num } from '../model/values.js';
import { azimuth, elevation, panX, panY, project, toRad, zoom } from './camera.js';
import { removePanel } from './gobos.js';
import { getCanvasRect } from './overlays.js';
import { _micHeight } from './render.js';
import { _vh, _vw, draw, showInstruments } from './view.js';

export let marqueeActive = false;
export function setMarqueeActive(v) { marqueeActive = v; return v; }
export let marqueeStartSX = 0, marqueeStartSY = 0, marqueeEndSX = 0, marqueeEndSY = 0;
export function setMarqueeEndSY(v) { marqueeEndSY = v; return v; }
export function setMarqueeStartSY(v) { marqueeStartSY = v; return v; }
export function setMarqueeEndSX(v) { marqueeEndSX = v; return v; }
export function setMarqueeStartSX(v) { marqueeStartSX = v; return v; }
export let multiDragActive = false;
export function setMultiDragActive(v) { multiDragActive = v; return v; }
export let multiDragLastPos = null;
export function setMultiDragLastPos(v) { multiDragLastPos = v; return v; }
export const multiDragStartPositions = new Map();

// Single drags (mouse) of a microphone, a chair or a gobo.
export let draggingMic = null, dragStartPos = null;
export function setDragStartPos(v) { dragStartPos = v; return v; }
export function setDraggingMic(v) { draggingMic = v; return v; }
export let draggingInst = null, instDragStart = null;
export function setInstDragStart(v) { instDragStart = v; return v; }
export function setDraggingInst(v) { draggingInst = v; return v; }
export let draggingPanel = null, panelDragStart = null, _panelsBeforeDrag = null;
export function _setPanelsBeforeDrag(v) { _panelsBeforeDrag = v; return v; }
export function setPanelDragStart(v) { panelDragStart = v; return v; }
export function setDraggingPanel(v) { draggingPanel = v; return v; }

// The selected gobo record, or null (an index or any other leftover value reads as none).
export function _selPanel() {
  return selectedPanel && typeof selectedPanel === 'object' ? selectedPanel : null;
}

// Client position of a pointer → view coordinates (canvas CSS pixels).
export function _viewPoint(clientX, clientY) {
  const r = getCanvasRect();
  return {
    sx: (clientX - r.left) * _vw() / (r.width || 1),
    sy: (clientY - r.top) * _vh() / (r.height || 1)
  };
}

export function stageCoordFromMouse(sx, sy) {
  const t = toRad(azimuth), f = toRad(elevation), k = 2 * zoom;
  const a = (sx - (_vw() / 2 + panX)) / k;
  const s = (0.42 * _vh() + panY - sy) / (k * Math.sin(f));
  return { x: a * Math.cos(t) + s * Math.sin(t), z: -a * Math.sin(t) + s * Math.cos(t) };
}

function _dist(p, sx, sy) { return Math.hypot(p.sx - sx, p.sy - sy); }

export function hitTestMic(sx, sy, r) {
  if (r === undefined) r = 14;
  let best = null, bestD = r;
  for (const m of mics) {
    const d = Math.min(_dist(project(m.x, _micHeight(m), m.z), sx, sy), _dist(project(m.x, 0, m.z), sx, sy));
    if (d < bestD || (best && d === bestD && m.z < best.z)) { best = m; bestD = d; }
  }
  return best;
}

export function hitTestInstrument(sx, sy, r) {
  if (r === undefined) r = 16;
  let best = null, bestD = r;
  for (const c of INSTRUMENTS) {
    let d = _dist(project(c.x, 0, c.z), sx, sy);
    if (c.riser && c.riser.h > 0) d = Math.min(d, _dist(project(c.x, c.riser.h, c.z), sx, sy));
    if (d < bestD || (best && d === bestD && c.z < best.z)) { best = c; bestD = d; }
  }
  return best;
}

function _pointInPoly(x, y, poly) {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const a = poly[i], b = poly[j];
    if ((a.sy > y) !== (b.sy > y)) {
      const den = (b.sy - a.sy) || 1e-9;
      if (x < (b.sx - a.sx) * (y - a.sy) / den + a.sx) inside = !inside;
    }
  }
  return inside;
}

export function hitTestPanel(sx, sy) {
  for (let i = PANELS.length - 1; i >= 0; i--) {
    const p = PANELS[i];
    const cs = _panelCorners(p);
    const bot = cs.map(function (c) { return project(c[0], 0, c[1]); });
    if (_pointInPoly(sx, sy, bot)) return p;
    if (p.h > 0) {
      const top = cs.map(function (c) { return project(c[0], p.h, c[1]); });
      for (let n = 0; n < 4; n++) {
        const n1 = (n + 1) % 4;
        if (_pointInPoly(sx, sy, [bot[n], bot[n1], top[n1], top[n]])) return p;
      }
    }
  }
  return null;
}

export function multiCount() { return multiMicIds.size + multiInstIds.size; }

export function clearMultiSelect() {
  setMultiSelection({ mics: [], chairs: [] });
}

export function addToMultiSelect(item, kind) {
  const key = kind === 'mic' ? 'mics' : 'chairs';
  const ids = new Set(kind === 'mic' ? multiMicIds : multiInstIds);
  if (ids.has(item.id)) ids.delete(item.id); else ids.add(item.id);
  setMultiSelection({ [key]: ids });
}

export function _instById(id) {
  if (id == null) return null;
  for (const c of INSTRUMENTS) if (c.id === id) return c;
  return null;
}

export function snapshotGroupDragStart() {
  multiDragStartPositions.clear();
  for (const id of multiMicIds) {
    const m = _micById(id);
    if (m) multiDragStartPositions.set(id, { x: m.x, z: m.z });
  }
  for (const id of multiInstIds) {
    const c = _instById(id);
    if (c) multiDragStartPositions.set('inst_' + id, { x: c.x, z: c.z });
  }
}

export function _instBarName(c) {
  return c.label + ' — ' + _section(c.section).label;
}

function _micBarName(m) {
  return 'CH' + (m.ch === '' || m.ch == null ? '?' : m.ch) + ' — ' + (m.name || 'Mic');
}

export function finishMarquee() {
  marqueeActive = false;
  const x0 = Math.min(marqueeStartSX, marqueeEndSX), x1 = Math.max(marqueeStartSX, marqueeEndSX);
  const y0 = Math.min(marqueeStartSY, marqueeEndSY), y1 = Math.max(marqueeStartSY, marqueeEndSY);
  if (x1 - x0 < 4 && y1 - y0 < 4) { draw(); return; }
  function inside(p) { return Number.isFinite(p.sx) && Number.isFinite(p.sy) && p.sx >= x0 && p.sx <= x1 && p.sy >= y0 && p.sy <= y1; }
  const inMics = mics.filter(m => inside(project(m.x, 0, m.z))).map(m => m.id);
  const inChairs = showInstruments ? INSTRUMENTS.filter(c => inside(project(c.x, 0, c.z))).map(c => c.id) : [];
  const i = inMics.length + inChairs.length;
  if (i > 0) {
    // The items framed join the group, and so does the single selection.
    const micIds = [...multiMicIds, ...inMics], chairIds = [...multiInstIds, ...inChairs];
    if (selectedId != null) micIds.push(selectedId);
    if (selectedInstId != null) chairIds.push(selectedInstId);
    setMultiSelection({ mics: micIds, chairs: chairIds });
    setSelection({ mic: null, chair: null });
    _hideEditForm();
    snapshotGroupDragStart();
    updateMultiSelectionBar();
    toScreen('stagePlotRows');
    toast(i + ' item' + (i > 1 ? 's' : '') + ' selected', 'info', 1500);
  }
  draw();
}

export function updateMultiSelectionBar() {
  const n = multiCount();
  if (n === 0) { hideSelectionBar(); return; }
  if (n === 1) {
    if (multiMicIds.size) {
      const m = _micById(multiMicIds.values().next().value);
      if (m) showSelectionBar('Microphone', _micBarName(m));
    } else {
      const c = _instById(multiInstIds.values().next().value);
      if (c) showSelectionBar('Instrument', _instBarName(c));
    }
    return;
  }
  const k = multiMicIds.size, j = multiInstIds.size, parts = [];
  if (k) parts.push(k + ' mic' + (k > 1 ? 's' : ''));
  if (j) parts.push(j + ' instrument' + (j > 1 ? 's' : ''));
  showSelectionBar('Group selection', parts.join(' + ') + ' — drag any to move all');
}

export function showSelectionBar(label, name) {
  const bar = document.getElementById('selectionBar');
  if (!bar) return;
  try {
    const pane = document.querySelector('.stage-pane');
    const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    if (!coarse && !(pane && pane.classList.contains('fake-fullscreen'))) {
      const tb = document.getElementById('toolbarWrap') || document.getElementById('stageToolbar');
      bar.style.top = ((tb ? tb.offsetHeight : 0) + 10) + 'px';
      bar.style.bottom = 'auto';
    }
  } catch (e) { /* the style sheet places it */ }
  if (label !== 'Gobo / diffuser') setSelection({ panel: null });
  const l = document.getElementById('selBarLabel'), nm = document.getElementById('selBarName');
  if (l) l.textContent = label;
  if (nm) nm.textContent = name;
  _syncSelRot();
  _syncSelPair();
  bar.classList.add('visible');
}

export function hideSelectionBar() {
  setSelection({ panel: null });
  const bar = document.getElementById('selectionBar');
  if (bar) bar.classList.remove('visible');
}

export function _instFacingDeg(c) { return Math.round(_chairFacing(c) * 180 / Math.PI); }

function _syncSelRot() {
  const rot = document.getElementById('selBarRot');
  if (!rot) return;
  const gob = _selPanel();
  const c = _instById(selectedInstId);
  const show = (c && multiCount() === 0) || !!gob;
  rot.hidden = !show;
  const val = document.getElementById('selBarRotVal');
  if (!val || !show) return;
  val.textContent = (c && multiCount() === 0 ? _instFacingDeg(c) : Math.round(gob.a || 0)) + '°';
}

// ---- Stereo pairs of the selection ----
// The two microphones to pair, the left one first: the selection holds exactly two; else null.
export function _pairToMake() {
  const ids = selectedMicIds();
  if (ids.length !== 2) return null;
  return num(_micById(ids[0]).x, 0) <= num(_micById(ids[1]).x, 0) ? ids : [ids[1], ids[0]];
}

// The one pair the selected microphones belong to; null when they are in none, or in several.
export function _pairToSplit() {
  const pairs = new Set(selectedMicIds().map(pairOf).filter(Boolean));
  return pairs.size === 1 ? pairs.values().next().value : null;
}

// The selection bar's pair buttons: shown while the selection holds microphones, each enabled
// while it can act.
export function _syncSelPair() {
  const box = document.getElementById('selBarPair');
  if (!box) return;
  box.hidden = selectedMicIds().length === 0;
  const make = document.getElementById('selBarMakePair'), split = document.getElementById('selBarSplitPair');
  const swap = document.getElementById('selBarSwapPair');
  if (make) make.disabled = !_pairToMake();
  if (split) split.disabled = !_pairToSplit();
  if (swap) swap.disabled = !_pairToSplit();
}

// Tells what a pair edit said: a notice of its sentence, "ok" when it recorded an edit (the
// edit's re-render brings the pair buttons up to date).
export function _tellPairEdit(edit) {
  const top = undoStack[undoStack.length - 1];
  const sentence = edit();
  toast(sentence, undoStack[undoStack.length - 1] !== top ? 'ok' : 'info', 3000);
}

export function makeSelectedPair() {
  const ids = _pairToMake();
  if (ids) _tellPairEdit(() => makeStereoPair(ids[0], ids[1]));
}

export function splitSelectedPair() {
  const p = _pairToSplit();
  if (p) _tellPairEdit(() => splitStereoPair(p[0]));
}

// The pair of the selection with its left and right exchanged.
export function swapSelectedPair() {
  const p = _pairToSplit();
  if (p) _tellPairEdit(() => swapStereoPair(p[0]));
}

// Brings v into −180 … 180 and rounds it to 0.1.
export function _normDeg(v) {
  let w = (v + 180) % 360;
  if (w < 0) w += 360;
  return Math.round((w - 180) * 10) / 10;
}

export function rotateSelectedInst(deg) {
  const gob = _selPanel();
  if (gob) {
    const i = PANELS.indexOf(gob);
    if (i < 0) return;
    const turned = Object.assign({}, gob, { a: _normDeg((gob.a || 0) + deg) });
    const entry = changeLayout('turn gobo', { panels: PANELS.map(p => (p === gob ? turned : p)) });
    setSelection({ panel: turned });
    _commitEdit(entry, { seating: true });
    _syncSelRot();
    return;
  }
  const c = _instById(selectedInstId);
  if (!c) return;
  const turned = Object.assign({}, c, { facing: _normDeg(_instFacingDeg(c) + deg) });
  if (c.riser) turned.riser = Object.assign({}, c.riser, { a: _normDeg((c.riser.a || 0) + deg) });
  const entry = changeChair('turn ' + (c.label || 'player'), turned);
  setSelection({ chair: turned.id });
  _commitEdit(entry, { seating: true });
  toScreen('stagePlotRows');
  _syncSelRot();
}

// A deletion notice whose "Undo" takes back that deletion only: once another entry has been
// recorded (or this one undone) the button does nothing.
function _undoToast(text, entry) {
  toast(text, 'info', 5000, _undoAction(entry));
}

export function deleteSelected() {
  if (multiCount() > 0) {
    const entry = deleteEdit({ mics: [...multiMicIds], chairs: [...multiInstIds], group: true });
    if (!entry) {
      // A group of items that no longer exist: nothing to delete and nothing to undo.
      clearMultiSelect();
      hideSelectionBar();
      draw();
      return;
    }
    clearMultiSelect();
    clearSelection();
    _commitEdit(entry, { mics: true, seating: true, selection: true });
    _undoToast(_plural(entry.mics.length + entry.insts.length, 'item') + ' deleted', entry);
    return;
  }
  const gob = _selPanel();
  if (gob) { removePanel(gob); return; }
  if (selectedInstId != null) {
    removeInstrumentFromPlot(selectedInstId);
    setSelection({ chair: null });
    hideSelectionBar();
    return;
  }
  if (selectedId != null) {
    const entry = deleteEdit({ mics: [selectedId] });
    setSelection({ mic: null, editing: null });
    _commitEdit(entry, { mics: true, selection: true });
    if (entry) _undoToast((entry.mic.name || 'Mic') + ' deleted', entry);
  }
}

export function removeInstrumentFromPlot(id) {
  const entry = deleteEdit({ chairs: [id] });
  if (!entry) return;
  if (selectedInstId === id) {
    setSelection({ chair: null });
    hideSelectionBar();
  }
  setMultiSelection({ chairs: [...multiInstIds].filter(x => x !== id) });
  _commitEdit(entry, { seating: true });
  // The toast's Undo brings back this chair only: after a later edit it does nothing rather
  // than revert that edit.
  toast('Instrument removed', 'info', 5000, _undoAction(entry));
}
