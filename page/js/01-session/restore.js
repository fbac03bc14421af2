// The session a page starts with, and the sessions it takes in later from the device: the stored
// autosave (or a page file's own session) at the start, with what is damaged kept aside, and
// another tab's newest save when the user loads it.

import { STORED_CAPS, SESSION_CAPS, capNote } from '../model/session-record.js';
import { isObj, plural } from '../model/values.js';
import { deviceStore } from '../00-base/store.js';
import { autosave, _tookStoredSession } from './autosave.js';
import { applySessionRecord } from './commit.js';
import { readLiveSessionRecord } from './session-record.js';
import { notify as _tell, services } from './slots.js';
import { mics } from './state.js';
import { AUTOSAVE_KEY, _historySnapshot, parseJson, snapshotBeforeReplace, _withoutSavedAt, _writeNewestThatFit } from './versions.js';

// Replaces this page's session by the other tab's newest save; this page's own session is kept
// among the earlier versions first (when the storage refuses that, nothing changes).
export function loadOtherTabSave() {
  const text = deviceStore.get(AUTOSAVE_KEY);
  const rec = readLiveSessionRecord(parseJson(text), { requireContent: true, stored: true, caps: STORED_CAPS });
  if (!rec) return;
  if (!snapshotBeforeReplace('fromtab')) {
    _tell('This tab’s session couldn’t be kept among the earlier versions (storage is full). Use ⬇ Save first.', 'err', 8000);
    return;
  }
  applySessionRecord(rec);
  // What is on screen now is what is stored.
  _tookStoredSession(text);
  _tell('Loaded the changes made in the other tab · ' + plural(mics.length, 'mic') + capNote(rec.omitted, STORED_CAPS), 'ok', 4000);
}

// Whether a session text (with `value`, its parsed value) is there but cannot be read as one: not
// JSON, not an object, or a list member that is no list. Such a text is damage, not an empty
// session, and is never dropped unseen.
function _damagedSessionText(text, value) {
  if (typeof text !== 'string' || text === '') return false;
  if (!isObj(value)) return true;
  return ['mics', 'instruments', 'panels'].some(k => value[k] !== undefined && value[k] !== null && !Array.isArray(value[k]));
}

// Damaged session texts found at the start, kept aside so that the autosave never overwrites the
// only copy: newest first, at most three, as {t, why, data}.
const _RECOVERY_KEY = 'quorvel_recovery';
const _RECOVERY_MAX = 3;

export function recoveryList() {
  const list = parseJson(deviceStore.get(_RECOVERY_KEY));
  return Array.isArray(list) ? list.filter(r => isObj(r) && typeof r.data === 'string' && typeof r.t === 'number') : [];
}

// Keeps a damaged text aside (once). True when it is stored on the device.
export function _keepDamaged(why, text) {
  let list = recoveryList();
  if (list.some(r => r.data === text)) return true;
  list = [{ t: Date.now(), why, data: text }].concat(list).slice(0, _RECOVERY_MAX);
  return _writeNewestThatFit(_RECOVERY_KEY, list);
}

// What the start found damaged, for its notice (null when nothing), set by restoreAutosave:
//   stored, storedText, kept, storedUsed: the device's autosave was damaged; its text, whether it
//     is kept aside on the device, whether what could be read of it is on screen
//   embedded, embeddedUsed: the page file's own session was damaged; whether what could be read
//     of it is on screen
export let startDamage = null;

export const restoreSlot = {
  take: () => startDamage,
  put: v => { startDamage = v; },
  fresh: () => null,
};

// The stored session, read (unless `read` is false: a page file's session replaces it); null when
// there is none worth restoring. A damaged one is kept aside first (see startDamage).
function _readStoredSession(storedText, read) {
  const value = parseJson(storedText);
  let rec = null, damaged = _damagedSessionText(storedText, value);
  try {
    if (read) rec = readLiveSessionRecord(value, { requireContent: true, stored: true, caps: STORED_CAPS });
  } catch (e) {
    damaged = true;
  }
  if (damaged) {
    startDamage = Object.assign(startDamage || {}, { stored: true, storedText, kept: _keepDamaged('autosave', storedText) });
  }
  return rec;
}

export function restoreAutosave() {
  let rec = null, caps = SESSION_CAPS;
  const storedText = deviceStore.get(AUTOSAVE_KEY);
  const embeddedText = services().embeddedSession();
  if (embeddedText !== null) {
    // A page file is a file like any other: its lists are capped as an opened file's are.
    const value = parseJson(embeddedText);
    try {
      rec = readLiveSessionRecord(value, { requireContent: true });
    } catch (e) {
      rec = null;
    }
    if (_damagedSessionText(embeddedText, value)) startDamage = Object.assign(startDamage || {}, { embedded: true, embeddedUsed: !!rec });
    // The page file replaces this device's autosave: keep that one among the earlier versions.
    if (rec && storedText && _withoutSavedAt(storedText) !== _withoutSavedAt(embeddedText)) {
      _historySnapshot('load', storedText);
    }
  }
  const own = _readStoredSession(storedText, !rec);
  if (startDamage && startDamage.stored) startDamage.storedUsed = !rec && !!own;
  if (!rec) { rec = own; caps = STORED_CAPS; }
  if (!rec) return false;
  applySessionRecord(rec, { keepEmptyName: true });

  const n = mics.length;
  // What a cap left out is always said (a page file's lists are capped, the gobos of any session).
  const cut = capNote(rec.omitted, caps);
  if (rec.older) {
    _tell('Session restored from an older build · ' + plural(n, 'mic') + ' (seating reset to default)' + cut, 'info', cut ? 8000 : 4000);
    autosave();
  } else {
    const m = rec.savedAt ? Math.round((Date.now() - rec.savedAt) / 60000) : null;
    if (m === null || m >= 60 || cut) {
      let age = '';
      if (m !== null && m >= 60) age = ' · saved ' + (m < 2880 ? Math.round(m / 60) + ' h ago' : Math.round(m / 1440) + ' days ago');
      _tell('Session restored' + age + ' · ' + plural(n, 'mic') + cut, 'info', cut ? 8000 : 4000);
    }
  }
  return true;
}
