// Small controls shared by the stage and the side panel: the foldable stage toolbar and its Undo
// and Redo, the channel legend, the stand choice's free field and the custom section's colour.

import { coarsePointer } from '../00-base/env.js';
import { guarded } from '../00-base/faults.js';
import { deviceStore } from '../00-base/store.js';
import { hslHex } from '../02-mics/form.js';
import { panelDock, panelDragHeight } from '../03-stage/touch.js';
import { requestCanvasResize } from '../03-stage/view.js';

let _toolbarCollapsed = false;
let _legendCollapsed = true;

export function toggleToolbar() {
  _toolbarCollapsed = !_toolbarCollapsed;
  const w = document.getElementById('toolbarWrap');
  if (w) w.classList.toggle('collapsed', _toolbarCollapsed);
  const i = document.getElementById('toolbarToggleIcon');
  if (i) i.textContent = _toolbarCollapsed ? '▸' : '▾';
  requestCanvasResize();
}

// The stage toolbar's Undo and Redo as the history stands (`history`: the screen's part "history"
// of js/00-base/screen.js, what each would do or null).
export function showHistoryButtons(history) {
  for (const [id, side, word, none] of [['btnUndo', history.undo, 'Undo', 'Nothing to undo'], ['btnRedo', history.redo, 'Redo', 'Nothing to redo']]) {
    const b = document.getElementById(id);
    if (!b) continue;
    b.disabled = !side;
    b.style.opacity = side ? '1' : '0.4';
    b.title = side ? word + ': ' + side.what + ' (' + side.steps + ')' : none;
  }
}

export function toggleLegend() {
  const box = document.getElementById('legendBox');
  if (!box) return;
  _legendCollapsed = !_legendCollapsed;
  box.classList.toggle('collapsed', _legendCollapsed);
  const t = document.getElementById('legendToggle');
  if (t) t.textContent = _legendCollapsed ? '⊞' : '✕';
}

export function onStandChange(value) {
  const other = document.getElementById('f_stand_other');
  if (!other) return;
  if (value === '__other__') { other.style.display = 'block'; other.focus(); }
  else other.style.display = 'none';
}

export function randomInstColor() {
  const f = document.getElementById('addInstCustomColor');
  if (!f) return;
  const h = Math.floor(Math.random() * 360);
  const s = 45 + Math.floor(Math.random() * 30);
  const l = 50 + Math.floor(Math.random() * 20);
  f.value = hslHex(h, s / 100, l / 100);
}

export function onInstSectionChange(value) {
  const row = document.getElementById('addInstCustomRow');
  const name = document.getElementById('addInstCustomSection');
  if (!row || !name) return;
  if (value === '__custom__') { row.style.display = 'block'; name.focus(); }
  else row.style.display = 'none';
}

// Small screens start with the side panel as it was left and the toolbar folded away.
function _foldForSmallScreens() {
  const narrow = window.innerWidth <= 768;
  if (!narrow && !(window.innerHeight <= 520 && coarsePointer())) return;
  if (narrow) {
    guarded('laying out the side panel', () => {
      const panel = document.getElementById('sidePanel');
      if (panel && deviceStore.get('quorvel_panel_dock') === '1') {
        panelDock(true);
      } else if (panel) {
        const h = parseInt(deviceStore.get('quorvel_panel_h'), 10);
        if (h > 90) {
          const px = Math.round(panelDragHeight(h));
          panel.style.height = px + 'px';
          panel.style.maxHeight = px + 'px';
        }
      }
    });
  }
  const w = document.getElementById('toolbarWrap');
  if (w) w.classList.add('collapsed');
  _toolbarCollapsed = true;
  const i = document.getElementById('toolbarToggleIcon');
  if (i) i.textContent = '▸';
}

// The legend always starts folded.
function _foldLegend() {
  const box = document.getElementById('legendBox');
  if (!box || !_legendCollapsed) return;
  box.classList.add('collapsed');
  const t = document.getElementById('legendToggle');
  if (t) t.textContent = '⊞';
}

// What this file sets going while the page loads (called from start.js).
export function wireToolbar() {
  _foldForSmallScreens();
  _foldLegend();
}
