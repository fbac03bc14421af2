// The channel list as CSV and plain text, the stage image, and the header's save menu.

import { _downloadBlob, _fileName } from '../00-base/handoff.js';
import { toast } from '../00-base/toasts.js';
import { _sessionName } from '../01-session/autosave.js';
import { _channelCells, _channelColumns, _channelHead } from '../01-session/channels.js';
import { DELAY, mics } from '../01-session/state.js';
import { _delayRefPoint } from '../02-mics/delay.js';
import { _channelAt, _channelTable } from '../02-mics/input-table.js';
import { _sortByChannel } from '../02-mics/list.js';
import { _dpr } from '../03-stage/view.js';
import { _plural } from '../model/values.js';
import { _warmShare } from './share.js';

const _CSV_PLAIN_NUMBER = /^-?\d+(\.\d+)?$/;

// A text with a leading "'" where a spreadsheet would read a formula.
function _csvGuard(s) {
  const c = s.charAt(0);
  if (c === '=' || c === '@' || c === '+' || c === '\t' || c === '\r' || (c === '-' && !_CSV_PLAIN_NUMBER.test(s))) return "'" + s;
  return s;
}

// One CSV cell: text form, guarded, then quoted.
function _csvCell(v) {
  const s = _csvGuard(v === undefined || v === null ? '' : String(v));
  return '"' + s.replace(/"/g, '""') + '"';
}

// A number of the channel table as the CSV writes it (see _channelTable).
export function _channelCellText(v, column) {
  if (typeof v !== 'number') return v;
  const s = column.decimals === undefined ? String(v) : v.toFixed(column.decimals);
  return column.below && v < 0 ? s + ' (' + column.below + ')' : s;
}

// The channel table of the live session as its exports write it: the CSV, and the recording
// session's tracks (_recordingPlan), which read it rather than building one of their own.
export function _liveChannelTable() {
  return _channelTable(mics, _delayRefPoint(), DELAY.rate);
}

// The CSV text of a microphone list (see _channelTable).
export function _channelCsv(list, ref, rate) {
  return _channelTableCsv(_channelTable(list, ref, rate));
}

// The CSV text of a channel table.
export function _channelTableCsv(table) {
  const lines = [table.head.join(',')];
  for (const r of table.rows) lines.push(r.map((v, i) => _csvCell(_channelCellText(v, table.columns[i]))).join(','));
  return lines.join('\n') + '\n';
}

// Pads to a width with blanks; never cuts.
function _padTo(s, n) {
  s = String(s);
  return s.length >= n ? s : s + ' '.repeat(n - s.length);
}

// Where the plain text puts a column (see _channelText): its line, and on the first line its
// width; a column not named here goes on the line of details.
const _TEXT_LAYOUT = {
  ch: { line: 0, width: 4 },
  name: { line: 0, width: 24 },
  model: { line: 0, width: 20 },
  position: { line: 2 },
  notes: { line: 2 },
};
const _TEXT_DETAILS = { line: 1 };

// The plain-text channel list: a head, then per microphone its lines and an empty line. The first
// line gives its columns padded to their widths, each after its heading where it has one ("CH 3  ");
// the others are indented and give each cell after its heading ("Gain: 0dB"), a cell without a
// heading only when it holds a value, and are left out when they give nothing. The columns are
// those of the text in the column table, in its order; _TEXT_LAYOUT says on which line.
function _channelText(list, ref, name) {
  const at = _channelAt(ref);
  const cols = _channelColumns('text');
  const heads = cols.map(col => _channelHead(col, 'text'));
  const looks = cols.map(col => _TEXT_LAYOUT[col.id] || _TEXT_DETAILS);
  const count = Math.max(0, ...looks.map(l => l.line)) + 1;
  const lines = ['INPUT LIST — ' + (name || 'Untitled Session'), '─'.repeat(60), ''];
  for (const m of _sortByChannel(list, 999)) {
    const parts = Array.from({ length: count }, () => []);
    _channelCells(m, 'text', at).forEach((cell, i) => {
      const look = looks[i], head = heads[i];
      if (look.line === 0) parts[0].push((head ? head + ' ' : '') + _padTo(cell.text, look.width || 0));
      else if (head) parts[look.line].push(head + ': ' + cell.text);
      else if (cell.value !== null) parts[look.line].push(cell.text);
    });
    lines.push(parts[0].join(' '));
    for (let l = 1; l < count; l++) if (parts[l].length) lines.push('       ' + parts[l].join(' | '));
    lines.push('');
  }
  return lines.map(l => l + '\n').join('');
}

export function exportCSV() {
  const csv = _channelTableCsv(_liveChannelTable());
  _downloadBlob(new Blob([csv], { type: 'text/csv' }), _fileName(_sessionName(), 'Untitled Session', '_input_list.csv'));
}

export function exportText() {
  const text = _channelText(mics, _delayRefPoint(), _sessionName());
  _downloadBlob(new Blob([text], { type: 'text/plain' }), _fileName(_sessionName(), 'Untitled Session', '_input_list.txt'));
}

// The stage view under a title band, as a canvas of the stage canvas's device pixels.
export function _stageImageCanvas() {
  const src = document.getElementById('stage3d');
  const r = _dpr || 1;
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
  g.fillText(('MIC PLOT — ' + (_sessionName() || 'Untitled Session')).toUpperCase(), 12 * r, 27 * r);
  g.fillStyle = '#8a92a2';
  g.font = (11 * r) + 'px monospace';
  g.textAlign = 'right';
  g.fillText(new Date().toLocaleDateString() + '  ·  ' + _plural(mics.length, 'mic'), c.width - 12 * r, 27 * r);
  g.drawImage(src, 0, band);
  return c;
}

export function exportStagePng() {
  try {
    const c = _stageImageCanvas();
    c.toBlob(blob => {
      if (!blob) { toast('Image export failed', 'err', 3000); return; }
      _downloadBlob(blob, _fileName(_sessionName(), 'Untitled Session', '_stage.png'), 'Stage image saved (.png)');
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
  try { _warmShare(); } catch (e) { /* links pack when asked */ }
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

