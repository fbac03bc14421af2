// Earlier versions: up to 12 copies of the session kept on the device, and persistent storage.

const _HISTORY_KEY = 'quorvel_history';
const _HISTORY_MAX = 12;
const _HISTORY_GAP = 600000;
const _HISTORY_WHY = { load: 'before opening a file', restore: 'before a restore', shared: 'before keeping a shared plot' };
let _histLastAt = null;
let _persistAsked = false;

function _historyList() {
  let list;
  try { list = JSON.parse(_store.get(_HISTORY_KEY) || '[]'); } catch (e) { return []; }
  if (!Array.isArray(list)) return [];
  return list.filter(h => _isObj(h) && typeof h.data === 'string' && typeof h.t === 'number');
}

// Stores the list, dropping the oldest versions until it fits. When not even the newest
// fits, the list stored before stays as it was: a full storage never loses all versions.
function _historyWrite(list) {
  list = list.slice();
  while (list.length) {
    try {
      _store.set(_HISTORY_KEY, JSON.stringify(list));
      return true;
    } catch (e) {
      list.pop();
    }
  }
  return false;
}

function _historySnapshot(why, text) {
  try {
    if (text === undefined || text === null) text = _store.get(_AUTOSAVE_KEY);
    if (!text) return false;
    const rec = JSON.parse(text);
    if (!_sessionHasContent(rec)) return false;
    const list = _historyList();
    if (list.length && _withoutSavedAt(list[0].data) === _withoutSavedAt(text)) return false;
    const now = Date.now();
    list.unshift({
      t: num(rec._savedAt, 0) || now,
      at: now,
      name: typeof rec.session === 'string' ? rec.session.slice(0, 80) : '',
      n: Array.isArray(rec.mics) ? rec.mics.length : 0,
      why: why || '',
      data: text,
    });
    _histLastAt = now;
    return _historyWrite(list.slice(0, _HISTORY_MAX));
  } catch (e) {
    return false;
  }
}

function _historyMaybeSnapshot() {
  if (_histLastAt === null) {
    const newest = _historyList()[0];
    _histLastAt = newest ? num(newest.at, newest.t) : 0;
  }
  if (Date.now() - _histLastAt >= _HISTORY_GAP) _historySnapshot('', undefined);
}

function _snapshotBeforeReplace(why) {
  if (_viewOnly) {
    _historySnapshot(why, undefined);
  } else if (mics.length > 0) {
    _historySnapshot(why, _currentSessionJson());
  }
}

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

function _isServed() {
  return /^https?:$/.test(location.protocol) || _isHostPage();
}

function _askPersist() {
  if (_persistAsked) return;
  _persistAsked = true;
  try {
    if (!_isServed() || !navigator.storage || !navigator.storage.persist) return;
    const standalone = _isStandalone();
    if (/Firefox\//.test(navigator.userAgent) && !standalone) return;
    navigator.storage.persisted().then(p => { if (!p) return navigator.storage.persist(); }).catch(() => {});
  } catch (e) { /* nothing shown */ }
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
