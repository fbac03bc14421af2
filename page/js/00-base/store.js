// The device's storage, as the page keeps what lasts (the session folder's autosave and earlier
// versions, the preferences): what it holds, whether it lasts, the writes of the other tabs that
// share it, and this page's own id among those tabs. The session folder reaches the storage only
// here; a test in Node hands it a storage of its own (_putStorage).

import { isServed, isStandalone, native } from './env.js';
import { reportFault } from './faults.js';

// Local storage when the engine allows it, else a map that lives as long as the page. The desktop
// host says how long its storage lasts: in a copy of a data folder it may not write, local
// storage holds what the folder held and keeps writes until the program ends; with nothing to
// read, the map stands in. Which of the two is found when the page makes its session store, or
// on first use before that (never as the module loads).
let _storeBackend = null;
function _storage() {
  if (!_storeBackend) _storeBackend = deviceStorage();
  return _storeBackend;
}

/**
 * The device's storage as the page finds it: local storage where the engine allows it, else a map
 * for the page's life. The session (under `sessionKey`) that local storage has no room for is kept
 * elsewhere: in the desktop program in its data folder, in a browser in its database, whose copy
 * (`dbCopy`, read by readDatabaseCopy before the store is made) is read beside local storage's.
 */
export function deviceStorage(sessionKey, dbCopy = null) {
  const nat = native();
  // The desktop program keeps nothing (its storage lasts until exit), or there is no window.
  if ((nat && nat.storage === 'memory') || typeof window === 'undefined') return _memoryStorage();
  try {
    // Reaching the storage throws where the engine refuses it. Nothing is written to find out:
    // a write at every start costs a round trip to the engine's storage and fails on a full
    // storage, which would hide the stored session; each real write handles its own failure.
    const ls = window.localStorage;
    void ls.length;
    const local = {
      persistent: !(nat && nat.storageMemoryOnly),
      get(k) { return ls.getItem(k); },
      set(k, v) { ls.setItem(k, String(v)); },
      del(k) { ls.removeItem(k); },
    };
    if (!sessionKey) return local;
    if (nat) return typeof nat.keepSession === 'function' ? _keptElsewhere(local, sessionKey, _hostKeeper(nat)) : local;
    return dbCopy !== false && _databaseReachable() ? _keptElsewhere(local, sessionKey, _databaseKeeper(local, sessionKey, dbCopy)) : local;
  } catch (e) {
    // The engine refuses local storage (SecurityError), or gives none (null: a TypeError).
    if (e && (e.name === 'SecurityError' || e instanceof TypeError)) return _memoryStorage();
    throw e;
  }
}

// Local storage keeps some 5 MB a site (the desktop program's engine too), less than a session the
// program opens: a session that local storage refuses for want of room is kept elsewhere (a
// `keeper`), and the copy held here answers reads. Once local storage takes the session again,
// the other copy is removed; where both are found at the start, the newer is read. The keeper's
// writes run one at a time, the newest waiting; `kept()` gives, while one runs, a promise of why
// the last did not land (null when it did).
//
// A keeper: `text`, its copy at the start (null: none); `holds()`, whether it holds one now;
// `claim(text)`, said before a write is sent (text, or null for a removal), which throws as local
// storage does where it cannot note it; `write(text)`, a promise; `reason(error)`, the words of a
// refused write ('' for a full storage); `lastResort`, set where the earlier versions in local
// storage give way first; `watch(took)`, where another tab's copy is heard of; `landed(text)`,
// where a write has landed.
function _keptElsewhere(local, key, keeper) {
  let held = keeper.text !== null && _savedAtOf(keeper.text) > _savedAtOf(local.get(key)) ? keeper.text : null;
  let running = null, next, settle = null, sent = null;
  function send(text) {
    next = text;
    sent = text;
    if (running) return;
    running = new Promise(resolve => { settle = resolve; });
    pump();
  }
  function pump() {
    const text = next;
    next = undefined;
    Promise.resolve().then(() => keeper.write(text))
      // A copy that could not be removed is older than the one local storage holds: not a loss.
      .then(() => {
        // Local storage's older copy stays until the newer has landed elsewhere.
        if (text !== null && held === text) local.del(key);
        if (text !== null && keeper.landed) keeper.landed(text);
        return null;
      }, e => (text === null ? null : keeper.reason(e)))
      .then(why => {
        if (next !== undefined) return pump();
        const done = settle;
        running = null;
        settle = null;
        done(why);
        return undefined;
      });
  }
  function keepElsewhere(k, v) {
    if (k !== key) return false;
    keeper.claim(String(v));
    held = String(v);
    send(held);
    return true;
  }
  // Another tab's copy elsewhere, or null once that tab's local storage holds the newer.
  if (keeper.watch) keeper.watch(text => { if (text === null || _savedAtOf(text) > _savedAtOf(local.get(key))) held = text; });
  return {
    get persistent() { return local.persistent; },
    set persistent(v) { local.persistent = v; },
    get(k) { return k === key && held !== null ? held : local.get(k); },
    set(k, v) {
      if (k !== key) return local.set(k, v);
      try {
        local.set(k, v);
        held = null;
        if (keeper.holds()) { keeper.claim(null); send(null); }
        return undefined;
      } catch (e) {
        // A keeper of the last resort takes the session only once nothing else in local storage
        // gives way (keepElsewhere).
        if (!(e && e.name === 'QuotaExceededError') || keeper.lastResort) throw e;
      }
      return keepElsewhere(k, v);
    },
    keepElsewhere,
    del(k) {
      if (k === key && (held !== null || keeper.holds())) { keeper.claim(null); send(null); }
      if (k === key) held = null;
      local.del(k);
    },
    // A removal under way keeps nothing from the device.
    kept: () => (sent !== null ? running : null),
  };
}

// The desktop program keeps the session in session.json in its data folder, and gives the page
// the kept text as each document starts.
function _hostKeeper(nat) {
  let holds = typeof nat.keptSession === 'string';
  return {
    text: holds ? nat.keptSession : null,
    holds: () => holds,
    claim() {},
    write: text => Promise.resolve(nat.keepSession(text)).then(() => { holds = text !== null; }),
    reason: _reasonText,
  };
}

// A browser keeps the session in its database (IndexedDB, with room for far more), and notes in
// local storage that it does, with the copy's save time: a start reads the database only where
// the note is, and the other tabs hear of each copy through it.
const _DB_NAME = 'quorvel', _DB_STORE = 'kept';
const _dbNoteKey = key => key + '_in_db';
const _DB_WRITING = 'writing ';

function _databaseReachable() {
  return typeof indexedDB !== 'undefined' && indexedDB !== null;
}

function _openDatabase() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(_DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(_DB_STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    // Another page holds an older version of the database open.
    req.onblocked = () => reject(new DOMException('the database is in use by another page', 'InvalidStateError'));
  });
}

// One request on the kept sessions, in a transaction of its own; a promise of its result once
// the transaction has landed.
function _databaseRequest(mode, ask) {
  return _openDatabase().then(db => new Promise((resolve, reject) => {
    let result;
    try {
      const tx = db.transaction(_DB_STORE, mode);
      const req = ask(tx.objectStore(_DB_STORE));
      req.onsuccess = () => { result = req.result; };
      tx.oncomplete = () => { db.close(); resolve(result); };
      tx.onerror = tx.onabort = () => { db.close(); reject(tx.error || req.error || new DOMException('the write was aborted', 'AbortError')); };
    } catch (e) {
      db.close();
      reject(e);
    }
  }));
}

/**
 * Where the browser's database holds the session under `sessionKey` (local storage notes it), a
 * promise of its text (null when it is gone); else null, and the start need not wait.
 */
export function readDatabaseCopy(sessionKey) {
  if (native() || typeof window === 'undefined' || !_databaseReachable()) return null;
  let noted;
  try {
    noted = window.localStorage.getItem(_dbNoteKey(sessionKey));
  } catch (e) {
    if (e && (e.name === 'SecurityError' || e instanceof TypeError)) return null;
    throw e;
  }
  if (noted === null) return null;
  return _databaseRequest('readonly', s => s.get(sessionKey)).then(v => (typeof v === 'string' ? v : null));
}

function _databaseKeeper(local, key, text) {
  const note = _dbNoteKey(key);
  return {
    text: typeof text === 'string' ? text : null,
    lastResort: true,
    holds: () => local.get(note) !== null,
    // Noted before the write lands, so that a page closed meanwhile still reads the database, and
    // again once it has: the other tabs read the copy only then, never the one it replaces.
    claim(v) {
      if (v === null) local.del(note);
      else local.set(note, _DB_WRITING + _savedAtOf(v));
    },
    landed(v) {
      try {
        local.set(note, String(_savedAtOf(v)));
      } catch (e) {
        // The other tabs hear of this copy at the next write instead.
        if (!storageRefused(e)) throw e;
      }
    },
    write: v => _databaseRequest('readwrite', s => (v === null ? s.delete(key) : s.put(v, key))),
    reason: e => (e && e.name === 'QuotaExceededError' ? '' : 'the browser’s database refused it: ' + _reasonText(e)),
    // Another tab's copy: read once its note is seen.
    watch(took) {
      window.addEventListener('storage', ev => {
        if (ev.key !== note) return;
        if (ev.newValue === null) { took(null); return; }
        if (ev.newValue.startsWith(_DB_WRITING)) return;
        _databaseRequest('readonly', s => s.get(key)).then(v => { if (typeof v === 'string') took(v); },
          e => reportFault('reading another tab’s session from the browser’s database', e));
      });
    },
  };
}

// The save time of a stored session's text: 0 when it has none or is no JSON, -1 with no text.
function _savedAtOf(text) {
  if (typeof text !== 'string') return -1;
  try {
    const v = JSON.parse(text);
    return v && typeof v._savedAt === 'number' ? v._savedAt : 0;
  } catch (e) {
    if (e instanceof SyntaxError) return 0;
    throw e;
  }
}

// The program rejects with its reason as text, or an Error.
function _reasonText(e) {
  const text = e && typeof e === 'object' ? e.message : e;
  return String(text || 'no reason given').slice(0, 300);
}

// A storage that lives as long as the page: what stands in where the engine keeps nothing.
function _memoryStorage() {
  const mem = new Map();
  return {
    persistent: false,
    get(k) { return mem.has(k) ? mem.get(k) : null; },
    set(k, v) { mem.set(k, String(v)); },
    del(k) { mem.delete(k); },
  };
}

// What a device's storage refuses a write with: a full storage (QuotaExceededError) or storage
// the engine or its user closed to the page (SecurityError). Any other error is a fault.
export function storageRefused(e) {
  return !!e && typeof e === 'object' && (e.name === 'QuotaExceededError' || e.name === 'SecurityError');
}

export const deviceStore = {
  get persistent() { return _storage().persistent; },
  set persistent(v) { _storage().persistent = v; },
  get(k) { return _storage().get(k); },
  set(k, v) { _storage().set(k, v); },
  del(k) { _storage().del(k); },
  /**
   * While a write has not yet reached the device (the desktop program keeping the session in its
   * data folder), a promise of why the last write did not (null when it did); else null.
   */
  kept() {
    const s = _storage();
    return typeof s.kept === 'function' ? s.kept() : null;
  },
  /**
   * Keeps `v` under `k` where local storage has no room for it even once its earlier versions gave
   * way (the browser's database): true once sent, a write that lands later (see kept); false where
   * there is no such place, or local storage refuses even to note it.
   */
  keepElsewhere(k, v) {
    const s = _storage();
    try {
      return typeof s.keepElsewhere === 'function' && s.keepElsewhere(k, v);
    } catch (e) {
      if (storageRefused(e)) return false;
      throw e;
    }
  },
  /** Whether writes may reach the device later than they return (see kept). */
  get keepsLater() { return typeof _storage().kept === 'function'; },
  /**
   * Writes as set does, and answers whether the device kept it: false where it refuses (storage
   * full or closed), and the value then lasts only as long as the page holds it. Any other error
   * is thrown.
   */
  trySet(k, v) {
    try {
      deviceStore.set(k, v);
      return true;
    } catch (e) {
      if (storageRefused(e)) return false;
      throw e;
    }
  },
};

/**
 * Puts `backend` ({ persistent, get(key), set(key, text), del(key) }: set throws when the storage
 * is full, as the browser's does: a DOMException) in place of the device's storage: a test's in
 * Node. Nothing moves from the one before.
 */
export function putStorage(backend) {
  _storeBackend = backend;
}

/** The storage in place (null before any is found or put). */
export function storageBackend() {
  return _storeBackend;
}

/**
 * What the desktop program says of the storage it gives the page, or null in a browser:
 * `memoryOnly`, whether it already knows at the start that nothing lasts past the program's end,
 * and `why` (its word: 'read-only', 'in-use', 'memory'…).
 */
export function hostStorage() {
  const nat = native();
  return nat ? { memoryOnly: !!nat.storageMemoryOnly, why: nat.storage } : null;
}

/**
 * Calls fn(persistent, why) whenever the desktop program's data folder stops (false) or starts
 * again (true) taking what the page stores; why, when it stops: 'stopped' (full, read-only) or
 * 'replaced' (moved, removed, or another folder put at its path). The store's `persistent`
 * follows first.
 */
export function watchStorageLasting(fn) {
  const nat = native();
  if (!nat || typeof nat.onStorageChange !== 'function') return;
  nat.onStorageChange((persistent, why) => {
    deviceStore.persistent = persistent;
    fn(persistent, why);
  });
}

/**
 * Calls fn({ key, oldValue, newValue }) for each write another tab or window makes to the
 * storage (the browser's storage event: the desktop program and a page file opened from disk
 * get it too).
 */
export function watchOtherTabWrites(fn) {
  window.addEventListener('storage', ev => fn({ key: ev.key, oldValue: ev.oldValue, newValue: ev.newValue }));
}

/**
 * This page's own id among the tabs that share the storage: random bytes from the browser's
 * generator (tests seed Math.random alike in every page); null where there is none.
 */
export function tabIdFromDevice() {
  if (typeof crypto === 'undefined' || typeof crypto.getRandomValues !== 'function') return null;
  return Array.from(crypto.getRandomValues(new Uint8Array(9)), b => b.toString(36)).join('');
}

// Asked once: the browser is asked to keep the storage through storage pressure.
let _persistAsked = false;

/**
 * Asks the browser, once, to keep what the page stores through storage pressure (a page served
 * from the web or the desktop program's, where the browser offers it); a refusal leaves the
 * storage as the browser keeps it.
 */
export function askPersist() {
  if (_persistAsked) return;
  _persistAsked = true;
  if (typeof navigator === 'undefined' || !navigator.storage || !navigator.storage.persist || !isServed()) return;
  if (/Firefox\//.test(navigator.userAgent) && !isStandalone()) return;
  navigator.storage.persisted().then(p => (p ? true : navigator.storage.persist())).catch(e => reportFault('asking the browser to keep the storage', e));
}
