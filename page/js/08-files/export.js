// The channel list as CSV and plain text, the stage image, and the header's save menu.

import { guarded } from '../00-base/faults.js';
import { downloadBlob, fileName } from '../00-base/handoff.js';
import { toast } from '../00-base/toasts.js';
import { liveSessionName } from '../01-session/autosave.js';
import { mics } from '../01-session/state.js';
import { liveDelayRefPoint } from '../02-mics/delay.js';
import { channelAt, liveChannelTable } from '../02-mics/input-table.js';
import { canvasPixelRatio } from '../03-stage/camera.js';
import { channelTableCsv, channelText } from '../model/input-list.js';
import { plural } from '../model/values.js';
import { _warmShare } from './share.js';

// The channel table of the live session as its exports write it: the CSV, and the recording
// session's tracks (recordingPlan), which make it from the same session record.
export function _liveChannelTable() {
  return liveChannelTable(mics, liveDelayRefPoint());
}

// The CSV text of a microphone list (see channelTable of the model's input list).
export function _channelCsv(list, ref) {
  return channelTableCsv(liveChannelTable(list, ref));
}

export function exportCSV() {
  const csv = channelTableCsv(_liveChannelTable());
  downloadBlob(new Blob([csv], { type: 'text/csv' }), fileName(liveSessionName(), 'Untitled Session', '_input_list.csv'));
}

export function exportText() {
  const text = channelText(mics, channelAt(liveDelayRefPoint()), liveSessionName());
  downloadBlob(new Blob([text], { type: 'text/plain' }), fileName(liveSessionName(), 'Untitled Session', '_input_list.txt'));
}

// The stage view under a title band, as a canvas of the stage canvas's device pixels.
export function _stageImageCanvas() {
  const src = document.getElementById('stage3d');
  const r = canvasPixelRatio || 1;
  const band = Math.round(44 * r);
  const c = document.createElement('canvas');
  c.width = src.width;
  c.height = src.height + band;
  const g = c.getContext('2d');
  g.fillStyle = '#0a0d12';
  g.fillRect(0, 0, c.width, c.height);
  g.textBaseline = 'alphabetic';
  g.fillStyle = '#c8a96e';
  g.font = 'bold ' + (16 * r) + 'px monospace';
  g.textAlign = 'left';
  g.fillText(('MIC PLOT — ' + (liveSessionName() || 'Untitled Session')).toUpperCase(), 12 * r, 27 * r);
  g.fillStyle = '#8a92a2';
  g.font = (11 * r) + 'px monospace';
  g.textAlign = 'right';
  g.fillText(new Date().toLocaleDateString() + '  ·  ' + plural(mics.length, 'mic'), c.width - 12 * r, 27 * r);
  g.drawImage(src, 0, band);
  return c;
}

export function exportStagePng() {
  try {
    const c = _stageImageCanvas();
    c.toBlob(blob => {
      if (!blob) { toast('Image export failed', 'err', 3000); return; }
      downloadBlob(blob, fileName(liveSessionName(), 'Untitled Session', '_stage.png'), 'Stage image saved (.png)');
    }, 'image/png');
  } catch (e) {
    toast('Image export failed: ' + String(e && e.message || e).slice(0, 60), 'err', 3000);
  }
}

// ── the save menu ──────────────────────────────────────────────────────────────

let _saveMenuMoved = false;

function _saveMenuShown(menu) { return menu.style.display === 'block'; }

export function toggleSaveMenu(ev) {
  if (ev) ev.stopPropagation();
  const menu = document.getElementById('saveMenu');
  const btn = document.getElementById('saveMenuBtn');
  if (!menu || !btn) return;
  if (!_saveMenuMoved) {
    document.body.appendChild(menu);
    _saveMenuMoved = true;
  }
  if (_saveMenuShown(menu)) { hideSaveMenu(); return; }
  menu.style.display = 'block';
  guarded('preparing the share link', _warmShare);   // the link is packed when asked for
  const b = btn.getBoundingClientRect();
  const vw = window.innerWidth, vh = window.innerHeight;
  const w = Math.min(290, vw - 20);
  menu.style.width = w + 'px';
  menu.style.top = Math.round(b.bottom + 6) + 'px';
  menu.style.left = Math.round(Math.max(10, Math.min(b.left, vw - w - 10))) + 'px';
  menu.style.maxHeight = Math.max(120, vh - b.bottom - 16) + 'px';
  menu.style.overflowY = 'auto';
  btn.setAttribute('aria-expanded', 'true');
  if (ev && ev.detail === 0) {
    const first = menu.querySelector('button, a');
    if (first) first.focus();
  }
}

export function hideSaveMenu() {
  const menu = document.getElementById('saveMenu');
  if (!menu) return;
  const hadFocus = menu.contains(document.activeElement);
  menu.style.display = 'none';
  const btn = document.getElementById('saveMenuBtn');
  if (btn) btn.setAttribute('aria-expanded', 'false');
  if (hadFocus && btn) btn.focus();
}

