// Stage view: the mouse. A press picks and drags microphones, chairs and gobos, Shift-presses
// build a group that drags as one, a drag on empty floor draws a rectangle, orbits or pans, and
// the wheel zooms. A dragged item follows the pointer's movement on the floor from where it was
// grabbed (it does not jump to the point under the pointer), and no drag ever moves anything
// against the pointer's direction. A drag moves its items live, drawing only the stage; its end is
// one edit (endMoveGesture), which shows everything else that follows from the move.

import { toScreen } from '../00-base/screen.js';
import { placeItems, placePanel, endMoveGesture } from '../01-session/edits.js';
import { sectionEntry } from '../01-session/sections.js';
import { editingId, getStageD, getStageW, multiInstIds, multiMicIds, PANELS, selectedId, selectedInstId, setSelection } from '../01-session/state.js';
import { hideEditForm, selectMic } from '../02-mics/form.js';
import { pickingFor, togglePickedPlayer } from '../02-mics/players.js';
import { posFigure, posLabelShort } from '../02-mics/position.js';
import { micById } from '../02-mics/state.js';
import { RECORD_RANGES, MIC_DEFAULT_COLOR, copies } from '../model/records.js';
import { clampTo, inRange } from '../model/values.js';
import { _stopAutoRotate } from './camera-tools.js';
import { _setCameraUserSet, _setSlider, snapTo, _stepToward, _toolCursor, activeTool, azimuth, canvas, elevation, panX, panY, setAzimuth, setElevation, setPanX, setPanY, setZoom, zoom } from './camera.js';
import { _setPanelsBeforeDrag, dragStartPos, draggingInst, draggingMic, draggingPanel, instDragStart, isDragging, isPanning, lastMX, lastMY, marqueeActive, multiDragActive, multiDragLastPos, multiDragStartPositions, panelDragStart, setDragStartPos, setDraggingInst, setDraggingMic, setDraggingPanel, setInstDragStart, setIsDragging, setIsPanning, setLastMX, setLastMY, setMarqueeActive, setMarqueeEndSX, setMarqueeEndSY, setMarqueeStartSX, setMarqueeStartSY, setMultiDragActive, setMultiDragLastPos, setPanelDragStart } from './gestures.js';
import { _endPanelDrag, _panelDragReadout, selectPanel } from './gobos.js';
import { showInstruments } from './layers.js';
import { _itemReadout, endDraggedPos, idleCoordHTML, invalidateCanvasRect, setCoordDisplay, syncDraggedPos } from './overlays.js';
import { hexColor6 } from './paint.js';
import { _viewPoint, hitTestInstrument, hitTestMic, hitTestPanel, stageCoordFromMouse } from './pick.js';
import { placeMicAt, placingMode } from './placing.js';
import { _instBarName, instById, selPanel, clearMultiSelect, finishMarquee, hideSelectionBar, multiCount, showSelectionBar, snapshotGroupDragStart, toggleInSelection } from './select.js';
import { draw } from './view.js';

let _dragGrab = null;   // floor point under the pointer when a single drag started

// Where a dragged, nudged or placed item may go (feet): a microphone or a player anywhere a file
// may hold it, beside, in front of or behind the stage; a gobo on the stage, or up to 40 ft in
// front of it, within the gobos' own range.
export const _STAND_BOUNDS = Object.freeze({ x: RECORD_RANGES.position, z: RECORD_RANGES.position });
function _panelBounds() {
  const half = getStageW() / 2, [lo, hi] = RECORD_RANGES.panelPosition;
  return { x: [Math.max(lo, -half), Math.min(hi, half)], z: [Math.max(lo, -40), Math.min(hi, getStageD())] };
}

export function _micReadout(m) { return _itemReadout(hexColor6(m.color || MIC_DEFAULT_COLOR), m.name || '', m.x, m.z); }
export function _instReadout(c) { return _itemReadout(hexColor6(sectionEntry(c.section).color), c.label, c.x, c.z); }

// The common step of a group, limited so that no member leaves its range and never reversed:
// a member already beyond a bound stops the group on that side instead of pulling it back.
export function _limitGroupStep(dx, dz) {
  let lowX = dx, highX = dx, lowZ = dz, highZ = dz;
  const [x0, x1] = _STAND_BOUNDS.x, [z0, z1] = _STAND_BOUNDS.z;
  function limit(x, z) {
    if (dx < 0) lowX = Math.max(lowX, Math.min(0, x0 - x));
    if (dx > 0) highX = Math.min(highX, Math.max(0, x1 - x));
    if (dz < 0) lowZ = Math.max(lowZ, Math.min(0, z0 - z));
    if (dz > 0) highZ = Math.min(highZ, Math.max(0, z1 - z));
  }
  for (const id of multiMicIds) { const m = micById(id); if (m) limit(m.x, m.z); }
  for (const id of multiInstIds) { const c = instById(id); if (c) limit(c.x, c.z); }
  return { sx: dx < 0 ? Math.max(dx, lowX) : Math.min(dx, highX), sz: dz < 0 ? Math.max(dz, lowZ) : Math.min(dz, highZ) };
}

// Where every member goes by the common step ({ kind, id, x, z } each); snapped members round on
// their own grid but never behind where they stood.
export function _groupMoves(sx, sz, snap) {
  const moves = [];
  const to = (kind, it, grid) => moves.push({
    kind, id: it.id,
    x: snap ? _stepToward(it.x, sx, -Infinity, Infinity, grid) : it.x + sx,
    z: snap ? _stepToward(it.z, sz, -Infinity, Infinity, grid) : it.z + sz,
  });
  for (const id of multiMicIds) { const m = micById(id); if (m) to('mic', m, 0.1); }
  for (const id of multiInstIds) { const c = instById(id); if (c) to('inst', c, 0.5); }
  return moves;
}

function _groupStep(p, snap) {
  const dx = p.x - multiDragLastPos.x, dz = p.z - multiDragLastPos.z;
  if (snap && !(Math.abs(dx) > 0.02 || Math.abs(dz) > 0.02)) return;
  if (snap) setMultiDragActive(true);
  const st = _limitGroupStep(dx, dz);
  placeItems(_groupMoves(st.sx, st.sz, snap));
  setMultiDragLastPos(p);
  draw();
  if (snap) {
    const n = multiCount();
    setCoordDisplay('<b>Moving ' + n + ' item' + (n > 1 ? 's' : '') + '</b> &nbsp; Δx <b>' +
      (st.sx > 0 ? '+' : st.sx < 0 ? '−' : '') + posFigure(st.sx) + '</b>', true);
  }
}

function _endGroupDrag() {
  setMultiDragActive(false);
  const from = [];
  for (const id of multiMicIds) {
    const s = multiDragStartPositions.get(id);
    if (s) from.push({ kind: 'mic', id: id, x: s.x, z: s.z });
  }
  for (const id of multiInstIds) {
    const s = multiDragStartPositions.get('inst_' + id);
    if (s) from.push({ kind: 'inst', id: id, x: s.x, z: s.z });
  }
  multiDragStartPositions.clear();
  setMultiDragLastPos(null);
  endMoveGesture(from);
  setCoordDisplay(idleCoordHTML());
  if (canvas) canvas.style.cursor = 'grab';
}

function _armGroupDrag(floor) {
  setMultiDragLastPos(floor);
  snapshotGroupDragStart();
}

function _setCursor(c) { if (canvas) canvas.style.cursor = c; }

function _anythingSelected() {
  return multiCount() > 0 || selectedInstId != null || selectedId != null || !!selPanel();
}

function _deselectAll() {
  setSelection({ chair: null, mic: null });
  clearMultiSelect();
  hideSelectionBar();
  hideEditForm();
  toScreen('stagePlotRows');
  draw();
}

export function _placeAtFloor(f) {
  placeMicAt(snapTo(inRange(f.x, _STAND_BOUNDS.x), 0.1), snapTo(inRange(f.z, _STAND_BOUNDS.z), 0.1));
}

function _stageMouseDown(e) {
  invalidateCanvasRect();
  const p = _viewPoint(e.clientX, e.clientY);
  const floor = stageCoordFromMouse(p.sx, p.sy);
  if (placingMode) { _placeAtFloor(floor); return; }
  // Picking a spot's players: a press on a chair takes it in or out, and selects nothing.
  if (pickingFor) {
    const chair = hitTestInstrument(p.sx, p.sy);
    if (chair) togglePickedPlayer(chair.id);
    return;
  }
  const m = hitTestMic(p.sx, p.sy);
  const c = !m && showInstruments ? hitTestInstrument(p.sx, p.sy) : null;
  if (m) {
    _stopAutoRotate();
    if (e.shiftKey) {
      toggleInSelection(m, 'mic');
      _armGroupDrag(floor);
      draw();
    } else if (multiMicIds.has(m.id)) {
      _armGroupDrag(floor);
      _setCursor('grabbing');
      draw();
    } else {
      clearMultiSelect();
      setDraggingMic(m); setDragStartPos({ x: m.x, z: m.z }); _dragGrab = floor;
      selectMic(m.id);
      _setCursor('grabbing');
    }
    return;
  }
  if (c) {
    _stopAutoRotate();
    if (e.shiftKey) {
      toggleInSelection(c, 'inst');
      _armGroupDrag(floor);
    } else if (multiInstIds.has(c.id)) {
      _armGroupDrag(floor);
      _setCursor('grabbing');
    } else {
      clearMultiSelect();
      setSelection({ chair: c.id, mic: null });
      hideEditForm();
      showSelectionBar('Instrument', _instBarName(c));
      setDraggingInst(c); setInstDragStart({ x: c.x, z: c.z }); _dragGrab = floor;
      _setCursor('grabbing');
    }
    toScreen('stagePlotRows');
    draw();
    return;
  }
  if (!e.shiftKey && showInstruments && PANELS.length) {
    const g = hitTestPanel(p.sx, p.sy);
    if (g) {
      _stopAutoRotate();
      selectPanel(g);
      setDraggingPanel(g); setPanelDragStart({ x: g.x, z: g.z }); _setPanelsBeforeDrag(copies(PANELS)); _dragGrab = floor;
      _setCursor('grabbing');
      return;
    }
  }
  // The middle button always pans, whatever the tool.
  if ((e.shiftKey || activeTool === 'multi') && e.button !== 1) {
    setMarqueeActive(true);
    setMarqueeStartSX(setMarqueeEndSX(p.sx));
    setMarqueeStartSY(setMarqueeEndSY(p.sy));
    _setCursor('crosshair');
    draw();
    return;
  }
  if (_anythingSelected()) _deselectAll();
  setLastMX(e.clientX); setLastMY(e.clientY);
  if (e.button === 1) {
    setIsPanning(true);
    _setCursor('move');
    e.preventDefault();
  } else if (activeTool === 'pan') {
    setIsPanning(true);
    _setCursor('grabbing');
  } else {
    setIsDragging(true);
    _stopAutoRotate();
  }
}

// A single drag: the item's start plus the pointer's floor movement since the press, within `bounds`.
export function _dragTo(start, grab, floor, bounds, step) {
  return {
    x: _stepToward(start.x, floor.x - grab.x, bounds.x[0], bounds.x[1], step),
    z: _stepToward(start.z, floor.z - grab.z, bounds.z[0], bounds.z[1], step),
  };
}

function _stageMouseMove(e) {
  const p = _viewPoint(e.clientX, e.clientY);
  if (marqueeActive && e.buttons === 1) {
    setMarqueeEndSX(p.sx); setMarqueeEndSY(p.sy);
    draw();
    return;
  }
  if (marqueeActive && e.buttons === 0) { finishMarquee(); return; }
  const floor = stageCoordFromMouse(p.sx, p.sy);
  if (multiCount() > 0 && multiDragLastPos && e.buttons === 1) {
    _groupStep(floor, true);
    _setCursor('grabbing');
    return;
  }
  if (multiCount() > 0 && e.buttons === 0) setMultiDragLastPos(null);
  if (draggingPanel) {
    const to = _dragTo(panelDragStart, _dragGrab, floor, _panelBounds(), 0.25);
    setDraggingPanel(placePanel(draggingPanel, to.x, to.z));
    setCoordDisplay(_panelDragReadout(draggingPanel), true);
    draw();
    return;
  }
  if (draggingInst) {
    placeItems([Object.assign({ kind: 'inst', id: draggingInst.id }, _dragTo(instDragStart, _dragGrab, floor, _STAND_BOUNDS, 0.5))]);
    setDraggingInst(instById(draggingInst.id) || draggingInst);
    setCoordDisplay(_instReadout(draggingInst), true);
    draw();
    return;
  }
  if (draggingMic) {
    placeItems([Object.assign({ kind: 'mic', id: draggingMic.id }, _dragTo(dragStartPos, _dragGrab, floor, _STAND_BOUNDS, 0.1))]);
    setDraggingMic(micById(draggingMic.id) || draggingMic);
    setCoordDisplay(_micReadout(draggingMic), true);
    if (draggingMic.id === editingId) syncDraggedPos(draggingMic);
    draw();
    return;
  }
  if (isPanning) {
    _setCameraUserSet(true);
    setPanX(panX + (e.clientX - lastMX)); setPanY(panY + (e.clientY - lastMY));
    setLastMX(e.clientX); setLastMY(e.clientY);
    draw();
    return;
  }
  if (isDragging) {
    _setCameraUserSet(true);
    setAzimuth(((azimuth + 0.4 * (e.clientX - lastMX)) % 360 + 360) % 360);
    setElevation(clampTo(elevation - 0.3 * (e.clientY - lastMY), 10, 85));
    _setSlider('azimuth', azimuth, true);
    _setSlider('elevation', elevation, true);
    setLastMX(e.clientX); setLastMY(e.clientY);
    draw();
    return;
  }
  const over = hitTestMic(p.sx, p.sy) || (showInstruments && hitTestInstrument(p.sx, p.sy));
  _setCursor(over ? 'grab' : _toolCursor());
  if (!placingMode) setCoordDisplay('<b>' + posLabelShort(floor.x, floor.z) + '</b>', true);
}

function _recordMicDrag() {
  if (draggingMic) endMoveGesture({ kind: 'mic', id: draggingMic.id, x: dragStartPos.x, z: dragStartPos.z });
  endDraggedPos();
}

function _recordInstDrag() {
  if (draggingInst) endMoveGesture({ kind: 'inst', id: draggingInst.id, x: instDragStart.x, z: instDragStart.z });
}

function _stageMouseUp(e) {
  const p = _viewPoint(e.clientX, e.clientY);
  if (marqueeActive) {
    setMarqueeEndSX(p.sx); setMarqueeEndSY(p.sy);
    finishMarquee();
    _setCursor(_toolCursor());
    return;
  }
  if (multiDragActive) { _endGroupDrag(); return; }
  const armed = multiCount() > 0;
  if (armed) { setMultiDragLastPos(null); _setCursor('grab'); }
  if (draggingPanel) { _endPanelDrag(); _setCursor('default'); return; }
  if (draggingInst) {
    _recordInstDrag();
    setDraggingInst(null);
    _setCursor('default');
    return;
  }
  if (draggingMic) {
    _recordMicDrag();
    setDraggingMic(null);
    _setCursor('default');
    return;
  }
  if (isPanning) { setIsPanning(false); _setCursor(activeTool === 'pan' ? 'move' : 'default'); return; }
  setIsDragging(false);
  if (!armed) _setCursor(activeTool === 'pan' ? 'move' : 'default');
}

function _stageMouseLeave() {
  if (marqueeActive || (multiCount() > 0 && multiDragLastPos)) return;
  _recordMicDrag();
  _endPanelDrag();
  _recordInstDrag();
  setDraggingInst(null);
  setIsDragging(false); setIsPanning(false); setDraggingMic(null);
  setCoordDisplay(idleCoordHTML());
}

function _pageMouseMove(e) {
  if (marqueeActive) {
    const p = _viewPoint(e.clientX, e.clientY);
    setMarqueeEndSX(p.sx); setMarqueeEndSY(p.sy);
    draw();
    return;
  }
  if (multiDragActive && multiDragLastPos && multiCount() > 0) {
    const p = _viewPoint(e.clientX, e.clientY);
    _groupStep(stageCoordFromMouse(p.sx, p.sy), false);
  }
}

function _pageMouseUp() {
  if (!(isDragging || isPanning || draggingMic || draggingInst || draggingPanel || multiDragActive || marqueeActive)) return;
  setIsDragging(false); setIsPanning(false);
  if (marqueeActive) finishMarquee();
  _recordMicDrag();
  _recordInstDrag();
  setDraggingMic(null); setDraggingInst(null);
  _endPanelDrag();
  if (multiDragActive) _endGroupDrag();
  _setCursor(_toolCursor());
}

function _stageWheel(e) {
  _setCameraUserSet(true);
  setZoom(clampTo(zoom - 0.008 * e.deltaY, 2, 30));
  _setSlider('zoomSlider', zoom, true);
  draw();
  e.preventDefault();
}

// What this file sets going while the page loads (called from start.js).
export function wireMouse() {
  if (canvas) {
    canvas.addEventListener('mousedown', _stageMouseDown);
    canvas.addEventListener('mousemove', _stageMouseMove);
    canvas.addEventListener('mouseup', _stageMouseUp);
    canvas.addEventListener('mouseleave', _stageMouseLeave);
    canvas.addEventListener('wheel', _stageWheel, { passive: false });
  }
  document.addEventListener('mousemove', _pageMouseMove);
  document.addEventListener('mouseup', _pageMouseUp);
}
