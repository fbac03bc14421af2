// Stage view: the selection. The group selection with its marquee, the floating selection bar,
// turning a chair or gobo by 15°, and making, splitting and swapping a stereo pair of the selection.
//
// `selectedId`, `selectedInstId`, `selectedPanel`, `multiMicIds` and `multiInstIds` are declared
// with the session state. `selectedPanel` holds the selected record of `PANELS` itself.

import { toScreen } from '../00-base/screen.js';
import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { changeChair, changeLayout } from '../01-session/edits.js';
import { makeStereoPair, pairOf, splitStereoPair, swapStereoPair } from '../01-session/pairs.js';
import { INSTRUMENTS, chairFacing, sectionEntry } from '../01-session/sections.js';
import { mics, multiInstIds, multiMicIds, PANELS, selectedId, selectedInstId, selectedPanel, setMultiSelection, setSelection } from '../01-session/state.js';
import { undoStack } from '../01-session/undo.js';
import { selectedMicIds } from '../02-mics/aim.js';
import { hideEditForm, selectMic } from '../02-mics/form.js';
import { syncMicListSelection } from '../02-mics/list.js';
import { micById } from '../02-mics/state.js';
import { num } from '../model/values.js';
import { project } from './camera.js';
import { marqueeEndSX, marqueeEndSY, marqueeStartSX, marqueeStartSY, multiDragStartPositions, setMarqueeActive } from './gestures.js';
import { showInstruments } from './layers.js';
import { draw } from './view.js';

// The selected gobo record, or null (an index or any other leftover value reads as none).
export function selPanel() {
  return selectedPanel && typeof selectedPanel === 'object' ? selectedPanel : null;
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

// Shift+click on the stage, Shift or Ctrl+click in the Mic List: `item` (of `kind`, "mic" or
// "inst") joins the group selection, or leaves it; the single selection, if any, joins first.
export function toggleInSelection(item, kind) {
  if (multiCount() === 0) {
    // The selected item of the kind pressed, else the other one.
    const mic = selectedId != null ? { mics: [selectedId] } : null;
    const chair = selectedInstId != null ? { chairs: [selectedInstId] } : null;
    const first = kind === 'mic' ? mic || chair : chair || mic;
    if (first) setMultiSelection(first);
  }
  setSelection({ mic: null, chair: null });
  hideEditForm();
  addToMultiSelect(item, kind);
  updateMultiSelectionBar();
}

/**
 * A card of the Mic List clicked: with Shift, Ctrl or ⌘ (`toggle`) its microphone joins the group
 * selection or leaves it, as on the stage; else it alone is selected and opened in the form.
 */
export function selectMicFromList(id, toggle) {
  const m = micById(id);
  if (!m) return;
  if (!toggle) {
    clearMultiSelect();
    selectMic(id);
    return;
  }
  toggleInSelection(m, 'mic');
  syncMicListSelection();
  draw();
}

export function instById(id) {
  if (id == null) return null;
  for (const c of INSTRUMENTS) if (c.id === id) return c;
  return null;
}

export function snapshotGroupDragStart() {
  multiDragStartPositions.clear();
  for (const id of multiMicIds) {
    const m = micById(id);
    if (m) multiDragStartPositions.set(id, { x: m.x, z: m.z });
  }
  for (const id of multiInstIds) {
    const c = instById(id);
    if (c) multiDragStartPositions.set('inst_' + id, { x: c.x, z: c.z });
  }
}

export function _instBarName(c) {
  return c.label + ' — ' + sectionEntry(c.section).label;
}

function _micBarName(m) {
  return 'CH' + (m.ch === '' || m.ch == null ? '?' : m.ch) + ' — ' + (m.name || 'Mic');
}

export function finishMarquee() {
  setMarqueeActive(false);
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
    hideEditForm();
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
      const m = micById(multiMicIds.values().next().value);
      if (m) showSelectionBar('Microphone', _micBarName(m));
    } else {
      const c = instById(multiInstIds.values().next().value);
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
  const pane = document.querySelector('.stage-pane');
  const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  if (!coarse && !(pane && pane.classList.contains('fake-fullscreen'))) {
    const tb = document.getElementById('toolbarWrap') || document.getElementById('stageToolbar');
    bar.style.top = ((tb ? tb.offsetHeight : 0) + 10) + 'px';
    bar.style.bottom = 'auto';
  }
  if (label !== 'Gobo / diffuser') setSelection({ panel: null });
  const l = document.getElementById('selBarLabel'), nm = document.getElementById('selBarName');
  if (l) l.textContent = label;
  if (nm) nm.textContent = name;
  _syncSelRot();
  syncSelPair();
  bar.classList.add('visible');
}

export function hideSelectionBar() {
  setSelection({ panel: null });
  const bar = document.getElementById('selectionBar');
  if (bar) bar.classList.remove('visible');
}

export function instFacingDeg(c) { return Math.round(chairFacing(c) * 180 / Math.PI); }

function _syncSelRot() {
  const rot = document.getElementById('selBarRot');
  if (!rot) return;
  const gob = selPanel();
  const c = instById(selectedInstId);
  const show = (c && multiCount() === 0) || !!gob;
  rot.hidden = !show;
  const val = document.getElementById('selBarRotVal');
  if (!val || !show) return;
  val.textContent = (c && multiCount() === 0 ? instFacingDeg(c) : Math.round(gob.a || 0)) + '°';
}

// ---- Stereo pairs of the selection ----
// The two microphones to pair, the left one first: the selection holds exactly two; else null.
export function pairToMake() {
  const ids = selectedMicIds();
  if (ids.length !== 2) return null;
  return num(micById(ids[0]).x, 0) <= num(micById(ids[1]).x, 0) ? ids : [ids[1], ids[0]];
}

// The one pair the selected microphones belong to; null when they are in none, or in several.
export function pairToSplit() {
  const pairs = new Set(selectedMicIds().map(pairOf).filter(Boolean));
  return pairs.size === 1 ? pairs.values().next().value : null;
}

// The selection bar's pair buttons: shown while the selection holds microphones, each enabled
// while it can act.
export function syncSelPair() {
  const box = document.getElementById('selBarPair');
  if (!box) return;
  box.hidden = selectedMicIds().length === 0;
  const make = document.getElementById('selBarMakePair'), split = document.getElementById('selBarSplitPair');
  const swap = document.getElementById('selBarSwapPair');
  if (make) make.disabled = !pairToMake();
  if (split) split.disabled = !pairToSplit();
  if (swap) swap.disabled = !pairToSplit();
}

// Tells what a pair edit said: a notice of its sentence, "ok" when it recorded an edit (the
// edit's re-render brings the pair buttons up to date).
export function _tellPairEdit(edit) {
  const top = undoStack[undoStack.length - 1];
  const sentence = edit();
  toast(sentence, undoStack[undoStack.length - 1] !== top ? 'ok' : 'info', 3000);
}

export function makeSelectedPair() {
  const ids = pairToMake();
  if (ids) _tellPairEdit(() => makeStereoPair(ids[0], ids[1]));
}

export function splitSelectedPair() {
  const p = pairToSplit();
  if (p) _tellPairEdit(() => splitStereoPair(p[0]));
}

// The pair of the selection with its left and right exchanged.
export function swapSelectedPair() {
  const p = pairToSplit();
  if (p) _tellPairEdit(() => swapStereoPair(p[0]));
}

// Brings v into −180 … 180 and rounds it to 0.1.
export function normDeg(v) {
  let w = (v + 180) % 360;
  if (w < 0) w += 360;
  return Math.round((w - 180) * 10) / 10;
}

export function rotateSelectedInst(deg) {
  const gob = selPanel();
  if (gob) {
    const i = PANELS.indexOf(gob);
    if (i < 0) return;
    const turned = Object.assign({}, gob, { a: normDeg((gob.a || 0) + deg) });
    const entry = changeLayout('turn gobo', { panels: PANELS.map(p => (p === gob ? turned : p)) });
    setSelection({ panel: turned });
    commitEdit(entry, { seating: true });
    _syncSelRot();
    return;
  }
  const c = instById(selectedInstId);
  if (!c) return;
  const turned = Object.assign({}, c, { facing: normDeg(instFacingDeg(c) + deg) });
  if (c.riser) turned.riser = Object.assign({}, c.riser, { a: normDeg((c.riser.a || 0) + deg) });
  const entry = changeChair('turn ' + (c.label || 'player'), turned);
  setSelection({ chair: turned.id });
  commitEdit(entry, { seating: true });
  toScreen('stagePlotRows');
  _syncSelRot();
}

