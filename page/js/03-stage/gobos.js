// Stage view: gobos and diffusers (records of `PANELS`, identified by the record itself).
// Every gobo edit is one undo entry (changeLayout) that carries the gobos before and after; the
// seating it carries is the same on both sides, so undoing it leaves the players alone.

import { ftIn } from '../00-base/units.js';
import { commitEdit } from '../01-session/commit.js';
import { changeLayout } from '../01-session/edits.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { clearSelection, getStageD, PANELS, selectedPanel, setSelection } from '../01-session/state.js';
import { hideEditForm } from '../02-mics/form.js';
import { posLabelShort } from '../02-mics/position.js';
import { sanitizePanel } from '../model/gobos.js';
import { escHtml } from '../model/text.js';
import { _panelsBeforeDrag, _setPanelsBeforeDrag, draggingPanel, panelDragStart, setDraggingPanel, setPanelDragStart } from './gestures.js';
import { clearMultiSelect, hideSelectionBar, showSelectionBar } from './select.js';
import { draw } from './view.js';

export function selectPanel(panel) {
  clearMultiSelect();
  clearSelection();
  hideEditForm();
  setSelection({ panel: panel });
  showSelectionBar('Gobo / diffuser', (panel.label || 'panel') + ' — ' + ftIn(panel.w, { bareFeet: true }) + ' wide');
  draw();
}

export function addPanel() {
  let z = 8;
  if (INSTRUMENTS.length) {
    let deepest = -Infinity;
    for (const c of INSTRUMENTS) if (c.z > deepest) deepest = c.z;
    z = Math.min(deepest + 4, getStageD() - 2);
  }
  const p = sanitizePanel({ x: 0, z: z, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' });
  commitEdit(changeLayout('add gobo', { panels: PANELS.concat([p]) }), { seating: true });
  selectPanel(p);
}

export function removePanel(panel) {
  const i = PANELS.indexOf(panel);
  if (i < 0) return;
  const entry = changeLayout('remove gobo', { panels: PANELS.filter(p => p !== panel) });
  if (selectedPanel === panel) { setSelection({ panel: null }); hideSelectionBar(); }
  commitEdit(entry, { seating: true });
}

export function _panelDragReadout(p) {
  return escHtml(p.label || 'gobo') + ' &nbsp; <b>' + posLabelShort(p.x, p.z) + '</b>';
}

export function _endPanelDrag() {
  if (!draggingPanel) return;
  const p = draggingPanel, s = panelDragStart;
  if (s && (p.x !== s.x || p.z !== s.z)) {
    commitEdit(changeLayout('move gobo', { panelsBefore: _panelsBeforeDrag }), { seating: true });
  }
  setDraggingPanel(null); setPanelDragStart(null); _setPanelsBeforeDrag(null);
}
