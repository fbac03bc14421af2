// The dialog "Earlier versions" and the Settings line about the device's storage: the list of
// versions kept by the session folder, restoring one (with an Undo in its toast).

function _fmtWhen(ms) {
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
  const list = _historyList();
  if (!list.length) {
    box.innerHTML = '<div style="font-size:12px;color:var(--text2)">No earlier versions yet. They appear here as you work.</div>';
    return;
  }
  box.innerHTML = list.map((h, i) => {
    const name = escHtml(h.name || 'Untitled Session');
    const when = escHtml(_fmtWhen(h.t));
    const n = num(h.n, 0);
    const why = _HISTORY_WHY[h.why] ? ' · ' + _HISTORY_WHY[h.why] : '';
    return '<div class="history-item"><div class="hi-main"><b>' + name + '</b>' + when + ' · ' + n + ' mic' + (n === 1 ? '' : 's') + why +
      '</div><button class="btn" onclick="restoreHistory(' + i + ')" aria-label="Restore ' + name + ' from ' + when + '">Restore</button></div>';
  }).join('');
}

function openHistory() {
  _renderHistory();
  const modal = document.getElementById('historyModal');
  if (!modal) return;
  modal.classList.add('active');
  setTimeout(() => {
    try {
      const b = modal.querySelector('#historyList button') || modal.querySelector('button');
      if (b) b.focus();
    } catch (e) { /* focus only */ }
  }, 0);
}

function closeHistory() {
  const modal = document.getElementById('historyModal');
  if (modal) modal.classList.remove('active');
}

function restoreHistory(index) {
  const entry = _historyList()[index];
  if (!entry) return;
  // A version written by an older build keeps the current seating.
  const rec = _readSessionRecord(_parseJson(entry.data), { stored: true });
  if (!rec) { toast('That version could not be read.', 'err', 4000); return; }
  let undoPoint;
  if (_viewOnly) {
    undoPoint = _currentSessionJson();
    _historySnapshot('restore', undefined);
    _leaveView();       // restoring ends the view of a shared plot; the restored session is stored
  } else {
    undoPoint = _currentSessionJson();
    _historySnapshot('restore', undoPoint);
  }
  _applySessionRecord(rec);
  _autosaveNow();
  closeHistory();
  closeSettings();
  const name = rec.session || 'the session';
  toast('Restored ' + name + ' from ' + _fmtWhen(entry.t) + ' · ' + mics.length + ' mics', 'ok', 9000, {
    label: 'Undo',
    onClick() {
      try {
        applySessionData(JSON.parse(undoPoint));
        _autosaveNow();
        toast('Back to where you were', 'ok', 2500);
      } catch (e) { /* nothing to go back to */ }
    },
  });
}

function _syncStorageStatus() {
  const el = document.getElementById('storageStatus');
  if (!el) return;
  const n = _historyList().length;
  const base = 'Sessions autosave on this device' + (n ? ' · ' + n + ' earlier version' + (n === 1 ? '' : 's') + ' kept' : '') + '.';
  el.textContent = base;
  try {
    if (!_isServed() || !navigator.storage || !navigator.storage.persisted) return;
    navigator.storage.persisted().then(p => {
      el.textContent = base + (p
        ? ' Protected: the browser won’t clear it to free up space.'
        : ' The browser can clear site data when the device is low on space or the site goes unused for weeks, so ⬇ Save a file for anything you need to keep.');
    }).catch(() => {});
  } catch (e) { /* line stays */ }
}
