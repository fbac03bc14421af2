// The dialog "Earlier versions" and the Settings line about the device's storage: the list of
// versions kept by the session folder, restoring one (with an Undo in its toast).

import { isServed } from '../00-base/env.js';
import { guarded, reportFault } from '../00-base/faults.js';
import { downloadBlob } from '../00-base/handoff.js';
import { toast } from '../00-base/toasts.js';
import { autosaveNow } from '../01-session/autosave.js';
import { recoveryList, startDamage } from '../01-session/restore.js';
import { currentSessionJson, readLiveSessionRecord } from '../01-session/session-record.js';
import { applySessionRecord } from '../01-session/commit.js';
import { viewOnly, mics } from '../01-session/state.js';
import { HISTORY_WHY, storedVersions, keptAsVersion, parseJson, snapshotBeforeReplace } from '../01-session/versions.js';
import { applySessionData } from '../08-files/apply.js';
import { leaveView } from '../08-files/share.js';
import { capNote, sessionHasContent } from '../model/session-record.js';
import { escHtml } from '../model/text.js';
import { plural, num } from '../model/values.js';
import { _leaveSettings } from './settings.js';

export function _fmtWhen(ms) {
  const d = new Date(ms), now = new Date();
  const time = d.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  const sameDay = (a, b) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  if (sameDay(d, now)) return 'Today ' + time;
  if (sameDay(d, new Date(now.getTime() - 86400000))) return 'Yesterday ' + time;
  const opts = { month: 'short', day: 'numeric' };
  if (d.getFullYear() !== now.getFullYear()) opts.year = 'numeric';
  return d.toLocaleDateString(undefined, opts) + ' ' + time;
}

function _renderHistory() {
  const box = document.getElementById('historyList');
  if (!box) return;
  const list = storedVersions();
  const damaged = _recoveryHtml();
  if (!list.length) {
    box.innerHTML = damaged + '<div style="font-size:12px;color:var(--text2)">No earlier versions yet. They appear here as you work.</div>';
    return;
  }
  box.innerHTML = damaged + list.map((h, i) => {
    const name = escHtml(h.name || 'Untitled Session');
    const when = escHtml(_fmtWhen(h.t));
    const n = num(h.n, 0);
    const why = HISTORY_WHY[h.why] ? ' · ' + HISTORY_WHY[h.why] : '';
    return '<div class="history-item"><div class="hi-main"><b>' + name + '</b>' + when + ' · ' + plural(n, 'mic') + why +
      '</div><button class="btn" data-command="restoreHistory" data-arg="' + i + '" aria-label="Restore ' + name + ' from ' + when + '">Restore</button></div>';
  }).join('');
}

export function openHistory() {
  _renderHistory();
  const modal = document.getElementById('historyModal');
  if (!modal) return;
  modal.classList.add('active');
  setTimeout(() => guarded('moving the focus to the earlier versions', () => {
    const b = modal.querySelector('#historyList button') || modal.querySelector('button');
    if (b) b.focus();
  }), 0);
}

export function closeHistory() {
  const modal = document.getElementById('historyModal');
  if (modal) modal.classList.remove('active');
}

export function restoreHistory(index) {
  const entry = storedVersions()[index];
  if (!entry) return;
  // A version written by an older build keeps the current seating.
  const rec = readLiveSessionRecord(parseJson(entry.data), { stored: true });
  if (!rec) { toast('That version could not be read.', 'err', 4000); return; }
  const undoPoint = currentSessionJson();
  // The session being replaced is kept first (while a shared plot is viewed, the device's own).
  const kept = viewOnly ? snapshotBeforeReplace('restore')
    : !sessionHasContent(parseJson(undoPoint)) || keptAsVersion('restore', undoPoint);
  if (kept) { _restoreVersion(entry, rec, undoPoint); return; }
  toast('Your current plot couldn’t be kept among the earlier versions (storage is full), so restoring would lose it. Save a file of it first, or restore anyway.', 'err', 20000, {
    label: 'Restore anyway',
    onClick: () => _restoreVersion(entry, rec, undoPoint),
  });
}

function _restoreVersion(entry, rec, undoPoint) {
  if (viewOnly) leaveView();       // restoring ends the view of a shared plot; the restored session is stored
  applySessionRecord(rec);
  autosaveNow();
  closeHistory();
  _leaveSettings();
  const name = rec.name || 'the session';
  toast('Restored ' + name + ' from ' + _fmtWhen(entry.t) + ' · ' + plural(mics.length, 'mic') + capNote(rec.omitted), 'ok', 9000, {
    label: 'Undo',
    onClick() {
      guarded('going back to where you were', () => {
        applySessionData(JSON.parse(undoPoint));
        autosaveNow();
        toast('Back to where you were', 'ok', 2500);
      });
    },
  });
}

export function _syncStorageStatus() {
  const el = document.getElementById('storageStatus');
  if (!el) return;
  const n = storedVersions().length;
  const base = 'Sessions autosave on this device' + (n ? ' · ' + plural(n, 'earlier version') + ' kept' : '') + '.';
  el.textContent = base;
  // Whether the browser may clear the storage is known only to a served page of an engine that says.
  if (!isServed() || !navigator.storage || !navigator.storage.persisted) return;
  navigator.storage.persisted().then(p => {
    el.textContent = base + (p
      ? ' Protected: the browser won’t clear it to free up space.'
      : ' The browser can clear site data when the device is low on space or the site goes unused for weeks, so ⬇ Save a file for anything you need to keep.');
  }).catch(e => reportFault('showing the storage line', e));
}

// ── damaged sessions kept aside ─────────────────────────────────────────────

function _recoveryFileName(t) {
  const d = new Date(t);
  const pad = v => String(v).padStart(2, '0');
  return 'damaged_autosave_' + d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + '_' + pad(d.getHours()) + pad(d.getMinutes()) + '_quorvel.json';
}

function _saveDamagedText(text, t) {
  downloadBlob(new Blob([text], { type: 'application/json' }), _recoveryFileName(t),
    'Damaged copy saved as it was stored — it may be mended in a text editor, then opened with ⬆ Load');
}

// Saves a damaged session kept aside (see _recoveryList) as a file, exactly as it was stored.
export function saveRecoveredCopy(index) {
  const r = recoveryList()[index];
  if (r) _saveDamagedText(r.data, r.t);
}

function _recoveryHtml() {
  return recoveryList().map((r, i) => {
    const when = escHtml(_fmtWhen(r.t));
    return '<div class="history-item"><div class="hi-main"><b>Damaged autosave</b>' + when + ' · could not be read, kept as it was stored</div>' +
      '<button class="btn" data-command="saveRecoveredCopy" data-arg="' + i + '" aria-label="Save the damaged autosave from ' + when + ' as a file">Save file</button></div>';
  }).join('');
}

// Tells what the start found damaged (see _startDamage); `restored`: a session was restored.
export function tellStartDamage(restored) {
  const d = startDamage;
  if (!d) return;
  if (d.embedded) {
    toast(d.embeddedUsed
      ? 'Part of this file’s session couldn’t be read (the file is damaged); what could be read is open. Ask for the file again.'
      : 'This file’s session couldn’t be read (the file is damaged), so ' + (restored ? 'your own session on this device is open instead.' : 'the sample set-up is open instead.') + ' Ask for the file again.',
    'err', 15000);
  }
  if (d.stored) {
    const what = d.storedUsed ? 'Part of your autosaved session couldn’t be read (the stored copy is damaged); what could be read is open.'
      : 'Your autosaved session couldn’t be read (the stored copy is damaged)' + (restored ? '.' : ', so Quorvel started with the sample set-up.');
    const where = d.kept ? ' The damaged copy is kept as it was: Settings → Earlier versions → Save file, or save it now.'
      : ' The damaged copy couldn’t be kept on this device (storage is full): save it now, or it is lost with the next autosave.';
    const text = d.storedText, t = Date.now();
    toast(what + where, 'err', 30000, { label: 'Save a copy', onClick: () => _saveDamagedText(text, t) });
  }
}
