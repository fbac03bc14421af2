// The page's key handler, as far as the stage and the history need it: undo and redo, the
// stage tools, arrow nudges, deleting and Escape. Keys typed into a field stay with the field.

function _isTypingTarget(el) {
  if (!el || !el.tagName) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName.toLowerCase();
  if (tag === 'textarea' || tag === 'select') return true;
  if (tag !== 'input') return false;
  const t = (el.type || 'text').toLowerCase();
  return ['checkbox', 'radio', 'range', 'button', 'file', 'color', 'submit', 'reset', 'image'].indexOf(t) < 0;
}

function _stageKeyDown(e) {
  const mod = e.ctrlKey || e.metaKey;
  const typing = _isTypingTarget(document.activeElement);
  if (e.key === 'Escape') {
    const saveMenu = document.getElementById('saveMenu');
    if (saveMenu && saveMenu.style.display === 'block') { hideSaveMenu(); return; }
    const ctxMenu = document.getElementById('micCtxMenu');
    if (ctxMenu && ctxMenu.style.display === 'block') { hideMicCtxMenu(); return; }
    const pane = document.querySelector('.stage-pane');
    if (pane && pane.classList.contains('fake-fullscreen')) { toggleFullscreen(); return; }
  }
  if (mod && !e.altKey) {
    const k = e.key.toLowerCase();
    if (k === 'p' && !e.shiftKey) { e.preventDefault(); printChecked('plot'); return; }
    if (typing && (k === 'z' || k === 'y')) return;
    if ((k === 'z' && e.shiftKey) || k === 'y') { e.preventDefault(); redo(); return; }
    if (k === 'z') { e.preventDefault(); undo(); return; }
  }
  if (typing) return;
  if (!mod && !e.altKey) {
    const k = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (k === 'o') { setTool('orbit'); return; }
    if (k === 'p') { setTool('pan'); return; }
    if (k === 'm') { setTool(activeTool === 'multi' ? 'orbit' : 'multi'); return; }
  }
  if (e.key === 'ArrowLeft' || e.key === 'ArrowRight' || e.key === 'ArrowUp' || e.key === 'ArrowDown') {
    if (nudgeSelection(e)) e.preventDefault();
    return;
  }
  if (mod && (e.key === 'd' || e.key === 'D') && selectedId != null) {
    e.preventDefault();
    duplicateMic(selectedId);
    return;
  }
  if ((e.key === 'Delete' || e.key === 'Backspace') &&
      (multiCount() > 0 || selectedInstId != null || selectedId != null || _selPanel())) {
    e.preventDefault();
    deleteSelected();
    return;
  }
  if (e.key === 'Escape') {
    if (placingMode) { cancelPlacing(); return; }
    clearMultiSelect();
    hideSelectionBar();
    draw();
  }
}

document.addEventListener('keydown', _stageKeyDown);
