// Stage view: gobos and diffusers (records of `PANELS`, identified by the record itself).
// Every gobo edit is one undo entry (changeLayout) that carries the gobos before and after; the
// seating it carries is the same on both sides, so undoing it leaves the players alone.

function selectPanel(panel) {
  clearMultiSelect();
  clearSelection();
  _hideEditForm();
  setSelection({ panel: panel });
  showSelectionBar('Gobo / diffuser', (panel.label || 'panel') + ' — ' + ftIn(panel.w, { metric: false, bareFeet: true }) + ' wide');
  draw();
}

function addPanel() {
  let z = 8;
  if (INSTRUMENTS.length) {
    let deepest = -Infinity;
    for (const c of INSTRUMENTS) if (c.z > deepest) deepest = c.z;
    z = Math.min(deepest + 4, getStageD() - 2);
  }
  const p = _sanitizePanel({ x: 0, z: z, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' });
  _commitEdit(changeLayout('add gobo', { panels: PANELS.concat([p]) }), { seating: true });
  selectPanel(p);
}

function removePanel(panel) {
  const i = PANELS.indexOf(panel);
  if (i < 0) return;
  const entry = changeLayout('remove gobo', { panels: PANELS.filter(p => p !== panel) });
  if (selectedPanel === panel) { setSelection({ panel: null }); hideSelectionBar(); }
  _commitEdit(entry, { seating: true });
}

function _panelDragReadout(p) {
  return escHtml(p.label || 'gobo') + ' &nbsp; <b>' + posLabelShort(p.x, p.z) + '</b>';
}

function _endPanelDrag() {
  if (!draggingPanel) return;
  const p = draggingPanel, s = panelDragStart;
  if (s && (p.x !== s.x || p.z !== s.z)) {
    _commitEdit(changeLayout('move gobo', { panelsBefore: _panelsBeforeDrag }), { seating: true });
  }
  draggingPanel = null; panelDragStart = null; _panelsBeforeDrag = null;
}
