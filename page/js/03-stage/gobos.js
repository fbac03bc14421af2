// Stage view: gobos and diffusers (records of `PANELS`, identified by the record itself).
// Every gobo edit is one undo entry of type "layout-set" that carries the gobos before and after;
// the seating it carries is the same on both sides, so undoing it leaves the players alone.

// The undo entry of a gobo edit, made once the gobos are as the edit leaves them.
function _panelsEntry(label, panelsBefore) {
  const seats = _copies(INSTRUMENTS);
  return {
    type: 'layout-set', label: label,
    before: seats, after: _copies(seats),
    panelsBefore: panelsBefore, panelsAfter: _copies(PANELS)
  };
}

function selectPanel(panel) {
  clearMultiSelect();
  clearSelection();
  _hideEditForm();
  setSelection({ panel: panel });
  showSelectionBar('Gobo / diffuser', (panel.label || 'panel') + ' — ' + ftIn(panel.w, { metric: false, bareFeet: true }) + ' wide');
  draw();
}

function addPanel() {
  const before = _copies(PANELS);
  let z = 8;
  if (INSTRUMENTS.length) {
    let deepest = -Infinity;
    for (const c of INSTRUMENTS) if (c.z > deepest) deepest = c.z;
    z = Math.min(deepest + 4, STAGE_D - 2);
  }
  const p = _sanitizePanel({ x: 0, z: z, w: 4, d: 0.8, a: 0, h: 6.5, label: 'gobo' });
  setPanels(PANELS.concat([p]));
  _commitEdit(_panelsEntry('add gobo', before), { seating: true });
  selectPanel(p);
}

function removePanel(panel) {
  const i = PANELS.indexOf(panel);
  if (i < 0) return;
  const before = _copies(PANELS);
  setPanels(PANELS.filter(p => p !== panel));
  if (selectedPanel === panel) { setSelection({ panel: null }); hideSelectionBar(); }
  _commitEdit(_panelsEntry('remove gobo', before), { seating: true });
}

function _panelDragReadout(p) {
  return escHtml(p.label || 'gobo') + ' &nbsp; <b>' + posLabelShort(p.x, p.z) + '</b>';
}

function _endPanelDrag() {
  if (!draggingPanel) return;
  const p = draggingPanel, s = panelDragStart;
  if (s && (p.x !== s.x || p.z !== s.z)) {
    _commitEdit(_panelsEntry('move gobo', _panelsBeforeDrag), { seating: true });
  }
  draggingPanel = null; panelDragStart = null; _panelsBeforeDrag = null;
}
