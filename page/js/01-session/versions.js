// Earlier versions: up to 12 copies of the session kept on the device.

import { storageRefused, deviceStore } from '../00-base/store.js';
import { sessionHasContent } from '../model/session-record.js';
import { isObj, num } from '../model/values.js';
import { currentSessionJson } from './session-record.js';
import { viewOnly, mics } from './state.js';

export const AUTOSAVE_KEY = 'quorvel_autosave';
export const _HISTORY_KEY = 'quorvel_history';
const _HISTORY_MAX = 12;
const _HISTORY_GAP = 600000;
export const HISTORY_WHY = { load: 'before opening a file', restore: 'before a restore', shared: 'before keeping a shared plot', tab: 'saved in another tab', fromtab: 'before loading another tab’s changes',
  over: 'saved over by another tab' };
let _histLastAt = null;

export const versionsSlot = {
  take: () => _histLastAt,
  put: v => { _histLastAt = v; },
  fresh: () => null,
};

export function storedVersions() {
  const list = parseJson(deviceStore.get(_HISTORY_KEY));
  if (!Array.isArray(list)) return [];
  return list.filter(h => isObj(h) && typeof h.data === 'string' && typeof h.t === 'number');
}

// Stores the list, dropping the oldest versions until it fits. When not even the newest
// fits, the list stored before stays as it was: a full storage never loses all versions.
function _historyWrite(list) {
  return _writeNewestThatFit(_HISTORY_KEY, list);
}

/**
 * Stores `list` (newest first) under `key`, dropping its last entries until the storage takes it;
 * false when not even the first fits (what was stored before stays). Other errors are thrown.
 */
export function _writeNewestThatFit(key, list) {
  list = list.slice();
  while (list.length) {
    try {
      deviceStore.set(key, JSON.stringify(list));
      return true;
    } catch (e) {
      if (!storageRefused(e)) throw e;
      list.pop();
    }
  }
  return false;
}

/**
 * Makes room for `write` (a write of the present session that the storage refused) by removing
 * earlier versions, the oldest first: all are set aside, the write is tried, and the newest that
 * fit beside it are put back. Returns how many were removed, or -1 when the write does not fit
 * even without them (the versions then stay as they were).
 */
export function _historyMakeRoom(write) {
  const text = deviceStore.get(_HISTORY_KEY);
  const list = storedVersions();
  if (!list.length) return -1;
  try {
    deviceStore.del(_HISTORY_KEY);
  } catch (e) {
    if (!storageRefused(e)) throw e;
    return -1;
  }
  try {
    write();
  } catch (e) {
    if (!storageRefused(e)) throw e;
    try {
      deviceStore.set(_HISTORY_KEY, text);
    } catch (e2) {
      if (!storageRefused(e2)) throw e2;   // it fitted before the write was tried
    }
    return -1;
  }
  _historyWrite(list);
  return list.length - storedVersions().length;
}

export function _historySnapshot(why, text) {
  if (text === undefined || text === null) text = deviceStore.get(AUTOSAVE_KEY);
  if (!text) return false;
  const rec = parseJson(text);
  if (!sessionHasContent(rec)) return false;
  const list = storedVersions();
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
}

export function _historyMaybeSnapshot() {
  if (_histLastAt === null) {
    const newest = storedVersions()[0];
    _histLastAt = newest ? num(newest.at, newest.t) : 0;
  }
  if (Date.now() - _histLastAt >= _HISTORY_GAP) _historySnapshot('', undefined);
}

// Whether a stored list of earlier versions (its text) holds the session of `text`.
export function _historyHolds(listText, text) {
  const list = parseJson(listText);
  return Array.isArray(list) && list.some(h => isObj(h) && _sameSession(h.data, text));
}

// Keeps `text`, a session about to be replaced, as the newest earlier version. True when it is
// kept (now, or it already was the newest), false when the storage refused it.
export function keptAsVersion(why, text) {
  if (_historySnapshot(why, text)) return true;
  const newest = storedVersions()[0];
  return !!newest && _withoutSavedAt(newest.data) === _withoutSavedAt(text);
}

// Keeps the session that a file, a restore or a shared plot is about to replace: while a shared
// plot is viewed the device's stored one, else the one on screen when it has microphones.
// False when it had to be kept and the storage refused it: then nothing may replace it unasked.
export function snapshotBeforeReplace(why) {
  if (viewOnly) {
    const stored = deviceStore.get(AUTOSAVE_KEY);
    return !sessionHasContent(parseJson(stored)) || keptAsVersion(why, stored);
  }
  return mics.length === 0 || keptAsVersion(why, currentSessionJson());
}

// The parsed value of a JSON text; undefined for no text or text that does not parse.
export function parseJson(text) {
  if (typeof text !== 'string' || !text) return undefined;
  try {
    return JSON.parse(text);
  } catch (e) {
    if (e instanceof SyntaxError) return undefined;
    throw e;
  }
}

// Two session texts that differ only in their save time (and the autosave's write ids beside it)
// hold the same session.
export function _withoutSavedAt(text) {
  return String(text).replace(/"_savedAt":\d+,?("_write":"[^"]*",?)?("_over":"[^"]*",?)?/, '');
}

export const _sameSession = (a, b) => typeof a === 'string' && typeof b === 'string' && _withoutSavedAt(a) === _withoutSavedAt(b);
